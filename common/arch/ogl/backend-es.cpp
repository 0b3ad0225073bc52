/*
 * The OpenGL ES 1 renderer: an EGL window surface that the display manager
 * places on the screen; SDL only supplies a plain video surface, input and
 * the window caption.
 */
#include "bcm_egl.h"
#include "bcm_host.h"
#include "cargs.h"
#include "console.h"
#include "errors.h"
#include "ogl-backend.h"
#include "ogl-es.h"

#include <EGL/egl.h>
#include <SDL.h>
#include <SDL_syswm.h>

#include <array>

namespace vkc
{

namespace
{

// Runs the renderer on an EGL window surface tied to a display manager element. Opening sets SDL's
// plain video mode, brings up the EGL display, places the element, then makes the surface and the
// context and binds them; the element comes before the surface because its handle goes into the
// window record that EGL receives. The handles here live across opens, so a second open reuses
// whatever still exists, and a toggle only moves and rescales the element. Closing runs the other
// way, from context to display, and clears the handles so that a later open starts anew.
EGLDisplay eglDisplay = EGL_NO_DISPLAY;
EGLSurface eglSurface = EGL_NO_SURFACE;
EGLContext eglContext = EGL_NO_CONTEXT;
EGLConfig eglConfig;

DISPMANX_DISPLAY_HANDLE_T dispman_display;
DISPMANX_ELEMENT_HANDLE_T dispman_element;
EGL_DISPMANX_WINDOW_T nativewindow;

// Names and values alternate up to EGL_NONE. The sizes are minimums, so a deeper configuration may
// be returned.
constexpr std::array<EGLint, 15> config_attributes{{
    EGL_RED_SIZE,
    5,
    EGL_GREEN_SIZE,
    6,
    EGL_BLUE_SIZE,
    5,
    EGL_DEPTH_SIZE,
    16,
    EGL_SURFACE_TYPE,
    EGL_WINDOW_BIT,
    EGL_RENDERABLE_TYPE,
    EGL_OPENGL_ES_BIT,
    EGL_NONE,
    EGL_NONE,
}};
constexpr std::array<EGLint, 4> context_attributes{{
    EGL_CONTEXT_CLIENT_VERSION,
    1,
    EGL_NONE,
    EGL_NONE,
}};
constexpr std::array<EGLint, 4> window_attributes{{
    EGL_RENDER_BUFFER,
    EGL_BACK_BUFFER,
    EGL_NONE,
    EGL_NONE,
}};

} // namespace

// Returns 1 for success and 0 for an error. eglGetError also resets the stored error, so this has
// to follow directly after the call it checks.
int TestEGLError(const char *where)
{
	const EGLint err = eglGetError();
	if (err == EGL_SUCCESS)
		return 1;
	con_printf(CON_URGENT, "%s failed (%d).", where, err);
	return 0;
}

// Creates the element when there is none yet and otherwise only changes its rectangles. The result
// is 0 even when the display or the element could not be made; such failures show in the log
// alone.
int rpi_setup_element(int w, int h, uint32_t flags)
{
	uint32_t dw, dh;
	if (graphics_get_display_size(0, &dw, &dh) < 0)
	{
		con_printf(CON_URGENT, "Could not get RPi display size, assuming 640x480");
		dw = 640;
		dh = 480;
	}
	// Capped so the source never exceeds the display: asking for 2560 on a 1920 wide display gives
	// 1920. Each side is cut on its own, so the shape may change.
	if (static_cast<uint32_t>(w) > dw)
	{
		con_printf(CON_URGENT, "RPi: Requested width %d exceeds display width %u, scaling down!", w, dw);
		w = static_cast<int>(dw);
	}
	if (static_cast<uint32_t>(h) > dh)
	{
		con_printf(CON_URGENT, "RPi: Requested height %d exceeds display height %u, scaling down!", h, dh);
		h = static_cast<int>(dh);
	}
	VC_RECT_T dst_rect;
	if (flags & OGL_SDL_FULLSCREEN)
	{
		con_printf(CON_DEBUG, "RPi: display resolution %ux%u, game resolution: %dx%d (%s)", dw, dh, w, h, "fullscreen");
		// The destination covers the display while the source keeps the game size, so 640x480 is
		// stretched over, say, 1920x1080.
		dst_rect = {0, 0, static_cast<int32_t>(dw), static_cast<int32_t>(dh)};
	}
	else
	{
		con_printf(CON_DEBUG, "RPi: display resolution %ux%u, game resolution: %dx%d (%s)", dw, dh, w, h, "windowed");
		dst_rect = {0, 0, w, h};
	}
	// Source rectangles are in 16.16 fixed point, unlike the destination's whole pixels: 640
	// becomes 41943040.
	const VC_RECT_T src_rect = {0, 0, w << 16, h << 16};
	// One fixed opacity for all pixels, so alpha values the game leaves in the frame buffer do not
	// let lower layers show through.
	VC_DISPMANX_ALPHA_T alpha = {DISPMANX_FLAGS_ALPHA_FIXED_ALL_PIXELS, 0xFFFFFFFFu, 0};
	if (!dispman_display)
	{
		con_printf(CON_DEBUG, "RPi: opening display: %u", 0u);
		dispman_display = vc_dispmanx_display_open(0);
		if (!dispman_display)
			con_printf(CON_URGENT, "RPi: failed to open display: %u", 0u);
	}
	const DISPMANX_UPDATE_HANDLE_T update = vc_dispmanx_update_start(0);
	// An existing element is changed in place because the EGL surface was created on it; a new one
	// would leave the surface behind.
	if (dispman_element)
	{
		con_printf(CON_DEBUG, "RPi: updating display manager element");
		vc_dispmanx_element_change_attributes(update, dispman_element, ELEMENT_CHANGE_DEST_RECT | ELEMENT_CHANGE_SRC_RECT, 0, 0, &dst_rect, &src_rect, 0, DISPMANX_NO_ROTATE);
	}
	else
	{
		con_printf(CON_DEBUG, "RPi: creating display manager element");
		dispman_element = vc_dispmanx_element_add(update, dispman_display, 0, &dst_rect, 0, &src_rect, DISPMANX_PROTECTION_NONE, &alpha, nullptr, DISPMANX_NO_ROTATE);
		nativewindow.element = dispman_element;
		if (!dispman_element)
			con_printf(CON_URGENT, "RPi: failed to creat display manager elemenr");
	}
	nativewindow.width = static_cast<int>(dw);
	nativewindow.height = static_cast<int>(dh);
	vc_dispmanx_update_submit_sync(update);
	return 0;
}

void ogl_backend_texture_formats(int flags, GLint &internalformat, GLenum &format)
{
	// OpenGL ES 1 wants the internal format equal to the format, so the colourless case has no
	// smaller variant here.
	format = (flags & OGL_FLAG_ALPHA) ? GL_RGBA : GL_RGB;
	internalformat = static_cast<GLint>(format);
}

void ogl_backend_texture_created(ogl_texture &)
{
}

void ogl_backend_upload(const ogl_texture &t, ogl_upload_filter filter, bool, int width, int height, const void *buf)
{
	if (filter == ogl_upload_filter::mipmapped)
	{
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		// Has to be set before the upload, since the levels are generated when level 0 is loaded.
		glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
	}
	else
	{
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
	}
	glTexImage2D(GL_TEXTURE_2D, 0, t.internalformat, width, height, 0, t.format, GL_UNSIGNED_BYTE, buf);
}

bool ogl_backend_query_texture_bits(int &, int &, int &)
{
	return false;
}

uint32_t ogl_backend_list_modes_flags()
{
	return OGL_SDL_FULLSCREEN;
}

void ogl_backend_init_platform()
{
	bcm_host_init();
	std::array<char, 32> driver{};
	// The name is null until SDL's video part is initialised, in which case the switch stays as it
	// was. Any driver but x11 makes the open keep SDL's current mode.
	if (SDL_VideoDriverName(driver.data(), driver.size()) && std::string_view(driver.data()) != "x11")
	{
		con_printf(CON_URGENT, "RPi: activating hack for console driver");
		sdl_no_modeswitch = 1;
	}
}

void ogl_backend_set_attributes(bool)
{
}

bool ogl_backend_open(unsigned w, unsigned h)
{
	int bpp = CGameArg.DbgBpp;
	uint32_t flags = sdl_video_flags;
	unsigned sw = w, sh = h;
	// Only SDL's surface takes the current mode; the element below still gets the requested w and
	// h.
	if (sdl_no_modeswitch)
	{
		if (const SDL_VideoInfo *const info = SDL_GetVideoInfo())
		{
			sw = info->current_w;
			sh = info->current_h;
			bpp = info->vfmt->BitsPerPixel;
			flags = SDL_ANYFORMAT;
		}
		else
			con_printf(CON_URGENT, "Could not query video info");
	}
	// A failure is only logged, as the picture goes to the EGL surface and not to SDL's.
	if (!SDL_SetVideoMode(sw, sh, bpp, flags))
		con_printf(CON_URGENT, "Could not set %dx%dx%d opengl video mode: %s\n (Ignored for RPI)", w, h, CGameArg.DbgBpp, SDL_GetError());

	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	info.version.major = 1;
	info.version.minor = 2;
	info.version.patch = 15;
	if (SDL_GetWMInfo(&info) > 0 && info.subsystem == SDL_SYSWM_X11)
		con_printf(CON_DEBUG, "Display: %p, Window: %i ===", static_cast<void *>(info.info.x11.display), static_cast<int>(info.info.x11.window));

	if (eglDisplay == EGL_NO_DISPLAY)
	{
		eglDisplay = eglGetDisplay(EGL_DEFAULT_DISPLAY);
		if (eglDisplay == EGL_NO_DISPLAY)
			con_printf(CON_URGENT, "EGL: Error querying EGL Display");
		EGLint major, minor;
		if (eglInitialize(eglDisplay, &major, &minor))
			con_printf(CON_DEBUG, "EGL: Initialized, version: major %i minor %i", major, minor);
		else
			con_printf(CON_URGENT, "EGL: Error initializing EGL");
	}

	rpi_setup_element(static_cast<int>(w), static_cast<int>(h), sdl_video_flags);

	if (eglSurface == EGL_NO_SURFACE)
	{
		EGLint count = 0;
		if (eglChooseConfig(eglDisplay, config_attributes.data(), &eglConfig, 1, &count) && count == 1)
			con_printf(CON_DEBUG, "EGL: config chosen");
		else
			con_printf(CON_URGENT, "EGL: Error choosing config");
		eglSurface = eglCreateWindowSurface(eglDisplay, eglConfig, bcm_egl_native_window(&nativewindow), window_attributes.data());
		if (TestEGLError("eglCreateWindowSurface") && eglSurface != EGL_NO_SURFACE)
			con_printf(CON_DEBUG, "EGL: Created window surface");
		else
		{
			con_printf(CON_URGENT, "EGL: Error creating window surface");
			// The reset value makes the next open try again and the close skip the surface.
			eglSurface = EGL_NO_SURFACE;
		}
	}

	if (eglContext == EGL_NO_CONTEXT)
	{
		eglContext = eglCreateContext(eglDisplay, eglConfig, EGL_NO_CONTEXT, context_attributes.data());
		if (TestEGLError("eglCreateContext") && eglContext != EGL_NO_CONTEXT)
			con_printf(CON_DEBUG, "EGL: Created context");
		else
		{
			con_printf(CON_URGENT, "EGL: Error creating context");
			eglContext = EGL_NO_CONTEXT;
		}
	}

	const EGLBoolean current = eglMakeCurrent(eglDisplay, eglSurface, eglSurface, eglContext);
	const bool made_current = TestEGLError("eglMakeCurrent") && current;
	if (made_current)
		con_printf(CON_DEBUG, "EGL: made context current");
	else
		con_printf(CON_URGENT, "EGL: Error making current");
	// Without a surface and a current context every later GL call would
	// draw nowhere.
	return eglSurface != EGL_NO_SURFACE && eglContext != EGL_NO_CONTEXT && made_current;
}

void ogl_backend_context_ready()
{
}

void ogl_backend_toggle(unsigned w, unsigned h)
{
	rpi_setup_element(static_cast<int>(w), static_cast<int>(h), sdl_video_flags);
}

void ogl_backend_ortho()
{
	glOrthof(0, 1, 0, 1, -1, 1);
}

void ogl_backend_perspective()
{
	// Half-width 0.1 at near distance 0.1 is 45 degrees to each side, thus a 90 degree view with
	// square proportions.
	glFrustumf(-0.1f, 0.1f, -0.1f, 0.1f, 0.1f, 5000.0f);
	glMatrixMode(GL_MODELVIEW);
	glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
	glDepthMask(GL_TRUE);
	glLoadIdentity();
}

void ogl_backend_select_read_buffer()
{
}

void ogl_backend_swap()
{
	eglSwapBuffers(eglDisplay, eglSurface);
}

void ogl_backend_close_gl()
{
}

void ogl_backend_close()
{
	// A context or surface that is still current would only be marked for deletion, so both are
	// released first.
	if (eglDisplay != EGL_NO_DISPLAY)
		eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	if (eglContext != EGL_NO_CONTEXT)
	{
		con_printf(CON_DEBUG, "EGL: destroyig context");
		eglDestroyContext(eglDisplay, eglContext);
		eglContext = EGL_NO_CONTEXT;
	}
	if (eglSurface != EGL_NO_SURFACE)
	{
		con_printf(CON_DEBUG, "EGL: destroyig surface");
		eglDestroySurface(eglDisplay, eglSurface);
		eglSurface = EGL_NO_SURFACE;
	}
	if (eglDisplay != EGL_NO_DISPLAY)
	{
		con_printf(CON_DEBUG, "EGL: terminating");
		eglTerminate(eglDisplay);
		eglDisplay = EGL_NO_DISPLAY;
	}
	con_printf(CON_DEBUG, "RPi: cleanuing up");
	if (dispman_display)
	{
		if (dispman_element)
		{
			con_printf(CON_DEBUG, "RPi: destroying display manager element");
			const DISPMANX_UPDATE_HANDLE_T update = vc_dispmanx_update_start(0);
			if (vc_dispmanx_element_remove(update, dispman_element))
				con_printf(CON_URGENT, "RPi: failed to remove dispmanx element!");
			vc_dispmanx_update_submit_sync(update);
			// Cleared even if the removal failed, so that the next open makes a new element.
			dispman_element = 0;
		}
		con_printf(CON_DEBUG, "RPi: closing display");
		vc_dispmanx_display_close(dispman_display);
		dispman_display = 0;
	}
}

void *ogl_backend_get_proc(const char *name)
{
	return reinterpret_cast<void *>(eglGetProcAddress(name));
}

} // namespace vkc
