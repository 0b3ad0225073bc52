// Whole-or-nothing writing of user files.
#include "physfsx-atomic.h"
#include "physfs-fixture.h"
#include "process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

class AtomicFile : public vktest::physfs_test
{
      protected:
	// Looks at the entry itself without following a symbolic link, so a leftover link counts as
	// existing wherever it points.
	bool exists(const std::string &name) const { return std::filesystem::exists(std::filesystem::symlink_status(m_dir / name)); }
	std::string text(const std::string &name) const { return vktest::read_file(m_dir / name); }
};

TEST_F(AtomicFile, CommitReplacesTheFileWithEverythingWritten)
{
	// Longer than its replacement, apart from the long value, so the check before the commit can
	// tell an untouched file from one written in place.
	put("sub/user.txt", std::string_view("the old text, longer than the new one"));
	PHYSFSX_atomic_file f("sub/user.txt");
	ASSERT_TRUE(f.is_open()) << f.error();
	EXPECT_EQ(f.temp_name(), "sub/user.txt.tmp");
	EXPECT_TRUE(f.write("new", 3));
	// Far longer than the 1023 characters one PHYSFSX_printf call writes, so this printf has to
	// pass on the whole text.
	const std::string long_value(3000, 'x');
	EXPECT_TRUE(f.printf(" %d %s", 42, long_value.c_str()));
	EXPECT_TRUE(f.ok());
	// Nothing shows under the name before the commit.
	EXPECT_EQ(text("sub/user.txt"), "the old text, longer than the new one");
	EXPECT_EQ(f.commit(), PHYSFSX_write_result::ok) << f.error();
	EXPECT_EQ(text("sub/user.txt"), "new 42 " + long_value);
	EXPECT_FALSE(exists("sub/user.txt.tmp"));
	EXPECT_STREQ(f.error(), "");
}

TEST_F(AtomicFile, ANewFileAppearsOnlyAtTheCommit)
{
	{
		// The second argument replaces the default ".tmp" suffix. The inner block ends the
		// object's life after the commit, and the checks below show that its destructor leaves the
		// committed file alone.
		PHYSFSX_atomic_file f("fresh.cfg", ".new");
		ASSERT_TRUE(f.write("a=1\n", 4));
		EXPECT_TRUE(exists("fresh.cfg.new"));
		EXPECT_FALSE(exists("fresh.cfg"));
		ASSERT_EQ(f.commit(), PHYSFSX_write_result::ok);
	}
	EXPECT_EQ(text("fresh.cfg"), "a=1\n");
	EXPECT_FALSE(exists("fresh.cfg.new"));
}

TEST_F(AtomicFile, DroppedWithoutCommitLeavesNothingBehind)
{
	put("user.txt", std::string_view("old"));
	{
		// Leaving the block without a commit runs the destructor, which has to remove the
		// temporary file and keep the old one.
		PHYSFSX_atomic_file f("user.txt");
		ASSERT_TRUE(f.write("new", 3));
	}
	EXPECT_EQ(text("user.txt"), "old");
	EXPECT_FALSE(exists("user.txt.tmp"));
}

// A way to make one step of the write fail, and the result it gives.
struct failure_case
{
	const char *name;
	// Runs after the old file is in place and before the atomic file is opened, and gets the real
	// directory on disk.
	std::function<void(const std::filesystem::path &dir)> arrange;
	PHYSFSX_write_result result;
	// When false, the target is a directory made by arrange, and the test checks that it is still
	// there.
	bool old_file_kept;          // the target is a file holding "old"
	const char *needs = nullptr; // a system file the case needs
};

std::ostream &operator<<(std::ostream &os, const failure_case &c)
{
	return os << c.name;
}

class AtomicFileFailure : public AtomicFile, public testing::WithParamInterface<failure_case>
{
};

TEST_P(AtomicFileFailure, LeavesTheOldFileAndNoTemporary)
{
	const failure_case &c = GetParam();
	// /dev/full does not exist on every platform, so a case that needs it cannot run everywhere.
	if (c.needs && !std::filesystem::exists(c.needs))
		VKTEST_MISSING() << "no " << c.needs;
	if (c.old_file_kept)
		put("user.txt", std::string_view("old"));
	c.arrange(m_dir.path());
	// PhysFS ignores symbolic links by default, and the full-device case works through one. The
	// setting is global, so it is switched back once the atomic file is gone.
	PHYSFS_permitSymbolicLinks(1);
	const std::vector<char> block(100000, 'n');
	PHYSFSX_write_result result;
	{
		PHYSFSX_atomic_file f("user.txt");
		// The results of write and printf are left unchecked on purpose: an earlier failure must
		// be remembered and come out of ok() and commit().
		f.write(block.data(), block.size());
		f.printf("%s\n", "more");
		// Only the replacing case gets this far without an error, as its trouble starts when the
		// finished file is moved over the target.
		EXPECT_EQ(f.ok(), c.result == PHYSFSX_write_result::replacing) << c;
		result = f.commit();
		EXPECT_STRNE(f.error(), "") << c;
	}
	PHYSFS_permitSymbolicLinks(0);
	EXPECT_EQ(result, c.result) << c;
	if (c.old_file_kept)
	{
		EXPECT_EQ(text("user.txt"), "old") << c;
	}
	else
	{
		EXPECT_TRUE(std::filesystem::is_directory(m_dir / "user.txt")) << c;
	}
	// In the opening case the temporary name is the directory the test made itself, so it rightly
	// stays.
	if (c.result != PHYSFSX_write_result::opening)
	{
		EXPECT_FALSE(exists("user.txt.tmp")) << c;
	}
}

// Each case stops a different step. The directories contain an entry "x", so neither can be
// removed or replaced like an empty one, and /dev/full refuses data with a "no space" error.
INSTANTIATE_TEST_SUITE_P(Steps, AtomicFileFailure, testing::ValuesIn(std::vector<failure_case>{
                                                       {"the temporary name is a directory", [](const std::filesystem::path &dir)
                                                        { std::filesystem::create_directories(dir / "user.txt.tmp/x"); },
                                                        PHYSFSX_write_result::opening, true},
                                                       {"every write fails (the temporary file leads to a full device)", [](const std::filesystem::path &dir)
                                                        { std::filesystem::create_symlink("/dev/full", dir / "user.txt.tmp"); },
                                                        PHYSFSX_write_result::writing, true, "/dev/full"},
                                                       {"the target is a directory that cannot be replaced", [](const std::filesystem::path &dir)
                                                        { std::filesystem::create_directories(dir / "user.txt/x"); },
                                                        PHYSFSX_write_result::replacing, false},
                                                   }));

TEST_F(AtomicFile, WithoutAWriteDirectoryNothingOpens)
{
	put("user.txt", std::string_view("old"));
	// Without a write directory PhysFS cannot create files. The object must then stay usable:
	// write returns false and commit reports the opening step.
	PHYSFS_setWriteDir(nullptr);
	PHYSFSX_atomic_file f("user.txt");
	EXPECT_FALSE(f.is_open());
	EXPECT_FALSE(f.write("x", 1));
	EXPECT_EQ(f.commit(), PHYSFSX_write_result::opening);
	EXPECT_EQ(text("user.txt"), "old");
}

TEST_F(AtomicFile, RefusesNamesOutsideTheWriteDirectory)
{
	// Covers an empty name, an absolute one, and ".." both at the start and after a directory. The
	// last two would stay inside the directory, but "." and empty path parts are refused as well.
	for (const char *name : {"", "/etc/user.txt", "../user.txt", "sub/../../user.txt", "./user.txt", "sub//user.txt"})
	{
		PHYSFSX_atomic_file f(name);
		EXPECT_FALSE(f.is_open()) << '"' << name << '"';
		EXPECT_EQ(f.commit(), PHYSFSX_write_result::opening) << '"' << name << '"';
	}
}

} // namespace
