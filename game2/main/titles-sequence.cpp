/*
 * The game-2 title sequence and exit picture.
 */
#include "titles.h"
#include "titles-local.h"

#include "cargs.h"
#include "console.h"
#include "key.h"
#include "movie.h"
#include "songs.h"

#include <array>
#include <cstdio>

namespace vks
{

namespace
{

// Shows the opening movies and, where one doesn't play, still pictures with the title song in its
// place. show_titles goes through its stages in a fixed order, and show_order_form puts up one
// closing picture or a warning. High resolution decides which picture names are tried first, and
// the SysNoTitles argument turns both off.
void play_title_song()
{
	con_printf(CON_DEBUG, "\nPlaying title song...");
	songs_play_song(SONG_TITLE, 1);
}

// Show format with 1, 2, 3 and so on while such pictures exist.
void show_numbered_title_screens(const char *format)
{
	// Stops at the first missing number, so a gap hides later pictures: with 1, 2 and 4 present,
	// only 1 and 2 show.
	for (unsigned n = 1;; ++n)
	{
		std::array<char, 32> name;
		std::snprintf(name.data(), name.size(), format, n);
		if (!title_exists(name.data()))
			return;
		show_title_screen(name.data());
	}
}

} // namespace

void show_titles()
{
	if (CGameArg.SysNoTitles)
		return;
	const bool hires = title_high_resolution();

	if (PlayMovie(nullptr, "pre_i.mve", 0) == MOVIE_NOT_PLAYED)
		show_numbered_title_screens(hires ? "pre_i%ub.pcx" : "pre_i%u.pcx");

	// Only this movie sets intro_played; titles.mve is its substitute, and the logo pictures come
	// last.
	if (PlayMovie("intro.tex", "intro.mve", 0) != MOVIE_NOT_PLAYED)
		intro_played = 1;
	else if (PlayMovie(nullptr, "titles.mve", 0) == MOVIE_NOT_PLAYED)
	{
		play_title_song();
		con_printf(CON_DEBUG, "\nShowing logo screens...");
		show_first_found_title_screen(hires ? "wplogo1b.pcx" : "wplogo1.pcx", "wplogo1.pcx", "hxlogo.pcx");
		show_first_found_title_screen(hires ? "logob.pcx" : "logo.pcx", "logo.pcx", "plogo.pcx");
	}

	if (title_exists("oem.mve") && PlayMovie(nullptr, "oem.mve", 0) != MOVIE_NOT_PLAYED)
		play_title_song();
	else
	{
		show_numbered_title_screens(hires ? "oem%ub.pcx" : "oem%u.pcx");
		// The song may already be running from the logo stage, and this keeps it from starting
		// over.
		if (songs_is_playing() != SONG_TITLE)
			play_title_song();
	}

	con_printf(CON_DEBUG, "\nShowing logo screen...");
	const char *const picture = hires ? "vornaskb.pcx" : "vornask.pcx";
	if (title_exists(picture))
		show_title_screen(picture);
}

void show_order_form()
{
	if (CGameArg.SysNoTitles)
		return;
	key_flush();
	const bool hires = title_high_resolution();
	// Each resolution falls back to the other one's picture last.
	const bool shown = hires ? show_first_found_title_screen("ordrvn2ob.pcx", "ordervn2b.pcx", "ordervn2.pcx") : show_first_found_title_screen("ordrvn2o.pcx", "ordervn2.pcx", "ordervn2b.pcx");
	if (shown)
		return;
	const char *const warning = hires ? "warningb.pcx" : "warning.pcx";
	if (title_exists(warning))
		show_title_screen(warning);
}

} // namespace vks
