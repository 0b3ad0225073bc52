/*
 * Firing a trigger: game 1 keeps the trigger's action as a set of flag
 * bits, each of which acts in a fixed order.
 */
#include "trigger.h"
#include "trigger-local.h"

#include "cntrlcen.h"
#include "endlevel.h"
#include "fuelcen.h"
#include "game.h"
#include "gameseg.h"
#include "gameseq.h"
#include "multi.h"
#include "newdemo.h"
#include "object.h"
#include "player.h"
#include "wall.h"

namespace vks
{

namespace
{

// Passes only the links whose side has a wall to f, so the wall calls made through it don't run on
// a bare side.
template <typename F>
void for_each_link_wall(const trigger &t, F &&f)
{
	trigger_for_each_link(t, [&](segnum_t segnum, int sidenum)
	                      {
		if (trigger_link_wall(segnum, sidenum))
			f(segnum, static_cast<unsigned>(sidenum)); });
}

} // namespace

// Answers 1 when the caller must stop and 0 when it may go on to the one-shot and network steps.
// Shield damage, exits and energy drain act only when pnum is the local player; doors, matcens and
// illusions act for whichever player fired. Both exits return early, so a trigger with shield
// damage, exit and door bits costs shields but toggles no door.
int check_trigger_sub(unsigned trigger_num, unsigned pnum, int)
{
	if (!trigger_player_may_fire(pnum))
		return 1;
	const trigger &t = *vmtrgptr(trigger_num);
	if (pnum == Player_num)
	{
		object *const ship = ConsoleObject;
		if ((t.flags & TRIGGER_SHIELD_DAMAGE) && ship)
			ship->shields -= t.value;
		if (t.flags & TRIGGER_EXIT)
		{
			start_endlevel_sequence();
			return 1;
		}
		if (t.flags & TRIGGER_SECRET_EXIT)
		{
			// A running demo recording is paused before the level is finished.
			if (Newdemo_state == ND_STATE_RECORDING)
				Newdemo_state = ND_STATE_PAUSED;
			if (Game_mode & GM_NETWORK)
			{
				multi_send_endlevel_start(true);
				multi_do_protocol_frame(1, 1);
			}
			PlayerFinishedLevel(1);
			Control_center_destroyed = 0;
			return 1;
		}
		if ((t.flags & TRIGGER_ENERGY_DRAIN) && ship)
			ship->ctype.player_info.energy -= t.value;
	}
	if (t.flags & TRIGGER_CONTROL_DOORS)
		for_each_link_wall(t, [](segnum_t segnum, unsigned sidenum)
		                   { wall_toggle(segnum, sidenum); });
	// In a network game matcens start only when the mode includes robots. The links are walked
	// without the wall filter, because only the segment number is used here.
	if ((t.flags & TRIGGER_MATCEN) && (!(Game_mode & GM_NETWORK) || (Game_mode & GM_MULTI_ROBOTS)))
		trigger_for_each_link(t, [](segnum_t segnum, int)
		                      { trigger_matcen(segnum); });
	if (t.flags & TRIGGER_ILLUSION_ON)
		for_each_link_wall(t, [](segnum_t segnum, unsigned sidenum)
		                   { wall_illusion_on(segnum, sidenum); });
	// With both illusion bits set, this pass runs last.
	if (t.flags & TRIGGER_ILLUSION_OFF)
		for_each_link_wall(t, [](segnum_t segnum, unsigned sidenum)
		                   { wall_illusion_off(segnum, sidenum); });
	return 0;
}

// Acts only for the local player's own ship and not during demo playback; in a network game that
// player must also be in play.
void check_trigger(segnum_t segnum, unsigned sidenum, vcobjptridx_t obj, int shot)
{
	if ((Game_mode & GM_NETWORK) && Players[Player_num].connected != CONNECT_PLAYING)
		return;
	if (obj->type != OBJ_PLAYER || obj->id != Player_num || Newdemo_state == ND_STATE_PLAYBACK)
		return;
	const wall *w = trigger_link_wall(segnum, static_cast<int>(sidenum));
	if (!w || w->trigger == trigger_none)
		return;
	const trgnum_t trigger_num = w->trigger;
	// A result of 1, as from an exit, skips both the one-shot clearing and the network message.
	if (check_trigger_sub(trigger_num, Player_num, shot) != 0)
		return;
	trigger &t = *vmtrgptr(trigger_num);
	if (t.flags & TRIGGER_ONE_SHOT)
	{
		t.flags &= static_cast<uint16_t>(~TRIGGER_ON);
		// The opening has a second side in the neighbouring segment. If a trigger sits there, its
		// TRIGGER_ON bit is cleared too, whether or not it is itself one-shot.
		const segnum_t child = segment_at(segnum).children[sidenum];
		if (IS_CHILD(child))
		{
			const unsigned cside = find_connect_side(segnum, segment_at(child));
			const wall *cw = trigger_link_wall(child, static_cast<int>(cside));
			if (cw && cw->trigger != trigger_none)
				vmtrgptr(cw->trigger)->flags &= static_cast<uint16_t>(~TRIGGER_ON);
		}
	}
	if (Game_mode & GM_NETWORK)
		multi_send_trigger(trigger_num);
}

} // namespace vks
