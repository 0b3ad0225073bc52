/*
 * Dynamic lighting of the mine and the light of objects.
 *
 * Every light-emitting object, recent muzzle flash and player headlight
 * adds a coloured light to the mine vertices of the rendered segments,
 * recomputed at most 60 times a second; the renderer adds it to the
 * corners of the sides it draws. Objects take one light value from their
 * segment, the dynamic light of its corners and the headlights, smoothed
 * over time.
 */
#pragma once

#include "vkconfig.h"
#include "3d.h"
#include "object.h"
#include "segment.h"
#include "vecmat.h"

#include <array>
#include <span>

namespace vks
{

// The viewer dynamic lighting was last computed for; cleared when a light
// switches so that it is computed again on the next frame.
extern const object *old_viewer;

// The dynamic light of each mine vertex; only the vertices of the rendered
// segments are reset and written.
extern std::array<g3s_lrgb, MAX_VERTICES> Dynamic_light;

// Players with their headlight on, collected by the last recomputation.
constexpr std::size_t MAX_HEADLIGHTS = 8;
extern std::array<const object *, MAX_HEADLIGHTS> Headlights;
extern unsigned Num_headlights;

// A frame seen from viewer begins: a new viewer restarts the smoothing of
// object light.
void start_lighting_frame(const object &viewer);

// Recompute the dynamic light of the vertices of the rendered segments
// (the mine renderer's render list; segment_none entries are skipped) when
// 1/60 s has gone by since the last recomputation; otherwise the last
// light stays.
void set_dynamic_light(std::span<const segnum_t> render_list);

// Add one light at pos in segnum to the render vertices (with their
// segments), listed in ascending x of their positions as set_dynamic_light
// lists them; objnum is the object that casts it, object_none for none.
void apply_light(g3s_lrgb light, segnum_t segnum, const vms_vector &pos, unsigned n_render_vertices, std::span<const int> render_vertices, std::span<const segnum_t> vert_segnum_list, objnum_t objnum);

// The light an object is drawn with (1.0 on a channel is normal light):
// its segment's light, smoothed, plus the headlights on it and the
// dynamic light of its segment's corners. rotated_pnt, the object's
// position in view space, is not needed.
g3s_lrgb compute_object_light(const object &obj, const vms_vector *rotated_pnt = nullptr);

#if VK_GAME == 2
// The local player's headlight key: on or off when the ship has one.
void toggle_headlight_active();
#endif // VK_GAME == 2

} // namespace vks
