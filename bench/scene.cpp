// Whole game views drawn by render_frame with the sample's tables, models
// and bitmaps on the game's window (screen.h), in three scenes: the
// sample's level 1 from the ship's start, a busy room (120 robots and 80
// powerups in view, busy_room_level) and an open block of 21 x 21 x 20
// cubes (8,820 segments) seen from its corner along its diagonal. Each
// frame recomputes the dynamic light, as a frame of the game at 30 frames a
// second does.
//
// BM_SceneFrame is timed as usual. BM_SceneFrameCounted draws a fixed
// number of frames after three that warm the caches; under callgrind
// (bench/callgrind-frame.sh) only its frames are collected, so that the
// instruction count of a frame can be read without the set-up.
#include "screen.h"

#include "3d.h"
#include "bm.h"
#include "display.h"
#include "frametime.h"
#include "game.h"
#include "gamepal.h"
#include "gamesave.h"
#include "gen-level.h"
#include "gr.h"
#include "lighting.h"
#include "object.h"
#include "paging.h"
#include "palette.h"
#include "piggy.h"
#include "process.h"
#include "render.h"
#include "texmerge.h"
#include "vkgen.h"

#include <benchmark/benchmark.h>
#include <physfs.h>

#include <memory>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VK_BENCH_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define VK_BENCH_COLLECT() ((void)0)
#endif // __has_include(<valgrind/callgrind.h>)

using namespace vks;
using vkc::F1_0;

namespace
{

enum class scene
{
	sample,
	busy,
	open,
};

// The window and the sample's game data, read once for the program as the
// game reads it at its start.
class screen
{
      public:
	static const screen &get()
	{
		static screen s;
		return s;
	}
	bool usable(benchmark::State &state) const
	{
		if (!m_window.usable(state))
			return false;
		if (!m_data_ok)
		{
			state.SkipWithError("the sample's game data does not load");
			return false;
		}
		return true;
	}

      private:
	screen()
	{
		if (!m_window.ok())
			return;
		vkgen::sample_write(m_data.path(), vkgen::game::vk2);
		const std::string hog = m_data / vkgen::main_hog_name(vkgen::game::vk2);
		PHYSFS_mount(hog.c_str(), nullptr, 1);
		PHYSFS_mount(m_data.path().c_str(), nullptr, 1);
		gr_use_palette_table(DEFAULT_PALETTE);
		if (gamedata_init() != 0)
			return;
		texmerge_init(10);
		piggy_init_pigfile("groupa.pig");
		init_game();
		m_data_ok = true;
	}
	// The archives close before the file system stops with the window.
	~screen()
	{
		if (m_data_ok)
			gamedata_close();
	}
	vkbench::screen_window m_window;
	vktest::temp_dir m_data;
	bool m_data_ok = false;
};

bool load(scene s)
{
	vkgen::level_desc d;
	switch (s)
	{
	case scene::sample:
		d = vkgen::sample_level(1, vkgen::game::vk2);
		break;
	case scene::busy:
		d = vkgen::busy_room_level();
		break;
	case scene::open:
		d = vkgen::open_block_level(21, 21, 20);
		break;
	}
	if (load_level_bytes("bench.rl2", vkgen::level_file(d, vkgen::game::vk2)) != LEVEL_LOADED)
		return false;
	// As a single-player level starts: the co-operative players' starts
	// hold no ship.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == OBJ_COOP)
			obj_delete(vmobjptridx(static_cast<objnum_t>(i)));
	paging_touch_all();
	Viewer = ConsoleObject = &Objects.data()[0];
	if (s == scene::open)
		vkc::vm_vector_2_matrix(Viewer->orient, vms_vector{F1_0, F1_0 * 3 / 4, F1_0}, nullptr, nullptr);
	Viewer_eye = Viewer->pos;
	Clear_window = 2;
	FrameTime = F1_0 / 30;
	return true;
}

void draw_frame()
{
	window_rendered_data window;
	render_frame(0, window);
}

void BM_SceneFrame(benchmark::State &state)
{
	if (!screen::get().usable(state))
		return;
	if (!load(static_cast<scene>(state.range(0))))
	{
		state.SkipWithError("the level does not load");
		return;
	}
	gr_set_default_canvas();
	for (auto _ : state)
	{
		glClear(GL_COLOR_BUFFER_BIT);
		draw_frame();
		glFinish();
	}
}
BENCHMARK(BM_SceneFrame)->ArgName("scene")->Arg(static_cast<int>(scene::sample))->Arg(static_cast<int>(scene::busy))->Arg(static_cast<int>(scene::open))->Unit(benchmark::kMillisecond);

void BM_SceneFrameCounted(benchmark::State &state)
{
	if (!screen::get().usable(state))
		return;
	if (!load(static_cast<scene>(state.range(0))))
	{
		state.SkipWithError("the level does not load");
		return;
	}
	gr_set_default_canvas();
	for (unsigned i = 0; i < 3; ++i)
		draw_frame();
	glFinish();
	for (auto _ : state)
	{
		VK_BENCH_COLLECT();
		draw_frame();
		VK_BENCH_COLLECT();
	}
	glFinish();
	state.counters["frames"] = static_cast<double>(state.iterations());
}
BENCHMARK(BM_SceneFrameCounted)->ArgName("scene")->Arg(static_cast<int>(scene::sample))->Arg(static_cast<int>(scene::busy))->Arg(static_cast<int>(scene::open))->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
