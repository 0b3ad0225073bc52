/*
 * The level file's mine block.
 *
 * The game-1 texture-number conversion of game 2 is in
 * game2/main/gamemine-vn1.cpp.
 */
#include "gamemine.h"

#include "errors.h"
#include "fuelcen.h"
#include "gamesave.h"
#include "gameseg.h"
#include "levelbytes.h"
#include "object.h"
#include "wall.h"
#if VK_GAME == 1
#include "vn1level.h"
#endif // VK_GAME == 1

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace vks
{

// Reads a level's vertices and segments from a byte stream into the global mine arrays. The stream
// has no field markers, so each helper must consume exactly its share in stored order, and one
// misread byte shifts everything after it. Gamesave_current_version and New_file_format_load
// choose the layout and must be set before load_mine_data_compiled runs. A vertex or child number
// out of range ends the load with a level_error.
int New_file_format_load = 1;

namespace
{

std::string segment_text(unsigned s)
{
	return "segment " + std::to_string(s);
}

// The base and overlay textures of a side, as stored.
void read_side_textures(serial::byte_reader &b, side &sd)
{
	// In the new format the top bit says whether an overlay follows: 0x8005 is texture 5 plus two
	// more bytes, 0x0005 is texture 5 alone. The old format stores both numbers every time.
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
	// The rotation bits share the number with the overlay texture, so they are masked off for the
	// conversion and put back after it. Zero means no overlay and stays zero.
	if (tmap2)
		tmap2 = static_cast<int16_t>((tmap2 & TMAP_NUM2_ROTATION_MASK) | convert_tmap(tmap2 & TMAP_NUM2_TEXTURE_MASK));
#endif // VK_GAME == 2
	sd.tmap_num = tmap;
	sd.tmap_num2 = tmap2;
	for (auto &c : sd.uvls)
	{
		// The stored 16-bit values are scaled up to fix: 2048 * 32 and, for light, 32768 * 2 both
		// give 65536, which is 1.0.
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
		// The limit is the whole level's segment count, as a child may be a segment that has not
		// been read yet.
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
	// The count stays 0 until every record is read, so an error midway leaves no half-read segment
	// counted.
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
		// The low six bits mark stored children and 0x40 marks the special fields. The old format
		// has no mask byte and stores them all.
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
			// Only a side without a child, or with a wall, has textures stored. This needs the
			// children and all wall numbers read first.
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
	mine_changed();
	validate_segment_all();
	for (unsigned s = 0; s < nsegs; ++s)
	{
		segment &seg = Segments.data()[s];
#if VK_GAME == 2
		// These records follow the last segment's geometry in the stream, hence the second loop.
		// They also set special, which fuelcen_activate is given next.
		if (version > 5)
			segment2_read(seg, b);
#endif // VK_GAME == 2
		fuelcen_activate(seg, static_cast<segnum_t>(s), seg.special);
	}
	reset_objects(1);
	return 0;
}

} // namespace vks
