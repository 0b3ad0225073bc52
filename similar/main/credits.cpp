/*
 * The credits screen. The text is read a line at a time into a ring of the
 * lines on the screen; each step of the scroll moves the lines up by a
 * 200th of the screen height and, once a line height has passed, reads the
 * next line. Once the text has ended the music fades, and when the last
 * line has left the screen the window closes.
 */
#include "credits.h"

#include "args.h"
#include "config.h"
#include "console.h"
#include "errors.h"
#include "event.h"
#include "game.h"
#include "gamefont.h"
#include "gamepal.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "handler.h"
#include "key.h"
#include "mission.h"
#include "mouse.h"
#include "palette.h"
#include "pcx.h"
#include "songs.h"
#include "text.h"
#include "timer.h"

#include <algorithm>
#include <cstring>

#if VK_GAME == 1
#include "piggysnd.h"
#endif // VK_GAME == 1

namespace vks
{

namespace
{

constexpr char src[] = "similar/main/credits";
// The music volume the fade has lowered to, -10 before a fade took the
// configured volume.
int curvol = -10;

bool credits_high_resolution()
{
	if (!grd_curscreen || grd_curscreen->get_screen_width() < 640 || grd_curscreen->get_screen_height() < 480)
		return false;
#if VK_GAME == 2
	return !GameArg.GfxSkipHiresGFX;
#else
	return true;
#endif // VK_GAME == 2
}

// Read one line of up to N - 1 characters, cutting a longer line (its rest
// is passed over) and the line end ("\n", "\r" or "\r\n"). False at the
// end of the file.
template <std::size_t N>
bool credits_read_line(PHYSFS_File *fp, std::array<char, N> &line)
{
	if (!fp)
		return false;
	std::size_t n = 0;
	bool any = false;
	uint8_t c;
	while (PHYSFS_readBytes(fp, &c, 1) == 1)
	{
		any = true;
		if (c == '\n')
			break;
		if (c == '\r')
		{
			uint8_t next;
			if (PHYSFS_readBytes(fp, &next, 1) == 1 && next != '\n')
				PHYSFS_seek(fp, PHYSFS_tell(fp) - 1);
			break;
		}
		if (n + 1 < N)
			line[n++] = static_cast<char>(c);
	}
	line[n] = 0;
	return any;
}

struct credits_screen : credits_text
{
	grs_main_bitmap backdrop;
};

void credits_draw(credits_screen &cr)
{
	const int h = grd_curcanv->cv_bitmap.bm_h;
	const int line_height = std::max(1, h / 17);
	show_fullscr(cr.backdrop);
	int y = cr.first_line_offset - cr.row;
	int font = 2;
	gr_set_fontcolor(gr_find_closest_color_current(63, 63, 63), -1);
	for (std::size_t i = 0; i < CREDITS_RING_LINES; ++i, y += line_height)
	{
		const credits_line_look look = credits_line_style(cr.line(i), font);
		font = look.font;
		if (!look.drawn || !*look.text || !vkc::Gamefonts[static_cast<std::size_t>(font)])
			continue;
		gr_set_curfont(vkc::Gamefonts[static_cast<std::size_t>(font)].get());
		gr_string(0x8000, y, look.text);
	}
	cr.row += std::max(1, h / 200);
	if (cr.row >= line_height)
		cr.row = 0;
}

// One step of the scroll: read the lines a step starts with, fade the
// music, draw.
void credits_step(credits_screen &cr)
{
	timer_delay_bound(CREDITS_STEP_MS);
	if (cr.row == 0)
		for (int n = 0; n <= cr.extra_inc; ++n)
			cr.read_next_line();
	if (cr.done > 3)
	{
		const int target = credits_fade_target(cr.done);
		if (curvol == -10)
			curvol = GameCfg.MusicVolume;
		if (target < curvol)
		{
			curvol = std::max(0, target);
			songs_set_volume(curvol);
			con_printf(CON_DEBUG, "Credits: the music fades to %d", curvol);
		}
	}
	credits_draw(cr);
}

window_event_result credits_handler(window *wind, const d_event &event, void *data)
{
	auto *const cr = static_cast<credits_screen *>(data);
	switch (event.type)
	{
	case EVENT_KEY_COMMAND:
	{
		const window_event_result r = call_default_handler(event);
		return r == window_event_result::ignored ? window_event_result::close : r;
	}
	case EVENT_MOUSE_BUTTON_DOWN:
	case EVENT_MOUSE_BUTTON_UP:
	{
		const int button = static_cast<const d_event_mousebutton &>(event).button;
		return button == MBTN_LEFT || button == MBTN_RIGHT ? window_event_result::close : window_event_result::ignored;
	}
	case EVENT_IDLE:
		return cr->done >= static_cast<int>(CREDITS_RING_LINES) + 1 ? window_event_result::close : window_event_result::ignored;
	case EVENT_WINDOW_DRAW:
		gr_set_current_canvas(window_get_canvas(*wind));
		credits_step(*cr);
		gr_set_default_canvas();
		return window_event_result::handled;
	case EVENT_WINDOW_CLOSE:
		songs_set_volume(GameCfg.MusicVolume);
		curvol = -10;
		songs_play_song(SONG_TITLE, 1);
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

// Read the backdrop, remapped to the drawing palette; false when no
// backdrop can be read.
bool credits_load_backdrop(grs_main_bitmap &backdrop)
{
	const char *name = "starsb.pcx";
	if (!(credits_high_resolution() && PHYSFSX_exists_ignorecase("starsb.pcx")) && PHYSFSX_exists_ignorecase("stars.pcx"))
		name = "stars.pcx";
	palette_array_t palette{};
	const int r = pcx_read_bitmap(name, backdrop, palette);
	if (r != PCX_ERROR_NONE)
	{
		con_printf(CON_URGENT, "Warning: credits picture <%s> not loaded, PCX load error: %s (%i)", name, pcx_errormsg(r), r);
		return false;
	}
	gr_remap_bitmap_good(backdrop, palette, 256, 256);
	return true;
}

void credits_show_common(RAIIPHYSFS_File file, bool have_bin_file)
{
	set_screen_mode(SCREEN_KIND_MENU);
#if VK_GAME == 2
	gr_use_palette_table("credits.256");
#endif // VK_GAME == 2
	auto cr = std::make_unique<credits_screen>();
	cr->file = std::move(file);
	cr->have_bin_file = have_bin_file;
	cr->short_edition = Current_mission && Current_mission->builtin_hogsize == CREDITS_SHORT_ARCHIVE_SIZE;
	if (!grd_curscreen || !credits_load_backdrop(cr->backdrop))
		return;
	con_printf(CON_DEBUG, "Credits: song %d starts", SONG_CREDITS);
	songs_play_song(SONG_CREDITS, 1);
	gr_palette_load(gr_palette);
	key_flush();
	grs_canvas &screen = grd_curscreen->sc_canvas;
	window *const wind = window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, credits_handler, cr.get());
	if (!wind)
		return;
	con_printf(CON_DEBUG, "Credits shown");
	while (window_exists(wind))
		event_process();
	con_printf(CON_DEBUG, "Credits closed");
}

} // namespace

void credits_text::read_next_line()
{
	buffer_line = (buffer_line + 1) % CREDITS_RING_LINES;
	char *const out = buffer[buffer_line].data();
	for (;;)
	{
		if (!credits_read_line(file.get(), buffer[buffer_line]))
		{
			out[0] = 0;
			++done;
			return;
		}
		if (have_bin_file)
			decode_text_line(out);
#if VK_GAME == 2
		if (out[0] == ';')
			continue;
		if (out[0] == '%')
		{
			const bool take = out[1] == 'S' ? short_edition : out[1] == 'R' ? !short_edition : false;
			if (!take)
				continue;
			std::memmove(out, out + 2, std::strlen(out + 2) + 1);
		}
#endif // VK_GAME == 2
		return;
	}
}

const char *credits_text::line(std::size_t i) const
{
	return buffer[(buffer_line + 1 + i) % CREDITS_RING_LINES].data();
}

credits_line_look credits_line_style(const char *line, int previous_font)
{
	if (std::strchr(line, '\t'))
		return {previous_font, line, false};
	switch (line[0])
	{
	case '$':
#if VK_GAME == 1
		return {MacPig ? 1 : 0, line + 1, true};
#else
		return {0, line + 1, true};
#endif // VK_GAME == 1
	case '*':
		return {3, line + 1, true};
	case '!':
		return {previous_font, line + 1, true};
	default:
		return {2, line, true};
	}
}

int credits_fade_target(int done)
{
	return (20 - done) / 2;
}

void credits_show(const char *credits_filename)
{
	if (credits_filename)
	{
		RAIIPHYSFS_File file = PHYSFSX_openReadBuffered(credits_filename);
		if (!file)
		{
			con_printf(CON_DEBUG, "No credits file <%s>", credits_filename);
			return;
		}
		credits_show_common(std::move(file), true);
		return;
	}
#if VK_GAME == 2
	static constexpr const char *names[] = {"mcredits.tex", "ocredits.tex", "credits.tex"};
	const char *name = names[2];
	for (const char *n : names)
		if (PHYSFSX_exists_ignorecase(n))
		{
			name = n;
			break;
		}
#else
	const char *const name = "credits.tex";
#endif // VK_GAME == 2
	RAIIPHYSFS_File file = PHYSFSX_openReadBuffered(name);
	if (file)
	{
		credits_show_common(std::move(file), false);
		return;
	}
	// The scrambled form: the name cut after ".t", then "xb".
	std::array<char, 32> bin{};
	const char *const dot = std::strstr(name, ".t");
	const std::size_t keep = dot ? static_cast<std::size_t>(dot - name) + 2 : std::strlen(name);
	std::memcpy(bin.data(), name, std::min(keep, bin.size() - 3));
	std::strcat(bin.data(), "xb");
	file = PHYSFSX_openReadBuffered(bin.data());
	if (!file)
		Error(src, __LINE__, __func__, "Missing CREDITS.TEX and CREDITS.TXB file\n");
	credits_show_common(std::move(file), true);
}

} // namespace vks
