// The extensions of the game tables: a mission's extra tables ("MAHX", or
// the same without the header) and a level's robot replacements ("HXM!").
// The first input byte chooses. What they add stays within the tables.
#include "fuzz.h"

#include "gamedata-files.h"
#include "polyobj.h"
#include "robot.h"

#include <cstring>

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	vkgen::hamx_tables x;
	x.robots.push_back({});
	x.models.push_back(vkgen::minimal_model(1, 0));
	x.obj_bitmaps = {1};
	x.obj_bitmap_ptrs = {0};
	vkgen::hxm_tables h;
	vkgen::ham_robot r;
	r.model_num = 1;
	h.robots = {{1, r}};
	h.models = {{0, vkgen::minimal_model(1, 0)}};
	h.obj_bitmaps = {{3, 2}};
	return {vkfuzz::with_selector(0, vkgen::hamx_file(x, true)), vkfuzz::with_selector(1, vkgen::hamx_file(x, false)),
	        vkfuzz::with_selector(2, vkgen::hxm_file(h))};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	const bool hxm = sel % 3 == 2;
	const vkfuzz::memory_files files(vkfuzz::sample_game_files(hxm ? "level1.hxm" : "x.ham", rest));
	vkfuzz::gamedata_guard guard;
	gamedata_init();
	if (hxm)
	{
		d_fname level{};
		std::strcpy(level.data(), "level1.rl2");
		load_robot_replacements(level);
	}
	else
		bm_read_extra_robots("x.ham", sel % 3 == 0);
	vkfuzz::check(N_polygon_models <= MAX_POLYGON_MODELS, "models within their table");
	vkfuzz::check(N_robot_types <= MAX_ROBOT_TYPES, "robots within their table");
	vkfuzz::check(N_robot_joints <= MAX_ROBOT_JOINTS, "joints within their table");
}
