/*
 * The game window and the game state.
 */
#include "game.h"

#include "args.h"
#include "bm.h"
#include "cargs.h"
#include "cheats.h"
#include "cgamecfg.h"
#include "cntrlcen.h"
#include "collide.h"
#include "digi.h"
#include "display.h"
#include "effects.h"
#include "endlevel.h"
#include "errors.h"
#include "event.h"
#include "fireball.h"
#include "frametime.h"
#include "fuelcen.h"
#include "collide.h"
#include "gamecntl.h"
#include "gameseq.h"
#include "ai.h"
#include "gamepal.h"
#include "gamerend.h"
#include "gameseg.h"
#include "gametime.h"
#include "gr-draw.h"
#include "joy.h"
#include "kconfig.h"
#include "laser.h"
#include "key.h"
#include "menu.h"
#include "mouse.h"
#include "multi.h"
#include "newdemo.h"
#include "object.h"
#include "palette.h"
#include "piggy.h"
#include "player.h"
#include "playsave.h"
#include "render.h"
#include "powerup.h"
#include "segment.h"
#include "songs.h"
#include "controls.h"
#include "timer.h"
#include "wall.h"
#include "weapon.h"

#include <algorithm>
#include <stdexcept>
#include <string>

// A set of flag bits, tested with & in the code below. Closing the game window sets it back to
// GM_GAME_OVER.
int Game_mode = GM_GAME_OVER;

namespace vks {

// Null while no game is open; game_leave_menus relies on this to do nothing then.
vkc::window *Game_wind;
// The value -1 matches no screen kind, so the first set_screen_mode has no earlier mode to
// shortcut to.
int Screen_mode = -1;
// Shots still owed. FireLaser sets the number and takes off as many as do_laser_firing_player
// reports.
int Global_laser_firing_count;
int Global_missile_firing_count;
int Game_suspended;
int Clear_window;
int netplayerinfo_on;
// 1/16 s until the first frame is measured.
vkc::fix FrameTime = 4096;
// The sum of the frame times. A 32-bit fix would run over after 32768 seconds, about nine hours of
// play, so this is 64 bits wide.
vkc::fix64 GameTime64;
int d_tick_count;
// 1 in a frame in which a tick fell due, otherwise 0. Work that must not depend on the frame rate,
// such as the shaking in FireLaser, is done only in frames where it is 1.
int d_tick_step;
// Time left over from the last tick, carried into the next frame so that no time is lost.
vkc::fix d_tick_carry;

grs_subcanvas_ptr Screen_3d_window;
int force_cockpit_redraw;
int last_drawn_cockpit = -1;
int Rear_view;

namespace
{

constexpr char src[] = "similar/main/game";

// The rear-view control's state: whether a release ends the view.
enum class leave_type : uint8_t
{
	// The control is at rest and the next press begins or ends the view.
	none,
	// Pressed a moment ago; it is not yet clear whether this is a tap or a hold.
	maybe_on_release,
	// Held long enough to count as a hold: the view ends when the control is let go.
	wait_for_release,
	// It was a tap: the view stays until the control is pressed again.
	on_press,
};
leave_type leave_mode;
vkc::fix64 entry_time;

// Whether the game window stopped world time when it last lost the front,
// so that coming back starts only the time it stopped itself.
bool window_stopped_time;

// Timed effects: a cloak and invulnerability last 30 s.
constexpr vkc::fix CLOAK_TIME_MAX = 30 * F1_0;
constexpr vkc::fix INVULNERABLE_TIME_MAX = 30 * F1_0;
constexpr int SOUND_CLOAK_OFF = 161;
constexpr int SOUND_INVULNERABILITY_OFF = 163;
// A unit of a network game's play-time limit: five minutes.
constexpr vkc::fix64 play_time_unit = 19660800;

#if VK_GAME == 2
// The afterburner control and charge of the previous frame, and whether
// the others hear its loop.
uint8_t Last_afterburner_state;
vkc::fix Last_afterburner_charge;
bool func_play;
// The headlight went out for want of energy.
bool headlight_turned_off;

constexpr int SOUND_AFTERBURNER_IGNITE = 247;
constexpr int SOUND_AFTERBURNER_PLAY = 248;
constexpr int SOUND_AMBIENT_LAVA = 222;
constexpr int SOUND_AMBIENT_WATER = 223;
constexpr vkc::vm_distance AFTERBURNER_DISTANCE{256 * F1_0};
#endif // VK_GAME == 2

// The local ship, or null while the player has none.
object *local_ship()
{
	// A player without a ship has an object number outside the table. The result has to be tested
	// before use, as the frame functions do.
	const objnum_t n = Players[Player_num].objnum;
	return n < MAX_OBJECTS ? &Objects.data()[n] : nullptr;
}

} // namespace

#if VK_GAME == 2
std::array<flickering_light, MAX_FLICKERING_LIGHTS> Flickering_lights;
unsigned Num_flickering_lights;

// The order of the reads is the order of the fields in the data and must not be changed. Nothing
// is checked here; disable_bad_flickering_lights and flicker_lights deal with numbers out of
// range.
void flickering_light_read(serial::byte_reader &b, flickering_light &f)
{
	f.segnum = b.le_u16();
	f.sidenum = b.le_s16();
	f.mask = b.le_u32();
	f.timer = b.le_fix();
	f.delay = b.le_fix();
}

// Sets one bit per side whose base texture moves, so that slide_textures can pass over whole
// segments. It has to run again when a side gets another texture, because a side without its bit
// does not slide.
void compute_slide_segs()
{
	const unsigned n = Segments.get_count();
	for (unsigned s = 0; s < n && s < MAX_SEGMENTS; ++s)
	{
		segment &seg = Segments.data()[s];
		seg.slide_textures = 0;
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		{
			const side &sd = seg.sides[sn];
			const unsigned t = static_cast<uint16_t>(sd.tmap_num);
			if (t >= MAX_TEXTURES || (!TmapInfo[t].slide_u && !TmapInfo[t].slide_v))
				continue;
			// An open side without a wall shows no texture, so there is nothing to move.
			if (IS_CHILD(seg.children[sn]) && sd.wall_num == wall_none)
				continue;
			seg.slide_textures |= static_cast<uint8_t>(1u << sn);
		}
	}
}

flickering_light *find_flicker(segnum_t segnum, unsigned sidenum)
{
	for (unsigned i = 0; i < Num_flickering_lights && i < MAX_FLICKERING_LIGHTS; ++i)
	{
		flickering_light &f = Flickering_lights[i];
		if (f.segnum == segnum && f.sidenum == static_cast<int>(sidenum))
			return &f;
	}
	return nullptr;
}

// A timer of 0 falls below 0 with the next frame time taken off, so the light makes its next step
// at once. A side without a flickering light is left alone.
void enable_flicker(segnum_t segnum, unsigned sidenum)
{
	if (flickering_light *const f = find_flicker(segnum, sidenum))
		f->timer = 0;
}

void disable_flicker(segnum_t segnum, unsigned sidenum)
{
	if (flickering_light *const f = find_flicker(segnum, sidenum))
		f->timer = FLICKER_DISABLED;
}

void disable_bad_flickering_lights()
{
	const unsigned n = Segments.get_count();
	for (unsigned i = 0; i < Num_flickering_lights && i < MAX_FLICKERING_LIGHTS; ++i)
	{
		flickering_light &f = Flickering_lights[i];
		// A delay of 0 or less would never bring the timer back above 0 in flicker_lights.
		if (f.segnum >= n || f.sidenum < 0 || f.sidenum >= static_cast<int>(MAX_SIDES_PER_SEGMENT) || f.delay <= 0)
			f.timer = FLICKER_DISABLED;
	}
}

namespace
{

// Whether a texture number (base, or overlay without its rotation) casts
// light.
bool texture_lights(unsigned t)
{
	return t < MAX_TEXTURES && TmapInfo[t].lighting;
}

} // namespace

// Each light has a pattern of 32 on and off steps in its mask, and goes one step further when its
// timer runs out. Lights that cannot be seen or whose textures give no light are passed over
// before their timer is touched, so their pattern stands still meanwhile.
void flicker_lights()
{
	if (Num_flickering_lights > MAX_FLICKERING_LIGHTS)
		throw std::out_of_range("Flickering_lights: count " + std::to_string(Num_flickering_lights) + " beyond " + std::to_string(MAX_FLICKERING_LIGHTS));
	const unsigned n = Segments.get_count();
	for (unsigned i = 0; i < Num_flickering_lights; ++i)
	{
		flickering_light &f = Flickering_lights[i];
		if (f.timer == FLICKER_DISABLED || f.segnum >= n || f.sidenum < 0 || f.sidenum >= static_cast<int>(MAX_SIDES_PER_SEGMENT) || f.delay <= 0)
			continue;
		const segment &seg = Segments.data()[f.segnum];
		const auto sidenum = static_cast<unsigned>(f.sidenum);
		const side &sd = seg.sides[sidenum];
		if (!texture_lights(static_cast<uint16_t>(sd.tmap_num)) && !texture_lights(static_cast<uint16_t>(sd.tmap_num2) & 0x3fff))
			continue;
		const segnum_t child = seg.children[sidenum];
		if (child == segment_exit)
			continue;
		// A side to a neighbour has a surface to light only if it carries a wall that is drawn.
		if (IS_CHILD(child) && (sd.wall_num == wall_none || !(wall_is_doorway(sd) & WID_RENDER_FLAG)))
			continue;
		f.timer -= FrameTime;
		if (f.timer < 0)
		{
			// Adds whole delays until the timer is positive again. With 100 left, a frame of 300
			// and a delay of 150 it goes to -200, -50 and 100. The mask still moves by a single
			// step, so a long frame slows the flicker and does not skip steps.
			while (f.timer < 0)
				f.timer += f.delay;
			// Rotates left, the top bit coming back in at the bottom: 0x80000000 becomes 1. The
			// pattern therefore repeats after 32 steps, and the lowest bit says whether the light
			// is on now.
			f.mask = f.mask << 1 | f.mask >> 31;
			if (f.mask & 1)
				add_light(f.segnum, sidenum);
			else
				subtract_light(f.segnum, sidenum);
		}
	}
}

void slide_textures()
{
	const unsigned n = Segments.get_count();
	for (unsigned s = 0; s < n && s < MAX_SEGMENTS; ++s)
	{
		segment &seg = Segments.data()[s];
		// The flags come from compute_slide_segs, which must have run for the level.
		if (!seg.slide_textures)
			continue;
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		{
			if (!(seg.slide_textures & 1u << sn))
				continue;
			side &sd = seg.sides[sn];
			const unsigned t = static_cast<uint16_t>(sd.tmap_num);
			if (t >= MAX_TEXTURES)
				continue;
			const int16_t su = TmapInfo[t].slide_u, sv = TmapInfo[t].slide_v;
			if (!su && !sv)
				continue;
			// A slide value of 256 becomes 65536, one whole texture per second; 128 moves half a
			// texture per second.
			const vkc::fix du = static_cast<vkc::fix>(vkc::fixmul64(FrameTime, su * 256));
			const vkc::fix dv = static_cast<vkc::fix>(vkc::fixmul64(FrameTime, sv * 256));
			// Keep the coordinates near 0 by whole repeats of the texture.
			const auto slide = [&](vkc::fix uvl::*c, vkc::fix d)
			{
				for (uvl &corner : sd.uvls)
				{
					// When one corner goes past 2, all four move back by the same whole number.
					// Moving that corner alone would stretch the texture over the side, while a
					// shift by 1 for all cannot be seen because the texture repeats.
					corner.*c += d;
					if (corner.*c > 2 * F1_0)
						for (uvl &u : sd.uvls)
							u.*c -= F1_0;
					else if (corner.*c < -2 * F1_0)
						for (uvl &u : sd.uvls)
							u.*c += F1_0;
				}
			};
			slide(&uvl::u, du);
			slide(&uvl::v, dv);
		}
	}
}
#endif // VK_GAME == 2

#if VK_GAME == 2
// Starts and stops the afterburner's sound by comparing the control and the charge with those of
// the previous frame. A press with charge left starts the sound, and letting go or running dry
// ends it. In a network game the others are told as well, and func_play remembers that they were.
void do_afterburner_stuff()
{
	object *const ship = local_ship();
	if (!ship)
		return;
	const objnum_t shipnum = static_cast<objnum_t>(ship - Objects.data());
	const player_info &pl = ship->ctype.player_info;
	if (!(pl.powerup_flags & PLAYER_FLAGS_AFTERBURNER))
		Afterburner_charge = 0;
	const uint8_t held = Controls.state.afterburner;
	if (Endlevel_sequence || Player_dead_state)
	{
		// Runs in every frame of the death or exit sequence, but func_play makes sure that the
		// message to the others goes out once.
		digi_kill_sound_linked_to_object(vcobjptridx(shipnum));
		if ((Game_mode & GM_NETWORK) && func_play)
		{
			multi_send_sound_function(0, 0);
			func_play = false;
		}
	}
	// Ends the running sound before the closing one is attached, so the two do not overlap on the
	// ship.
	const auto release = [&]
	{
		digi_kill_sound_linked_to_object(vcobjptridx(shipnum));
		digi_link_sound_to_object2(SOUND_AFTERBURNER_PLAY, vcobjptridx(shipnum), 0, F1_0, AFTERBURNER_DISTANCE);
		if (Game_mode & GM_NETWORK)
		{
			multi_send_sound_function(0, 0);
			func_play = false;
		}
	};
	if (held == Last_afterburner_state)
	{
		// Held until the charge ran out.
		if (held && Last_afterburner_charge && !Afterburner_charge)
			release();
	}
	else if (Last_afterburner_charge)
	{
		// The control has just changed. With charge, powerup and control all present it was
		// pressed, so the sound starts; anything else is a release.
		if (Afterburner_charge && held && (pl.powerup_flags & PLAYER_FLAGS_AFTERBURNER))
		{
			const bool rate22 = GameArg.SndDigiSampleRate == 22050;
			digi_link_sound_to_object3(SOUND_AFTERBURNER_IGNITE, vcobjptridx(shipnum), 1, F1_0, AFTERBURNER_DISTANCE, rate22 ? 32027 : 16013, rate22 ? 48452 : 24226);
			if (Game_mode & GM_NETWORK)
			{
				multi_send_sound_function(3, SOUND_AFTERBURNER_IGNITE);
				func_play = true;
			}
		}
		else
			release();
	}
	// Must stay last: everything above compares with the values of the frame before.
	Last_afterburner_state = held;
	Last_afterburner_charge = Afterburner_charge;
}

// The light costs 3/8 of a unit of energy per second. Below 10 units it is switched off once, and
// headlight_turned_off remembers this so that the player can switch it on again and use up the
// rest. With energy back at 10 or more the warning is armed again.
void do_headlight_drain()
{
	object *const ship = local_ship();
	if (!ship)
		return;
	player_info &pl = ship->ctype.player_info;
	if (!(pl.powerup_flags & PLAYER_FLAGS_HEADLIGHT_ON))
		return;
	pl.energy -= FrameTime * 3 / 8;
	if (pl.energy < 10 * F1_0)
	{
		if (!headlight_turned_off)
		{
			pl.powerup_flags &= ~PLAYER_FLAGS_HEADLIGHT_ON;
			headlight_turned_off = true;
			if (Game_mode & GM_NETWORK)
				multi_send_flags(Player_num);
		}
	}
	else
		headlight_turned_off = false;
	if (pl.energy <= 0)
	{
		pl.energy = 0;
		pl.powerup_flags &= ~PLAYER_FLAGS_HEADLIGHT_ON;
		if (Game_mode & GM_NETWORK)
			multi_send_flags(Player_num);
	}
}

// Plays a lava or water sound now and then while the ship is in a segment flagged for it. The
// chance grows with the frame time, so the average rate does not depend on the frame rate, and the
// volume varies from about one half to full. With both flags set a coin toss decides each time.
void do_ambient_sounds()
{
	const object *const ship = local_ship();
	if (!ship || ship->segnum >= Segments.get_count())
		return;
	const uint8_t flags = Segments.data()[ship->segnum].s2_flags;
	const bool lava = flags & S2F_AMBIENT_LAVA, water = flags & S2F_AMBIENT_WATER;
	int sound;
	if (lava && water)
		sound = d_rand() & 1 ? SOUND_AMBIENT_WATER : SOUND_AMBIENT_LAVA;
	else if (lava)
		sound = SOUND_AMBIENT_LAVA;
	else if (water)
		sound = SOUND_AMBIENT_WATER;
	else
		return;
	// About once in four seconds.
	if (d_rand() * 8 < FrameTime)
		digi_play_sample(sound, d_rand() + F1_0 / 2);
}
#endif // VK_GAME == 2

// Gives the player the powerups in the ship's own segment that are near enough, without the two
// having to touch. Those in neighbouring segments are not reached, however close they are.
void powerup_grab_cheat_all()
{
	object *const ship = local_ship();
	if (!ship || ship->segnum >= Segments.get_count())
		return;
	// The list may change as powerups are taken: the next one is read
	// first, and no more links are followed than there are slots.
	objnum_t next = Segments.data()[ship->segnum].objects;
	for (unsigned n = 0; next < MAX_OBJECTS && n < MAX_OBJECTS; ++n)
	{
		const objnum_t i = next;
		object &o = Objects.data()[i];
		next = o.next;
		if (o.type != OBJ_POWERUP || (o.flags & OF_SHOULD_BE_DEAD))
			continue;
		// The reach is twice the sum of both radii: a powerup of size 3 and a ship of size 5 meet
		// at any distance below 16.
		if (vm_vec_dist_quick(o.pos, ship->pos) >= 2 * (o.size + ship->size))
			continue;
		vms_vector point;
		vm_vec_avg(point, o.pos, ship->pos);
		collide_player_and_powerup(*ship, o, point);
	}
}

namespace
{

// The level whose exit path was laid last.
int Last_level_path_created = -1;

} // namespace

// Lays a trail of energy powerups from the ship to the exit. Returns 1 if a trail was laid, even
// in part, and 0 if there was none.
int create_special_path()
{
	object *const ship = local_ship();
	if (!ship)
		return 0;
	segnum_t exit_seg = segment_none;
	for (unsigned s = 0; s < Segments.get_count() && exit_seg == segment_none; ++s)
		for (const segnum_t c : Segments.data()[s].children)
			if (c == segment_exit)
			{
				exit_seg = static_cast<segnum_t>(s);
				break;
			}
	// One trail per level.
	if (exit_seg == segment_none || Current_level_num == Last_level_path_created)
		return 0;
	// Set before the path is tried, so an attempt that fails further down is not made again on the
	// same level.
	Last_level_path_created = Current_level_num;
	const unsigned start = Point_segs_free_ptr;
	// The path is written straight into the free end of the shared point table, so there has to be
	// room before it is built.
	if (start >= MAX_POINT_SEGS)
		return 0;
	int16_t n = 0;
	if (create_path_points(ship, ship->segnum, exit_seg, Point_segs.data() + start, MAX_POINT_SEGS - start, n, 100, 0, 0, segment_none) == -1)
		return 0;
	// Claims the points just written. Until this is done the next path would overwrite them.
	Point_segs_free_ptr = start + static_cast<unsigned>(n);
	// Too little would be left for the robots' paths, so all paths are reset and the trail is
	// given up.
	if (MAX_POINT_SEGS - Point_segs_free_ptr < 60)
	{
		ai_reset_all_paths();
		return 0;
	}
	// Starts at 1 because the first point is where the ship already is.
	for (int i = 1; i < n; ++i)
	{
		const point_seg &p = Point_segs[start + static_cast<unsigned>(i)];
		const imobjptridx_t o = obj_create(OBJ_POWERUP, POW_ENERGY, p.segnum, p.point, nullptr, Powerup_info[POW_ENERGY].size, CT_POWERUP, MT_NONE, RT_POWERUP);
		// No object could be made for this point. What has been laid so far stays, and the call
		// still counts as a success.
		if (o == object_none)
			return 1;
		object &e = *static_cast<object *>(o);
		set_powerup_id(e, POW_ENERGY);
		e.rtype.vclip_info.framenum = 0;
		// 100 seconds and up to 2 more, so the trail does not vanish all in one frame.
		e.lifeleft = 100 * F1_0 + d_rand() * 4;
	}
	return 1;
}

// Ends the cloaks that have run out, for every player in the game. The sound and the message to
// the others are for the local player alone.
void do_cloak_stuff()
{
	for (unsigned i = 0; i < N_players && i < Players.size(); ++i)
	{
		const objnum_t n = Players[i].objnum;
		// A player without a ship is passed over, as the flags live in the ship object.
		if (n >= MAX_OBJECTS)
			continue;
		player_info &pl = Objects.data()[n].ctype.player_info;
		if (!(pl.powerup_flags & PLAYER_FLAGS_CLOAKED) || pl.cloak_time + CLOAK_TIME_MAX >= GameTime64)
			continue;
		pl.powerup_flags &= ~PLAYER_FLAGS_CLOAKED;
		if (i != Player_num)
			continue;
		multi_digi_play_sample(SOUND_CLOAK_OFF, F1_0);
#if VK_GAME == 2
		maybe_drop_net_powerup(POW_CLOAK, true, false);
#endif // VK_GAME == 2
		if (Newdemo_state != ND_STATE_PLAYBACK)
			multi_send_decloak();
	}
}

// Looks at the local ship only, unlike the cloak.
void do_invulnerable_stuff()
{
	object *const ship = local_ship();
	if (!ship)
		return;
	player_info &pl = ship->ctype.player_info;
	if (!(pl.powerup_flags & PLAYER_FLAGS_INVULNERABLE) || pl.invulnerable_time + INVULNERABLE_TIME_MAX >= GameTime64)
		return;
	pl.powerup_flags &= ~PLAYER_FLAGS_INVULNERABLE;
	// A feigned invulnerability ends quietly, with no sound and no powerup dropped.
	if (pl.FakingInvul)
	{
		pl.FakingInvul = false;
		return;
	}
	multi_digi_play_sample(SOUND_INVULNERABILITY_OFF, F1_0);
#if VK_GAME == 2
	if (Game_mode & GM_NETWORK)
		maybe_drop_net_powerup(POW_INVULNERABILITY, true, false);
#endif // VK_GAME == 2
}

namespace
{

// When the next fusion charging sound plays.
vkc::fix64 Fusion_next_sound_time;
constexpr int SOUND_FUSION_WARMUP = 34;
constexpr int SOUND_FUSION_OVERCHARGE = 11;

// Charge the fusion cannon for a frame with the fire control held; false
// when too short of energy to begin.
bool charge_fusion(object &ship)
{
	player_info &pi = ship.ctype.player_info;
	// Starting costs 2 units. The test is skipped once a charge is under way, so a charge that was
	// begun may use up the last of the energy.
	if (pi.energy < F1_0 * 2 && !Auto_fire_fusion_cannon_time)
		return false;
	// The starting price is paid in the first frame only. After that each second of charging costs
	// one unit.
	if (!Fusion_charge)
		pi.energy -= F1_0 * 2;
	pi.energy -= FrameTime;
	Fusion_charge += FrameTime;
	if (pi.energy <= 0)
	{
		pi.energy = 0;
		// Out of energy: it goes off now.
		Auto_fire_fusion_cannon_time = GameTime64 - 1;
	}
	else
		Auto_fire_fusion_cannon_time = GameTime64 + FrameTime / 2 + 1;
	// The strength of the flash: 32 after one second of charge and 64 after two, where the colour
	// changes to show that the cannon is overcharged.
	const int c = Fusion_charge >> 11;
	if (Fusion_charge < F1_0 * 2)
		PALETTE_FLASH_ADD(c, 0, c);
	else
		PALETTE_FLASH_ADD(c, c, 0);
	// The next sound is set at most 16383 ahead, so a later time is a leftover from before the
	// game clock was set back. Without this the sound would stay silent until the clock caught up.
	if (Fusion_next_sound_time > GameTime64 + 16383)
		Fusion_next_sound_time = GameTime64 - 1;
	if (Fusion_next_sound_time < GameTime64)
	{
		if (Fusion_charge > F1_0 * 2)
		{
			// Overcharged: it burns the ship.
			digi_play_sample(SOUND_FUSION_OVERCHARGE, F1_0);
			apply_damage_to_player(ship, &ship, vkc::d_rand() * 4, 0);
		}
		else
		{
			// Charging can be heard: it makes the robots aware of the ship.
			create_awareness_event(ship, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION);
			multi_digi_play_sample(SOUND_FUSION_WARMUP, F1_0);
		}
		// Between 1/8 and 1/4 of a second until the next sound.
		Fusion_next_sound_time = GameTime64 + 8192 + vkc::d_rand() / 4;
	}
	return true;
}

} // namespace

// Runs once per frame. It sets the number of shots from the fire control, lets the fusion cannon
// hold its shot back while it charges, and then fires what is left over.
void FireLaser()
{
	object *const ship = local_ship();
	if (!ship)
		return;
	player_info &pi = ship->ctype.player_info;
	if (allowed_to_fire_laser())
	{
		// A weapon number outside the table is treated as the first weapon.
		const unsigned slot = pi.Primary_weapon < MAX_PRIMARY_WEAPONS ? pi.Primary_weapon : 0;
		Global_laser_firing_count = Controls.state.fire_primary ? Weapon_info[static_cast<unsigned>(Primary_weapon_to_weapon_info[slot])].fire_count : 0;
		// Charging begins or goes on here. Without the energy to begin, nothing is fired in this
		// frame.
		if (slot == FUSION_INDEX && Global_laser_firing_count && !charge_fusion(*ship))
		{
			Global_laser_firing_count = 0;
			return;
		}
	}
	// A charged shot waits until the control is let go.
	if (Auto_fire_fusion_cannon_time)
	{
		// Another weapon was chosen while charging, so the pending shot is dropped.
		if (pi.Primary_weapon != FUSION_INDEX)
			Auto_fire_fusion_cannon_time = 0;
		else if (GameTime64 + FrameTime / 2 >= Auto_fire_fusion_cannon_time)
		{
			// While the control is held, charge_fusion sets the time just out of reach: at time
			// 1000 with frames of 100 it is 1051, and 1000 + 50 falls short. In the next frame,
			// with the control let go, the time is 1100 and 1150 passes 1051, so the shot goes
			// off. With the energy gone the time lies in the past and the shot goes off at once.
			Auto_fire_fusion_cannon_time = 0;
			Global_laser_firing_count = 1;
		}
		else
		{
			Global_laser_firing_count = 0;
			// Shakes the ship on ticks only, so the shaking is as strong at a high frame rate as
			// at a low one. It grows with the charge once that is above 2.
			if (d_tick_step)
			{
				physics_info &phys = ship->mtype.phys_info;
				phys.rotvel.x += (vkc::d_rand() - 16384) / 8;
				phys.rotvel.z += (vkc::d_rand() - 16384) / 8;
				vms_vector dir;
				make_random_vector(dir);
				bump_one_object(*ship, dir, Fusion_charge > F1_0 * 2 ? Fusion_charge * 4 : F1_0 * 4);
			}
		}
	}
	if (Global_laser_firing_count)
		Global_laser_firing_count = std::max(0, Global_laser_firing_count - do_laser_firing_player());
}

void init_game()
{
	init_objects();
	init_special_effects();
	Clear_window = 2;
}

void close_game()
{
	restore_effect_bitmap_icons();
}

void game_flush_common_inputs()
{
	vkc::event_flush();
	vkc::key_flush();
	vkc::joy_flush();
	vkc::mouse_flush();
}

// Clears the whole control state as well as the queued events, so a key that was down before has
// no effect afterwards.
void game_flush_inputs()
{
	Controls = {};
	game_flush_common_inputs();
}

// Clears only the firing controls. Steering that is held across a respawn goes on, but the ship
// does not begin by firing.
void game_flush_respawn_inputs()
{
	state_controls_t &s = Controls.state;
	s.fire_primary = s.fire_secondary = s.fire_flare = s.drop_bomb = 0;
	game_flush_common_inputs();
}

// Closes windows from the front until the game window is reached. If one of them refuses to close
// the loop ends, as it would otherwise ask the same window for ever.
void game_leave_menus()
{
	if (!Game_wind)
		return;
	for (vkc::window *front; (front = vkc::window_get_front()) && front != Game_wind;)
		if (!vkc::window_close(front))
			break;
}

// Hands the object to the flight controls and brings it to rest, so no speed or spin is left over
// from before.
void fly_init(object_base &obj)
{
	obj.control_type = CT_FLYING;
	obj.movement_type = MT_PHYSICS;
	physics_info &pi = obj.mtype.phys_info;
	pi.velocity = {};
	pi.thrust = {};
	pi.rotvel = {};
	pi.rotthrust = {};
}

// Sets up the display and the clock for play and opens the game window. Returns null when there is
// no screen or the window cannot be made. The player's ship must already exist for it to become
// the viewer and be made ready to fly.
vkc::window *game_setup()
{
	last_drawn_cockpit = -1;
	Endlevel_sequence = ENDSEQ_OFF;
	// Entry 0 is the cockpit the player chose and entry 1 the one shown now. They differ while the
	// rear view has replaced the cockpit.
	PlayerCfg.CockpitMode[1] = PlayerCfg.CockpitMode[0];
	// Without a screen there is nothing to draw the game on.
	if (!grd_curscreen)
		return nullptr;
	vkc::window *const wind = vkc::window_create(&grd_curscreen->sc_canvas, 0, 0, grd_curscreen->get_screen_width(), grd_curscreen->get_screen_height(), game_handler, nullptr);
	if (!wind)
		return nullptr;
	reset_palette_add();
	init_cockpit();
	netplayerinfo_on = 0;
	Viewer = ConsoleObject;
	if (ConsoleObject)
		fly_init(*ConsoleObject);
	Game_suspended = 0;
	reset_time();
	// The time spent loading is not played: the clock is reset and the first frame starts from 0.
	FrameTime = 0;
	fix_object_segs();
	if (CGameArg.SysAutoRecordDemo && Newdemo_state == ND_STATE_NORMAL)
		newdemo_start_recording();
	return wind;
}

// Besides answering, this clears the pending missiles of a dead player. ConsoleObject must be set,
// here and in the two functions that follow.
bool allowed_to_fire_laser()
{
	if (Player_dead_state)
	{
		Global_missile_firing_count = 0;
		return false;
	}
	return GameTime64 >= ConsoleObject->ctype.player_info.Next_laser_fire_time;
}

bool allowed_to_fire_missile()
{
	return GameTime64 >= ConsoleObject->ctype.player_info.Next_missile_fire_time;
}

// A yes also sets the time of the next flare, so this must be asked only when a flare is really to
// be fired. The wait is normally a quarter of a second, and two seconds when energy is short.
bool allowed_to_fire_flare()
{
	player_info &pi = ConsoleObject->ctype.player_info;
	if (GameTime64 < pi.Next_flare_fire_time)
		return false;
	// Short of the energy a flare costs, the next one waits longer.
	pi.Next_flare_fire_time = GameTime64 + (pi.energy < Weapon_info[FLARE_ID].energy_usage ? 2 * F1_0 : F1_0 / 4);
	return true;
}

void game()
{
	hide_menus();
	Game_wind = game_setup();
}

// Moves the world on by one frame, whose length is already in FrameTime. The order matters: timers
// and network first, then the objects, then the robots and the player's guns, which act on the new
// positions. The exit sequence and demo playback take shorter ways through and return early.
void GameProcessFrame()
{
	// Taken once, because playback can end during the frame; the test after the playback step
	// reads the state anew.
	const bool demo_playback = Newdemo_state == ND_STATE_PLAYBACK;
	// What the network eviction at the end compares with.
	const object *const ship = local_ship();
	const vkc::fix shields_before = ship ? ship->shields : 0;
	const uint8_t dead_state_before = Player_dead_state;
	update_player_stats();
	// The tint fades.
	diminish_palette_towards_normal();
#if VK_GAME == 2
	do_afterburner_stuff();
#endif // VK_GAME == 2
	do_cloak_stuff();
	do_invulnerable_stuff();
	// Weapons stuck in doors that have opened since.
	remove_obsolete_stuck_objects();
#if VK_GAME == 2
	init_ai_frame();
	// The level ends shortly after the final boss and the reactor died.
	do_final_boss_frame();
	do_headlight_drain();
#endif // VK_GAME == 2

	// A network level may be limited in time (five minutes a unit).
	const bool timed_level = (Game_mode & GM_NETWORK) && Netgame.PlayTimeAllowed;
	if (Game_mode & GM_NETWORK)
	{
		multi_do_frame();
		// A limit of 3 units is 3 * 300 s, fifteen minutes.
		if (timed_level && ThisLevelTime >= static_cast<vkc::fix64>(Netgame.PlayTimeAllowed) * play_time_unit)
			multi_check_for_killgoal_winner();
	}
	dead_player_frame();
	// In playback the countdown comes from the recording and must not run a second time.
	if (!demo_playback)
		do_controlcen_dead_frame();
#if VK_GAME == 2
	process_super_mines_frame();
	do_seismic_stuff();
	do_ambient_sounds();
#endif // VK_GAME == 2
	if (timed_level)
		ThisLevelTime += FrameTime;
	// The sounds follow their objects.
	digi_sync_sounds();

	// The flight out of the mine: only it, pickups and the effects go on.
	if (Endlevel_sequence)
	{
		do_endlevel_frame();
		powerup_grab_cheat_all();
		do_special_effects();
		return;
	}
	// A played-back demo shows its own walls exploding.
	if (!demo_playback)
		do_exploding_wall_frame();
	// Animated textures, doors and cloaking walls, unless a played-back
	// demo stands still.
	if (!(demo_playback && Newdemo_vcr_state == DEMO_VCR_PAUSE))
	{
		do_special_effects();
		wall_frame_process();
		if (Newdemo_state == ND_STATE_RECORDING && Control_center_destroyed)
			newdemo_record_control_center_destroyed();
	}
	flash_frame();
	// A played-back demo moves the world itself; its end closes the game
	// window.
	if (demo_playback)
	{
		newdemo_playback_one_frame();
		// The demo has ended. Closing the window ends the game, so nothing more of the frame may
		// run.
		if (Newdemo_state != ND_STATE_PLAYBACK)
		{
			if (Game_wind)
				vkc::window_close(Game_wind);
			return;
		}
	}
	else
	{
		object_move_all();
		powerup_grab_cheat_all();
		// A move can carry the ship into the exit. The robots and guns are then left out for the
		// rest of this frame.
		if (Endlevel_sequence)
			return;
		fuelcen_update_all();
		do_ai_frame_all();
		FireLaser();
		// The weapon chosen after one ran out of ammunition.
		delayed_autoselect();
	}
	// A new ship (a level's start, a respawn) appears in a flash.
	if (Do_appearance_effect)
	{
		// Cleared before the effect is made, so it shows once.
		Do_appearance_effect = 0;
		if (object *const now = local_ship())
			create_player_appearance_effect(*now);
	}
#if VK_GAME == 2
	omega_charge_frame();
	slide_textures();
	flicker_lights();
	// Hit this frame: the guided missile flies on by itself.
	if (const object *const now = local_ship(); now && now->shields != shields_before)
		release_guided_missile(Player_num);
#endif // VK_GAME == 2

	// In a network game the menus in front give way to what the player
	// must see.
	if ((Game_mode & GM_NETWORK) && Players[Player_num].connected == CONNECT_PLAYING)
	{
		// The ship is looked up again, since it may have changed during the frame.
		const object *const now = local_ship();
		// The reasons are the exit sequence, a change between alive and dead, lost shields, and
		// the last ten seconds before the reactor blows.
		if (Endlevel_sequence || Player_dead_state != dead_state_before || (now && now->shields < shields_before) || (Control_center_destroyed && Countdown_seconds_left < 10))
			game_leave_menus();
	}
}

namespace
{

void game_window_activated()
{
	set_screen_mode(SCREEN_KIND_GAME);
	vkc::event_enable_focus();
	vkc::key_toggle_repeat0();
	// Keys pressed in the menu that was in front must not steer the ship.
	game_flush_inputs();
	// Only the time this window stopped: a pause held by someone else (a
	// blocking job, the pause screen) stays theirs to end.
	if (window_stopped_time && Game_world_time_paused.time_paused)
		start_time();
	window_stopped_time = false;
	// Undoes what game_window_deactivated did under the same condition: the sounds go on and the
	// saved palette comes back.
	if (!(Game_mode & GM_NETWORK) || Newdemo_state == ND_STATE_PLAYBACK)
	{
		digi_resume_digi_sounds();
		palette_restore();
	}
	reset_cockpit();
}

void game_window_deactivated()
{
	const bool playback = Newdemo_state == ND_STATE_PLAYBACK;
	// A network game keeps running behind a menu.
	if (!(Game_mode & GM_NETWORK) || playback || Endlevel_sequence)
	{
		stop_time();
		// Remembered so that coming back starts the clock only if it was stopped here.
		window_stopped_time = true;
	}
	if (!(Game_mode & GM_NETWORK) || playback)
	{
		digi_pause_digi_sounds();
		// The menu may change the palette; game_window_activated brings this one back.
		full_palette_save();
	}
	vkc::event_disable_focus();
	vkc::key_toggle_repeat1();
}

// Ends whatever is still running with the game: sounds, recording, the network session, playback
// and cheats. The menus come back and Game_wind is cleared, so nothing uses the closed window.
void game_window_close()
{
	digi_stop_digi_sounds();
	if (Newdemo_state == ND_STATE_RECORDING || Newdemo_state == ND_STATE_PAUSED)
		newdemo_stop_recording();
	multi_leave_game();
	if (Newdemo_state == ND_STATE_PLAYBACK)
		newdemo_stop_playback();
	songs_play_song(SONG_TITLE, 1);
	game_disable_cheats();
	Game_mode = GM_GAME_OVER;
	show_menus();
	Game_wind = nullptr;
	vkc::event_disable_focus();
	vkc::key_toggle_repeat1();
}

// The draw event drives the whole game: one event measures the time, moves the world and draws it.
// While time is paused the first two are left out.
void game_window_draw()
{
	if (Game_world_time_paused.time_paused == 0)
	{
		calc_frame_time();
		GameProcessFrame();
	}
	// Paused or not, the scene is drawn.
	if (force_cockpit_redraw)
	{
		init_cockpit();
		force_cockpit_redraw = 0;
	}
	game_render_frame();
}

} // namespace

// Window events are dealt with here and reported as ignored, so the standard handling still takes
// place. Input goes to ReadControls, whose answer is passed on.
vkc::window_event_result game_handler(vkc::window *, const vkc::d_event &event, void *)
{
	switch (event.type)
	{
	case vkc::EVENT_WINDOW_ACTIVATED:
		game_window_activated();
		break;
	case vkc::EVENT_WINDOW_DEACTIVATED:
		game_window_deactivated();
		break;
	case vkc::EVENT_WINDOW_DRAW:
		game_window_draw();
		break;
	case vkc::EVENT_WINDOW_CLOSE:
		game_window_close();
		break;
	case vkc::EVENT_IDLE:
	case vkc::EVENT_JOYSTICK_BUTTON_DOWN:
	case vkc::EVENT_JOYSTICK_BUTTON_UP:
	case vkc::EVENT_JOYSTICK_MOVED:
	case vkc::EVENT_MOUSE_BUTTON_DOWN:
	case vkc::EVENT_MOUSE_BUTTON_UP:
	case vkc::EVENT_MOUSE_MOVED:
	case vkc::EVENT_KEY_COMMAND:
	case vkc::EVENT_KEY_RELEASE:
		return ReadControls(event);
	default:
		// Quitting is the standard handler's.
		break;
	}
	return vkc::window_event_result::ignored;
}

// Switches between the screens for menus, play and movies, and leaves the default canvas selected
// on every return. The display mode is changed only when it differs, as that is slow and visible.
int set_screen_mode(int sm)
{
	const screen_mode current = grd_curscreen ? grd_curscreen->sc_mode : screen_mode{};
	if (sm == Screen_mode)
	{
		// Nothing to switch: the game screen at its resolution, or a movie.
		if ((sm == SCREEN_KIND_GAME && Game_screen_mode == current) || (sm != SCREEN_KIND_MENU && sm != SCREEN_KIND_GAME))
		{
			gr_set_default_canvas();
			return 1;
		}
	}
	switch (sm)
	{
	case SCREEN_KIND_MENU:
	case SCREEN_KIND_GAME:
		Screen_mode = sm;
		// gr_set_mode returns a value other than 0 when it fails.
		if (current != Game_screen_mode && gr_set_mode(Game_screen_mode))
			Error(src, __LINE__, __func__, "Cannot set screen mode.");
		break;
#if VK_GAME == 2
	case SCREEN_KIND_MOVIE:
	{
		Screen_mode = sm;
		screen_mode target = current;
		if (!GameArg.GfxSkipHiresMovie)
		{
			// Raises each side to at least 640 by 480 and does not lower either: 320 by 200
			// becomes 640 by 480, and 1024 by 768 stays.
			target.width = std::max<uint16_t>(target.width, 640);
			target.height = std::max<uint16_t>(target.height, 480);
		}
		if (target != current)
		{
			if (gr_set_mode(target))
				Error(src, __LINE__, __func__, "Cannot set screen mode for game!");
			gr_palette_load(gr_palette);
		}
		break;
	}
#endif // VK_GAME == 2
	default:
		Error(src, __LINE__, __func__, "Invalid screen mode %d", sm);
	}
	gr_set_default_canvas();
	return 1;
}

// The shortest frame allowed, in 1/65536 s. With vertical sync it is 327, about 5 ms, since the
// display does the real waiting; a limit of 60 frames gives 1092.
vkc::fix frame_time_bound()
{
	if (CGameCfg.VSync)
		return 65536 / 200;
	// The options hold it to 30 to 200; never divide by less than 1.
	return 65536 / std::max(CGameArg.SysMaxFPS, 1);
}

// Gives at most one tick per frame. If a tick were 100 long, frames of 60 would give 60 and no
// tick, then 120, a tick and 20 carried over. After a very long frame the carry stays large and
// the following frames catch up one tick at a time.
void calc_d_tick()
{
	const vkc::fix t = FrameTime + d_tick_carry;
	if (t >= D_TICK_TIME)
	{
		d_tick_step = 1;
		d_tick_count = d_tick_count + 1 > D_TICK_COUNT_MAX ? 0 : d_tick_count + 1;
		d_tick_carry = t - D_TICK_TIME;
	}
	else
	{
		d_tick_step = 0;
		d_tick_carry = t;
	}
}

// Waits until the frame is long enough, then adds its length to the game clock and updates the
// ticks. The waiting counts as part of the frame, because the time is measured again in every
// round.
void calc_frame_time()
{
	const vkc::fix last_frametime = FrameTime;
	const vkc::fix bound = frame_time_bound();
	vkc::fix64 now;
	for (;;)
	{
		vkc::timer_update();
		now = vkc::timer_query();
		FrameTime = static_cast<vkc::fix>(static_cast<uint32_t>(now - last_timer_value));
		if (FrameTime >= bound)
			break;
		// The network is served while waiting, so a low frame rate limit does not delay the
		// others' messages.
		if (Game_mode & GM_NETWORK)
			multi_do_frame();
		// Gives the processor up for a moment; without this the loop runs at full load until the
		// time has passed.
		if (!CGameCfg.VSync && !CGameArg.SysNoNiceFPS)
			vkc::timer_delay_ms(1);
	}
	last_timer_value = now;
	// Done after the wait and before the clocks: the game runs at double speed while the frame
	// rate stays the same.
	if (cheats.turbo)
		FrameTime *= 2;
	if (FrameTime < 0)
		FrameTime = last_frametime ? last_frametime : 1;
	GameTime64 += FrameTime;
	calc_d_tick();
	calc_d_homer_tick();
}

// The part of the screen that shows the mine. At 640 by 480 the full cockpit leaves 320 rows, the
// high-resolution status bar 369, and the letterbox 360 beginning at row 60. The rear view is
// worked out from its picture instead and gets an empty rectangle here.
view_rect cockpit_view_rect(int mode, int w, int h, bool hires)
{
	switch (mode)
	{
	case CM_FULL_COCKPIT:
		return {0, 0, w, h * 2 / 3};
	case CM_STATUS_BAR:
		return {0, 0, w, static_cast<int>(h * 2 / (hires ? 2.6 : 2.72))};
	case CM_FULL_SCREEN:
		return {0, 0, w, h};
	case CM_LETTERBOX:
	{
		const int vh = h * 3 / 4;
		return {0, (h - vh) / 2, w, vh};
	}
	default:
		return {};
	}
}

// Scales the clear area of the cockpit picture to the screen. With a picture of 320 by 200 on 640
// by 400, columns 10 to 309 become x 20 and width 600, as both ends count. The height takes one
// row more than that count.
view_rect rear_view_rect(int minx, int miny, int maxx, int maxy, int bw, int bh, int w, int h)
{
	const float xr = static_cast<float>(w) / static_cast<float>(bw);
	const float yr = static_cast<float>(h) / static_cast<float>(bh);
	return {static_cast<int>(static_cast<float>(minx) * xr), static_cast<int>(static_cast<float>(miny) * yr),
	        static_cast<int>(xr * static_cast<float>(maxx - minx + 1)), static_cast<int>(yr * static_cast<float>(maxy - miny + 2))};
}

// Clears the canvas that is selected, so the caller selects the whole screen first. The new view
// replaces the earlier one.
void game_init_render_sub_buffers(int x, int y, int w, int h)
{
	gr_clear_canvas(0);
	Screen_3d_window = gr_create_sub_canvas(grd_curscreen->sc_canvas, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
}

namespace
{

// Whether the high-resolution cockpit pictures are used on this screen.
bool hires_cockpit(int w, int h)
{
#if VK_GAME == 1
	// Until game 1 reports whether its high-resolution pictures exist.
	return w >= 640 && h >= 480;
#else
	return w >= 640 && h >= 480 && !GameArg.GfxSkipHiresGFX;
#endif // VK_GAME == 1
}

// The rear-view cockpit's view, or the full cockpit's when its picture
// has no transparent area (or there is no such picture).
view_rect rear_view_layout(int w, int h)
{
	const view_rect full = cockpit_view_rect(CM_FULL_COCKPIT, w, h, false);
#if VK_GAME == 1
	const unsigned k = 0;
#else
	// The high-resolution pictures fill the second half of the table, in the same order as the
	// others.
	const unsigned k = hires_cockpit(w, h) ? Num_cockpits / 2 : 0;
#endif // VK_GAME == 1
	if (1 + k >= Num_cockpits || 1 + k >= cockpit_bitmap.size())
		return full;
	const bitmap_index bi = cockpit_bitmap[1 + k];
	if (bi.index >= GameBitmaps.size())
		return full;
	grs_bitmap &bm = GameBitmaps[bi.index];
	// The pixels have to be in memory before the clear area is looked for.
	if (bm.get_flags() & BM_FLAG_PAGED_OUT)
		piggy_bitmap_page_in(bi);
	int minx = full.x, miny = full.y, maxx = full.w, maxy = full.h;
	gr_bitblt_find_transparent_area(bm, minx, miny, maxx, maxy);
	if (maxx < minx || maxy < miny || !bm.bm_w || !bm.bm_h)
		return full;
	return rear_view_rect(minx, miny, maxx, maxy, bm.bm_w, bm.bm_h, w, h);
}

} // namespace

// Works out the view for the cockpit shown now and makes its canvas. Outside the game screen it
// does nothing, so select_cockpit may be called from a menu; the picture is then set up when the
// game window comes back to the front.
void init_cockpit()
{
	if (Screen_mode != SCREEN_KIND_GAME || !grd_curscreen)
		return;
	gr_set_default_canvas();
	const int w = grd_curscreen->get_screen_width(), h = grd_curscreen->get_screen_height();
	const int mode = PlayerCfg.CockpitMode[1];
	view_rect r;
	switch (mode)
	{
	case CM_REAR_VIEW:
		r = rear_view_layout(w, h);
		break;
	case CM_LETTERBOX:
	{
		const int gw = Game_screen_mode.width, gh = Game_screen_mode.height;
		r = cockpit_view_rect(mode, gw, gh, false);
		gr_rect(0, 0, gw, gh - r.h, 0);
		gr_rect(0, gh - r.h, gw, gh, 0);
		break;
	}
	case CM_FULL_COCKPIT:
	case CM_STATUS_BAR:
	case CM_FULL_SCREEN:
		r = cockpit_view_rect(mode, w, h, hires_cockpit(w, h));
		break;
	// An unknown mode keeps the view that is there.
	default:
		return;
	}
	game_init_render_sub_buffers(r.x, r.y, r.w, r.h);
	gr_set_default_canvas();
}

void select_cockpit(cockpit_mode_t mode)
{
	if (mode != PlayerCfg.CockpitMode[1])
	{
		PlayerCfg.CockpitMode[1] = mode;
		init_cockpit();
	}
}

// Only notes that the cockpit must be drawn anew; the next draw of the game window does the work.
void reset_cockpit()
{
	force_cockpit_redraw = 1;
	last_drawn_cockpit = -1;
}

void end_rear_view()
{
	Rear_view = 0;
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_restore_rearview();
	// Goes back to the chosen cockpit only if the rear view had replaced it. The other cockpits
	// stay as they are during the rear view.
	if (PlayerCfg.CockpitMode[1] == CM_REAR_VIEW && PlayerCfg.CockpitMode[0] != CM_REAR_VIEW)
	{
		PlayerCfg.CockpitMode[1] = PlayerCfg.CockpitMode[0];
		init_cockpit();
	}
}

// Leaves the rear view whatever the control is doing, and notes it in a recording only if the view
// was on.
void reset_rear_view()
{
	if (Rear_view && Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_restore_rearview();
	Rear_view = 0;
	select_cockpit(static_cast<cockpit_mode_t>(PlayerCfg.CockpitMode[0]));
}

// One control serves as both switch and button. A tap shorter than a quarter of a second leaves
// the rear view on until the next press, while a longer hold shows it until the control is let go.
// It has to be called every frame for the steps to follow the control.
void check_rear_view()
{
	uint8_t &control = Controls.state.rear_view;
	switch (leave_mode)
	{
	case leave_type::none:
		if (!control)
			break;
		// The view is on although this function is not waiting for anything, so the press ends it.
		if (Rear_view)
		{
			end_rear_view();
			break;
		}
		Rear_view = 1;
		if (Newdemo_state == ND_STATE_RECORDING)
			newdemo_record_rearview();
		leave_mode = leave_type::maybe_on_release;
		entry_time = vkc::timer_query();
		// Only the full cockpit has a rear picture to change to.
		if (PlayerCfg.CockpitMode[1] == CM_FULL_COCKPIT)
		{
			PlayerCfg.CockpitMode[1] = CM_REAR_VIEW;
			init_cockpit();
		}
		break;
	case leave_type::maybe_on_release:
		// Let go in time, so it was a tap. Otherwise the state changes to a hold once 16384 units,
		// a quarter of a second, have passed.
		if (!control)
			leave_mode = leave_type::on_press;
		else if (vkc::timer_query() - entry_time > 16384)
			leave_mode = leave_type::wait_for_release;
		break;
	case leave_type::wait_for_release:
		if (!control)
		{
			leave_mode = leave_type::none;
			if (Rear_view)
				end_rear_view();
		}
		break;
	case leave_type::on_press:
		if (control)
		{
			// Uses up the press. Left set, it would be taken in the resting state as a new press
			// and open the view again.
			control = 0;
			leave_mode = leave_type::none;
			if (Rear_view)
				end_rear_view();
		}
		break;
	}
}

} // namespace vks

// Makes the function reachable by the same name outside the namespace; both names clear the same
// controls.
void game_flush_inputs()
{
	vks::game_flush_inputs();
}
