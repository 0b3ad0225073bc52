/*
 * The credits screen.
 */
#pragma once

#include "vkconfig.h"

namespace vks
{

// The game's credits (no name), or a given file in its scrambled form.
void credits_show(const char *credits_filename = nullptr);

} // namespace vks
