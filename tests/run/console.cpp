// The console in the running game-2 program, on a scripted run: Shift+Esc
// opens it over the first screen (the new-pilot question of a fresh user
// directory), a typed command line runs and its output reaches the log,
// Page Up and Page Down scroll the shown log back and forth, and the
// program still ends cleanly when asked to quit.
#include "new-game.h"
#include "process.h"
#include "script-run.h"
#include "vkgen.h"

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

// The number of pixels in rows [top, bottom) that differ between a and b
// (pictures of one size).
std::size_t differing_rows_pixels(const vktest::rgb_picture &a, const vktest::rgb_picture &b, unsigned top, unsigned bottom)
{
	std::size_t n = 0;
	for (unsigned y = top; y < bottom && y < a.height; ++y)
		for (unsigned x = 0; x < a.width; ++x)
		{
			const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 3;
			n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
		}
	return n;
}

class ConsoleRun : public vktest::x_server_suite<>
{
      protected:
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vkgen::sample_write(m_data / "data", vkgen::game::vk2);
	}
	vktest::temp_dir m_data, m_home;
};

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

	auto o = vktest::sample_run_options(VK2_EXE, "VK2_SORVALE_HOME", m_home.path(), m_data / "data", display());
	vktest::run_scripted(o, s, m_data / "run.script");
	const auto r = vktest::run_on_display(o);
	const std::string log = vktest::read_file(m_home / "gamelog.txt");
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err << log;

	vktest::rgb_picture before, bottom, up, down;
	ASSERT_TRUE(vktest::read_ppm(m_data / "before.ppm", before));
	ASSERT_TRUE(vktest::read_ppm(m_data / "bottom.ppm", bottom));
	ASSERT_TRUE(vktest::read_ppm(m_data / "up.ppm", up));
	ASSERT_TRUE(vktest::read_ppm(m_data / "down.ppm", down));
	// The console's title bar covers the top rows at any size.
	EXPECT_GT(differing_rows_pixels(before, bottom, 0, 8), 0u) << "the console is not drawn";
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
