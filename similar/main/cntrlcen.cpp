/*
 * The reactor.
 */
#include "cntrlcen.h"

#include "physfsx.h"

namespace vks {

std::array<reactor, MAX_REACTORS> Reactors;
unsigned Num_reactors;
int Control_center_destroyed;

namespace {

vms_vector read_vector(PHYSFS_File *fp)
{
	vms_vector v;
	v.x = PHYSFSX_readFix("similar/main/cntrlcen", __LINE__, "reactor_read_n", fp);
	v.y = PHYSFSX_readFix("similar/main/cntrlcen", __LINE__, "reactor_read_n", fp);
	v.z = PHYSFSX_readFix("similar/main/cntrlcen", __LINE__, "reactor_read_n", fp);
	return v;
}

} // namespace

void reactor_read_n(PHYSFS_File *fp, partial_range_t<reactor *> r)
{
	for (reactor &i : r)
	{
		i.model_num = PHYSFSX_readInt("similar/main/cntrlcen", __LINE__, "reactor_read_n", fp);
		i.n_guns = PHYSFSX_readInt("similar/main/cntrlcen", __LINE__, "reactor_read_n", fp);
		for (auto &p : i.gun_points)
			p = read_vector(fp);
		for (auto &d : i.gun_dirs)
			d = read_vector(fp);
	}
}

} // namespace vks
