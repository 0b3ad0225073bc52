/*
 * Texture preloading at level start: every texture the level can show is
 * uploaded before play so that no upload happens during it.
 */
#include "display.h"

#include "bm.h"
#include "cargs.h"
#include "cgamecfg.h"
#include "effects.h"
#include "frametime.h"
#include "object.h"
#include "ogl_init.h"
#include "piggy.h"
#include "playership.h"
#include "polyobj.h"
#include "robot.h"
#include "segment.h"
#include "texmerge.h"
#include "vclip.h"
#include "weapon.h"

#include <algorithm>
#include <cstddef>

namespace vks
{

namespace
{

// Clips that every level plays.
constexpr int VCLIP_PLAYER_APPEARANCE = 61;
constexpr int VCLIP_POWERUP_DISAPPEARANCE = 62;

// Powerups that give a weapon, and the slot of the weapon they give
// (primary slots 1 to 4; secondary slots after them, 10 + slot).
struct powerup_weapon
{
	uint8_t powerup;
	uint8_t slot;
};
constexpr std::array<powerup_weapon, 9> powerup_weapons{{
    {13, 1},      // vulcan cannon
    {14, 2},      // spreadfire cannon
    {15, 3},      // plasma cannon
    {16, 4},      // fusion cannon
    {17, 10 + 2}, // proximity bombs
    {18, 10 + 1}, // one homing missile
    {19, 10 + 1}, // four homing missiles
    {20, 10 + 3}, // smart missile
    {21, 10 + 4}, // mega missile
}};

// Without a GL context (tables loaded before the display is up) there is
// nothing to upload to.
void load(grs_bitmap &bm, bool edgepad)
{
	if (gr_installed && gl_initialized)
		ogl_loadbmtexture_f(bm, CGameCfg.TexFilt, CGameCfg.TexAnisotropy, edgepad);
}

void load_index(bitmap_index bi, bool edgepad)
{
	if (grs_bitmap *const bm = piggy_paged_in(bi))
		load(*bm, edgepad);
}

void cache_vclip_num(int n)
{
	if (n >= 0 && static_cast<std::size_t>(n) < VCLIP_MAXNUM)
		ogl_cache_vclip_textures(Vclip[static_cast<std::size_t>(n)]);
}

// The sides' textures of the whole mine, merged where an overlay must be.
void cache_sides()
{
	for (unsigned s = 0; s < Segments.get_count(); ++s)
		for (const side &sd : Segments.data()[s].sides)
		{
			const int base = sd.tmap_num;
			if (base < 0 || static_cast<unsigned>(base) >= NumTextures || static_cast<std::size_t>(base) >= MAX_TEXTURES)
				continue;
			grs_bitmap *bm = piggy_paged_in(Textures[static_cast<std::size_t>(base)]);
			if (!bm)
				continue;
			if (sd.tmap_num2)
			{
				const unsigned top = static_cast<unsigned>(sd.tmap_num2) & 0x3fff;
				grs_bitmap *const overlay = top < MAX_TEXTURES ? piggy_paged_in(Textures[top]) : nullptr;
				if (!overlay)
					continue;
				if (CGameArg.DbgUseOldTextureMerge || (overlay->bm_flags & BM_FLAG_SUPER_TRANSPARENT))
					bm = texmerge_get_cached_bitmap(static_cast<unsigned>(base), static_cast<uint16_t>(sd.tmap_num2));
				else
					load(*overlay, true);
			}
			load(*bm, false);
		}
}

} // namespace

void ogl_cache_vclip_textures(const vclip &vc)
{
	const std::size_t n = std::min<std::size_t>(vc.num_frames, VCLIP_MAX_FRAMES);
	for (std::size_t i = 0; i < n; ++i)
		load_index(vc.frames[i], false);
}

void ogl_cache_polymodel_textures(int model_num)
{
	if (model_num < 0 || static_cast<unsigned>(model_num) >= N_polygon_models || static_cast<std::size_t>(model_num) >= MAX_POLYGON_MODELS)
		return;
	const polymodel &pm = Polygon_models[static_cast<std::size_t>(model_num)];
	for (std::size_t i = pm.first_texture; i < std::size_t{pm.first_texture} + pm.n_textures && i < MAX_OBJ_BITMAPS; ++i)
		if (ObjBitmapPtrs[i] < MAX_OBJ_BITMAPS)
			load_index(ObjBitmaps[ObjBitmapPtrs[i]], true);
}

void ogl_cache_weapon_textures(int weapon_type)
{
	if (weapon_type < 0 || static_cast<unsigned>(weapon_type) >= N_weapon_types || static_cast<std::size_t>(weapon_type) >= MAX_WEAPON_TYPES)
		return;
	const weapon_info &w = Weapon_info[static_cast<std::size_t>(weapon_type)];
	cache_vclip_num(w.flash_vclip);
	cache_vclip_num(w.robot_hit_vclip);
	cache_vclip_num(w.wall_hit_vclip);
	if (w.render_type == 3)
		cache_vclip_num(w.weapon_vclip);
	else if (w.render_type == 2)
	{
		ogl_cache_polymodel_textures(w.model_num);
		ogl_cache_polymodel_textures(w.model_num_inner);
	}
}

void ogl_cache_level_textures()
{
	for (auto &t : ogl_texture_list)
		if (t.handle)
		{
			t.prio = OGL_DEFAULT_PRIO;
			t.numrend = 0;
		}

	// Every frame of the animated wall textures, and what effects show
	// when destroyed.
	const unsigned n_effects = std::min<unsigned>(Num_effects, MAX_EFFECTS);
	uint32_t max_frames = 0;
	for (unsigned e = 0; e < n_effects; ++e)
	{
		const eclip &ec = Effects[e];
		cache_vclip_num(ec.dest_vclip);
		if (ec.changing_wall_texture != -1 || ec.changing_object_texture != -1)
			max_frames = std::max<uint32_t>(max_frames, ec.vc.num_frames);
	}
	max_frames = std::min<uint32_t>(max_frames, VCLIP_MAX_FRAMES);
	// Each pass moves every effect on by exactly one frame: with the last
	// frame's time taken off as well, a frame longer than a clip's frame
	// would skip frames that then are never loaded.
	const fix frame_time = FrameTime;
	FrameTime = 0;
	for (uint32_t f = 0; f < max_frames; ++f)
	{
		for (unsigned e = 0; e < n_effects; ++e)
			if (Effects[e].changing_wall_texture != -1 || Effects[e].changing_object_texture != -1)
				Effects[e].time_left = -1;
		do_special_effects();
		cache_sides();
	}
	FrameTime = frame_time;
	if (!max_frames)
		cache_sides();
	reset_special_effects();
	init_special_effects();

	ogl_cache_weapon_textures(Primary_weapon_to_weapon_info[0]);
	ogl_cache_weapon_textures(Secondary_weapon_to_weapon_info[0]);
	ogl_cache_weapon_textures(FLARE_ID);
	cache_vclip_num(VCLIP_PLAYER_APPEARANCE);
	cache_vclip_num(VCLIP_POWERUP_DISAPPEARANCE);
	ogl_cache_polymodel_textures(only_player_ship.model_num);
	cache_vclip_num(only_player_ship.expl_vclip_num);

	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &obj = Objects.data()[i];
		if (obj.type == OBJ_NONE)
			continue;
		if (obj.type == OBJ_POWERUP && obj.render_type == RT_POWERUP)
		{
			cache_vclip_num(obj.rtype.vclip_info.vclip_num);
			for (const powerup_weapon &pw : powerup_weapons)
				if (obj.id == pw.powerup)
					ogl_cache_weapon_textures(pw.slot < 10 ? Primary_weapon_to_weapon_info[pw.slot] : Secondary_weapon_to_weapon_info[pw.slot - 10u]);
		}
		else if (obj.render_type == RT_POLYOBJ)
		{
			if (obj.type == OBJ_ROBOT && obj.id < MAX_ROBOT_TYPES)
			{
				const robot_info &r = Robot_info[obj.id];
				cache_vclip_num(r.exp1_vclip_num);
				cache_vclip_num(r.exp2_vclip_num);
				ogl_cache_weapon_textures(r.weapon_type);
			}
			const int t = obj.rtype.pobj_info.tmap_override;
			if (t == -1)
				ogl_cache_polymodel_textures(obj.rtype.pobj_info.model_num);
			else if (t >= 0 && static_cast<std::size_t>(t) < MAX_TEXTURES)
				load_index(Textures[static_cast<std::size_t>(t)], true);
		}
	}
	r_cachedtexcount = r_texcount;
}

} // namespace vks
