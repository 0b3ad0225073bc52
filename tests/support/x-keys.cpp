/*
 * Drives another program's window over a separate X connection: it searches the window tree for a
 * window that takes keys, sends it synthetic key events and reads its pixels from the screen. The
 * window id and the lost flag are shared state: wait_for_window must have found a window before
 * tap or capture can work, and a broken connection makes both fail from then on. start_with_window
 * ties that search to launching the program.
 */
#include "x-keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <thread>

namespace vktest
{

namespace
{

// Windows may come and go while the tree is walked; Xlib's default handler
// would end the test process on such an error.
int ignore_x_error(Display *, XErrorEvent *)
{
	return 0;
}

class x_error_scope
{
      public:
	explicit x_error_scope(Display *d)
	    : m_display(d), m_previous(XSetErrorHandler(ignore_x_error)) {}
	~x_error_scope()
	{
		// Xlib does not wait for the errors of its requests, so the sync brings in late ones while
		// they are still ignored; without it they would reach the restored handler.
		XSync(m_display, False);
		XSetErrorHandler(m_previous);
	}
	x_error_scope(const x_error_scope &) = delete;
	x_error_scope &operator=(const x_error_scope &) = delete;

      private:
	Display *m_display;
	int (*m_previous)(Display *, XErrorEvent *);
};

// The first viewable window below `parent`, breadth first, that a client
// selected key presses on.
Window find_key_window(Display *d, Window parent)
{
	std::vector<Window> level{parent};
	while (!level.empty())
	{
		std::vector<Window> next;
		for (const Window w : level)
		{
			Window root_return, parent_return, *children = nullptr;
			unsigned n = 0;
			if (!XQueryTree(d, w, &root_return, &parent_return, &children, &n))
				continue;
			for (unsigned i = 0; i < n; ++i)
			{
				XWindowAttributes a;
				if (!XGetWindowAttributes(d, children[i], &a))
					continue;
				// IsViewable also requires the ancestors to be mapped, and all_event_masks joins
				// the selections of all clients, where your_event_mask would show only this
				// connection's.
				if (a.map_state == IsViewable && (a.all_event_masks & KeyPressMask))
				{
					const Window found = children[i];
					XFree(children);
					return found;
				}
				next.push_back(children[i]);
			}
			if (children)
				XFree(children);
		}
		level = std::move(next);
	}
	return 0;
}

unsigned mask_shift(unsigned long mask)
{
	unsigned s = 0;
	while (mask && !(mask & 1))
	{
		mask >>= 1;
		++s;
	}
	return s;
}

// A colour component of `pixel` under `mask`, scaled to 8 bits.
uint8_t component(unsigned long pixel, unsigned long mask)
{
	// A zero mask would give a maximum of 0 and a division by zero below.
	if (!mask)
		return 0;
	const unsigned s = mask_shift(mask);
	// With mask 0xf800 the shift is 11 and the maximum 31, so a field of 16 becomes 16 * 255 / 31
	// = 131 and a full one 255.
	const unsigned long max = mask >> s;
	return static_cast<uint8_t>(((pixel & mask) >> s) * 255 / max);
}

// Upper-case letters give NoSymbol, since type() taps without shift.
KeySym keysym_of_character(char c)
{
	switch (c)
	{
	case ' ':
		return XK_space;
	case '-':
		return XK_minus;
	case '.':
		return XK_period;
	default:
		if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
			return static_cast<KeySym>(c); // these keysyms are their characters
		return NoSymbol;
	}
}

// Xlib's default reports a broken connection by ending the process; a
// test reports it as a failure instead.
int report_io_error(Display *)
{
	// Xlib runs the display's exit handler after this returns, so on_lost must be set as well or
	// the process would still end.
	return 0;
}

} // namespace

x_keys::x_keys(const std::string &display)
{
	m_display = XOpenDisplay(display.c_str());
	if (m_display)
	{
		XSetIOErrorHandler(report_io_error);
		XSetIOErrorExitHandler(m_display, on_lost, this);
	}
}

x_keys::~x_keys()
{
	// A broken connection is closed as far as Xlib still can.
	if (m_display)
		XCloseDisplay(m_display);
}

void x_keys::on_lost(Display *, void *self)
{
	// Returning lets the interrupted Xlib call come back to its caller, which must check m_lost
	// before it relies on the result.
	static_cast<x_keys *>(self)->m_lost = true;
}

// While connected it searches at least once, so a zero timeout means a single look. Each search
// overwrites the window kept before, even when it finds none.
bool x_keys::wait_for_window(std::chrono::milliseconds timeout)
{
	if (!connected())
		return false;
	const auto until = std::chrono::steady_clock::now() + timeout;
	for (;;)
	{
		{
			// The scope closes before m_lost is read, because its final sync may be what notices a
			// broken connection.
			const x_error_scope errors(m_display);
			m_window = find_key_window(m_display, DefaultRootWindow(m_display));
		}
		if (m_lost)
			m_window = 0;
		if (m_window || m_lost || std::chrono::steady_clock::now() >= until)
			return m_window != 0;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
}

bool x_keys::send_key(unsigned keycode, bool press, unsigned state)
{
	XEvent e{};
	XKeyEvent &k = e.xkey;
	k.type = press ? KeyPress : KeyRelease;
	k.display = m_display;
	k.window = m_window;
	k.root = DefaultRootWindow(m_display);
	k.subwindow = None;
	// SDL takes a release followed by a press of the same key at the same
	// time for auto-repeat, so every event gets a later time stamp.
	m_time += 20;
	k.time = m_time;
	k.x = k.y = k.x_root = k.y_root = 1;
	k.state = state;
	k.keycode = keycode;
	k.same_screen = True;
	// A window that has gone raises an error only at the sync when this scope ends, where it is
	// ignored; the result tells only that the event could be encoded.
	const x_error_scope errors(m_display);
	return XSendEvent(m_display, m_window, False, press ? KeyPressMask : KeyReleaseMask, &e) != 0;
}

bool x_keys::tap(const std::string &keysym_name, bool shift)
{
	if (!connected() || !m_window)
		return false;
	const KeySym sym = XStringToKeysym(keysym_name.c_str());
	const unsigned code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
	const unsigned shift_code = XKeysymToKeycode(m_display, XK_Shift_L);
	if (!code || (shift && !shift_code))
		return false;
	// Each send_key stands before `&& ok`, so it runs even after an earlier failure and a pressed
	// key still gets its release.
	bool ok = true;
	if (shift)
		ok = send_key(shift_code, true, 0) && ok;
	// An event's state holds the modifiers from just before it, so the shift press carries 0 and
	// the shift release ShiftMask.
	const unsigned state = shift ? ShiftMask : 0;
	ok = send_key(code, true, state) && ok;
	ok = send_key(code, false, state) && ok;
	if (shift)
		ok = send_key(shift_code, false, ShiftMask) && ok;
	XFlush(m_display);
	return ok && !m_lost;
}

// Stops at the first character without a key; those before it have already been sent.
bool x_keys::type(const std::string &text)
{
	for (const char c : text)
	{
		const KeySym sym = keysym_of_character(c);
		if (sym == NoSymbol)
			return false;
		char *const name = XKeysymToString(sym);
		if (!name || !tap(name))
			return false;
	}
	return true;
}

bool x_keys::capture(screen_picture &out)
{
	if (!connected() || !m_window)
		return false;
	const x_error_scope errors(m_display);
	XWindowAttributes a;
	if (!XGetWindowAttributes(m_display, m_window, &a))
		return false;
	const Window root = DefaultRootWindow(m_display);
	int x = 0, y = 0;
	Window child;
	if (!XTranslateCoordinates(m_display, m_window, root, 0, 0, &x, &y, &child))
		return false;
	// Reading the root window gives what the screen shows there, whichever
	// of the program's windows drew it.
	const int screen = DefaultScreen(m_display);
	// XGetImage fails on a rectangle that leaves the root window, so a window partly off the
	// screen is refused: at x = 400 with width 640 it would end at 1040 on a 1024 wide screen.
	if (x < 0 || y < 0 || a.width <= 0 || a.height <= 0 || x + a.width > DisplayWidth(m_display, screen) || y + a.height > DisplayHeight(m_display, screen))
		return false;
	XImage *const image = XGetImage(m_display, root, x, y, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
	if (!image)
		return false;
	const Visual *const v = DefaultVisual(m_display, screen);
	out.width = static_cast<unsigned>(a.width);
	out.height = static_cast<unsigned>(a.height);
	out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
	for (unsigned row = 0; row < out.height; ++row)
		for (unsigned col = 0; col < out.width; ++col)
		{
			const unsigned long p = XGetPixel(image, static_cast<int>(col), static_cast<int>(row));
			// In a picture 640 wide, row 2 and column 5 start at byte (2 * 640 + 5) * 3 = 3855.
			uint8_t *const o = &out.rgb[(static_cast<std::size_t>(row) * out.width + col) * 3];
			o[0] = component(p, v->red_mask);
			o[1] = component(p, v->green_mask);
			o[2] = component(p, v->blue_mask);
		}
	XDestroyImage(image);
	return !m_lost;
}

std::unique_ptr<background_program> start_with_window(const run_options &opts, x_keys &keys, std::chrono::milliseconds limit, std::string &error)
{
	if (!keys.connected())
	{
		error = "no connection to the X server";
		return nullptr;
	}
	for (int attempt = 0; attempt < 5; ++attempt)
	{
		auto program = std::make_unique<background_program>(opts);
		if (!program->started())
		{
			error = "the program did not start";
			return nullptr;
		}
		wait_until([&]
		           { return !program->running() || keys.wait_for_window(std::chrono::milliseconds(0)); },
		           limit);
		// The window alone proves nothing: once the program has ended, the condition above skips
		// the search and an older window id may remain.
		if (program->running() && keys.has_window())
			return program;
		const run_result r = program->stop(std::chrono::seconds(5));
		error = "no window appeared; exit status " + std::to_string(r.exit_status) + "\n" + r.out + r.err;
		// Only a refused display connection is worth another start; any other failure returns at
		// once with the program's output in `error`.
		if (r.out.find("Couldn't open X11 display") == std::string::npos)
			return nullptr;
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	return nullptr;
}

} // namespace vktest
