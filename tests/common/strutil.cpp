// String tools: case changes, reversal, file-name helpers, path splitting
// and the packed string array.
#include "strutil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

// Checks the string helpers with tables of cases and with a few direct tests. Each table row is a
// struct whose stream operator names it in failure messages, and a parameterized test feeds that
// row to the functions under test. The string array tests fill an array through add, then compare
// the strings its pointers lead to with plain std::string copies. The tests share no state, so
// they can run in any order.
struct inplace_case
{
	const char *in, *lower, *upper, *reversed;
};

std::ostream &operator<<(std::ostream &os, const inplace_case &c)
{
	return os << '"' << c.in << '"';
}

class StrInPlace : public testing::TestWithParam<inplace_case>
{
};

TEST_P(StrInPlace, LowerUpperReverse)
{
	const inplace_case &c = GetParam();
	std::string s = c.in;
	// Each function edits the string in place, so s is refilled from the input before the next one
	// runs.
	d_strlwr(s.data());
	EXPECT_EQ(s, c.lower) << c;
	s = c.in;
	d_strupr(s.data());
	EXPECT_EQ(s, c.upper) << c;
	s = c.in;
	d_strrev(s.data());
	EXPECT_EQ(s, c.reversed) << c;
}

// Bytes outside plain ASCII letters never change, whatever the locale.
INSTANTIATE_TEST_SUITE_P(Cases, StrInPlace, testing::ValuesIn(std::vector<inplace_case>{
	{"", "", "", ""},
	{"a", "a", "A", "a"},
	{"Ab", "ab", "AB", "bA"},
	{"Rock.BBM_9", "rock.bbm_9", "ROCK.BBM_9", "9_MBB.kcoR"},
	{"@[`{\xc4\xe4", "@[`{\xc4\xe4", "@[`{\xc4\xe4", "\xe4\xc4{`[@"},
}));

struct name_case
{
	// The extension may come with or without its dot; "removed" is the name without its extension
	// and "changed" the name with ext in its place.
	const char *src, *ext, *removed, *changed;
};

std::ostream &operator<<(std::ostream &os, const name_case &c)
{
	return os << '"' << c.src << "\" with \"" << c.ext << '"';
}

class FileNames : public testing::TestWithParam<name_case>
{
};

TEST_P(FileNames, RemoveAndChangeExtension)
{
	const name_case &c = GetParam();
	std::array<char, 64> out;
	ASSERT_TRUE(removeext(c.src, out)) << c;
	EXPECT_STREQ(out.data(), c.removed) << c;
	// The array still holds the result of removeext here, so the new name has to replace it
	// completely.
	ASSERT_TRUE(change_filename_extension(out, c.src, c.ext)) << c;
	EXPECT_STREQ(out.data(), c.changed) << c;
}

// The last dot starts the extension, so "a.b.c" loses only ".c". A name without a dot gains an
// extension at eight characters but comes back unchanged at nine.
INSTANTIATE_TEST_SUITE_P(Cases, FileNames, testing::ValuesIn(std::vector<name_case>{
	{"level.rdl", "pog", "level", "level.pog"},
	{"level.rdl", ".pog", "level", "level.pog"},
	{"abcdefgh", "pog", "abcdefgh", "abcdefgh.pog"},
	{"abcdefghi", "pog", "abcdefghi", "abcdefghi"},
	{"a.b.c", "x", "a.b", "a.b.x"},
	{"trailing.", "x", "trailing", "trailing.x"},
	{".hidden", "x", "", ".x"},
	{"", "x", "", ".x"},
	{"dir/level.rdl", "pog", "dir/level", "dir/level.pog"},
}));

TEST(FileNames, ResultThatDoesNotFitLeavesTheDestinationEmpty)
{
	// "level" takes five characters and a terminator: six bytes are an exact fit, five are one too
	// few.
	char exact[6];
	EXPECT_TRUE(removeext("level.rdl", exact));
	EXPECT_STREQ(exact, "level");
	// The old contents show that a failed call really writes an empty string.
	char small[5] = "xxxx";
	EXPECT_FALSE(removeext("level.rdl", small));
	EXPECT_STREQ(small, "");

	// "level.pog" is nine characters plus the terminator, so ten bytes fit and nine do not.
	char fits[10];
	EXPECT_TRUE(change_filename_extension(fits, "level.rdl", "pog"));
	EXPECT_STREQ(fits, "level.pog");
	std::array<char, 9> one_short;
	one_short.fill('x');
	EXPECT_FALSE(change_filename_extension(one_short, "level.rdl", "pog"));
	EXPECT_STREQ(one_short.data(), "");
	// A long extension cannot run past the destination either.
	const std::string ext(100, 'e');
	std::array<char, 13> name;
	EXPECT_FALSE(change_filename_extension(name, "a", ext.c_str()));
	EXPECT_STREQ(name.data(), "");
}

struct split_case
{
	const char *name;
	// ext may not be null in a row, as it is compared directly; a missing extension is written "".
	const char *drive, *path, *base, *ext; // null: absent
};

std::ostream &operator<<(std::ostream &os, const split_case &c)
{
	return os << '"' << c.name << '"';
}

// Turns a pointer pair into text. A half-set or reversed pair gets its own marker instead of being
// used as a range, and an empty part gives "", which differs from an absent one.
std::string part(const char *start, const char *end)
{
	if (!start && !end)
		return "(absent)";
	if (!start || !end || end < start)
		return "(bad pointers)";
	return std::string(start, end);
}

// Uses the same marker as part, so an absent part compares equal on both sides.
std::string expected(const char *s)
{
	return s ? s : "(absent)";
}

class SplitPath : public testing::TestWithParam<split_case>
{
};

TEST_P(SplitPath, Parts)
{
	const split_case &c = GetParam();
	splitpath_t sp;
	d_splitpath(c.name, &sp);
	EXPECT_EQ(part(sp.drive_start, sp.drive_end), expected(c.drive)) << c;
	EXPECT_EQ(part(sp.path_start, sp.path_end), expected(c.path)) << c;
	EXPECT_EQ(part(sp.base_start, sp.base_end), expected(c.base)) << c;
	// Stops the test before a null pointer could reach the std::string constructor below.
	ASSERT_NE(sp.ext_start, nullptr) << c;
	EXPECT_EQ(std::string(sp.ext_start), c.ext) << c;
}

// The first dot ends the base here, so "c.tar.gz" gives "c" and "tar.gz", and only the first colon
// ends a drive.
INSTANTIATE_TEST_SUITE_P(Cases, SplitPath, testing::ValuesIn(std::vector<split_case>{
	{"a:\\dir\\file.ext", "a", "\\dir\\", "file", "ext"},
	{"file.ext", nullptr, nullptr, "file", "ext"},
	{"\\a\\b\\c.tar.gz", nullptr, "\\a\\b\\", "c", "tar.gz"},
	{"c:pal.256", "c", nullptr, "pal", "256"},
	// Without a dot the rest is the extension and there is no base.
	{"c:\\dir\\readme", "c", "\\dir\\", nullptr, "readme"},
	{"c:\\", "c", "\\", nullptr, ""},
	{"", nullptr, nullptr, nullptr, ""},
	{"a:b:c.d", "a", nullptr, "b:c", "d"},
}));

std::vector<std::string> entries(const string_array_t &a)
{
	return std::vector<std::string>(a.ptr().begin(), a.ptr().end());
}

// Enough strings to move the buffer many times: every pointer must follow.
TEST(StringArray, PointersFollowTheBufferWhenItGrows)
{
	string_array_t a;
	std::vector<std::string> want;
	for (int i = 0; i < 2000; ++i)
	{
		want.push_back("name" + std::to_string(i));
		a.add(want.back().c_str());
		if (i % 97 == 0)
		{
			// A copy of an entry of the array itself, taken as the buffer moves.
			want.push_back(want.front());
			// The argument points into the buffer that add may be moving. This happens 21 times,
			// at i = 0, 97, ... 1940, so at many fill levels.
			a.add(a[0]);
		}
	}
	EXPECT_EQ(entries(a), want);
	for (std::size_t i = 0; i != a.size(); ++i)
	{
		const char *const p = a[i];
		// Comparing contents alone could succeed on stale memory, so each pointer must also lie
		// within the present buffer.
		ASSERT_TRUE(p >= a.buffer().data() && p < a.buffer().data() + a.buffer().size()) << "entry " << i << " lies outside the buffer";
	}
}

// Returns 0 for equal strings, as strcasecmp does, and not a true value as the name suggests.
int equal_ignoring_case(const char *a, const char *b)
{
	return strcasecmp(a, b);
}

int equal_bytes(const char *a, const char *b)
{
	return std::strcmp(a, b);
}

struct tidy_case
{
	const char *label;
	std::vector<std::string> in;
	unsigned offset;
	// Decides which neighbours count as duplicates, by returning 0 for them.
	int (*comp)(const char *, const char *);
	std::vector<std::string> out;
};

std::ostream &operator<<(std::ostream &os, const tidy_case &c)
{
	return os << c.label;
}

class StringArrayTidy : public testing::TestWithParam<tidy_case>
{
};

TEST_P(StringArrayTidy, SortsAndDropsAdjacentDuplicates)
{
	const tidy_case &c = GetParam();
	string_array_t a;
	for (const std::string &s : c.in)
		a.add(s.c_str());
	const std::size_t stored = a.buffer().size();
	// For example {"b", "A", "a", "B"} sorts to A, a, b, B, and dropping equal neighbours leaves
	// A, b. With offset 1, {"x", "x", "y"} keeps both x entries, because the second is not
	// compared with the first.
	a.tidy(c.offset, c.comp);
	EXPECT_EQ(entries(a), c.out) << c;
	EXPECT_EQ(a.buffer().size(), stored) << c << ": the strings stay in the buffer";
}

// The sort ignores case and keeps the order of equal names; the first of
// each run of duplicates stays.
INSTANTIATE_TEST_SUITE_P(Cases, StringArrayTidy, testing::ValuesIn(std::vector<tidy_case>{
	{"case-insensitive duplicates", {"b", "A", "a", "B"}, 0, equal_ignoring_case, {"A", "b"}},
	{"byte-wise duplicates keep both spellings", {"b", "A", "a", "b"}, 0, equal_bytes, {"A", "a", "b"}},
	{"entries before the offset stay put", {"..", "zeta", "Beta", "alpha", "beta"}, 1, equal_ignoring_case, {"..", "alpha", "Beta", "zeta"}},
	{"an entry before the offset is not a predecessor", {"x", "x", "y"}, 1, equal_ignoring_case, {"x", "x", "y"}},
	{"offset past the end", {"b", "a"}, 5, equal_ignoring_case, {"b", "a"}},
	{"empty", {}, 0, equal_ignoring_case, {}},
}));

TEST(StringArray, SortFuncOrdersPointersIgnoringCase)
{
	const char *names[] = {"delta", "Charlie", "alpha", "Bravo"};
	// qsort hands the comparison pointers to the array's elements, hence the &a and &b below. It
	// need not keep the order of equal elements, so these names all differ.
	std::qsort(names, 4, sizeof(names[0]), string_array_sort_func);
	EXPECT_EQ(std::vector<std::string>(names, names + 4), (std::vector<std::string>{"alpha", "Bravo", "Charlie", "delta"}));
	const char *a = "ROCK", *b = "rock";
	EXPECT_EQ(string_array_sort_func(&a, &b), 0);
}

} // namespace
