// The end-of-level flight on the sample corridor: the frame step of the
// flight (the automatic flight and the explosions, no drawing), and the
// outside view drawn by render_endlevel_frame - stars, satellite, terrain
// of 32 or 64 points a side with the mine through the exit hole, the exit
// model and the ship - on the game's window (screen.h).
#include "screen.h"

#include "3d.h"
#include "bm.h"
#include "cargs.h"
#include "display.h"
#include "endlevel.h"
#include "frametime.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gen-endlevel.h"
#include "gen-level.h"
#include "gr.h"
#include "object.h"
#include "ogl_init.h"
#include "palette.h"
#include "piggy.h"
#include "render.h"
#include "terrain.h"

#include <benchmark/benchmark.h>
#include <physfs.h>

#include <vector>

using namespace vks;
using vkc::F1_0;

namespace
{

constexpr segnum_t tunnel_middle = 18;

// The sample corridor with a height map of side points, the exit found and
// the ship in the tunnel's middle, coming from its entrance.
bool load(unsigned side)
{
	if (load_level_bytes("bench.rl2", vkgen::level_file(vkgen::sample_level(1, vkgen::game::vk2), vkgen::game::vk2)) != LEVEL_LOADED)
		return false;
	Viewer = ConsoleObject = &Objects.data()[0];
	ConsoleObject->type = OBJ_PLAYER;
	obj_relink(0, tunnel_middle);
	compute_segment_center(ConsoleObject->pos, Segments.data()[tunnel_middle]);
	compute_segment_center(ConsoleObject->last_pos, Segments.data()[tunnel_middle - 1]);
	exit_point_bmx = exit_point_bmy = static_cast<int>(side / 2);
	return load_terrain(vkgen::height_map_file(side, side), "bench.bbm") && find_exit_geometry();
}

void BM_EndlevelFlightStep(benchmark::State &state)
{
	// The end-of-level song is looked up in the (empty) search path.
	if (!PHYSFS_isInit())
		PHYSFS_init("bench");
	if (!load(32))
	{
		state.SkipWithError("the level does not load");
		return;
	}
	FrameTime = F1_0 / 50;
	for (auto _ : state)
	{
		state.PauseTiming();
		if (!Endlevel_sequence)
		{
			load(32);
			endlevel_data_loaded = 1;
			Piggy_hamfile_version = 2;
			start_endlevel_sequence();
		}
		state.ResumeTiming();
		do_endlevel_frame();
	}
}
BENCHMARK(BM_EndlevelFlightStep);

// The window and a checkered terrain texture, made once for the program.
class screen
{
      public:
	static screen &get()
	{
		static screen s;
		return s;
	}
	bool usable(benchmark::State &state) const { return m_window.usable(state); }
	grs_bitmap texture;

      private:
	screen()
	{
		if (!m_window.ok())
			return;
		for (unsigned i = 0; i < 17; ++i)
			gr_palette[i] = {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(63 - i * 3), static_cast<uint8_t>(i * 2)};
		gr_current_pal = gr_palette;
		m_pixels.resize(64 * 64);
		for (unsigned y = 0; y < 64; ++y)
			for (unsigned x = 0; x < 64; ++x)
				m_pixels[y * 64 + x] = static_cast<uint8_t>(1 + ((x / 8 + y / 8) & 1));
		gr_init_bitmap(texture, vkc::bm_mode::linear, 0, 0, 64, 64, 64, m_pixels.data());
	}
	std::vector<uint8_t> m_pixels;
	vkbench::screen_window m_window;
};

// The camera 60.0 behind and 30.0 above the exit, looking back at it over
// the terrain.
void BM_EndlevelOutsideFrame(benchmark::State &state)
{
	screen &s = screen::get();
	if (!s.usable(state))
		return;
	if (!load(static_cast<unsigned>(state.range(0))))
	{
		state.SkipWithError("the level does not load");
		return;
	}
	terrain_bm = &s.texture;
	static object camera;
	camera = *ConsoleObject;
	camera.type = OBJ_CAMERA;
	vm_vec_scale_add(camera.pos, mine_exit_point, mine_exit_orient.fvec, 60 * F1_0);
	vm_vec_scale_add2(camera.pos, mine_exit_orient.uvec, 30 * F1_0);
	vms_vector to_exit;
	vm_vec_sub(to_exit, mine_exit_point, camera.pos);
	vkc::vm_vector_2_matrix(camera.orient, to_exit, &mine_exit_orient.uvec, nullptr);
	Viewer = &camera;
	Endlevel_sequence = ENDSEQ_OUTSIDE;
	gr_set_default_canvas();
	for (auto _ : state)
	{
		render_endlevel_frame(0);
		glFinish();
	}
	Endlevel_sequence = ENDSEQ_OFF;
	Viewer = ConsoleObject;
}
BENCHMARK(BM_EndlevelOutsideFrame)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
