/*
 * Frame and view set-up of the 3D pipeline.
 */
#include "3d.h"

namespace vkc
{

// Holds the canvas and view state that point rotation and projection read. g3_start_frame derives
// the half sizes and Window_scale from the current canvas, and g3_set_view_matrix builds
// Matrix_scale from that, so the frame must start first.
int Canvas_width, Canvas_height;
fix Canv_w2, Canv_h2;
vms_vector Window_scale{F1_0, F1_0, F1_0};
vms_vector View_position;
vms_matrix View_matrix;
vms_matrix Unscaled_matrix;
fix View_zoom = F1_0;
vms_vector Matrix_scale{F1_0, F1_0, F1_0};
tmap_drawer_type tmap_drawer_ptr{tmap_drawer_constant::polygon};

void g3_start_frame()
{
	grs_canvas &canvas = *grd_curcanv;
	const int w = canvas.cv_bitmap.bm_w;
	const int h = canvas.cv_bitmap.bm_h;
	Canvas_width = w;
	Canvas_height = h;
	// Half the width in 16.16 fixed point: 640 gives 320.0.
	Canv_w2 = w * 32768;
	Canv_h2 = h * 32768;
	// A missing screen (tests that draw on a plain canvas) counts as square
	// pixels.
	const fix aspect = grd_curscreen ? grd_curscreen->sc_aspect : F1_0;
	const fix s = fixmuldiv(aspect, h, w);
	// With square pixels, 640x480 gives 0.75 and scales x down.
	if (s > F1_0)
		Window_scale = {F1_0, fixdiv(F1_0, s), F1_0};
	else
		Window_scale = {s, F1_0, F1_0};
	ogl_start_frame();
}

void g3_end_frame()
{
	ogl_end_frame();
}

void g3_set_view_matrix(const vms_vector &position, const vms_matrix &orientation, fix zoom)
{
	View_position = position;
	View_zoom = zoom;
	View_matrix = orientation;
	Unscaled_matrix = orientation;
	Matrix_scale = Window_scale;
	// Zoom 0.5 halves z, while 2.0 halves x and y instead, so the factors shrink rather than grow.
	if (zoom <= F1_0)
		Matrix_scale.z = fixmul(Matrix_scale.z, zoom);
	else
	{
		const fix k = fixdiv(F1_0, zoom);
		Matrix_scale.x = fixmul(Matrix_scale.x, k);
		Matrix_scale.y = fixmul(Matrix_scale.y, k);
	}
	vm_vec_scale(View_matrix.rvec, Matrix_scale.x);
	vm_vec_scale(View_matrix.uvec, Matrix_scale.y);
	vm_vec_scale(View_matrix.fvec, Matrix_scale.z);
}

void g3_set_special_render(tmap_drawer_constant type)
{
	tmap_drawer_ptr.kind = type;
}

} // namespace vkc
