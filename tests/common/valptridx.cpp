// Checked handles on small managed arrays of the test's own, built with the
// same machinery as the world's arrays: a segment-like kind (9000, 16-bit
// index), an object-like kind (350, 16-bit) and a trigger-like kind (100,
// 8-bit).
#include "valptridx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace vpi_test
{
// Checks the handles that vkc::valptridx builds over three managed arrays defined here. The
// specializations give each element type its index type and capacity, and the get_array overloads
// tie the type to its array. The tests make handles through the global factories; a refused
// conversion runs inside thrown, and its whole message is compared with a text built by
// range_text, mismatch_text or fmt, source line included. The arrays are shared by all tests, so a
// test that changes an element count has to put it back.
struct seg
{
	std::int32_t v[3];
};
struct obj
{
	std::int32_t v[4];
};
struct trg
{
	std::int16_t v[2];
};
} // namespace vpi_test

namespace vkc
{
// The specializations must come before the first use that instantiates valptridx for these types,
// which the array definitions below do.
template <>
struct valptridx_specialized_type_parameters<vpi_test::seg>
{
	using index_type = std::uint16_t;
	// Lies below 0xFFFF, so the none index can never name an element.
	static constexpr std::size_t array_size = 9000;
};
template <>
struct valptridx_specialized_type_parameters<vpi_test::obj>
{
	using index_type = std::uint16_t;
	static constexpr std::size_t array_size = 350;
};
template <>
struct valptridx_specialized_type_parameters<vpi_test::trg>
{
	using index_type = std::uint8_t;
	// Fits in 8 bits with 0xFF left over as the none index; wider values are cut to 8 bits, which
	// the narrowing test relies on.
	static constexpr std::size_t array_size = 100;
};
} // namespace vkc

namespace vpi_test
{

using segs = vkc::valptridx<seg>;
using objs = vkc::valptridx<obj>;
using trgs = vkc::valptridx<trg>;

segs::array_managed_type Segs;
objs::array_managed_type Objs;
trgs::array_managed_type Trgs;

// Only the type of the argument matters: it selects the overload, and the pointer is not read.
segs::array_managed_type &get_array(const seg *)
{
	return Segs;
}
objs::array_managed_type &get_array(const obj *)
{
	return Objs;
}
trgs::array_managed_type &get_array(const trg *)
{
	return Trgs;
}

// A factory turns an index or a pointer into the handle type given as its template argument. Those
// whose handle type starts with "i" accept the none index, the others throw on it.
constexpr segs::basic_vptr_global_factory<segs::vmptridx> vsegptridx{};
constexpr segs::basic_vptr_global_factory<segs::vcptr> vcsegptr{};
constexpr segs::basic_vptr_global_factory<segs::imptridx> imsegptridx{};
constexpr objs::basic_vptr_global_factory<objs::vmptridx> vobjptridx{};
constexpr objs::basic_vptr_global_factory<objs::vcptr> vcobjptr{};
constexpr objs::basic_vptr_global_factory<objs::vmidx> vobjidx{};
constexpr objs::basic_vptr_global_factory<objs::imptridx> imobjptridx{};
constexpr trgs::basic_vptr_global_factory<trgs::vmptridx> vtrgptridx{};
constexpr trgs::basic_vptr_global_factory<trgs::icidx> ictrgidx{};

// The attribute lets the compiler check the arguments against the format string.
std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *format, ...)
{
	char buf[512];
	va_list ap;
	va_start(ap, format);
	// Longer text is cut to 511 characters and still terminated.
	std::vsnprintf(buf, sizeof(buf), format, ap);
	va_end(ap);
	return buf;
}

// The message of the exception of type E that f throws, or a note that it
// threw nothing or something else.
template <typename E, typename F>
std::string thrown(F f)
{
	try
	{
		f();
	}
	catch (const E &e)
	{
		return e.what();
	}
	catch (const std::exception &e)
	{
		// The prefix makes the comparison with the expected message fail when the exception is of
		// another type, while still showing what was thrown.
		return std::string("wrong exception: ") + e.what();
	}
	return "no exception";
}

// Builds the expected range report. The line is that of the code asking for the handle, and base
// is the address of the managed array object, or null where no array is known.
std::string range_text(unsigned line, const void *base, std::size_t size, long index)
{
	return fmt("%s:%u: invalid index used in array subscript: base=%p size=%zuu index=%li", __FILE__, line, base, size, index);
}

// Here base is the address of the first element; expected is the element that the index names and
// actual the pointer that was passed.
std::string mismatch_text(unsigned line, const void *base, std::size_t size, long index, const void *expected, const void *actual)
{
	return fmt("%s:%u: pointer/index mismatch: base=%p size=%zuu index=%li expected=%p actual=%p", __FILE__, line, base, size, index, expected, actual);
}

static_assert(std::is_base_of_v<std::out_of_range, segs::index_range_exception>);
static_assert(std::is_base_of_v<std::logic_error, segs::null_pointer_exception>);
static_assert(std::is_base_of_v<std::logic_error, segs::index_mismatch_exception>);
// The exceptions are per kind.
static_assert(!std::is_same_v<segs::index_range_exception, objs::index_range_exception>);
// Constness may be added by a conversion, never dropped.
static_assert(std::is_convertible_v<segs::vmptridx, segs::vcptridx>);
static_assert(!std::is_convertible_v<segs::vcptridx, segs::vmptridx>);
// An invalid handle may be converted as far as the compiler is concerned; whether it holds an
// element is checked at run time.
static_assert(std::is_convertible_v<segs::imptridx, segs::vmptr>);
static_assert(!std::is_convertible_v<segs::icptr, segs::vmptr>);
// The none index is the largest index value.
static_assert(segs::index_none == 0xFFFF && trgs::index_none == 0xFF);

TEST(Valptridx, IndexBelowTheCapacityGivesTheElement)
{
	for (unsigned i : {0u, 1u, 8998u, 8999u})
	{
		const segs::vmptridx h = vsegptridx(i);
		EXPECT_EQ(h.get_unchecked_pointer(), Segs.data() + i) << i;
		EXPECT_EQ(h.get_unchecked_index(), i) << i;
		EXPECT_EQ(vcsegptr(i).get_unchecked_pointer(), Segs.data() + i) << i;
	}
	const objs::vmidx oi = vobjidx(349);
	EXPECT_EQ(oi, 349);
}

struct bad_index_case
{
	const char *label;
	unsigned index;
	// The index as the report shows it, after narrowing: 0x10000 + 9000 is passed as 74536 but
	// reported as 9000.
	long reported;
};

std::ostream &operator<<(std::ostream &os, const bad_index_case &c)
{
	return os << c.label;
}

class ValptridxBadIndex : public testing::TestWithParam<bad_index_case>
{
};

// Every handle kind and policy refuses an index at or past the capacity
// with the same report; the valid policies also refuse the none index.
TEST_P(ValptridxBadIndex, ThrowsTheRangeReport)
{
	const bad_index_case &c = GetParam();
	const unsigned i = c.index;
	// The report names the line of the call, so this assignment must stay directly above the line
	// holding the lambda. The same holds for every use of __LINE__ + 1 below.
	unsigned line = __LINE__ + 1;
	EXPECT_EQ(thrown<segs::index_range_exception>([&] { vsegptridx(i); }), range_text(line, &Segs, 9000, c.reported)) << c;
	line = __LINE__ + 1;
	EXPECT_EQ(thrown<segs::index_range_exception>([&] { vcsegptr(i); }), range_text(line, &Segs, 9000, c.reported)) << c;
	// The allow-invalid factory takes 0xFFFF as the none index and would not throw.
	if (i != 0xFFFF)
	{
		line = __LINE__ + 1;
		EXPECT_EQ(thrown<segs::index_range_exception>([&] { imsegptridx(i); }), range_text(line, &Segs, 9000, c.reported)) << c;
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, ValptridxBadIndex, testing::ValuesIn(std::vector<bad_index_case>{
	{"the capacity", 9000, 9000},
	{"one past the capacity", 9001, 9001},
	{"the none index", 0xFFFF, 0xFFFF},
	{"narrowed to the index type first", 0x10000 + 9000, 9000},
}));

TEST(Valptridx, NoneIndexUnderAllowInvalidHoldsNull)
{
	const objs::imptridx h = imobjptridx(0xFFFFu);
	EXPECT_EQ(h.get_unchecked_pointer(), nullptr);
	EXPECT_EQ(h.get_unchecked_index(), 0xFFFF);
	const trgs::icidx t = ictrgidx(0xFFu);
	EXPECT_EQ(t, 0xFF);
	EXPECT_TRUE(objs::check_allowed_invalid_index<objs::im>(0xFFFF));
	// Only the exact none value is let through; 0xFFFE is merely out of range.
	EXPECT_FALSE(objs::check_allowed_invalid_index<objs::im>(0xFFFE));
	EXPECT_FALSE(objs::check_allowed_invalid_index<objs::vm>(0xFFFF));
}

TEST(Valptridx, ConvertingAnInvalidHandleToAValidOneChecksIt)
{
	const objs::imptridx none = imobjptridx(0xFFFFu);
	unsigned line = __LINE__ + 1;
	// Initialising v from a handle of another type runs the checking conversion, and the reported
	// line is that of this initialisation.
	EXPECT_EQ(thrown<objs::null_pointer_exception>([&] { const objs::vmptridx v = none; (void)v; }), fmt("%s:%u: NULL pointer converted", __FILE__, line));
	line = __LINE__ + 1;
	EXPECT_EQ(thrown<objs::null_pointer_exception>([&] { const objs::vcptr v = none; (void)v; }), fmt("%s:%u: NULL pointer converted", __FILE__, line));
	// An index handle has no pointer: the range check reports it, with no
	// array to name.
	const trgs::icidx tnone = ictrgidx(0xFFu);
	line = __LINE__ + 1;
	EXPECT_EQ(thrown<trgs::index_range_exception>([&] { const trgs::vcidx v = tnone; (void)v; }), range_text(line, nullptr, 100, 0xFF));
	// Valid handles convert unchanged.
	const objs::imptridx seven = imobjptridx(7u);
	const objs::vmptridx v = seven;
	EXPECT_EQ(v.get_unchecked_pointer(), Objs.data() + 7);
	EXPECT_EQ(v, 7);
	const objs::vcptr c = v;
	EXPECT_EQ(c.get_unchecked_pointer(), Objs.data() + 7);
}

TEST(Valptridx, PointerGivesItsIndex)
{
	obj *const p = Objs.data() + 123;
	// No index is given, so it is worked out from the pointer's distance to the start of the
	// array.
	const objs::vmptridx h = vobjptridx(p);
	EXPECT_EQ(h.get_unchecked_index(), 123);
	EXPECT_EQ(&*h, p);
	EXPECT_EQ(vobjidx(p), 123);
	const obj *const first = Objs.data();
	EXPECT_EQ(vcobjptr(first).get_unchecked_pointer(), first);
	// A null pointer under allow_invalid is the none handle.
	const objs::imptridx n = imobjptridx(static_cast<obj *>(nullptr));
	EXPECT_EQ(n.get_unchecked_index(), 0xFFFF);
}

TEST(Valptridx, NullPointerUnderRequireValidThrows)
{
	const unsigned line = __LINE__ + 1;
	EXPECT_EQ(thrown<objs::null_pointer_exception>([&] { vcobjptr(static_cast<const obj *>(nullptr)); }), fmt("%s:%u: NULL pointer used: base=%p size=350u", __FILE__, line, static_cast<const void *>(Objs.data())));
}

TEST(Valptridx, PointerBetweenTwoElementsIsAMismatch)
{
	const char *const base = reinterpret_cast<const char *>(Objs.data());
	// With 16-byte elements the offsets are 1, 83 and 5599: inside the first element, the sixth
	// and the last.
	for (std::size_t off : {std::size_t{1}, sizeof(obj) * 5 + 3, sizeof(obj) * 349 + sizeof(obj) - 1})
	{
		const obj *const p = reinterpret_cast<const obj *>(base + off);
		// Rounds down to the element that contains the address, so 83 gives 5. That element starts
		// at 80, not 83, hence the mismatch.
		const long i = static_cast<long>(off / sizeof(obj));
		const unsigned line = __LINE__ + 1;
		EXPECT_EQ(thrown<objs::index_mismatch_exception>([&] { vcobjptr(p); }), mismatch_text(line, Objs.data(), 350, i, Objs.data() + i, p)) << "offset " << off;
	}
}

TEST(Valptridx, PointerPastTheEndPassesTheMismatchTestThenFailsTheRange)
{
	// This address falls exactly on an element boundary, so pointer and index 350 agree and only
	// the range check can refuse it.
	obj *const end = Objs.data() + 350;
	unsigned line = __LINE__ + 1;
	EXPECT_EQ(thrown<objs::index_range_exception>([&] { vobjptridx(end); }), range_text(line, &Objs, 350, 350));
	line = __LINE__ + 1;
	EXPECT_EQ(thrown<objs::index_range_exception>([&] { vobjptridx(end, 350u); }), range_text(line, &Objs, 350, 350));
}

TEST(Valptridx, ExplicitPointerAndIndexMustAgree)
{
	obj *const p3 = Objs.data() + 3;
	const objs::vmptridx ok = vobjptridx(p3, 3u);
	EXPECT_EQ(ok.get_unchecked_pointer(), p3);
	EXPECT_EQ(ok, 3);
	const unsigned line = __LINE__ + 1;
	EXPECT_EQ(thrown<objs::index_mismatch_exception>([&] { vobjptridx(p3, 4u); }), mismatch_text(line, Objs.data(), 350, 4, Objs.data() + 4, p3));
}

TEST(Valptridx, ExplicitIndexIsNarrowedBeforeTheCheck)
{
	trg *const p44 = Trgs.data() + 44;
	// 300 is 256 + 44, so it becomes 44 in the 8-bit index and agrees with p44.
	const unsigned wide = 300;
	const trgs::vmptridx h = vtrgptridx(p44, wide);
	EXPECT_EQ(h.get_unchecked_index(), 44);
	EXPECT_EQ(h.get_unchecked_pointer(), p44);
	const unsigned line = __LINE__ + 1;
	// The report shows the narrowed index 44, not the 300 that was passed.
	EXPECT_EQ(thrown<trgs::index_mismatch_exception>([&] { vtrgptridx(Trgs.data() + 45, wide); }), mismatch_text(line, Trgs.data(), 100, 44, p44, Trgs.data() + 45));
}

TEST(Valptridx, IterationVisitsTheElementsInUse)
{
	std::vector<unsigned> seen;
	for (const std::uint32_t count : {0u, 1u, 9000u})
	{
		Segs.set_count(count);
		seen.clear();
		// Collects the pointer checks in one flag, so a fault gives one message per count instead
		// of up to 9000.
		bool matched = true;
		for (const segs::vmptridx h : vsegptridx)
		{
			matched = matched && h.get_unchecked_pointer() == Segs.data() + h.get_unchecked_index();
			seen.push_back(h.get_unchecked_index());
		}
		ASSERT_EQ(seen.size(), count);
		EXPECT_TRUE(matched) << "count " << count;
		for (std::size_t i = 0; i != seen.size(); ++i)
			ASSERT_EQ(seen[i], i) << "count " << count;
	}
	// One more than the capacity: the loop has to throw before its first turn, which the visited
	// count of 0 confirms.
	Segs.set_count(9001);
	unsigned visited = 0;
	const unsigned line = __LINE__ + 1;
	EXPECT_EQ(thrown<segs::index_range_exception>([&] { for (const segs::vcptr h : vcsegptr) { (void)h; ++visited; } }), range_text(line, &Segs, 9000, 9001));
	EXPECT_EQ(visited, 0u);
	// Leaves the shared array with no elements in use for whatever test runs next.
	Segs.set_count(0);
}

TEST(Valptridx, ReportsAreCutToTheirBuffers)
{
	// Longer than every buffer below, so the file name alone fills each message and nothing after
	// it shows.
	const std::string file(400, 'f');
	struct
	{
		std::string text;
		// The buffer size with its terminator: 183 leaves room for 182 characters of the name.
		std::size_t size;
	} reports[] = {
		{thrown<objs::index_range_exception>([&] { objs::index_range_exception::report(file.c_str(), 1, &Objs, 1); }), 183},
		{thrown<objs::null_pointer_exception>([&] { objs::null_pointer_exception::report(file.c_str(), 1); }), 118},
		{thrown<objs::null_pointer_exception>([&] { objs::null_pointer_exception::report(file.c_str(), 1, Objs); }), 132},
		{thrown<objs::index_mismatch_exception>([&] { objs::index_mismatch_exception::report(file.c_str(), 1, Objs, 1, nullptr, nullptr); }), 228},
	};
	for (const auto &r : reports)
		EXPECT_EQ(r.text, file.substr(0, r.size - 1)) << "buffer of " << r.size;
}

} // namespace vpi_test
