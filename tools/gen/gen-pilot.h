/*
 * Pilot files (".plr") of either game, of any version the readers take,
 * in either byte order, with every field given by the caller.
 */
#pragma once

#include "vkgen.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vkgen
{

struct pilot_file
{
	uint16_t version = 24;        // game 2: 17 to 24; game 1: the first version, 4 to 8
	uint16_t second_version = 16; // game 1 only
	bool swapped = false;         // multi-byte values big-endian
	uint32_t signature = 0x56504c52;
	uint8_t difficulty = 1, auto_leveling = 1, reticle_shown = 1, cockpit = 0;
	uint8_t missile_view = 1, headlight = 1, guided_big = 0;
	std::vector<std::pair<std::string, uint8_t>> levels = {{"", 1}};
	std::array<std::string, 4> macros = {"Why can't we all just get along?", "Hey, I got a present for ya", "I got a hankerin' for a spankerin'", "This one's headed for Uranus"};
	std::size_t macro_field = 35; // game 1's short layout: 25
	std::array<bytes, 3> keys;    // keyboard, joystick, mouse rows (60 bytes, game 1: 50)
	uint8_t control_type = 0;
	bytes primary_order = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255};
	bytes secondary_order = {9, 8, 4, 3, 1, 5, 0, 255, 7, 6, 2};
	std::array<int32_t, 2> cockpit_views = {0, 0};
	int32_t kills = 0, killed = 0;
	uint32_t integrity = 0; // the reader's check value of the two counts
	std::string guidebot_name = "GUIDE-BOT";
	std::string saved_game_name; // game 1: the first saved-game name
};

// A game-2 pilot file laid out as its version has it.
bytes pilot_plr(const pilot_file &p);
// A game-1 pilot file.
bytes pilot_plr_vk1(const pilot_file &p);

} // namespace vkgen
