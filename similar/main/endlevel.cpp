/*
 * The end-of-level sequence.
 *
 * Not built yet: there is no end-of-level data to set up or free.
 */
#include "endlevel.h"

namespace vks {

int Endlevel_sequence;

void start_endlevel_sequence()
{
	// The flight out of the mine and the level's end come with the
	// end-of-level sequence and level sequencing.
}

void init_endlevel()
{
}

void free_endlevel_data()
{
}

void render_endlevel_frame(fix)
{
	// The flight view comes with the end-of-level sequence.
}

void do_endlevel_frame()
{
	// The flight out comes with the end-of-level sequence.
}

} // namespace vks
