/*
 * Level sequencing: a new game, the start of each level (its file, its
 * textures, the ships at their starts, the per-level set-up), the player's
 * resets and statistics, the score screen at the end of a level, death
 * and restart, the secret levels and the end of the game.
 */
#include "gameseq.h"

#include "ai.h"
#include "args.h"
#include "automap.h"
#include "cargs.h"
#include "bm.h"
#include "cheats.h"
#include "cntrlcen.h"
#include "console.h"
#include "controls.h"
#include "credits.h"
#include "digi.h"
#include "display.h"
#include "effects.h"
#include "endlevel.h"
#include "errors.h"
#include "fireball.h"
#include "frametime.h"
#include "fuelcen.h"
#include "game.h"
#include "gamepal.h"
#include "gamerend.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gametime.h"
#include "gauges.h"
#include "gr.h"
#include "hudmsg.h"
#include "kconfig.h"
#include "key.h"
#include "laser.h"
#include "menu.h"
#include "mission.h"
#include "morph.h"
#include "movie.h"
#include "multi-world.h"
#include "multi.h"
#include "newdemo.h"
#include "newmenu.h"
#include "object.h"
#include "palette.h"
#include "physfsx.h"
#include "piggy.h"
#include "player.h"
#include "playsave.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "scores.h"
#include "songs.h"
#include "state.h"
#include "text.h"
#include "timer.h"
#include "titles.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"
#if VK_GAME == 2
#include "thief.h"
#endif // VK_GAME == 2

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vks
{

// Normal levels count up from 1 and secret levels count down from -1. get_level_file gives no file
// for 0, so 0 is not a playable level.
int Current_level_num;
int Next_level_num;
// The base level a secret level was entered from, set by EnterSecretLevel before the level number
// changes. The ways back read it for their message and to pick the level after it when the saved
// base level is gone.
int Entered_from_level;
std::array<char, 36> Current_level_name;
std::array<char, 13> Current_level_palette{"groupa.256"};
int Difficulty_level;
// Nonzero until a secret level has been started. While it is set, StartNewLevelSecret builds the
// level afresh instead of restoring the saved one; a new game or the arrival at a base level named
// in the secret level table sets it again.
int First_secret_visit = 1;
// init_player_stats_level reads this to keep the level clock of a returning player, so
// StartNewLevelSub may clear it only after that call.
int Network_rejoined;
uint16_t my_segments_checksum;
vkc::fix StartingShields = 100 * F1_0;
vkc::fix ThisLevelTime;
int Do_appearance_effect;
// Filled by place_player_starts for each loaded level. Entries from NumNetPlayerPositions upward
// do not belong to the current level.
std::array<player_init_position, 8> Player_init;
unsigned NumNetPlayerPositions;

namespace
{

constexpr const char src[] = "similar/main/gameseq";
// An hour in fixed-point seconds. The clocks are kept as whole hours plus a remainder of at most
// this value, which keeps the remainder small enough for a fix.
constexpr vkc::fix ONE_HOUR = 3600 * F1_0;
constexpr unsigned VCLIP_PLAYER_APPEARANCE = 61;
// How far in front of the viewing ship the appearance effect shows, in
// ship sizes.
constexpr vkc::fix flash_dist = F1_0 * 9 / 10;
#if VK_GAME == 2
constexpr int SOUND_SECRET_EXIT = 249;
#endif // VK_GAME == 2

// The level intro movies of the built-in mission.
struct intro_movie_entry
{
	int level;
	const char *movie;
};
// Pairs of level number and movie name, searched by ShowLevelIntro. A level without an entry goes
// straight to its briefing.
constexpr intro_movie_entry intro_movie[] = {{1, "pla"}, {5, "plb"}, {9, "plc"}, {13, "pld"}, {17, "ple"}, {21, "plf"}, {24, "plg"}};

// An out of range number or a missing entry gives an empty string, so the result can go straight
// to a %s without a null test.
const char *text_of(int n)
{
	const char *t = n >= 0 && static_cast<std::size_t>(n) < Text_string.size() ? Text_string[static_cast<std::size_t>(n)] : nullptr;
	return t ? t : "";
}

// Gives null when the player's object number lies outside the object list, as it may before a
// level is loaded. The callers have to test for it, and must ask again after a load or a restore,
// since the ship may then be another object.
object *local_ship()
{
	const unsigned n = Players[Player_num].objnum;
	return n < Objects.get_count() ? &Objects.data()[n] : nullptr;
}

bool network_game()
{
	return (Game_mode & GM_NETWORK) != 0;
}

bool builtin_mission()
{
	return Current_mission && Current_mission->builtin_hogsize;
}

// Without a mission this is 0, which matches no playable level.
int last_level()
{
	return Current_mission ? Current_mission->last_level : 0;
}

#if VK_GAME == 2
bool is_vn1_mission()
{
	return Current_mission && Current_mission->vornask_version == Mission_path::vornask_version_type::vornask1;
}
#endif // VK_GAME == 2

// A data or user file; none before the file layer is up.
bool file_exists(const char *name)
{
	// The file layer is asked for a file only once it is up; the order of the two tests matters.
	return PHYSFS_isInit() && PHYSFSX_exists_ignorecase(name);
}

// Screens between the levels show over a game on the screen.
bool game_on_screen()
{
	return grd_curscreen && Game_wind;
}

// The secret-level files, beside the pilot files.
#if VK_GAME == 2
const char *secret_file(char which)
{
	// There is one buffer for 'c' and one for the other letters, so a base name and a secret name
	// can be held together. The text stays in static storage and is rewritten by the next call
	// with the same letter.
	static std::array<char, 32> name[2];
	std::array<char, 32> &n = name[which == 'c'];
	// With the players directory in use, 'b' gives Players/secret.sgb, otherwise secret.sgb.
	std::snprintf(n.data(), n.size(), "%ssecret.sg%c", CGameArg.SysUsePlayersDir ? "Players/" : "", which);
	return n.data();
}

bool secret_file_exists(char which)
{
	return file_exists(secret_file(which));
}
#endif // VK_GAME == 2

// Add FrameTime to a time below an hour, carrying whole hours.
void add_time(vkc::fix &time, int &hours)
{
	// At most one hour is carried per call, which suffices for the length of a frame. For example
	// 3599.5 s plus a frame of 1 s leaves 0.5 s and one more hour, while exactly 3600 s stays as
	// it is until the next frame.
	time += FrameTime;
	if (time > ONE_HOUR)
	{
		time -= ONE_HOUR;
		++hours;
	}
}

// A level number the mission does not hold is refused.
bool level_exists(int level_num)
{
	// Callers test this before they change any clocks or player records, so a refused level leaves
	// the game as it was.
	if (get_level_file(level_num))
		return true;
	con_printf(CON_URGENT, "Level %d is not a level of this mission", level_num);
	return false;
}

void stop_ship_sounds()
{
	if (local_ship())
		digi_kill_sound_linked_to_object(vcobjptridx(Players[Player_num].objnum));
}

// The ambient sounds of the level's animated surfaces, one per surface.
void link_surface_sounds()
{
	digi_init_sounds();
#if VK_GAME == 2
	// The flag stays set for the whole loop and is cleared after it. A return added in between
	// would leave it set for the rest of the game.
	Dont_start_sound_objects = 1;
#endif // VK_GAME == 2
	const unsigned nsegs = Segments.get_count();
	for (unsigned s = 0; s < nsegs; ++s)
	{
		const segment &seg = Segments.data()[s];
		for (unsigned n = 0; n < MAX_SIDES_PER_SEGMENT; ++n)
		{
			const side &sd = seg.sides[n];
			const segnum_t c = seg.children[n];
			const bool real_child = IS_CHILD(c);
			// An open passage has no wall to ask about and counts as 0, so the next test skips it:
			// nothing is drawn there that could make a sound. A solid side has no child and is
			// always looked at.
			const auto doorway = real_child && sd.wall_num != wall_none ? wall_is_doorway(sd) : WALL_IS_DOORWAY_result_t{0};
			if (real_child && !(doorway & WID_RENDER_FLAG))
				continue;
			int eclip = -1;
			// The low 14 bits hold the overlay's texture number and the bits above are not part of
			// it, so 0x4005 means texture 5. Number 0 means the side has no overlay.
			const unsigned t2 = static_cast<unsigned>(sd.tmap_num2) & 0x3fff;
			if (t2 && t2 < TmapInfo.size())
				eclip = TmapInfo[t2].eclip_num;
			// The overlay's effect goes first; the base texture is asked when there is no overlay
			// or the overlay is not animated.
			if (eclip == -1 && static_cast<unsigned>(sd.tmap_num) < TmapInfo.size())
				eclip = TmapInfo[static_cast<unsigned>(sd.tmap_num)].eclip_num;
			if (eclip < 0 || static_cast<unsigned>(eclip) >= Effects.size())
				continue;
			const int sound = Effects[static_cast<unsigned>(eclip)].sound_num;
			if (sound == -1)
				continue;
			// The other side of a doorway placed the same sound already.
			if (real_child && c < s && (doorway & (WID_FLY_FLAG | WID_RENDPAST_FLAG)))
			{
				// Segments are walked in rising order, so a neighbour with a lower number has had
				// its turn. The sound is left out only if the side facing this one carries the
				// same overlay, rotation bits included; otherwise both sides may sound.
				const segment &other = Segments.data()[c];
				const unsigned cs = find_connect_side(static_cast<segnum_t>(s), other);
				if (cs < MAX_SIDES_PER_SEGMENT && other.sides[cs].tmap_num2 == sd.tmap_num2)
					continue;
			}
			vms_vector centre;
			compute_center_point_on_side(centre, seg, n);
			// The sound hangs on the segment and side at half volume, and is placed at the middle
			// of the side.
			digi_link_sound_to_pos(sound, static_cast<uint16_t>(s), n, centre, 1, F1_0 / 2);
		}
	}
#if VK_GAME == 2
	Dont_start_sound_objects = 0;
#endif // VK_GAME == 2
}

// The level's start objects become the players' ships.
void place_player_starts()
{
	// Object 0 serves as the console object until verify_console_object points it at the local
	// player's own ship.
	ConsoleObject = &Objects.data()[0];
	const bool coop = (Game_mode & GM_MULTI_COOP) != 0;
	// j counts the starts taken and becomes the player number; k counts all starts met, taken or
	// not.
	unsigned j = 0, k = 0;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type != OBJ_PLAYER && o.type != OBJ_GHOST && o.type != OBJ_COOP)
			continue;
		// A cooperative game takes the first start of whatever kind and then the cooperative ones;
		// other games take all but the cooperative ones. With starts player, player, coop, coop, a
		// cooperative game makes objects 1, 3 and 4 of that row players 0, 1 and 2, and any other
		// game makes the first two players 0 and 1.
		const bool used = coop ? (o.type == OBJ_COOP || k == 0) : o.type != OBJ_COOP;
		++k;
		// A start beyond the size of Player_init is deleted like an unwanted one, so j can index
		// both Player_init and Players.
		if (used && j < Player_init.size())
		{
			o.type = OBJ_PLAYER;
			o.id = static_cast<uint8_t>(j);
			Player_init[j] = {o.pos, o.orient, o.segnum};
			Players[j].objnum = static_cast<uint16_t>(i);
			++j;
		}
		else
			obj_delete(vmobjptridx(static_cast<objnum_t>(i)));
	}
	// Companion robots do not take part in network games, cooperative ones included.
	if (network_game())
		for (unsigned i = 0; i < Objects.get_count(); ++i)
		{
			object &o = Objects.data()[i];
			if (o.type == OBJ_ROBOT && o.id < Robot_info.size() && Robot_info[o.id].companion)
				obj_delete(vmobjptridx(static_cast<objnum_t>(i)));
		}
	// Set last, because InitPlayerPosition and gameseq_remove_unused_players use it as the bound
	// for valid starts.
	NumNetPlayerPositions = j;
}

// Feed the little-endian bytes of a value to the checksum.
struct checksum
{
	// Two running sums: the first adds the bytes, the second adds up the first after each byte,
	// which makes the result depend on the order of the bytes as well as on their values.
	unsigned sum1 = 0, sum2 = 0;
	void byte(uint8_t b)
	{
		// sum1 stays within 0 to 254: at worst 254 + 255 = 509, and one subtraction of 255 brings
		// that back to 254. No division is needed per byte.
		sum1 += b;
		if (sum1 > 254)
			sum1 -= 255;
		sum2 += sum1;
	}
	// Shifting takes the lowest byte first whatever the machine's own byte order, so 0x1234 with n
	// = 2 feeds 0x34 and then 0x12. Higher bytes than n are dropped.
	void bytes(uint32_t v, unsigned n)
	{
		for (unsigned i = 0; i < n; ++i)
			byte(static_cast<uint8_t>(v >> (8 * i)));
	}
	// sum1 becomes the high byte and sum2 modulo 255 the low one. The bytes 1 and 2 give sum1 = 3
	// and sum2 = 1 + 3 = 4, so the result is 4 + 256 * 3 = 772.
	uint16_t result() const { return static_cast<uint16_t>((sum2 % 255) + 256 * sum1); }
};

// The selected weapons kept over a restore.
struct weapon_selection
{
	// keep and put_back go around state_restore_all, which brings back the ship's saved selection.
	// The selection held here is then written over it, so the pilot keeps the weapons in hand.
	// Without a ship to keep from, both stay 0.
	uint8_t primary = 0;
	int8_t secondary = 0;
	void keep()
	{
		if (const object *ship = local_ship())
			primary = ship->ctype.player_info.Primary_weapon, secondary = ship->ctype.player_info.Secondary_weapon;
	}
	void put_back() const
	{
		// The ship is looked up again and not remembered from keep, because the restore in between
		// may have replaced the objects.
		if (object *ship = local_ship())
			ship->ctype.player_info.Primary_weapon = primary, ship->ctype.player_info.Secondary_weapon = secondary;
	}
};

// The screen mode of the menus or the game, and the game's cockpit; no
// screen, no mode.
void screen_for(int kind)
{
	// Lets the level code run without a display: the mode and the cockpit are left alone when
	// there is no screen.
	if (!grd_curscreen)
		return;
	set_screen_mode(kind);
	if (kind == SCREEN_KIND_GAME)
		init_cockpit();
}

void hide_game_window()
{
	// The window is absent before the first level and after the game has been closed, so hiding
	// and showing must accept that and do nothing.
	if (Game_wind)
		vkc::window_set_visible(*Game_wind, 0);
}

void show_game_window()
{
	if (Game_wind)
		vkc::window_set_visible(*Game_wind, 1);
}

void close_game_window()
{
	if (Game_wind)
		vkc::window_close(Game_wind);
}

#if VK_GAME == 2
// Back to the base level after a secret level: restored from its file,
// or the level after it when the file is gone.
void return_to_base_level(secret_restore how, bool save_secret_first)
{
	if (secret_file_exists('b'))
	{
		do_screen_message_fmt("Returning to level %i", Entered_from_level);
		// The secret level must be saved before the base level is restored over it. DoPlayerDead
		// passes false once the reactor is destroyed, so a lost secret level leaves no new save.
		if (save_secret_first)
			state_save_all(secret_save::c, blind_save::no);
		state_restore_all(1, how, secret_file('b'), blind_save::no);
		// The death took its life already.
		set_pos_from_return_segment();
		return;
	}
	do_screen_message(text_of(515));
	// No level follows the last one, so losing its saved state ends the mission.
	if (Entered_from_level == last_level())
	{
		DoEndGame();
		return;
	}
	do_screen_message_fmt("Base level destroyed.\nAdvancing to level %i", Entered_from_level + 1);
	// The new level starts first with what the old ship carried, and the new ship's stock then
	// replaces it.
	StartNewLevel(Entered_from_level + 1);
	init_player_stats_new_ship(Player_num);
}
#endif // VK_GAME == 2

} // namespace

// Prefers the large picture on a screen of at least 640 by 480 and the small one otherwise, but
// takes whichever exists. Null means neither does, and screen_message_over then shows nothing.
const char *stars_background()
{
	const bool hires = grd_curscreen && grd_curscreen->get_screen_width() >= 640 && grd_curscreen->get_screen_height() >= 480;
#if VK_GAME == 2
	const bool skip_hires = GameArg.GfxSkipHiresGFX;
#else
	const bool skip_hires = false;
#endif // VK_GAME == 2
	if (hires && !skip_hires && file_exists("starsb.pcx"))
		return "starsb.pcx";
	if (file_exists("stars.pcx"))
		return "stars.pcx";
	return file_exists("starsb.pcx") ? "starsb.pcx" : nullptr;
}

// Level 1 is the first entry of level_names and level -2 the second of secret_level_names. Null
// stands for no mission, level 0 or a number past either end. The string belongs to
// Current_mission, so it must not be kept after the mission changes.
const char *get_level_file(int level_num)
{
	if (!Current_mission)
		return nullptr;
	if (level_num > 0 && level_num <= Current_mission->last_level)
		return Current_mission->level_names[level_num - 1].data();
	if (level_num < 0 && -level_num <= Current_mission->n_secret_levels)
		return Current_mission->secret_level_names[-level_num - 1].data();
	return nullptr;
}

uint16_t checksum_of_bytes(std::span<const uint8_t> bytes)
{
	checksum c;
	for (const uint8_t b : bytes)
		c.byte(b);
	return c.result();
}

// Runs over the mine field by field instead of over raw memory, so padding and byte order have no
// part in the result. The order and the width of the fields define the value: a change to either
// gives another checksum for the same mine.
uint16_t netmisc_calc_checksum()
{
	checksum c;
	const unsigned nsegs = Segments.get_count();
	for (unsigned s = 0; s < nsegs; ++s)
	{
		const segment &seg = Segments.data()[s];
		for (const side &sd : seg.sides)
		{
			c.bytes(static_cast<uint8_t>(sd.m_type), 1);
			c.bytes(sd.wall_num, 2);
			c.bytes(static_cast<uint16_t>(sd.tmap_num), 2);
			c.bytes(static_cast<uint16_t>(sd.tmap_num2), 2);
			for (const uvl &u : sd.uvls)
			{
				c.bytes(static_cast<uint32_t>(u.u), 4);
				c.bytes(static_cast<uint32_t>(u.v), 4);
				c.bytes(static_cast<uint32_t>(u.l), 4);
			}
			for (const vms_vector &n : sd.normals)
			{
				c.bytes(static_cast<uint32_t>(n.x), 4);
				c.bytes(static_cast<uint32_t>(n.y), 4);
				c.bytes(static_cast<uint32_t>(n.z), 4);
			}
		}
		for (const segnum_t ch : seg.children)
			c.bytes(ch, 2);
		// The low 16 bits of each vertex number are fed, although the number is held in an int.
		for (const int v : seg.verts)
			c.bytes(static_cast<uint32_t>(v), 2);
		// The segment's objects field is part of the sum. The value therefore depends on when it
		// is taken, and LoadLevel takes it before the player starts are placed and surplus objects
		// deleted.
		c.bytes(seg.objects, 2);
	}
	return c.result();
}

// Makes the local player number 0 with object 0, moving the record down from another slot if
// needed. StartNewGame calls this before resetting the statistics, since those go to the record
// and the ship that Player_num selects.
void InitPlayerObject()
{
	if (Player_num != 0)
	{
		Players[0] = Players[Player_num];
		Player_num = 0;
	}
	Players[0].objnum = 0;
	ConsoleObject = &Objects.data()[0];
	object &o = *ConsoleObject;
	o.type = OBJ_PLAYER;
	o.id = 0;
	o.control_type = CT_FLYING;
	o.movement_type = MT_PHYSICS;
}

void verify_console_object()
{
	// Without a valid ship the old pointer stays, so callers still test ConsoleObject for null.
	if (object *ship = local_ship())
		ConsoleObject = ship;
}

// Resets the totals of a whole game and then hands over to init_player_stats_new_ship for the
// ship's equipment.
void init_player_stats_game(unsigned pnum)
{
	player &p = Players[pnum];
	p.lives = 3;
	p.level = 1;
	p.last_score = p.score = 0;
	p.time_level = p.time_total = 0;
	p.hours_level = p.hours_total = 0;
	p.hostages_total = p.hostages_level = 0;
	p.KillGoalCount = 0;
	p.net_killed_total = p.net_kills_total = 0;
	p.num_kills_level = p.num_kills_total = 0;
	p.num_robots_level = p.num_robots_total = 0;
	p.hostages_rescued_total = 0;
	// All flags go here, because the new-ship reset that follows clears only some of them and
	// would let the rest pass into the new game.
	if (p.objnum < Objects.get_count())
		Objects.data()[p.objnum].ctype.player_info.powerup_flags = 0;
	init_player_stats_new_ship(pnum);
	// The secret level state belongs to this machine's game, so resetting another player's record
	// leaves it alone.
	if (pnum == Player_num)
		First_secret_visit = 1;
}

void init_player_stats_level(secret_restore flag)
{
	player &p = Players[Player_num];
	p.level = static_cast<int8_t>(Current_level_num);
	// Remembers the score at the start of the level. compute_level_bonus pays the skill bonus on
	// the difference between the two.
	p.last_score = p.score;
	if (!Network_rejoined)
		p.time_level = 0, p.hours_level = 0;
	// The mine is counted as it stands, so the level has to be loaded first. The counts are also
	// added to the running totals, so a second call for the same level would count its robots and
	// hostages twice.
	unsigned robots = 0, hostages = 0;
	for (const object &o : Objects)
	{
		robots += o.type == OBJ_ROBOT;
		hostages += o.type == OBJ_HOSTAGE;
	}
	p.num_kills_level = 0;
	p.num_robots_level = static_cast<int>(robots);
	p.num_robots_total += p.num_robots_level;
	p.hostages_level = static_cast<uint8_t>(hostages);
	p.hostages_total += p.hostages_level;
	p.hostages_on_board = 0;
	if (object *ship = local_ship())
	{
		player_info &pi = ship->ctype.player_info;
		pi.homing_object_dist = -F1_0;
		pi.killer_objnum = object_none;
		// A plain start tops up the ship and takes its keys; with any other flag the energy,
		// shields, ammunition and powerups stay as they are.
		if (flag == secret_restore::none)
		{
			// Energy, shields and the first secondary weapon are raised to a minimum but never
			// lowered: a ship with 150 energy keeps it, one with 40 gets 100.
			pi.energy = std::max(pi.energy, 100 * F1_0);
			ship->shields = std::max(ship->shields, StartingShields);
			// The minimum shrinks with the difficulty: 7 at difficulty 0 and 3 at difficulty 4.
			pi.secondary_ammo[0] = std::max<uint8_t>(pi.secondary_ammo[0], static_cast<uint8_t>(7 - Difficulty_level));
			pi.powerup_flags &= ~(PLAYER_FLAGS_INVULNERABLE | PLAYER_FLAGS_CLOAKED | PLAYER_FLAGS_MAP_ALL | PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY);
			// Keys were cleared just above for everyone. Players who compete in a network game get
			// all three back, while cooperative ones have to find them.
			if (network_game() && !(Game_mode & GM_MULTI_COOP))
				pi.powerup_flags |= PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY;
		}
		// StartNewLevel sets GameTime64 back to 0, so firing times left from the last level could
		// lie far ahead and hold the guns silent.
		pi.Next_flare_fire_time = pi.Next_laser_fire_time = pi.Next_missile_fire_time = GameTime64;
	}
	Player_dead_state = 0;
	Dead_player_camera = nullptr;
#if VK_GAME == 2
	Controls.state.afterburner = 0;
#endif // VK_GAME == 2
	stop_ship_sounds();
	init_gauges();
	Missile_viewer = nullptr;
}

// Equips a ship from nothing, for a new game or after a death. Any player's ship may be reset, but
// weapon selection, death state and camera are touched only for the local player, as they belong
// to this machine.
void init_player_stats_new_ship(unsigned pnum)
{
	player &p = Players[pnum];
	if (p.objnum < Objects.get_count())
	{
		object &ship = Objects.data()[p.objnum];
		player_info &pi = ship.ctype.player_info;
		ship.shields = StartingShields;
		pi.killer_objnum = object_none;
		pi.energy = 100 * F1_0;
		std::fill(pi.secondary_ammo.begin(), pi.secondary_ammo.end(), 0);
		pi.secondary_ammo[0] = static_cast<uint8_t>(7 - Difficulty_level);
		// A new ship comes with what the network game grants at spawn.
		const unsigned granted = multi_spawn_granted_items();
		pi.vulcan_ammo = map_granted_flags_to_vulcan_ammo(granted);
		pi.laser_level = static_cast<uint8_t>(map_granted_flags_to_laser_level(granted));
#if VK_GAME == 2
		// Old flags are masked out before the granted ones are added below. In the other order the
		// mask could strip a flag that was just granted.
		pi.powerup_flags &= 0xffff822eu;
#else
		pi.powerup_flags &= ~(PLAYER_FLAGS_INVULNERABLE | PLAYER_FLAGS_CLOAKED | PLAYER_FLAGS_QUAD_LASERS);
#endif // VK_GAME == 2
		pi.powerup_flags |= map_granted_flags_to_player_flags(granted);
		// Bit 0 is set whatever the grant says, so a new ship has at least one primary weapon.
		pi.primary_weapon_flags = static_cast<uint16_t>(map_granted_flags_to_primary_weapon_flags(granted) | 1);
		if (pnum == Player_num)
		{
			// The first owned weapon of the pilot's order.
			unsigned weapon = LASER_INDEX;
#if VK_GAME == 2
			const unsigned walk = 11;
#else
			const unsigned walk = 6;
#endif // VK_GAME == 2
			for (unsigned i = 0; i < walk && i < PlayerCfg.PrimaryOrder.size(); ++i)
			{
				const unsigned w = PlayerCfg.PrimaryOrder[i];
#if VK_GAME == 2
				// A number outside 1 to 9, 0 included, ends the walk and leaves the choice at
				// LASER_INDEX. Whatever the pilot's order lists after it is not considered.
				if (w < 1 || w > 9)
					break;
				if (w == SUPER_LASER_INDEX)
				{
					// The super laser is not looked up in the weapon flags but follows from the
					// laser level: above 3 it counts as owned and selects the laser slot;
					// otherwise the walk goes on to the next entry.
					if (pi.laser_level > 3)
					{
						weapon = LASER_INDEX;
						break;
					}
					continue;
				}
#else
				if (w < 1 || w > 4)
					break;
#endif // VK_GAME == 2
				// Each weapon owns the flag bit of its number, so weapon 3 is owned when bit 3 is
				// set.
				if (pi.primary_weapon_flags & (1u << w))
				{
					weapon = w;
					break;
				}
			}
			select_primary_weapon(nullptr, weapon, 0);
#if VK_GAME == 2
			pi.Primary_last_was_super[0] = 0;
			// Weapon k shares its slot with weapon k + 5, so 1 pairs with 6 and 4 with 9. Owning
			// only the super one marks it as last used and not owning it clears the mark; with
			// both owned the old mark stays.
			for (unsigned k = 1; k < 5; ++k)
			{
				const bool super = pi.primary_weapon_flags & (1u << (k + 5));
				const bool normal = pi.primary_weapon_flags & (1u << k);
				if (!super)
					pi.Primary_last_was_super[k] = 0;
				else if (!normal)
					pi.Primary_last_was_super[k] = 1;
			}
#endif // VK_GAME == 2
			select_secondary_weapon(nullptr, 0, 0);
			dead_player_end();
#if VK_GAME == 2
			Afterburner_charge = 0;
			std::fill(pi.Secondary_last_was_super.begin(), pi.Secondary_last_was_super.end(), 0);
			Controls.state.afterburner = 0;
#endif // VK_GAME == 2
			Player_dead_state = 0;
			Player_eggs_dropped = 0;
			Dead_player_camera = nullptr;
			Global_laser_firing_count = 0;
			Missile_viewer = nullptr;
#if VK_GAME == 2
			init_ai_for_ship();
#endif // VK_GAME == 2
		}
		pi.homing_object_dist = -F1_0;
	}
	p.hostages_on_board = 0;
	if (pnum == Player_num)
		stop_ship_sounds();
}

void update_player_stats()
{
	// Each call adds one frame to both clocks, so it belongs exactly once in a frame.
	player &p = Players[Player_num];
	add_time(p.time_level, p.hours_level);
	add_time(p.time_total, p.hours_total);
}

void create_player_appearance_effect(const object &obj)
{
	vms_vector pos = obj.pos;
	// Seen from the ship itself, an effect at its centre would surround the eye. It is moved
	// forward along the ship's facing by nine tenths of its size; other ships get it at their
	// centre.
	if (&obj == Viewer)
		vm_vec_scale_add2(pos, obj.orient.fvec, fixmul(obj.size, flash_dist));
	const auto effect = object_create_explosion(obj.segnum, pos, obj.size, VCLIP_PLAYER_APPEARANCE);
	if (effect == object_none)
		return;
	// The creation call takes no orientation, so the effect is turned to match the ship
	// afterwards.
	Objects.data()[effect.get_unchecked_index()].orient = obj.orient;
	if (Vclip[VCLIP_PLAYER_APPEARANCE].sound_num >= 0)
		digi_link_sound_to_object(Vclip[VCLIP_PLAYER_APPEARANCE].sound_num, effect, 0, F1_0);
}

// Sets the shields a robot starts a level with, overwriting whatever it has. It must not run on a
// restored level, where it would undo the damage already done.
void copy_defaults_to_robot(object &robot)
{
	if (robot.id >= Robot_info.size())
		return;
	const robot_info &ri = Robot_info[robot.id];
	robot.shields = ri.strength;
#if VK_GAME == 2
	if (ri.thief || ri.companion)
	{
		// Strength grows by an eighth per level: level 1 gives 8/8, level 9 gives 16/8, and secret
		// level -3 counts as 3 for 10/8. The product is formed in 64 bits because it may exceed a
		// fix before the division.
		robot.shields = static_cast<vkc::fix>(static_cast<int64_t>(ri.strength) * (std::abs(Current_level_num) + 7) / 8);
		// The guide robot is nearly indestructible at the easy levels;
		// what does not fit in a fix is the most that does.
		if (ri.companion && Difficulty_level < 3)
		{
			constexpr int64_t base = int64_t{20000} * F1_0;
			// 20000 shields fit in a fix, but 40000 and 60000 do not, as a fix ends just below
			// 32768. Difficulties 1 and 2 therefore both end at the largest fix.
			const int64_t s = Difficulty_level == 0 ? base : Difficulty_level == 1 ? 3 * base
			                                                                       : 2 * base;
			robot.shields = static_cast<vkc::fix>(std::min<int64_t>(s, std::numeric_limits<vkc::fix>::max()));
		}
	}
	else if (ri.boss_flag)
	{
		// A boss has its full strength at difficulty 4, since 8 * (strength / 8) is the strength
		// again, and 5/8 of it at difficulty 1. Dividing first keeps the product from overflowing.
		// Difficulty 0 gives half, which the next step halves to a quarter.
		robot.shields = (Difficulty_level + 4) * (ri.strength / 8);
		if (Difficulty_level == 0)
			robot.shields /= 2;
	}
#endif // VK_GAME == 2
}

void copy_defaults_to_robot_all()
{
	for (object &o : Objects)
		if (o.type == OBJ_ROBOT)
			copy_defaults_to_robot(o);
}

void bash_to_shield(object &obj)
{
	set_powerup_id(obj, POW_SHIELD_BOOST);
}

void gameseq_remove_unused_players()
{
	// In a network game an empty place becomes a ghost, so its object remains for a player who
	// joins later. Otherwise the spare ships are deleted.
	if (network_game())
	{
		for (unsigned i = 0; i < NumNetPlayerPositions && i < MAX_PLAYERS; ++i)
			if (i >= N_players || Players[i].connected == CONN_STATE_DISCONNECTED)
				multi_make_player_ghost(i);
		return;
	}
	// Starts at 1 because player 0 is the pilot outside network games. The type test guards
	// against an object number that no longer names a ship.
	for (unsigned i = 1; i < NumNetPlayerPositions; ++i)
		if (Players[i].objnum < Objects.get_count() && Objects.data()[Players[i].objnum].type == OBJ_PLAYER)
			obj_delete(vmobjptridx(Players[i].objnum));
}

namespace
{

void screen_message_over(const char *msg, const char *background)
{
	// A network game does not stop for a message, as the other players carry on meanwhile.
	if (network_game())
		return;
	con_printf(CON_DEBUG, "Screen message: %s", msg);
	// Without a game on the screen or a picture to show it over nothing
	// shows.
	if (!game_on_screen() || !background)
		return;
	newmenu_item item{};
	nm_set_item_menu(item, text_of(34));
	newmenu_do2(nullptr, msg, 1, &item, nullptr, nullptr, 0, background);
}

} // namespace

void do_screen_message(const char *msg)
{
	screen_message_over(msg, game_on_screen() ? stars_background() : nullptr);
}

void do_screen_message_fmt(const char *fmt, ...)
{
	// Longer text is cut at 1023 characters and still ends in a null.
	std::array<char, 1024> msg;
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(msg.data(), msg.size(), fmt, ap);
	va_end(ap);
	do_screen_message(msg.data());
}

void load_level_robots(int level_num)
{
#if VK_GAME == 2
	// Robot replacements alter the shared robot data, so those of the last level must be undone
	// before new ones go in. The models are freed and the mission's own data is loaded again.
	if (Robot_replacements_loaded)
	{
		free_polygon_models();
		load_mission_ham();
		Robot_replacements_loaded = 0;
	}
	if (const char *file = get_level_file(level_num))
	{
		d_fname name{};
		// The length includes the closing null. A file name too long for a d_fname loads no
		// replacements.
		if (name.copy_if(file, std::strlen(file) + 1))
			load_robot_replacements(name);
	}
#else
	(void)level_num;
#endif // VK_GAME == 2
}

// Replaces the mine and everything that depends on it, then puts the pilot's record and ship back.
// It does not reset statistics or start play; StartNewLevelSub and StartNewLevelSecret do that
// around it.
void LoadLevel(int level_num, int page_in_textures)
{
	// The ship and the player's record live on across the new mine.
	const player saved_player = Players[Player_num];
	// Values are copied out now because loading overwrites the objects this pointer leads to.
	// Without an old ship, full starting shields and a blank player_info stand in.
	const object *const old_ship = local_ship();
	const vkc::fix saved_shields = old_ship ? old_ship->shields : StartingShields;
	const player_info saved_info = old_ship ? old_ship->ctype.player_info : player_info{};
	if (grd_curscreen)
	{
		gr_set_default_canvas();
		gr_clear_canvas(gr_find_closest_color(0, 0, 0));
	}
	const char *const file = get_level_file(level_num);
	con_printf(CON_DEBUG, "Loading level %d from <%s>", level_num, file ? file : "");
	// A level number without a file takes the same path as a file that fails to load, and both end
	// in Error.
	const int r = file ? load_level(file) : LEVEL_NOT_OPENED;
	if (r)
		Error(src, __LINE__, __func__, "Couldn't load level file <%s>, error = %d", file ? file : "", r);
	// Set once the file is loaded and before the steps below, since the song is chosen by this
	// number.
	Current_level_num = level_num;
#if VK_GAME == 2
	load_palette(Current_level_palette.data(), 1, 1);
#endif // VK_GAME == 2
       // The message shows for a second; without a screen there is nothing
       // to show.
	if (grd_curscreen)
	{
		show_boxed_message(text_of(text_number(445)), 0);
		timer_delay_ms(1000);
	}
	load_endlevel_data(level_num);
#if VK_GAME == 2
	if (is_vn1_mission())
		load_vn1_bitmap_replacements();
	else
		load_bitmap_replacements(file);
#else
	load_bitmap_replacements(file);
#endif // VK_GAME == 2
	load_level_robots(level_num);
	if (page_in_textures)
		piggy_load_level_data();
	// Taken before place_player_starts changes the objects, so that it describes the mine as
	// loaded.
	my_segments_checksum = netmisc_calc_checksum();
	// The record goes back before place_player_starts, which writes the new object number into it.
	// The other way round, the ship's number from the last mine would return.
	Players[Player_num] = saved_player;
	link_surface_sounds();
	songs_play_level_song(Current_level_num, 0);
	gr_palette_load(gr_palette);
	place_player_starts();
	// The new level's objects have one number on every machine.
	reset_network_objects();
	// local_ship now finds the ship in the new mine, and the shields and equipment carried over
	// are written into it.
	if (object *ship = local_ship())
	{
		ship->shields = saved_shields;
		ship->ctype.player_info = saved_info;
	}
}

void InitPlayerPosition(int random_flag)
{
	reset_cruise();
	unsigned start = Player_num;
	// The ship stays at the start place_player_starts gave it. Cooperative players fall through
	// and go to the start with their own player number.
	if (network_game() && !(Game_mode & GM_MULTI_COOP))
	{
		// Respawns in network games choose among the starts; the ship of
		// a network game's level start stays where the level put it.
		(void)random_flag;
		reset_player_object();
		return;
	}
	object *const ship = local_ship();
	// A player number without a start in this level keeps the ship where it is.
	if (!ship || start >= NumNetPlayerPositions)
		return;
	const player_init_position &p = Player_init[start];
	ship->pos = p.pos;
	ship->orient = p.orient;
	// The position alone does not move the object between segments; relinking enters it in the
	// list of the segment it now occupies.
	obj_relink(Players[Player_num].objnum, p.segnum);
	reset_player_object();
	con_printf(CON_DEBUG, "Ship at start %u of level %d, segment %hu, %d lives", start, Current_level_num, static_cast<unsigned short>(p.segnum), Players[Player_num].lives);
}

// Puts the ship into play, both at the start of a level and after a death in one that goes on. It
// leaves shields and weapons alone; those are set by its callers.
void StartLevel(int random_flag)
{
	InitPlayerPosition(random_flag);
	verify_console_object();
	if (ConsoleObject)
	{
		ConsoleObject->control_type = CT_FLYING;
		ConsoleObject->movement_type = MT_PHYSICS;
	}
	Do_appearance_effect = 1;
	// In a network game the others are told of the ship and the mine is left as it is, since they
	// are still playing in it. Alone, the leftovers of the last life are cleared away.
	if (network_game())
	{
		if (Game_mode & GM_MULTI_COOP)
			multi_send_score();
		multi_send_reappear();
		multi_do_protocol_frame(1, 1);
	}
	else
	{
		disable_matcens();
		clear_transient_objects(0);
		clear_stuck_objects();
	}
	ai_reset_all_paths();
	ai_init_boss_for_ship();
	reset_rear_view();
	// A charge building up when the last ship was lost must not fire from the new one.
	Auto_fire_fusion_cannon_time = 0;
	Fusion_charge = 0;
}

void StartNewLevelSub(int level_num, int page_in_textures, secret_restore flag)
{
	if (!network_game())
		last_drawn_cockpit = -1;
#if VK_GAME == 2
	BigWindowSwitch = 0;
#endif // VK_GAME == 2
	// A paused recording resumes before the test below, so the change of level gets into the demo.
	if (Newdemo_state == ND_STATE_PAUSED)
		Newdemo_state = ND_STATE_RECORDING;
	if (Newdemo_state == ND_STATE_RECORDING)
	{
		newdemo_set_new_level(level_num);
		newdemo_record_start_frame(FrameTime);
	}
	LoadLevel(level_num, page_in_textures);
	// The old viewer pointed into the last mine; it has to be set again before anything is drawn.
	Viewer = ConsoleObject;
	// Every machine of a network game starts the level together, its
	// objects prepared by the game's settings; a start the game abandoned
	// ends here, back at the menus.
	if (network_game())
	{
		multi_prep_level_objects();
		if (multi_level_sync())
		{
			// Nothing below has run at this point: the level is loaded but its statistics, robots
			// and game window are not set up.
			songs_play_song(SONG_TITLE, 1);
			return;
		}
	}
	HUD_clear_messages();
	automap_clear_visited();
	// Counts the robots and hostages of the mine just loaded, and reads Network_rejoined, which is
	// cleared further down.
	init_player_stats_level(flag);
#if VK_GAME == 2
	load_palette(Current_level_palette.data(), 0, 1);
#endif // VK_GAME == 2
	gr_palette_load(gr_palette);
	if (network_game())
		multi_prep_level_player();
	gameseq_remove_unused_players();
	Game_suspended = 0;
	Control_center_destroyed = 0;
	screen_for(SCREEN_KIND_GAME);
	init_robots_for_level();
	init_ai_objects();
	init_morphs();
	init_all_matcens();
	reset_palette_add();
#if VK_GAME == 2
	init_smega_detonates();
	init_thief_for_level();
#endif // VK_GAME == 2
	init_stuck_objects();
	init_exploding_walls();
#if VK_GAME == 2
	// Flags have no use outside network games, so each becomes a shield boost where it lies.
	if (!network_game())
		for (object &o : Objects)
			if (o.type == OBJ_POWERUP && (o.id == POW_FLAG_BLUE || o.id == POW_FLAG_RED))
				bash_to_shield(o);
#endif // VK_GAME == 2
	// Progress is recorded only for a pilot playing alone without cheats. A secret level has a
	// negative number and is passed on as 0.
	if (!network_game() && !cheats_enabled())
		set_highest_level(static_cast<unsigned>(std::max(Current_level_num, 0)));
	else
		read_player_file();
	reset_special_effects();
	ogl_cache_level_textures();
	if (Network_rejoined == 1)
	{
		Network_rejoined = 0;
		StartLevel(1);
	}
	else
		StartLevel(0);
	copy_defaults_to_robot_all();
	init_controlcen_for_level();
	if (!network_game() || Newdemo_state == ND_STATE_PLAYBACK)
		full_palette_save();
	// The first level starts the game loop here. On later levels the window exists already and
	// control goes back to the loop that is running.
	if (!Game_wind)
		game();
}

void ShowLevelIntro(int level_num)
{
	// Without a screen there is nothing to show.
	if (network_game() || !grd_curscreen)
		return;
	// The movie and the briefing may load palettes of their own, so the current one is kept and
	// put back at the end.
	const palette_array_t saved = gr_palette;
#if VK_GAME == 2
	if (builtin_mission())
		for (const auto &m : intro_movie)
			if (m.level == level_num)
			{
				Screen_mode = -1;
				PlayMovie(nullptr, m.movie, 1);
				break;
			}
#endif // VK_GAME == 2
	if (Current_mission)
		do_briefing_screens(Current_mission->briefing_text_filename.data(), level_num);
	gr_palette = saved;
}

void StartNewLevel(int level_num)
{
	if (!level_exists(level_num))
		return;
	hide_menus();
	// Cleared before the level is set up, because init_player_stats_level copies this time into
	// the ship's firing times.
	GameTime64 = 0;
	ThisLevelTime = 0;
#if VK_GAME == 2
	// A level in this table has a secret level behind it. On arrival there the next secret visit
	// counts as the first, so the saved state of an earlier secret level is not restored in its
	// place.
	if (level_num > 0 && Current_mission)
		for (int i = 0; i < Current_mission->n_secret_levels; ++i)
			if (Current_mission->secret_level_table[static_cast<unsigned>(i)] == level_num)
				First_secret_visit = 1;
#endif // VK_GAME == 2
	ShowLevelIntro(level_num);
	StartNewLevelSub(level_num, 1, secret_restore::none);
}

void StartNewGame(int start_level)
{
	// A level the mission does not hold starts nothing.
	if (!level_exists(start_level))
		return;
	// Drops any network mode first, since the calls below branch on network_game().
	Game_mode = 0;
	Next_level_num = 0;
	InitPlayerObject();
	init_player_stats_game(Player_num);
	N_players = 1;
#if VK_GAME == 2
	// A game may start on a secret level. init_player_stats_game has set First_secret_visit by
	// now, so that level is built afresh and not looked for in a save.
	if (start_level < 0)
		StartNewLevelSecret(start_level, 0);
	else
#endif // VK_GAME == 2
		StartNewLevel(start_level);
	Players[Player_num].starting_level = static_cast<int8_t>(start_level);
	game_disable_cheats();
#if VK_GAME == 2
	init_seismic_disturbances();
#endif // VK_GAME == 2
}

// Works from its input alone and changes nothing, so the caller adds the total to the score. With
// cheats on, every part stays 0.
level_bonus compute_level_bonus(const level_bonus_input &in)
{
	level_bonus b{};
	if (in.cheats)
		return b;
	const int d = in.difficulty;
#if VK_GAME == 2
	// A secret level counts as a multiple of the normal levels per secret level. With 24 normal
	// and 6 secret levels, level -2 counts as 24 / 6 * 2 = 8. The division comes first and drops
	// its remainder.
	int factor = in.level;
	// Secret levels count as the normal levels around them; a mission
	// without secret levels cannot have sent the player to one.
	if (in.level < 0)
		factor = in.n_secret_levels > 0 ? in.last_level / in.n_secret_levels * -in.level : 0;
	// Below difficulty 2 there is no skill bonus. The division by 100 and the multiplication round
	// down to whole hundreds: 1250 points at difficulty 2 give 2500 / 4 = 625, so 600.
	if (d >= 2)
		b.skill = d * (in.score - in.last_score) / 4 / 100 * 100;
	// The shift keeps the whole units of the shields. With 87 shields on level 3 this is 87 * 5 *
	// 3 = 1305, which the next line rounds down to 1300.
	b.shield = (in.shields >> 16) * 5 * factor;
	b.shield -= b.shield % 50;
	b.energy = (in.energy >> 16) * 2 * factor;
	b.energy -= b.energy % 50;
#else
	// The same rounding to hundreds with another scale: 1250 points at difficulty 3 give 2 * 1250
	// / 2 = 1250, so 1200.
	if (d >= 2)
		b.skill = (d - 1) * (in.score - in.last_score) / 2 / 100 * 100;
	b.shield = (in.shields >> 16) * 10 * (d + 1);
	b.energy = (in.energy >> 16) * 5 * (d + 1);
#endif // VK_GAME == 2
	b.hostage = in.hostages_on_board * 500 * (d + 1);
	// A level without hostages passes this test too, but the bonus is then 0 and the score screen
	// leaves its line blank.
	if (in.hostages_on_board == in.hostages_level)
		b.all_hostages = in.hostages_on_board * 1000 * (d + 1);
	// Spare lives pay out once, on the last level of a game played alone: 3 lives are worth 30000.
	if (!in.network && in.lives && in.level == in.last_level)
		b.ship = in.lives * 10000;
	return b;
}

// Entry i of the table is the normal level that leads to secret level -(i + 1), and the entries
// must rise. With 4, 8 and 12, level 8 leads to -2, level 6 to -1, level 15 to -3, and level 2
// gives 0 for no secret level.
int secret_level_target(std::span<const uint8_t> table, int last_secret_level, int current_level)
{
	// last_secret_level is negative or 0, so its negation is the number of secret levels. The
	// clamp keeps the walk inside the table, and an empty table gives 0.
	const unsigned n = static_cast<unsigned>(std::clamp(-last_secret_level, 0, static_cast<int>(table.size())));
	for (unsigned i = 0; i < n; ++i)
	{
		if (table[i] == current_level)
			return -static_cast<int>(i + 1);
		if (table[i] > current_level)
			// The secret level of the group before; none before the first.
			return i ? -static_cast<int>(i) : 0;
	}
	// The last secret level the table holds.
	return -static_cast<int>(n);
}

// With a table of 10 and 20, the secret exit of level 10 leads to -1, and secret level -2 leads on
// to 21. A secret exit on a level the table does not name acts as the normal one, so level 5 goes
// to 6.
int vn1_next_level(std::span<const uint8_t> table, int current_level, bool secret_exit)
{
	if (current_level < 0)
	{
		// A secret level, by either exit: the level after the one it is
		// entered from (a secret level the table does not place leads to
		// the first level).
		const std::size_t i = static_cast<std::size_t>(-current_level - 1);
		return i < table.size() ? table[i] + 1 : 1;
	}
	if (secret_exit)
		for (std::size_t i = 0; i < table.size(); ++i)
			if (table[i] == current_level)
				return -static_cast<int>(i + 1);
	return current_level + 1;
}

void DoEndLevelScoreGlitz(int network)
{
	const player &p = Players[Player_num];
	const object *const ship = local_ship();
	level_bonus_input in{};
	in.level = p.level;
	in.last_level = last_level();
	in.n_secret_levels = Current_mission ? Current_mission->n_secret_levels : 0;
	in.difficulty = Difficulty_level;
	in.score = p.score;
	in.last_score = p.last_score;
	in.shields = ship ? ship->shields : 0;
	in.energy = ship ? ship->ctype.player_info.energy : 0;
	in.hostages_on_board = p.hostages_on_board;
	in.hostages_level = p.hostages_level;
	in.lives = p.lives;
	in.cheats = cheats_enabled();
	in.network = network_game();
	const level_bonus b = compute_level_bonus(in);
#if VK_GAME == 1
	gr_palette_load(gr_palette);
#endif // VK_GAME == 1
	// The bonus is added even when no screen can show it, and before the lines are written, so the
	// last line shows the new score. Each call adds it again, so a finished level may come here
	// only once.
	add_bonus_points_to_score(b.total());

	// Lines of at most 30 characters.
	std::array<std::array<char, 31>, 8> lines{};
	unsigned n = 0;
	std::snprintf(lines[n++].data(), lines[0].size(), "%s%i", text_of(text_number(447)), b.shield);
	std::snprintf(lines[n++].data(), lines[0].size(), "%s%i", text_of(text_number(448)), b.energy);
	std::snprintf(lines[n++].data(), lines[0].size(), "%s%i", text_of(text_number(449)), b.hostage);
	std::snprintf(lines[n++].data(), lines[0].size(), "%s%i", text_of(text_number(450)), b.skill);
	if (b.all_hostages)
		std::snprintf(lines[n].data(), lines[0].size(), "%s%i\n", text_of(text_number(446)), b.all_hostages);
	// The line is counted even when it is empty, which leaves a gap above the total. The ship line
	// below is counted only when used, so at most 8 lines fill the arrays.
	++n;
	if (b.ship)
		std::snprintf(lines[n++].data(), lines[0].size(), "%s%i\n", text_of(text_number(516)), b.ship);
	std::snprintf(lines[n++].data(), lines[0].size(), "%s%i\n", text_of(text_number(451)), b.total());
	std::snprintf(lines[n++].data(), lines[0].size(), "%s%i", text_of(text_number(452)), Players[Player_num].score);
	std::array<newmenu_item, 8> items{};
	// The items take pointers into lines, so that array has to last until the menu has closed.
	for (unsigned i = 0; i < n; ++i)
		nm_set_item_text(items[i], lines[i].data());
	std::array<char, 128> title;
	std::snprintf(title.data(), title.size(), "%s%s %d %s\n%s %s", b.ship ? "\n\n\n" : "\n", text_of(Current_level_num < 0 ? text_number(453) : text_number(397)), std::abs(Current_level_num), text_of(text_number(454)), Current_level_name.data(), text_of(text_number(455)));
	con_printf(CON_DEBUG, "Score screen: bonus %d, score %d", b.total(), Players[Player_num].score);
	if (game_on_screen())
		newmenu_do2(nullptr, title.data(), n, items.data(), network && network_game() ? get_multi_endlevel_poll1() : nullptr, nullptr, 0, stars_background());
}

void DoEndGame()
{
	if (Newdemo_state == ND_STATE_RECORDING || Newdemo_state == ND_STATE_PAUSED)
		newdemo_stop_recording();
	screen_for(SCREEN_KIND_MENU);
	if (grd_curscreen)
		gr_set_default_canvas();
	vkc::key_flush();
	con_printf(CON_DEBUG, "End of the mission after level %d", Current_level_num);
	// Held in a variable so that the ending and the high scores below go by the same answer.
	const bool on_screen = game_on_screen();
	if (Current_mission && !network_game() && on_screen)
	{
		bool played = false;
#if VK_GAME == 2
		if (builtin_mission())
			played = PlayMovie("end.tex", "end", 1) == MOVIE_PLAYED_FULL;
#endif // VK_GAME == 2
		// The text ending stands in whenever the movie did not run in full, and is the usual
		// ending for other missions.
		if (!played)
			do_end_briefing_screens(Current_mission->ending_text_filename.data());
		if (!builtin_mission())
		{
			std::array<char, 13> credits;
			std::snprintf(credits.data(), credits.size(), "%s.ctb", Current_mission->file_name());
			credits_show(credits.data());
		}
	}
	vkc::key_flush();
	if (network_game())
		multi_endlevel_score();
	else
		DoEndLevelScoreGlitz(0);
	// High scores are for the built-in mission, played alone or cooperatively. This comes after
	// the score screen so that the final bonus is in the score.
	if (builtin_mission() && (!network_game() || (Game_mode & GM_MULTI_COOP)) && on_screen)
	{
		if (grd_curscreen)
		{
			gr_set_default_canvas();
			gr_clear_canvas(gr_find_closest_color(0, 0, 0));
		}
#if VK_GAME == 2
		load_palette(DEFAULT_PALETTE, 0, 1);
#endif // VK_GAME == 2
		scores_maybe_add_player(0);
	}
	close_game_window();
}

void AdvanceLevel(int secret_flag)
{
	const bool at_last = Current_level_num == last_level();
	// On the last level the score screen is left to DoEndGame. Showing it here as well would add
	// the bonus twice.
	if (!at_last)
	{
		if (!network_game())
			DoEndLevelScoreGlitz(0);
		else if (!multi_endlevel_score())
		{
			close_game_window();
			return;
		}
	}
	Control_center_destroyed = 0;
	// The call gets the address of secret_flag and may change it, so the flag must not be used for
	// the next level before this point. A nonzero result means no next level is started here.
	if (network_game() && multi_endlevel(&secret_flag))
	{
		if (at_last)
			close_game_window();
		return;
	}
#if VK_GAME == 1
	// Game 1 chooses the next level itself.
	if (at_last)
	{
		DoEndGame();
		return;
	}
	const std::span<const uint8_t> table = Current_mission ? std::span<const uint8_t>(Current_mission->secret_level_table.get(), Current_mission->n_secret_levels) : std::span<const uint8_t>();
	Next_level_num = vn1_next_level(table, Current_level_num, secret_flag != 0);
	StartNewLevel(Next_level_num);
#else
	(void)secret_flag;
	if (at_last)
	{
		DoEndGame();
		return;
	}
	// A secret level of this kind of mission was entered by StartNewLevel with no return to a
	// saved base, so play goes on with the level after the base: from 10 by way of a secret level
	// to 11.
	const int next = Current_level_num < 0 && is_vn1_mission() ? Entered_from_level + 1 : Current_level_num + 1;
	Next_level_num = next;
	StartNewLevel(Next_level_num);
#endif // VK_GAME == 1
}

void PlayerFinishedLevel(int secret_flag)
{
	hide_game_window();
	player &p = Players[Player_num];
	// Added before AdvanceLevel, because the set-up of the next level puts hostages_on_board back
	// to 0.
	p.hostages_rescued_total += p.hostages_on_board;
	// The others see that this player has left the level.
	if (network_game())
		p.connected = CONN_STATE_WAITING;
	last_drawn_cockpit = -1;
#if VK_GAME == 1
	if (secret_flag && !network_game())
	{
		const bool hires = grd_curscreen && grd_curscreen->get_screen_width() >= 640 && grd_curscreen->get_screen_height() >= 480;
		const char *const background = hires && file_exists("menuh.pcx") ? "menuh.pcx" : "menu.pcx";
		screen_message_over(text_of(text_number(547)), file_exists(background) ? background : nullptr);
	}
#endif // VK_GAME == 1
	AdvanceLevel(secret_flag);
	// Does nothing when AdvanceLevel has closed the game window at the end of the mission.
	show_game_window();
	reset_time();
}

void DoPlayerDead()
{
	hide_game_window();
	reset_palette_add();
	gr_palette_load(gr_palette);
	dead_player_end();
	player &p = Players[Player_num];
	if (!network_game())
	{
		// One life per death: the sequence ends once.
		if (p.lives)
			--p.lives;
		con_printf(CON_DEBUG, "Ship lost on level %d, %d left", Current_level_num, p.lives);
		// With the last life gone the window is closed and left so; none of the restart steps
		// below may run.
		if (p.lives == 0)
		{
			con_printf(CON_DEBUG, "Game over on level %d", Current_level_num);
			if (builtin_mission() && game_on_screen())
				scores_maybe_add_player(0);
			close_game_window();
			return;
		}
	}
	else
		multi_do_death();
	// With the reactor intact the same level goes on with a new ship, or the base level if the
	// ship was lost in a secret one. With the reactor destroyed the level is over and play moves
	// forward.
	if (!Control_center_destroyed)
	{
#if VK_GAME == 2
		if (Current_level_num < 0)
			return_to_base_level(secret_restore::died, true);
		else
#endif // VK_GAME == 2
		{
			// The equipment is reset before StartLevel puts the ship back into the mine.
			init_player_stats_new_ship(Player_num);
			StartLevel(1);
		}
	}
	else
	{
		// Hostages, shields and energy are emptied before the level is scored, so a pilot who died
		// in the mine earns no bonus for them.
		p.hostages_on_board = 0;
		if (network_game())
			p.connected = CONN_STATE_DIED_IN_MINE;
		if (object *ship = local_ship())
		{
			ship->shields = 0;
			ship->ctype.player_info.energy = 0;
		}
		do_screen_message(text_of(text_number(515)));
#if VK_GAME == 2
		if (Current_level_num < 0)
			return_to_base_level(secret_restore::died, false);
		else
#endif // VK_GAME == 2
		{
			AdvanceLevel(0);
			// The new ship comes after AdvanceLevel, which still has to score the emptied one and
			// carries its equipment into the next level.
			init_player_stats_new_ship(Player_num);
			last_drawn_cockpit = -1;
		}
	}
	digi_sync_sounds();
	show_game_window();
	reset_time();
}

#if VK_GAME == 2
void EnterSecretLevel()
{
	hide_game_window();
	digi_play_sample(SOUND_SECRET_EXIT, F1_0);
	// Recorded while Current_level_num still names the base level; the load of the secret level
	// changes it.
	Entered_from_level = Current_level_num;
	// A base level whose reactor is destroyed is scored now. This precedes the save, so the bonus
	// is in the score that comes back with the base level.
	if (Control_center_destroyed)
		DoEndLevelScoreGlitz(0);
	if (Newdemo_state != ND_STATE_PLAYBACK)
		state_save_all(secret_save::b, blind_save::no);
	const int target = Current_mission ? secret_level_target({Current_mission->secret_level_table.get(), Current_mission->n_secret_levels}, Current_mission->last_secret_level, Current_level_num) : 0;
	// A secret exit before the first group leads nowhere: the level
	// goes on.
	if (!target || !level_exists(target))
	{
		show_game_window();
		reset_time();
		return;
	}
	Next_level_num = target;
	// Here the secret level is played as an ordinary one through StartNewLevel, without the saved
	// secret state that StartNewLevelSecret uses.
	if (is_vn1_mission())
	{
		screen_for(SCREEN_KIND_MENU);
		do_screen_message("Alternate Exit Found!\n\nProceeding to Secret Level!");
		StartNewLevel(Next_level_num);
	}
	else
		StartNewLevelSecret(Next_level_num, 1);
	show_game_window();
	reset_time();
}

void ExitSecretLevel()
{
	if (Newdemo_state == ND_STATE_PLAYBACK)
		return;
	hide_game_window();
	// A secret level with its reactor destroyed is not saved. p_secret_level_destroyed goes by
	// whether that file exists.
	if (!Control_center_destroyed)
		state_save_all(secret_save::c, blind_save::no);
	if (secret_file_exists('b'))
	{
		do_screen_message_fmt("Returning to level %i", Entered_from_level);
		// The restored base level holds the selection made before the secret level was entered;
		// the current one replaces it.
		weapon_selection w;
		w.keep();
		state_restore_all(1, secret_restore::survived, secret_file('b'), blind_save::no);
		w.put_back();
	}
	else if (Entered_from_level == last_level())
		DoEndGame();
	else
	{
		do_screen_message_fmt("Base level destroyed.\nAdvancing to level %i", Entered_from_level + 1);
		StartNewLevel(Entered_from_level + 1);
	}
	show_game_window();
	reset_time();
}

// The counterpart of StartLevel for secret levels. It leaves the matcens, the stuck objects and
// the boss alone, so a restored level keeps them as they were saved.
void StartSecretLevel()
{
	InitPlayerPosition(0);
	verify_console_object();
	if (ConsoleObject)
	{
		ConsoleObject->control_type = CT_FLYING;
		ConsoleObject->movement_type = MT_PHYSICS;
	}
	clear_transient_objects(0);
	Do_appearance_effect = 1;
	ai_reset_all_paths();
	reset_rear_view();
	Auto_fire_fusion_cannon_time = 0;
	Fusion_charge = 0;
}

void StartNewLevelSecret(int level_num, int page_in_textures)
{
	ThisLevelTime = 0;
	last_drawn_cockpit = -1;
	if (Newdemo_state == ND_STATE_PAUSED)
		Newdemo_state = ND_STATE_RECORDING;
	// True on a return to a secret level whose saved state is still there. It is settled before
	// the level loads and used again after it.
	const bool restore = !First_secret_visit && secret_file_exists('c');
	if (Newdemo_state == ND_STATE_RECORDING)
	{
		newdemo_set_new_level(level_num);
		newdemo_record_start_frame(FrameTime);
	}
	else if (Newdemo_state != ND_STATE_PLAYBACK)
	{
		screen_for(SCREEN_KIND_MENU);
		if (First_secret_visit || restore)
			do_screen_message(text_of(567));
		else
		{
			// The saved secret level went missing since the trigger
			// looked: go on with the level after the base level.
			do_screen_message_fmt("Secret level already destroyed.\nAdvancing to level %i.", Current_level_num + 1);
			// LoadLevel has not run yet, so Current_level_num is still the base level and the next
			// one is counted from there.
			StartNewLevel(Current_level_num + 1);
			return;
		}
	}
	// The level file is loaded on a return as well; the saved state is then restored over it.
	LoadLevel(level_num, page_in_textures);
	HUD_clear_messages();
	automap_clear_visited();
	Viewer = ConsoleObject;
	gameseq_remove_unused_players();
	Game_suspended = 0;
	Control_center_destroyed = 0;
	if (grd_curscreen)
		init_cockpit();
	reset_palette_add();
	// Demo playback takes this path on later visits too, so it does not depend on a saved file.
	if (First_secret_visit || Newdemo_state == ND_STATE_PLAYBACK)
	{
		init_robots_for_level();
		init_ai_objects();
		init_smega_detonates();
		init_morphs();
		init_all_matcens();
	}
	else if (restore)
	{
		weapon_selection w;
		w.keep();
		state_restore_all(1, secret_restore::survived, secret_file('c'), blind_save::no);
		w.put_back();
	}
	reset_special_effects();
	ogl_cache_level_textures();
	// Runs after the restore, so a returning ship enters at the level's start and not where it
	// left.
	StartSecretLevel();
	// On a return the robots keep the shields that were saved, so damage from the last visit
	// lasts.
	if (First_secret_visit)
		copy_defaults_to_robot_all();
	init_controlcen_for_level();
	// Cleared only now, since the steps above still tell a first visit from a return by it.
	First_secret_visit = 0;
	if (!Game_wind)
		game();
}

bool p_secret_level_destroyed()
{
	// No save file before the first visit is normal, so the missing file counts only after one.
	return !First_secret_visit && !secret_file_exists('c');
}

void do_cloak_invul_secret_stuff(vkc::fix64 old_gametime)
{
	object *const ship = local_ship();
	if (!ship)
		return;
	player_info &pi = ship->ctype.player_info;
	// Moves the start time so that the time already used stays the same on the new clock. Started
	// at 480 and read at 500, the effect has run for 20; with the clock now at 100 the start
	// becomes 80.
	if (pi.powerup_flags & PLAYER_FLAGS_INVULNERABLE)
		pi.invulnerable_time = GameTime64 - (old_gametime - pi.invulnerable_time);
	if (pi.powerup_flags & PLAYER_FLAGS_CLOAKED)
		pi.cloak_time = GameTime64 - (old_gametime - pi.cloak_time);
}
#else
// Game 1 takes its secret exits through the end of the level.
void EnterSecretLevel()
{
}

void ExitSecretLevel()
{
}

void StartNewLevelSecret(int level_num, int)
{
	// Game 1 treats a secret level as an ordinary one, intro included; the second argument has no
	// effect here.
	StartNewLevel(level_num);
}

void StartSecretLevel()
{
}

bool p_secret_level_destroyed()
{
	return false;
}

void do_cloak_invul_secret_stuff(vkc::fix64)
{
}
#endif // VK_GAME == 2

} // namespace vks
