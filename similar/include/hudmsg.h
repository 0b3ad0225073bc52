/*
 * HUD messages: short texts shown at the top of the 3D view for a few
 * seconds, echoed to the console and the log, and recorded in demos.
 */
#pragma once

#include "vkconfig.h"
#include "countarray.h"
#include "maths.h"

#include <array>
#include <cstdarg>
#include <cstddef>

// Message classes (bits).
constexpr int HUD_MSG_DEFAULT = 1;
constexpr int HUD_MSG_MULTI = 2;         // the one kind shown while only multiplayer messages are wanted
constexpr int HUD_MSG_REDUNDANT = 4;     // dropped while the pilot wants no redundant messages
constexpr int HUD_MSG_MAY_DUPLICATE = 8; // compared with every queued message, not only the newest

namespace vks
{

// Characters of a message, its terminating zero not counted.
constexpr std::size_t HUD_MESSAGE_LENGTH = 150;
// Messages the queue keeps, and how many of the newest are drawn.
constexpr std::size_t HUD_MAX_NUM_STOR = 20;
constexpr std::size_t HUD_MAX_NUM_DISP = 4;

struct hudmsg
{
	vkc::fix time; // seconds left to show
	std::array<char, HUD_MESSAGE_LENGTH + 1> message;
};
using hudmsg_array_t = vkc::count_array_t<hudmsg, HUD_MAX_NUM_STOR>;

// The queue, oldest first.
extern hudmsg_array_t HUD_messages;
// Palette colour of the messages; -1 until looked up.
extern int HUD_color;
// Set while the oldest shown message is longer than 38 characters: the
// full-screen HUD then leaves out what would run into it.
extern int HUD_toolong;

// Whether a message of that class is shown at all under the pilot's
// settings.
bool is_worth_showing(int class_flag);
// Queue a message that passed the filter: non-zero when it was queued (a
// duplicate only has its time reset).
int HUD_init_message_literal_worth_showing(int class_flag, const char *message);
// Show text as a HUD message; non-zero when it was queued.
int HUD_init_message_literal(int class_flag, const char *text);
// The same for a formatted text, cut to 149 characters.
int HUD_init_message(int class_flag, const char *format, ...) __attribute__((format(printf, 2, 3)));
int HUD_init_message_va(int class_flag, const char *format, va_list args);
// Empty the queue and forget the colour (looked up again on the next
// message).
void HUD_clear_messages();
// Once per frame that draws the HUD: age the queue by FrameTime and draw
// the newest messages centred at the top of the current canvas.
void HUD_render_message_frame();
// While the ship is exploding: the game-over text on the last life and
// the "press fire" line at the bottom of the current canvas.
void player_dead_message();

} // namespace vks
