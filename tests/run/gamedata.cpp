// The game data through the program: a missing or foreign bitmap archive,
// a game-table file with a foreign signature and a sound file of another
// version each end the program with their message.
#include "gen-ham.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "process.h"
#include "sample-data.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The members of a HOG archive.
std::vector<vkgen::hog_entry> hog_members(const std::string &file)
{
	std::vector<vkgen::hog_entry> v;
	const std::string s = vktest::read_file(file);
	std::size_t at = 3;
	while (at + 17 <= s.size())
	{
		vkgen::hog_entry e;
		e.name = std::string(s.c_str() + at);
		const auto *p = reinterpret_cast<const uint8_t *>(s.data() + at + 13);
		const std::size_t n = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::size_t>(p[3]) << 24;
		e.data.assign(s.begin() + static_cast<std::ptrdiff_t>(at + 17), s.begin() + static_cast<std::ptrdiff_t>(at + 17 + n));
		v.push_back(std::move(e));
		at += 17 + n;
	}
	return v;
}

struct data_case
{
	const char *what;
	const char *member;                 // the member of the main archive to change
	std::optional<vkgen::bytes> change; // its new bytes, or none to drop it
	bool norun;                         // the fault shows before -norun stops
	const char *message;
	std::size_t keep = 0; // when not 0, the member is cut to its first keep bytes
	bool cut_hog = false; // the main archive itself is cut to a third
};

std::ostream &operator<<(std::ostream &os, const data_case &c)
{
	return os << c.what;
}

class GameData : public vktest::x_server_suite<testing::TestWithParam<data_case>>
{
      protected:
	vktest::temp_dir home, data;
};

TEST_P(GameData, EndsWithTheMessage)
{
	const data_case &c = GetParam();
	vktest::sample_data_write(data.path(), vkgen::game::vk2);
	const std::string hog = data / "vornask2.hog";
	std::vector<vkgen::hog_entry> members;
	for (auto &m : hog_members(hog))
	{
		if (m.name == c.member)
		{
			if (c.keep)
				m.data.resize(c.keep);
			else if (!c.change)
				continue;
			else
				m.data = *c.change;
		}
		members.push_back(std::move(m));
	}
	vkgen::bytes built = vkgen::hog_build(members);
	if (c.cut_hog)
		built.resize(built.size() / 3);
	vkgen::write_file(hog, built);
	vktest::run_options o;
	o.argv = {VK2_EXE, "-window", "-nosound", "-notitles", "-hogdir", data.path()};
	if (c.norun)
		o.argv.push_back("-norun");
	o.env["VK2_SORVALE_HOME"] = home.path();
	o.env["SDL_AUDIODRIVER"] = "dummy";
	o.env["DISPLAY"] = display();
	o.unset_env = {"SORVALE_HOME"};
	o.term_after = vktest::hang_limit / 2;
	const auto r = vktest::run_on_display(o);
	EXPECT_NE(r.exit_status, 0) << r.out << r.err;
	EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
}

vkgen::bytes pig_of_version(int32_t version)
{
	return vkgen::pig_file(vkgen::sample_pig_bitmaps(), {"BPIG", version});
}

INSTANTIATE_TEST_SUITE_P(Faults, GameData,
                         testing::ValuesIn(std::vector<data_case>{
                             {"no bitmap archive", "groupa.pig", std::nullopt, false, "Cannot load required file <groupa.pig>"},
                             {"an archive of version 3", "groupa.pig", pig_of_version(3), false, "Cannot load required file <groupa.pig>"},
                             {"a foreign game-table signature", "vornask2.ham", vkgen::ham_file(vkgen::sample_ham_tables(), {"HAX!", 3, {}}), true, "Cannot open ham file vornask2.ham or vn2demo.ham"},
                             {"no game-table file", "vornask2.ham", std::nullopt, true, "Cannot open ham file"},
                             {"sound files of version 2", "vornask2.s22", vkgen::sound_file(vkgen::sample_sounds(), 2), true, "Cannot open sound file: vornask2.s22"},
                             // A damaged file's message names it.
                             {"a text table cut short", "vornask.txb", std::nullopt, true, "Not enough strings in text file - expecting 649, found 322 (<vornask.txb>)", 4900},
                             {"a game-table file cut in its header", "vornask2.ham", std::nullopt, true, "reading int in PHYSFSX_readInt() at 7 of <vornask2.ham>", 7},
                             {"a sound file cut in its header", "vornask2.s22", std::nullopt, true, "of <vornask2.s22>", 6},
                             {"a bitmap archive cut in its header", "groupa.pig", std::nullopt, false, "of <groupa.pig>", 6},
                             {"a main archive cut short", "", std::nullopt, false, "The archive <vornask2.hog> is cut short: it ends inside its member <groupa.pig>", 0, true},
                         }));

} // namespace
