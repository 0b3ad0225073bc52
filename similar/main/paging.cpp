/*
 * Level texture paging: the mine's visible sides with their effects and
 * merged overlays, the objects of each segment, the robot types the robot
 * makers build, the door animations, and from the game tables the
 * powerups' clips, every weapon type, the gauges and the two clips that
 * every level plays.
 */
#include "paging.h"

#include "ai.h"
#include "bm.h"
#include "effects.h"
#include "fuelcen.h"
#include "game.h"
#include "gametime.h"
#include "object.h"
#include "piggy.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "segment.h"
#include "texmerge.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#include <cstddef>

namespace vks
{

namespace
{

// Clips that every level plays.
constexpr int VCLIP_PLAYER_APPEARANCE = 61;
constexpr int VCLIP_POWERUP_DISAPPEARANCE = 62;
// Explosions of objects that name none.
constexpr int VCLIP_SMALL_EXPLOSION = 2;
// The reactor's gun.
constexpr std::size_t REACTOR_WEAPON = 6;

// A clip number of the tables; negative and out-of-range numbers are none.
void touch_vclip_num(int n)
{
	if (n >= 0 && static_cast<std::size_t>(n) < VCLIP_MAXNUM)
		paging_touch_vclip(Vclip[static_cast<std::size_t>(n)]);
}

void touch_effect_num(int n)
{
	if (n >= 0 && static_cast<std::size_t>(n) < MAX_EFFECTS)
		paging_touch_vclip(Effects[static_cast<std::size_t>(n)].vc);
}

void touch_texture(int t)
{
	if (t >= 0 && static_cast<std::size_t>(t) < MAX_TEXTURES)
		piggy_paged_in(Textures[static_cast<std::size_t>(t)]);
}

void touch_robot_num(unsigned r)
{
	if (r < N_robot_types && r < MAX_ROBOT_TYPES)
		paging_touch_robot(Robot_info[r]);
}

// The sides of a segment that can be seen: solid sides, and sides with a
// wall that is drawn (not the open sides, not the exit).
void touch_sides(const segment &seg)
{
	for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
	{
		const side &sd = seg.sides[sn];
		const segnum_t child = seg.children[sn];
		const bool seen = child == segment_none || (child != segment_exit && sd.wall_num != wall_none && (wall_is_doorway(sd) & WID_RENDER_FLAG));
		if (!seen)
			continue;
		paging_touch_wall_effects(sd.tmap_num);
		if (sd.tmap_num2)
		{
			texmerge_get_cached_bitmap(sd.tmap_num, sd.tmap_num2);
			paging_touch_wall_effects(sd.tmap_num2 & 0x3fff);
		}
		else
			touch_texture(sd.tmap_num);
	}
}

void touch_object(const object &obj)
{
	switch (obj.render_type)
	{
	case RT_HOSTAGE:
	case RT_POWERUP:
		touch_vclip_num(obj.rtype.vclip_info.vclip_num);
		break;
	case RT_POLYOBJ:
		if (obj.rtype.pobj_info.tmap_override == -1)
			paging_touch_model(obj.rtype.pobj_info.model_num);
		else
			touch_texture(obj.rtype.pobj_info.tmap_override);
		break;
	default:
		break;
	}
	switch (obj.type)
	{
	case OBJ_PLAYER:
		// The ship's explosion (the small one when the ship names none).
		touch_vclip_num(only_player_ship.expl_vclip_num >= 0 ? only_player_ship.expl_vclip_num : VCLIP_SMALL_EXPLOSION);
		break;
	case OBJ_CNTRLCEN:
	{
		if (N_weapon_types > REACTOR_WEAPON)
			paging_touch_weapon(Weapon_info[REACTOR_WEAPON]);
		const int m = obj.rtype.pobj_info.model_num;
		if (m >= 0 && static_cast<std::size_t>(m) < MAX_POLYGON_MODELS && Dead_modelnums[static_cast<std::size_t>(m)] != -1)
			paging_touch_model(Dead_modelnums[static_cast<std::size_t>(m)]);
		break;
	}
	case OBJ_ROBOT:
		touch_robot_num(obj.id);
		break;
	default:
		break;
	}
}

// The robot types a robot maker builds and the clip they morph in with.
void touch_robot_maker(const segment &seg)
{
	if (seg.matcen_num < 0 || static_cast<unsigned>(seg.matcen_num) >= Num_robot_centers || static_cast<std::size_t>(seg.matcen_num) >= MAX_ROBOT_CENTERS)
		return;
	touch_vclip_num(static_cast<int>(VCLIP_MORPHING_ROBOT));
	const matcen_info &m = RobotCenters[static_cast<std::size_t>(seg.matcen_num)];
#if VK_GAME == 2
	const std::array<uint32_t, 2> masks = m.robot_flags;
#else
	const std::array<uint32_t, 1> masks{{m.robot_flags}};
#endif // VK_GAME == 2
	for (unsigned k = 0; k < masks.size(); ++k)
		for (unsigned i = 0; i < 32; ++i)
			if (masks[k] >> i & 1)
				touch_robot_num(32 * k + i);
}

} // namespace

void paging_touch_vclip(const vclip &vc)
{
	const std::size_t n = vc.num_frames < VCLIP_MAX_FRAMES ? vc.num_frames : VCLIP_MAX_FRAMES;
	for (std::size_t i = 0; i < n; ++i)
		piggy_paged_in(vc.frames[i]);
}

void paging_touch_model(int model_num)
{
	if (model_num < 0 || static_cast<std::size_t>(model_num) >= MAX_POLYGON_MODELS)
		return;
	const polymodel &pm = Polygon_models[static_cast<std::size_t>(model_num)];
	for (std::size_t i = pm.first_texture; i < std::size_t{pm.first_texture} + pm.n_textures && i < MAX_OBJ_BITMAPS; ++i)
	{
		const uint16_t p = ObjBitmapPtrs[i];
		if (p < MAX_OBJ_BITMAPS)
			piggy_paged_in(ObjBitmaps[p]);
		for (std::size_t e = 0; e < Num_effects && e < MAX_EFFECTS; ++e)
			if (Effects[e].changing_object_texture == p)
			{
				paging_touch_vclip(Effects[e].vc);
				break;
			}
	}
}

void paging_touch_wall_effects(int tmap_num)
{
	for (std::size_t e = 0; e < Num_effects && e < MAX_EFFECTS; ++e)
	{
		const eclip &ec = Effects[e];
		if (ec.changing_wall_texture != tmap_num)
			continue;
		paging_touch_vclip(ec.vc);
		touch_texture(ec.dest_bm_num);
		touch_vclip_num(ec.dest_vclip);
		touch_effect_num(ec.dest_eclip);
		touch_effect_num(ec.crit_clip);
		break;
	}
}

void paging_touch_robot(const robot_info &r)
{
	paging_touch_model(r.model_num);
	touch_vclip_num(r.exp1_vclip_num);
	touch_vclip_num(r.exp2_vclip_num);
	if (r.weapon_type < N_weapon_types && r.weapon_type < MAX_WEAPON_TYPES)
		paging_touch_weapon(Weapon_info[r.weapon_type]);
#if VK_GAME == 2
	if (r.boss_flag == 2)
	{
		// The robots the boss brings in. They are no boss of this kind, so
		// this goes no deeper.
		for (const uint8_t t : super_boss_gate_type_list)
			if (t < N_robot_types && t < MAX_ROBOT_TYPES && Robot_info[t].boss_flag != 2)
				paging_touch_robot(Robot_info[t]);
		touch_vclip_num(static_cast<int>(VCLIP_MORPHING_ROBOT));
	}
#endif // VK_GAME == 2
}

void paging_touch_weapon(const weapon_info &w)
{
	if (w.picture.index)
		piggy_paged_in(w.picture);
	touch_vclip_num(w.flash_vclip);
	touch_vclip_num(w.wall_hit_vclip);
	if (w.damage_radius)
		touch_vclip_num(w.robot_hit_vclip);
	switch (w.render_type)
	{
	case 1:
		piggy_paged_in(w.bitmap);
		break;
	case 2:
		paging_touch_model(w.model_num);
		break;
	case 3:
		touch_vclip_num(w.weapon_vclip);
		break;
	default:
		break;
	}
}

void paging_touch_all()
{
	// Reading the archive must not count as time in the game world.
	const pause_game_world_time pause;
	for (unsigned s = 0; s < Segments.get_count(); ++s)
	{
		const segment &seg = Segments.data()[s];
		if (seg.special == SEGMENT_IS_ROBOTMAKER)
			touch_robot_maker(seg);
		touch_sides(seg);
		unsigned guard = 0;
		for (objnum_t o = seg.objects; o != object_none && o < MAX_OBJECTS && guard < MAX_OBJECTS; o = Objects.data()[o].next, ++guard)
			touch_object(Objects.data()[o]);
	}
	for (unsigned w = 0; w < Walls.get_count(); ++w)
	{
		const wall &wl = Walls.data()[w];
		if (wl.clip_num < 0 || static_cast<unsigned>(wl.clip_num) >= Num_wall_anims || static_cast<std::size_t>(wl.clip_num) >= MAX_WALL_ANIMS)
			continue;
		const wclip &anim = WallAnims[static_cast<std::size_t>(wl.clip_num)];
		for (int f = 0; f < anim.num_frames && static_cast<std::size_t>(f) < MAX_CLIP_FRAMES; ++f)
			touch_texture(anim.frames[static_cast<std::size_t>(f)]);
	}
	const auto touch_powerups = []
	{
		for (std::size_t i = 0; i < N_powerup_types && i < MAX_POWERUP_TYPES; ++i)
			touch_vclip_num(Powerup_info[i].vclip_num);
	};
	touch_powerups();
	for (std::size_t i = 0; i < N_weapon_types && i < MAX_WEAPON_TYPES; ++i)
		paging_touch_weapon(Weapon_info[i]);
	touch_powerups();
	for (const bitmap_index g : Gauges)
		if (g.index)
			piggy_paged_in(g);
	touch_vclip_num(VCLIP_PLAYER_APPEARANCE);
	touch_vclip_num(VCLIP_POWERUP_DISAPPEARANCE);
	reset_cockpit();
}

} // namespace vks
