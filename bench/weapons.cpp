// A generated level of 1000 cube segments (a block 10 x 10 x 10): frames of
// the weapon step for 250 homing missiles among 60 robots (target checks
// and searches on the 30 Hz clock, steering and speed limits), and frames of
// digi_sync_sounds for 150 sounds linked to sides across the block heard
// from its middle.
#include "digi.h"
#include "frametime.h"
#include "game.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gen-level.h"
#include "laser.h"
#include "maths.h"
#include "object.h"
#include "piggy.h"
#include "bm.h"
#include "segment.h"
#include "weapon.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vks;

namespace
{

void load_block()
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::grid_level(1000), vkgen::game::vk2);
	load_level_bytes("block.rl2", f);
	reset_objects(1);
	ConsoleObject = Viewer = &Objects.data()[0];
	compute_segment_center(ConsoleObject->pos, Segments.data()[555]);
	obj_relink(0, 555);
	ConsoleObject->orient = vms_matrix{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
}

segnum_t random_segment()
{
	return static_cast<segnum_t>((static_cast<unsigned>(d_rand()) * Segments.get_count()) >> 15);
}

std::vector<objnum_t> fill_weapons()
{
	load_block();
	d_srand(5);
	Game_mode = 0;
	Difficulty_level = 2;
	weapon_info &w = Weapon_info[HOMING_ID];
	w = {};
	w.render_type = 1;
	w.homing_flag = 1;
	w.speedvar = 128;
	w.children = weapon_id_type::unspecified;
	w.lifetime = 1000 * F1_0;
	w.mass = F1_0;
	w.speed.fill(40 * F1_0);
	for (int i = 0; i < 60; ++i)
	{
		const segnum_t s = random_segment();
		vms_vector p;
		compute_segment_center(p, Segments.data()[s]);
		obj_create(OBJ_ROBOT, 0, s, p, nullptr, 4 * F1_0, CT_NONE, MT_NONE, RT_NONE);
	}
	std::vector<objnum_t> missiles;
	while (missiles.size() < 250)
	{
		const segnum_t s = random_segment();
		vms_vector p;
		pick_random_point_in_seg(p, Segments.data()[s]);
		vms_vector dir;
		dir.x = d_rand() - 0x4000;
		dir.y = d_rand() - 0x4000;
		dir.z = d_rand() - 0x4000;
		vm_vec_normalize_quick(dir);
		const imobjptridx_t m = Laser_create_new(dir, p, s, vmobjptridx(ConsoleObject), HOMING_ID, 0);
		if (m == object_none)
			break;
		// Each missile holds a robot as its candidate target.
		static_cast<object *>(m)->ctype.laser_info.track_goal = static_cast<objnum_t>(1 + missiles.size() % 60);
		missiles.push_back(m.get_unchecked_index());
	}
	GameTime64 = 100 * F1_0;
	FrameTime = F1_0 / 60;
	return missiles;
}

void BM_weapon_sequence_250_homing(benchmark::State &state)
{
	const std::vector<objnum_t> missiles = fill_weapons();
	for (auto _ : state)
	{
		GameTime64 += FrameTime;
		calc_d_tick();
		calc_d_homer_tick();
		for (const objnum_t m : missiles)
			if (Objects.data()[m].type == OBJ_WEAPON)
				Laser_do_weapon_sequence(vmobjptridx(m));
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(missiles.size()));
}
BENCHMARK(BM_weapon_sequence_250_homing);

void BM_digi_sync_sounds_150(benchmark::State &state)
{
	load_block();
	d_srand(7);
	static const std::vector<uint8_t> samples(1000, 128);
	Sounds.fill(255);
	Sounds[1] = 1;
	GameSounds[1] = {8, 11025, static_cast<int>(samples.size()), samples.data()};
	digi_init_sounds();
	for (std::size_t i = 0; i < MAX_SOUND_OBJECTS; ++i)
	{
		const segnum_t s = random_segment();
		vms_vector p;
		compute_center_point_on_side(p, Segments.data()[s], 0);
		digi_link_sound_to_pos(1, s, 0, p, 1, F1_0);
	}
	GameTime64 = 100 * F1_0;
	for (auto _ : state)
	{
		// A new frame each time, so that the path cache is flushed as in
		// play.
		GameTime64 += F1_0 / 60;
		digi_sync_sounds();
		benchmark::DoNotOptimize(SoundObjects[0].volume);
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(MAX_SOUND_OBJECTS));
	digi_init_sounds();
	GameSounds[1] = {};
}
BENCHMARK(BM_digi_sync_sounds_150);

} // namespace
