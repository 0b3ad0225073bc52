/*
 * The texture-merge cache: the merged picture of a side's base texture and
 * its overlay (rotated in steps of 90 degrees), built on demand and kept
 * for the most recently used combinations.
 */
#pragma once

#include "gr.h"
#include "vkconfig.h"

#include <cstddef>

namespace vks
{

// Capacity of the cache; texmerge_init sets how many entries are used.
constexpr std::size_t MAX_NUM_CACHE_BITMAPS = 200;

// Lookups answered from the cache and merges done.
extern unsigned cache_hits, cache_misses;

// Use min(n, 200) entries, all empty, their bitmaps freed; returns 1.
int texmerge_init(int n);
// Empty every entry, keeping the bitmaps.
void texmerge_flush();
// Free every entry's bitmap.
void texmerge_close();
// The merged bitmap of Textures[tmap_bottom] under Textures[tmap_top &
// 0x3fff], the overlay turned by (tmap_top >> 14) quarter turns. Valid until
// its entry is reused. Both must be square and of one size (else Error).
grs_bitmap *texmerge_get_cached_bitmap(unsigned tmap_bottom, unsigned tmap_top);

} // namespace vks
