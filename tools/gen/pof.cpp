#include "gen-pof.h"

#include "gen-iff.h"
#include "gen-palette.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace vkgen
{

namespace
{

writer &put_vec(writer &w, const vec3 &v)
{
	return w.s32(v.x).s32(v.y).s32(v.z);
}

uint16_t count16(std::size_t n)
{
	if (n > 0xffff)
		throw std::length_error("vkgen: too many items for a 16-bit count");
	return static_cast<uint16_t>(n);
}

int16_t offset16(std::size_t from, std::size_t to)
{
	const auto d = static_cast<long>(to) - static_cast<long>(from);
	if (d < -32768 || d > 32767)
		throw std::length_error("vkgen: branch beyond a 16-bit offset");
	return static_cast<int16_t>(d);
}

void put_poly_head(writer &w, uint16_t op, vec3 pnt, vec3 norm, uint16_t field, const std::vector<uint16_t> &slots)
{
	w.le16(op).le16(count16(slots.size()));
	put_vec(w, pnt);
	put_vec(w, norm);
	w.le16(field);
	for (uint16_t s : slots)
		w.le16(s);
	if (slots.size() % 2 == 0)
		w.le16(0);
}

} // namespace

bytes op_program(std::initializer_list<bytes> records)
{
	return concat({concat(records), op_eof()});
}

bytes op_eof()
{
	return {0, 0, 0, 0};
}

bytes op_defpoints(const std::vector<vec3> &points)
{
	writer w;
	w.le16(1).le16(count16(points.size()));
	for (const auto &p : points)
		put_vec(w, p);
	return w.data;
}

bytes op_defp_start(uint16_t first, const std::vector<vec3> &points)
{
	writer w;
	w.le16(7).le16(count16(points.size())).le16(first).le16(0);
	for (const auto &p : points)
		put_vec(w, p);
	return w.data;
}

bytes op_flatpoly(vec3 pnt, vec3 norm, uint16_t colour, const std::vector<uint16_t> &slots)
{
	writer w;
	put_poly_head(w, 2, pnt, norm, colour, slots);
	return w.data;
}

bytes op_tmappoly(vec3 pnt, vec3 norm, uint16_t texture, const std::vector<uint16_t> &slots, const std::vector<std::array<int32_t, 3>> &uvls)
{
	if (uvls.size() != slots.size())
		throw std::invalid_argument("vkgen: one u, v, l per corner");
	writer w;
	put_poly_head(w, 3, pnt, norm, texture, slots);
	for (const auto &t : uvls)
		w.s32(t[0]).s32(t[1]).s32(t[2]);
	return w.data;
}

bytes op_sortnorm(vec3 norm, vec3 pnt, int16_t front, int16_t back)
{
	writer w;
	w.le16(4).le16(0);
	put_vec(w, norm);
	put_vec(w, pnt);
	w.s16(front).s16(back);
	return w.data;
}

bytes op_rodbm(uint16_t bitmap, vec3 bot, int16_t bot_width, vec3 top, int16_t top_width)
{
	writer w;
	w.le16(5).le16(bitmap);
	put_vec(w, bot);
	w.s16(bot_width).le16(0);
	put_vec(w, top);
	w.s16(top_width).le16(0);
	return w.data;
}

bytes op_subcall(uint16_t submodel, vec3 offset, int16_t target)
{
	writer w;
	w.le16(6).le16(submodel);
	put_vec(w, offset);
	w.s16(target).le16(0);
	return w.data;
}

bytes op_glow(uint16_t index)
{
	writer w;
	w.le16(8).le16(index);
	return w.data;
}

bytes sortnorm_block(vec3 norm, vec3 pnt, const bytes &front, const bytes &back)
{
	constexpr std::size_t head = 32 + 4;
	writer w;
	w.raw(op_sortnorm(norm, pnt, offset16(0, head), offset16(0, head + front.size())));
	w.raw(op_eof());
	w.raw(front).raw(back);
	return w.data;
}

bytes model_tree_code(const std::vector<pof_submodel> &subs, std::array<int32_t, 10> &ptrs)
{
	if (subs.empty() || subs.size() > ptrs.size())
		throw std::invalid_argument("vkgen: a model has 1 to 10 sub-objects");
	ptrs.fill(0);
	writer w;
	// Point slots: sub-object 0 from 0, each later one after the ones
	// before it.
	std::vector<uint16_t> first_slot(subs.size());
	for (std::size_t k = 1; k < subs.size(); ++k)
		first_slot[k] = count16(first_slot[k - 1] + subs[k - 1].points.size());
	std::function<void(std::size_t)> emit = [&](std::size_t k)
	{
		ptrs[k] = static_cast<int32_t>(w.size());
		const pof_submodel &s = subs[k];
		w.raw(k == 0 ? op_defpoints(s.points) : op_defp_start(first_slot[k], s.points));
		w.raw(s.polys);
		std::vector<std::pair<std::size_t, std::size_t>> calls; // record, child
		for (std::size_t c = 0; c < subs.size(); ++c)
			if (c != 0 && subs[c].parent == static_cast<int16_t>(k))
			{
				calls.emplace_back(w.size(), c);
				w.raw(op_subcall(static_cast<uint16_t>(c), subs[c].offset, 0));
			}
		w.raw(op_eof());
		for (const auto &[at, c] : calls)
		{
			const auto target = static_cast<uint16_t>(offset16(at, w.size()));
			w.data.at(at + 16) = static_cast<uint8_t>(target);
			w.data.at(at + 17) = static_cast<uint8_t>(target >> 8);
			emit(c);
		}
	};
	emit(0);
	return w.data;
}

bytes pof_chunk(std::string_view id, const bytes &data)
{
	if (id.size() != 4)
		throw std::invalid_argument("vkgen: chunk ids have 4 characters");
	writer w;
	w.text(id).le32(static_cast<uint32_t>(data.size())).raw(data);
	return w.data;
}

bytes pof_file_of_chunks(int16_t version, const std::vector<bytes> &chunks)
{
	writer w;
	w.text("BSPO").s16(version);
	for (const auto &c : chunks)
		w.raw(c);
	return w.data;
}

std::vector<bytes> pof_chunks(const pof_model &m)
{
	std::vector<bytes> chunks;
	std::array<int32_t, 10> ptrs;
	const bytes code = model_tree_code(m.submodels, ptrs);
	writer h;
	h.s32(static_cast<int32_t>(m.submodels.size())).s32(m.rad);
	put_vec(h, m.mins);
	put_vec(h, m.maxs);
	chunks.push_back(pof_chunk("OHDR", h.data));
	for (std::size_t k = 0; k < m.submodels.size(); ++k)
	{
		const pof_submodel &s = m.submodels[k];
		writer w;
		w.s16(static_cast<int16_t>(k)).s16(s.parent);
		put_vec(w, s.norm);
		put_vec(w, s.pnt);
		put_vec(w, s.offset);
		w.s32(s.rad).s32(ptrs[k]);
		chunks.push_back(pof_chunk("SOBJ", w.data));
	}
	if (!m.guns.empty())
	{
		writer w;
		w.s16(static_cast<int16_t>(m.guns.size()));
		for (const auto &g : m.guns)
		{
			w.s16(g.id).s16(g.submodel);
			put_vec(w, g.point);
			if (m.version >= 7)
				put_vec(w, g.dir);
		}
		chunks.push_back(pof_chunk("GUNS", w.data));
	}
	if (!m.anim.empty())
	{
		writer w;
		w.s16(static_cast<int16_t>(m.anim.size()));
		for (std::size_t k = 0; k < m.submodels.size(); ++k)
			for (const auto &frame : m.anim)
			{
				const auto &a = frame.at(k);
				w.s16(a[0]).s16(a[1]).s16(a[2]);
			}
		chunks.push_back(pof_chunk("ANIM", w.data));
	}
	if (!m.textures.empty())
	{
		writer w;
		w.s16(static_cast<int16_t>(m.textures.size()));
		for (const auto &t : m.textures)
			w.text(t).u8(0);
		chunks.push_back(pof_chunk("TXTR", w.data));
	}
	chunks.push_back(pof_chunk("IDTA", code));
	return chunks;
}

bytes pof_file(const pof_model &m)
{
	return pof_file_of_chunks(m.version, pof_chunks(m));
}

ham_model ham_model_of(const pof_model &m, uint8_t n_textures, uint16_t first_texture)
{
	ham_model h;
	h.n_models = static_cast<uint32_t>(m.submodels.size());
	h.data = model_tree_code(m.submodels, h.submodel_ptrs);
	h.submodel_parents.fill(0xff);
	bool any = false;
	for (std::size_t k = 0; k < m.submodels.size(); ++k)
	{
		const pof_submodel &s = m.submodels[k];
		h.submodel_offsets[k] = s.offset;
		h.submodel_norms[k] = s.norm;
		h.submodel_pnts[k] = s.pnt;
		h.submodel_rads[k] = s.rad;
		h.submodel_parents[k] = static_cast<uint8_t>(s.parent);
		for (std::size_t i = 0; i < s.points.size(); ++i)
		{
			const vec3 &p = s.points[i];
			vec3 &mn = h.submodel_mins[k], &mx = h.submodel_maxs[k];
			if (i == 0)
				mn = mx = p;
			mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
			mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
			const vec3 q{p.x + s.offset.x, p.y + s.offset.y, p.z + s.offset.z};
			if (!any)
				h.mins = h.maxs = q;
			any = true;
			h.mins = {std::min(h.mins.x, q.x), std::min(h.mins.y, q.y), std::min(h.mins.z, q.z)};
			h.maxs = {std::max(h.maxs.x, q.x), std::max(h.maxs.y, q.y), std::max(h.maxs.z, q.z)};
		}
	}
	h.rad = m.rad;
	h.n_textures = n_textures;
	h.first_texture = first_texture;
	return h;
}

namespace
{

constexpr int32_t F1 = 0x10000;

// A box of half sizes (hx, hy, hz) about c: 24 points (four per face) from
// slot `base` on, and six faces. Each face is wound clockwise as seen from
// outside; texture >= 0 makes them textured with that slot, else flat in
// the colours given per face (+x, -x, +y, -y, +z, -z).
struct box_part
{
	std::vector<vec3> points;
	bytes polys;
};

box_part make_box(vec3 c, int32_t hx, int32_t hy, int32_t hz, uint16_t base, int texture, const std::array<uint16_t, 6> &colours)
{
	box_part b;
	struct axis
	{
		vec3 n, r, u; // outward normal, right and up as seen from outside
	};
	// Right = up x (viewing direction); the viewer looks along -n.
	const std::array<axis, 6> faces{{
	    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
	    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
	    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
	    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
	    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
	    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
	}};
	const vec3 h{hx, hy, hz};
	auto scaled = [&h](const vec3 &d)
	{ return vec3{d.x * h.x, d.y * h.y, d.z * h.z}; };
	for (std::size_t f = 0; f < faces.size(); ++f)
	{
		const axis &a = faces[f];
		const vec3 n = scaled(a.n), r = scaled(a.r), u = scaled(a.u);
		const vec3 centre{c.x + n.x, c.y + n.y, c.z + n.z};
		// Top left, top right, bottom right, bottom left.
		const std::array<std::array<int, 2>, 4> corners{{{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}};
		std::vector<uint16_t> slots;
		for (const auto &k : corners)
		{
			slots.push_back(static_cast<uint16_t>(base + b.points.size()));
			b.points.push_back({centre.x + k[0] * r.x + k[1] * u.x, centre.y + k[0] * r.y + k[1] * u.y, centre.z + k[0] * r.z + k[1] * u.z});
		}
		const vec3 norm{a.n.x * F1, a.n.y * F1, a.n.z * F1};
		const bytes poly = texture >= 0 ? op_tmappoly(centre, norm, static_cast<uint16_t>(texture), slots, {{0, 0, F1}, {F1, 0, F1}, {F1, F1, F1}, {0, F1, F1}}) : op_flatpoly(centre, norm, colours[f], slots);
		b.polys.insert(b.polys.end(), poly.begin(), poly.end());
	}
	return b;
}

const std::array<uint16_t, 6> no_colours{};

std::array<uint16_t, 6> all(uint16_t c)
{
	return {c, c, c, c, c, c};
}

pof_submodel submodel_of(const box_part &b, int16_t parent, vec3 offset, int32_t rad)
{
	pof_submodel s;
	s.parent = parent;
	s.offset = offset;
	s.rad = rad;
	s.points = b.points;
	s.polys = b.polys;
	return s;
}

pof_model box_model(int32_t hx, int32_t hy, int32_t hz, int texture, const std::array<uint16_t, 6> &colours)
{
	pof_model m;
	m.rad = std::max({hx, hy, hz}) * 2;
	m.mins = {-hx, -hy, -hz};
	m.maxs = {hx, hy, hz};
	m.submodels.push_back(submodel_of(make_box({0, 0, 0}, hx, hy, hz, 0, texture, colours), -1, {}, m.rad));
	return m;
}

} // namespace

namespace
{

// A point or direction in model units (1.0 is one fix unit).
struct dvec
{
	double x = 0, y = 0, z = 0;
};

dvec operator+(dvec a, dvec b)
{
	return {a.x + b.x, a.y + b.y, a.z + b.z};
}

dvec operator-(dvec a, dvec b)
{
	return {a.x - b.x, a.y - b.y, a.z - b.z};
}

dvec operator*(double k, dvec a)
{
	return {k * a.x, k * a.y, k * a.z};
}

double dot(dvec a, dvec b)
{
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

vec3 fixed(dvec a)
{
	return {static_cast<int32_t>(std::lround(a.x * F1)), static_cast<int32_t>(std::lround(a.y * F1)), static_cast<int32_t>(std::lround(a.z * F1))};
}

// How a face is drawn: with a texture slot, or in a flat colour.
struct paint
{
	int texture = -1;
	uint16_t colour = 0;
};

paint textured(int slot)
{
	return {slot, 0};
}

// The flat colours of the sample's models: 15-bit colours in game 2's
// models, indices into the sample palette in game 1's.
struct palette_of
{
	int game = 2;
	paint operator()(int r, int g, int b) const // 0 to 63 each
	{
		if (game == 1)
			return {-1, palette_nearest(sample_palette(), r, g, b)};
		return {-1, rgb15(static_cast<unsigned>(r / 2), static_cast<unsigned>(g / 2), static_cast<unsigned>(b / 2))};
	}
};

// The points and polygons of one sub-object, built from convex parts.
// Every face has its own corners; a face turns its front away from the
// inside point of its part.
struct mesh
{
	uint16_t base = 0; // the slot of the first point
	std::vector<vec3> points;
	bytes polys;

	void face(std::vector<dvec> corners, dvec inside, paint p)
	{
		std::vector<dvec> c;
		for (const dvec &v : corners)
			if (c.empty() || dot(v - c.back(), v - c.back()) > 1e-9)
				c.push_back(v);
		while (c.size() > 1 && dot(c.front() - c.back(), c.front() - c.back()) <= 1e-9)
			c.pop_back();
		if (c.size() < 3)
			return;
		dvec centre, n;
		for (std::size_t i = 0; i < c.size(); ++i)
		{
			const dvec &a = c[i], &b = c[(i + 1) % c.size()];
			centre = centre + (1.0 / static_cast<double>(c.size())) * a;
			n = n + dvec{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
		}
		// The corners wind clockwise seen from the front, which faces away
		// from the inside.
		if (dot(n, centre - inside) < 0)
		{
			std::reverse(c.begin(), c.end());
			n = -1.0 * n;
		}
		const double len = std::sqrt(dot(n, n));
		if (len < 1e-9)
			return;
		n = (1.0 / len) * n;
		std::vector<uint16_t> slots;
		std::vector<std::array<int32_t, 3>> uvls;
		for (std::size_t i = 0; i < c.size(); ++i)
		{
			slots.push_back(count16(base + points.size()));
			points.push_back(fixed(c[i]));
			if (c.size() == 4)
			{
				const int32_t u = i == 1 || i == 2 ? F1 : 0, v = i >= 2 ? F1 : 0;
				uvls.push_back({u, v, F1});
			}
			else
			{
				const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(c.size());
				uvls.push_back({static_cast<int32_t>((0.5 + 0.5 * std::cos(a)) * F1), static_cast<int32_t>((0.5 + 0.5 * std::sin(a)) * F1), F1});
			}
		}
		const bytes poly = p.texture >= 0 ? op_tmappoly(fixed(centre), fixed(n), static_cast<uint16_t>(p.texture), slots, uvls) : op_flatpoly(fixed(centre), fixed(n), p.colour, slots);
		polys.insert(polys.end(), poly.begin(), poly.end());
	}

	// A box of half sizes h about c, all faces in one paint.
	void box(dvec c, dvec h, paint p) { box(c, h, {p, p, p, p, p, p}); }
	// The faces' paints in the order +x, -x, +y, -y, +z, -z.
	void box(dvec c, dvec h, const std::array<paint, 6> &p)
	{
		auto at = [&](int sx, int sy, int sz)
		{ return dvec{c.x + sx * h.x, c.y + sy * h.y, c.z + sz * h.z}; };
		face({at(1, -1, -1), at(1, 1, -1), at(1, 1, 1), at(1, -1, 1)}, c, p[0]);
		face({at(-1, -1, -1), at(-1, 1, -1), at(-1, 1, 1), at(-1, -1, 1)}, c, p[1]);
		face({at(-1, 1, -1), at(1, 1, -1), at(1, 1, 1), at(-1, 1, 1)}, c, p[2]);
		face({at(-1, -1, -1), at(1, -1, -1), at(1, -1, 1), at(-1, -1, 1)}, c, p[3]);
		face({at(-1, -1, 1), at(1, -1, 1), at(1, 1, 1), at(-1, 1, 1)}, c, p[4]);
		face({at(-1, -1, -1), at(1, -1, -1), at(1, 1, -1), at(-1, 1, -1)}, c, p[5]);
	}

	// A six-faced solid of two quads, a[i] joined to b[i].
	void slab(const std::array<dvec, 4> &a, const std::array<dvec, 4> &b, paint p)
	{
		dvec inside;
		for (unsigned i = 0; i < 4; ++i)
			inside = inside + 0.125 * (a[i] + b[i]);
		face({a[0], a[1], a[2], a[3]}, inside, p);
		face({b[0], b[1], b[2], b[3]}, inside, p);
		for (unsigned i = 0; i < 4; ++i)
			face({a[i], a[(i + 1) % 4], b[(i + 1) % 4], b[i]}, inside, p);
	}

	// A ring of a lofted solid: its place t along the axis, its radii
	// across it and the paint of the band from this ring to the next.
	struct ring
	{
		double t, ra, rb;
		paint band;
	};
	// A solid lofted along axis (0 x, 1 y, 2 z) through `rings`, `sides`
	// sided, centred on (ca, cb) across the axis, its end caps in `cap`.
	// A ring of no radius closes the solid in a point.
	void loft(int axis, dvec centre, const std::vector<ring> &rings, unsigned sides, paint cap, double phase = 0.5)
	{
		auto at = [&](const ring &r, unsigned i)
		{
			const double a = 6.283185307179586 * (static_cast<double>(i) + phase) / sides;
			const double u = r.ra * std::cos(a), v = r.rb * std::sin(a);
			switch (axis)
			{
			case 0:
				return centre + dvec{r.t, u, v};
			case 1:
				return centre + dvec{u, r.t, v};
			default:
				return centre + dvec{u, v, r.t};
			}
		};
		dvec inside;
		for (const ring &r : rings)
			inside = inside + (1.0 / static_cast<double>(rings.size())) * at({r.t, 0, 0, {}}, 0);
		for (std::size_t k = 0; k + 1 < rings.size(); ++k)
			for (unsigned i = 0; i < sides; ++i)
				face({at(rings[k], i), at(rings[k], i + 1), at(rings[k + 1], i + 1), at(rings[k + 1], i)}, inside, rings[k].band);
		for (const ring *r : {&rings.front(), &rings.back()})
		{
			std::vector<dvec> c;
			for (unsigned i = 0; i < sides; ++i)
				c.push_back(at(*r, i));
			face(c, inside, cap);
		}
	}
};

pof_submodel submodel_of(const mesh &m, int16_t parent, vec3 offset, int32_t rad)
{
	pof_submodel s;
	s.parent = parent;
	s.offset = offset;
	s.rad = rad;
	s.points = m.points;
	s.polys = m.polys;
	return s;
}

// Model bounds from every sub-object's points, moved by their offsets.
void bound(pof_model &m)
{
	bool any = false;
	for (const auto &s : m.submodels)
		for (const vec3 &p : s.points)
		{
			const vec3 q{p.x + s.offset.x, p.y + s.offset.y, p.z + s.offset.z};
			if (!any)
				m.mins = m.maxs = q;
			any = true;
			m.mins = {std::min(m.mins.x, q.x), std::min(m.mins.y, q.y), std::min(m.mins.z, q.z)};
			m.maxs = {std::max(m.maxs.x, q.x), std::max(m.maxs.y, q.y), std::max(m.maxs.z, q.z)};
		}
}

// The next sub-object's points follow the ones before it.
uint16_t next_base(const pof_model &m)
{
	std::size_t n = 0;
	for (const auto &s : m.submodels)
		n += s.points.size();
	return count16(n);
}

// A robot arm: a shoulder block and a barrel along +z ending at the gun
// (0, 0, 1), with a glowing muzzle.
mesh robot_arm(uint16_t base, double scale, paint metal, paint muzzle)
{
	mesh a;
	a.base = base;
	const double k = scale;
	a.box({0, 0, -0.3 * k}, {0.45 * k, 0.5 * k, 0.6 * k}, metal);
	a.loft(2, {0, 0, 0}, {{0.2 * k, 0.22 * k, 0.22 * k, metal}, {0.9, 0.22 * k, 0.22 * k, muzzle}, {1.05, 0.16 * k, 0.16 * k, {}}}, 6, muzzle);
	return a;
}

} // namespace

pof_model sample_ship_model(int game)
{
	// A dart of a ship: a fuselage with a pointed nose, swept wings with a
	// gun pod at each tip (the guns at (+-2, 0, 4)), a canopy and the glow
	// of the engine at the back. Radius 6.
	const palette_of col{game};
	pof_model m;
	m.rad = 6 * F1;
	mesh b;
	const paint hull = textured(0), trim = col(40, 42, 48), glass = col(10, 40, 63), glow = col(63, 40, 0), tip = col(63, 10, 10);
	b.loft(2, {0, 0, 0}, {{-3, 0.9, 0.5, hull}, {-1.5, 1.0, 0.6, hull}, {1.5, 0.7, 0.45, hull}, {3.8, 0, 0, {}}}, 6, glow);
	b.loft(1, {0, 0.35, 0.6}, {{0.1, 0.4, 0.9, glass}, {0.55, 0, 0, {}}}, 6, glass);
	for (const double s : {1.0, -1.0})
	{
		b.slab({dvec{0.7 * s, 0.12, 1.0}, dvec{2.0 * s, 0.12, -0.2}, dvec{2.0 * s, 0.12, -2.6}, dvec{0.7 * s, 0.12, -2.8}}, {dvec{0.7 * s, -0.12, 1.0}, dvec{2.0 * s, -0.12, -0.2}, dvec{2.0 * s, -0.12, -2.6}, dvec{0.7 * s, -0.12, -2.8}}, trim);
		b.loft(2, {2.0 * s, 0, 0}, {{-2.6, 0.22, 0.22, trim}, {3.6, 0.18, 0.18, tip}, {4.0, 0.1, 0.1, {}}}, 6, tip);
		b.slab({dvec{0.25 * s, 0.5, -1.2}, dvec{0.3 * s, 1.4, -2.6}, dvec{0.3 * s, 1.4, -3.0}, dvec{0.25 * s, 0.5, -3.0}}, {dvec{0.4 * s, 0.5, -1.2}, dvec{0.4 * s, 1.4, -2.6}, dvec{0.4 * s, 1.4, -3.0}, dvec{0.4 * s, 0.5, -3.0}}, trim);
	}
	m.submodels.push_back(submodel_of(b, -1, {}, m.rad));
	bound(m);
	m.guns = {{0, 0, {2 * F1, 0, 4 * F1}}, {1, 0, {-2 * F1, 0, 4 * F1}}};
	m.textures = {"ship01"};
	return m;
}

pof_model sample_robot_model(int game)
{
	// The heavy robot: a squat eight-sided body with a red eye, and two
	// arms (sub-objects 1 and 2, at x = -2 and 2) that end in gun barrels;
	// the guns are at the barrels' ends. Radius 4.
	const palette_of col{game};
	pof_model m;
	m.rad = 4 * F1;
	mesh body;
	const paint skin = textured(0), dark = col(20, 20, 24);
	body.loft(1, {0, 0, 0}, {{-1.5, 0.9, 0.9, dark}, {-1.0, 1.45, 1.45, skin}, {0.8, 1.3, 1.3, skin}, {1.5, 0.6, 0.6, {}}}, 8, dark);
	body.box({0, 0.45, 1.3}, {0.7, 0.22, 0.15}, col(63, 8, 8));
	m.submodels.push_back(submodel_of(body, -1, {}, 3 * F1));
	const paint metal = col(38, 38, 42), muzzle = col(63, 45, 0);
	m.submodels.push_back(submodel_of(robot_arm(next_base(m), 1.0, metal, muzzle), 0, {-2 * F1, 0, 0}, 3 * F1 / 2));
	m.submodels.push_back(submodel_of(robot_arm(next_base(m), 1.0, metal, muzzle), 0, {2 * F1, 0, 0}, 3 * F1 / 2));
	bound(m);
	m.guns = {{0, 1, {0, 0, F1}}, {1, 2, {0, 0, F1}}};
	// Five animation states; the arms swing in the later ones.
	for (int16_t f = 0; f < 5; ++f)
		m.anim.push_back({{0, 0, 0}, {static_cast<int16_t>(f * 0x800), 0, 0}, {static_cast<int16_t>(-f * 0x800), 0, 0}});
	m.textures = {"rbot001"};
	return m;
}

pof_model sample_robot2_model(int game)
{
	// The scout: a narrow dart split by a sorting plane at z = 0 into its
	// pointed front and its finned back. Radius 3.
	const palette_of col{game};
	pof_model m;
	m.rad = 3 * F1;
	const paint skin = textured(0), fin = col(20, 50, 20), eye = col(40, 63, 40);
	mesh front;
	front.loft(2, {0, 0, 0}, {{0, 1.0, 0.8, skin}, {1.2, 0.6, 0.5, skin}, {2.2, 0, 0, {}}}, 4, skin, 0);
	front.box({0, 0.55, 0.9}, {0.25, 0.12, 0.25}, eye);
	mesh back;
	back.base = count16(front.points.size());
	back.loft(2, {0, 0, 0}, {{-1.6, 0.5, 0.4, skin}, {0, 1.0, 0.8, {}}}, 4, col(63, 30, 0), 0);
	back.slab({dvec{0.4, 0.05, -0.4}, dvec{1.8, 0.05, -1.2}, dvec{1.8, 0.05, -1.9}, dvec{0.4, 0.05, -1.5}}, {dvec{0.4, -0.05, -0.4}, dvec{1.8, -0.05, -1.2}, dvec{1.8, -0.05, -1.9}, dvec{0.4, -0.05, -1.5}}, fin);
	back.slab({dvec{-0.4, 0.05, -0.4}, dvec{-1.8, 0.05, -1.2}, dvec{-1.8, 0.05, -1.9}, dvec{-0.4, 0.05, -1.5}}, {dvec{-0.4, -0.05, -0.4}, dvec{-1.8, -0.05, -1.2}, dvec{-1.8, -0.05, -1.9}, dvec{-0.4, -0.05, -1.5}}, fin);
	pof_submodel s;
	s.rad = m.rad;
	s.points = front.points;
	s.points.insert(s.points.end(), back.points.begin(), back.points.end());
	auto program = [](const bytes &polys)
	{
		bytes p = polys;
		const bytes e = op_eof();
		p.insert(p.end(), e.begin(), e.end());
		return p;
	};
	s.polys = sortnorm_block({0, 0, F1}, {0, 0, 0}, program(front.polys), program(back.polys));
	m.submodels.push_back(s);
	bound(m);
	m.textures = {"rbot001"};
	return m;
}

pof_model sample_boss_model(int32_t rad, int game)
{
	// The boss: a spiked purple core in a heavy collar, with two short
	// cannons (sub-objects 1 and 2, guns at their ends). Drawn to fit
	// `rad`.
	const palette_of col{game};
	const double k = static_cast<double>(rad) / (4.0 * F1);
	pof_model m;
	m.rad = rad;
	mesh core;
	const paint skin = textured(0), purple = col(40, 10, 50), spike = col(63, 20, 63), collar = col(30, 30, 34);
	core.loft(2, {0, 0, 0}, {{-1.6 * k, 0.6 * k, 0.6 * k, purple}, {-0.6 * k, 1.5 * k, 1.5 * k, skin}, {0.6 * k, 1.5 * k, 1.5 * k, purple}, {1.6 * k, 0.6 * k, 0.6 * k, {}}}, 8, spike);
	core.loft(2, {0, 0, 0}, {{-0.3 * k, 1.7 * k, 1.7 * k, collar}, {0.3 * k, 1.7 * k, 1.7 * k, {}}}, 8, collar, 0);
	for (const dvec d : {dvec{0, 1, 0}, dvec{0, -1, 0}, dvec{0, 0, 1}, dvec{0, 0, -1}})
	{
		const int axis = d.y != 0 ? 1 : 2;
		const double t = d.y != 0 ? d.y : d.z;
		core.loft(axis, {0, 0, 0}, {{t * 1.3 * k, 0.45 * k, 0.45 * k, spike}, {t * 2.6 * k, 0, 0, {}}}, 4, spike, 0);
	}
	m.submodels.push_back(submodel_of(core, -1, {}, 3 * rad / 4));
	const paint metal = col(45, 40, 50), muzzle = col(63, 0, 40);
	m.submodels.push_back(submodel_of(robot_arm(next_base(m), k, metal, muzzle), 0, fixed({-2 * k, 0, 0}), 3 * rad / 8));
	m.submodels.push_back(submodel_of(robot_arm(next_base(m), k, metal, muzzle), 0, fixed({2 * k, 0, 0}), 3 * rad / 8));
	bound(m);
	m.guns = {{0, 1, {0, 0, F1}}, {1, 2, {0, 0, F1}}};
	for (int16_t f = 0; f < 5; ++f)
		m.anim.push_back({{0, 0, 0}, {static_cast<int16_t>(f * 0x600), 0, 0}, {static_cast<int16_t>(-f * 0x600), 0, 0}});
	m.textures = {"rbot001"};
	return m;
}

pof_model sample_thief_model(int game)
{
	// The thief: a slim yellow-striped body, long and low, with two claws
	// (sub-objects 1 and 2, at x = -2 and 2). Radius 4.
	const palette_of col{game};
	pof_model m;
	m.rad = 4 * F1;
	mesh body;
	const paint skin = textured(0), stripe = col(63, 55, 0), dark = col(18, 18, 20);
	body.loft(2, {0, 0, 0}, {{-2.2, 0.4, 0.3, dark}, {-1.2, 1.0, 0.6, skin}, {0.6, 1.0, 0.6, stripe}, {1.2, 0.8, 0.5, skin}, {2.4, 0, 0, {}}}, 6, dark);
	body.box({0, 0.6, 0.8}, {0.4, 0.1, 0.2}, col(0, 63, 20));
	m.submodels.push_back(submodel_of(body, -1, {}, 3 * F1));
	for (const double s : {-1.0, 1.0})
	{
		mesh claw;
		claw.base = next_base(m);
		claw.slab({dvec{-0.2, 0.15, -0.6}, dvec{0.2, 0.15, -0.6}, dvec{0.15, 0.1, 1.1}, dvec{-0.15, 0.1, 1.1}}, {dvec{-0.2, -0.15, -0.6}, dvec{0.2, -0.15, -0.6}, dvec{0.15, -0.1, 1.1}, dvec{-0.15, -0.1, 1.1}}, col(50, 50, 55));
		claw.slab({dvec{-0.15, 0.1, 1.1}, dvec{0.15, 0.1, 1.1}, dvec{0.25 * s + 0.05, 0.05, 1.5}, dvec{0.25 * s - 0.05, 0.05, 1.5}}, {dvec{-0.15, -0.1, 1.1}, dvec{0.15, -0.1, 1.1}, dvec{0.25 * s + 0.05, -0.05, 1.5}, dvec{0.25 * s - 0.05, -0.05, 1.5}}, stripe);
		m.submodels.push_back(submodel_of(claw, 0, fixed({1.4 * s, 0, 0}), 3 * F1 / 2));
	}
	bound(m);
	m.guns = {{0, 1, {0, 0, F1}}, {1, 2, {0, 0, F1}}};
	for (int16_t f = 0; f < 5; ++f)
		m.anim.push_back({{0, 0, 0}, {0, 0, static_cast<int16_t>(f * 0x600)}, {0, 0, static_cast<int16_t>(-f * 0x600)}});
	m.textures = {"rbot001"};
	return m;
}

pof_model sample_guide_model(int game)
{
	// The guide: a small round green body with a bright lamp in front
	// and a ring round its middle. Radius 3.
	const palette_of col{game};
	pof_model m;
	m.rad = 3 * F1;
	mesh b;
	const paint skin = col(10, 45, 20), lamp = col(63, 63, 40), ring = col(50, 50, 55);
	b.loft(2, {0, 0, 0}, {{-1.3, 0.5, 0.5, skin}, {-0.7, 1.1, 1.1, skin}, {0.7, 1.1, 1.1, skin}, {1.3, 0.5, 0.5, {}}}, 8, lamp);
	b.loft(2, {0, 0, 0}, {{-0.2, 1.35, 1.35, ring}, {0.2, 1.35, 1.35, {}}}, 8, ring);
	b.loft(1, {0, 0, -0.3}, {{1.0, 0.15, 0.15, ring}, {1.9, 0.05, 0.05, {}}}, 4, lamp);
	m.submodels.push_back(submodel_of(b, -1, {}, m.rad));
	bound(m);
	return m;
}

pof_model sample_reactor_model(int game)
{
	// The reactor: a glowing core column between a heavy base and cap,
	// with the gun's emitter on the front (its gun at (0, 0, 3)). Radius 6.
	const palette_of col{game};
	pof_model m;
	m.rad = 6 * F1;
	mesh b;
	const paint skin = textured(0), core = col(63, 50, 10), hot = col(63, 20, 0), dark = col(24, 24, 28);
	b.loft(1, {0, 0, 0}, {{-3, 2.9, 2.9, skin}, {-2.2, 2.9, 2.9, dark}, {-1.9, 2.2, 2.2, {}}}, 8, dark);
	b.loft(1, {0, 0, 0}, {{1.9, 2.2, 2.2, dark}, {2.2, 2.9, 2.9, skin}, {3, 2.9, 2.9, {}}}, 8, dark);
	b.loft(1, {0, 0, 0}, {{-1.9, 1.6, 1.6, core}, {-0.5, 1.9, 1.9, hot}, {0.5, 1.9, 1.9, core}, {1.9, 1.6, 1.6, {}}}, 8, core);
	for (const double a : {0.0, 1.5707963267948966, 3.141592653589793, 4.71238898038469})
		b.box({2.3 * std::sin(a), 0, 2.3 * std::cos(a)}, {0.25 + 0.15 * std::abs(std::cos(a)), 1.9, 0.25 + 0.15 * std::abs(std::sin(a))}, skin);
	b.box({0, 0, 2.75}, {0.5, 0.5, 0.25}, hot);
	m.submodels.push_back(submodel_of(b, -1, {}, m.rad));
	bound(m);
	m.guns = {{0, 0, {0, 0, 3 * F1}, {0, 0, F1}}};
	m.textures = {"reactor"};
	return m;
}

pof_model block_robot_model()
{
	pof_model m;
	m.rad = 4 * F1;
	m.mins = {-3 * F1, -3 * F1 / 2, -3 * F1 / 2};
	m.maxs = {3 * F1, 3 * F1 / 2, 3 * F1 / 2};
	const auto body = make_box({0, 0, 0}, 3 * F1 / 2, 3 * F1 / 2, 3 * F1 / 2, 0, 0, no_colours);
	m.submodels.push_back(submodel_of(body, -1, {}, 3 * F1));
	// Two arms hanging from the body, one each side, in their own colours.
	const auto left = make_box({0, 0, 0}, F1 / 2, F1 / 2, F1, static_cast<uint16_t>(body.points.size()), -1, all(rgb15(31, 0, 0)));
	m.submodels.push_back(submodel_of(left, 0, {-2 * F1, 0, 0}, 3 * F1 / 2));
	const auto right = make_box({0, 0, 0}, F1 / 2, F1 / 2, F1, static_cast<uint16_t>(body.points.size() + left.points.size()), -1, all(rgb15(0, 0, 31)));
	m.submodels.push_back(submodel_of(right, 0, {2 * F1, 0, 0}, 3 * F1 / 2));
	m.guns = {{0, 1, {0, 0, F1}}, {1, 2, {0, 0, F1}}};
	// Five animation states; the arms swing in the later ones.
	for (int16_t f = 0; f < 5; ++f)
		m.anim.push_back({{0, 0, 0}, {static_cast<int16_t>(f * 0x800), 0, 0}, {static_cast<int16_t>(-f * 0x800), 0, 0}});
	m.textures = {"rbot001"};
	return m;
}

pof_model sample_marker_model()
{
	return box_model(F1 / 2, F1 / 2, F1 / 2, -1, all(rgb15(0, 31, 0)));
}

pof_model sample_missile_model()
{
	return box_model(F1 / 4, F1 / 4, 2 * F1, -1, {rgb15(31, 31, 31), rgb15(31, 31, 31), rgb15(31, 31, 31), rgb15(31, 31, 31), rgb15(31, 16, 0), rgb15(16, 16, 16)});
}

pof_model sample_bolt_model(int game)
{
	// A laser bolt: a long six-sided spindle along +z, a hot white head
	// on a red glow; game 2's is four times as long as game 1's. Its
	// radius is its half length: a shot flies out from the gun by that
	// much, and the weapon's length-to-width ratio divides it to give the
	// shot's size.
	const palette_of col{game};
	const double k = game == 1 ? 1.0 : 4.0;
	pof_model m;
	m.rad = static_cast<int32_t>(k * F1);
	mesh b;
	const paint glow = col(63, 12, 8), core = col(63, 60, 50);
	b.loft(2, {0, 0, 0}, {{-k, 0, 0, glow}, {-0.6 * k, 0.12, 0.12, glow}, {0.6 * k, 0.12, 0.12, glow}, {k, 0, 0, {}}}, 6, glow);
	b.loft(2, {0, 0, 0}, {{0.55 * k, 0.13, 0.13, core}, {0.95 * k, 0.02, 0.02, {}}}, 6, core);
	m.submodels.push_back(submodel_of(b, -1, {}, m.rad));
	bound(m);
	return m;
}

pof_model sample_exit_model(bool destroyed)
{
	// A door frame: a lintel (texture 0) over two posts (textures 1 and 2);
	// the destroyed frame has lost most of its lintel.
	pof_model m;
	m.rad = 10 * F1;
	m.mins = {-8 * F1, -8 * F1, -F1};
	m.maxs = {8 * F1, 8 * F1, F1};
	const auto lintel = make_box({0, 7 * F1, 0}, destroyed ? 2 * F1 : 8 * F1, F1, F1, 0, 0, no_colours);
	const auto left = make_box({-7 * F1, -F1, 0}, F1, 7 * F1, F1, static_cast<uint16_t>(lintel.points.size()), 1, no_colours);
	const auto right = make_box({7 * F1, -F1, 0}, F1, 7 * F1, F1, static_cast<uint16_t>(lintel.points.size() + left.points.size()), 2, no_colours);
	pof_submodel s;
	s.rad = m.rad;
	for (const auto *b : {&lintel, &left, &right})
	{
		s.points.insert(s.points.end(), b->points.begin(), b->points.end());
		s.polys.insert(s.polys.end(), b->polys.begin(), b->polys.end());
	}
	m.submodels.push_back(s);
	m.textures = destroyed ? std::vector<std::string>{"steel1", "rbot061", "rbot063"} : std::vector<std::string>{"steel1", "rbot061", "rbot062"};
	return m;
}

std::vector<hog_entry> sample_exit_model_files()
{
	std::vector<hog_entry> v;
	v.push_back({"exit01.pof", pof_file(sample_exit_model(false))});
	v.push_back({"exit01d.pof", pof_file(sample_exit_model(true))});
	const palette6 pal = sample_palette();
	auto picture = [&pal](uint8_t fill, uint8_t border)
	{
		iff_image img;
		img.header.w = 64;
		img.header.h = 64;
		img.palette = pal;
		img.pixels.assign(64 * 64, fill);
		for (unsigned y = 0; y < 64; ++y)
			for (unsigned x = 0; x < 64; ++x)
				if (x < 4 || y < 4 || x >= 60 || y >= 60)
					img.pixels[y * 64 + x] = border;
		return iff_picture_file(img, false);
	};
	const uint8_t grey = palette_nearest(pal, 40, 40, 40), dark = palette_nearest(pal, 12, 12, 12);
	v.push_back({"steel1.bbm", picture(grey, dark)});
	v.push_back({"rbot061.bbm", picture(palette_nearest(pal, 63, 32, 0), dark)});
	v.push_back({"rbot062.bbm", picture(palette_nearest(pal, 0, 40, 63), dark)});
	v.push_back({"rbot063.bbm", picture(palette_nearest(pal, 40, 0, 0), dark)});
	return v;
}

} // namespace vkgen
