/*
 * The suites of scripted runs on the sample mission: the program a case
 * runs, a fixture that writes the sample's data for each test and runs a
 * script on it in a fresh user directory, and the check of a log's lines
 * in order. For the whole-program tests only: the programs' paths come
 * from their build (VK1_EXE, VK2_EXE).
 */
#pragma once

#include "new-game.h"
#include "process.h"
#include "sample-data.h"
#include "script-run.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vktest
{

// What a run on the sample's first level (both programs) can rely on. The
// mine is cubes of 20.0 on a grid, x to the right, y up, z ahead of the
// start; segment numbers are the cubes' (tools/gen/level.cpp).
// - The start: player start 0 in cube 0 (the corridor's first), four units
//   left of its middle, facing down the corridor (z); start 1 beside it,
//   starts 2 and 3 in cube 1. The corridor runs straight ahead, cubes 0 to
//   7. Ahead in cube 2 a piece of clutter spins in the way of straight
//   flight; a robot waits at the corridor's end (cube 7) facing the start
//   and fires once fired at; in game 2 the thief waits in cube 6.
// - Doors off the corridor: on the right of cube 0 a blastable wall into a
//   passage to the fleeing robot's room; on the left of cube 2 a plain door
//   into the energy centre (cube 8, and the robot maker, cube 9, beyond,
//   which opening the blue door starts); on the right of
//   cube 4 a plain door into the key passage; above cube 5 a blastable wall
//   (energy beyond); on the right of cube 6 an illusion (the hostage and, in
//   game 2, the guide robot).
// - The blue key: through the door on the right of cube 4, along x through
//   cube 10 and the lava-floored cube 11 (a robot) to the bend, cube 30 (a
//   robot), then left along -z through cube 31 (a robot, a shield) to cube
//   32 at the passage's end, which holds the key.
// - The blue door: the far end of cube 7 (its side 4); locked without the
//   key ("Blue key needed for this door"), shots or a touch open it with
//   the key. Behind it the reactor room, cubes 14 (the reactor), 15 (left;
//   walled off in game 2) and 16 (right).
// - Beyond the reactor, a force field on the far side of cube 14 that the
//   reactor's destruction drops, and the exit tunnel, cubes 17 to 19, whose
//   first crossing (17 into 18) is the exit.

// A program on its sample mission. A suite's case holds one (as its first
// base) and adds what its tests ask of that program.
struct sample_program
{
	const char *what; // the case's name in the test's name
	vkgen::game game;
	const char *exe;
	const char *home_variable;
	// Frames at which Return goes on to the next briefing screen (game 1
	// walks the four opening screens of its table before level 1's).
	std::vector<unsigned> briefing_keys;
};

inline std::ostream &operator<<(std::ostream &o, const sample_program &p)
{
	return o << p.what;
}

inline sample_program game2_sample()
{
	return {"game2", vkgen::game::vk2, VK2_EXE, "VK2_SORVALE_HOME", {}};
}

inline sample_program game1_sample()
{
	return {"game1", vkgen::game::vk1, VK1_EXE, "VK1_SORVALE_HOME", {140, 180, 220, 260}};
}

// The name of a case in INSTANTIATE_TEST_SUITE_P: its program's.
struct sample_case_name
{
	template <typename Case>
	std::string operator()(const testing::TestParamInfo<Case> &i) const
	{
		return i.param.what;
	}
};

// Whether `lines` stand in `log` in their order, each after the one
// before; a failure names every line not found after those found.
inline testing::AssertionResult lines_in_order(const std::string &log, const std::vector<std::string> &lines)
{
	std::string missing;
	std::size_t at = 0;
	for (const std::string &line : lines)
	{
		const std::size_t next = log.find(line, at);
		if (next == std::string::npos)
			missing += "no \"" + line + "\" after the lines before it\n";
		else
			at = next + line.size();
	}
	if (missing.empty())
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << missing << log;
}

// The fixture of a suite of scripted runs on program()'s sample mission:
// its data written to m_data / "data" before each test, and m_home a
// fresh user directory. Base is testing::Test or a testing::TestWithParam.
template <typename Base>
class sample_run_base : public x_server_suite<Base>
{
      protected:
	virtual const sample_program &program() const = 0;
	void SetUp() override
	{
		if (this->display().empty())
			VKTEST_MISSING() << "no Xvfb";
		sample_data_write(m_data / "data", program().game);
	}
	// A new pilot `name`, a new game and level 1's briefing passed: the
	// frame of the Escape from which level 1 starts (start_sample_game).
	unsigned start_game(script &s, const std::string &name) const
	{
		return start_sample_game(s, name, program().briefing_keys);
	}
	// The words of a run without the titles that also logs its debug
	// lines; game 2 runs without its movies.
	std::vector<std::string> debug_words() const
	{
		std::vector<std::string> words = {"-notitles", "-debug"};
		if (program().game == vkgen::game::vk2)
			words.push_back("-nomovies");
		return words;
	}
	// Runs the script with `words` before the data directory, for up to
	// `timeout`; `log` gets the log the run wrote.
	run_result run(const script &s, std::string &log, const std::vector<std::string> &words = {"-notitles"}, std::chrono::milliseconds timeout = run_options{}.timeout)
	{
		auto o = sample_run_options(program().exe, program().home_variable, m_home.path(), m_data / "data", this->display(), words);
		o.timeout = timeout;
		run_scripted(o, s, m_data / "run.script");
		const auto r = run_on_display(o);
		log = read_file(m_home / "gamelog.txt");
		return r;
	}
	// Quits at `end` and takes "yes" to leaving the game with Return ten
	// frames later, runs the script and expects the program to end so by
	// itself; answers the log.
	std::string run_and_quit(script &s, unsigned end, const std::vector<std::string> &words = {"-notitles"})
	{
		s.quit(end).key(end + 10, "return", 13);
		std::string log;
		const auto r = run(s, log, words);
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_status, 0) << r.out << r.err << log;
		return log;
	}
	// Raises to `level` the highest level that pilot `name`'s file records
	// for a mission, whose record is `record` (the bytes up to its level,
	// at level 1), and removes the log of the run that made the file.
	void raise_level_record(const std::string &name, const std::string &record, uint8_t level)
	{
		const std::string path = m_home / (name + ".plr");
		std::string plr = read_file(path);
		const std::size_t at = plr.find(record);
		ASSERT_NE(at, std::string::npos) << "no level record of the mission";
		plr[at + record.size() - 1] = static_cast<char>(level);
		vkgen::write_file(path, std::string_view(plr));
		std::filesystem::remove(m_home / "gamelog.txt");
	}
	temp_dir m_data, m_home;
};

// A suite whose cases (derived from sample_program) are its parameters.
template <typename Case>
class sample_run_suite : public sample_run_base<testing::TestWithParam<Case>>
{
      protected:
	const sample_program &program() const override { return this->GetParam(); }
};

// A suite of game 2's runs, without parameters.
class game2_sample_suite : public sample_run_base<testing::Test>
{
      protected:
	const sample_program &program() const override { return m_program; }

      private:
	sample_program m_program = game2_sample();
};

} // namespace vktest
