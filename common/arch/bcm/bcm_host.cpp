/*
 * Display-manager stand-in for machines without the device's host library:
 * the display is an X connection, an element is a child window of the
 * program's SDL window (or of the root window when SDL has none), and an
 * update is flushed to the server when it is submitted.
 */
#include "bcm-test.h"
#include "bcm_egl.h"
#include "bcm_host.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <array>
#include <cstdarg>
#include <cstdio>

namespace
{

// Acts as the display manager over Xlib and lets tests watch and steer it. A caller opens the
// display, starts an update, adds, changes or removes an element under it and submits the update;
// an element's handle is its place in the table of child windows. Each library call first logs a
// line, and the calls with a failure switch then consult the shared controls before touching X.
// For EGL, the handle in the window record is turned back into the X window.
constexpr std::size_t max_elements = 8;

struct stand_in_state
{
	Display *display = nullptr; // the opened display's connection
	DISPMANX_UPDATE_HANDLE_T next_update = 1;
	std::array<Window, max_elements> elements{}; // element n + 1 is elements[n]
};

stand_in_state state;
vkc::bcm_test_control controls;
std::vector<std::string> calls;

void record(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void record(const char *fmt, ...)
{
	char line[256];
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(line, sizeof(line), fmt, ap);
	va_end(ap);
	calls.emplace_back(line);
}

// Handle 3 reads elements[2]; handle 0, one above 8 and an emptied slot all give 0, which callers
// take as no window.
Window element_window(DISPMANX_ELEMENT_HANDLE_T element)
{
	return element >= 1 && element <= max_elements ? state.elements[element - 1] : 0;
}

// The window elements are placed in: the SDL window when there is one on
// the same X server.
Window element_parent()
{
	SDL_SysWMinfo info;
	// SDL 1.2 fails this query unless the caller fills in the version first.
	SDL_VERSION(&info.version);
	if (SDL_GetWMInfo(&info) > 0 && info.subsystem == SDL_SYSWM_X11 && info.info.x11.window)
		return info.info.x11.window;
	return DefaultRootWindow(state.display);
}

} // namespace

namespace vkc
{

bcm_test_control &bcm_test_controls()
{
	return controls;
}

std::vector<std::string> &bcm_test_calls()
{
	return calls;
}

// Only the controls and the log are reset: an open display, its windows and the update numbering
// carry on, so the display has to be closed separately.
void bcm_test_reset()
{
	controls = {};
	calls.clear();
}

unsigned long bcm_test_element_window(uint32_t element)
{
	return element_window(element);
}

} // namespace vkc

extern "C"
{

	void bcm_host_init(void)
	{
		record("bcm_host_init");
	}

	int32_t graphics_get_display_size(const uint16_t display_number, uint32_t *width, uint32_t *height)
	{
		record("graphics_get_display_size display=%u", display_number);
		if (controls.fail_display_size)
			return -1;
		if (controls.inject_display_size)
		{
			*width = controls.display_width;
			*height = controls.display_height;
			return 0;
		}
		// Works before the display is opened, through a short-lived connection; one already open
		// is reused and must not be closed here.
		Display *const d = state.display ? state.display : XOpenDisplay(nullptr);
		if (!d)
			return -1;
		*width = static_cast<uint32_t>(DisplayWidth(d, DefaultScreen(d)));
		*height = static_cast<uint32_t>(DisplayHeight(d, DefaultScreen(d)));
		if (d != state.display)
			XCloseDisplay(d);
		return 0;
	}

	DISPMANX_DISPLAY_HANDLE_T vc_dispmanx_display_open(uint32_t device)
	{
		record("vc_dispmanx_display_open device=%u", device);
		// One display at a time: opening again before the close gives 0. The handle is otherwise
		// 1, the value other calls compare with.
		if (controls.fail_display_open || state.display)
			return DISPMANX_NO_HANDLE;
		state.display = XOpenDisplay(nullptr);
		return state.display ? 1 : DISPMANX_NO_HANDLE;
	}

	int vc_dispmanx_display_close(DISPMANX_DISPLAY_HANDLE_T display)
	{
		record("vc_dispmanx_display_close display=%u", display);
		if (display != 1 || !state.display)
			return -1;
		for (auto &w : state.elements)
			if (w)
			{
				XDestroyWindow(state.display, w);
				// A cleared slot makes handles from before the close resolve to no window until
				// the slot is filled again.
				w = 0;
			}
		XCloseDisplay(state.display);
		state.display = nullptr;
		return 0;
	}

	DISPMANX_UPDATE_HANDLE_T vc_dispmanx_update_start(int32_t priority)
	{
		record("vc_dispmanx_update_start priority=%d", priority);
		const DISPMANX_UPDATE_HANDLE_T u = state.next_update++;
		// After the counter wraps, 0 is skipped because a submit or change treats it as no update.
		if (!state.next_update)
			state.next_update = 1;
		return u;
	}

	int vc_dispmanx_update_submit_sync(DISPMANX_UPDATE_HANDLE_T update)
	{
		record("vc_dispmanx_update_submit_sync");
		if (!update)
			return -1;
		// XSync also waits until the server has handled the requests, so the windows exist for
		// other connections afterwards.
		if (state.display)
			XSync(state.display, False);
		return 0;
	}

	DISPMANX_ELEMENT_HANDLE_T vc_dispmanx_element_add(DISPMANX_UPDATE_HANDLE_T update, DISPMANX_DISPLAY_HANDLE_T display, int32_t layer, const VC_RECT_T *dest_rect, DISPMANX_RESOURCE_HANDLE_T src, const VC_RECT_T *src_rect, DISPMANX_PROTECTION_T protection, VC_DISPMANX_ALPHA_T *alpha, DISPMANX_CLAMP_T *clamp, DISPMANX_TRANSFORM_T transform)
	{
		// Both rectangles are read here ahead of any check, so they must not be null; a null alpha
		// is logged as zeros.
		record("vc_dispmanx_element_add layer=%d dest=%d,%d,%d,%d src=%d,%d,%d,%d alpha=%u,%u", layer, dest_rect->x, dest_rect->y, dest_rect->width, dest_rect->height, src_rect->x, src_rect->y, src_rect->width, src_rect->height, alpha ? static_cast<unsigned>(alpha->flags) : 0u, alpha ? alpha->opacity : 0u);
		(void)src;
		(void)protection;
		(void)clamp;
		(void)transform;
		if (controls.fail_element_add || !update || display != 1 || !state.display)
			return DISPMANX_NO_HANDLE;
		// First free slot wins: with slots 0 and 1 taken, the new element gets handle 3.
		std::size_t slot = 0;
		while (slot < max_elements && state.elements[slot])
			++slot;
		if (slot == max_elements || dest_rect->width <= 0 || dest_rect->height <= 0)
			return DISPMANX_NO_HANDLE;
		const Window w = XCreateSimpleWindow(state.display, element_parent(), dest_rect->x, dest_rect->y, static_cast<unsigned>(dest_rect->width), static_cast<unsigned>(dest_rect->height), 0, 0, 0);
		if (!w)
			return DISPMANX_NO_HANDLE;
		XMapWindow(state.display, w);
		state.elements[slot] = w;
		return static_cast<DISPMANX_ELEMENT_HANDLE_T>(slot + 1);
	}

	int vc_dispmanx_element_change_attributes(DISPMANX_UPDATE_HANDLE_T update, DISPMANX_ELEMENT_HANDLE_T element, uint32_t change_flags, int32_t layer, uint8_t opacity, const VC_RECT_T *dest_rect, const VC_RECT_T *src_rect, DISPMANX_RESOURCE_HANDLE_T mask, DISPMANX_TRANSFORM_T transform)
	{
		record("vc_dispmanx_element_change_attributes flags=%u layer=%d dest=%d,%d,%d,%d src=%d,%d,%d,%d", change_flags, layer, dest_rect->x, dest_rect->y, dest_rect->width, dest_rect->height, src_rect->x, src_rect->y, src_rect->width, src_rect->height);
		(void)opacity;
		(void)mask;
		(void)transform;
		const Window w = element_window(element);
		if (!update || !w || !state.display)
			return -1;
		// Other change flags are accepted without effect, and a size of zero or less leaves the
		// window as it was; both still return 0.
		if ((change_flags & ELEMENT_CHANGE_DEST_RECT) && dest_rect->width > 0 && dest_rect->height > 0)
			XMoveResizeWindow(state.display, w, dest_rect->x, dest_rect->y, static_cast<unsigned>(dest_rect->width), static_cast<unsigned>(dest_rect->height));
		return 0;
	}

	int vc_dispmanx_element_remove(DISPMANX_UPDATE_HANDLE_T update, DISPMANX_ELEMENT_HANDLE_T element)
	{
		record("vc_dispmanx_element_remove element=%u", element);
		const Window w = element_window(element);
		if (controls.fail_element_remove || !update || !w || !state.display)
			return -1;
		XDestroyWindow(state.display, w);
		// Freeing the slot lets a later add hand out this same number for a different window.
		state.elements[element - 1] = 0;
		return 0;
	}

} // extern "C"

EGLNativeWindowType bcm_egl_native_window(EGL_DISPMANX_WINDOW_T *window)
{
	return static_cast<EGLNativeWindowType>(element_window(window->element));
}
