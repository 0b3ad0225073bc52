/*
 * Level texture paging.
 *
 * What is touched so far comes from the game tables alone: the powerups'
 * clips, every weapon type (with its models), the gauges and the two
 * clips that every level plays. The walk over the mine's segments, walls,
 * objects and robots comes with the mine and object modules.
 */
#include "paging.h"

#include "bm.h"
#include "effects.h"
#include "gametime.h"
#include "piggy.h"
#include "polyobj.h"
#include "powerup.h"
#include "vclip.h"
#include "weapon.h"

#include <cstddef>

namespace vks
{

namespace
{

// Clips that every level plays.
constexpr int VCLIP_PLAYER_APPEARANCE = 61;
constexpr int VCLIP_POWERUP_DISAPPEARANCE = 62;

// A clip number of the tables; negative and out-of-range numbers are none.
void touch_vclip_num(int n)
{
	if (n >= 0 && static_cast<std::size_t>(n) < VCLIP_MAXNUM)
		paging_touch_vclip(Vclip[static_cast<std::size_t>(n)]);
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
}

} // namespace vks
