/*
 * The segment array.
 */
#include "segment.h"

namespace vks
{

segment_array Segments;

segment_array &get_array(const segment *)
{
	return Segments;
}

} // namespace vks
