/*
 * Movies and movie libraries.
 */
#pragma once

#include "vkconfig.h"

namespace vks {

// Open the movie libraries.
void init_movies();
// Open the mission's robot movie library (the mission path with ".mvl"),
// and close it again.
void init_extra_robot_movie(const char *movielib);
void close_extra_robot_movie();

// Results of PlayMovie.
constexpr int MOVIE_NOT_PLAYED = 0;
constexpr int MOVIE_PLAYED_FULL = 1;
constexpr int MOVIE_ABORTED = 2;

// Play a movie full screen (".mve" is added to a name without '.'), with
// the subtitles file when one is named. With must_have, a missing movie is
// reported. Returns one of the results above.
int PlayMovie(const char *subtitles, const char *filename, int must_have);

} // namespace vks
