#include "gen-pof.h"

#include "gen-iff.h"
#include "gen-palette.h"

#include <algorithm>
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

pof_model sample_ship_model()
{
	auto m = box_model(2 * F1, F1 / 2, 3 * F1, 0, no_colours);
	m.guns = {{0, 0, {2 * F1, 0, 4 * F1}}, {1, 0, {-2 * F1, 0, 4 * F1}}};
	m.textures = {"ship01"};
	return m;
}

pof_model sample_robot_model()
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

pof_model sample_robot2_model()
{
	// A box split by a sorting plane at z = 0 into a front and a back half.
	pof_model m;
	m.rad = 3 * F1;
	m.mins = {-F1, -F1, -2 * F1};
	m.maxs = {F1, F1, 2 * F1};
	const auto front = make_box({0, 0, F1}, F1, F1, F1, 0, 0, no_colours);
	const auto back = make_box({0, 0, -F1}, F1, F1, F1, static_cast<uint16_t>(front.points.size()), 0, no_colours);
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
	m.textures = {"rbot001"};
	return m;
}

pof_model sample_reactor_model()
{
	auto m = box_model(3 * F1, 3 * F1, 3 * F1, 0, no_colours);
	m.guns = {{0, 0, {0, 0, 3 * F1}, {0, 0, F1}}};
	m.textures = {"reactor"};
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
