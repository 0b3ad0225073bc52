// Start-up of the file layer: the user's directory from the environment
// (created when missing), the search path in its order, the fallback write
// directory; and (game 2) the SDL stream over a PhysicsFS file.
#include "args.h"
#include "gen-ini.h"
#include "physfs-fixture.h"
#include "physfsx.h"
#if VK_GAME == 2
#include "physfsrwops.h"
#endif // VK_GAME == 2

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

#if VK_GAME == 1
constexpr char home_variable[] = "VK1_SORVALE_HOME";
// The closing slash is part of the expected write directory, which is compared as a string.
constexpr char default_dir[] = ".vk1-sorvale/";
#else
constexpr char home_variable[] = "VK2_SORVALE_HOME";
constexpr char default_dir[] = ".vk2-sorvale/";
#endif // VK_GAME == 1

// Sets an environment variable (or removes it) for the test's lifetime.
class scoped_env
{
	std::string m_name;
	// Empty when the variable was not set, which is not the same as set to an empty string.
	std::optional<std::string> m_old;

      public:
	scoped_env(const char *name, const char *value)
	    : m_name(name)
	{
		// The value is copied into a string at once, because the pointer from getenv may no longer
		// be valid after setenv or unsetenv.
		if (const char *old = std::getenv(name))
			m_old = old;
		if (value)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}
	// Puts back the earlier state, removing the variable if it didn't exist before. Several
	// objects in one scope are undone in reverse order.
	~scoped_env()
	{
		if (m_old)
			setenv(m_name.c_str(), m_old->c_str(), 1);
		else
			unsetenv(m_name.c_str());
	}
	// A copy would restore the variable a second time, possibly after something else had set it.
	scoped_env(const scoped_env &) = delete;
	scoped_env &operator=(const scoped_env &) = delete;
};

std::vector<std::string> search_path()
{
	std::vector<std::string> out;
	const PHYSFSX_uncounted_list list{PHYSFS_getSearchPath()};
	// The list ends with a null pointer. If PhysicsFS gives no list at all, the result is an empty
	// vector.
	for (char **i = list.get(); i && *i; ++i)
		out.emplace_back(*i);
	return out;
}

class FileLayerInit : public testing::Test
{
      protected:
	vktest::temp_dir m_home;
	// Uses m_home, so it must be declared after it. Destruction runs the other way, and HOME is
	// restored before the directory object goes.
	scoped_env m_env_home{"HOME", m_home.path().c_str()};
	void TearDown() override
	{
		// A test may stop before or after start-up succeeded, so PhysicsFS is closed only if it is
		// open. The argument structures are global and would otherwise carry options such as
		// -nohogdir into the next test.
		if (PHYSFS_isInit())
			PHYSFS_deinit();
		CGameArg = {};
		GameArg = {};
	}
	static int init(std::vector<std::string> words)
	{
		// The program name takes the place of argv[0]. It goes in before the pointers are
		// collected, since inserting can move the strings.
		words.insert(words.begin(), "vk-sorvale");
		std::vector<char *> argv;
		for (auto &w : words)
			argv.push_back(w.data());
		// The closing null is not counted in argc, which is taken from words and not from argv.
		argv.push_back(nullptr);
		return PHYSFSX_init(static_cast<int>(words.size()), argv.data());
	}
};

struct home_case
{
	const char *label;
	const char *game_variable;   // value of the game's variable, or null
	const char *common_variable; // value of SORVALE_HOME, or null
	std::string expected;        // below the home directory
};

std::ostream &operator<<(std::ostream &os, const home_case &c)
{
	return os << c.label;
}

class UserDirectory : public FileLayerInit, public testing::WithParamInterface<home_case>
{
};

TEST_P(UserDirectory, ResolvedAndCreated)
{
	const home_case &c = GetParam();
	// A null value removes the variable, so settings in the environment of whoever runs the tests
	// can't change the outcome.
	const scoped_env game(home_variable, c.game_variable);
	const scoped_env common("SORVALE_HOME", c.common_variable);
	ASSERT_NE(init({}), 0);
	const std::string expected = m_home / c.expected;
	ASSERT_NE(PHYSFS_getWriteDir(), nullptr) << c;
	EXPECT_EQ(std::string(PHYSFS_getWriteDir()), expected) << c;
	EXPECT_TRUE(std::filesystem::is_directory(expected)) << c;
	const auto path = search_path();
	ASSERT_FALSE(path.empty());
	// The user's directory has to come first, so that its files are found before others of the
	// same name.
	EXPECT_EQ(path.front(), expected) << c;
}

// A tilde means the home directory with or without a slash after it: "~games/y" gives games/y
// below home. In the third case both variables are set, and the game's own must win. A closing
// slash in the value is kept.
INSTANTIATE_TEST_SUITE_P(Environment, UserDirectory,
                         testing::ValuesIn(std::vector<home_case>{
                             {"tilde, slash and a missing chain", "~/games/x", nullptr, "games/x"},
                             {"tilde without slash", "~games/y", nullptr, "games/y"},
                             {"game variable before the common one", "~/own", "~/common", "own"},
                             {"common variable", nullptr, "~/common/deep/er/", "common/deep/er/"},
                             {"default", nullptr, nullptr, default_dir},
                         }));

TEST_F(FileLayerInit, SearchPathOrder)
{
	vktest::temp_dir hogs, missions;
	vkgen::write_file(hogs / "data/x.txt", "x");
	vkgen::write_file(missions / "m.mn2", "m");
	const std::string user = m_home / "user";
	const scoped_env game(home_variable, user.c_str());
	// The options file in the user's directory is read before the command line.
	vkgen::write_file(user + "/" + INI_FILENAME, vkgen::ini_file({"-add-missions-dir " + missions.path()}));
	ASSERT_NE(init({"-hogdir", hogs.path()}), 0);
	// PhysicsFS takes the first match, so the order decides which file is used: the user's, then
	// the missions, then the shared directory and its data subdirectory.
	EXPECT_EQ(search_path(), (std::vector<std::string>{user, missions.path(), hogs.path(), hogs / "data"}));
	// Mounted below missions/, so m.mn2 is reached as missions/m.mn2 and not at the root.
	EXPECT_STREQ(PHYSFS_getMountPoint(missions.path().c_str()), "missions/");
	// x.txt lies in data, and is found without that prefix because data is a search path entry
	// itself.
	EXPECT_TRUE(PHYSFS_exists("x.txt"));
	EXPECT_TRUE(PHYSFSX_checkSupportedArchiveTypes());
}

TEST_F(FileLayerInit, NoSharedDirectoryWithNohogdir)
{
	const std::string user = m_home / "user";
	const scoped_env game(home_variable, user.c_str());
	ASSERT_NE(init({"-nohogdir"}), 0);
	EXPECT_EQ(search_path(), (std::vector<std::string>{user}));
}

TEST_F(FileLayerInit, ProgramDirectoryWhenNoUserDirectoryCanBeMade)
{
	// No directory can be created below /proc, even by root, which makes this failure dependable
	// on Linux.
	const scoped_env game(home_variable, "/proc/vk-not-creatable/x");
	ASSERT_NE(init({"-nohogdir"}), 0);
	// Asked for after start-up, because PhysicsFS knows its base directory only once initialised.
	const std::string base = PHYSFS_getBaseDir();
	ASSERT_NE(PHYSFS_getWriteDir(), nullptr);
	EXPECT_EQ(std::string(PHYSFS_getWriteDir()), base);
	EXPECT_EQ(search_path(), (std::vector<std::string>{base}));
}

#if VK_GAME == 2
using StreamAdapter = vktest::physfs_test;

TEST_F(StreamAdapter, ReadSeekAndErrors)
{
	put("movie.mve", vkgen::bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
	RWops_ptr rw = PHYSFSRWOPS_openRead("movie.mve");
	ASSERT_TRUE(rw);
	std::array<uint8_t, 6> buf{};
	// The result counts objects, not bytes: three objects of two bytes.
	EXPECT_EQ(SDL_RWread(rw.get(), buf.data(), 2, 3), 3);
	EXPECT_EQ(buf, (std::array<uint8_t, 6>{0, 1, 2, 3, 4, 5}));
	EXPECT_EQ(SDL_RWtell(rw.get()), 6);
	EXPECT_EQ(SDL_RWseek(rw.get(), -2, SEEK_END), 8);
	// Only whole objects count: two bytes are left, an object is four.
	EXPECT_EQ(SDL_RWread(rw.get(), buf.data(), 4, 1), 0);
	EXPECT_EQ(SDL_RWseek(rw.get(), 1, SEEK_SET), 1);
	EXPECT_EQ(SDL_RWseek(rw.get(), 2, SEEK_CUR), 3);

	// From position 3, four back would be -1. The seek is refused and, as the later tell shows,
	// the position stays at 3.
	EXPECT_EQ(SDL_RWseek(rw.get(), -4, SEEK_CUR), -1);
	EXPECT_STREQ(SDL_GetError(), "Attempt to seek past start of file.");
	EXPECT_EQ(SDL_RWseek(rw.get(), 0, 7), -1);
	EXPECT_STREQ(SDL_GetError(), "Invalid 'whence' parameter.");
	EXPECT_EQ(SDL_RWtell(rw.get()), 3);
	// The stream is for reading.
	EXPECT_EQ(SDL_RWwrite(rw.get(), buf.data(), 1, 1), -1);
	// Compares the beginning of the message, since the rest is PhysicsFS's own wording.
	EXPECT_EQ(std::string(SDL_GetError()).rfind("PhysicsFS error: ", 0), 0u);

	EXPECT_FALSE(PHYSFSRWOPS_openRead("none.mve"));
	EXPECT_EQ(std::string(SDL_GetError()).rfind("PhysicsFS error: ", 0), 0u);
}
#endif // VK_GAME == 2

} // namespace
