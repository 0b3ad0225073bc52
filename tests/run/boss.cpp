// The boss of the sample mission's second level, fought on a scripted run
// of game 2: a pilot who reached level 2 starts there, a cheat stops the
// robots' firing, and the ship's lasers, fired with the fire key, strike
// the boss; it cloaks, teleports and dies in its death roll. The log tells
// it in that order.
#include "new-game.h"
#include "process.h"
#include "script-run.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

class BossRun : public vktest::x_server_suite<testing::Test>
{
      protected:
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vkgen::sample_write(m_data / "data", vkgen::game::vk2);
	}
	// Run the script; answers the log.
	std::string run(vktest::script &s, unsigned end)
	{
		// Quitting asks whether to leave the game: Return takes "yes".
		s.quit(end).key(end + 10, "return", 13);
		auto o = vktest::sample_run_options(VK2_EXE, "VK2_SORVALE_HOME", m_home.path(), m_data / "data", display(), {"-notitles", "-nomovies", "-debug"});
		vktest::run_scripted(o, s, m_data / "run.script");
		const auto r = vktest::run_on_display(o);
		const std::string log = vktest::read_file(m_home / "gamelog.txt");
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_status, 0) << r.out << r.err << log;
		return log;
	}
	// A pilot "alpha" whose highest level of the built-in mission is 2, so
	// that "New game" asks for the level to start at: a first run makes
	// the pilot and starts level 1, which records level 1 in the pilot
	// file; the record is then raised.
	void pilot_reached_level_2()
	{
		vktest::script s;
		run(s, vktest::start_sample_game(s, "alpha", {}) + 20);
		std::string plr = vktest::read_file(m_home / "alpha.plr");
		const std::string record = std::string("\1\0", 2) + std::string(9, '\0') + '\1';
		const std::size_t at = plr.find(record);
		ASSERT_NE(at, std::string::npos) << "no level record of the mission";
		plr[at + record.size() - 1] = 2;
		vkgen::write_file(m_home / "alpha.plr", std::string_view(plr));
		std::filesystem::remove(m_home / "gamelog.txt");
	}
	vktest::temp_dir m_data, m_home;
};

TEST_F(BossRun, TheShipShootsTheBossWhichCloaksTeleportsAndDies)
{
	pilot_reached_level_2();
	vktest::script s;
	// The pilot, "New game", the built-in mission, level 2, the default
	// difficulty, then the level's briefing left.
	s.key(10, "return", 13);
	s.key(30, "return", 13).key(50, "return", 13);
	s.key(70, "backspace", 8).key(71, "2", '2').key(72, "return", 13);
	s.key(90, "return", 13);
	s.key(150, "escape", 27);
	unsigned f = 180;
	for (const char ch : std::string("corbylunet"))
		s.key(f++, std::string(1, ch), static_cast<unsigned char>(ch));
	// The boss waits at the corner straight ahead. The fire key is held
	// for as long as the ship's energy lasts: the first hits make the boss
	// cloak, and further hits in its cloak bring its teleport nearer; it
	// then faces the ship from a segment of the level's straight arm, or,
	// out of sight, teleports again after its next cloak.
	s.down(220, "left_ctrl").up(1350, "left_ctrl");
	// The death roll lasts 6 s.
	const std::string log = run(s, 1700);
	const std::vector<std::string> lines{
	    "Loading level 2 from <level02.rl2>",
	    "Robot firing OFF!",
	    "Boss 3 cloaks",
	    "Boss 3 teleports from segment 3 to segment ",
	    "Boss 3 starts its death roll",
	    "Boss 3 explodes at the end of its death roll",
	    "Leave the current game?",
	};
	std::size_t at = 0;
	for (const std::string &line : lines)
	{
		const std::size_t next = log.find(line, at);
		ASSERT_NE(next, std::string::npos) << "no \"" << line << "\" after the lines before it\n"
		                                   << log;
		at = next + line.size();
	}
	// One death roll.
	const std::size_t roll = log.find("starts its death roll");
	EXPECT_EQ(log.find("starts its death roll", roll + 1), std::string::npos) << log;
}

} // namespace
