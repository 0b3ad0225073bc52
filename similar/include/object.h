/*
 * Objects: everything that exists in the mine (ships, robots, weapons in
 * flight, explosions, powerups, debris, hostages, the reactor, markers),
 * and the two sprite primitives other object kinds are drawn with.
 *
 * Only the common record (object_base) is here so far; the per-kind
 * control data, the pool and its segment lists come with the objects.
 */
#pragma once

#include "vkconfig.h"
#include "interp.h"
#include "maths.h"
#include "bitmap_index.h"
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

// The robot's AI state as level files and saved games carry it.
constexpr std::size_t MAX_AI_FLAGS = 11;
struct ai_static
{
	uint8_t behavior;
	std::array<int8_t, MAX_AI_FLAGS> flags;
	segnum_t hide_segment;
	int16_t hide_index;
	int16_t path_length;
	int8_t cur_path_index;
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

struct laser_info : laser_parent
{
	fix64 last_afterburner_time;
};

struct light_info
{
	fix intensity;
};

struct powerup_info
{
	int count;
	fix64 creation_time;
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
		ai_static ai_info;
		explosion_info expl_info;
		vks::laser_info laser_info;
		vks::light_info light_info;
		vks::powerup_info powerup_info;
	} ctype;
	union
	{
		polyobj_info pobj_info;
		vks::vclip_info vclip_info;
	} rtype;
};

struct object : object_base
{
};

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
// The object pool; the count is one more than the highest slot in use.
extern object_array Objects;
object_array &get_array(const object *);

// The next unused signature.
object_signature_t obj_get_signature();
// Mark slots n and up free and reset the signature counter.
void reset_objects(unsigned n);
// Link an object into its segment's list, or out of it.
void obj_link(objnum_t obj, segnum_t segnum);
void obj_unlink(objnum_t obj);
// Move an object into another segment's list.
void obj_relink(objnum_t obj, segnum_t newsegnum);
// Free weapons and debris left from before a level load (with
// clear_all, every short-lived object).
void clear_transient_objects(int clear_all);
// Put every object into the segment that holds its position.
void fix_object_segs();
// Set the local player's ship up from its start object.
void init_player_object(object &obj);

// The object whose view is rendered; null while no view is.
extern const object *Viewer;

// A sprite of the object's size that faces the viewer. A fireball of
// clip 5 is drawn 1.0 nearer the viewer.
void draw_object_blob(const object &obj, bitmap_index bitmap);
// A textured rod standing along the object's up vector, lit like the
// object when lighted is set, else at full light.
void draw_object_tmap_rod(const object &obj, bitmap_index bitmap, int lighted);

} // namespace vks
