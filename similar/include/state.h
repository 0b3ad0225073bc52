/*
 * Saved games: the slots and their files.
 */
#pragma once

#include "vkconfig.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vks
{

// Which secret-level file a save writes (b: the base level, c: the secret
// level) and how a restore ends a secret level.
enum class secret_save
{
	none,
	b,
	c,
};
enum class secret_restore
{
	none,
	survived,
	died,
};
// Whether the slot is chosen without asking.
enum class blind_save
{
	no,
	yes,
};

// Save the running game (secret: into a secret-level file instead of a
// slot): 1 when a file was written.
int state_save_all(secret_save secret, blind_save blind);
#if VK_GAME == 2
// Put the local ship at the level's secret-return point.
void set_pos_from_return_segment();
#endif // VK_GAME == 2

// Restore a saved game (from the slot menu when filename is null): 1 when
// a game was restored.
int state_restore_all(int in_game, secret_restore secret, const char *filename_override, blind_save blind);

// The file's signature, the version written and the oldest one read.
constexpr char STATE_SIGNATURE[4] = {'V', 'G', 'S', 'S'};
#if VK_GAME == 2
constexpr uint32_t STATE_VERSION = 22;
constexpr uint32_t STATE_OLDEST_VERSION = 20;
#else
constexpr uint32_t STATE_VERSION = 7;
constexpr uint32_t STATE_OLDEST_VERSION = 6;
#endif // VK_GAME == 2
constexpr std::size_t STATE_DESCRIPTION_LEN = 20;
// The slots of the slot menu, numbered 0 to 9 in their files' names.
constexpr unsigned STATE_SLOT_COUNT = 10;
constexpr std::size_t STATE_THUMBNAIL_W = 100, STATE_THUMBNAIL_H = 50;
// The automap and light fields hold at least this many segments.
constexpr std::size_t STATE_AUTOMAP_MIN = 900;
// Larger files are not saved games.
constexpr long long STATE_MAX_FILE_SIZE = 16 << 20;
// The co-operative game's id that saves carry.
extern int state_game_id;
// A co-operative save's game id (also put in state_game_id) when the
// local player made it; 0 outside co-operative games and for any other
// file.
int state_get_game_id(const char *filename);
// The mission and level a saved game names: false when the file is not a
// saved game this program reads (or, in co-operative games, is another
// player's).
bool state_get_level(const char *filename, std::string &mission, int &level);

// The saved game of the running level, as its file holds it; a thumbnail
// of another size than 100 x 50 is written black.
std::vector<uint8_t> state_write_game(const char *description, std::span<const uint8_t> thumbnail);
// Take a saved game's level part into the level already loaded (no
// mission or level is loaded): the empty text when it was taken, else
// what is wrong with the file.
std::string state_restore_level(std::span<const uint8_t> file, secret_restore kind);
// Write the running game into the file (through the atomic writer): true
// when it was written whole.
bool state_save_all_sub(const char *filename, const char *desc);
// Restore the game of a file: 1 when it was restored; 0 when the file is
// missing, or refused with a message (the running game, or the menu,
// stays as it was).
int state_restore_all_sub(const char *filename, secret_restore kind);

} // namespace vks
