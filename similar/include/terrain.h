/*
 * The planet surface of the end-of-level flight: a square height map whose
 * points lie 40.0 apart, lit once from a fixed light direction when it is
 * loaded, and drawn every frame from the edges of the grid towards the
 * viewer's cell, so that no depth buffer is needed; the mine is drawn
 * through the exit hole once the four cells around it are down.
 */
#pragma once

#include "vkconfig.h"
#include "3d.h"
#include "gr.h"
#include "maths.h"
#include "vecmat.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vks
{

// The renderer keeps one row of points: the grid has at most this many
// points a side.
constexpr int TERRAIN_MAX_SIDE = 64;
// Distance between neighbouring grid points.
constexpr fix TERRAIN_GRID_SCALE = 40 * F1_0;

// Heights of the grid points, row-major (point (i, j) at i * grid_w + j),
// the lowest at 0.
extern std::vector<uint8_t> height_array;
// Light of each point, 0 to 255, same layout; row 0 and column 0 are 0.
extern std::vector<uint8_t> light_array;
extern int grid_w, grid_h;
// The texture drawn on the grid.
extern grs_bitmap *terrain_bm;

// Read the height map (an IFF picture whose pixel values are heights) and
// light it; terrain_bm becomes the end data's terrain texture. A picture
// that cannot be read ends the program; one that is not square or has more
// than TERRAIN_MAX_SIDE points a side is refused (false, nothing changed).
bool load_terrain(const char *filename);
// The same from the bytes of the picture; filename is used in messages.
bool load_terrain(std::span<const uint8_t> file, const char *filename);
// Draw the grid with its point (org_2dy, org_2dx) at org_point, oriented by
// surface_orient; inside a 3D frame with the view set.
void render_terrain(const vms_vector &org_point, int org_2dx, int org_2dy);
void free_height_array();
void free_light_table();

// The steps of loading and drawing, for the tests.
// The surface position of grid point (i, j), row and column clamped to the
// grid.
void get_pnt(vms_vector &p, int i, int j);
// The light of point (i, j) before scaling: minus the mean of the six
// triangle normals around it dotted with the light direction.
fix get_avg_light(int i, int j);
// The rows (or columns) of a sweep in drawing order for a grid of n points
// a side and the viewer's cell v: 0 up to v - 1, then n - 2 down to v. A
// cell outside the grid is moved to its nearest edge first.
std::vector<int> terrain_sweep_order(int n, int v);

} // namespace vks
