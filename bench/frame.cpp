// The cost of a frame of the main menu on the sample data (one step of the
// event loop: input, the windows' drawing and presenting the frame) against a bare loop that
// only clears and presents, in the same run on the same 640 x 480 window.
//
// Runs on a private X server (Xvfb, as the display tests start it) with
// the frame pacing on a clock that never waits; without Xvfb or GL each
// benchmark reports why and skips. The software rasteriser draws in the
// calling thread (LP_NUM_THREADS=0 unless set otherwise), so that the CPU
// time of the benchmark's thread holds the whole frame but the X server's
// copy to its screen, and stays steady on a busy machine.
#include "cargs.h"
#include "display.h"
#include "event.h"
#include "gamefont.h"
#include "gr.h"
#include "menu.h"
#include "ogl_init.h"
#include "player.h"
#include "process.h"
#include "text.h"
#include "vkgen.h"
#include "sdl-display.h"
#include "timer.h"
#include "window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#if defined(VK_USE_OGLES)
#include <EGL/egl.h>
#endif // defined(VK_USE_OGLES)

#include <physfs.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Ticks that move only when the frame pacing waits.
uint32_t fake_now;
const vkc::timer_ticks_source instant_clock{[]
                                            { return fake_now; },
                                            [](uint32_t ms)
                                            { fake_now += ms; }};

// The window of the game, opened once for the program.
class screen
{
      public:
	static screen &get()
	{
		static screen s;
		return s;
	}
	const std::string &error() const { return m_error; }

      private:
	screen()
	{
		setenv("LP_NUM_THREADS", "0", 0);
		if (!vktest::start_x_and_sdl(m_x, m_error))
			return;
		PHYSFS_init("bench");
		CGameArg.DbgBpp = 32;
		CGameArg.SysWindow = true;
		// As the program starts: screenshots allowed.
		CGameArg.DbgGlReadPixelsOk = true;
		vkc::timer_set_ticks_source(&instant_clock);
		if (vks::gr_init() != 0 || vks::gr_set_mode({640, 480}) != 0 || !vkc::gl_initialized)
			m_error = "the 640 x 480 window could not be opened";
	}
	~screen()
	{
		vkc::timer_set_ticks_source(nullptr);
		if (vkc::gr_installed)
			vkc::gr_close();
		if (PHYSFS_isInit())
			PHYSFS_deinit();
		if (m_x)
			SDL_Quit();
	}
	std::unique_ptr<vktest::xvfb> m_x;
	std::string m_error;
};

bool open_screen(benchmark::State &state)
{
	const screen &s = screen::get();
	if (!s.error().empty())
	{
		state.SkipWithError(("no display: " + s.error()).c_str());
		return false;
	}
	return true;
}

// The bare loop: a clear, and the window system's own swap without
// anything the engine does around it.
void BM_FrameClearAndSwap(benchmark::State &state)
{
	if (!open_screen(state))
		return;
#if defined(VK_USE_OGLES)
	const EGLDisplay display = eglGetCurrentDisplay();
	const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
#endif // defined(VK_USE_OGLES)
	for (auto _ : state)
	{
		glClear(GL_COLOR_BUFFER_BIT);
#if defined(VK_USE_OGLES)
		eglSwapBuffers(display, surface);
#else
		SDL_GL_SwapBuffers();
#endif // defined(VK_USE_OGLES)
	}
	glFinish();
}
BENCHMARK(BM_FrameClearAndSwap);

void BM_FrameMainMenu(benchmark::State &state)
{
	if (!open_screen(state))
		return;
	// The sample data gives the menu its texts, fonts, palette and picture;
	// a pilot is chosen, so that the menu does not ask for one.
	const vktest::temp_dir data;
	vkgen::sample_write(data.path(), vkgen::game::vk2);
	PHYSFS_mount((data / vkgen::main_hog_name(vkgen::game::vk2)).c_str(), nullptr, 1);
	load_text();
	vks::gamefont_init();
	vks::Players[vks::Player_num].callsign = {'b', 'e', 'n', 'c', 'h'};
	vks::DoMenu();
	for (auto _ : state)
		vkc::event_process();
	glFinish();
	while (vkc::window *const w = vkc::window_get_front())
		vkc::window_close(w);
	vks::gamefont_close();
	PHYSFS_unmount((data / vkgen::main_hog_name(vkgen::game::vk2)).c_str());
}
BENCHMARK(BM_FrameMainMenu);

} // namespace
