/*
 * Pilot files.
 *
 * The pilot settings are not read yet: read_player_file only checks that
 * the pilot file of the current callsign exists.
 */
#include "playsave.h"

#include "args.h"
#include "player.h"

#include <physfs.h>

#include <cstdio>

namespace vks {

player_config PlayerCfg;

bool pilot_name_is_valid(std::string_view name)
{
	if (name.empty() || name.size() > CALLSIGN_LEN)
		return false;
	for (const char c : name)
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
			return false;
	return true;
}

int read_player_file()
{
	// "Players/" applies only with -use_players_dir (SysUsePlayersDir -8).
	static const char fmt[] = "Players/%.8s.plr";
	char filename[sizeof(fmt) + CALLSIGN_LEN];
	std::snprintf(filename, sizeof(filename), &fmt[PLAYERS_DIR_PREFIX_LENGTH + CGameArg.SysUsePlayersDir], Players[Player_num].callsign.data());
	if (!PHYSFS_exists(filename))
		return 2;
	return 0;
}

} // namespace vks
