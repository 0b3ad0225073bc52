/*
 * A front window that records the input events the device handlers send,
 * for the keyboard, mouse and joystick tests.
 */
#pragma once

#include "event.h"
#include "joy.h"
#include "key.h"
#include "window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vktest {

// One input event with its payload: the key code, the button, the mouse
// motion (a, b, c = dx, dy, dz) or the joystick axis and value (a, b).
struct input_event
{
	vkc::event_type type;
	int a = 0, b = 0, c = 0;
	bool operator==(const input_event &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const input_event &e)
{
	return os << vkc::event_type_name(e.type) << "(" << e.a << ", " << e.b << ", " << e.c << ")";
}

class input_recorder
{
public:
	std::vector<input_event> events;

	explicit input_recorder(int x = 0, int y = 0, int w = 320, int h = 200)
	{
		m_window = vkc::window_create(&m_canvas, x, y, w, h, handler, this);
	}
	~input_recorder()
	{
		if (vkc::window_exists(m_window))
			vkc::window_close(m_window);
	}
	input_recorder(const input_recorder &) = delete;
	input_recorder &operator=(const input_recorder &) = delete;

	vkc::window *window() const { return m_window; }
	// The events recorded so far; the record starts again empty.
	std::vector<input_event> take()
	{
		std::vector<input_event> r;
		r.swap(events);
		return r;
	}

private:
	vkc::grs_canvas m_canvas{};
	vkc::window *m_window = nullptr;

	static vkc::window_event_result handler(vkc::window *, const vkc::d_event &event, void *data)
	{
		using namespace vkc;
		if (!data)
			return window_event_result::ignored;
		auto &self = *static_cast<input_recorder *>(data);
		input_event e{event.type};
		switch (event.type)
		{
		case EVENT_KEY_COMMAND:
		case EVENT_KEY_RELEASE:
			e.a = event_key_get(event);
			break;
		case EVENT_MOUSE_BUTTON_DOWN:
		case EVENT_MOUSE_BUTTON_UP:
		case EVENT_MOUSE_DOUBLE_CLICKED:
			e.a = static_cast<const d_event_mousebutton &>(event).button;
			break;
		case EVENT_MOUSE_MOVED:
		{
			const auto &m = static_cast<const d_event_mouse_moved &>(event);
			e.a = m.dx;
			e.b = m.dy;
			e.c = m.dz;
			break;
		}
		case EVENT_JOYSTICK_BUTTON_DOWN:
		case EVENT_JOYSTICK_BUTTON_UP:
			e.a = event_joystick_get_button(event);
			break;
		case EVENT_JOYSTICK_MOVED:
		{
			const auto v = event_joystick_get_axis(event);
			e.a = static_cast<int>(v.axis);
			e.b = v.value;
			break;
		}
		default:
			return window_event_result::ignored;
		}
		self.events.push_back(e);
		return window_event_result::handled;
	}
};

} // namespace vktest
