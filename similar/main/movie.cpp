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

// No movie is decoded yet: every movie counts as not played, so callers
// take their picture paths.
int PlayMovie(const char *subtitles, const char *filename, int must_have)
{
	(void)subtitles;
	(void)filename;
	(void)must_have;
	return MOVIE_NOT_PLAYED;
}

} // namespace vks
