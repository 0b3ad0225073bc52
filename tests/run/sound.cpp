// The programs choose their sound back end at start-up, log the choice, and
// start and stop cleanly with sound on (dummy driver) and with -nosound.
#include "process.h"
#include "sample-data.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;

struct sound_case
{
	int game;
	std::vector<std::string> args;
	const char *chosen;  // the line the program logs
	const char *refused; // the line it must not log
};

void PrintTo(const sound_case &c, std::ostream *os)
{
	*os << "game " << c.game;
	for (const auto &a : c.args)
		*os << ' ' << a;
}

constexpr char mixer[] = "Using SDL_mixer library";
constexpr char plain[] = "Using plain old SDL audio";

class SoundStartup : public vktest::x_server_suite<testing::TestWithParam<sound_case>>
{
};

TEST_P(SoundStartup, LogsTheBackEndAndExitsCleanly)
{
	const auto &c = GetParam();
	vktest::temp_dir data, home;
	vktest::sample_data_write(data.path(), c.game == 1 ? vkgen::game::vk1 : vkgen::game::vk2);
	vktest::run_options o;
	o.argv = {c.game == 1 ? VK1_EXE : VK2_EXE, "-window", "-notitles", "-norun", "-hogdir", data.path()};
	o.argv.insert(o.argv.end(), c.args.begin(), c.args.end());
	o.env = {{c.game == 1 ? "VK1_SORVALE_HOME" : "VK2_SORVALE_HOME", home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	const auto r = vktest::run_on_display(o);
	EXPECT_EQ(r.term_signal, 0) << r.out << r.err;
	EXPECT_FALSE(r.timed_out);
	// The game-1 program cannot read its game tables from the sample data
	// yet and stops there through UserError (status 1), which still runs
	// the exit handler that closes the sound.
	if (c.game == 2)
		EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
	else
		EXPECT_TRUE(r.exit_status == 0 || r.exit_status == 1) << r.out << r.err;
	EXPECT_NE(r.out.find(c.chosen), std::string::npos) << r.out;
	EXPECT_EQ(r.out.find(c.refused), std::string::npos) << r.out;
	EXPECT_EQ(r.out.find("Couldn't open audio"), std::string::npos) << r.out;
}

const sound_case sound_cases[] = {
    {2, {}, mixer, plain},
    {2, {"-nosdlmixer"}, plain, mixer},
    {2, {"-nosdlmixer", "-sound11k"}, plain, mixer},
    {2, {"-nosound"}, mixer, plain},
    {1, {}, mixer, plain},
    {1, {"-nosdlmixer", "-nosound"}, plain, mixer},
};
INSTANTIATE_TEST_SUITE_P(Table, SoundStartup, testing::ValuesIn(sound_cases));

} // namespace
