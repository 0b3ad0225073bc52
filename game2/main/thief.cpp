/*
 * The thief robot and snipers.
 */
#include "thief.h"

namespace vks
{

int Stolen_item_index;

void do_thief_frame(vmobjptridx_t, fix, int, const vms_vector &)
{
	// The thief's stealing and fleeing come with the thief.
}

void do_snipe_frame(vmobjptridx_t, fix, int, const vms_vector &)
{
	// Snipers' attacks and retreats come with the snipers.
}

void recreate_thief(uint8_t)
{
}

} // namespace vks
