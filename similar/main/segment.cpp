/*
 * The segment and vertex arrays and the side accessors.
 */
#include "segment.h"

#include <source_location>

namespace vks
{

// Holds the level's segments and vertices and answers how a side is built from them. A side is
// either one quad or two triangles, and its type decides the face count and the order in which its
// corners are listed. The list builders fetch the four corners through get_side_verts first, and
// an unknown type ends in an exception.
segment_array Segments;
std::array<vms_vector, MAX_VERTICES> Vertices;
unsigned Num_vertices;
int Highest_vertex_index = -1;

#if VK_GAME == 2
std::array<dl_index, MAX_DL_INDICES> Dl_indices;
unsigned Num_static_lights;
std::array<delta_light, MAX_DELTA_LIGHTS> Delta_lights;
unsigned Num_delta_lights;
#endif // VK_GAME == 2

segment_array &get_array(const segment *)
{
	return Segments;
}

segment &segment_at(segnum_t s)
{
	if (s >= MAX_SEGMENTS)
	{
		const auto loc = std::source_location::current();
		valptridx<segment>::index_range_exception::report(loc.file_name(), loc.line(), &Segments, s);
	}
	return Segments.data()[s];
}

// A side of unknown type throws; the segment is passed as null because only the side is known
// here.
unsigned get_num_faces(const side &s)
{
	switch (s.m_type)
	{
	case SIDE_IS_QUAD:
		return 1;
	case SIDE_IS_TRI_02:
	case SIDE_IS_TRI_13:
		return 2;
	}
	throw side::illegal_type(nullptr, &s);
}

void get_side_verts(side_vertnum_list_t &out, const segment &seg, unsigned sidenum)
{
	const auto &sv = Side_to_verts[sidenum];
	for (unsigned i = 0; i < 4; ++i)
		out[i] = seg.verts[sv[i]];
}

void create_vertex_list_from_invalid_side(const segment &seg, const side &s)
{
	throw side::illegal_type(&seg, &s);
}

unsigned create_abs_vertex_lists(vertex_array_list_t &out, const segment &seg, const side &s, unsigned sidenum)
{
	side_vertnum_list_t v;
	get_side_verts(v, seg, sidenum);
	const int a = v[0], b = v[1], c = v[2], d = v[3];
	switch (s.m_type)
	{
	case SIDE_IS_QUAD:
		// The list has six places; a quad fills four and the rest are zero.
		out = {a, b, c, d, 0, 0};
		return 1;
	case SIDE_IS_TRI_02:
		// Split between corners 0 and 2: vertices 10, 11, 12, 13 give 10, 11, 12 and 12, 13, 10.
		out = {a, b, c, c, d, a};
		return 2;
	case SIDE_IS_TRI_13:
		// Split between corners 1 and 3: the same vertices give 13, 10, 11 and 11, 12, 13.
		out = {d, a, b, b, c, d};
		return 2;
	}
	create_vertex_list_from_invalid_side(seg, s);
}

unsigned create_all_vertnum_lists(vertex_vertnum_array_list &out, const segment &seg, const side &s, unsigned sidenum)
{
	side_vertnum_list_t v;
	get_side_verts(v, seg, sidenum);
	const auto p = [&v](unsigned corner) {
		// Each vertex keeps its corner number, 0 to 3, beside it.
		return vertex_vertnum_pair{v[corner], static_cast<int>(corner)};
	};
	switch (s.m_type)
	{
	case SIDE_IS_QUAD:
		out = {p(0), p(1), p(2), p(3), vertex_vertnum_pair{0, 0}, vertex_vertnum_pair{0, 0}};
		return 1;
	case SIDE_IS_TRI_02:
		out = {p(0), p(1), p(2), p(2), p(3), p(0)};
		return 2;
	case SIDE_IS_TRI_13:
		out = {p(3), p(0), p(1), p(1), p(2), p(3)};
		return 2;
	}
	create_vertex_list_from_invalid_side(seg, s);
}

} // namespace vks
