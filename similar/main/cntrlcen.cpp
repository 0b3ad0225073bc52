/*
 * The reactor: its descriptions, its guns and the countdown.
 */
#include "cntrlcen.h"

#include "physfs-serial.h"

namespace vks {

// Runs the mine's reactor from level start to the end of the countdown. Descriptions read into
// Reactors give the guns in model space, and init_controlcen_for_level turns them into world
// positions, sets the shields and decides whether a boss replaces the reactor. Each frame
// do_controlcen_frame notices the player, picks a gun and fires. Destruction goes through
// do_controlcen_destroyed_stuff, which toggles the linked walls and starts the timer that
// do_controlcen_dead_frame then advances. These steps share their state through the Control_center
// and Countdown globals, so the level setup has to come before the frame calls.
std::array<reactor, MAX_REACTORS> Reactors;
// In game 2 this is the limit for a reactor object's id when its description is looked up.
unsigned Num_reactors;

namespace {

vms_vector read_vector(serial::byte_reader &f)
{
	// Each read moves the reader on, so the three components must be read in this order.
	vms_vector v;
	v.x = f.le_fix();
	v.y = f.le_fix();
	v.z = f.le_fix();
	return v;
}

} // namespace

void reactor_read_n(serial::byte_reader &f, partial_range_t<reactor *> r)
{
	for (reactor &i : r)
	{
		i.model_num = f.le_s32();
		// Stored as read. Code that loops over guns must go through reactor_guns, which limits the
		// count to the array.
		i.n_guns = f.le_s32();
		// All gun slots are read whatever n_guns says, since each record has a fixed size.
		for (auto &p : i.gun_points)
			p = read_vector(f);
		for (auto &d : i.gun_dirs)
			d = read_vector(f);
	}
}

void reactor_read_n(PHYSFS_File *fp, partial_range_t<reactor *> r)
{
	// The byte count must match what the other overload consumes for each record, or later records
	// would be read from the wrong place.
	PHYSFSX_read_through(fp, REACTOR_RECORD_SIZE * r.size(), [r](serial::byte_reader &f)
	                     { reactor_read_n(f, r); });
}

} // namespace vks

#include "ai.h"
#include "cargs.h"
#include "cheats.h"
#include "console.h"
#include "digi.h"
#include "endlevel.h"
#include "frametime.h"
#include "game.h"
#include "gamesave.h"
#include "gameseq.h"
#include "gr.h"
#include "laser.h"
#include "levelbytes.h"
#include "mission.h"
#include "multi.h"
#include "object.h"
#include "palette.h"
#include "player.h"
#include "robot.h"
#include "wall.h"

#include <physfs.h>

#include <algorithm>
#include <cstdlib>

namespace vks {

control_center_triggers ControlCenterTriggers;
int Control_center_present;
int Control_center_destroyed;
int Control_center_been_hit;
int Control_center_player_been_seen;
// Counts down by frame time. The reactor may fire once it is below zero, so a value of exactly 0
// still waits a frame.
fix Control_center_next_fire_time;
fix Countdown_timer;
int Countdown_seconds_left;
int Total_countdown_time;
uint16_t Dead_controlcen_object_num = object_none;
// How long the player has been dead, used to stop the reactor's fire after two seconds.
fix controlcen_death_silence;
fix64 Last_time_cc_vis_check;

namespace
{

constexpr int SOUND_MINE_BLEW_UP = 33;
constexpr int SOUND_COUNTDOWN_0_SECS = 100;
constexpr int SOUND_COUNTDOWN_13_SECS = 113;
constexpr int SOUND_COUNTDOWN_29_SECS = 114;
constexpr int SOUND_CONTROL_CENTER_WARNING_SIREN = 32;
// One siren per this much countdown.
constexpr fix SIREN_STEP = 42598;

// The whole part of a fix value, rounding down.
constexpr int whole_seconds(fix f)
{
	// The shift rounds towards minus infinity, so minus half a second gives -1 where a division
	// would give 0.
	return f >> 16;
}

// The siren step of the previous frame.
int Last_siren_step = -1;

// The description a reactor object's guns come from; game 1 has one for
// every reactor. Null for an id without a description.
const reactor *reactor_of(const object &obj)
{
#if VK_GAME == 1
	(void)obj;
	return &Reactors[0];
#else
	return obj.id < Num_reactors ? &Reactors[obj.id] : nullptr;
#endif // VK_GAME == 1
}

unsigned reactor_guns(const reactor &r)
{
	// A negative count becomes 0 and a too large one becomes MAX_CONTROLCEN_GUNS.
	return static_cast<unsigned>(std::clamp(r.n_guns, 0, static_cast<int>(MAX_CONTROLCEN_GUNS)));
}

bool is_vn1_mission()
{
#if VK_GAME == 1
	return true;
#else
	return Current_mission && Current_mission->vornask_version == Mission_path::vornask_version_type::vornask1;
#endif // VK_GAME == 1
}

// Countdown seconds at the current difficulty.
int countdown_seconds()
{
	const unsigned d = static_cast<unsigned>(std::clamp(Difficulty_level, 0, static_cast<int>(VN2_Torwin_reactor_times.size()) - 1));
#if VK_GAME == 2
	const int base = Base_control_center_explosion_time;
	// A base other than 30 replaces the tables. With a base of 40, difficulty 2 gives 40 + 40 * 2
	// / 2 = 80 seconds and difficulty 4 gives 40.
	if (base != 30)
		return base + base * (4 - Difficulty_level) / 2;
#endif // VK_GAME == 2
	return is_vn1_mission() ? VN1_Torwin_reactor_times[d] : VN2_Torwin_reactor_times[d];
}

bool player_cloaked(const object &ship)
{
	return ship.ctype.player_info.powerup_flags & PLAYER_FLAGS_CLOAKED;
}

// The segment has a side that leads into another segment.
bool segment_has_child(const segment &seg)
{
	return std::any_of(seg.children.begin(), seg.children.end(), [](segnum_t c)
	                   { return IS_CHILD(c); });
}

void fire_reactor_gun(object &obj, const vms_vector &direction, unsigned gun, int make_sound)
{
	// The subtraction needs obj to be an element of Objects. The gun positions used below must
	// already have been filled by calc_controlcen_gun_point.
	const objnum_t objnum = static_cast<objnum_t>(&obj - Objects.data());
	if (Game_mode & GM_NETWORK)
		multi_send_controlcen_fire(direction, static_cast<int>(gun), objnum);
	Laser_create_new_easy(direction, obj.ctype.reactor_info.gun_pos[gun], vmobjptridx_t(&obj), static_cast<weapon_id_type>(CONTROLCEN_WEAPON_NUM), make_sound);
}

void do_countdown_frame()
{
	if (object *ship = ConsoleObject; ship && d_tick_step)
	{
		// The shaking grows over the last 16 seconds: the scale is 6 * 2048 = 12288 at 16 or more
		// and 22 * 2048 = 45056 at 0.
		const fix s = (22 - std::min(Countdown_seconds_left, 16)) * 2048;
		// Subtracting 0x4000 lets the push go either way.
		fix rx = fixmul(d_rand() - 0x4000, s);
		fix rz = fixmul(d_rand() - 0x4000, s);
		if (Difficulty_level == 0)
		{
			rx /= 4;
			rz /= 4;
		}
		ship->mtype.phys_info.rotvel.x += rx;
		ship->mtype.phys_info.rotvel.z += rz;
	}
	// The old values are kept so that the sounds below play on the frame that crosses a mark, and
	// not on each frame after it.
	const fix old_time = Countdown_timer;
	const int old_seconds = Countdown_seconds_left;
	Countdown_timer -= FrameTime;
	// Adding 7/8 rounds mostly upwards: 10.5 seconds shows as 11, and 10 first appears once the
	// timer drops below 10.125.
	Countdown_seconds_left = whole_seconds(Countdown_timer + F1_0 * 7 / 8);
	constexpr fix thirteen_warning = 12 * F1_0 + F1_0 * 3 / 4;
	if (old_time > thirteen_warning && Countdown_timer <= thirteen_warning)
		digi_play_sample(SOUND_COUNTDOWN_13_SECS, 3 * F1_0);
	if (old_seconds != Countdown_seconds_left)
	{
		if (Countdown_seconds_left >= 0 && Countdown_seconds_left < 10)
			digi_play_sample(SOUND_COUNTDOWN_0_SECS + Countdown_seconds_left, 3 * F1_0);
		if (Countdown_seconds_left == Total_countdown_time - 1)
			digi_play_sample(SOUND_COUNTDOWN_29_SECS, 3 * F1_0);
	}
	if (Countdown_timer > 0)
	{
		// Elapsed time in steps of about 0.65 seconds. Two seconds in, 131072 / 42598 gives step
		// 3.
		const int step = static_cast<int>((Total_countdown_time * F1_0 - Countdown_timer) / SIREN_STEP);
		if (step != Last_siren_step && Countdown_seconds_left < Total_countdown_time - 5)
			digi_play_sample(SOUND_CONTROL_CENTER_WARNING_SIREN, 3 * F1_0);
		// Updated during the silent opening seconds as well, so the siren starts on a step
		// boundary.
		Last_siren_step = step;
		return;
	}
	// True just on the frame where the timer runs out.
	if (old_time > 0)
		digi_play_sample(SOUND_MINE_BLEW_UP, F1_0);
	// The timer is negative by now, and the screen whitens by 16 a second: two seconds past zero
	// gives 32. The player dies when it exceeds 64, a little over four seconds after the blast.
	const int flash = whole_seconds(-16 * Countdown_timer);
	PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = flash;
	if (flash > 64)
	{
		if (grd_curscreen)
		{
			gr_set_default_canvas();
			gr_clear_canvas(gr_find_closest_color(62, 62, 62));
		}
		reset_palette_add();
		DoPlayerDead();
	}
}

} // namespace

void init_controlcen_for_level()
{
	object *r = nullptr;
	const object *boss = nullptr;
	// Only the first reactor and the first boss found count.
	for (unsigned i = 0; i < Objects.get_count() && i < MAX_OBJECTS; ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_CNTRLCEN && !r)
			r = &o;
		else if (o.type == OBJ_ROBOT && !boss && o.id < MAX_ROBOT_TYPES && Robot_info[o.id].boss_flag)
			boss = &o;
	}
	// A boss takes the reactor's place, except in a network game without robots.
	if (boss && !((Game_mode & GM_NETWORK) && !(Game_mode & GM_MULTI_ROBOTS)))
	{
		if (r)
		{
			// The object stays in the list as a ghost, with no control and no drawing.
			r->type = OBJ_GHOST;
			r->control_type = CT_NONE;
			r->render_type = RT_NONE;
		}
		Control_center_present = 0;
	}
	else if (r)
	{
		// The gun points are worked out once here, as the frame code only reads them.
		calc_controlcen_gun_point(*r);
		Control_center_present = 1;
#if VK_GAME == 2
		// A strength of -1 means the shields follow the level: level 4 gives 200 + 200 = 400, and
		// level -2 gives 200 + 300 = 500.
		if (Reactor_strength != -1)
			r->shields = Reactor_strength * F1_0;
		else if (Current_level_num >= 0)
			r->shields = 200 * F1_0 + 50 * F1_0 * Current_level_num;
		else
			r->shields = 200 * F1_0 - 150 * F1_0 * Current_level_num;
#else
		// Subtracting a negative level number adds shields: level -2 gives 200 + 200 = 400.
		if (Current_level_num >= 0)
			r->shields = 200 * F1_0 + 50 * F1_0 * Current_level_num;
		else
			r->shields = 200 * F1_0 - 100 * F1_0 * Current_level_num;
#endif // VK_GAME == 2
	}
	Control_center_been_hit = 0;
	Control_center_player_been_seen = 0;
	Control_center_next_fire_time = 0;
	Dead_controlcen_object_num = object_none;
}

// Turns each gun from model space into world space using the object's orientation. The results are
// stored, so this has to run again if the object moves or turns.
void calc_controlcen_gun_point(object &obj)
{
	const reactor *r = reactor_of(obj);
	if (!r)
		return;
	auto &info = obj.ctype.reactor_info;
	for (unsigned i = 0; i < reactor_guns(*r); ++i)
	{
		const vms_vector &p = r->gun_points[i];
		const vms_vector &d = r->gun_dirs[i];
		vms_vector &pos = info.gun_pos[i];
		pos = obj.pos;
		vm_vec_scale_add2(pos, obj.orient.rvec, p.x);
		vm_vec_scale_add2(pos, obj.orient.uvec, p.y);
		vm_vec_scale_add2(pos, obj.orient.fvec, p.z);
		vms_vector &dir = info.gun_dir[i];
		// Starts from zero and not from obj.pos, because a direction is rotated but not shifted.
		dir = {};
		vm_vec_scale_add2(dir, obj.orient.rvec, d.x);
		vm_vec_scale_add2(dir, obj.orient.uvec, d.y);
		vm_vec_scale_add2(dir, obj.orient.fvec, d.z);
	}
}

void do_controlcen_frame(object &obj)
{
	if (!Control_center_present || cheats.robotfiringsuspended)
		return;
	object *const ship = ConsoleObject;
	if (!ship)
		return;
	if (!Control_center_been_hit && !Control_center_player_been_seen)
	{
		// An idle reactor looks for the player on one tick in eight.
		if (d_tick_count & 7)
			return;
		if (Game_mode & GM_NETWORK)
			Believed_player_pos = ship->pos;
		if (!segment_has_child(segment_at(obj.segnum)))
			return;
		vms_vector v;
		vm_vec_sub(v, ship->pos, obj.pos);
		const fix d = vm_vec_normalize_quick(v);
		if (d < 200 * F1_0)
		{
			Control_center_player_been_seen = player_is_visible_from_object(obj, obj.pos, 0, v);
			Control_center_next_fire_time = 0;
		}
		// Even when the player was just seen, firing waits for a later frame.
		return;
	}
	// Sight is checked again every five seconds. The second test covers a clock that has gone
	// back, which would otherwise block the check until it caught up.
	if (GameTime64 - Last_time_cc_vis_check > 5 * F1_0 || GameTime64 < Last_time_cc_vis_check)
	{
		Last_time_cc_vis_check = GameTime64;
		vms_vector v;
		vm_vec_sub(v, ship->pos, obj.pos);
		const fix d = vm_vec_normalize_quick(v);
		if (d < 120 * F1_0)
		{
			Control_center_player_been_seen = player_is_visible_from_object(obj, obj.pos, 0, v);
			// Losing sight also forgets the hit, as either flag alone would keep the reactor
			// awake.
			if (!Control_center_player_been_seen)
				Control_center_been_hit = 0;
		}
	}
	bool may_fire;
	if (Player_dead_state)
	{
		controlcen_death_silence += FrameTime;
		may_fire = Control_center_next_fire_time < 0 && controlcen_death_silence <= 2 * F1_0;
	}
	else
	{
		controlcen_death_silence = 0;
		may_fire = Control_center_next_fire_time < 0;
	}
	if (!may_fire)
	{
		// The timer runs only on frames without a shot, since firing sets it anew.
		Control_center_next_fire_time -= FrameTime;
		return;
	}
	// A cloaked player is shot at where last believed to be, not at the real position.
	const vms_vector &target = player_cloaked(*ship) ? Believed_player_pos : ship->pos;
	const reactor *r = reactor_of(obj);
	const unsigned guns = r ? reactor_guns(*r) : 0;
	if (!guns)
		return;
	const auto &info = obj.ctype.reactor_info;
	// Lower than the dot product of two unit vectors can be, so the first gun always replaces it.
	fix best_dot = -2 * F1_0;
	unsigned best_gun = 0;
	for (unsigned i = 0; i < guns; ++i)
	{
		vms_vector to_target;
		vm_vec_normalized_dir_quick(to_target, target, info.gun_pos[i]);
		const fix dot = vm_vec_dot(info.gun_dir[i], to_target);
		if (dot > best_dot)
		{
			best_dot = dot;
			best_gun = i;
		}
	}
	// The target is behind every gun. The timer stays below zero, so the reactor tries again next
	// frame.
	if (best_dot < 0)
		return;
	vms_vector v;
	vm_vec_sub(v, target, info.gun_pos[best_gun]);
	const fix d = vm_vec_normalize_quick(v);
	// Beyond 300 units the reactor goes idle and has to notice the player afresh.
	if (d > 300 * F1_0)
	{
		Control_center_been_hit = 0;
		Control_center_player_been_seen = 0;
		return;
	}
	fire_reactor_gun(obj, v, best_gun, 1);
	// Deeper levels lower the threshold and make up to four extra shots likelier: level 8 gives g
	// = 4 and a threshold of 16384.
	const int g = std::abs(Current_level_num) / 4 + 2;
	for (int i = 0; i < 4 && d_rand() > F1_0 / g; ++i)
	{
		vms_vector rv;
		make_random_vector(rv);
		// The change is made to v itself, so each extra shot strays from the one before it and not
		// from the first aim.
		vm_vec_scale_add2(v, rv, F1_0 / 6);
		vm_vec_normalize_quick(v);
		fire_reactor_gun(obj, v, best_gun, i == 0);
	}
	// Difficulty 4 waits a quarter of a second. Difficulty 0 waits 1.25 plus the extra 0.5, or
	// 1.75 seconds, and a network game doubles that.
	Control_center_next_fire_time = (5 - Difficulty_level) * F1_0 / 4;
	if (Difficulty_level == 0)
		Control_center_next_fire_time += F1_0 / 2;
	if (Game_mode & GM_NETWORK)
		Control_center_next_fire_time *= 2;
}

void do_controlcen_destroyed_stuff(object *objp)
{
#if VK_GAME == 2
	// Keeps a second report of the destruction from toggling the walls back and restarting the
	// countdown.
	if ((Game_mode & GM_MULTI_ROBOTS) && Control_center_destroyed)
		return;
#endif // VK_GAME == 2
	const auto sides = partial_const_range(ControlCenterTriggers.side, static_cast<unsigned>(ControlCenterTriggers.num_links));
	auto side = sides.begin();
	for (const segnum_t segnum : partial_const_range(ControlCenterTriggers.seg, static_cast<unsigned>(ControlCenterTriggers.num_links)))
	{
		// Must advance even when the link is skipped below, because the segment and side lists run
		// in parallel.
		const int sidenum = *side++;
		if (sidenum >= 0 && static_cast<unsigned>(sidenum) < MAX_SIDES_PER_SEGMENT && segment_at(segnum).sides[static_cast<unsigned>(sidenum)].wall_num != wall_none)
			wall_toggle(segnum, static_cast<unsigned>(sidenum));
	}
	Control_center_destroyed = 1;
#if VK_GAME == 2
	if (Current_level_num < 0)
	{
		static constexpr char secret_file[] = "Players/secret.sgc";
		// The offset selects where in the literal the path begins, so the leading directory can be
		// left off.
		PHYSFS_delete(&secret_file[PLAYERS_DIR_PREFIX_LENGTH + CGameArg.SysUsePlayersDir]);
	}
#endif // VK_GAME == 2
	Total_countdown_time = countdown_seconds();
	Countdown_timer = Total_countdown_time * F1_0;
	// No real step is -1, so the first frame of a new countdown counts as a change.
	Last_siren_step = -1;
	con_printf(CON_DEBUG, "Reactor destroyed: %d seconds to leave the mine", Total_countdown_time);
	// Without an object, as when the cheat calls this, there is nothing for the small fireballs to
	// burn on.
	if (objp)
		Dead_controlcen_object_num = static_cast<uint16_t>(objp - Objects.data());
}

#if VK_GAME == 2
void special_reactor_stuff()
{
	if (!Control_center_destroyed)
		return;
	const int base = Base_control_center_explosion_time;
	// Adds to the time left: with a base of 30 at difficulty 2, 30 + 30 * 2 / 4 = 45 more seconds.
	Countdown_timer += (base + base * (4 - Difficulty_level) / 4) * F1_0;
	// The total is kept above the timer so that the elapsed time behind the siren steps does not
	// go negative.
	Total_countdown_time = whole_seconds(Countdown_timer) + 2;
}
#endif // VK_GAME == 2

void do_controlcen_dead_frame()
{
	if ((Game_mode & GM_NETWORK) && Players[Player_num].connected != CONNECT_PLAYING)
		return;
	// The fireballs burn on what is left of the reactor; a reactor whose
	// model has no dead form went with its explosion and leaves nothing.
	if (Dead_controlcen_object_num != object_none && Dead_controlcen_object_num < MAX_OBJECTS && Countdown_seconds_left > 0 && Objects.data()[Dead_controlcen_object_num].type == OBJ_CNTRLCEN)
		if (d_rand() < FrameTime * 4)
			create_small_fireball_on_object(vmobjptridx_t(Dead_controlcen_object_num), F1_0, 1);
	if (!Control_center_destroyed || Endlevel_sequence)
		return;
#if VK_GAME == 2
	// The last level of the built-in mission runs no countdown here, except in a network game
	// without robots.
	if (Current_mission && Current_mission->builtin_hogsize && Current_level_num == Current_mission->last_level && (!(Game_mode & GM_NETWORK) || (Game_mode & GM_MULTI_ROBOTS)))
		return;
#endif // VK_GAME == 2
	do_countdown_frame();
}

void control_center_triggers_read(serial::byte_reader &b, control_center_triggers &t)
{
	// Every slot of both lists is read whatever this count says, which keeps the reader in step
	// with the fixed layout.
	t.num_links = b.le_s16();
	for (auto &s : t.seg)
		s = b.le_u16();
	for (auto &s : t.side)
		s = b.le_s16();
}

void control_center_triggers_write(PHYSFS_File *fp, const control_center_triggers &t)
{
	PHYSFSX_serialize_write(fp, t);
}

} // namespace vks
