// Fixed-point arithmetic, trigonometry, square roots and the random
// generator: every result is compared bit for bit, since demos and network
// games replay them.
#include "maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <vector>

using namespace vkc;

namespace {

// The tables hold exactly the rounded values of their formulas. (No entry
// lies near a rounding tie, so the host's libm gives the same answer.)
TEST(MathsTables, HoldTheRoundedFormulas)
{
	const double turn = 2 * std::numbers::pi;
	for (std::size_t i = 0; i < SINCOS_TABLE_SIZE; ++i)
		EXPECT_EQ(sincos_table[i], std::lround(16384 * std::sin(turn * i / 256))) << "sine entry " << i;
	for (std::size_t i = 0; i <= 256; ++i)
	{
		EXPECT_EQ(asin_table[i], std::lround(std::asin(i / 256.0) * 65536 / turn)) << "arcsine entry " << i;
		EXPECT_EQ(acos_table[i], std::lround(std::acos(i / 256.0) * 65536 / turn)) << "arccosine entry " << i;
	}
	EXPECT_EQ(asin_table[256], 16384);
	EXPECT_EQ(asin_table[257], 16384) << "the guard entry repeats the last value";
	EXPECT_EQ(acos_table[256], 0);
	EXPECT_EQ(acos_table[257], 0);
	EXPECT_EQ(guess_table[0], 1) << "a first guess is never zero";
	for (std::size_t i = 1; i < GUESS_TABLE_SIZE; ++i)
		EXPECT_EQ(guess_table[i], static_cast<uint8_t>(std::sqrt(static_cast<double>(i)))) << "guess entry " << i;
	// A few entries written out, in case libm and the tables agree on a fault.
	EXPECT_EQ(sincos_table[1], 402);
	EXPECT_EQ(sincos_table[32], 11585);
	EXPECT_EQ(sincos_table[64], 16384);
	EXPECT_EQ(sincos_table[128], 0);
	EXPECT_EQ(sincos_table[192], -16384);
	EXPECT_EQ(asin_table[128], 5461);
	EXPECT_EQ(acos_table[128], 10923);
}

struct binary_case
{
	fix a, b;
	fix64 expected;
};

std::ostream &operator<<(std::ostream &os, const binary_case &c)
{
	return os << "(" << c.a << ", " << c.b << ") -> " << c.expected;
}

class FixMul64 : public testing::TestWithParam<binary_case>
{
};

TEST_P(FixMul64, RoundsTowardZero)
{
	const auto &c = GetParam();
	EXPECT_EQ(fixmul64(c.a, c.b), c.expected) << c;
	EXPECT_EQ(fixmul(c.a, c.b), static_cast<fix>(c.expected)) << "fixmul keeps the low 32 bits of " << c;
}

const binary_case fixmul_cases[] = {
    {-1, 1, 0}, // a shift would give -1
    {1, -1, 0},
    {-3, 21846, -1}, // -65538 / 65536: toward zero, not down to -2
    {3, 21846, 1},
    {0x30000, 0x28000, 0x78000}, // 3.0 * 2.5
    {-0x30000, 0x28000, -0x78000},
    {0x7fffffff, 0x20000, 0xfffffffe}, // overflows a fix: fixmul wraps to -2
    {0x7fffffff, 0x7fffffff, 70368744112128},
    {INT32_MIN, 0x7fffffff, -70368744144896},
};
INSTANTIATE_TEST_SUITE_P(Table, FixMul64, testing::ValuesIn(fixmul_cases));

class FixDiv : public testing::TestWithParam<binary_case>
{
};

TEST_P(FixDiv, RoundsTowardZeroAndKeepsTheLowBits)
{
	const auto &c = GetParam();
	EXPECT_EQ(fixdiv(c.a, c.b), c.expected) << c;
}

const binary_case fixdiv_cases[] = {
    {1, 3, 21845},
    {-1, 3, -21845},
    {5, -2, -163840},
    {0x10000, 0x20000, 0x8000},
    {0x12345678, 0x100, 0x34567800}, // the quotient needs 40 bits
    {-0x12345678, 0x100, -0x34567800},
    {0x7fffffff, 1, -65536},
    {INT32_MIN, -1, 0},
    {0, 0, 1}, // a zero divisor gives 1
    {12345, 0, 1},
    {-0x10000, 0, 1},
    {INT32_MIN, 0, 1},
};
INSTANTIATE_TEST_SUITE_P(Table, FixDiv, testing::ValuesIn(fixdiv_cases));

TEST(FixMulDiv, UsesA64BitProductAndRoundsTowardZero)
{
	EXPECT_EQ(fixmuldiv(0x10000, 3, 2), 98304);
	EXPECT_EQ(fixmuldiv(-7, 3, 2), -10);
	EXPECT_EQ(fixmuldiv(0x7fffffff, 0x7fffffff, 0x7fffffff), 0x7fffffff) << "the product must not wrap";
	EXPECT_EQ(fixmuldiv(0x40000000, 0x40000000, 0x10000), 0) << "the low 32 bits of 2^44";
	EXPECT_EQ(fixmuldiv(5, 7, 0), 1);
	EXPECT_EQ(fixmuldiv(0, 0, 0), 1);
}

struct sqrt_case
{
	int64_t in;
	uint32_t expected;
};

std::ostream &operator<<(std::ostream &os, const sqrt_case &c)
{
	return os << c.in << " -> " << c.expected;
}

quadint to_quad(const int64_t v)
{
	return {static_cast<uint32_t>(v), static_cast<int32_t>(v >> 32)};
}

class LongSqrt : public testing::TestWithParam<sqrt_case>
{
};

TEST_P(LongSqrt, GivesTheTableValue)
{
	const auto &c = GetParam();
	EXPECT_EQ(long_sqrt(static_cast<int32_t>(c.in)), c.expected) << c;
	// A value below 2^31 takes the same path through quad_sqrt.
	if (c.in > 0)
	{
		EXPECT_EQ(quad_sqrt(to_quad(c.in)), c.expected) << "quad_sqrt of " << c;
	}
}

// The root may come out one above the integer root (7 gives 3): that is the
// rule, from where the iteration stops and its final rounding.
const sqrt_case long_sqrt_cases[] = {
    {0, 0},
    {-1, 0},
    {INT32_MIN, 0},
    {1, 1},
    {2, 1},
    {3, 1},
    {4, 2},
    {6, 2},
    {7, 3},
    {8, 2},
    {10, 3},
    {15, 3},
    {24, 4},
    {255, 15},
    {256, 16},
    {65535, 255},
    {65536, 256},
    {65537, 256},
    {1000000, 1000},
    {0x00ffffff, 4095},
    {0x01000000, 4096},
    {0x10000000, 16384},
    {0x40000000, 32768},
    {2147395600, 46340}, // 46340 squared
    {0x7fffffff, 46341}, // the root needs all 16 bits
};
INSTANTIATE_TEST_SUITE_P(Table, LongSqrt, testing::ValuesIn(long_sqrt_cases));

class QuadSqrt : public testing::TestWithParam<sqrt_case>
{
};

TEST_P(QuadSqrt, GivesTheTableValue)
{
	const auto &c = GetParam();
	EXPECT_EQ(quad_sqrt(to_quad(c.in)), c.expected) << c;
}

const sqrt_case quad_sqrt_cases[] = {
    {-1, 0},
    {INT64_MIN, 0},
    {0x80000000, 46341}, // high word 0, low word too big for long_sqrt
    {0x100000000, 65536},
    {0x100000001, 65536},
    {0x10000000000, 1048576},
    {0xffffffffffff, 16777215},
    {1000000000000, 1000000},
    {12345678901234, 3513642},
    {0x3000000000000000, 1859775393},
    {0x4000000000000000, 2147483648u},
    {INT64_MAX, 3037000500u},
};
INSTANTIATE_TEST_SUITE_P(Table, QuadSqrt, testing::ValuesIn(quad_sqrt_cases));

// Every root lies on the integer root or one above it.
TEST(SquareRoots, StayWithinOneAboveTheIntegerRoot)
{
	std::vector<int64_t> inputs;
	for (int64_t v = 1; v < 70000; ++v)
		inputs.push_back(v);
	uint64_t lcg = 1;
	for (int i = 0; i < 20000; ++i)
	{
		lcg = lcg * 6364136223846793005u + 1442695040888963407u;
		inputs.push_back(static_cast<int64_t>(lcg >> 1));
		inputs.push_back(static_cast<int64_t>(lcg >> 33));
		inputs.push_back(static_cast<int64_t>(lcg >> 20));
	}
	for (const int64_t v : inputs)
	{
		const uint64_t u = static_cast<uint64_t>(v);
		uint64_t isqrt = static_cast<uint64_t>(std::sqrt(static_cast<long double>(v)));
		while (isqrt * isqrt > u)
			--isqrt;
		while ((isqrt + 1) * (isqrt + 1) <= u)
			++isqrt;
		const uint64_t root = quad_sqrt(to_quad(v));
		ASSERT_TRUE(root == isqrt || root == isqrt + 1) << "quad_sqrt(" << v << ") = " << root << ", integer root " << isqrt;
		if (v <= INT32_MAX)
		{
			ASSERT_EQ(long_sqrt(static_cast<int32_t>(v)), root) << "long_sqrt(" << v << ")";
		}
	}
}

TEST(FixSqrt, IsTheShiftedIntegerRoot)
{
	EXPECT_EQ(fix_sqrt(4 * F1_0), 2 * F1_0);
	EXPECT_EQ(fix_sqrt(F1_0), F1_0);
	EXPECT_EQ(fix_sqrt(2 * F1_0), 362 << 8) << "only 8 bits of fraction";
	EXPECT_EQ(fix_sqrt(0x7fffffff), 46341 << 8) << "the root of the largest fix stays positive";
	EXPECT_EQ(fix_sqrt(0), 0);
	EXPECT_EQ(fix_sqrt(-F1_0), 0);
}

struct sine_case
{
	int angle;
	fix sin, cos, fastsin;
};

std::ostream &operator<<(std::ostream &os, const sine_case &c)
{
	return os << "angle " << c.angle;
}

class Sine : public testing::TestWithParam<sine_case>
{
};

TEST_P(Sine, InterpolatesTheTable)
{
	const auto &c = GetParam();
	const fixang a = static_cast<fixang>(c.angle);
	EXPECT_EQ(fix_sin(a), c.sin) << c;
	EXPECT_EQ(fix_cos(a), c.cos) << c;
	EXPECT_EQ(fix_fastsin(a), c.fastsin) << c;
	const fix_sincos_result both = fix_sincos(a);
	EXPECT_EQ(both.sin, c.sin) << c;
	EXPECT_EQ(both.cos, c.cos) << c;
}

const sine_case sine_cases[] = {
    {0, 0, 65536, 0},
    {1, 4, 65532, 0},
    {-1, -8, 65532, -1608}, // the interpolation step rounds toward minus infinity
    {128, 804, 65524, 0},
    {255, 1600, 65516, 0},
    {256, 1608, 65516, 1608},
    {1000, 6272, 65232, 4820},
    {8192, 46340, 46340, 46340},
    {12345, 60680, 24744, 60548},
    {16384, 65536, 0, 65536},
    {16385, 65532, -8, 65536},
    {-16384, -65536, 0, -65536},
    {32768, 0, -65536, 0}, // wraps to -32768, the half turn
    {-32768, 0, -65536, 0},
    {40000, -41884, -50404, -41576},
    {65536 + 16384, 65536, 0, 65536}, // only the low 16 bits count
};
INSTANTIATE_TEST_SUITE_P(Table, Sine, testing::ValuesIn(sine_cases));

// Over the whole circle the cosine is the sine a quarter turn on, and both
// stay close to the true functions.
TEST(Sine, FollowsTheTrueFunctionAllRound)
{
	for (int i = 0; i < 65536; ++i)
	{
		const fixang a = static_cast<fixang>(i);
		ASSERT_EQ(fix_cos(a), fix_sin(static_cast<fixang>(i + 16384))) << "angle " << i;
		const double r = 2 * std::numbers::pi * i / 65536;
		ASSERT_NEAR(fix_sin(a), 65536 * std::sin(r), 16) << "angle " << i;
	}
}

struct arc_case
{
	fix v;
	fixang asin, acos;
};

std::ostream &operator<<(std::ostream &os, const arc_case &c)
{
	return os << "value " << c.v;
}

class ArcSine : public testing::TestWithParam<arc_case>
{
};

TEST_P(ArcSine, InterpolatesTheTablesAndClamps)
{
	const auto &c = GetParam();
	EXPECT_EQ(fix_asin(c.v), c.asin) << c;
	EXPECT_EQ(fix_acos(c.v), c.acos) << c;
}

const arc_case arc_cases[] = {
    {0, 0, 16384},
    {1, 0, 16383},
    {255, 40, 16343},
    {256, 41, 16343},
    {257, 41, 16342},
    {32768, 5461, 10923},
    {-32768, -5461, 21845},
    {46341, 8192, 8191},
    {-46341, -8192, 24577},
    {65535, 16380, 3},
    {-65535, -16380, 32765},
    // From 1.0 on: a positive quarter turn and 0, whatever the sign.
    {65536, 16384, 0},
    {-65536, 16384, 0},
    {100000, 16384, 0},
    {-100000, 16384, 0},
    {INT32_MIN, 16384, 0},
    {INT32_MAX, 16384, 0},
};
INSTANTIATE_TEST_SUITE_P(Table, ArcSine, testing::ValuesIn(arc_cases));

struct atan2_case
{
	fix cos, sin;
	fixang expected;
};

std::ostream &operator<<(std::ostream &os, const atan2_case &c)
{
	return os << "(" << c.cos << ", " << c.sin << ")";
}

class FixAtan2 : public testing::TestWithParam<atan2_case>
{
};

TEST_P(FixAtan2, GivesTheAngleOfTheDirection)
{
	const auto &c = GetParam();
	EXPECT_EQ(fix_atan2(c.cos, c.sin), c.expected) << c;
}

const atan2_case atan2_cases[] = {
    {65536, 0, 0},
    {0, 65536, 16384},
    {-65536, 0, -32768}, // the half turn
    {0, -65536, -16384},
    {65536, 65536, 8192},
    {-65536, 65536, 24576},
    {-65536, -65536, -24576},
    {65536, -65536, -8192},
    {3, 4, 9672},
    {100000, -1, 0},
    {-100000, 1, -32768},
    {-100000, -1, -32768},
    {0, 0, 0},
    {1, 0, 0},
    {INT32_MIN, 0, -32768},
    {0, INT32_MIN, -16384},
    {INT32_MAX, INT32_MAX, 8192},
};
INSTANTIATE_TEST_SUITE_P(Table, FixAtan2, testing::ValuesIn(atan2_cases));

// d_rand_seed is one global: the test leaves it as it found it.
struct DRand : testing::Test
{
	uint32_t saved = d_rand_seed;
	void TearDown() override { d_rand_seed = saved; }
};

TEST_F(DRand, SeededSequencesAreFixed)
{
	d_srand(0);
	EXPECT_EQ(d_rand_seed, 0u);
	const int from_zero[] = {0, 21468, 9988, 22117, 3498};
	for (const int expected : from_zero)
		EXPECT_EQ(d_rand(), expected);
	d_srand(1245);
	const int from_1245[] = {24939, 25765, 2690};
	for (const int expected : from_1245)
		EXPECT_EQ(d_rand(), expected);
}

} // namespace
