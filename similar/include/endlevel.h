/*
 * The end-of-level sequence and its data: the ship flies itself through
 * the exit tunnel, a camera takes over and watches it burst out onto the
 * planet's surface under the stars, the mine entrance explodes behind it
 * and the ship turns towards the station; then the level ends. The end
 * data of each level (terrain, exit place, satellite and station) are read
 * from a small text file beside the level file when the level loads.
 */
#pragma once

#include "vkconfig.h"
#include "gr.h"
#include "maths.h"
#include "ntstring.h"
#include "object.h"
#include "segment.h"
#include "vecmat.h"

#include <array>

namespace vks
{

// Non-zero while the end-of-level sequence plays (one of the states below).
extern int Endlevel_sequence;
constexpr int ENDSEQ_OFF = 0;
constexpr int ENDSEQ_TUNNEL = 1;     // through the exit tunnel, from the cockpit
constexpr int ENDSEQ_LOOK_BACK = 2;  // a camera follows the ship and looks back
constexpr int ENDSEQ_OUTSIDE = 3;    // outside: the camera backs away as the ship climbs out
constexpr int ENDSEQ_TO_STATION = 4; // the ship turns towards the station

// One automatic flight along a chain of segments.
struct flythrough_data
{
	object *obj;
	vms_angvec angles;
	vms_vector step;    // velocity
	vms_vector angstep; // per second: x pitch, y heading, z bank
	fix speed;
	vms_vector headvec;
	int first_time;
	fix offset_frac; // sideways offset as a share of the segment's width
	fix offset_dist; // the offset at the last segment change
};
// 0 flies the ship, 1 the camera.
extern std::array<flythrough_data, 2> fly_objects;

// Sequence state.
extern segnum_t transition_segnum; // where the camera takes over
extern fix cur_fly_speed, desired_fly_speed;
extern int outside_mine, mine_destroyed, ext_expl_playing;
extern object *external_explosion;
extern object *endlevel_camera;
extern int endlevel_movie_played;

// Exit and end data.
extern segnum_t exit_segnum;
extern vms_vector mine_exit_point, mine_side_exit_point, mine_ground_exit_point;
extern vms_matrix mine_exit_orient;
extern vms_angvec exit_angles;
extern vms_matrix surface_orient;
extern vms_vector satellite_pos, station_pos, satellite_upvec;
extern fix satellite_size;
extern grs_bitmap *terrain_bitmap, *satellite_bitmap;
extern int exit_point_bmx, exit_point_bmy;
// 1 when the current level's end data are complete.
extern int endlevel_data_loaded;
constexpr std::size_t MAX_STARS = 500;
// Directions in surface coordinates, all in the upper half.
extern std::array<vms_vector, MAX_STARS> stars;

// The player reached the exit: starts the sequence or ends the level. The
// camera takes over at the tunnel's transition segment (the ship's own when
// its segment opens to the outside).
void start_endlevel_sequence();
// One frame of the sequence, in place of the frame's object movement.
void do_endlevel_frame();
// Draw one frame of the sequence (eye_offset: the stereo eye, 0 without).
void render_endlevel_frame(fix eye_offset);
// End the sequence (also on Escape) and the level.
void stop_endlevel_sequence();
// The exit model at the mine's exit, whole or destroyed.
void draw_exit_model();
// The side of obj's segment that best continues its last movement; -1 when
// every side is solid.
int find_exit_side(const object_base &obj);
// The level's end movie (built-in mission only); PlayMovie's result, or 1
// for the mission's last level.
int start_endlevel_movie();

// The segment where the camera takes over, walking the tunnel from seg
// through its side exit_side: the child when the tunnel is one or two
// segments long, else a third of the way to the outside; segment_exit when
// exit_side opens to the outside itself. segment_none when the tunnel runs
// into a solid side or no exit is reached within as many steps as the mine
// has segments.
segnum_t find_transition_segment(segnum_t seg, unsigned exit_side);
// One step of the automatic flight of flydata's object.
void do_endlevel_flythrough(flythrough_data &flydata);

// At start-up: the star field, the end-data pictures empty.
void init_endlevel();
// At shut-down: the pictures, the terrain's light table and heights.
void free_endlevel_data();
// Read the end data of level level_num (negative: a secret level) and
// derive the exit geometry; sets endlevel_data_loaded.
void load_endlevel_data(int level_num);
// Replace the extension of a name (the first '.' within the first nine
// characters) by ext; 0 when there is no such '.'.
int convert_ext(d_fname &name, const char (&ext)[4]);
// The steps of loading, for the tests: read and apply the lines of an
// end-data file (scrambled: each line decoded first); false when a picture
// could not be read. terrain_lines tells whether both terrain lines (the
// texture and the height map) were read and the height map taken.
bool read_endlevel_lines(PHYSFS_File *fp, bool scrambled, bool &terrain_lines);
// Find the mine's exit side and derive the exit geometry from the end
// data just read; false when the mine has no exit side.
bool find_exit_geometry();

} // namespace vks
