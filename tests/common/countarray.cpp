// Fixed-capacity counted arrays and fixed-length strings.
#include "countarray.h"
#include "ntstring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

using vkc::count_array_t;

// Copies just the elements between begin() and end(), so comparisons see the counted part and none
// of the spare capacity.
template <typename T, std::size_t N>
std::vector<T> contents(const count_array_t<T, N> &a)
{
	return std::vector<T>(a.begin(), a.end());
}

TEST(CountArray, FullArrayRefusesAnotherElementUnchanged)
{
	count_array_t<std::uint16_t, 100> a;
	for (std::uint16_t i = 0; i != 100; ++i)
		a.push_back(i);
	EXPECT_EQ(a.size(), 100u);
	EXPECT_EQ(a.back(), 99);
	const std::vector<std::uint16_t> before = contents(a);
	// Pass 0 tries push_back and pass 1 emplace_back on the same full array, so the second pass
	// also shows that the first refusal left it intact.
	for (int attempt = 0; attempt != 2; ++attempt)
	{
		try
		{
			if (attempt)
				a.emplace_back(std::uint16_t{7});
			else
				a.push_back(7);
			// Reached only when nothing was thrown. The failure is non-fatal, so the comparison
			// after the catch still runs.
			ADD_FAILURE() << "the 101st element was accepted";
		}
		catch (const std::length_error &e)
		{
			EXPECT_STREQ(e.what(), "too many elements");
		}
		EXPECT_EQ(contents(a), before);
	}
}

struct edit_case
{
	const char *label;
	// A plain function pointer: the lambdas in the table convert to it because they capture
	// nothing.
	void (*edit)(count_array_t<int, 8> &);
	std::vector<int> result;
};

std::ostream &operator<<(std::ostream &os, const edit_case &c)
{
	return os << c.label;
}

class CountArrayEdit : public testing::TestWithParam<edit_case>
{
};

TEST_P(CountArrayEdit, KeepsOrder)
{
	// Five of eight slots are used, and 20 stands at indexes 1 and 3, so an edit by value shows
	// whether it touches the first match or both.
	count_array_t<int, 8> a;
	for (int v : {10, 20, 30, 20, 40})
		a.push_back(v);
	GetParam().edit(a);
	EXPECT_EQ(contents(a), GetParam().result) << GetParam();
}

// Each result starts from {10, 20, 30, 20, 40}. Ranges are half-open: destroying begin() + 1 to
// begin() + 3 removes 20 and 30 and closes the gap, giving {10, 20, 40}. shrink takes the new end,
// so begin() + 2 keeps two elements.
INSTANTIATE_TEST_SUITE_P(Cases, CountArrayEdit, testing::ValuesIn(std::vector<edit_case>{
	{"erase the first", [](count_array_t<int, 8> &a) { a.erase(a.begin()); }, {20, 30, 20, 40}},
	{"erase in the middle", [](count_array_t<int, 8> &a) { a.erase(a.begin() + 2); }, {10, 20, 20, 40}},
	{"erase the last", [](count_array_t<int, 8> &a) { a.erase(a.end() - 1); }, {10, 20, 30, 20}},
	{"erase the first equal value", [](count_array_t<int, 8> &a) { a.erase(20); }, {10, 30, 20, 40}},
	{"erase a missing value", [](count_array_t<int, 8> &a) { a.erase(99); }, {10, 20, 30, 20, 40}},
	{"replace every equal value", [](count_array_t<int, 8> &a) { a.replace(20, 25); }, {10, 25, 30, 25, 40}},
	{"shrink", [](count_array_t<int, 8> &a) { a.shrink(a.begin() + 2); }, {10, 20}},
	{"destroy a run", [](count_array_t<int, 8> &a) { a.destroy(a.begin() + 1, a.begin() + 3); }, {10, 20, 40}},
	{"pop back", [](count_array_t<int, 8> &a) { a.pop_back(); }, {10, 20, 30, 20}},
	{"clear", [](count_array_t<int, 8> &a) { a.clear(); }, {}},
	{"refill after clear", [](count_array_t<int, 8> &a) { a.clear(); a.push_back(1); }, {1}},
}));

TEST(CountArray, FindAndContains)
{
	count_array_t<int, 4> a;
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.find(1), a.end());
	a.push_back(3);
	a.push_back(1);
	EXPECT_EQ(a.find(1), a.begin() + 1);
	EXPECT_TRUE(a.contains(3));
	EXPECT_FALSE(a.contains(2));
	EXPECT_EQ(&a.arrayref()[0], &a[0]);
	// The reference covers the whole capacity of 4 although two elements are held. It must be
	// stripped first, as std::extent_v of a reference type is 0.
	static_assert(std::extent_v<std::remove_reference_t<decltype(a.arrayref())>> == 4);
}

// Counts live instances, so that an element left alive or destroyed twice
// shows.
struct tracked
{
	static int live;
	int v;
	tracked(int x) : v(x) { ++live; }
	// Declaring this suppresses the implicit move constructor, so moved elements are counted here
	// too.
	tracked(const tracked &o) : v(o.v) { ++live; }
	// Assignment changes the value of an object that already lives, so the count stays as it is.
	tracked &operator=(const tracked &) = default;
	~tracked() { --live; }
	bool operator==(const tracked &o) const { return v == o.v; }
};
int tracked::live = 0;

TEST(CountArray, ElementsExistOnlyBelowTheCount)
{
	{
		count_array_t<tracked, 5> a;
		EXPECT_EQ(tracked::live, 0) << "unused slots hold no elements";
		for (int i = 0; i != 5; ++i)
			a.emplace_back(i);
		EXPECT_EQ(tracked::live, 5);
		// The refused element must not stay constructed: the count has to remain 5.
		EXPECT_THROW(a.emplace_back(9), std::length_error);
		EXPECT_EQ(tracked::live, 5);
		a.erase(a.begin() + 1);
		EXPECT_EQ(tracked::live, 4);
		a.pop_back();
		EXPECT_EQ(tracked::live, 3);
		count_array_t<tracked, 5> b = a;
		EXPECT_EQ(tracked::live, 6);
		// Assigning over three live elements must end with three in b; constructing over them
		// without destroying them would raise the count to 9.
		b = a;
		EXPECT_EQ(tracked::live, 6);
		EXPECT_EQ(contents(b), contents(a));
		b.clear();
		EXPECT_EQ(tracked::live, 3);
	}
	// The inner block has ended, so a's last three elements must have been destroyed with it.
	EXPECT_EQ(tracked::live, 0);
}

using vkc::d_fname;

// The explicit length keeps the bytes after the first zero, which a C-string comparison would
// miss.
std::string bytes_of(const d_fname &s)
{
	return std::string(s.data(), 13);
}

struct copy_case
{
	const char *label;
	std::size_t offset;
	const char *text;
	// The upper bound for measuring text, not its actual length: 3 with "ABCDEF" copies "ABC".
	std::size_t length;
	bool fits;
	std::string bytes; // all 13 bytes after the copy into "0123456789abc"-filled storage
};

std::ostream &operator<<(std::ostream &os, const copy_case &c)
{
	return os << c.label;
}

class NtStringCopy : public testing::TestWithParam<copy_case>
{
};

TEST_P(NtStringCopy, CopiesOnlyWhatFitsAndZeroFillsTheRest)
{
	const copy_case &c = GetParam();
	d_fname s;
	// Non-zero filler makes later zeroing visible. Of the 13 characters offered, 12 are stored and
	// index 12 stays zero.
	s._copy_n(0, "0123456789abc", 13);
	ASSERT_EQ(bytes_of(s), std::string("0123456789ab\0", 13));
	EXPECT_EQ(s.copy_if(c.offset, c.text, c.length), c.fits) << c;
	EXPECT_EQ(bytes_of(s), c.bytes) << c;
}

// Text fits when offset plus measured length is at most 12: 4 + 8 fits, 4 + 9 does not. A refusal
// keeps what lies before the offset and zeroes the rest, while an offset past the end changes
// nothing. The expected strings give their size because they contain zeros.
INSTANTIATE_TEST_SUITE_P(Cases, NtStringCopy, testing::ValuesIn(std::vector<copy_case>{
	{"12 characters fit", 0, "ABCDEFGHIJKL", 100, true, std::string("ABCDEFGHIJKL\0", 13)},
	{"13 characters leave it empty", 0, "ABCDEFGHIJKLM", 100, false, std::string(13, '\0')},
	{"short name", 0, "AB", 100, true, std::string("AB\0\0\0\0\0\0\0\0\0\0\0", 13)},
	{"measured within the length", 0, "ABCDEF", 3, true, std::string("ABC\0\0\0\0\0\0\0\0\0\0", 13)},
	{"at an offset, fits", 4, "ABCDEFGH", 100, true, std::string("0123ABCDEFGH\0", 13)},
	{"at an offset, does not fit", 4, "ABCDEFGHI", 100, false, std::string("0123\0\0\0\0\0\0\0\0\0", 13)},
	{"offset at the end", 12, "", 100, true, std::string("0123456789ab\0", 13)},
	{"offset past the end", 20, "A", 100, false, std::string("0123456789ab\0", 13)},
}));

TEST(NtString, OverloadsMeasureNoFurtherThanTheirSource)
{
	d_fname s;
	// An array without a zero: only its own 8 characters are read.
	const char unterminated[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
	EXPECT_TRUE(s.copy_if(unterminated));
	EXPECT_STREQ(s, "ABCDEFGH");
	const std::array<char, 3> arr{'x', 'y', 'z'};
	// Continues from "ABCDEFGH": "AB" stays, "xyz" lands at indexes 2 to 4, and the old "FGH" is
	// zeroed.
	EXPECT_TRUE(s.copy_if(2, arr));
	EXPECT_STREQ(s, "ABxyz");
	const char *const p = "level01.rl2";
	EXPECT_TRUE(s.copy_if(p));
	EXPECT_STREQ(s, "level01.rl2");
	const char *const long_name = "longer-than-12.rl2";
	// The name has 18 characters, so it is refused and the previous name is cleared rather than
	// kept.
	EXPECT_FALSE(s.copy_if(long_name));
	EXPECT_STREQ(s, "");
	EXPECT_TRUE(s.copy_if("literal"));
	EXPECT_STREQ(s, "literal");
}

TEST(NtString, CopyNeverWritesPastTheTerminator)
{
	d_fname s;
	// Asked to copy past the end, it copies what fits before index 12.
	s._copy_n(10, "ABCDEF", 6);
	// The ten leading zeros come from default construction, since the copy starts at index 10.
	EXPECT_EQ(bytes_of(s), std::string("\0\0\0\0\0\0\0\0\0\0AB\0", 13));
	s._copy_n(40, "ABCDEF", 6);
	EXPECT_EQ(bytes_of(s), std::string("\0\0\0\0\0\0\0\0\0\0AB\0", 13));
}

TEST(NtString, CopyOut)
{
	d_fname s;
	s.copy_if("pilot.plr");
	char big[20];
	EXPECT_TRUE(s.copy_out(big));
	EXPECT_STREQ(big, "pilot.plr");
	// Nine characters and the terminator fill this exactly; the next buffer is one byte shorter
	// and must be refused.
	char exact[10];
	EXPECT_TRUE(s.copy_out(exact));
	EXPECT_STREQ(exact, "pilot.plr");
	char small[9] = "xxxxxxxx";
	EXPECT_FALSE(s.copy_out(small));
	EXPECT_STREQ(small, "");
}

static_assert(std::is_convertible_v<d_fname &, char *>);
static_assert(std::is_convertible_v<const d_fname &, const char *>);
// A conversion to char * alone would also allow void *, as the language adds that pointer step
// implicitly, so the type has to rule it out itself.
static_assert(!std::is_convertible_v<d_fname &, void *>);
static_assert(!std::is_convertible_v<const d_fname &, const void *>);
// Twelve characters and a terminator with no other storage, which bytes_of relies on when it reads
// 13 bytes.
static_assert(d_fname::terminator() == 0 && sizeof(d_fname) == 13);

} // namespace
