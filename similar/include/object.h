/*
 * Objects: everything that exists in the mine (ships, robots, weapons in
 * flight, explosions, powerups, debris, hostages, the reactor, markers),
 * and the two sprite primitives other object kinds are drawn with.
 *
 * The pool of 350 slots with its free list and signatures, the object list
 * of each segment, creation and deletion, and the per-frame step of every
 * object by its control and movement kinds.
 */
#pragma once

#include "vkconfig.h"
#include "interp.h"
#include "maths.h"
#include "player.h"
#include "bitmap_index.h"
#include "cntrlcen.h"
#include "segment.h"
#include "valptridx.h"
#include "vecmat.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks
{

using objnum_t = uint16_t;
using object_signature_t = uint16_t;
constexpr std::size_t MAX_OBJECTS = 350;
constexpr objnum_t object_none = 0xffff;

enum object_type_t : uint8_t
{
	OBJ_WALL = 0,
	OBJ_FIREBALL = 1,
	OBJ_ROBOT = 2,
	OBJ_HOSTAGE = 3,
	OBJ_PLAYER = 4,
	OBJ_WEAPON = 5,
	OBJ_CAMERA = 6,
	OBJ_POWERUP = 7,
	OBJ_DEBRIS = 8,
	OBJ_CNTRLCEN = 9, // the reactor
	OBJ_CLUTTER = 11,
	OBJ_GHOST = 12, // a dead or disconnected player's ship
	OBJ_LIGHT = 13,
	OBJ_COOP = 14, // a co-operative start position
#if VK_GAME == 2
	OBJ_MARKER = 15,
#endif                  // VK_GAME == 2
	OBJ_NONE = 255, // a free slot
};
// Number of object types (rows of the collision table).
#if VK_GAME == 2
constexpr std::size_t MAX_OBJECT_TYPES = 16;
#else
constexpr std::size_t MAX_OBJECT_TYPES = 15;
#endif // VK_GAME == 2

// How an object is stepped each frame.
constexpr uint8_t CT_NONE = 0;
constexpr uint8_t CT_AI = 1;
constexpr uint8_t CT_EXPLOSION = 2;
constexpr uint8_t CT_FLYING = 4;
constexpr uint8_t CT_SLEW = 5;
constexpr uint8_t CT_FLYTHROUGH = 6;
constexpr uint8_t CT_WEAPON = 9;
constexpr uint8_t CT_REPAIRCEN = 10;
constexpr uint8_t CT_MORPH = 11;
constexpr uint8_t CT_DEBRIS = 12;
constexpr uint8_t CT_POWERUP = 13;
constexpr uint8_t CT_LIGHT = 14;
constexpr uint8_t CT_REMOTE = 15;
constexpr uint8_t CT_CNTRLCEN = 16;

// How an object moves.
constexpr uint8_t MT_NONE = 0;
constexpr uint8_t MT_PHYSICS = 1;
constexpr uint8_t MT_SPINNING = 3;

// How an object is drawn.
constexpr uint8_t RT_NONE = 0;
constexpr uint8_t RT_POLYOBJ = 1;
constexpr uint8_t RT_FIREBALL = 2;
constexpr uint8_t RT_LASER = 3;
constexpr uint8_t RT_HOSTAGE = 4;
constexpr uint8_t RT_POWERUP = 5;
constexpr uint8_t RT_MORPH = 6;
constexpr uint8_t RT_WEAPON_VCLIP = 7;
// A weapon of the laser kind whose table entry draws nothing.
constexpr uint8_t RT_WEAPON_NOT_DRAWN = 255;

// Object flags.
constexpr uint8_t OF_EXPLODING = 0x01;
constexpr uint8_t OF_SHOULD_BE_DEAD = 0x02;
constexpr uint8_t OF_DESTROYED = 0x04;
constexpr uint8_t OF_SILENT = 0x08;
constexpr uint8_t OF_ATTACHED = 0x10;
constexpr uint8_t OF_PLAYER_DROPPED = 0x40;

// Physics flags.
constexpr uint16_t PF_TURNROLL = 0x001;
constexpr uint16_t PF_LEVELLING = 0x002;
constexpr uint16_t PF_BOUNCE = 0x004;
constexpr uint16_t PF_WIGGLE = 0x008;
constexpr uint16_t PF_STICK = 0x010;
constexpr uint16_t PF_PERSISTENT = 0x020;
constexpr uint16_t PF_USES_THRUST = 0x040;
constexpr uint16_t PF_BOUNCED_ONCE = 0x080;
constexpr uint16_t PF_FREE_SPINNING = 0x100;
constexpr uint16_t PF_BOUNCES_TWICE = 0x200;

// lifeleft of an object that never expires.
constexpr fix IMMORTAL_TIME = 0x3fffffff;

struct physics_info
{
	vms_vector velocity;
	vms_vector thrust;
	fix mass;
	fix drag;
	vms_vector rotvel;
	vms_vector rotthrust;
	fixang turnroll;
	uint16_t flags;
};

struct polyobj_info
{
	int model_num;
	vms_angvec anim_angles[MAX_SUBMODELS];
	int subobj_flags;
	int tmap_override; // -1 none
	int alt_textures;
};

struct vclip_info
{
	int vclip_num;
	fix frametime;
	uint8_t framenum;
};

// What robots may notice a player by, weakest first.
enum class player_awareness_type_t : uint8_t
{
	PA_NONE = 0,
	PA_NEARBY_ROBOT_FIRED = 1,
	PA_WEAPON_WALL_COLLISION = 2,
	PA_PLAYER_COLLISION = 3,
	PA_WEAPON_ROBOT_COLLISION = 4,
};

// What a robot is doing.
enum class ai_mode : uint8_t
{
	AIM_STILL = 0,
	AIM_WANDER = 1,
	AIM_FOLLOW_PATH = 2,
	AIM_CHASE_OBJECT = 3,
	AIM_RUN_FROM_OBJECT = 4,
#if VK_GAME == 1
	AIM_HIDE = 5,
#else
	AIM_BEHIND = 5,
#endif // VK_GAME == 1
	AIM_FOLLOW_PATH_2 = 6,
	AIM_OPEN_DOOR = 7,
#if VK_GAME == 2
	AIM_GOTO_PLAYER = 8,
	AIM_GOTO_OBJECT = 9,
	AIM_SNIPE_ATTACK = 10,
	AIM_SNIPE_FIRE = 11,
	AIM_SNIPE_RETREAT = 12,
	AIM_SNIPE_RETREAT_BACKWARDS = 13,
	AIM_SNIPE_WAIT = 14,
	AIM_THIEF_ATTACK = 15,
	AIM_THIEF_RETREAT = 16,
	AIM_THIEF_WAIT = 17,
#endif // VK_GAME == 2
};

// The robot's working AI state.
struct ai_local
{
	player_awareness_type_t player_awareness_type;
	uint8_t retry_count;         // failed moves this frame
	uint8_t consecutive_retries; // failed moves accumulated
	uint8_t previous_visibility; // 0 unseen, 1 seen out of view, 2 in view
	uint8_t rapidfire_count;     // shots of the current burst
	ai_mode mode;
	segnum_t goal_segment;
	fix next_action_time;
	fix next_fire;
#if VK_GAME == 2
	fix next_fire2;
#endif // VK_GAME == 2
	fix player_awareness_time;
	fix time_since_processed;
	fix64 time_player_seen;
	fix64 time_player_sound_attacked;
	fix64 next_misc_sound_time;
	std::array<vms_angvec, MAX_SUBMODELS> goal_angles;
	std::array<vms_angvec, MAX_SUBMODELS> delta_angles;
	std::array<int8_t, MAX_SUBMODELS> goal_state;
	std::array<int8_t, MAX_SUBMODELS> achieved_state;
};

// The robot's AI record: what level files and saved games carry, and the
// working state.
constexpr std::size_t MAX_AI_FLAGS = 11;
// The AI flag byte set while a robot is cloaked.
constexpr std::size_t AI_FLAG_CLOAKED = 6;
struct ai_static
{
	uint8_t behavior;
	std::array<int8_t, MAX_AI_FLAGS> flags;
	segnum_t hide_segment;
	int16_t hide_index;
	int16_t path_length;
#if VK_GAME == 1
	int16_t cur_path_index;
#else
	int8_t cur_path_index;
#endif // VK_GAME == 1
	int8_t dying_sound_playing;
	objnum_t danger_laser_num;
	object_signature_t danger_laser_signature;
	fix64 dying_start_time;
	ai_local ail;
};

struct explosion_info
{
	fix spawn_time;
	fix delete_time;
	objnum_t delete_objnum;
	objnum_t attach_parent, prev_attach, next_attach; // object_none: none
};

// Who fired a weapon.
struct laser_parent
{
	int16_t parent_type;
	objnum_t parent_num;
	object_signature_t parent_signature;
};

// One bit per object slot: the objects a weapon has already hit.
class object_bitset
{
	std::array<uint32_t, (MAX_OBJECTS + 31) / 32> m_words;

      public:
	bool test(objnum_t i) const { return i < MAX_OBJECTS && (m_words[i / 32] >> (i % 32) & 1); }
	void set(objnum_t i)
	{
		if (i < MAX_OBJECTS)
			m_words[i / 32] |= uint32_t{1} << (i % 32);
	}
	void reset() { m_words = {}; }
};

struct laser_info : laser_parent
{
	fix64 creation_time;
	object_bitset hitobj_list;
	objnum_t last_hitobj;
	objnum_t track_goal;
	fix multiplier; // damage factor
	fix64 last_afterburner_time;
};

struct light_info
{
	fix intensity;
};

struct powerup_info
{
	int count;
	int flags;
	fix64 creation_time;
};

struct reactor_static
{
	std::array<vms_vector, MAX_CONTROLCEN_GUNS> gun_pos;
	std::array<vms_vector, MAX_CONTROLCEN_GUNS> gun_dir;
};

struct object_base
{
	object_signature_t signature;
	uint8_t type;        // object_type_t
	uint8_t id;          // robot type, weapon id, powerup id, player number, clip of a fireball
	objnum_t next, prev; // links of the segment's object list
	uint8_t control_type;
	uint8_t movement_type;
	uint8_t render_type;
	uint8_t flags;
	uint16_t segnum;
	objnum_t attached_obj;
	vms_vector pos;
	vms_matrix orient;
	fix size; // radius
	fix shields;
	vms_vector last_pos;
	int8_t contains_type;
	int8_t contains_id;
	int8_t contains_count;
	int8_t matcen_creator;
	fix lifeleft; // IMMORTAL_TIME: forever
	union
	{
		physics_info phys_info;
		vms_vector spin_rate;
	} mtype;
	union
	{
		polyobj_info pobj_info;
		vks::vclip_info vclip_info;
	} rtype;
};

// The object record: the common part and the data of its control kind.
struct object : object_base
{
	union control_info
	{
		vks::laser_info laser_info;
		explosion_info expl_info;
		vks::light_info light_info;
		vks::powerup_info powerup_info;
		ai_static ai_info;
		reactor_static reactor_info;
		vks::player_info player_info;
	} ctype;
};

// The object record of saved games and network messages: 264 bytes,
// little-endian, packed. Its readers and writers fill it field by field.
#pragma pack(push, 1)
struct physics_info_rw
{
	vms_vector velocity;
	vms_vector thrust;
	fix mass;
	fix drag;
	fix obsolete_brakes;
	vms_vector rotvel;
	vms_vector rotthrust;
	int16_t turnroll;
	uint16_t flags;
};

struct laser_info_rw
{
	int16_t parent_type;
	int16_t parent_num;
	int32_t parent_signature;
	fix creation_time;
	int16_t last_hitobj;
	int16_t track_goal;
	fix multiplier;
};

struct explosion_info_rw
{
	fix spawn_time;
	fix delete_time;
	int16_t delete_objnum;
	int16_t attach_parent;
	int16_t prev_attach;
	int16_t next_attach;
};

struct light_info_rw
{
	fix intensity;
};

struct powerup_info_rw
{
	int32_t count;
	fix creation_time;
	int32_t flags;
};

struct ai_static_rw
{
	uint8_t behavior;
	int8_t flags[MAX_AI_FLAGS];
	int16_t hide_segment;
	int16_t hide_index;
	int16_t path_length;
	int8_t cur_path_index;
	int8_t dying_sound_playing;
	int16_t danger_laser_num;
	int32_t danger_laser_signature;
	fix dying_start_time;
};

struct polyobj_info_rw
{
	int32_t model_num;
	vms_angvec anim_angles[MAX_SUBMODELS];
	int32_t subobj_flags;
	int32_t tmap_override;
	int32_t alt_textures;
};

struct vclip_info_rw
{
	int32_t vclip_num;
	fix frametime;
	int8_t framenum;
};

struct object_rw
{
	int32_t signature;
	uint8_t type;
	uint8_t id;
	int16_t next, prev;
	uint8_t control_type;
	uint8_t movement_type;
	uint8_t render_type;
	uint8_t flags;
	int16_t segnum;
	int16_t attached_obj;
	vms_vector pos;
	vms_matrix orient;
	fix size;
	fix shields;
	vms_vector last_pos;
	int8_t contains_type;
	int8_t contains_id;
	int8_t contains_count;
	int8_t matcen_creator;
	fix lifeleft;
	union
	{
		physics_info_rw phys_info;
		vms_vector spin_rate;
	} mtype;
	union
	{
		laser_info_rw laser_info;
		explosion_info_rw expl_info;
		ai_static_rw ai_info;
		light_info_rw light_info;
		powerup_info_rw powerup_info;
	} ctype;
	union
	{
		polyobj_info_rw pobj_info;
		vclip_info_rw vclip_info;
	} rtype;
};
#pragma pack(pop)
static_assert(sizeof(physics_info_rw) == 64 && sizeof(laser_info_rw) == 20 && sizeof(explosion_info_rw) == 16 && sizeof(powerup_info_rw) == 12 && sizeof(ai_static_rw) == 30 && sizeof(polyobj_info_rw) == 76 && sizeof(vclip_info_rw) == 9);
static_assert(sizeof(object_rw) == 264);

// When swap is set, reverse the byte order of every field of the record
// in place, the data of each kind by the record's kinds (single bytes,
// the same in either order).
void object_rw_swap(object_rw &obj, int swap);

} // namespace vks

namespace vkc
{
template <>
struct valptridx_specialized_type_parameters<vks::object>
{
	using index_type = vks::objnum_t;
	static constexpr std::size_t array_size = vks::MAX_OBJECTS;
};
} // namespace vkc

namespace vks
{

using object_array = valptridx<object>::array_managed_type;
// The object pool; the count is one more than the highest slot in use,
// never below 1.
extern object_array Objects;
object_array &get_array(const object *);

using imobjptridx_t = valptridx<object>::imptridx;
using vmobjptridx_t = valptridx<object>::vmptridx;
using vcobjptridx_t = valptridx<object>::vcptridx;
using vmobjptr_t = valptridx<object>::vmptr;
using vcobjptr_t = valptridx<object>::vcptr;
inline constexpr valptridx<object>::basic_vptr_global_factory<vmobjptridx_t> vmobjptridx{};
inline constexpr valptridx<object>::basic_vptr_global_factory<vcobjptridx_t> vcobjptridx{};
inline constexpr valptridx<object>::basic_vptr_global_factory<vmobjptr_t> vmobjptr{};
inline constexpr valptridx<object>::basic_vptr_global_factory<vcobjptr_t> vcobjptr{};

// The slots of the pool: entries from num_objects up are the free slots,
// taken from the front.
extern std::array<objnum_t, MAX_OBJECTS> free_obj_list;
// Slots in use.
extern unsigned num_objects;
// Live debris objects; more than MAX_DEBRIS_OBJECTS are refused.
extern unsigned Debris_object_count;
constexpr unsigned MAX_DEBRIS_OBJECTS = 15;

// The local player's ship.
extern object *ConsoleObject;
// The object whose view is rendered; null while no view is.
extern object *Viewer;

#if VK_GAME == 2
// Wake the robots a view from viewer (a missile) has just drawn.
struct window_rendered_data;
void wake_up_rendered_objects(const object &viewer, window_rendered_data &window);
#endif // VK_GAME == 2

// Take a free slot: none when all 350 are in use.
imobjptridx_t obj_allocate();
// The next signature after the last one given, from 1 to 32767, held by
// no live object.
object_signature_t obj_get_signature();
// Make an object at pos in segnum (or the segment that holds pos); orient
// null is the identity. None when the pool is full, there is too much
// debris, or no segment holds pos.
imobjptridx_t obj_create(uint8_t type, uint8_t id, segnum_t segnum, const vms_vector &pos, const vms_matrix *orient, fix size, uint8_t ctype, uint8_t mtype, uint8_t rtype);
// Free an object's slot at once (most code marks OF_SHOULD_BE_DEAD
// instead, so that handles stay valid through the frame).
void obj_delete(vmobjptridx_t obj);

// The segment lists: new objects go to the head.
void obj_link(objnum_t obj, segnum_t segnum);
void obj_unlink(objnum_t obj);
void obj_relink(objnum_t obj, segnum_t newsegnum);
// Empty every segment's list and link every live object again.
void obj_relink_all();
// The segment that holds the object's position, searched from its own.
segnum_t find_object_seg(const object &obj);
// Relink the object into the segment that holds its position; false when
// no segment does.
bool update_object_seg(vmobjptridx_t obj);
// Move an object no segment holds to the centre of the one it claims.
void fix_object_segs();

// Explosions attached to a parent move and die with it.
void obj_attach(vmobjptridx_t parent, vmobjptridx_t sub);
void obj_detach_one(vmobjptridx_t sub);

// The lowest slot holding an object of that type, else none.
imobjptridx_t obj_find_first_of_type(uint8_t type);
// Make a powerup of that kind: its size and clip follow.
void set_powerup_id(object &obj, uint8_t id);

// Make the ConsoleObject the local player's ship and reset it.
void init_player_object();
// The ship at rest with its model, mass and drag.
void reset_player_object();
// A new game: every slot free, object 0 the local ship in segment 0.
void init_objects();
// Keep slots 0 to n - 1 and free the rest (level load, restored game).
void reset_objects(unsigned n);
// Rebuild the free list after the slots were filled in bulk; the lowest
// free slot is taken first.
void special_reset_objects();
// Move the highest objects down into the free slots below them, so that
// the slots in use are 0 to num_objects - 1. Nothing calls it in play.
void compress_objects();
// Delete weapons in flight (placed mines and, unless clear_all,
// proximity bombs stay), fireballs, debris and exploding objects.
void clear_transient_objects(int clear_all);
#if VK_GAME == 2
// A marker that spins slowly about orient's up vector.
imobjptridx_t drop_marker_object(const vms_vector &pos, segnum_t segnum, const vms_matrix &orient, uint8_t marker_num);
#endif // VK_GAME == 2
// A small explosion somewhere on the object, now and then with a sound.
void create_small_fireball_on_object(vmobjptridx_t obj, fix size_scale, int sound_flag);
// Log a warning when obj is not of the expected type.
void check_warn_object_type(const object &obj, uint8_t expected, const char *file, unsigned line);

// The per-frame step of every object: delete the dead, then move each
// live one by its control and movement kinds.
void object_move_all();
// Mark short-lived objects dead until at least 20 slots are free.
void free_object_slots(unsigned num_used);

// The death sequence of the local player: 0 alive, 1 dying, 2 exploded.
extern uint8_t Player_dead_state;
// The camera that shows the death (the old viewer while none was made).
extern object *Dead_player_camera;
extern object *Viewer_save;
extern int Player_flags_save;
extern uint8_t Control_type_save, Render_type_save;
extern int Player_eggs_dropped;
extern int Death_sequence_aborted;
extern fix Camera_to_player_dist_goal;
// Set by the flight controls during the ship's control step.
extern int Drop_afterburner_blob_flag;
// One frame of the death sequence.
void dead_player_frame();
// The ship is back: end the death sequence.
void dead_player_end();

// The shimmer of cloaked ships and robots, one for the whole program:
// every cloaked object drawn advances it.
extern fix cloak_timer;
extern int cloak_delta, cloak_dir;

// Draw one object into the current 3D frame by its render kind; nothing
// for the Viewer or a free slot. An unknown render kind ends the program.
void render_object(object &obj);

// A sprite of the object's size that faces the viewer. A fireball of
// clip 5 is drawn 1.0 nearer the viewer.
void draw_object_blob(const object &obj, bitmap_index bitmap);
// A textured rod standing along the object's up vector, lit like the
// object when lighted is set, else at full light.
void draw_object_tmap_rod(const object &obj, bitmap_index bitmap, int lighted);

} // namespace vks
