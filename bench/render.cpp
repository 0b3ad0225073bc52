// The mine renderer on the sample level and on a generated block of 9000
// cubes seen along its diagonal (the render list fills its 500 entries):
// the traversal alone (segment list and object lists, no GL), and whole
// views drawn by render_frame on the game's window (screen.h).
#include "screen.h"

#include "3d.h"
#include "bm.h"
#include "display.h"
#include "gamesave.h"
#include "gen-level.h"
#include "gr.h"
#include "object.h"
#include "palette.h"
#include "piggy.h"
#include "render.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

using namespace vks;
using vkc::F1_0;

namespace
{

enum class mine
{
	sample,
	grid,
};

// Load the level and put the viewer at its place: the player's start of
// the sample, the corner cube of the block looking along its diagonal.
bool load(mine m)
{
	const vkgen::level_desc d = m == mine::sample ? vkgen::sample_level(1, vkgen::game::vk2) : vkgen::grid_level(9000);
	if (load_level_bytes("bench.rl2", vkgen::level_file(d, vkgen::game::vk2)) != LEVEL_LOADED)
		return false;
	Viewer = ConsoleObject = &Objects.data()[0];
	if (m == mine::grid)
	{
		Viewer->pos = {2 * F1_0, 2 * F1_0, 2 * F1_0};
		Viewer->segnum = 0;
		vkc::vm_vector_2_matrix(Viewer->orient, vms_vector{F1_0, F1_0 / 2, F1_0}, nullptr, nullptr);
	}
	Viewer_eye = Viewer->pos;
	return true;
}

void BM_RenderTraversal(benchmark::State &state)
{
	const mine m = static_cast<mine>(state.range(0));
	if (!load(m))
	{
		state.SkipWithError("the level does not load");
		return;
	}
	// The view of a 640 x 480 canvas of square pixels.
	vkc::Canvas_width = 640;
	vkc::Canvas_height = 480;
	vkc::Canv_w2 = 640 * 32768;
	vkc::Canv_h2 = 480 * 32768;
	vkc::Window_scale = {F1_0 * 3 / 4, F1_0, F1_0};
	vkc::g3_set_view_matrix(Viewer_eye, Viewer->orient, Render_zoom);
	auto rs = std::make_unique<render_state_t>();
	for (auto _ : state)
	{
		render_start_frame();
		rs->reset();
		build_segment_list(*rs, Viewer->segnum, 640, 480);
		build_object_lists(*rs);
		benchmark::DoNotOptimize(rs->N_render_segs);
	}
	state.counters["segments"] = rs->N_render_segs;
}
BENCHMARK(BM_RenderTraversal)->Arg(static_cast<int>(mine::sample))->Arg(static_cast<int>(mine::grid));

// The window and eight checkered textures, made once for the program.
class screen
{
      public:
	static const vkbench::screen_window &get()
	{
		static screen s;
		return s.m_window;
	}

      private:
	screen()
	{
		if (!m_window.ok())
			return;
		for (unsigned i = 0; i < 17; ++i)
			gr_palette[i] = {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(63 - i * 3), static_cast<uint8_t>(i * 2)};
		gr_current_pal = gr_palette;
		for (unsigned t = 0; t < m_pixels.size(); ++t)
		{
			m_pixels[t].resize(64 * 64);
			for (unsigned y = 0; y < 64; ++y)
				for (unsigned x = 0; x < 64; ++x)
					m_pixels[t][y * 64 + x] = static_cast<uint8_t>(1 + 2 * t + ((x / 8 + y / 8) & 1));
			gr_init_bitmap(GameBitmaps[t + 1], vkc::bm_mode::linear, 0, 0, 64, 64, 64, m_pixels[t].data());
			Textures[t] = bitmap_index{static_cast<uint16_t>(t + 1)};
			TmapInfo[t].eclip_num = -1;
		}
		NumTextures = static_cast<unsigned>(m_pixels.size());
	}
	std::array<std::vector<uint8_t>, 8> m_pixels;
	vkbench::screen_window m_window;
};

void BM_RenderFrame(benchmark::State &state)
{
	if (!screen::get().usable(state))
		return;
	if (!load(static_cast<mine>(state.range(0))))
	{
		state.SkipWithError("the level does not load");
		return;
	}
	gr_set_default_canvas();
	for (auto _ : state)
	{
		glClear(GL_COLOR_BUFFER_BIT);
		window_rendered_data window;
		render_frame(0, window);
		glFinish();
	}
}
BENCHMARK(BM_RenderFrame)->Arg(static_cast<int>(mine::sample))->Arg(static_cast<int>(mine::grid))->Unit(benchmark::kMillisecond);

} // namespace
