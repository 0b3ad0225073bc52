// The title pictures at start-up: without -notitles each program shows the
// sample data's logo and title pictures, each in a full-screen window that
// closes by itself, before it goes on to its game data. (What the windows
// draw is read back in tests/similar/titles.cpp.)
#include "process.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// A fresh Xvfb now and then refuses the first connection; such a run is
// made again.
constexpr char no_display[] = "Couldn't open X11 display";

struct title_run_case
{
	const char *what;
	vkgen::game game;
	const char *exe;
	const char *home_variable;
	bool runs_on; // the program gets past its game data (game 1 stops at its tables)
};

std::ostream &operator<<(std::ostream &o, const title_run_case &c)
{
	return o << c.what;
}

class TitleRun : public testing::TestWithParam<title_run_case>
{
      protected:
	static void SetUpTestSuite() { s_display = std::make_unique<vktest::xvfb>(); }
	static void TearDownTestSuite() { s_display.reset(); }
	void SetUp() override
	{
		if (s_display->display().empty())
			GTEST_SKIP() << "no Xvfb";
		vkgen::sample_write(m_data.path(), GetParam().game);
	}
	vktest::temp_dir m_home, m_data;
	static inline std::unique_ptr<vktest::xvfb> s_display;
};

// The positions of the texts in s, each searched after the one before.
void expect_in_order(const std::string &s, const std::vector<std::string> &texts, const title_run_case &c)
{
	std::size_t from = 0;
	for (const auto &t : texts)
	{
		const std::size_t at = s.find(t, from);
		ASSERT_NE(at, std::string::npos) << c << ": \"" << t << "\" missing after position " << from << "\n"
		                                 << s;
		from = at + t.size();
	}
}

TEST_P(TitleRun, ShowsEachTitlePictureFullScreenBeforeTheGameData)
{
	const auto &c = GetParam();
	vktest::run_options o;
	o.argv = {c.exe, "-window", "-nosound", "-debug", "-norun", "-hogdir", m_data.path()};
	o.env = {{c.home_variable, m_home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", s_display->display()}};
	o.unset_env = {"SORVALE_HOME"};
	auto r = vktest::run_program(o);
	for (int attempt = 1; attempt < 5 && r.out.find(no_display) != std::string::npos; ++attempt)
	{
		std::this_thread::sleep_for(200ms);
		r = vktest::run_program(o);
	}
	if (c.runs_on)
	{
		EXPECT_EQ(r.exit_status, 0) << c << "\n"
		                            << r.out << r.err;
	}
	const std::string log = vktest::read_file(m_home / "gamelog.txt");
	// Each picture: a window over the whole 640 x 480 screen, closed
	// without any input once its time is over.
	const std::vector<std::string> picture = {
	    "sending event EVENT_WINDOW_CREATED to window of dimensions 640x480",
	    "sending event EVENT_WINDOW_CLOSE to window of dimensions 640x480",
	};
	std::vector<std::string> want = {"Showing logo screens..."};
	want.insert(want.end(), picture.begin(), picture.end());
	want.push_back("Showing logo screen...");
	want.insert(want.end(), picture.begin(), picture.end());
	want.push_back("Doing gamedata_init...");
	expect_in_order(log, want, c);
	EXPECT_EQ(log.find("Error loading briefing screen"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Programs, TitleRun, testing::ValuesIn(std::vector<title_run_case>{
                                                 {"game2", vkgen::game::vk2, VK2_EXE, "VK2_SORVALE_HOME", true},
                                                 {"game1", vkgen::game::vk1, VK1_EXE, "VK1_SORVALE_HOME", false},
                                             }),
                         [](const testing::TestParamInfo<title_run_case> &i)
                         { return std::string(i.param.what); });

} // namespace
