/*
 * The credits screen. Not written yet: nothing is shown.
 */
#include "credits.h"

namespace vks
{

void credits_show(const char *)
{
}

} // namespace vks
