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

} // namespace vks
