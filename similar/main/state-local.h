/*
 * What the files of the saved-game module share.
 */
#pragma once

#include "state.h"

#include <cstdint>
#include <span>
#include <string>

namespace vkc
{
struct d_event;
} // namespace vkc

namespace vks
{

struct newmenu;

// The robot-maker layout of saved games.
#if VK_GAME == 2
constexpr int STATE_MATCEN_VERSION = 127;
#else
constexpr int STATE_MATCEN_VERSION = 25;
#endif // VK_GAME == 2

// Draw the current view at 100 x 50 and read it back from the frame as
// palette indices, row by row from the top; leaves out as it is without a
// screen.
void state_read_thumbnail(std::span<uint8_t> out);

// The slot menu: the chosen slot's file (and, with desc, its description
// typed on it, at most 19 characters) and the menu number 1 to 10; 0 when
// nothing was chosen.
int state_get_savegame_filename(std::string &filename, char *desc, const char *caption, blind_save blind);
// The slot menu's events: draws the current slot's thumbnail.
int state_callback(newmenu *menu, const vkc::d_event &event, void *userdata);
// Copy a file (the copy written whole or not at all): 0, or -2 when the
// source cannot be opened, -1 when the target cannot be created, -4 when
// it cannot be written.
int copy_file(const char *source, const char *target);

} // namespace vks
