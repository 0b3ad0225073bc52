/*
 * The GL back end shared by both renderers: texture records and their
 * upload (common/arch/ogl/ogl.cpp) and the display state that every GL
 * drawing call reads (common/arch/ogl/gr.cpp).
 */
#pragma once

#include "gr.h"
#include "ogl-gl.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace vkc
{

// One GL texture record.
struct ogl_texture
{
	GLuint handle;        // GL texture name; 0 = none (never uploaded, or dropped)
	GLint internalformat; // GL_RGB or GL_RGBA (desktop: sized formats)
	GLenum format;
	int w, h;              // image size; w = 0 with handle = 0 marks a free record
	int tw, th;            // texture size: pow2ize(w), pow2ize(h)
	int lw;                // bytes per source row
	int bytesu, bytes;     // bytes of the image and of the whole texture (statistics)
	GLfloat u, v;          // w / tw, h / th
	GLfloat prio;          // residence priority, 0.3 by default
	int wrapstate;         // wrap mode last set, -1 = not set
	unsigned long numrend; // binds since the last level start
};

// Capacity of the texture table.
constexpr std::size_t OGL_TEXTURE_LIST_SIZE = 20000;
// Bytes of the buffer RLE bitmaps are expanded into before upload.
constexpr std::size_t OGL_DECODEBUF_SIZE = 1048576;
// Flags of ogl_init_texture: the image needs alpha; the image has no colour.
constexpr int OGL_FLAG_ALPHA = static_cast<int>(0x80000000u);
constexpr int OGL_FLAG_NOCOLOR = 2;
// Default residence priority.
constexpr GLfloat OGL_DEFAULT_PRIO = 0.3f;

// The only storage for texture records; ogl_texture_list_cur is where the
// next free-record search starts.
extern std::array<ogl_texture, OGL_TEXTURE_LIST_SIZE> ogl_texture_list;
extern int ogl_texture_list_cur;
// Records holding a GL texture, and that count at the end of the last level
// caching (statistics only).
extern int r_texcount, r_cachedtexcount;
// The palette textures are converted with (gr_palette unless a blit
// points it at gr_current_pal for its upload).
extern const palette_array_t *ogl_pal;

// Texture records (common/arch/ogl/ogl.cpp).

// A free record; fatal "OGL: texture list full!" when none is left.
ogl_texture *ogl_get_free_texture();
// Reset a record for a w x h image (flags: OGL_FLAG_ALPHA, OGL_FLAG_NOCOLOR).
void ogl_init_texture(ogl_texture &t, int w, int h, int flags);
// Every record free, the search cursor at 0.
void ogl_init_texture_list_internal();
// Delete every GL texture of the table; records keep their sizes and are
// uploaded again on their next use.
void ogl_smash_texture_list_internal();
// Make sure the root bitmap of bm has an uploaded texture.
void ogl_loadbmtexture_f(grs_bitmap &bm, int texfilt, bool texanis, bool edgepad);
// Load if needed (with the configured filtering) and bind the texture of
// bm's root bitmap; counts the bind.
void ogl_bindbmtex(grs_bitmap &bm, bool edgepad);
// Set the wrap mode of the bound texture (GL_REPEAT or GL_CLAMP_TO_EDGE).
void ogl_texwrap(ogl_texture &t, int state);
// Convert data (palette indices, or ready texels when bm_flags is negative)
// from (dxo, dyo) into texbuf and upload it into tex. Returns 0.
int ogl_loadtexture(const uint8_t *data, int dxo, int dyo, ogl_texture &tex, int bm_flags, int data_format, int texfilt, bool texanis, bool edgepad);
// Delete the GL texture (if any) and return the record to the pool.
void ogl_freetexture(ogl_texture &t);
// Detach bm's record and return it to the pool (deleting its GL texture if
// it has one). Sub-bitmaps share their root's record and only forget it.
void ogl_freebmtexture(grs_bitmap &bm);
// The record that drawing bm uses: its root bitmap's (null if none yet).
ogl_texture *ogl_bitmap_texture(const grs_bitmap &bm);

// The conversion of ogl_loadtexture, without GL: fills out (tw x th texels
// of bytes_per_texel) from palette indices or ready texels. Exposed for
// tests and for the upload itself.
void ogl_filltexbuf(const uint8_t *data, uint8_t *out, int lw, int w, int h, int twidth, int theight, int type, int bm_flags, int dxo, int dyo);
// The edge padding of ogl_loadtexture on an RGBA buffer of tw x th texels.
void ogl_pad_transparent_edges(uint8_t *buf, int tw, int th);
// Bytes per texel of a conversion format (GL_RGB 3, GL_RGBA 4,
// GL_LUMINANCE 1, GL_LUMINANCE_ALPHA 2, GL_COLOR_INDEX 1).
int ogl_texture_bytes_per_texel(GLenum format);

// GL blend function for a canvas blending mode: 1 additive with alpha,
// 2 additive, anything else ordinary alpha blending.
void ogl_set_blending(uint8_t mode);

// The display state (common/arch/ogl/gr.cpp).

// SDL video flags of every SDL_SetVideoMode; only the full-screen and
// no-frame bits are changed here.
constexpr uint32_t OGL_SDL_FULLSCREEN = 0x80000000u;
constexpr uint32_t OGL_SDL_NOFRAME = 0x20u;
extern uint32_t sdl_video_flags;
// Set when SDL runs on a video driver other than "x11": no mode switching.
extern int sdl_no_modeswitch;
extern int gr_installed;
extern int gl_initialized;
// The size last given to glViewport (0xFFFFFFFF before the first).
extern unsigned last_width, last_height;
// Thickness of lines and points in pixels.
extern int linedotscale;
// Largest anisotropy the driver allows (desktop; 1 when not offered).
extern float ogl_maxanisotropy;

// Smallest power of two that is at least n and at least 2 (n 1 to 65536).
unsigned pow2ize(unsigned n);
// The line and point thickness of a w x h mode: min(w / 640, h / 480), at least 1.
int ogl_linedotscale(unsigned w, unsigned h);
// The pixel aspect of a w x h mode with the configured aspect ratio.
int32_t gr_mode_aspect(unsigned w, unsigned h, int aspectx, int aspecty);

// The texture conversion buffer: max(pow2ize(w), 1024) x max(pow2ize(h),
// 256) x 4 bytes, zeroed.
void ogl_init_pixel_buffers(unsigned w, unsigned h);
void ogl_close_pixel_buffers();
uint8_t *ogl_texbuf();
std::size_t ogl_texbuf_size();

// The renderer's buffer swap.
void ogl_swap_buffers_internal();

// Filter a mode list in SDL's order: 320 <= width <= 65520 and 200 <=
// height <= 65520, at most GR_MAX_MODES kept. Returns the count.
int gr_filter_modes(const screen_mode *list, std::size_t n, gr_mode_list_t &modes);

// The steps of display set-up that each game's gr_init and gr_set_mode
// (display.h) run in order.

// gr_init before the attributes: the renderer's platform set-up (the
// console-driver check of the ES build) and the full-screen and no-frame
// bits from the window setting and -noborders.
void gr_init_platform(bool windowed);
// gr_set_attributes: the SDL GL attributes (desktop; multisample from the
// game's configuration), then drop all GL textures and rebuild the colour
// fonts.
void gr_set_gl_attributes(bool multisample);
// gr_init after the attributes: reset the texture list, make a new screen
// and select its canvas, size the pixel buffers, mark the display installed.
void gr_init_screen();
// gr_set_mode steps 1 to 4: check the mode (a refused one becomes 640 x 480
// and so does Game_screen_mode), resize the screen canvas and reinitialise
// it. Returns false, changing nothing, when the canvas cannot be resized.
bool gr_set_mode_screen(screen_mode &mode, int aspectx, int aspecty);
// gr_set_mode step 5: window caption and icon (a missing icon file gives no
// icon).
void gr_set_window_caption(const char *title, const char *icon_title, const char *icon_file);
// gr_set_mode from step 6: the window, GL context, viewport and 2D state,
// the palette tint and the pixel buffers. Returns 0, or -1 when the
// renderer has no usable surface and context.
int gr_set_mode_display(unsigned w, unsigned h);

// Presented frames are read back only when asked for: just before the swap
// that presents a frame, the back buffer holds exactly what is shown, and
// reading it then costs nothing on the frames nobody asked for. (After the
// swap the back buffer is undefined, and the front buffer cannot be read
// back reliably.)

// The pixels of one frame: rows of blue, green, red bytes, bottom row
// first (the pixel block of a screenshot).
using ogl_frame_reader = std::function<void(const uint8_t *bgr, unsigned w, unsigned h)>;
// Give the next presented frame to reader, just before the swap that
// presents it. Readers still waiting when the display closes are dropped.
// Nothing is read while CGameArg.DbgGlReadPixelsOk is off.
void ogl_read_next_frame(ogl_frame_reader reader);
// Keep a copy of every presented frame for ogl_read_last_frame (off at
// start; while on, each swap reads the back buffer). For tests that look
// at what was presented.
void ogl_keep_presented_frames(bool keep);
// The last presented frame while frames are kept. False when frames are
// not kept or none was presented since keeping began or the display
// closed.
bool ogl_read_last_frame(std::unique_ptr<uint8_t[]> &bgr, unsigned &w, unsigned &h);
// Write a screenshot to name (a path in the write directory): of the last
// presented frame while frames are kept, otherwise of the next presented
// frame, when it is presented. Without a display, or when no frame of the
// screen's size is at hand, the picture is black. A file that cannot be
// written is logged.
void ogl_write_screenshot(const char *name);

} // namespace vkc
