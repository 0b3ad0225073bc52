// The cost of a frame of the main menu on the sample data (one step of the
// event loop: input, the windows' drawing and presenting the frame) with
// screenshots allowed, as the program starts, and with them refused
// (-gl_readpixels_ok 0), against a bare loop that only clears and
// presents, in the same run on the same 640 x 480 window (screen.h), with
// the frame pacing on a clock that never waits. Allowing screenshots must
// cost a frame nothing: compare BM_FrameMainMenu/frame_reading:1 with
// /frame_reading:0; what the menu's drawing costs over the bare loop is
// BM_FrameMainMenu against BM_FrameClearAndSwap. BM_FrameMenuBaseline
// draws what the menu's pixels need in the fewest GL calls: its picture
// as one opaque textured quad and the glyphs of its items in one draw
// through the font's atlas, then presents; the menu frame is measured
// against it.
#include "screen.h"

#include "cargs.h"
#include "event.h"
#include "gamefont.h"
#include "menu.h"
#include "newmenu.h"
#include "ogl-draw.h"
#include "ogl_init.h"
#include "pcx.h"
#include "player.h"
#include "process.h"
#include "text.h"
#include "timer.h"
#include "vk-renderer.h"
#include "vkgen.h"
#include "window.h"

#include <benchmark/benchmark.h>
#if defined(VK_USE_OGLES)
#include <EGL/egl.h>
#endif // defined(VK_USE_OGLES)

#include <physfs.h>

#include <cstdint>
#include <vector>

namespace
{

// Ticks that move only when the frame pacing waits.
uint32_t fake_now;
const vkc::timer_ticks_source instant_clock{[]
                                            { return fake_now; },
                                            [](uint32_t ms)
                                            { fake_now += ms; }};

// As the program starts: screenshots allowed, and the frame pacing on the
// clock above.
void program_start()
{
	CGameArg.DbgGlReadPixelsOk = true;
	vkc::timer_set_ticks_source(&instant_clock);
}

// The window, opened once for the program.
class screen
{
      public:
	static const vkbench::screen_window &get()
	{
		static screen s;
		return s.m_window;
	}

      private:
	screen() = default;
	~screen() { vkc::timer_set_ticks_source(nullptr); }
	vkbench::screen_window m_window{program_start};
};

bool open_screen(benchmark::State &state)
{
	return screen::get().usable(state);
}

// The bare loop: a clear, and the window system's own swap without
// anything the engine does around it.
void BM_FrameClearAndSwap(benchmark::State &state)
{
	if (!open_screen(state))
		return;
#if defined(VK_USE_OGLES)
	const EGLDisplay display = eglGetCurrentDisplay();
	const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
#endif // defined(VK_USE_OGLES)
	for (auto _ : state)
	{
		glClear(GL_COLOR_BUFFER_BIT);
#if defined(VK_USE_OGLES)
		eglSwapBuffers(display, surface);
#else
		SDL_GL_SwapBuffers();
#endif // defined(VK_USE_OGLES)
	}
	glFinish();
}
BENCHMARK(BM_FrameClearAndSwap);

void BM_FrameMainMenu(benchmark::State &state)
{
	if (!open_screen(state))
		return;
	// The sample data gives the menu its texts, fonts, palette and picture;
	// a pilot is chosen, so that the menu does not ask for one.
	const vktest::temp_dir data;
	vkgen::sample_write(data.path(), vkgen::game::vk2);
	PHYSFS_mount((data / vkgen::main_hog_name(vkgen::game::vk2)).c_str(), nullptr, 1);
	load_text();
	vks::gamefont_init();
	vks::Players[vks::Player_num].callsign = {'b', 'e', 'n', 'c', 'h'};
	vks::DoMenu();
	CGameArg.DbgGlReadPixelsOk = state.range(0) != 0;
	for (auto _ : state)
		vkc::event_process();
	glFinish();
	CGameArg.DbgGlReadPixelsOk = true;
	while (vkc::window *const w = vkc::window_get_front())
		vkc::window_close(w);
	vks::gamefont_close();
	PHYSFS_unmount((data / vkgen::main_hog_name(vkgen::game::vk2)).c_str());
}
BENCHMARK(BM_FrameMainMenu)->ArgName("frame_reading")->Arg(1)->Arg(0);

// The glyph quads of a string, as triangles: positions, colours and
// texture coordinates in the 0..1 box of the 2D drawing.
struct glyph_arrays
{
	const vkc::grs_font *font;
	std::vector<GLfloat> vertices, colours, texcoords;
};

void add_glyph(void *context, const vkc::text_draw_op &op)
{
	glyph_arrays &a = *static_cast<glyph_arrays *>(context);
	if (op.glyph < 0)
		return;
	vkc::grs_bitmap &bm = a.font->ft_bitmaps[op.glyph];
	const auto tc = vkc::ogl_bitmap_texcoords(bm);
	const float x0 = static_cast<float>(op.x) / 640, x1 = static_cast<float>(op.x + op.w) / 640;
	const float y0 = 1 - static_cast<float>(op.y) / 480, y1 = 1 - static_cast<float>(op.y + op.h) / 480;
	const std::array<GLfloat, 8> v{x0, y0, x1, y0, x1, y1, x0, y1}, t{tc[0], tc[1], tc[2], tc[1], tc[2], tc[3], tc[0], tc[3]};
	for (const unsigned k : {0u, 1u, 2u, 0u, 2u, 3u})
	{
		a.vertices.insert(a.vertices.end(), {v[2 * k], v[2 * k + 1]});
		a.texcoords.insert(a.texcoords.end(), {t[2 * k], t[2 * k + 1]});
		a.colours.insert(a.colours.end(), {1, 1, 1, 1});
	}
}

void BM_FrameMenuBaseline(benchmark::State &state)
{
	if (!open_screen(state))
		return;
	const vktest::temp_dir data;
	vkgen::sample_write(data.path(), vkgen::game::vk2);
	PHYSFS_mount((data / vkgen::main_hog_name(vkgen::game::vk2)).c_str(), nullptr, 1);
	load_text();
	vks::gamefont_init();
	vks::Players[vks::Player_num].callsign = {'b', 'e', 'n', 'c', 'h'};
	vks::DoMenu();
	// One frame lays the menu out and loads its fonts' textures.
	vkc::event_process();
	vkc::window *const front = vkc::window_get_front();
	vks::newmenu *const menu = front ? static_cast<vks::newmenu *>(front->data) : nullptr;
	vkc::grs_bitmap picture{};
	vkc::palette_array_t palette;
	if (!menu || !menu->filename || vks::pcx_read_bitmap(menu->filename, picture, palette) != vks::PCX_ERROR_NONE)
	{
		state.SkipWithError("the main menu or its picture is missing");
		return;
	}
	vkc::ogl_loadbmtexture_f(picture, 0, false, false);
	const vkc::ogl_texture &picture_texture = *picture.gltexture;
	const GLfloat picture_vertices[] = {0, 1, 1, 1, 1, 0, 0, 0};
	const GLfloat picture_texcoords[] = {0, 0, picture_texture.u, 0, picture_texture.u, picture_texture.v, 0, picture_texture.v};
	// The items' texts where the menu puts them, in its font.
	glyph_arrays glyphs{vkc::grd_curcanv->cv_font ? vkc::grd_curcanv->cv_font : vkc::Gamefonts[0].get(), {}, {}, {}};
	for (const vks::newmenu_item &item : menu->item_range())
		if (item.text)
			vkc::ogl_string_layout(*glyphs.font, menu->x + item.x, menu->y + item.y, item.text, 640, 255, add_glyph, &glyphs);
	const vkc::ogl_texture &atlas = *glyphs.font->ft_parent_bitmap.gltexture;
	state.counters["glyphs"] = static_cast<double>(glyphs.vertices.size() / 12);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4f(1, 1, 1, 1);
	for (auto _ : state)
	{
		glDisable(GL_BLEND);
		glBindTexture(GL_TEXTURE_2D, picture_texture.handle);
		glVertexPointer(2, GL_FLOAT, 0, picture_vertices);
		glTexCoordPointer(2, GL_FLOAT, 0, picture_texcoords);
		glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
		glEnable(GL_BLEND);
		glBindTexture(GL_TEXTURE_2D, atlas.handle);
		glEnableClientState(GL_COLOR_ARRAY);
		glVertexPointer(2, GL_FLOAT, 0, glyphs.vertices.data());
		glColorPointer(4, GL_FLOAT, 0, glyphs.colours.data());
		glTexCoordPointer(2, GL_FLOAT, 0, glyphs.texcoords.data());
		glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(glyphs.vertices.size() / 2));
		glDisableClientState(GL_COLOR_ARRAY);
		vkc::gr_flip();
	}
	glFinish();
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	vkc::ogl_texture_2d_disable();
	vkc::GL_TEXTURE_2D_enabled = -1;
	vkc::ogl_freebmtexture(picture);
	while (vkc::window *const w = vkc::window_get_front())
		vkc::window_close(w);
	vks::gamefont_close();
	PHYSFS_unmount((data / vkgen::main_hog_name(vkgen::game::vk2)).c_str());
}
BENCHMARK(BM_FrameMenuBaseline);

} // namespace
