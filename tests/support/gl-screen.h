/*
 * The screen of a display suite: a private X server, SDL video on it and
 * the engine's window, opened once for the suite and closed after it, with
 * what it changed in the environment and the settings put back; and the
 * read-back of what was drawn or presented.
 */
#pragma once

#include "cargs.h"
#include "ogl_init.h"
#include "process.h"
#include "sdl-display.h"
#include "vk-renderer.h"
#if defined(VK_USE_OGLES)
#include "bcm-test.h"
#endif // defined(VK_USE_OGLES)

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vktest
{

// A colour read back from the screen: red, green, blue.
using rgb = std::array<int, 3>;

class gl_screen
{
      public:
	// Why start or open failed.
	std::string error;
	// One step of the coarsest colour channel of the surface (1 on a
	// 24-bit surface), set by open.
	int step = 1;

	// Start the X server and SDL video on it, for a suite that opens the
	// display itself (through the game's gr_init and gr_set_mode). False
	// when they do not start. The start-up options are kept from here to
	// close, so that what the suite sets in them ends with it.
	bool start()
	{
		// Only the X driver has GL; the server's display replaces DISPLAY.
		m_driver.emplace("SDL_VIDEODRIVER", nullptr);
		m_display.emplace("DISPLAY");
		if (!start_x_and_sdl(m_x, error))
		{
			m_driver.reset();
			m_display.reset();
			return false;
		}
		m_args = CGameArg;
		CGameArg.DbgBpp = 32;
		CGameArg.SysWindow = true;
		// The suites look at what was presented (last_frame below).
		vkc::ogl_keep_presented_frames(true);
#if defined(VK_USE_OGLES)
		vkc::bcm_test_reset();
#endif // defined(VK_USE_OGLES)
		return true;
	}

	// start(), then a w x h window of square pixels through the display
	// steps that each game's gr_init and gr_set_mode run.
	bool open(unsigned w, unsigned h)
	{
		if (!start())
			return false;
		vkc::gr_init_platform(true);
		vkc::gr_set_gl_attributes(false);
		vkc::gr_init_screen();
		vkc::screen_mode mode{static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
		if (!vkc::gr_set_mode_screen(mode, 3, 4) || vkc::gr_set_mode_display(w, h) != 0)
		{
			error = "the " + std::to_string(w) + " x " + std::to_string(h) + " mode could not be set";
			return false;
		}
		GLint bits[3] = {8, 8, 8};
		glGetIntegerv(GL_RED_BITS, &bits[0]);
		glGetIntegerv(GL_GREEN_BITS, &bits[1]);
		glGetIntegerv(GL_BLUE_BITS, &bits[2]);
		step = 1;
		for (const GLint b : bits)
			step = std::max(step, 256 >> std::clamp(b, 1, 8));
		return true;
	}

	// Close the display if one is set up, quit SDL, stop the server and put
	// back what start kept. Safe to call when start failed. (Not done by a
	// destructor: a death test's child must not close the parent's display
	// again at its exit.)
	void close()
	{
		if (vkc::gr_installed)
			vkc::gr_close();
		vkc::ogl_keep_presented_frames(false);
		if (m_x)
		{
			SDL_Quit();
			m_x.reset();
			CGameArg = m_args;
		}
		m_driver.reset();
		m_display.reset();
	}

      private:
	std::unique_ptr<xvfb> m_x;
	std::optional<scoped_env> m_driver, m_display;
	CArg m_args{};
};

// The back buffer's colour at (x, y) from the top left of the window
// (whatever viewport is set).
inline rgb read_pixel(int x, int y)
{
	uint8_t p[4] = {};
	glReadPixels(x, vkc::grd_curscreen->get_screen_height() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	return {p[0], p[1], p[2]};
}

// The last presented frame (w == 0 when there is none), kept while the
// screen is started.
struct presented_frame
{
	std::unique_ptr<uint8_t[]> bgr; // bottom row first
	unsigned w = 0, h = 0;
	// The colour at (x, y) from the top left.
	rgb at(unsigned x, unsigned y) const
	{
		const std::size_t i = ((h - 1 - y) * static_cast<std::size_t>(w) + x) * 3;
		return {bgr[i + 2], bgr[i + 1], bgr[i]};
	}
};

inline presented_frame last_frame()
{
	presented_frame f;
	if (!vkc::ogl_read_last_frame(f.bgr, f.w, f.h))
		f = {};
	return f;
}

} // namespace vktest
