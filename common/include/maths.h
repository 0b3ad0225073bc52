/*
 * Fixed-point arithmetic, table-driven trigonometry, integer square roots
 * and the engine's pseudo-random generator.
 *
 * The simulation runs on integers only, and two programs replaying a demo or
 * playing one network game must compute the same bits; the rounding of every
 * operation here is therefore part of its definition and must not change.
 *
 * fix    signed 16.16 (65536 = 1.0)
 * fix64  the same scale in 64 bits (times, squared lengths)
 * fixang 16 bits per full turn (16384 a quarter turn); wraps modulo 65536
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vkc {

using fix = int32_t;
using fix64 = int64_t;
using fixang = int16_t;

constexpr fix F1_0 = 0x10000;

// A 64-bit signed value seen as its two halves: the argument of quad_sqrt.
struct quadint
{
	uint32_t low;
	int32_t high;
};

struct fix_sincos_result
{
	fix sin, cos;
};

// The 64-bit product divided by 65536, rounded toward zero.
constexpr fix64 fixmul64(fix a, fix b)
{
	return (static_cast<fix64>(a) * b) / 65536;
}

// fixmul64 kept to its low 32 bits: every scalar product of the engine.
constexpr fix fixmul(fix a, fix b)
{
	return static_cast<fix>(fixmul64(a, b));
}

// (a * 65536) / b in 64 bits, rounded toward zero, low 32 bits kept.
// A zero divisor gives 1.
constexpr fix fixdiv(fix a, fix b)
{
	if (b == 0)
		return 1;
	return static_cast<fix>((static_cast<fix64>(a) * 65536) / b);
}

// (a * b) / c in 64 bits, rounded toward zero, low 32 bits kept. A zero
// divisor gives 1.
constexpr fix fixmuldiv(fix a, fix b, fix c)
{
	if (c == 0)
		return 1;
	return static_cast<fix>((static_cast<fix64>(a) * b) / c);
}

// Integer square root of a 32-bit value (0 for a <= 0); it may round up.
uint16_t long_sqrt(int32_t a);
// Square root of a 64-bit value (0 for a negative one).
uint32_t quad_sqrt(quadint q);
// Square root of a fix: long_sqrt(a) << 8.
fix fix_sqrt(fix a);

// Sine and cosine of an angle as fix, interpolated between table entries.
fix fix_sin(fixang a);
fix fix_cos(fixang a);
fix_sincos_result fix_sincos(fixang a);
// Sine without interpolation: the table entry of the angle's high byte.
fix fix_fastsin(fixang a);

// Arcsine and arccosine of a fix. Magnitudes of 1.0 and more give a
// quarter turn (arcsine) or 0 (arccosine) whatever the sign.
fixang fix_asin(fix v);
fixang fix_acos(fix v);
// The angle of the direction (cos, sin).
fixang fix_atan2(fix cos, fix sin);

// The next value 0..32767 of the shared generator.
int d_rand();
void d_srand(unsigned seed);

// The generator's state; 0 at start.
extern uint32_t d_rand_seed;

// Table sizes. The arcsine and arccosine tables carry one guard entry past
// the value for 1.0.
constexpr std::size_t SINCOS_TABLE_SIZE = 256;
constexpr std::size_t ASIN_TABLE_SIZE = 258;
constexpr std::size_t ACOS_TABLE_SIZE = 258;
constexpr std::size_t GUESS_TABLE_SIZE = 256;

// round(16384 * sin(2 pi i / 256)): the sine in 2.14, one entry per 1/256 turn.
extern const std::array<int16_t, SINCOS_TABLE_SIZE> sincos_table;
// round(asin(i / 256) * 65536 / (2 pi)) for i = 0..256, then 16384 again.
extern const std::array<uint16_t, ASIN_TABLE_SIZE> asin_table;
// round(acos(i / 256) * 65536 / (2 pi)) for i = 0..256, then 0.
extern const std::array<uint16_t, ACOS_TABLE_SIZE> acos_table;
// The integer square root of i (entry 0 is 1): first guess of the roots.
extern const std::array<uint8_t, GUESS_TABLE_SIZE> guess_table;

} // namespace vkc

// The scalar types are also named at global scope, where the engine's
// global-namespace functions and globals (the frame time, the game clock)
// are declared with them.
using vkc::fix;
using vkc::fix64;
using vkc::fixang;
