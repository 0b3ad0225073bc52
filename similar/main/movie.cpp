/*
 * Movies and movie libraries. No movie is played yet.
 */
#include "movie.h"

namespace vks {

void init_movies()
{
}

// No movie library is opened yet.
void init_extra_robot_movie(const char *movielib)
{
	(void)movielib;
}

void close_extra_robot_movie()
{
}

} // namespace vks
