/*
 * The game's fonts: each of the five in a low-resolution file made for
 * 320 x 200 and, optionally, a high-resolution file made for 640 x 480,
 * chosen by screen size, with the text scale factors for that size.
 */
#pragma once

#include "vkconfig.h"

#include "gr-font.h"

#include <array>

namespace vks
{

constexpr unsigned GAMEFONT_NAME_LENGTH = 16;
constexpr unsigned GAMEFONT_CONF_NAME_LENGTH = 64;
constexpr unsigned MAX_FONTLOADS = 10; // configurations per font

// The five fonts' file names, in the order of vkc::Gamefonts.
extern const std::array<std::array<char, GAMEFONT_NAME_LENGTH>, 5> Gamefont_filenames_l;
extern const std::array<std::array<char, GAMEFONT_NAME_LENGTH>, 5> Gamefont_filenames_h;

// One file of a font and the screen size it was made for.
struct a_gamefont_conf
{
	int x, y;
	std::array<char, GAMEFONT_CONF_NAME_LENGTH> name;
};

struct gamefont_conf
{
	int num; // configurations listed
	int cur; // configuration loaded; -1 = the fallback low-resolution file
	std::array<a_gamefont_conf, MAX_FONTLOADS> font;
};

extern std::array<gamefont_conf, 5> font_conf;

// Set by gamefont_init, cleared by gamefont_close.
extern int Gamefont_installed;

// Register the fonts' configurations and load the fonts for the screen
// canvas's size (once).
void gamefont_init();
// (Re)select the fonts and the text scale for a screen size; nothing
// before gamefont_init. A font already loaded keeps its grs_font object,
// so that pointers to it stay valid. Fatal when no configuration fits.
void gamefont_choose_game_font(int scrx, int scry);
// Unload the five fonts.
void gamefont_close();

// The HUD's layout units, from the small font (Gamefonts[4]) and the text
// scale: an x unit is a seventh of its width, a y unit a fifth of its
// height; a line spacing is the current font's height plus a y unit
// (without the text scale, 0 before the fonts are loaded).
inline float FSPACX(float x)
{
	return vkc::Gamefonts[4] ? (vkc::Gamefonts[4]->ft_w / 7) * vkc::FNTScaleX * x : 0.f;
}
inline float FSPACY(float y)
{
	return vkc::Gamefonts[4] ? (vkc::Gamefonts[4]->ft_h / 5) * vkc::FNTScaleY * y : 0.f;
}
inline int LINE_SPACING()
{
	return vkc::grd_curcanv && vkc::grd_curcanv->cv_font ? vkc::gr_line_advance(*vkc::grd_curcanv->cv_font) : 0;
}

} // namespace vks
