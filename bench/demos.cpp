// Demo recording and playback against the live frame, on a generated
// level of 1000 cube segments holding 350 flying objects: the live frame's
// movement of all objects (object_move_all), which playback replaces by
// reading a recorded frame and giving its records to the objects
// (BM_DemoPlaybackFrame_350; target: no more costly), and the recorder's
// work for a frame in which all 350 are drawn: the records alone
// (BM_DemoRecordFrame_350), and the recorder itself writing them to its
// file (BM_DemoRecorderFrame_350; target: under a tenth of the live
// frame).
#include "cargs.h"
#include "frametime.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gen-level.h"
#include "maths.h"
#include "newdemo.h"
#include "object.h"
#include "segment.h"

#include <benchmark/benchmark.h>
#include <physfs.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace vks;

namespace
{

// Lasers: their records need no robot or model table.
void fill_pool()
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::grid_level(1000), vkgen::game::vk2);
	load_level_bytes("block.rl2", f);
	d_srand(3);
	while (num_objects < MAX_OBJECTS)
	{
		const segnum_t s = static_cast<segnum_t>((static_cast<unsigned>(d_rand()) * Segments.get_count()) >> 15);
		vms_vector p;
		pick_random_point_in_seg(p, Segments.data()[s]);
		const imobjptridx_t o = obj_create(OBJ_WEAPON, 0, s, p, nullptr, F1_0, CT_NONE, MT_PHYSICS, RT_LASER);
		if (o == object_none)
			continue;
		physics_info &pi = static_cast<object *>(o)->mtype.phys_info;
		pi.mass = F1_0;
		pi.flags = PF_BOUNCE;
		pi.velocity = {(d_rand() - 0x4000) * 80, (d_rand() - 0x4000) * 80, (d_rand() - 0x4000) * 80};
		static_cast<object *>(o)->lifeleft = 100 * F1_0;
	}
}

// The frame's records: a frame start and one drawn object each.
std::vector<uint8_t> record_frame()
{
	const demo_tables t = demo_live_tables();
	demo_writer w;
	w.u8(DEMO_EV_START_FRAME);
	w.s16(0);
	w.s32(0);
	w.s32(3276);
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type != OBJ_WEAPON)
			continue;
		demo_event e;
		e.code = DEMO_EV_RENDER_OBJECT;
		e.obj = demo_object_of(o);
		demo_write_event(w, e, t);
	}
	return w.bytes();
}

void BM_LiveMoveAll_350(benchmark::State &state)
{
	fill_pool();
	FrameTime = F1_0 / 30;
	for (auto _ : state)
		object_move_all();
	FrameTime = 0;
}
BENCHMARK(BM_LiveMoveAll_350)->Unit(benchmark::kMicrosecond);

void BM_DemoRecordFrame_350(benchmark::State &state)
{
	fill_pool();
	std::size_t bytes = 0;
	for (auto _ : state)
	{
		const auto b = record_frame();
		bytes = b.size();
		benchmark::DoNotOptimize(b.data());
	}
	state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DemoRecordFrame_350)->Unit(benchmark::kMicrosecond);

// The recorder started on the pool, writing to a temporary directory:
// each iteration is one recorded frame, its start and every object drawn.
void BM_DemoRecorderFrame_350(benchmark::State &state)
{
	fill_pool();
	std::string dir = (std::filesystem::temp_directory_path() / "vkbench-XXXXXX").string();
	if (!mkdtemp(dir.data()) || (!PHYSFS_isInit() && !PHYSFS_init("vkbench")) || !PHYSFS_setWriteDir(dir.c_str()))
	{
		state.SkipWithError("no temporary directory");
		return;
	}
	ConsoleObject = Objects.data();
	newdemo_start_recording();
	if (Newdemo_state != ND_STATE_RECORDING)
	{
		state.SkipWithError("the recording did not start");
		return;
	}
	const fix frame = F1_0 / 30;
	for (auto _ : state)
	{
		GameTime64 += frame;
		newdemo_record_start_frame(frame);
		for (unsigned i = 0; i < Objects.get_count(); ++i)
			if (Objects.data()[i].type != OBJ_NONE)
				newdemo_record_render_object(Objects.data()[i]);
	}
	state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(Newdemo_num_written), benchmark::Counter::kAvgIterations);
	// Named by the template, without a prompt.
	CGameArg.SysRecordDemoNameTemplate = "bench";
	newdemo_stop_recording();
	CGameArg.SysRecordDemoNameTemplate.clear();
	PHYSFS_setWriteDir(nullptr);
	std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DemoRecorderFrame_350)->Unit(benchmark::kMicrosecond);

void BM_DemoPlaybackFrame_350(benchmark::State &state)
{
	fill_pool();
	const std::vector<uint8_t> frame = record_frame();
	const demo_event_context c{demo_live_tables(), nullptr, false};
	for (auto _ : state)
	{
		// As the frame reader does: every object but the first freed, then
		// each record read into a new slot and linked to its segment.
		reset_objects(1);
		demo_reader r(frame);
		r.u8();
		r.s16();
		r.s32();
		r.s32();
		while (r.tell() < r.size())
		{
			demo_event e;
			e.code = r.u8();
			demo_read_event(r, e, c);
			const imobjptridx_t slot = obj_allocate();
			if (slot == object_none)
				break;
			object &o = *static_cast<object *>(slot);
			demo_set_object(o, e.obj);
			obj_link(slot, o.segnum);
		}
	}
}
BENCHMARK(BM_DemoPlaybackFrame_350)->Unit(benchmark::kMicrosecond);

} // namespace
