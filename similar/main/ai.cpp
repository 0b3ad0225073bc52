/*
 * Robot AI.
 */
#include "ai.h"

#include "fireball.h"

namespace vks
{

vms_vector Believed_player_pos;
fix64 Boss_cloak_start_time;
#if VK_GAME == 2
const std::array<uint8_t, 13> super_boss_gate_type_list{{0, 1, 8, 9, 10, 11, 12, 15, 16, 18, 19, 20, 22}};
#endif // VK_GAME == 2

void init_ai_object(object &obj, ai_behavior behavior, segnum_t hide_segment)
{
	// The AI's own state comes with the AI; the record keeps what levels
	// and saved games carry.
	ai_static &ai = obj.ctype.ai_info;
	ai = {};
	ai.behavior = static_cast<uint8_t>(behavior);
	ai.hide_segment = hide_segment;
	ai.hide_index = -1;
	ai.path_length = 0;
	ai.cur_path_index = 0;
}

void create_n_segment_path(object &, int, segnum_t)
{
	// Paths come with the AI.
}

int player_is_visible_from_object(const object &, const vms_vector &, fix, const vms_vector &)
{
	// Line of sight comes with the AI and the intersection search; until
	// then nothing sees the player.
	return 0;
}

void make_random_vector(vms_vector &v)
{
	v.x = (d_rand() - 0x4000) | 1;
	v.y = d_rand() - 0x4000;
	v.z = d_rand() - 0x4000;
	vm_vec_normalize_quick(v);
}

void create_awareness_event(const object &, player_awareness_type_t)
{
	// Robots keep no awareness yet: nothing notices.
}

void do_ai_frame(vmobjptridx_t)
{
}

fix64 Boss_hit_time;
int Boss_hit_this_frame;

// The response to hits and the death sequences come with the AI: a hit
// robot does not react yet, and a boss or a robot that rolls
// before dying explodes at once.
void do_ai_robot_hit(vmobjptridx_t, player_awareness_type_t)
{
}

void do_ai_robot_hit_attack(vmobjptridx_t, vmobjptridx_t, const vms_vector &)
{
}

void ai_do_cloak_stuff()
{
}

void start_boss_death_sequence(vmobjptridx_t robot)
{
	explode_object(robot, F1_0 / 4);
}

void start_robot_death_sequence(vmobjptridx_t robot)
{
	explode_object(robot, F1_0 / 4);
}

} // namespace vks
