// The display under a private X server: opening a 640 x 480 window,
// presenting frames, the full-screen toggle, screenshots of what was drawn,
// mode fallbacks, texture uploads into real GL, and (OpenGL ES build) the
// EGL and display-manager set-up with injected display sizes and failures.
#include "cargs.h"
#include "cgamecfg.h"
#include "config.h"
#include "console.h"
#include "display.h"
#include "errors.h"
#include "gl-screen.h"
#include "gr.h"
#include "hudmsg.h"
#include "ogl_init.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "physfsx.h"
#include "rle.h"
#include "vk-renderer.h"
#if defined(VK_USE_OGLES)
#include "bcm-test.h"
#else
#include "ogl_sync.h"
#endif // defined(VK_USE_OGLES)

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vks;

namespace
{

// The log lines written since the buffer was last emptied, oldest first.
std::vector<std::string> log_lines()
{
	std::vector<std::string> lines;
	for (const auto &l : con_buffer)
		if (l.line[0])
			lines.emplace_back(l.line.data());
	return lines;
}

bool logged(const std::vector<std::string> &lines, const std::string &text)
{
	return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Indices of the given lines in the log, -1 for a missing one.
[[maybe_unused]] std::vector<long> log_positions(const std::vector<std::string> &lines, const std::vector<std::string> &wanted)
{
	std::vector<long> at;
	for (const auto &w : wanted)
	{
		const auto it = std::find(lines.begin(), lines.end(), w);
		at.push_back(it == lines.end() ? -1 : it - lines.begin());
	}
	return at;
}

struct tga_image
{
	std::string header;
	unsigned w = 0, h = 0;
	std::string pixels; // blue, green, red; bottom row first
	// The colour at (x, y) from the top left of the screen, as r, g, b.
	std::array<int, 3> at(unsigned x, unsigned y) const
	{
		const std::size_t i = ((h - 1 - y) * static_cast<std::size_t>(w) + x) * 3;
		return {static_cast<uint8_t>(pixels[i + 2]), static_cast<uint8_t>(pixels[i + 1]), static_cast<uint8_t>(pixels[i])};
	}
};

tga_image read_tga(const std::string &path)
{
	tga_image t;
	const std::string data = vktest::read_file(path);
	if (data.size() < 18)
		return t;
	t.header = data.substr(0, 18);
	t.w = static_cast<uint8_t>(data[12]) | static_cast<uint8_t>(data[13]) << 8;
	t.h = static_cast<uint8_t>(data[14]) | static_cast<uint8_t>(data[15]) << 8;
	t.pixels = data.substr(18);
	return t;
}

// Colours may come back through a 16-bit surface: compare with a
// tolerance of a few steps.
::testing::AssertionResult near_colour(const std::array<int, 3> &got, const std::array<int, 3> &want)
{
	for (int i = 0; i < 3; ++i)
		if (std::abs(got[i] - want[i]) > 8)
			return ::testing::AssertionFailure() << "got (" << got[0] << ", " << got[1] << ", " << got[2] << "), want (" << want[0] << ", " << want[1] << ", " << want[2] << ")";
	return ::testing::AssertionSuccess();
}

// Fill a rectangle given from the top left of the screen.
void fill(int x, int y, int w, int h, float r, float g, float b)
{
	glEnable(GL_SCISSOR_TEST);
	glScissor(x, static_cast<int>(last_height) - y - h, w, h);
	glClearColor(r, g, b, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glDisable(GL_SCISSOR_TEST);
	glClearColor(0, 0, 0, 0);
}

// Draw a textured quad of the bound texture over the whole screen, the
// image's part of the texture (u, v) stretched to it.
void draw_texture(float u, float v)
{
	const GLfloat vertices[] = {0, 0, 1, 0, 1, 1, 0, 1};
	const GLfloat texcoords[] = {0, v, u, v, u, 0, 0, 0};
	glEnable(GL_TEXTURE_2D);
	glColor4f(1, 1, 1, 1);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisable(GL_TEXTURE_2D);
}

// A private X server, SDL video, PhysicsFS writing into a fresh directory
// and the display opened at 640 x 480, for the whole suite.
class Display : public testing::Test
{
      protected:
	static void SetUpTestSuite()
	{
		if (!s_screen.start())
			return;
		s_sdl = true;
		s_audio.emplace("SDL_AUDIODRIVER", "dummy");
		// The user's directory is both the write directory and on the
		// search path, as in the program.
		s_files.open(true);
		CGameArg.DbgGlReadPixelsOk = true;
		CGameArg.DbgVerbose = CON_DEBUG;
		CGameArg.OglSyncMethod = SYNC_GL_AUTO;
		CGameArg.OglSyncWait = 2;
		con_buffer = {};
		s_init = gr_init();
		s_init_again = gr_init();
		s_mode = gr_set_mode({640, 480});
		s_setup_log = log_lines();
#if defined(VK_USE_OGLES)
		s_setup_calls = bcm_test_calls();
#endif // defined(VK_USE_OGLES)
	}
	static void TearDownTestSuite()
	{
		s_screen.close();
		s_files.close();
		s_audio.reset();
		s_sdl = false;
	}
	void SetUp() override
	{
		if (!s_sdl)
			VKTEST_MISSING() << "no X server or SDL video: " << s_screen.error;
		// Screenshots on, whatever an earlier test switched off, and
		// numbered from 0000 whatever an earlier test saved.
		CGameArg.DbgGlReadPixelsOk = true;
		save_screen_shot_restart_numbers();
		// No message of an earlier test's screenshot of the same number
		// holds back this test's.
		HUD_clear_messages();
		// Each presented frame kept for the checks, as the screen opened,
		// whatever an earlier test chose.
		ogl_keep_presented_frames(true);
		gr_set_default_canvas();
	}
	static std::string shot(const std::string &name)
	{
		return s_files.dir() / (std::string("screenshots/") + name);
	}

	static inline vktest::gl_screen s_screen;
	static inline vktest::physfs_suite_dir s_files;
	static inline std::optional<vktest::scoped_env> s_audio;
	static inline bool s_sdl;
	static inline int s_init, s_init_again, s_mode;
	static inline std::vector<std::string> s_setup_log;
	static inline std::vector<std::string> s_setup_calls;
};

TEST_F(Display, OpensA640x480Window)
{
	EXPECT_EQ(s_init, 0);
	EXPECT_EQ(s_init_again, -1);
	EXPECT_EQ(s_mode, 0);
	ASSERT_TRUE(grd_curscreen);
	EXPECT_EQ(grd_curscreen->sc_mode, (screen_mode{640, 480}));
	EXPECT_EQ(grd_curscreen->sc_aspect, 0x10000);
	const auto &bm = grd_curscreen->sc_canvas.cv_bitmap;
	EXPECT_EQ(bm.bm_type, bm_mode::ogl);
	EXPECT_EQ(bm.bm_w, 640);
	EXPECT_EQ(bm.bm_h, 480);
	EXPECT_EQ(grd_curscreen->sc_canvas.cv_fade_level, GR_FADE_OFF);
	EXPECT_EQ(grd_curcanv, &grd_curscreen->sc_canvas);
	EXPECT_EQ(last_width, 640u);
	EXPECT_EQ(last_height, 480u);
	EXPECT_EQ(linedotscale, 1);
	EXPECT_EQ(gl_initialized, 1);
	EXPECT_EQ(gr_check_fullscreen(), 0);
	EXPECT_EQ(ogl_texbuf_size(), std::size_t{1024} * 512 * 4);
	const SDL_Surface *const s = SDL_GetVideoSurface();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->w, 640);
	EXPECT_EQ(s->h, 480);
	char title[64] = {};
	char *t = nullptr, *icon = nullptr;
	SDL_WM_GetCaption(&t, &icon);
	ASSERT_NE(t, nullptr);
	std::strncpy(title, t, sizeof(title) - 1);
#if VK_GAME == 1
	EXPECT_STREQ(icon, "Vornask");
#else
	EXPECT_STREQ(icon, "Vornask II");
#endif // VK_GAME == 1
	EXPECT_NE(std::string(title).find("Vornask"), std::string::npos);
	EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Display, ScreenshotShowsTheLastPresentedFrame)
{
	fill(0, 0, 640, 480, 0, 0, 0.5f);
	fill(0, 0, 320, 240, 1, 0, 0);
	fill(600, 440, 40, 40, 0, 1, 0);
	gr_flip();
	// The back buffer is cleared after the swap; the shot must still show
	// the frame that was presented.
	con_buffer = {};
	save_screen_shot(0);
	// The HUD message names the file written.
	const std::string hud = con_buffer[CON_LINES_MAX - 1].line.data();
	const auto quote = hud.find("'scrn");
	ASSERT_NE(quote, std::string::npos) << hud;
	EXPECT_EQ(con_buffer[CON_LINES_MAX - 1].priority, CON_HUD);
	const tga_image img = read_tga(shot(hud.substr(quote + 1, 12)));
	ASSERT_EQ(img.w, 640u);
	ASSERT_EQ(img.h, 480u);
	const uint8_t want_header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0xE0, 1, 24, 0};
	EXPECT_EQ(img.header, std::string(reinterpret_cast<const char *>(want_header), 18));
	ASSERT_EQ(img.pixels.size(), std::size_t{640} * 480 * 3);
	EXPECT_TRUE(near_colour(img.at(10, 10), {255, 0, 0}));
	EXPECT_TRUE(near_colour(img.at(319, 239), {255, 0, 0}));
	EXPECT_TRUE(near_colour(img.at(320, 240), {0, 0, 128}));
	EXPECT_TRUE(near_colour(img.at(639, 479), {0, 255, 0}));
	EXPECT_TRUE(near_colour(img.at(600, 10), {0, 0, 128}));
	// The screenshot left the back buffer cleared.
	EXPECT_TRUE(near_colour(vktest::read_pixel(10, 10), {0, 0, 0}));
}

// The program keeps no frames: a screenshot is read from the back buffer
// just before the swap that presents the next frame, and a frame nobody
// asked for is not read at all.
TEST_F(Display, UnkeptFramesAreReadOnlyForAScreenshotOfTheNextFrame)
{
	ogl_keep_presented_frames(false);
	fill(0, 0, 640, 480, 1, 0, 0);
	gr_flip();
	std::unique_ptr<uint8_t[]> pixels;
	unsigned w = 0, h = 0;
	EXPECT_FALSE(ogl_read_last_frame(pixels, w, h));
	// Two shots asked for before one frame: both show it.
	std::vector<std::string> names;
	for (int i = 0; i < 2; ++i)
	{
		con_buffer = {};
		save_screen_shot(0);
		const std::string hud = con_buffer[CON_LINES_MAX - 1].line.data();
		const auto quote = hud.find("'scrn");
		ASSERT_NE(quote, std::string::npos) << hud;
		names.push_back(hud.substr(quote + 1, 12));
		EXPECT_FALSE(vktest::file_exists(shot(names.back()))) << names.back() << " written before a frame was presented";
	}
	fill(0, 0, 640, 480, 0, 0, 1);
	fill(0, 0, 320, 240, 0, 1, 0);
	gr_flip();
	ogl_keep_presented_frames(true);
	EXPECT_NE(names[0], names[1]);
	const uint8_t want_header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0xE0, 1, 24, 0};
	for (const std::string &name : names)
	{
		const tga_image img = read_tga(shot(name));
		ASSERT_EQ(img.pixels.size(), std::size_t{640} * 480 * 3) << name;
		EXPECT_EQ(img.header, std::string(reinterpret_cast<const char *>(want_header), 18)) << name;
		EXPECT_TRUE(near_colour(img.at(10, 10), {0, 255, 0})) << name;
		EXPECT_TRUE(near_colour(img.at(319, 239), {0, 255, 0})) << name;
		EXPECT_TRUE(near_colour(img.at(320, 240), {0, 0, 255})) << name;
		EXPECT_TRUE(near_colour(img.at(639, 0), {0, 0, 255})) << name;
		EXPECT_FALSE(vktest::file_exists(shot(name + ".tmp"))) << name;
	}
	// Served once: the next frame writes nothing more.
	const std::string again = read_tga(shot(names[0])).pixels;
	fill(0, 0, 640, 480, 1, 1, 1);
	gr_flip();
	EXPECT_EQ(read_tga(shot(names[0])).pixels, again);
}

TEST_F(Display, ScreenshotNumbersSkipExistingFiles)
{
	PHYSFS_mkdir("screenshots");
	for (const char *n : {"scrn0000.tga", "scrn0001.tga", "scrn0002.tga", "scrn0003.tga", "scrn0004.tga"})
		PHYSFS_delete((std::string("screenshots/") + n).c_str());
	for (const char *n : {"scrn0000.tga", "scrn0001.tga", "scrn0002.tga"})
	{
		RAIIPHYSFS_File f(PHYSFS_openWrite((std::string("screenshots/") + n).c_str()));
		ASSERT_TRUE(f);
	}
	fill(0, 0, 640, 480, 1, 1, 1);
	gr_flip();
	save_screen_shot(1);
	EXPECT_TRUE(vktest::file_exists(shot("scrn0003.tga")));
	EXPECT_FALSE(vktest::file_exists(shot("scrn0004.tga")));
	EXPECT_EQ(vktest::read_file(shot("scrn0000.tga")), "");
	save_screen_shot(1);
	EXPECT_TRUE(vktest::file_exists(shot("scrn0004.tga")));
	EXPECT_TRUE(near_colour(read_tga(shot("scrn0004.tga")).at(5, 5), {255, 255, 255}));
	EXPECT_FALSE(vktest::file_exists(shot("scrn0004.tga.tmp")));
}

TEST_F(Display, ScreenshotsOffOnlySayWhy)
{
	const auto files = []
	{
		PHYSFSX_uncounted_list list(PHYSFS_enumerateFiles("screenshots"));
		std::size_t n = 0;
		for (char **p = list.get(); p && *p; ++p)
			++n;
		return n;
	};
	const std::size_t before = files();
	CGameArg.DbgGlReadPixelsOk = false;
	con_buffer = {};
	save_screen_shot(0);
	CGameArg.DbgGlReadPixelsOk = true;
	EXPECT_STREQ(con_buffer[CON_LINES_MAX - 1].line.data(), "glReadPixels not supported on your configuration");
	EXPECT_EQ(files(), before);
}

TEST_F(Display, FullScreenToggleKeepsTheModeAndPresents)
{
#if defined(__SANITIZE_ADDRESS__)
	// The leak checker's thread tracer crashes at exit once llvmpipe has
	// switched to full screen; the other builds run this test.
	GTEST_SKIP() << "not under the address sanitizer";
#endif // defined(__SANITIZE_ADDRESS__)
	con_buffer = {};
	gr_toggle_fullscreen();
	EXPECT_EQ(gr_check_fullscreen(), 1);
	EXPECT_FALSE(CGameCfg.WindowMode);
	EXPECT_EQ(Game_screen_mode, (screen_mode{640, 480}));
	fill(0, 0, 640, 480, 0, 1, 0);
	gr_flip();
	save_screen_shot(1);
	gr_toggle_fullscreen();
	EXPECT_EQ(gr_check_fullscreen(), 0);
	EXPECT_TRUE(CGameCfg.WindowMode);
	fill(0, 0, 640, 480, 1, 0, 1);
	gr_flip();
	const vktest::presented_frame f = vktest::last_frame();
	ASSERT_EQ(f.w, 640u) << "no frame presented";
	EXPECT_TRUE(near_colour(f.at(0, f.h - 1), {255, 0, 255}));
	EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
#if defined(VK_USE_OGLES)
	// The element moved; EGL and the display stayed.
	const auto lines = log_lines();
	EXPECT_TRUE(logged(lines, "RPi: updating display manager element"));
	EXPECT_FALSE(logged(lines, "RPi: creating display manager element"));
	EXPECT_TRUE(logged(lines, "RPi: display resolution 1280x1024, game resolution: 640x480 (fullscreen)"));
#endif // defined(VK_USE_OGLES)
}

TEST_F(Display, RefusedModeFallsBackTo640x480)
{
	// A full-screen mode larger than the X screen is refused.
	sdl_video_flags |= OGL_SDL_FULLSCREEN;
	con_buffer = {};
	Game_screen_mode = {4096, 4096};
	EXPECT_EQ(gr_set_mode({4096, 4096}), 0);
	sdl_video_flags &= ~OGL_SDL_FULLSCREEN;
	EXPECT_TRUE(logged(log_lines(), "Cannot set 4096x4096. Fallback to 640x480"));
	EXPECT_EQ(Game_screen_mode, (screen_mode{640, 480}));
	EXPECT_EQ(grd_curscreen->sc_mode, (screen_mode{640, 480}));
	EXPECT_EQ(gr_set_mode({640, 480}), 0);
}

TEST_F(Display, ModeChangeResizesCanvasViewportAndBuffers)
{
	EXPECT_EQ(gr_set_mode({1280, 960}), 0);
	EXPECT_EQ(grd_curscreen->sc_canvas.cv_bitmap.bm_w, 1280);
	EXPECT_EQ(last_width, 1280u);
	EXPECT_EQ(last_height, 960u);
	EXPECT_EQ(linedotscale, 2);
	EXPECT_EQ(ogl_texbuf_size(), std::size_t{2048} * 1024 * 4);
	GLint viewport[4];
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[2], 1280);
	EXPECT_EQ(viewport[3], 960);
	EXPECT_EQ(gr_set_mode({640, 480}), 0);
	EXPECT_EQ(last_width, 640u);
}

// A palette where entry c is (c / 4, 0, 63 - c / 4).
palette_array_t test_palette()
{
	palette_array_t p{};
	for (unsigned c = 0; c < 256; ++c)
		p[c] = {static_cast<uint8_t>(c / 4), 0, static_cast<uint8_t>(63 - c / 4)};
	return p;
}

// Texture tests draw with their own palette and filter settings.
struct texture_settings
{
	palette_array_t palette = gr_palette;
	int texfilt = CGameCfg.TexFilt;
	bool query = CGameArg.DbgGlGetTexLevelParamOk;
	texture_settings() { gr_palette = test_palette(); }
	~texture_settings()
	{
		gr_palette = palette;
		CGameCfg.TexFilt = texfilt;
		CGameArg.DbgGlGetTexLevelParamOk = query;
	}
};

grs_bitmap_ptr square(uint16_t w, uint16_t h, uint8_t c)
{
	auto bm = gr_create_bitmap(w, h);
	std::memset(bm->bm_mdata, c, static_cast<std::size_t>(w) * h);
	return bm;
}

GLint bound_param(GLenum p)
{
	GLint v = 0;
	glGetTexParameteriv(GL_TEXTURE_2D, p, &v);
	return v;
}

TEST_F(Display, SizesFilteringAndAccounting)
{
	const texture_settings settings;
	CGameArg.DbgGlGetTexLevelParamOk = false;
	CGameCfg.TexFilt = 1;
	auto small = square(128, 128, 3);
	ogl_bindbmtex(*small, false);
	ASSERT_NE(small->gltexture, nullptr);
	EXPECT_EQ(small->gltexture->tw, 128);
	EXPECT_EQ(bound_param(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
	EXPECT_EQ(small->gltexture->bytes, 128 * 128 * 2);
#if defined(VK_USE_OGL)
	GLint uploaded = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &uploaded);
	EXPECT_EQ(uploaded, 512);
#endif // defined(VK_USE_OGL)
	auto wide = square(512, 64, 3);
	ogl_bindbmtex(*wide, false);
	EXPECT_EQ(bound_param(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
	EXPECT_EQ(wide->gltexture->bytes, 512 * 64 * 2);
	CGameCfg.TexFilt = 0;
	auto odd = square(40, 30, 3);
	ogl_bindbmtex(*odd, false);
	const ogl_texture &t = *odd->gltexture;
	EXPECT_EQ(t.tw, 64);
	EXPECT_EQ(t.th, 32);
	EXPECT_FLOAT_EQ(t.u, 0.625f);
	EXPECT_FLOAT_EQ(t.v, 0.9375f);
	EXPECT_EQ(t.format, static_cast<GLenum>(GL_RGB));
	EXPECT_EQ(t.numrend, 1u);
	EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Display, TooBigTextureIsFatal)
{
	const texture_settings settings;
	auto big = square(1100, 16, 3);
	error_init([](const char *text)
	           { std::fputs(text, stderr); });
	EXPECT_DEATH(ogl_bindbmtex(*big, false), "Texture is too big: 1100x16");
}

TEST_F(Display, SubBitmapsShareTheirRootsTextureAcrossAModeChange)
{
	const texture_settings settings;
	auto root = square(64, 64, 5);
	auto a = gr_create_sub_bitmap(*root, 0, 0, 32, 32);
	auto b = gr_create_sub_bitmap(*root, 32, 32, 32, 32);
	const int before = r_texcount;
	ogl_bindbmtex(*a, false);
	ogl_bindbmtex(*b, false);
	EXPECT_EQ(r_texcount, before + 1);
	ogl_texture *const t = ogl_bitmap_texture(*a);
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(ogl_bitmap_texture(*b), t);
	EXPECT_EQ(root->gltexture, t);
	EXPECT_EQ(t->numrend, 2u);
	// A mode change drops the GL texture but keeps the record; the next
	// bind uploads into the same record.
	EXPECT_EQ(gr_set_mode({640, 480}), 0);
	EXPECT_EQ(t->handle, 0u);
	EXPECT_EQ(t->w, 64);
	ogl_bindbmtex(*b, false);
	EXPECT_EQ(root->gltexture, t);
	EXPECT_NE(t->handle, 0u);
	// Freeing the root returns the record and its GL texture.
	const int live = r_texcount;
	root.reset();
	EXPECT_EQ(t->w, 0);
	EXPECT_EQ(t->handle, 0u);
	EXPECT_EQ(r_texcount, live - 1);
}

TEST_F(Display, RleTransparentBitmapDrawsItsColoursOverTheBackground)
{
	const texture_settings settings;
	// 8 x 8: the left half colour 200, the right half transparent, with a
	// colour-100 pixel at (6, 1); compressed before upload.
	grs_main_bitmap bm;
	gr_init_bitmap_alloc(bm, bm_mode::linear, 0, 0, 8, 8, 8);
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
			bm.bm_mdata[y * 8 + x] = x < 4 ? 200 : 255;
	bm.bm_mdata[1 * 8 + 6] = 100;
	bm.add_flags(BM_FLAG_TRANSPARENT);
	ASSERT_EQ(gr_bitmap_rle_compress(bm), 1);
	CGameCfg.TexFilt = 0;
	fill(0, 0, 640, 480, 0, 1, 0);
	ogl_bindbmtex(bm, true);
	ASSERT_NE(bm.gltexture, nullptr);
	EXPECT_EQ(bm.gltexture->format, static_cast<GLenum>(GL_RGBA));
	draw_texture(bm.gltexture->u, bm.gltexture->v);
	// Screen pixels of texel (x, y): an 80 x 60 block each.
	EXPECT_TRUE(near_colour(vktest::read_pixel(40, 30), {200, 0, 52}));
	EXPECT_TRUE(near_colour(vktest::read_pixel(40 + 80 * 3, 30 + 60 * 7), {200, 0, 52}));
	EXPECT_TRUE(near_colour(vktest::read_pixel(40 + 80 * 5, 30), {0, 255, 0}));
	EXPECT_TRUE(near_colour(vktest::read_pixel(40 + 80 * 6, 30 + 60), {100, 0, 152}));
	glClear(GL_COLOR_BUFFER_BIT);
}

#if defined(VK_USE_OGLES)

TEST_F(Display, EglAndDisplayManagerSetUpInOrder)
{
	const auto &lines = s_setup_log;
	const std::vector<std::string> steps = {
	    "RPi: opening display: 0",
	    "RPi: creating display manager element",
	    "EGL: config chosen",
	    "EGL: Created window surface",
	    "EGL: Created context",
	    "EGL: made context current",
	};
	const auto at = log_positions(lines, steps);
	for (std::size_t i = 0; i < steps.size(); ++i)
	{
		EXPECT_GE(at[i], 0) << steps[i];
		if (i)
		{
			EXPECT_GT(at[i], at[i - 1]) << steps[i];
		}
	}
	bool initialized = false;
	for (const auto &l : lines)
		initialized |= l.rfind("EGL: Initialized, version: major ", 0) == 0;
	EXPECT_TRUE(initialized);
	EXPECT_TRUE(logged(lines, "RPi: display resolution 1280x1024, game resolution: 640x480 (windowed)"));
	const auto &calls = s_setup_calls;
	ASSERT_GE(calls.size(), 5u);
	EXPECT_EQ(calls[0], "bcm_host_init");
	const auto add = std::find_if(calls.begin(), calls.end(), [](const std::string &c)
	                              { return c.rfind("vc_dispmanx_element_add", 0) == 0; });
	ASSERT_NE(add, calls.end());
	EXPECT_EQ(*add, "vc_dispmanx_element_add layer=0 dest=0,0,640,480 src=0,0,41943040,31457280 alpha=1,4294967295");
	EXPECT_EQ(*(add + 1), "vc_dispmanx_update_submit_sync");
}

TEST_F(Display, ModeLargerThanTheDisplayShrinksOnlyTheElement)
{
	bcm_test_controls().inject_display_size = true;
	bcm_test_controls().display_width = 1280;
	bcm_test_controls().display_height = 720;
	bcm_test_calls().clear();
	con_buffer = {};
	EXPECT_EQ(gr_set_mode({1920, 1080}), 0);
	const auto lines = log_lines();
	EXPECT_TRUE(logged(lines, "RPi: Requested width 1920 exceeds display width 1280, scaling down!"));
	EXPECT_TRUE(logged(lines, "RPi: Requested height 1080 exceeds display height 720, scaling down!"));
	EXPECT_TRUE(logged(lines, "RPi: display resolution 1280x720, game resolution: 1280x720 (windowed)"));
	EXPECT_EQ(grd_curscreen->sc_canvas.cv_bitmap.bm_w, 1920);
	EXPECT_EQ(last_width, 1920u);
	EXPECT_EQ(last_height, 1080u);
	const auto &calls = bcm_test_calls();
	EXPECT_NE(std::find(calls.begin(), calls.end(), "vc_dispmanx_element_change_attributes flags=12 layer=0 dest=0,0,1280,720 src=0,0,83886080,47185920"), calls.end());
	bcm_test_reset();
	EXPECT_EQ(gr_set_mode({640, 480}), 0);
}

TEST(DisplayStart, NoWindowSurfaceEndsTheProgram)
{
	// The X server is the parent's: a child that ends through UserError
	// leaves nothing running behind. SDL is started in the child.
	vktest::gl_screen screen;
	if (!screen.start())
		VKTEST_MISSING() << "no X server or SDL video: " << screen.error;
	SDL_Quit();
	EXPECT_EXIT(
	    {
		    CGameArg.DbgBpp = 32;
		    CGameArg.SysWindow = true;
		    CGameArg.DbgVerbose = CON_DEBUG;
		    SDL_Init(SDL_INIT_VIDEO);
		    bcm_test_reset();
		    bcm_test_controls().fail_element_add = true;
		    // A fresh start even when the display suite ran in this process.
		    gr_installed = 0;
		    gr_init();
		    gr_set_mode({640, 480});
		    std::fputs("set-up reported success\n", stderr);
		    std::exit(0);
	    },
	    testing::ExitedWithCode(1), "");
	screen.close();
}

#else

TEST_F(Display, DesktopSyncUsesFencesOnAModernDriver)
{
	// Mesa reports a version above 3.1, so the automatic method sleeps on
	// fences; after a swap one is pending.
	EXPECT_TRUE(ogl_have_ARB_sync);
	EXPECT_EQ(sync_helper.method, SYNC_GL_FENCE_SLEEP);
	EXPECT_TRUE(logged(s_setup_log, "GL_ARB_sync available"));
	EXPECT_TRUE(logged(s_setup_log, "using GL_ARB_sync for synchronization with interval 2ms"));
	gr_flip();
	EXPECT_TRUE(sync_helper.fence);
	gr_flip();
	EXPECT_TRUE(sync_helper.fence);
}

#endif // defined(VK_USE_OGLES)

} // namespace

TEST(DisplayStart, ClosedDisplayOpensAgain)
{
	vktest::gl_screen screen;
	if (!screen.start())
		VKTEST_MISSING() << "no X server or SDL video: " << screen.error;
	SDL_Quit();
	// In a child of its own, so that the shared display of the suite
	// above is neither used nor closed.
	EXPECT_EXIT(
	    {
		    CGameArg.DbgBpp = 32;
		    CGameArg.SysWindow = true;
		    SDL_Init(SDL_INIT_VIDEO);
#if defined(VK_USE_OGLES)
		    bcm_test_reset();
#endif // defined(VK_USE_OGLES)
		    gr_installed = 0;
		    bool ok = gr_init() == 0 && gr_set_mode({640, 480}) == 0;
		    gr_close();
		    // Nothing reads or draws on the context that went with it.
		    ok = ok && !gl_initialized && last_width == 0xFFFFFFFFu;
		    ok = ok && !grd_curscreen && gr_init() == 0 && grd_curscreen && gr_set_mode({320, 200}) == 0 &&
		         grd_curscreen->get_screen_width() == 320 && gl_initialized && last_width == 320;
		    gr_close();
		    std::exit(ok ? 0 : 3);
	    },
	    testing::ExitedWithCode(0), "");
	screen.close();
}
