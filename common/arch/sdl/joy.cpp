/*
 * Joysticks: opening the devices, the global numbering of axes, buttons and
 * hats with their labels, and the joystick events.
 */
#include "joy.h"

#include "console.h"
#include "errors.h"
#include "event.h"

#include <cstdarg>
#include <cstdio>

namespace vkc {

namespace {

// Turns the separate axes, buttons and hats of the attached sticks into single global numberings
// and reports their changes as events. joy_init opens the devices through a replaceable table of
// SDL calls and fills the maps and labels; the handlers then translate SDL's device index to a
// slot, the slot's local number to a global one, and send the event. Joystick.button_state and the
// per-stick axis values hold the last known state, against which axis and hat input is compared.
int joy_sdl_init()
{
	return SDL_Init(SDL_INIT_JOYSTICK);
}

const char *joy_sdl_name(int device_index)
{
	return SDL_JoystickName(device_index);
}

constexpr joy_sdl_calls sdl_calls = {
	joy_sdl_init,
	SDL_NumJoysticks,
	SDL_JoystickOpen,
	SDL_JoystickClose,
	joy_sdl_name,
	SDL_JoystickNumAxes,
	SDL_JoystickNumButtons,
	SDL_JoystickNumHats,
};

// joy_set_sdl_calls can point this at another table; passing null there restores the SDL one. A
// change affects the next joy_init, not the sticks already open.
const joy_sdl_calls *calls = &sdl_calls;

// Slot in SDL_Joysticks of each SDL device index, or -1: a device that did
// not open takes no slot, so later devices sit at lower slots.
std::array<int, MAX_JOYSTICKS> slot_of_device;

// The hat's direction bits in the order of its four buttons.
constexpr uint8_t hat_bits[JOY_BUTTONS_PER_HAT] = {SDL_HAT_UP, SDL_HAT_RIGHT, SDL_HAT_DOWN, SDL_HAT_LEFT};
// The game fonts' direction glyphs for the hat labels, in the same order.
constexpr unsigned char hat_glyphs[JOY_BUTTONS_PER_HAT] = {130, 127, 128, 129};

// Log a count of a stick's (or of all sticks') parts; more than the limit
// warns and is cut down to it.
unsigned joy_limit_count(int count, const char *what, unsigned limit)
{
	// SDL reports errors as negative counts, which are treated as no parts at all.
	const unsigned n = count < 0 ? 0 : static_cast<unsigned>(count);
	if (n <= limit)
	{
		con_printf(CON_NORMAL, "sdl-joystick: %d %ss", static_cast<int>(n), what);
		return n;
	}
	Warning("sdl-joystick: found %d %ss, only %d supported.\n", static_cast<int>(n), what, static_cast<int>(limit));
	return limit;
}

d_physical_joystick *joy_stick_of_device(unsigned device_index)
{
	if (device_index >= slot_of_device.size())
		return nullptr;
	const int slot = slot_of_device[device_index];
	// The upper check also covers the time before joy_init, when the table is still all zeros but
	// num_joysticks is 0 and no slot is in use.
	if (slot < 0 || slot >= num_joysticks)
		return nullptr;
	return &SDL_Joysticks[slot];
}

// Format a label; the numbers of eight sticks of 128 axes and buttons always fit.
__attribute__((format(printf, 2, 3))) void joy_format_label(std::array<char, 8> &label, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(label.data(), label.size(), fmt, ap);
	va_end(ap);
}

void joy_send_button(int button, bool down)
{
	const d_event_joystickbutton ev{down ? EVENT_JOYSTICK_BUTTON_DOWN : EVENT_JOYSTICK_BUTTON_UP, button};
	event_send(ev);
}

} // namespace

const joy_sdl_calls &joy_sdl_calls_default()
{
	return sdl_calls;
}

void joy_set_sdl_calls(const joy_sdl_calls *const c)
{
	calls = c ? c : &sdl_calls;
}

void joy_handle::reset(SDL_Joystick *const stick, void (*const close)(SDL_Joystick *))
{
	// The close function is stored with the stick, so the stick is closed by the table that opened
	// it even if calls has changed since. A reset without arguments, as in joy_close, just closes
	// and empties the handle.
	if (m_stick && m_close)
		m_close(m_stick);
	m_stick = stick;
	m_close = close;
}

std::array<d_physical_joystick, MAX_JOYSTICKS> SDL_Joysticks;
int num_joysticks;
joyinfo Joystick;
std::vector<joyaxis_text_t> joyaxis_text;
std::vector<joybutton_text_t> joybutton_text;

void joy_init()
{
	if (calls->init() < 0)
	{
		con_printf(CON_NORMAL, "sdl-joystick: initialisation failed: %s.", SDL_GetError());
		return;
	}
	Joystick.button_state = {};
	joyaxis_text.clear();
	joybutton_text.clear();
	num_joysticks = 0;
	slot_of_device.fill(-1);

	const int found = calls->num_joysticks();
	const unsigned n = joy_limit_count(found, "joystick", MAX_JOYSTICKS);
	if (!n)
		return;

	unsigned axes_total = 0, buttons_total = 0;
	for (unsigned s = 0; s < n; ++s)
	{
		// This slot is claimed only at the end of a successful open, so a device that fails leaves
		// it for the next one.
		auto &stick = SDL_Joysticks[num_joysticks];
		SDL_Joystick *const opened = calls->open(s);
		const char *const name = calls->name(s);
		con_printf(CON_NORMAL, "sdl-joystick %d: %s", s, name ? name : "");
		if (!opened)
			con_printf(CON_NORMAL, "sdl-joystick: initialization failed!");
		else
		{
			stick.handle.reset(opened, calls->close);
			stick.axis_value = {};
			// Labels count devices, not slots: if device 0 fails to open, device 1 takes slot 0
			// but its first axis is still labelled "J2 A1".
			const int number = s + 1;

			stick.num_axes = joy_limit_count(calls->num_axes(opened), "axe", MAX_AXES_PER_JOYSTICK);
			for (unsigned j = 0; j < stick.num_axes; ++j)
			{
				// The global number is also the index of the label in joyaxis_text, so both must
				// grow together. If the first stick has 4 axes, the second stick's axis 0 becomes
				// global axis 4.
				stick.axis_map[j] = axes_total++;
				joy_format_label(joyaxis_text.emplace_back(), "J%d A%u", number, j + 1);
			}

			stick.num_buttons = joy_limit_count(calls->num_buttons(opened), "button", MAX_BUTTONS_PER_JOYSTICK);
			for (unsigned j = 0; j < stick.num_buttons; ++j)
			{
				stick.button_map[j] = buttons_total++;
				joy_format_label(joybutton_text.emplace_back(), "J%d B%u", number, j + 1);
			}

			stick.num_hats = joy_limit_count(calls->num_hats(opened), "hat", MAX_HATS_PER_JOYSTICK);
			for (unsigned j = 0; j < stick.num_hats; ++j)
			{
				// Only the first of the hat's four button numbers is stored; the others follow it
				// in hat_bits order. After 10 ordinary buttons, a hat gets 10 for up, 11 for
				// right, 12 for down and 13 for left.
				stick.hat_map[j] = buttons_total;
				for (const unsigned char glyph : hat_glyphs)
				{
					++buttons_total;
					joy_format_label(joybutton_text.emplace_back(), "J%d H%u%c", number, j + 1, static_cast<char>(glyph));
				}
			}
			slot_of_device[s] = num_joysticks++;
		}
		con_printf(CON_NORMAL, "sdl-joystick: %d axes (total)", axes_total);
		con_printf(CON_NORMAL, "sdl-joystick: %d buttons (total)", buttons_total);
	}
}

void joy_close()
{
	for (auto &stick : SDL_Joysticks)
		stick.handle.reset();
	// With no slots in use, joystick events still waiting in SDL's queue are ignored by the
	// handlers.
	num_joysticks = 0;
	slot_of_device.fill(-1);
	joyaxis_text.clear();
	joybutton_text.clear();
}

void joy_flush()
{
	if (!num_joysticks)
		return;
	// No release events are sent. A hat direction still held is reported as pressed again at the
	// hat's next event.
	Joystick.button_state = {};
	for (auto &stick : SDL_Joysticks)
		stick.axis_value = {};
}

bool joy_axis_handler(const SDL_JoyAxisEvent *const event)
{
	d_physical_joystick *const stick = joy_stick_of_device(event->which);
	if (!stick || event->axis >= stick->num_axes)
		return false;
	// Motion finer than 1/256 of the range is not reported.
	const int value = event->value / 256;
	// The division truncates toward zero: 32767 gives 127, -32768 gives -128, and everything from
	// -255 to 255 gives 0. An unchanged value returns false, so event_poll does not take jitter
	// for input.
	int &stored = stick->axis_value[event->axis];
	if (value == stored)
		return false;
	stored = value;
	const unsigned axis = stick->axis_map[event->axis];
	con_printf(CON_DEBUG, "Sending event EVENT_JOYSTICK_MOVED, axis: %d, value: %d", axis, value);
	const d_event_joystick_moved ev{axis, value};
	event_send(ev);
	return true;
}

void joy_button_handler(const SDL_JoyButtonEvent *const event)
{
	d_physical_joystick *const stick = joy_stick_of_device(event->which);
	if (!stick || event->button >= stick->num_buttons)
		return;
	const unsigned button = stick->button_map[event->button];
	const bool down = event->state == SDL_PRESSED;
	// The state is stored before the event goes out, so a window handler that reads it sees the
	// new value.
	Joystick.button_state[button] = down;
	con_printf(CON_DEBUG, "Sending event %s, button %d", down ? "EVENT_JOYSTICK_BUTTON_DOWN" : "EVENT_JOYSTICK_JOYSTICK_UP", button);
	joy_send_button(button, down);
}

void joy_hat_handler(const SDL_JoyHatEvent *const event)
{
	d_physical_joystick *const stick = joy_stick_of_device(event->which);
	if (!stick || event->hat >= stick->num_hats)
		return;
	// One hat event carries all four directions as bits, so each is compared with its stored state
	// and only changes are sent. Going from up to up-right sends a single press, for right; going
	// from up to right sends the release of up first.
	const unsigned first = stick->hat_map[event->hat];
	for (unsigned i = 0; i < JOY_BUTTONS_PER_HAT; ++i)
	{
		const unsigned button = first + i;
		const bool down = (event->value & hat_bits[i]) != 0;
		if (down == (Joystick.button_state[button] != 0))
			continue;
		Joystick.button_state[button] = down;
		con_printf(CON_DEBUG, "Sending event EVENT_JOYSTICK_BUTTON_%s, button %d", down ? "DOWN" : "UP", button);
		joy_send_button(button, down);
	}
}

int event_joystick_get_button(const d_event &event)
{
	// The cast is unchecked: the caller must have tested that this is a joystick button event.
	return static_cast<const d_event_joystickbutton &>(event).button;
}

d_event_joystick_axis_value event_joystick_get_axis(const d_event &event)
{
	const auto &e = static_cast<const d_event_joystick_moved &>(event);
	return {e.axis, e.value};
}

} // namespace vkc
