/*
 * Robot paths: the shared pool of path points, the breadth-first search
 * through the mine, the path makers, garbage collection and following a
 * path each frame.
 */
#include "ai.h"

#include "frametime.h"
#include "fvi.h"
#include "game.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gametime.h"
#include "player.h"
#include "wall.h"
#if VK_GAME == 2
#include "escort.h"
#endif // VK_GAME == 2

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <utility>

namespace vks
{

std::array<point_seg, MAX_POINT_SEGS> Point_segs;
unsigned Point_segs_free_ptr;
int Last_tick_garbage_collected;
#if VK_GAME == 2
int Last_buddy_polish_path_tick;
#endif // VK_GAME == 2

namespace
{

objnum_t objnum_of(const object &o)
{
	return static_cast<objnum_t>(&o - Objects.data());
}

bool is_behavior(const object &o, ai_behavior b)
{
	return o.ctype.ai_info.behavior == static_cast<uint8_t>(b);
}

#if VK_GAME == 2
bool is_companion(const object &o)
{
	return o.type == OBJ_ROBOT && robot_info_of(o).companion;
}
#endif // VK_GAME == 2

segnum_t player_segment()
{
	return ConsoleObject ? ConsoleObject->segnum : segment_none;
}

void create_random_xlate(std::array<uint8_t, MAX_SIDES_PER_SEGMENT> &order)
{
	for (unsigned i = 0; i < order.size(); ++i)
		order[i] = static_cast<uint8_t>(i);
	for (unsigned i = 0; i < order.size(); ++i)
	{
		const unsigned j = static_cast<unsigned>(d_rand()) * MAX_SIDES_PER_SEGMENT / 32768;
		std::swap(order[i], order[j]);
	}
}

// A straight run from the object to the point hits nothing.
int ray_from_object(const object &obj, const vms_vector &to, fvi_info &hit)
{
	const objnum_t self = objnum_of(obj);
	fvi_query fq{};
	fq.p0 = &obj.pos;
	fq.p1 = &to;
	fq.startseg = obj.segnum;
	fq.thisobjnum = self;
	fq.rad = obj.size;
	fq.ignore_obj_list = {&self, &self + 1};
	fq.flags = 0;
	return find_vector_intersection(fq, hit);
}

#if VK_GAME == 2
void move_towards_outside(point_seg *psegs, int num_points, const object &obj, int rand_flag)
{
	if (num_points <= 2)
		return;
	std::array<point_seg, MAX_POINT_SEGS> moved;
	for (int i = 1; i < num_points - 1; ++i)
	{
		point_seg &p = psegs[i];
		const segnum_t s = find_point_seg(p.point, p.segnum);
		if (s != segment_none)
			p.segnum = s;
		moved[i] = p;
		if (s == segment_none)
			continue;
		vms_vector a, b, c;
		vm_vec_sub(a, p.point, psegs[i - 1].point);
		vm_vec_sub(b, psegs[i + 1].point, p.point);
		vm_vec_sub(c, psegs[i + 1].point, psegs[i - 1].point);
		vm_vec_normalize_quick(a);
		vm_vec_normalize_quick(b);
		vms_vector dir;
		if (std::abs(vm_vec_dot(a, b)) <= 3 * F1_0 / 4)
		{
			vms_vector axb;
			vm_vec_cross(axb, a, b);
			vm_vec_cross(dir, c, axb);
			vm_vec_normalize_quick(dir);
		}
		else if (std::abs(a.z) >= F1_0 / 2)
		{
			if (rand_flag)
			{
				dir.y = (d_rand() - 16384) / 2;
				dir.z = (d_rand() - 16384) / 2;
				dir.x = std::abs(dir.y) + std::abs(dir.z) + 1;
				vm_vec_normalize_quick(dir);
			}
			else
				dir = {F1_0, 0, 0};
		}
		else
		{
			if (rand_flag)
			{
				dir.x = (d_rand() - 16384) / 2;
				dir.y = (d_rand() - 16384) / 2;
				dir.z = std::abs(dir.x) + std::abs(dir.y) + 1;
				vm_vec_normalize_quick(dir);
			}
			else
				dir = {0, 0, F1_0};
		}
		const segment &seg = segment_at(p.segnum);
		const fix size = std::min<fix>(vm_vec_dist_quick(Vertices[seg.verts[0]], Vertices[seg.verts[6]]), F1_0 * 40) / 4;
		vms_vector target;
		vm_vec_scale_add(target, p.point, dir, size);
		const objnum_t self = objnum_of(obj);
		bool clear = false;
		for (int tries = 0; tries < 3; ++tries)
		{
			fvi_query fq{};
			fq.p0 = &p.point;
			fq.p1 = &target;
			fq.startseg = p.segnum;
			fq.thisobjnum = self;
			fq.rad = obj.size;
			fq.ignore_obj_list = {&self, &self + 1};
			fq.flags = 0;
			fvi_info hit;
			if (find_vector_intersection(fq, hit) == FVI_HIT_NONE)
			{
				clear = true;
				break;
			}
			vm_vec_avg(target, hit.hit_pnt, p.point);
		}
		if (clear && find_point_seg(target, p.segnum) == p.segnum)
			moved[i].point = target;
	}
	for (int i = 1; i < num_points - 1; ++i)
		psegs[i] = moved[i];
}
#endif // VK_GAME == 2

// The pool has no room for a path starting at free plus this much.
bool pool_check_resets(unsigned free_index)
{
	if (free_index + 60 > MAX_POINT_SEGS)
	{
		ai_reset_all_paths();
		return true;
	}
	return false;
}

void maybe_ai_path_garbage_collect()
{
	const unsigned u = Point_segs_free_ptr;
	if (u <= MAX_POINT_SEGS / 2)
		return;
	if (u <= MAX_POINT_SEGS * 3 / 4)
	{
		if (Last_tick_garbage_collected + 256 < d_tick_count)
			ai_path_garbage_collect();
	}
	else if (u <= MAX_POINT_SEGS - 30)
	{
		if (Last_tick_garbage_collected + 16 < d_tick_count)
			ai_path_garbage_collect();
	}
	else if (Last_tick_garbage_collected + 1 < d_tick_count)
		ai_path_garbage_collect();
	else
		ai_reset_all_paths();
}

} // namespace

bool ai_door_is_openable(const object *objp, const segment &seg, unsigned sidenum)
{
	if (!IS_CHILD(seg.children.at(sidenum)))
		return false;
	const wallnum_t wn = seg.sides[sidenum].wall_num;
	if (wn >= MAX_WALLS)
		return false;
	const wall &w = Walls.data()[wn];
	if (objp && objp == ConsoleObject)
		return w.type == WALL_DOOR;
	const uint32_t player_flags = ConsoleObject ? ConsoleObject->ctype.player_info.powerup_flags : 0;
#if VK_GAME == 2
	const object *judged = objp;
	if (!judged && Buddy_objnum != object_none)
		judged = &*vcobjptr(Buddy_objnum);
	if (!objp || is_companion(*objp))
	{
		if (w.flags & 0x80)
		{
			if (w.type == WALL_DOOR && w.state == WALL_DOOR_CLOSED)
				return false;
			if (w.type == WALL_CLOSED)
				return false;
			if (w.type == WALL_ILLUSION && !(w.flags & WALL_ILLUSION_OFF))
				return false;
		}
		if (w.keys != KEY_NONE)
		{
			if (w.keys == KEY_RED)
				return player_flags & PLAYER_FLAGS_RED_KEY;
			if (w.keys == KEY_GOLD)
				return player_flags & PLAYER_FLAGS_GOLD_KEY;
			if (w.keys == KEY_BLUE)
				return player_flags & PLAYER_FLAGS_BLUE_KEY;
		}
		if (w.type != WALL_DOOR && w.type != WALL_CLOSED)
			return true;
		const ai_mode mode = judged ? judged->ctype.ai_info.ail.mode : ai_mode::AIM_STILL;
		if (mode == ai_mode::AIM_GOTO_PLAYER)
		{
			if (w.type == WALL_CLOSED)
				return false;
			return !((w.flags & WALL_DOOR_LOCKED) && w.state == WALL_DOOR_CLOSED);
		}
		if (w.controlling_trigger == -1 && w.type != WALL_DOOR)
			return false;
		if (w.clip_num == -1)
			return true;
		if (WallAnims.at(static_cast<unsigned>(w.clip_num)).flags & WCF_HIDDEN)
			return w.state != WALL_DOOR_CLOSED;
		return true;
	}
	if (objp->id == ROBOT_ID_OPENER || is_behavior(*objp, ai_behavior::AIB_RUN_FROM) || is_behavior(*objp, ai_behavior::AIB_SNIPE))
	{
		if (w.type == WALL_DOOR && w.keys == KEY_NONE)
			return !(w.flags & WALL_DOOR_LOCKED);
		if (w.keys != KEY_NONE)
			return (player_flags & w.keys) != 0;
	}
	return false;
#else
	(void)player_flags;
	if (objp && (objp->id == ROBOT_ID_OPENER || is_behavior(*objp, ai_behavior::AIB_RUN_FROM)))
		return w.type == WALL_DOOR && w.keys == KEY_NONE && !(w.flags & WALL_DOOR_LOCKED);
	return false;
#endif // VK_GAME == 2
}

int create_path_points(const object *objp, segnum_t start_seg, segnum_t end_seg, point_seg *psegs, unsigned room, int16_t &num_points, int max_depth, int random_flag, int safety_flag, segnum_t avoid_seg)
{
	if (objp && objp->type == OBJ_ROBOT && is_behavior(*objp, ai_behavior::AIB_RUN_FROM))
	{
		random_flag = 1;
		avoid_seg = player_segment();
	}
	if (max_depth == -1)
		max_depth = 30;
	struct queue_entry
	{
		segnum_t start, end;
	};
	// Every segment enters the queue at most once.
	static std::array<queue_entry, MAX_SEGMENTS> queue;
	static std::array<int16_t, MAX_SEGMENTS> depth;
	std::bitset<MAX_SEGMENTS> visited;
	std::array<uint8_t, MAX_SIDES_PER_SEGMENT> order{0, 1, 2, 3, 4, 5};
	if (avoid_seg != segment_none && avoid_seg != start_seg && avoid_seg != end_seg && avoid_seg < MAX_SEGMENTS)
		visited.set(avoid_seg);
	if (random_flag)
		create_random_xlate(order);
	visited.set(start_seg);
	segnum_t cur_seg = start_seg;
	int cur_depth = 0;
	unsigned qhead = 0, qtail = 0;
	bool path_found_start_only = false;
	while (cur_seg != end_seg)
	{
#if VK_GAME == 2
		if (random_flag && d_rand() <= 8191)
			create_random_xlate(order);
#endif // VK_GAME == 2
		const segment &seg = segment_at(cur_seg);
		bool restart = false;
		for (unsigned k = 0; k < MAX_SIDES_PER_SEGMENT; ++k)
		{
			const unsigned snum = random_flag ? order[k] : k;
			const segnum_t child = seg.children[snum];
#if VK_GAME == 2
			if (!IS_CHILD(child))
				continue;
			if (seg.sides[snum].wall_num != wall_none && !(wall_is_doorway(seg.sides[snum]) & WID_FLY_FLAG) && !ai_door_is_openable(objp, seg, snum))
				continue;
			if (objp && avoid_seg != segment_none && (cur_seg == avoid_seg || child == avoid_seg) && player_segment() == avoid_seg)
			{
				vms_vector center;
				compute_center_point_on_side(center, seg, snum);
				fvi_info hit;
				if (ray_from_object(*objp, center, hit) != FVI_HIT_NONE)
					continue;
			}
#else
			if (!(WALL_IS_DOORWAY(seg, snum) & WID_FLY_FLAG) && !ai_door_is_openable(objp, seg, snum))
				continue;
			if (!IS_CHILD(child))
				continue;
#endif // VK_GAME == 2
			if (visited.test(child))
				continue;
			queue[qtail] = {cur_seg, child};
			depth[qtail] = static_cast<int16_t>(cur_depth + 1);
			++qtail;
			visited.set(child);
			if (cur_depth + 1 == max_depth)
			{
				end_seg = child;
				restart = true;
				break;
			}
		}
		if (restart)
			continue;
		if (qtail == 0)
		{
			path_found_start_only = true;
			break;
		}
		if (qhead >= qtail)
		{
			end_seg = queue[qtail - 1].end;
			break;
		}
		cur_seg = queue[qhead].end;
		cur_depth = depth[qhead];
		++qhead;
	}
	unsigned n = 0;
	if (!path_found_start_only && start_seg != end_seg)
	{
		int qi = static_cast<int>(qtail) - 1;
		while (qi >= 0 && queue[qi].end != end_seg)
			--qi;
		if (qi < 0)
		{
			num_points = 0;
			return -1;
		}
		for (;;)
		{
			if (n + 1 >= room)
			{
				// Never past the pool: drop every path and give up.
				ai_reset_all_paths();
				num_points = 0;
				return -1;
			}
			psegs[n].segnum = queue[qi].end;
			compute_segment_center(psegs[n].point, segment_at(queue[qi].end));
			++n;
			const segnum_t parent = queue[qi].start;
			if (parent == start_seg)
				break;
			while (qi >= 0 && queue[qi].end != parent)
				--qi;
			if (qi < 0)
			{
				num_points = 0;
				return -1;
			}
		}
	}
	if (n >= room)
	{
		ai_reset_all_paths();
		num_points = 0;
		return -1;
	}
	psegs[n].segnum = start_seg;
	compute_segment_center(psegs[n].point, segment_at(start_seg));
	++n;
	std::reverse(psegs, psegs + n);
	if (safety_flag)
	{
		const unsigned index = static_cast<unsigned>(psegs - Point_segs.data());
		if (index + 2 * n + 2 > MAX_POINT_SEGS || 2 * n > room)
		{
			ai_reset_all_paths();
			num_points = static_cast<int16_t>(n);
			return -1;
		}
		for (int i = static_cast<int>(n) - 1; i >= 1; --i)
		{
			psegs[2 * i] = psegs[i];
			const point_seg &prev = psegs[i - 1];
			// The side of the previous point's segment that leads on.
			unsigned side = find_connect_side(psegs[2 * i].segnum, segment_at(prev.segnum));
			if (side >= MAX_SIDES_PER_SEGMENT)
				side = 0;
			vms_vector center;
			compute_center_point_on_side(center, segment_at(prev.segnum), side);
			vms_vector pushed = center;
			pushed.x += (center.x - prev.point.x) / 16;
			pushed.y += (center.y - prev.point.y) / 16;
			pushed.z += (center.z - prev.point.z) / 16;
#if VK_GAME == 2
			if (find_point_seg(pushed, psegs[2 * i].segnum) == segment_none)
				pushed = center;
#endif // VK_GAME == 2
			psegs[2 * i - 1].segnum = psegs[2 * i].segnum;
			psegs[2 * i - 1].point = pushed;
		}
		n = 2 * n - 1;
#if VK_GAME == 2
		// Straighten: drop inserted points where the path bends little.
		unsigned out = 0;
		for (unsigned i = 0; i < n; ++i)
		{
			if ((i & 1) && i + 1 < n)
			{
				vms_vector a, b;
				vm_vec_sub(a, psegs[i].point, psegs[out - 1].point);
				vm_vec_sub(b, psegs[i + 1].point, psegs[i].point);
				if (fixmul(vm_vec_mag(a), vm_vec_mag(b)) < 9 * static_cast<int64_t>(vm_vec_dot(a, b)) / 8)
					continue;
			}
			psegs[out++] = psegs[i];
		}
		n = out;
#endif // VK_GAME == 2
	}
#if VK_GAME == 2
	if (objp && objp->type == OBJ_ROBOT && robot_info_of(*objp).companion)
		move_towards_outside(psegs, static_cast<int>(n), *objp, 0);
#endif // VK_GAME == 2
	num_points = static_cast<int16_t>(n);
	return 0;
}

int polish_path(const object &obj, point_seg *psegs, int num_points)
{
	if (num_points < 5)
		return num_points;
#if VK_GAME == 2
	if (is_companion(obj))
	{
		if (d_tick_count == Last_buddy_polish_path_tick)
			return num_points;
		Last_buddy_polish_path_tick = d_tick_count;
	}
#endif // VK_GAME == 2
	fvi_info hit;
	if (ray_from_object(obj, psegs[0].point, hit) != FVI_HIT_NONE)
		return num_points;
	const int drop = ray_from_object(obj, psegs[1].point, hit) != FVI_HIT_NONE ? 1 : 2;
	std::copy(psegs + drop, psegs + num_points, psegs);
	return num_points - drop;
}

namespace
{

// Write a new path at the pool's free end; false when no room was left.
bool make_path(object &obj, segnum_t end, int max_length, int random_flag, int safety_flag, segnum_t avoid, bool polish)
{
	ai_static &aip = obj.ctype.ai_info;
	const unsigned free_index = Point_segs_free_ptr;
	if (free_index >= MAX_POINT_SEGS)
	{
		ai_reset_all_paths();
		return false;
	}
	point_seg *const start = Point_segs.data() + free_index;
	int16_t n = 0;
	create_path_points(&obj, obj.segnum, end, start, MAX_POINT_SEGS - free_index, n, max_length, random_flag, safety_flag, avoid);
	if (Point_segs_free_ptr != free_index)
		return false; // every path was dropped while searching
	if (polish)
		n = static_cast<int16_t>(polish_path(obj, start, n));
	aip.hide_index = static_cast<int16_t>(free_index);
	aip.path_length = n;
	aip.cur_path_index = 0;
	Point_segs_free_ptr = free_index + static_cast<unsigned>(n);
	return !pool_check_resets(Point_segs_free_ptr);
}

} // namespace

void create_path_to_player(object &obj, int max_length, int safety_flag)
{
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	if (max_length == -1)
		max_length = 10;
	ail.time_player_seen = GameTime64;
#if VK_GAME == 2
	const segnum_t end = Believed_player_seg;
#else
	const segnum_t end = player_segment();
#endif // VK_GAME == 2
	ail.goal_segment = end;
	if (end != segment_none)
	{
		if (!make_path(obj, end, max_length, 1, safety_flag, segment_none, VK_GAME == 2))
			return;
		aip.flags[AI_FLAG_PATH_STEP] = 1;
		ail.player_awareness_type = player_awareness_type_t::PA_NONE;
		ail.mode = ai_mode::AIM_FOLLOW_PATH;
	}
	maybe_ai_path_garbage_collect();
}

void create_path_to_segment(object &obj, segnum_t goalseg, int max_length, int safety_flag)
{
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	if (max_length == -1)
		max_length = 10;
	ail.time_player_seen = GameTime64;
	ail.goal_segment = goalseg;
	if (goalseg != segment_none)
	{
		if (!make_path(obj, goalseg, max_length, 1, safety_flag, segment_none, false))
			return;
		aip.flags[AI_FLAG_PATH_STEP] = 1;
		ail.player_awareness_type = player_awareness_type_t::PA_NONE;
	}
	maybe_ai_path_garbage_collect();
}

void create_path_to_station(object &obj, int max_length)
{
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	if (max_length == -1)
		max_length = 10;
	ail.time_player_seen = GameTime64;
	const segnum_t end = aip.hide_segment;
	if (end != segment_none)
	{
		if (!make_path(obj, end, max_length, 1, 1, segment_none, VK_GAME == 2))
			return;
		aip.flags[AI_FLAG_PATH_STEP] = 1;
		ail.player_awareness_type = player_awareness_type_t::PA_NONE;
		ail.mode = ai_mode::AIM_FOLLOW_PATH;
	}
	maybe_ai_path_garbage_collect();
}

void create_n_segment_path(object &obj, int path_length, segnum_t avoid_seg)
{
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	unsigned free_index = Point_segs_free_ptr;
	if (free_index >= MAX_POINT_SEGS)
	{
		ai_reset_all_paths();
		free_index = Point_segs_free_ptr;
	}
	int16_t n = 0;
	while (create_path_points(&obj, obj.segnum, segment_any, Point_segs.data() + free_index, MAX_POINT_SEGS - free_index, n, path_length, 1, 0, avoid_seg) == -1)
	{
		free_index = Point_segs_free_ptr;
		--path_length;
		avoid_seg = segment_none;
		if (path_length < -1)
		{
			n = 0;
			break;
		}
	}
	aip.hide_index = static_cast<int16_t>(free_index);
	aip.path_length = n;
	aip.cur_path_index = 0;
	Point_segs_free_ptr = free_index + static_cast<unsigned>(n);
	if (pool_check_resets(Point_segs_free_ptr))
	{
		// The robot keeps going without a path.
	}
	aip.flags[AI_FLAG_PATH_STEP] = 1;
	ail.mode = ai_mode::AIM_FOLLOW_PATH;
#if VK_GAME == 2
	if (ail.previous_visibility && aip.path_length > 0 && aip.hide_index >= 0)
		move_towards_outside(Point_segs.data() + aip.hide_index, aip.path_length, obj, 1);
#endif // VK_GAME == 2
	maybe_ai_path_garbage_collect();
}

void create_n_segment_path_to_door(object &obj, int path_length, segnum_t avoid_seg)
{
	create_n_segment_path(obj, path_length, avoid_seg);
}

void ai_path_garbage_collect()
{
	Last_tick_garbage_collected = d_tick_count;
	std::array<std::pair<int16_t, objnum_t>, MAX_OBJECTS> list;
	unsigned count = 0;
	for (unsigned i = 0; i < Objects.size(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type == OBJ_ROBOT && (o.control_type == CT_AI || o.control_type == CT_MORPH) && o.ctype.ai_info.path_length)
			list[count++] = {o.ctype.ai_info.hide_index, static_cast<objnum_t>(i)};
	}
	std::sort(list.begin(), list.begin() + count);
	unsigned free_path_index = 0;
	for (unsigned k = 0; k < count; ++k)
	{
		ai_static &aip = Objects.data()[list[k].second].ctype.ai_info;
		const int old = aip.hide_index;
		const int len = aip.path_length;
		if (old < 0 || old + len > static_cast<int>(MAX_POINT_SEGS) || len < 0)
		{
			aip.hide_index = -1;
			aip.path_length = 0;
			continue;
		}
		aip.hide_index = static_cast<int16_t>(free_path_index);
		std::copy(Point_segs.begin() + old, Point_segs.begin() + old + len, Point_segs.begin() + free_path_index);
		free_path_index += static_cast<unsigned>(len);
	}
	Point_segs_free_ptr = free_path_index;
}

void ai_reset_all_paths()
{
	for (object &o : Objects)
		if (o.type != OBJ_NONE && o.control_type == CT_AI)
		{
			o.ctype.ai_info.hide_index = -1;
			o.ctype.ai_info.path_length = 0;
		}
	ai_path_garbage_collect();
}

void attempt_to_resume_path(object &obj)
{
	ai_static &aip = obj.ctype.ai_info;
#if VK_GAME == 2
	if (is_behavior(obj, ai_behavior::AIB_STATION) && !robot_info_of(obj).companion)
#else
	if (is_behavior(obj, ai_behavior::AIB_STATION))
#endif // VK_GAME == 2
		if (d_rand() > 8192)
		{
			aip.ail.mode = ai_mode::AIM_STILL;
			aip.hide_segment = obj.segnum;
		}
	const int step = aip.flags[AI_FLAG_PATH_STEP];
	const int new_index = aip.cur_path_index - step;
	if (new_index < 0 || new_index >= aip.path_length)
	{
		move_towards_segment_center(obj);
		create_path_to_station(obj, 15);
	}
	else
		aip.cur_path_index = static_cast<decltype(aip.cur_path_index)>(new_index);
}

void ai_follow_path(vmobjptridx_t objp, int player_visibility, const vms_vector *vec_to_player)
{
	object &obj = *objp;
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	const robot_info &ri = robot_info_of(obj);
	const segnum_t pseg = player_segment();
	const segnum_t avoid = obj.segnum == pseg ? segment_none : pseg;
	if (aip.hide_index < 0 || aip.path_length == 0)
	{
#if VK_GAME == 2
		const bool fleeing = ail.mode == ai_mode::AIM_RUN_FROM_OBJECT;
		create_n_segment_path(obj, 5, segment_none);
		if (fleeing)
			ail.mode = ai_mode::AIM_RUN_FROM_OBJECT;
#else
		if (ail.mode == ai_mode::AIM_RUN_FROM_OBJECT)
		{
			create_n_segment_path(obj, 5, segment_none);
			ail.mode = ai_mode::AIM_RUN_FROM_OBJECT;
		}
		else if (ail.goal_segment != segment_none && ail.goal_segment < Segments.get_count())
		{
			create_path_to_segment(obj, ail.goal_segment, 30, 0);
			aip.flags[AI_FLAG_BITS] = 1;
		}
		else
			create_n_segment_path(obj, 3, segment_none);
#endif // VK_GAME == 2
	}
#if VK_GAME == 1
	if (aip.behavior == static_cast<uint8_t>(ai_behavior::AIB_HIDE) && aip.flags[AI_FLAG_BITS] == 1)
		return;
#endif // VK_GAME == 1
	if (aip.path_length > 0 && aip.hide_index + aip.path_length > static_cast<int>(Point_segs_free_ptr))
	{
#if VK_GAME == 2
		ai_path_garbage_collect();
#endif // VK_GAME == 2
		ai_reset_all_paths();
	}
	if (aip.path_length < 2)
	{
#if VK_GAME == 2
		if (is_behavior(obj, ai_behavior::AIB_SNIPE) || ail.mode == ai_mode::AIM_RUN_FROM_OBJECT)
		{
			create_n_segment_path(obj, 7, avoid);
			if (is_behavior(obj, ai_behavior::AIB_SNIPE))
				ail.mode = ri.thief ? ai_mode::AIM_THIEF_ATTACK : ai_mode::AIM_SNIPE_FIRE;
			else
				ail.mode = ai_mode::AIM_RUN_FROM_OBJECT;
		}
		else if (!ri.companion)
		{
			ail.mode = ai_mode::AIM_STILL;
			aip.path_length = 0;
			return;
		}
#else
		if (ail.mode == ai_mode::AIM_RUN_FROM_OBJECT)
		{
			create_n_segment_path(obj, 7, avoid);
			ail.mode = ai_mode::AIM_RUN_FROM_OBJECT;
		}
		else
			ail.mode = ai_mode::AIM_STILL;
		return;
#endif // VK_GAME == 2
	}
	if (aip.hide_index < 0 || aip.path_length <= 0)
		return;
	auto point_at = [&aip](int index) -> const point_seg &
	{
		const int i = std::clamp(aip.hide_index + std::clamp(index, 0, aip.path_length - 1), 0, static_cast<int>(MAX_POINT_SEGS) - 1);
		return Point_segs[static_cast<unsigned>(i)];
	};
	vms_vector goal_point = point_at(aip.cur_path_index).point;
	fix dist = vm_vec_dist_quick(goal_point, obj.pos);
	if (ail.mode == ai_mode::AIM_RUN_FROM_OBJECT)
	{
		if (player_visibility == 0 && ail.player_awareness_type == player_awareness_type_t::PA_NONE)
		{
			const fix vel_scale = std::max(F1_0 / 2, F1_0 - FrameTime / 2);
			vm_vec_scale(obj.mtype.phys_info.velocity, vel_scale);
			return;
		}
#if VK_GAME == 2
		const bool my_tick = !(static_cast<unsigned>(d_tick_count ^ objp.get_unchecked_index()) & 7);
#else
		const bool my_tick = true;
#endif // VK_GAME == 2
		if (my_tick)
		{
			for (int i = aip.cur_path_index; i < aip.path_length; ++i)
				if (point_at(i).segnum == pseg)
				{
					create_n_segment_path(obj, 7, avoid);
					ail.mode = ai_mode::AIM_RUN_FROM_OBJECT;
					break;
				}
#if VK_GAME == 2
			if (player_visibility)
			{
				ail.player_awareness_type = player_awareness_type_t::PA_NEARBY_ROBOT_FIRED;
				ail.player_awareness_time = F1_0;
			}
#endif // VK_GAME == 2
		}
	}
	if (aip.path_length <= 0 || aip.hide_index < 0)
		return;
	if (aip.cur_path_index < 0)
		aip.cur_path_index = 0;
	else if (aip.cur_path_index >= aip.path_length)
	{
		if (ail.mode == ai_mode::AIM_RUN_FROM_OBJECT)
		{
			create_n_segment_path(obj, 7, pseg);
			ail.mode = ai_mode::AIM_RUN_FROM_OBJECT;
		}
		else
			aip.cur_path_index = static_cast<decltype(aip.cur_path_index)>(aip.path_length - 1);
	}
	if (aip.path_length <= 0 || aip.hide_index < 0)
		return;
	goal_point = point_at(aip.cur_path_index).point;
	const int original_dir = aip.flags[AI_FLAG_PATH_STEP];
	const int original_index = aip.cur_path_index;
	const fix threshold = 2 * (fixmul(vm_vec_mag_quick(obj.mtype.phys_info.velocity), FrameTime) + F1_0);
	while (dist < threshold)
	{
		const int step = aip.flags[AI_FLAG_PATH_STEP];
		const int next = aip.cur_path_index + step;
		if (next >= aip.path_length || next < 0)
		{
#if VK_GAME == 2
			if (ri.companion && Escort_special_goal == ESCORT_GOAL_SCRAM)
			{
				if (player_visibility)
				{
					create_n_segment_path(obj, 16 * (d_rand() + 1), segment_none);
					aip.path_length = static_cast<int16_t>(polish_path(obj, Point_segs.data() + aip.hide_index, aip.path_length));
				}
				else
				{
					obj.mtype.phys_info.velocity = {};
					obj.mtype.phys_info.rotvel = {};
				}
				ail.mode = ai_mode::AIM_WANDER;
				return;
			}
			if (is_behavior(obj, ai_behavior::AIB_FOLLOW))
			{
				create_n_segment_path(obj, 10, pseg);
				break;
			}
			if (is_behavior(obj, ai_behavior::AIB_STATION))
			{
				create_path_to_station(obj, 15);
				if (aip.path_length == 0 || aip.hide_index < 0 || point_at(aip.path_length - 1).segnum != aip.hide_segment)
					ail.mode = ai_mode::AIM_STILL;
				return;
			}
			if (ail.mode == ai_mode::AIM_FOLLOW_PATH)
			{
				create_path_to_player(obj, 10, 1);
				if (aip.path_length == 0 || aip.hide_index < 0 || point_at(aip.path_length - 1).segnum != aip.hide_segment)
				{
					ail.mode = ai_mode::AIM_STILL;
					return;
				}
				break;
			}
#else
			if (ail.mode == ai_mode::AIM_HIDE)
			{
				ail.mode = ai_mode::AIM_STILL;
				return;
			}
			if (ail.mode == ai_mode::AIM_FOLLOW_PATH)
			{
				create_path_to_player(obj, 10, 1);
				break;
			}
#endif // VK_GAME == 2
			if (ail.mode == ai_mode::AIM_RUN_FROM_OBJECT)
			{
				create_n_segment_path(obj, 7, pseg);
				ail.mode = ai_mode::AIM_RUN_FROM_OBJECT;
				if (aip.path_length < 1)
				{
					create_n_segment_path(obj, 7, pseg);
					ail.mode = ai_mode::AIM_RUN_FROM_OBJECT;
					if (aip.path_length < 1)
					{
						aip.behavior = static_cast<uint8_t>(ai_behavior::AIB_NORMAL);
						ail.mode = ai_mode::AIM_STILL;
						return;
					}
				}
				break;
			}
			// Fell off one end: try the opposite end, or turn back at a wall.
			const int opposite = std::abs(next) <= std::abs(next - aip.path_length) ? aip.path_length - 1 : 0;
			fvi_info hit;
			if (ray_from_object(obj, point_at(opposite).point, hit) == FVI_HIT_WALL)
				aip.flags[AI_FLAG_PATH_STEP] = static_cast<int8_t>(-step);
			else
				aip.cur_path_index = static_cast<decltype(aip.cur_path_index)>(opposite);
			break;
		}
		aip.cur_path_index = static_cast<decltype(aip.cur_path_index)>(next);
		goal_point = point_at(next).point;
		dist = vm_vec_dist_quick(goal_point, obj.pos);
		if (aip.cur_path_index == original_index && aip.flags[AI_FLAG_PATH_STEP] == original_dir)
		{
			create_path_to_player(obj, 3, 1);
			break;
		}
	}
	// Steering.
	fix max_speed = ri.max_speed[Difficulty_level];
#if VK_GAME == 2
	if (ail.mode == ai_mode::AIM_RUN_FROM_OBJECT || is_behavior(obj, ai_behavior::AIB_SNIPE))
#else
	if (ail.mode == ai_mode::AIM_RUN_FROM_OBJECT)
#endif // VK_GAME == 2
		max_speed = max_speed * 3 / 2;
	vms_vector to_goal, cur, fwd = obj.orient.fvec;
	vm_vec_sub(to_goal, goal_point, obj.pos);
	vm_vec_normalize_quick(to_goal);
	cur = obj.mtype.phys_info.velocity;
	vm_vec_normalize_quick(cur);
	vm_vec_normalize_quick(fwd);
	fix dot = vm_vec_dot(to_goal, fwd);
	if (dot < -15 * F1_0 / 16)
		cur = to_goal;
	else
	{
		const float scale = FrameTime ? 2184.0f * 65536.0f / static_cast<float>(FrameTime) / 65536.0f : 1.0f;
		cur.x += static_cast<fix>(static_cast<float>(to_goal.x / 2) / scale);
		cur.y += static_cast<fix>(static_cast<float>(to_goal.y / 2) / scale);
		cur.z += static_cast<fix>(static_cast<float>(to_goal.z / 2) / scale);
		vm_vec_normalize_quick(cur);
	}
	if (dot < 0)
		dot = -dot / 4;
#if VK_GAME == 2
	if (is_behavior(obj, ai_behavior::AIB_SNIPE) && dot < F1_0 / 2)
		dot = (dot + F1_0) / 2;
#endif // VK_GAME == 2
	vm_vec_copy_scale(obj.mtype.phys_info.velocity, cur, fixmul(max_speed, dot));
	if (ail.mode == ai_mode::AIM_RUN_FROM_OBJECT)
		ai_turn_towards_vector(to_goal, obj, ri.turn_time[NDL - 1] / 2);
#if VK_GAME == 2
	else if (ri.companion || is_behavior(obj, ai_behavior::AIB_SNIPE))
	{
		if (ail.mode == ai_mode::AIM_SNIPE_RETREAT_BACKWARDS)
		{
			if (player_visibility && vec_to_player)
				ai_turn_towards_vector(*vec_to_player, obj, ri.turn_time[NDL - 1] / 2);
			else
			{
				vms_vector back = to_goal;
				vm_vec_negate(back);
				ai_turn_towards_vector(back, obj, ri.turn_time[NDL - 1] / 2);
			}
		}
		else
			ai_turn_towards_vector(to_goal, obj, ri.turn_time[NDL - 1] / 2);
	}
#endif // VK_GAME == 2
	else
		ai_turn_towards_vector(to_goal, obj, ri.turn_time[Difficulty_level]);
	(void)vec_to_player;
}

} // namespace vks
