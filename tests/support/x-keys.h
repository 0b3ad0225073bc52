/*
 * Talking to a program's window on a private X server: finding the window,
 * sending it key presses as synthetic X events and reading back what the
 * screen shows there.
 */
#pragma once

#include "process.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace vktest
{

// What the screen shows in a window's rectangle: rgb holds width x height
// pixels of three bytes (red, green, blue), the top row first.
struct screen_picture
{
	unsigned width = 0, height = 0;
	std::vector<uint8_t> rgb;
	const uint8_t *pixel(unsigned x, unsigned y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

class x_keys
{
      public:
	// Connects to `display` (":N"); connected() tells whether that worked.
	explicit x_keys(const std::string &display);
	~x_keys();
	x_keys(const x_keys &) = delete;
	x_keys &operator=(const x_keys &) = delete;
	bool connected() const { return m_display != nullptr && !m_lost; }
	// Whether the connection broke (the server went away). Every call
	// below then fails at once, and this process goes on.
	bool server_lost() const { return m_lost; }

	// Waits up to `timeout` for a mapped window that some client takes key
	// input on (the program's window; the server holds no other client's
	// windows) and keeps it for the calls below.
	bool wait_for_window(std::chrono::milliseconds timeout);
	bool has_window() const { return m_window != 0; }

	// One key press and release by keysym name ("Print", "Escape", "Prior",
	// "e", ...). With `shift`, the left Shift key is pressed before and
	// released after it, as its own events, and the key's events carry the
	// shift state. False when the name has no key on this server.
	bool tap(const std::string &keysym_name, bool shift = false);
	// Taps one key for each character: lower-case letters, digits, blank,
	// '-' and '.'.
	bool type(const std::string &text);

	// What the screen shows over the window (the frames the program
	// presented).
	bool capture(screen_picture &out);

      private:
	bool send_key(unsigned keycode, bool press, unsigned state);
	static void on_lost(_XDisplay *, void *self);
	_XDisplay *m_display = nullptr;
	bool m_lost = false;
	unsigned long m_window = 0;
	unsigned long m_time = 1000; // event time stamps, 20 ms apart
};

// Starts the program of `opts` in the background (its DISPLAY should name
// the server `keys` is connected to) and waits up to `limit` for its window.
// A fresh server now and then refuses a program's first connection; such a
// start is made again, a few times. Null when there is no window; `error`
// then says why, with the program's output.
std::unique_ptr<background_program> start_with_window(const run_options &opts, x_keys &keys, std::chrono::milliseconds limit, std::string &error);

} // namespace vktest
