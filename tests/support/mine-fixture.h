// Mines for the tests: a generator level copied straight into the mine
// arrays (no level file involved), with its sides split and walls set.
#pragma once

#include "gameseg.h"
#include "gen-level.h"
#include "segment.h"
#include "wall.h"

namespace mine_fixture
{

using vkc::F1_0;

// A point given in whole units.
inline vkc::vms_vector at(double x, double y, double z)
{
	return {static_cast<vkc::fix>(x * F1_0), static_cast<vkc::fix>(y * F1_0), static_cast<vkc::fix>(z * F1_0)};
}

inline void install(const vkgen::level_desc &d)
{
	using namespace vks;
	Segments.set_count(0);
	for (auto &s : Segments)
		s = {};
	Num_vertices = static_cast<unsigned>(d.vertices.size());
	Highest_vertex_index = static_cast<int>(Num_vertices) - 1;
	for (unsigned i = 0; i < d.vertices.size(); ++i)
		Vertices[i] = {d.vertices[i].x, d.vertices[i].y, d.vertices[i].z};
	for (unsigned i = 0; i < d.segments.size(); ++i)
	{
		const auto &g = d.segments[i];
		segment &s = Segments.data()[i];
		s.objects = 0xffff;
		s.special = g.special;
		s.matcen_num = g.matcen_num;
		s.static_light = g.static_light;
		for (unsigned k = 0; k < 8; ++k)
			s.verts[k] = g.verts[k];
		for (unsigned sn = 0; sn < 6; ++sn)
		{
			s.children[sn] = g.children[sn];
			side &sd = s.sides[sn];
			sd.wall_num = g.sides[sn].wall == 0xff ? wall_none : g.sides[sn].wall;
			sd.tmap_num = g.sides[sn].tmap_num;
			sd.tmap_num2 = g.sides[sn].tmap_num2;
			for (unsigned c = 0; c < 4; ++c)
				sd.uvls[c] = {g.sides[sn].uvls[c].u, g.sides[sn].uvls[c].v, g.sides[sn].uvls[c].l};
		}
	}
	Segments.set_count(static_cast<uint32_t>(d.segments.size()));
	mine_changed();
	Walls.set_count(static_cast<uint32_t>(d.walls.size()));
	for (unsigned i = 0; i < d.walls.size(); ++i)
	{
		const auto &g = d.walls[i];
		wall &w = Walls.data()[i];
		w = {};
		w.segnum = g.segnum;
		w.sidenum = g.sidenum;
		w.type = g.type;
		w.flags = g.flags;
		w.keys = g.keys;
		w.clip_num = g.clip_num;
		w.trigger = g.trigger;
		w.linked_wall = g.linked_wall;
	}
	validate_segment_all();
}

// A row of n cubes of 20.0 along z: segment k spans z 20k to 20(k+1),
// x and y 0 to 20.
inline vkgen::level_desc cube_row(int n)
{
	vkgen::cube_mine m;
	for (int z = 0; z < n; ++z)
		m.add(0, 0, z);
	vkgen::level_desc d;
	m.into(d);
	return d;
}

} // namespace mine_fixture
