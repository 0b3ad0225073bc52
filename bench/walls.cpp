// Doors in motion: wall_frame_process over up to 90 automatic doors (a
// row of cubes with a door between each pair), each run one whole cycle of
// opening, waiting and closing at 0.1 s a frame.
#include "frametime.h"
#include "gamesave.h"
#include "gen-level.h"
#include "object.h"
#include "segment.h"
#include "wall.h"

#include <benchmark/benchmark.h>

using namespace vks;

namespace
{

constexpr uint8_t door_type = 2, door_auto = 16;

bool load_door_row(unsigned doors)
{
	vkgen::cube_mine m;
	for (unsigned z = 0; z <= doors; ++z)
		m.add(0, 0, static_cast<int>(z));
	vkgen::level_desc d;
	m.into(d);
	d.objects.push_back({});
	for (unsigned k = 0; k < doors; ++k)
		for (const auto &[seg, side] : {std::pair{k, 4u}, std::pair{k + 1, 5u}})
		{
			vkgen::lvl_wall w;
			w.segnum = static_cast<uint16_t>(seg);
			w.sidenum = static_cast<int8_t>(side);
			w.type = door_type;
			w.flags = door_auto;
			w.clip_num = 0;
			d.segments[seg].sides[side].wall = static_cast<uint8_t>(d.walls.size());
			d.walls.push_back(w);
		}
	wclip door{};
	door.play_time = F1_0;
	door.num_frames = 10;
	for (unsigned i = 0; i < 10; ++i)
		door.frames[i] = static_cast<int16_t>(100 + i);
	door.open_sound = door.close_sound = -1;
	WallAnims[0] = door;
	Num_wall_anims = 1;
	return load_level_bytes("doors.rl2", vkgen::level_file(d, vkgen::game::vk2)) == LEVEL_LOADED;
}

void BM_door_cycle(benchmark::State &state)
{
	const auto doors = static_cast<unsigned>(state.range(0));
	if (!load_door_row(doors))
	{
		state.SkipWithError("the row of doors did not load");
		return;
	}
	FrameTime = F1_0 / 10;
	for (auto _ : state)
	{
		for (unsigned k = 0; k < doors; ++k)
			wall_open_door(static_cast<segnum_t>(k), 4);
		while (Num_open_doors)
			wall_frame_process();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * doors));
}
BENCHMARK(BM_door_cycle)->Arg(1)->Arg(10)->Arg(90);

} // namespace
