// The console window under a private X server, driven by key events through
// the event loop on a clock of the test's own: Shift+Esc opening and
// closing it in slide steps, scrolling back with Page Up and Down, typed
// lines running as commands, and what the open console draws.
#include "conwindow.h"
#include "cargs.h"
#include "cgamecfg.h"
#include "cli.h"
#include "cmd.h"
#include "console.h"
#include "event.h"
#include "gen-font.h"
#include "gl-screen.h"
#include "gr-font.h"
#include "key.h"
#include "ogl_init.h"
#include "palette.h"
#include "null-game.h"
#include "physfs-fixture.h"
#include "physfsx.h"
#include "timer.h"
#include "vkgen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vkc;

namespace
{

constexpr unsigned W = 640, H = 480;

uint32_t fake_ticks;

uint32_t fake_get_ticks()
{
	return fake_ticks;
}

void fake_delay(uint32_t ms)
{
	fake_ticks += ms;
}

constexpr timer_ticks_source fake_source{fake_get_ticks, fake_delay};

// The screen below the console: it records the keys that reach it and
// leaves them to the standard handler.
std::vector<int> keys_below;

window_event_result below_handler(window *, const d_event &event, void *)
{
	if (event.type == EVENT_KEY_COMMAND)
		keys_below.push_back(event_key_get(event));
	// The screen under the console, black each frame: nothing an earlier
	// test drew stands in the frames read back.
	if (event.type == EVENT_WINDOW_DRAW)
	{
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	return window_event_result::ignored;
}

window *find_console()
{
	for (window *w = window_get_first(); w; w = window_get_next(*w))
		if (w->w_callback == con_handler)
			return w;
	return nullptr;
}

class Console : public testing::Test
{
      protected:
	static void SetUpTestSuite()
	{
		if (!s_screen.open(W, H))
			return;
		s_files.open();
		s_files.put_all(vkgen::sample_font_files());
		CGameCfg.TexFilt = 0;
		gr_palette = {};
		gr_palette[4] = {63, 63, 63};
		gr_palette[5] = {63, 63, 0};
		gr_palette_load(gr_palette);
		// The small font, 5 rows and 4 wide: the console's margin is 1, its
		// line height 6 and its left edge 0.
		Gamefonts[4] = gr_init_font("font3-1.fnt");
		if (!Gamefonts[4])
		{
			s_screen.error = "cannot load font3-1.fnt";
			return;
		}
		s_ready = true;
	}
	static void TearDownTestSuite()
	{
		gr_close_font(std::move(Gamefonts[4]));
		s_screen.close();
		s_files.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no X server or display: " << s_screen.error;
		CGameArg.DbgVerbose = 0;
		CGameArg.DbgGlReadPixelsOk = true;
		// No gamma or flash of an earlier test tints the frames read back.
		gr_palette_set_gamma(0);
		gr_palette_step_up(0, 0, 0);
		timer_set_ticks_source(&fake_source);
		timer_update();
		cmd_init();
		cvar_init();
		cli_init();
		con_buffer = {};
		con_scroll_offset = 0;
		keys_below.clear();
		m_below = window_create(&grd_curscreen->sc_canvas, 0, 0, W, H, below_handler, nullptr);
		event_flush();
		key_flush();
	}
	void TearDown() override
	{
		if (!s_ready)
			return;
		while (window *const c = find_console())
			window_close(c);
		if (window_exists(m_below))
			window_close(m_below);
		cmd_queue_flush();
		event_flush();
		key_flush();
		// The next reading of the clock is measured from the real one.
		timer_set_ticks_source(nullptr);
		timer_update();
		CGameArg.DbgGlReadPixelsOk = false;
	}
	static void push_key(SDLKey sym, bool down, uint16_t unicode = 0)
	{
		SDL_Event e{};
		e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		e.key.type = e.type;
		e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		e.key.keysym.sym = sym;
		e.key.keysym.unicode = unicode;
		ASSERT_EQ(SDL_PushEvent(&e), 0);
	}
	static void press(SDLKey sym, uint16_t unicode = 0)
	{
		push_key(sym, true, unicode);
		push_key(sym, false);
	}
	static void shift_esc()
	{
		push_key(SDLK_LSHIFT, true);
		press(SDLK_ESCAPE);
		push_key(SDLK_LSHIFT, false);
	}
	static void type(const char *text)
	{
		for (const char *p = text; *p; ++p)
			press(*p == ' ' ? SDLK_SPACE : static_cast<SDLKey>(SDLK_a + (*p - 'a')), static_cast<uint16_t>(*p));
	}
	// One pass of the event loop after ms milliseconds.
	static void frame(uint32_t ms)
	{
		fake_ticks += ms;
		event_process();
	}
	// The console's size after each of n frames of 34 ms (one slide step
	// each).
	static std::vector<int> slide(int n)
	{
		std::vector<int> sizes;
		for (int i = 0; i < n; ++i)
		{
			frame(34);
			sizes.push_back(con_size);
		}
		return sizes;
	}
	static std::vector<int> range(int from, int to)
	{
		std::vector<int> v;
		for (int i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i)
			v.push_back(i);
		return v;
	}
	// Shift+Esc opens the console through the game's standard handler; the
	// common engine opens it with con_showup.
	static void open_console()
	{
		const unsigned flushes = vktest::null_game().input_flushes;
		con_showup();
		// Opening clears the game's controls and the pending input.
		EXPECT_EQ(vktest::null_game().input_flushes, flushes + 1);
		frame(0);
		ASSERT_NE(find_console(), nullptr);
	}

	window *m_below = nullptr;
	static inline vktest::gl_screen s_screen;
	static inline vktest::physfs_suite_dir s_files;
	static inline bool s_ready;
};

// Whether a presented pixel row has a lit pixel between x0 and x1.
bool lit(const vktest::presented_frame &f, unsigned y, unsigned x0, unsigned x1)
{
	for (unsigned x = x0; x < x1; ++x)
		if (const vktest::rgb c = f.at(x, y); c[0] > 40 || c[1] > 40 || c[2] > 40)
			return true;
	return false;
}

TEST_F(Console, SlidesOpenThenShiftEscSlidesItClosedInEighteenSteps)
{
	for (int i = 0; i < 30; ++i)
		con_printf(CON_NORMAL, "line %d", i);
	open_console();
	EXPECT_EQ(window_get_front(), find_console());
	EXPECT_EQ(con_state, CON_STATE_OPENING);
	EXPECT_EQ(con_size, 0);
	// At most one step per 1/30 s.
	frame(34);
	EXPECT_EQ(con_size, 1);
	frame(5);
	EXPECT_EQ(con_size, 1);
	EXPECT_EQ(slide(19), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 18, 18}));
	EXPECT_EQ(con_state, CON_STATE_OPEN);

	// The open console covers 1 + 18 x 6 rows: the title at the top, the
	// newest log line and the prompt at its bottom; only the underline
	// cursor, at the foot of the prompt's line, reaches below it.
	const vktest::presented_frame f = vktest::last_frame();
	ASSERT_EQ(f.w, W) << "no frame presented";
	// A line's glyphs lie somewhere in its 5 rows from the top it starts.
	const auto lit_line = [&](unsigned top, unsigned x0, unsigned x1) {
		for (unsigned y = top; y < top + 5; ++y)
			if (lit(f, y, x0, x1))
				return true;
		return false;
	};
	EXPECT_TRUE(lit_line(1, 0, 60)) << "title";
	EXPECT_TRUE(lit_line(1, W / 2, W)) << "scroll hint";
	EXPECT_TRUE(lit_line(97, 0, 60)) << "newest log line";
	EXPECT_TRUE(lit_line(103, 0, 6)) << "prompt";
	EXPECT_TRUE(lit(f, 108, 0, 20) || lit(f, 109, 0, 20) || lit(f, 110, 0, 20)) << "cursor";
	for (unsigned y = 111; y < H; y += 7)
		EXPECT_FALSE(lit(f, y, 0, W)) << "row " << y;

	// The frame of the key already takes the first step back.
	shift_esc();
	frame(0);
	EXPECT_EQ(con_state, CON_STATE_CLOSING);
	EXPECT_EQ(con_size, 17);
	EXPECT_EQ(slide(17), range(16, 0));
	EXPECT_EQ(con_state, CON_STATE_CLOSED);
	EXPECT_EQ(find_console(), nullptr);
	EXPECT_EQ(window_get_front(), m_below);
}

TEST_F(Console, ClosedBeforeItsFirstStepItShutsAtOnce)
{
	open_console();
	shift_esc();
	frame(0);
	EXPECT_EQ(con_state, CON_STATE_CLOSED);
	EXPECT_EQ(find_console(), nullptr);
	// The keys reach the screen below again.
	keys_below.clear();
	press(SDLK_a, 'a');
	frame(0);
	EXPECT_EQ(keys_below, std::vector<int>{KEY_A});
}

TEST_F(Console, OpenedLongAfterItsLastSlideItStillWaitsOneStep)
{
	open_console();
	slide(18);
	shift_esc();
	slide(18);
	ASSERT_EQ(find_console(), nullptr);
	frame(5000);
	open_console();
	EXPECT_EQ(con_size, 0);
	frame(5);
	EXPECT_EQ(con_size, 0);
	frame(34);
	EXPECT_EQ(con_size, 1);
}

TEST_F(Console, AScreenOpeningOverItClosesIt)
{
	open_console();
	slide(5);
	window *const over = window_create(&grd_curscreen->sc_canvas, 0, 0, W, H, below_handler, nullptr);
	EXPECT_EQ(con_state, CON_STATE_CLOSED);
	EXPECT_EQ(con_size, 0);
	frame(34);
	EXPECT_EQ(find_console(), nullptr);
	window_close(over);
}

TEST_F(Console, PageUpStopsAtTheOldestLine)
{
	for (int i = 0; i < 20; ++i)
		con_printf(CON_NORMAL, "line %d", i);
	open_console();
	std::vector<int> offsets;
	for (const SDLKey key : {SDLK_PAGEUP, SDLK_PAGEUP, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_PAGEDOWN, SDLK_PAGEDOWN})
	{
		press(key);
		frame(34);
		offsets.push_back(con_scroll_offset);
	}
	EXPECT_EQ(offsets, (std::vector<int>{15, 19, 19, 4, 0, 0}));
	// With every line stored, up to the 127 lines above the newest.
	for (unsigned i = 0; i < CON_LINES_MAX; ++i)
		con_printf(CON_NORMAL, "full %u", i);
	for (int i = 0; i < 10; ++i)
	{
		press(SDLK_PAGEUP);
		frame(34);
	}
	EXPECT_EQ(con_scroll_offset, CON_SCROLL_OFFSET_MAX);
}

TEST_F(Console, TypedLineRunsAsACommand)
{
	open_console();
	type("echo hi");
	press(SDLK_RETURN);
	frame(34);
	std::vector<std::string> lines;
	for (const console_buffer &b : con_buffer)
		if (b.line[0])
			lines.emplace_back(b.line.data());
	EXPECT_EQ(lines, (std::vector<std::string>{"con]echo hi", "hi"}));
	// The line is in the history, and Up brings it back.
	press(SDLK_UP);
	frame(34);
	EXPECT_EQ(g_cli.m_line, "echo hi");
}

} // namespace
