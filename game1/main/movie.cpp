/*
 * Game 1 has no movies: nothing is mounted and every movie counts as not
 * played, so callers take their picture paths.
 */
#include "movie.h"

namespace vks
{

void init_movies()
{
}

void init_extra_robot_movie(const char *)
{
}

void close_extra_robot_movie()
{
}

int PlayMovie(const char *, const char *, int)
{
	return MOVIE_NOT_PLAYED;
}

} // namespace vks
