/*
 * Forward declarations of the graphics types, for headers that only pass them around.
 */
#pragma once

namespace vkc {
struct grs_bitmap;
struct grs_main_bitmap;
struct grs_subbitmap;
struct grs_canvas;
struct grs_main_canvas;
struct grs_subcanvas;
struct grs_screen;
struct grs_font;
struct ogl_texture;
struct rgb_t;
} // namespace vkc
