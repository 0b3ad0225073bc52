/*
 * Saved games: the slots and their files.
 */
#pragma once

#include "vkconfig.h"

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

} // namespace vks
