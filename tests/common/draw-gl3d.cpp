// The 3D drawing of the GL back end under a private X server: flat and
// textured polygons, clipping by the frustum, overlays, sprites, rods,
// lines and spheres, read back from the frame buffer and compared with
// the pixels their geometry gives.
//
// Every scene is seen from the origin along +z on a 640 x 480 screen of
// square pixels, so the window scale is (0.75, 1, 1) and a world point
// (X, Y, Z) lands on the pixel (320 + 240 X / Z, 240 - 240 Y / Z) from the
// top left: at Z = 10 one world unit is 24 pixels.
#include "3d.h"
#include "cargs.h"
#include "cgamecfg.h"
#include "gl-screen.h"
#include "gr.h"
#include "ogl-draw.h"
#include "ogl_init.h"
#include "palette.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace vkc;

namespace
{

constexpr fix F(int n)
{
	return n * F1_0;
}

constexpr vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
// Looking along world +x: right is world -z.
constexpr vms_matrix facing_x{{0, 0, -F1_0}, {0, F1_0, 0}, {F1_0, 0, 0}};

// A pixel's red, green and blue bytes.
struct rgb
{
	std::array<int, 3> c;
	int operator[](unsigned i) const { return c[i]; }
};

std::ostream &operator<<(std::ostream &os, const rgb &c)
{
	return os << "(" << c[0] << ", " << c[1] << ", " << c[2] << ")";
}

// Palette entries of the scenes. Entry 5 differs between the base palette
// (lines, polygons and textures) and the drawing palette (spheres).
enum colour : uint8_t
{
	BLACK = 0,
	RED = 1,
	GREEN = 2,
	BLUE = 3,
	WHITE = 4,
	YELLOW_OR_CYAN = 5,
	TRANSPARENT = 255,
};

constexpr rgb black{{0, 0, 0}};
// Flat colours: component 63 / 63 = 1.0.
constexpr rgb red{{255, 0, 0}}, green{{0, 255, 0}}, blue{{0, 0, 255}}, yellow{{255, 255, 0}}, cyan{{0, 255, 255}};
// Texels: component 63 becomes 252.
constexpr rgb tex_red{{252, 0, 0}}, tex_green{{0, 252, 0}}, tex_blue{{0, 0, 252}}, tex_white{{252, 252, 252}}, tex_yellow{{252, 252, 0}};

// A bitmap of w x h palette indices (rows from the top) with the given
// flags.
grs_bitmap_ptr make_bitmap(uint16_t w, uint16_t h, const std::vector<uint8_t> &pixels, int8_t flags = 0)
{
	auto bm = gr_create_bitmap(w, h);
	std::copy(pixels.begin(), pixels.end(), bm->bm_mdata);
	bm->bm_flags = flags;
	return bm;
}

class Gl3d : public testing::Test
{
      protected:
	static void SetUpTestSuite() { s_ready = s_screen.open(640, 480); }
	static void TearDownTestSuite()
	{
		s_screen.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no display: " << s_screen.error;
		m_palette = gr_palette;
		m_current = gr_current_pal;
		const std::array<rgb_t, 6> entries{{{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}, {63, 63, 0}}};
		std::copy(entries.begin(), entries.end(), gr_palette.begin());
		std::copy(entries.begin(), entries.end(), gr_current_pal.begin());
		gr_current_pal[YELLOW_OR_CYAN] = {0, 63, 63};
		m_texfilt = CGameCfg.TexFilt;
		CGameCfg.TexFilt = 0;
		gr_set_default_canvas();
		begin_scene();
	}
	void TearDown() override
	{
		if (!s_ready)
			return;
		ogl_end_frame();
		grd_curcanv->cv_fade_level = GR_FADE_OFF;
		g3_set_special_render(tmap_drawer_constant::polygon);
		gr_set_default_canvas();
		CGameCfg.TexFilt = m_texfilt;
		gr_palette = m_palette;
		gr_current_pal = m_current;
		EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
	}
	// A cleared screen and a new 3D frame on the current canvas, seen from
	// the origin along +z.
	static void begin_scene(const vms_vector &eye = {}, const vms_matrix &orient = identity)
	{
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		g3_start_frame();
		g3_set_view_matrix(eye, orient, F1_0);
	}
	// The screen pixel (x, y) from the top left.
	static rgb pixel(int x, int y) { return {vktest::read_pixel(x, y)}; }
	// The pixel within one step of the surface's coarsest channel.
	static testing::AssertionResult shows(int x, int y, const rgb &want)
	{
		const rgb got = pixel(x, y);
		for (unsigned i = 0; i < 3; ++i)
			if (std::abs(got[i] - want[i]) > s_screen.step)
				return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got << ", want " << want;
		return testing::AssertionSuccess();
	}
	// Some pixel of the 3 x 3 block around (x, y) shows the colour (lines
	// that run along pixel edges may light either neighbour).
	static testing::AssertionResult shows_near(int x, int y, const rgb &want)
	{
		for (int dy = -1; dy <= 1; ++dy)
			for (int dx = -1; dx <= 1; ++dx)
				if (shows(x + dx, y + dy, want))
					return testing::AssertionSuccess();
		return testing::AssertionFailure() << "no pixel around (" << x << ", " << y << ") is " << want << "; the centre is " << pixel(x, y);
	}
	static testing::AssertionResult dark_near(int x, int y)
	{
		for (int dy = -1; dy <= 1; ++dy)
			for (int dx = -1; dx <= 1; ++dx)
				if (!shows(x + dx, y + dy, black))
					return testing::AssertionFailure() << "pixel (" << x + dx << ", " << y + dy << ") is " << pixel(x + dx, y + dy) << ", want black";
		return testing::AssertionSuccess();
	}
	static g3s_point rotated(const vms_vector &world)
	{
		g3s_point p{};
		g3_rotate_point(p, world);
		return p;
	}

	static inline vktest::gl_screen s_screen;
	static inline bool s_ready;
	palette_array_t m_palette, m_current;
	int m_texfilt = 0;
};

// A flat polygon given by its world corners.
struct flat_poly
{
	std::vector<vms_vector> corners;
	uint8_t colour;
};

struct probe
{
	int x, y;
	rgb want;
};

struct poly_scene
{
	const char *name;
	std::vector<flat_poly> polys; // drawn in order
	std::vector<probe> probes;
};

std::ostream &operator<<(std::ostream &os, const poly_scene &s)
{
	return os << s.name;
}

// The square of half-size h (world units) at depth z, clockwise on the
// screen as a polygon facing the viewer is.
std::vector<vms_vector> square(fix h, fix z)
{
	return {{-h, h, z}, {h, h, z}, {h, -h, z}, {-h, -h, z}};
}

std::vector<vms_vector> reversed(std::vector<vms_vector> v)
{
	std::reverse(v.begin(), v.end());
	return v;
}

class Gl3dFlat : public Gl3d, public testing::WithParamInterface<poly_scene>
{
};

TEST_P(Gl3dFlat, PolygonsCoverWhatTheirGeometrySays)
{
	for (const auto &poly : GetParam().polys)
	{
		std::vector<g3s_point> points;
		for (const auto &c : poly.corners)
			points.push_back(rotated(c));
		std::vector<const g3s_point *> list;
		for (const auto &p : points)
			list.push_back(&p);
		g3_draw_poly(static_cast<unsigned>(list.size()), list.data(), poly.colour);
	}
	for (const auto &p : GetParam().probes)
		EXPECT_TRUE(shows(p.x, p.y, p.want)) << GetParam().name;
}

const poly_scene poly_scenes[] = {
    // 4 x 4 units at Z = 10: pixels 272 to 367 across, 192 to 287 down.
    {"square", {{square(F(2), F(10)), RED}}, {{320, 240, red}, {275, 195, red}, {364, 284, red}, {268, 240, black}, {371, 240, black}, {320, 188, black}, {320, 291, black}}},
    // Polygons take their colour from the base palette.
    {"base palette", {{square(F(2), F(10)), YELLOW_OR_CYAN}}, {{320, 240, yellow}}},
    {"past every edge", {{square(F(100), F(10)), RED}}, {{0, 0, red}, {639, 0, red}, {0, 479, red}, {639, 479, red}}},
    // A floor at Y = -2 from Z = 20 to 5 behind the viewer: row y shows
    // Z = 480 / (y - 240) and spans 320 +- 480 / Z; its far edge is row
    // 264. Corners behind the viewer projected as they are would fold the
    // floor up over the horizon.
    {"floor through the near plane",
     {{{{F(-2), F(-2), F(20)}, {F(2), F(-2), F(20)}, {F(2), F(-2), F(-5)}, {F(-2), F(-2), F(-5)}}, GREEN}},
     {{320, 400, green}, {165, 400, green}, {475, 400, green}, {150, 400, black}, {490, 400, black}, {320, 300, green}, {385, 300, black}, {320, 270, green}, {320, 258, black}, {320, 200, black}, {320, 475, green}}},
    {"wholly behind", {{square(F(2), F(-10)), RED}, {reversed(square(F(2), F(-10))), RED}}, {{320, 240, black}, {300, 220, black}}},
    {"turned away", {{reversed(square(F(2), F(10))), RED}}, {{320, 240, black}}},
    // The nearer square drawn first keeps its pixels.
    {"depth", {{square(F(2), F(10)), RED}, {square(F(8), F(20)), GREEN}}, {{320, 240, red}, {240, 240, green}}},
};

INSTANTIATE_TEST_SUITE_P(Gl3d, Gl3dFlat, testing::ValuesIn(poly_scenes));

struct fade_case
{
	uint32_t fade_level;
	int red; // over black
};

std::ostream &operator<<(std::ostream &os, const fade_case &c)
{
	return os << "fade level " << c.fade_level;
}

class Gl3dFade : public Gl3d, public testing::WithParamInterface<fade_case>
{
};

TEST_P(Gl3dFade, FlatPolygonAlphaIsOneMinusFadeOver33)
{
	grd_curcanv->cv_fade_level = GetParam().fade_level;
	const auto corners = square(F(2), F(10));
	std::array<g3s_point, 4> points;
	std::array<const g3s_point *, 4> list;
	for (unsigned i = 0; i < 4; ++i)
	{
		points[i] = rotated(corners[i]);
		list[i] = &points[i];
	}
	_g3_draw_poly(4, list.data(), RED);
	EXPECT_TRUE(shows(320, 240, {{GetParam().red, 0, 0}})) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Gl3d, Gl3dFade, testing::ValuesIn(std::vector<fade_case>{
                                             {GR_FADE_OFF, 255},
                                             {0, 255},
                                             {11, 170},
                                             // Alpha 0 fails the alpha test.
                                             {33, 0},
                                         }));

// An 8 x 8-unit quad at Z = 10 (pixels 224 to 415 across, 144 to 335
// down) with texture coordinates 0 to 1 from its top left, over a blue
// square at Z = 20 (pixels 176 to 463 across, 96 to 383 down); the probes
// are the centres of its four quarters.
class Gl3dQuad : public Gl3d
{
      protected:
	void SetUp() override
	{
		Gl3d::SetUp();
		if (!s_ready)
			return;
		const auto bg = square(F(12), F(20));
		const auto fg = square(F(4), F(10));
		for (unsigned i = 0; i < 4; ++i)
		{
			background[i] = rotated(bg[i]);
			quad[i] = rotated(fg[i]);
			bg_list[i] = &background[i];
			list[i] = &quad[i];
		}
		g3_draw_poly(4, bg_list.data(), BLUE);
	}

      public:
	// Centres of the quad's quarters.
	static constexpr int left = 272, right = 368, top = 192, bottom = 288;

      protected:
	std::array<g3s_point, 4> background, quad;
	std::array<const g3s_point *, 4> bg_list, list;
	const std::array<g3s_uvl, 4> uvls{{{0, 0, F1_0}, {F1_0, 0, F1_0}, {F1_0, F1_0, F1_0}, {0, F1_0, F1_0}}};
};

struct light_case
{
	g3s_lrgb light;
	int8_t flags;
	rgb white_texel; // what the white texel shows
};

std::ostream &operator<<(std::ostream &os, const light_case &c)
{
	return os << "light (" << c.light.r << ", " << c.light.g << ", " << c.light.b << ") flags " << int{c.flags};
}

class Gl3dTexture : public Gl3dQuad, public testing::WithParamInterface<light_case>
{
};

TEST_P(Gl3dTexture, TexelsAreLitAndTheTransparentOneShowsWhatLiesBehind)
{
	const light_case &c = GetParam();
	// Transparent, red / green, white.
	auto bm = make_bitmap(2, 2, {TRANSPARENT, RED, GREEN, WHITE}, static_cast<int8_t>(BM_FLAG_TRANSPARENT | c.flags));
	const std::array<g3s_lrgb, 4> lights{{c.light, c.light, c.light, c.light}};
	g3_draw_tmap(4, list.data(), uvls.data(), lights.data(), *bm);
	const bool full = c.flags & BM_FLAG_NO_LIGHTING;
	const auto lit = [&](const rgb &texel)
	{
		if (full)
			return texel;
		return rgb{{texel[0] * c.light.r / F1_0, texel[1] * c.light.g / F1_0, texel[2] * c.light.b / F1_0}};
	};
	EXPECT_TRUE(shows(left, top, blue)) << c;
	EXPECT_TRUE(shows(right, top, lit(tex_red))) << c;
	EXPECT_TRUE(shows(left, bottom, lit(tex_green))) << c;
	EXPECT_TRUE(shows(right, bottom, c.white_texel)) << c;
	// Outside the quad only the background.
	EXPECT_TRUE(shows(218, 240, blue)) << c;
}

INSTANTIATE_TEST_SUITE_P(Gl3d, Gl3dTexture, testing::ValuesIn(std::vector<light_case>{
                                                {{F1_0, F1_0, F1_0}, 0, tex_white},
                                                {{F1_0, F1_0 / 2, F1_0 / 4}, 0, {{252, 126, 63}}},
                                                // Full brightness whatever the light.
                                                {{F1_0 / 4, F1_0 / 4, F1_0 / 4}, BM_FLAG_NO_LIGHTING, tex_white},
                                            }));

TEST_F(Gl3dQuad, FlatDrawerDrawsBlackWithTheFadeLevelOver32AsTransparency)
{
	auto bm = make_bitmap(2, 2, {RED, RED, RED, RED});
	const std::array<g3s_lrgb, 4> lights{};
	g3_set_special_render(tmap_drawer_constant::flat);
	grd_curcanv->cv_fade_level = 16;
	_g3_draw_tmap(4, list.data(), uvls.data(), lights.data(), *bm);
	EXPECT_TRUE(shows(left, top, {{0, 0, 127}}));
	EXPECT_TRUE(shows(right, bottom, {{0, 0, 127}}));
	EXPECT_TRUE(shows(218, 240, blue));
}

struct orient_case
{
	int orient;
	int x, y; // the quarter that shows the overlay's top-left texel
};

std::ostream &operator<<(std::ostream &os, const orient_case &c)
{
	return os << "orient " << c.orient;
}

class Gl3dOverlay : public Gl3dQuad, public testing::WithParamInterface<orient_case>
{
};

TEST_P(Gl3dOverlay, OverlayIsTurnedByQuarterTurnsOverItsBase)
{
	const orient_case &c = GetParam();
	auto base = make_bitmap(2, 2, {GREEN, GREEN, GREEN, GREEN});
	auto overlay = make_bitmap(2, 2, {RED, TRANSPARENT, TRANSPARENT, TRANSPARENT}, BM_FLAG_TRANSPARENT);
	const std::array<g3s_lrgb, 4> lights{{{F1_0, F1_0, F1_0}, {F1_0, F1_0, F1_0}, {F1_0, F1_0, F1_0}, {F1_0, F1_0, F1_0}}};
	g3_draw_tmap_2(4, list.data(), uvls.data(), lights.data(), *base, *overlay, c.orient);
	for (const int x : {left, right})
		for (const int y : {top, bottom})
			EXPECT_TRUE(shows(x, y, x == c.x && y == c.y ? tex_red : tex_green)) << c;
}

INSTANTIATE_TEST_SUITE_P(Gl3d, Gl3dOverlay, testing::ValuesIn(std::vector<orient_case>{
                                                {0, Gl3dQuad::left, Gl3dQuad::top},
                                                {1, Gl3dQuad::left, Gl3dQuad::bottom},
                                                {2, Gl3dQuad::right, Gl3dQuad::bottom},
                                                {3, Gl3dQuad::right, Gl3dQuad::top},
                                            }));

struct sprite_case
{
	const char *name;
	vms_vector eye;
	const vms_matrix *orient;
	vms_vector pos; // 10 units ahead of the eye
};

std::ostream &operator<<(std::ostream &os, const sprite_case &c)
{
	return os << c.name;
}

class Gl3dSprite : public Gl3d, public testing::WithParamInterface<sprite_case>
{
};

TEST_P(Gl3dSprite, SpriteFacesTheViewerWithTheImagePartOfItsTexture)
{
	const sprite_case &c = GetParam();
	begin_scene(c.eye, *c.orient);
	// 3 x 2 texels in a 4 x 2 texture: u = 0.75.
	auto bm = make_bitmap(3, 2, {RED, GREEN, BLUE, WHITE, YELLOW_OR_CYAN, RED});
	// Half-sizes 2 x 1: 1.5 x 1 view units after the window scale, so 96 x
	// 48 pixels from (272, 216), three columns of 32 and two rows of 24.
	g3_draw_bitmap(c.pos, F(2), F(1), *bm);
	const std::array<rgb, 6> want{{tex_red, tex_green, tex_blue, tex_white, tex_yellow, tex_red}};
	for (unsigned row = 0; row < 2; ++row)
		for (unsigned col = 0; col < 3; ++col)
			EXPECT_TRUE(shows(static_cast<int>(288 + 32 * col), static_cast<int>(228 + 24 * row), want[row * 3 + col])) << c << " texel " << col << ", " << row;
	EXPECT_TRUE(shows(268, 240, black)) << c;
	EXPECT_TRUE(shows(371, 240, black)) << c;
	EXPECT_TRUE(shows(320, 212, black)) << c;
	EXPECT_TRUE(shows(320, 267, black)) << c;
}

INSTANTIATE_TEST_SUITE_P(Gl3d, Gl3dSprite, testing::ValuesIn(std::vector<sprite_case>{
                                               {"ahead", {}, &identity, {0, 0, F(10)}},
                                               {"moved viewer", {F(5), F(3), F(-2)}, &identity, {F(5), F(3), F(8)}},
                                               {"turned viewer", {}, &facing_x, {F(10), 0, 0}},
                                           }));

TEST_F(Gl3d, RodIsABandFacingTheViewerWithItsTextureUpright)
{
	// From (0, -2, 10) up to (0, 2, 10), half-width 1: 0.75 view units, so
	// pixels 296 to 343 across and 192 to 287 down.
	auto bm = make_bitmap(2, 2, {RED, GREEN, BLUE, YELLOW_OR_CYAN});
	const g3s_point bottom = rotated({0, F(-2), F(10)});
	const g3s_point top = rotated({0, F(2), F(10)});
	EXPECT_TRUE(g3_draw_rod_tmap(*bm, bottom, F1_0, top, F1_0, {F1_0, F1_0, F1_0}));
	EXPECT_TRUE(shows(308, 216, tex_red));
	EXPECT_TRUE(shows(332, 216, tex_green));
	EXPECT_TRUE(shows(308, 264, tex_blue));
	EXPECT_TRUE(shows(332, 264, tex_yellow));
	EXPECT_TRUE(shows(292, 240, black));
	EXPECT_TRUE(shows(347, 240, black));
	EXPECT_TRUE(shows(320, 188, black));
	EXPECT_TRUE(shows(320, 291, black));
}

TEST_F(Gl3d, LinesRunBetweenTheirPointsAndAreClippedAtTheNearPlane)
{
	// y = 64171 / 655360 of z puts the line on the centres of row 216.
	g3_draw_line(rotated({F(-5), 64171, F(10)}), rotated({F(5), 64171, F(10)}), YELLOW_OR_CYAN);
	for (const int x : {210, 320, 430})
		EXPECT_TRUE(shows_near(x, 216, yellow)) << x;
	EXPECT_TRUE(dark_near(320, 212));
	EXPECT_TRUE(dark_near(320, 220));
	EXPECT_TRUE(dark_near(190, 216));
	EXPECT_TRUE(dark_near(450, 216));

	// From 10 ahead to 10 behind, in the plane of column 320's centres: the
	// visible half runs from row 264 down off the screen; the corner
	// behind the viewer projected as it is would send it up to row 216.
	begin_scene();
	g3_draw_line(rotated({1365, -F1_0, F(10)}), rotated({-1365, -F1_0, F(-10)}), RED);
	for (const int y : {270, 350, 470})
		EXPECT_TRUE(shows_near(320, y, red)) << y;
	EXPECT_TRUE(dark_near(320, 258));
	EXPECT_TRUE(dark_near(320, 230));
}

TEST_F(Gl3d, SphereIsADiskInTheDrawingPalette)
{
	// Radius 2 at Z = 10: 48 pixels in both directions (x scaled by
	// 1 / aspect, y by aspect); the 20-gon reaches 47 pixels at least.
	g3s_point centre = rotated({0, 0, F(10)});
	g3_draw_sphere(centre, F(2), YELLOW_OR_CYAN);
	EXPECT_TRUE(shows(320, 240, cyan));
	for (const auto &[x, y] : std::vector<std::pair<int, int>>{{364, 240}, {276, 240}, {320, 196}, {320, 284}})
		EXPECT_TRUE(shows(x, y, cyan)) << x << ", " << y;
	for (const auto &[x, y] : std::vector<std::pair<int, int>>{{372, 240}, {268, 240}, {320, 188}, {320, 292}, {360, 200}})
		EXPECT_TRUE(shows(x, y, black)) << x << ", " << y;
}

TEST_F(Gl3d, FrameOnASubCanvasDrawsInItsViewportAndEndsInFullScreen2D)
{
	ogl_end_frame();
	// The top-right quarter of the screen.
	grs_subcanvas_ptr sub = gr_create_sub_canvas(grd_curscreen->sc_canvas, 320, 0, 320, 240);
	gr_set_current_canvas(*sub);
	r_polyc = r_tpolyc = r_bitmapc = r_ubitbltc = 7;
	begin_scene();
	EXPECT_EQ(r_polyc, 0);
	EXPECT_EQ(r_tpolyc, 0);
	EXPECT_EQ(r_bitmapc, 0);
	EXPECT_EQ(r_ubitbltc, 0);
	GLint viewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}), (std::array<GLint, 4>{320, 240, 320, 240}));
	EXPECT_EQ(last_width, 320u);
	EXPECT_EQ(last_height, 240u);
	const auto corners = square(F(100), F(10));
	std::array<g3s_point, 4> points;
	std::array<const g3s_point *, 4> list;
	for (unsigned i = 0; i < 4; ++i)
	{
		points[i] = rotated(corners[i]);
		list[i] = &points[i];
	}
	g3_draw_poly(4, list.data(), RED);
	EXPECT_EQ(r_polyc, 1);
	EXPECT_TRUE(shows(330, 10, red));
	EXPECT_TRUE(shows(630, 230, red));
	EXPECT_TRUE(shows(310, 10, black));
	EXPECT_TRUE(shows(330, 250, black));

	ogl_end_frame();
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}), (std::array<GLint, 4>{0, 0, 640, 480}));
	EXPECT_EQ(last_width, 640u);
	EXPECT_EQ(last_height, 480u);
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
	gr_set_default_canvas();
}

} // namespace
