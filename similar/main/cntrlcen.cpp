/*
 * The reactor.
 */
#include "cntrlcen.h"

#include "physfs-serial.h"

namespace vks {

std::array<reactor, MAX_REACTORS> Reactors;
unsigned Num_reactors;
int Control_center_destroyed;

namespace {

vms_vector read_vector(serial::byte_reader &f)
{
	vms_vector v;
	v.x = f.le_fix();
	v.y = f.le_fix();
	v.z = f.le_fix();
	return v;
}

} // namespace

void reactor_read_n(serial::byte_reader &f, partial_range_t<reactor *> r)
{
	for (reactor &i : r)
	{
		i.model_num = f.le_s32();
		i.n_guns = f.le_s32();
		for (auto &p : i.gun_points)
			p = read_vector(f);
		for (auto &d : i.gun_dirs)
			d = read_vector(f);
	}
}

void reactor_read_n(PHYSFS_File *fp, partial_range_t<reactor *> r)
{
	PHYSFSX_read_through(fp, REACTOR_RECORD_SIZE * r.size(), [r](serial::byte_reader &f)
	                     { reactor_read_n(f, r); });
}

} // namespace vks

#include "levelbytes.h"

namespace vks {

control_center_triggers ControlCenterTriggers;

void control_center_triggers_read(serial::byte_reader &b, control_center_triggers &t)
{
	t.num_links = b.le_s16();
	for (auto &s : t.seg)
		s = b.le_u16();
	for (auto &s : t.side)
		s = b.le_s16();
}

} // namespace vks
