/*
 * Level texture paging: once a level has loaded, every bitmap it can show
 * is paged in at once (touched), so that no archive reading happens during
 * play.
 */
#pragma once

#include "vkconfig.h"

namespace vks
{

struct robot_info;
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
// The clips and textures of the first effect that animates wall texture
// tmap_num (what it shows when destroyed included).
void paging_touch_wall_effects(int tmap_num);
// A robot type's model, explosions and weapon; a boss that brings robots
// in, those robots too.
void paging_touch_robot(const robot_info &r);

} // namespace vks
