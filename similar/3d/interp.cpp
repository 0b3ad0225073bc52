/*
 * The polygon-model interpreter.
 *
 * One walker decodes the records of a program and checks each against the
 * byte code and the interpreter's tables before a visitor sees it; the
 * visitors (drawing, morphing, the texture scan, the colour probe and the
 * chunk scanner) only decide what to do with a record and whether to walk
 * into the programs it branches to.
 */
#include "interp.h"

#include "palette.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>
#include <stdexcept>

namespace vks
{

const polygon_model_angles zero_angles{};
const polygon_model_drawer g3_model_drawer_default{_g3_draw_poly, _g3_draw_tmap, g3_draw_rod_tmap};
polygon_model_drawer g3_model_drawer = g3_model_drawer_default;

namespace
{

constexpr bool game1 = VK_GAME == 1;

[[noreturn]] void invalid_model()
{
	throw std::runtime_error("invalid polygon model");
}

// Little-endian reads from the byte code. need() checks a range before the
// reads of a record; the reads themselves trust it.
struct model_bytes
{
	std::span<const uint8_t> d;
	void need(std::size_t at, std::size_t n) const
	{
		if (at > d.size() || n > d.size() - at)
			invalid_model();
	}
	uint16_t u16(std::size_t at) const
	{
		return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
	}
	int16_t s16(std::size_t at) const
	{
		return static_cast<int16_t>(u16(at));
	}
	fix i32(std::size_t at) const
	{
		return static_cast<fix>(static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 | static_cast<uint32_t>(d[at + 2]) << 16 | static_cast<uint32_t>(d[at + 3]) << 24);
	}
	vms_vector vec(std::size_t at) const
	{
		return {i32(at), i32(at + 4), i32(at + 8)};
	}
	// The target of a branch offset held at pos + field: inside the data.
	std::size_t target(std::size_t pos, std::size_t field) const
	{
		const auto t = static_cast<std::ptrdiff_t>(pos) + s16(pos + field);
		if (t < 0 || static_cast<std::size_t>(t) >= d.size())
			invalid_model();
		return static_cast<std::size_t>(t);
	}
};

struct points_record
{
	unsigned n, first;
	std::size_t at; // the first point
};

struct poly_record
{
	std::size_t pos;
	unsigned nv;
	vms_vector pnt, norm;
	uint16_t colour; // the texture slot of a textured polygon
	std::array<uint16_t, MAX_MODEL_POLY_POINTS> slots;
	std::size_t uvl_at; // textured polygons: the first g3s_uvl
};

struct sortnorm_record
{
	std::size_t pos;
	vms_vector norm, pnt;
	std::size_t front, back;
};

struct rod_record
{
	uint16_t bitmap;
	vms_vector bot, top;
	fix bot_width, top_width;
};

struct subcall_record
{
	std::size_t pos;
	unsigned submodel;
	vms_vector offset;
	std::size_t target;
};

// Sizes of the fixed-size records.
constexpr std::size_t SORTNORM_SIZE = 32, RODBM_SIZE = 36, SUBCALL_SIZE = 20, GLOW_SIZE = 4;

class program_walker
{
      public:
	model_bytes bytes;
	std::size_t last_eof = 0; // where the last program walked ended
	explicit program_walker(std::span<const uint8_t> d)
	    : bytes{d}, budget(d.size() / 2 + 1)
	{
	}
	template <typename State>
	void run(State &s, std::size_t start);

      private:
	unsigned depth = 0;
	// Records one call may visit: a model's programs form a tree, so no
	// record is visited twice and the byte code holds at most one record
	// per two bytes. Branches that share or loop run out of it.
	std::size_t budget;
	points_record read_points(std::size_t pos, bool with_start, std::size_t &size) const;
	poly_record read_poly(std::size_t pos, bool textured, std::size_t &size) const;
};

points_record program_walker::read_points(std::size_t pos, bool with_start, std::size_t &size) const
{
	const std::size_t header = with_start ? 8 : 4;
	bytes.need(pos, header);
	points_record r{bytes.u16(pos + 2), with_start ? bytes.u16(pos + 4) : 0u, pos + header};
	if (r.first + r.n > MAX_POLYGON_VECS)
		invalid_model();
	size = header + 12 * std::size_t{r.n};
	bytes.need(pos, size);
	return r;
}

poly_record program_walker::read_poly(std::size_t pos, bool textured, std::size_t &size) const
{
	bytes.need(pos, 30);
	poly_record r;
	r.pos = pos;
	r.nv = bytes.u16(pos + 2);
	if (r.nv < 3 || r.nv > MAX_MODEL_POLY_POINTS)
		invalid_model();
	const std::size_t flat_size = (30 + 2 * std::size_t{r.nv} + 3) & ~std::size_t{3};
	size = textured ? flat_size + 12 * std::size_t{r.nv} : flat_size;
	bytes.need(pos, size);
	r.pnt = bytes.vec(pos + 4);
	r.norm = bytes.vec(pos + 16);
	r.colour = bytes.u16(pos + 28);
	for (unsigned i = 0; i < r.nv; ++i)
	{
		r.slots[i] = bytes.u16(pos + 30 + 2 * i);
		if (r.slots[i] >= MAX_POLYGON_VECS)
			invalid_model();
	}
	r.uvl_at = pos + flat_size;
	return r;
}

template <typename State>
void program_walker::run(State &s, std::size_t start)
{
	if (depth >= MAX_POLYGON_MODEL_PROGRAM_DEPTH)
		invalid_model();
	++depth;
	const auto saved = s.begin_program();
	for (std::size_t pos = start;;)
	{
		if (!budget)
			invalid_model();
		--budget;
		bytes.need(pos, 2);
		std::size_t size = 0;
		switch (bytes.u16(pos))
		{
		case OP_EOF:
			last_eof = pos;
			s.end_program(saved);
			--depth;
			return;
		case OP_DEFPOINTS:
		case OP_DEFP_START:
		{
			const auto r = read_points(pos, bytes.u16(pos) == OP_DEFP_START, size);
			s.op_defpoints(r, bytes);
			break;
		}
		case OP_FLATPOLY:
			s.op_flatpoly(read_poly(pos, false, size), bytes);
			break;
		case OP_TMAPPOLY:
			s.op_tmappoly(read_poly(pos, true, size), bytes);
			break;
		case OP_SORTNORM:
		{
			size = SORTNORM_SIZE;
			bytes.need(pos, size);
			const sortnorm_record r{pos, bytes.vec(pos + 4), bytes.vec(pos + 16), bytes.target(pos, 28), bytes.target(pos, 30)};
			s.op_sortnorm(r, *this);
			break;
		}
		case OP_RODBM:
		{
			size = RODBM_SIZE;
			bytes.need(pos, size);
			const rod_record r{bytes.u16(pos + 2), bytes.vec(pos + 4), bytes.vec(pos + 20), bytes.s16(pos + 16), bytes.s16(pos + 32)};
			s.op_rodbm(r);
			break;
		}
		case OP_SUBCALL:
		{
			size = SUBCALL_SIZE;
			bytes.need(pos, size);
			const subcall_record r{pos, bytes.u16(pos + 2), bytes.vec(pos + 4), bytes.target(pos, 16)};
			if (r.submodel >= MAX_SUBMODELS)
				invalid_model();
			s.op_subcall(r, *this);
			break;
		}
		case OP_GLOW:
			size = GLOW_SIZE;
			bytes.need(pos, size);
			s.op_glow(bytes.u16(pos + 2));
			break;
		default:
			invalid_model();
		}
		pos += size;
	}
}

// A visitor that ignores every record; the visitors below replace what
// they handle.
struct interpreter_base
{
	int begin_program() { return 0; }
	void end_program(int) {}
	void op_defpoints(const points_record &, const model_bytes &) {}
	void op_flatpoly(const poly_record &, const model_bytes &) {}
	void op_tmappoly(const poly_record &, const model_bytes &) {}
	void op_rodbm(const rod_record &) {}
	void op_glow(unsigned) {}
};

// Pops the instance of a sub-model also when its program is refused.
class instance_guard
{
      public:
	instance_guard(const vms_vector &pos, const vms_angvec &angles)
	{
		if (!g3_start_instance_angles(pos, &angles))
			invalid_model();
	}
	~instance_guard() { g3_done_instance(); }
	instance_guard(const instance_guard &) = delete;
	instance_guard &operator=(const instance_guard &) = delete;
};

// Draws the back half first when the plane faces the viewer, so that the
// nearer half covers it.
template <typename State>
void sortnorm_in_order(State &s, const sortnorm_record &r, program_walker &w)
{
	if (g3_check_normal_facing(r.pnt, r.norm))
	{
		w.run(s, r.back);
		w.run(s, r.front);
	}
	else
	{
		w.run(s, r.front);
		w.run(s, r.back);
	}
}

// The palette index of each 15-bit colour of a flat polygon, found once
// while gr_palette stays the same: the polygons of every model drawn look
// their colour up here instead of searching for the nearest one again.
class flat_colour_cache
{
      public:
	flat_colour_cache() { m_index.fill(unknown); }
	// Forget every colour when gr_palette is not the one they were found in.
	void check_palette()
	{
		static_assert(sizeof(palette_array_t) == 3 * 256, "a palette is its bytes");
		if (std::memcmp(m_palette.data(), gr_palette.data(), sizeof(palette_array_t)) == 0)
			return;
		m_palette = gr_palette;
		m_index.fill(unknown);
	}
	uint8_t operator()(uint16_t field)
	{
		// The nearest colour reads 15 bits only.
		int16_t &c = m_index[field & 0x7fff];
		if (c == unknown)
			c = static_cast<int16_t>(static_cast<uint8_t>(gr_find_closest_color_15bpp(field)));
		return static_cast<uint8_t>(c);
	}

      private:
	static constexpr int16_t unknown = -1;
	palette_array_t m_palette{};
	std::array<int16_t, 0x8000> m_index;
};

flat_colour_cache s_flat_colours;

uint8_t flat_colour(uint16_t field)
{
	if constexpr (game1)
		return static_cast<uint8_t>(field);
	else
		return s_flat_colours(field);
}

// The light of a textured polygon by how squarely it faces the viewer:
// 1.0 face on, 0.25 edge on.
g3s_lrgb facing_light(const vms_vector &norm, const g3s_lrgb &model_light)
{
	const fix d = vm_vec_dot(View_matrix.fvec, norm);
	const fix k = static_cast<fix>(static_cast<int64_t>(d) * -3 / 4 + 0x4000);
	return {fixmul(k, model_light.r), fixmul(k, model_light.g), fixmul(k, model_light.b)};
}

struct g3_interpreter_draw_base : interpreter_base
{
	std::span<grs_bitmap *const> model_bitmaps;
	polygon_model_points &Interp_point_list;
	submodel_angles anim_angles;
	g3s_lrgb model_light;

	g3_interpreter_draw_base(std::span<grs_bitmap *const> bitmaps, polygon_model_points &points, submodel_angles angles, g3s_lrgb light)
	    : model_bitmaps(bitmaps), Interp_point_list(points), anim_angles(angles), model_light(light)
	{
	}
	grs_bitmap *bitmap(unsigned slot) const
	{
		if (slot >= model_bitmaps.size())
			invalid_model();
		return model_bitmaps[slot];
	}
	void op_rodbm(const rod_record &r)
	{
		grs_bitmap *const bm = bitmap(r.bitmap);
		g3s_point bot, top;
		g3_rotate_point(bot, r.bot);
		g3_rotate_point(top, r.top);
		if (bm)
			g3_model_drawer.rod(*bm, bot, r.bot_width, top, r.top_width, {F1_0, F1_0, F1_0});
	}
	const vms_angvec &angles_of(unsigned submodel) const
	{
		return submodel < anim_angles.size() ? anim_angles[submodel] : zero_angles[submodel];
	}
};

struct g3_draw_polygon_model_state : g3_interpreter_draw_base
{
	const glow_values_t *glow_values;
	int glow_num = -1;

	g3_draw_polygon_model_state(std::span<grs_bitmap *const> bitmaps, polygon_model_points &points, submodel_angles angles, g3s_lrgb light, const glow_values_t *glow)
	    : g3_interpreter_draw_base(bitmaps, points, angles, light), glow_values(glow)
	{
	}
	// Each program level starts without a glow and gives the caller's back.
	int begin_program()
	{
		const int saved = glow_num;
		glow_num = -1;
		return saved;
	}
	void end_program(int saved) { glow_num = saved; }
	const fix *glow() const
	{
		if (glow_values && glow_num >= 0 && static_cast<std::size_t>(glow_num) < glow_array_size)
			return &(*glow_values)[static_cast<std::size_t>(glow_num)];
		return nullptr;
	}
	void op_defpoints(const points_record &r, const model_bytes &b)
	{
		for (unsigned i = 0; i < r.n; ++i)
			g3_rotate_point(Interp_point_list[r.first + i], b.vec(r.at + 12 * i));
	}
	void op_flatpoly(const poly_record &r, const model_bytes &)
	{
		if (!g3_check_normal_facing(r.pnt, r.norm))
			return;
		uint8_t colour;
		const fix *const g = game1 ? nullptr : glow();
		if (g && *g == -3)
			return;
		else if (g && *g == -2)
			colour = 255;
		else
			colour = flat_colour(r.colour);
		std::array<const g3s_point *, MAX_MODEL_POLY_POINTS> list;
		for (unsigned i = 0; i < r.nv; ++i)
			list[i] = &Interp_point_list[r.slots[i]];
		g3_model_drawer.poly(r.nv, list.data(), colour);
	}
	void op_tmappoly(const poly_record &r, const model_bytes &b)
	{
		grs_bitmap *const bm = bitmap(r.colour);
		if (!g3_check_normal_facing(r.pnt, r.norm))
			return;
		g3s_lrgb light;
		if (const fix *const g = glow())
		{
			light = {*g, *g, *g};
			glow_num = -1;
		}
		else
			light = facing_light(r.norm, model_light);
		// In 64 bits: glow values and lights from a model file can be any fix.
		const fix l = static_cast<fix>((int64_t{light.r} + light.g + light.b) / 3);
		std::array<const g3s_point *, MAX_MODEL_POLY_POINTS> list;
		std::array<g3s_uvl, MAX_MODEL_POLY_POINTS> uvls;
		std::array<g3s_lrgb, MAX_MODEL_POLY_POINTS> lights;
		for (unsigned i = 0; i < r.nv; ++i)
		{
			list[i] = &Interp_point_list[r.slots[i]];
			uvls[i] = {b.i32(r.uvl_at + 12 * i), b.i32(r.uvl_at + 12 * i + 4), l};
			lights[i] = light;
		}
		if (bm)
			g3_model_drawer.tmap(r.nv, list.data(), uvls.data(), lights.data(), *bm);
	}
	void op_sortnorm(const sortnorm_record &r, program_walker &w) { sortnorm_in_order(*this, r, w); }
	void op_subcall(const subcall_record &r, program_walker &w)
	{
		const instance_guard instance(r.offset, angles_of(r.submodel));
		w.run(*this, r.target);
	}
	void op_glow(unsigned index) { glow_num = static_cast<int>(index); }
};

struct g3_draw_morphing_model_state : g3_interpreter_draw_base
{
	std::span<const vms_vector> new_points;

	g3_draw_morphing_model_state(std::span<grs_bitmap *const> bitmaps, polygon_model_points &points, submodel_angles angles, g3s_lrgb light, std::span<const vms_vector> morph_points)
	    : g3_interpreter_draw_base(bitmaps, points, angles, light), new_points(morph_points)
	{
	}
	void op_defpoints(const points_record &r, const model_bytes &)
	{
		if (r.n > new_points.size())
			invalid_model();
		for (unsigned i = 0; i < r.n; ++i)
			g3_rotate_point(Interp_point_list[r.first + i], new_points[i]);
	}
	// The triangles (corner 0, corner i - 1, corner i) of a polygon.
	template <typename F>
	void fan(const poly_record &r, F &&draw)
	{
		for (unsigned i = 2; i < r.nv; ++i)
		{
			const std::array<const g3s_point *, 3> tri{{&Interp_point_list[r.slots[0]], &Interp_point_list[r.slots[i - 1]], &Interp_point_list[r.slots[i]]}};
			if (do_facing_check(tri))
				draw(tri, std::array<unsigned, 3>{{0, i - 1, i}});
		}
	}
	void op_flatpoly(const poly_record &r, const model_bytes &)
	{
		const uint8_t colour = game1 ? 55 : static_cast<uint8_t>(r.colour);
		fan(r, [colour](const std::array<const g3s_point *, 3> &tri, const std::array<unsigned, 3> &)
		    { g3_model_drawer.poly(3, tri.data(), colour); });
	}
	void op_tmappoly(const poly_record &r, const model_bytes &b)
	{
		grs_bitmap *const bm = bitmap(r.colour);
		const g3s_lrgb light = facing_light(r.norm, model_light);
		const std::array<g3s_lrgb, 3> lights{{light, light, light}};
		fan(r, [&](const std::array<const g3s_point *, 3> &tri, const std::array<unsigned, 3> &corners)
		    {
			std::array<g3s_uvl, 3> uvls;
			for (std::size_t k = 0; k < 3; ++k)
			{
				const std::size_t at = r.uvl_at + 12 * std::size_t{corners[k]};
				uvls[k] = {b.i32(at), b.i32(at + 4), b.i32(at + 8)};
			}
			if (bm)
				g3_model_drawer.tmap(3, tri.data(), uvls.data(), lights.data(), *bm); });
	}
	void op_sortnorm(const sortnorm_record &r, program_walker &w) { sortnorm_in_order(*this, r, w); }
	// Sub-models are drawn whole, without glow.
	void op_subcall(const subcall_record &r, program_walker &w)
	{
		const instance_guard instance(r.offset, angles_of(r.submodel));
		g3_draw_polygon_model_state sub(model_bitmaps, Interp_point_list, anim_angles, model_light, nullptr);
		w.run(sub, r.target);
	}
};

struct init_model_sub_state : interpreter_base
{
	int16_t highest_texture_num = -1;
	unsigned subcall_depth = 0;
	void op_tmappoly(const poly_record &r, const model_bytes &)
	{
		const auto slot = static_cast<int16_t>(r.colour);
		if (slot > highest_texture_num)
			highest_texture_num = slot;
	}
	void op_sortnorm(const sortnorm_record &r, program_walker &w)
	{
		w.run(*this, r.front);
		w.run(*this, r.back);
	}
	void op_subcall(const subcall_record &r, program_walker &w)
	{
		if (subcall_depth >= MAX_POLYGON_MODEL_SUBCALL_DEPTH)
			invalid_model();
		++subcall_depth;
		w.run(*this, r.target);
		--subcall_depth;
	}
};

struct g3_poly_get_color_state : interpreter_base
{
	int color = 0;
	void op_flatpoly(const poly_record &r, const model_bytes &)
	{
		if (g3_check_normal_facing(r.pnt, r.norm))
			color = game1 ? r.colour : gr_find_closest_color_15bpp(r.colour);
	}
	void op_sortnorm(const sortnorm_record &r, program_walker &w)
	{
		g3_poly_get_color_state sub;
		w.run(sub, g3_check_normal_facing(r.pnt, r.norm) ? r.front : r.back);
		color = sub.color;
	}
	void op_subcall(const subcall_record &r, program_walker &w)
	{
		if constexpr (game1)
		{
			g3_poly_get_color_state sub;
			w.run(sub, r.target);
			color = sub.color;
		}
		else
			(void)r, (void)w;
	}
};

struct get_chunks_state : interpreter_base
{
	std::size_t data, new_data; // where the program starts, in each copy
	chunk_list &list;
	unsigned &no;
	get_chunks_state(std::size_t start, std::size_t new_start, chunk_list &l, unsigned &n)
	    : data(start), new_data(new_start), list(l), no(n)
	{
	}
	void add(std::size_t pos, int16_t offset)
	{
		if (no >= list.size())
			invalid_model();
		list[no++] = {pos, new_data + (pos - data), offset, 0};
	}
	void op_sortnorm(const sortnorm_record &r, program_walker &)
	{
		add(r.pos, 28);
		add(r.pos, 30);
	}
	void op_subcall(const subcall_record &r, program_walker &) { add(r.pos, 16); }
};

// A model's programs decoded once: each program a run of records with
// their fields read out and their branches turned into program numbers,
// so that a draw does not read the byte code again. Only a model whose
// every program decodes within the walker's limits is decoded; a draw of
// it then meets no fault of the byte code, and the walker's draw (which
// throws where it meets one) serves the rest.
struct decoded_record
{
	uint16_t op;
	uint16_t a = 0;     // points: count; polygons: corners; glow: index; rod: bitmap; subcall: sub-model
	uint16_t b = 0;     // points: first slot; polygons: colour or texture slot
	uint32_t at = 0;    // points: first in points; polygons: first in slots and uvs
	uint32_t next0 = 0; // sort plane: front program; subcall: the program
	uint32_t next1 = 0; // sort plane: back program
	vms_vector v0{}, v1{};
	fix f0 = 0, f1 = 0;
};

struct decoded_model
{
	std::vector<uint8_t> bytes; // what was decoded, to know it again
	std::size_t start = 0;
	std::vector<std::vector<decoded_record>> programs; // program 0 starts at start
	std::vector<vms_vector> points;
	std::vector<uint16_t> slots;
	std::vector<std::array<fix, 2>> uvs;
	// For each point slot rotated only when the first facing polygon of the
	// draw uses it: its point in points; no_point for the others, rotated
	// with their record. Empty when every slot goes with its record.
	static constexpr uint32_t no_point = UINT32_MAX;
	std::vector<uint32_t> deferred;
};

// Which points records of a decoded model may leave their points to be
// rotated by the first facing polygon that uses them: a record whose every
// slot is defined by it alone in the model, is used by polygons, and only
// by polygons drawn in the record's own frame (its program and the
// programs its sort planes branch to, not the sub-models it calls), the
// record coming before every polygon and sort plane of its program. A
// polygon then rotates a point exactly as the record would have. The
// points of every other record (those no polygon uses among them) are
// rotated by their record, so that the list holds them after the draw.
void plan_deferred_points(decoded_model &m)
{
	constexpr uint32_t unset = UINT32_MAX, mixed = UINT32_MAX - 1;
	const std::size_t n_programs = m.programs.size();
	// The frame each program is drawn in, named by the program that starts
	// it: program 0 and each sub-model's program start one.
	std::vector<uint32_t> frame(n_programs, unset);
	frame[0] = 0;
	std::vector<uint32_t> pending{0};
	while (!pending.empty())
	{
		const uint32_t p = pending.back();
		pending.pop_back();
		for (const decoded_record &r : m.programs[p])
		{
			if (r.op == OP_SORTNORM)
			{
				for (const uint32_t next : {r.next0, r.next1})
					if (next < n_programs && frame[next] == unset)
					{
						frame[next] = frame[p];
						pending.push_back(next);
					}
			}
			else if (r.op == OP_SUBCALL && r.next0 < n_programs && frame[r.next0] == unset)
			{
				frame[r.next0] = r.next0;
				pending.push_back(r.next0);
			}
		}
	}
	std::array<uint16_t, MAX_POLYGON_VECS> defined{};
	std::array<uint32_t, MAX_POLYGON_VECS> used_in;
	used_in.fill(unset);
	for (std::size_t p = 0; p < n_programs; ++p)
		for (const decoded_record &r : m.programs[p])
		{
			if (r.op == OP_DEFPOINTS || r.op == OP_DEFP_START)
			{
				for (unsigned i = 0; i < r.a; ++i)
					if (defined[r.b + i] < 2)
						++defined[r.b + i];
			}
			else if (r.op == OP_FLATPOLY || r.op == OP_TMAPPOLY)
				for (unsigned i = 0; i < r.a; ++i)
				{
					uint32_t &u = used_in[m.slots[r.at + i]];
					u = u == unset || u == frame[p] ? frame[p] : mixed;
				}
		}
	for (std::size_t p = 0; p < n_programs; ++p)
	{
		if (frame[p] != p)
			continue;
		for (decoded_record &r : m.programs[p])
		{
			if (r.op == OP_FLATPOLY || r.op == OP_TMAPPOLY || r.op == OP_SORTNORM)
				break;
			if (r.op != OP_DEFPOINTS && r.op != OP_DEFP_START)
				continue;
			bool ok = r.a > 0;
			for (unsigned i = 0; ok && i < r.a; ++i)
				ok = defined[r.b + i] == 1 && used_in[r.b + i] == p;
			if (!ok)
				continue;
			if (m.deferred.empty())
				m.deferred.assign(MAX_POLYGON_VECS, decoded_model::no_point);
			r.f0 = 1;
			for (unsigned i = 0; i < r.a; ++i)
				m.deferred[r.b + i] = r.at + i;
		}
	}
}

class model_decoder
{
      public:
	explicit model_decoder(decoded_model &m)
	    : bytes{m.bytes}, budget(m.bytes.size() / 2 + 1), model(m)
	{
	}
	// The number of the program at pos; false when the walker would refuse
	// the model somewhere.
	bool decode(std::size_t pos, uint32_t &number)
	{
		try
		{
			number = program(pos);
			return true;
		}
		catch (const std::runtime_error &)
		{
			return false;
		}
	}

      private:
	model_bytes bytes;
	std::size_t budget;
	unsigned depth = 0;
	decoded_model &model;
	uint32_t program(std::size_t pos)
	{
		if (depth >= MAX_POLYGON_MODEL_PROGRAM_DEPTH)
			invalid_model();
		++depth;
		const auto number = static_cast<uint32_t>(model.programs.size());
		model.programs.emplace_back();
		std::vector<decoded_record> records;
		for (;;)
		{
			if (!budget)
				invalid_model();
			--budget;
			bytes.need(pos, 2);
			decoded_record r{bytes.u16(pos)};
			std::size_t size = 0;
			switch (r.op)
			{
			case OP_EOF:
				records.push_back(r);
				model.programs[number] = std::move(records);
				--depth;
				return number;
			case OP_DEFPOINTS:
			case OP_DEFP_START:
			{
				const bool with_start = r.op == OP_DEFP_START;
				const std::size_t header = with_start ? 8 : 4;
				bytes.need(pos, header);
				r.a = bytes.u16(pos + 2);
				r.b = with_start ? bytes.u16(pos + 4) : 0;
				if (unsigned{r.a} + r.b > MAX_POLYGON_VECS)
					invalid_model();
				size = header + 12 * std::size_t{r.a};
				bytes.need(pos, size);
				r.at = static_cast<uint32_t>(model.points.size());
				for (unsigned i = 0; i < r.a; ++i)
					model.points.push_back(bytes.vec(pos + header + 12 * i));
				break;
			}
			case OP_FLATPOLY:
			case OP_TMAPPOLY:
			{
				const bool textured = r.op == OP_TMAPPOLY;
				bytes.need(pos, 30);
				r.a = bytes.u16(pos + 2);
				if (r.a < 3 || r.a > MAX_MODEL_POLY_POINTS)
					invalid_model();
				const std::size_t flat_size = (30 + 2 * std::size_t{r.a} + 3) & ~std::size_t{3};
				size = textured ? flat_size + 12 * std::size_t{r.a} : flat_size;
				bytes.need(pos, size);
				r.v0 = bytes.vec(pos + 4);
				r.v1 = bytes.vec(pos + 16);
				r.b = bytes.u16(pos + 28);
				r.at = static_cast<uint32_t>(model.slots.size());
				for (unsigned i = 0; i < r.a; ++i)
				{
					const uint16_t slot = bytes.u16(pos + 30 + 2 * i);
					if (slot >= MAX_POLYGON_VECS)
						invalid_model();
					model.slots.push_back(slot);
					if (textured)
						model.uvs.push_back({bytes.i32(pos + flat_size + 12 * i), bytes.i32(pos + flat_size + 12 * i + 4)});
					else
						model.uvs.push_back({});
				}
				break;
			}
			case OP_SORTNORM:
				size = SORTNORM_SIZE;
				bytes.need(pos, size);
				r.v0 = bytes.vec(pos + 4);  // normal
				r.v1 = bytes.vec(pos + 16); // point
				{
					const std::size_t front = bytes.target(pos, 28), back = bytes.target(pos, 30);
					r.next0 = program(front);
					r.next1 = program(back);
				}
				break;
			case OP_RODBM:
				size = RODBM_SIZE;
				bytes.need(pos, size);
				r.a = bytes.u16(pos + 2);
				r.v0 = bytes.vec(pos + 4);
				r.v1 = bytes.vec(pos + 20);
				r.f0 = bytes.s16(pos + 16);
				r.f1 = bytes.s16(pos + 32);
				break;
			case OP_SUBCALL:
				size = SUBCALL_SIZE;
				bytes.need(pos, size);
				r.a = bytes.u16(pos + 2);
				r.v0 = bytes.vec(pos + 4);
				{
					const std::size_t target = bytes.target(pos, 16);
					if (r.a >= MAX_SUBMODELS)
						invalid_model();
					r.next0 = program(target);
				}
				break;
			case OP_GLOW:
				size = GLOW_SIZE;
				bytes.need(pos, size);
				r.a = bytes.u16(pos + 2);
				break;
			default:
				invalid_model();
			}
			records.push_back(r);
			pos += size;
		}
	}
};

// Draws a decoded model as g3_draw_polygon_model_state draws the byte code.
class decoded_drawer
{
      public:
	decoded_drawer(const decoded_model &m, g3_draw_polygon_model_state &s)
	    : model(m), state(s)
	{
	}
	void run(uint32_t number)
	{
		const int saved = state.begin_program();
		for (const decoded_record &r : model.programs[number])
		{
			switch (r.op)
			{
			case OP_EOF:
				state.end_program(saved);
				return;
			case OP_DEFPOINTS:
			case OP_DEFP_START:
				// A deferred record's points wait for their polygons.
				if (!r.f0)
					g3_rotate_points(state.Interp_point_list.data() + r.b, model.points.data() + r.at, r.a);
				break;
			case OP_FLATPOLY:
				flatpoly(r);
				break;
			case OP_TMAPPOLY:
				tmappoly(r);
				break;
			case OP_SORTNORM:
				if (g3_check_normal_facing(r.v1, r.v0))
				{
					run(r.next1);
					run(r.next0);
				}
				else
				{
					run(r.next0);
					run(r.next1);
				}
				break;
			case OP_RODBM:
				state.op_rodbm({r.a, r.v0, r.v1, r.f0, r.f1});
				break;
			case OP_SUBCALL:
			{
				const instance_guard instance(r.v0, state.angles_of(r.a));
				run(r.next0);
				break;
			}
			case OP_GLOW:
				state.op_glow(r.a);
				break;
			default:
				break;
			}
		}
	}

      private:
	const decoded_model &model;
	g3_draw_polygon_model_state &state;
	// The draw each slot's deferred point was last rotated in.
	static inline std::array<uint32_t, MAX_POLYGON_VECS> s_rotated_in{};
	static inline uint32_t s_draw = 0;

      public:
	// Each draw starts with every deferred point still to rotate.
	static void next_draw()
	{
		if (++s_draw == 0)
		{
			s_rotated_in.fill(0);
			s_draw = 1;
		}
	}

      private:
	// Rotate the deferred points among a polygon's corners that this draw
	// has not rotated yet.
	void rotate_deferred(const decoded_record &r)
	{
		if (model.deferred.empty())
			return;
		for (unsigned i = 0; i < r.a; ++i)
		{
			const uint16_t slot = model.slots[r.at + i];
			const uint32_t point = model.deferred[slot];
			if (point != decoded_model::no_point && s_rotated_in[slot] != s_draw)
			{
				g3_rotate_point(state.Interp_point_list[slot], model.points[point]);
				s_rotated_in[slot] = s_draw;
			}
		}
	}
	void flatpoly(const decoded_record &r)
	{
		if (!g3_check_normal_facing(r.v0, r.v1))
			return;
		uint8_t colour;
		const fix *const g = game1 ? nullptr : state.glow();
		if (g && *g == -3)
			return;
		else if (g && *g == -2)
			colour = 255;
		else
			colour = flat_colour(r.b);
		rotate_deferred(r);
		std::array<const g3s_point *, MAX_MODEL_POLY_POINTS> list;
		for (unsigned i = 0; i < r.a; ++i)
			list[i] = &state.Interp_point_list[model.slots[r.at + i]];
		g3_model_drawer.poly(r.a, list.data(), colour);
	}
	void tmappoly(const decoded_record &r)
	{
		grs_bitmap *const bm = state.bitmap(r.b);
		if (!g3_check_normal_facing(r.v0, r.v1))
			return;
		g3s_lrgb light;
		if (const fix *const g = state.glow())
		{
			light = {*g, *g, *g};
			state.glow_num = -1;
		}
		else
			light = facing_light(r.v1, state.model_light);
		const fix l = static_cast<fix>((int64_t{light.r} + light.g + light.b) / 3);
		rotate_deferred(r);
		std::array<const g3s_point *, MAX_MODEL_POLY_POINTS> list;
		std::array<g3s_uvl, MAX_MODEL_POLY_POINTS> uvls;
		std::array<g3s_lrgb, MAX_MODEL_POLY_POINTS> lights;
		for (unsigned i = 0; i < r.a; ++i)
		{
			list[i] = &state.Interp_point_list[model.slots[r.at + i]];
			uvls[i] = {model.uvs[r.at + i][0], model.uvs[r.at + i][1], l};
			lights[i] = light;
		}
		if (bm)
			g3_model_drawer.tmap(r.a, list.data(), uvls.data(), lights.data(), *bm);
	}
};

// Models decoded so far, by where their byte code lies and the program
// drawn; an entry whose bytes no longer match is decoded afresh.
class decoded_models
{
      public:
	// The decoded model, or null when the walker must draw it.
	const decoded_model *find(std::span<const uint8_t> data, std::size_t start)
	{
		const key k{data.data(), data.size(), start};
		auto it = m_models.find(k);
		if (it != m_models.end())
		{
			const decoded_model *const m = it->second.get();
			// A model kept without programs is one the walker draws (and
			// refuses) each time.
			if (m && std::equal(data.begin(), data.end(), m->bytes.begin(), m->bytes.end()))
				return m->programs.empty() ? nullptr : m;
			m_models.erase(it);
		}
		if (m_models.size() >= max_models)
			m_models.clear();
		auto m = std::make_unique<decoded_model>();
		m->bytes.assign(data.begin(), data.end());
		m->start = start;
		uint32_t first = 0;
		if (!model_decoder(*m).decode(start, first) || first != 0)
		{
			// The walker draws it, as far as its byte code allows; its bytes
			// are kept to know it again.
			m->programs.clear();
		}
		else
			plan_deferred_points(*m);
		const decoded_model *const found = m->programs.empty() ? nullptr : m.get();
		m_models[k] = std::move(m);
		return found;
	}

      private:
	using key = std::tuple<const uint8_t *, std::size_t, std::size_t>;
	static constexpr std::size_t max_models = 512;
	std::map<key, std::unique_ptr<decoded_model>> m_models;
};

decoded_models s_decoded_models;

} // namespace

void g3_draw_polygon_model(std::span<const uint8_t> data, std::size_t start, std::span<grs_bitmap *const> model_bitmaps, submodel_angles anim_angles, g3s_lrgb light, const glow_values_t *glow_values, polygon_model_points &points)
{
	g3_draw_polygon_model_state s(model_bitmaps, points, anim_angles, light, glow_values);
	if constexpr (!game1)
		s_flat_colours.check_palette();
	if (const decoded_model *const m = s_decoded_models.find(data, start))
	{
		decoded_drawer::next_draw();
		decoded_drawer(*m, s).run(0);
		return;
	}
	program_walker w(data);
	w.run(s, start);
}

void g3_draw_morphing_model(std::span<const uint8_t> data, std::size_t start, std::span<grs_bitmap *const> model_bitmaps, submodel_angles anim_angles, g3s_lrgb light, std::span<const vms_vector> new_points, polygon_model_points &points)
{
	program_walker w(data);
	g3_draw_morphing_model_state s(model_bitmaps, points, anim_angles, light, new_points);
	w.run(s, start);
}

int g3_init_polygon_model(std::span<const uint8_t> data)
{
	program_walker w(data);
	init_model_sub_state s;
	w.run(s, 0);
	return s.highest_texture_num;
}

int g3_poly_get_color(std::span<const uint8_t> data)
{
	program_walker w(data);
	g3_poly_get_color_state s;
	w.run(s, 0);
	return s.color;
}

std::size_t get_chunks(std::span<const uint8_t> data, std::size_t start, std::size_t new_start, chunk_list &list, unsigned &no)
{
	program_walker w(data);
	get_chunks_state s(start, new_start, list, no);
	w.run(s, start);
	return w.last_eof + 2 - start;
}

} // namespace vks
