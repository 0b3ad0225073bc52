// Saved games: a file is either refused with what is wrong with it, the
// level left as it was, or restored into the sample level with every
// count within its table and every number naming something the level
// has; a restored game writes a file that restores again.
#include "fuzz.h"

#include "ai.h"
#include "frametime.h"
#include "game-seams.h"
#include "gamesave.h"
#include "gen-level.h"
#include "object.h"
#include "player.h"
#include "segment.h"
#include "state.h"
#include "trigger.h"
#include "wall.h"

#include <cstring>

using namespace vks;

namespace
{

constexpr vkgen::game this_game = VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2;

// The sample's first level with the local ship at its start.
void load_sample()
{
	static const vkgen::bytes level = vkgen::level_file(vkgen::sample_level(1, this_game), this_game);
	vkfuzz::check(load_level_bytes("sample.lvl", level) == LEVEL_LOADED, "the sample level loads");
	Game_mode = 0;
	Player_num = 0;
	Players[0] = {};
	Players[0].connected = CONNECT_PLAYING;
	Players[0].objnum = 0;
	ConsoleObject = &Objects.data()[0];
	init_ai_objects();
	GameTime64 = 0;
}

void check_state()
{
	const unsigned nsegs = Segments.get_count();
	vkfuzz::check(Objects.get_count() >= 1 && Objects.get_count() <= MAX_OBJECTS, "the object count fits the pool");
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type != OBJ_NONE)
			vkfuzz::check(o.segnum < nsegs, "objects are in segments", std::to_string(i));
	}
	vkfuzz::check(ConsoleObject && ConsoleObject->type == OBJ_PLAYER, "the ship is a ship");
	vkfuzz::check(Walls.get_count() <= MAX_WALLS && Triggers.get_count() <= MAX_TRIGGERS && Num_open_doors <= MAX_DOORS, "counts fit their tables");
	for (unsigned i = 0; i < Walls.get_count(); ++i)
		vkfuzz::check(Walls.data()[i].segnum < nsegs, "walls are on sides of the level");
	for (unsigned s = 0; s < nsegs; ++s)
		for (const side &sd : Segments.data()[s].sides)
			vkfuzz::check(sd.wall_num == wall_none || sd.wall_num < Walls.get_count(), "sides name walls");
	vkfuzz::check(Point_segs_free_ptr <= MAX_POINT_SEGS, "the path pool's fill fits it");
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	load_sample();
	const std::vector<uint8_t> file = state_write_game("seed", {});
	std::vector<vkgen::bytes> s{vkgen::bytes(file.begin(), file.end())};
#if VK_GAME == 2
	// Version 21: no omega charge at the end.
	vkgen::bytes v21(file.begin(), file.end() - 4);
	v21[4] = 21;
	s.push_back(v21);
#endif // VK_GAME == 2
	return s;
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	load_sample();
	const std::string why = state_restore_level(in, secret_restore::none);
	if (why.empty())
	{
		check_state();
		const std::vector<uint8_t> again = state_write_game("", {});
		load_sample();
		vkfuzz::check(state_restore_level(again, secret_restore::none).empty(), "a written file restores");
		check_state();
	}
	init_objects();
	Walls.set_count(0);
	Triggers.set_count(0);
	Num_open_doors = 0;
	Segments.set_count(0);
}
