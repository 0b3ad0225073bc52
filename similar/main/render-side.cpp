/*
 * One side of a segment drawn as a quadrilateral or two triangles: its
 * base texture and overlay (two layers or the merged picture), the light
 * of its corners from the level, the frame's dynamic light and the flash
 * of a destroyed reactor or a tremor, and cloaked and glowing walls.
 */
#include "render.h"

#include "bm.h"
#include "cargs.h"
#include "cntrlcen.h"
#include "controls.h"
#include "endlevel.h"
#include "frametime.h"
#include "gamepal.h"
#include "gameseq.h"
#include "lighting.h"
#include "palette.h"
#include "piggy.h"
#include "playsave.h"
#include "texmerge.h"
#include "wall.h"

#include <algorithm>

namespace vks
{

// The factor on the level's light while the mine flashes, where F1_0 is full brightness.
// flash_frame writes it and render_corner_light reads it.
fix flash_scale = F1_0;
fixang flash_ang;

namespace
{

// Blending modes of gr_settransblend.
constexpr uint8_t BLEND_NORMAL = 0, BLEND_ADDITIVE = 2;

bool mine_flashing()
{
#if VK_GAME == 2
	return Control_center_destroyed || Seismic_tremor_magnitude;
#else
	return Control_center_destroyed;
#endif // VK_GAME == 2
}

} // namespace

bool is_alphablend_eclip(int eclip_num)
{
#if VK_GAME == 2
	return eclip_num == 2 || eclip_num == 78;
#else
	return eclip_num == 2;
#endif // VK_GAME == 2
}

// Gives two results: l is overwritten with the corner's single brightness, and the return value
// holds its colour. Calling it twice on the same l would add the dynamic light twice.
g3s_lrgb render_corner_light(fix &l, const g3s_lrgb &dynamic)
{
	// The sum is taken in 64 bits because three large channels could overflow a fix.
	const fix dyn = static_cast<fix>((static_cast<int64_t>(dynamic.r) + dynamic.g + dynamic.b) / 3);
	fix base;
	if (mine_flashing())
	{
		const fix lit = static_cast<fix>(std::min<int64_t>(static_cast<int64_t>(fixmul(flash_scale, l)) + dyn, F1_0));
#if VK_GAME == 2
		const bool coloured = PlayerCfg.DynLightColor && !Seismic_tremor_magnitude;
#else
		const bool coloured = PlayerCfg.DynLightColor;
#endif // VK_GAME == 2
		// The flash applies a second time here. With a scale of 0.5, full level light and no
		// dynamic light, lit is 0.5 and base 0.25. With coloured lighting the second factor is at
		// least 0.75, giving 0.375.
		base = fixmul(coloured ? std::max(flash_scale, F1_0 * 3 / 4) : flash_scale, lit);
		l = lit;
	}
	else
	{
		base = l;
		l = static_cast<fix>(std::min<int64_t>(static_cast<int64_t>(l) + dyn, F1_0));
	}
	const auto channel = [&](fix d)
	{
		fix c = static_cast<fix>(std::min<int64_t>(static_cast<int64_t>(base) + d, F1_0));
		// The reduction comes after the cap, so no channel exceeds 0.93 while alpha effects are
		// on.
		if (PlayerCfg.AlphaEffects)
			c = static_cast<fix>(c * .93);
		return c;
	};
	return {channel(dynamic.r), channel(dynamic.g), channel(dynamic.b)};
}

// Writes the computed light into uvl_copy, so the caller must pass a scratch copy. nv may be at
// most 4, the size of the local arrays.
void render_face(const segment &seg, unsigned sidenum, unsigned nv, const int *vp, int tmap1, int tmap2, g3s_uvl *uvl_copy, unsigned wid_flags)
{
	std::array<const g3s_point *, 4> pointlist;
	for (unsigned i = 0; i < nv; ++i)
		pointlist[i] = &Segment_points.at(static_cast<std::size_t>(vp[i]));
#if VK_GAME == 2
	if (wid_flags & WID_CLOAKED_FLAG)
	{
		const wall &w = Walls.data()[seg.sides[sidenum].wall_num];
		// The wall's cloak_value sets how strongly the black polygon covers what lies behind it.
		// Blending is restored before returning so later faces are not affected.
		gr_settransblend(w.cloak_value, BLEND_NORMAL);
		g3_draw_poly(nv, pointlist.data(), static_cast<uint8_t>(gr_find_closest_color(0, 0, 0)));
		gr_settransblend(GR_FADE_OFF, BLEND_NORMAL);
		return;
	}
#else
	(void)seg;
	(void)sidenum;
	(void)wid_flags;
#endif // VK_GAME == 2
       // Texture numbers past the table draw nothing.
	if (tmap1 < 0 || static_cast<unsigned>(tmap1) >= NumTextures)
		return;
	// tmap2 packs the overlay's texture number with its rotation in bits 14 and 15. A number of 0
	// means no overlay.
	const unsigned overlay = static_cast<unsigned>(tmap2) & TMAP_NUM2_TEXTURE_MASK;
	if (overlay && overlay >= NumTextures)
		return;
	grs_bitmap *base = nullptr, *top = nullptr;
	if (overlay && CGameArg.DbgUseOldTextureMerge)
		base = texmerge_get_cached_bitmap(static_cast<unsigned>(tmap1), static_cast<unsigned>(tmap2) & 0xffff);
	else
	{
		base = piggy_paged_in(Textures[static_cast<std::size_t>(tmap1)]);
		if (overlay)
		{
			grs_bitmap *const o = piggy_paged_in(Textures[overlay]);
			// Super transparent pixels cut through the base texture too, which two separate layers
			// cannot show, so this overlay is merged into one picture.
			if (o && (o->get_flags() & BM_FLAG_SUPER_TRANSPARENT))
				base = texmerge_get_cached_bitmap(static_cast<unsigned>(tmap1), static_cast<unsigned>(tmap2) & 0xffff);
			else
				top = o;
		}
	}
	if (!base)
		return;
	std::array<g3s_lrgb, 4> colours;
	for (unsigned i = 0; i < nv; ++i)
		colours[i] = render_corner_light(uvl_copy[i].l, Dynamic_light.at(static_cast<std::size_t>(vp[i])));
	// Only the base texture's effect clip decides this; the overlay's is not consulted.
	const bool additive = PlayerCfg.AlphaEffects && is_alphablend_eclip(TmapInfo[static_cast<std::size_t>(tmap1)].eclip_num);
	if (additive)
		gr_settransblend(GR_FADE_OFF, BLEND_ADDITIVE);
	if (top)
		g3_draw_tmap_2(nv, pointlist.data(), uvl_copy, colours.data(), *base, *top, (tmap2 >> 14) & 3);
	else
		g3_draw_tmap(nv, pointlist.data(), uvl_copy, colours.data(), *base);
	if (additive)
		gr_settransblend(GR_FADE_OFF, BLEND_NORMAL);
}

void render_side(const segment &seg, unsigned sidenum)
{
	const side &s = seg.sides.at(sidenum);
	const segnum_t child = seg.children[sidenum];
	unsigned wid_flags;
	// No neighbour means a solid side, which is drawn. A side open to the exit or to another
	// segment without a wall has nothing to draw.
	if (child == segment_none)
		wid_flags = WID_RENDER_FLAG;
	else if (child == segment_exit || s.wall_num == wall_none)
		return;
	else
	{
		wid_flags = wall_is_doorway(s);
		if (!(wid_flags & WID_RENDER_FLAG))
			return;
	}
	side_vertnum_list_t vertnum_list;
	get_side_verts(vertnum_list, seg, sidenum);
	std::array<g3s_uvl, 4> uvls;
	for (unsigned i = 0; i < 4; ++i)
		uvls[i] = {s.uvls[i].u, s.uvls[i].v, s.uvls[i].l};
	// Each face copies its corners because render_face changes their light. Two triangles share
	// two corners, which would otherwise be lit twice.
	const auto face = [&](std::initializer_list<unsigned> corners)
	{
		std::array<int, 4> vp;
		std::array<g3s_uvl, 4> uvl_copy;
		unsigned n = 0;
		for (const unsigned c : corners)
		{
			vp[n] = vertnum_list[c];
			uvl_copy[n] = uvls[c];
			++n;
		}
		render_face(seg, sidenum, n, vp.data(), s.tmap_num, s.tmap_num2, uvl_copy.data(), wid_flags);
	};
	vms_vector tvec;
	// The viewing direction is taken from a corner lying on both triangles: 1 for the 1-3 split, 0
	// otherwise. One vector then serves both facing tests.
	vm_vec_sub(tvec, Viewer_eye, Vertices.at(static_cast<std::size_t>(vertnum_list[s.m_type == SIDE_IS_TRI_13 ? 1 : 0])));
	vm_vec_normalize_quick(tvec);
	switch (s.m_type)
	{
	case SIDE_IS_QUAD:
		if (vm_vec_dot(tvec, s.normals[0]) >= 0)
			face({0, 1, 2, 3});
		break;
	case SIDE_IS_TRI_02:
		if (vm_vec_dot(tvec, s.normals[0]) >= 0)
			face({0, 1, 2});
		if (vm_vec_dot(tvec, s.normals[1]) >= 0)
			face({0, 2, 3});
		break;
	// The normals are paired the other way round here: normals[1] belongs to triangle 1, 2, 3 and
	// normals[0] to 0, 1, 3.
	case SIDE_IS_TRI_13:
		if (vm_vec_dot(tvec, s.normals[1]) >= 0)
			face({1, 2, 3});
		if (vm_vec_dot(tvec, s.normals[0]) >= 0)
			face({0, 1, 3});
		break;
	default:
		throw side::illegal_type(&seg, &s);
	}
}

void flash_frame()
{
	// On an early return the scale keeps its last value.
	if (!mine_flashing() || Endlevel_sequence || PaletteBlueAdd > 10)
		return;
#if VK_GAME == 2
	if (Seismic_tremor_magnitude)
	{
		fix m = std::abs(Seismic_tremor_magnitude);
		// Weak tremors are sped up so the flicker remains visible: 0.5 becomes 8, and the angle
		// advances at 9 times FrameTime.
		if (m < F1_0)
			m *= 16;
		flash_ang = static_cast<fixang>(flash_ang + fixmul(FrameTime, m + F1_0));
		// The sine runs from -1 to 1, so the scale stays between 0.5 and 1.
		flash_scale = (fix_fastsin(flash_ang) + F1_0 * 3) / 4;
		return;
	}
#endif // VK_GAME == 2
	// fixang wraps at 65536, which is also one second of FrameTime, so the light completes one
	// cycle per second, between 0 and 1.
	flash_ang = static_cast<fixang>(flash_ang + FrameTime);
	flash_scale = (fix_fastsin(flash_ang) + F1_0) / 2;
#if VK_GAME == 2
	// At the lowest difficulty the range narrows to 0.75 to 1, so the mine never goes dark.
	if (Difficulty_level == 0)
		flash_scale = (flash_scale + F1_0 * 3) / 4;
#endif // VK_GAME == 2
}

} // namespace vks
