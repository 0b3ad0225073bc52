/*
 * Morphing robots into shape.
 */
#include "morph.h"

#include "3d.h"
#include "bm.h"
#include "frametime.h"
#include "lighting.h"
#include "newdemo.h"
#include "piggy.h"
#include "polyobj.h"

#include <algorithm>
#include <cstdlib>

namespace vks
{

std::array<morph_data, MAX_MORPH_OBJECTS> morph_objects;

namespace
{

// The point block that opens a sub-object's program: its first slot and
// its points in the byte code. A sub-object whose program opens otherwise,
// or whose block would pass the byte code's end or the point slots, has no
// points to move.
struct point_block
{
	unsigned first = 0;
	unsigned n = 0;
	const uint8_t *points = nullptr;

	vms_vector point(unsigned i) const
	{
		const uint8_t *const p = points + 12 * std::size_t{i};
		auto word = [p](unsigned at)
		{
			return static_cast<fix>(static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 | static_cast<uint32_t>(p[at + 2]) << 16 | static_cast<uint32_t>(p[at + 3]) << 24);
		};
		return {word(0), word(4), word(8)};
	}
};

point_block submodel_points(const polymodel &pm, unsigned s)
{
	point_block b;
	if (s >= pm.n_models || s >= MAX_SUBMODELS || !pm.model_data)
		return b;
	const int32_t at = pm.submodel_ptrs[s];
	const std::size_t size = pm.model_data_size > 0 ? static_cast<std::size_t>(pm.model_data_size) : 0;
	if (at < 0 || static_cast<std::size_t>(at) + 4 > size)
		return b;
	const uint8_t *const d = &pm.model_data[at];
	auto u16 = [d](unsigned i)
	{ return static_cast<unsigned>(d[i] | d[i + 1] << 8); };
	std::size_t header;
	unsigned first;
	if (u16(0) == OP_DEFPOINTS)
	{
		header = 4;
		first = 0;
	}
	else if (u16(0) == OP_DEFP_START && static_cast<std::size_t>(at) + 8 <= size)
	{
		header = 8;
		first = u16(4);
	}
	else
		return b;
	const unsigned n = u16(2);
	if (first + std::size_t{n} > MAX_POLYGON_VECS || static_cast<std::size_t>(at) + header + 12 * std::size_t{n} > size)
		return b;
	b.first = first;
	b.n = n;
	b.points = d + header;
	return b;
}

// Half the larger extent of sub-object 0 on each axis, about its origin.
vms_vector morph_box(const polymodel &pm)
{
	const point_block b = submodel_points(pm, 0);
	if (!b.n)
		return {};
	vms_vector lo = b.point(0), hi = lo;
	for (unsigned i = 1; i < b.n; ++i)
	{
		const vms_vector v = b.point(i);
		lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
		hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
	}
	// In 64 bits: the negated minimum of -2^31 does not fit a fix.
	auto half = [](fix l, fix h)
	{ return static_cast<fix>(std::max<int64_t>(h, -int64_t{l}) / 2); };
	return {half(lo.x, hi.x), half(lo.y, hi.y), half(lo.z, hi.z)};
}

// The scale that pulls vertex v into the box: the smallest box / |v| of the
// axes the vertex reaches out of, else 0 (the origin).
fix box_scale(const vms_vector &v, const vms_vector &box)
{
	constexpr int64_t none = 0x7fffffff;
	int64_t k = none;
	auto axis = [&k](fix a, fix box_a)
	{
		const int64_t mag = std::abs(int64_t{a});
		if (a != 0 && (box_a >> 16) < mag / 2)
			k = std::min(k, int64_t{box_a} * 65536 / mag);
	};
	axis(v.x, box.x);
	axis(v.y, box.y);
	axis(v.z, box.z);
	return k == none ? 0 : static_cast<fix>(k);
}

// Start the vertices of sub-object s: pulled into the box, or all at the
// sub-object's origin without one.
void morph_init_points(const polymodel &pm, const vms_vector *box, unsigned s, morph_data &md)
{
	const point_block b = submodel_points(pm, s);
	md.n_morphing_points[s] = 0;
	md.submodel_startpoints[s] = static_cast<int>(b.first);
	for (unsigned n = 0; n < b.n; ++n)
	{
		const std::size_t i = b.first + n;
		const vms_vector v = b.point(n);
		const fix k = box ? box_scale(v, *box) : 0;
		vm_vec_copy_scale(md.morph_vecs[i], v, k);
		md.morph_deltas[i] = {};
		const fix dist = vm_vec_normalized_dir_quick(md.morph_deltas[i], v, md.morph_vecs[i]);
		md.morph_times[i] = fixdiv(dist, morph_rate);
		if (md.morph_times[i] != 0)
			++md.n_morphing_points[s];
		vm_vec_scale(md.morph_deltas[i], morph_rate);
	}
}

// Move the travelling vertices of sub-object s by one frame; one whose time
// runs out lands exactly on its place.
void update_points(const polymodel &pm, unsigned s, morph_data &md)
{
	const point_block b = submodel_points(pm, s);
	for (unsigned n = 0; n < b.n; ++n)
	{
		const std::size_t i = b.first + n;
		if (!md.morph_times[i])
			continue;
		md.morph_times[i] -= FrameTime;
		if (md.morph_times[i] > 0)
			vm_vec_scale_add2(md.morph_vecs[i], md.morph_deltas[i], FrameTime);
		else
		{
			md.morph_vecs[i] = b.point(n);
			md.morph_times[i] = 0;
			--md.n_morphing_points[s];
		}
	}
}

const polymodel *model_of(const object &obj)
{
	const int m = obj.rtype.pobj_info.model_num;
	if (m < 0 || static_cast<std::size_t>(m) >= MAX_POLYGON_MODELS)
		return nullptr;
	return &Polygon_models[m];
}

// The rotated points of the morph being drawn.
polygon_model_points morph_points;

// Draw sub-object s of the morphing object and the started children below
// it: those whose plane faces the viewer before s, the others after.
void draw_morph_submodel(const polymodel &pm, unsigned s, submodel_angles anim_angles, g3s_lrgb light, const morph_data &md)
{
	const unsigned n_models = std::min<unsigned>(pm.n_models, MAX_SUBMODELS);
	// The children met in index order: those that face the viewer each go
	// to the front of the list (so the last met is drawn first), the others
	// to its end.
	std::array<unsigned, MAX_SUBMODELS> facing{}, away{};
	std::size_t n_facing = 0, n_away = 0;
	for (unsigned i = 0; i < n_models; ++i)
		if (i != s && md.submodel_active[i] && pm.submodel_parents[i] == s)
		{
			if (g3_check_normal_facing(pm.submodel_pnts[i], pm.submodel_norms[i]))
				facing[n_facing++] = i;
			else
				away[n_away++] = i;
		}
	std::array<unsigned, MAX_SUBMODELS> order;
	std::size_t n = 0;
	for (std::size_t k = n_facing; k-- > 0;)
		order[n++] = facing[k];
	order[n++] = s;
	for (std::size_t k = 0; k < n_away; ++k)
		order[n++] = away[k];
	for (std::size_t k = 0; k < n; ++k)
	{
		const unsigned i = order[k];
		if (i != s)
		{
			const vms_angvec *const angles = i < anim_angles.size() ? &anim_angles[i] : &zero_angles[i];
			if (g3_start_instance_angles(pm.submodel_offsets[i], angles))
			{
				draw_morph_submodel(pm, i, anim_angles, light, md);
				g3_done_instance();
			}
			continue;
		}
		std::array<grs_bitmap *, MAX_POLYOBJ_TEXTURES> texture_list{};
		std::size_t n_textures = std::min<std::size_t>(pm.n_textures, MAX_POLYOBJ_TEXTURES);
		for (std::size_t t = 0; t < n_textures; ++t)
		{
			const std::size_t slot = pm.first_texture + t;
			grs_bitmap *const bm = slot < MAX_OBJ_BITMAPS ? piggy_paged_in(ObjBitmaps[ObjBitmapPtrs[slot]]) : nullptr;
			if (!bm)
			{
				n_textures = t;
				break;
			}
			texture_list[t] = bm;
		}
		const std::size_t size = pm.model_data_size > 0 ? static_cast<std::size_t>(pm.model_data_size) : 0;
		const int32_t start = pm.submodel_ptrs[s];
		if (!pm.model_data || start < 0 || static_cast<std::size_t>(start) >= size)
			continue;
		const std::size_t first = static_cast<std::size_t>(std::max(md.submodel_startpoints[s], 0));
		g3_draw_morphing_model(std::span<const uint8_t>(pm.model_data.get(), size), static_cast<std::size_t>(start), std::span<grs_bitmap *const>(texture_list.data(), n_textures), anim_angles, light, std::span<const vms_vector>(md.morph_vecs).subspan(std::min(first, MAX_VECS)), morph_points);
	}
}

} // namespace

void init_morphs()
{
	for (morph_data &md : morph_objects)
		md.obj = nullptr;
}

morph_data *find_morph_data(object &obj)
{
	if (Newdemo_state == ND_STATE_PLAYBACK)
	{
		morph_objects[0].obj = &obj;
		return &morph_objects[0];
	}
	for (morph_data &md : morph_objects)
		if (md.obj == &obj)
			return &md;
	return nullptr;
}

void morph_start(object &obj)
{
	const polymodel *const pm = model_of(obj);
	if (!pm || !pm->model_data)
		return;
	// A slot whose object was deleted or reused for another counts as free.
	const auto slot = std::find_if(morph_objects.begin(), morph_objects.end(), [](const morph_data &md)
	                               { return !md.obj || md.obj->type == OBJ_NONE || md.obj->signature != md.Morph_sig; });
	if (slot == morph_objects.end())
		return;
	morph_data &md = *slot;
	md.obj = &obj;
	md.Morph_sig = obj.signature;
	md.morph_save_control_type = obj.control_type;
	md.morph_save_movement_type = obj.movement_type;
	md.morph_save_phys_info = obj.mtype.phys_info;
	obj.control_type = CT_MORPH;
	obj.movement_type = MT_PHYSICS;
	obj.render_type = RT_MORPH;
	obj.mtype.phys_info.rotvel = morph_rotvel;
	const vms_vector box = morph_box(*pm);
	md.morph_times.fill(0);
	md.submodel_active.fill(MORPH_SUBMODEL_WAITING);
	md.submodel_active[0] = MORPH_SUBMODEL_MOVING;
	md.n_submodels_active = 1;
	morph_init_points(*pm, &box, 0, md);
}

void draw_morph_object(object &obj)
{
	const polymodel *const pm = model_of(obj);
	if (!pm)
		return;
	const submodel_angles angles(obj.rtype.pobj_info.anim_angles);
	const g3s_lrgb light = compute_object_light(obj);
	const morph_data *const md = find_morph_data(obj);
	if (!md)
	{
		draw_polygon_model(obj.pos, &obj.orient, angles, obj.rtype.pobj_info.model_num, 0, light, nullptr, {});
		return;
	}
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_morph_frame(obj);
	if (!g3_start_instance_matrix(obj.pos, &obj.orient))
		return;
	draw_morph_submodel(*pm, 0, angles, light, *md);
	g3_done_instance();
}

void do_morph_frame(object &obj)
{
	morph_data *const md = find_morph_data(obj);
	const polymodel *const pm = model_of(obj);
	if (!md || !pm)
	{
		obj.flags |= OF_SHOULD_BE_DEAD;
		return;
	}
	const unsigned n_models = std::min<unsigned>(pm->n_models, MAX_SUBMODELS);
	for (unsigned s = 0; s < n_models; ++s)
	{
		if (md->submodel_active[s] != MORPH_SUBMODEL_MOVING)
			continue;
		update_points(*pm, s, *md);
		if (md->n_morphing_points[s])
			continue;
		md->submodel_active[s] = MORPH_SUBMODEL_DONE;
		--md->n_submodels_active;
		// Its children start at their origins; those numbered higher move
		// in this same frame.
		for (unsigned t = 0; t < n_models; ++t)
			if (pm->submodel_parents[t] == s)
			{
				morph_init_points(*pm, nullptr, t, *md);
				++md->n_submodels_active;
				md->submodel_active[t] = MORPH_SUBMODEL_MOVING;
			}
	}
	if (!md->n_submodels_active)
	{
		obj.control_type = md->morph_save_control_type;
		obj.movement_type = md->morph_save_movement_type;
		obj.render_type = RT_POLYOBJ;
		obj.mtype.phys_info = md->morph_save_phys_info;
		md->obj = nullptr;
	}
}

} // namespace vks
