// A row of cubes with the local ship in the first, tables cleared to what
// the collisions, damage and explosions read, and a fixed clock.
#pragma once

#include "bm.h"
#include "cntrlcen.h"
#include "console.h"
#include "endlevel.h"
#include "fireball.h"
#include "frametime.h"
#include "game-seams.h"
#include "game.h"
#include "gamepal.h"
#include "gameseq.h"
#include "hudmsg.h"
#include "mine-fixture.h"
#include "multi.h"
#include "newdemo.h"
#include "object.h"
#include "player.h"
#include "playsave.h"
#include "powerup.h"
#include "robot.h"
#include "text.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace collide_fixture
{

using namespace vks;
using mine_fixture::at;

inline vms_vector in_cube(int k)
{
	return at(10, 10, 20 * k + 10);
}

// Objects of a type alive in the pool.
inline unsigned count_of(uint8_t type, int id = -1)
{
	unsigned n = 0;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type == type && !(o.flags & OF_SHOULD_BE_DEAD) && (id < 0 || o.id == id))
			++n;
	}
	return n;
}

// The last HUD message (and console line).
inline std::string last_message()
{
	return con_buffer[CON_LINES_MAX - 1].line.data();
}

// The tables and settings the tests change, put back afterwards so that
// tests of other modules see them as they were.
struct saved_globals
{
	decltype(TmapInfo) tmap_info = TmapInfo;
	decltype(Weapon_info) weapon_info = Weapon_info;
	decltype(Robot_info) robot_info = Robot_info;
	decltype(Powerup_info) powerup_info = Powerup_info;
	decltype(Vclip) vclip = Vclip;
	decltype(Text_string) text = Text_string;
	decltype(WallAnims) wall_anims = WallAnims;
	decltype(Textures) textures = Textures;
	decltype(Players) players = Players;
	unsigned n_powerups = N_powerup_types, n_robots = N_robot_types, n_weapons = N_weapon_types, n_wall_anims = Num_wall_anims;
	int difficulty = Difficulty_level;
	int persistent_debris = PlayerCfg.PersistentDebris;
	decltype(PlayerCfg.PrimaryOrder) primary_order = PlayerCfg.PrimaryOrder;
	decltype(PlayerCfg.SecondaryOrder) secondary_order = PlayerCfg.SecondaryOrder;
	void restore() const
	{
		PlayerCfg.PrimaryOrder = primary_order;
		PlayerCfg.SecondaryOrder = secondary_order;
		TmapInfo = tmap_info;
		Weapon_info = weapon_info;
		Robot_info = robot_info;
		Powerup_info = powerup_info;
		Vclip = vclip;
		Text_string = text;
		WallAnims = wall_anims;
		Textures = textures;
		Players = players;
		N_powerup_types = n_powerups;
		N_robot_types = n_robots;
		N_weapon_types = n_weapons;
		Num_wall_anims = n_wall_anims;
		Difficulty_level = difficulty;
		PlayerCfg.PersistentDebris = persistent_debris;
	}
};

class collide_test : public testing::Test
{
      protected:
	std::unique_ptr<saved_globals> saved;
	void SetUp() override
	{
		saved = std::make_unique<saved_globals>();
		mine_fixture::install(mine_fixture::cube_row(cubes()));
		init_objects();
		ConsoleObject->pos = ConsoleObject->last_pos = in_cube(0);
		ConsoleObject->shields = 100 * F1_0;
		ConsoleObject->size = F1_0;
		ConsoleObject->mtype.phys_info.mass = 4 * F1_0;
		ConsoleObject->ctype.player_info = {};
		ConsoleObject->ctype.player_info.energy = 100 * F1_0;
		Players[0] = {};
		Players[0].connected = CONNECT_PLAYING;
		Game_mode = 0;
		Game_suspended = 0;
		Player_num = 0;
		Difficulty_level = 2;
		Player_dead_state = 0;
		Endlevel_sequence = 0;
		Newdemo_state = ND_STATE_NORMAL;
		Control_center_destroyed = 0;
		Control_center_been_hit = 0;
		// A base level with no reactor links: the reactor's end on a secret
		// level deletes the secret save, and links another level left would
		// toggle walls of this mine.
		Current_level_num = 1;
		ControlCenterTriggers = {};
		PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
		// No message of an earlier test holds back the same one again.
		HUD_clear_messages();
		PlayerCfg.PersistentDebris = 0;
		// Pickups select by the pilot's weapon orders: the new pilot's.
		InitWeaponOrdering();
		FrameTime = F1_0 / 32;
		GameTime64 = 100 * F1_0;
		vkc::d_srand(1);
		TmapInfo = {};
		Weapon_info = {};
		Robot_info = {};
		Powerup_info = {};
		N_powerup_types = MAX_POWERUP_TYPES;
		N_robot_types = 4;
		N_weapon_types = MAX_WEAPON_TYPES;
		Vclip = {};
		for (auto &v : Vclip)
		{
			v.play_time = F1_0;
			v.num_frames = 1;
			v.frame_time = F1_0;
			v.sound_num = -1;
		}
		for (unsigned i = 0; i < MAX_POWERUP_TYPES; ++i)
		{
			Powerup_info[i].vclip_num = 0;
			Powerup_info[i].hit_sound = -1;
			Powerup_info[i].size = F1_0;
		}
		for (auto &r : Robot_info)
		{
			r.exp1_vclip_num = r.exp2_vclip_num = 2;
			r.exp1_sound_num = r.exp2_sound_num = -1;
			r.model_num = -1;
			r.strength = 10 * F1_0;
			r.mass = F1_0;
		}
		for (auto &w : Weapon_info)
		{
			w.robot_hit_vclip = w.wall_hit_vclip = 2;
			w.wall_hit_sound = w.robot_hit_sound = w.flash_sound = -1;
			w.impact_size = F1_0;
			w.multi_damage_scale = F1_0;
		}
		init_exploding_walls();
		Text_string = {};
	}
	void TearDown() override
	{
		FrameTime = 0;
		Game_mode = GM_GAME_OVER;
		PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
		Flash_effect = 0;
		init_exploding_walls();
		init_objects();
		saved->restore();
	}
	virtual int cubes() const { return 3; }
	// An object of a type in cube k.
	static object &make(uint8_t type, uint8_t id, int k, uint8_t ctype = CT_NONE, uint8_t mtype = MT_PHYSICS, fix size = F1_0)
	{
		const imobjptridx_t o = obj_create(type, id, static_cast<segnum_t>(k), in_cube(k), nullptr, size, ctype, mtype, RT_NONE);
		EXPECT_NE(o, object_none);
		object &obj = *static_cast<object *>(o);
		obj.mtype.phys_info.mass = F1_0;
		obj.mtype.phys_info.velocity = {};
		return obj;
	}
	static objnum_t num(const object &o) { return static_cast<objnum_t>(&o - Objects.data()); }
	// A weapon fired by shooter, of strength shields.
	static object &shot(uint8_t id, const object &shooter, fix shields, int k)
	{
		object &w = make(OBJ_WEAPON, id, k, CT_WEAPON);
		w.shields = shields;
		w.mtype.phys_info.velocity = {0, 0, 10 * F1_0};
		laser_info &li = w.ctype.laser_info;
		li.parent_type = shooter.type;
		li.parent_num = num(shooter);
		li.parent_signature = shooter.signature;
		li.multiplier = F1_0;
		li.creation_time = GameTime64;
		li.last_hitobj = object_none;
		li.hitobj_list.reset();
		return w;
	}
};

} // namespace collide_fixture
