/*
 * Movies and movie libraries. No movie is played yet.
 */
#include "movie.h"

namespace vks {

void init_movies()
{
}

} // namespace vks
