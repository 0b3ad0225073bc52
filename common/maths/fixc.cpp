/*
 * Square roots and trigonometry on fixed-point numbers. Everything here is
 * integer arithmetic on the fixed tables (tables.cpp) except fix_atan2, which
 * normalises its direction in double precision before the table lookup.
 */
#include "maths.h"

#include <cmath>

namespace vkc {

uint16_t long_sqrt(int32_t a)
{
	if (a <= 0)
		return 0;
	int n;
	if (a & 0xff000000)
		n = 12;
	else if (a & 0x00ff0000)
		n = 8;
	else if (a & 0x0000ff00)
		n = 4;
	else
		n = 0;
	int32_t r = guess_table[(a >> n) & 0xff] << n;
	r = (r + a / r) >> 1;
	r = (r + a / r) / 2;
	int32_t t;
	for (;;)
	{
		const int32_t q = a / r;
		if (q == r)
			return static_cast<uint16_t>(r);
		t = (r + q) / 2;
		if (t == r || t == q)
			break;
		r = t;
	}
	// The loop can stop one below the root; round up unless t divides a.
	return static_cast<uint16_t>(a % t ? t + 1 : t);
}

uint32_t quad_sqrt(const quadint q)
{
	if (q.high < 0)
		return 0;
	if (q.high == 0 && q.low < 0x80000000u)
		return long_sqrt(static_cast<int32_t>(q.low));
	const uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(q.high)) << 32) | q.low;
	const uint32_t h = static_cast<uint32_t>(q.high);
	uint32_t index, shift;
	if (h >= 0x1000000)
		index = h >> 24, shift = 28;
	else if (h >= 0x10000)
		index = h >> 16, shift = 24;
	else if (h >= 0x100)
		index = h >> 8, shift = 20;
	else
		index = h, shift = 16;
	uint32_t r = static_cast<uint32_t>(guess_table[index]) << shift;
	for (int i = 0; i < 3; ++i)
		r = r / 2 + static_cast<uint32_t>(v / r) / 2;
	uint32_t s;
	for (;;)
	{
		const uint32_t t = static_cast<uint32_t>(v / r);
		if (t == r)
			return t;
		s = t / 2 + r / 2;
		if (s == r || s == t)
			break;
		r = s;
	}
	return static_cast<uint64_t>(s) * (v / s) == v ? s : s + 1;
}

fix fix_sqrt(const fix a)
{
	return static_cast<fix>(long_sqrt(a)) << 8;
}

namespace {

// Interpolates the sine table at the table index i (the angle's high byte)
// and fraction f (its low byte); the result is 2.14.
int32_t sincos_interpolate(const unsigned i, const unsigned f)
{
	const int32_t s0 = sincos_table[i & 0xff];
	const int32_t s1 = sincos_table[(i + 1) & 0xff];
	// An arithmetic shift: the step rounds toward minus infinity.
	return s0 + (((s1 - s0) * static_cast<int32_t>(f)) >> 8);
}

// Interpolates an arcsine or arccosine table at the magnitude u < 1.0.
int32_t acs_interpolate(const std::array<uint16_t, ASIN_TABLE_SIZE> &table, const uint32_t u)
{
	const uint32_t j = u >> 8;
	const int32_t f = u & 0xff;
	const int32_t a0 = table[j];
	const int32_t a1 = table[j + 1];
	return a0 + (((a1 - a0) * f) >> 8);
}

uint32_t fix_magnitude(const fix v)
{
	return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

} // namespace

fix fix_sin(const fixang a)
{
	const unsigned u = static_cast<uint16_t>(a);
	return sincos_interpolate(u >> 8, u & 0xff) << 2;
}

fix fix_cos(const fixang a)
{
	const unsigned u = static_cast<uint16_t>(a);
	return sincos_interpolate((u >> 8) + 64, u & 0xff) << 2;
}

fix_sincos_result fix_sincos(const fixang a)
{
	return {fix_sin(a), fix_cos(a)};
}

fix fix_fastsin(const fixang a)
{
	return static_cast<int32_t>(sincos_table[static_cast<uint16_t>(a) >> 8]) << 2;
}

fixang fix_asin(const fix v)
{
	const uint32_t u = fix_magnitude(v);
	if (u >= 0x10000)
		return 0x4000;
	const int32_t r = acs_interpolate(asin_table, u);
	return static_cast<fixang>(v < 0 ? -r : r);
}

fixang fix_acos(const fix v)
{
	const uint32_t u = fix_magnitude(v);
	if (u >= 0x10000)
		return 0;
	const int32_t r = acs_interpolate(acos_table, u);
	return static_cast<fixang>(v < 0 ? 0x8000 - r : r);
}

fixang fix_atan2(const fix cos, const fix sin)
{
	const double dc = cos, ds = sin;
	const double d = std::sqrt(dc * dc + ds * ds);
	if (d == 0.0)
		return 0;
	if (std::fabs(ds) < std::fabs(dc))
	{
		const fixang t = fix_asin(static_cast<fix>((ds / d) * 65536.0));
		return cos >= 0 ? t : static_cast<fixang>(-0x8000 - t);
	}
	const fixang t = fix_acos(static_cast<fix>((dc / d) * 65536.0));
	return sin >= 0 ? t : static_cast<fixang>(-t);
}

} // namespace vkc
