/*
 * The end-of-level sequence.
 *
 * Not built yet: there is no end-of-level data to set up or free.
 */
#include "endlevel.h"

namespace vks {

void init_endlevel()
{
}

void free_endlevel_data()
{
}

} // namespace vks
