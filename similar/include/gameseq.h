/*
 * Level sequencing: starting a game and its levels, the player's resets
 * and statistics, the score screen, death, secret levels and the end of
 * the game.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "segment.h"

#include <array>
#include <cstdint>
#include <span>

namespace vks
{

struct object;
enum class secret_restore;

// The level being played: 1 up, negative on secret levels.
extern int Current_level_num;
// The level being moved to.
extern int Next_level_num;
// The normal level from which the current secret level was entered.
extern int Entered_from_level;
// The level's name shown to the player.
extern std::array<char, 36> Current_level_name;
// The palette file of the level (default "groupa.256").
extern std::array<char, 13> Current_level_palette;
// Skill of the game, 0 (easiest) to NDL - 1.
extern int Difficulty_level;
// The next secret level is entered for the first time in this game.
extern int First_secret_visit;
// Set while a player who joined late starts the level.
extern int Network_rejoined;
// The checksum of the loaded mine that network peers compare.
extern uint16_t my_segments_checksum;
// Shields of a new ship.
extern vkc::fix StartingShields;
// Time on the current level.
extern vkc::fix ThisLevelTime;
// Set when the ship shows its appearance effect in the next frame.
extern int Do_appearance_effect;

// A start position of the level, taken from its player-start objects.
struct player_init_position
{
	vkc::vms_vector pos;
	vkc::vms_matrix orient;
	segnum_t segnum;
};
extern std::array<player_init_position, 8> Player_init;
// Start positions the level holds.
extern unsigned NumNetPlayerPositions;

// Start a single-player game at start_level (negative: a secret level).
void StartNewGame(int start_level);
// Start a level: its intro and briefing, then the level itself.
void StartNewLevel(int level_num);
// Load and start a level.
void StartNewLevelSub(int level_num, int page_in_textures, secret_restore flag);
// Load the level file and its data, and turn its starts into ships.
void LoadLevel(int level_num, int page_in_textures);
// The level file of a level (negative: secret levels); null when the
// mission has no such level.
const char *get_level_file(int level_num);
// The level's robot replacement tables.
void load_level_robots(int level_num);
// The level's intro movie and briefing.
void ShowLevelIntro(int level_num);
// Place and arm the local ship at a start (random_flag: a respawn).
void StartLevel(int random_flag);
// Put the ship at its start position.
void InitPlayerPosition(int random_flag);
// Make object 0 the local ship.
void InitPlayerObject();
// ConsoleObject from the local player's record.
void verify_console_object();
// Delete the ships of starts nobody plays.
void gameseq_remove_unused_players();

// The player resets: per game, per level, per new ship.
void init_player_stats_game(unsigned pnum);
void init_player_stats_level(secret_restore flag);
void init_player_stats_new_ship(unsigned pnum);
// Every frame: the local player's time on the level and in the game.
void update_player_stats();

// The appearance explosion of a ship.
void create_player_appearance_effect(const object &obj);
// Robot shields for the level.
void copy_defaults_to_robot(object &robot);
void copy_defaults_to_robot_all();
// Turn a powerup into a shield boost.
void bash_to_shield(object &obj);

// A message on the stars background, waiting for a key.
void do_screen_message(const char *msg);
void do_screen_message_fmt(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The checksum of a byte sequence as the mine checksum sums it.
uint16_t checksum_of_bytes(std::span<const uint8_t> bytes);
// The checksum of the loaded mine.
uint16_t netmisc_calc_checksum();

// The score screen's bonuses.
struct level_bonus_input
{
	int level;           // the player's level (negative: secret levels)
	int last_level;      // the mission's last level
	int n_secret_levels; // secret levels of the mission
	int difficulty;
	int score, last_score;
	vkc::fix shields, energy;
	int hostages_on_board, hostages_level;
	int lives;
	bool cheats;
	bool network;
};
struct level_bonus
{
	int skill, shield, energy, hostage, all_hostages, ship;
	int total() const { return skill + shield + energy + hostage + all_hostages + ship; }
};
level_bonus compute_level_bonus(const level_bonus_input &in);

// The secret level a secret exit on a level leads to.
int secret_level_target(std::span<const uint8_t> secret_level_table, int last_secret_level, int current_level);
// Game 1's level after the current one when its exit (secret_exit: its
// secret exit) is taken before the mission's last level: the secret level
// of a level in the secret-level table, from a secret level the level
// after its table entry, else the next level.
int vn1_next_level(std::span<const uint8_t> secret_level_table, int current_level, bool secret_exit);

// End the current level and go on (secret_flag: through a secret exit).
void PlayerFinishedLevel(int secret_flag);
// The score screen and the next level, or the end of the game.
void AdvanceLevel(int secret_flag);
// After the death sequence: take a life and restart, or end the game.
void DoPlayerDead();
// The end-of-level score screen.
void DoEndLevelScoreGlitz(int network);
// The star picture the screens between levels show: "starsb.pcx" on a
// screen of at least 640 x 480 when it exists, else "stars.pcx"; null when
// the data has neither.
const char *stars_background();
// The end of the mission.
void DoEndGame();
// Save the level and go to the secret level reached from it.
void EnterSecretLevel();
// Leave the secret level for the level it was entered from.
void ExitSecretLevel();
// Load and start a secret level, fresh or restored.
void StartNewLevelSecret(int level_num, int page_in_textures);
// Place the ship in a secret level.
void StartSecretLevel();
// The secret level was visited and its saved state is gone.
bool p_secret_level_destroyed();
// Keep the remaining cloak and invulnerability time over a new time base.
void do_cloak_invul_secret_stuff(vkc::fix64 old_gametime);

} // namespace vks
