/*
 * Window events: what the window stack sends to the handlers of its windows,
 * and the loop step that turns SDL input into these events.
 *
 * An event is built on the sender's stack and passed by reference; a handler
 * never keeps it. Events with a payload are subtypes of d_event that add
 * their fields behind the type.
 */
#pragma once

#include "maths.h"

#include <cstdint>

namespace vkc {

enum event_type : int
{
	EVENT_IDLE = 0,
	EVENT_QUIT = 1,
	EVENT_JOYSTICK_BUTTON_DOWN = 2,
	EVENT_JOYSTICK_BUTTON_UP = 3,
	EVENT_JOYSTICK_MOVED = 4,
	EVENT_MOUSE_BUTTON_DOWN = 5,
	EVENT_MOUSE_BUTTON_UP = 6,
	EVENT_MOUSE_DOUBLE_CLICKED = 7,
	EVENT_MOUSE_MOVED = 8,
	EVENT_KEY_COMMAND = 9,
	EVENT_KEY_RELEASE = 10,
	EVENT_WINDOW_CREATED = 11,
	EVENT_WINDOW_ACTIVATED = 12,
	EVENT_WINDOW_DEACTIVATED = 13,
	EVENT_WINDOW_DRAW = 14,
	EVENT_WINDOW_CLOSE = 15,
	EVENT_WINDOW_CLOSED = 16,
	// The menu toolkit's own events.
	EVENT_NEWMENU_DRAW = 17,
	EVENT_NEWMENU_CHANGED = 18,
	EVENT_NEWMENU_SELECTED = 19,
	// Dialog events: numbered, never sent.
	EVENT_UI_DIALOG_DRAW = 20,
	EVENT_UI_GADGET_PRESSED = 21,
	EVENT_UI_LISTBOX_MOVED = 22,
	EVENT_UI_LISTBOX_SELECTED = 23,
	EVENT_UI_USERBOX_DRAGGED = 24,
};

// Number of event kinds.
constexpr unsigned EVENT_TYPE_COUNT = 25;

struct d_event
{
	event_type type;
	constexpr d_event(event_type t)
	    : type(t) {}
};

// EVENT_WINDOW_CREATED: the creator's data given to window_create.
struct d_create_event : d_event
{
	const void *createdata;
	constexpr d_create_event(const void *c)
	    : d_event(EVENT_WINDOW_CREATED), createdata(c) {}
};

// EVENT_KEY_COMMAND and EVENT_KEY_RELEASE: a key code (scan code plus
// modifier bits).
struct d_event_keycommand : d_event
{
	int keycode;
	constexpr d_event_keycommand(event_type t, int k)
	    : d_event(t), keycode(k) {}
};

// EVENT_MOUSE_BUTTON_DOWN, EVENT_MOUSE_BUTTON_UP, EVENT_MOUSE_DOUBLE_CLICKED.
struct d_event_mousebutton : d_event
{
	unsigned button;
	constexpr d_event_mousebutton(event_type t, unsigned b)
	    : d_event(t), button(b) {}
};

// EVENT_MOUSE_MOVED: relative motion, dz is the wheel.
struct d_event_mouse_moved : d_event
{
	int16_t dx, dy, dz;
	constexpr d_event_mouse_moved(int16_t x, int16_t y, int16_t z)
	    : d_event(EVENT_MOUSE_MOVED), dx(x), dy(y), dz(z) {}
};

// EVENT_JOYSTICK_BUTTON_DOWN and EVENT_JOYSTICK_BUTTON_UP.
struct d_event_joystickbutton : d_event
{
	int button;
	constexpr d_event_joystickbutton(event_type t, int b)
	    : d_event(t), button(b) {}
};

// EVENT_JOYSTICK_MOVED.
struct d_event_joystick_moved : d_event
{
	unsigned axis;
	int value;
	constexpr d_event_joystick_moved(unsigned a, int v)
	    : d_event(EVENT_JOYSTICK_MOVED), axis(a), value(v) {}
};

// The enumerator's name ("EVENT_IDLE" ...), or "EVENT_UNKNOWN".
const char *event_type_name(event_type type);

// One step of the main loop: advance the timer, poll input into events,
// run the queued console commands, then draw every visible window from the
// bottom up and flip, unless the front window changed during the step.
void event_process();
// Turn pending SDL input into window events until none is left or the front
// window changes; a poll without input sends EVENT_IDLE.
void event_poll();
// Deliver an event to the windows from the front downwards; an event that
// no window handled goes to standard_handler.
void event_send(const d_event &event);
// Discard every pending SDL event.
void event_flush();
// Nothing to set up; returns 0.
int event_init();
// Grab keyboard and mouse when the configuration asks for it (and -no-grab
// is not given), else release them; hide the mouse cursor.
void event_enable_focus();
// Release the grab and show the mouse cursor.
void event_disable_focus();
// Restart, and read in whole seconds, the time since the last input.
void event_reset_idle_seconds();
int event_get_idle_seconds();

} // namespace vkc
