// Checked views of part of a container.
#include "partial_range.h"
#include "countarray.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

using vkc::partial_range_error_t;

// Each element equals its index, so the expected elements of a view can be read as positions. The
// table is shared by the tests, and one that changes it must put it back.
std::array<int, 70> tbl = [] {
	std::array<int, 70> a;
	std::iota(a.begin(), a.end(), 0);
	return a;
}();

using tbl_error = partial_range_error_t<std::array<int, 70>::iterator>;

// Builds the exact text of the error, which names the caller's file and line and the container as
// written in the call. Any change to the library's wording must be made here too.
std::string report_text(unsigned line, const char *word, unsigned long index, const void *base, unsigned long size, const char *expression)
{
	char buf[512];
	std::snprintf(buf, sizeof(buf), "%s:%u: %s %lu past %p end %lu \"%s\"", __FILE__, line, word, index, base, size, expression);
	return buf;
}

struct bounds_case
{
	long begin, end;
	const char *word; // null: the view is made
	// The index the report must name; unused when the view is made.
	unsigned long index;
	std::vector<int> elements;
};

std::ostream &operator<<(std::ostream &os, const bounds_case &c)
{
	return os << '[' << c.begin << ", " << c.end << ')';
}

class PartialRangeBounds : public testing::TestWithParam<bounds_case>
{
};

TEST_P(PartialRangeBounds, ChecksBothBoundsAgainstTheSize)
{
	const bounds_case &c = GetParam();
	// Stays empty if the call throws, which keeps a refused range apart from a valid view without
	// elements.
	std::optional<std::vector<int>> got;
	std::string error;
	// Must give the line of the partial_range call, three lines down. A line added or removed
	// between the two makes the expected report wrong.
	const unsigned line = __LINE__ + 3;
	try
	{
		const auto r = vkc::partial_range(tbl, c.begin, c.end);
		got.emplace(r.begin(), r.end());
	}
	catch (const tbl_error &e)
	{
		error = e.what();
	}
	if (!c.word)
	{
		ASSERT_TRUE(got) << c << ": " << error;
		EXPECT_EQ(*got, c.elements) << c;
	}
	else
		EXPECT_EQ(error, report_text(line, c.word, c.index, tbl.data(), 70, "tbl")) << c;
}

// Begin may equal the size, so 70 to 70 is valid and empty. When both bounds are too large, as in
// 80 to 100, begin is the one reported. A begin of -1 becomes a huge unsigned index and fails the
// same check.
INSTANTIATE_TEST_SUITE_P(Cases, PartialRangeBounds, testing::ValuesIn(std::vector<bounds_case>{
	{0, 3, nullptr, 0, {0, 1, 2}},
	{67, 70, nullptr, 0, {67, 68, 69}},
	{70, 70, nullptr, 0, {}},
	{0, 71, "end", 71, {}},
	{69, 1000, "end", 1000, {}},
	{71, 71, "begin", 71, {}},
	{80, 100, "begin", 80, {}},
	{71, 3, "begin", 71, {}},
	// A begin past the end gives an empty view, not a walk past the end.
	{5, 3, nullptr, 0, {}},
	{-1, 3, "begin", static_cast<unsigned long>(-1L), {}},
}));

TEST(PartialRange, EndOnlyFormAndItsReport)
{
	const auto all = vkc::partial_range(tbl, 70);
	EXPECT_EQ(all.size(), 70u);
	// Equal addresses show that the view refers to the table itself and holds no copy.
	EXPECT_EQ(&*all.begin(), tbl.data());
	// Tied to the call three lines below, so keep the distance when editing.
	const unsigned line = __LINE__ + 3;
	try
	{
		vkc::partial_range(tbl, 71u);
		ADD_FAILURE() << "end 71 of 70 made a view";
	}
	catch (const std::out_of_range &e)
	{
		EXPECT_EQ(e.what(), report_text(line, "end", 71, tbl.data(), 70, "tbl"));
	}
}

TEST(PartialRange, ReversedConstAndOtherContainers)
{
	const auto r = vkc::partial_range(tbl, 2, 5);
	const auto rev = r.reversed();
	EXPECT_EQ(std::vector<int>(rev.begin(), rev.end()), (std::vector<int>{4, 3, 2}));
	// The view of a non-const container gives writable references, so this changes the table
	// itself.
	for (int &x : vkc::partial_range(tbl, 2))
		x += 100;
	EXPECT_EQ(tbl[0], 100);
	EXPECT_EQ(tbl[1], 101);
	EXPECT_EQ(tbl[2], 2);
	// Undoes the change above, because the other tests expect each element to equal its index.
	tbl[0] = 0;
	tbl[1] = 1;

	const auto c = vkc::partial_const_range(tbl, 1, 3);
	static_assert(std::is_const_v<std::remove_reference_t<decltype(*c.begin())>>);
	EXPECT_EQ(std::vector<int>(c.begin(), c.end()), (std::vector<int>{1, 2}));

	// The size of a counted array is its count, not its capacity.
	vkc::count_array_t<short, 10> counted;
	counted.push_back(5);
	counted.push_back(6);
	EXPECT_EQ(vkc::partial_range(counted, 2).size(), 2u);
	// Two elements are in use out of ten, so an end of 3 is refused although the storage would
	// hold it.
	EXPECT_THROW(vkc::partial_range(counted, 3), partial_range_error_t<short *>);

	int plain[4] = {1, 2, 3, 4};
	const auto p = vkc::partial_const_range(plain, 3, 4);
	EXPECT_EQ(*p.begin(), 4);
	std::vector<int> v(3);
	EXPECT_THROW(vkc::partial_range(v, 4), partial_range_error_t<std::vector<int>::iterator>);
}

TEST(PartialRange, ReportIsCutTo255Characters)
{
	const std::string expression(300, 'e');
	try
	{
		// Called directly with a 300-character expression to exceed the limit. It leaves by
		// throwing, so the next line is reached only if it returned.
		partial_range_error_t<int *>::report("f", 1, expression.c_str(), "end", 2, nullptr, 1);
		ADD_FAILURE() << "report returned";
	}
	catch (const vkc::base_partial_range_error_t &e)
	{
		const std::string what = e.what();
		EXPECT_EQ(what.size(), 255u);
		// Stops after the first letter of "past", before the pointer, whose printed form depends
		// on the platform.
		EXPECT_EQ(what.substr(0, 12), "f:1: end 2 p");
	}
}

} // namespace
