/*
 * The level file's mine block.
 *
 * Only the texture-number conversion of game-1 levels is here so far.
 */
#include "gamemine.h"

#include "errors.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vks
{

int New_file_format_load = 1;

#if VK_GAME == 2
int vn1_pig_present;

namespace
{

// The single entries of the game-1 texture translation. Where a game-1
// texture has no game-2 equivalent there are two answers: its own slot
// when the game-1 archive can supply the picture, else the nearest game-2
// texture. The rest of the rows come with the game-1 texture tables.
struct vn1_tmap_row
{
	int16_t vn1;
	int16_t with_pig;
	int16_t without_pig;
};

constexpr std::array<vn1_tmap_row, 13> vn1_tmap_rows{{
    {0, 137, 43},
    {1, 0, 0},
    {2, 137, 43},
    {3, 1, 1},
    {4, 137, 43},
    {5, 137, 43},
    {6, 270, 270},
    {8, 2, 2},
    {38, 163, 163},
    {88, 197, 197},
    {250, 340, 340},
    {251, 412, 412},
    {370, 195, 392},
}};

// Runs of game-1 textures that moved by a fixed amount.
struct vn1_tmap_range
{
	int16_t first, last;
	int16_t delta;
};

constexpr std::array<vn1_tmap_range, 13> vn1_tmap_ranges{{
    {29, 37, -16},
    {58, 87, -24},
    {89, 131, -25},
    {133, 140, -26},
    {176, 184, 33},
    {186, 192, 32},
    {203, 209, 25},
    {212, 219, 23},
    {231, 239, 18},
    {267, 281, 10},
    {287, 297, 13},
    {299, 314, 12},
    {316, 326, 11},
}};

// The game-1 textures without a game-2 equivalent, as inclusive runs.
constexpr std::array<std::array<int16_t, 2>, 46> vn1_unique_runs{{
    {0, 0},
    {2, 2},
    {4, 7},
    {9, 12},
    {17, 18},
    {20, 21},
    {25, 25},
    {28, 28},
    {38, 39},
    {41, 41},
    {44, 44},
    {49, 50},
    {55, 55},
    {57, 57},
    {88, 88},
    {132, 132},
    {141, 141},
    {147, 147},
    {154, 155},
    {158, 161},
    {167, 171},
    {174, 175},
    {185, 185},
    {193, 195},
    {198, 200},
    {202, 202},
    {210, 211},
    {220, 220},
    {226, 230},
    {240, 243},
    {246, 246},
    {250, 253},
    {257, 260},
    {263, 263},
    {266, 266},
    {283, 283},
    {298, 298},
    {315, 315},
    {317, 317},
    {319, 321},
    {330, 333},
    {349, 349},
    {351, 355},
    {357, 359},
    {362, 362},
    {370, 370},
}};

// Game-1 textures 371 to 583 move as whole blocks; files of the later
// format (not ".sdl") all move by the same amount.
int16_t convert_vn1_high(int n)
{
	if (New_file_format_load)
		return static_cast<int16_t>(n + 64);
	if (n <= 409)
		return static_cast<int16_t>(n + 68);
	if (n <= 416)
		return static_cast<int16_t>(n + 73);
	if (n <= 445)
		return static_cast<int16_t>(n + 91);
	if (n <= 452)
		return static_cast<int16_t>(n + 104);
	if (n <= 461)
		return static_cast<int16_t>(n + 111);
	if (n <= 485)
		return static_cast<int16_t>(n + 117);
	if (n <= 493)
		return static_cast<int16_t>(n + 141);
	return static_cast<int16_t>(n + 147);
}

} // namespace

int16_t convert_vn1_tmap_num(int16_t tmap)
{
	const int n = tmap;
	if (n >= 0 && n <= 370)
	{
		const auto row = std::find_if(vn1_tmap_rows.begin(), vn1_tmap_rows.end(), [n](const vn1_tmap_row &r)
		                              { return r.vn1 == n; });
		if (row != vn1_tmap_rows.end())
			return vn1_pig_present ? row->with_pig : row->without_pig;
		for (const auto &r : vn1_tmap_ranges)
			if (n >= r.first && n <= r.last)
				return static_cast<int16_t>(n + r.delta);
	}
	if (n >= 371 && n <= 583)
		return convert_vn1_high(n);
	// An overlay carries its rotation in the top two bits.
	const auto bits = static_cast<uint16_t>(tmap);
	if (bits & 0xc000)
		return static_cast<int16_t>((bits & 0xc000) | static_cast<uint16_t>(convert_vn1_tmap_num(static_cast<int16_t>(bits & 0x3fff))));
	Warning("can't convert unknown vornask 1 texture #%d.\n", bits & 0x3fff);
	return tmap;
}

bool vn1_tmap_num_unique(int16_t tmap)
{
	return std::any_of(vn1_unique_runs.begin(), vn1_unique_runs.end(), [tmap](const std::array<int16_t, 2> &r)
	                   { return tmap >= r[0] && tmap <= r[1]; });
}
#endif // VK_GAME == 2

} // namespace vks

#include "fuelcen.h"
#include "gamesave.h"
#include "gameseg.h"
#include "levelbytes.h"
#include "object.h"
#include "wall.h"
#if VK_GAME == 1
#include "vn1level.h"
#endif // VK_GAME == 1

#include <string>

namespace vks
{

namespace
{

std::string segment_text(unsigned s)
{
	return "segment " + std::to_string(s);
}

// The base and overlay textures of a side, as stored.
void read_side_textures(serial::byte_reader &b, side &sd)
{
	const uint16_t stored = b.le_u16();
	int16_t tmap, tmap2 = 0;
	if (New_file_format_load)
	{
		tmap = static_cast<int16_t>(stored & 0x7fff);
		if (stored & 0x8000)
			tmap2 = b.le_s16();
	}
	else
	{
		tmap = static_cast<int16_t>(stored);
		tmap2 = b.le_s16();
	}
#if VK_GAME == 2
	if (Gamesave_current_version <= 1)
	{
		tmap = convert_vn1_tmap_num(tmap);
		if (tmap2)
			tmap2 = convert_vn1_tmap_num(tmap2);
	}
#else
	tmap = static_cast<int16_t>(convert_tmap(tmap & 0x7fff));
	if (tmap2)
		tmap2 = static_cast<int16_t>((tmap2 & TMAP_NUM2_ROTATION_MASK) | convert_tmap(tmap2 & TMAP_NUM2_TEXTURE_MASK));
#endif // VK_GAME == 2
	sd.tmap_num = tmap;
	sd.tmap_num2 = tmap2;
	for (auto &c : sd.uvls)
	{
		c.u = b.le_s16() * 32;
		c.v = b.le_s16() * 32;
		c.l = b.le_u16() * 2;
	}
}

void read_special(serial::byte_reader &b, segment &seg, bool present)
{
	if (!present)
	{
		seg.special = SEGMENT_IS_NOTHING;
		seg.matcen_num = -1;
		seg.value = 0;
		return;
	}
	seg.special = b.u8();
	seg.matcen_num = b.s8();
	seg.value = static_cast<decltype(seg.value)>(b.le_s16());
}

void read_verts(serial::byte_reader &b, segment &seg, unsigned segnum)
{
	for (unsigned k = 0; k < MAX_VERTICES_PER_SEGMENT; ++k)
	{
		const int v = b.le_s16();
		if (v < 0 || static_cast<unsigned>(v) >= Num_vertices)
			throw level_error(segment_text(segnum) + " corner " + std::to_string(k) + " names vertex " + std::to_string(v) + ", not below the vertex count " + std::to_string(Num_vertices));
		seg.verts[k] = v;
	}
}

void read_children(serial::byte_reader &b, segment &seg, unsigned segnum, unsigned mask, unsigned num_segments)
{
	for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
	{
		if (!(mask & (1u << sn)))
		{
			seg.children[sn] = segment_none;
			continue;
		}
		const uint16_t c = b.le_u16();
		if (c != segment_none && c != segment_exit && c >= num_segments)
			throw level_error(segment_text(segnum) + " side " + std::to_string(sn) + " names child " + std::to_string(c) + ", which is no segment (count " + std::to_string(num_segments) + ")");
		seg.children[sn] = c;
	}
}

} // namespace

#if VK_GAME == 2
void segment2_read(segment &seg, serial::byte_reader &b)
{
	seg.special = b.u8();
	seg.matcen_num = b.s8();
	seg.value = b.s8();
	seg.s2_flags = b.u8();
	seg.static_light = b.le_fix();
}
#endif // VK_GAME == 2

int load_mine_data_compiled(serial::byte_reader &b)
{
	const int version = Gamesave_current_version;
	fuelcen_reset();
	b.skip(1); // compiled version
	int num_vertices, num_segments;
	if (New_file_format_load)
	{
		num_vertices = b.le_s16();
		num_segments = b.le_s16();
	}
	else
	{
		num_vertices = b.le_s32();
		num_segments = b.le_s32();
	}
	level_check_count("vertex", num_vertices, MAX_VERTICES);
	level_check_count("segment", num_segments, MAX_SEGMENTS);
	Num_vertices = static_cast<unsigned>(num_vertices);
	Segments.set_count(0);
	for (unsigned i = 0; i < Num_vertices; ++i)
	{
		vms_vector &v = Vertices[i];
		v.x = b.le_fix();
		v.y = b.le_fix();
		v.z = b.le_fix();
	}
	const unsigned nsegs = static_cast<unsigned>(num_segments);
	for (unsigned s = 0; s < nsegs; ++s)
	{
		segment &seg = Segments.data()[s];
		seg = {};
		const unsigned mask = New_file_format_load ? b.u8() : 0x7f;
		if (version == 5)
		{
			read_special(b, seg, mask & 0x40);
			read_verts(b, seg, s);
			read_children(b, seg, s, mask, nsegs);
		}
		else
		{
			read_children(b, seg, s, mask, nsegs);
			read_verts(b, seg, s);
			if (version <= 1)
				read_special(b, seg, mask & 0x40);
			else
				seg.matcen_num = -1;
		}
		seg.objects = object_none;
		if (version <= 5)
			seg.static_light = b.le_u16() * 16;
		const unsigned wall_mask = New_file_format_load ? b.u8() : 0x3f;
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		{
			side &sd = seg.sides[sn];
			sd.wall_num = wall_none;
			if (wall_mask & (1u << sn))
			{
				const uint8_t w = b.u8();
				if (w != 255)
					sd.wall_num = w;
			}
		}
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		{
			side &sd = seg.sides[sn];
			if (seg.children[sn] == segment_none || sd.wall_num != wall_none)
				read_side_textures(b, sd);
			else
			{
				sd.tmap_num = sd.tmap_num2 = 0;
				sd.uvls = {};
			}
		}
	}
	Highest_vertex_index = static_cast<int>(Num_vertices) - 1;
	Segments.set_count(nsegs);
	validate_segment_all();
	for (unsigned s = 0; s < nsegs; ++s)
	{
		segment &seg = Segments.data()[s];
#if VK_GAME == 2
		if (version > 5)
			segment2_read(seg, b);
#endif // VK_GAME == 2
		fuelcen_activate(seg, static_cast<segnum_t>(s), seg.special);
	}
	reset_objects(1);
	return 0;
}

} // namespace vks
