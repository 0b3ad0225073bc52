/*
 * Movies and movie libraries.
 */
#pragma once

#include "vkconfig.h"

namespace vks {

// Open the movie libraries.
void init_movies();

} // namespace vks
