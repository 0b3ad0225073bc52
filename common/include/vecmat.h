/*
 * Fixed-point vectors, orientation matrices, angle triples and packed
 * quaternions, with every operation the geometry of the engine uses.
 *
 * Results are defined to the last bit (demos and network games compare
 * them), so the rounding of each operation is fixed:
 * - a scalar product is fixmul (rounded toward zero);
 * - a "64-bit sum" adds the full 64-bit products of raw components and
 *   shifts the total right by 16, rounding toward minus infinity, then keeps
 *   32 bits (dot products, cross products, rotations, matrix products);
 * - component sums and differences are 32-bit and wrap.
 *
 * Every function that writes a destination may be given a destination that
 * is also one of its sources.
 */
#pragma once

#include "maths.h"

namespace vkc {

struct vms_vector
{
	fix x, y, z;
	friend constexpr bool operator==(const vms_vector &, const vms_vector &) = default;
};

// An orientation: the object's right, up and forward axes in world
// coordinates.
struct vms_matrix
{
	vms_vector rvec, uvec, fvec;
	friend constexpr bool operator==(const vms_matrix &, const vms_matrix &) = default;
};

// Pitch, bank and heading.
struct vms_angvec
{
	fixang p, b, h;
	friend constexpr bool operator==(const vms_angvec &, const vms_angvec &) = default;
};

// Half of each unit-quaternion component in fix units (32767 is about 1.0),
// as network messages and demo files carry an orientation.
struct vms_quaternion
{
	int16_t w, x, y, z;
	friend constexpr bool operator==(const vms_quaternion &, const vms_quaternion &) = default;
};

// A length and a distance, in fix.
struct vm_magnitude
{
	fix d;
	constexpr explicit vm_magnitude(fix v)
	    : d(v) {}
	constexpr operator fix() const { return d; }
};

struct vm_distance
{
	fix d;
	constexpr explicit vm_distance(fix v)
	    : d(v) {}
	constexpr operator fix() const { return d; }
};

// Squared lengths: the 64-bit sum of the squares of the raw components, not
// shifted back (1.0 squared is 2^32), for comparisons without a root.
struct vm_magnitude_squared
{
	fix64 d2;
	constexpr explicit vm_magnitude_squared(fix64 v)
	    : d2(v) {}
	constexpr operator fix64() const { return d2; }
};

struct vm_distance_squared
{
	fix64 d2;
	constexpr explicit vm_distance_squared(fix64 v)
	    : d2(v) {}
	constexpr operator fix64() const { return d2; }
};

// Element-wise; each returns its destination.
vms_vector &vm_vec_add(vms_vector &dest, const vms_vector &a, const vms_vector &b);
// dest = a - b
vms_vector &_vm_vec_sub(vms_vector &dest, const vms_vector &a, const vms_vector &b);
inline vms_vector &vm_vec_sub(vms_vector &dest, const vms_vector &a, const vms_vector &b)
{
	return _vm_vec_sub(dest, a, b);
}
vms_vector &vm_vec_add2(vms_vector &dest, const vms_vector &a);
vms_vector &vm_vec_sub2(vms_vector &dest, const vms_vector &a);
// (a + b) / 2 per component, summed in 64 bits and halved toward zero.
vms_vector &vm_vec_avg(vms_vector &dest, const vms_vector &a, const vms_vector &b);

// Scaling, each component by fixmul.
vms_vector &vm_vec_copy_scale(vms_vector &dest, fix s, const vms_vector &src);
inline vms_vector &vm_vec_copy_scale(vms_vector &dest, const vms_vector &src, fix s)
{
	return vm_vec_copy_scale(dest, s, src);
}
vms_vector &vm_vec_scale(vms_vector &dest, fix s);
// dest = a + b * k
vms_vector &vm_vec_scale_add(vms_vector &dest, const vms_vector &a, const vms_vector &b, fix k);
// dest += b * k
vms_vector &vm_vec_scale_add2(vms_vector &dest, const vms_vector &b, fix k);
// fixmuldiv(c, n, d) per component.
vms_vector &vm_vec_scale2(vms_vector &dest, fix n, fix d);
// fixdiv(c, m) per component.
vms_vector &vm_vec_divide(vms_vector &dest, const vms_vector &src, fix m);

// Products and lengths.
fix vm_vec_dot(const vms_vector &a, const vms_vector &b);
// The result's length is the product of the inputs' lengths: keep the
// inputs near 1.0.
vms_vector &vm_vec_cross(vms_vector &dest, const vms_vector &a, const vms_vector &b);
vm_magnitude_squared vm_vec_mag2(const vms_vector &v);
vm_distance_squared vm_vec_dist2(const vms_vector &a, const vms_vector &b);
// The exact length (quad_sqrt of the squared length). A length that does not
// fit in a fix gives the largest fix.
vm_magnitude vm_vec_mag(const vms_vector &v);
vm_distance vm_vec_dist(const vms_vector &a, const vms_vector &b);
// A fast estimate, max + 3/8 mid + 3/16 min of the absolute components.
vm_magnitude vm_vec_mag_quick(const vms_vector &v);
vm_distance vm_vec_dist_quick(const vms_vector &a, const vms_vector &b);
// Signed distance of p from the plane through planep with that normal.
fix vm_dist_to_plane(const vms_vector &p, const vms_vector &normal, const vms_vector &planep);

// Normalisation: each returns the length it divided by, or 0 for a zero
// vector, which leaves the destination untouched.
vm_magnitude vm_vec_copy_normalize(vms_vector &dest, const vms_vector &src);
vm_magnitude vm_vec_normalize(vms_vector &v);
vm_magnitude vm_vec_copy_normalize_quick(vms_vector &dest, const vms_vector &src);
vm_magnitude vm_vec_normalize_quick(vms_vector &v);
// dest = end - start, normalised.
vm_magnitude vm_vec_normalized_dir(vms_vector &dest, const vms_vector &end, const vms_vector &start);
vm_magnitude vm_vec_normalized_dir_quick(vms_vector &dest, const vms_vector &end, const vms_vector &start);
// The (unnormalised) perpendicular of the triangle p0, p1, p2.
vms_vector &vm_vec_perp(vms_vector &dest, const vms_vector &p0, const vms_vector &p1, const vms_vector &p2);
// The unit normal of the triangle; returns the perpendicular's length.
vm_magnitude vm_vec_normal(vms_vector &dest, const vms_vector &p0, const vms_vector &p1, const vms_vector &p2);

// The angle between two unit vectors, negative when (a x b) . fvec is.
fixang vm_vec_delta_ang_norm(const vms_vector &a, const vms_vector &b, const vms_vector &fvec);
// The same for vectors of any length; 0 if either is zero.
fixang vm_vec_delta_ang(const vms_vector &a, const vms_vector &b, const vms_vector &fvec);
// Heading and pitch that point along v (bank 0); all 0 for a zero vector.
vms_angvec &vm_extract_angles_vector(vms_angvec &a, const vms_vector &v);
vms_angvec vm_extract_angles_vector(const vms_vector &v);
// Pitch, bank and heading of an orientation.
vms_angvec &vm_extract_angles_matrix(vms_angvec &a, const vms_matrix &m);
vms_angvec vm_extract_angles_matrix(const vms_matrix &m);

// Matrices.
vms_matrix &vm_angles_2_matrix(vms_matrix &m, const vms_angvec &a);
vms_matrix vm_angles_2_matrix(const vms_angvec &a);
// An orientation looking along fvec, rolled by the up vector, else by the
// right vector (either may be null); a zero fvec leaves m unchanged.
void vm_vector_2_matrix(vms_matrix &m, const vms_vector &fvec, const vms_vector *uvec, const vms_vector *rvec);
// World to object coordinates: the dot products of src with the rows.
vms_vector &vm_vec_rotate(vms_vector &dest, const vms_vector &src, const vms_matrix &m);
vms_vector vm_vec_rotate(const vms_vector &src, const vms_matrix &m);
// dest.R.c = s0.rvec.c * s1.R.x + s0.uvec.c * s1.R.y + s0.fvec.c * s1.R.z
vms_matrix &_vm_matrix_x_matrix(vms_matrix &dest, const vms_matrix &s0, const vms_matrix &s1);
vms_matrix vm_matrix_x_matrix(const vms_matrix &s0, const vms_matrix &s1);

// Packing an orientation into 16-bit components and back.
void vms_quaternion_from_matrix(vms_quaternion *q, const vms_matrix *m);
void vms_matrix_from_quaternion(vms_matrix *m, const vms_quaternion *q);

// Small conveniences.
inline void vm_vec_zero(vms_vector &v)
{
	v = {};
}

// Negation wraps like the hardware does: the most negative fix stays.
inline vms_vector &vm_vec_negate(vms_vector &v)
{
	v.x = static_cast<fix>(0u - static_cast<uint32_t>(v.x));
	v.y = static_cast<fix>(0u - static_cast<uint32_t>(v.y));
	v.z = static_cast<fix>(0u - static_cast<uint32_t>(v.z));
	return v;
}

inline vms_vector vm_vec_negated(vms_vector v)
{
	return vm_vec_negate(v);
}

inline vms_vector vm_vec_normalized(vms_vector v)
{
	vm_vec_normalize(v);
	return v;
}

inline vms_vector vm_vec_normalized_quick(vms_vector v)
{
	vm_vec_normalize_quick(v);
	return v;
}

inline vms_matrix vm_transposed_matrix(const vms_matrix &m)
{
	return {
	    {m.rvec.x, m.uvec.x, m.fvec.x},
	    {m.rvec.y, m.uvec.y, m.fvec.y},
	    {m.rvec.z, m.uvec.z, m.fvec.z},
	};
}

inline vms_matrix &vm_transpose_matrix(vms_matrix &m)
{
	m = vm_transposed_matrix(m);
	return m;
}

} // namespace vkc
