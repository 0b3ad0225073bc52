// The standard handler: program-wide keys, and quitting, which closes one
// front window per event that reaches the handler and asks first when the
// game window is in front. Driven through the event loop with SDL events.
#include "args.h"
#include "game.h"
#include "inferno.h"
#include "key.h"
#include "menu.h"
#include "text.h"
#include "window.h"

#include "input-at-wait.h"
#include "sdl-display.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace vkc;

namespace {

// A window that counts the events it gets and may refuse to close.
struct plain_window
{
	const char *name;
	bool refuse_close = false;
	std::vector<event_type> *log;
	window *wind = nullptr;
};

window_event_result plain_handler(window *wind, const d_event &event, void *data)
{
	if (event.type == EVENT_WINDOW_CLOSED)
		return window_event_result::ignored;
	auto *const w = static_cast<plain_window *>(data);
	if (event.type == EVENT_WINDOW_CREATED)
		w->wind = wind;
	w->log->push_back(event.type);
	if (event.type == EVENT_WINDOW_CLOSE && w->refuse_close)
		return window_event_result::handled;
	return window_event_result::ignored;
}

class StandardHandler : public testing::Test
{
      protected:
	vktest::sdl_dummy_video sdl;
	grs_canvas screen{};
	std::vector<event_type> log;
	plain_window menu{"menu", false, &log};
	plain_window game{"game", false, &log};

	StandardHandler()
	{
		if (!sdl.error().empty())
			ADD_FAILURE() << "SDL video: " << sdl.error();
		screen.cv_bitmap.bm_w = 640;
		screen.cv_bitmap.bm_h = 480;
		Text_string[32] = "Yes";
		Text_string[33] = "No";
		Text_string[103] = "Abort the game?";
		CGameArg.SysMaxFPS = 200;
		event_flush();
		key_flush();
	}
	~StandardHandler() override
	{
		menu.refuse_close = game.refuse_close = false;
		vks::Quitting = 0;
		vks::Game_wind = nullptr;
		while (window *const w = window_get_first())
			window_close(w);
		CGameArg.SysAutoDemo = false;
		event_flush();
		key_flush();
	}
	void open(plain_window &w)
	{
		window_create(&screen, 0, 0, 640, 480, plain_handler, &w);
	}
	// The menu at the bottom and the game window in front of it.
	void open_menu_and_game()
	{
		open(menu);
		open(game);
		vks::Game_wind = game.wind;
	}
	static void push(Uint8 type, SDLKey sym = SDLK_UNKNOWN)
	{
		SDL_Event e{};
		e.type = type;
		if (type == SDL_KEYDOWN || type == SDL_KEYUP)
		{
			e.key.type = type;
			e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
			e.key.keysym.sym = sym;
		}
		ASSERT_EQ(SDL_PushEvent(&e), 0);
	}
	static void press(SDLKey sym)
	{
		push(SDL_KEYDOWN, sym);
		push(SDL_KEYUP, sym);
	}
	// Ask to quit: the quit request sets Quitting and counts as input, so
	// nothing else happens in that step.
	void request_quit()
	{
		push(SDL_QUIT);
		event_process();
		ASSERT_EQ(vks::Quitting, 1);
	}
};

TEST_F(StandardHandler, QuittingClosesOneFrontWindowPerEventUntilNoneIsLeft)
{
	open(menu);
	plain_window options{"options", false, &log};
	open(options);
	window *const options_wind = options.wind;
	request_quit();
	event_process();
	EXPECT_FALSE(window_exists(options_wind)) << "the idle event closed the front window";
	EXPECT_EQ(window_get_front(), menu.wind);
	EXPECT_EQ(vks::Quitting, 1);
	event_process();
	EXPECT_EQ(window_get_front(), nullptr);
	EXPECT_EQ(standard_handler(d_event{EVENT_IDLE}), window_event_result::ignored) << "nothing left to close";
}

TEST_F(StandardHandler, AWindowRefusingToCloseEndsQuitting)
{
	open(menu);
	menu.refuse_close = true;
	request_quit();
	event_process();
	EXPECT_TRUE(window_exists(menu.wind));
	EXPECT_EQ(vks::Quitting, 0);
}

// The question while the game window is in front: the first event that
// reaches the handler (here a key the game ignores) asks; the message box
// takes the keys that follow.
TEST_F(StandardHandler, DecliningTheQuestionKeepsTheGameAndClearsQuitting)
{
	open_menu_and_game();
	request_quit();
	press(SDLK_F5);
	// The question's box takes the keys once it is in front.
	vktest::input_at_wait answer;
	answer.key(SDLK_DOWN).key(SDLK_RETURN); // the second answer
	event_process();
	EXPECT_TRUE(window_exists(game.wind));
	EXPECT_EQ(window_get_front(), game.wind);
	EXPECT_EQ(vks::Quitting, 0);
	event_process();
	EXPECT_TRUE(window_exists(game.wind)) << "quitting stays cancelled";
}

TEST_F(StandardHandler, AcceptingTheQuestionClosesTheGameThenEveryWindow)
{
	open_menu_and_game();
	CGameArg.SysAutoDemo = true;
	request_quit();
	press(SDLK_F5);
	vktest::input_at_wait answer;
	answer.key(SDLK_RETURN); // the first answer
	event_process();
	EXPECT_FALSE(window_exists(game.wind));
	EXPECT_EQ(vks::Quitting, 1);
	EXPECT_FALSE(CGameArg.SysAutoDemo) << "no demo starts on the way out";
	vks::Game_wind = nullptr;
	event_process();
	EXPECT_EQ(window_get_front(), nullptr);
}

struct key_case
{
	const char *what;
	int key;
	bool game_in_front;
	window_event_result expected;
};

std::ostream &operator<<(std::ostream &os, const key_case &c)
{
	return os << c.what;
}

class StandardHandlerKeys : public StandardHandler, public testing::WithParamInterface<key_case>
{
};

TEST_P(StandardHandlerKeys, AnswerByKey)
{
	const key_case &c = GetParam();
	open(menu);
	if (c.game_in_front)
	{
		open(game);
		vks::Game_wind = game.wind;
	}
	EXPECT_EQ(standard_handler(d_event_keycommand{EVENT_KEY_COMMAND, c.key}), c.expected);
	EXPECT_EQ(vks::Quitting, 0);
}

const key_case key_cases[] = {
    {"a plain key", KEY_A, false, window_event_result::ignored},
    {"Alt+Enter over the game is left to the game", KEY_ALTED + KEY_ENTER, true, window_event_result::ignored},
    {"Alt+keypad Enter over the game is left to the game", KEY_ALTED + KEY_PADENTER, true, window_event_result::ignored},
    {"Shift+Esc opens the console", KEY_SHIFTED + KEY_ESC, false, window_event_result::handled},
};

INSTANTIATE_TEST_SUITE_P(Keys, StandardHandlerKeys, testing::ValuesIn(key_cases));

TEST_F(StandardHandler, IdleAndDrawAreHandledOtherEventsIgnored)
{
	EXPECT_EQ(standard_handler(d_event{EVENT_IDLE}), window_event_result::handled);
	EXPECT_EQ(standard_handler(d_event{EVENT_WINDOW_DRAW}), window_event_result::handled);
	EXPECT_EQ(standard_handler(d_event_mousebutton{EVENT_MOUSE_BUTTON_DOWN, 0}), window_event_result::ignored);
	EXPECT_EQ(standard_handler(d_event_keycommand{EVENT_KEY_RELEASE, KEY_ESC}), window_event_result::ignored);
	EXPECT_EQ(vks::Quitting, 0);
	EXPECT_EQ(standard_handler(d_event{EVENT_QUIT}), window_event_result::handled);
	EXPECT_EQ(vks::Quitting, 1);
}

TEST_F(StandardHandler, HiddenMenusAreShownAgain)
{
	open(menu);
	open(game);
	EXPECT_EQ(vks::hide_menus(), 1);
	EXPECT_EQ(window_get_front(), nullptr);
	EXPECT_EQ(vks::hide_menus(), 0) << "already hidden";
	window_close(menu.wind);
	vks::show_menus();
	EXPECT_EQ(window_get_front(), game.wind);
	EXPECT_EQ(vks::hide_menus(), 1) << "show_menus forgot them";
	vks::show_menus();
}

} // namespace
