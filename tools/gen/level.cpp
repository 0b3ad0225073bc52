/*
 * Level files and the sample levels.
 */
#include "gen-level.h"

#include <stdexcept>

namespace vkgen
{

namespace
{

// Object, control, movement and render kinds the sample objects use.
constexpr uint8_t OBJ_ROBOT = 2, OBJ_HOSTAGE = 3, OBJ_PLAYER = 4, OBJ_POWERUP = 7, OBJ_CNTRLCEN = 9, OBJ_CLUTTER = 11, OBJ_COOP = 14;
constexpr uint8_t CT_NONE = 0, CT_AI = 1, CT_FLYING = 4, CT_POWERUP = 13, CT_LIGHT = 14, CT_CNTRLCEN = 16;
constexpr uint8_t MT_NONE = 0, MT_PHYSICS = 1, MT_SPINNING = 3;
constexpr uint8_t RT_MORPH = 6;
constexpr uint8_t RT_NONE = 0, RT_POLYOBJ = 1, RT_HOSTAGE = 4, RT_POWERUP = 5;
// Wall kinds, flags and keys.
constexpr uint8_t WALL_BLASTABLE = 1, WALL_DOOR = 2, WALL_ILLUSION = 3, WALL_OPEN = 4, WALL_CLOSED = 5;
constexpr uint8_t WALL_DOOR_LOCKED = 8, WALL_DOOR_AUTO = 16;
constexpr uint8_t KEY_NONE = 1, KEY_BLUE = 2, KEY_RED = 4, KEY_GOLD = 8;
// Segment kinds.
constexpr uint8_t SEGMENT_IS_FUELCEN = 1, SEGMENT_IS_CONTROLCEN = 3, SEGMENT_IS_ROBOTMAKER = 4, SEGMENT_IS_GOAL_BLUE = 5, SEGMENT_IS_GOAL_RED = 6;
// The teams' flags.
constexpr uint8_t POW_FLAG_BLUE = 46, POW_FLAG_RED = 47;
// Sample textures (tools/gen/ham.cpp): 0 rock, 1 metal (lit), 2 floor,
// 3 sign overlay, 4 door, 6 lava, 7 force field; 10 to 13 the sides of
// the exit, the reactor room, the robot maker and the energy centre.
constexpr int16_t TEX_ROCK = 0, TEX_METAL = 1, TEX_FLOOR = 2, TEX_SIGN = 3, TEX_DOOR = 4, TEX_LAVA = 6, TEX_FORCEFIELD = 7;
constexpr int16_t TEX_EXIT = 10, TEX_REACTOR = 11, TEX_MAKER = 12, TEX_FUEL = 13;
// Game 1's numbers of the same sides.
constexpr int16_t VN1_TEX_EXIT = 8, VN1_TEX_REACTOR = 9, VN1_TEX_MAKER = 10, VN1_TEX_FUEL = 11;

// A side carries texture data when it is solid or has a wall.
bool side_has_texture(const lvl_segment &s, unsigned sn)
{
	return s.children[sn] == lvl_no_child || s.sides[sn].wall != lvl_no_wall;
}

void write_textures(writer &w, const lvl_segment &s)
{
	for (unsigned sn = 0; sn < 6; ++sn)
	{
		if (!side_has_texture(s, sn))
			continue;
		const lvl_side &sd = s.sides[sn];
		if (sd.tmap_num2)
			w.le16(static_cast<uint16_t>(sd.tmap_num | 0x8000)).s16(sd.tmap_num2);
		else
			w.le16(static_cast<uint16_t>(sd.tmap_num));
		for (const auto &c : sd.uvls)
			w.s16(static_cast<int16_t>(c.u / 32)).s16(static_cast<int16_t>(c.v / 32)).le16(static_cast<uint16_t>(c.l / 2));
	}
}

void write_mine(writer &w, const level_desc &d)
{
	w.u8(0);
	w.s16(static_cast<int16_t>(d.vertices.size())).s16(static_cast<int16_t>(d.segments.size()));
	for (const auto &v : d.vertices)
		write_vec(w, v);
	for (const auto &s : d.segments)
	{
		uint8_t mask = 0;
		for (unsigned sn = 0; sn < 6; ++sn)
			if (s.children[sn] != lvl_no_child)
				mask |= static_cast<uint8_t>(1 << sn);
		const bool special_block = d.version <= 1 || d.version == 5;
		if (special_block && (s.special || s.matcen_num != -1 || s.value))
			mask |= 0x40;
		w.u8(mask);
		const auto write_special = [&]
		{
			if (mask & 0x40)
				w.u8(s.special).u8(static_cast<uint8_t>(s.matcen_num)).s16(s.value);
		};
		const auto write_children = [&]
		{
			for (unsigned sn = 0; sn < 6; ++sn)
				if (mask & (1 << sn))
					w.le16(s.children[sn]);
		};
		const auto write_verts = [&]
		{
			for (const auto v : s.verts)
				w.s16(static_cast<int16_t>(v));
		};
		if (d.version == 5)
		{
			write_special();
			write_verts();
			write_children();
		}
		else
		{
			write_children();
			write_verts();
			if (d.version <= 1)
				write_special();
		}
		if (d.version <= 5)
			w.le16(static_cast<uint16_t>(s.static_light >> 4));
		uint8_t wall_mask = 0;
		for (unsigned sn = 0; sn < 6; ++sn)
			if (s.sides[sn].wall != lvl_no_wall)
				wall_mask |= static_cast<uint8_t>(1 << sn);
		w.u8(wall_mask);
		for (unsigned sn = 0; sn < 6; ++sn)
			if (wall_mask & (1 << sn))
				w.u8(s.sides[sn].wall);
		write_textures(w, s);
	}
	if (d.version > 5)
		for (const auto &s : d.segments)
			w.u8(s.special).u8(static_cast<uint8_t>(s.matcen_num)).u8(static_cast<uint8_t>(s.value)).u8(s.s2_flags).s32(s.static_light);
}

void write_object(writer &w, const lvl_object &o, unsigned version)
{
	w.u8(o.type).u8(o.id).u8(o.control_type).u8(o.movement_type).u8(o.render_type).u8(o.flags);
	w.s16(o.segnum);
	write_vec(w, o.pos);
	for (const auto m : o.orient)
		w.s32(m);
	w.s32(o.size).s32(o.shields);
	write_vec(w, o.last_pos);
	w.u8(o.contains_type).u8(o.contains_id).u8(o.contains_count);
	if (o.movement_type == MT_PHYSICS)
	{
		write_vec(w, o.velocity);
		w.fill(12, 0); // thrust
		w.s32(o.mass).s32(o.drag);
		w.s32(0);         // read and dropped
		w.fill(24, 0);    // rotational velocity and thrust
		w.s16(0).le16(0); // turn roll, physics flags
	}
	else if (o.movement_type == MT_SPINNING)
		write_vec(w, o.spin_rate);
	switch (o.control_type)
	{
	case CT_AI:
		w.u8(o.behavior).fill(11, 0).s16(-1).s16(0).s16(0).s16(0);
		if (version <= 25)
			w.s16(0).s16(0);
		break;
	case CT_POWERUP:
		if (version >= 25)
			w.s32(o.powerup_count);
		break;
	case CT_LIGHT:
		w.s32(o.light_intensity);
		break;
	default:
		break;
	}
	switch (o.render_type)
	{
	case RT_POLYOBJ:
	case RT_MORPH:
		w.s32(o.model_num);
		w.fill(60, 0); // animation angles
		w.s32(0).s32(o.tmap_override);
		break;
	case 2:
	case RT_HOSTAGE:
	case RT_POWERUP:
	case 7:
		w.s32(o.vclip_num).s32(0x10000).u8(0);
		break;
	default:
		break;
	}
}

void write_trigger(writer &w, const lvl_trigger &t, unsigned version)
{
	if (version <= 29 || version == 25)
	{
		// The 54-byte flag record (game 1 up to version 25, game 2 up to 29).
		w.u8(0).le16(t.old_flags).s32(t.value).s32(0).u8(static_cast<uint8_t>(-1)).s16(t.num_links);
	}
	else if (version == 30)
		w.le16(t.old_flags).u8(t.num_links).u8(0).s32(t.value).s32(0);
	else
		w.u8(t.type).u8(t.flags).u8(t.num_links).u8(0).s32(t.value).s32(0);
	for (const auto s : t.seg)
		w.le16(s);
	for (const auto s : t.side)
		w.s16(s);
}

// The game-1 record of version 26 and up: the kind, one flag byte, the
// link count as 16 bits.
void write_trigger_vn1_v26(writer &w, const lvl_trigger &t)
{
	w.u8(t.type).u8(t.flags).s16(t.num_links).s32(t.value).s32(0);
	for (const auto s : t.seg)
		w.le16(s);
	for (const auto s : t.side)
		w.s16(s);
}

void write_gamedata(writer &w, const level_desc &d, game g, level_layout &lay)
{
	const unsigned version = d.gamedata_version;
	const bool lights = g == game::vk2 && version >= 29;
	const size_t start = w.size();
	lay.gamedata = start;
	w.le16(0x6705).le16(static_cast<uint16_t>(version));
	w.fill(31, 0);
	const size_t object_offset_at = w.size();
	w.s32(0).s32(static_cast<int32_t>(d.objects.size()));
	w.fill(8, 0);
	w.s32(static_cast<int32_t>(d.walls.size()));
	w.fill(20, 0);
	w.s32(static_cast<int32_t>(d.triggers.size()));
	w.fill(24, 0);
	w.s32(42).s32(0);
	w.s32(static_cast<int32_t>(d.matcens.size()));
	w.s32(0);
	if (lights)
	{
		w.s32(0).s32(static_cast<int32_t>(d.dl_indices.size())).fill(8, 0).s32(static_cast<int32_t>(d.delta_lights.size())).s32(0);
	}
	lay.level_name = w.size();
	if (version >= 31)
		w.text(d.name).u8('\n');
	else
		w.text(d.name).u8(0);
	w.s16(static_cast<int16_t>(d.pof_names.size()));
	for (const auto &n : d.pof_names)
		w.fixed_string(n, 13);
	lay.objects = w.size();
	w.patch_le32(object_offset_at, d.no_objects ? 0xffffffffu : static_cast<uint32_t>(w.size()));
	for (const auto &o : d.objects)
		write_object(w, o, version);
	lay.walls = w.size();
	for (const auto &x : d.walls)
	{
		w.le16(x.segnum).fill(2, 0xcc).u8(static_cast<uint8_t>(x.sidenum)).fill(3, 0xcc).s32(x.hps).le16(x.linked_wall).fill(2, 0xcc);
		w.u8(x.type).u8(x.flags).u8(x.state).u8(x.trigger).u8(static_cast<uint8_t>(x.clip_num)).u8(x.keys).u8(static_cast<uint8_t>(x.controlling_trigger)).u8(static_cast<uint8_t>(x.cloak_value));
	}
	lay.triggers = w.size();
	for (const auto &t : d.triggers)
	{
		if (g == game::vk1 && version >= 26)
			write_trigger_vn1_v26(w, t);
		else
			write_trigger(w, t, version);
	}
	lay.reactor_triggers = w.size();
	w.s16(d.reactor_num_links);
	for (const auto s : d.reactor_seg)
		w.le16(s);
	for (const auto s : d.reactor_side)
		w.s16(s);
	lay.matcens = w.size();
	const bool long_matcen = g == game::vk2 ? version > 26 : version > 25;
	for (const auto &m : d.matcens)
	{
		w.le32(m.robot_flags[0]);
		if (long_matcen)
			w.le32(m.robot_flags[1]);
		w.s32(0x10000).s32(0x10000);
		w.le16(m.segnum).s16(m.fuelcen_num);
	}
	lay.dl_indices = w.size();
	if (lights)
	{
		for (const auto &i : d.dl_indices)
			w.le16(i.segnum).u8(i.sidenum).u8(i.count).le16(i.index);
		lay.delta_lights = w.size();
		for (const auto &x : d.delta_lights)
		{
			w.le16(x.segnum).u8(x.sidenum).u8(0);
			for (const auto v : x.vert_light)
				w.u8(v);
		}
	}
}

} // namespace

bytes level_file(const level_desc &d, game g, level_layout *layout)
{
	level_layout lay;
	writer w;
	w.text(g == game::vk2 ? "LVLP" : "LVLP");
	w.s32(d.version);
	const size_t offsets = w.size();
	w.s32(0).s32(0);
	if (d.version <= 4)
		w.s32(0);
	if (g == game::vk2)
	{
		if (d.version >= 8)
			w.s32(0).s16(0).u8(0);
		if (d.version >= 2)
			w.text(d.palette).u8('\n');
		if (d.version >= 3)
			w.s32(d.reactor_time);
		if (d.version >= 4)
			w.s32(d.reactor_strength);
		if (d.version >= 7)
		{
			w.s32(static_cast<int32_t>(d.flickering_lights.size()));
			for (const auto &f : d.flickering_lights)
				w.s16(f.segnum).s16(f.sidenum).le32(f.mask).s32(f.timer).s32(f.delay);
		}
		if (d.version >= 6)
		{
			w.s32(d.secret_return_segment);
			for (const auto m : d.secret_return_orient)
				w.s32(m);
		}
	}
	lay.mine = w.size();
	w.patch_le32(offsets, static_cast<uint32_t>(lay.mine));
	lay.segments = lay.mine + 5 + 12 * d.vertices.size();
	write_mine(w, d);
	w.patch_le32(offsets + 4, static_cast<uint32_t>(w.size()));
	write_gamedata(w, d, g, lay);
	if (layout)
		*layout = lay;
	return std::move(w.data);
}

uint16_t cube_mine::add(int x, int y, int z)
{
	const auto key = std::make_tuple(x, y, z);
	if (m_segment_at.count(key))
		throw std::logic_error("vkgen: two cubes in one cell");
	const uint16_t s = static_cast<uint16_t>(segments.size());
	lvl_segment seg;
	// Corner k: right (x + 1) for 0, 1, 4, 5; top (y + 1) for 0, 3, 4, 7;
	// back (z + 1) for 4 to 7.
	static constexpr int right[8] = {1, 1, 0, 0, 1, 1, 0, 0};
	static constexpr int top[8] = {1, 0, 0, 1, 1, 0, 0, 1};
	static constexpr int back[8] = {0, 0, 0, 0, 1, 1, 1, 1};
	for (unsigned k = 0; k < 8; ++k)
	{
		const auto corner = std::make_tuple(x + right[k], y + top[k], z + back[k]);
		auto it = m_vertex_at.find(corner);
		if (it == m_vertex_at.end())
		{
			it = m_vertex_at.emplace(corner, static_cast<int32_t>(vertices.size())).first;
			vertices.push_back({(x + right[k]) * m_size, (y + top[k]) * m_size, (z + back[k]) * m_size});
		}
		seg.verts[k] = it->second;
	}
	for (unsigned sn = 0; sn < 6; ++sn)
	{
		lvl_side &sd = seg.sides[sn];
		sd.tmap_num = sn == 3 ? TEX_FLOOR : sn == 1 ? TEX_METAL
		                                            : TEX_ROCK;
		static constexpr int32_t uv[4][2] = {{0, 0}, {0x10000, 0}, {0x10000, 0x10000}, {0, 0x10000}};
		for (unsigned c = 0; c < 4; ++c)
			sd.uvls[c] = {uv[c][0], uv[c][1], 0x8000};
	}
	segments.push_back(seg);
	cells.push_back({x, y, z});
	m_segment_at.emplace(key, s);
	static constexpr int dirs[6][3] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
	for (unsigned sn = 0; sn < 6; ++sn)
	{
		const uint16_t n = at(x + dirs[sn][0], y + dirs[sn][1], z + dirs[sn][2]);
		if (n == lvl_no_child)
			continue;
		segments[s].children[sn] = n;
		segments[n].children[side_towards(-dirs[sn][0], -dirs[sn][1], -dirs[sn][2])] = s;
	}
	return s;
}

uint16_t cube_mine::at(int x, int y, int z) const
{
	const auto it = m_segment_at.find(std::make_tuple(x, y, z));
	return it == m_segment_at.end() ? lvl_no_child : it->second;
}

unsigned cube_mine::side_towards(int dx, int dy, int dz)
{
	if (dx < 0)
		return 0;
	if (dy > 0)
		return 1;
	if (dx > 0)
		return 2;
	if (dy < 0)
		return 3;
	if (dz > 0)
		return 4;
	return 5;
}

vec3 cube_mine::centre(uint16_t s) const
{
	const auto &c = cells.at(s);
	return {c[0] * m_size + m_size / 2, c[1] * m_size + m_size / 2, c[2] * m_size + m_size / 2};
}

void cube_mine::into(level_desc &d) const
{
	d.vertices = vertices;
	d.segments = segments;
}

namespace
{

// The two walls of the side between segments a and b (a's side sa).
void add_wall_pair(level_desc &d, uint16_t a, unsigned sa, uint8_t type, uint8_t flags, uint8_t keys, int8_t clip, int16_t tmap, int32_t hps = 0)
{
	const uint16_t b = d.segments[a].children[sa];
	unsigned sb = 0;
	while (sb < 6 && d.segments[b].children[sb] != a)
		++sb;
	const uint8_t wa = static_cast<uint8_t>(d.walls.size());
	const uint8_t wb = static_cast<uint8_t>(wa + 1);
	for (const auto &[seg, side, num] : {std::tuple{a, sa, wa}, std::tuple{b, sb, wb}})
	{
		lvl_wall w;
		w.segnum = seg;
		w.sidenum = static_cast<int8_t>(side);
		w.type = type;
		w.flags = flags;
		w.keys = keys;
		w.clip_num = clip;
		w.hps = hps;
		d.walls.push_back(w);
		d.segments[seg].sides[side].wall = num;
		d.segments[seg].sides[side].tmap_num = TEX_ROCK;
		d.segments[seg].sides[side].tmap_num2 = tmap;
	}
}

lvl_object make_object(const cube_mine &m, uint16_t seg, uint8_t type, uint8_t id)
{
	lvl_object o;
	o.type = type;
	o.id = id;
	o.segnum = static_cast<int16_t>(seg);
	o.pos = o.last_pos = m.centre(seg);
	return o;
}

lvl_object player_start(const cube_mine &m, uint16_t seg, uint8_t n, uint8_t type = OBJ_PLAYER)
{
	lvl_object o = make_object(m, seg, type, n);
	o.control_type = type == OBJ_PLAYER ? CT_FLYING : CT_NONE;
	o.movement_type = MT_PHYSICS;
	o.render_type = RT_POLYOBJ;
	o.model_num = 0;
	o.pos.x += (n % 2 ? 1 : -1) * (4 << 16);
	o.last_pos = o.pos;
	return o;
}

lvl_object robot(const cube_mine &m, uint16_t seg, uint8_t id)
{
	lvl_object o = make_object(m, seg, OBJ_ROBOT, id);
	o.control_type = CT_AI;
	o.movement_type = MT_PHYSICS;
	o.render_type = RT_POLYOBJ;
	o.model_num = id + 1;
	return o;
}

lvl_object powerup(const cube_mine &m, uint16_t seg, uint8_t id)
{
	lvl_object o = make_object(m, seg, OBJ_POWERUP, id);
	o.control_type = CT_POWERUP;
	o.render_type = RT_POWERUP;
	o.vclip_num = 2;
	o.size = 0x30000;
	return o;
}

// The game-1 form of a game-2 level: header version 1, game data 25.
void make_vn1(level_desc &d)
{
	d.version = 1;
	d.gamedata_version = 25;
	d.dl_indices.clear();
	d.delta_lights.clear();
	for (auto &w : d.walls)
		w.controlling_trigger = 0, w.cloak_value = 0;
}

// Trigger helpers: a kind with its old flag bits.
lvl_trigger trigger_of(uint8_t kind, uint16_t old_flags)
{
	lvl_trigger t;
	t.type = kind;
	t.old_flags = old_flags;
	return t;
}

// A trigger on an open side that the ship flies through.
void add_trigger_wall(level_desc &d, uint16_t seg, unsigned side, const lvl_trigger &t)
{
	lvl_wall w;
	w.segnum = seg;
	w.sidenum = static_cast<int8_t>(side);
	w.type = WALL_OPEN;
	w.trigger = static_cast<uint8_t>(d.triggers.size());
	d.segments[seg].sides[side].wall = static_cast<uint8_t>(d.walls.size());
	d.walls.push_back(w);
	d.triggers.push_back(t);
}

void link(lvl_trigger &t, uint16_t seg, int16_t side)
{
	t.seg[t.num_links] = seg;
	t.side[t.num_links] = side;
	++t.num_links;
}

// The solid walls of a station (the reactor room, a robot maker, an
// energy centre) and of the cubes that lead out of the mine show what they
// are; floors stay floors. Each game's own texture numbers.
void dress_sides(level_desc &d, const std::vector<uint16_t> &exit_way, game g)
{
	const bool one = g == game::vk1;
	const auto dress = [&d](uint16_t s, int16_t tmap)
	{
		for (unsigned sn = 0; sn < 6; ++sn)
			if (sn != 3 && d.segments[s].children[sn] == lvl_no_child && d.segments[s].sides[sn].wall == lvl_no_wall)
				d.segments[s].sides[sn].tmap_num = tmap;
	};
	for (uint16_t s = 0; s < d.segments.size(); ++s)
	{
		const uint8_t special = d.segments[s].special;
		if (special == SEGMENT_IS_CONTROLCEN)
			dress(s, one ? VN1_TEX_REACTOR : TEX_REACTOR);
		else if (special == SEGMENT_IS_ROBOTMAKER)
			dress(s, one ? VN1_TEX_MAKER : TEX_MAKER);
		else if (special == SEGMENT_IS_FUELCEN)
			dress(s, one ? VN1_TEX_FUEL : TEX_FUEL);
	}
	for (const uint16_t s : exit_way)
		dress(s, one ? VN1_TEX_EXIT : TEX_EXIT);
}

// Fit the game-2 samples to game 1: no force fields (a closed wall
// instead), no light deltas, game-1 trigger records; game 1's table holds
// the monitor as texture 4 and the door's first frame as texture 5, the
// other way round from game 2's, on a side or in its overlay.
void to_game(level_desc &d, game g)
{
	if (g != game::vk1)
		return;
	make_vn1(d);
	const auto swap = [](int16_t &tmap)
	{
		const int16_t texture = tmap & 0x3fff;
		if (texture == TEX_DOOR || texture == TEX_DOOR + 1)
			tmap = static_cast<int16_t>((tmap & ~0x3fff) | (2 * TEX_DOOR + 1 - texture));
	};
	for (auto &seg : d.segments)
		for (auto &side : seg.sides)
		{
			swap(side.tmap_num);
			swap(side.tmap_num2);
		}
}

// Game 1's first sample level: the starts of co-operative players 2 to
// 4, where the other games' second to fourth starts are, after every other
// object so that the level's own objects keep their numbers.
void add_vk1_coop_starts(level_desc &d, const cube_mine &m)
{
	for (uint8_t i = 1; i < 4; ++i)
		d.objects.push_back(player_start(m, static_cast<uint16_t>(i / 2), i, OBJ_COOP));
}

} // namespace

level_desc sample_level(int n, game g, bool with_boss)
{
	level_desc d;
	// Model files of the sample objects; model numbers of objects index
	// this list.
	d.pof_names = {"ship.pof", "robot1.pof", "robot2.pof", "reactor.pof"};
	cube_mine m;
	// The cubes on the way out of the mine.
	std::vector<uint16_t> exit_way;
	if (n == 1)
	{
		d.name = "Sample Corridor";
		// The corridor along z, cubes 0 to 7.
		for (int z = 0; z < 8; ++z)
			m.add(0, 0, z);
		// Side rooms: two cubes to the left of cube 2 (behind a blue-key
		// door), two to the right of cube 4 (behind a plain door), one
		// above cube 5 (behind a blastable wall), one right of cube 6
		// (behind an illusion wall).
		const uint16_t left1 = m.add(-1, 0, 2);
		m.add(-2, 0, 2);
		const uint16_t right1 = m.add(1, 0, 4);
		const uint16_t right2 = m.add(2, 0, 4);
		const uint16_t above = m.add(0, 1, 5);
		const uint16_t hidden = m.add(1, 0, 6);
		// The reactor room: three cubes across the corridor's end, behind
		// the blue-key door.
		const uint16_t reactor = m.add(0, 0, 8);
		m.add(-1, 0, 8);
		m.add(1, 0, 8);
		// The exit tunnel behind a force field, ending at the outside.
		const uint16_t tunnel0 = m.add(0, 0, 9);
		m.add(0, 0, 10);
		const uint16_t tunnel2 = m.add(0, 0, 11);
		// A side passage of four cubes right of cube 0, behind a blastable
		// wall, to the fleeing robot's room; a door in the room's side
		// leads on to five more cubes, the way it flees.
		for (int x = 1; x <= 4; ++x)
			m.add(x, 0, 0);
		const uint16_t flee_room = m.add(5, 0, 0);
		for (int z = 1; z <= 5; ++z)
			m.add(5, 0, z);
		// The key passage: on from the lava room, a bend of three cubes
		// with the blue key at its end, past robots.
		const uint16_t key_bend = m.add(3, 0, 4);
		const uint16_t key_way = m.add(3, 0, 3);
		const uint16_t key_room = m.add(3, 0, 2);
		m.into(d);
		exit_way = {tunnel0, static_cast<uint16_t>(tunnel0 + 1), tunnel2};
		d.segments[tunnel2].children[4] = lvl_exit_child;
		// Lava on the floor of the far right room.
		d.segments[right2].sides[3].tmap_num = TEX_LAVA;
		// A sign overlay on the corridor's start.
		d.segments[0].sides[5].tmap_num2 = TEX_SIGN;
		// Walls: 0/1 the blue-key door at the corridor's end, 2/3 plain
		// door, 4/5 blastable, 6/7 illusion, 8/9 the force field (a locked
		// door that only the reactor's destruction opens), 10 the exit; in
		// game 2 11/12 a cloaking wall into the reactor room's left cube.
		add_wall_pair(d, 7, 4, WALL_DOOR, 0, KEY_BLUE, 0, TEX_DOOR);
		add_wall_pair(d, 4, 2, WALL_DOOR, WALL_DOOR_AUTO, KEY_NONE, 0, TEX_DOOR);
		add_wall_pair(d, 5, 1, WALL_BLASTABLE, 0, KEY_NONE, 1, TEX_DOOR, 100 << 16);
		add_wall_pair(d, 6, 2, WALL_ILLUSION, 0, KEY_NONE, -1, 0);
		add_wall_pair(d, reactor, 4, WALL_DOOR, WALL_DOOR_LOCKED, KEY_NONE, 0, 0);
		d.segments[reactor].sides[4].tmap_num = d.segments[tunnel0].sides[5].tmap_num = TEX_FORCEFIELD;
		{
			// The exit trigger, crossed into the tunnel's second cube: the
			// ship then flies itself out.
			lvl_wall exit;
			exit.segnum = tunnel0;
			exit.sidenum = 4;
			exit.type = WALL_OPEN;
			exit.trigger = 0;
			d.segments[tunnel0].sides[4].wall = static_cast<uint8_t>(d.walls.size());
			d.walls.push_back(exit);
			lvl_trigger t = trigger_of(3, 8); // the exit
			d.triggers.push_back(t);
		}
		// The reactor's destruction drops the force field.
		d.reactor_num_links = 2;
		d.reactor_seg[0] = reactor;
		d.reactor_side[0] = 4;
		d.reactor_seg[1] = tunnel0;
		d.reactor_side[1] = 5;
		d.segments[reactor].special = SEGMENT_IS_CONTROLCEN;
		// An energy centre in the first left room, and a robot maker in
		// the far left room.
		d.segments[left1].special = SEGMENT_IS_FUELCEN;
		const uint16_t maker = static_cast<uint16_t>(left1 + 1);
		d.segments[maker].special = SEGMENT_IS_ROBOTMAKER;
		d.segments[maker].matcen_num = 0;
		lvl_matcen mc;
		mc.robot_flags[0] = 3;
		mc.segnum = maker;
		d.matcens.push_back(mc);
		// Objects: four player starts, two robots, a hostage, the
		// reactor, powerups (the blue key among them).
		for (uint8_t i = 0; i < 4; ++i)
			d.objects.push_back(player_start(m, static_cast<uint16_t>(i / 2), i));
		{
			// The robot in the far right room carries two concussion
			// missiles, dropped when it is destroyed.
			lvl_object r = robot(m, right2, 0);
			r.contains_type = OBJ_POWERUP;
			r.contains_id = 10;
			r.contains_count = 2;
			d.objects.push_back(r);
		}
		{
			// The robot at the corridor's end faces the way in and keeps
			// its post (station behaviour): it chases the ship once it has
			// fired at it. Game 1's tables fill only the first robot type.
			lvl_object r = robot(m, 7, g == game::vk1 ? 0 : 1);
			r.orient = {-0x10000, 0, 0, 0, 0x10000, 0, 0, 0, -0x10000};
			r.behavior = 0x85;
			d.objects.push_back(r);
		}
		{
			lvl_object h = make_object(m, hidden, OBJ_HOSTAGE, 0);
			h.control_type = CT_POWERUP;
			h.render_type = RT_HOSTAGE;
			h.vclip_num = 2;
			d.objects.push_back(h);
		}
		{
			lvl_object r = make_object(m, reactor, OBJ_CNTRLCEN, 0);
			r.control_type = CT_CNTRLCEN;
			r.render_type = RT_POLYOBJ;
			r.model_num = 3;
			r.size = 0x80000;
			d.objects.push_back(r);
		}
		d.objects.push_back(powerup(m, key_room, 4)); // blue key
		d.objects.push_back(powerup(m, above, 1));  // energy
		d.objects.push_back(powerup(m, 3, 2));      // shield
		{
			// A piece of clutter spinning half a turn a second.
			lvl_object c = make_object(m, 2, OBJ_CLUTTER, 0);
			c.movement_type = MT_SPINNING;
			c.render_type = RT_POLYOBJ;
			c.model_num = 3;
			c.spin_rate = {0, 0x8000, 0};
			d.objects.push_back(c);
		}
		if (g == game::vk2)
		{
			// The thief waits in the corridor's cube 6.
			lvl_object thief = robot(m, 6, 3);
			thief.model_num = 1;
			d.objects.push_back(thief);
			// The guide robot (type 4) waits in the room behind the
			// illusion wall, free to come out.
			lvl_object r = robot(m, hidden, 4);
			r.model_num = 2;
			d.objects.push_back(r);
		}
		// A switchable light: the metal ceiling of cube 3, whose deltas
		// light the ceilings of cubes 2 to 4.
		d.dl_indices.push_back({3, 1, 3, 0});
		for (uint16_t s : {2, 3, 4})
			d.delta_lights.push_back({s, 1, {8, 8, 8, 8}});
		// A light trigger on the plain door would switch it; game 2 only.
		if (g == game::vk2)
		{
			lvl_trigger t = trigger_of(12, 0); // light off
			link(t, 3, 1);
			d.walls[2].trigger = 1;
			d.triggers.push_back(t);
			add_wall_pair(d, reactor, 0, WALL_CLOSED, 0, KEY_NONE, -1, 0);
		}
		// The ceiling light of cube 3 is a light fixture overlay, which the
		// light trigger switches.
		d.segments[3].sides[1].tmap_num2 = TEX_METAL;
		// Opening the blue door (from the corridor) starts the robot maker,
		// whose robots come to the fight at the reactor.
		{
			lvl_trigger t = trigger_of(2, 64); // robot maker
			link(t, maker, 0);
			d.walls[0].trigger = static_cast<uint8_t>(d.triggers.size());
			d.triggers.push_back(t);
		}
		{
			// The fleeing robot (behaviour AIB_RUN_FROM) waits out of sight
			// of the corridor, far enough from it not to notice the ship
			// there; the blastable wall keeps it from planning that way. Seen
			// or hit, it flees, opening the door of its room.
			add_wall_pair(d, 0, 2, WALL_BLASTABLE, 0, KEY_NONE, 0, TEX_DOOR, 100 << 16);
			add_wall_pair(d, flee_room, 4, WALL_DOOR, WALL_DOOR_AUTO, KEY_NONE, 0, TEX_DOOR);
			lvl_object r = robot(m, flee_room, g == game::vk1 ? 1 : 5);
			r.model_num = 1;
			r.behavior = 0x83;
			d.objects.push_back(r);
		}
		// A plain door into the left rooms, the energy centre's.
		add_wall_pair(d, 2, 0, WALL_DOOR, WALL_DOOR_AUTO, KEY_NONE, 0, TEX_DOOR);
		// The robots of the key passage: one at its bend, one on the way
		// to the key, facing the way in.
		{
			lvl_object r = robot(m, key_bend, 0);
			r.orient = {0, 0, 0x10000, 0, 0x10000, 0, -0x10000, 0, 0};
			d.objects.push_back(r);
			r = robot(m, key_way, g == game::vk1 ? 0 : 1);
			r.orient = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
			d.objects.push_back(r);
		}
		// A shield and an energy powerup on the way back from the key.
		d.objects.push_back(powerup(m, key_way, 2));
		d.objects.push_back(powerup(m, right1, 1));
		// Game 2: the starts of co-operative players 2 to 4, where the
		// other games' second to fourth starts are; last, so that the
		// numbers of the objects before them stay as they were.
		if (g == game::vk2)
			for (uint8_t i = 1; i < 4; ++i)
				d.objects.push_back(player_start(m, static_cast<uint16_t>(i / 2), i, OBJ_COOP));
		else
			add_vk1_coop_starts(d, m);
	}
	else if (n == 4)
	{
		d.name = "Sample Secret";
		for (int x = 0; x < 3; ++x)
			m.add(x, 0, 0);
		// Straight ahead of the start, the exit back to the base level.
		m.add(0, 0, 1);
		// Beyond the right end, a hall of two cubes turning back along
		// the start's way, and a store of powerups behind a door, guarded.
		m.add(3, 0, 0);
		const uint16_t hall = m.add(4, 0, 0);
		const uint16_t hall2 = m.add(4, 0, 1);
		const uint16_t store = m.add(4, 0, 2);
		m.into(d);
		exit_way = {3};
		add_trigger_wall(d, 0, 4, trigger_of(3, 8));
		add_wall_pair(d, hall2, 4, WALL_DOOR, WALL_DOOR_AUTO, KEY_NONE, 0, TEX_DOOR);
		d.objects.push_back(player_start(m, 0, 0));
		d.objects.push_back(powerup(m, 2, 2));
		d.objects.push_back(robot(m, hall, 0));
		d.objects.push_back(robot(m, hall2, 0));
		d.objects.push_back(powerup(m, store, 1));
		d.objects.push_back(powerup(m, store, 2));
		d.objects.push_back(powerup(m, store, 10));
	}
	else
	{
		d.name = n == 2 ? "Sample Bend" : "Sample Shaft";
		// An L of six cubes with the reactor at its end and an exit.
		for (int z = 0; z < 4; ++z)
			m.add(0, 0, z);
		m.add(1, 0, 3);
		const uint16_t reactor = m.add(2, 0, 3);
		// Beyond the reactor the exit; straight ahead of the start the
		// secret exit (level 2) or a second exit.
		const uint16_t outside = m.add(3, 0, 3);
		const uint16_t ahead = m.add(0, 0, 4);
		// Beyond the cube ahead, behind a door, a room of two cubes in line
		// with the start: the last level's boss waits there (level 2 keeps
		// the room empty).
		const uint16_t boss_room = m.add(0, 0, 5);
		m.add(0, 0, 6);
		// Left of the start's way two side passages of two cubes: the
		// first open, the second behind a door off the cube before the
		// secret exit. Level 2 keeps its gold key in the first and its
		// red key in the second, behind the gold-key door; the red-key
		// door stands between the bend and the reactor.
		const uint16_t side1 = m.add(-1, 0, 1);
		const uint16_t side1_end = m.add(-2, 0, 1);
		const uint16_t side2 = m.add(-1, 0, 3);
		const uint16_t side2_end = m.add(-2, 0, 3);
		m.into(d);
		d.segments[outside].children[2] = lvl_exit_child;
		exit_way = {outside};
		add_trigger_wall(d, reactor, 2, trigger_of(3, 8));
		add_trigger_wall(d, 3, 4, n == 2 ? trigger_of(4, 256) : trigger_of(3, 8));
		add_wall_pair(d, ahead, 4, WALL_DOOR, 0, KEY_NONE, 0, TEX_DOOR);
		add_wall_pair(d, 3, 0, WALL_DOOR, WALL_DOOR_AUTO, n == 2 ? KEY_GOLD : KEY_NONE, 0, TEX_DOOR);
		if (n == 2)
			add_wall_pair(d, 4, 2, WALL_DOOR, 0, KEY_RED, 0, TEX_DOOR);
		d.segments[reactor].special = SEGMENT_IS_CONTROLCEN;
		d.objects.push_back(player_start(m, 0, 0));
		d.objects.push_back(player_start(m, 1, 1));
		// The robot waits in the bend, out of the straight way.
		d.objects.push_back(robot(m, 4, 0));
		// The last level's boss waits at the far end of its room: type 2,
		// in game 1 listed after the reactor.
		const bool has_boss = n == 3 && with_boss;
		const auto add_boss = [&]
		{
			lvl_object boss = robot(m, static_cast<uint16_t>(boss_room + 1), 2);
			boss.model_num = 2;
			boss.orient = {-0x10000, 0, 0, 0, 0x10000, 0, 0, 0, -0x10000};
			d.objects.push_back(boss);
		};
		if (has_boss && g == game::vk2)
			add_boss();
		lvl_object r = make_object(m, reactor, OBJ_CNTRLCEN, 0);
		r.control_type = CT_CNTRLCEN;
		r.render_type = RT_POLYOBJ;
		r.model_num = 3;
		d.objects.push_back(r);
		if (has_boss && g == game::vk1)
			add_boss();
		// The side passages' robots, each facing the way in, and what they
		// guard.
		for (const uint16_t s : {side1, side2_end})
		{
			lvl_object guard = robot(m, s, 0);
			guard.orient = {0, 0, -0x10000, 0, 0x10000, 0, 0x10000, 0, 0};
			d.objects.push_back(guard);
		}
		d.objects.push_back(powerup(m, side1_end, n == 2 ? 6 : 2)); // gold key
		d.objects.push_back(powerup(m, side2_end, n == 2 ? 5 : 1)); // red key
		d.objects.push_back(powerup(m, side2, 10));
		// Game 2: the start of the second co-operative player, where the
		// other games' second start is; last, as on the first level.
		if (g == game::vk2)
			d.objects.push_back(player_start(m, 1, 1, OBJ_COOP));
	}
	// Both games' tables hold the stations' and exit's sides and the
	// powerups' and the hostage's own pictures, under the same clip
	// numbers.
	dress_sides(d, exit_way, g);
	for (auto &o : d.objects)
		if (o.type == OBJ_POWERUP)
			o.vclip_num = sample_powerup_clip(o.id);
		else if (o.type == OBJ_HOSTAGE)
			o.vclip_num = sample_hostage_clip;
	to_game(d, g);
	return d;
}

level_desc grid_level(unsigned n)
{
	level_desc d;
	d.name = "Grid";
	cube_mine m;
	// A solid block 30 cubes wide and 30 high, as deep as n needs.
	constexpr unsigned side = 30;
	for (unsigned i = 0; i < n; ++i)
		m.add(static_cast<int>(i % side), static_cast<int>(i / side % side), static_cast<int>(i / (side * side)));
	m.into(d);
	// The ship's model is named, so that the loader accepts its number.
	d.pof_names = {"ship.pof"};
	d.objects.push_back(player_start(m, 0, 0));
	return d;
}

level_desc busy_room_level()
{
	level_desc d;
	d.name = "Busy Room";
	d.pof_names = {"ship.pof", "robot1.pof", "robot2.pof", "reactor.pof"};
	cube_mine m;
	// One open room 7 cubes wide, 5 high and 14 deep.
	constexpr int wide = 7, high = 5, deep = 14;
	for (int z = 0; z < deep; ++z)
		for (int y = 0; y < high; ++y)
			for (int x = 0; x < wide; ++x)
				m.add(x, y, z);
	m.into(d);
	d.objects.push_back(player_start(m, m.at(wide / 2, high / 2, 0), 0));
	d.objects.back().pos = d.objects.back().last_pos = m.centre(m.at(wide / 2, high / 2, 0));
	// 120 robots and 80 powerups spread over the far half, one a cube: of
	// each five, three robots (both types in turn) and two powerups.
	constexpr int first_z = 6, cells = wide * high * (deep - first_z), count = 200;
	for (int k = 0; k < count; ++k)
	{
		const int c = k * cells / count;
		const uint16_t seg = m.at(c % wide, c / wide % high, first_z + c / (wide * high));
		if (k % 5 < 3)
			d.objects.push_back(robot(m, seg, static_cast<uint8_t>(k / 5 % 2)));
		else
			d.objects.push_back(powerup(m, seg, static_cast<uint8_t>(k % 5 == 3 ? 1 : 2)));
	}
	return d;
}

level_desc open_block_level(int wide, int high, int deep)
{
	level_desc d;
	d.name = "Open Block";
	d.pof_names = {"ship.pof"};
	cube_mine m;
	for (int z = 0; z < deep; ++z)
		for (int y = 0; y < high; ++y)
			for (int x = 0; x < wide; ++x)
				m.add(x, y, z);
	m.into(d);
	d.objects.push_back(player_start(m, 0, 0));
	return d;
}

level_desc team_level(game g)
{
	level_desc d;
	d.name = "Sample Teams";
	d.pof_names = {"ship.pof"};
	cube_mine m;
	// The hall's left half (segments 0 to 9) and its right half (10 to
	// 19), from the blue end to the red end.
	constexpr int length = 10;
	for (int x = 0; x < 2; ++x)
		for (int z = 0; z < length; ++z)
			m.add(x, 0, z);
	m.into(d);
	const uint16_t blue_goal = m.at(0, 0, 0), red_goal = m.at(0, 0, length - 1);
	// The starts, one a cube between the goals, at the cube's centre: a
	// ship flying straight from any of them crosses the others' cubes
	// only, never their ships, once they move aside.
	for (int z = 1; z < length - 1; ++z)
	{
		const uint16_t s = m.at(0, 0, z);
		lvl_object o = player_start(m, s, static_cast<uint8_t>(z - 1));
		o.pos = o.last_pos = m.centre(s);
		d.objects.push_back(o);
	}
	if (g == game::vk2)
	{
		for (int x = 0; x < 2; ++x)
		{
			d.segments[m.at(x, 0, 0)].special = SEGMENT_IS_GOAL_BLUE;
			d.segments[m.at(x, 0, length - 1)].special = SEGMENT_IS_GOAL_RED;
		}
		d.objects.push_back(powerup(m, blue_goal, POW_FLAG_BLUE));
		d.objects.push_back(powerup(m, red_goal, POW_FLAG_RED));
	}
	// A shield boost and an energy powerup at each end of the right half.
	d.objects.push_back(powerup(m, m.at(1, 0, 0), 2));
	d.objects.push_back(powerup(m, m.at(1, 0, length - 1), 1));
	for (auto &o : d.objects)
		if (o.type == OBJ_POWERUP)
			o.vclip_num = sample_powerup_clip(o.id);
	to_game(d, g);
	return d;
}

std::vector<hog_entry> sample_level_files(game g)
{
	const char *const ext = g == game::vk2 ? ".rl2" : ".rdl";
	std::vector<hog_entry> e;
	for (int i = 1; i <= 3; ++i)
		e.push_back({"level0" + std::to_string(i) + ext, level_file(sample_level(i, g), g)});
	e.push_back({std::string(g == game::vk2 ? "secret01" : "levels1") + ext, level_file(sample_level(4, g), g)});
	return e;
}

std::vector<hog_entry> sample_addon_level_files(game g)
{
	const char *const ext = g == game::vk2 ? ".rl2" : ".rdl";
	return {
	    {std::string("shaft01") + ext, level_file(sample_level(3, g, false), g)},
	    {std::string("shaft02") + ext, level_file(sample_level(2, g), g)},
	    {std::string("shafts1") + ext, level_file(sample_level(4, g), g)},
	};
}

std::vector<hog_entry> sample_team_level_files(game g)
{
	return {{std::string("teams01") + (g == game::vk2 ? ".rl2" : ".rdl"), level_file(team_level(g), g)}};
}

} // namespace vkgen
