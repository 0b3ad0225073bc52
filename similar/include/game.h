/*
 * The game window and the game state that the rest of the program reads.
 */
#pragma once

#include "game-seams.h"
#include "maths.h"
#include "serial.h"
#include "vkconfig.h"
#include "window.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Robots run through the network layer (a bit of Game_mode).
constexpr int GM_MULTI_ROBOTS = 0x8;

// Screen kinds of set_screen_mode.
constexpr int SCREEN_KIND_MENU = 0;
constexpr int SCREEN_KIND_GAME = 1;
constexpr int SCREEN_KIND_MOVIE = 3;

namespace vks {

// The game window while a game runs, null otherwise.
extern vkc::window *Game_wind;
// The current screen kind, -1 before the first set_screen_mode.
extern int Screen_mode;
// Bit set of what is held still; bit 0x01: robots are frozen.
extern int Game_suspended;
constexpr int SUSP_ROBOTS = 0x01;
// Whole palette units added to red, green and blue when the frame is shown.
extern int PaletteRedAdd, PaletteGreenAdd, PaletteBlueAdd;
// The three palette additions become 0.
void reset_palette_add();
#if VK_GAME == 2
constexpr std::size_t MAX_FLICKERING_LIGHTS = 100;
// A side light switched on and off by a bit pattern.
struct flickering_light
{
	uint16_t segnum;
	int16_t sidenum;
	uint32_t mask; // one bit per step, on or off
	fix timer;
	fix delay;
};
extern std::array<flickering_light, MAX_FLICKERING_LIGHTS> Flickering_lights;
extern unsigned Num_flickering_lights;
// One 16-byte record of a level file.
void flickering_light_read(serial::byte_reader &b, flickering_light &f);
// Start (timer 0) or stop (timer 0x80000000) the flickering light of a
// side; nothing when the side has none.
void enable_flicker(uint16_t segnum, int sidenum);
void disable_flicker(uint16_t segnum, int sidenum);
// Mark the sides that show a sliding base texture and are solid, an exit
// or carry a wall.
void compute_slide_segs();
#endif // VK_GAME == 2

// One-time game set-up at start-up, after the game data are loaded.
void init_game();
// Shut-down of the game module.
void close_game();
// Switch the display to a screen kind (menus, game, movies).
void set_screen_mode(int kind);

} // namespace vks
