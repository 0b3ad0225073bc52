/*
 * Movies: the movie libraries, a movie played in a window of its own with
 * a nested event loop, its frames drawn scaled to the screen, its
 * subtitles, and the looping robot movies of the briefings.
 */
#include "movie.h"
#include "mveplay.h"

#include "args.h"
#include "config.h"
#include "console.h"
#include "digi.h"
#include "event.h"
#include "game.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "handler.h"
#include "inferno.h"
#include "key.h"
#include "menu.h"
#include "mouse.h"
#include "ogl-draw.h"
#include "ogl-gl.h"
#include "palette.h"
#include "physfsrwops.h"
#include "physfsx.h"
#include "songs.h"
#include "text.h"

#include <physfs.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vks
{

using namespace vkc;

namespace
{

// Plays movie streams through the MVE player, which calls back into this code for memory, file
// reads, frames and palettes. PlayMovie silences the game's sound and loads subtitles, then
// RunMovie opens a window and runs a nested event loop until that window is gone; its draw events
// step the stream and count frames, and the count selects the subtitles. Robot movies have no
// window or loop of their own: after InitRobotMovie the caller steps them with RotateRobot and
// ends with DeInitRobotMovie. Both paths pass colours through gr_palette, and old_pal tells the
// frame callback when they changed.
constexpr char src[] = "game2/main/movie";

struct loaded_movie_t
{
	// Empty while no library is mounted. The longest built-in name, "robots-h.mvl", takes 13 bytes
	// with its terminator.
	std::array<char, 15> filename{};
};

constexpr std::array<std::array<char, 8>, 3> movielib_files = {{{"intro"}, {"other"}, {"robots"}}};
std::array<loaded_movie_t, 3> movie_libs;
loaded_movie_t extra_robot_movie_mission;

// The briefing robot movie's file.
RWops_ptr RoboFile;

// The palette the last frame was shown with.
palette_array_t old_pal;

// The subtitles of the current movie; cleared before each load and again when PlayMovie ends.
movie_subtitles Subtitles;

struct movie
{
	int result = MOVIE_PLAYED_FULL;
	int aborted = 0;
	// Stands still while paused, so subtitles stay in step with the picture. Zero also tells the
	// subtitle code to start over.
	int frame_num = 0;
	int paused = 0;
	MVESTREAM_ptr_t pMovie;
};

// Reads in units of one byte so that the result can be compared with the byte count; a short read
// counts as failure.
unsigned FileRead(void *handle, void *buf, unsigned count)
{
	return SDL_RWread(static_cast<SDL_RWops *>(handle), buf, 1, static_cast<int>(count)) == static_cast<int>(count);
}

void *MPlayAlloc(std::size_t size)
{
	return std::malloc(size);
}

void MPlayFree(void *p)
{
	std::free(p);
}

void MovieShowFrame(unsigned char *buf, int dstx, int dsty, int bufw, int bufh, int sw, int sh)
{
	// The frame after a palette change is not drawn: its colours would
	// flash in the old palette.
	if (gr_palette != old_pal)
	{
		// Remembering the new palette here limits the skip to one frame for each change.
		old_pal = gr_palette;
		return;
	}
	if (!grd_curscreen || !grd_curcanv)
		return;
	grs_bitmap source_bm;
	gr_init_bitmap(source_bm, bm_mode::linear, 0, 0, static_cast<uint16_t>(bufw), static_cast<uint16_t>(bufh), static_cast<uint16_t>(bufw), buf);
	const float screen_w = grd_curscreen->get_screen_width(), screen_h = grd_curscreen->get_screen_height();
	// Without a video mode the movie's screen is its frame.
	if (sw <= 0 || sh <= 0)
	{
		sw = bufw;
		sh = bufh;
	}
	float scale;
	// A coordinate of -1 asks for centring. With both at -1 the fit uses the frame's height, not
	// the movie screen's, so a letterboxed movie can fill the width. A 640x312 frame of a 640x480
	// movie on a 1920x1080 screen has 1.78 < 2.05, so the scale is 1920 / 640 = 3 and dsty becomes
	// 540 - 468 = 72. A placed movie is scaled by its movie screen instead, and its position is
	// taken as screen pixels.
	if (dstx == -1 && dsty == -1)
		scale = screen_w / screen_h < static_cast<float>(sw) / bufh ? screen_w / sw : screen_h / bufh;
	else
		scale = screen_w / bufw < screen_h / bufh ? screen_w / sw : screen_h / sh;
	if (dstx == -1)
		dstx = static_cast<int>(screen_w / 2 - scale * bufw / 2);
	if (dsty == -1)
		dsty = static_cast<int>(screen_h / 2 - scale * bufh / 2);
	// The frame must replace what is under it. Blending is turned back on afterwards whatever its
	// state was before.
	glDisable(GL_BLEND);
	// Negative positions are raised to zero first, since the unsigned cast would turn them into
	// huge values.
	ogl_ubitblt_i(static_cast<unsigned>(bufw * scale), static_cast<unsigned>(bufh * scale), static_cast<unsigned>(std::max(dstx, 0)), static_cast<unsigned>(std::max(dsty, 0)), static_cast<unsigned>(bufw), static_cast<unsigned>(bufh), 0, 0, source_bm, grd_curcanv->cv_bitmap, GameCfg.MovieTexFilt ? 2 : 0);
	glEnable(GL_BLEND);
	gr_init_bitmap_data(source_bm);
}

// The table p is indexed by absolute colour number, so p[0] belongs to colour 0 even when start is
// larger. Only gr_palette changes here; the code that steps the movie loads it afterwards.
void MovieSetPalette(const unsigned char *p, unsigned start, unsigned count)
{
	if (!count)
		return;
	// Subtitles are written in colour 255 and cleared with colour 0, so both get fixed values
	// first. A range that covers them still overrides these.
	gr_palette[0] = {0, 0, 0};
	gr_palette[255] = {50, 50, 50};
	for (unsigned i = start; i < start + count && i < 256; ++i)
		gr_palette[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
}

// Tries the high resolution library, then the low one, and keeps the name of the first that
// mounts. When neither does, the name is left empty, which close_extra_robot_movie relies on.
void init_movie(const char *movielib, bool required, loaded_movie_t &movie)
{
	for (const char resolution : {'h', 'l'})
	{
		if (resolution == 'h' && GameArg.GfxSkipHiresMovie)
			continue;
		std::snprintf(movie.filename.data(), movie.filename.size(), "%s-%c.mvl", movielib, resolution);
		if (PHYSFSX_addRelToSearchPath(movie.filename.data(), 0))
			return;
		if (required || CGameArg.DbgVerbose)
			con_printf(CON_URGENT, "Can't open movielib <%s>: %s", movie.filename.data(), PHYSFS_getLastError());
		movie.filename[0] = 0;
	}
}

void draw_subtitles(int frame_num)
{
	if (frame_num == 0)
	{
		if (Gamefonts[4])
			gr_set_curfont(Gamefonts[4].get());
		gr_set_fontcolor(255, -1);
	}
	// Runs before the early return so that the active list follows the movie even when nothing can
	// be drawn.
	const bool removed = advance_subtitles(Subtitles, frame_num);
	if (!Subtitles.count || !grd_curcanv || !grd_curcanv->cv_font)
		return;
	const int font4_h = Gamefonts[4] ? Gamefonts[4]->ft_h : 0;
	const int line_spacing = static_cast<int>((grd_curcanv->cv_font->ft_h + font4_h / 5) * FNTScaleY);
	const int canvas_h = grd_curcanv->cv_bitmap.bm_h;
	// Reserves the bottom five lines: with a canvas 480 high and a spacing of 12, text starts at
	// 420. The area is cleared only when a subtitle expires, because the remaining ones then move
	// up.
	const int y = canvas_h - 5 * line_spacing;
	if (removed)
		gr_rect(0, y, grd_curcanv->cv_bitmap.bm_w - 1, canvas_h - 1, 0);
	for (unsigned i = 0; i < Subtitles.num_active; ++i)
		gr_string(GR_CENTER_X, y + static_cast<int>(i) * line_spacing, Subtitles.list[Subtitles.active[i]].msg);
}

window_event_result show_pause_message(window *, const d_event &event, void *)
{
	switch (event.type)
	{
	case EVENT_MOUSE_BUTTON_DOWN:
		if (static_cast<const d_event_mousebutton &>(event).button != MBTN_LEFT)
			return window_event_result::ignored;
		[[fallthrough]];
	case EVENT_KEY_COMMAND:
		// The default handler gets the event first; only what it ignores ends the pause.
		if (call_default_handler(event) == window_event_result::ignored)
			return window_event_result::close;
		return window_event_result::handled;
	case EVENT_WINDOW_DRAW:
	{
		gr_set_default_canvas();
		if (Gamefonts[4])
			gr_set_curfont(Gamefonts[4].get());
		gr_set_fontcolor(255, -1);
		const char *const msg = Text_string[88] ? Text_string[88] : "";
		int h;
		gr_get_string_size(msg, nullptr, &h, nullptr);
		gr_string(GR_CENTER_X, (grd_curscreen->get_screen_height() - h) / 2, msg);
		return window_event_result::handled;
	}
	default:
		return window_event_result::ignored;
	}
}

// Ends the movie by closing its window, which is what the loop in RunMovie waits for. The data
// pointer is RunMovie's local movie.
window_event_result MovieHandler(window *, const d_event &event, void *data)
{
	auto *const m = static_cast<movie *>(data);
	switch (event.type)
	{
	case EVENT_WINDOW_ACTIVATED:
		m->paused = 0;
		break;
	case EVENT_WINDOW_DEACTIVATED:
		m->paused = 1;
		MVE_rmHoldMovie();
		break;
	case EVENT_KEY_COMMAND:
	{
		const int key = event_key_get(event);
		if (key == KEY_ESC)
		{
			m->result = m->aborted = MOVIE_ABORTED;
			return window_event_result::close;
		}
		if (key == KEY_PAUSE || key == KEY_P + KEY_METAED)
		{
			grs_canvas &screen = grd_curscreen->sc_canvas;
			// The pause flag is not set here but by the deactivation event, and cleared when this
			// window becomes active again.
			if (window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, show_pause_message, nullptr))
				MVE_rmHoldMovie();
			return window_event_result::handled;
		}
		break;
	}
	case EVENT_WINDOW_DRAW:
		gr_set_default_canvas();
		// Stepping comes first because it draws the frame and may change the palette; subtitles
		// then go on top. A nonzero result means there is nothing more to play.
		if (!m->paused && MVE_rmStepMovie(*m->pMovie))
			return window_event_result::close;
		draw_subtitles(m->frame_num);
		gr_palette_load(gr_palette);
		if (!m->paused)
			++m->frame_num;
		break;
	case EVENT_WINDOW_CLOSE:
		// A window closed because the program is quitting counts as an abort, not as a movie
		// played to its end.
		if (Quitting)
			m->result = m->aborted = MOVIE_ABORTED;
		break;
	default:
		break;
	}
	return window_event_result::ignored;
}

// A movie the data does not have is skipped with a verbose line; one that is
// there but cannot be opened is reported with the reason, when asked.
void report_unopened_movie(const char *filename, bool report)
{
	if (!PHYSFSX_exists_ignorecase(filename))
	{
		con_printf(CON_VERBOSE, "Movie <%s> is not in the data: skipped", filename);
		return;
	}
	if (!report)
		return;
	const char *const why = PHYSFS_getLastError();
	con_printf(CON_URGENT, "Can't open movie <%s>: %s", filename, why && *why ? why : "the file cannot be opened");
}

int RunMovie(const char *filename, int must_have)
{
	RWops_ptr filehndl = PHYSFSRWOPS_openRead(filename);
	if (!filehndl)
	{
		report_unopened_movie(filename, must_have);
		return MOVIE_NOT_PLAYED;
	}
	con_printf(CON_DEBUG, "Playing movie <%s>", filename);
	// From here on, each way out must show the menus again if this call hid them.
	const int reshow = hide_menus();
	movie m;
	grs_canvas &screen = grd_curscreen->sc_canvas;
	// The window holds a pointer to m on this stack, so it must be gone before this function
	// returns.
	window *const wind = window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, MovieHandler, &m);
	if (!wind)
	{
		if (reshow)
			show_menus();
		return MOVIE_NOT_PLAYED;
	}
	MVE_memCallbacks(MPlayAlloc, MPlayFree);
	MVE_ioCallbacks(FileRead);
	set_screen_mode(SCREEN_KIND_MOVIE);
	// Saved before the stream is prepared, as the palette callback overwrites gr_palette.
	const palette_array_t pal_save = gr_palette;
	gr_palette_load(gr_palette);
	old_pal = gr_palette;
	MVE_sfCallbacks(MovieShowFrame);
	MVE_palCallbacks(MovieSetPalette);
	if (MVE_rmPrepMovie(m.pMovie, filehndl.get(), -1, -1, 0))
	{
		con_printf(CON_URGENT, "Movie <%s> is not a movie file", filename);
		window_close(wind);
		if (reshow)
			show_menus();
		return MOVIE_NOT_PLAYED;
	}
	while (window_exists(wind))
		event_process();
	// The stream was given only a bare pointer to the file, so it must end before the file is
	// closed.
	MVE_rmEndMovie(std::move(m.pMovie));
	filehndl.reset();
	if (reshow)
		show_menus();
	Screen_mode = -1;
	gr_palette = pal_save;
	gr_palette_load(gr_palette);
	return m.aborted ? MOVIE_ABORTED : MOVIE_PLAYED_FULL;
}

void close_subtitles()
{
	Subtitles = {};
}

void init_subtitles(const char *filename)
{
	// Clearing first means that a disabled option, a missing file or a failed read leaves no
	// subtitles behind.
	close_subtitles();
	if (!GameCfg.MovieSubtitles)
		return;
	bool encoded = false;
	RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(filename);
	if (!f)
	{
		std::string txb = filename;
		// Without a dot, rfind gives npos and substr keeps the whole name, so ".txb" is simply
		// appended.
		const auto dot = txb.rfind('.');
		txb = txb.substr(0, dot) + ".txb";
		f = PHYSFSX_openReadBuffered(txb.c_str());
		if (!f)
			return;
		encoded = true;
	}
	const PHYSFS_sint64 size = PHYSFS_fileLength(f.get());
	// A negative length means the size is unknown; the upper limit is 1048576 bytes.
	if (size < 0 || size > (1 << 20))
		return;
	std::string text(static_cast<std::size_t>(size), '\0');
	if (PHYSFS_readBytes(f.get(), text.data(), static_cast<PHYSFS_uint64>(size)) != size)
		return;
	init_subtitles_text(Subtitles, std::move(text), encoded);
}

} // namespace

// Splits the text in place. The messages point into s.raw, so that buffer must not be changed
// while the list is in use.
void init_subtitles_text(movie_subtitles &s, std::string text, bool encoded)
{
	s = {};
	s.raw.assign(text.begin(), text.end());
	s.raw.push_back(0);
	char *p = s.raw.data();
	// Points at the added zero, which gives a last line without a newline a place for its
	// terminator.
	char *const end = p + s.raw.size() - 1;
	while (p < end && s.count < MAX_SUBTITLES)
	{
		char *const eol = static_cast<char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
		char *const line_end = eol ? eol : end;
		*line_end = 0;
		char *const next = eol ? eol + 1 : end;
		// A scrambled line's carriage return is scrambled with it.
		if (encoded)
			decode_text_line(p);
		if (line_end > p && line_end[-1] == '\r')
			line_end[-1] = 0;
		// Lines starting with a semicolon are skipped. Others hold a first frame, a last frame and
		// a message: "10 50 Hello" shows Hello from frame 10 through 50. The first line that does
		// not fit, even a blank one, ends the parsing and keeps the entries read so far.
		if (*p != ';')
		{
			char *q;
			const long first = std::strtol(p, &q, 10);
			if (q == p || !std::isspace(static_cast<unsigned char>(*q)))
				break;
			char *r;
			const long last = std::strtol(q, &r, 10);
			if (r == q || !std::isspace(static_cast<unsigned char>(*r)))
				break;
			while (std::isspace(static_cast<unsigned char>(*r)))
				++r;
			if (!*r)
				break;
			s.list[s.count++] = {static_cast<int16_t>(first), static_cast<int16_t>(last), r};
		}
		p = next;
	}
}

// Moves the active list to frame n and tells whether an entry expired. The list must be sorted by
// first frame, since next only moves forward and stops at the first entry still to come.
bool advance_subtitles(movie_subtitles &s, int n)
{
	if (n == 0)
	{
		s.num_active = 0;
		s.next = 0;
	}
	bool removed = false;
	// Compacts the list in place and keeps its order. The last frame is inclusive: an entry for 10
	// to 50 goes at frame 51.
	unsigned kept = 0;
	for (unsigned i = 0; i < s.num_active; ++i)
		if (s.list[s.active[i]].last_frame < n)
			removed = true;
		else
			s.active[kept++] = s.active[i];
	s.num_active = kept;
	while (s.next < s.count && s.list[s.next].first_frame <= n)
	{
		// An entry that finds the list full is dropped for good, because next moves past it all
		// the same.
		if (s.num_active == MAX_ACTIVE_SUBTITLES)
			con_printf(CON_URGENT, "Too many active subtitles!");
		else
			s.active[s.num_active++] = s.next;
		++s.next;
	}
	return removed;
}

void init_movies()
{
	if (GameArg.SysNoMovies)
		return;
	for (std::size_t i = 0; i < movielib_files.size(); ++i)
		init_movie(movielib_files[i].data(), true, movie_libs[i]);
}

void init_extra_robot_movie(const char *movielib)
{
	if (GameArg.SysNoMovies)
		return;
	init_movie(movielib, false, extra_robot_movie_mission);
}

void close_extra_robot_movie()
{
	char *const name = extra_robot_movie_mission.filename.data();
	if (!*name)
		return;
	PHYSFSX_removeRelFromSearchPath(name);
	std::array<char, PHYSFSX_PATH_MAX> real;
	// After the removal, a name that still resolves to a mounted path means that the library could
	// not be closed.
	if (PHYSFSX_getRealPath(name, real) && PHYSFS_getMountPoint(real.data()))
		con_printf(CON_URGENT, "Can't close movielib <%s>: %s", name, PHYSFS_getLastError());
	*name = 0;
}

int PlayMovie(const char *subtitles, const char *filename, int must_have)
{
	if (subtitles)
		init_subtitles(subtitles);
	if (GameArg.SysNoMovies)
	{
		close_subtitles();
		return MOVIE_NOT_PLAYED;
	}
	std::string name = filename;
	// A name without a dot gets the default extension, so "intro" becomes "intro.mve".
	if (name.find('.') == std::string::npos)
		name += ".mve";
	digi_stop_digi_sounds();
	songs_stop_all();
	// Without SDL_mixer the game's digital sound is shut down before the movie sound starts, and
	// started again afterwards unless sound is off.
	const bool plain_sdl = CGameArg.SndDisableSdlMixer;
	if (plain_sdl)
		digi_close();
	MVE_sndInit(CGameArg.SndNoSound ? -1 : 1);
	const int ret = RunMovie(name.c_str(), must_have);
	if (plain_sdl && !CGameArg.SndNoSound)
		digi_init();
	Screen_mode = -1;
	close_subtitles();
	return ret;
}

// Returns 1 on success, the reverse of MVE_rmPrepMovie. The movie plays without sound, and
// RoboFile must stay open as long as the stream is in use.
int InitRobotMovie(const char *filename, MVESTREAM_ptr_t &movie)
{
	if (GameArg.SysNoMovies)
		return 0;
	con_printf(CON_DEBUG, "RoboFile=%s", filename);
	MVE_memCallbacks(MPlayAlloc, MPlayFree);
	MVE_ioCallbacks(FileRead);
	MVE_sfCallbacks(MovieShowFrame);
	MVE_palCallbacks(MovieSetPalette);
	MVE_sndInit(-1);
	RoboFile = PHYSFSRWOPS_openRead(filename);
	if (!RoboFile)
	{
		report_unopened_movie(filename, true);
		return 0;
	}
	// Dividing by 2.3 puts the corner a little before the middle: 834, 469 on a 1920x1080 screen.
	// Values other than -1 also select the placed scaling in MovieShowFrame.
	const int x = static_cast<int>(grd_curscreen->get_screen_width() / 2.3), y = static_cast<int>(grd_curscreen->get_screen_height() / 2.3);
	return MVE_rmPrepMovie(movie, RoboFile.get(), x, y, 0) ? 0 : 1;
}

// Steps one frame and returns 1 while the movie can go on, 0 when there is no stream or it cannot
// restart.
int RotateRobot(MVESTREAM_ptr_t &movie)
{
	if (!movie)
		return 0;
	const int ended = MVE_rmStepMovie(*movie);
	gr_palette_load(gr_palette);
	if (!ended)
		return 1;
	// At the end the file is rewound and the stream prepared anew, then stepped once so that this
	// call still shows a frame. A movie that ends on that very step returns 0 instead of looping
	// again.
	if (!RoboFile || SDL_RWseek(RoboFile.get(), 0, SEEK_SET) < 0)
		return 0;
	const int x = static_cast<int>(grd_curscreen->get_screen_width() / 2.3), y = static_cast<int>(grd_curscreen->get_screen_height() / 2.3);
	if (MVE_rmPrepMovie(movie, RoboFile.get(), x, y, 0))
		return 0;
	return MVE_rmStepMovie(*movie) ? 0 : 1;
}

void DeInitRobotMovie(MVESTREAM_ptr_t &movie)
{
	// The stream ends before RoboFile closes, because it reads through that file.
	if (movie)
		MVE_rmEndMovie(std::move(movie));
	RoboFile.reset();
}

} // namespace vks
