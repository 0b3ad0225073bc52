/*
 * The vector-intersection search.
 */
#include "fvi.h"

#include "gameseg.h"

namespace vks
{

int find_vector_intersection(const fvi_query &fq, fvi_info &hit_data)
{
	hit_data.hit_type = FVI_HIT_NONE;
	hit_data.hit_pnt = *fq.p1;
	hit_data.hit_seg = fq.startseg < Segments.get_count() ? find_point_seg(*fq.p1, fq.startseg) : segment_none;
	hit_data.hit_side = 0;
	hit_data.hit_side_seg = segment_none;
	hit_data.hit_object = object_none;
	hit_data.hit_wallnorm = {};
	hit_data.seglist.clear();
	return hit_data.hit_type;
}

bool object_intersects_wall(const object &)
{
	return false;
}

bool object_intersects_wall_d(const object &, object_intersects_wall_result_t &)
{
	return false;
}

fvi_hitpoint find_hitpoint_uv(const vms_vector &, const segment &, unsigned, unsigned)
{
	return {0, 0};
}

const collision_result_table CollisionResult{};

} // namespace vks
