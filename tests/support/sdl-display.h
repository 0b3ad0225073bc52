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

} // namespace vktest
