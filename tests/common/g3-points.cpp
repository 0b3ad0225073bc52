// The 3D point pipeline: frame and view set-up, rotation, clip codes,
// projection with its overflow test, instances and rods, against values
// worked out by hand.
#include "3d.h"
#include "ogl_init.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace vkc
{

// Internal linkage, found by argument lookup for the failure messages.
static std::ostream &operator<<(std::ostream &os, const vms_vector &v)
{
	return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace
{

constexpr fix F(int n)
{
	return n * F1_0;
}

constexpr vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
// Looking along world +x: right is world -z.
constexpr vms_matrix facing_x{{0, 0, -F1_0}, {0, F1_0, 0}, {F1_0, 0, 0}};

// A frame on a plain canvas of the given size with the given screen aspect;
// the globals it replaces are put back afterwards.
class G3Frame : public ::testing::Test
{
      protected:
	void begin(uint16_t w, uint16_t h, fix aspect)
	{
		canvas.cv_bitmap.bm_w = w;
		canvas.cv_bitmap.bm_h = h;
		grd_curcanv = &canvas;
		if (!grd_curscreen)
		{
			grd_curscreen = std::make_unique<grs_screen>();
			made_screen = true;
		}
		else
			saved_aspect = grd_curscreen->sc_aspect;
		grd_curscreen->sc_aspect = aspect;
		g3_start_frame();
	}
	void TearDown() override
	{
		// The frame set the GL viewport record for this canvas; no GL
		// context exists here, so put back what the display last set.
		last_width = saved_last_width;
		last_height = saved_last_height;
		g3_set_special_render(tmap_drawer_constant::polygon);
		grd_curcanv = saved_canvas;
		if (made_screen)
			grd_curscreen.reset();
		else if (grd_curscreen)
			grd_curscreen->sc_aspect = saved_aspect;
		while (g3_done_instance())
		{
		}
	}
	grs_canvas canvas{};
	grs_canvas *saved_canvas = grd_curcanv;
	unsigned saved_last_width = last_width, saved_last_height = last_height;
	fix saved_aspect = 0;
	bool made_screen = false;
};

TEST_F(G3Frame, WindowScaleFromAspect)
{
	// s = aspect * h / w; a tall pixel squeezes y, a wide one x.
	begin(100, 100, 78643); // s = 1.2
	EXPECT_EQ(Window_scale, (vms_vector{F1_0, 54613, F1_0})) << Window_scale;
	begin(640, 480, F1_0); // s = 0.75
	EXPECT_EQ(Window_scale, (vms_vector{49152, F1_0, F1_0})) << Window_scale;
	EXPECT_EQ(Canvas_width, 640);
	EXPECT_EQ(Canvas_height, 480);
	EXPECT_EQ(Canv_w2, F(320));
	EXPECT_EQ(Canv_h2, F(240));
}

TEST_F(G3Frame, ZoomScalesTheViewMatrixRows)
{
	begin(100, 100, F1_0);
	g3_set_view_matrix({}, identity, F(2));
	EXPECT_EQ(Matrix_scale, (vms_vector{F1_0 / 2, F1_0 / 2, F1_0})) << Matrix_scale;
	EXPECT_EQ(View_matrix.rvec, (vms_vector{F1_0 / 2, 0, 0})) << View_matrix.rvec;
	EXPECT_EQ(View_matrix.fvec, (vms_vector{0, 0, F1_0})) << View_matrix.fvec;
	EXPECT_EQ(Unscaled_matrix, identity);

	g3_set_view_matrix({}, identity, F1_0 / 2);
	EXPECT_EQ(Matrix_scale, (vms_vector{F1_0, F1_0, F1_0 / 2})) << Matrix_scale;
	EXPECT_EQ(View_matrix.fvec, (vms_vector{0, 0, F1_0 / 2})) << View_matrix.fvec;
}

struct rotate_case
{
	vms_vector world;
	vms_vector view;
	uint8_t codes;
};

std::ostream &operator<<(std::ostream &os, const rotate_case &c)
{
	return os << "world " << c.world;
}

class G3Rotate : public G3Frame, public ::testing::WithParamInterface<rotate_case>
{
};

// Viewer at (10, 0, 0) looking along +x on a square canvas.
TEST_P(G3Rotate, RotatesAndCodes)
{
	begin(100, 100, F1_0);
	g3_set_view_matrix({F(10), 0, 0}, facing_x, F1_0);
	const rotate_case &c = GetParam();
	g3s_point p{};
	p.p3_flags = PF_PROJECTED;
	EXPECT_EQ(g3_rotate_point(p, c.world), c.codes);
	EXPECT_EQ(p.p3_codes, c.codes);
	EXPECT_EQ(p.p3_flags, 0);
	EXPECT_EQ(p.p3_vec, c.view) << p.p3_vec;
}

const rotate_case rotate_cases[] = {
    {{F(15), F(2), F(3)}, {F(-3), F(2), F(5)}, 0},
    {{F(12), 0, F(-2)}, {F(2), 0, F(2)}, 0}, // exactly on x = z
    {{F(12), 0, F(-3)}, {F(3), 0, F(2)}, CC_OFF_RIGHT},
    {{F(12), 0, F(3)}, {F(-3), 0, F(2)}, CC_OFF_LEFT},
    {{F(12), F(3), 0}, {0, F(3), F(2)}, CC_OFF_TOP},
    {{F(12), F(-3), 0}, {0, F(-3), F(2)}, CC_OFF_BOT},
    {{F(12), F(-3), F(-3)}, {F(3), F(-3), F(2)}, CC_OFF_RIGHT | CC_OFF_BOT},
    // Behind the viewer the pyramid turns inside out: on the axis every side
    // test holds too ...
    {{F(5), 0, 0}, {0, 0, F(-5)}, CC_BEHIND | CC_OFF_LEFT | CC_OFF_RIGHT | CC_OFF_BOT | CC_OFF_TOP},
    // ... except y > z when y lies further below than z behind.
    {{F(5), F(-9), F(1)}, {F(-1), F(-9), F(-5)}, CC_BEHIND | CC_OFF_LEFT | CC_OFF_RIGHT | CC_OFF_BOT},
};

INSTANTIATE_TEST_SUITE_P(Points, G3Rotate, ::testing::ValuesIn(rotate_cases));

// A point from a model file can lie at the most negative depth; its codes
// are computed without overflow.
TEST(G3Code, TheMostNegativeDepthIsBehindAndOffEverySide)
{
	g3s_point p{};
	p.p3_vec = {0, 0, INT32_MIN};
	EXPECT_EQ(g3_code_point(p), CC_BEHIND | CC_OFF_LEFT | CC_OFF_RIGHT | CC_OFF_BOT | CC_OFF_TOP);
	p.p3_vec = {INT32_MAX, INT32_MIN, INT32_MIN};
	EXPECT_EQ(g3_code_point(p), CC_BEHIND | CC_OFF_RIGHT | CC_OFF_LEFT | CC_OFF_BOT);
}

struct project_case
{
	vms_vector view;
	uint8_t flags_in;
	uint8_t flags_out;
	fix sx, sy; // expected, or the untouched 0x7777 where not projected
};

std::ostream &operator<<(std::ostream &os, const project_case &c)
{
	return os << "view " << c.view << " flags " << int{c.flags_in};
}

class G3Project : public G3Frame, public ::testing::WithParamInterface<project_case>
{
};

// On 640 x 480: Canv_w2 = 320.0, Canv_h2 = 240.0.
TEST_P(G3Project, Projects)
{
	begin(640, 480, F1_0);
	const project_case &c = GetParam();
	g3s_point p{};
	p.p3_vec = c.view;
	p.p3_flags = c.flags_in;
	p.p3_sx = p.p3_sy = 0x7777;
	g3_code_point(p);
	g3_project_point(p);
	EXPECT_EQ(p.p3_flags, c.flags_out);
	EXPECT_EQ(p.p3_sx, c.sx);
	EXPECT_EQ(p.p3_sy, c.sy);
}

constexpr fix untouched = 0x7777;

const project_case project_cases[] = {
    {{0, 0, F1_0}, 0, PF_PROJECTED, F(320), F(240)},
    {{F1_0, F1_0, F1_0}, 0, PF_PROJECTED, F(640), 0},
    {{F1_0 / 2, -F1_0 / 2, F1_0}, 0, PF_PROJECTED, F(480), F(360)},
    {{-F(2), F(1), F(4)}, 0, PF_PROJECTED, F(160), F(180)},
    // Behind the viewer and already projected points are left alone.
    {{0, 0, -F1_0}, 0, 0, untouched, untouched},
    {{0, 0, F1_0}, PF_PROJECTED, PF_PROJECTED, untouched, untouched},
    // x * Canv_w2 / z far beyond 32 bits: flagged, position kept.
    {{F(1000), 0, 1}, 0, PF_OVERFLOW, untouched, untouched},
    {{0, F(-1000), 1}, 0, PF_OVERFLOW, untouched, untouched},
    // z = 0 on the viewer: refused rather than divided by zero.
    {{0, 0, 0}, 0, PF_OVERFLOW, untouched, untouched},
    // A quotient that fits, but not once the centre is added.
    {{F(101), 0, F1_0}, 0, PF_PROJECTED, F(32640), F(240)},
    {{F(102), 0, F1_0}, 0, PF_OVERFLOW, untouched, untouched},
    {{0, F(-136), F1_0}, 0, PF_OVERFLOW, untouched, untouched},
};

INSTANTIATE_TEST_SUITE_P(Points, G3Project, ::testing::ValuesIn(project_cases));

struct muldiv_case
{
	fix a, b, c;
	bool ok;
	fix result;
};

std::ostream &operator<<(std::ostream &os, const muldiv_case &c)
{
	return os << c.a << " * " << c.b << " / " << c.c;
}

class CheckMulDiv : public ::testing::TestWithParam<muldiv_case>
{
};

TEST_P(CheckMulDiv, RefusesWhatMayOverflow)
{
	const muldiv_case &c = GetParam();
	fix r = 12345;
	EXPECT_EQ(checkmuldiv(&r, c.a, c.b, c.c), c.ok);
	EXPECT_EQ(r, c.ok ? c.result : 12345);
}

const muldiv_case muldiv_cases[] = {
    {F1_0, F1_0, F1_0, true, F1_0},
    {F(3), F(-4), F(2), true, F(-6)},
    // q = 2^32: t = 2, so c = 3 passes and c = 2 is refused.
    {F1_0, F1_0, 3, true, 1431655765},
    {F1_0, F1_0, 2, false, 0},
    // A low word above 0x7fff adds one to t: 0x8000 / 1 is refused though
    // it would fit, 0x8000 / 2 passes; the sign of q does not matter.
    {0x8000, 1, 1, false, 0},
    {0x8000, 1, 2, true, 0x4000},
    {-0x8000, 1, 2, true, -0x4000},
    {0x7fff, 1, 1, true, 0x7fff},
    // Zero and negative divisors are always refused.
    {F1_0, F1_0, 0, false, 0},
    {1, 1, -1, false, 0},
    // The largest product: t stays exact rather than wrapping.
    {INT32_MIN, INT32_MIN, INT32_MAX, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Points, CheckMulDiv, ::testing::ValuesIn(muldiv_cases));

TEST_F(G3Frame, DepthDeltaAndFacing)
{
	begin(100, 100, F1_0);
	g3_set_view_matrix({F(10), 0, 0}, facing_x, F1_0);
	EXPECT_EQ(g3_calc_point_depth({F(17), F(3), F(4)}), F(7));
	EXPECT_EQ(g3_calc_point_depth({F(3), 0, 0}), F(-7));

	vms_vector d;
	g3_rotate_delta_vec(d, {F(1), F(2), F(3)});
	EXPECT_EQ(d, (vms_vector{F(-3), F(2), F(1)})) << d;

	g3s_point a{}, b{};
	a.p3_vec = {0, 0, F(2)};
	a.p3_flags = PF_PROJECTED;
	EXPECT_EQ(g3_add_delta_vec(b, a, {F(3), 0, 0}), CC_OFF_RIGHT);
	EXPECT_EQ(b.p3_vec, (vms_vector{F(3), 0, F(2)})) << b.p3_vec;
	EXPECT_EQ(b.p3_flags, 0);

	// A surface at x = 20 whose normal points back at the viewer faces it.
	EXPECT_TRUE(g3_check_normal_facing({F(20), 0, 0}, {-F1_0, 0, 0}));
	EXPECT_FALSE(g3_check_normal_facing({F(20), 0, 0}, {F1_0, 0, 0}));
}

TEST_F(G3Frame, InstanceFramesNestAndUnwind)
{
	begin(100, 100, F1_0);
	g3_set_view_matrix({}, identity, F1_0);
	// A part at (10, 0, 0) whose forward axis is world +x: its point
	// (0, 0, 5) is the world point (15, 0, 0).
	ASSERT_TRUE(g3_start_instance_matrix({F(10), 0, 0}, &facing_x));
	g3s_point p{};
	g3_rotate_point(p, {0, 0, F(5)});
	EXPECT_EQ(p.p3_vec, (vms_vector{F(15), 0, 0})) << p.p3_vec;
	// Without an orientation the frame is only moved.
	ASSERT_TRUE(g3_start_instance_angles({0, F(1), 0}, nullptr));
	g3_rotate_point(p, {0, 0, F(5)});
	EXPECT_EQ(p.p3_vec, (vms_vector{F(15), F(1), 0})) << p.p3_vec;
	ASSERT_TRUE(g3_done_instance());
	ASSERT_TRUE(g3_done_instance());
	EXPECT_EQ(View_matrix, identity);
	EXPECT_EQ(View_position, (vms_vector{}));
	EXPECT_FALSE(g3_done_instance());

	// Five open at once; a sixth is refused and changes nothing.
	for (unsigned i = 0; i < MAX_INSTANCE_DEPTH; ++i)
		ASSERT_TRUE(g3_start_instance_matrix({F(1), 0, 0}, nullptr)) << i;
	const vms_vector at_five = View_position;
	EXPECT_FALSE(g3_start_instance_matrix({F(1), 0, 0}, nullptr));
	EXPECT_EQ(instance_depth, MAX_INSTANCE_DEPTH);
	EXPECT_EQ(View_position, at_five) << View_position;
}

TEST_F(G3Frame, RodWhollyOffOneEdgeDrawsNothing)
{
	begin(100, 100, F1_0);
	g3_set_view_matrix({}, identity, F1_0);
	// Drawn flat: there is no GL context to upload a texture to.
	g3_set_special_render(tmap_drawer_constant::flat);
	grs_bitmap bm{};
	g3s_point bot{}, top{};
	bot.p3_vec = {F(-10), 0, F(1)};
	top.p3_vec = {F(-10), F(2), F(1)};
	EXPECT_FALSE(g3_draw_rod_tmap(bm, bot, F1_0 / 2, top, F1_0 / 2, {F1_0, F1_0, F1_0}));
	bot.p3_vec = {0, F(-1), F(5)};
	top.p3_vec = {0, F(1), F(5)};
	EXPECT_TRUE(g3_draw_rod_tmap(bm, bot, F1_0 / 2, top, F1_0 / 2, {F1_0, F1_0, F1_0}));
}

} // namespace

} // namespace vkc
