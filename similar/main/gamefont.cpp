/*
 * The game's fonts, chosen by screen size.
 */
#include "gamefont.h"
#include "cargs.h"
#include "cgamecfg.h"
#include "errors.h"
#include "gr-font.h"
#include "gr.h"
#include "ogl_init.h"
#include "physfsx.h"
#if VK_GAME == 1
#include "piggy.h"
#endif // VK_GAME == 1

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vks
{

const std::array<std::array<char, GAMEFONT_NAME_LENGTH>, 5> Gamefont_filenames_l = {{
    {"font1-1.fnt"},
    {"font2-1.fnt"},
    {"font2-2.fnt"},
    {"font2-3.fnt"},
    {"font3-1.fnt"},
}};
const std::array<std::array<char, GAMEFONT_NAME_LENGTH>, 5> Gamefont_filenames_h = {{
    {"font1-1h.fnt"},
    {"font2-1h.fnt"},
    {"font2-2h.fnt"},
    {"font2-3h.fnt"},
    {"font3-1h.fnt"},
}};

std::array<gamefont_conf, 5> font_conf;
int Gamefont_installed;

namespace
{

using vkc::Gamefonts;
using vkc::grs_font;
using vkc::grs_font_ptr;

void gamefont_unloadfont(int gf)
{
	if (!Gamefonts[gf])
		return;
	font_conf[gf].cur = -1;
	vkc::gr_close_font(std::move(Gamefonts[gf]));
}

// Read name into the loaded font gf in place: the grs_font object stays
// where it is, since canvases and callers keep pointers to it. False,
// with the old glyphs kept, when the file cannot be read.
bool gamefont_reload(int gf, const char *name)
{
	grs_font &font = *Gamefonts[gf];
	grs_font_ptr fresh = vkc::gr_internal_init_font(name);
	if (!fresh)
		return false;
	const bool was_color = font.ft_flags & vkc::FT_COLOR;
	const bool is_color = fresh->ft_flags & vkc::FT_COLOR;
	if (was_color != is_color)
	{
		// A coloured font is listed in open_font for palette changes.
		auto &open = vkc::open_font;
		const auto slot = std::find(open.begin(), open.end(), was_color ? &font : nullptr);
		if (slot == open.end())
			throw std::logic_error(was_color ? "closing non-open font" : "too many open fonts");
		*slot = was_color ? nullptr : &font;
	}
	if (font.ft_parent_bitmap.gltexture)
		vkc::ogl_freebmtexture(font.ft_parent_bitmap);
	font = std::move(*fresh);
	if (vkc::grd_curcanv)
	{
		vkc::grd_curcanv->cv_font = &font;
		vkc::grd_curcanv->cv_font_fg_color = 0;
		vkc::grd_curcanv->cv_font_bg_color = 0;
	}
	vkc::ogl_init_font(font);
	return true;
}

// The low-resolution file by name, when font gf is not loaded at all.
void gamefont_loadfallback(int gf)
{
	if (!Gamefonts[gf])
	{
		Gamefonts[gf] = vkc::gr_init_font(Gamefont_filenames_l[gf].data());
		font_conf[gf].cur = -1;
	}
}

void gamefont_loadfont(int gf, int fi)
{
	const char *const name = font_conf[gf].font[fi].name.data();
	if (PHYSFSX_exists_ignorecase(name))
	{
		if (Gamefonts[gf] && gamefont_reload(gf, name))
			font_conf[gf].cur = fi;
		else if (!Gamefonts[gf])
		{
			Gamefonts[gf] = vkc::gr_init_font(name);
			font_conf[gf].cur = fi;
		}
		return;
	}
	// A font that is loaded stays loaded.
	gamefont_loadfallback(gf);
}

void addfontconf(int gf, int x, int y, const char *fn)
{
	gamefont_conf &c = font_conf[gf];
	for (int i = 0; i < c.num; ++i)
		if (c.font[i].x == x && c.font[i].y == y)
		{
			const bool loaded = i == c.cur;
			if (loaded)
				gamefont_unloadfont(gf);
			std::snprintf(c.font[i].name.data(), c.font[i].name.size(), "%s", fn);
			if (loaded)
				gamefont_loadfont(gf, i);
			return;
		}
	if (c.num >= static_cast<int>(MAX_FONTLOADS))
		return;
	a_gamefont_conf &e = c.font[c.num];
	e.x = x;
	e.y = y;
	std::snprintf(e.name.data(), e.name.size(), "%s", fn);
	++c.num;
}

} // namespace

void gamefont_init()
{
	if (Gamefont_installed)
		return;
	Gamefont_installed = 1;
	for (int i = 0; i < 5; ++i)
	{
		if (Gamefonts[i])
			vkc::gr_close_font(std::move(Gamefonts[i]));
		font_conf[i].num = 0;
		font_conf[i].cur = -1;
#if VK_GAME == 1
		if (!CGameArg.GfxSkipHiresFNT)
			addfontconf(i, 640, 480, Gamefont_filenames_h[i].data());
		// The Macintosh edition's fonts are made for 640 x 480, except the
		// first.
		if (MacHog && i > 0)
			addfontconf(i, 640, 480, Gamefont_filenames_l[i].data());
		else
			addfontconf(i, 320, 200, Gamefont_filenames_l[i].data());
#else
		if (!CGameArg.GfxSkipHiresFNT && PHYSFSX_exists_ignorecase(Gamefont_filenames_h[i].data()))
			addfontconf(i, 640, 480, Gamefont_filenames_h[i].data());
		if (PHYSFSX_exists_ignorecase(Gamefont_filenames_l[i].data()))
			addfontconf(i, 320, 200, Gamefont_filenames_l[i].data());
#endif // VK_GAME == 1
	}
	const auto &screen = vkc::grd_curscreen->sc_canvas.cv_bitmap;
	gamefont_choose_game_font(screen.bm_w, screen.bm_h);
}

void gamefont_choose_game_font(int scrx, int scry)
{
	if (!Gamefont_installed)
		return;
	// The best width so far carries over from one font to the next.
	int close = -1, m = -1;
	for (int gf = 0; gf < 5; ++gf)
	{
		const gamefont_conf &c = font_conf[gf];
		for (int i = 0; i < c.num; ++i)
		{
			const a_gamefont_conf &e = c.font[i];
			if (e.x <= scrx && e.y <= scry && e.x > close && e.y > close)
			{
				close = e.x;
				m = i;
			}
		}
		if (m < 0)
			Error("similar/main/gamefont", __LINE__, __func__, "no gamefont found for %ix%i (<%s> is not in the data)\n", scrx, scry, Gamefont_filenames_l[gf].data());
		if (m >= c.num)
		{
			// The index carried over from an earlier font is not one of
			// this font's configurations (it lists fewer files): use the
			// low-resolution file rather than an empty entry.
			gamefont_loadfallback(gf);
			continue;
		}
		if (!CGameArg.OglFixedFont)
		{
			const a_gamefont_conf &e = c.font[m];
			// Whole-number scales keep unfiltered text sharp.
			if (CGameCfg.TexFilt)
			{
				vkc::FNTScaleX = static_cast<float>(scrx) / e.x;
				vkc::FNTScaleY = static_cast<float>(scry) / e.y;
			}
			else
			{
				vkc::FNTScaleX = static_cast<float>(scrx / e.x);
				vkc::FNTScaleY = static_cast<float>(scry / e.y);
			}
			vkc::FNTScaleX = vkc::FNTScaleY = std::min(vkc::FNTScaleX, vkc::FNTScaleY);
		}
		gamefont_loadfont(gf, m);
	}
}

void gamefont_close()
{
	if (!Gamefont_installed)
		return;
	Gamefont_installed = 0;
	for (int i = 0; i < 5; ++i)
		gamefont_unloadfont(i);
}

} // namespace vks
