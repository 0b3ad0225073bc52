/*
 * Level texture paging: once a level has loaded, every bitmap it can show
 * is paged in at once (touched), so that no archive reading happens during
 * play.
 */
#pragma once

#include "vkconfig.h"

namespace vks
{

struct vclip;
struct weapon_info;

// Touch everything a level can show.
void paging_touch_all();
// Page in every frame of a clip (at most VCLIP_MAX_FRAMES frames).
void paging_touch_vclip(const vclip &vc);
// The bitmaps and clips a weapon shows.
void paging_touch_weapon(const weapon_info &w);
// The object bitmaps of a model and the clips that animate them.
void paging_touch_model(int model_num);

} // namespace vks
