/*
 * The desktop renderer: an SDL OpenGL window with desktop OpenGL and GLU,
 * sized texture formats, GLU mipmaps, anisotropic filtering and GPU
 * synchronisation around the swap.
 */
#include "cargs.h"
#include "cgamecfg.h"
#include "console.h"
#include "errors.h"
#include "ogl-backend.h"
#include "ogl_sync.h"

#include <SDL.h>

#include <cstring>
#include <strings.h>

namespace vkc
{

// Supplies the desktop side of the renderer's backend calls, using SDL for the window and context
// and GLU for mipmaps and the projection. Attributes have to be set before the window opens, and
// the context-ready step needs that window's context, since it reads driver strings and may lower
// the capability switches and the filter setting. Those switches steer the choice here: a texture
// with both alpha and the no-colour flag gets the first format allowed of intensity, luminance
// with alpha, and RGBA, while the others get 8-bit RGB or RGBA. Uploads then use the formats
// stored in the texture.
void ogl_backend_texture_formats(int flags, GLint &internalformat, GLenum &format)
{
	const bool alpha = flags & OGL_FLAG_ALPHA;
	if (!(flags & OGL_FLAG_NOCOLOR) || !alpha)
	{
		internalformat = alpha ? GL_RGBA8 : GL_RGB8;
		format = alpha ? GL_RGBA : GL_RGB;
	}
	else if (CGameArg.DbgGlIntensity4Ok)
	{
		internalformat = GL_INTENSITY4;
		format = GL_LUMINANCE;
	}
	else if (CGameArg.DbgGlLuminance4Alpha4Ok)
	{
		internalformat = GL_LUMINANCE4_ALPHA4;
		format = GL_LUMINANCE_ALPHA;
	}
	else
	{
		internalformat = CGameArg.DbgGlRGBA2Ok ? GL_RGBA2 : GL_RGBA8;
		format = GL_RGBA;
	}
}

void ogl_backend_texture_created(ogl_texture &t)
{
	glPrioritizeTextures(1, &t.handle, &t.prio);
}

void ogl_backend_upload(const ogl_texture &t, ogl_upload_filter filter, bool texanis, int width, int height, const void *buf)
{
	const bool anisotropic = texanis && ogl_maxanisotropy > 1.0f;
	bool mipmaps;
	if (filter == ogl_upload_filter::mipmapped)
	{
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		mipmaps = true;
	}
	else if (anisotropic)
	{
		// Magnified texels stay blocky, but mipmaps are still built so that anisotropic sampling
		// has levels to choose from when the texture shrinks.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
		mipmaps = true;
	}
	else
	{
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		// The default minifying filter expects mipmaps; with a single level loaded the texture
		// would be incomplete and not be applied.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
		mipmaps = false;
	}
	if (anisotropic)
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, ogl_maxanisotropy);
	// gluBuild2DMipmaps resizes the image to powers of two if needed and loads each level down to
	// 1x1, so a 64x64 texture gets seven.
	if (mipmaps)
		gluBuild2DMipmaps(GL_TEXTURE_2D, t.internalformat, width, height, t.format, GL_UNSIGNED_BYTE, buf);
	else
		glTexImage2D(GL_TEXTURE_2D, 0, t.internalformat, width, height, 0, t.format, GL_UNSIGNED_BYTE, buf);
}

bool ogl_backend_query_texture_bits(int &w, int &h, int &bits)
{
	if (!CGameArg.DbgGlGetTexLevelParamOk)
		return false;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
	bits = 0;
	// Components that the format lacks report 0, so the sum suits any format: RGBA8 stored as
	// asked gives 8+8+8+8 = 32.
	for (const GLenum size : {GL_TEXTURE_LUMINANCE_SIZE, GL_TEXTURE_INTENSITY_SIZE, GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE})
	{
		GLint b = 0;
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, size, &b);
		bits += b;
	}
	return true;
}

uint32_t ogl_backend_list_modes_flags()
{
	return OGL_SDL_FULLSCREEN | SDL_OPENGL;
}

void ogl_backend_init_platform()
{
}

void ogl_backend_set_attributes(bool multisample)
{
	// SDL applies these when the video mode is set, so changes made afterwards wait for the next
	// SDL_SetVideoMode.
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
	SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
	SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
	SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
	SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, CGameCfg.VSync);
	SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
	SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
}

bool ogl_backend_open(unsigned w, unsigned h)
{
	// The caller falls back to the default mode when the display refuses
	// this one.
	if (!SDL_SetVideoMode(w, h, CGameArg.DbgBpp, sdl_video_flags))
	{
		con_printf(CON_URGENT, "Could not set %dx%dx%d opengl video mode: %s", w, h, CGameArg.DbgBpp, SDL_GetError());
		return false;
	}
	return true;
}

void ogl_backend_context_ready()
{
	const auto gl_string = [](GLenum name)
	{
		const auto *const s = reinterpret_cast<const char *>(glGetString(name));
		// glGetString returns null without a current context; the empty string keeps the
		// comparisons and searches below from reading through null.
		return s ? s : "";
	};
	const char *const vendor = gl_string(GL_VENDOR);
	const char *const renderer = gl_string(GL_RENDERER);
	const char *const version = gl_string(GL_VERSION);
	con_printf(CON_VERBOSE, "OpenGL: vendor: %s\nOpenGL: renderer: %s\nOpenGL: version: %s", vendor, renderer, version);
	// Old drivers that misreport what they can do.
	if ((!strcasecmp(renderer, "Mesa NVIDIA RIVA 1.0\n") || !strcasecmp(renderer, "Mesa NVIDIA RIVA 1.2\n")) && !strcasecmp(version, "1.2 Mesa 3.0"))
	{
		CGameArg.DbgGlIntensity4Ok = false;
		CGameArg.DbgGlReadPixelsOk = false;
		CGameArg.DbgGlGetTexLevelParamOk = false;
	}
	if (!strcasecmp(vendor, "Matrox Graphics Inc."))
		CGameArg.DbgGlIntensity4Ok = false;
	const char *const extensions = gl_string(GL_EXTENSIONS);
	// Without the extension, a filter setting above 2 is lowered to 2 in the shared configuration
	// itself, not just for this window.
	if (std::strstr(extensions, "GL_EXT_texture_filter_anisotropic"))
	{
		glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &ogl_maxanisotropy);
		con_printf(CON_VERBOSE, "ogl_maxanisotropy:%f", static_cast<double>(ogl_maxanisotropy));
	}
	else if (CGameCfg.TexFilt > 2)
		CGameCfg.TexFilt = 2;
	ogl_extensions_init();
	sync_helper.init(CGameArg.OglSyncMethod, static_cast<int>(CGameArg.OglSyncWait));
}

void ogl_backend_toggle(unsigned, unsigned)
{
}

void ogl_backend_ortho()
{
	glOrtho(0, 1, 0, 1, -1, 1);
}

void ogl_backend_perspective()
{
	// Multiplies the matrix in use, so the caller must have selected and reset the projection
	// matrix; the modelview matrix is left selected and reset.
	gluPerspective(90.0, 1.0, 0.1, 5000.0);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
}

void ogl_backend_select_read_buffer()
{
	// GL_BACK stands if the query fails; otherwise reads come from whichever buffer is being drawn
	// to.
	GLint buffer = GL_BACK;
	glGetIntegerv(GL_DRAW_BUFFER, &buffer);
	glReadBuffer(static_cast<GLenum>(buffer));
}

void ogl_backend_swap()
{
	sync_helper.before_swap();
	SDL_GL_SwapBuffers();
	sync_helper.after_swap();
}

void ogl_backend_close_gl()
{
	sync_helper.deinit();
}

void ogl_backend_close()
{
}

void *ogl_backend_get_proc(const char *name)
{
	return SDL_GL_GetProcAddress(name);
}

} // namespace vkc
