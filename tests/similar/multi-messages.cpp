// The messages that carry the world and its robots, on the sample level in
// a co-operative game of two: the bytes each sender writes, what each
// receiver does, that a message naming anything the level does not have
// changes nothing, and the rules by which one machine at a time drives a
// robot.
#include "ai.h"
#include "automap.h"
#include "fuelcen.h"
#include "laser.h"
#include "multi-robots.h"
#include "multi-world.h"
#include "multi.h"
#include "net_udp.h"
#include "sample-level.h"
#include "trigger.h"
#include "weapon.h"

#if VK_GAME == 2
#include "thief.h"
#endif // VK_GAME == 2

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace vks;
using vkc::F1_0;

namespace
{

using bytes = std::vector<uint8_t>;

// Appends the low 16 bits of v, low byte first, as the messages carry numbers: 0x123 becomes 23
// 01. Higher bits are dropped, so signed values are cast to uint16_t by the callers and keep their
// bit pattern.
void le16(bytes &b, unsigned v)
{
	b.push_back(static_cast<uint8_t>(v));
	b.push_back(static_cast<uint8_t>(v >> 8));
}

// The same order in four bytes: 0x1234 becomes 34 12 00 00.
void le32(bytes &b, uint32_t v)
{
	for (unsigned i = 0; i < 4; ++i)
		b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A vector takes 12 bytes, x then y then z. The cast to unsigned keeps the bits of a negative
// component, so it is the same number again once read as signed.
void vec(bytes &b, const vkc::vms_vector &v)
{
	le32(b, static_cast<uint32_t>(v.x));
	le32(b, static_cast<uint32_t>(v.y));
	le32(b, static_cast<uint32_t>(v.z));
}

// A message of type t: the fields given, zeros to its length.
bytes msg(uint8_t t, std::function<void(bytes &)> fields = {})
{
	bytes b{t};
	// Calling an empty std::function would throw. Messages made of nothing but their type and
	// zeros leave the argument out.
	if (fields)
		fields(b);
	// Makes the message exactly as long as message_length says: fields that a case does not write
	// become zeros, and anything beyond the length is cut off.
	b.resize(message_length[t], 0);
	return b;
}

// The y of the direction in a robot shot's message.
int32_t get_vec_y(const std::array<uint8_t, 21> &m)
{
	// Type, player, robot number, owner and gun take bytes 0 to 5, so x is at 6 to 9 and y at 10
	// to 13. The top byte is widened to unsigned before the shift, because 0x80 or more moved up
	// by 24 bits does not fit an int.
	return static_cast<int32_t>(m[10] | m[11] << 8 | m[12] << 16 | static_cast<uint32_t>(m[13]) << 24);
}

// Messages are compared as text, so a failed test prints both byte by byte and the wrong field can
// be found by its position.
std::string hex(std::span<const uint8_t> b)
{
	std::string s;
	char x[4];
	for (const uint8_t c : b)
	{
		std::snprintf(x, sizeof(x), "%02x ", c);
		s += x;
	}
	return s;
}

// The death message of player 1 (kind 0: blown up) with a ship of laser
// level `laser` and nothing else, naming `told` objects 300, 301, ...
bytes deres(unsigned player, unsigned kind, unsigned laser, unsigned told)
{
	return msg(MULTI_PLAYER_DERES, [=](bytes &b)
	           {
		           b.push_back(static_cast<uint8_t>(player));
		           b.push_back(static_cast<uint8_t>(kind));
		           // The primary weapon flags, two bytes with VK_GAME 2 and one otherwise; after
		           // the laser level come ten or five secondary ammo counts. With these at zero,
		           // the number of powerups the ship leaves varies only with its laser level.
		           b.insert(b.end(), VK_GAME == 2 ? 2 : 1, 0);
		           b.push_back(static_cast<uint8_t>(laser));
		           b.insert(b.end(), VK_GAME == 2 ? 10 : 5, 0);
		           le16(b, 0);
		           le32(b, 0);
		           b.push_back(static_cast<uint8_t>(told));
		           // The count before this loop is written as asked even when the numbers do not
		           // fit, because the loop stops at the message's length. A case can thus claim 41
		           // objects in a message of the proper size.
		           for (unsigned i = 0; i < told && b.size() < message_length[MULTI_PLAYER_DERES]; ++i)
			           le16(b, 300 + i); });
}

// Eggs a ship's death left: powerups thrown out, alive or deleted.
unsigned eggs(bool alive)
{
	unsigned n = 0;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		// A velocity in x tells powerups thrown out of a ship from those lying in the level. The !
		// applies to the flag test before the comparison: with `alive` true, objects not marked
		// dead are counted, with false the marked ones. The condition gives 0 or 1, which is
		// added.
		n += o.type == OBJ_POWERUP && o.mtype.phys_info.velocity.x != 0 && !(o.flags & OF_SHOULD_BE_DEAD) == alive;
	}
	return n;
}

unsigned count_of(uint8_t type)
{
	unsigned n = 0;
	// Deleted objects stay in the table with their type and only carry a flag, so they are left
	// out here. first_of() and robots() do not look at that flag.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		n += Objects.data()[i].type == type && !(Objects.data()[i].flags & OF_SHOULD_BE_DEAD);
	return n;
}

std::vector<objnum_t> robots()
{
	// Object numbers in rising order, worked out anew on each call. An index means the same robot
	// only as long as none is added or removed below it, and back() is the highest number, which
	// the tests take for the robot just made.
	std::vector<objnum_t> r;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == OBJ_ROBOT)
			r.push_back(static_cast<objnum_t>(i));
	return r;
}

// The lowest number of that type, even if the object is marked dead. The removal tests need this:
// they look the powerup up again afterwards to read its flag.
objnum_t first_of(uint8_t type)
{
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == type)
			return static_cast<objnum_t>(i);
	return object_none;
}

// The lowest wall of the type, or the number of walls when there is none. That is one past the
// table, and several callers index with the result at once, so the sample level must hold a
// blastable wall.
unsigned wall_of_type(uint8_t type)
{
	for (unsigned i = 0; i < Walls.get_count(); ++i)
		if (Walls.data()[i].type == type)
			return i;
	return Walls.get_count();
}

// Messages about robot makers name a place in Station, not a segment, so the station is looked up
// by its segment. Num_fuelcenters, the answer when nothing matches, is itself the first invalid
// number.
unsigned maker_station()
{
	for (unsigned i = 0; i < Num_fuelcenters; ++i)
		if (Station[i].segnum == sample_level::maker_seg)
			return i;
	return Num_fuelcenters;
}

// The game of two on the sample level: the local player 0 and player 1,
// whose ship sits beside the local one.
class multi_world : public sample_level::sample_level_test
{
      public:
	// Taken when the fixture object is made, before SetUp changes anything. The table tests call
	// SetUp and TearDown many times on one object; as these copies are not taken again, TearDown
	// restores the first values on each round.
	decltype(Weapon_info) saved_weapons = Weapon_info;
	decltype(Robot_info) saved_robots = Robot_info;
	unsigned saved_n_robots = N_robot_types, saved_n_powerups = N_powerup_types, saved_n_players = N_players;
	vkc::fix saved_level_time = ThisLevelTime;
	vkc::fix64 saved_teleport = Last_teleport_time, saved_cloak = Boss_cloak_start_time, saved_hit = Boss_hit_time;
	objnum_t ship1 = object_none;
	// Scratch value handed from a case's first function to its check, such as the wall strength a
	// message announces.
	vkc::fix noted = 0;

	void SetUp() override
	{
		N_powerup_types = MAX_POWERUP_TYPES;
		sample_level_test::SetUp();
		N_robot_types = 8;
		Weapon_info = {};
		// One plain set of numbers for the whole table, so that the shots receivers fire have a
		// speed, a lifetime and a strength whatever the table held before.
		for (auto &w : Weapon_info)
		{
			w.robot_hit_vclip = w.wall_hit_vclip = 0;
			w.wall_hit_sound = w.robot_hit_sound = w.flash_sound = -1;
			w.impact_size = F1_0;
			w.multi_damage_scale = F1_0;
			w.speed.fill(F1_0 * 100);
			w.lifetime = F1_0 * 10;
			w.strength.fill(F1_0);
		}
		for (auto &r : Robot_info)
		{
			r.exp1_vclip_num = r.exp2_vclip_num = 0;
			r.exp1_sound_num = r.exp2_sound_num = -1;
			// With one gun, 0 is the only ordinary gun number a robot has. The case with gun 7
			// relies on that; 255 is separate and drops a mine.
			r.n_guns = 1;
		}
		Boss_dying = 0;
		automap_clear_visited();
		// A running co-operative network game of two with shared robots, seen from player 0.
		// Numbers from 2 up are therefore players not in the game, which the refused messages make
		// use of.
		Game_mode = GM_NETWORK | GM_MULTI_COOP | GM_MULTI_ROBOTS;
		Network_status = NET_STATUS_PLAYING;
		Netgame = {};
		N_players = 2;
		Player_num = 0;
		// No object of the level is any player's own yet.
		reset_network_objects();
		Players[1] = {};
		Players[1].connected = CONN_STATE_PLAYING;
		// Player 1's ship is put on the spot of the local one. CT_NONE gives it no control of its
		// own, so what changes it in these tests is a received message.
		const imobjptridx_t s = obj_create(OBJ_PLAYER, 1, ConsoleObject->segnum, ConsoleObject->pos, &ConsoleObject->orient, ConsoleObject->size, CT_NONE, MT_PHYSICS, RT_POLYOBJ);
		ASSERT_NE(s, object_none);
		ship1 = s.get_unchecked_index();
		Players[1].objnum = ship1;
		// Emptied, so that a laser level or flag found here later comes from a message.
		Objects.data()[ship1].ctype.player_info = {};
		multi_reset_robot_slots();
		// Six robots at least, for the slot rules.
		while (robots().size() < 6)
		{
			vkc::vms_vector centre;
			compute_segment_center(centre, Segments.data()[sample_level::fuel_seg]);
			// ASSERT_NE leaves SetUp when no object can be made. A check that only reported would
			// let the loop run for ever, as the number of robots would stay below six.
			ASSERT_NE(obj_create(OBJ_ROBOT, 0, sample_level::fuel_seg, centre, nullptr, F1_0, CT_AI, MT_PHYSICS, RT_POLYOBJ), object_none);
		}
		// -1 means that nobody controls the robot. The level's own robots are set along with those
		// added above, since the control tests start from free robots.
		for (const objnum_t r : robots())
		{
			Objects.data()[r].ctype.ai_info.flags[AI_FLAG_CONTROLLER] = -1;
			Objects.data()[r].ctype.ai_info.flags[AI_FLAG_CONTROL_SLOT] = 0;
		}
		ASSERT_GE(robots().size(), 6u);
	}
	void TearDown() override
	{
		// What waits for the next packet leaves now, to nobody.
		net_udp_send_data(multibuf.data(), 0, MULTI_PRIO_NOW);
		Game_mode = 0;
		Network_status = NET_STATUS_MENU;
		N_players = saved_n_players;
		N_robot_types = saved_n_robots;
		N_powerup_types = saved_n_powerups;
		Players[1] = {};
		Weapon_info = saved_weapons;
		Robot_info = saved_robots;
		multi_reset_robot_slots();
		// The markers, the thief's loot, the time and the reactor the
		// messages changed.
		automap_clear_visited();
#if VK_GAME == 2
		for (auto &m : MarkerMessage)
			m.fill(0);
		Stolen_items.fill(255);
		Seismic_disturbance_end_time = 0;
#endif // VK_GAME == 2
		Control_center_destroyed = 0;
		Boss_dying = 0;
		reset_network_objects();
		ThisLevelTime = saved_level_time;
		Last_teleport_time = saved_teleport;
		Boss_cloak_start_time = saved_cloak;
		Boss_hit_time = saved_hit;
		Net_create_loc = 0;
	}
	static object &obj(objnum_t n)
	{
		return Objects.data()[n];
	}
	static void receive(unsigned pnum, const bytes &m)
	{
		// pnum is the player the packet came from. Many messages also carry a player number of
		// their own, and keeping the two apart lets a case deliver player 1's death from player 0,
		// which has to be refused.
		multi_process_bigdata(pnum, m.data(), static_cast<unsigned>(m.size()));
	}
	static bytes sent(uint8_t type)
	{
		// Senders build their message at the start of multibuf, so its head holds the last message
		// written. The type given here only decides how many bytes are copied and does not prove
		// that such a message was sent, which is why tests look at byte 0 as well.
		return bytes(multibuf.begin(), multibuf.begin() + message_length[type]);
	}
};

// What a sender writes.
struct sender_case
{
	const char *name;
	// Functions rather than ready bytes, because what is sent and what is expected depend on the
	// level after SetUp: object numbers, a wall's strength, the ship's direction.
	std::function<void(multi_world &)> send;
	std::function<bytes(multi_world &)> expected;
};

TEST_F(multi_world, EachSenderWritesItsLayout)
{
	// Three different components, one negative and one tiny, so that swapped axes, a lost sign or
	// a rounded low byte show up.
	const vkc::vms_vector v{F1_0, -2 * F1_0, 3};
	const std::vector<sender_case> cases
	{
		{"door open", [](multi_world &)
		 { multi_send_door_open(0x123, 2, 0x45); },
		 [](multi_world &)
		 { return msg(MULTI_DOOR_OPEN, [](bytes &b)
			      { le16(b, 0x123); b.push_back(2); if (VK_GAME == 2) b.push_back(0x45); }); }},
		    {"trigger", [](multi_world &)
		     { multi_send_trigger(7); },
		     [](multi_world &)
		     { return msg(MULTI_TRIGGER, [](bytes &b)
			          { b.push_back(0); b.push_back(7); }); }},
		    {"reactor fire", [v](multi_world &)
		     { multi_send_controlcen_fire(v, 3, 0x102); },
		     [v](multi_world &)
		     { return msg(MULTI_CONTROLCEN_FIRE, [v](bytes &b)
			          { vec(b, v); b.push_back(3); le16(b, 0x102); }); }},
		    {"reactor destroyed", [](multi_world &)
		     { multi_send_destroy_controlcen(0x0203, 1); },
		     [](multi_world &)
		     { return msg(MULTI_CONTROLCEN, [](bytes &b)
			          { le16(b, 0x0203); b.push_back(1); }); }},
		    {"robot made", [](multi_world &)
		     { multi_send_create_robot(2, 0x0140, 5); },
		     [](multi_world &)
		     { return msg(MULTI_CREATE_ROBOT, [](bytes &b)
			          { b.push_back(0); b.push_back(2); le16(b, 0x140); b.push_back(5); }); }},
		    {"object removed", [](multi_world &)
		     { multi_send_remobj(first_of(OBJ_POWERUP)); },
		     [](multi_world &)
		     { return msg(MULTI_REMOVE_OBJECT, [](bytes &b)
			          { le16(b, first_of(OBJ_POWERUP)); b.push_back(0xff); }); }},
		    {"sound", [](multi_world &)
		     { multi_send_play_sound(33, F1_0 / 2); },
		     [](multi_world &)
		     { return msg(MULTI_PLAY_SOUND, [](bytes &b)
			          { b.push_back(0); b.push_back(33); b.push_back(8); }); }},
		    {"cloak", [](multi_world &)
		     { multi_send_cloak(); },
		     [](multi_world &)
		     { return msg(MULTI_CLOAK); }},
		    {"decloak", [](multi_world &)
		     { multi_send_decloak(); },
		     [](multi_world &)
		     { return msg(MULTI_DECLOAK); }},
		    {"explosion", [](multi_world &)
		     { multi_send_create_explosion(1); },
		     [](multi_world &)
		     { return msg(MULTI_CREATE_EXPLOSION, [](bytes &b)
			          { b.push_back(1); }); }},
		    {"escape", [](multi_world &)
		     { multi_send_endlevel_start(true); },
		     [](multi_world &)
		     { return msg(MULTI_ENDLEVEL_START, [](bytes &b)
			          { b.push_back(0); b.push_back(1); }); }},
		    {"powerup made", [v](multi_world &)
		     { multi_send_create_powerup(POW_SHIELD_BOOST, 9, 0x0120, v); },
		     [v](multi_world &)
		     { return msg(MULTI_CREATE_POWERUP, [v](bytes &b)
			          { b.push_back(0); b.push_back(POW_SHIELD_BOOST); le16(b, 9); le16(b, 0x120); vec(b, v); }); }},
		    {"hostage door", [](multi_world &)
		     { multi_send_hostage_door_status(wall_of_type(WALL_BLASTABLE)); },
		     [](multi_world &)
		     { return msg(MULTI_HOSTAGE_DOOR, [](bytes &b)
			          { le16(b, wall_of_type(WALL_BLASTABLE)); le32(b, static_cast<uint32_t>(Walls.data()[wall_of_type(WALL_BLASTABLE)].hps)); }); }},
		    {"fire", [](multi_world &)
		     { multi_send_fire(1, 2, 1, 3, object_none, object_none); },
		     [](multi_world &)
		     { return msg(MULTI_FIRE, [](bytes &b)
			          { b.insert(b.end(), {0, 1, 2, 1, 3}); vec(b, ConsoleObject->orient.fvec); }); }},
		    {"fire tracking", [](multi_world &m)
		     { multi_send_fire(101, 0, 1, 1, m.ship1, object_none); },
		     [](multi_world &m)
		     { return msg(MULTI_FIRE_TRACK, [&m](bytes &b)
			          { b.insert(b.end(), {0, 101, 0, 1, 1}); vec(b, ConsoleObject->orient.fvec); le16(b, m.ship1); b.push_back(0xff); }); }},
		    {"robot explode", [](multi_world &)
		     { multi_send_robot_explode(robots()[0], 0); },
		     [](multi_world &)
		     { return msg(MULTI_ROBOT_EXPLODE, [](bytes &b)
			          { le16(b, 0); le16(b, robots()[0]); b.push_back(0xff); b.push_back(0xff); }); }},
		    {"robot claim", [](multi_world &)
		     { multi_send_claim_robot(robots()[1]); },
		     [](multi_world &)
		     { return msg(MULTI_ROBOT_CLAIM, [](bytes &b)
			          { b.push_back(0); b.push_back(0xff); le16(b, robots()[1]); }); }},
		    {"robot release", [](multi_world &)
		     { multi_send_release_robot(robots()[1]); },
		     [](multi_world &)
		     { return msg(MULTI_ROBOT_RELEASE, [](bytes &b)
			          { b.push_back(0); le16(b, robots()[1]); b.push_back(0xff); }); }},
		    {"robot fire, uncontrolled", [v](multi_world &)
		     { multi_send_robot_fire(vcobjptridx(robots()[2]), 255, v); },
		     [v](multi_world &)
		     { return msg(MULTI_ROBOT_FIRE, [v](bytes &b)
			          { b.push_back(0); le16(b, robots()[2]); b.push_back(0xff); b.push_back(255); vec(b, v); }); }},
		    {"boss teleport", [](multi_world &)
		     { multi_send_boss_teleport(vcobjptridx(robots()[0]), 12); },
		     [](multi_world &)
		     { return msg(MULTI_BOSS_TELEPORT, [](bytes &b)
			          { le16(b, robots()[0]); le16(b, 12); }); }},
		    {"boss cloak", [](multi_world &)
		     { multi_send_boss_cloak(vcobjptridx(robots()[0])); },
		     [](multi_world &)
		     { return msg(MULTI_BOSS_CLOAK, [](bytes &b)
			          { le16(b, robots()[0]); }); }},
		    {"boss gate on", [](multi_world &)
		     { multi_send_boss_start_gate(vcobjptridx(robots()[0])); },
		     [](multi_world &)
		     { return msg(MULTI_BOSS_START_GATE, [](bytes &b)
			          { le16(b, robots()[0]); }); }},
		    {"boss gate off", [](multi_world &)
		     { multi_send_boss_stop_gate(vcobjptridx(robots()[0])); },
		     [](multi_world &)
		     { return msg(MULTI_BOSS_STOP_GATE, [](bytes &b)
			          { le16(b, robots()[0]); }); }},
		    {"boss gates a robot", [](multi_world &)
		     { multi_send_boss_create_robot(vcobjptridx(robots()[0]), 3, vcobjptridx(robots()[1])); },
		     [](multi_world &)
		     { return msg(MULTI_BOSS_CREATE_ROBOT, [](bytes &b)
			          { le16(b, robots()[0]); le16(b, robots()[1]); le16(b, Objects.data()[robots()[1]].segnum); b.push_back(3); }); }},
		    {"ship's death", [](multi_world &)
		     {
			     player_info &pi = ConsoleObject->ctype.player_info;
			     // The sender cases share one SetUp, so the ship's contents are kept here and put
			     // back at the end for the cases that follow.
			     const player_info saved = pi;
			     pi.primary_weapon_flags = 0x0103;
			     pi.laser_level = 2;
			     pi.secondary_ammo[HOMING_INDEX] = 3;
			     pi.vulcan_ammo = 0x1234;
			     pi.powerup_flags = PLAYER_FLAGS_BLUE_KEY;
			     // What the contents became: 5, nothing kept, 6.
			     Net_create_objnums[0] = 5;
			     // An entry of 0 keeps its place in the list and goes out as 0xffff. Receivers
			     // match the numbers by position with the powerups they make, so leaving the entry
			     // out would move 6 to the wrong one.
			     Net_create_objnums[1] = 0;
			     Net_create_objnums[2] = 6;
			     Net_create_loc = 3;
			     multi_send_player_deres(deres_type_t::explode);
			     // The message uses the list up. It also enters what it named as player 0's own,
			     // so that object 6 can later be named by owner and number.
			     EXPECT_EQ(Net_create_loc, 0u);
			     EXPECT_EQ(objnum_local_to_remote(6), (remote_objnum{0, 6}));
			     pi = saved; },
		     [](multi_world &)
		     { return msg(MULTI_PLAYER_DERES, [](bytes &b)
			          {
				          // Player 0, kind 0, then 03, the low byte of the primary weapon flags
				          // 0x0103. The high byte 01 follows only with VK_GAME 2, where the field
				          // has two bytes.
				          b.insert(b.end(), {0, 0, 3});
				          if (VK_GAME == 2)
					          b.push_back(1);
				          // Laser level 2 and three homing missiles, whose count stands first
				          // among the secondary weapons. The zeros after them are the other nine,
				          // or four, counts.
				          b.insert(b.end(), {2, 3});
				          b.insert(b.end(), VK_GAME == 2 ? 9 : 4, 0);
				          le16(b, 0x1234);
				          le32(b, PLAYER_FLAGS_BLUE_KEY);
				          b.push_back(3);
				          le16(b, 5);
				          le16(b, 0xffff);
				          le16(b, 6);
				          // Unused places are filled with 0xffff and not with 0, which is an
				          // object number too. The loop stops before the message's last bytes,
				          // four or one, which stay zero.
				          while (b.size() < message_length[MULTI_PLAYER_DERES] - (VK_GAME == 2 ? 4 : 1))
					          le16(b, 0xffff); }); }},
#if VK_GAME == 2
		    {"seismic", [](multi_world &)
		     { multi_send_seismic(3 * F1_0); },
		     [](multi_world &)
		     { return msg(MULTI_SEISMIC, [](bytes &b)
			          { le32(b, 3 * F1_0); }); }},
		    {"blobs", [](multi_world &)
		     { multi_send_drop_blobs(0); },
		     [](multi_world &)
		     { return msg(MULTI_DROP_BLOB); }},
		    {"sound function", [](multi_world &)
		     { multi_send_sound_function(3, 40); },
		     [](multi_world &)
		     { return msg(MULTI_SOUND_FUNCTION, [](bytes &b)
			          { b.insert(b.end(), {0, 3, 40}); }); }},
		    {"final boss", [](multi_world &)
		     { multi_send_finish_game(); },
		     [](multi_world &)
		     { return msg(MULTI_FINISH_GAME); }},
		    {"marker", [v](multi_world &)
		     { multi_send_drop_marker(1, v, 1, "ab"); },
		     [v](multi_world &)
		     { return msg(MULTI_MARKER, [v](bytes &b)
			          { b.push_back(1); b.push_back(1); vec(b, v); b.push_back('a'); b.push_back('b'); }); }},
		    {"stolen items", [](multi_world &)
		     { Stolen_items.fill(255); Stolen_items[3] = 7; multi_send_stolen_items(); },
		     [](multi_world &)
		     { return msg(MULTI_STOLEN_ITEMS, [](bytes &b)
			          { for (unsigned i = 0; i < 10; ++i) b.push_back(i == 3 ? 7 : 255); }); }},
		    {"monitor blown", [v](multi_world &)
		     { multi_send_effect_blowup(5, 4, v); },
		     [v](multi_world &)
		     { return msg(MULTI_EFFECT_BLOWUP, [v](bytes &b)
			          { b.push_back(0); le16(b, 5); b.push_back(4); vec(b, v); }); }},
#endif // VK_GAME == 2
	};
	for (const auto &c : cases)
	{
		// A byte the sender leaves unwritten would keep an earlier message's value and might look
		// right by chance; 0xee makes it show. The expected type sets the length compared, so a
		// sender that writes another type already differs in the first byte.
		multibuf.fill(0xee);
		c.send(*this);
		const bytes want = c.expected(*this);
		EXPECT_EQ(hex(sent(want[0])), hex(want)) << c.name;
	}
}

// Player 0's own position message is handed back as if it came from player 1. It carries no player
// number, so the sender's number alone decides that ship1 moves, and ship1 must then have exactly
// the local ship's place and velocity.
TEST_F(multi_world, PositionsTravelWhole)
{
	object &from = *ConsoleObject;
	from.pos.x += 3 * F1_0;
	from.mtype.phys_info.velocity = {F1_0, 2 * F1_0, -F1_0};
	multi_send_position(Players[0].objnum);
	const bytes m = sent(MULTI_POSITION);
	EXPECT_EQ(m[0], MULTI_POSITION);
	// One byte of type, four orientation numbers of two bytes and 12 bytes of position: the
	// segment starts at 1 + 8 + 12 = 21.
	EXPECT_EQ(m[21] | m[22] << 8, from.segnum);
	receive(1, m);
	EXPECT_EQ(obj(ship1).pos, from.pos);
	EXPECT_EQ(obj(ship1).mtype.phys_info.velocity, from.mtype.phys_info.velocity);
}

// What a receiver does.
struct receiver_case
{
	const char *name;
	// Runs after SetUp and may also prepare the world, for instance by making a robot a boss or by
	// noting a value for the check.
	std::function<bytes(multi_world &)> message;
	std::function<void(multi_world &)> check;
	unsigned from = 1;
};

TEST_F(multi_world, EachReceiverActs)
{
	const vkc::vms_vector here = ConsoleObject->pos;
	const std::vector<receiver_case> cases
	{
		{"door opens", [](multi_world &)
		 { return msg(MULTI_DOOR_OPEN, [](bytes &b)
			      { le16(b, sample_level::plain_door_seg); b.push_back(WRIGHT); b.push_back(0); }); },
		 [](multi_world &)
		 {
			 // The wall is found through the same segment and side that the message named. No
			 // frame of the game runs between receiving and checking, so the door has only begun
			 // to open.
			 const wall &w = Walls.data()[Segments.data()[sample_level::plain_door_seg].sides[WRIGHT].wall_num];
			 EXPECT_EQ(w.state, WALL_DOOR_OPENING);
		 }},
		    {"blastable wall bursts", [](multi_world &)
		     { const wall &w = Walls.data()[wall_of_type(WALL_BLASTABLE)]; return msg(MULTI_DOOR_OPEN, [&w](bytes &b) { le16(b, w.segnum); b.push_back(static_cast<uint8_t>(w.sidenum)); }); },
		     [](multi_world &)
		     { EXPECT_TRUE(Walls.data()[wall_of_type(WALL_BLASTABLE)].flags & WALL_BLASTED); }},
		    {"damaged wall", [](multi_world &m)
		     { const wall &w = Walls.data()[wall_of_type(WALL_BLASTABLE)]; m.noted = w.hps - F1_0; return msg(MULTI_HOSTAGE_DOOR, [&w](bytes &b) { le16(b, wall_of_type(WALL_BLASTABLE)); le32(b, static_cast<uint32_t>(w.hps - F1_0)); }); },
		     [](multi_world &m)
		     {
			     // A wall without animation frames bursts at the first damage.
			     const wall &w = Walls.data()[wall_of_type(WALL_BLASTABLE)];
			     EXPECT_TRUE(w.hps == m.noted || (w.flags & WALL_BLASTED));
		     }},
		    {"heartbeat", [](multi_world &)
		     { return msg(MULTI_HEARTBEAT, [](bytes &b)
			          { le32(b, 77 * F1_0); }); },
		     [](multi_world &)
		     { EXPECT_EQ(ThisLevelTime, 77 * F1_0); }},
		    {"object removed", [](multi_world &)
		     { return msg(MULTI_REMOVE_OBJECT, [](bytes &b)
			          { le16(b, first_of(OBJ_POWERUP)); b.push_back(0xff); }); },
		     [](multi_world &)
		     {
			     bool dead = false;
			     // The removal only marks the object, so it is still in the table with its type
			     // and can be found by its flag.
			     for (unsigned i = 0; i < Objects.get_count(); ++i)
				     dead |= Objects.data()[i].type == OBJ_POWERUP && (Objects.data()[i].flags & OF_SHOULD_BE_DEAD);
			     EXPECT_TRUE(dead);
		     }},
		    {"ship's position", [here](multi_world &)
		     { object o = *ConsoleObject; o.pos.y += F1_0; quaternionpos q; create_quaternionpos(&q, o, 0); return msg(MULTI_POSITION, [q](bytes &b) { le16(b, static_cast<uint16_t>(q.orient.w)); le16(b, static_cast<uint16_t>(q.orient.x)); le16(b, static_cast<uint16_t>(q.orient.y)); le16(b, static_cast<uint16_t>(q.orient.z)); vec(b, q.pos); le16(b, static_cast<uint16_t>(q.segment)); }); },
		     [here](multi_world &m)
		     { EXPECT_EQ(obj(m.ship1).pos.y, here.y + F1_0); }},
		    {"cloak", [](multi_world &)
		     { return msg(MULTI_CLOAK, [](bytes &b)
			          { b.push_back(1); }); },
		     [](multi_world &m)
		     { EXPECT_TRUE(obj(m.ship1).ctype.player_info.powerup_flags & PLAYER_FLAGS_CLOAKED); }},
		    {"escape", [](multi_world &)
		     { return msg(MULTI_ENDLEVEL_START, [](bytes &b)
			          { b.push_back(1); b.push_back(0); }); },
		     [](multi_world &)
		     { EXPECT_EQ(Players[1].connected, CONN_STATE_ESCAPED); }},
		    {"secret escape", [](multi_world &)
		     { return msg(MULTI_ENDLEVEL_START, [](bytes &b)
			          { b.push_back(1); b.push_back(1); }); },
		     [](multi_world &)
		     { EXPECT_EQ(Players[1].connected, CONN_STATE_FOUND_SECRET); }},
		    {"ship's explosion", [](multi_world &)
		     { return msg(MULTI_CREATE_EXPLOSION, [](bytes &b)
			          { b.push_back(1); }); },
		     [](multi_world &)
		     { EXPECT_GE(count_of(OBJ_FIREBALL), 1u); }},
		    {"reactor destroyed", [](multi_world &)
		     { return msg(MULTI_CONTROLCEN, [](bytes &b)
			          { le16(b, first_of(OBJ_CNTRLCEN)); b.push_back(1); }); },
		     [](multi_world &)
		     { EXPECT_TRUE(Control_center_destroyed); }},
		    {"reactor fires", [](multi_world &)
		     { object &r = obj(first_of(OBJ_CNTRLCEN)); r.ctype.reactor_info.gun_pos[0] = r.pos; return msg(MULTI_CONTROLCEN_FIRE, [](bytes &b) { vec(b, {F1_0, 0, 0}); b.push_back(0); le16(b, first_of(OBJ_CNTRLCEN)); }); },
		     [](multi_world &)
		     { EXPECT_EQ(count_of(OBJ_WEAPON), 1u); }},
		    {"ship fires", [](multi_world &)
		     { return msg(MULTI_FIRE, [](bytes &b)
			          { b.insert(b.end(), {1, 0, 0, 0, 1}); vec(b, ConsoleObject->orient.fvec); }); },
		     [](multi_world &m)
		     {
			     // The first weapon found is taken for the one just fired. Its parent has to be
			     // player 1's ship and not the local one, as that tells whose shot it is.
			     const objnum_t w = first_of(OBJ_WEAPON);
			     ASSERT_NE(w, object_none);
			     EXPECT_EQ(obj(w).ctype.laser_info.parent_num, m.ship1);
		     }},
		    {"powerup made", [here](multi_world &)
		     { return msg(MULTI_CREATE_POWERUP, [here](bytes &b)
			          { b.push_back(1); b.push_back(POW_SHIELD_BOOST); le16(b, ConsoleObject->segnum); le16(b, 200); vec(b, here); }); },
		     [here](multi_world &)
		     {
			     const objnum_t p = Net_create_objnums[0];
			     (void)p;
			     bool found = false;
			     for (unsigned i = 0; i < Objects.get_count(); ++i)
				     found |= Objects.data()[i].type == OBJ_POWERUP && Objects.data()[i].id == POW_SHIELD_BOOST && Objects.data()[i].pos == here;
			     EXPECT_TRUE(found);
		     }},
		    {"weapon dropped", [](multi_world &)
		     { return msg(MULTI_DROP_WEAPON, [](bytes &b)
			          { b.push_back(POW_VULCAN_WEAPON); le16(b, 200); le16(b, 1234); le32(b, 99); }); },
		     [](multi_world &)
		     {
			     // The receiver chooses its own object number, so the powerup is looked for by
			     // what it is. The count of 1234 from the message sets it apart from other
			     // powerups of that id.
			     bool found = false;
			     for (unsigned i = 0; i < Objects.get_count(); ++i)
				     found |= Objects.data()[i].type == OBJ_POWERUP && Objects.data()[i].id == POW_VULCAN_WEAPON && Objects.data()[i].ctype.powerup_info.count == 1234;
			     EXPECT_TRUE(found);
		     }},
		    {"robot claimed", [](multi_world &)
		     { return msg(MULTI_ROBOT_CLAIM, [](bytes &b)
			          { b.push_back(1); b.push_back(0xff); le16(b, robots()[0]); }); },
		     [](multi_world &)
		     { EXPECT_EQ(obj(robots()[0]).ctype.ai_info.flags[AI_FLAG_CONTROLLER], 1); }},
		    {"robot moves", [here](multi_world &)
		     { object o = obj(robots()[0]); o.pos = here; o.segnum = ConsoleObject->segnum; quaternionpos q; create_quaternionpos(&q, o, 0); return msg(MULTI_ROBOT_POSITION, [q](bytes &b) { b.push_back(1); le16(b, robots()[0]); b.push_back(0xff); le16(b, static_cast<uint16_t>(q.orient.w)); le16(b, static_cast<uint16_t>(q.orient.x)); le16(b, static_cast<uint16_t>(q.orient.y)); le16(b, static_cast<uint16_t>(q.orient.z)); vec(b, q.pos); le16(b, static_cast<uint16_t>(q.segment)); }); },
		     [here](multi_world &)
		     { EXPECT_EQ(obj(robots()[0]).pos, here); }},
		    {"robot drops a mine", [](multi_world &)
		     { return msg(MULTI_ROBOT_FIRE, [](bytes &b)
			          { b.push_back(1); le16(b, robots()[0]); b.push_back(0xff); b.push_back(255); vec(b, {F1_0, 0, 0}); }); },
		     [](multi_world &)
		     {
			     const objnum_t w = first_of(OBJ_WEAPON);
			     ASSERT_NE(w, object_none);
			     // Gun number 255 in the message stands for a dropped mine, hence the proximity
			     // weapon instead of the robot's own.
			     EXPECT_EQ(obj(w).id, PROXIMITY_ID);
		     }},
		    {"robot explodes", [](multi_world &)
		     { return msg(MULTI_ROBOT_EXPLODE, [](bytes &b)
			          { le16(b, Players[0].objnum); le16(b, robots()[0]); b.push_back(0xff); b.push_back(0xff); }); },
		     [](multi_world &)
		     { EXPECT_GE(count_of(OBJ_FIREBALL), 1u); }},
		    {"robot maker", [](multi_world &)
		     { return msg(MULTI_CREATE_ROBOT, [](bytes &b)
			          { b.push_back(1); b.push_back(static_cast<uint8_t>(maker_station())); le16(b, 300); b.push_back(0); }); },
		     [](multi_world &)
		     {
			     // The robot is made locally and gets a local number, while the sender calls it
			     // 300. The pair of player 1 and 300 must lead to it from now on, or later
			     // messages about the robot would find nothing or another object. matcen_creator
			     // holds the station's number together with MATCEN_CREATOR_FLAG.
			     const objnum_t last = robots().back();
			     EXPECT_EQ(obj(last).segnum, sample_level::maker_seg);
			     EXPECT_EQ(static_cast<uint8_t>(obj(last).matcen_creator), MATCEN_CREATOR_FLAG | maker_station());
			     EXPECT_EQ(objnum_remote_to_local(300, 1), last) << "the sender's number names the robot";
		     }},
		    {"robot's contents", [here](multi_world &)
		     { return msg(MULTI_CREATE_ROBOT_POWERUPS, [here](bytes &b)
			          { b.insert(b.end(), {1, 3, OBJ_POWERUP, POW_SHIELD_BOOST}); le16(b, ConsoleObject->segnum); vec(b, here); le16(b, 200); le16(b, 201); le16(b, 0xffff); le16(b, 0xffff); }); },
		     [](multi_world &)
		     {
			     // The message counts three powerups but names only two, 200 and 201, with 0xffff
			     // in the other places. The unnamed third must not stay, since the sender has no
			     // such object.
			     unsigned n = 0;
			     for (unsigned i = 0; i < Objects.get_count(); ++i)
				     n += Objects.data()[i].type == OBJ_POWERUP && Objects.data()[i].id == POW_SHIELD_BOOST && !(Objects.data()[i].flags & OF_SHOULD_BE_DEAD) && Objects.data()[i].mtype.phys_info.velocity.x != 0;
			     EXPECT_EQ(n, 2u) << "the third object the sender did not name is deleted";
			     for (const unsigned remote : {200u, 201u})
			     {
				     const unsigned local = objnum_remote_to_local(remote, 1);
				     // An unknown number comes back as a value beyond the table, so the case has
				     // to stop here before it is used as an index.
				     ASSERT_LT(local, Objects.get_count()) << remote;
				     EXPECT_EQ(obj(static_cast<objnum_t>(local)).type, OBJ_POWERUP) << remote;
			     }
		     }},
		    {"boss gates a robot", [](multi_world &)
		     { Robot_info[obj(robots()[0]).id].boss_flag = 1; Last_gate_time = GameTime64 - Gate_interval - 1; vkc::d_srand(1); return msg(MULTI_BOSS_CREATE_ROBOT, [](bytes &b) { le16(b, robots()[0]); le16(b, 310); le16(b, sample_level::fuel_seg); b.push_back(0); }); },
		     [](multi_world &)
		     {
			     // The case moved Last_gate_time back by more than one Gate_interval, so the wait
			     // between two gatings is over, and fixed the random seed, so the result is the
			     // same on each run.
			     const objnum_t last = robots().back();
			     EXPECT_EQ(obj(last).segnum, sample_level::fuel_seg);
			     EXPECT_EQ(objnum_remote_to_local(310, 1), last) << "the sender's number names the robot";
		     }},
		    {"ship's death", [](multi_world &)
		     { reset_network_objects(); return deres(1, 0, 2, 3); },
		     [](multi_world &m)
		     {
			     // Two lasers, a shield and an energy boost: the fourth,
			     // which the sender did not name, goes.
			     EXPECT_EQ(eggs(true), 3u);
			     EXPECT_EQ(eggs(false), 1u);
			     for (unsigned i = 0; i < 3; ++i)
			     {
				     const unsigned local = objnum_remote_to_local(300 + i, 1);
				     ASSERT_LT(local, Objects.get_count()) << i;
				     EXPECT_EQ(obj(static_cast<objnum_t>(local)).type, OBJ_POWERUP) << i;
			     }
			     // Kind 0 is a ship blown up: it turns into a ghost and takes the laser level the
			     // message gave. With kind 1, in the next case, only the contents are left behind
			     // and the ship stays a ship.
			     EXPECT_EQ(obj(m.ship1).type, OBJ_GHOST);
			     EXPECT_EQ(obj(m.ship1).ctype.player_info.laser_level, 2);
		     }},
		    {"ship's contents left behind", [](multi_world &)
		     { reset_network_objects(); return deres(1, 1, 0, 5); },
		     [](multi_world &m)
		     {
			     // A shield and an energy boost; the sender's other three
			     // are not this machine's.
			     EXPECT_EQ(eggs(true), 2u);
			     // Here the sender names more objects than are made. Nothing is deleted, and a
			     // number without a local powerup, such as 302, stays unknown instead of leading
			     // to some other object.
			     EXPECT_EQ(eggs(false), 0u);
			     EXPECT_EQ(objnum_remote_to_local(302, 1), OBJNUM_NONE_REMOTE);
			     EXPECT_EQ(obj(m.ship1).type, OBJ_PLAYER);
		     }},
		    {"boss cloaks", [](multi_world &)
		     { Robot_info[obj(robots()[0]).id].boss_flag = 1; return msg(MULTI_BOSS_CLOAK, [](bytes &b) { le16(b, robots()[0]); }); },
		     [](multi_world &)
		     { EXPECT_EQ(Boss_cloak_start_time, GameTime64); EXPECT_EQ(obj(robots()[0]).ctype.ai_info.flags[AI_FLAG_BOSS_CLOAKED], 1); }},
		    {"boss teleports", [](multi_world &)
		     { Robot_info[obj(robots()[0]).id].boss_flag = 1; return msg(MULTI_BOSS_TELEPORT, [](bytes &b) { le16(b, robots()[0]); le16(b, sample_level::fuel_seg); }); },
		     [](multi_world &)
		     { EXPECT_EQ(obj(robots()[0]).segnum, sample_level::fuel_seg); EXPECT_EQ(Last_teleport_time, GameTime64); }},
#if VK_GAME == 2
		    {"wall state", [](multi_world &)
		     { return msg(MULTI_WALL_STATUS, [](bytes &b)
			          { le16(b, 0); b.insert(b.end(), {WALL_OPEN, 0x20, 0}); }); },
		     [](multi_world &)
		     { EXPECT_EQ(Walls.data()[0].type, WALL_OPEN); EXPECT_EQ(Walls.data()[0].flags, 0x20); }},
		    {"lights out", [](multi_world &)
		     { return msg(MULTI_LIGHT, [](bytes &b)
			          { le32(b, 3); b.push_back(0x05); for (unsigned i = 0; i < 6; ++i) le16(b, 10 + i); }); },
		     [](multi_world &)
		     {
			     // 0x05 has bits 0 and 2 set, one bit for a side. Six texture numbers were sent,
			     // 10 to 15; sides 0 and 2 take 10 and 12, while side 1 has no bit, so its 11 is
			     // passed over.
			     const segment &s = Segments.data()[3];
			     EXPECT_EQ(s.sides[0].tmap_num2, 10);
			     EXPECT_EQ(s.sides[2].tmap_num2, 12);
			     EXPECT_NE(s.sides[1].tmap_num2, 11);
		     }},
		    {"one-shot trigger used", [](multi_world &)
		     { return msg(MULTI_START_TRIGGER, [](bytes &b)
			          { b.push_back(0); }); },
		     [](multi_world &)
		     { EXPECT_TRUE(Triggers.data()[0].flags & TRGF_DISABLED); }},
		    {"stolen items", [](multi_world &)
		     { return msg(MULTI_STOLEN_ITEMS, [](bytes &b)
			          { for (unsigned i = 0; i < 10; ++i) b.push_back(static_cast<uint8_t>(i)); }); },
		     [](multi_world &)
		     { EXPECT_EQ(Stolen_items[9], 9); }},
		    {"earthquake", [](multi_world &)
		     { return msg(MULTI_SEISMIC, [](bytes &b)
			          { le32(b, 4 * F1_0); }); },
		     [](multi_world &)
		     { EXPECT_EQ(Seismic_disturbance_end_time, GameTime64 + 4 * F1_0); }},
		    {"marker", [here](multi_world &)
		     { return msg(MULTI_MARKER, [here](bytes &b)
			          { b.push_back(1); b.push_back(1); vec(b, here); for (const char c : std::string("over here")) b.push_back(static_cast<uint8_t>(c)); }); },
		     [](multi_world &)
		     {
			     // With two markers for a player, marker 1 of player 1 is entry 1 * 2 + 1 = 3.
			     EXPECT_STREQ(MarkerMessage[3].data(), "over here");
			     ASSERT_LT(MarkerObject[3], Objects.get_count());
			     EXPECT_EQ(obj(MarkerObject[3]).type, OBJ_MARKER);
		     }},
		    {"afterburner blobs", [](multi_world &)
		     { return msg(MULTI_DROP_BLOB, [](bytes &b)
			          { b.push_back(1); }); },
		     [](multi_world &)
		     { EXPECT_GE(count_of(OBJ_FIREBALL), 1u); }},
#endif // VK_GAME == 2
	};
	for (const auto &c : cases)
	{
		// GoogleTest has already run SetUp once and runs TearDown again at the end, so both must
		// bear repetition. A fresh level for the case keeps the effects of one message, such as a
		// destroyed reactor, from reaching the next.
		SetUp();
		const bytes m = c.message(*this);
		ASSERT_EQ(m.size(), message_length[m[0]]) << c.name;
		receive(c.from, m);
		SCOPED_TRACE(c.name);
		c.check(*this);
		TearDown();
	}
}

// What a machine made itself and announced goes by its owner's number for
// it: a sender names a mapped object by owner and remote number, a receiver
// finds the local object through the owner's table and maps what it makes
// in answer to the sender's number; a ghost that reappears flies again.
struct owned_case
{
	const char *name;
	std::function<void(multi_world &)> act;
	std::function<void(multi_world &)> check;
};

// The local object player `owner`'s number `remote` names, or object_none.
objnum_t local_of(unsigned owner, unsigned remote)
{
	const unsigned l = objnum_remote_to_local(remote, static_cast<int>(owner));
	// A number the owner never announced comes back as a value beyond the table, which the
	// comparison turns into object_none.
	return l < Objects.get_count() ? static_cast<objnum_t>(l) : object_none;
}

// Object numbers differ between machines, so a message names an object by owner and owner's
// number: number 55 of player 1 is written 37 00 01. An object nobody announced goes by its local
// number with 0xff as owner, and so does one whose owner, like player 6 in this game of two, is
// not counted.
TEST_F(multi_world, ObjectsGoByTheirOwnersNumbers)
{
	const vkc::vms_vector here = ConsoleObject->pos;
	const std::vector<owned_case> cases{
	    {"a removal names an owned powerup by its owner's number", [](multi_world &m)
	     { m.noted = first_of(OBJ_POWERUP); map_objnum_local_to_remote(first_of(OBJ_POWERUP), 55, 1); multi_send_remobj(first_of(OBJ_POWERUP)); },
	     [](multi_world &)
	     { EXPECT_EQ(hex(sent(MULTI_REMOVE_OBJECT)), hex(msg(MULTI_REMOVE_OBJECT, [](bytes &b)
		                                                 { le16(b, 55); b.push_back(1); }))); }},
	    {"an object of no owner goes by its own number", [](multi_world &)
	     { multi_send_remobj(first_of(OBJ_POWERUP)); },
	     [](multi_world &)
	     { EXPECT_EQ(hex(sent(MULTI_REMOVE_OBJECT)), hex(msg(MULTI_REMOVE_OBJECT, [](bytes &b)
		                                                 { le16(b, first_of(OBJ_POWERUP)); b.push_back(0xff); }))); }},
	    {"an owner the game does not count is not named", [](multi_world &)
	     { map_objnum_local_to_remote(first_of(OBJ_POWERUP), 55, 6); multi_send_remobj(first_of(OBJ_POWERUP)); },
	     [](multi_world &)
	     { EXPECT_EQ(hex(sent(MULTI_REMOVE_OBJECT)), hex(msg(MULTI_REMOVE_OBJECT, [](bytes &b)
		                                                 { le16(b, first_of(OBJ_POWERUP)); b.push_back(0xff); }))); }},
	    {"a removal by the owner's number finds the local powerup", [](multi_world &)
	     { map_objnum_local_to_remote(first_of(OBJ_POWERUP), 55, 1); receive(1, msg(MULTI_REMOVE_OBJECT, [](bytes &b) { le16(b, 55); b.push_back(1); })); },
	     [](multi_world &)
	     { EXPECT_TRUE(obj(first_of(OBJ_POWERUP)).flags & OF_SHOULD_BE_DEAD); }},
	    {"a removal by a number the owner never announced changes nothing", [](multi_world &)
	     { map_objnum_local_to_remote(first_of(OBJ_POWERUP), 55, 1); receive(1, msg(MULTI_REMOVE_OBJECT, [](bytes &b) { le16(b, first_of(OBJ_POWERUP)); b.push_back(1); })); },
	     [](multi_world &)
	     { EXPECT_FALSE(obj(first_of(OBJ_POWERUP)).flags & OF_SHOULD_BE_DEAD); }},
	    {"a powerup made for the sender goes by its number", [here](multi_world &)
	     { receive(1, msg(MULTI_CREATE_POWERUP, [here](bytes &b)
		              { b.push_back(1); b.push_back(POW_SHIELD_BOOST); le16(b, ConsoleObject->segnum); le16(b, 0x77); vec(b, here); })); },
	     [](multi_world &)
	     {
		     const objnum_t p = local_of(1, 0x77);
		     ASSERT_NE(p, object_none);
		     EXPECT_EQ(obj(p).type, OBJ_POWERUP);
		     // The table has to work both ways: from the sender's number to the local object, and
		     // back, so that this machine can name the powerup in its own messages.
		     EXPECT_EQ(objnum_local_to_remote(p), (remote_objnum{1, 0x77}));
	     }},
	    {"a weapon the sender dropped goes by its number", [](multi_world &)
	     { receive(1, msg(MULTI_DROP_WEAPON, [](bytes &b)
		              { b.push_back(POW_VULCAN_WEAPON); le16(b, 0x66); le16(b, 1234); le32(b, 99); })); },
	     [](multi_world &)
	     {
		     const objnum_t p = local_of(1, 0x66);
		     ASSERT_NE(p, object_none);
		     EXPECT_EQ(obj(p).id, POW_VULCAN_WEAPON);
		     EXPECT_EQ(obj(p).ctype.powerup_info.count, 1234);
	     }},
	    {"a ghost that reappears is a ship again", [](multi_world &m)
	     { multi_make_player_ghost(1); receive(1, msg(MULTI_REAPPEAR, [&m](bytes &b) { b.push_back(1); le16(b, m.ship1); })); },
	     [](multi_world &m)
	     {
		     EXPECT_EQ(obj(m.ship1).type, OBJ_PLAYER);
		     EXPECT_EQ(obj(m.ship1).movement_type, MT_PHYSICS);
		     EXPECT_EQ(obj(m.ship1).render_type, RT_POLYOBJ);
	     }},
	    {"a reappear of another player's ship leaves the ghost", [](multi_world &m)
	     { N_players = 3; multi_make_player_ghost(1); receive(2, msg(MULTI_REAPPEAR, [&m](bytes &b) { b.push_back(2); le16(b, m.ship1); })); },
	     [](multi_world &m)
	     { EXPECT_EQ(obj(m.ship1).type, OBJ_GHOST); }},
	};
	for (const auto &c : cases)
	{
		SetUp();
		// No mapping of an earlier case may remain, or a number that should be unknown would find
		// an object. The same call after the check clears what this case entered.
		reset_network_objects();
		c.act(*this);
		SCOPED_TRACE(c.name);
		c.check(*this);
		reset_network_objects();
		TearDown();
	}
}

// The world as receivers may change it: objects, walls, triggers, the
// mine's sides, markers, the thief's loot, the reactor and the time.
struct world_state
{
	bytes objects, walls, triggers, segments, stations, markers;
	unsigned n_objects;
	int reactor_destroyed;
	vkc::fix level_time;
	vkc::fix64 seismic = 0;
	// Copies the bytes of n elements, so that tables of different types can be kept and compared
	// in one way. Pointers inside them count as addresses; what they point to is not looked at.
	template <typename T>
	static bytes raw(const T *p, std::size_t n)
	{
		const auto *b = reinterpret_cast<const uint8_t *>(p);
		return bytes(b, b + n * sizeof(T));
	}
	static world_state now()
	{
		world_state w;
		// The whole table and not only the part in use, so that a receiver that alters a free slot
		// is caught too. Walls, triggers and segments are taken up to their count.
		w.objects = raw(Objects.data(), MAX_OBJECTS);
		w.walls = raw(Walls.data(), Walls.get_count());
		w.triggers = raw(Triggers.data(), Triggers.get_count());
		w.segments = raw(Segments.data(), Segments.get_count());
		w.stations = raw(Station.data(), Station.size());
		w.markers = raw(MarkerMessage.data(), MarkerMessage.size());
		const bytes objs = raw(MarkerObject.data(), MarkerObject.size());
		// The marker objects' numbers, and with VK_GAME 2 the stolen items, go into the same
		// vector as the marker texts, so they need no member of their own.
		w.markers.insert(w.markers.end(), objs.begin(), objs.end());
#if VK_GAME == 2
		const bytes loot = raw(Stolen_items.data(), Stolen_items.size());
		w.markers.insert(w.markers.end(), loot.begin(), loot.end());
#endif // VK_GAME == 2
		w.n_objects = Objects.get_count();
		w.reactor_destroyed = Control_center_destroyed;
		w.level_time = ThisLevelTime;
#if VK_GAME == 2
		w.seismic = Seismic_disturbance_end_time;
#endif // VK_GAME == 2
		return w;
	}
	// Compares member by member, so a table added to the struct is compared without further work,
	// provided now() fills it. `seismic` stays 0 where VK_GAME is not 2 and then never differs.
	bool operator==(const world_state &) const = default;
};

struct ignored_case
{
	const char *name;
	std::function<bytes(multi_world &)> message;
	// Set in the cases whose point is the sender: a player not in the game, or the local player,
	// whose number on an incoming message must not make it act.
	unsigned from = 1;
};

// The messages have their proper length and are as a rule valid but for one thing, so a refusal
// points to the check for that. Counts of segments, walls, triggers or objects serve as bad
// numbers because they are the first ones past the end.
TEST_F(multi_world, AMessageNamingWhatIsNotThereChangesNothing)
{
	const vkc::vms_vector here = ConsoleObject->pos;
	// A function, so that the count is read when a case builds its message, after the loop has set
	// the level up.
	const auto seg_count = []
	{ return static_cast<unsigned>(Segments.get_count()); };
	// Builds an otherwise good message from player 1 out of the robot's present place, which
	// leaves the segment number or the robot's controller as the reason to refuse it.
	const auto robot_pos = [](objnum_t r, unsigned seg)
	{
		quaternionpos q;
		create_quaternionpos(&q, Objects.data()[r], 0);
		return msg(MULTI_ROBOT_POSITION, [r, q, seg](bytes &b)
		           { b.push_back(1); le16(b, r); b.push_back(0xff); le16(b, static_cast<uint16_t>(q.orient.w)); le16(b, static_cast<uint16_t>(q.orient.x)); le16(b, static_cast<uint16_t>(q.orient.y)); le16(b, static_cast<uint16_t>(q.orient.z)); vec(b, q.pos); le16(b, seg); });
	};
	const std::vector<ignored_case> cases
	{
		{"door: segment past the mine", [seg_count](multi_world &)
		 { return msg(MULTI_DOOR_OPEN, [seg_count](bytes &b)
			      { le16(b, seg_count()); b.push_back(0); }); }},
		    {"door: side 6", [](multi_world &)
		     { return msg(MULTI_DOOR_OPEN, [](bytes &b)
			          { le16(b, sample_level::plain_door_seg); b.push_back(6); }); }},
		    {"door: side without a wall", [](multi_world &)
		     { return msg(MULTI_DOOR_OPEN, [](bytes &b)
			          { le16(b, 0); b.push_back(WFRONT); }); }},
		    {"trigger past the level's", [](multi_world &)
		     { return msg(MULTI_TRIGGER, [](bytes &b)
			          { b.push_back(1); b.push_back(static_cast<uint8_t>(Triggers.get_count())); }); }},
		    {"trigger from a player not in the game", [](multi_world &)
		     { return msg(MULTI_TRIGGER, [](bytes &b)
			          { b.push_back(5); b.push_back(0); }); },
		     5},
		    {"trigger from the local player", [](multi_world &)
		     { return msg(MULTI_TRIGGER, [](bytes &b)
			          { b.push_back(0); b.push_back(0); }); },
		     0},
		    {"wall damage: wall past the level's", [](multi_world &)
		     { return msg(MULTI_HOSTAGE_DOOR, [](bytes &b)
			          { le16(b, Walls.get_count()); le32(b, 0); }); }},
		    {"wall damage: negative strength", [](multi_world &)
		     { return msg(MULTI_HOSTAGE_DOOR, [](bytes &b)
			          { le16(b, wall_of_type(WALL_BLASTABLE)); le32(b, static_cast<uint32_t>(-F1_0)); }); }},
		    {"wall damage: stronger than the wall", [](multi_world &)
		     { return msg(MULTI_HOSTAGE_DOOR, [](bytes &b)
			          { le16(b, wall_of_type(WALL_BLASTABLE)); le32(b, static_cast<uint32_t>(Walls.data()[wall_of_type(WALL_BLASTABLE)].hps + F1_0)); }); }},
		    {"removed object past the highest", [](multi_world &)
		     { return msg(MULTI_REMOVE_OBJECT, [](bytes &b)
			          { le16(b, Objects.get_count()); b.push_back(0xff); }); }},
		    {"removed object is a robot", [](multi_world &)
		     { return msg(MULTI_REMOVE_OBJECT, [](bytes &b)
			          { le16(b, robots()[0]); b.push_back(0xff); }); }},
		    {"removed object 0", [](multi_world &)
		     { return msg(MULTI_REMOVE_OBJECT, [](bytes &b)
			          { le16(b, 0); b.push_back(0xff); }); }},
		    {"ship's position in no segment", [seg_count](multi_world &)
		     { return msg(MULTI_POSITION, [seg_count](bytes &b)
			          { b.resize(21, 0); le16(b, seg_count()); }); }},
		    {"ship's position from a player not in the game", [](multi_world &)
		     { return msg(MULTI_POSITION, [](bytes &b)
			          { b.resize(21, 0); le16(b, 0); }); },
		     6},
		    {"reappearing object past the highest", [](multi_world &)
		     { return msg(MULTI_REAPPEAR, [](bytes &b)
			          { b.push_back(1); le16(b, Objects.get_count()); }); }},
		    {"reappearing ship of another player", [](multi_world &)
		     { return msg(MULTI_REAPPEAR, [](bytes &b)
			          { b.push_back(1); le16(b, Players[0].objnum); }); }},
		    {"shot of a player not in the game", [](multi_world &)
		     { return msg(MULTI_FIRE, [](bytes &b)
			          { b.insert(b.end(), {3, 0, 0, 0, 1}); }); },
		     3},
		    {"shot of an unknown primary", [](multi_world &)
		     { return msg(MULTI_FIRE, [](bytes &b)
			          { b.insert(b.end(), {1, 50, 0, 0, 1}); }); }},
		    {"shot of an unknown secondary", [](multi_world &)
		     { return msg(MULTI_FIRE, [](bytes &b)
			          { b.insert(b.end(), {1, 126, 0, 0, 1}); }); }},
		    {"shot of a laser level past the highest", [](multi_world &)
		     { return msg(MULTI_FIRE, [](bytes &b)
			          { b.insert(b.end(), {1, 0, 9, 0, 1}); }); }},
		    {"reactor destroyed: not the reactor", [](multi_world &)
		     { return msg(MULTI_CONTROLCEN, [](bytes &b)
			          { le16(b, robots()[0]); b.push_back(1); }); }},
		    {"reactor fire: gun past the reactor's", [](multi_world &)
		     { return msg(MULTI_CONTROLCEN_FIRE, [](bytes &b)
			          { vec(b, {F1_0, 0, 0}); b.push_back(MAX_CONTROLCEN_GUNS); le16(b, first_of(OBJ_CNTRLCEN)); }); }},
		    {"reactor fire: not the reactor", [](multi_world &)
		     { return msg(MULTI_CONTROLCEN_FIRE, [](bytes &b)
			          { vec(b, {F1_0, 0, 0}); b.push_back(0); le16(b, robots()[0]); }); }},
		    {"powerup of an unknown type", [here](multi_world &)
		     { return msg(MULTI_CREATE_POWERUP, [here](bytes &b)
			          { b.push_back(1); b.push_back(MAX_POWERUP_TYPES); le16(b, ConsoleObject->segnum); le16(b, 200); vec(b, here); }); }},
		    {"powerup in no segment", [here, seg_count](multi_world &)
		     { return msg(MULTI_CREATE_POWERUP, [here, seg_count](bytes &b)
			          { b.push_back(1); b.push_back(POW_SHIELD_BOOST); le16(b, seg_count()); le16(b, 200); vec(b, here); }); }},
		    {"powerup after the reactor blew", [here](multi_world &)
		     { Control_center_destroyed = 1; return msg(MULTI_CREATE_POWERUP, [here](bytes &b) { b.push_back(1); b.push_back(POW_SHIELD_BOOST); le16(b, ConsoleObject->segnum); le16(b, 200); vec(b, here); }); }},
		    {"dropped weapon of an unknown type", [](multi_world &)
		     { return msg(MULTI_DROP_WEAPON, [](bytes &b)
			          { b.push_back(MAX_POWERUP_TYPES); le16(b, 200); }); }},
		    {"robot claim: object past the highest", [](multi_world &)
		     { return msg(MULTI_ROBOT_CLAIM, [](bytes &b)
			          { b.push_back(1); b.push_back(0xff); le16(b, Objects.get_count()); }); }},
		    {"robot claim: not a robot", [](multi_world &)
		     { return msg(MULTI_ROBOT_CLAIM, [](bytes &b)
			          { b.push_back(1); b.push_back(0xff); le16(b, Players[0].objnum); }); }},
		    {"robot claim: player not in the game", [](multi_world &)
		     { return msg(MULTI_ROBOT_CLAIM, [](bytes &b)
			          { b.push_back(4); b.push_back(0xff); le16(b, robots()[0]); }); },
		     4},
		    {"robot release by one who does not control it", [](multi_world &)
		     { obj(robots()[0]).ctype.ai_info.flags[AI_FLAG_CONTROLLER] = 0; return msg(MULTI_ROBOT_RELEASE, [](bytes &b) { b.push_back(1); le16(b, robots()[0]); b.push_back(0xff); }); }},
		    {"robot position: object past the highest", [](multi_world &)
		     { return msg(MULTI_ROBOT_POSITION, [](bytes &b)
			          { b.push_back(1); le16(b, Objects.get_count()); b.push_back(0xff); }); }},
		    {"robot position: in no segment", [robot_pos, seg_count](multi_world &)
		     { return robot_pos(robots()[0], seg_count()); }},
		    {"robot position: robot another controls", [robot_pos](multi_world &)
		     { obj(robots()[0]).ctype.ai_info.flags[AI_FLAG_CONTROLLER] = 0; obj(robots()[0]).pos.x += F1_0; return robot_pos(robots()[0], obj(robots()[0]).segnum); }},
		    {"robot position: not a robot", [](multi_world &)
		     { return msg(MULTI_ROBOT_POSITION, [](bytes &b)
			          { b.push_back(1); le16(b, Players[0].objnum); b.push_back(0xff); }); }},
		    {"robot shot: not a robot", [](multi_world &)
		     { return msg(MULTI_ROBOT_FIRE, [](bytes &b)
			          { b.push_back(1); le16(b, Players[0].objnum); b.push_back(0xff); b.push_back(255); }); }},
		    {"robot shot: gun past the robot's", [](multi_world &)
		     { return msg(MULTI_ROBOT_FIRE, [](bytes &b)
			          { b.push_back(1); le16(b, robots()[0]); b.push_back(0xff); b.push_back(7); vec(b, {F1_0, 0, 0}); }); }},
		    {"robot death: object past the highest", [](multi_world &)
		     { return msg(MULTI_ROBOT_EXPLODE, [](bytes &b)
			          { le16(b, 0); le16(b, Objects.get_count()); b.push_back(0xff); b.push_back(0xff); }); }},
		    {"robot death: not a robot", [](multi_world &)
		     { return msg(MULTI_ROBOT_EXPLODE, [](bytes &b)
			          { le16(b, 0); le16(b, Players[0].objnum); b.push_back(0xff); b.push_back(0xff); }); }},
		    {"robot maker past the level's", [](multi_world &)
		     { return msg(MULTI_CREATE_ROBOT, [](bytes &b)
			          { b.push_back(1); b.push_back(static_cast<uint8_t>(Num_fuelcenters)); le16(b, 300); b.push_back(0); }); }},
		    {"robot maker: unknown robot type", [](multi_world &)
		     { return msg(MULTI_CREATE_ROBOT, [](bytes &b)
			          { b.push_back(1); b.push_back(static_cast<uint8_t>(maker_station())); le16(b, 300); b.push_back(200); }); }},
		    {"robot maker: player not in the game", [](multi_world &)
		     { return msg(MULTI_CREATE_ROBOT, [](bytes &b)
			          { b.push_back(7); b.push_back(static_cast<uint8_t>(maker_station())); le16(b, 300); b.push_back(0); }); },
		     7},
		    {"robot's contents in no segment", [seg_count](multi_world &)
		     { return msg(MULTI_CREATE_ROBOT_POWERUPS, [seg_count](bytes &b)
			          { b.insert(b.end(), {1, 2, OBJ_POWERUP, POW_SHIELD_BOOST}); le16(b, seg_count()); }); }},
		    {"robot's contents of an unknown powerup", [](multi_world &)
		     { return msg(MULTI_CREATE_ROBOT_POWERUPS, [](bytes &b)
			          { b.insert(b.end(), {1, 2, OBJ_POWERUP, MAX_POWERUP_TYPES}); le16(b, ConsoleObject->segnum); }); }},
		    {"robot's contents of an unknown kind", [](multi_world &)
		     { return msg(MULTI_CREATE_ROBOT_POWERUPS, [](bytes &b)
			          { b.insert(b.end(), {1, 2, OBJ_WALL, 0}); le16(b, ConsoleObject->segnum); }); }},
		    {"boss teleport of a robot that is no boss", [](multi_world &)
		     { return msg(MULTI_BOSS_TELEPORT, [](bytes &b)
			          { le16(b, robots()[0]); le16(b, sample_level::fuel_seg); }); }},
		    {"boss teleport into no segment", [seg_count](multi_world &)
		     { Robot_info[obj(robots()[0]).id].boss_flag = 1; return msg(MULTI_BOSS_TELEPORT, [seg_count](bytes &b) { le16(b, robots()[0]); le16(b, seg_count()); }); }},
		    {"boss cloak of a robot that is no boss", [](multi_world &)
		     { return msg(MULTI_BOSS_CLOAK, [](bytes &b)
			          { le16(b, robots()[0]); }); }},
		    {"boss gates a robot past the objects", [](multi_world &)
		     { Robot_info[obj(robots()[0]).id].boss_flag = 1; return msg(MULTI_BOSS_CREATE_ROBOT, [](bytes &b) { le16(b, robots()[0]); le16(b, MAX_OBJECTS); le16(b, sample_level::fuel_seg); b.push_back(0); }); }},
		    {"ship's death told by another machine", [](multi_world &)
		     { return deres(1, 0, 2, 3); },
		     0},
		    {"ship's death of a player not in the game", [](multi_world &)
		     { return deres(5, 0, 2, 3); },
		     5},
		    {"ship's death of the local player", [](multi_world &)
		     { return deres(0, 0, 2, 3); },
		     0},
		    {"ship's death with a laser level past the highest", [](multi_world &)
		     { return deres(1, 0, 9, 3); }},
		    {"ship's death of an unknown kind", [](multi_world &)
		     { return deres(1, 2, 2, 3); }},
		    {"ship's death naming more objects than it holds", [](multi_world &)
		     { return deres(1, 0, 2, VK_GAME == 2 ? 41 : 21); }},
		    {"boss gates a robot into no segment", [seg_count](multi_world &)
		     { Robot_info[obj(robots()[0]).id].boss_flag = 1; return msg(MULTI_BOSS_CREATE_ROBOT, [seg_count](bytes &b) { le16(b, robots()[0]); le16(b, 300); le16(b, seg_count()); b.push_back(0); }); }},
#if VK_GAME == 2
		    {"wall state: wall past the level's", [](multi_world &)
		     { return msg(MULTI_WALL_STATUS, [](bytes &b)
			          { le16(b, Walls.get_count()); b.insert(b.end(), {WALL_OPEN, 0, 0}); }); }},
		    {"lights: segment past the mine", [seg_count](multi_world &)
		     { return msg(MULTI_LIGHT, [seg_count](bytes &b)
			          { le32(b, seg_count()); b.push_back(0x3f); }); }},
		    {"used trigger past the level's", [](multi_world &)
		     { return msg(MULTI_START_TRIGGER, [](bytes &b)
			          { b.push_back(static_cast<uint8_t>(Triggers.get_count())); }); }},
		    {"marker from the local player", [here](multi_world &)
		     { return msg(MULTI_MARKER, [here](bytes &b)
			          { b.push_back(0); b.push_back(0); vec(b, here); b.push_back('x'); }); },
		     0},
		    {"marker number 2", [here](multi_world &)
		     { return msg(MULTI_MARKER, [here](bytes &b)
			          { b.push_back(1); b.push_back(2); vec(b, here); b.push_back('x'); }); }},
		    {"marker from a player not in the game", [here](multi_world &)
		     { return msg(MULTI_MARKER, [here](bytes &b)
			          { b.push_back(6); b.push_back(0); vec(b, here); b.push_back('x'); }); },
		     6},
		    {"guided missile of a player without one", [](multi_world &)
		     { Guided_missile[1] = nullptr; return msg(MULTI_GUIDED, [](bytes &b) { b.push_back(1); b.push_back(1); }); }},
		    {"monitor: segment past the mine", [seg_count](multi_world &)
		     { return msg(MULTI_EFFECT_BLOWUP, [seg_count](bytes &b)
			          { b.push_back(1); le16(b, seg_count()); b.push_back(0); }); }},
		    {"monitor: side 6", [](multi_world &)
		     { return msg(MULTI_EFFECT_BLOWUP, [](bytes &b)
			          { b.push_back(1); le16(b, 0); b.push_back(6); }); }},
		    {"blobs of a player not in the game", [](multi_world &)
		     { return msg(MULTI_DROP_BLOB); },
		     5},
#endif // VK_GAME == 2
	};
	for (const auto &c : cases)
	{
		SetUp();
		// Comes before the snapshot because a case may change the world while preparing, for
		// example by marking the reactor as destroyed. An earlier snapshot would take that for the
		// message's effect.
		const bytes m = c.message(*this);
		ASSERT_EQ(m.size(), message_length[m[0]]) << c.name;
		const world_state before = world_state::now();
		receive(c.from, m);
		EXPECT_TRUE(world_state::now() == before) << c.name << ": " << hex(m);
		TearDown();
	}
}

// Robot control: claims, the five slots, releases.

class multi_robot_control : public multi_world
{
      public:
	static int8_t controller(objnum_t r) { return Objects.data()[r].ctype.ai_info.flags[AI_FLAG_CONTROLLER]; }
	// For a robot held here this is its index into the slot tables. After a forced release it
	// holds MULTI_ROBOT_HANDS_OFF instead and must not be used as an index.
	static int8_t &slot(objnum_t r) { return Objects.data()[r].ctype.ai_info.flags[AI_FLAG_CONTROL_SLOT]; }
	// Not a mere question: a call that is allowed claims a free robot, takes a slot and sends the
	// claim. The tests below use it to gain control of robots.
	static bool may_move(objnum_t r, int agitation) { return multi_can_move_robot(vcobjptridx(r), agitation); }
};

TEST_F(multi_robot_control, AnUncontrolledRobotIsClaimedFromAgitation60)
{
	const objnum_t r = robots()[0];
	// The limit includes 60: 59 leaves the robot alone, 60 claims it, enters it in
	// robot_controlled and announces it. The refusal has to be tried first, because a robot once
	// held may move even at 10.
	EXPECT_FALSE(may_move(r, 59));
	EXPECT_EQ(controller(r), -1);
	EXPECT_TRUE(may_move(r, 60));
	EXPECT_EQ(controller(r), 0);
	EXPECT_EQ(robot_controlled[static_cast<unsigned>(slot(r))], r);
	EXPECT_EQ(sent(MULTI_ROBOT_CLAIM)[0], MULTI_ROBOT_CLAIM);
	// Held, it acts with any agitation, which the slot remembers.
	EXPECT_TRUE(may_move(r, 10));
	EXPECT_EQ(robot_agitation[static_cast<unsigned>(slot(r))], 10);
}

TEST_F(multi_robot_control, ARobotAnotherControlsActsOnlyAt94)
{
	const objnum_t r = robots()[0];
	Objects.data()[r].ctype.ai_info.flags[AI_FLAG_CONTROLLER] = 1;
	// 94 is a single special value and not a limit, as 93 and 95 are both refused. Even the call
	// that is allowed leaves the robot with its controller.
	EXPECT_FALSE(may_move(r, 93));
	EXPECT_FALSE(may_move(r, 95));
	EXPECT_TRUE(may_move(r, 94));
	EXPECT_EQ(controller(r), 1);
}

TEST_F(multi_robot_control, ASixthRobotEvictsTheLowestAgitationHeldLongEnough)
{
	const auto r = robots();
	// The five robots fill the five slots in order, so robot i sits in slot i. Two of them share
	// the lowest agitation, 65, to show which one goes.
	const int agitation[5] = {70, 65, 65, 80, 90};
	for (unsigned i = 0; i < 5; ++i)
		ASSERT_TRUE(may_move(r[i], agitation[i]));
	// A robot just claimed is not evicted.
	EXPECT_FALSE(may_move(r[5], 99));
	GameTime64 += 2 * F1_0 + F1_0 / 2; // past the age of eviction of both games
	// Acting again after the time has passed keeps the slots from counting as idle, so the sixth
	// robot can get in by its agitation only.
	for (unsigned i = 0; i < 5; ++i)
		ASSERT_TRUE(may_move(r[i], agitation[i])); // all acted just now
	EXPECT_FALSE(may_move(r[5], 65)) << "equal agitation evicts nobody";
	// 66 is above the lowest agitation held, 65, so a slot is taken. Slots 1 and 2 both hold 65;
	// robot 1 is let go and robot 2 stays.
	EXPECT_TRUE(may_move(r[5], 66));
	EXPECT_EQ(slot(r[5]), 1) << "the earlier of the two lowest goes";
	EXPECT_EQ(controller(r[1]), -1);
	EXPECT_EQ(controller(r[2]), 0);
}

TEST_F(multi_robot_control, AnIdleSlotIsTakenAfterTwoSeconds)
{
	const auto r = robots();
	for (unsigned i = 0; i < 5; ++i)
		ASSERT_TRUE(may_move(r[i], 99));
	GameTime64 += 3 * F1_0 + 1;
	// Slots 1 to 4 act again after the pause and slot 0 does not. The new robot asks with 60, far
	// below the 99 held by the others, so it gets in through the idle slot and not by comparing
	// agitation.
	for (unsigned i = 1; i < 5; ++i)
		ASSERT_TRUE(may_move(r[i], 99));
	EXPECT_TRUE(may_move(r[5], 60));
	EXPECT_EQ(slot(r[5]), 0);
	EXPECT_EQ(controller(r[0]), -1);
	// The claim of the new robot is the last message written, so anything sent for letting the old
	// one go came before it.
	EXPECT_EQ(sent(MULTI_ROBOT_CLAIM)[0], MULTI_ROBOT_CLAIM);
}

struct claim_case
{
	int controller;    // before the claim from player 1
	uint16_t low_bits; // of the robot's number
	unsigned players;
	int expected;
};

// Two machines may claim one robot before hearing of each other. To settle it, player number plus
// robot bits, modulo the number of players, is compared, and the claimer wins only with the larger
// result. With bits 1 and two players, controller 0 gives 1 and claimer 1 gives 0, so the robot
// stays; with bits 0 it is 0 against 1 and it changes hands. The numbers are the same everywhere,
// so no further message is needed.
TEST_F(multi_robot_control, SimultaneousClaimsAgreeOnEveryMachine)
{
	const std::vector<claim_case> cases{
	    {-1, 0, 2, 1}, // nobody: the claimer
	    {0, 0, 2, 1},  // (0+0)%2 < (1+0)%2: the claimer wins
	    {0, 1, 2, 0},  // (0+1)%2 >= (1+1)%2: the controller keeps it
	    {0, 2, 3, 0},  // (0+2)%3 >= (1+2)%3
	    {2, 1, 3, 1},  // (2+1)%3 < (1+1)%3
	};
	for (const auto &c : cases)
	{
		SetUp();
		// Has to follow SetUp, which sets the number back to two.
		N_players = c.players;
		objnum_t r = object_none;
		for (const objnum_t n : robots())
			if ((n & 3) == c.low_bits)
				r = n;
		ASSERT_NE(r, object_none);
		// Local control is gained by a real claim so that a slot is taken, which the last check
		// needs. Control by another player takes no slot here and is just written into the robot.
		if (c.controller == 0)
			ASSERT_TRUE(may_move(r, 99));
		else
			Objects.data()[r].ctype.ai_info.flags[AI_FLAG_CONTROLLER] = static_cast<int8_t>(c.controller);
		receive(1, msg(MULTI_ROBOT_CLAIM, [r](bytes &b)
		               { b.push_back(1); b.push_back(0xff); le16(b, r); }));
		EXPECT_EQ(controller(r), c.expected) << "controller " << c.controller << ", robot " << r << ", " << c.players << " players";
		if (c.controller == 0 && c.expected == 1)
		{
			// Losing the robot must free the slot as well. A slot still holding it would count
			// among the five and could keep this machine from taking another robot.
			EXPECT_EQ(std::count(robot_controlled.begin(), robot_controlled.end(), r), 0) << "the local slot is freed";
		}
		TearDown();
	}
}

TEST_F(multi_robot_control, AForcedReleaseKeepsTheRobotHandsOffForFiveClaims)
{
	const objnum_t r = robots()[0];
	ASSERT_TRUE(may_move(r, 65));
	multi_robot_request_change(r, 1);
	EXPECT_EQ(controller(r), -1);
	EXPECT_EQ(slot(r), MULTI_ROBOT_HANDS_OFF);
	// Even an agitation of 99 is refused five times, and the sixth call succeeds. GameTime64 is
	// not moved in this test, so it is the number of tries that counts and not the time.
	for (int i = 0; i < 5; ++i)
		EXPECT_FALSE(may_move(r, 99)) << "claim " << i + 1;
	EXPECT_TRUE(may_move(r, 99));
	EXPECT_EQ(controller(r), 0);
}

TEST_F(multi_robot_control, PositionsFromAPlayerWhoDoesNotControlItMakeItTheirsAfterFive)
{
	const objnum_t r = robots()[0];
	for (int i = 0; i < 6; ++i)
	{
		// Read before the message is delivered, so on the last pass it says that five positions
		// have left the robot with nobody. The sixth makes it player 1's, which is checked after
		// the loop.
		EXPECT_EQ(controller(r), -1) << "position " << i + 1;
		quaternionpos q;
		Objects.data()[r].pos.x += F1_0 / 16;
		create_quaternionpos(&q, Objects.data()[r], 0);
		receive(1, msg(MULTI_ROBOT_POSITION, [r, q](bytes &b)
		               { b.push_back(1); le16(b, r); b.push_back(0xff); le16(b, static_cast<uint16_t>(q.orient.w)); le16(b, static_cast<uint16_t>(q.orient.x)); le16(b, static_cast<uint16_t>(q.orient.y)); le16(b, static_cast<uint16_t>(q.orient.z)); vec(b, q.pos); le16(b, static_cast<uint16_t>(q.segment)); }));
	}
	EXPECT_EQ(controller(r), 1);
	EXPECT_EQ(slot(r), 0);
}

TEST_F(multi_robot_control, AReleaseFromTheControllerFreesTheRobot)
{
	const objnum_t r = robots()[0];
	// Written directly, as a claim by player 1 would leave it. The release counts because it comes
	// from the player entered here; from another one the robot would keep its controller.
	Objects.data()[r].ctype.ai_info.flags[AI_FLAG_CONTROLLER] = 1;
	receive(1, msg(MULTI_ROBOT_RELEASE, [r](bytes &b)
	               { b.push_back(1); le16(b, r); b.push_back(0xff); }));
	EXPECT_EQ(controller(r), -1);
}

TEST_F(multi_robot_control, ABossIsHeldWithThreeTimesItsAgitation)
{
	const objnum_t r = robots()[0];
	// The test plays as player 1, whose entry must then point to the local ship instead of ship1.
	Player_num = 1;
	Players[1].objnum = Players[0].objnum;
	Robot_info[Objects.data()[r].id].boss_flag = 1;
	ASSERT_TRUE(may_move(r, 70));
	// With VK_GAME 2 the 70 is stored as 70 * 3 + 1 = 211, above the 99 that ordinary robots reach
	// in these tests, which makes a boss hard to push out of its slot. Otherwise 70 is kept as it
	// is.
	EXPECT_EQ(robot_agitation[static_cast<unsigned>(slot(r))], VK_GAME == 2 ? 70 * 3 + 1 : 70);
}

TEST_F(multi_robot_control, QueuedPositionsAndShotsLeaveInOneBatch)
{
	const auto r = robots();
	ASSERT_TRUE(may_move(r[0], 70));
	ASSERT_TRUE(may_move(r[1], 70));
	// Both calls only store their message with the robot's slot, which is why the robots are
	// claimed first. The 1 given with the position shows up as 2 in robot_send_pending; 0 means
	// that nothing waits.
	multi_send_robot_position(vcobjptridx(r[0]), 1);
	multi_send_robot_fire(vcobjptridx(r[1]), 0, {F1_0, 0, 0});
	EXPECT_EQ(robot_send_pending[static_cast<unsigned>(slot(r[0]))], 2);
	EXPECT_EQ(robot_fired[static_cast<unsigned>(slot(r[1]))], 1);
	// A second shot finds the buffer full and is lost.
	multi_send_robot_fire(vcobjptridx(r[1]), 0, {0, F1_0, 0});
	// The first shot goes along x and the second along y, so a y of 0 in the buffer shows that the
	// first was kept.
	EXPECT_EQ(get_vec_y(robot_fire_buf[static_cast<unsigned>(slot(r[1]))]), 0);
	// One position and one shot are waiting, which gives 2. Sending clears both marks, so the next
	// call finds nothing and returns 0.
	EXPECT_EQ(multi_send_robot_frame(0), 2);
	EXPECT_EQ(robot_send_pending[static_cast<unsigned>(slot(r[0]))], 0);
	EXPECT_EQ(robot_fired[static_cast<unsigned>(slot(r[1]))], 0);
	EXPECT_EQ(multi_send_robot_frame(0), 0);
}

TEST_F(multi_robot_control, ARobotWhosePositionsStopIsReleased)
{
	const objnum_t r = robots()[0];
	ASSERT_TRUE(may_move(r, 70));
	// Two seconds after the claim the robot is still held. One second and one tick later, just
	// over three seconds without a position, it is given up and the release is sent to the other
	// player.
	GameTime64 += 2 * F1_0;
	multi_check_robot_timeout();
	EXPECT_EQ(controller(r), 0) << "two seconds are not yet past";
	GameTime64 += F1_0 + 1;
	multi_check_robot_timeout();
	EXPECT_EQ(controller(r), -1);
	EXPECT_EQ(sent(MULTI_ROBOT_RELEASE)[0], MULTI_ROBOT_RELEASE);
}

TEST_F(multi_robot_control, StrippingGivesUpEveryRobot)
{
	const auto r = robots();
	ASSERT_TRUE(may_move(r[0], 70));
	Objects.data()[r[1]].ctype.ai_info.flags[AI_FLAG_CONTROLLER] = 1;
	// Takes the robots from player 1 only. Robot 0 keeps its local controller until player 0 is
	// stripped, which also empties the five local slots.
	multi_strip_robots(1);
	EXPECT_EQ(controller(r[1]), -1);
	EXPECT_EQ(controller(r[0]), 0);
	multi_strip_robots(0);
	EXPECT_EQ(controller(r[0]), -1);
	EXPECT_EQ(std::count(robot_controlled.begin(), robot_controlled.end(), object_none), 5);
}

// A robot dies while the objects go to a joining player: one already sent
// makes the transfer start over, one still to come leaves it as it is.
TEST_F(multi_robot_control, ARobotThatDiesAfterItWasSentToAJoinerRestartsTheTransfer)
{
	const auto r = robots();
	ASSERT_GE(r.size(), 2u);
	Network_send_objects = 1;
	Network_send_object_mode = 0;
	for (const auto &[robot, restarts] : {std::pair{r[1], false}, std::pair{r[0], true}})
	{
		// The next object to go is the one after robot 0, so robot 0 has already been sent and
		// robot 1, with a higher number, is still to come. The value is set in both passes because
		// a restart changes it to -1.
		Network_send_objnum = static_cast<int>(r[0]) + 1;
		EXPECT_EQ(multi_explode_robot_sub(robot), 1) << robot;
		EXPECT_EQ(Network_send_objnum, restarts ? -1 : static_cast<int>(r[0]) + 1) << robot;
	}
	Network_send_objects = 0;
	Network_send_objnum = -1;
}

TEST_F(multi_robot_control, ADeadRobotsContentsAreMadeAndAnnouncedByItsController)
{
	objnum_t r = object_none;
	// Looks for a robot that carries powerups other than keys. The last match is taken, and the
	// test stops if the level holds none.
	for (const objnum_t n : robots())
		if (Objects.data()[n].contains_count > 0 && Objects.data()[n].contains_type == OBJ_POWERUP && Objects.data()[n].contains_id != POW_KEY_BLUE && Objects.data()[n].contains_id != POW_KEY_RED && Objects.data()[n].contains_id != POW_KEY_GOLD)
			r = n;
	ASSERT_NE(r, object_none);
	// A copy, since the explosion may change the robot's own entry before its contents are
	// compared with the message.
	const object robot = Objects.data()[r];
	ASSERT_TRUE(may_move(r, 70));
	EXPECT_EQ(multi_explode_robot_sub(r), 1);
	const bytes m = sent(MULTI_CREATE_ROBOT_POWERUPS);
	EXPECT_EQ(m[0], MULTI_CREATE_ROBOT_POWERUPS);
	EXPECT_EQ(m[1], 0);
	EXPECT_EQ(m[2], static_cast<uint8_t>(robot.contains_count));
	EXPECT_EQ(m[3], OBJ_POWERUP);
	EXPECT_EQ(m[4], static_cast<uint8_t>(robot.contains_id));
	// Type, player, count, kind and id are bytes 0 to 4, the segment 5 and 6, the position 7 to
	// 18, and four object numbers follow from 19.
	EXPECT_EQ(m[5] | m[6] << 8, robot.segnum);
	for (unsigned i = 0; i < 4; ++i)
	{
		// Number i sits at 19 + 2 * i, low byte first. Places beyond the robot's count must hold
		// 0xffff, which tells the receiver that there is no such object.
		const unsigned n = m[19 + 2 * i] | m[20 + 2 * i] << 8;
		if (i < static_cast<unsigned>(robot.contains_count))
		{
			ASSERT_LT(n, Objects.get_count());
			EXPECT_EQ(Objects.data()[n].type, OBJ_POWERUP);
		}
		else
			EXPECT_EQ(n, 0xffffu);
	}
	EXPECT_EQ(std::count(robot_controlled.begin(), robot_controlled.end(), r), 0) << "the slot is freed";
	// A second death of the exploding robot does nothing.
	EXPECT_EQ(multi_explode_robot_sub(r), 0);
}

} // namespace
