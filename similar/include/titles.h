/*
 * Title screens and the exit picture.
 */
#pragma once

#include "vkconfig.h"

namespace vks {

// The start-up title sequence (nothing with -notitles).
void show_titles();
// The exit picture (nothing with -notitles).
void show_order_form();

} // namespace vks
