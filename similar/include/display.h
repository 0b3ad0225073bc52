/*
 * The display calls that depend on the game: start-up of the graphics, mode
 * setting (window caption, icon, fonts and the configured aspect ratio are
 * the game's) and screenshots (HUD messages and texts are the game's). The
 * calls every game shares (gr_flip, gr_toggle_fullscreen, gr_close,
 * gr_list_modes) are in gr.h.
 */
#pragma once

#include "gr.h"
#include "vkconfig.h"

namespace vks
{

// 0 on success, -1 when the graphics are already installed.
int gr_init();
// Make the display mode.width x mode.height, creating the window and the GL
// context on the first call. Returns 0. When the renderer cannot make a
// surface and context to draw on, the program ends through UserError
// (exit status 1, exit handlers run).
int gr_set_mode(screen_mode mode);
// Set the SDL GL attributes (desktop), drop all GL textures and rebuild the
// colour fonts.
void gr_set_attributes();
// Write the next "screenshots/scrnNNNN.tga"; automap_flag non-zero keeps the
// HUD quiet.
void save_screen_shot(int automap_flag);
// The next screenshot tries "scrn0000.tga" first again, as at the start of
// the run.
void save_screen_shot_restart_numbers();

// Preload the textures the level can show (once per level, after it is
// loaded and paged): every frame of the animated wall textures on the
// mine's sides, the base weapons and the flare, the ship, the objects.
void ogl_cache_level_textures();
struct vclip;
// Upload every frame of a clip, the textures of a model, and what a weapon
// type shows (its clips, its models).
void ogl_cache_vclip_textures(const vclip &vc);
void ogl_cache_polymodel_textures(int model_num);
void ogl_cache_weapon_textures(int weapon_type);

} // namespace vks
