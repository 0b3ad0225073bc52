/*
 * The end-of-level sequence: the ship flies itself through the exit tunnel,
 * a camera takes over and watches it leave the mine, the entrance explodes
 * behind it and the ship turns towards the station before the level ends.
 * Also the level's end data (terrain, exit place on it, satellite and
 * station) and the exit geometry derived from them and the mine, and the
 * star field.
 */
#include "endlevel.h"

#include "3d.h"
#include "bm.h"
#include "console.h"
#include "digi.h"
#include "errors.h"
#include "fireball.h"
#include "frametime.h"
#include "fvi.h"
#include "game.h"
#include "gamepal.h"
#include "gameseg.h"
#include "gameseq.h"
#include "hudmsg.h"
#include "iff.h"
#include "mission.h"
#include "movie.h"
#include "multi.h"
#include "newdemo.h"
#include "ogl-draw.h"
#include "palette.h"
#include "physfsx.h"
#include "piggy.h"
#include "player.h"
#include "playsave.h"
#include "polyobj.h"
#include "render.h"
#include "robot.h"
#include "songs.h"
#include "terrain.h"
#include "text.h"
#include "window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vks
{

namespace
{

constexpr const char src[] = "similar/main/endlevel";

#if VK_GAME == 2
// The end movie's letter of each level of the built-in mission.
constexpr char movie_table[] = "abcadfdfghigjkljmomopqpq";
#endif // VK_GAME == 2

// Fixed point with 16 fraction bits: 50 units a second.
constexpr fix FLY_SPEED = 50 * F1_0;
constexpr int SOUND_EXPLODING_WALL = 31;
// Explosion clips: small, big, and the one a guide robot leaves.
constexpr int VCLIP_SMALL_EXPLOSION = 2;
constexpr int VCLIP_BIG_PLAYER_EXPLOSION = 58;
#if VK_GAME == 2
constexpr int VCLIP_ROBOT_EXPLOSION = 62;
#endif // VK_GAME == 2
// gr_settransblend's blending: plain and additive.
constexpr uint8_t BLEND_NORMAL = 0, BLEND_ADDITIVE = 2;

// The lifeleft of the exit explosion just after its creation. Once the remaining life is below it,
// mine_destroyed is set.
fix ext_expl_halflife;
// The ship's orientation as angles in the last state. outside_frame seeds them and
// to_station_frame then turns them frame by frame.
vms_angvec player_angles, player_dest_angles;
// timer is shared by the states, each of which sets it for the next: 2 seconds of faster camera, 2
// seconds outside, 3 seconds towards the station.
fix explosion_wait1 = F1_0, explosion_wait2, timer, bank_rate;
int sound_count;

grs_main_bitmap terrain_bm_instance, satellite_bm_instance;

// The mine drawn in the tunnel states.
window_rendered_data endlevel_window;

fix clamp_rate(fix v)
{
	// 0x4000 is a quarter of the 16-bit circle, so a flight turns by at most 90 degrees a second
	// on each axis.
	return std::clamp<fix>(v, -0x4000, 0x4000);
}

// The side of seg whose child is from; MAX_SIDES_PER_SEGMENT when none.
unsigned side_towards(const segment &seg, segnum_t from)
{
	for (unsigned s = 0; s < MAX_SIDES_PER_SEGMENT; ++s)
		if (seg.children[s] == from)
			return s;
	return MAX_SIDES_PER_SEGMENT;
}

// The segment after cur when entering it from prev and leaving through the
// opposite side; segment_none when there is no way on.
segnum_t tunnel_next(segnum_t prev, segnum_t cur)
{
	const segment &seg = segment_at(cur);
	const unsigned entry = side_towards(seg, prev);
	// prev is not a neighbour of cur, so there is no opposite side to look up.
	if (entry >= MAX_SIDES_PER_SEGMENT)
		return segment_none;
	const segnum_t next = seg.children[Side_opposite[entry]];
	// Whatever is neither the exit nor a valid index comes back as segment_none, so callers have a
	// single failure value to test.
	if (next != segment_exit && next >= Segments.get_count())
		return segment_none;
	return next;
}

// The signed 16-bit difference of two angles.
fixang angle_delta(fixang to, fixang from)
{
	// The cast wraps the result to the short way round: from 0xf000 to 0x1000 gives 0x2000, not a
	// turn through most of the circle.
	return static_cast<fixang>(to - from);
}

// The sum of the turns on the three axes, by which to_station_frame picks the nearer of two
// descriptions of one orientation.
int angles_cost(const vms_angvec &dest, const vms_angvec &a)
{
	return std::abs(angle_delta(dest.p, a.p)) + std::abs(angle_delta(dest.b, a.b)) + std::abs(angle_delta(dest.h, a.h));
}

fixang turn_towards(fixang cur, fixang dest, fix frame_turn)
{
	const fixang d = angle_delta(dest, cur);
	// The last bit is taken in one go, as a full frame_turn would overshoot and swing about dest.
	if (std::abs(d) < frame_turn)
		return dest;
	return static_cast<fixang>(d > 0 ? cur + frame_turn : cur - frame_turn);
}

// The way out when no flight is shown. stop_endlevel_sequence is the one for a flight under way,
// as it also resets the state and the cockpit.
void end_level_now()
{
	PlayerFinishedLevel(0);
}

// A small explosion behind the ship while it is in the mine.
void maybe_explode_behind(object &ship)
{
	explosion_wait1 -= FrameTime;
	if (explosion_wait1 >= 0)
		return;
	vms_vector tpnt;
	vm_vec_scale_add(tpnt, ship.pos, ship.orient.fvec, -ship.size * 5);
	// Subtracting 0x3fff centres the spread: a draw of 0x7fff leaves 0x4000, a quarter, and times
	// 15 moves the point 3.75 units to the right.
	vm_vec_scale_add2(tpnt, ship.orient.rvec, (d_rand() - 0x3fff) * 15);
	vm_vec_scale_add2(tpnt, ship.orient.uvec, (d_rand() - 0x3fff) * 15);
	// The point may lie in rock. Then nothing explodes, but the wait below is set again all the
	// same.
	const segnum_t segnum = find_point_seg(tpnt, ship.segnum);
	if (segnum != segment_none)
	{
		object_create_explosion(segnum, tpnt, 20 * F1_0, VCLIP_BIG_PLAYER_EXPLOSION);
		// sound_count grows only when the draw fails, so the sound comes by chance or, at the
		// latest, with the seventh explosion since the last one.
		if (d_rand() < 10000 || ++sound_count == 7)
		{
			digi_link_sound_to_pos(SOUND_EXPLODING_WALL, segnum, 0, tpnt, 0, F1_0);
			sound_count = 0;
		}
	}
	// At least 0x2000, an eighth of a second. A draw of 0x4000 adds 0x1000, which makes 0.1875
	// seconds.
	explosion_wait1 = d_rand() / 4 + 0x2000;
}

// Explosions on the tunnel walls ahead of the ship.
void maybe_explode_ahead(object &ship)
{
	explosion_wait2 -= FrameTime;
	if (explosion_wait2 >= 0)
		return;
	vms_vector tpnt;
	vm_vec_copy_scale(tpnt, ship.orient.rvec, (d_rand() - 0x3fff) * 100);
	vm_vec_scale_add2(tpnt, ship.orient.uvec, (d_rand() - 0x3fff) * 100);
	vm_vec_add2(tpnt, ship.pos);
	// The reach ahead is longer in the tunnel: a draw of 0x4000 gives 50 units there and 15 while
	// looking back.
	vm_vec_scale_add2(tpnt, ship.orient.fvec, d_rand() * (Endlevel_sequence == ENDSEQ_TUNNEL ? 200 : 60));
	// The random point only gives a direction. The explosion goes where the line from the ship to
	// it meets a wall, and there is none when it meets no wall.
	fvi_query fq{&ship.pos, &tpnt, ship.segnum, object_none, 0, {}, 0};
	fvi_info hit_data{};
	const int hit_type = find_vector_intersection(fq, hit_data);
	if (hit_type == FVI_HIT_WALL && hit_data.hit_seg != segment_none)
		object_create_explosion(hit_data.hit_seg, hit_data.hit_pnt, d_rand() * 6 + 3 * F1_0, VCLIP_SMALL_EXPLOSION);
	// A much shorter wait than behind the ship: a draw of 0x4000 gives 0x900, about 0.035 seconds.
	explosion_wait2 = (d_rand() / 8 + 0xa00) / 2;
}

// State 1: the camera takes over where the tunnel's third is reached.
void start_look_back(object &ship)
{
	Endlevel_sequence = ENDSEQ_LOOK_BACK;
#if VK_GAME == 1
	const segnum_t camera_seg = transition_segnum;
#else
	const segnum_t camera_seg = ship.segnum;
#endif // VK_GAME == 1
	const imobjptridx_t camera = obj_create(OBJ_CAMERA, 0, camera_seg, ship.pos, &ship.orient, 0, CT_NONE, MT_NONE, RT_NONE);
	// The later states all need the camera, so without one the level ends here.
	if (camera == object_none)
	{
		stop_endlevel_sequence();
		return;
	}
	object &cam = *camera;
	Viewer = endlevel_camera = &cam;
	select_cockpit(CM_LETTERBOX);
	// The copy takes over the ship's course in mid-segment: step, angles and turn rates hold until
	// the camera enters its next segment.
	fly_objects[1] = fly_objects[0];
	fly_objects[1].obj = &cam;
	// A quarter faster than the ship, 62.5 for 50. The copied step was scaled with the old speed,
	// so this counts from the camera's next course on.
	fly_objects[1].speed = (5 * cur_fly_speed) / 4;
	// Steers the camera off the middle by a quarter of the tunnel's width, while the ship keeps an
	// offset of 0.
	fly_objects[1].offset_frac = F1_0 / 4;
	// Only the position moves here; the next flythrough call brings the camera's segment up to
	// date.
	vm_vec_scale_add2(cam.pos, cam.orient.fvec, 7 * F1_0);
	timer = 2 * F1_0;
}

// State 2: once the camera reaches the exit it turns round to watch.
void look_back_frame()
{
	// Both still follow the tunnel on their own, each with its own course data.
	do_endlevel_flythrough(fly_objects[0]);
	do_endlevel_flythrough(fly_objects[1]);
	if (timer > 0)
	{
		timer -= FrameTime;
		if (timer < 0)
			fly_objects[1].speed = fly_objects[0].speed;
	}
	object &cam = *endlevel_camera;
	if (cam.segnum != exit_segnum)
		return;
	// Negating two axes is a half turn about the up vector. Negating only one would mirror the
	// matrix.
	vm_vec_negate(cam.orient.rvec);
	vm_vec_negate(cam.orient.fvec);
	const vms_angvec cam_angles = vm_extract_angles_matrix(cam.orient);
	const vms_angvec exit_seg_angles = vm_extract_angles_matrix(mine_exit_orient);
	Endlevel_sequence = ENDSEQ_OUTSIDE;
	timer = 2 * F1_0;
	// The bank still to go, spread over the 2 seconds of timer: with an exit bank of 0 and a
	// camera bank of 0x1000 the rate is -0x800 a second, which ends at 0.
	bank_rate = (-exit_seg_angles.b - cam_angles.b) / 2;
	cam.control_type = CT_NONE;
	ConsoleObject->control_type = CT_NONE;
}

// State 3: the ship climbs out while the camera backs away, banking.
void outside_frame(object &ship)
{
	object &cam = *endlevel_camera;
	// From here on no flythrough runs, and both objects are moved by hand along their own axes.
	vm_vec_scale_add2(ship.pos, ship.orient.fvec, fixmul(FrameTime, cur_fly_speed));
	// The camera now faces back, so a negative step along its forward vector takes it on outwards,
	// at twice the ship's speed.
	vm_vec_scale_add2(cam.pos, cam.orient.fvec, fixmul(FrameTime, -2 * cur_fly_speed));
	// A tenth of the speed against its up vector lets the camera sink as it goes.
	vm_vec_scale_add2(cam.pos, cam.orient.uvec, fixmul(FrameTime, -(cur_fly_speed / 10)));
	vms_angvec cam_angles = vm_extract_angles_matrix(cam.orient);
	cam_angles.b = static_cast<fixang>(cam_angles.b + fixmul(bank_rate, FrameTime));
	vm_angles_2_matrix(cam.orient, cam_angles);
	timer -= FrameTime;
	if (timer < 0)
	{
		Endlevel_sequence = ENDSEQ_TO_STATION;
		// Must be done on leaving this state, as to_station_frame builds the orientation from
		// these angles and not from the ship's matrix.
		vm_extract_angles_matrix(player_angles, ship.orient);
		timer = 3 * F1_0;
	}
}

// State 4: the ship turns towards the station and flies on.
void to_station_frame(object &ship)
{
	vms_vector tvec;
	vm_vec_sub(tvec, station_pos, ship.pos);
	vm_extract_angles_vector(player_dest_angles, tvec);
	// The same orientation in other angles: pitch taken from a half turn, bank and heading moved
	// by one. A pitch of 0x1000 becomes 0x7000.
	const vms_angvec alt{static_cast<fixang>(-0x8000 - player_angles.p), static_cast<fixang>(player_angles.b ^ static_cast<fixang>(0x8000)), static_cast<fixang>(player_angles.h ^ static_cast<fixang>(0x8000))};
	// Each axis turns on its own, so starting from the nearer description avoids a needless roll
	// or a long way round.
	if (angles_cost(player_dest_angles, alt) < angles_cost(player_dest_angles, player_angles))
		player_angles = alt;
	// 0x1000 is a sixteenth of a circle, 22.5 degrees a second on each axis.
	const fix frame_turn = fixmul(FrameTime, 0x1000);
	player_angles.p = turn_towards(player_angles.p, player_dest_angles.p, frame_turn);
	player_angles.b = turn_towards(player_angles.b, player_dest_angles.b, frame_turn);
	player_angles.h = turn_towards(player_angles.h, player_dest_angles.h, frame_turn);
	vm_angles_2_matrix(ship.orient, player_angles);
	vm_vec_scale_add2(ship.pos, ship.orient.fvec, fixmul(FrameTime, cur_fly_speed));
	timer -= FrameTime;
	// The time alone ends the flight, whether or not the ship has finished its turn.
	if (timer < 0)
		stop_endlevel_sequence();
}

void endlevel_render_mine(fix eye_offset)
{
	// Works on a copy, so that the shifts below move the eye and not the object.
	Viewer_eye = Viewer->pos;
	if (Viewer->type == OBJ_PLAYER)
		vm_vec_scale_add2(Viewer_eye, Viewer->orient.fvec, (Viewer->size * 3) / 4);
	if (eye_offset)
		vm_vec_scale_add2(Viewer_eye, Viewer->orient.rvec, eye_offset);
	// The shifted eye may lie outside the viewer's segment, or outside the mine, in which case the
	// viewer's own segment has to serve.
	segnum_t start_seg_num = find_point_seg(Viewer_eye, Viewer->segnum);
	if (start_seg_num == segment_none)
		start_seg_num = Viewer->segnum;
	vms_matrix view = Viewer->orient;
	if (Endlevel_sequence == ENDSEQ_LOOK_BACK)
	{
		// 0x7fff is just short of a half turn in heading: the view looks back while the camera
		// object itself still faces the way it flies.
		const vms_matrix headm = vm_angles_2_matrix(vms_angvec{0, 0, 0x7fff});
		_vm_matrix_x_matrix(view, Viewer->orient, headm);
	}
	g3_set_view_matrix(Viewer_eye, view, Render_zoom);
	render_mine(start_seg_num, eye_offset, endlevel_window);
}

void render_external_scene(fix eye_offset)
{
	Viewer_eye = Viewer->pos;
	if (eye_offset)
		vm_vec_scale_add2(Viewer_eye, Viewer->orient.rvec, eye_offset);
	g3_set_view_matrix(Viewer->pos, Viewer->orient, Render_zoom);
	gr_clear_canvas(gr_find_closest_color(0, 0, 0));

	// The stars, as directions, in eight shades from bright to dim.
	g3_start_instance_matrix(vms_vector{}, &surface_orient);
	// Doubled before use: the first 64 stars get level 62, the next 56, and so on down.
	int intensity = 31;
	uint8_t color = 0;
	for (std::size_t i = 0; i < MAX_STARS; ++i)
	{
		if (i % 64 == 0)
		{
			color = static_cast<uint8_t>(gr_find_closest_color(intensity * 2, intensity * 2, intensity * 2));
			intensity -= 3;
		}
		g3s_point p{};
		// Rotated without the eye's position, so the stars stay put however far the viewer flies.
		g3_rotate_delta_vec(p.p3_vec, stars[i]);
		g3_code_point(p);
		if (p.p3_codes == 0)
		{
			p.p3_flags &= ~PF_PROJECTED;
			g3_project_point(p);
			g3_draw_sphere(p, 3 * F1_0, color);
		}
	}
	g3_done_instance();

	// The satellite, a band standing on its foot.
	if (satellite_bitmap)
	{
		g3s_point foot{}, top{};
		// satellite_pos is a place and satellite_upvec an offset from it whose length is the
		// height, so the top is the foot plus the rotated offset.
		g3_rotate_point(foot, satellite_pos);
		vms_vector delta;
		g3_rotate_delta_vec(delta, satellite_upvec);
		g3_add_delta_vec(top, foot, delta);
		if (!(foot.p3_codes & CC_BEHIND))
		{
			g3_project_point(foot);
			// A foot that overflowed in projection has no usable screen position, so the satellite
			// is left out.
			if (!(foot.p3_flags & PF_OVERFLOW))
				g3_draw_rod_tmap(*satellite_bitmap, foot, satellite_size, top, satellite_size, g3s_lrgb{F1_0, F1_0, F1_0});
		}
	}

	// The terrain in its own order, the mine through the exit hole with a
	// depth bounded by the distance.
	ogl_toggle_depth_test(0);
	// Render_depth is shared with the normal mine view, so it has to be put back after the
	// terrain.
	const int saved_depth = Render_depth;
	// The shift drops the fraction: at 20 units from the exit the depth is 180 / 36 = 5, at 128
	// units 72 / 36 = 2.
	Render_depth = (200 - (vm_vec_dist_quick(mine_ground_exit_point, Viewer_eye) >> 16)) / 36;
	render_terrain(mine_ground_exit_point, exit_point_bmx, exit_point_bmy);
	Render_depth = saved_depth;
	ogl_toggle_depth_test(1);

	draw_exit_model();
	if (ext_expl_playing && external_explosion)
	{
		const bool alpha = PlayerCfg.AlphaEffects;
		if (alpha)
			gr_settransblend(GR_FADE_OFF, BLEND_ADDITIVE);
		draw_fireball(*external_explosion);
		// Put back at once, or the ship below would be drawn with additive blending as well.
		if (alpha)
			gr_settransblend(GR_FADE_OFF, BLEND_NORMAL);
	}
	render_object(*ConsoleObject);
}

// A line of an end-data file: no comment, no white space around it.
char *trim_line(char *p)
{
	// The comment goes first, so that the blanks before the semicolon are then at the end and get
	// trimmed too.
	if (char *const semi = std::strchr(p, ';'))
		*semi = 0;
	// The cast is needed because isspace is undefined for negative char values.
	while (*p && std::isspace(static_cast<unsigned char>(*p)))
		++p;
	std::size_t n = std::strlen(p);
	while (n && std::isspace(static_cast<unsigned char>(p[n - 1])))
		p[--n] = 0;
	// Points into the caller's buffer, which was cut in place, so it lasts only as long as that
	// line.
	return p;
}

// An integer of a line, within 16 bits.
int line_int(const char *p)
{
	// Text without digits gives 0. The 16-bit range lets the satellite size be multiplied by F1_0
	// without leaving 32 bits.
	const long v = std::strtol(p, nullptr, 10);
	return static_cast<int>(std::clamp<long>(v, -32768, 32767));
}

fixang degrees_to_angle(int degrees)
{
	// 90 degrees give 0x4000. 270 give 0xc000, which as a signed angle is the same direction as
	// -90.
	return static_cast<fixang>((static_cast<int64_t>(degrees) * 65536) / 360);
}

// "heading,pitch" in degrees: the forward vector of that direction.
void read_direction(const char *p, vms_vector &out)
{
	// sscanf leaves a missing part alone, so a heading on its own means a pitch of 0.
	int h = 0, pitch = 0;
	std::sscanf(p, "%d,%d", &h, &pitch);
	h = std::clamp(h, -32768, 32767);
	pitch = std::clamp(pitch, -32768, 32767);
	// The file's pitch runs opposite to that of the angle vector, hence the sign.
	const vms_angvec ta{static_cast<fixang>(-degrees_to_angle(pitch)), 0, degrees_to_angle(h)};
	out = vm_angles_2_matrix(ta).fvec;
}

// A picture of the end data remapped to the game palette; false (logged)
// when it cannot be read.
bool read_end_picture(grs_main_bitmap &bm, const char *filename, const char *what)
{
	// The same bitmap is used for each level, so the picture of the level before is released
	// first.
	gr_free_bitmap_data(bm);
	palette_array_t pal{};
	const int r = iff_read_bitmap(filename, bm, &pal);
	if (r != IFF_NO_ERROR)
	{
		con_printf(CON_DEBUG, "Can't load exit %s from file %s: IFF error: %s", what, filename, iff_errormsg(r));
		return false;
	}
	// Pixels are bytes, so 256 matches none of them and stands for no transparent colour.
	gr_remap_bitmap_good(bm, pal, iff_has_transparency ? static_cast<unsigned>(iff_transparent_color) : 256, 256);
	return true;
}

} // namespace

// start_endlevel_sequence sets it to the tunnel, the state functions move it on and
// stop_endlevel_sequence ends it. The states are compared with < and >=, so their numeric order
// matters.
int Endlevel_sequence;
// Slot 0 flies the ship, slot 1 the camera.
std::array<flythrough_data, 2> fly_objects;
segnum_t transition_segnum;
// do_endlevel_frame brings the current speed to the desired one at 5 units a second for each
// second.
fix cur_fly_speed, desired_fly_speed;
int outside_mine, mine_destroyed, ext_expl_playing;
// Borrowed from the object list. It is dropped as soon as the object is flagged dead, before its
// slot can serve another object.
object *external_explosion;
object *endlevel_camera;
int endlevel_movie_played;

segnum_t exit_segnum;
vms_vector mine_exit_point, mine_side_exit_point, mine_ground_exit_point;
vms_matrix mine_exit_orient;
vms_angvec exit_angles{static_cast<fixang>(0xf600), 0, 0};
vms_matrix surface_orient;
// The first two are read from the end data as directions and turned into places in the mine's
// coordinates by find_exit_geometry.
vms_vector satellite_pos, station_pos{0x3e8f000, 0x3c2c000, 0xdc8000}, satellite_upvec;
fix satellite_size = 400 * F1_0;
grs_bitmap *terrain_bitmap, *satellite_bitmap;
int exit_point_bmx, exit_point_bmy;
int endlevel_data_loaded;
std::array<vms_vector, MAX_STARS> stars;

// Compares the direction of travel, last_pos to pos, with the direction from the segment's centre
// to each open side, and takes the best match. Gives -1 when every side is closed.
int find_exit_side(const object_base &obj)
{
	vms_vector prefvec, segcenter;
	vm_vec_normalized_dir_quick(prefvec, obj.pos, obj.last_pos);
	const segment &seg = segment_at(obj.segnum);
	compute_segment_center(segcenter, seg);
	int best_side = -1;
	// Below any dot product of two unit vectors, so the first open side is taken whatever its
	// direction.
	fix best_val = -2 * F1_0;
	for (int i = MAX_SIDES_PER_SEGMENT; i--;)
	{
		if (seg.children[static_cast<std::size_t>(i)] == segment_none)
			continue;
		vms_vector sidevec;
		compute_center_point_on_side(sidevec, seg, static_cast<unsigned>(i));
		vm_vec_normalized_dir_quick(sidevec, sidevec, segcenter);
		fix d = vm_vec_dot(sidevec, prefvec);
		// Sides within 1/256 of square to the course count as equal. As only a greater value
		// replaces the best, the highest side number wins such a tie.
		if (d > -256 && d < 256)
			d = 0;
		if (d > best_val)
		{
			best_val = d;
			best_side = i;
		}
	}
	return best_side;
}

// Walks the tunnel twice, first to measure it and then to go a third of the way. Gives
// segment_exit when exit_side itself leads outside, and segment_none when the tunnel has no way on
// or never ends.
segnum_t find_transition_segment(segnum_t seg, unsigned exit_side)
{
	const segnum_t child = segment_at(seg).children.at(exit_side);
	if (child == segment_exit)
		return segment_exit;
	if (child >= Segments.get_count())
		return segment_none;
	// A tunnel that leads back to where it passed never reaches the
	// outside: no walk takes more steps than the mine has segments.
	const unsigned limit = Segments.get_count();
	// Counts the steps from seg, the one to the outside included. With five segments between seg
	// and the exit it is 6, so two steps on from the first give the third.
	unsigned tunnel_length = 1;
	for (segnum_t prev = seg, cur = child;;)
	{
		const segnum_t next = tunnel_next(prev, cur);
		if (next == segment_none)
			return segment_none;
		++tunnel_length;
		if (next == segment_exit)
			break;
		if (tunnel_length > limit)
			return segment_none;
		prev = cur;
		cur = next;
	}
	segnum_t prev = seg, cur = child;
	// Repeats the first part of a walk that has already succeeded, so no step can fail or reach
	// the exit. A tunnel of one segment takes no steps and gives that segment.
	for (unsigned i = tunnel_length / 3; i--;)
	{
		const segnum_t next = tunnel_next(prev, cur);
		prev = cur;
		cur = next;
	}
	return cur;
}

#if VK_GAME == 2
int start_endlevel_movie()
{
	// The mission's last level plays nothing here and reports 1, as does having no mission.
	if (!Current_mission || Current_level_num == Current_mission->last_level)
		return 1;
	// Secret levels, numbered below 1, and levels past the table have no movie; the -1 leaves out
	// the string's terminator.
	if (Current_level_num <= 0 || static_cast<std::size_t>(Current_level_num) > sizeof(movie_table) - 1)
		return 0;
	char movie_name[] = "esa.mve";
	// Level 5 takes the table's fifth letter, d, and so plays esd.mve.
	movie_name[2] = movie_table[Current_level_num - 1];
	const palette_array_t save_pal = gr_palette;
	const int r = PlayMovie(nullptr, movie_name, !(Game_mode & GM_NETWORK));
	if (Newdemo_state == ND_STATE_PLAYBACK)
	{
		set_screen_mode(SCREEN_KIND_GAME);
		gr_palette = save_pal;
	}
	return r;
}
#else
int start_endlevel_movie()
{
	return 0;
}
#endif // VK_GAME == 2

void start_endlevel_sequence()
{
	reset_rear_view();
	// Paused, so that the sequence is not recorded frame by frame.
	if (Newdemo_state == ND_STATE_RECORDING)
		Newdemo_state = ND_STATE_PAUSED;
	if (Newdemo_state == ND_STATE_PLAYBACK)
	{
#if VK_GAME == 2
		if (Current_mission && Current_mission->builtin_hogsize && Game_wind)
		{
			vkc::window_set_visible(*Game_wind, 0);
			start_endlevel_movie();
			vkc::window_set_visible(*Game_wind, 1);
		}
		last_palette_loaded[0] = 0;
#endif // VK_GAME == 2
		// Playback shows the movie at most. It neither ends the level nor starts a flight.
		return;
	}
	// A player who is dead or about to be has not escaped.
	if (!ConsoleObject || Player_dead_state || (ConsoleObject->flags & OF_SHOULD_BE_DEAD))
		return;
	// 26 is the length of the text and has to change with it.
	con_puts(CON_NORMAL, "You have escaped the mine!", 26);
#if VK_GAME == 2
	// The guide robot does not come along.
	for (object &o : Objects)
		if (o.type == OBJ_ROBOT && o.id < Robot_info.size() && Robot_info[o.id].companion)
		{
			object_create_explosion(o.segnum, o.pos, F1_0 * 7 / 2, VCLIP_ROBOT_EXPLOSION);
			// Only flagged here, so no object leaves the list while the loop goes over it.
			o.flags |= OF_SHOULD_BE_DEAD;
		}
#endif // VK_GAME == 2
	ConsoleObject->ctype.player_info.homing_object_dist = -F1_0;
	if (Game_mode & GM_NETWORK)
	{
		// Sent before the level ends, so the other players hear of it in time.
		multi_send_endlevel_start(false);
		multi_do_protocol_frame(1, 1);
#if VK_GAME == 2
		end_level_now();
		return;
#endif // VK_GAME == 2
	}
#if VK_GAME == 2
	// A movie of the built-in mission stands for the flight; another
	// mission's levels never skip it because of an earlier movie.
	if (Current_mission && Current_mission->builtin_hogsize)
	{
		if (Game_wind)
			vkc::window_set_visible(*Game_wind, 0);
		endlevel_movie_played = start_endlevel_movie();
		if (Game_wind)
			vkc::window_set_visible(*Game_wind, 1);
	}
	else
		endlevel_movie_played = MOVIE_NOT_PLAYED;
	// Either the movie has taken the flight's place or there is no end data to fly through.
	if (endlevel_movie_played != MOVIE_NOT_PLAYED || !endlevel_data_loaded)
	{
		end_level_now();
		return;
	}
	// Without its exit models the flight cannot be shown: the level ends
	// as without end data.
	if (Piggy_hamfile_version > 2 && !load_exit_models())
	{
		end_level_now();
		return;
	}
#else
	if (!endlevel_data_loaded)
	{
		end_level_now();
		return;
	}
#endif // VK_GAME == 2
	const int exit_console_side = find_exit_side(*ConsoleObject);
	// The -1 for no open side must be caught before the cast to unsigned.
	const segnum_t t = exit_console_side < 0 ? segment_none : find_transition_segment(ConsoleObject->segnum, static_cast<unsigned>(exit_console_side));
	if (t == segment_none)
	{
		end_level_now();
		return;
	}
	// An exit side on the ship's own segment: the camera takes over at
	// once, or the ship would fly on out of the mine for ever.
	transition_segnum = t == segment_exit ? ConsoleObject->segnum : t;
#if VK_GAME == 1
	// Sent only here, after the checks above, when the flight is certain to start.
	if (Game_mode & GM_NETWORK)
	{
		multi_send_endlevel_start(false);
		multi_do_protocol_frame(1, 1);
	}
#endif // VK_GAME == 1
	songs_play_song(SONG_ENDLEVEL, 0);
	object &ship = *ConsoleObject;
	// Clears what an earlier flight left, the camera's sideways offset among it.
	fly_objects = {};
	endlevel_camera = nullptr;
	fly_objects[0].obj = &ship;
	// The flythrough sets the ship's position and orientation itself, so neither physics nor
	// controls may move it as well.
	ship.movement_type = MT_NONE;
	ship.control_type = CT_NONE;
	Game_suspended |= SUSP_ROBOTS;
	// Makes the first flythrough call lay a course without moving, since there is no step yet.
	fly_objects[0].first_time = 1;
	cur_fly_speed = desired_fly_speed = fly_objects[0].speed = FLY_SPEED;
	fly_objects[0].offset_frac = 0;
	Endlevel_sequence = ENDSEQ_TUNNEL;
	if (const char *const text = Text_string[43])
		HUD_init_message_literal(HUD_MSG_DEFAULT, text);
	mine_destroyed = ext_expl_playing = outside_mine = 0;
	external_explosion = nullptr;
	flash_scale = F1_0;
}

void stop_endlevel_sequence()
{
	select_cockpit(static_cast<cockpit_mode_t>(PlayerCfg.CockpitMode[0]));
	// The state and the pointers are cleared before the level is finished, so nothing run from
	// there finds a flight still under way.
	Endlevel_sequence = ENDSEQ_OFF;
	// The camera stays the viewer until the next level starts.
	fly_objects = {};
	endlevel_camera = nullptr;
	PlayerFinishedLevel(0);
}

// Moves the object along its course and lays a new one whenever it enters another segment: a
// straight line to the middle of the side it will leave by, with turn rates spread over the time
// that line takes. Within a segment nothing is worked out again.
void do_endlevel_flythrough(flythrough_data &flydata)
{
	object &obj = *flydata.obj;
	const segnum_t old_player_seg = obj.segnum;
	if (!flydata.first_time)
	{
		// step is a velocity, direction times speed, so the way covered does not depend on the
		// frame rate.
		vm_vec_scale_add2(obj.pos, flydata.step, FrameTime);
		// angstep is a vector used for angles: x holds the pitch rate, z the bank and y the
		// heading.
		flydata.angles.p = static_cast<fixang>(flydata.angles.p + fixmul(flydata.angstep.x, FrameTime));
		flydata.angles.b = static_cast<fixang>(flydata.angles.b + fixmul(flydata.angstep.z, FrameTime));
		flydata.angles.h = static_cast<fixang>(flydata.angles.h + fixmul(flydata.angstep.y, FrameTime));
		vm_angles_2_matrix(obj.orient, flydata.angles);
	}
	// Must come before the comparison below, which detects the change of segment by it.
	update_object_seg(vmobjptridx(&obj));
	if (obj.segnum == old_player_seg && !flydata.first_time)
	{
		flydata.first_time = 0;
		return;
	}
	const segment &pseg = segment_at(obj.segnum);
	unsigned entry_side = 0;
	int exit_side;
	if (flydata.first_time)
		exit_side = find_exit_side(obj);
	else
	{
		entry_side = side_towards(pseg, old_player_seg);
		// A fast object may cross a whole segment in one frame, and then no side leads back to the
		// old one. The bound is tested first, as that value would index past Side_opposite.
		if (entry_side < MAX_SIDES_PER_SEGMENT && pseg.children[Side_opposite[entry_side]] != segment_none)
			exit_side = Side_opposite[entry_side];
		else
			exit_side = find_exit_side(obj);
	}
	// A segment closed on every side: the flight goes on as it was.
	if (exit_side < 0)
	{
		flydata.first_time = 0;
		return;
	}
	const auto xs = static_cast<unsigned>(exit_side);
	// The side whose normal agrees best with the object's up vector serves as its up for the next
	// stretch, so it does not roll over where the tunnel bends.
	unsigned up_side = 0;
	fix largest_d = -F1_0;
	for (unsigned s = 0; s < MAX_SIDES_PER_SEGMENT; ++s)
	{
		const fix d = vm_vec_dot(pseg.sides[s].normals[0], obj.orient.uvec);
		if (d > largest_d)
		{
			largest_d = d;
			up_side = s;
		}
	}
	vms_vector dest_point, nextcenter;
	compute_center_point_on_side(dest_point, pseg, xs);
	const segnum_t next = pseg.children[xs];
	// Outside there is no centre to head for, so the course points at the exit side itself.
	if (next == segment_exit || next >= Segments.get_count())
		nextcenter = dest_point;
	else
		compute_segment_center(nextcenter, segment_at(next));

	// The sideways offset grows by at most 1.0 a segment.
	if (flydata.offset_frac)
	{
		// With the entry, the exit, and the up side and its opposite left out, a straight stretch
		// leaves two sides, the left and right walls. The distance between their centres is the
		// width.
		int s0 = -1, s1 = 0;
		for (unsigned i = 0; i < MAX_SIDES_PER_SEGMENT; ++i)
			if (i != entry_side && i != xs && i != up_side && i != Side_opposite[up_side])
			{
				if (s0 == -1)
					s0 = static_cast<int>(i);
				else
					s1 = static_cast<int>(i);
			}
		if (s0 >= 0)
		{
			vms_vector s0p, s1p;
			compute_center_point_on_side(s0p, pseg, static_cast<unsigned>(s0));
			compute_center_point_on_side(s1p, pseg, static_cast<unsigned>(s1));
			const fix dist = vm_vec_dist(s0p, s1p);
			fix offset = fixmul(dist, flydata.offset_frac);
			// With a width of 20 and a fraction of a quarter the goal is 5, so the offset goes 1,
			// 2, 3, 4, 5 over five segments and the camera drifts aside without a jump.
			if (offset - flydata.offset_dist > F1_0)
				offset = flydata.offset_dist + F1_0;
			flydata.offset_dist = offset;
			vm_vec_scale_add2(dest_point, obj.orient.rvec, offset);
		}
	}

	vm_vec_sub(flydata.step, dest_point, obj.pos);
	// Leaves step as a unit vector and returns its former length, which the time for the stretch
	// is worked out from.
	const fix step_size = vm_vec_normalize_quick(flydata.step);
	vm_vec_scale(flydata.step, flydata.speed);

	vms_vector curcenter;
	compute_segment_center(curcenter, pseg);
	// The object is turned from centre to centre, not along its step, so a sideways offset does
	// not make it look askew.
	vm_vec_sub(flydata.headvec, nextcenter, curcenter);
	vms_matrix dest_orient;
	vm_vector_2_matrix(dest_orient, flydata.headvec, &pseg.sides[up_side].normals[0], nullptr);
	const vms_angvec dest_angles = vm_extract_angles_matrix(dest_orient);
	// Later courses go on from the running angles, so a turn not finished in one segment is made
	// up in the next.
	if (flydata.first_time)
		vm_extract_angles_matrix(flydata.angles, obj.orient);
	// 20 units at speed 50 take 0.4 seconds. A turn of 0x1000 then needs 0x2800 a second, which is
	// within the limit of clamp_rate.
	const fix seg_time = fixdiv(step_size, flydata.speed);
	// Already at the goal: there is no time to divide by, so the angles are taken at once.
	if (seg_time == 0)
	{
		flydata.angles = dest_angles;
		flydata.angstep = {};
	}
	else
	{
		flydata.angstep.x = clamp_rate(fixdiv(angle_delta(dest_angles.p, flydata.angles.p), seg_time));
		flydata.angstep.z = clamp_rate(fixdiv(angle_delta(dest_angles.b, flydata.angles.b), seg_time));
		flydata.angstep.y = clamp_rate(fixdiv(angle_delta(dest_angles.h, flydata.angles.h), seg_time));
	}
	flydata.first_time = 0;
}

// One step of the sequence: moves all objects, runs the exit explosion and the speed, sets off
// explosions in the tunnel and then hands over to the function of the current state. Each state
// function decides when the next one begins.
void do_endlevel_frame()
{
	if (!ConsoleObject)
		return;
	object &ship = *ConsoleObject;
	{
		// The ship's last position stays where the sequence began, so that
		// the way on is measured from there.
		const vms_vector save_last_pos = ship.last_pos;
		object_move_all();
		ship.last_pos = save_last_pos;
	}
	// A state set without a flight started has nothing to fly.
	if (!fly_objects[0].obj || (Endlevel_sequence >= ENDSEQ_LOOK_BACK && !endlevel_camera))
		return;
	if (ext_expl_playing && external_explosion)
	{
		do_explosion_sequence(*external_explosion);
		// From now on draw_exit_model shows the destroyed exit, while the fireball still covers
		// it.
		if (external_explosion->lifeleft < ext_expl_halflife)
			mine_destroyed = 1;
		if (external_explosion->flags & OF_SHOULD_BE_DEAD)
		{
			ext_expl_playing = 0;
			external_explosion = nullptr;
		}
	}
	if (cur_fly_speed != desired_fly_speed)
	{
		const fix delta = desired_fly_speed - cur_fly_speed;
		const fix frame_accel = fixmul(FrameTime, 5 * F1_0);
		// The rest is taken in one go, or the speed would swing about the desired value.
		if (std::abs(delta) < frame_accel)
			cur_fly_speed = desired_fly_speed;
		else if (delta > 0)
			cur_fly_speed += frame_accel;
		else
			cur_fly_speed -= frame_accel;
	}
	if (!outside_mine)
	{
		if (Endlevel_sequence == ENDSEQ_OUTSIDE)
		{
			vms_vector tvec;
			vm_vec_sub(tvec, ship.pos, mine_side_exit_point);
			// Positive once the ship is beyond the plane through the exit side, seen along the
			// exit's direction.
			if (vm_vec_dot(tvec, mine_exit_orient.fvec) > 0)
			{
				// Set even when no explosion can be created, so this happens once for a flight.
				outside_mine = 1;
				con_printf(CON_DEBUG, "Out of the mine: the exit blows up");
				const imobjptridx_t expl = object_create_explosion(exit_segnum, mine_side_exit_point, 50 * F1_0, VCLIP_BIG_PLAYER_EXPLOSION);
				if (expl != object_none)
				{
					object &e = *expl;
					vms_vector mov_vec;
					vm_vec_normalized_dir_quick(mov_vec, Viewer->pos, e.pos);
					// 30 units towards the viewer, which puts the fireball in front of the exit as
					// the camera sees it.
					vm_vec_scale_add2(e.pos, mov_vec, 30 * F1_0);
					external_explosion = &e;
					ext_expl_halflife = e.lifeleft;
					ext_expl_playing = 1;
					flash_scale = 0;
				}
				digi_link_sound_to_pos(SOUND_EXPLODING_WALL, exit_segnum, 0, mine_side_exit_point, 0, (F1_0 * 3) / 4);
			}
		}
		// Tested again because the ship may have left the mine just above.
		if (!outside_mine)
			maybe_explode_behind(ship);
	}
	if (Endlevel_sequence == ENDSEQ_TUNNEL || Endlevel_sequence == ENDSEQ_LOOK_BACK)
		maybe_explode_ahead(ship);
	switch (Endlevel_sequence)
	{
	case ENDSEQ_TUNNEL:
		do_endlevel_flythrough(fly_objects[0]);
		// True on the very first frame when the ship already starts in the transition segment.
		if (ship.segnum == transition_segnum)
			start_look_back(ship);
		break;
	case ENDSEQ_LOOK_BACK:
		look_back_frame();
		break;
	case ENDSEQ_OUTSIDE:
		outside_frame(ship);
		break;
	case ENDSEQ_TO_STATION:
		to_station_frame(ship);
		break;
	default:
		break;
	}
}

void draw_exit_model()
{
	const int model_num = mine_destroyed ? destroyed_exit_modelnum : exit_modelnum;
	// A model number that is negative or not loaded draws nothing.
	if (model_num < 0 || static_cast<unsigned>(model_num) >= N_polygon_models)
		return;
	vms_vector model_pos;
	// Set 15 units forward from the centre of the exit segment, along the exit's direction.
	vm_vec_scale_add(model_pos, mine_exit_point, mine_exit_orient.fvec, 15 * F1_0);
	draw_polygon_model(model_pos, &mine_exit_orient, {}, model_num, 0, g3s_lrgb{F1_0, F1_0, F1_0}, nullptr, {});
}

void render_endlevel_frame(fix eye_offset)
{
	if (!Viewer || !ConsoleObject)
		return;
	g3_start_frame();
	// The first two states are seen from inside the mine, the later ones from outside.
	if (Endlevel_sequence < ENDSEQ_OUTSIDE)
		endlevel_render_mine(eye_offset);
	else
		render_external_scene(eye_offset);
	ogl_end_frame();
}

// Has to run before any end data is read, since read_end_picture frees the bitmaps before it fills
// them.
void init_endlevel()
{
	for (vms_vector &s : stars)
	{
		s.x = (d_rand() - 0x3fff) * (1 << 14);
		s.z = (d_rand() - 0x3fff) * (1 << 14);
		// Neither centred nor negative, unlike x and z, so the stars stand only on the upper side
		// of the horizon that surface_orient gives.
		s.y = (d_rand() / 2) * (1 << 14);
	}
	gr_init_bitmap_data(terrain_bm_instance);
	gr_init_bitmap_data(satellite_bm_instance);
}

void free_endlevel_data()
{
	gr_free_bitmap_data(terrain_bm_instance);
	gr_free_bitmap_data(satellite_bm_instance);
	// The pointers go along with the pixels, so the renderer finds no satellite instead of freed
	// memory.
	terrain_bitmap = satellite_bitmap = nullptr;
	terrain_bm = nullptr;
	free_light_table();
	free_height_array();
}

// Replaces the extension in place, LEVEL01.RDL becoming LEVEL01.END. Gives 0 and leaves the name
// alone when it has no dot or more than eight characters before it.
int convert_ext(d_fname &name, const char (&ext)[4])
{
	char *const s = name.data();
	const char *const dot = static_cast<const char *>(std::memchr(s, '.', d_fname::maximum_length + 1));
	if (!dot)
		return 0;
	const auto at = static_cast<std::size_t>(dot - s);
	// memchr looks through the whole buffer, so a dot behind the string's end has to be ruled out.
	if (at > 8 || std::strlen(s) < at)
		return 0;
	std::memcpy(s + at + 1, ext, 3);
	s[at + 4] = 0;
	return 1;
}

// Takes up to eight lines whose meaning depends on their order alone. Only an unreadable picture
// gives false; a shorter file still gives true, and whether the terrain was read is told by
// terrain_lines.
bool read_endlevel_lines(PHYSFS_File *fp, bool scrambled, bool &terrain_lines)
{
	terrain_lines = false;
	PHYSFSX_gets_line_t<80> line;
	unsigned var = 0;
	while (var < 8 && PHYSFSX_fgets(line, fp))
	{
		// Decoded before trimming, as the semicolons and blanks can only be recognized in plain
		// text.
		if (scrambled)
			decode_text_line(line.line());
		char *const p = trim_line(line.line());
		if (!*p)
			continue;
		switch (var)
		{
		case 0:
			if (!read_end_picture(terrain_bm_instance, p, "terrain"))
				return false;
			terrain_bitmap = &terrain_bm_instance;
			break;
		case 1:
			terrain_lines = load_terrain(p);
			break;
		case 2:
			std::sscanf(p, "%d,%d", &exit_point_bmx, &exit_point_bmy);
			break;
		case 3:
			exit_angles.h = degrees_to_angle(line_int(p));
			break;
		case 4:
			if (!read_end_picture(satellite_bm_instance, p, "satellite"))
				return false;
			satellite_bitmap = &satellite_bm_instance;
			break;
		case 5:
			read_direction(p, satellite_pos);
			break;
		case 6:
			satellite_size = line_int(p) * F1_0;
			break;
		case 7:
			read_direction(p, station_pos);
			break;
		}
		// Reached only by lines with content, so blank lines and comments do not shift the order.
		++var;
	}
	return true;
}

// Uses the first side that leads outside, in order of segment and side, and derives everything
// else from that segment. It needs the directions just read and overwrites them with places, so it
// may run only once for each reading.
bool find_exit_geometry()
{
	const unsigned count = Segments.get_count();
	for (segnum_t segnum = 0; segnum < count; ++segnum)
	{
		const segment &seg = segment_at(segnum);
		for (unsigned sidenum = 0; sidenum < MAX_SIDES_PER_SEGMENT; ++sidenum)
		{
			if (seg.children[sidenum] != segment_exit)
				continue;
			exit_segnum = segnum;
			compute_segment_center(mine_exit_point, seg);
			extract_orient_from_segment(&mine_exit_orient, seg);
			compute_center_point_on_side(mine_side_exit_point, seg, sidenum);
			// The ground lies 20 units below the segment's centre, along the exit's own up vector.
			vm_vec_scale_add(mine_ground_exit_point, mine_exit_point, mine_exit_orient.uvec, -20 * F1_0);
			const vms_matrix tm = vm_angles_2_matrix(exit_angles);
			// The transpose of a rotation is its inverse, so this takes the exit angles back out
			// of the exit's orientation and leaves that of the ground.
			_vm_matrix_x_matrix(surface_orient, mine_exit_orient, vm_transposed_matrix(tm));
			const vms_matrix tt = vm_transposed_matrix(surface_orient);
			// The direction is given relative to the ground; it is turned into the mine's axes and
			// then set 1024 units away from the exit.
			vms_vector tv = vm_vec_rotate(station_pos, tt);
			vm_vec_scale_add(station_pos, mine_exit_point, tv, 1024 * F1_0);
			const vms_vector sd = vm_vec_rotate(satellite_pos, tt);
			vm_vec_scale_add(satellite_pos, mine_exit_point, sd, 1024 * F1_0);
			vms_matrix sm;
			vm_vector_2_matrix(sm, sd, &surface_orient.uvec, nullptr);
			// The height is 9/4 of the size, 900 units for 400. The product is made in 64 bits
			// because a large size times 9 would not fit in 32.
			vm_vec_copy_scale(satellite_upvec, sm.uvec, static_cast<fix>((static_cast<int64_t>(satellite_size) * 9) / 4));
			return true;
		}
	}
	return false;
}

void load_endlevel_data(int level_num)
{
	// Set again only at the very end, so every early return leaves it at 0 and
	// start_endlevel_sequence ends the level without a flight.
	endlevel_data_loaded = 0;
	for (;;)
	{
		const char *const level_file = get_level_file(level_num);
		if (!level_file)
			return;
		d_fname filename;
		filename.copy_if(level_file);
		if (!convert_ext(filename, "END"))
			Error(src, __LINE__, __func__, "Error converting filename <%s> for endlevel data\n", filename.data());
		bool scrambled = false;
		auto fp = PHYSFSX_openReadBuffered(filename.data());
		if (!fp)
		{
			convert_ext(filename, "txb");
			// A briefing or ending text can bear the same name as the level; that file holds no
			// end data.
			if (Current_mission && (!std::strcmp(filename.data(), Current_mission->briefing_text_filename.data()) || !std::strcmp(filename.data(), Current_mission->ending_text_filename.data())))
				return;
			fp = PHYSFSX_openReadBuffered(filename.data());
			if (!fp)
			{
				// The first level has no other to fall back on, and this also keeps the loop to
				// two rounds.
				if (level_num == 1)
				{
#if VK_GAME == 2
					con_printf(CON_DEBUG, "Cannot load file text of binary version of <%s>", filename.data());
#endif // VK_GAME == 2
					return;
				}
				// Levels without their own end data take the first level's.
				level_num = 1;
				continue;
			}
			// Only the txb form has its lines encoded; the END file is read as it is.
			scrambled = true;
		}
		bool terrain_lines = false;
		if (!read_endlevel_lines(fp, scrambled, terrain_lines))
			return;
		// Without the terrain or an exit there is nothing to fly out to.
		if (!terrain_lines || !find_exit_geometry())
			return;
		endlevel_data_loaded = 1;
		return;
	}
}

} // namespace vks
