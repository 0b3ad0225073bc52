/*
 * SDL input held back until the event loop next waits. A menu that comes
 * to the front discards the input pending before it, so a test that
 * answers a modal menu by SDL events hands them over here before opening
 * it: the menu's first frame wait puts them into SDL's queue. Each batch
 * (begun by then()) goes in at one wait, for menus that open one another.
 * The waits take no real time: the clock runs on a count of its own.
 */
#pragma once

#include "timer.h"

#include <SDL.h>

#include <deque>
#include <vector>

namespace vktest
{

class input_at_wait
{
      public:
	input_at_wait()
	{
		s_batches.clear();
		s_batches.emplace_back();
		vkc::timer_set_ticks_source(&source);
		vkc::timer_update();
	}
	~input_at_wait()
	{
		s_batches.clear();
		vkc::timer_set_ticks_source(nullptr);
		vkc::timer_update();
	}
	input_at_wait(const input_at_wait &) = delete;
	input_at_wait &operator=(const input_at_wait &) = delete;
	// A key's press and release; with shift, inside Shift's.
	input_at_wait &key(SDLKey sym, bool shift = false)
	{
		if (shift)
			add(SDL_KEYDOWN, SDLK_LSHIFT);
		add(SDL_KEYDOWN, sym);
		add(SDL_KEYUP, sym);
		if (shift)
			add(SDL_KEYUP, SDLK_LSHIFT);
		return *this;
	}
	// What follows goes in at the next wait after the one before.
	input_at_wait &then()
	{
		s_batches.emplace_back();
		return *this;
	}

      private:
	static void add(Uint8 type, SDLKey sym)
	{
		SDL_Event e{};
		e.type = type;
		e.key.type = type;
		e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
		e.key.keysym.sym = sym;
		// A letter types itself.
		if (type == SDL_KEYDOWN && sym >= SDLK_a && sym <= SDLK_z)
			e.key.keysym.unicode = static_cast<Uint16>(sym);
		s_batches.back().push_back(e);
	}
	static uint32_t get_ticks() { return s_ticks; }
	static void delay(uint32_t ms)
	{
		s_ticks += ms;
		if (s_batches.empty())
			return;
		std::vector<SDL_Event> batch = std::move(s_batches.front());
		s_batches.pop_front();
		for (SDL_Event &e : batch)
			SDL_PushEvent(&e);
	}
	static inline std::deque<std::vector<SDL_Event>> s_batches;
	static inline uint32_t s_ticks = 0;
	static constexpr vkc::timer_ticks_source source{get_ticks, delay};
};

} // namespace vktest
