// Vectors, matrices, angles and packed quaternions, compared bit for bit
// where the rounding is defined and against the geometry where it is not.
#include "vecmat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>

namespace vkc {

// Readable failure messages for the engine's types.
void PrintTo(const vms_vector &v, std::ostream *os)
{
	*os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

void PrintTo(const vms_matrix &m, std::ostream *os)
{
	*os << "{r";
	PrintTo(m.rvec, os);
	*os << " u";
	PrintTo(m.uvec, os);
	*os << " f";
	PrintTo(m.fvec, os);
	*os << "}";
}

void PrintTo(const vms_angvec &a, std::ostream *os)
{
	*os << "(p " << a.p << ", b " << a.b << ", h " << a.h << ")";
}

void PrintTo(const vms_quaternion &q, std::ostream *os)
{
	*os << "(w " << q.w << ", x " << q.x << ", y " << q.y << ", z " << q.z << ")";
}

} // namespace vkc

using namespace vkc;

namespace {

constexpr vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
// A value no operation produces from the inputs below: shows an untouched
// destination.
constexpr vms_vector sentinel{0x1234, -0x5678, 0x9abc};

bool near(const vms_vector &a, const vms_vector &b, const fix tolerance)
{
	return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

bool near(const vms_matrix &a, const vms_matrix &b, const fix tolerance)
{
	return near(a.rvec, b.rvec, tolerance) && near(a.uvec, b.uvec, tolerance) && near(a.fvec, b.fvec, tolerance);
}

TEST(VecElementWise, WrapIn32BitsAndAverageIn64)
{
	vms_vector d;
	EXPECT_EQ(vm_vec_add(d, {INT32_MAX, 1, -5}, {1, 2, 3}), (vms_vector{INT32_MIN, 3, -2}));
	EXPECT_EQ(_vm_vec_sub(d, {INT32_MIN, 1, -5}, {1, 2, 3}), (vms_vector{INT32_MAX, -1, -8}));
	EXPECT_EQ(vm_vec_sub(d, {10, 20, 30}, {1, 2, 3}), (vms_vector{9, 18, 27}));
	d = {1, 2, 3};
	EXPECT_EQ(vm_vec_add2(d, {10, 10, 10}), (vms_vector{11, 12, 13}));
	EXPECT_EQ(vm_vec_sub2(d, {1, 1, 1}), (vms_vector{10, 11, 12}));
	// The sum does not overflow, and the halving goes toward zero.
	EXPECT_EQ(vm_vec_avg(d, {INT32_MAX, -1, -3}, {INT32_MAX, 0, 0}), (vms_vector{INT32_MAX, 0, -1}));
	vms_vector v{INT32_MIN, -F1_0, 7};
	EXPECT_EQ(vm_vec_negate(v), (vms_vector{INT32_MIN, F1_0, -7})) << "the most negative fix stays";
	EXPECT_EQ(vm_vec_negated({1, -2, 0}), (vms_vector{-1, 2, 0}));
	vm_vec_zero(v);
	EXPECT_EQ(v, (vms_vector{}));
}

TEST(VecScaling, UsesFixmulFixmuldivAndFixdiv)
{
	const vms_vector v{3 * F1_0, -1, -3};
	vms_vector d;
	// fixmul rounds toward zero: -1 * 0.5 is 0, not -1.
	EXPECT_EQ(vm_vec_copy_scale(d, F1_0 / 2, v), (vms_vector{3 * F1_0 / 2, 0, -1}));
	EXPECT_EQ(vm_vec_copy_scale(d, v, F1_0 / 2), (vms_vector{3 * F1_0 / 2, 0, -1})) << "both argument orders";
	d = v;
	EXPECT_EQ(vm_vec_scale(d, 2 * F1_0), (vms_vector{6 * F1_0, -2, -6}));
	EXPECT_EQ(vm_vec_scale_add(d, {1, 1, 1}, v, F1_0 / 2), (vms_vector{3 * F1_0 / 2 + 1, 1, 0}));
	d = {1, 1, 1};
	EXPECT_EQ(vm_vec_scale_add2(d, v, -F1_0), (vms_vector{1 - 3 * F1_0, 2, 4}));
	d = {7, -7, F1_0};
	EXPECT_EQ(vm_vec_scale2(d, 3, 2), (vms_vector{10, -10, 3 * F1_0 / 2}));
	EXPECT_EQ(vm_vec_scale2(d, 3, 0), (vms_vector{1, 1, 1})) << "a zero divisor gives 1 per component";
	EXPECT_EQ(vm_vec_divide(d, {F1_0, -F1_0, 1}, 2 * F1_0), (vms_vector{F1_0 / 2, -F1_0 / 2, 0}));
	EXPECT_EQ(vm_vec_divide(d, {F1_0, -F1_0, 0}, 0), (vms_vector{1, 1, 1}));
}

TEST(VecProducts, ShiftTheSumTowardMinusInfinity)
{
	// fixmul64(-1, 1) is 0, but the summed product is shifted: -1.
	EXPECT_EQ(vm_vec_dot({-1, 0, 0}, {1, 0, 0}), -1);
	EXPECT_EQ(vm_vec_dot({1, 0, 0}, {1, 0, 0}), 0);
	EXPECT_EQ(vm_vec_dot({F1_0, 2 * F1_0, 3 * F1_0}, {4 * F1_0, -5 * F1_0, 6 * F1_0}), 12 * F1_0);
	// Products that overflow one by one still sum to the right value.
	EXPECT_EQ(vm_vec_dot({INT32_MAX, INT32_MAX, 0}, {INT32_MAX, -INT32_MAX, 0}), 0);
	vms_vector d;
	EXPECT_EQ(vm_vec_cross(d, {F1_0, 0, 0}, {0, F1_0, 0}), (vms_vector{0, 0, F1_0}));
	EXPECT_EQ(vm_vec_cross(d, {0, F1_0, 0}, {F1_0, 0, 0}), (vms_vector{0, 0, -F1_0}));
	EXPECT_EQ(vm_vec_cross(d, {0, 1, 0}, {1, 0, 0}), (vms_vector{0, 0, -1})) << "rounded down, not to zero";
	EXPECT_EQ(vm_dist_to_plane({0, 5 * F1_0, 0}, {0, F1_0, 0}, {F1_0, 2 * F1_0, 0}), 3 * F1_0);
	EXPECT_EQ(vm_dist_to_plane({0, -F1_0, 0}, {0, F1_0, 0}, {0, 2 * F1_0, 0}), -3 * F1_0);
}

TEST(VecLengths, ExactQuickAndSquared)
{
	EXPECT_EQ(vm_vec_mag({3 * F1_0, 4 * F1_0, 0}), 5 * F1_0);
	EXPECT_EQ(vm_vec_mag({}), 0);
	EXPECT_EQ(vm_vec_mag2({F1_0, 0, 0}), fix64{1} << 32) << "squares are not shifted back";
	EXPECT_EQ(vm_vec_mag2({-F1_0, F1_0, 2 * F1_0}), fix64{6} << 32);
	EXPECT_EQ(vm_vec_dist({F1_0, F1_0, F1_0}, {-2 * F1_0, 5 * F1_0, F1_0}), 5 * F1_0);
	EXPECT_EQ(vm_vec_dist2({F1_0, 0, 0}, {0, 0, 0}), fix64{1} << 32);
	// The quick estimate: max + 3/8 mid + 3/16 min, whatever the order and
	// the signs.
	EXPECT_EQ(vm_vec_mag_quick({F1_0, F1_0, F1_0}), 102400);
	EXPECT_EQ(vm_vec_mag_quick({F1_0, 0, 0}), F1_0);
	const vms_vector orders[] = {{3 * F1_0, 2 * F1_0, F1_0}, {F1_0, -3 * F1_0, 2 * F1_0}, {-2 * F1_0, F1_0, -3 * F1_0}};
	for (const auto &v : orders)
		EXPECT_EQ(vm_vec_mag_quick(v), 3 * F1_0 + 3 * F1_0 * 2 / 8 + 3 * F1_0 / 16) << testing::PrintToString(v);
	EXPECT_EQ(vm_vec_dist_quick({F1_0, 0, 0}, {-F1_0, 0, 0}), 2 * F1_0);
}

// Lengths that do not fit in a fix give the largest fix rather than a
// negative or zero length.
TEST(VecLengths, SaturateBeyondTheFixRange)
{
	constexpr vms_vector huge{INT32_MIN, INT32_MIN, INT32_MIN};
	EXPECT_EQ(vm_vec_mag(huge), INT32_MAX);
	EXPECT_EQ(vm_vec_mag({INT32_MAX, INT32_MAX, 0}), INT32_MAX);
	EXPECT_EQ(vm_vec_mag_quick(huge), INT32_MAX);
	EXPECT_EQ(vm_vec_mag({INT32_MAX, 0, 0}), INT32_MAX);
	vms_vector v = huge;
	EXPECT_EQ(vm_vec_normalize(v), INT32_MAX);
	EXPECT_EQ(v, (vms_vector{-F1_0, -F1_0, -F1_0})) << "the direction survives";
}

TEST(VecNormalize, DividesByTheLengthAndLeavesZeroAlone)
{
	vms_vector v{3 * F1_0, 4 * F1_0, 0};
	EXPECT_EQ(vm_vec_normalize(v), 5 * F1_0);
	EXPECT_EQ(v, (vms_vector{39321, 52428, 0}));
	vms_vector d = sentinel;
	EXPECT_EQ(vm_vec_copy_normalize(d, {}), 0);
	EXPECT_EQ(d, sentinel);
	EXPECT_EQ(vm_vec_copy_normalize_quick(d, {}), 0);
	EXPECT_EQ(d, sentinel);
	v = {};
	EXPECT_EQ(vm_vec_normalize_quick(v), 0);
	EXPECT_EQ(v, (vms_vector{}));
	v = {F1_0, F1_0, F1_0};
	EXPECT_EQ(vm_vec_normalize_quick(v), 102400);
	EXPECT_EQ(v, (vms_vector{41943, 41943, 41943}));
	EXPECT_EQ(vm_vec_normalized_dir(d, {F1_0, 5 * F1_0, 0}, {F1_0, F1_0, 3 * F1_0}), 5 * F1_0);
	EXPECT_EQ(d, (vms_vector{0, 52428, -39321}));
	EXPECT_EQ(vm_vec_normalized_dir_quick(d, {2 * F1_0, 0, 0}, {0, 0, 0}), 2 * F1_0);
	EXPECT_EQ(d, (vms_vector{F1_0, 0, 0}));
	EXPECT_EQ(vm_vec_normalized_dir(d, {5, 5, 5}, {5, 5, 5}), 0);
	EXPECT_EQ(vm_vec_normalized({0, 0, -7 * F1_0}), (vms_vector{0, 0, -F1_0}));
	EXPECT_EQ(vm_vec_normalized_quick({0, 2, 0}), (vms_vector{0, F1_0, 0}));
}

// The direction of the triangle's perpendicular in double precision, as a
// unit vector in fix.
vms_vector true_normal(const vms_vector &p0, const vms_vector &p1, const vms_vector &p2)
{
	const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
	const double bx = p2.x - p1.x, by = p2.y - p1.y, bz = p2.z - p1.z;
	const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
	const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
	return {static_cast<fix>(cx / len * F1_0), static_cast<fix>(cy / len * F1_0), static_cast<fix>(cz / len * F1_0)};
}

// The edges are brought to a good size before the cross product, so tiny
// and huge triangles both get an accurate perpendicular.
TEST(VecPerp, SizesTheEdgesBeforeTheCrossProduct)
{
	const struct
	{
		const char *name;
		vms_vector p0, p1, p2;
	} triangles[] = {
	    {"edges of 0.01", {0, 0, 0}, {655, 131, 0}, {721, 431, 655}},
	    {"the same, 100 times larger", {0, 0, 0}, {65500, 13100, 0}, {72100, 43100, 65500}},
	    {"edges of 1000.0", {0, 0, 0}, {1000 * F1_0, 200 * F1_0, 0}, {1100 * F1_0, 650 * F1_0, 1000 * F1_0}},
	    {"one edge of 3.0, one of 0.0001", {F1_0, 0, 0}, {F1_0, 0, 3 * F1_0}, {F1_0, 7, 3 * F1_0 + 2}},
	};
	for (const auto &t : triangles)
	{
		vms_vector perp;
		vm_vec_perp(perp, t.p0, t.p1, t.p2);
		ASSERT_NE(perp, (vms_vector{})) << t.name;
		const vms_vector expected = true_normal(t.p0, t.p1, t.p2);
		EXPECT_TRUE(near(vm_vec_normalized(perp), expected, 16)) << t.name << ": " << testing::PrintToString(perp) << ", expected the direction " << testing::PrintToString(expected);
		vms_vector n;
		EXPECT_GT(vm_vec_normal(n, t.p0, t.p1, t.p2), 0) << t.name;
		EXPECT_EQ(n, vm_vec_normalized(perp)) << t.name;
	}
	vms_vector n = sentinel;
	EXPECT_EQ(vm_vec_normal(n, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}), 0) << "a degenerate triangle has no normal";
	EXPECT_EQ(n, (vms_vector{}));
}

TEST(VecDeltaAng, IsSignedByTheReferenceVector)
{
	const vms_vector x{F1_0, 0, 0}, y{0, F1_0, 0}, z{0, 0, F1_0}, mz{0, 0, -F1_0};
	EXPECT_EQ(vm_vec_delta_ang_norm(x, y, z), 16384);
	EXPECT_EQ(vm_vec_delta_ang_norm(x, y, mz), -16384);
	EXPECT_EQ(vm_vec_delta_ang_norm(y, x, z), -16384);
	EXPECT_EQ(vm_vec_delta_ang_norm(x, x, z), 0);
	EXPECT_EQ(vm_vec_delta_ang(x, {0, 3 * F1_0, 0}, z), 16384) << "any length";
	// The arccosine of -1.0 is 0 (fix_acos clamps): opposite vectors are
	// no angle apart.
	EXPECT_EQ(vm_vec_delta_ang({5 * F1_0, 0, 0}, {-F1_0, 0, 0}, z), 0);
	EXPECT_EQ(vm_vec_delta_ang({}, y, z), 0);
	EXPECT_EQ(vm_vec_delta_ang(x, {}, z), 0);
}

struct direction_case
{
	vms_vector v;
	vms_angvec expected;
};

std::ostream &operator<<(std::ostream &os, const direction_case &c)
{
	return os << testing::PrintToString(c.v);
}

class ExtractAnglesVector : public testing::TestWithParam<direction_case>
{
};

TEST_P(ExtractAnglesVector, PointsAlongTheVector)
{
	const auto &c = GetParam();
	vms_angvec a{1, 2, 3};
	vm_extract_angles_vector(a, c.v);
	EXPECT_EQ(a, c.expected) << c;
	EXPECT_EQ(vm_extract_angles_vector(c.v), c.expected) << c;
}

const direction_case direction_cases[] = {
    {{}, {0, 0, 0}},
    {{0, 0, F1_0}, {0, 0, 0}},
    {{0, 0, -5 * F1_0}, {0, 0, -32768}},
    {{F1_0, 0, 0}, {0, 0, 16384}},
    {{-F1_0, 0, 0}, {0, 0, -16384}},
    {{F1_0, 0, F1_0}, {0, 0, 8192}},
    {{0, 0, F1_0 / 100}, {0, 0, 0}},
    // Straight up and straight down both get a positive quarter turn.
    {{0, F1_0, 0}, {16384, 0, 0}},
    {{0, -3 * F1_0, 0}, {16384, 0, 0}},
    // 1/sqrt(2) normalises to 46340, just under the table's 45 degrees.
    {{0, -F1_0, F1_0}, {8191, 0, 0}},
    {{0, F1_0, F1_0}, {-8191, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Table, ExtractAnglesVector, testing::ValuesIn(direction_cases));

struct angles_case
{
	vms_angvec a;
	vms_matrix m;
	vms_angvec extracted; // vm_extract_angles_matrix(m)
	vms_quaternion q;     // vms_quaternion_from_matrix(m)
	vms_matrix unpacked;  // vms_matrix_from_quaternion(q)
};

std::ostream &operator<<(std::ostream &os, const angles_case &c)
{
	return os << testing::PrintToString(c.a);
}

class AnglesMatrix : public testing::TestWithParam<angles_case>
{
};

TEST_P(AnglesMatrix, BuildsExtractsPacksAndUnpacks)
{
	const auto &c = GetParam();
	vms_matrix m;
	vm_angles_2_matrix(m, c.a);
	EXPECT_EQ(m, c.m) << c;
	EXPECT_EQ(vm_angles_2_matrix(c.a), c.m) << c;
	EXPECT_EQ(vm_extract_angles_matrix(c.m), c.extracted) << c;
	vms_quaternion q;
	vms_quaternion_from_matrix(&q, &c.m);
	EXPECT_EQ(q, c.q) << c;
	vms_matrix u;
	vms_matrix_from_quaternion(&u, &c.q);
	EXPECT_EQ(u, c.unpacked) << c;
}

const angles_case angles_cases[] = {
    // A w of exactly 1.0 wraps to -32768 and still unpacks to the identity.
    {{0, 0, 0}, identity, {0, 0, 0}, {-32768, 0, 0, 0}, identity},
    {{4096, -8192, 12000},
     {{2716, -42813, -49537}, {35092, 42813, -35069}, {55274, -25080, 24701}},
     {4095, -8192, 12000},
     {23552, 1737, -18228, 13548},
     {{2559, -42823, -49543}, {35094, 42758, -35144}, {55288, -25157, 24600}}},
    {{-3000, 20000, -30000},
     {{26079, 59096, 11030}, {57819, -21355, -22264}, {-16484, 18592, -60642}},
     {-3000, 20001, -30000},
     {6270, 26688, 17943, -837},
     {{26168, 59069, 11001}, {57790, -21456, -22248}, {-16451, 18586, -60656}}},
    {{0, 0, -32768},
     {{-F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, -F1_0}},
     {0, 0, -32768},
     {0, 0, -32768, 0},
     {{-F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, -F1_0}}},
    {{16384, 0, 0},
     {{F1_0, 0, 0}, {0, 0, F1_0}, {0, -F1_0, 0}},
     {16384, 0, 0},
     {23168, -23172, 0, 0},
     {{65535, 0, 0}, {0, -11, 65534}, {0, -65534, -11}}},
    {{8000, 0, 0},
     {{F1_0, 0, 0}, {0, 47180, 45476}, {0, -45476, 47180}},
     {7999, 0, 0},
     {30400, -12254, 0, 0},
     {{65535, 0, 0}, {0, 47215, 45447}, {0, -45447, 47215}}},
};
INSTANTIATE_TEST_SUITE_P(Table, AnglesMatrix, testing::ValuesIn(angles_cases));

// Half turns have no positive trace: each takes the branch of its largest
// diagonal element, where the 1.0 component wraps as w does.
TEST(Quaternion, HalfTurnsTakeTheLargestDiagonal)
{
	const struct
	{
		vms_matrix m;
		vms_quaternion q;
	} cases[] = {
	    {{{F1_0, 0, 0}, {0, -F1_0, 0}, {0, 0, -F1_0}}, {0, -32768, 0, 0}},
	    {{{-F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, -F1_0}}, {0, 0, -32768, 0}},
	    {{{-F1_0, 0, 0}, {0, -F1_0, 0}, {0, 0, F1_0}}, {0, 0, 0, -32768}},
	};
	for (const auto &c : cases)
	{
		vms_quaternion q;
		vms_quaternion_from_matrix(&q, &c.m);
		EXPECT_EQ(q, c.q) << testing::PrintToString(c.m);
		vms_matrix back;
		vms_matrix_from_quaternion(&back, &q);
		EXPECT_EQ(back, c.m) << testing::PrintToString(q);
	}
}

// Angles turned into a matrix and back come out within a few units, over
// the whole range of heading and bank and all pitches short of the poles
// (where heading and bank are lost in the small cosine of the pitch).
TEST(AnglesMatrix, RoundTripsAllRound)
{
	for (int p = -14000; p <= 14000; p += 3500)
		for (int b = -32768; b < 32768; b += 5000)
			for (int h = -32768; h < 32768; h += 7000)
			{
				const vms_angvec a{static_cast<fixang>(p), static_cast<fixang>(b), static_cast<fixang>(h)};
				const vms_angvec e = vm_extract_angles_matrix(vm_angles_2_matrix(a));
				const auto diff = [](fixang x, fixang y)
				{
					return std::abs(static_cast<fixang>(x - y));
				};
				ASSERT_TRUE(diff(a.p, e.p) <= 3 && diff(a.b, e.b) <= 3 && diff(a.h, e.h) <= 3) << testing::PrintToString(a) << " came back as " << testing::PrintToString(e);
			}
}

TEST(Vector2Matrix, ForwardOnly)
{
	vms_matrix m = identity;
	vm_vector_2_matrix(m, {0, F1_0, 0}, nullptr, nullptr);
	EXPECT_EQ(m, (vms_matrix{{F1_0, 0, 0}, {0, 0, -F1_0}, {0, F1_0, 0}})) << "straight up";
	vm_vector_2_matrix(m, {0, -3 * F1_0, 0}, nullptr, nullptr);
	EXPECT_EQ(m, (vms_matrix{{F1_0, 0, 0}, {0, 0, F1_0}, {0, -F1_0, 0}})) << "straight down";
	vm_vector_2_matrix(m, {0, 0, 2 * F1_0}, nullptr, nullptr);
	EXPECT_EQ(m, identity);
	vm_vector_2_matrix(m, {-F1_0, 0, 0}, nullptr, nullptr);
	EXPECT_EQ(m, (vms_matrix{{0, 0, F1_0}, {0, F1_0, 0}, {-F1_0, 0, 0}}));
	const vms_matrix before{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
	m = before;
	const vms_vector up{0, F1_0, 0};
	vm_vector_2_matrix(m, {}, &up, nullptr);
	EXPECT_EQ(m, before) << "a zero forward vector leaves the matrix unchanged";
}

TEST(Vector2Matrix, RollsByTheUpOrRightVector)
{
	const vms_vector f{0, 0, F1_0};
	const vms_vector up{F1_0, 0, 0};
	vms_matrix m;
	vm_vector_2_matrix(m, f, &up, nullptr);
	EXPECT_EQ(m, (vms_matrix{{0, -F1_0, 0}, {F1_0, 0, 0}, {0, 0, F1_0}}));
	const vms_vector right{0, F1_0, 0};
	vm_vector_2_matrix(m, f, nullptr, &right);
	EXPECT_EQ(m, (vms_matrix{{0, F1_0, 0}, {-F1_0, 0, 0}, {0, 0, F1_0}}));
	// An up vector along the forward one gives no roll: forward only.
	vm_vector_2_matrix(m, f, &f, nullptr);
	EXPECT_EQ(m, identity);
	const vms_vector zero{};
	vm_vector_2_matrix(m, f, &zero, &right);
	EXPECT_EQ(m, identity) << "a zero up vector is not replaced by the right vector";
	// The hint may be a row of the destination itself.
	m = {{0, F1_0, 0}, {-F1_0, 0, 0}, {0, 0, F1_0}};
	vms_matrix copy = m;
	const vms_vector tilted{F1_0, 0, F1_0};
	const vms_vector hint = copy.uvec;
	vm_vector_2_matrix(copy, tilted, &hint, nullptr);
	vm_vector_2_matrix(m, tilted, &m.uvec, nullptr);
	EXPECT_EQ(m, copy);
	EXPECT_TRUE(near(vm_matrix_x_matrix(m, vm_transposed_matrix(m)), identity, 4)) << testing::PrintToString(m);
}

TEST(MatrixProducts, RotateAndMultiplyInPlace)
{
	const vms_matrix m = vm_angles_2_matrix({1000, -2000, 3000});
	const vms_vector v{F1_0, -2 * F1_0, 3 * F1_0};
	EXPECT_EQ(vm_vec_rotate(v, identity), v);
	const vms_vector r = vm_vec_rotate(v, m);
	EXPECT_EQ(r, (vms_vector{vm_vec_dot(v, m.rvec), vm_vec_dot(v, m.uvec), vm_vec_dot(v, m.fvec)}));
	vms_vector in_place = v;
	vm_vec_rotate(in_place, in_place, m);
	EXPECT_EQ(in_place, r);
	// After a quarter turn of heading the object looks along world x.
	const vms_matrix quarter = vm_angles_2_matrix({0, 0, 16384});
	EXPECT_EQ(vm_vec_rotate({F1_0, 0, 0}, quarter), (vms_vector{0, 0, F1_0}));

	EXPECT_EQ(vm_matrix_x_matrix(identity, m), m);
	EXPECT_EQ(vm_matrix_x_matrix(m, identity), m);
	// The interpolated sines make rows a few units off unit length.
	EXPECT_TRUE(near(vm_matrix_x_matrix(m, vm_transposed_matrix(m)), identity, 32));
	// The product of two heading turns is their sum.
	EXPECT_TRUE(near(vm_matrix_x_matrix(vm_angles_2_matrix({0, 0, 3000}), vm_angles_2_matrix({0, 0, 5000})), vm_angles_2_matrix({0, 0, 8000}), 32));
	const vms_matrix expected = vm_matrix_x_matrix(m, quarter);
	vms_matrix d = m;
	_vm_matrix_x_matrix(d, d, quarter);
	EXPECT_EQ(d, expected);
	d = quarter;
	_vm_matrix_x_matrix(d, m, d);
	EXPECT_EQ(d, expected);
	vms_vector c{F1_0, 0, 0};
	vm_vec_cross(c, c, {0, F1_0, 0});
	EXPECT_EQ(c, (vms_vector{0, 0, F1_0}));
	vms_matrix t = m;
	EXPECT_EQ(vm_transpose_matrix(t), vm_transposed_matrix(m));
	EXPECT_EQ(vm_transpose_matrix(t), m);
}

} // namespace
