// The console in the running game-2 program, on a scripted run: Shift+Esc
// opens it over the first screen (the new-pilot question of a fresh user
// directory), a typed command line runs and its output reaches the log,
// Page Up and Page Down scroll the shown log back and forth, and the
// program still ends cleanly when asked to quit.
#include "sample-run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The log's lines without their "HH:MM:SS " time stamps.
std::vector<std::string> log_lines(const std::string &log)
{
	std::vector<std::string> lines;
	std::istringstream in(log);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ' ? line.substr(9) : line);
	return lines;
}

using ConsoleRun = vktest::game2_sample_suite;

TEST_F(ConsoleRun, ShiftEscapeOpensTheConsoleThatRunsTypedCommandsAndScrollsTheLog)
{
	vktest::script s;
	s.shot(20, m_data / "before.ppm");
	s.down(30, "left_shift").key(31, "escape", 27).up(32, "left_shift");
	const std::string command = "echo console-works";
	for (std::size_t i = 0; i < command.size(); ++i)
		s.key(60 + static_cast<unsigned>(i), command[i] == ' ' ? "space" : std::string(1, command[i]), static_cast<unsigned char>(command[i]));
	s.key(90, "return", 13);
	s.shot(120, m_data / "bottom.ppm");
	s.key(121, "page_up").shot(150, m_data / "up.ppm");
	s.key(151, "page_down").shot(180, m_data / "down.ppm");
	s.quit(190);

	std::string log;
	const auto r = run(s, log);
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err << log;

	vktest::rgb_picture before, bottom, up, down;
	ASSERT_TRUE(vktest::read_ppm(m_data / "before.ppm", before));
	ASSERT_TRUE(vktest::read_ppm(m_data / "bottom.ppm", bottom));
	ASSERT_TRUE(vktest::read_ppm(m_data / "up.ppm", up));
	ASSERT_TRUE(vktest::read_ppm(m_data / "down.ppm", down));
	// The console's title bar covers the top rows at any size.
	EXPECT_GT(vktest::rows_differing(before, bottom, 0, 8), 0u) << "the console is not drawn";
	// A typed line runs as a command: the log gets the line with the prompt
	// and then the command's output.
	const auto lines = log_lines(log);
	bool echoed = false;
	for (std::size_t i = 0; i + 1 < lines.size(); ++i)
		echoed = echoed || (lines[i] == "con]echo console-works" && lines[i + 1] == "console-works");
	EXPECT_TRUE(echoed) << log;
	// Page Up shows older lines; Page Down goes back to the newest, the
	// same picture as before.
	EXPECT_GT(vktest::pixels_differing(bottom, up, 0), 0u) << "Page Up did not change the console";
	EXPECT_EQ(vktest::pixels_differing(bottom, down, 0), 0u) << "Page Down did not return to the newest lines";
}

} // namespace
