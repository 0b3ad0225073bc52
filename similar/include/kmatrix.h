/*
 * The kill matrix: the results screen at the end of a network level. In
 * anarchy, team, capture-the-flag and hoard games a table of who killed
 * whom with each player's kills and efficiency, in co-operative games each
 * player's score and deaths. The screen keeps the network running, waits
 * until no player is still in the level, then closes by itself 7 s later;
 * ESC offers to leave the game.
 */
#pragma once

#include "vkconfig.h"

#include "maths.h"

#include <string>
#include <vector>

namespace vks
{

enum class kmatrix_result
{
	abort = 0,   // the player left the game from the screen
	proceed = 1, // the screen closed by itself
};

// Show the kill matrix in a nested event loop; network: run the protocol
// while it shows. Without a screen nothing is shown and the answer is
// proceed; a background that cannot be read answers abort at once.
kmatrix_result kmatrix_view(int network);

// How long the screen stays once nobody is in the level any more.
constexpr vkc::fix64 KMATRIX_CLOSE_DELAY = 7 * vkc::fix64{vkc::F1_0};

// The screen's state over one showing.
struct kmatrix_state
{
	bool network = false;
	vkc::fix64 end_time = -1; // -1 while some player is in the level
	bool playing = false;     // some player is still in the level
	bool aborted = false;
};

// True while some player record is neither disconnected, dead in the mine
// nor looking at this screen.
bool kmatrix_anyone_playing();
// One frame's bookkeeping at time now: who still plays and, once nobody
// does, when the screen closes (the reactor's countdown is then over).
// True when the screen must close now.
bool kmatrix_tick(kmatrix_state &k, vkc::fix64 now);

// A player's efficiency in percent: kills over kills and deaths,
// truncated; 0 without kills and deaths or when negative.
int kmatrix_efficiency(int kills, int killed);

// One text of the screen: where, in which colour (the colour finder's
// components) and font (KMATRIX_FONT_TITLE or KMATRIX_FONT_SMALL).
constexpr int KMATRIX_CENTRED = 0x8000; // an x that centres the text
constexpr int KMATRIX_FONT_TITLE = 3, KMATRIX_FONT_SMALL = 4;
struct kmatrix_text
{
	int x, y;
	int r, g, b;
	int font;
	std::string text;
	friend bool operator==(const kmatrix_text &, const kmatrix_text &) = default;
};

// The measures the layout takes from the screen: the layout units (a
// seventh of the small font's width and a fifth of its height, scaled),
// the screen's width and the y of the bottom line.
struct kmatrix_metrics
{
	float u = 1, v = 1;
	int screen_w = 320;
	int bottom_y = 190;
};

// Every text of the screen for the game's players in kill-list order,
// from the players' records, the kill matrix and the game mode; the bottom
// line says that players are still in the level (with the reactor's
// seconds) or how many whole seconds are left before the screen closes.
std::vector<kmatrix_text> kmatrix_layout(const kmatrix_metrics &m, const kmatrix_state &k, vkc::fix64 now);

} // namespace vks
