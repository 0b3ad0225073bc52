/*
 * Morphing: a new robot (from a robot maker, gated in by a boss, or
 * reported by a network peer) grows into its model. Each sub-object's
 * vertices start gathered near its origin and travel to their places at a
 * fixed speed; a finished sub-object starts its children. While it grows
 * the robot turns slowly and its own kinds and physics are kept aside.
 */
#pragma once

#include "vkconfig.h"
#include "interp.h"
#include "maths.h"
#include "object.h"
#include "vecmat.h"

#include <array>
#include <cstddef>

namespace vks
{

// Objects that may morph at once.
constexpr std::size_t MAX_MORPH_OBJECTS = 5;
// Vertex slots of one morph: far more than a model's point slots
// (MAX_POLYGON_VECS), which bound the ones in use.
constexpr std::size_t MAX_VECS = 5000;

// Speed of every vertex, units per second.
constexpr fix morph_rate = 3 * F1_0;
// The object's turn during the morph, turns per second (x, y, z).
constexpr vms_vector morph_rotvel{0x4000, 0x2000, 0x1000};

// Values of morph_data::submodel_active.
constexpr int MORPH_SUBMODEL_WAITING = 0;
constexpr int MORPH_SUBMODEL_MOVING = 1;
constexpr int MORPH_SUBMODEL_DONE = 2;

struct morph_data
{
	object *obj; // null: a free slot
	int n_submodels_active;
	uint8_t morph_save_control_type, morph_save_movement_type;
	physics_info morph_save_phys_info;
	object_signature_t Morph_sig;
	// Vertex i of a sub-object is at submodel_startpoints + i, the model's
	// point slot.
	std::array<vms_vector, MAX_VECS> morph_vecs;    // where each is now
	std::array<vms_vector, MAX_VECS> morph_deltas;  // its velocity per second
	std::array<fix, MAX_VECS> morph_times;          // time it still travels; 0 arrived
	std::array<int, MAX_SUBMODELS> submodel_active; // MORPH_SUBMODEL_*
	std::array<int, MAX_SUBMODELS> n_morphing_points;
	std::array<int, MAX_SUBMODELS> submodel_startpoints;
};

extern std::array<morph_data, MAX_MORPH_OBJECTS> morph_objects;

// Free every slot (a level starts).
void init_morphs();
// Start the robot growing from its centre into its model; nothing when all
// slots are busy or the object has no model.
void morph_start(object &obj);
// The object's slot, or null. During demo playback slot 0 is taken over
// for it.
morph_data *find_morph_data(object &obj);
// One frame of the morph (the object step of a CT_MORPH object): an object
// without a slot is marked dead; one whose last sub-object arrived gets its
// kinds and physics back and is drawn as a model.
void do_morph_frame(object &obj);
// Draw a morphing object: each started sub-object with its vertices where
// they are now, children facing the viewer first. An object without a slot
// is drawn as its plain model.
void draw_morph_object(object &obj);

} // namespace vks
