/*
 * Title screens and the exit picture: full-screen pictures, each shown in
 * a modal window of its own with a nested event loop until its 3 s are
 * over, a key or the left mouse button.
 */
#pragma once

#include "gr.h"
#include "vecmat.h"
#include "vkconfig.h"
#include "window.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vks
{

// How long a title picture stays up by itself.
constexpr fix64 TITLE_SCREEN_TIME = 3 * F1_0;

struct title_screen
{
	grs_main_bitmap title_bm; // the picture
	fix64 timer;              // run time at which the window closes by itself
	int allow_keys;           // keys and the left button close it early
};

// Set when the intro movie played at start-up.
extern int intro_played;

// The title window: waits out 20 ms per idle event and closes when its time
// is over; the left button closes it; a key closes it unless the standard
// handler used the key; draws the picture scaled to the screen; frees the
// picture on close. data is the title_screen.
vkc::window_event_result title_handler(vkc::window *wind, const vkc::d_event &event, void *data);
// Load filename with its palette and show it modally. A picture that
// cannot be read is fatal.
void show_title_screen(const char *filename);
// Show the first of up to three pictures that exists (null names are
// skipped). Returns 1 when one was shown, 0 when none exists.
int show_first_found_title_screen(const char *a, const char *b, const char *c);
// The start-up title sequence (nothing with -notitles).
void show_titles();
// The exit picture (nothing with -notitles).
void show_order_form();

// Briefings: a mission's briefing text typed over pictures, one "$S"
// section per screen (see do_briefing_screens).

constexpr unsigned MAX_BRIEFING_SCREENS = 60;
constexpr unsigned MAX_BRIEFING_STREAM = 2048; // typed characters per page

// One screen: its picture, the level and section it belongs to and the
// text box (320 x 200 units in the tables).
struct briefing_screen
{
	std::array<char, 13> bs_name;
	int8_t level_num;
	int8_t message_num;
	int16_t text_ulx, text_uly, text_width, text_height;
};

extern std::array<briefing_screen, MAX_BRIEFING_SCREENS> Briefing_screens;
// The fixed screen tables of game-1 missions.
extern const std::array<briefing_screen, 44> VN1_Briefing_screens_full;
extern const std::array<briefing_screen, 13> VN1_Briefing_screens_share;

// One typed character.
struct msgstream
{
	int x, y;
	uint8_t color;
	char ch;
};

// What the text machine needs of the screen: the pixel sizes of the text.
struct briefing_metrics
{
	int screen_w = 320, screen_h = 200;
	bool hires = false;
	int line_height = 8;                 // a newline's advance
	int tab_unit = 1;                    // one tab stop
	int (*char_width)(char c) = nullptr; // null: every character is 1 wide
};

// The state of a running briefing.
struct briefing
{
	int streamcount = 0;
	int level_num = 0;
	int cur_screen = 0;
	briefing_screen screen{};
	std::array<char, 64> background_name{};
	bool background_loaded = false;
	int got_z = 0;
	int hum_channel = -1, printing_channel = -1;
	std::vector<char> text;  // the whole text, zero-terminated
	std::size_t message = 0; // the read position
	int text_x = 0, text_y = 0;
	std::array<msgstream, MAX_BRIEFING_STREAM> messagestream{};
	int tab_stop = 0;
	int flashing_cursor = 0;
	int new_page = 0;
	int new_screen = 0;
	int dumb_adjust = 0;
	int line_adjustment = 1;
	int chattering = 0;
	fix64 start_time = 0;
	fix64 delay_count = 0;
	int robot_num = -1;
	std::array<char, 9> robot_movie{}; // "$R" movie name of a game-2 mission
	std::array<char, 32> bitmap_name{};
	std::array<char, 16> guy_bitmap_name{}; // "$B" person picture
	int door_dir = 1, door_div_count = 0, animating_bitmap_type = 0;
	int animation_draws = 0;        // draws since the animated picture's last frame
	vkc::vms_angvec robot_angles{}; // the rotating robot model's turn
	int prev_ch = 255;
	int color = 0;
	bool vn1_mission = false; // a game-1 mission: the screen tables
	bool vn1_shareware = false;
	briefing_metrics metrics;
	// Where pictures come from: the briefing window loads them; null
	// (tests) takes every picture as loaded.
	void (*load_picture)(briefing &br, const char *name) = nullptr;
	fix64 (*now)() = nullptr;
};

// Start the briefing's text machine on text (without "\r") for level_num.
void briefing_init(briefing &br, std::string_view text, int level_num, bool vn1_mission);
// Find the next screen with its section ("$S"): false when the briefing
// ends.
bool new_briefing_screen(briefing &br, bool first);
// One step of the text: 1 when typing stops for this draw (the page or
// the section ended, or a character waits for its time), else 0.
int briefing_process_char(briefing &br);
// The next page of the current section.
void init_new_page(briefing &br);
// One draw of the animated picture ("$N", "$O"): every 6 draws the frame
// number in bitmap_name moves on; a door (type 0) runs 0 to 14 and back,
// resting 64 draws at each end, type 1 counts 0 to 10 and starts again.
void briefing_animate(briefing &br);
// Frames of the animated pictures: a door's last, the other kind's last.
constexpr int BRIEFING_DOOR_LAST_FRAME = 14;
constexpr int BRIEFING_ANIM_LAST_FRAME = 10;

// The briefing of one level from a text file (".txb" is decoded); nothing
// for an empty name or a text without the level's section.
void do_briefing_screens(const char *filename, int level_num);
// The end-of-game text.
void do_end_briefing_screens(const char *filename);

} // namespace vks
