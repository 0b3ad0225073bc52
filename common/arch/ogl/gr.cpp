/*
 * The display every game shares: its state, the steps of start-up and
 * mode setting that each game's gr_init and gr_set_mode run in order, the
 * full-screen toggle, the mode list, presenting frames and reading them
 * back for screenshots, and teardown. What differs between the renderers
 * is behind ogl-backend.h.
 */
#include "cargs.h"
#include "cgamecfg.h"
#include "console.h"
#include "errors.h"
#include "gr-font.h"
#include "ogl-backend.h"
#include "ogl-draw.h"
#include "ogl_init.h"
#include "palette.h"
#include "physfsx.h"
#include "physfsx-atomic.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vkc
{

screen_mode Game_screen_mode{640, 480};

uint32_t sdl_video_flags = ogl_desktop_gl ? SDL_OPENGL : 0;
int sdl_no_modeswitch;
int gr_installed;
int gl_initialized;
unsigned last_width = 0xFFFFFFFFu, last_height = 0xFFFFFFFFu;
int linedotscale = 1;
float ogl_maxanisotropy = 1.0f;

namespace
{

std::unique_ptr<uint8_t[]> texbuf;
std::size_t texbuf_size;

// A frame read back from the screen.
struct frame_pixels
{
	std::unique_ptr<uint8_t[]> bgr;
	unsigned w, h;
};

// Who waits for the next presented frame.
std::vector<ogl_frame_reader> frame_readers;
// Whether every presented frame is kept, and the last one kept.
bool keep_frames;
frame_pixels kept_frame;
// The RGBA rows of the last read, kept between reads of equal size.
std::vector<uint8_t> read_rgba;

void ogl_forget_frames()
{
	frame_readers.clear();
	kept_frame = {};
	read_rgba = {};
}

// Whether the back buffer may be read: a mode is set and reading pixels
// is not turned off.
bool ogl_frame_readable()
{
	return gl_initialized && CGameArg.DbgGlReadPixelsOk && last_width != 0xFFFFFFFFu;
}

// Read the back buffer (the frame about to be presented) into f.
void ogl_read_back_buffer(frame_pixels &f)
{
	const unsigned w = last_width, h = last_height;
	const std::size_t n = static_cast<std::size_t>(w) * h;
	read_rgba.resize(n * 4);
	ogl_backend_select_read_buffer();
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, read_rgba.data());
	if (!f.bgr || f.w != w || f.h != h)
		f.bgr = std::make_unique<uint8_t[]>(n * 3);
	f.w = w;
	f.h = h;
	const uint8_t *src = read_rgba.data();
	uint8_t *dst = f.bgr.get();
	for (std::size_t i = 0; i < n; ++i, src += 4, dst += 3)
	{
		dst[0] = src[2];
		dst[1] = src[1];
		dst[2] = src[0];
	}
}

// Serve the readers of the frame about to be presented.
void ogl_serve_frame_readers()
{
	if ((!keep_frames && frame_readers.empty()) || !ogl_frame_readable())
		return;
	frame_pixels read{};
	frame_pixels &f = keep_frames ? kept_frame : read;
	ogl_read_back_buffer(f);
	// A reader may ask for the next frame again.
	std::vector<ogl_frame_reader> readers;
	readers.swap(frame_readers);
	for (const auto &r : readers)
		r(f.bgr.get(), f.w, f.h);
}

void put_le16(uint8_t *p, unsigned v)
{
	p[0] = static_cast<uint8_t>(v);
	p[1] = static_cast<uint8_t>(v >> 8);
}

// Write the TGA file of a screenshot of the screen's size: the frame's
// pixels when the frame has that size, else black.
void ogl_write_tga(const std::string &name, const uint8_t *bgr, unsigned fw, unsigned fh)
{
	const unsigned w = grd_curscreen ? grd_curscreen->get_screen_width() : 0;
	const unsigned h = grd_curscreen ? grd_curscreen->get_screen_height() : 0;
	const std::size_t bytes = static_cast<std::size_t>(w) * h * 3;
	std::unique_ptr<uint8_t[]> black;
	if (!bgr || fw != w || fh != h)
	{
		black = std::make_unique<uint8_t[]>(bytes);
		bgr = black.get();
	}
	std::array<uint8_t, 18> header{};
	header[2] = 2;
	put_le16(&header[12], w);
	put_le16(&header[14], h);
	header[16] = 24;
	// Written whole or not at all.
	PHYSFSX_atomic_file f(name.c_str());
	f.write(header.data(), header.size());
	f.write(bgr, bytes);
	if (f.commit() != PHYSFSX_write_result::ok)
		con_printf(CON_URGENT, "Could not create TGA file to dump screenshot!");
}

void ogl_set_2d_projection()
{
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	ogl_backend_ortho();
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
}

void ogl_set_default_blending()
{
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Step 1 of gr_set_mode and of the full-screen toggle: a mode SDL refuses
// becomes 640 x 480, and so does Game_screen_mode.
void gr_check_mode(screen_mode &mode)
{
	if (!SDL_VideoModeOK(mode.width, mode.height, CGameArg.DbgBpp, sdl_video_flags))
	{
		con_printf(CON_URGENT, "Cannot set %ix%i. Fallback to 640x480", mode.width, mode.height);
		Game_screen_mode = {640, 480};
		mode = Game_screen_mode;
	}
}

} // namespace

unsigned pow2ize(unsigned n)
{
	if (!n)
		return 2;
	unsigned i = (n - 1) | 1;
	i |= i >> 8;
	i |= i >> 4;
	i |= i >> 2;
	i |= i >> 1;
	return i + 1;
}

int ogl_linedotscale(unsigned w, unsigned h)
{
	return std::max(1, static_cast<int>(std::min(w / 640, h / 480)));
}

int32_t gr_mode_aspect(unsigned w, unsigned h, int aspectx, int aspecty)
{
	return fixdiv(static_cast<fix>(w * aspectx), static_cast<fix>(h * aspecty));
}

void ogl_init_pixel_buffers(unsigned w, unsigned h)
{
	const std::size_t tw = std::max(pow2ize(w), 1024u);
	const std::size_t th = std::max(pow2ize(h), 256u);
	texbuf_size = tw * th * 4;
	texbuf = std::make_unique<uint8_t[]>(texbuf_size);
}

void ogl_close_pixel_buffers()
{
	texbuf.reset();
	texbuf_size = 0;
}

uint8_t *ogl_texbuf()
{
	return texbuf.get();
}

std::size_t ogl_texbuf_size()
{
	return texbuf_size;
}

int gr_check_fullscreen()
{
	return (sdl_video_flags & OGL_SDL_FULLSCREEN) ? 1 : 0;
}

int gr_filter_modes(const screen_mode *list, std::size_t n, gr_mode_list_t &modes)
{
	int count = 0;
	for (std::size_t i = 0; i < n && count < static_cast<int>(modes.size()); ++i)
	{
		const auto &m = list[i];
		if (m.width < 320 || m.width > 65520 || m.height < 200 || m.height > 65520)
			continue;
		modes[count++] = m;
	}
	return count;
}

int gr_list_modes(gr_mode_list_t &modes)
{
	if (sdl_no_modeswitch)
		return 0;
	SDL_Rect **const list = SDL_ListModes(nullptr, ogl_backend_list_modes_flags());
	if (!list || list == reinterpret_cast<SDL_Rect **>(-1))
		return 0;
	std::vector<screen_mode> sizes;
	for (SDL_Rect **r = list; *r; ++r)
		sizes.push_back({(*r)->w, (*r)->h});
	return gr_filter_modes(sizes.data(), sizes.size(), modes);
}

void gr_init_platform(bool windowed)
{
	ogl_backend_init_platform();
	if (!windowed)
		sdl_video_flags |= OGL_SDL_FULLSCREEN;
	if (CGameArg.SysNoBorders)
		sdl_video_flags |= OGL_SDL_NOFRAME;
}

void gr_set_gl_attributes(bool multisample)
{
	ogl_backend_set_attributes(multisample);
	ogl_smash_texture_list_internal();
	gr_remap_color_fonts();
}

void gr_init_screen()
{
	ogl_init_texture_list_internal();
	grd_curscreen = std::make_unique<grs_screen>();
	auto &canvas = grd_curscreen->sc_canvas;
	canvas.cv_fade_level = GR_FADE_OFF;
	canvas.cv_font = nullptr;
	canvas.cv_font_fg_color = 0;
	canvas.cv_font_bg_color = 0;
	gr_set_current_canvas(canvas);
	ogl_init_pixel_buffers(256, 128);
	gr_installed = 1;
}

bool gr_set_mode_screen(screen_mode &mode, int aspectx, int aspecty)
{
	if (!sdl_no_modeswitch)
		gr_check_mode(mode);
	const unsigned w = mode.width, h = mode.height;
	auto &canvas = grd_curscreen->sc_canvas;
	void *const pixels = std::realloc(canvas.cv_bitmap.bm_mdata, std::max<std::size_t>(static_cast<std::size_t>(w) * h, 1));
	if (!pixels)
		return false;
	// The block now belongs to the new canvas set-up below.
	canvas.cv_bitmap.bm_data = nullptr;
	grd_curscreen->sc_mode = mode;
	grd_curscreen->sc_aspect = gr_mode_aspect(w, h, aspectx, aspecty);
	gr_init_canvas(canvas, static_cast<uint8_t *>(pixels), bm_mode::ogl, mode.width, mode.height);
	gr_set_default_canvas();
	if (gl_initialized)
		ogl_smash_texture_list_internal();
	return true;
}

void gr_set_window_caption(const char *title, const char *icon_title, const char *icon_file)
{
	SDL_WM_SetCaption(title, icon_title);
	if (SDL_RWops *const rw = SDL_RWFromFile(icon_file, "rb"))
		if (SDL_Surface *const icon = SDL_LoadBMP_RW(rw, 1))
		{
			SDL_WM_SetIcon(icon, nullptr);
			SDL_FreeSurface(icon);
		}
}

int gr_set_mode_display(unsigned w, unsigned h)
{
	if (!ogl_backend_open(w, h))
		return -1;
	// The mode set may have made a new context, whose texturing is off.
	GL_TEXTURE_2D_enabled = -1;
	linedotscale = ogl_linedotscale(w, h);
	const bool first = !gl_initialized;
	gl_initialized = 1;
	if (first)
		ogl_check_entry_points();
	ogl_backend_context_ready();
	if (w != last_width || h != last_height)
	{
		last_width = w;
		last_height = h;
		glViewport(0, grd_curscreen->sc_canvas.cv_bitmap.bm_h - h, w, h);
	}
	glClearColor(0, 0, 0, 0);
	ogl_set_2d_projection();
	ogl_set_default_blending();
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	gr_palette_step_up(0, 0, 0);
	ogl_init_pixel_buffers(w, h);
	return 0;
}

void gr_toggle_fullscreen()
{
	sdl_video_flags ^= OGL_SDL_FULLSCREEN;
	if (gl_initialized)
	{
		if (!sdl_no_modeswitch)
		{
			gr_check_mode(Game_screen_mode);
			if (!SDL_SetVideoMode(Game_screen_mode.width, Game_screen_mode.height, CGameArg.DbgBpp, sdl_video_flags))
				Error("common/arch/ogl/gr", __LINE__, __func__, "Could not set %dx%dx%d opengl video mode: %s\n", Game_screen_mode.width, Game_screen_mode.height, CGameArg.DbgBpp, SDL_GetError());
		}
		ogl_backend_toggle(Game_screen_mode.width, Game_screen_mode.height);
		GL_TEXTURE_2D_enabled = -1;
	}
	gr_remap_color_fonts();
	if (gl_initialized)
	{
		ogl_set_2d_projection();
		ogl_set_default_blending();
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		ogl_smash_texture_list_internal();
	}
	CGameCfg.WindowMode = !gr_check_fullscreen();
}

void ogl_swap_buffers_internal()
{
	ogl_serve_frame_readers();
	ogl_backend_swap();
}

namespace
{

// The render statistics overlay of -renderstats, in the small game font at
// the top left: the frame's polygon counters, the textures held and their
// memory, and the colour and depth buffers.
void ogl_draw_render_stats()
{
	const grs_font *const font = Gamefonts[4].get();
	if (!font || !grd_curscreen)
		return;
	// Desktop only: palette-index textures, and the index bits and buffer
	// count of the colour buffer.
	constexpr GLenum stats_color_index = 0x1900, stats_index_bits = 0x0D51, stats_doublebuffer = 0x0C32;
	int textures = 0, rgba = 0, rgb = 0, indexed = 0, other = 0;
	long bytes = 0, bytesu = 0;
	for (const ogl_texture &t : ogl_texture_list)
	{
		if (!t.handle)
			continue;
		++textures;
		bytes += t.bytes;
		bytesu += t.bytesu;
		if (t.format == GL_RGBA)
			++rgba;
		else if (t.format == GL_RGB)
			++rgb;
		else if (ogl_desktop_gl && t.format == stats_color_index)
			++indexed;
		else
			++other;
	}
	GLint r = 0, g = 0, b = 0, a = 0, depth = 0, index_bits = 16, doublebuffer = 1;
	glGetIntegerv(GL_RED_BITS, &r);
	glGetIntegerv(GL_GREEN_BITS, &g);
	glGetIntegerv(GL_BLUE_BITS, &b);
	glGetIntegerv(GL_ALPHA_BITS, &a);
	glGetIntegerv(GL_DEPTH_BITS, &depth);
	if constexpr (ogl_desktop_gl)
	{
		glGetIntegerv(stats_index_bits, &index_bits);
		glGetIntegerv(stats_doublebuffer, &doublebuffer);
	}
	const int buffers = ogl_desktop_gl ? 1 + (doublebuffer ? 1 : 0) : 2;
	const long w = grd_curscreen->get_screen_width(), h = grd_curscreen->get_screen_height();
	const long colour_bytes = ogl_desktop_gl ? w * h * index_bits * buffers / 8 : w * h * 4;
	const long depth_bytes = w * h * depth / 8;
	gr_set_default_canvas();
	gr_set_curfont(font);
	gr_set_fontcolor(gr_find_closest_color(510, 510, 510), -1);
	const int x = static_cast<int>(font->ft_w / 7 * FNTScaleX * 2);
	const int step = static_cast<int>((font->ft_h / 5 + font->ft_h) * FNTScaleY);
	int y = static_cast<int>((font->ft_h / 5) * FNTScaleY);
	gr_printt(x, y, "%i flat %i tex %i bitmaps", r_polyc, r_tpolyc, r_bitmapc);
	y += step;
	gr_printt(x, y, "%i(%i,%i,%i,%i) %iK(%iK wasted) (%i postcachedtex)", textures, rgba, rgb, indexed, other, static_cast<int>(bytes / 1024), static_cast<int>((bytes - bytesu) / 1024), r_texcount - r_cachedtexcount);
	y += step;
	gr_printt(x, y, "%ibpp(r%i,g%i,b%i,a%i)x%i=%iK depth%i=%iK", static_cast<int>(index_bits), r, g, b, a, buffers, static_cast<int>(colour_bytes / 1024), depth, static_cast<int>(depth_bytes / 1024));
	y += step;
	gr_printt(x, y, "total=%iK", static_cast<int>((colour_bytes + depth_bytes + bytes) / 1024));
}

} // namespace

void gr_flip()
{
	if (CGameArg.DbgRenderStats)
		ogl_draw_render_stats();
	ogl_do_palfx();
	ogl_swap_buffers_internal();
	glClear(GL_COLOR_BUFFER_BIT);
}

void ogl_read_next_frame(ogl_frame_reader reader)
{
	frame_readers.push_back(std::move(reader));
}

void ogl_keep_presented_frames(bool keep)
{
	keep_frames = keep;
	kept_frame = {};
}

bool ogl_read_last_frame(std::unique_ptr<uint8_t[]> &bgr, unsigned &w, unsigned &h)
{
	if (!keep_frames || !kept_frame.bgr)
		return false;
	w = kept_frame.w;
	h = kept_frame.h;
	const std::size_t bytes = static_cast<std::size_t>(w) * h * 3;
	bgr = std::make_unique<uint8_t[]>(bytes);
	std::memcpy(bgr.get(), kept_frame.bgr.get(), bytes);
	return true;
}

void ogl_write_screenshot(const char *name)
{
	if (keep_frames || !ogl_frame_readable())
	{
		ogl_write_tga(name, kept_frame.bgr.get(), kept_frame.w, kept_frame.h);
		return;
	}
	ogl_read_next_frame([file = std::string(name)](const uint8_t *bgr, unsigned w, unsigned h)
	                    { ogl_write_tga(file, bgr, w, h); });
}

void gr_close()
{
	ogl_brightness_r = ogl_brightness_g = ogl_brightness_b = 0;
	if (gl_initialized)
	{
		ogl_smash_texture_list_internal();
		ogl_backend_close_gl();
		ogl_forget_frames();
	}
	// The screen's destructor frees the canvas's pixel block once; the
	// pointer is cleared so that nothing frees it again at exit.
	grd_curscreen.reset();
	grd_curcanv = nullptr;
	ogl_close_pixel_buffers();
	ogl_backend_close();
	// The screen and its context are gone: a later gr_init and mode set
	// must set them up again, viewport included.
	gr_installed = 0;
	gl_initialized = 0;
	last_width = last_height = 0xFFFFFFFFu;
}

} // namespace vkc
