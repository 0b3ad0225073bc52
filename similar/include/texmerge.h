/*
 * The texture-merge cache.
 */
#pragma once

#include "vkconfig.h"

namespace vks {

// Set up the cache with at most n entries (200 at most); returns 1.
int texmerge_init(int n);
// Free the cache.
void texmerge_close();

} // namespace vks
