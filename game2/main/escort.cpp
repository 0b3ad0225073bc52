/*
 * The guide robot: its goals, the paths it makes toward them and back to
 * the player, its messages, its command menu and its name.
 */
#include "escort.h"

#include "ai.h"
#include "automap.h"
#include "cheats.h"
#include "cntrlcen.h"
#include "digi.h"
#include "frametime.h"
#include "fuelcen.h"
#include "game.h"
#include "gamefont.h"
#include "gameseg.h"
#include "gr-font.h"
#include "gr.h"
#include "hudmsg.h"
#include "key.h"
#include "laser.h"
#include "multi.h"
#include "newmenu.h"
#include "palette.h"
#include "player.h"
#include "playsave.h"
#include "powerup.h"
#include "robot.h"
#include "timer.h"
#include "wall.h"
#include "weapon.h"
#include "window.h"

#include <bitset>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vks
{

// Object number of the guide robot, refreshed by do_escort_frame, the menu and level start. Object
// slots can be reused, so ok_for_buddy_to_talk checks the type again before relying on it.
objnum_t Buddy_objnum = object_none;
// Set once the robot is found to be free of blastable walls, and kept from then on. It gates
// messages, orders and goal detection.
int Buddy_allowed_to_talk;
int Buddy_messages_suppressed;
// The goal being pursued now. ESCORT_GOAL_UNSPECIFIED makes do_escort_frame choose one, which is
// how other code asks for a new goal or path.
escort_goal_t Escort_goal_object = ESCORT_GOAL_UNSPECIFIED;
// The player's standing order. While set it overrides the automatic order of goals, and it
// outlives the regular resets of Escort_goal_object.
escort_goal_t Escort_special_goal = ESCORT_GOAL_UNSPECIFIED;
// Usually an object number, but a segment number for the exit and the energy centre, or one of the
// ESCORT_GOAL_ markers for missing, unreachable and no object. Know the goal before using it as an
// index.
uint16_t Escort_goal_index = ESCORT_GOAL_MISSING;
objnum_t Escort_kill_object = object_none;
// Zero-based number of the marker being sought, or -1 when digit keys have their ordinary meaning.
int Looking_for_marker = -1;
// The previous digit key, without shift. Pressing the same digit again switches between the
// ordinary order and the marker of that number.
int Last_buddy_key = -1;
fix64 Last_buddy_message_time;
fix64 Buddy_sorry_time;
int Buddy_gave_hint_count = 5;
fix64 Last_time_buddy_gave_hint;
fix64 Buddy_last_seen_player, Buddy_last_missile_time;
fix64 Escort_last_path_created, Buddy_last_player_path_created, Last_come_back_message_time;

// Indexed by goal number minus one, so the order must follow the goal numbers. An entry holds at
// most 11 characters and its terminator.
const std::array<char[12], MAX_ESCORT_GOALS> Escort_goal_text{{
    "BLUE KEY",
    "YELLOW KEY",
    "RED KEY",
    "REACTOR",
    "EXIT",
    "ENERGY",
    "ENERGYCEN",
    "SHIELD",
    "POWERUP",
    "ROBOT",
    "HOSTAGES",
    "SPEW",
    "SCRAM",
    "EXIT",
    "BOSS",
    "MARKER 1",
    "MARKER 2",
    "MARKER 3",
    "MARKER 4",
    "MARKER 5",
    "MARKER 6",
    "MARKER 7",
    "MARKER 8",
    "MARKER 9",
}};

namespace
{

constexpr int SOUND_BUDDY_MET_GOAL = 51;
constexpr std::size_t ESCORT_MENU_TEXT_SIZE = 300;

// Goal numbers start at 1: goal 1 gives "BLUE KEY". Anything out of range gives an empty string,
// so the result can be passed straight to a %s.
const char *goal_text(int goal)
{
	return goal >= 1 && goal <= static_cast<int>(MAX_ESCORT_GOALS) ? Escort_goal_text[static_cast<unsigned>(goal - 1)] : "";
}

// The id is bounded before it indexes Robot_info, and the type is tested first because an id only
// names a robot type on robots.
bool is_companion(const object &o)
{
	return o.type == OBJ_ROBOT && o.id < Robot_info.size() && Robot_info[o.id].companion;
}

objnum_t number_of(const object &o)
{
	// Valid only for a reference to an element of Objects; a copy of an object would give a
	// meaningless number.
	return static_cast<objnum_t>(&o - Objects.data());
}

bool show_buddy_message()
{
	if (Buddy_messages_suppressed || (Game_mode & GM_NETWORK))
		return false;
	// Lets through at most one message a second. Callers whose message must not be held back set
	// Last_buddy_message_time to 0 or to a time well in the past first.
	if (Last_buddy_message_time + F1_0 >= GameTime64)
		return false;
	// Not a pure test: this call can mark the robot as released.
	return ok_for_buddy_to_talk();
}

void post_buddy_message(const char *text)
{
	Last_buddy_message_time = GameTime64;
	const int name_color = vkc::gr_find_closest_color(56, 0, 0);
	const int text_color = vkc::gr_find_closest_color(0, 62, 0);
	// Byte 1 starts a colour change and the byte after it is the palette index, so the name and
	// the text get different colours.
	HUD_init_message(HUD_MSG_DEFAULT, "%c%c%s:%c%c %s", 1, name_color, PlayerCfg.GuidebotName.data(), 1, text_color, text);
}

// Whether obj is what exists_in_mine looks for.
bool matches(const object &o, int objtype, int objid, int special)
{
	// Dropped items are recognised by their flag alone; objtype and objid are ignored for this
	// goal.
	if (special == ESCORT_GOAL_PLAYER_SPEW)
		return o.type == OBJ_POWERUP && (o.flags & OF_PLAYER_DROPPED);
	// An objid of -1 accepts any id. The guide robot is left out of robot searches, or it would
	// find itself at once in its own segment.
	if (o.type == objtype && (objtype != OBJ_ROBOT || !is_companion(o)) && (objid == -1 || o.id == objid))
		return true;
	// A robot that carries the wanted powerup counts as that powerup.
	return objtype == OBJ_POWERUP && o.type == OBJ_ROBOT && o.contains_type == OBJ_POWERUP && o.contains_count > 0 && (objid == -1 || o.contains_id == objid);
}

// The first matching object in the segment's list, else object_none.
objnum_t find_in_segment(const segment &seg, int objtype, int objid, int special)
{
	// Follows the segment's linked list. The bound on n ends the walk if a link leaves the object
	// table.
	for (objnum_t n = seg.objects; n != object_none && n < Objects.get_count(); n = Objects.data()[n].next)
		if (matches(Objects.data()[n], objtype, objid, special))
			return n;
	return object_none;
}

// Work space shared by the two mine searches. Every search overwrites it, so nothing may be kept
// in it across calls.
std::array<segnum_t, MAX_SEGMENTS> bfs_segments;

void escort_goal_not_found(int goal, const char *format)
{
	// Clears the one-second limit so that the failure is not swallowed by a message posted just
	// before.
	Last_buddy_message_time = 0;
	buddy_message(format, goal_text(goal));
	Looking_for_marker = -1;
	// With both goals cleared, the next choice falls back to the automatic order; keeping the
	// order would repeat the same failure.
	Escort_goal_object = ESCORT_GOAL_UNSPECIFIED;
	Escort_special_goal = ESCORT_GOAL_UNSPECIFIED;
}

void escort_goal_does_not_exist(int goal)
{
	escort_goal_not_found(goal, "No %s in mine.");
}

void escort_goal_unreachable(int goal)
{
	escort_goal_not_found(goal, "Can't reach %s.");
}

int16_t &path_length_of(object &obj)
{
	return obj.ctype.ai_info.path_length;
}

void polish_own_path(object &obj)
{
	ai_static &aip = obj.ctype.ai_info;
	// A path is a run of path_length points in Point_segs starting at hide_index; a negative index
	// means there is none. Polishing can change the number of points, so the returned length must
	// be stored.
	if (aip.hide_index >= 0 && aip.path_length > 0)
		aip.path_length = static_cast<int16_t>(polish_path(obj, Point_segs.data() + aip.hide_index, aip.path_length));
}

void escort_go_to_goal(object &obj, segnum_t goal_seg)
{
	ai_static &aip = obj.ctype.ai_info;
	create_path_to_segment(obj, goal_seg, 200, 1);
	// Paths of three points or fewer are used as they are.
	if (aip.path_length > 3)
		polish_own_path(obj);
	// Compares the last point of the path with the goal: with hide_index 100 and length 8 that is
	// Point_segs[107]. The length is tested first, because an empty path has no last point.
	if (aip.path_length > 0 && aip.hide_index >= 0 && Point_segs[static_cast<unsigned>(aip.hide_index + aip.path_length - 1)].segnum != goal_seg)
	{
		// The path ends short of the goal: keep away instead.
		Last_buddy_message_time = 0;
		// Must come before the goal is changed on the next line, since the text names
		// Escort_goal_object.
		buddy_message("Can't reach %s.", goal_text(Escort_goal_object));
		Escort_goal_object = ESCORT_GOAL_SCRAM;
		Looking_for_marker = -1;
		// When the connected distance to where the player is believed to be exceeds 40 units the
		// robot heads back; otherwise it takes a path of its own.
		if (find_connected_distance(obj.pos, obj.segnum, Believed_player_pos, Believed_player_seg, 100, WID_FLY_FLAG) > 40 * F1_0)
			create_path_to_player(obj, 200, 1);
		else
		{
			create_n_segment_path(obj, 8 * (vkc::d_rand() + 1), segment_none);
			polish_own_path(obj);
		}
	}
}

// The robot id the boss goal seeks: that of the first robot object whose
// type is a boss, -1 (any robot) when there is none.
int boss_robot_id()
{
	for (const object &o : Objects)
		if (o.type == OBJ_ROBOT && o.id < Robot_info.size() && Robot_info[o.id].boss_flag)
			return o.id;
	return -1;
}

segnum_t exit_segment()
{
	// Returns the first segment in number order with a side leading out of the mine. Whether it
	// can be reached is found out later, when escort_go_to_goal looks at the end of the path.
	for (unsigned s = 0; s < Segments.get_count(); ++s)
		for (const segnum_t c : Segments.data()[s].children)
			if (c == segment_exit)
				return static_cast<segnum_t>(s);
	return segment_none;
}

bool marker_placed(int id)
{
	// The id is zero-based, so marker 1 on screen is id 0.
	for (const object &o : Objects)
		if (o.type == OBJ_MARKER && o.id == id)
			return true;
	return false;
}

// Fire a missile from the guide robot as if the player had.
void buddy_fire_at(vmobjptridx_t buddy, weapon_id_type weapon)
{
	object &b = *buddy;
	// The shot leaves along the robot's own forward direction; it is not aimed at the robot that
	// triggered it.
	const imobjptridx_t w = Laser_create_new_easy(b.orient.fvec, b.pos, buddy, weapon, 1);
	if (w == object_none || !ConsoleObject)
		return;
	laser_info &li = static_cast<object *>(w)->ctype.laser_info;
	li.parent_type = OBJ_PLAYER;
	// The number and the signature are stored together, so that a reused object slot can be told
	// from the original owner.
	li.parent_num = number_of(*ConsoleObject);
	li.parent_signature = ConsoleObject->signature;
}

// The angry guide robot shoots the robots it sees in front of it.
void do_buddy_dude_stuff(vmobjptridx_t buddy)
{
	if (!ok_for_buddy_to_talk())
		return;
	// A time in the future means the game clock was set back. Without this the robot would hold
	// fire until the clock caught up.
	if (Buddy_last_missile_time > GameTime64)
		Buddy_last_missile_time = 0;
	// At least two seconds must pass between shots.
	if (Buddy_last_missile_time + 2 * F1_0 >= GameTime64)
		return;
	const object &b = *buddy;
	const auto in_sight = [&](const object &r, fix range, bool need_facing)
	{
		if (r.type != OBJ_ROBOT || is_companion(r))
			return false;
		vms_vector v;
		// Writes the unit direction to the target into v and returns the distance, so the facing
		// test below needs no second calculation.
		const fix dist = vm_vec_normalized_dir_quick(v, b.pos, r.pos);
		if (dist > range)
			return false;
		// Both vectors have length one, so a dot product above one half means the target is less
		// than 60 degrees off the robot's nose.
		if (need_facing && vm_vec_dot(v, b.orient.fvec) <= F1_0 / 2)
			return false;
		return object_to_object_visibility(b, r, FVI_SEE_THROUGH_WALLS) != 0;
	};
	// Takes the first match in object order, not the nearest one.
	for (const object &r : Objects)
		if (in_sight(r, 100 * F1_0, true))
		{
			buddy_message_str("GAHOOGA!");
			buddy_fire_at(buddy, weapon_id_type::MEGA_ID);
			Buddy_last_missile_time = GameTime64;
			return;
		}
	// Reached only if the first pass found nothing. A visible robot within 80 units and in front
	// would have matched there, so what matches here is to the side or behind.
	for (const object &r : Objects)
		if (in_sight(r, 80 * F1_0, false))
		{
			buddy_message_str("WHAMMO!");
			buddy_fire_at(buddy, weapon_id_type::SMART_ID);
			Buddy_last_missile_time = GameTime64;
			return;
		}
}

void create_path_back_to_player(object &obj, int player_visibility)
{
	ai_local &ail = obj.ctype.ai_info.ail;
	Buddy_last_player_path_created = GameTime64;
	ail.mode = ai_mode::AIM_GOTO_PLAYER;
	// The message is held to one a second. The second half of the test covers a last time that
	// lies ahead of the clock, which would otherwise silence it for long.
	if (!player_visibility && (Last_come_back_message_time + F1_0 < GameTime64 || Last_come_back_message_time > GameTime64))
	{
		buddy_message_str("Coming back to get you.");
		Last_come_back_message_time = GameTime64;
	}
	// Until it has been released the robot is allowed only a short path, with a limit of 3 instead
	// of 200.
	create_path_to_player(obj, Buddy_allowed_to_talk ? 200 : 3, 1);
	polish_own_path(obj);
	// Set again so that the mode holds whatever the path functions left in it.
	ail.mode = ai_mode::AIM_GOTO_PLAYER;
}

void choose_new_goal(vmobjptridx_t objp)
{
	object &obj = *objp;
	ai_local &ail = obj.ctype.ai_info.ail;
	// Gives ESCORT_GOAL_UNSPECIFIED when the player has given an order; escort_create_path_to_goal
	// then puts that order in its place.
	Escort_goal_object = escort_set_goal_object();
	ail.mode = ai_mode::AIM_GOTO_OBJECT;
	escort_create_path_to_goal(objp);
	polish_own_path(obj);
	// A path this short would leave the robot standing about, for instance when the goal could not
	// be found, so it gets one of five segments instead.
	if (path_length_of(obj) <= 2)
		create_n_segment_path(obj, 5, Believed_player_seg);
	ail.mode = ai_mode::AIM_GOTO_OBJECT;
}

// Owned by the menu window once that exists. The text is freed on the close event and the struct
// itself on the closed event that follows.
struct escort_menu
{
	std::unique_ptr<char[]> text;
};

vkc::window_event_result escort_menu_handler(vkc::window *, const vkc::d_event &event, void *data)
{
	using vkc::window_event_result;
	escort_menu *const menu = static_cast<escort_menu *>(data);
	switch (event.type)
	{
	case vkc::EVENT_IDLE:
		vkc::timer_delay_bound(20);
		return window_event_result::handled;
	case vkc::EVENT_WINDOW_ACTIVATED:
		// Drops pending input, so that keys pressed around the menu do not act in the game.
		game_flush_inputs();
		return window_event_result::ignored;
	case vkc::EVENT_KEY_COMMAND:
	{
		const int key = vkc::event_key_get(event);
		// The digit key codes run from 1 to 9 and then 0, so this range covers all ten.
		if (key >= vkc::KEY_1 && key <= vkc::KEY_0)
		{
			Looking_for_marker = -1;
			// Clearing the last key before and after the call keeps a menu choice from counting as
			// a repeated press. Digits in the menu therefore always mean the listed commands and
			// never a marker.
			Last_buddy_key = -1;
			set_escort_special_goal(key);
			Last_buddy_key = -1;
			return window_event_result::close;
		}
		if (key == vkc::KEY_ESC || key == vkc::KEY_ENTER)
			return window_event_result::close;
		if (key == vkc::KEY_T)
		{
			const bool was_suppressed = Buddy_messages_suppressed;
			// Suppression is lifted for the moment, so that even the notice about turning messages
			// off gets through. The new state is stored only after it has been posted.
			Buddy_messages_suppressed = 0;
			buddy_message("Messages %s.", was_suppressed ? "enabled" : "suppressed");
			Buddy_messages_suppressed = !was_suppressed;
			return window_event_result::close;
		}
		return window_event_result::ignored;
	}
	case vkc::EVENT_WINDOW_DRAW:
	{
		if (!vkc::grd_curscreen || !Gamefonts[4])
			return window_event_result::handled;
		vkc::gr_set_default_canvas();
		vkc::gr_set_curfont(Gamefonts[4].get());
		vkc::gr_set_fontcolor(vkc::gr_find_closest_color(0, 56, 0), -1);
		int w = 0, h = 0;
		vkc::gr_get_string_size(menu->text.get(), &w, &h, nullptr);
		const int sw = vkc::grd_curscreen->get_screen_width(), sh = vkc::grd_curscreen->get_screen_height();
		const int x = (sw - w) / 2, y = (sh - h) / 2;
		// The border grows in whole steps with the screen: 640 by 400 gives 30 pixels both ways,
		// and 800 wide still gives 30, because 800 / 320 is cut to 2.
		const int b = 15 * (sw / 320), c = 15 * (sh / 200);
		nm_draw_background(x - b, y - c, x + w + b, y + h + c);
		vkc::gr_string(vkc::GR_CENTER_X, y, menu->text.get());
		reset_cockpit();
		return window_event_result::handled;
	}
	case vkc::EVENT_WINDOW_CLOSE:
		menu->text.reset();
		return window_event_result::ignored;
	case vkc::EVENT_WINDOW_CLOSED:
		// The last use of the struct: do_escort_menu gave up ownership when the window was
		// created, so this delete is what frees it.
		delete menu;
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

} // namespace

// Returns the first companion in object order, or null when the mine has none. Unlike Buddy_objnum
// it looks at the objects themselves, so it also works before the first frame.
object *find_escort()
{
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (is_companion(o))
			return &o;
	}
	return nullptr;
}

bool ok_for_buddy_to_talk()
{
	if (Buddy_objnum == object_none || Buddy_objnum >= Objects.get_count())
		return false;
	const object &buddy = Objects.data()[Buddy_objnum];
	if (buddy.type != OBJ_ROBOT)
	{
		// The slot now holds something else, so the release is forgotten and has to be established
		// again.
		Buddy_allowed_to_talk = 0;
		return false;
	}
	// Once released, the walls are not looked at again, so flying past another unblasted wall does
	// not silence the robot.
	if (Buddy_allowed_to_talk)
		return true;
	if (buddy.segnum >= Segments.get_count())
		return false;
	// A blastable wall not yet blasted on or next to the robot's segment
	// still shuts it in.
	const auto shut_in = [](const segment &seg)
	{
		for (const side &sd : seg.sides)
			if (sd.wall_num != wall_none && sd.wall_num < Walls.get_count())
			{
				const wall &w = Walls.data()[sd.wall_num];
				if (w.type == WALL_BLASTABLE && !(w.flags & WALL_BLASTED))
					return true;
			}
		return false;
	};
	const segment &seg = segment_at(buddy.segnum);
	if (shut_in(seg))
		return false;
	// The neighbouring segments count too, because the wall that closes the robot in may lie one
	// segment away.
	for (const segnum_t c : seg.children)
		if (IS_CHILD(c) && c < Segments.get_count() && shut_in(segment_at(c)))
			return false;
	Buddy_allowed_to_talk = 1;
	return true;
}

// The text is passed on as data and not as a format, so percent signs in it are shown as they are.
void buddy_message_str(const char *text)
{
	if (show_buddy_message())
		post_buddy_message(text);
}

void buddy_message(const char *format, ...)
{
	if (!show_buddy_message())
		return;
	char text[128];
	va_list args;
	va_start(args, format);
	// Cuts the message at 127 characters; the result is always terminated.
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	post_buddy_message(text);
}

// Lists segments in order of the number of steps from start_seg and returns how many there are.
// start_seg must be a valid segment, and bfs_list must have room for max_segs entries.
unsigned create_bfs_list(segnum_t start_seg, segnum_t *bfs_list, unsigned max_segs)
{
	if (!max_segs)
		return 0;
	std::bitset<MAX_SEGMENTS> listed;
	bfs_list[0] = start_seg;
	// Segments are marked when they are added and not when they are visited, so one reached from
	// two sides is still listed once.
	listed.set(start_seg);
	unsigned count = 1;
	// The list is its own queue: head marks the next segment to expand and count the end. From 5
	// with open neighbours 7 and 9 it becomes 5, 7, 9, and then 7 is expanded. It ends when head
	// catches up or the list is full.
	for (unsigned head = 0; head < count && count < max_segs; ++head)
	{
		const segment &seg = segment_at(bfs_list[head]);
		for (unsigned side = 0; side < MAX_SIDES_PER_SEGMENT && count < max_segs; ++side)
		{
			const segnum_t child = seg.children[side];
			if (!IS_CHILD(child) || listed.test(child))
				continue;
			// A side with a wall is passed only if the door can be opened; sides without one are
			// open. This decides what counts as reachable for every goal search.
			if (seg.sides[side].wall_num != wall_none && !ai_door_is_openable(nullptr, seg, side))
				continue;
			listed.set(child);
			bfs_list[count++] = child;
		}
	}
	return count;
}

// Returns the number of the matching object found in the fewest steps, ESCORT_GOAL_UNREACHABLE
// when one exists only beyond closed ways, or ESCORT_GOAL_MISSING. With an invalid start_seg only
// the last two are possible.
uint16_t exists_in_mine(segnum_t start_seg, int objtype, int objid, int special)
{
	if (start_seg < Segments.get_count())
	{
		const unsigned n = create_bfs_list(start_seg, bfs_segments.data(), MAX_SEGMENTS);
		for (unsigned i = 0; i < n; ++i)
			if (const objnum_t o = find_in_segment(segment_at(bfs_segments[i]), objtype, objid, special); o != object_none)
				return o;
	}
	// Nothing was found within reach, so all segments are scanned merely to tell the two failures
	// apart.
	for (unsigned s = 0; s < Segments.get_count(); ++s)
		if (find_in_segment(Segments.data()[s], objtype, objid, special) != object_none)
			return ESCORT_GOAL_UNREACHABLE;
	return ESCORT_GOAL_MISSING;
}

uint16_t exists_fuelcen_in_mine(segnum_t start_seg)
{
	if (start_seg < Segments.get_count())
	{
		const unsigned n = create_bfs_list(start_seg, bfs_segments.data(), MAX_SEGMENTS);
		for (unsigned i = 0; i < n; ++i)
			if (segment_at(bfs_segments[i]).special == SEGMENT_IS_FUELCEN)
				return bfs_segments[i];
	}
	for (unsigned s = 0; s < Segments.get_count(); ++s)
		if (Segments.data()[s].special == SEGMENT_IS_FUELCEN)
			return ESCORT_GOAL_UNREACHABLE;
	return ESCORT_GOAL_MISSING;
}

escort_goal_t escort_set_goal_object()
{
	// The automatic order does not apply while the player's order stands; callers take the goal
	// from Escort_special_goal.
	if (Escort_special_goal != ESCORT_GOAL_UNSPECIFIED)
		return ESCORT_GOAL_UNSPECIFIED;
	// Without a player object no key counts as held, and the searches can only report unreachable
	// or missing.
	const uint32_t flags = ConsoleObject ? ConsoleObject->ctype.player_info.powerup_flags : 0;
	const segnum_t from = ConsoleObject ? ConsoleObject->segnum : segment_none;
	// A key that exists but cannot be reached is still chosen. The attempt to go there then tells
	// the player that it cannot be reached.
	if (!(flags & PLAYER_FLAGS_BLUE_KEY) && exists_in_mine(from, OBJ_POWERUP, POW_KEY_BLUE, -1) != ESCORT_GOAL_MISSING)
		return ESCORT_GOAL_BLUE_KEY;
	if (!(flags & PLAYER_FLAGS_GOLD_KEY) && exists_in_mine(from, OBJ_POWERUP, POW_KEY_GOLD, -1) != ESCORT_GOAL_MISSING)
		return ESCORT_GOAL_GOLD_KEY;
	if (!(flags & PLAYER_FLAGS_RED_KEY) && exists_in_mine(from, OBJ_POWERUP, POW_KEY_RED, -1) != ESCORT_GOAL_MISSING)
		return ESCORT_GOAL_RED_KEY;
	if (Control_center_destroyed)
		return ESCORT_GOAL_EXIT;
	// Having teleport segments for a boss is taken as the sign that this level ends with a boss
	// and not a reactor.
	if (!Boss_teleport_segs.empty())
		return ESCORT_GOAL_BOSS;
	return ESCORT_GOAL_CONTROLCEN;
}

// Also stores the search result in Escort_goal_index, which the caller reads to tell missing from
// unreachable. Both of those lie outside the object table and so give segment_none here.
segnum_t escort_get_goal_segment(const object &objp, int objtype, int objid)
{
	Escort_goal_index = exists_in_mine(objp.segnum, objtype, objid, -1);
	return Escort_goal_index < Objects.get_count() ? Objects.data()[Escort_goal_index].segnum : segment_none;
}

void escort_create_path_to_goal(vmobjptridx_t objp)
{
	object &obj = *objp;
	// Copying the order into the current goal is what makes it take effect; from here on both are
	// handled alike.
	if (Escort_special_goal != ESCORT_GOAL_UNSPECIFIED)
		Escort_goal_object = Escort_special_goal;
	const int goal = Escort_goal_object;
	Escort_kill_object = object_none;
	segnum_t goal_seg = segment_none;
	// Markers are objects whose id is zero-based, so the goal for marker 3 searches for id 2.
	if (Looking_for_marker != -1)
		goal_seg = escort_get_goal_segment(obj, OBJ_MARKER, goal - ESCORT_GOAL_MARKER1);
	else
		switch (goal)
		{
		case ESCORT_GOAL_BLUE_KEY:
			goal_seg = escort_get_goal_segment(obj, OBJ_POWERUP, POW_KEY_BLUE);
			break;
		case ESCORT_GOAL_GOLD_KEY:
			goal_seg = escort_get_goal_segment(obj, OBJ_POWERUP, POW_KEY_GOLD);
			break;
		case ESCORT_GOAL_RED_KEY:
			goal_seg = escort_get_goal_segment(obj, OBJ_POWERUP, POW_KEY_RED);
			break;
		case ESCORT_GOAL_CONTROLCEN:
			goal_seg = escort_get_goal_segment(obj, OBJ_CNTRLCEN, -1);
			break;
		case ESCORT_GOAL_EXIT:
			goal_seg = exit_segment();
			// Holds a segment number for this goal, so it must not be used to index Objects.
			Escort_goal_index = goal_seg == segment_none ? ESCORT_GOAL_MISSING : goal_seg;
			break;
		case ESCORT_GOAL_ENERGY:
			goal_seg = escort_get_goal_segment(obj, OBJ_POWERUP, POW_ENERGY);
			break;
		case ESCORT_GOAL_ENERGYCEN:
			// Handled apart from the rest because the result is already a segment, with no object
			// to look up.
			Escort_goal_index = exists_fuelcen_in_mine(obj.segnum);
			if (Escort_goal_index == ESCORT_GOAL_MISSING)
				escort_goal_does_not_exist(goal);
			else if (Escort_goal_index == ESCORT_GOAL_UNREACHABLE)
				escort_goal_unreachable(goal);
			else
				escort_go_to_goal(obj, Escort_goal_index);
			return;
		case ESCORT_GOAL_SHIELD:
			goal_seg = escort_get_goal_segment(obj, OBJ_POWERUP, POW_SHIELD_BOOST);
			break;
		case ESCORT_GOAL_POWERUP:
			goal_seg = escort_get_goal_segment(obj, OBJ_POWERUP, -1);
			break;
		case ESCORT_GOAL_ROBOT:
			goal_seg = escort_get_goal_segment(obj, OBJ_ROBOT, -1);
			break;
		case ESCORT_GOAL_HOSTAGE:
			goal_seg = escort_get_goal_segment(obj, OBJ_HOSTAGE, -1);
			break;
		case ESCORT_GOAL_PLAYER_SPEW:
			Escort_goal_index = exists_in_mine(obj.segnum, -1, -1, ESCORT_GOAL_PLAYER_SPEW);
			if (Escort_goal_index < Objects.get_count())
				goal_seg = Objects.data()[Escort_goal_index].segnum;
			break;
		case ESCORT_GOAL_SCRAM:
			// Keeping away has no target. This value is neither missing nor unreachable, so the
			// checks below let it through.
			Escort_goal_index = ESCORT_GOAL_NO_OBJECT;
			break;
		case ESCORT_GOAL_BOSS:
			goal_seg = escort_get_goal_segment(obj, OBJ_ROBOT, boss_robot_id());
			break;
		default:
			// No goal to seek: a new one is chosen on a later frame.
			Escort_goal_object = ESCORT_GOAL_UNSPECIFIED;
			return;
		}
	if (Escort_goal_index == ESCORT_GOAL_MISSING)
	{
		escort_goal_does_not_exist(goal);
		return;
	}
	if (Escort_goal_index == ESCORT_GOAL_UNREACHABLE)
	{
		escort_goal_unreachable(goal);
		return;
	}
	if (goal == ESCORT_GOAL_SCRAM)
	{
		create_n_segment_path(obj, 16 * (vkc::d_rand() + 1), segment_none);
		polish_own_path(obj);
	}
	else
		escort_go_to_goal(obj, goal_seg);
	obj.ctype.ai_info.ail.mode = ai_mode::AIM_GOTO_OBJECT;
	// Announces Escort_goal_object and not goal, because escort_go_to_goal may just have changed
	// it to keeping away.
	if (!Player_dead_state)
		say_escort_goal(Escort_goal_object);
}

void say_escort_goal(escort_goal_t goal)
{
	if (Player_dead_state)
		return;
	const char *text = nullptr;
	switch (goal)
	{
	case ESCORT_GOAL_BLUE_KEY:
		text = "Finding BLUE KEY";
		break;
	case ESCORT_GOAL_GOLD_KEY:
		text = "Finding YELLOW KEY";
		break;
	case ESCORT_GOAL_RED_KEY:
		text = "Finding RED KEY";
		break;
	case ESCORT_GOAL_CONTROLCEN:
		text = "Finding REACTOR";
		break;
	case ESCORT_GOAL_EXIT:
		text = "Finding EXIT";
		break;
	case ESCORT_GOAL_ENERGY:
		text = "Finding ENERGY";
		break;
	case ESCORT_GOAL_ENERGYCEN:
		text = "Finding ENERGY CENTER";
		break;
	case ESCORT_GOAL_SHIELD:
		text = "Finding a SHIELD";
		break;
	case ESCORT_GOAL_POWERUP:
		text = "Finding a POWERUP";
		break;
	case ESCORT_GOAL_ROBOT:
		text = "Finding a ROBOT";
		break;
	case ESCORT_GOAL_HOSTAGE:
		text = "Finding a HOSTAGE";
		break;
	case ESCORT_GOAL_PLAYER_SPEW:
		text = "Finding your powerups";
		break;
	case ESCORT_GOAL_SCRAM:
		text = "Staying away...";
		break;
	case ESCORT_GOAL_BOSS:
		text = "Finding BOSS robot";
		break;
	default:
		if (goal >= ESCORT_GOAL_MARKER1 && goal <= ESCORT_GOAL_MARKER9)
		{
			// Marker goals are consecutive, so the difference indexes MarkerMessage, while the
			// number shown is one higher. At most 24 characters of the marker's text are used.
			const unsigned m = static_cast<unsigned>(goal - ESCORT_GOAL_MARKER1);
			buddy_message("Finding marker %i: '%.24s'", goal - ESCORT_GOAL_MARKER1 + 1, MarkerMessage[m].data());
		}
		return;
	}
	buddy_message_str(text);
}

void set_escort_special_goal(int special_key)
{
	// Giving an order turns messages back on, so that the answer is seen.
	Buddy_messages_suppressed = 0;
	if (!ok_for_buddy_to_talk())
	{
		if (!find_escort())
			HUD_init_message_literal(HUD_MSG_DEFAULT, "No Guide-Bot in mine.");
		else
			HUD_init_message(HUD_MSG_DEFAULT, "%s has not been released.", PlayerCfg.GuidebotName.data());
		return;
	}
	const int key = special_key & ~vkc::KEY_SHIFTED;
	// Pressing 3 first orders a shield. A second 3 seeks marker 3, if it has been placed, and a
	// third returns to the shield. Key 0 has no marker.
	if (key == Last_buddy_key)
	{
		if (Looking_for_marker == -1 && key != vkc::KEY_0)
		{
			// marker_placed takes the zero-based id, so key 3 asks about id 2. If it is not there
			// the player is told, and the digit keeps its ordinary meaning below.
			if (marker_placed(key - vkc::KEY_1))
				Looking_for_marker = key - vkc::KEY_1;
			else
			{
				Last_buddy_message_time = 0;
				buddy_message("Marker %i not placed.", key - vkc::KEY_1 + 1);
				Looking_for_marker = -1;
			}
		}
		else
			Looking_for_marker = -1;
	}
	Last_buddy_key = key;
	if (key == vkc::KEY_0)
	{
		// Key 0 withdraws the order, which returns the robot to the automatic order of goals.
		Looking_for_marker = -1;
		Escort_special_goal = ESCORT_GOAL_UNSPECIFIED;
	}
	else if (Looking_for_marker != -1)
		Escort_special_goal = static_cast<escort_goal_t>(ESCORT_GOAL_MARKER1 + key - vkc::KEY_1);
	else if (key >= vkc::KEY_1 && key <= vkc::KEY_9)
	{
		// In the order of the menu, from key 1 to key 9; the two must be changed together.
		static constexpr escort_goal_t by_key[] = {ESCORT_GOAL_ENERGY, ESCORT_GOAL_ENERGYCEN, ESCORT_GOAL_SHIELD, ESCORT_GOAL_POWERUP, ESCORT_GOAL_ROBOT, ESCORT_GOAL_HOSTAGE, ESCORT_GOAL_SCRAM, ESCORT_GOAL_PLAYER_SPEW, ESCORT_GOAL_EXIT};
		Escort_special_goal = by_key[key - vkc::KEY_1];
	}
	// Two seconds in the past is enough to pass the one-second message limit, so the new order is
	// always confirmed at once if the text can be shown.
	Last_buddy_message_time = GameTime64 - 2 * F1_0;
	say_escort_goal(Escort_special_goal);
	// Makes the next do_escort_frame choose again, and so build a path for the new order without
	// waiting for the regular refresh.
	Escort_goal_object = ESCORT_GOAL_UNSPECIFIED;
}

void do_escort_menu()
{
	if (Game_mode & GM_NETWORK)
	{
		HUD_init_message_literal(HUD_MSG_DEFAULT, "No Guide-Bot in Multiplayer!");
		return;
	}
	object *const buddy = find_escort();
	if (!buddy)
	{
		HUD_init_message_literal(HUD_MSG_DEFAULT, "No Guide-Bot present in mine!");
		return;
	}
	// Must be set before the next test, because ok_for_buddy_to_talk judges the object that
	// Buddy_objnum names.
	Buddy_objnum = number_of(*buddy);
	if (!ok_for_buddy_to_talk())
	{
		HUD_init_message(HUD_MSG_DEFAULT, "%s has not been released.", PlayerCfg.GuidebotName.data());
		return;
	}
	// Opening the menu withdraws any order other than keeping away, since escort_set_goal_object
	// names the next automatic goal only while no order stands.
	if (Escort_special_goal != ESCORT_GOAL_SCRAM)
		Escort_special_goal = ESCORT_GOAL_UNSPECIFIED;
	const escort_goal_t next = escort_set_goal_object();
	// Room for 11 characters: the longest name, "yellow key", takes 10 and its terminator.
	char goal_name[12];
	switch (next)
	{
	case ESCORT_GOAL_BLUE_KEY:
		std::strcpy(goal_name, "blue key");
		break;
	case ESCORT_GOAL_GOLD_KEY:
		std::strcpy(goal_name, "yellow key");
		break;
	case ESCORT_GOAL_RED_KEY:
		std::strcpy(goal_name, "red key");
		break;
	case ESCORT_GOAL_CONTROLCEN:
		std::strcpy(goal_name, "reactor");
		break;
	case ESCORT_GOAL_EXIT:
		std::strcpy(goal_name, "exit");
		break;
	case ESCORT_GOAL_BOSS:
		std::strcpy(goal_name, "boss");
		break;
	default:
		if (next >= ESCORT_GOAL_MARKER1 && next <= ESCORT_GOAL_MARKER9)
			std::snprintf(goal_name, sizeof(goal_name), "marker %i", next - ESCORT_GOAL_MARKER1 + 1);
		else
			std::strcpy(goal_name, "ERROR");
		break;
	}
	auto menu = std::make_unique<escort_menu>();
	menu->text.reset(new (std::nothrow) char[ESCORT_MENU_TEXT_SIZE]);
	if (!menu->text)
		return;
	// The byte \x02 and the 3 after it are in separate literals on purpose: in one literal the 3
	// would be taken as another digit of the hex escape.
	std::snprintf(menu->text.get(), ESCORT_MENU_TEXT_SIZE,
	              "Select Guide-Bot Command:\n\n\n"
	              "0.  Next Goal: %s\x02"
	              "3\n\n"
	              "\x84.  Find Energy Powerup\x02"
	              "3\n\n"
	              "2.  Find Energy Center\x02"
	              "3\n\n"
	              "3.  Find Shield Powerup\x02"
	              "3\n\n"
	              "4.  Find Any Powerup\x02"
	              "3\n\n"
	              "5.  Find a Robot\x02"
	              "3\n\n"
	              "6.  Find a Hostage\x02"
	              "3\n\n"
	              "7.  Stay Away From Me\x02"
	              "3\n\n"
	              "8.  Find My Powerups\x02"
	              "3\n\n"
	              "9.  Find the exit\n\n"
	              "T.  %s Messages",
	              goal_name, Buddy_messages_suppressed ? "Enable" : "Suppress");
	if (!vkc::grd_curscreen)
		return;
	escort_menu *const m = menu.get();
	// On success the window owns the menu, so it is released here without being freed. If creation
	// fails, the unique_ptr still frees it on return.
	if (vkc::window_create(&vkc::grd_curscreen->sc_canvas, 0, 0, vkc::grd_curscreen->get_screen_width(), vkc::grd_curscreen->get_screen_height(), escort_menu_handler, m))
		menu.release(); // freed by its window
}

void change_guidebot_name()
{
	char name[GUIDEBOT_NAME_LEN + 1] = {};
	// Works on a zero-filled copy one byte longer than the name, so the text is terminated even at
	// full length and a cancelled edit changes nothing.
	std::memcpy(name, PlayerCfg.GuidebotName.data(), strnlen(PlayerCfg.GuidebotName.data(), GUIDEBOT_NAME_LEN));
	newmenu_item m;
	nm_set_item_input(m, GUIDEBOT_NAME_LEN, name);
	if (newmenu_do2(nullptr, "Enter Guide-bot name:", 1, &m) < 0)
		return;
	// Cleared first, because only the characters of the new name are copied: going from "GUIDE" to
	// "BOT" would otherwise leave "BOTDE".
	PlayerCfg.GuidebotName = {};
	std::memcpy(PlayerCfg.GuidebotName.data(), name, strnlen(name, GUIDEBOT_NAME_LEN));
	PlayerCfg.GuidebotNameReal = PlayerCfg.GuidebotName;
	write_player_file();
}

namespace
{

// The goal a key powerup reaches.
escort_goal_t key_goal_of(int powerup_id)
{
	switch (powerup_id)
	{
	case POW_KEY_BLUE:
		return ESCORT_GOAL_BLUE_KEY;
	case POW_KEY_GOLD:
		return ESCORT_GOAL_GOLD_KEY;
	case POW_KEY_RED:
		return ESCORT_GOAL_RED_KEY;
	default:
		return ESCORT_GOAL_UNSPECIFIED;
	}
}

void record_escort_goal_accomplished()
{
	if (!ok_for_buddy_to_talk())
		return;
	digi_play_sample_once(SOUND_BUDDY_MET_GOAL, F1_0);
	// Clears the current goal, the order and any marker search together, so the robot goes on with
	// the automatic order.
	Escort_goal_index = ESCORT_GOAL_MISSING;
	Looking_for_marker = -1;
	Escort_goal_object = ESCORT_GOAL_UNSPECIFIED;
	Escort_special_goal = ESCORT_GOAL_UNSPECIFIED;
}

} // namespace

void detect_escort_goal_accomplished(const object &obj)
{
	// Keeping away is not completed by touching something; it lasts until another order replaces
	// it.
	if (!Buddy_allowed_to_talk || Escort_goal_object == ESCORT_GOAL_SCRAM || Escort_special_goal == ESCORT_GOAL_SCRAM)
		return;
	const objnum_t n = number_of(obj);
	// With no order standing, reaching the very object that was sought is enough.
	if (Escort_special_goal == ESCORT_GOAL_UNSPECIFIED && n == Escort_goal_index)
	{
		record_escort_goal_accomplished();
		return;
	}
	if (obj.type == OBJ_POWERUP)
	{
		// Compares the kind of key and not the object number. If the goal was a robot carrying the
		// key, the key it leaves behind is a different object.
		const escort_goal_t key_goal = key_goal_of(obj.id);
		if (key_goal != ESCORT_GOAL_UNSPECIFIED && key_goal == Escort_goal_object)
		{
			record_escort_goal_accomplished();
			return;
		}
	}
	// For these two orders Escort_goal_index is a segment number, and comparing it with objects
	// below would match by accident.
	if (Escort_special_goal == ESCORT_GOAL_UNSPECIFIED || Escort_special_goal == ESCORT_GOAL_ENERGYCEN || Escort_special_goal == ESCORT_GOAL_EXIT)
		return;
	if (Escort_special_goal == ESCORT_GOAL_POWERUP)
	{
		if (obj.type == OBJ_POWERUP)
			record_escort_goal_accomplished();
		return;
	}
	if (Escort_goal_index < Objects.get_count())
	{
		const object &goal = Objects.data()[Escort_goal_index];
		// An object of the same type and id as the one sought fulfils the order, even if it is not
		// the same object.
		if (obj.type == goal.type && obj.id == goal.id)
			record_escort_goal_accomplished();
	}
}

void detect_escort_goal_fuelcen_accomplished()
{
	// An energy centre is a segment and not an object, so detect_escort_goal_accomplished cannot
	// report it.
	if (Buddy_allowed_to_talk && Escort_special_goal == ESCORT_GOAL_ENERGYCEN)
		record_escort_goal_accomplished();
}

void invalidate_escort_goal()
{
	// Leaves the player's order in place, so the next frame builds a fresh path to the same order
	// or picks a new automatic goal.
	Escort_goal_object = ESCORT_GOAL_UNSPECIFIED;
}

void do_escort_frame(vmobjptridx_t objp, fix dist_to_player, int player_visibility)
{
	object &obj = *objp;
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	Buddy_objnum = static_cast<objnum_t>(objp);
	object *const ship = ConsoleObject;
	if (player_visibility)
	{
		Buddy_last_seen_player = GameTime64;
		if (ship && (ship->ctype.player_info.powerup_flags & PLAYER_FLAGS_HEADLIGHT_ON))
		{
			const int energy = ship->ctype.player_info.energy >> 16;
			// Bit 2 is set for energies 4 to 7, 12 to 15, 20 to 23, 28 to 31 and 36 to 39, so the
			// reminder comes and goes as energy drains.
			if (energy < 40 && (energy & 4))
				buddy_message_str("Hey, your headlight's on!");
		}
	}
	if (cheats.buddyangry)
		do_buddy_dude_stuff(objp);
	if (Buddy_sorry_time + F1_0 > GameTime64)
	{
		const fix64 was = Buddy_sorry_time;
		// Far enough back that the test above fails from now on, so one event gives one apology.
		Buddy_sorry_time = -2 * F1_0;
		// A time more than two seconds ahead of the clock is stale and is cleared without a
		// message.
		if (was <= GameTime64 + 2 * F1_0)
		{
			Last_buddy_message_time = 0;
			buddy_message_str("Oops, sorry 'bout that...");
		}
	}
	// While far away and not released, the robot asks to be skipped for about a quarter of a
	// second. At 60 frames a second that is about 15 frames. The cap of 127 fits the 8-bit flag,
	// and the FrameTime test avoids dividing by zero.
	if (dist_to_player > 100 * F1_0 && !ok_for_buddy_to_talk() && FrameTime > 0)
		aip.flags[AI_FLAG_SKIP_FRAMES] = static_cast<int8_t>(std::min<fix>((F1_0 / 4) / FrameTime, 127));
	if (player_visibility && ail.mode == ai_mode::AIM_WANDER)
	{
		create_n_segment_path(obj, 16 * (vkc::d_rand() + 1), segment_none);
		polish_own_path(obj);
	}
	// Under this order the robot only renews its path, at most every three seconds and only while
	// the player is visible. Returning here keeps it from coming back to the player or choosing
	// another goal.
	if (Escort_special_goal == ESCORT_GOAL_SCRAM)
	{
		if (player_visibility && Escort_last_path_created + 3 * F1_0 < GameTime64)
		{
			create_n_segment_path(obj, 16 * vkc::d_rand() + 10, ship ? ship->segnum : segment_none);
			Escort_last_path_created = GameTime64;
		}
		return;
	}
	// Every five seconds the goal is dropped, so that it is chosen again and the path fits doors
	// opened and objects moved since.
	if (Escort_last_path_created + 5 * F1_0 < GameTime64)
	{
		Escort_goal_object = ESCORT_GOAL_UNSPECIFIED;
		Escort_last_path_created = GameTime64;
	}
	const bool lost = Buddy_last_seen_player + 4 * F1_0 < GameTime64;
	// The robot turns back in two cases: the player has been out of sight for four seconds,
	// retried once a second, or it is halfway along its path in another segment than the ship.
	// With a path of 10 points it turns at index 5.
	if ((lost && Buddy_last_player_path_created + F1_0 < GameTime64) || (ail.mode != ai_mode::AIM_GOTO_PLAYER && ship && obj.segnum != ship->segnum && aip.cur_path_index >= aip.path_length / 2))
	{
		create_path_back_to_player(obj, player_visibility);
		return;
	}
	// Out of sight, but the last path back is under a second old, so that path is followed for
	// now.
	if (lost)
		return;
	if (ail.mode == ai_mode::AIM_GOTO_PLAYER)
	{
		// On the way back, a new goal is chosen only within 40 units of the player, so the robot
		// sets off again where it can be followed.
		if (dist_to_player < 40 * F1_0)
			choose_new_goal(objp);
		return;
	}
	if (Escort_goal_object == ESCORT_GOAL_UNSPECIFIED)
		choose_new_goal(objp);
}

void create_buddy_bot()
{
	if (!ConsoleObject)
		return;
	// Uses the first companion type in the robot table and makes it at the centre of the player's
	// segment. Without such a type nothing happens.
	for (unsigned id = 0; id < N_robot_types && id < Robot_info.size(); ++id)
		if (Robot_info[id].companion)
		{
			vms_vector centre;
			compute_segment_center(centre, segment_at(ConsoleObject->segnum));
			create_morph_robot(ConsoleObject->segnum, centre, id);
			return;
		}
}

// Must run after the level's objects are in place, because find_escort searches them.
void init_buddy_for_level()
{
	Buddy_allowed_to_talk = 0;
	Buddy_messages_suppressed = 0;
	Escort_goal_object = ESCORT_GOAL_UNSPECIFIED;
	Escort_special_goal = ESCORT_GOAL_UNSPECIFIED;
	Looking_for_marker = -1;
	Last_buddy_key = -1;
	Escort_goal_index = ESCORT_GOAL_MISSING;
	const object *const buddy = find_escort();
	Buddy_objnum = buddy ? number_of(*buddy) : object_none;
	// One second before zero, so the apology test in do_escort_frame does not pass at the start of
	// a level.
	Buddy_sorry_time = -F1_0;
	Last_buddy_message_time = 0;
	Buddy_last_seen_player = Buddy_last_missile_time = 0;
	Escort_last_path_created = Buddy_last_player_path_created = Last_come_back_message_time = 0;
}

} // namespace vks
