// The game's 640 x 480 window on a private X server (Xvfb, as the display
// tests start it), for the benchmarks that draw: opened by the first
// benchmark that asks, closed when the program ends. Without Xvfb or GL a
// benchmark that asks is skipped with the reason. The software rasteriser
// draws in the calling thread (LP_NUM_THREADS=0 unless set otherwise), so
// that the CPU time of the benchmark's thread holds the whole frame but the
// X server's copy to its screen, and stays steady on a busy machine.
#pragma once

#include "cargs.h"
#include "display.h"
#include "gr.h"
#include "ogl_init.h"
#include "sdl-display.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <physfs.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace vkbench
{

class screen_window
{
      public:
	// before_mode runs with the file system started, before the window
	// opens: what the mode's set-up reads (arguments, mounted data).
	explicit screen_window(const std::function<void()> &before_mode = {})
	{
		setenv("LP_NUM_THREADS", "0", 0);
		if (!vktest::start_x_and_sdl(m_x, m_error))
			return;
		if (!PHYSFS_isInit())
			PHYSFS_init("bench");
		CGameArg.DbgBpp = 32;
		CGameArg.SysWindow = true;
		if (before_mode)
			before_mode();
		if (vks::gr_init() != 0 || vks::gr_set_mode({640, 480}) != 0 || !vkc::gl_initialized)
			m_error = "the 640 x 480 window could not be opened";
	}
	~screen_window()
	{
		if (vkc::gr_installed)
			vkc::gr_close();
		if (PHYSFS_isInit())
			PHYSFS_deinit();
		if (m_x)
			SDL_Quit();
	}
	screen_window(const screen_window &) = delete;
	screen_window &operator=(const screen_window &) = delete;
	bool ok() const { return m_error.empty(); }
	// True when the window is open; otherwise the benchmark is skipped.
	bool usable(benchmark::State &state) const
	{
		if (ok())
			return true;
		state.SkipWithError(std::string("no display: ").append(m_error).c_str());
		return false;
	}

      private:
	std::unique_ptr<vktest::xvfb> m_x;
	std::string m_error;
};

} // namespace vkbench
