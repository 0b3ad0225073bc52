/*
 * The fixed-point 3D point pipeline: a frame is begun on the current
 * canvas, a viewer is set, world points are rotated into view space and
 * coded against the view pyramid, projected to the screen, and nested model
 * parts are drawn by pushing instance transforms.
 *
 * View space: x right, y up, z forward. The view matrix carries the window
 * aspect and the zoom in its row scales, so the view pyramid is always
 * |x| <= z, |y| <= z.
 */
#pragma once

#include <array>
#include <cstdint>

#include "gr.h"
#include "vecmat.h"

namespace vkc
{

// Clip codes of a rotated point (bits of g3s_point::p3_codes).
constexpr uint8_t CC_OFF_LEFT = 0x01;  // x < -z
constexpr uint8_t CC_OFF_RIGHT = 0x02; // x > z
constexpr uint8_t CC_OFF_BOT = 0x04;   // y < -z
constexpr uint8_t CC_OFF_TOP = 0x08;   // y > z
constexpr uint8_t CC_BEHIND = 0x80;    // z < 0

// Point flags (bits of g3s_point::p3_flags).
constexpr uint8_t PF_PROJECTED = 0x01; // p3_sx, p3_sy are valid
constexpr uint8_t PF_OVERFLOW = 0x02;  // the projection would have overflowed

// A rotated point.
struct g3s_point
{
	vms_vector p3_vec; // view-space position
	fix p3_u, p3_v, p3_l;
	fix p3_sx, p3_sy; // screen position once projected
	uint8_t p3_codes;
	uint8_t p3_flags;
	uint16_t p3_last_generation;
};

// Texture coordinates and light of a polygon corner.
struct g3s_uvl
{
	fix u, v, l;
};

// Coloured light of a polygon corner.
struct g3s_lrgb
{
	fix r, g, b;
};

// How the OpenGL polygon calls draw.
enum class tmap_drawer_constant : uint8_t
{
	polygon = 0, // textured polygons
	flat = 1,    // polygons drawn flat
};

struct tmap_drawer_type
{
	tmap_drawer_constant kind;
};

// Frame and view state.
extern int Canvas_width, Canvas_height; // whole pixels of the current canvas
extern fix Canv_w2, Canv_h2;            // half width and height
extern vms_vector Window_scale;         // aspect correction
extern vms_vector View_position;
extern vms_matrix View_matrix;     // rows scaled by Matrix_scale
extern vms_matrix Unscaled_matrix; // the orientation as given
extern fix View_zoom;
extern vms_vector Matrix_scale;
extern tmap_drawer_type tmap_drawer_ptr;

// Instance stack: the view saved by each open model part.
constexpr std::size_t MAX_INSTANCE_DEPTH = 5;
struct instance_context
{
	vms_matrix m;
	vms_vector p;
};
extern std::array<instance_context, MAX_INSTANCE_DEPTH> instance_stack;
extern unsigned instance_depth;

// Begins a 3D frame on the current canvas (grd_curcanv).
void g3_start_frame();
void g3_end_frame();
void g3_set_view_matrix(const vms_vector &position, const vms_matrix &orientation, fix zoom);

// Rotates a world point into view space; returns its clip codes.
uint8_t g3_rotate_point(g3s_point &dest, const vms_vector &src);
// Rotates n world points into dest[0..n) as g3_rotate_point does each.
void g3_rotate_points(g3s_point *dest, const vms_vector *src, unsigned n);
// Computes, stores and returns the clip codes of p3_vec.
uint8_t g3_code_point(g3s_point &point);
// Fills p3_sx, p3_sy unless already projected or behind the viewer.
void g3_project_point(g3s_point &point);
// a * b / c in 64 bits; false (result untouched) where it would overflow.
bool checkmuldiv(fix *result, fix a, fix b, fix c);
// Rotates a direction by the view matrix (no translation).
void g3_rotate_delta_vec(vms_vector &dest, const vms_vector &src);
// dest = point moved by a view-space delta, flags cleared, codes recomputed.
uint8_t g3_add_delta_vec(g3s_point &dest, const g3s_point &src, const vms_vector &deltav);
// Depth of a world point along the view direction.
fix g3_calc_point_depth(const vms_vector &pnt);
// World-space unit direction through the screen pixel (sx, sy).
void g3_point_2_vec(vms_vector &v, int sx, int sy);

// True if the surface at pnt with normal norm faces the viewer.
bool g3_check_normal_facing(const vms_vector &pnt, const vms_vector &norm);
// True if the triangle of three rotated points faces the viewer.
bool do_facing_check(const std::array<const g3s_point *, 3> &vertlist);

// Entering and leaving the frame of a model part. Starting a part beyond
// MAX_INSTANCE_DEPTH, or leaving with none open, is refused (false) and
// leaves the view as it was.
bool g3_start_instance_matrix(const vms_vector &pos, const vms_matrix *orient);
bool g3_start_instance_angles(const vms_vector &pos, const vms_angvec *angles);
bool g3_done_instance();

void g3_set_special_render(tmap_drawer_constant type);

// A textured band between two rotated points that always faces the viewer.
// Returns false when the band lies wholly outside one edge and nothing was
// drawn.
bool g3_draw_rod_tmap(grs_bitmap &bitmap, const g3s_point &bot_point, fix bot_width, const g3s_point &top_point, fix top_width, g3s_lrgb light);

// The drawing entry points of the mine and object renderers. GL clips
// every primitive against the view frustum (points behind the viewer
// included), so these hand the rotated points to the back end as they are.
void g3_draw_poly(unsigned nv, const g3s_point *const *pointlist, uint8_t color);
void g3_draw_tmap(unsigned nv, const g3s_point *const *pointlist, const g3s_uvl *uvl_list, const g3s_lrgb *light_rgb, grs_bitmap &bm);
void g3_draw_tmap_2(unsigned nv, const g3s_point *const *pointlist, const g3s_uvl *uvl_list, const g3s_lrgb *light_rgb, grs_bitmap &bmbot, grs_bitmap &bm, int orient);

// Drawing of the OpenGL back end (common/arch/ogl/ogl-3d.cpp), from
// rotated points. A view-space point (x, y, z) goes to GL as (x, y, -z).

// A line in palette colour c of ogl_pal, not faded.
void g3_draw_line(const g3s_point &p0, const g3s_point &p1, uint8_t c);
// A disk of radius rad facing the viewer, in colour c of gr_current_pal;
// leaves face culling off until the next ogl_start_frame.
void g3_draw_sphere(g3s_point &pnt, fix rad, uint8_t c);
// A flat polygon in palette colour c of ogl_pal with the canvas's fade.
void _g3_draw_poly(unsigned nv, const g3s_point *const *pointlist, uint8_t c);
// A textured, lit polygon (drawn flat and black by the flat drawer).
void _g3_draw_tmap(unsigned nv, const g3s_point *const *pointlist, const g3s_uvl *uvl_list, const g3s_lrgb *light_rgb, grs_bitmap &bm);
// The base texture bmbot, then the overlay bm at the same depth with its
// texture coordinates turned by orient quarter turns (0 to 3).
void _g3_draw_tmap_2(unsigned nv, const g3s_point *const *pointlist, const g3s_uvl *uvl_list, const g3s_lrgb *light_rgb, grs_bitmap *bmbot, grs_bitmap *bm, int orient);
// A sprite of half-size width x height at the world position pos, always
// facing the viewer (built in view space).
void g3_draw_bitmap(const vms_vector &pos, fix width, fix height, grs_bitmap &bm);

// Per-frame set-up and tear-down of the OpenGL state for 3D drawing.
void ogl_start_frame();
void ogl_end_frame();

} // namespace vkc
