/*
 * The automap.
 */
#include "automap.h"

namespace vks
{

std::array<uint8_t, MAX_SEGMENTS> Automap_visited;
std::array<uint16_t, NUM_MARKERS> MarkerObject = []
{
	std::array<uint16_t, NUM_MARKERS> m;
	m.fill(0xffff);
	return m;
}();

} // namespace vks
