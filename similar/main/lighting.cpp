/*
 * Dynamic lighting and object light.
 */
#include "lighting.h"

#include "bm.h"
#include "frametime.h"
#include "fvi.h"
#include "game-seams.h"
#include "interp.h"
#include "laser.h"
#include "multi.h"
#include "palette.h"
#include "piggy.h"
#include "player.h"
#include "playsave.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "timer.h"
#include "vclip.h"
#include "weapon.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace vks
{

const object *old_viewer;
std::array<g3s_lrgb, MAX_VERTICES> Dynamic_light;
std::array<const object *, MAX_HEADLIGHTS> Headlights;
unsigned Num_headlights;

namespace
{

// The viewer changed: object light is taken as it is, without smoothing.
bool reset_lighting_hack;
// Time since the last recomputation.
fix light_time;
// 1/60 s: the light is recomputed at most this often.
constexpr fix LIGHT_INTERVAL = 1092;

// Flares flicker out of step by their object numbers.
constexpr std::array<fix, 16> Obj_light_xlate{{0x1234, 0x3321, 0x2468, 0x1735, 0x0123, 0x19af, 0x3f03, 0x232a, 0x2123, 0x39af, 0x0f03, 0x132a, 0x3123, 0x29af, 0x1f03, 0x032a}};

// The smoothed light of each object slot and the signature it is for.
std::array<g3s_lrgb, MAX_OBJECTS> object_light;
std::array<object_signature_t, MAX_OBJECTS> object_sig;

// The vertices of the rendered segments, each with its segment.
std::array<int, MAX_VERTICES> render_vertices;
std::array<segnum_t, MAX_VERTICES> vert_segnum_list;
// The pass of set_dynamic_light that last listed each vertex: a vertex is
// in the list when its entry is render_pass.
std::array<uint32_t, MAX_VERTICES> render_vertex_pass;
uint32_t render_pass;
bool render_vertex_seen(int v)
{
	return render_vertex_pass[static_cast<std::size_t>(v)] == render_pass;
}

// The render vertices by cells of a grid over their box, so that a light
// looks only at the cells within its reach: cell c holds the list's
// entries cell_start[c] to cell_start[c + 1] - 1. It stands for the list
// set_dynamic_light made (grid.n_vertices entries) while grid.ok.
constexpr unsigned GRID_CELLS_PER_AXIS = 32;
std::array<unsigned, GRID_CELLS_PER_AXIS * GRID_CELLS_PER_AXIS * GRID_CELLS_PER_AXIS + 1> cell_start;
std::array<std::pair<int, segnum_t>, MAX_VERTICES> render_vertex_order;
std::array<uint16_t, MAX_VERTICES> vertex_cell;
// The grid is made for the third light that reaches further than its own
// segment: for fewer, looking at every vertex costs less than the grid.
constexpr unsigned GRID_AFTER_LIGHTS = 2;
struct vertex_grid
{
	bool ok = false;
	unsigned lights = 0; // lights of this list so far
	unsigned n_vertices = 0;
	std::array<fix64, 3> low{};
	fix64 cell = 1;
	std::array<unsigned, 3> cells{};
} grid;
// Coordinates within this of the origin never wrap when subtracted.
constexpr fix no_wrap = 1 << 30;

fix64 coord(const vms_vector &v, unsigned axis)
{
	return axis == 0 ? v.x : axis == 1 ? v.y
	                                   : v.z;
}

// Sorts the render vertices by grid cells.
void make_vertex_grid(unsigned n)
{
	grid.ok = false;
	grid.n_vertices = n;
	if (!n)
		return;
	std::array<fix64, 3> low{no_wrap, no_wrap, no_wrap}, high{-no_wrap, -no_wrap, -no_wrap};
	for (unsigned i = 0; i < n; ++i)
	{
		const vms_vector &p = Vertices[static_cast<std::size_t>(render_vertices[i])];
		for (unsigned a = 0; a < 3; ++a)
		{
			low[a] = std::min(low[a], coord(p, a));
			high[a] = std::max(high[a], coord(p, a));
		}
	}
	for (unsigned a = 0; a < 3; ++a)
		if (low[a] <= -no_wrap || high[a] >= no_wrap)
			return;
	const fix64 extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
	grid.cell = std::max<fix64>(extent / GRID_CELLS_PER_AXIS + 1, 8 * F1_0);
	grid.low = low;
	for (unsigned a = 0; a < 3; ++a)
		grid.cells[a] = static_cast<unsigned>((high[a] - low[a]) / grid.cell) + 1;
	const unsigned n_cells = grid.cells[0] * grid.cells[1] * grid.cells[2];
	std::fill(cell_start.begin(), cell_start.begin() + n_cells + 1, 0u);
	for (unsigned i = 0; i < n; ++i)
	{
		const vms_vector &p = Vertices[static_cast<std::size_t>(render_vertices[i])];
		const unsigned c = static_cast<unsigned>((p.x - low[0]) / grid.cell) + grid.cells[0] * (static_cast<unsigned>((p.y - low[1]) / grid.cell) + grid.cells[1] * static_cast<unsigned>((p.z - low[2]) / grid.cell));
		vertex_cell[i] = static_cast<uint16_t>(c);
		++cell_start[c + 1];
	}
	for (unsigned c = 0; c < n_cells; ++c)
		cell_start[c + 1] += cell_start[c];
	for (unsigned i = 0; i < n; ++i)
		render_vertex_order[cell_start[vertex_cell[i]]++] = {render_vertices[i], vert_segnum_list[i]};
	// Each start moved to the next cell's: shift back.
	for (unsigned c = n_cells; c > 0; --c)
		cell_start[c] = cell_start[c - 1];
	cell_start[0] = 0;
	for (unsigned i = 0; i < n; ++i)
	{
		render_vertices[i] = render_vertex_order[i].first;
		vert_segnum_list[i] = render_vertex_order[i].second;
	}
	grid.ok = true;
}

// Nearer than this a light is as strong as at this distance.
constexpr fix MIN_LIGHT_DIST = 4 * F1_0;
constexpr fix HEADLIGHT_LIGHT = 10 * F1_0;
// Behind the headlight's beam its light falls off this much faster.
constexpr fix HEADLIGHT_SCALE = 10 * F1_0;
constexpr fix MAX_HEADLIGHT_DIST = 200 * F1_0;
// A muzzle flash lights for 1/3 s.
constexpr fix64 MUZZLE_LIFE = 21845;

bool is_render_vertex(int v)
{
	return v >= 0 && v <= Highest_vertex_index && static_cast<std::size_t>(v) < MAX_VERTICES;
}

// vm_vec_dist_quick's arithmetic (differences that wrap as 32-bit numbers,
// the largest plus a part of the others, at most the largest fix) written
// out in place: every vertex within a light's reach goes through it.
inline __attribute__((always_inline)) fix quick_distance(const vms_vector &a, const vms_vector &b)
{
	const auto magnitude = [](fix p, fix q)
	{
		const uint32_t d = static_cast<uint32_t>(p) - static_cast<uint32_t>(q);
		return d & 0x80000000u ? 0u - d : d;
	};
	uint32_t x = magnitude(a.x, b.x), y = magnitude(a.y, b.y), z = magnitude(a.z, b.z);
	// Order so that x >= y >= z.
	if (x < y)
		std::swap(x, y);
	if (y < z)
		std::swap(y, z);
	if (x < y)
		std::swap(x, y);
	const uint64_t k = (y >> 2) + (z >> 3);
	return static_cast<fix>(std::min<uint64_t>(x + k + (k >> 1), static_cast<uint64_t>(std::numeric_limits<fix>::max())));
}

void add_divided(g3s_lrgb &to, const g3s_lrgb &light, fix d)
{
	to.r += fixdiv(light.r, d);
	to.g += fixdiv(light.g, d);
	to.b += fixdiv(light.b, d);
}

#if VK_GAME == 2
// How far another player's headlight reaches: to what its beam hits.
fix headlight_reach(const object &obj, objnum_t objnum)
{
	if (objnum == Players[Player_num].objnum)
		return MAX_HEADLIGHT_DIST;
	vms_vector end;
	vm_vec_scale_add(end, obj.pos, obj.orient.fvec, MAX_HEADLIGHT_DIST);
	fvi_query fq{};
	fq.p0 = &obj.pos;
	fq.p1 = &end;
	fq.startseg = obj.segnum;
	fq.thisobjnum = objnum;
	fq.rad = 0;
	fq.flags = FVI_SEE_THROUGH_WALLS;
	fvi_info hit{};
	if (find_vector_intersection(fq, hit) == FVI_HIT_NONE)
		return MAX_HEADLIGHT_DIST;
	return vm_vec_dist_quick(hit.hit_pnt, obj.pos) + MIN_LIGHT_DIST;
}
#endif // VK_GAME == 2

// The sums of the average colours of the bitmaps an object shows.
struct colour_sums
{
	fix64 r = 0, g = 0, b = 0;
	void add(bitmap_index bi)
	{
		const std::array<fix, 3> &c = piggy_avg_color_rgb(bi);
		r += c[0];
		g += c[1];
		b += c[2];
	}
	void add_clip(int vclip_num, bool consecutive)
	{
		if (vclip_num < 0 || static_cast<std::size_t>(vclip_num) >= VCLIP_MAXNUM)
			return;
		const vclip &vc = Vclip[static_cast<std::size_t>(vclip_num)];
		const unsigned n = vc.num_frames < VCLIP_MAX_FRAMES ? vc.num_frames : VCLIP_MAX_FRAMES;
		if (!n)
			return;
		if (!consecutive)
		{
			for (unsigned i = 0; i < n; ++i)
				add(vc.frames[i]);
			return;
		}
		// From the first frame's bitmap number to the last one's.
		for (unsigned i = vc.frames[0].index; i <= vc.frames[n - 1].index && i < MAX_BITMAP_FILES; ++i)
			add({static_cast<uint16_t>(i)});
	}
	void add_model(int model_num)
	{
		if (model_num < 0 || static_cast<unsigned>(model_num) >= N_polygon_models || static_cast<std::size_t>(model_num) >= MAX_POLYGON_MODELS)
			return;
		const polymodel &pm = Polygon_models[static_cast<std::size_t>(model_num)];
		if (pm.n_textures)
		{
			for (std::size_t i = pm.first_texture; i < std::size_t{pm.first_texture} + pm.n_textures && i < MAX_OBJ_BITMAPS; ++i)
				if (ObjBitmapPtrs[i] < MAX_OBJ_BITMAPS)
					add(ObjBitmaps[ObjBitmapPtrs[i]]);
			return;
		}
		if (!pm.model_data || pm.model_data_size <= 0)
			return;
		const int c = g3_poly_get_color({pm.model_data.get(), static_cast<std::size_t>(pm.model_data_size)});
		if (c >= 0 && c < 256)
		{
			const rgb_t &p = gr_palette[static_cast<std::size_t>(c)];
			r += p.r;
			g += p.g;
			b += p.b;
		}
	}
};

// Powerups that light in their own colours.
#if VK_GAME == 1
constexpr uint32_t COLOURED_POWERUPS = 0x2800077;
#else
constexpr uint32_t COLOURED_POWERUPS = 0x28000f7;
#endif // VK_GAME == 1

bool lights_in_colour(const object &obj)
{
	switch (obj.type)
	{
	case OBJ_FIREBALL:
	case OBJ_WEAPON:
#if VK_GAME == 2
	case OBJ_MARKER:
#endif // VK_GAME == 2
		return true;
	case OBJ_POWERUP:
		return obj.id <= 25 && (COLOURED_POWERUPS >> obj.id & 1);
	default:
		return false;
	}
}

// The light an object casts in its own colours.
g3s_lrgb coloured(const object &obj, fix light)
{
	light = light >= F1_0 ? light * 3 : 3 * F1_0;
	colour_sums s;
	switch (obj.render_type)
	{
	case RT_POLYOBJ:
		s.add_model(obj.rtype.pobj_info.model_num);
		break;
	case RT_LASER:
		if (obj.id < MAX_WEAPON_TYPES)
			s.add(Weapon_info[obj.id].bitmap);
		break;
	case RT_POWERUP:
		s.add_clip(obj.rtype.vclip_info.vclip_num, false);
		break;
	case RT_WEAPON_VCLIP:
		if (obj.id < MAX_WEAPON_TYPES)
			s.add_clip(Weapon_info[obj.id].weapon_vclip, false);
		break;
	default:
		s.add_clip(obj.id, true);
		break;
	}
	if (s.r < 1 && s.g < 1 && s.b < 1)
		s.r = s.g = s.b = 255;
	const float total = static_cast<float>(s.r + s.g + s.b);
	const float l = static_cast<float>(light);
	return {static_cast<fix>(l * static_cast<float>(s.r) / total), static_cast<fix>(l * static_cast<float>(s.g) / total), static_cast<fix>(l * static_cast<float>(s.b) / total)};
}

// The light an object casts; players with the headlight on are listed.
g3s_lrgb compute_light_emission(object &obj, objnum_t objnum)
{
	fix light = 0;
	bool white = true;
	switch (obj.type)
	{
	case OBJ_FIREBALL:
		if (obj.id < VCLIP_MAXNUM)
		{
			const vclip &vc = Vclip[obj.id];
			light = vc.light_value;
			if (obj.lifeleft < 4 * F1_0)
				light = fixmul(fixdiv(obj.lifeleft, vc.play_time), light);
		}
		white = false;
		break;
	case OBJ_ROBOT:
		if (obj.id < MAX_ROBOT_TYPES)
			light = F1_0 * Robot_info[obj.id].lightcast;
		break;
	case OBJ_PLAYER:
	{
#if VK_GAME == 2
		const player_info &pl = obj.ctype.player_info;
		if (pl.powerup_flags & PLAYER_FLAGS_HEADLIGHT_ON)
		{
			if (Num_headlights < MAX_HEADLIGHTS)
				Headlights[Num_headlights++] = &obj;
			light = HEADLIGHT_LIGHT;
			break;
		}
		if ((Game_mode & GM_HOARD) && pl.secondary_ammo[2])
		{
			// The orbs carried pulse.
			const fix s = (fix_sin(static_cast<fixang>(static_cast<fix>(GameTime64 / 2) & 0xffff)) + F1_0) / 2;
			light = fixmul(s, pl.secondary_ammo[2] * (F1_0 / 2) + 1);
			break;
		}
#endif // VK_GAME == 2
       // The ship glows with its speed. A drag of 1.0 gives no divisor:
       // fixmuldiv then answers 1.
		const physics_info &pi = obj.mtype.phys_info;
		const fix k = fixmuldiv(pi.mass, pi.drag, F1_0 - pi.drag);
		vms_vector v;
		vm_vec_copy_scale(v, pi.velocity, k);
		const fix mag = vm_vec_mag_quick(v) / 4;
		light = mag < 2 * F1_0 ? 2 * F1_0 + F1_0 / 2 : mag + F1_0 / 2;
		break;
	}
	case OBJ_WEAPON:
		if (obj.id < MAX_WEAPON_TYPES)
		{
			light = Weapon_info[obj.id].light;
			if (obj.id == FLARE_ID)
			{
				const fix flicker = static_cast<fix>((static_cast<uint32_t>(GameTime64) ^ static_cast<uint32_t>(Obj_light_xlate[objnum & 15])) & 0x3fff);
				light = 2 * (std::min(light, obj.lifeleft) + flicker);
			}
		}
		white = false;
		break;
	case OBJ_POWERUP:
		if (obj.id < MAX_POWERUP_TYPES)
			light = Powerup_info[obj.id].light;
		white = false;
		break;
	case OBJ_DEBRIS:
		light = F1_0 / 4;
		break;
	case OBJ_LIGHT:
		light = obj.ctype.light_info.intensity;
		break;
#if VK_GAME == 2
	case OBJ_MARKER:
	{
		// Markers pulse.
		const fix t = obj.lifeleft & 0xffff;
		light = std::abs(t - 0x8000) * 8;
		if (obj.lifeleft < 1000 * F1_0)
			obj.lifeleft += F1_0;
		white = false;
		break;
	}
#endif // VK_GAME == 2
	default:
		break;
	}
	if (PlayerCfg.DynLightColor && !white && lights_in_colour(obj))
		return coloured(obj, light);
	return {light, light, light};
}

} // namespace

void start_lighting_frame(const object &viewer)
{
	reset_lighting_hack = &viewer != old_viewer;
	old_viewer = &viewer;
}

void apply_light(g3s_lrgb light, segnum_t segnum, const vms_vector &pos, unsigned n_render_vertices, std::span<const int> verts, std::span<const segnum_t>, objnum_t objnum)
{
	const fix64 sum = fix64{light.r} + light.g + light.b;
	if (sum <= 2)
		return;
	const fix64 intensity = sum / 3 * 64;
	const object *const obj = objnum < MAX_OBJECTS ? &Objects.data()[objnum] : nullptr;
#if VK_GAME == 2
	const bool marker = obj && obj->type == OBJ_MARKER;
#else
	const bool marker = false;
#endif // VK_GAME == 2
	if (std::llabs(intensity) <= 8 * F1_0 || marker)
	{
		// Dim lights reach only the corners of their own segment, those
		// that are drawn: the others are not reset, and would gather light
		// without end.
		if (segnum >= Segments.get_count())
			return;
		for (const int v : Segments.data()[segnum].verts)
		{
			if (!is_render_vertex(v) || !render_vertex_seen(v))
				continue;
			const fix dist = quick_distance(pos, Vertices[static_cast<std::size_t>(v)]);
			fix d = fixmul(dist / 4, dist / 4);
			if (d < intensity)
				add_divided(Dynamic_light[static_cast<std::size_t>(v)], light, std::max(d, MIN_LIGHT_DIST));
		}
		return;
	}
	unsigned shift = 0;
	fix reach = MAX_HEADLIGHT_DIST;
#if VK_GAME == 2
	if (obj && obj->type == OBJ_PLAYER && (obj->ctype.player_info.powerup_flags & PLAYER_FLAGS_HEADLIGHT_ON))
	{
		shift = 3;
		reach = headlight_reach(*obj, objnum);
	}
#endif // VK_GAME == 2
       // A vertex is lit when its quick distance, shifted, is below the
       // intensity. The quick distance is at least the largest of the
       // coordinates' differences (as far as a fix holds), so a vertex that
       // far away along one axis is not lit: of the list set_dynamic_light
       // made, only the grid's cells within that reach are looked at, and each
       // vertex is tested on its coordinates before its distance.
	const fix64 reach_box = intensity << shift;
	const auto beyond = [reach_box](fix a, fix b)
	{
		const uint32_t d = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
		const uint32_t magnitude = d & 0x80000000u ? 0u - d : d;
		return std::min<fix64>(magnitude, std::numeric_limits<fix>::max()) >= reach_box;
	};
	// The light of a vertex within the box of the reach.
	const auto light_near_vertex = [&](int v, const vms_vector &vp) __attribute__((always_inline))
	{
		fix dist = quick_distance(pos, vp);
		if ((fix64{dist} >> shift) >= intensity)
			return;
		dist = std::max(dist, MIN_LIGHT_DIST);
		g3s_lrgb &dl = Dynamic_light[static_cast<std::size_t>(v)];
		if (!shift)
		{
			add_divided(dl, light, dist);
			return;
		}
		vms_vector u;
		vm_vec_normalized_dir_quick(u, vp, pos);
		const fix dot = vm_vec_dot(u, obj->orient.fvec);
		if (dot < F1_0 / 2)
			add_divided(dl, light, fixmul(HEADLIGHT_SCALE, dist));
		else if (!(Game_mode & GM_NETWORK) || dist < reach)
		{
			const fix d2 = fixmul(dot, dot);
			dl.r += fixmul(d2, light.r) / 8;
			dl.g += fixmul(d2, light.g) / 8;
			dl.b += fixmul(d2, light.b) / 8;
		}
	};
	const auto light_vertex = [&](int v)
	{
		if (!is_render_vertex(v))
			return;
		const vms_vector &vp = Vertices[static_cast<std::size_t>(v)];
		if (beyond(vp.y, pos.y) || beyond(vp.z, pos.z) || beyond(vp.x, pos.x))
			return;
		light_near_vertex(v, vp);
	};
	const unsigned n = static_cast<unsigned>(std::min<std::size_t>(n_render_vertices, verts.size()));
	const bool own_list = verts.data() == render_vertices.data() && n == grid.n_vertices;
	if (own_list && !grid.ok && grid.lights++ == GRID_AFTER_LIGHTS)
		make_vertex_grid(n);
	if (grid.ok && own_list && pos.x > -no_wrap && pos.x < no_wrap && pos.y > -no_wrap && pos.y < no_wrap && pos.z > -no_wrap && pos.z < no_wrap && reach_box < no_wrap)
	{
		std::array<unsigned, 3> first, last;
		std::array<fix64, 3> box_low{}, box_high{};
		for (unsigned a = 0; a < 3; ++a)
		{
			box_low[a] = coord(pos, a) - reach_box;
			box_high[a] = coord(pos, a) + reach_box;
			const fix64 lo = coord(pos, a) - reach_box - grid.low[a], hi = coord(pos, a) + reach_box - grid.low[a];
			if (hi < 0 || lo / grid.cell >= grid.cells[a])
				return;
			first[a] = lo < 0 ? 0 : static_cast<unsigned>(lo / grid.cell);
			last[a] = std::min(static_cast<unsigned>(hi / grid.cell), grid.cells[a] - 1);
		}
		for (unsigned z = first[2]; z <= last[2]; ++z)
			for (unsigned y = first[1]; y <= last[1]; ++y)
			{
				const unsigned row = grid.cells[0] * (y + grid.cells[1] * z);
				for (unsigned i = cell_start[row + first[0]], end = cell_start[row + last[0] + 1]; i < end; ++i)
				{
					// set_dynamic_light listed render vertices only, and the
					// grid holds that list.
					const int v = render_vertices[i];
					// The light and every vertex of the grid lie within
					// no_wrap of the origin and the reach is below it: no
					// difference wraps, and the box test is one of ranges.
					const vms_vector &vp = Vertices[static_cast<std::size_t>(v)];
					if (vp.x <= box_low[0] || vp.x >= box_high[0] || vp.y <= box_low[1] || vp.y >= box_high[1] || vp.z <= box_low[2] || vp.z >= box_high[2])
						continue;
					light_near_vertex(v, vp);
				}
			}
		return;
	}
	for (unsigned i = 0; i < n; ++i)
		light_vertex(verts[i]);
}

void set_dynamic_light(std::span<const segnum_t> render_list)
{
	Num_headlights = 0;
	light_time += FrameTime;
	if (light_time < LIGHT_INTERVAL)
		return;
	light_time -= LIGHT_INTERVAL;

	unsigned n_render_vertices = 0;
	if (++render_pass == 0)
	{
		render_vertex_pass.fill(0);
		render_pass = 1;
	}
	const uint32_t pass = render_pass;
	// is_render_vertex for this whole list: an unsigned vertex number up to
	// the highest (a negative one wraps past it).
	const unsigned vertex_end = static_cast<unsigned>(std::clamp<int>(Highest_vertex_index + 1, 0, static_cast<int>(MAX_VERTICES)));
	for (const segnum_t s : render_list)
	{
		if (s == segment_none || s >= Segments.get_count())
			continue;
		for (const int v : Segments.data()[s].verts)
		{
			if (static_cast<unsigned>(v) >= vertex_end)
				continue;
			uint32_t &seen = render_vertex_pass[static_cast<std::size_t>(v)];
			if (seen == pass)
				continue;
			seen = pass;
			Dynamic_light[static_cast<std::size_t>(v)] = {};
			render_vertices[n_render_vertices] = v;
			vert_segnum_list[n_render_vertices] = s;
			++n_render_vertices;
		}
	}
	grid = {};
	grid.n_vertices = n_render_vertices;

	const fix64 now = GameTime64;
	for (muzzle_info &m : Muzzle_data)
	{
		if (!m.create_time)
			continue;
		// The age in 64 bits: an old record never looks young again.
		const fix64 age = now - m.create_time;
		if (age < 0 || age >= MUZZLE_LIFE)
		{
			m.create_time = 0;
			continue;
		}
		const fix l = static_cast<fix>((MUZZLE_LIFE - age) * 9);
		apply_light({l, l, l}, m.segnum, m.pos, n_render_vertices, render_vertices, vert_segnum_list, object_none);
	}

	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &obj = Objects.data()[i];
		if (obj.type == OBJ_NONE)
			continue;
		const g3s_lrgb light = compute_light_emission(obj, static_cast<objnum_t>(i));
		if (fix64{light.r} + light.g + light.b > 2)
			apply_light(light, obj.segnum, obj.pos, n_render_vertices, render_vertices, vert_segnum_list, static_cast<objnum_t>(i));
	}
}

g3s_lrgb compute_object_light(const object &obj, const vms_vector *)
{
	if (obj.segnum >= Segments.get_count())
		return {F1_0, F1_0, F1_0};
	const segment &seg = Segments.data()[obj.segnum];
	const fix target = seg.static_light;
	g3s_lrgb light{target, target, target};

	// Smoothed per slot: light changes by at most 4.0 a second.
	const std::ptrdiff_t slot = &obj - Objects.data();
	if (slot >= 0 && static_cast<std::size_t>(slot) < MAX_OBJECTS)
	{
		g3s_lrgb &stored = object_light[static_cast<std::size_t>(slot)];
		object_signature_t &sig = object_sig[static_cast<std::size_t>(slot)];
		if (reset_lighting_hack || sig != obj.signature)
		{
			sig = obj.signature;
			stored = light;
		}
		else
		{
			const fix64 delta = (fix64{target} - stored.r) + (fix64{target} - stored.g) + (fix64{target} - stored.b);
			const fix step = fixmul(4 * F1_0, FrameTime);
			if (std::llabs(delta / 3) <= step)
				stored = light;
			else
			{
				const fix d = delta < -2 ? -step : step;
				stored.r += d;
				stored.g += d;
				stored.b += d;
			}
			light = stored;
		}
	}

#if VK_GAME == 2
	if (obj.type == OBJ_ROBOT || obj.type == OBJ_PLAYER)
	{
		fix headlight = 0;
		for (unsigned i = 0; i < Num_headlights && i < MAX_HEADLIGHTS; ++i)
		{
			const object &h = *Headlights[i];
			vms_vector v;
			vm_vec_sub(v, obj.pos, h.pos);
			const fix l = vm_vec_normalize_quick(v);
			if (!l)
				continue;
			const fix dot = vm_vec_dot(h.orient.fvec, v);
			if (dot < F1_0 / 2)
				headlight += fixdiv(HEADLIGHT_LIGHT, fixmul(HEADLIGHT_SCALE, l));
			else
				headlight += fixmul(fixmul(dot, dot), HEADLIGHT_LIGHT) / 8;
		}
		light.r += headlight;
		light.g += headlight;
		light.b += headlight;
	}
#endif // VK_GAME == 2

	g3s_lrgb corners{};
	for (const int v : seg.verts)
		if (v >= 0 && static_cast<std::size_t>(v) < MAX_VERTICES)
		{
			const g3s_lrgb &d = Dynamic_light[static_cast<std::size_t>(v)];
			corners.r += d.r;
			corners.g += d.g;
			corners.b += d.b;
		}
	light.r += corners.r / 8;
	light.g += corners.g / 8;
	light.b += corners.b / 8;
	return light;
}

#if VK_GAME == 2
void toggle_headlight_active()
{
	const objnum_t o = Players[Player_num].objnum;
	if (o >= MAX_OBJECTS)
		return;
	player_info &pl = Objects.data()[o].ctype.player_info;
	if (!(pl.powerup_flags & PLAYER_FLAGS_HEADLIGHT))
		return;
	pl.powerup_flags ^= PLAYER_FLAGS_HEADLIGHT_ON;
	if (Game_mode & GM_NETWORK)
		multi_send_flags(static_cast<uint8_t>(Player_num));
}
#endif // VK_GAME == 2

} // namespace vks
