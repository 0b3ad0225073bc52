/*
 * The thief robot and snipers: their state machines, the thief's stealing
 * and its loot, and its messages.
 */
#include "thief.h"

#include "ai.h"
#include "digi.h"
#include "fireball.h"
#include "frametime.h"
#include "fuelcen.h"
#include "gamepal.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gametime.h"
#include "gauges.h"
#include "hudmsg.h"
#include "multi.h"
#include "palette.h"
#include "player.h"
#include "powerup.h"
#include "robot.h"
#include "segment.h"
#include "text.h"
#include "wall.h"
#include "weapon.h"

#include <cstdarg>
#include <cstdio>

namespace vks
{

// Drives the thief and the snipers one frame at a time as state machines over ail.mode, with
// next_action_time as the timer that ends most states. A thief in attack mode takes items from the
// player, and each success stores an id in Stolen_items and moves Stolen_item_index on. The loot
// is set up by init_thief_for_level and given back as powerups by drop_stolen_items. After
// recreate_thief, Re_init_thief_time tells do_thief_frame when to refill the loot on a level with
// a negative number.
std::array<uint8_t, MAX_STOLEN_ITEMS> Stolen_items;
int Stolen_item_index;
fix64 Re_init_thief_time = THIEF_RE_INIT_NEVER;
// Indexed by difficulty, from 30 seconds at the lowest to 10 at the highest.
const std::array<fix, NDL> Thief_wait_times{{F1_0 * 30, F1_0 * 25, F1_0 * 20, F1_0 * 15, F1_0 * 10}};

namespace
{

constexpr int SOUND_WE_HAVE_A_THIEF = 244;

fix thief_wait_time()
{
	return Thief_wait_times[static_cast<unsigned>(Difficulty_level) % NDL];
}

bool player_visible(int player_visibility)
{
	return player_visibility != 0;
}

// The thief runs off 10 segments from the player.
void thief_flee(object &thief)
{
	create_n_segment_path(thief, 10, ConsoleObject ? ConsoleObject->segnum : segment_none);
	// Retreat lasts half the waiting time, 15 to 5 seconds by difficulty.
	thief.ctype.ai_info.ail.next_action_time = thief_wait_time() / 2;
	thief.ctype.ai_info.ail.mode = ai_mode::AIM_THIEF_RETREAT;
}

fix connected_distance_to_believed_player(const object &obj)
{
	// With no valid believed segment the answer is 1000 units, beyond the 500 both callers accept,
	// so they plan no path.
	if (Believed_player_seg >= Segments.get_count())
		return F1_0 * 1000;
	return find_connected_distance(obj.pos, obj.segnum, Believed_player_pos, Believed_player_seg, 30, WID_FLY_FLAG);
}

void put_in_slot(uint8_t id)
{
	// Overwrites whatever the slot held. The index moves only in attempt_to_steal_item_2, after
	// the whole attempt has succeeded.
	Stolen_items[static_cast<unsigned>(Stolen_item_index) % MAX_STOLEN_ITEMS] = id;
}

const char *text_or_empty(unsigned n)
{
	return n < Text_string.size() && Text_string[n] ? Text_string[n] : "";
}

bool maybe_steal_flag_item(player_info &pl, uint32_t flag)
{
	// Any one bit of flag is enough, so a headlight counts whether or not it is lit. d_rand()
	// gives 0 to 32767, which makes this an even chance.
	if (!(pl.powerup_flags & flag) || d_rand() >= 16384)
		return false;
	struct item
	{
		uint32_t flag;
		uint8_t id;
		const char *message;
	};
	static constexpr item items[] = {
	    {PLAYER_FLAGS_INVULNERABLE, 25, "Invulnerability stolen!"},
	    {PLAYER_FLAGS_MAP_ALL, 33, "Full map stolen!"},
	    {PLAYER_FLAGS_CONVERTER, 34, "Converter stolen!"},
	    {PLAYER_FLAGS_QUAD_LASERS, 12, "Quad lasers stolen!"},
	    {PLAYER_FLAGS_CLOAKED, 23, "Cloak stolen!"},
	    {PLAYER_FLAGS_AFTERBURNER, 36, "Afterburner stolen!"},
	    {PLAYER_FLAGS_HEADLIGHT | PLAYER_FLAGS_HEADLIGHT_ON, 37, "Headlight stolen!"},
	};
	// flag must equal a table entry exactly, as the headlight pair does; otherwise nothing is
	// taken.
	for (const item &i : items)
		if (i.flag == flag)
		{
			pl.powerup_flags &= ~flag;
			put_in_slot(i.id);
			thief_message_str(i.message);
			digi_play_sample_once(SOUND_WE_HAVE_A_THIEF, F1_0);
			return true;
		}
	return false;
}

bool maybe_steal_primary_weapon(player_info &pl, unsigned n)
{
	if (n >= MAX_PRIMARY_WEAPONS || !(pl.primary_weapon_flags & (1u << n)))
		return false;
	// A gun without ammunition isn't worth a theft.
	if ((n == VULCAN_INDEX || n == GAUSS_INDEX) && !pl.vulcan_ammo)
		return false;
	if (d_rand() > 16383)
		return false;
	if (n == LASER_INDEX)
	{
		// The laser itself is never taken, only a level of it, and level 0 has none to give.
		if (pl.laser_level == 0)
			return false;
		// The powerup is chosen from the level before the loss: level 4 stores a super laser and
		// leaves level 3.
		put_in_slot(static_cast<uint8_t>(pl.laser_level > 3 ? POW_SUPER_LASER : POW_LASER));
		--pl.laser_level;
		thief_message("%s level decreased!", text_or_empty(104));
	}
	else
	{
		put_in_slot(Primary_weapon_to_powerup[n]);
		pl.primary_weapon_flags &= static_cast<uint16_t>(~(1u << n));
		thief_message("%s stolen!", text_or_empty(104 + n));
		// Runs after the flag is cleared, so the selection works on the weapons that remain.
		auto_select_primary_weapon();
	}
	digi_play_sample_once(SOUND_WE_HAVE_A_THIEF, F1_0);
	return true;
}

bool maybe_steal_secondary_weapon(player_info &pl, unsigned n)
{
	if (n >= pl.secondary_ammo.size() || !pl.secondary_ammo[n] || d_rand() > 16383)
		return false;
	// Mines need a second roll of about one in four, about one in eight overall. The slot keeps
	// its earlier content, though the index still moves on.
	if (n == PROXIMITY_INDEX || n == SMART_MINE_INDEX)
	{
		// Mines are taken away but not carried.
		if (d_rand() > 8192)
			return false;
	}
	else
		put_in_slot(Secondary_weapon_to_powerup[n]);
	thief_message("%s stolen!", text_or_empty(114 + n));
	if (--pl.secondary_ammo[n] == 0)
		auto_select_secondary_weapon();
	digi_play_sample_once(SOUND_WE_HAVE_A_THIEF, F1_0);
	return true;
}

// One attempt: the first item taken ends it.
bool attempt_to_steal_item_3(const object &thief, player_info &pl)
{
	// The mode changes to retreat only after the last attempt, so repeated attempts in one touch
	// all pass this test.
	if (thief.ctype.ai_info.ail.mode != ai_mode::AIM_THIEF_ATTACK)
		return false;
	if (maybe_steal_flag_item(pl, PLAYER_FLAGS_INVULNERABLE))
		return true;
	if (pl.Primary_weapon == LASER_INDEX && maybe_steal_flag_item(pl, PLAYER_FLAGS_QUAD_LASERS))
		return true;
	// Two separate rolls give the selected weapon about three chances in four of being taken.
	if (maybe_steal_primary_weapon(pl, pl.Primary_weapon) || maybe_steal_primary_weapon(pl, pl.Primary_weapon))
		return true;
	if (pl.Secondary_weapon >= 0 && maybe_steal_secondary_weapon(pl, static_cast<unsigned>(pl.Secondary_weapon)))
		return true;
	// The sweep takes in flags tried above, which so get another roll.
	for (const uint32_t flag : {PLAYER_FLAGS_INVULNERABLE, PLAYER_FLAGS_CLOAKED, PLAYER_FLAGS_QUAD_LASERS, PLAYER_FLAGS_AFTERBURNER, PLAYER_FLAGS_CONVERTER, PLAYER_FLAGS_HEADLIGHT | PLAYER_FLAGS_HEADLIGHT_ON, PLAYER_FLAGS_MAP_ALL})
		if (maybe_steal_flag_item(pl, flag))
			return true;
	// From the highest number down, primary before secondary; the callees reject numbers the
	// player doesn't have.
	for (int n = MAX_PRIMARY_WEAPONS - 1; n >= 0; --n)
		if (maybe_steal_primary_weapon(pl, static_cast<unsigned>(n)) || maybe_steal_secondary_weapon(pl, static_cast<unsigned>(n)))
			return true;
	return false;
}

bool attempt_to_steal_item_2(const object &thief, player_info &pl)
{
	if (!attempt_to_steal_item_3(thief, pl))
		return false;
	// About four times in ten the index skips a slot, which leaves an older item in place.
	Stolen_item_index += d_rand() > 20000 ? 2 : 1;
	if (Stolen_item_index >= static_cast<int>(MAX_STOLEN_ITEMS))
		Stolen_item_index -= MAX_STOLEN_ITEMS;
	return true;
}

} // namespace

void thief_message_str(const char *text)
{
	// Each part is preceded by the character 1 and a palette index, near red for the prefix and
	// near green for the text. The text goes through %s, so a percent sign in it is harmless.
	HUD_init_message(HUD_MSG_DEFAULT, "%c%cTHIEF:%c%c %s", 1, gr_find_closest_color(56, 0, 0), 1, gr_find_closest_color(0, 62, 0), text);
}

void thief_message(const char *format, ...)
{
	char buf[128];
	va_list args;
	va_start(args, format);
	// Longer messages are cut to 127 characters.
	vsnprintf(buf, sizeof(buf), format, args);
	va_end(args);
	thief_message_str(buf);
}

void init_thief_for_level()
{
	// 255 marks an empty slot. Outside network games slots 0, 2 and 4 then get shield boosts and
	// 1, 3 and 5 energy.
	Stolen_items.fill(255);
	if (!(Game_mode & GM_NETWORK))
		for (unsigned i = 0; i < 6; ++i)
			Stolen_items[i] = static_cast<uint8_t>(i % 2 ? POW_ENERGY : POW_SHIELD_BOOST);
	Stolen_item_index = 0;
}

int attempt_to_steal_item(vmobjptridx_t thief, object &player_object)
{
	object &t = *thief;
	if (t.ctype.ai_info.dying_start_time || player_object.type != OBJ_PLAYER)
		return 0;
	player_info &pl = player_object.ctype.player_info;
	int stolen = attempt_to_steal_item_2(t, pl);
	// At most four attempts in all. While nothing is stolen the loop goes on; after a success it
	// goes on only about one time in three.
	for (int i = 0; i < 3; ++i)
	{
		if (stolen && d_rand() > 10999)
			break;
		stolen += attempt_to_steal_item_2(t, pl);
	}
	// The thief runs off whether or not it got anything.
	create_n_segment_path(t, 10, player_object.segnum);
	t.ctype.ai_info.ail.next_action_time = thief_wait_time() / 2;
	t.ctype.ai_info.ail.mode = ai_mode::AIM_THIEF_RETREAT;
	if (stolen)
	{
		PALETTE_FLASH_ADD(30, 15, -20);
		update_laser_weapon_info();
		if (Game_mode & GM_NETWORK)
			multi_send_stolen_items();
	}
	return stolen;
}

void drop_stolen_items(const object &thief)
{
	for (uint8_t &id : Stolen_items)
	{
		if (id == 255)
			continue;
		// id refers into the array, so the value is copied before the slot is emptied; a second
		// call then drops nothing twice.
		const uint8_t dropped = id;
		id = 255;
		if (dropped < N_powerup_types)
			drop_powerup(OBJ_POWERUP, dropped, 1, thief.mtype.phys_info.velocity, thief.pos, thief.segnum, false);
	}
}

void recreate_thief(uint8_t id)
{
	if (!ConsoleObject || !Segments.get_count())
		return;
	segnum_t segnum = segment_none;
	// Tries 20 segments away first and comes closer down to 11, passing over control centre
	// segments.
	for (int depth = 20; depth > 10; --depth)
	{
		const segnum_t s = pick_connected_segment(*ConsoleObject, depth);
		if (s != segment_none && s < Segments.get_count() && segment_at(s).special != SEGMENT_IS_CONTROLCEN)
		{
			segnum = s;
			break;
		}
	}
	// The product stays below count - 1, so the index is valid: with 900 segments, a roll of 16384
	// gives 449.
	if (segnum == segment_none)
		segnum = static_cast<segnum_t>(d_rand() * static_cast<int>(Segments.get_count() - 1) / 32768);
	vms_vector centre;
	compute_segment_center(centre, segment_at(segnum));
	object *robot = create_morph_robot(segnum, centre, id);
	if (!robot)
		return;
	init_ai_object(*robot, ai_behavior::AIB_SNIPE, segment_none);
	Re_init_thief_time = GameTime64 + F1_0 * 10;
}

void do_thief_frame(vmobjptridx_t objp, fix dist_to_player, int player_visibility, const vms_vector &vec_to_player)
{
	object &obj = *objp;
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	const object *ship = ConsoleObject;
	if (!ship)
		return;
	if (Current_level_num < 0 && Re_init_thief_time < GameTime64)
	{
		// The refill happens only within two seconds after the due time. If that was 100, a frame
		// at 101 refills, while one at 103 just cancels it.
		if (Re_init_thief_time > GameTime64 - F1_0 * 2)
			init_thief_for_level();
		Re_init_thief_time = THIEF_RE_INIT_NEVER;
	}
	if (dist_to_player > F1_0 * 500 && ail.next_action_time > 0)
		return;
	if (Player_dead_state)
		ail.mode = ai_mode::AIM_THIEF_RETREAT;
	// Most branches that react to a hit reset the awareness, so that one hit isn't answered again
	// on the next frame.
	const bool hit = ail.player_awareness_type > player_awareness_type_t::PA_WEAPON_WALL_COLLISION;
	switch (ail.mode)
	{
	case ai_mode::AIM_THIEF_WAIT:
		if (hit)
		{
			ail.player_awareness_type = player_awareness_type_t::PA_NONE;
			create_path_to_player(obj, 30, 1);
			ail.mode = ai_mode::AIM_THIEF_ATTACK;
			ail.next_action_time = F1_0 * 5;
			return;
		}
		if (player_visible(player_visibility))
		{
			create_n_segment_path(obj, 15, ship->segnum);
			ail.mode = ai_mode::AIM_THIEF_RETREAT;
			return;
		}
		// Within 50 units the thief doesn't wait for its timer.
		if (dist_to_player > F1_0 * 50 && ail.next_action_time > 0)
			return;
		ail.next_action_time = thief_wait_time() / 2;
		if (connected_distance_to_believed_player(obj) < F1_0 * 500)
		{
			create_path_to_player(obj, 30, 1);
			ail.mode = ai_mode::AIM_THIEF_ATTACK;
			ail.next_action_time = F1_0 * 10;
		}
		return;
	case ai_mode::AIM_THIEF_ATTACK:
		if (hit)
		{
			ail.player_awareness_type = player_awareness_type_t::PA_NONE;
			// About three hits in four drive it off; otherwise it keeps attacking.
			if (d_rand() > 8192)
				thief_flee(obj);
			return;
		}
		// During an attack the path is planned afresh each time this one-second timer runs out.
		if (ail.next_action_time < 0)
		{
			ail.next_action_time = F1_0;
			create_path_to_player(obj, 100, 0);
			ail.mode = ai_mode::AIM_THIEF_ATTACK;
			return;
		}
		if (player_visible(player_visibility) && dist_to_player < F1_0 * 100)
		{
			// The product is below -1/2 when the player looks within 60 degrees of the thief. It
			// then flees if still more than 60 units off, but this frame's move is toward the
			// player all the same.
			if (dist_to_player > F1_0 * 60 && vm_vec_dot(vec_to_player, ship->orient.fvec) < -F1_0 / 2)
				thief_flee(obj);
			ai_turn_towards_vector(vec_to_player, obj, F1_0 / 4);
			move_towards_player(obj, vec_to_player);
			return;
		}
		// With no real path left, it is followed only on ticks whose low four bits are zero.
		if (aip.path_length <= 1 && (d_tick_count & 15))
			return;
		ai_follow_path(objp, player_visibility, &vec_to_player);
		// Set again after the call, so the thief stays in attack whatever the path code did to the
		// mode.
		ail.mode = ai_mode::AIM_THIEF_ATTACK;
		return;
	case ai_mode::AIM_THIEF_RETREAT:
	{
		if (ail.next_action_time < 0)
		{
			ail.mode = ai_mode::AIM_THIEF_WAIT;
			ail.next_action_time = thief_wait_time();
			return;
		}
		const bool near = dist_to_player < F1_0 * 100;
		// A retreating thief that is unseen, far off and not hit stays where it is until the timer
		// ends.
		if (!(player_visible(player_visibility) || near || hit))
			return;
		ai_follow_path(objp, player_visibility, &vec_to_player);
		if (!near && !hit)
		{
			ail.mode = ai_mode::AIM_THIEF_RETREAT;
			return;
		}
		const int step = aip.flags[AI_FLAG_PATH_STEP];
		// The path can be walked either way, so its end is near index 0 for step -1 and at the
		// last point for step 1.
		if ((step == -1 && aip.cur_path_index <= 1) || (step == 1 && aip.cur_path_index >= aip.path_length - 1))
		{
			ail.player_awareness_type = player_awareness_type_t::PA_NONE;
			create_n_segment_path(obj, 10, ship->segnum);
			// A path this short would leave the thief cornered, so a second one is planned without
			// naming the ship's segment. A thief below a quarter of its strength wants more than 7
			// points instead of 3.
			if (aip.path_length <= 3 || (obj.shields < robot_info_of(obj).strength / 4 && aip.path_length <= 7))
				create_n_segment_path(obj, 10, segment_none);
			ail.mode = ai_mode::AIM_THIEF_RETREAT;
		}
		return;
	}
	default:
		ail.mode = ai_mode::AIM_THIEF_ATTACK;
		ail.next_action_time = F1_0;
		return;
	}
}

void do_snipe_frame(vmobjptridx_t objp, fix dist_to_player, int player_visibility, const vms_vector &vec_to_player)
{
	object &obj = *objp;
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	const object *ship = ConsoleObject;
	if (!ship || dist_to_player > F1_0 * 500)
		return;
	// The usual round is wait, attack until the player is seen, fire, retreat, and wait again.
	switch (ail.mode)
	{
	case ai_mode::AIM_SNIPE_ATTACK:
		if (ail.next_action_time < 0)
		{
			ail.mode = ai_mode::AIM_SNIPE_RETREAT;
			ail.next_action_time = F1_0 * 5;
			return;
		}
		ai_follow_path(objp, player_visibility, &vec_to_player);
		if (player_visible(player_visibility))
		{
			ail.mode = ai_mode::AIM_SNIPE_FIRE;
			ail.next_action_time = F1_0 * 2;
		}
		else
			ail.mode = ai_mode::AIM_SNIPE_ATTACK;
		return;
	case ai_mode::AIM_SNIPE_FIRE:
		if (ail.next_action_time < 0)
		{
			// 10 to 25 segments: a roll of 16384 adds 8 and gives 18.
			create_n_segment_path(obj, d_rand() / 2048 + 10, ship->segnum);
			if (aip.path_length > 0)
				aip.path_length = static_cast<int16_t>(polish_path(obj, &Point_segs[static_cast<unsigned>(aip.hide_index) % MAX_POINT_SEGS], aip.path_length));
			ail.mode = d_rand() < 8192 ? ai_mode::AIM_SNIPE_RETREAT_BACKWARDS : ai_mode::AIM_SNIPE_RETREAT;
			ail.next_action_time = F1_0 * 5;
		}
		return;
	case ai_mode::AIM_SNIPE_RETREAT:
	case ai_mode::AIM_SNIPE_RETREAT_BACKWARDS:
		if (ail.next_action_time < 0)
		{
			ail.mode = ai_mode::AIM_SNIPE_WAIT;
			ail.next_action_time = F1_0 * 5;
			return;
		}
		// The first half of the five seconds is always spent running. After that, sight of the
		// player brings a further second of firing.
		if (ail.next_action_time > F1_0 * 5 / 2 || !player_visible(player_visibility))
		{
			ai_follow_path(objp, player_visibility, &vec_to_player);
			ail.mode = ai_mode::AIM_SNIPE_RETREAT_BACKWARDS;
		}
		else
		{
			ail.mode = ai_mode::AIM_SNIPE_FIRE;
			ail.next_action_time = F1_0;
		}
		return;
	case ai_mode::AIM_SNIPE_WAIT:
		if (dist_to_player > F1_0 * 50 && ail.next_action_time > 0)
			return;
		// Restarted before the distance search, so that beyond 50 units a failed search is
		// repeated only every five seconds.
		ail.next_action_time = F1_0 * 5;
		if (connected_distance_to_believed_player(obj) < F1_0 * 500)
		{
			create_path_to_player(obj, 30, 1);
			ail.mode = ai_mode::AIM_SNIPE_ATTACK;
			ail.next_action_time = F1_0 * 10;
		}
		return;
	default:
		ail.mode = ai_mode::AIM_SNIPE_ATTACK;
		ail.next_action_time = F1_0;
		return;
	}
}

} // namespace vks
