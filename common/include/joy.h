/*
 * Joysticks: up to eight SDL joysticks are opened at start-up and their
 * axes, buttons and hats are numbered into one flat space of axes and one
 * of buttons, so that key bindings refer to a joystick axis or button by
 * one number whatever device it belongs to. Each hat counts as four
 * buttons (up, right, down, left).
 */
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vkc {

struct d_event;

constexpr unsigned MAX_JOYSTICKS = 8;
constexpr unsigned MAX_AXES_PER_JOYSTICK = 128;
constexpr unsigned MAX_BUTTONS_PER_JOYSTICK = 128;
constexpr unsigned MAX_HATS_PER_JOYSTICK = 4;
constexpr unsigned JOY_BUTTONS_PER_HAT = 4;
// Every global axis and button number that eight fully populated sticks can have.
constexpr unsigned JOY_MAX_AXES = MAX_JOYSTICKS * MAX_AXES_PER_JOYSTICK;
constexpr unsigned JOY_MAX_BUTTONS = MAX_JOYSTICKS * (MAX_BUTTONS_PER_JOYSTICK + MAX_HATS_PER_JOYSTICK * JOY_BUTTONS_PER_HAT);

// The SDL joystick calls the module makes, so that tests can stand in for
// devices. joy_sdl_calls_default() reaches SDL itself.
struct joy_sdl_calls
{
	int (*init)();                          // start SDL's joystick subsystem: 0 on success
	int (*num_joysticks)();
	SDL_Joystick *(*open)(int device_index); // null on failure
	void (*close)(SDL_Joystick *);
	const char *(*name)(int device_index);
	int (*num_axes)(SDL_Joystick *);
	int (*num_buttons)(SDL_Joystick *);
	int (*num_hats)(SDL_Joystick *);
};
const joy_sdl_calls &joy_sdl_calls_default();
// Use these calls from now on (the default ones when null). A stick that
// is already open is still closed through the calls that opened it.
void joy_set_sdl_calls(const joy_sdl_calls *calls);

// An open SDL joystick; closes it, through the call given with it, when it
// is destroyed.
class joy_handle
{
public:
	joy_handle() = default;
	joy_handle(const joy_handle &) = delete;
	joy_handle &operator=(const joy_handle &) = delete;
	~joy_handle() { reset(); }
	SDL_Joystick *get() const { return m_stick; }
	explicit operator bool() const { return m_stick != nullptr; }
	// Close the held stick, if any, and hold `stick` in its place.
	void reset(SDL_Joystick *stick = nullptr, void (*close)(SDL_Joystick *) = nullptr);
private:
	SDL_Joystick *m_stick = nullptr;
	void (*m_close)(SDL_Joystick *) = nullptr;
};

struct d_physical_joystick
{
	std::array<int, MAX_AXES_PER_JOYSTICK> axis_value;        // last reported value of each axis, -128..127
	std::array<unsigned, MAX_AXES_PER_JOYSTICK> axis_map;     // global axis number of each axis
	std::array<unsigned, MAX_BUTTONS_PER_JOYSTICK> button_map; // global button number of each button
	std::array<unsigned, MAX_HATS_PER_JOYSTICK> hat_map;      // global number of each hat's first button
	unsigned num_axes, num_buttons, num_hats;                 // how many of each were numbered
	joy_handle handle;
};
extern std::array<d_physical_joystick, MAX_JOYSTICKS> SDL_Joysticks;
// How many entries of SDL_Joysticks are in use.
extern int num_joysticks;

struct joyinfo
{
	std::array<uint8_t, JOY_MAX_BUTTONS> button_state; // 1 while a global button is down
};
extern joyinfo Joystick;

// Labels of the global axes ("J1 A1") and buttons ("J1 B1", "J1 H1" and a
// direction glyph) for the binding menus, one per global number.
using joyaxis_text_t = std::array<char, 8>;
using joybutton_text_t = std::array<char, 8>;
extern std::vector<joyaxis_text_t> joyaxis_text;
extern std::vector<joybutton_text_t> joybutton_text;

// The payload of a joystick-moved event: global axis and value -128..127.
struct d_event_joystick_axis_value
{
	unsigned axis;
	int value;
};

void joy_init();
void joy_close();
void joy_flush();
void joy_button_handler(const SDL_JoyButtonEvent *event);
void joy_hat_handler(const SDL_JoyHatEvent *event);
// Whether the motion changed the reported value and an event was sent.
bool joy_axis_handler(const SDL_JoyAxisEvent *event);

int event_joystick_get_button(const d_event &event);
d_event_joystick_axis_value event_joystick_get_axis(const d_event &event);

} // namespace vkc
