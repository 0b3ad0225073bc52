/*
 * Rotation, clip coding and projection of points.
 */
#include <cstdint>
#include <cstdlib>

#include "3d.h"

namespace vkc
{

namespace
{

inline __attribute__((always_inline)) uint8_t codes_of(const vms_vector &v)
{
	uint8_t cc = 0;
	// -z in 64 bits: a point at the most negative z still codes as behind
	const int64_t minus_z = -static_cast<int64_t>(v.z);
	if (v.x > v.z)
		cc |= CC_OFF_RIGHT;
	if (v.y > v.z)
		cc |= CC_OFF_TOP;
	if (v.x < minus_z)
		cc |= CC_OFF_LEFT;
	if (v.y < minus_z)
		cc |= CC_OFF_BOT;
	if (v.z < 0)
		cc |= CC_BEHIND;
	return cc;
}

} // namespace

uint8_t g3_code_point(g3s_point &p)
{
	return p.p3_codes = codes_of(p.p3_vec);
}

namespace
{

// The difference as 32-bit numbers wrap, and the dot product of the view
// matrix's row r with it summed in 64 bits and shifted back once: the
// arithmetic of vm_vec_sub and vm_vec_rotate, here without their calls as
// every point of the mine and of each model goes through it.
fix rotated(const vms_vector &r, const fix x, const fix y, const fix z)
{
	const uint64_t total = static_cast<uint64_t>(static_cast<int64_t>(x) * r.x) + static_cast<uint64_t>(static_cast<int64_t>(y) * r.y) + static_cast<uint64_t>(static_cast<int64_t>(z) * r.z);
	return static_cast<fix>(static_cast<int64_t>(total) >> 16);
}

fix wrapped_difference(const fix a, const fix b)
{
	return static_cast<fix>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

uint8_t g3_rotate_point(g3s_point &dest, const vms_vector &src)
{
	const fix x = wrapped_difference(src.x, View_position.x), y = wrapped_difference(src.y, View_position.y), z = wrapped_difference(src.z, View_position.z);
	dest.p3_vec = {rotated(View_matrix.rvec, x, y, z), rotated(View_matrix.uvec, x, y, z), rotated(View_matrix.fvec, x, y, z)};
	dest.p3_flags = 0;
	return g3_code_point(dest);
}

void g3_rotate_points(g3s_point *const dest, const vms_vector *const src, const unsigned n)
{
	// The view held in locals for the whole run: the stores to the points
	// cannot change it.
	const vms_vector at = View_position;
	const vms_matrix m = View_matrix;
	for (unsigned i = 0; i < n; ++i)
	{
		const vms_vector &s = src[i];
		const fix x = wrapped_difference(s.x, at.x), y = wrapped_difference(s.y, at.y), z = wrapped_difference(s.z, at.z);
		g3s_point &d = dest[i];
		d.p3_vec = {rotated(m.rvec, x, y, z), rotated(m.uvec, x, y, z), rotated(m.fvec, x, y, z)};
		d.p3_flags = 0;
		d.p3_codes = codes_of(d.p3_vec);
	}
}

bool checkmuldiv(fix *r, fix a, fix b, fix c)
{
	const int64_t q = static_cast<int64_t>(a) * b;
	const uint64_t mag = q < 0 ? 0 - static_cast<uint64_t>(q) : static_cast<uint64_t>(q);
	const uint32_t high = static_cast<uint32_t>(mag >> 32);
	const uint32_t low = static_cast<uint32_t>(mag);
	// t is twice the high word (kept in 64 bits so that it cannot wrap), one
	// more when the low word passes 0x7fff.
	int64_t t = static_cast<int64_t>(high) * 2;
	if (low > 0x7fff)
		++t;
	if (c <= t)
		return false;
	*r = static_cast<fix>(q / c);
	return true;
}

void g3_project_point(g3s_point &p)
{
	if ((p.p3_flags & PF_PROJECTED) || (p.p3_codes & CC_BEHIND))
		return;
	fix tx, ty;
	if (checkmuldiv(&tx, p.p3_vec.x, Canv_w2, p.p3_vec.z) && checkmuldiv(&ty, p.p3_vec.y, Canv_h2, p.p3_vec.z))
	{
		// A quotient near the 32-bit limit would wrap when the centre is
		// added: such a point overflows too.
		const int64_t sx = int64_t{Canv_w2} + tx, sy = int64_t{Canv_h2} - ty;
		if (sx >= INT32_MIN && sx <= INT32_MAX && sy >= INT32_MIN && sy <= INT32_MAX)
		{
			p.p3_sx = static_cast<fix>(sx);
			p.p3_sy = static_cast<fix>(sy);
			p.p3_flags |= PF_PROJECTED;
			return;
		}
	}
	p.p3_flags |= PF_OVERFLOW;
}

void g3_rotate_delta_vec(vms_vector &dest, const vms_vector &src)
{
	vm_vec_rotate(dest, src, View_matrix);
}

uint8_t g3_add_delta_vec(g3s_point &dest, const g3s_point &src, const vms_vector &deltav)
{
	vm_vec_add(dest.p3_vec, src.p3_vec, deltav);
	dest.p3_flags = 0;
	return g3_code_point(dest);
}

fix g3_calc_point_depth(const vms_vector &pnt)
{
	vms_vector t;
	vm_vec_sub(t, pnt, View_position);
	const int64_t q = static_cast<int64_t>(t.x) * View_matrix.fvec.x + static_cast<int64_t>(t.y) * View_matrix.fvec.y + static_cast<int64_t>(t.z) * View_matrix.fvec.z;
	return static_cast<fix>(q >> 16);
}

void g3_point_2_vec(vms_vector &v, int sx, int sy)
{
	vms_vector t;
	t.x = fixmuldiv(fixdiv((sx << 16) - Canv_w2, Canv_w2), Matrix_scale.z, Matrix_scale.x);
	t.y = -fixmuldiv(fixdiv((sy << 16) - Canv_h2, Canv_h2), Matrix_scale.z, Matrix_scale.y);
	t.z = F1_0;
	vm_vec_normalize(t);
	const vms_matrix m = vm_transposed_matrix(Unscaled_matrix);
	vm_vec_rotate(v, t, m);
}

bool g3_check_normal_facing(const vms_vector &pnt, const vms_vector &norm)
{
	// vm_vec_sub and vm_vec_dot's arithmetic in place: every polygon of
	// every model drawn asks this.
	const fix x = wrapped_difference(View_position.x, pnt.x), y = wrapped_difference(View_position.y, pnt.y), z = wrapped_difference(View_position.z, pnt.z);
	return rotated(norm, x, y, z) > 0;
}

bool do_facing_check(const std::array<const g3s_point *, 3> &vertlist)
{
	vms_vector tempv;
	vm_vec_perp(tempv, vertlist[0]->p3_vec, vertlist[1]->p3_vec, vertlist[2]->p3_vec);
	return vm_vec_dot(tempv, vertlist[1]->p3_vec) < 0;
}

} // namespace vkc
