// The console in the running game-2 program: keys sent to its window open
// it over the main menu with Shift+Esc, a typed command line runs and its
// output reaches the log, Page Up and Page Down scroll the shown log back
// and forth, and the program still ends cleanly on SIGTERM.
#include "process.h"
#include "vkgen.h"
#include "x-keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// Generous limits for a loaded machine; each wait ends as soon as its
// condition holds.
constexpr auto start_limit = 60s;
constexpr auto step_limit = 30s;

// The log's lines without their "HH:MM:SS " time stamps.
std::vector<std::string> log_lines(const std::string &log)
{
	std::vector<std::string> lines;
	std::istringstream in(log);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ' ? line.substr(9) : line);
	return lines;
}

// The number of pixels in rows [top, bottom) that differ between a and b
// (pictures of one size).
unsigned differing_pixels(const vktest::screen_picture &a, const vktest::screen_picture &b, unsigned top, unsigned bottom)
{
	unsigned n = 0;
	for (unsigned y = top; y < bottom && y < a.height; ++y)
		for (unsigned x = 0; x < a.width; ++x)
			n += !std::equal(a.pixel(x, y), a.pixel(x, y) + 3, b.pixel(x, y));
	return n;
}

bool all_black(const vktest::screen_picture &p)
{
	return std::all_of(p.rgb.begin(), p.rgb.end(), [](uint8_t c)
	                   { return c == 0; });
}

class ConsoleRun : public vktest::x_server_suite<>
{
      protected:
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vkgen::sample_write(m_data.path(), vkgen::game::vk2);
		m_keys = std::make_unique<vktest::x_keys>(display());
	}

	std::string log() const { return vktest::read_file(m_home / "gamelog.txt"); }

	// Captures until two captures in a row agree (the program has stopped
	// changing the screen) or the limit runs out.
	bool capture_settled(vktest::screen_picture &out)
	{
		vktest::screen_picture last;
		return vktest::wait_until(
		    [&]
		    {
			    vktest::screen_picture now;
			    if (!m_keys->capture(now))
				    return false;
			    const bool same = !last.rgb.empty() && now.rgb == last.rgb;
			    last = std::move(now);
			    if (same)
				    out = last;
			    return same;
		    },
		    step_limit);
	}

	vktest::temp_dir m_home, m_data;
	std::unique_ptr<vktest::x_keys> m_keys;
	std::unique_ptr<vktest::background_program> m_program;
};

TEST_F(ConsoleRun, ShiftEscapeOpensTheConsoleThatRunsTypedCommandsAndScrollsTheLog)
{
	// The title pictures stay on: they are what loads the drawing palette
	// (the main menu does not load one yet), without which the console
	// would be drawn all black. -safelog puts every log line on disk at
	// once, so that the log can be watched while the program runs.
	vktest::run_options o;
	o.argv = {VK2_EXE, "-window", "-nosound", "-safelog", "-nomovies", "-hogdir", m_data.path()};
	o.env = {{"VK2_SORVALE_HOME", m_home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	std::string error;
	m_program = vktest::start_with_window(o, *m_keys, start_limit, error);
	ASSERT_TRUE(m_program) << error;

	// The titles show pictures and close by themselves; the main menu after
	// them draws nothing yet. The screenshot key reaches the standard
	// handler only from an event loop, so its file says that the menu's
	// loop runs.
	vktest::screen_picture menu;
	ASSERT_TRUE(vktest::wait_until([&]
	                               { return m_keys->capture(menu) && !all_black(menu); },
	                               start_limit))
	    << "no title picture showed";
	ASSERT_TRUE(vktest::wait_until([&]
	                               { return m_keys->capture(menu) && all_black(menu); },
	                               start_limit))
	    << "the titles did not give way to the menu";
	const std::string shot = m_home / "screenshots/scrn0000.tga";
	ASSERT_TRUE(m_keys->tap("Print"));
	ASSERT_TRUE(vktest::wait_until([&]
	                               { return vktest::file_exists(shot); },
	                               step_limit))
	    << log();
	ASSERT_TRUE(capture_settled(menu));

	// Shift+Esc: the console slides down from the top. Its title bar covers
	// the top rows at any size, so they change as soon as it is drawn.
	// The console drops pending input when it opens, so nothing is typed
	// before it shows.
	ASSERT_TRUE(m_keys->tap("Escape", true));
	const unsigned title_rows = 8;
	vktest::screen_picture now;
	ASSERT_TRUE(vktest::wait_until([&]
	                               { return m_keys->capture(now) && differing_pixels(menu, now, 0, title_rows) > 0; },
	                               step_limit))
	    << "the top rows still show the menu";

	// A typed line runs as a command: the log gets the line with the prompt
	// and then the command's output.
	ASSERT_TRUE(m_keys->type("echo console-works"));
	ASSERT_TRUE(m_keys->tap("Return"));
	const auto echoed = [&]
	{
		const auto lines = log_lines(log());
		for (std::size_t i = 0; i + 1 < lines.size(); ++i)
			if (lines[i] == "con]echo console-works" && lines[i + 1] == "console-works")
				return true;
		return false;
	};
	EXPECT_TRUE(vktest::wait_until(echoed, step_limit)) << log();

	// Page Up shows older log lines (the log holds a few lines only, so the
	// view stops at the oldest); Page Down goes back to the newest, which is
	// the same picture as before.
	vktest::screen_picture bottom;
	ASSERT_TRUE(capture_settled(bottom));
	EXPECT_GT(differing_pixels(menu, bottom, 0, bottom.height), 0u) << "the console is not drawn";
	ASSERT_TRUE(m_keys->tap("Prior"));
	EXPECT_TRUE(vktest::wait_until([&]
	                               { return m_keys->capture(now) && now.rgb != bottom.rgb; },
	                               step_limit))
	    << "Page Up did not change the console";
	ASSERT_TRUE(m_keys->tap("Next"));
	EXPECT_TRUE(vktest::wait_until([&]
	                               { return m_keys->capture(now) && now.rgb == bottom.rgb; },
	                               step_limit))
	    << "Page Down did not return to the newest lines";

	// SIGTERM with the console open: every window closes and main returns 0.
	const auto r = m_program->stop(start_limit);
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
}

} // namespace
