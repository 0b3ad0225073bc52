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

// Restore a saved game (from the slot menu when filename is null): 1 when
// a game was restored.
int state_restore_all(int in_game, secret_restore secret, const char *filename_override, blind_save blind);

} // namespace vks
