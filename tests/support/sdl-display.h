/*
 * A private X server with SDL video on it, for tests that open the display.
 */
#pragma once

#include "process.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace vktest {

// A server started while many others start may report a display that
// cannot be opened, so try a few; on failure `error` says why.
inline bool start_x_and_sdl(std::unique_ptr<xvfb> &x, std::string &error)
{
	// An earlier test of the same process may have left SDL video running
	// on its dummy driver, which has no GL.
	if (SDL_WasInit(SDL_INIT_VIDEO))
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	if (const char *const driver = std::getenv("SDL_VIDEODRIVER"); driver && std::string(driver) == "dummy")
		unsetenv("SDL_VIDEODRIVER");
	for (int attempt = 0; attempt < 3; ++attempt)
	{
		x = std::make_unique<xvfb>();
		if (x->display().empty())
		{
			error = "Xvfb did not start";
			continue;
		}
		setenv("DISPLAY", x->display().c_str(), 1);
		if (SDL_Init(SDL_INIT_VIDEO) == 0)
			return true;
		error = x->display() + ": " + SDL_GetError();
	}
	x.reset();
	return false;
}

// SDL video on its dummy driver (no screen), for tests that push and take
// SDL events: started unless SDL video runs already, and quit again at the
// end if started here. Held per test, so that no suite depends on SDL that
// an earlier suite started (a display suite quits SDL when it ends).
class sdl_dummy_video
{
      public:
	sdl_dummy_video()
	{
		if (SDL_WasInit(SDL_INIT_VIDEO))
			return;
		const scoped_env driver("SDL_VIDEODRIVER", "dummy");
		m_started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
		if (!m_started)
			m_error = SDL_GetError();
	}
	~sdl_dummy_video()
	{
		if (m_started)
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}
	sdl_dummy_video(const sdl_dummy_video &) = delete;
	sdl_dummy_video &operator=(const sdl_dummy_video &) = delete;
	// Why SDL video did not start, or empty.
	const std::string &error() const { return m_error; }

      private:
	bool m_started = false;
	std::string m_error;
};

} // namespace vktest
