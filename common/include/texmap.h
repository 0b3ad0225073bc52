/*
 * The software texture mapper: scanline routines that fill one horizontal
 * span of a textured, lit polygon into a memory frame buffer. The OpenGL
 * builds choose the perspective routine at start-up and keep the choice,
 * but never draw through it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "maths.h"

namespace vkc
{

using tmap_scanline_function = void (*)();

struct tmap_scanline_function_table
{
	tmap_scanline_function sl_per; // the perspective scanline routine
};

extern tmap_scanline_function_table tmap_scanline_functions;

// Span inputs.
extern fix fx_y, fx_xleft, fx_xright; // row, first and last column (inclusive)
extern fix fx_u, fx_v, fx_z, fx_l;    // at the left end (u, v over z for the perspective routines)
extern fix fx_du_dx, fx_dv_dx, fx_dz_dx, fx_dl_dx;
extern const uint8_t *pixptr; // the 64 x 64 texture
extern uint8_t *write_buffer; // the frame buffer
extern int bytes_per_row;
// Bytes of write_buffer: a span stops when it reaches this linear index.
extern std::size_t write_buffer_size;
extern bool Transparency_on; // texel 255 is not written
extern uint8_t tmap_flat_shade_value;

// "fp" and "quad" select those routines, anything else (exact comparison)
// the integer perspective one; called once at start-up.
void select_tmap(std::string_view type);

void c_tmap_scanline_per();
void c_fp_tmap_scanline_per();
void c_tmap_scanline_quad();
void c_tmap_scanline_lin();
void c_tmap_scanline_lin_nolight();
void c_tmap_scanline_shaded();

} // namespace vkc
