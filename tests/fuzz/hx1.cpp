// A game-1 level's robot data ("hx1") over the generated game-1 tables:
// whatever the file says, every replaced robot, joint, model and object
// bitmap stays within its table, a refusal names the file and changes
// nothing, and closing puts the game's own tables back.
#include "fuzz.h"

#include "bm.h"
#include "bmread.h"
#include "custom.h"
#include "gen-text.h"
#include "gen-vn1.h"
#include "piggy.h"
#include "polyobj.h"
#include "robot.h"
#include "gamedata-files.h"

#include <cstring>
#include <numeric>

using namespace vks;

namespace
{

// The parts of the tables the robot data may change, as bytes.
std::vector<uint8_t> snapshot()
{
	std::vector<uint8_t> s;
	auto add = [&s](const auto &v)
	{
		const auto *p = reinterpret_cast<const uint8_t *>(&v);
		s.insert(s.end(), p, p + sizeof(v));
	};
	for (unsigned i = 0; i < MAX_ROBOT_TYPES; ++i)
	{
		const robot_info &r = Robot_info[i];
		add(r.model_num), add(r.score_value), add(r.strength), add(r.n_guns), add(r.anim_states);
	}
	for (unsigned i = 0; i < VN1_MAX_ROBOT_JOINTS; ++i)
		add(Robot_joints[i]);
	for (unsigned i = 0; i < VN1_MAX_POLYGON_MODELS; ++i)
	{
		const polymodel &pm = Polygon_models[i];
		add(pm.n_models), add(pm.model_data_size), add(pm.model_data.get()), add(Dying_modelnums[i]), add(Dead_modelnums[i]);
	}
	for (unsigned i = 0; i < VN1_MAX_OBJ_BITMAPS; ++i)
		add(ObjBitmaps[i]);
	return s;
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	auto t = vkgen::vn1_sample_hx1_tables();
	auto two = t;
	two.robots.push_back({29, two.robots[0].second});
	two.joints.push_back({599, {2, 1, 2, 3}});
	two.obj_bitmaps.push_back({209, 1});
	return {vkgen::vn1_hx1_file(t), vkgen::vn1_hx1_file(two)};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	auto files = vkfuzz::vn1_archive_files();
	files.push_back({"BITMAPS.TBL", vkgen::text_file(vkgen::vn1_sample_tbl_lines(false), false)});
	files.push_back({"level01.hx1", vkgen::bytes(in.begin(), in.end())});
	const vkfuzz::memory_files mounted(files);
	vkfuzz::gamedata_guard guard;
	init_polygon_models();
	if (!properties_init() || gamedata_read_tbl(0) != 0)
		return;
	const auto before = snapshot();
	load_custom_data("level01.rl1");
	if (!Custom_data_error.empty())
	{
		vkfuzz::check(Custom_data_error.find("level01.hx1") != std::string::npos, "a refusal names the file", Custom_data_error);
		vkfuzz::check(snapshot() == before, "a refused file changes nothing", Custom_data_error);
	}
	for (unsigned i = 0; i < VN1_MAX_POLYGON_MODELS; ++i)
	{
		const polymodel &pm = Polygon_models[i];
		if (pm.model_data)
			std::accumulate(pm.model_data.get(), pm.model_data.get() + pm.model_data_size, 0u);
		vkfuzz::check(Dying_modelnums[i] < static_cast<int32_t>(VN1_MAX_POLYGON_MODELS) && Dead_modelnums[i] < static_cast<int32_t>(VN1_MAX_POLYGON_MODELS), "remains are models", std::to_string(i));
	}
	for (unsigned i = 0; i < VN1_MAX_OBJ_BITMAPS; ++i)
		vkfuzz::check(ObjBitmaps[i].index < MAX_BITMAP_FILES, "object bitmaps are bitmaps", std::to_string(i));
	custom_close();
	vkfuzz::check(snapshot() == before, "closing restores the tables");
}
