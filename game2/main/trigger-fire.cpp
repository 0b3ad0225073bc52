/*
 * Firing a trigger: the kinds of trigger and what each does to its linked
 * sides.
 */
#include "trigger.h"
#include "trigger-local.h"

#include "bm.h"
#include "cntrlcen.h"
#include "digi.h"
#include "endlevel.h"
#include "fuelcen.h"
#include "game.h"
#include "gameseg.h"
#include "gameseq.h"
#include "hudmsg.h"
#include "mission.h"
#include "multi.h"
#include "newdemo.h"
#include "object.h"
#include "player.h"
#include "wall.h"

namespace vks
{

namespace
{

// Fires triggers: check_trigger finds the trigger on the wall an object touched, check_trigger_sub
// carries out its kind on the linked sides, and the trigger is sent to the other players if the
// result is 0. A result of 1 means there is nothing to pass on. Wall-changing kinds go through
// do_change_walls, which treats both faces of an opening together. Messages appear only when the
// local player's own action had an effect worth telling.
constexpr int SOUND_FORCEFIELD_HUM = 42;
constexpr int SOUND_FORCEFIELD_OFF = 43;
constexpr int SOUND_BAD_SELECTION = 156;
constexpr int SOUND_WALL_REMOVED = 246;

// A trigger's message: shown only for the player's own crossing, with "s"
// after the noun when it acts on more than one side.
void trigger_message(const trigger &t, unsigned pnum, int shot, const char *format)
{
	if (!shot || pnum != Player_num || (t.flags & TRGF_NO_MESSAGE))
		return;
	HUD_init_message(HUD_MSG_DEFAULT, format, t.num_links > 1 ? "s" : "");
}

bool local_ship_alive()
{
	// Shields of exactly zero still count as alive.
	return ConsoleObject && ConsoleObject->shields >= 0 && !Player_dead_state;
}

bool is_vn1_mission()
{
	return Current_mission && Current_mission->vornask_version == Mission_path::vornask_version_type::vornask1;
}

// The wall on the far side of a linked side, and that side's number.
struct facing_wall
{
	wall *w = nullptr;
	segnum_t segnum = segment_none;
	unsigned sidenum = MAX_SIDES_PER_SEGMENT;
};

facing_wall wall_facing(segnum_t segnum, unsigned sidenum)
{
	facing_wall f;
	const segnum_t child = segment_at(segnum).children[sidenum];
	// Without a neighbouring segment the result keeps its defaults, with w null. With a neighbour
	// but no wall there, w is null too while the segment and side are filled in, so callers test
	// w.
	if (!IS_CHILD(child))
		return f;
	const unsigned cside = find_connect_side(segnum, segment_at(child));
	if (cside >= MAX_SIDES_PER_SEGMENT)
		return f;
	f.segnum = child;
	f.sidenum = cside;
	f.w = trigger_link_wall(child, static_cast<int>(cside));
	return f;
}

wallnum_t wall_number(const wall *w)
{
	// w must point into Walls, since the number is its distance from the start.
	return static_cast<wallnum_t>(w - Walls.data());
}

bool side_is_force_field(segnum_t segnum, unsigned sidenum)
{
	// The cast turns a negative texture number into a large one, which the range test then
	// rejects.
	const unsigned tmap = static_cast<uint16_t>(segment_at(segnum).sides[sidenum].tmap_num);
	return tmap < MAX_TEXTURES && (TmapInfo[tmap].flags & TMI_FORCE_FIELD);
}

// Switch the lights of the linked sides whose overlay casts light.
bool change_lights(const trigger &t, bool on)
{
	bool changed = false;
	trigger_for_each_link(t, [&](segnum_t segnum, int sidenum)
	                      {
		if (sidenum < 0 || static_cast<unsigned>(sidenum) >= MAX_SIDES_PER_SEGMENT)
			return;
		const unsigned side = static_cast<unsigned>(sidenum);
		// The mask leaves just the texture number, without the other bits kept in tmap_num2.
		const unsigned overlay = segment_at(segnum).sides[side].tmap_num2 & TMAP_NUM2_TEXTURE_MASK;
		if (overlay >= MAX_TEXTURES || !TmapInfo[overlay].lighting)
			return;
		if (on)
		{
			// Collected over all links, so one light that really changed is enough for the
			// message.
			changed |= add_light(segnum, side);
			enable_flicker(segnum, sidenum);
		}
		else
		{
			changed |= subtract_light(segnum, side);
			disable_flicker(segnum, sidenum);
		} });
	return changed;
}

// A wall-acting kind on each linked side that has a wall.
template <typename F>
void for_each_link_wall(const trigger &t, F &&f)
{
	trigger_for_each_link(t, [&](segnum_t segnum, int sidenum)
	                      {
		if (wall *w = trigger_link_wall(segnum, sidenum))
			f(segnum, static_cast<unsigned>(sidenum), *w); });
}

int exit_trigger(unsigned pnum)
{
	// Another player's exit does nothing on this machine.
	if (pnum != Player_num)
		return 0;
	if (!is_vn1_mission())
		digi_stop_digi_sounds();
	if (Current_level_num == 0)
		return 1;
	if (Current_level_num < 0)
	{
		// On a secret level a dead ship can't leave. Game-2 missions return through
		// ExitSecretLevel, while game-1 missions go on to the ordinary end sequence below.
		if (!local_ship_alive())
			return 0;
		if (!is_vn1_mission())
		{
			ExitSecretLevel();
			return 1;
		}
	}
	start_endlevel_sequence();
	return 1;
}

int secret_exit_trigger(unsigned pnum)
{
	if (pnum != Player_num || !local_ship_alive())
		return 0;
	if (Game_mode & GM_NETWORK)
	{
		HUD_init_message_literal(HUD_MSG_DEFAULT, "Secret Level Teleporter disabled in multiplayer!");
		digi_play_sample(SOUND_BAD_SELECTION, F1_0);
		return 0;
	}
	// The state is recorded even when the exit is then refused, so that a demo holds the outcome.
	const bool truth = p_secret_level_destroyed();
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_secret_exit_blown(truth);
	// Playback skips the refusal and goes straight on to the level change.
	if (Newdemo_state != ND_STATE_PLAYBACK)
	{
		if (truth)
		{
			HUD_init_message_literal(HUD_MSG_DEFAULT, "Secret Level destroyed.  Exit disabled.");
			digi_play_sample(SOUND_BAD_SELECTION, F1_0);
			return 0;
		}
		// Recording is paused before the level is swapped.
		if (Newdemo_state == ND_STATE_RECORDING)
			Newdemo_state = ND_STATE_PAUSED;
	}
	digi_stop_digi_sounds();
	EnterSecretLevel();
	Control_center_destroyed = 0;
	return 1;
}

} // namespace

int do_change_walls(const trigger &t, uint8_t new_wall_type)
{
	// Bit 1 says that something changed and bit 2 that a force field did, which selects the
	// caller's message. 0 means no change.
	int ret = 0;
	bool other_kind = false;
	for_each_link_wall(t, [&](segnum_t segnum, unsigned sidenum, wall &w)
	                   {
		// The link walk can't be broken off from inside the lambda, so the flag turns the
		// remaining links into no-ops.
		if (other_kind)
			return;
		const facing_wall far = wall_facing(segnum, sidenum);
		// A link is skipped only when both faces already have the type; a mismatched far face
		// still gets the change.
		if (w.type == new_wall_type && (!far.w || far.w->type == new_wall_type))
			return;
		ret |= 1;
		const auto set_type = [&] {
			w.type = new_wall_type;
			if (far.w)
				far.w->type = new_wall_type;
		};
		switch (t.type)
		{
		// A force field switches at once, with the hum silenced on both faces. An ordinary wall
		// only starts to cloak here, and its type isn't set by this function.
		case TRG_OPEN_WALL:
			if (side_is_force_field(segnum, sidenum))
			{
				vms_vector pos;
				compute_center_point_on_side(pos, segment_at(segnum), sidenum);
				digi_link_sound_to_pos(SOUND_FORCEFIELD_OFF, segnum, static_cast<short>(sidenum), pos, 0, F1_0);
				digi_kill_sound_linked_to_segment(segnum, static_cast<int>(sidenum), SOUND_FORCEFIELD_HUM);
				if (far.w)
					digi_kill_sound_linked_to_segment(far.segnum, static_cast<int>(far.sidenum), SOUND_FORCEFIELD_HUM);
				set_type();
				// Later links only OR in 1, so a force field followed by a plain wall still
				// returns 3.
				ret = 3;
			}
			else
				start_wall_cloak(segnum, sidenum);
			break;
		case TRG_CLOSE_WALL:
			if (side_is_force_field(segnum, sidenum))
			{
				vms_vector pos;
				compute_center_point_on_side(pos, segment_at(segnum), sidenum);
				digi_link_sound_to_pos(SOUND_FORCEFIELD_HUM, segnum, static_cast<short>(sidenum), pos, 1, F1_0 / 2);
				set_type();
				ret = 3;
			}
			else
				start_wall_decloak(segnum, sidenum);
			break;
		case TRG_ILLUSORY_WALL:
			set_type();
			break;
		default:
			other_kind = true;
			return;
		}
		// Done for both faces, as objects can be stuck to either side of the wall being changed.
		kill_stuck_objects(wall_number(&w));
		if (far.w)
			kill_stuck_objects(wall_number(far.w)); });
	if (other_kind)
		return 0;
	flush_fcd_cache();
	return ret;
}

int check_trigger_sub(unsigned trigger_num, unsigned pnum, int shot)
{
	if (!trigger_player_may_fire(pnum))
		return 1;
	trigger &t = *vmtrgptr(trigger_num);
	if (t.flags & TRGF_DISABLED)
		return 1;
	// Disabled before the action runs, so a one-shot trigger is spent whatever the action returns.
	if (t.flags & TRGF_ONE_SHOT)
		t.flags |= TRGF_DISABLED;
	switch (t.type)
	{
	case TRG_OPEN_DOOR:
		for_each_link_wall(t, [](segnum_t segnum, unsigned sidenum, wall &)
		                   { wall_toggle(segnum, sidenum); });
		trigger_message(t, pnum, shot, "Door%s opened!");
		return 0;
	case TRG_CLOSE_DOOR:
		for_each_link_wall(t, [](segnum_t segnum, unsigned sidenum, wall &)
		                   { wall_close_door(segnum, sidenum); });
		trigger_message(t, pnum, shot, "Door%s closed!");
		return 0;
	case TRG_MATCEN:
		// In network games matcens work only if the game has robots.
		if (!(Game_mode & GM_NETWORK) || (Game_mode & GM_MULTI_ROBOTS))
			trigger_for_each_link(t, [](segnum_t segnum, int)
			                      { trigger_matcen(segnum); });
		return 0;
	case TRG_EXIT:
		return exit_trigger(pnum);
	case TRG_SECRET_EXIT:
		return secret_exit_trigger(pnum);
	case TRG_ILLUSION_OFF:
		for_each_link_wall(t, [](segnum_t segnum, unsigned sidenum, wall &)
		                   {
			wall_illusion_off(segnum, sidenum);
			vms_vector pos;
			compute_center_point_on_side(pos, segment_at(segnum), sidenum);
			digi_link_sound_to_pos(SOUND_WALL_REMOVED, segnum, static_cast<short>(sidenum), pos, 0, F1_0); });
		trigger_message(t, pnum, shot, "Illusion%s off!");
		return 0;
	case TRG_ILLUSION_ON:
		for_each_link_wall(t, [](segnum_t segnum, unsigned sidenum, wall &)
		                   { wall_illusion_on(segnum, sidenum); });
		trigger_message(t, pnum, shot, "Illusion%s on!");
		return 0;
	case TRG_UNLOCK_DOOR:
		for_each_link_wall(t, [](segnum_t, unsigned, wall &w)
		                   {
			// Unlocking also drops the key requirement. TRG_LOCK_DOOR sets only the flag, so
			// locking again doesn't bring the key back.
			w.flags &= static_cast<uint8_t>(~WALL_DOOR_LOCKED);
			w.keys = KEY_NONE; });
		trigger_message(t, pnum, shot, "Door%s unlocked!");
		return 0;
	case TRG_LOCK_DOOR:
		for_each_link_wall(t, [](segnum_t, unsigned, wall &w)
		                   { w.flags |= WALL_DOOR_LOCKED; });
		trigger_message(t, pnum, shot, "Door%s locked!");
		return 0;
	case TRG_OPEN_WALL:
		// Bit 2 tells a force field from a plain wall, and a result of 0 gives no message.
		if (const int r = do_change_walls(t, WALL_OPEN))
			trigger_message(t, pnum, shot, (r & 2) ? "Force field%s deactivated!" : "Wall%s opened!");
		return 0;
	case TRG_CLOSE_WALL:
		if (const int r = do_change_walls(t, WALL_CLOSED))
			trigger_message(t, pnum, shot, (r & 2) ? "Force field%s activated!" : "Wall%s closed!");
		return 0;
	case TRG_ILLUSORY_WALL:
		// This kind changes walls without a message.
		do_change_walls(t, WALL_ILLUSION);
		return 0;
	case TRG_LIGHT_OFF:
		if (change_lights(t, false))
			trigger_message(t, pnum, shot, "Light%s off!");
		return 0;
	case TRG_LIGHT_ON:
		if (change_lights(t, true))
			trigger_message(t, pnum, shot, "Light%s on!");
		return 0;
	default:
		return 0;
	}
}

void check_trigger(segnum_t segnum, unsigned sidenum, vcobjptridx_t obj, int shot)
{
	// In a network game the local player must be in play, not in some other connection state.
	if ((Game_mode & GM_NETWORK) && Players[Player_num].connected != CONNECT_PLAYING)
		return;
	if (!trigger_fired_by(*obj))
		return;
	// Recorded before the wall is looked up, so the demo gets the event even when the side turns
	// out to have no trigger.
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_trigger(segnum, static_cast<int>(sidenum), obj.get_unchecked_index(), shot);
	const wall *w = trigger_link_wall(segnum, static_cast<int>(sidenum));
	if (!w || w->trigger == trigger_none)
		return;
	const trgnum_t trigger_num = w->trigger;
	// Only a result of 0 is sent on; disabled triggers and a completed local exit return 1 and
	// stay local.
	if (check_trigger_sub(trigger_num, Player_num, shot) == 0 && (Game_mode & GM_NETWORK))
		multi_send_trigger(trigger_num);
}

} // namespace vks
