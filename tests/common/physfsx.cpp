// The file layer: line reading, case-corrected opening, formatted output,
// real paths, renaming, extension lists, add-on archives and typed reads.
#include "physfsx.h"
#include "errors.h"
#include "gen-ini.h"
#include "physfs-fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

using vkgen::bytes;
using vkgen::line_end;

// Reads until get returns null. A line that does not fit in bufsize - 1 characters comes back as
// several strings, so the result shows chunks as well as lines.
std::vector<std::string> read_lines(PHYSFS_File *f, unsigned bufsize)
{
	std::vector<char> buf(bufsize);
	std::vector<std::string> lines;
	while (PHYSFSX_fgets.get(buf.data(), bufsize, f))
		lines.emplace_back(buf.data());
	return lines;
}

// A set, because the order in which the search path lists files does not matter here. A null list
// gives an empty set.
std::set<std::string> names(const PHYSFSX_uncounted_list &list)
{
	std::set<std::string> out;
	if (list)
		for (char **i = list.get(); *i; ++i)
			out.insert(*i);
	return out;
}

struct fgets_case
{
	const char *label;
	bytes content;
	unsigned bufsize;
	std::vector<std::string> lines;
};

std::ostream &operator<<(std::ostream &os, const fgets_case &c)
{
	return os << c.label << " (buffer " << c.bufsize << ")";
}

// Takes a string_view so that zero bytes inside the text are kept; a plain C string would end at
// the first one.
bytes b(std::string_view s)
{
	return bytes(s.begin(), s.end());
}

// The empty middle line shows whether a reader merges neighbouring line ends.
const std::vector<std::string> three = {"alpha", "", "gamma"};

std::vector<fgets_case> fgets_cases()
{
	// A 1024-byte buffer holds 1023 characters and the terminator, so 3000 splits into 1023 + 1023
	// + 954. A buffer of 5 holds four: "abcd" fills it and its line feed then gives an empty line,
	// while in "abc\r\n" the carriage return already ends the line and the line feed must not add
	// another.
	const std::string long_line(3000, 'x');
	return {
	    {"line feeds", vkgen::text_lines(three, line_end::lf), 1024, three},
	    {"carriage return and line feed", vkgen::text_lines(three, line_end::crlf), 1024, three},
	    {"carriage returns alone", vkgen::text_lines(three, line_end::cr), 1024, three},
	    {"final line without end", vkgen::text_lines(three, line_end::crlf, false), 1024, three},
	    {"zero byte ends a line", b(std::string_view("ab\0cd\n", 6)), 1024, {"ab", "cd"}},
	    {"3000 characters in a 1024-byte buffer", vkgen::text_lines({long_line, "end"}, line_end::lf), 1024, {std::string(1023, 'x'), std::string(1023, 'x'), std::string(954, 'x'), "end"}},
	    {"line end right after a full chunk", b("abcd\nef\n"), 5, {"abcd", "", "ef"}},
	    {"carriage return ends a chunk, line feed begins the next", b("abc\r\nef\r\n"), 5, {"abc", "ef"}},
	    {"carriage return ends a chunk, text follows", b("abc\ref"), 5, {"abc", "ef"}},
	    {"empty file", {}, 1024, {}},
	};
}

class FgetsLines : public vktest::physfs_test, public testing::WithParamInterface<fgets_case>
{
};

TEST_P(FgetsLines, ReadsTheSameLines)
{
	put("t.txt", GetParam().content);
	const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered("t.txt");
	// Stops here if the file did not open, since read_lines needs a valid handle.
	ASSERT_TRUE(f);
	EXPECT_EQ(read_lines(f, GetParam().bufsize), GetParam().lines) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(LineEnds, FgetsLines, testing::ValuesIn(fgets_cases()));

using FileLayer = vktest::physfs_test;

TEST_F(FileLayer, FgetsAtAnOffset)
{
	put("t.txt", "hello\nworld\n");
	const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered("t.txt");
	ASSERT_TRUE(f);
	std::array<char, 10> buf;
	buf.fill('#');
	// Writes from offset 3 on, which leaves seven bytes: enough for "hello" and its terminator.
	// The three bytes before the offset must stay untouched.
	ASSERT_NE(PHYSFSX_fgets(buf, 3, f), nullptr);
	EXPECT_EQ(std::string(buf.data(), 3), "###");
	EXPECT_STREQ(buf.data() + 3, "hello");
	// No room at all: nothing is read and nothing is written.
	buf.fill('#');
	// The offset comes before the buffer size, and here both are 10. The later read of "world"
	// shows that this call did not move the file position.
	EXPECT_EQ(PHYSFSX_fgets.get(buf.data(), 10, 10, f), nullptr);
	EXPECT_EQ(std::count(buf.begin(), buf.end(), '#'), 10);
	EXPECT_STREQ(PHYSFSX_fgets(buf, f), "world");
	try
	{
		// An offset of 10 in a buffer of 5 is a caller's error and throws, unlike the equal case
		// above, which returns null.
		PHYSFSX_fgets.get(buf.data(), 10, 5, f);
		ADD_FAILURE() << "no exception for an offset beyond the buffer";
	}
	catch (const std::invalid_argument &e)
	{
		EXPECT_STREQ(e.what(), "offset too large");
	}
}

TEST_F(FileLayer, NamesAreFoundRegardlessOfCase)
{
	// The names on disk differ in case from those asked for, so on a case-sensitive file system an
	// exact lookup would miss. One request also starts with a byte of value 1, which must not
	// prevent the match.
	put(vkgen::case_variant("Missions/LEVEL01.RL2", vkgen::letter_case::upper), "level");
	put(vkgen::case_variant("data/hello.txt", vkgen::letter_case::alternating), "greetings");
	for (const char *name : {"missions/level01.rl2", "MISSIONS/Level01.rl2", "\x01missions/level01.rl2", "DATA/HELLO.TXT"})
	{
		const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(name);
		EXPECT_TRUE(f) << name;
	}
	EXPECT_TRUE(PHYSFSX_exists_ignorecase("missions/level01.rl2"));
	EXPECT_EQ(PHYSFSX_fsize("missions/level01.rl2"), 5);
	EXPECT_EQ(PHYSFSX_fsize("data/hello.txt"), 9);
	// Missing file, missing directory.
	EXPECT_FALSE(PHYSFSX_exists_ignorecase("missions/level02.rl2"));
	EXPECT_FALSE(PHYSFSX_exists_ignorecase("nothere/level01.rl2"));
	// -1 marks a missing file, which keeps it apart from an empty one of size 0.
	EXPECT_EQ(PHYSFSX_fsize("missions/level02.rl2"), -1);
	EXPECT_FALSE(PHYSFSX_openReadBuffered("missions/level02.rl2"));
	// A name longer than any virtual name is refused, not cut.
	const std::string too_long(PHYSFSX_PATH_MAX, 'a');
	// The name has PHYSFSX_PATH_MAX characters, so with its terminator it is one byte too long for
	// a buffer of that size.
	EXPECT_FALSE(PHYSFSX_openReadBuffered(too_long.c_str()));
	EXPECT_EQ(PHYSFSX_fsize(too_long.c_str()), -1);
}

TEST_F(FileLayer, WriteBufferedPrintfAndWriteString)
{
	{
		// The block closes the file, so buffered output is on disk before it is read back.
		const RAIIPHYSFS_File f = PHYSFSX_openWriteBuffered("out.txt");
		ASSERT_TRUE(f);
		EXPECT_EQ(PHYSFSX_printf(f, "%s=%d\n", "level", 7), 8);
		// One call writes at most 1023 characters.
		const std::string big(2000, 'y');
		EXPECT_EQ(PHYSFSX_printf(f, "%s", big.c_str()), 1023);
		// Writes the terminating zero too, so "z" adds two bytes, as the comparison below expects.
		EXPECT_TRUE(PHYSFSX_writeString(f, "z"));
	}
	EXPECT_EQ(vktest::read_file(m_dir / "out.txt"), "level=7\n" + std::string(1023, 'y') + std::string("z\0", 2));
	// Writing to a file opened for reading fails.
	const RAIIPHYSFS_File r = PHYSFSX_openReadBuffered("out.txt");
	EXPECT_EQ(PHYSFSX_printf(r, "x"), -1);
	EXPECT_FALSE(PHYSFSX_writeString(r, "x"));
}

TEST_F(FileLayer, RealPaths)
{
	vktest::temp_dir missions;
	vkgen::write_file(missions / "m.mn2", "m");
	// Mounted under "missions/", so that prefix belongs to the virtual name only and must be
	// dropped from the real path.
	ASSERT_NE(PHYSFS_mount(missions.path().c_str(), "missions/", 1), 0);
	std::array<char, PHYSFSX_PATH_MAX> real;
	ASSERT_TRUE(PHYSFSX_getRealPath("missions/m.mn2", real));
	EXPECT_EQ(std::string(real.data()), missions / "m.mn2");
	put("a.txt", "a");
	// A leading slash is accepted and does not change the result.
	ASSERT_TRUE(PHYSFSX_getRealPath("/a.txt", real));
	EXPECT_EQ(std::string(real.data()), m_dir / "a.txt");
	// A name that is nowhere resolves in the write directory.
	ASSERT_TRUE(PHYSFSX_getRealPath("new.txt", real));
	EXPECT_EQ(std::string(real.data()), m_dir / "new.txt");
	// Too small a buffer: for the directory, or for the whole path.
	const std::string full = m_dir / "a.txt";
	// Two bytes more than the path length is the smallest size that succeeds here; one byte less
	// is refused. The last call has no room even for the directory with a terminator.
	std::vector<char> small(full.size() + 2, '#');
	EXPECT_TRUE(PHYSFSX_getRealPath("a.txt", small.data(), static_cast<unsigned>(small.size())));
	EXPECT_FALSE(PHYSFSX_getRealPath("a.txt", small.data(), static_cast<unsigned>(full.size() + 1)));
	EXPECT_FALSE(PHYSFSX_getRealPath("a.txt", small.data(), static_cast<unsigned>(dir().size())));
}

TEST_F(FileLayer, RenameInTheWriteDirectory)
{
	put("old.sav", "saved");
	EXPECT_TRUE(PHYSFSX_rename("old.sav", "new.sav"));
	EXPECT_FALSE(vktest::file_exists(m_dir / "old.sav"));
	EXPECT_EQ(vktest::read_file(m_dir / "new.sav"), "saved");
	EXPECT_FALSE(PHYSFSX_rename("missing.sav", "other.sav"));
}

TEST_F(FileLayer, ExtensionFilters)
{
	const std::array<file_extension_t, 2> exts{{{"vka"}, {"hog"}}};
	// Only the part after the last dot counts, in any case: "b.VKA" and "f.x.hog" match, while
	// "e.vkab" and "g.vka.bak" do not.
	for (const char *name : {"a.vka", "b.VKA", "c.txt", "noext", "e.vkab", "f.x.hog", "g.vka.bak"})
		put(std::string("dir/") + name, "x");
	EXPECT_EQ(names(PHYSFSX_findFiles("dir", exts)), (std::set<std::string>{"a.vka", "b.VKA", "f.x.hog"}));
	EXPECT_TRUE(names(PHYSFSX_findFiles("nothere", exts)).empty());

	// The same directory name in a second search-path entry: only the
	// entry asked for counts.
	vktest::temp_dir other;
	vkgen::write_file(other / "dir/z.hog", "z");
	// Appended to the search path, so a plain search merges both directories, and the absolute
	// form picks out this one.
	ASSERT_NE(PHYSFS_mount(other.path().c_str(), nullptr, 1), 0);
	EXPECT_EQ(names(PHYSFSX_findFiles("dir", exts)), (std::set<std::string>{"a.vka", "b.VKA", "f.x.hog", "z.hog"}));
	EXPECT_EQ(names(PHYSFSX_findabsoluteFiles("dir", other.path().c_str(), exts)), (std::set<std::string>{"z.hog"}));
}

TEST_F(FileLayer, AddOnArchives)
{
	// The loose file has five bytes and the archived one three, so the size tells which of them is
	// found.
	put("readme.txt", "loose");
	put("extra.vka", vkgen::hog_build({{"readme.txt", vkgen::bytes{'a', 'r', 'c'}}}));
	put("demos/more.vka", vkgen::hog_build({{"run.dem", vkgen::bytes{'d'}}}));
	put("demos/plain.dem", "p");
	PHYSFSX_addArchiveContent();
	// The top-level archive takes precedence over the loose file.
	EXPECT_EQ(PHYSFSX_fsize("readme.txt"), 3);
	// The demo archive's members appear in demos/ and nowhere else.
	EXPECT_TRUE(PHYSFS_exists("demos/run.dem"));
	EXPECT_TRUE(PHYSFS_exists("demos/plain.dem"));
	EXPECT_FALSE(PHYSFS_exists("run.dem"));
	// Removing the archives must bring the loose file back into view and take the demo member
	// away.
	PHYSFSX_removeArchiveContent();
	EXPECT_EQ(PHYSFSX_fsize("readme.txt"), 5);
	EXPECT_FALSE(PHYSFS_exists("demos/run.dem"));
}

TEST_F(FileLayer, SearchPathEntries)
{
	vktest::temp_dir other;
	// The fixture's directory is already on the search path, so it is not new.
	EXPECT_FALSE(PHYSFSX_isNewPath(dir().c_str()));
	EXPECT_TRUE(PHYSFSX_isNewPath(other.path().c_str()));
	// Mounting "Sub" by its real path puts x.txt at the virtual root, which the check below relies
	// on.
	vkgen::write_file(other / "Sub/x.txt", "x");
	ASSERT_NE(PHYSFS_mount(other.path().c_str(), nullptr, 1), 0);
	// A relative name is case corrected and mounted by its real path.
	ASSERT_NE(PHYSFSX_addRelToSearchPath("sub", 0), 0);
	EXPECT_FALSE(PHYSFSX_isNewPath((other / "Sub").c_str()));
	EXPECT_TRUE(PHYSFS_exists("x.txt"));
	// Given in yet another case: removal has to correct the name the same way as adding did, or
	// the entry would stay mounted.
	PHYSFSX_removeRelFromSearchPath("SUB");
	EXPECT_FALSE(PHYSFS_exists("x.txt"));
	EXPECT_EQ(PHYSFSX_addRelToSearchPath("missing", 1), 0);
}

TEST_F(FileLayer, TypedReadsAreLittleEndian)
{
	vkgen::writer w;
	// Thirteen bytes in the order of the reads below, which each continue where the last one
	// stopped. The byte 0xfe must come back signed, as -2.
	w.u8(0xfe).s16(-12345).s32(-123456789).s32(0x28000).s16(0x4000);
	put("v.bin", w.data);
	const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered("v.bin");
	ASSERT_TRUE(f);
	EXPECT_EQ(PHYSFSX_readByte("t", 1, "f", f), -2);
	EXPECT_EQ(PHYSFSX_readShort("t", 1, "f", f), -12345);
	EXPECT_EQ(PHYSFSX_readInt("t", 1, "f", f), -123456789);
	EXPECT_EQ(PHYSFSX_readFix("t", 1, "f", f), 0x28000);
	EXPECT_EQ(PHYSFSX_readFixAng("t", 1, "f", f), 0x4000);
}

struct short_read_case
{
	const char *reader;
	unsigned file_size;
	// A regular expression matched against the error output, which is why the parentheses are
	// escaped.
	const char *message;
};

std::ostream &operator<<(std::ostream &os, const short_read_case &c)
{
	return os << c.reader << " on " << c.file_size << " bytes";
}

class TypedShortRead : public vktest::physfs_test, public testing::WithParamInterface<short_read_case>
{
};

TEST_P(TypedShortRead, EndsTheProgramWithTheCallersPlace)
{
	const short_read_case &c = GetParam();
	// Written before the death test, whose statement runs in a child process that only opens the
	// file.
	put("s.bin", vkgen::bytes(c.file_size, 0));
	// Each reader ends the program on a short read, so the call runs in a child process and the
	// test itself survives. error_init sends the message to stderr, where EXPECT_DEATH looks for
	// it. The file, line and function passed to the reader must come out at the front of the
	// message.
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered("s.bin");
		    const std::string r = c.reader;
		    if (r == "byte")
			    PHYSFSX_readByte("similar/main/gamemine", 42, "load_mine", f);
		    else if (r == "short")
			    PHYSFSX_readShort("similar/main/gamemine", 42, "load_mine", f);
		    else if (r == "int")
			    PHYSFSX_readInt("similar/main/gamemine", 42, "load_mine", f);
		    else if (r == "fix")
			    PHYSFSX_readFix("similar/main/gamemine", 42, "load_mine", f);
		    else
			    PHYSFSX_readFixAng("similar/main/gamemine", 42, "load_mine", f);
	    },
	    c.message)
	    << c;
}

// Each file is too small for its type: 3 bytes for a four-byte int, 1 for a two-byte short. The
// position at the end of each message equals the file size, as the read has used up what was
// there.
INSTANTIATE_TEST_SUITE_P(Messages, TypedShortRead,
                         testing::ValuesIn(std::vector<short_read_case>{
                             {"byte", 0, "similar/main/gamemine:42: load_mine: error: reading sbyte in PHYSFSX_readByte\\(\\) at 0"},
                             {"short", 1, "similar/main/gamemine:42: load_mine: error: reading int16_t in PHYSFSX_readShort\\(\\) at 1"},
                             {"int", 3, "similar/main/gamemine:42: load_mine: error: reading int in PHYSFSX_readInt\\(\\) at 3"},
                             {"fix", 2, "similar/main/gamemine:42: load_mine: error: reading fix in PHYSFSX_readFix\\(\\) at 2"},
                             {"fixang", 0, "similar/main/gamemine:42: load_mine: error: reading fixang in PHYSFSX_readFixAng\\(\\) at 0"},
                         }));

} // namespace
