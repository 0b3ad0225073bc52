/*
 * The polygon-model interpreter: the byte code of a model (points, flat and
 * textured polygons, rods, sorting planes between two halves of a model,
 * calls into animated sub-models and glow markers) and the visitors that
 * walk it: drawing, drawing while morphing, the scan for the highest
 * texture slot, the colour probe and the chunk scanner of the loader's
 * alignment pass.
 *
 * A program is given as the whole byte code of a model and the offset at
 * which the program starts; every record is read only after checking that
 * it lies inside the byte code. Point slots, point counts, texture slots,
 * sub-model numbers, branch targets and nesting are checked as they are
 * met, and a fault throws std::runtime_error("invalid polygon model")
 * instead of reading or writing outside a table or recursing without end.
 */
#pragma once

#include "vkconfig.h"
#include "3d.h"
#include "maths.h"
#include "vecmat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vks
{

// Opcodes of the byte code; each record starts with one (16-bit).
constexpr uint16_t OP_EOF = 0;        // ends a program
constexpr uint16_t OP_DEFPOINTS = 1;  // points into slots 0 to n - 1
constexpr uint16_t OP_FLATPOLY = 2;   // a polygon in one colour
constexpr uint16_t OP_TMAPPOLY = 3;   // a textured polygon
constexpr uint16_t OP_SORTNORM = 4;   // a plane between two programs
constexpr uint16_t OP_RODBM = 5;      // a textured rod
constexpr uint16_t OP_SUBCALL = 6;    // an animated sub-model
constexpr uint16_t OP_DEFP_START = 7; // points into slots first to first + n - 1
constexpr uint16_t OP_GLOW = 8;       // glow index of the next polygon

// Rotated points of the model being drawn.
constexpr std::size_t MAX_POLYGON_VECS = 1000;
using polygon_model_points = std::array<g3s_point, MAX_POLYGON_VECS>;

// Sub-objects of a model; the animation angles hold one entry for each.
constexpr std::size_t MAX_SUBMODELS = 10;
using polygon_model_angles = std::array<vms_angvec, MAX_SUBMODELS>;
// The animation angles of one object, one entry per sub-object, or empty
// for none; sub-models past its end turn by zero angles.
using submodel_angles = std::span<const vms_angvec>;
extern const polygon_model_angles zero_angles;

// Corners of one polygon of the byte code (3 or more).
constexpr unsigned MAX_MODEL_POLY_POINTS = 25;

// Glow values given by the caller for the polygons after OP_GLOW; their
// number, glow_array_size, differs by game (vkconfig.h).
using glow_values_t = std::array<fix, glow_array_size>;

// Nesting of programs (sorting planes and sub-models) beyond which a model
// is refused: the real trees are far shallower, and the limit keeps the
// recursion's stack bounded.
constexpr unsigned MAX_POLYGON_MODEL_PROGRAM_DEPTH = 64;
// Sub-model calls that may nest inside one model: the instance stack less
// the object's own instance.
constexpr unsigned MAX_POLYGON_MODEL_SUBCALL_DEPTH = MAX_INSTANCE_DEPTH - 1;

// A place in a program that holds a 16-bit branch offset to another
// program, for the alignment pass of the model loader. Positions are byte
// offsets: old_base into the data as loaded, new_base into the aligned
// copy; offset is where in the record the branch lies (16, 28 or 30).
struct chunk
{
	std::size_t old_base;
	std::size_t new_base;
	int16_t offset;
	int16_t correction;
};
// Branches pending at once in the alignment pass.
constexpr std::size_t MAX_CHUNKS = 100;
using chunk_list = std::array<chunk, MAX_CHUNKS>;

// Where the interpreter hands its polygons and rods: the OpenGL calls of
// the 3D pipeline unless a test watches the traversal.
struct polygon_model_drawer
{
	void (*poly)(unsigned nv, const g3s_point *const *pointlist, uint8_t color);
	void (*tmap)(unsigned nv, const g3s_point *const *pointlist, const g3s_uvl *uvl_list, const g3s_lrgb *light_rgb, grs_bitmap &bm);
	bool (*rod)(grs_bitmap &bitmap, const g3s_point &bot_point, fix bot_width, const g3s_point &top_point, fix top_width, g3s_lrgb light);
};
extern polygon_model_drawer g3_model_drawer;
// The OpenGL calls (_g3_draw_poly, _g3_draw_tmap, g3_draw_rod_tmap).
extern const polygon_model_drawer g3_model_drawer_default;

// Draw the program at start in the current 3D frame and instance. Texture
// slot i is model_bitmaps[i]; glow_values may be null; points receives the
// rotated points.
void g3_draw_polygon_model(std::span<const uint8_t> data, std::size_t start, std::span<grs_bitmap *const> model_bitmaps, submodel_angles anim_angles, g3s_lrgb light, const glow_values_t *glow_values, polygon_model_points &points);
// Draw the program at start with point i of each point record taken from
// new_points[i] (the moving points of a morph); sub-models are drawn
// unmorphed.
void g3_draw_morphing_model(std::span<const uint8_t> data, std::size_t start, std::span<grs_bitmap *const> model_bitmaps, submodel_angles anim_angles, g3s_lrgb light, std::span<const vms_vector> new_points, polygon_model_points &points);
// The highest texture slot of any textured polygon of the model, following
// every branch and sub-model; -1 if there is none. Checks the whole model
// as the drawing would, and also that sub-model calls nest no deeper than
// MAX_POLYGON_MODEL_SUBCALL_DEPTH.
int g3_init_polygon_model(std::span<const uint8_t> data);
// The colour of the last flat polygon facing the viewer (0 if none), as
// seen through the current view.
int g3_poly_get_color(std::span<const uint8_t> data);
// Walk one program level at start (no recursion) and append one chunk per
// branch offset to list (counting in no); new_start is where the program
// goes in the aligned copy. Returns the program's size with its OP_EOF.
std::size_t get_chunks(std::span<const uint8_t> data, std::size_t start, std::size_t new_start, chunk_list &list, unsigned &no);

} // namespace vks
