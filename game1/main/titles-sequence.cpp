/*
 * The game-1 title sequence and exit picture.
 */
#include "titles.h"
#include "titles-local.h"

#include "cargs.h"
#include "console.h"
#include "key.h"
#include "songs.h"

namespace vks
{

void show_titles()
{
	// The title song starts even when the pictures are skipped.
	songs_play_song(SONG_TITLE, 1);
	if (CGameArg.SysNoTitles)
		return;
	con_printf(CON_DEBUG, "\nShowing logo screens...");
	show_first_found_title_screen("hoxtane.pcx", "hoxtcd.pcx", "wplogo1.pcx");
	const bool hires = title_high_resolution();
	// These two pictures must exist: a missing one is fatal.
	show_title_screen(hires && title_exists("logoh.pcx") ? "logoh.pcx" : "logo.pcx");
	con_printf(CON_DEBUG, "\nShowing logo screen...");
	show_title_screen(hires && title_exists("vornaskh.pcx") ? "vornaskh.pcx" : "vornask.pcx");
}

void show_order_form()
{
	if (CGameArg.SysNoTitles)
		return;
	key_flush();
	show_first_found_title_screen("warning.pcx", "apple.pcx", "order01.pcx");
}

} // namespace vks
