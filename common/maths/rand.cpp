/*
 * The engine's pseudo-random generator: a linear congruential generator
 * shared by the simulation, the AI and the effects. Demos and network games
 * reseed it with d_srand where both sides must draw the same sequence.
 */
#include "maths.h"

namespace vkc {

uint32_t d_rand_seed = 0;

int d_rand()
{
	d_rand_seed = d_rand_seed * 1103515245u + 12345u;
	return static_cast<int>((d_rand_seed >> 16) & 0x7fff);
}

void d_srand(unsigned seed)
{
	d_rand_seed = seed;
}

} // namespace vkc
