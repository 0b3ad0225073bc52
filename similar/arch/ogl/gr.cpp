/*
 * The display calls that depend on the game, each running the shared
 * steps of common/arch/ogl/gr.cpp in order: start-up, attributes, mode
 * setting with the game's caption, icon and fonts, screenshots, and the
 * texture preloading at level start.
 */
#include "cargs.h"
#include "cgamecfg.h"
#include "config.h"
#include "console.h"
#include "display.h"
#include "errors.h"
#include "gamefont.h"
#include "gametime.h"
#include "hudmsg.h"
#include "ogl_init.h"
#include "text.h"
#include "game-seams.h"

#include <physfs.h>

#include <array>
#include <cstdio>

namespace vks
{

namespace
{

// Next screenshot number to try; starts at 0 for each run.
int savenum;

} // namespace

int gr_init()
{
	if (gr_installed == 1)
		return -1;
	gr_init_platform(CGameCfg.WindowMode || CGameArg.SysWindow);
	gr_set_attributes();
	gr_init_screen();
	return 0;
}

void gr_set_attributes()
{
	gr_set_gl_attributes(GameCfg.Multisample);
}

int gr_set_mode(screen_mode mode)
{
	if (!gr_set_mode_screen(mode, GameCfg.AspectX, GameCfg.AspectY))
		return 0;
	gr_set_window_caption(g_vornask_version, window_icon_title, window_icon_file);
	if (gr_set_mode_display(mode.width, mode.height) < 0)
	{
		// A resolution the display refuses (most often one written into the
		// configuration file by hand) gives way to the default mode, which
		// the configuration file then keeps.
		constexpr screen_mode fallback{640, 480};
		if (mode.width == fallback.width && mode.height == fallback.height)
			UserError("Could not set up the display: no window surface and GL context to draw on.");
		if (mode.width == GameCfg.ResolutionX && mode.height == GameCfg.ResolutionY)
			con_printf(CON_URGENT, "Warning: the display refuses %ux%u, ResolutionX and ResolutionY of \"vornask.cfg\": using %ux%u", mode.width, mode.height, fallback.width, fallback.height);
		else
			con_printf(CON_URGENT, "Warning: the display refuses %ux%u: using %ux%u", mode.width, mode.height, fallback.width, fallback.height);
		Game_screen_mode = fallback;
		GameCfg.ResolutionX = fallback.width;
		GameCfg.ResolutionY = fallback.height;
		return gr_set_mode(fallback);
	}
	gamefont_choose_game_font(mode.width, mode.height);
	return 0;
}

void save_screen_shot(int automap_flag)
{
	if (!CGameArg.DbgGlReadPixelsOk)
	{
		if (!automap_flag)
			HUD_init_message_literal(HUD_MSG_DEFAULT, "glReadPixels not supported on your configuration");
		return;
	}
	const pause_game_world_time pause;
	if (!PHYSFS_exists("screenshots"))
		PHYSFS_mkdir("screenshots");
	std::array<char, 32> name;
	do
	{
		std::snprintf(name.data(), name.size(), "%sscrn%04d.tga", "screenshots/", savenum);
		++savenum;
	} while (PHYSFS_exists(name.data()) && savenum <= 9998);
	if (!automap_flag)
	{
		const char *const text = Text_string[TXT_DUMPING_SCREEN];
		HUD_init_message(HUD_MSG_DEFAULT, "%s 'scrn%04d.tga'", text ? text : "", savenum - 1);
	}
	ogl_write_screenshot(name.data());
}

void save_screen_shot_restart_numbers()
{
	savenum = 0;
}

} // namespace vks
