// The cost of a frame of the main menu on the sample data (one step of the
// event loop: input, the windows' drawing and presenting the frame) with
// screenshots allowed, as the program starts, and with them refused
// (-gl_readpixels_ok 0), against a bare loop that only clears and
// presents, in the same run on the same 640 x 480 window (screen.h), with
// the frame pacing on a clock that never waits. Allowing screenshots must
// cost a frame nothing: compare BM_FrameMainMenu/frame_reading:1 with
// /frame_reading:0; what the menu's drawing costs over the bare loop is
// BM_FrameMainMenu against BM_FrameClearAndSwap.
#include "screen.h"

#include "cargs.h"
#include "event.h"
#include "gamefont.h"
#include "menu.h"
#include "player.h"
#include "process.h"
#include "text.h"
#include "timer.h"
#include "vkgen.h"
#include "window.h"

#include <benchmark/benchmark.h>
#if defined(VK_USE_OGLES)
#include <EGL/egl.h>
#endif // defined(VK_USE_OGLES)

#include <physfs.h>

#include <cstdint>

namespace
{

// Ticks that move only when the frame pacing waits.
uint32_t fake_now;
const vkc::timer_ticks_source instant_clock{[]
                                            { return fake_now; },
                                            [](uint32_t ms)
                                            { fake_now += ms; }};

// As the program starts: screenshots allowed, and the frame pacing on the
// clock above.
void program_start()
{
	CGameArg.DbgGlReadPixelsOk = true;
	vkc::timer_set_ticks_source(&instant_clock);
}

// The window, opened once for the program.
class screen
{
      public:
	static const vkbench::screen_window &get()
	{
		static screen s;
		return s.m_window;
	}

      private:
	screen() = default;
	~screen() { vkc::timer_set_ticks_source(nullptr); }
	vkbench::screen_window m_window{program_start};
};

bool open_screen(benchmark::State &state)
{
	return screen::get().usable(state);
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
	CGameArg.DbgGlReadPixelsOk = state.range(0) != 0;
	for (auto _ : state)
		vkc::event_process();
	glFinish();
	CGameArg.DbgGlReadPixelsOk = true;
	while (vkc::window *const w = vkc::window_get_front())
		vkc::window_close(w);
	vks::gamefont_close();
	PHYSFS_unmount((data / vkgen::main_hog_name(vkgen::game::vk2)).c_str());
}
BENCHMARK(BM_FrameMainMenu)->ArgName("frame_reading")->Arg(1)->Arg(0);

} // namespace
