// The HUD's cost per frame and the automap's on a big mine: the gauges of
// the full cockpit and of the status bar, the full-screen HUD with a queue
// of messages, and the automap's edge table of a generated mine of 9000
// cube segments built, limited in depth and drawn from its middle.
//
// The drawing runs on the game's window (screen.h), on the sample's
// pictures and fonts in a temporary directory.
#include "screen.h"

#include "automap.h"
#include "bm.h"
#include "display.h"
#include "frametime.h"
#include "game.h"
#include "gamefont.h"
#include "gamesave.h"
#include "gauges.h"
#include "gen-font.h"
#include "gen-ham.h"
#include "gen-level.h"
#include "gen-palette.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "gr.h"
#include "hudmsg.h"
#include "object.h"
#include "palette.h"
#include "piggy.h"
#include "playsave.h"
#include "process.h"
#include "vkgen.h"

#include <benchmark/benchmark.h>
#include <physfs.h>

using namespace vks;
using vkc::F1_0;

namespace
{

// The 9000-cube mine, loaded once, every segment seen.
bool load_big_level()
{
	static bool loaded = false;
	if (!loaded)
	{
		static const vkgen::bytes f = vkgen::level_file(vkgen::grid_level(9000), vkgen::game::vk2);
		loaded = load_level_bytes("grid.rl2", f) == LEVEL_LOADED;
	}
	Automap_visited.fill(1);
	return loaded;
}

// The sample's pictures, sounds and fonts, written to a temporary
// directory and mounted.
void mount_sample(const vktest::temp_dir &dir)
{
	for (const auto &e : vkgen::sample_font_files())
		vkgen::write_file(dir / e.name, e.data);
	vkgen::write_file(dir / "vornask2.ham", vkgen::sample_ham_file());
	vkgen::write_file(dir / "vornask2.s11", vkgen::sound_file(vkgen::sample_sounds()));
	vkgen::write_file(dir / "vornask2.s22", vkgen::sound_file(vkgen::sample_sounds()));
	vkgen::write_file(dir / "groupa.pig", vkgen::sample_pig_file());
	PHYSFS_mount(dir.path().c_str(), nullptr, 1);
}

// The window and the sample's game data and fonts, opened once.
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
		gamefont_init();
		gamedata_init();
		piggy_init_pigfile("groupa.pig");
		vkc::gr_read_palette_bytes(vkgen::sample_palette_file(), true);
		vkc::gr_palette_load(vkc::gr_palette);
	}
	const vktest::temp_dir m_dir;
	vkbench::screen_window m_window{[this]
	                                { mount_sample(m_dir); }};
};

bool open_screen(benchmark::State &state)
{
	return screen::get().usable(state);
}

// A ship with some of everything the gauges show.
object &bench_ship()
{
	static object ship{};
	ship.shields = 75 * F1_0;
	auto &pi = ship.ctype.player_info;
	pi.energy = 60 * F1_0;
	pi.homing_object_dist = -F1_0;
	pi.powerup_flags = PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY;
	pi.primary_weapon_flags = 3;
	pi.secondary_ammo[0] = 5;
	ConsoleObject = &ship;
	Viewer = &ship;
	Players[Player_num].lives = 3;
	Players[Player_num].score = 12345;
	return ship;
}

void gauges(benchmark::State &state, int mode)
{
	if (!open_screen(state))
		return;
	bench_ship();
	PlayerCfg.CockpitMode = {mode, mode};
	FrameTime = F1_0 / 60;
	init_gauges();
	for (auto _ : state)
	{
		vkc::gr_set_default_canvas();
		render_gauges();
		draw_hud();
		vks::gr_flip();
	}
	glFinish();
	ConsoleObject = nullptr;
	Viewer = nullptr;
}

void BM_GaugesFullCockpit(benchmark::State &state)
{
	gauges(state, CM_FULL_COCKPIT);
}
BENCHMARK(BM_GaugesFullCockpit);

void BM_GaugesStatusBar(benchmark::State &state)
{
	gauges(state, CM_STATUS_BAR);
}
BENCHMARK(BM_GaugesStatusBar);

void BM_FullScreenHudWithMessages(benchmark::State &state)
{
	if (!open_screen(state))
		return;
	bench_ship();
	PlayerCfg.CockpitMode = {CM_FULL_SCREEN, CM_FULL_SCREEN};
	FrameTime = 0;
	for (int i = 0; i < 4; ++i)
		HUD_init_message(HUD_MSG_DEFAULT, "Message number %d", i);
	for (auto _ : state)
	{
		vkc::gr_set_default_canvas();
		draw_hud();
		vks::gr_flip();
	}
	glFinish();
	HUD_clear_messages();
	ConsoleObject = nullptr;
	Viewer = nullptr;
}
BENCHMARK(BM_FullScreenHudWithMessages);

void BM_AutomapBuildEdges9000(benchmark::State &state)
{
	if (!load_big_level())
	{
		state.SkipWithError("the 9000-cube level did not load");
		return;
	}
	automap_edges am;
	init_automap_colors(am);
	for (auto _ : state)
	{
		automap_build_edge_list(am, 0, false);
		benchmark::DoNotOptimize(am.num_edges);
	}
	state.counters["edges"] = am.num_edges;
}
BENCHMARK(BM_AutomapBuildEdges9000)->Unit(benchmark::kMillisecond);

void BM_AutomapDepthLimit9000(benchmark::State &state)
{
	if (!load_big_level())
	{
		state.SkipWithError("the 9000-cube level did not load");
		return;
	}
	automap_edges am;
	automap_build_edge_list(am, 0, false);
	unsigned limit = 1;
	for (auto _ : state)
	{
		adjust_segment_limit(am, limit);
		limit = limit % am.max_segments_away + 1;
	}
}
BENCHMARK(BM_AutomapDepthLimit9000);

void BM_AutomapDraw9000(benchmark::State &state)
{
	if (!open_screen(state))
		return;
	if (!load_big_level())
	{
		state.SkipWithError("the 9000-cube level did not load");
		return;
	}
	automap_edges am;
	init_automap_colors(am);
	automap_build_edge_list(am, 0, false);
	// From outside the block's corner, looking across it.
	const vkc::vms_vector eye{-200 * F1_0, 150 * F1_0, -200 * F1_0};
	vkc::vms_matrix view{};
	view.rvec = {46341, 0, -46341};
	view.uvec = {-26755, 53510, -26755};
	view.fvec = {37837, 37837, 37837};
	for (auto _ : state)
	{
		vkc::gr_set_default_canvas();
		vkc::g3_start_frame();
		vkc::g3_set_view_matrix(eye, view, 0x9000);
		draw_all_edges(am, eye);
		vkc::g3_end_frame();
		vks::gr_flip();
	}
	glFinish();
	state.counters["edges"] = am.num_edges;
}
BENCHMARK(BM_AutomapDraw9000)->Unit(benchmark::kMillisecond);

} // namespace
