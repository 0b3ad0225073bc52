/*
 * Level files: load_level reads the level header, the compiled mine and
 * the game data (objects, walls, triggers, reactor triggers, robot makers,
 * light deltas) into the mine and object arrays, then links everything up.
 *
 * A level file is outside input: every count, index and offset is checked
 * as it is read, and a level that breaks a rule is refused with a message
 * naming the file; a refused level is never reported as loaded.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "ntstring.h"
#include "object.h"
#include "serial.h"
#include "vecmat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vks
{

// load_level answers.
constexpr int LEVEL_LOADED = 0;
constexpr int LEVEL_NOT_OPENED = 1;    // neither name could be opened
constexpr int LEVEL_MINE_REJECTED = 2; // the mine block was not accepted
constexpr int LEVEL_GAMEDATA_REJECTED = 3; // game-data signature or version
constexpr int LEVEL_REFUSED = 4;       // a rule of the file was broken

constexpr uint16_t GAMESAVE_SIGNATURE = 0x6705;
constexpr int GAME_COMPATIBLE_VERSION = 22;
constexpr std::size_t MAX_POLYGON_MODELS_SAVED =
#if VK_GAME == 1
    167;
#else
    200;
#endif // VK_GAME == 1
// Model-name counts that mean "no names follow".
constexpr int16_t N_SAVE_POF_NAMES_NONE_1 = 0x5547;
constexpr int16_t N_SAVE_POF_NAMES_NONE_2 = 0x614d;

extern std::array<char, 4096> Gamesave_current_filename;
extern int Gamesave_current_version;
extern int Gamesave_num_org_robots;
extern int Gamesave_num_players;
extern int N_save_pof_names;
extern std::array<std::array<char, 13>, MAX_POLYGON_MODELS_SAVED> Save_pof_names;
#if VK_GAME == 2
extern int Base_control_center_explosion_time;
extern int Reactor_strength;
extern segnum_t Secret_return_segment;
extern vms_matrix Secret_return_orient;
#endif // VK_GAME == 2

// The message of the last refused or unopened level ("" after a load).
extern std::string Level_load_error;

int load_level(const char *filename);
// The same on a level file already in memory; filename names it in
// messages and selects the ".sdl" layout.
int load_level_bytes(const char *filename, std::span<const uint8_t> file);
// One object record of game-data version `version`.
void read_object(object &obj, serial::byte_reader &b, int version);

} // namespace vks
