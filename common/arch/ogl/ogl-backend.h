/*
 * What differs between the two renderers, behind one set of functions:
 * backend-desktop.cpp (desktop OpenGL through SDL) and backend-es.cpp
 * (OpenGL ES 1 through EGL on the display manager). Only the GL back end's
 * own files include this header.
 */
#pragma once

#include "ogl_init.h"

#include <cstdint>

namespace vkc
{

// Textures.

// GL formats of a record for ogl_init_texture's flags.
void ogl_backend_texture_formats(int flags, GLint &internalformat, GLenum &format);
// Right after glGenTextures and the bind.
void ogl_backend_texture_created(ogl_texture &t);
// Filtering kinds of an upload.
enum class ogl_upload_filter
{
	nearest,   // nearest texels, no mipmaps
	mipmapped, // linear magnification, mipmapped linear minification
};
// Set the filters of the bound texture and upload width x height texels.
void ogl_backend_upload(const ogl_texture &t, ogl_upload_filter filter, bool texanis, int width, int height, const void *buf);
// When the renderer asks GL for the stored size of the bound texture:
// level 0's width and height and the bits per texel. False to count by the
// record's format.
bool ogl_backend_query_texture_bits(int &w, int &h, int &bits);

// The display.

// The flags gr_list_modes asks SDL_ListModes about.
uint32_t ogl_backend_list_modes_flags();
// gr_init's platform step (the host library and the console-driver check).
void ogl_backend_init_platform();
// The SDL GL attributes of gr_set_attributes (desktop only).
void ogl_backend_set_attributes(bool multisample);
// gr_set_mode from the SDL surface up to a current GL context. Returns
// false when the renderer has nothing to draw on.
bool ogl_backend_open(unsigned w, unsigned h);
// Right after gl_initialized is set (desktop: driver log, work-arounds,
// anisotropy, extensions and frame synchronisation).
void ogl_backend_context_ready();
// gr_toggle_fullscreen step 2 for Game_screen_mode.
void ogl_backend_toggle(unsigned w, unsigned h);
// The orthographic 0..1 box of the 2D drawing model.
void ogl_backend_ortho();
// The 3D frame's projection (a 90-degree square frustum, near 0.1, far
// 5000) and what follows it: the model-view matrix current and identity
// (ES also sets the perspective hint and the depth mask).
void ogl_backend_perspective();
// Before glReadPixels of the screen (desktop: read the buffer that
// GL_DRAW_BUFFER names).
void ogl_backend_select_read_buffer();
// Present the back buffer.
void ogl_backend_swap();
// gr_close: while textures are dropped (desktop: the sync helper), and the
// teardown of the window system objects after the screen is freed.
void ogl_backend_close_gl();
void ogl_backend_close();
// Look up a GL entry point by name through the renderer's loader.
void *ogl_backend_get_proc(const char *name);

} // namespace vkc
