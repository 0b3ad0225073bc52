/*
 * The planet surface of the end-of-level flight: the height map read from
 * an IFF picture, its light computed once from a fixed direction, and the
 * grid drawn from the edges towards the viewer's cell with the mine drawn
 * through the exit hole.
 */
#include "terrain.h"

#include "console.h"
#include "endlevel.h"
#include "errors.h"
#include "iff.h"
#include "object.h"
#include "render.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>

namespace vks
{

namespace
{

constexpr const char src[] = "similar/main/terrain";

// The direction towards the light, in surface coordinates.
constexpr vms_vector light{0x2e14, static_cast<fix>(0xe8f5), 0x5eb8};

// The exit's row and column for the frame being drawn.
int org_i, org_j;

// The mine seen through the exit hole.
window_rendered_data terrain_window;

// The rotated offset of each height, made at most once per frame.
class terrain_y_cache
{
	std::bitset<256> yc_flags;
	std::array<vms_vector, 256> y_cache;

      public:
	const vms_vector &operator()(unsigned h)
	{
		vms_vector &dyp = y_cache[h];
		if (!yc_flags.test(h))
		{
			vms_vector tv;
			vm_vec_copy_scale(tv, surface_orient.uvec, static_cast<fix>(h) * F1_0);
			g3_rotate_delta_vec(dyp, tv);
			yc_flags.set(h);
		}
		return dyp;
	}
};

unsigned height_at(int i, int j)
{
	return height_array[static_cast<std::size_t>(i) * static_cast<std::size_t>(grid_w) + static_cast<std::size_t>(j)];
}

fix light_at(int i, int j)
{
	return static_cast<fix>(light_array[static_cast<std::size_t>(i) * static_cast<std::size_t>(grid_w) + static_cast<std::size_t>(j)]) << 8;
}

// Two lit, textured triangles of cell (i, j), each drawn when it faces the
// viewer; the fourth cell around the exit point draws the mine.
void draw_cell(int i, int j, g3s_point *p0, g3s_point *p1, g3s_point *p2, g3s_point *p3, int &mine_tiles_drawn)
{
	const fix u0 = i * F1_0 / 4, u1 = (i + 1) * F1_0 / 4, v0 = j * F1_0 / 4, v1 = (j + 1) * F1_0 / 4;
	{
		const std::array<const g3s_point *, 3> pointlist{p0, p1, p3};
		const std::array<g3s_uvl, 3> uvls{{{u0, v0, light_at(i, j)}, {u0, v1, light_at(i, j + 1)}, {u1, v0, light_at(i + 1, j)}}};
		const std::array<g3s_lrgb, 3> lrgb{{{uvls[0].l, uvls[0].l, uvls[0].l}, {uvls[1].l, uvls[1].l, uvls[1].l}, {uvls[2].l, uvls[2].l, uvls[2].l}}};
		if (do_facing_check(pointlist))
			_g3_draw_tmap(3, pointlist.data(), uvls.data(), lrgb.data(), *terrain_bm);
	}
	{
		const std::array<const g3s_point *, 3> pointlist{p1, p2, p3};
		const std::array<g3s_uvl, 3> uvls{{{u0, v1, light_at(i, j + 1)}, {u1, v1, light_at(i + 1, j + 1)}, {u1, v0, light_at(i + 1, j)}}};
		const std::array<g3s_lrgb, 3> lrgb{{{uvls[0].l, uvls[0].l, uvls[0].l}, {uvls[1].l, uvls[1].l, uvls[1].l}, {uvls[2].l, uvls[2].l, uvls[2].l}}};
		if (do_facing_check(pointlist))
			_g3_draw_tmap(3, pointlist.data(), uvls.data(), lrgb.data(), *terrain_bm);
	}
	if (mine_tiles_drawn < 0)
		return;
	if (i == org_i && j == org_j)
		mine_tiles_drawn |= 1;
	if (i == org_i - 1 && j == org_j)
		mine_tiles_drawn |= 2;
	if (i == org_i && j == org_j - 1)
		mine_tiles_drawn |= 4;
	if (i == org_i - 1 && j == org_j - 1)
		mine_tiles_drawn |= 8;
	if (mine_tiles_drawn == 0xf)
	{
		mine_tiles_drawn = -1;
		render_mine(exit_segnum, 0, terrain_window);
	}
}

// The points of one row of the grid: the base points (height 0) reached
// from the row's first by adding delta_j, each raised by its height.
void make_row(std::array<g3s_point, TERRAIN_MAX_SIDE> &row, const g3s_point &first, int i, const vms_vector &delta_j, terrain_y_cache &yc)
{
	g3s_point base = first;
	for (int j = 0; j < grid_h; ++j)
	{
		if (j)
			g3_add_delta_vec(base, base, delta_j);
		g3_add_delta_vec(row[static_cast<std::size_t>(j)], base, yc(height_at(i, j)));
	}
}

// Every cell of the row between the points of rows i and i + 1.
void draw_row(int i, std::array<g3s_point, TERRAIN_MAX_SIDE> &r0, std::array<g3s_point, TERRAIN_MAX_SIDE> &r1, const std::vector<int> &columns, int &mine_tiles_drawn)
{
	for (const int j : columns)
	{
		const auto a = static_cast<std::size_t>(j), b = a + 1;
		draw_cell(i, j, &r0[a], &r0[b], &r1[b], &r1[a], mine_tiles_drawn);
	}
}

} // namespace

std::vector<uint8_t> height_array;
std::vector<uint8_t> light_array;
int grid_w, grid_h;
grs_bitmap *terrain_bm;

void get_pnt(vms_vector &p, int i, int j)
{
	// A neighbour beyond the last column of a row other than the last is
	// the next row's first point, as the grid is stored.
	if (i >= grid_h)
		i = grid_h - 1;
	if (i == grid_h - 1 && j >= grid_w)
		j = grid_w - 1;
	p.x = TERRAIN_GRID_SCALE * i;
	p.z = TERRAIN_GRID_SCALE * j;
	p.y = static_cast<fix>(height_at(i, j)) * F1_0;
}

fix get_avg_light(int i, int j)
{
	vms_vector pp;
	std::array<vms_vector, 6> pnt;
	get_pnt(pp, i, j);
	get_pnt(pnt[0], i - 1, j);
	get_pnt(pnt[1], i, j - 1);
	get_pnt(pnt[2], i + 1, j - 1);
	get_pnt(pnt[3], i + 1, j);
	get_pnt(pnt[4], i, j + 1);
	get_pnt(pnt[5], i - 1, j + 1);
	fix sum = 0;
	for (std::size_t n = 0; n < 6; ++n)
	{
		vms_vector normal;
		vm_vec_normal(normal, pp, pnt[n], pnt[(n + 1) % 6]);
		sum -= vm_vec_dot(normal, light);
	}
	return sum / 6;
}

namespace
{

// The height map from a picture read with result r.
bool take_height_map(const grs_bitmap &bm, int r, const char *filename)
{
	if (r != IFF_NO_ERROR)
		Error(src, __LINE__, "load_terrain", "File %s - IFF error: %s", filename, iff_errormsg(r));
	// The renderer keeps one row of points and pairs rows with columns.
	if (bm.bm_w != bm.bm_h || bm.bm_w < 1 || bm.bm_w > TERRAIN_MAX_SIDE)
	{
		con_printf(CON_URGENT, "Height map %s is %ux%u: it must be square with 1 to %d points a side", filename, bm.bm_w, bm.bm_h, TERRAIN_MAX_SIDE);
		return false;
	}
	grid_w = bm.bm_w;
	grid_h = bm.bm_h;
	const std::size_t n = static_cast<std::size_t>(grid_w) * static_cast<std::size_t>(grid_h);
	height_array.assign(bm.bm_data, bm.bm_data + n);
	const uint8_t lowest = *std::min_element(height_array.begin(), height_array.end());
	for (uint8_t &h : height_array)
		h = static_cast<uint8_t>(h - lowest);
	terrain_bm = terrain_bitmap;
	light_array.assign(n, 0);
	fix min_l = INT32_MAX, max_l = 0;
	for (int i = 1; i < grid_w; ++i)
		for (int j = 1; j < grid_h; ++j)
		{
			const fix l = get_avg_light(i, j);
			min_l = std::min(min_l, l);
			max_l = std::max(max_l, l);
		}
	for (int i = 1; i < grid_w; ++i)
		for (int j = 1; j < grid_h; ++j)
		{
			const fix l = get_avg_light(i, j);
			uint8_t &out = light_array[static_cast<std::size_t>(i) * static_cast<std::size_t>(grid_w) + static_cast<std::size_t>(j)];
			if (min_l == max_l)
				out = static_cast<uint8_t>(l >> 8);
			else
			{
				const fix f = fixdiv(l - min_l, max_l - min_l);
				out = f == F1_0 ? 255 : static_cast<uint8_t>(f >> 8);
			}
		}
	return true;
}

} // namespace

bool load_terrain(std::span<const uint8_t> file, const char *filename)
{
	grs_main_bitmap bm;
	const int r = iff_read_bitmap(file, filename, bm, nullptr);
	return take_height_map(bm, r, filename);
}

bool load_terrain(const char *filename)
{
	grs_main_bitmap bm;
	const int r = iff_read_bitmap(filename, bm, nullptr);
	return take_height_map(bm, r, filename);
}

std::vector<int> terrain_sweep_order(int n, int v)
{
	v = std::clamp(v, 0, std::max(n - 1, 0));
	std::vector<int> order;
	for (int k = 0; k < v; ++k)
		order.push_back(k);
	for (int k = n - 2; k >= v; --k)
		order.push_back(k);
	return order;
}

void render_terrain(const vms_vector &org_point, int org_2dx, int org_2dy)
{
	if (height_array.empty() || !terrain_bm || !Viewer || grid_w < 2)
		return;
	org_i = org_2dy;
	org_j = org_2dx;
	int mine_tiles_drawn = 0;
	terrain_y_cache yc;
	vms_vector tv, delta_i, delta_j;
	vm_vec_copy_scale(tv, surface_orient.rvec, TERRAIN_GRID_SCALE);
	g3_rotate_delta_vec(delta_i, tv);
	vm_vec_copy_scale(tv, surface_orient.fvec, TERRAIN_GRID_SCALE);
	g3_rotate_delta_vec(delta_j, tv);
	vms_vector start = org_point;
	vm_vec_scale_add2(start, surface_orient.rvec, -org_i * TERRAIN_GRID_SCALE);
	vm_vec_scale_add2(start, surface_orient.fvec, -org_j * TERRAIN_GRID_SCALE);
	vm_vec_sub(tv, Viewer->pos, start);
	const int viewer_i = vm_vec_dot(tv, surface_orient.rvec) / TERRAIN_GRID_SCALE;
	const int viewer_j = vm_vec_dot(tv, surface_orient.fvec) / TERRAIN_GRID_SCALE;
	const std::vector<int> rows = terrain_sweep_order(grid_w, viewer_i), columns = terrain_sweep_order(grid_h, viewer_j);

	// The first point of row 0 and of the last row are rotated; every
	// other point is reached in view space.
	g3s_point first_row0, first_last;
	g3_rotate_point(first_row0, start);
	vm_vec_scale_add2(start, surface_orient.rvec, (grid_w - 1) * TERRAIN_GRID_SCALE);
	g3_rotate_point(first_last, start);
	const vms_vector back_i{-delta_i.x, -delta_i.y, -delta_i.z};

	std::array<g3s_point, TERRAIN_MAX_SIDE> r0, r1;
	// Rows from the near edge (row 0) up to the viewer's: the points of
	// row i + 1 become those of row i for the next row.
	g3s_point first = first_row0;
	std::size_t k = 0;
	if (k < rows.size() && rows[k] == 0)
	{
		make_row(r0, first, 0, delta_j, yc);
		for (; k < rows.size() && (k == 0 || rows[k] == rows[k - 1] + 1); ++k)
		{
			const int i = rows[k];
			g3_add_delta_vec(first, first, delta_i);
			make_row(r1, first, i + 1, delta_j, yc);
			draw_row(i, r0, r1, columns, mine_tiles_drawn);
			std::swap(r0, r1);
		}
	}
	// Then from the far edge down to the viewer's row.
	if (k < rows.size())
	{
		first = first_last;
		make_row(r1, first, grid_w - 1, delta_j, yc);
		for (; k < rows.size(); ++k)
		{
			const int i = rows[k];
			g3_add_delta_vec(first, first, back_i);
			make_row(r0, first, i, delta_j, yc);
			draw_row(i, r0, r1, columns, mine_tiles_drawn);
			std::swap(r0, r1);
		}
	}
}

void free_height_array()
{
	height_array.clear();
	height_array.shrink_to_fit();
}

void free_light_table()
{
	light_array.clear();
	light_array.shrink_to_fit();
}

} // namespace vks
