/*
 * Vector and matrix operations on fixed-point numbers.
 *
 * Products of raw components are accumulated in 64 bits and the total is
 * shifted back once, rounding toward minus infinity; component sums and
 * differences are 32-bit. Both wrap on overflow as two's-complement hardware
 * does, so that far-off inputs give a defined (if useless) result rather
 * than undefined behaviour.
 */
#include "vecmat.h"

#include <algorithm>
#include <limits>

namespace vkc {

namespace {

// Does the vector, matrix, angle and quaternion arithmetic of the engine on 16.16 fixed-point
// numbers. The wrap helpers and product_sum carry the basic sums, and the public functions are
// built from them. Normalising runs from sum_of_squares through magnitude_of, or from the cheaper
// magnitude_quick_of, to divide_by, which returns the old length; a zero length means that no
// direction was written, and callers test for it. A matrix is three row vectors, right, up and
// forward, and the angle and quaternion conversions rely on that layout.
constexpr fix wrap_add(const fix a, const fix b)
{
	return static_cast<fix>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr fix wrap_sub(const fix a, const fix b)
{
	return static_cast<fix>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The most negative fix has no positive counterpart and comes back unchanged.
constexpr fix wrap_neg(const fix a)
{
	return static_cast<fix>(0u - static_cast<uint32_t>(a));
}

// A 64-bit sum of products of raw components.
struct product_sum
{
	// Unsigned, so that a sum past 64 bits wraps instead of being undefined; result() reads it as
	// signed again.
	uint64_t total = 0;

	product_sum &add(const fix a, const fix b)
	{
		total += static_cast<uint64_t>(static_cast<int64_t>(a) * b);
		return *this;
	}
	product_sum &sub(const fix a, const fix b)
	{
		total -= static_cast<uint64_t>(static_cast<int64_t>(a) * b);
		return *this;
	}
	// The total shifted back to fix scale (an arithmetic shift).
	fix result() const
	{
		// The cast to signed must come before the shift to keep the sign: a total of -1 gives -1,
		// not a large positive number.
		return static_cast<fix>(static_cast<int64_t>(total) >> 16);
	}
};

// The first vector comes as loose components so that _vm_matrix_x_matrix can pass a column of a
// matrix, which is not stored as a vector.
fix dot3(const fix ax, const fix ay, const fix az, const vms_vector &b)
{
	return product_sum{}.add(ax, b.x).add(ay, b.y).add(az, b.z).result();
}

// The sum of the squares as an unsigned value: it reaches 3 * 2^62.
uint64_t sum_of_squares(const fix x, const fix y, const fix z)
{
	const auto sq = [](const fix c)
	{
		// A single square is at most 2^62 and fits in a signed 64-bit product; only the sum of
		// three needs the unsigned range.
		return static_cast<uint64_t>(static_cast<int64_t>(c) * c);
	};
	return sq(x) + sq(y) + sq(z);
}

constexpr uint32_t largest_fix = std::numeric_limits<fix>::max();

// The exact length from the sum of squares. A length of 32768.0 and more
// does not fit in a fix and gives the largest fix.
fix magnitude_of(const uint64_t squares)
{
	// The high word of a quadint is signed and quad_sqrt returns 0 for a negative one, so sums of
	// 2^63 and more must be caught here. Their roots are beyond the largest fix anyway.
	if (squares > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
		return largest_fix;
	const quadint q{static_cast<uint32_t>(squares), static_cast<int32_t>(squares >> 32)};
	// The squares carry 32 fraction bits, so the root has 16 and needs no shift. For (3.0, 4.0, 0)
	// the sum is 25 * 2^32 and the root 5 * 65536, which is 5.0.
	return static_cast<fix>(std::min(quad_sqrt(q), largest_fix));
}

// Unsigned, so that the most negative fix gives 2^31 instead of overflowing.
uint32_t abs_fix(const fix c)
{
	return c < 0 ? 0u - static_cast<uint32_t>(c) : static_cast<uint32_t>(c);
}

// Estimates the length without a root as a + 3/8 b + 3/16 c, with the components sorted by size.
// For (3.0, 4.0, 0), a is 4.0, b is 3.0 and k is 0.75, giving 4.0 + 0.75 + 0.375 = 5.125 where the
// exact length is 5.0.
fix magnitude_quick_of(const fix x, const fix y, const fix z)
{
	uint32_t a = abs_fix(x), b = abs_fix(y), c = abs_fix(z);
	// Order so that a >= b >= c.
	if (a < b)
		std::swap(a, b);
	if (b < c)
		std::swap(b, c);
	// The second swap may have raised a value above a: 1, 2, 3 becomes 2, 1, 3, then 2, 3, 1, and
	// only this step makes it 3, 2, 1.
	if (a < b)
		std::swap(a, b);
	const uint64_t k = (b >> 2) + (c >> 3);
	const uint64_t estimate = a + k + (k >> 1);
	return static_cast<fix>(std::min<uint64_t>(estimate, largest_fix));
}

vms_vector difference(const vms_vector &a, const vms_vector &b)
{
	return {wrap_sub(a.x, b.x), wrap_sub(a.y, b.y), wrap_sub(a.z, b.z)};
}

// Divides src by its length m, which the caller has measured, and returns m. With m zero, dest is
// left as it was. dest and src may be the same vector, since each component is read before it is
// overwritten.
vm_magnitude divide_by(vms_vector &dest, const vms_vector &src, const fix m)
{
	if (m == 0)
		return vm_magnitude(0);
	dest.x = fixdiv(src.x, m);
	dest.y = fixdiv(src.y, m);
	dest.z = fixdiv(src.z, m);
	return vm_magnitude(m);
}

// Brings a vector's largest component between 0.5 and 4.0 by a power of two,
// keeping its direction, so that a cross product neither overflows nor loses
// its precision.
void size_for_cross(vms_vector &v)
{
	// The OR has the same top bit as the largest component, which is all that a choice of shift
	// needs.
	uint32_t m = abs_fix(v.x) | abs_fix(v.y) | abs_fix(v.z);
	if (m == 0)
		return;
	int n = 0;
	// Coarse steps of 4 bits come first, then steps of 2. A largest component of 48.0 (0x300000)
	// takes one coarse step, n = 4, and becomes 3.0.
	if (m >= 0x40000)
	{
		while (m >= 0x100000)
		{
			n += 4;
			m >>= 4;
		}
		while (m >= 0x40000)
		{
			n += 2;
			m >>= 2;
		}
		v.x >>= n;
		v.y >>= n;
		v.z >>= n;
	}
	else if (m < 0x8000)
	{
		// The same upward: 0x100 goes to 0x1000, 0x4000 and 0x10000, so n = 8 and the component
		// becomes 1.0. The last step starts below 0.5 and so ends below 2.0.
		while (m < 0x1000)
		{
			n += 4;
			m <<= 4;
		}
		while (m < 0x8000)
		{
			n += 2;
			m <<= 2;
		}
		v.x = static_cast<fix>(static_cast<uint32_t>(v.x) << n);
		v.y = static_cast<fix>(static_cast<uint32_t>(v.y) << n);
		v.z = static_cast<fix>(static_cast<uint32_t>(v.z) << n);
	}
}

} // namespace

vms_vector &vm_vec_add(vms_vector &dest, const vms_vector &a, const vms_vector &b)
{
	dest = {wrap_add(a.x, b.x), wrap_add(a.y, b.y), wrap_add(a.z, b.z)};
	return dest;
}

vms_vector &_vm_vec_sub(vms_vector &dest, const vms_vector &a, const vms_vector &b)
{
	dest = difference(a, b);
	return dest;
}

vms_vector &vm_vec_add2(vms_vector &dest, const vms_vector &a)
{
	return vm_vec_add(dest, dest, a);
}

vms_vector &vm_vec_sub2(vms_vector &dest, const vms_vector &a)
{
	return _vm_vec_sub(dest, dest, a);
}

vms_vector &vm_vec_avg(vms_vector &dest, const vms_vector &a, const vms_vector &b)
{
	const auto avg = [](const fix p, const fix q)
	{
		// The sum is taken in 64 bits, so two large components of the same sign do not overflow.
		// The division truncates toward zero, unlike the shifts elsewhere: raw -1 and 0 average to
		// 0.
		return static_cast<fix>((static_cast<int64_t>(p) + q) / 2);
	};
	dest = {avg(a.x, b.x), avg(a.y, b.y), avg(a.z, b.z)};
	return dest;
}

vms_vector &vm_vec_copy_scale(vms_vector &dest, const fix s, const vms_vector &src)
{
	dest = {fixmul(src.x, s), fixmul(src.y, s), fixmul(src.z, s)};
	return dest;
}

vms_vector &vm_vec_scale(vms_vector &dest, const fix s)
{
	return vm_vec_copy_scale(dest, s, dest);
}

vms_vector &vm_vec_scale_add(vms_vector &dest, const vms_vector &a, const vms_vector &b, const fix k)
{
	dest = {wrap_add(a.x, fixmul(b.x, k)), wrap_add(a.y, fixmul(b.y, k)), wrap_add(a.z, fixmul(b.z, k))};
	return dest;
}

vms_vector &vm_vec_scale_add2(vms_vector &dest, const vms_vector &b, const fix k)
{
	return vm_vec_scale_add(dest, dest, b, k);
}

vms_vector &vm_vec_scale2(vms_vector &dest, const fix n, const fix d)
{
	dest = {fixmuldiv(dest.x, n, d), fixmuldiv(dest.y, n, d), fixmuldiv(dest.z, n, d)};
	return dest;
}

vms_vector &vm_vec_divide(vms_vector &dest, const vms_vector &src, const fix m)
{
	dest = {fixdiv(src.x, m), fixdiv(src.y, m), fixdiv(src.z, m)};
	return dest;
}

fix vm_vec_dot(const vms_vector &a, const vms_vector &b)
{
	return dot3(a.x, a.y, a.z, b);
}

// The order of a and b sets the sign: x cross y is z. The result is complete before dest is
// written, so dest may be a or b.
vms_vector &vm_vec_cross(vms_vector &dest, const vms_vector &a, const vms_vector &b)
{
	dest = {
	    product_sum{}.add(a.y, b.z).sub(a.z, b.y).result(),
	    product_sum{}.add(a.z, b.x).sub(a.x, b.z).result(),
	    product_sum{}.add(a.x, b.y).sub(a.y, b.x).result(),
	};
	return dest;
}

// The squares are not shifted back, so the value has 32 fraction bits: a length of 1.0 gives 2^32.
vm_magnitude_squared vm_vec_mag2(const vms_vector &v)
{
	return vm_magnitude_squared(static_cast<fix64>(sum_of_squares(v.x, v.y, v.z)));
}

vm_distance_squared vm_vec_dist2(const vms_vector &a, const vms_vector &b)
{
	const vms_vector d = difference(a, b);
	return vm_distance_squared(static_cast<fix64>(sum_of_squares(d.x, d.y, d.z)));
}

vm_magnitude vm_vec_mag(const vms_vector &v)
{
	return vm_magnitude(magnitude_of(sum_of_squares(v.x, v.y, v.z)));
}

vm_distance vm_vec_dist(const vms_vector &a, const vms_vector &b)
{
	const vms_vector d = difference(a, b);
	return vm_distance(magnitude_of(sum_of_squares(d.x, d.y, d.z)));
}

vm_magnitude vm_vec_mag_quick(const vms_vector &v)
{
	return vm_magnitude(magnitude_quick_of(v.x, v.y, v.z));
}

vm_distance vm_vec_dist_quick(const vms_vector &a, const vms_vector &b)
{
	const vms_vector d = difference(a, b);
	return vm_distance(magnitude_quick_of(d.x, d.y, d.z));
}

// The distance is signed, positive on the side the normal points to. It is a true distance only if
// the normal has unit length.
fix vm_dist_to_plane(const vms_vector &p, const vms_vector &normal, const vms_vector &planep)
{
	const vms_vector d = difference(p, planep);
	return vm_vec_dot(d, normal);
}

// Returns the length src had before. A zero src returns 0 and leaves dest unwritten, so test the
// result before using dest.
vm_magnitude vm_vec_copy_normalize(vms_vector &dest, const vms_vector &src)
{
	return divide_by(dest, src, vm_vec_mag(src));
}

vm_magnitude vm_vec_normalize(vms_vector &v)
{
	return vm_vec_copy_normalize(v, v);
}

vm_magnitude vm_vec_copy_normalize_quick(vms_vector &dest, const vms_vector &src)
{
	return divide_by(dest, src, vm_vec_mag_quick(src));
}

vm_magnitude vm_vec_normalize_quick(vms_vector &v)
{
	return vm_vec_copy_normalize_quick(v, v);
}

// The direction runs from start to end, and the distance between them is returned. If the points
// coincide, dest is the zero vector and the result 0.
vm_magnitude vm_vec_normalized_dir(vms_vector &dest, const vms_vector &end, const vms_vector &start)
{
	dest = difference(end, start);
	return vm_vec_normalize(dest);
}

vm_magnitude vm_vec_normalized_dir_quick(vms_vector &dest, const vms_vector &end, const vms_vector &start)
{
	dest = difference(end, start);
	return vm_vec_normalize_quick(dest);
}

// The edges are scaled separately before the cross product, so only the direction of dest has a
// meaning, not its length. Swapping two of the points turns it around.
vms_vector &vm_vec_perp(vms_vector &dest, const vms_vector &p0, const vms_vector &p1, const vms_vector &p2)
{
	vms_vector t0 = difference(p1, p0);
	vms_vector t1 = difference(p2, p1);
	size_for_cross(t0);
	size_for_cross(t1);
	return vm_vec_cross(dest, t0, t1);
}

vm_magnitude vm_vec_normal(vms_vector &dest, const vms_vector &p0, const vms_vector &p1, const vms_vector &p2)
{
	vm_vec_perp(dest, p0, p1, p2);
	return vm_vec_normalize(dest);
}

// a and b must have unit length, since their dot product is taken as the cosine. The arccosine has
// no sign, so the side comes from a cross b against fvec: from x to y seen along z is a positive
// quarter turn, from y to x a negative one.
fixang vm_vec_delta_ang_norm(const vms_vector &a, const vms_vector &b, const vms_vector &fvec)
{
	const fixang angle = fix_acos(vm_vec_dot(a, b));
	vms_vector t;
	vm_vec_cross(t, a, b);
	if (vm_vec_dot(t, fvec) < 0)
		return static_cast<fixang>(-angle);
	return angle;
}

fixang vm_vec_delta_ang(const vms_vector &a, const vms_vector &b, const vms_vector &fvec)
{
	vms_vector na, nb;
	if (vm_vec_copy_normalize(na, a) == 0 || vm_vec_copy_normalize(nb, b) == 0)
		return 0;
	return vm_vec_delta_ang_norm(na, nb, fvec);
}

// Heading 0 is along +z and grows toward +x; a positive pitch points toward -y. A direction has no
// roll, so the bank is zero, and a zero vector gives three zero angles.
vms_angvec &vm_extract_angles_vector(vms_angvec &a, const vms_vector &v)
{
	vms_vector t;
	if (vm_vec_copy_normalize(t, v) == 0)
	{
		a = {};
		return a;
	}
	a.b = 0;
	// fix_asin clamps at +-1.0 to a positive quarter turn, so straight up and
	// straight down get the same pitch.
	a.p = fix_asin(wrap_neg(t.y));
	a.h = (t.x == 0 && t.z == 0) ? fixang{0} : fix_atan2(t.z, t.x);
	return a;
}

vms_angvec vm_extract_angles_vector(const vms_vector &v)
{
	vms_angvec a;
	return vm_extract_angles_vector(a, v);
}

// Undoes vm_angles_2_matrix, where fvec is (sin h cos p, -sin p, cos h cos p) and the y components
// of rvec and uvec are the sine and cosine of the bank times cos p.
vms_angvec &vm_extract_angles_matrix(vms_angvec &a, const vms_matrix &m)
{
	const fixang h = (m.fvec.x == 0 && m.fvec.z == 0) ? fixang{0} : fix_atan2(m.fvec.z, m.fvec.x);
	const fix_sincos_result sc = fix_sincos(h);
	// The cosine of the pitch can be had from either fvec.x or fvec.z; dividing by the larger of
	// sine and cosine keeps the divisor well away from zero.
	const fix cp = abs_fix(sc.cos) < abs_fix(sc.sin) ? fixdiv(m.fvec.x, sc.sin) : fixdiv(m.fvec.z, sc.cos);
	a.h = h;
	// With fvec vertical, heading and bank turn about the same axis and cannot be told apart, and
	// the divisions by cp below would fail. Only the sign of fvec.y is left to set the pitch.
	if (cp == 0)
	{
		a.p = m.fvec.y != 0 ? fix_atan2(0, wrap_neg(m.fvec.y)) : fixang{0};
		a.b = 0;
		return a;
	}
	a.p = fix_atan2(cp, wrap_neg(m.fvec.y));
	const fix sb = fixdiv(m.rvec.y, cp);
	const fix cb = fixdiv(m.uvec.y, cp);
	a.b = (sb == 0 && cb == 0) ? fixang{0} : fix_atan2(cb, sb);
	return a;
}

vms_angvec vm_extract_angles_matrix(const vms_matrix &m)
{
	vms_angvec a;
	return vm_extract_angles_matrix(a, m);
}

vms_matrix &vm_angles_2_matrix(vms_matrix &m, const vms_angvec &a)
{
	const fix_sincos_result p = fix_sincos(a.p);
	const fix_sincos_result h = fix_sincos(a.h);
	const fix_sincos_result b = fix_sincos(a.b);
	const fix sp = p.sin, cp = p.cos, sh = h.sin, ch = h.cos, sb = b.sin, cb = b.cos;
	// Each of these four products is needed twice, in rvec and in uvec.
	const fix sbsh = fixmul(sb, sh);
	const fix cbch = fixmul(cb, ch);
	const fix cbsh = fixmul(cb, sh);
	const fix sbch = fixmul(sb, ch);
	m.rvec = {wrap_add(cbch, fixmul(sp, sbsh)), fixmul(sb, cp), wrap_sub(fixmul(sp, sbch), cbsh)};
	m.uvec = {wrap_sub(fixmul(sp, cbsh), sbch), fixmul(cb, cp), wrap_add(sbsh, fixmul(sp, cbch))};
	m.fvec = {fixmul(sh, cp), wrap_neg(sp), fixmul(ch, cp)};
	return m;
}

vms_matrix vm_angles_2_matrix(const vms_angvec &a)
{
	vms_matrix m;
	return vm_angles_2_matrix(m, a);
}

// Builds a matrix of perpendicular unit vectors around fvec. The hint only settles the roll, and
// uvec wins if both are given. A zero fvec leaves m untouched; a hint that is zero or parallel to
// fvec falls through to the forward-only case.
void vm_vector_2_matrix(vms_matrix &m, const vms_vector &fvec, const vms_vector *const uvec, const vms_vector *const rvec)
{
	// The hints may point into m itself: take copies before writing it.
	vms_vector f;
	if (vm_vec_copy_normalize(f, fvec) == 0)
		return;
	const bool have_u = uvec != nullptr;
	const bool have_r = rvec != nullptr;
	const vms_vector u = have_u ? *uvec : vms_vector{};
	const vms_vector r = have_r ? *rvec : vms_vector{};
	m.fvec = f;
	if (have_u)
	{
		if (vm_vec_copy_normalize(m.uvec, u) != 0)
		{
			vm_vec_cross(m.rvec, m.uvec, m.fvec);
			if (vm_vec_normalize(m.rvec) != 0)
			{
				// The up hint need not be perpendicular to fvec, so it is replaced by one that is.
				// Two perpendicular unit vectors give a unit cross product, so no normalising is
				// needed.
				vm_vec_cross(m.uvec, m.fvec, m.rvec);
				return;
			}
		}
	}
	else if (have_r && vm_vec_copy_normalize(m.rvec, r) != 0)
	{
		vm_vec_cross(m.uvec, m.fvec, m.rvec);
		if (vm_vec_normalize(m.uvec) != 0)
		{
			vm_vec_cross(m.rvec, m.uvec, m.fvec);
			return;
		}
	}
	// Forward vector only.
	if (m.fvec.x != 0 || m.fvec.z != 0)
	{
		// This is the y axis crossed with fvec: level and perpendicular to it, which gives a
		// matrix without roll.
		m.rvec = {m.fvec.z, 0, wrap_neg(m.fvec.x)};
		vm_vec_normalize(m.rvec);
		vm_vec_cross(m.uvec, m.fvec, m.rvec);
	}
	else
	{
		// Straight up or down.
		m.rvec = {F1_0, 0, 0};
		m.uvec = {0, 0, m.fvec.y > 0 ? -F1_0 : F1_0};
	}
}

// Measures src along each row of m, which takes it into the frame of m. With orthonormal rows, the
// transposed matrix takes it back.
vms_vector &vm_vec_rotate(vms_vector &dest, const vms_vector &src, const vms_matrix &m)
{
	dest = {vm_vec_dot(src, m.rvec), vm_vec_dot(src, m.uvec), vm_vec_dot(src, m.fvec)};
	return dest;
}

vms_vector vm_vec_rotate(const vms_vector &src, const vms_matrix &m)
{
	vms_vector dest;
	return vm_vec_rotate(dest, src, m);
}

// Rotating by dest is the same as rotating by s0 first and then by s1. The three rows are complete
// before dest is assigned, so dest may be s0 or s1.
vms_matrix &_vm_matrix_x_matrix(vms_matrix &dest, const vms_matrix &s0, const vms_matrix &s1)
{
	const auto row = [&s0](const vms_vector &r)
	{
		return vms_vector{
		    dot3(s0.rvec.x, s0.uvec.x, s0.fvec.x, r),
		    dot3(s0.rvec.y, s0.uvec.y, s0.fvec.y, r),
		    dot3(s0.rvec.z, s0.uvec.z, s0.fvec.z, r),
		};
	};
	dest = {row(s1.rvec), row(s1.uvec), row(s1.fvec)};
	return dest;
}

vms_matrix vm_matrix_x_matrix(const vms_matrix &s0, const vms_matrix &s1)
{
	vms_matrix dest;
	return _vm_matrix_x_matrix(dest, s0, s1);
}

void vms_quaternion_from_matrix(vms_quaternion *const q, const vms_matrix *const m)
{
	const vms_vector &r = m->rvec, &u = m->uvec, &f = m->fvec;
	const fix trace = wrap_add(wrap_add(r.x, u.y), f.z);
	fix w, x, y, z;
	// The four cases take the root for a component that is not small, because s, four times that
	// component, divides the others. For the identity the trace is 3.0, s is 2 * sqrt(4.0) = 4.0,
	// w is 1.0 and the rest are 0.
	if (trace > 0)
	{
		const fix s = fixmul(fix_sqrt(wrap_add(trace, F1_0)), 2 * F1_0);
		w = fixmul(F1_0 / 4, s);
		x = fixdiv(wrap_sub(f.y, u.z), s);
		y = fixdiv(wrap_sub(r.z, f.x), s);
		z = fixdiv(wrap_sub(u.x, r.y), s);
	}
	else if (r.x > u.y && r.x > f.z)
	{
		const fix s = fixmul(fix_sqrt(wrap_sub(wrap_sub(wrap_add(F1_0, r.x), u.y), f.z)), 2 * F1_0);
		w = fixdiv(wrap_sub(f.y, u.z), s);
		x = fixmul(F1_0 / 4, s);
		y = fixdiv(wrap_add(r.y, u.x), s);
		z = fixdiv(wrap_add(r.z, f.x), s);
	}
	else if (u.y > f.z)
	{
		const fix s = fixmul(fix_sqrt(wrap_sub(wrap_sub(wrap_add(F1_0, u.y), r.x), f.z)), 2 * F1_0);
		w = fixdiv(wrap_sub(r.z, f.x), s);
		x = fixdiv(wrap_add(r.y, u.x), s);
		y = fixmul(F1_0 / 4, s);
		z = fixdiv(wrap_add(u.z, f.y), s);
	}
	else
	{
		const fix s = fixmul(fix_sqrt(wrap_sub(wrap_sub(wrap_add(F1_0, f.z), r.x), u.y)), 2 * F1_0);
		w = fixdiv(wrap_sub(u.x, r.y), s);
		x = fixdiv(wrap_add(r.z, f.x), s);
		y = fixdiv(wrap_add(f.y, u.z), s);
		z = fixmul(F1_0 / 4, s);
	}
	// Half of each component, truncated, kept in 16 bits: exactly 1.0
	// (32768) wraps to -32768.
	const auto pack = [](const fix c)
	{
		return static_cast<int16_t>(static_cast<int32_t>(c * 0.5));
	};
	*q = {pack(w), pack(x), pack(y), pack(z)};
}

void vms_matrix_from_quaternion(vms_matrix *const m, const vms_quaternion *const q)
{
	// Doubling undoes the halving of the packed form. A w of 1.0 that wrapped comes back as -1.0,
	// which does no harm: x, y and z are then zero, and w counts only through its square.
	const fix w = q->w * 2, x = q->x * 2, y = q->y * 2, z = q->z * 2;
	const fix sw = fixmul(w, w), sx = fixmul(x, x), sy = fixmul(y, y), sz = fixmul(z, z);
	// Packing to 16 bits leaves the quaternion slightly off unit length; dividing by its squared
	// length keeps the rows from growing or shrinking.
	const fix inv = fixdiv(F1_0, sw + sx + sy + sz);
	const auto twice = [inv](const fix v)
	{
		return fixmul(fixmul(2 * F1_0, v), inv);
	};
	m->rvec.x = fixmul(sx + sw - sy - sz, inv);
	m->uvec.y = fixmul(sy + sw - sx - sz, inv);
	m->fvec.z = fixmul(sz + sw - sy - sx, inv);
	{
		// Elements mirrored across the diagonal share both products and differ only in the sign of
		// s. The signs must match the differences taken in vms_quaternion_from_matrix, or the
		// rotation comes back reversed.
		const fix p = fixmul(x, y), s = fixmul(z, w);
		m->uvec.x = twice(p + s);
		m->rvec.y = twice(p - s);
	}
	{
		const fix p = fixmul(x, z), s = fixmul(y, w);
		m->fvec.x = twice(p - s);
		m->rvec.z = twice(p + s);
	}
	{
		const fix p = fixmul(y, z), s = fixmul(x, w);
		m->fvec.y = twice(p + s);
		m->uvec.z = twice(p - s);
	}
}

} // namespace vkc
