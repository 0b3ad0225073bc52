// Demo files: any input is read record by record in both byte orders,
// header, events and tail, or refused by a short read or a bad record;
// every event read writes bytes that read back to the same event.
#include "fuzz.h"

#include "gen-demo.h"
#include "newdemo.h"

using namespace vks;

namespace
{

#if VK_GAME == 1
constexpr vkgen::game this_game = vkgen::game::vk1;
#else
constexpr vkgen::game this_game = vkgen::game::vk2;
#endif // VK_GAME == 1

// Robot type 1 is a boss; every model has two submodels.
demo_tables tables()
{
	demo_tables t;
	t.robot_is_boss = [](unsigned id) -> int
	{ return id < 8 ? id == 1 : -1; };
	t.robot_model = [](unsigned id) -> int
	{ return id < 8 ? 1 : -1; };
	t.robot_cloaks = [](unsigned id) -> int
	{ return id < 8 ? id == 2 : -1; };
	t.model_submodels = [](unsigned m) -> int
	{ return m < 4 ? 2 : -1; };
	t.model_radius = [](unsigned) -> vkc::fix
	{ return 0x50000; };
	t.powerup_size = [](unsigned) -> vkc::fix
	{ return 0x30000; };
	t.player_model = 0;
	return t;
}

void read_all(std::span<const uint8_t> in, bool swap)
{
	demo_reader r(in, swap);
	const demo_event_context c{tables(), [](int seg, int)
	                           { return seg == 1; },
	                           DEMO_VERSION == 15};
	bool walls = c.wall_block;
	try
	{
		if (r.u8() != DEMO_EV_START_DEMO)
			return;
		demo_header h;
		demo_read_header(r, h);
		for (;;)
		{
			demo_event e;
			e.code = r.u8();
			if (e.code == DEMO_EV_EOF)
			{
				demo_tail t;
				demo_read_tail(r, t, h.game_mode);
				return;
			}
			if (e.code == DEMO_EV_START_FRAME)
			{
				r.s16();
				r.s32();
				r.s32();
				continue;
			}
			demo_event_context ec = c;
			ec.wall_block = walls && e.code == DEMO_EV_NEW_LEVEL;
			demo_read_event(r, e, ec);
			if (e.code == DEMO_EV_NEW_LEVEL)
				walls = false;
			demo_writer w;
			demo_write_event(w, e, ec.tables);
			demo_reader back(w.bytes());
			demo_event again;
			again.code = back.u8();
			demo_read_event(back, again, ec);
			vkfuzz::check(again == e, "an event written reads back the same", std::to_string(e.code));
			vkfuzz::check(back.tell() == w.size(), "an event written reads back whole", std::to_string(e.code));
		}
	}
	catch (const serial::end_of_data &)
	{
	}
	catch (const demo_bad_read &)
	{
	}
}

// A demo whose frames hold one event of every kind.
vkgen::bytes every_event()
{
	demo_writer w;
	w.u8(DEMO_EV_START_DEMO);
	demo_write_header(w, {});
	w.u8(DEMO_EV_START_FRAME);
	w.s16(0);
	w.s32(0);
	w.s32(3276);
	for (unsigned code = 3; code <= 51; ++code)
	{
		demo_event e;
		e.code = static_cast<uint8_t>(code);
		e.text = "text";
		e.obj.render_type = RT_POLYOBJ;
		e.obj.type = OBJ_ROBOT;
		e.obj.id = 1;
		e.obj.movement_type = MT_PHYSICS;
		e.has_walls = code == DEMO_EV_NEW_LEVEL && DEMO_VERSION == 15;
		e.walls.resize(e.has_walls ? 2 : 0);
		demo_write_event(w, e, tables());
	}
	w.u8(DEMO_EV_EOF);
	demo_write_tail(w, {}, 0);
	return w.bytes();
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	vkgen::demo_flight swapped;
	swapped.swapped = true;
	swapped.frames = 3;
	vkgen::demo_flight message;
	message.hud = "Seed message";
	message.frames = 2;
	// Game 1's older layout (game 2 writes its own one for it).
	vkgen::demo_flight older;
	older.version5 = true;
	older.frames = 2;
	return {vkgen::demo_file(this_game), vkgen::demo_file(this_game, swapped), vkgen::demo_file(this_game, message), vkgen::demo_file(this_game, older), every_event()};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	read_all(in, false);
	read_all(in, true);
}
