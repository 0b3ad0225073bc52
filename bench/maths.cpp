// Costs of the fixed-point primitives the simulation and the renderer call
// most: products, quotients, square roots, normalisation, matrix products
// and the random generator.
#include "maths.h"
#include "vecmat.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

using namespace vkc;

namespace {

// A fixed spread of operands, so that no result folds to a constant.
constexpr std::size_t operand_count = 256;

std::array<fix, operand_count> make_operands()
{
	std::array<fix, operand_count> a{};
	uint32_t s = 12345;
	for (auto &v : a)
	{
		s = s * 1103515245u + 12345u;
		// The shift leaves 0 to 0xffffff, and the subtraction centres that on zero: 0 becomes
		// -0x800000, or -128.0 in 16.16, and 0xffffff becomes 0x7fffff, just under 128.0.
		v = static_cast<fix>(s >> 8) - 0x800000; // about -128.0 to 128.0
		// BM_fixdiv divides by these values, so none may be zero.
		if (v == 0)
			v = 1;
	}
	return a;
}

const std::array<fix, operand_count> operands = make_operands();

// Offsets of about a third of the table give each vector three different entries: vector 200 takes
// operands 200, 29 and 114.
std::array<vms_vector, operand_count> make_vectors()
{
	std::array<vms_vector, operand_count> a{};
	for (std::size_t i = 0; i < operand_count; ++i)
		a[i] = {operands[i], operands[(i + 85) % operand_count], operands[(i + 170) % operand_count]};
	return a;
}

// Must stay below operands: both are filled at start-up in order of definition, and this one reads
// the other.
const std::array<vms_vector, operand_count> vectors = make_vectors();

void BM_fixmul(benchmark::State &state)
{
	std::size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(fixmul(operands[i], operands[(i + 1) % operand_count]));
		i = (i + 1) % operand_count;
	}
}
BENCHMARK(BM_fixmul);

void BM_fixdiv(benchmark::State &state)
{
	std::size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(fixdiv(operands[i], operands[(i + 1) % operand_count]));
		i = (i + 1) % operand_count;
	}
}
BENCHMARK(BM_fixdiv);

void BM_long_sqrt(benchmark::State &state)
{
	std::size_t i = 0;
	for (auto _ : state)
	{
		// Clearing the sign bit keeps the argument from being negative: -1 becomes 0x7fffffff.
		benchmark::DoNotOptimize(long_sqrt(operands[i] & 0x7fffffff));
		i = (i + 1) % operand_count;
	}
}
BENCHMARK(BM_long_sqrt);

void BM_quad_sqrt(benchmark::State &state)
{
	std::size_t i = 0;
	for (auto _ : state)
	{
		// Operands are at most 2^23 in magnitude, so the product stays within 2^46 and can be
		// negated without overflow.
		const int64_t v = static_cast<int64_t>(operands[i]) * operands[(i + 1) % operand_count];
		const int64_t u = v < 0 ? -v : v;
		// The low word goes first, then the high one: 0x200000005 is passed as {5, 2}.
		benchmark::DoNotOptimize(quad_sqrt({static_cast<uint32_t>(u), static_cast<int32_t>(u >> 32)}));
		i = (i + 1) % operand_count;
	}
}
BENCHMARK(BM_quad_sqrt);

void BM_vm_vec_normalize(benchmark::State &state)
{
	std::size_t i = 0;
	for (auto _ : state)
	{
		// A fresh copy each pass, since the vector is normalised in place and a reused one would
		// already have unit length.
		vms_vector v = vectors[i];
		benchmark::DoNotOptimize(vm_vec_normalize(v));
		benchmark::DoNotOptimize(v);
		i = (i + 1) % operand_count;
	}
}
BENCHMARK(BM_vm_vec_normalize);

void BM_vm_vec_normalize_quick(benchmark::State &state)
{
	std::size_t i = 0;
	for (auto _ : state)
	{
		vms_vector v = vectors[i];
		benchmark::DoNotOptimize(vm_vec_normalize_quick(v));
		benchmark::DoNotOptimize(v);
		i = (i + 1) % operand_count;
	}
}
BENCHMARK(BM_vm_vec_normalize_quick);

void BM_vm_matrix_x_matrix(benchmark::State &state)
{
	const vms_matrix a = vm_angles_2_matrix({1000, -2000, 3000});
	vms_matrix m = vm_angles_2_matrix({-500, 700, 12000});
	for (auto _ : state)
	{
		// The result is also an input of the next pass, so the products form a chain and cannot
		// overlap.
		_vm_matrix_x_matrix(m, m, a);
		benchmark::DoNotOptimize(m);
	}
}
BENCHMARK(BM_vm_matrix_x_matrix);

void BM_vm_vec_rotate(benchmark::State &state)
{
	const vms_matrix m = vm_angles_2_matrix({1000, -2000, 3000});
	std::size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(vm_vec_rotate(vectors[i], m));
		i = (i + 1) % operand_count;
	}
}
BENCHMARK(BM_vm_vec_rotate);

void BM_d_rand(benchmark::State &state)
{
	// Seeding outside the loop makes each run draw the same sequence.
	d_srand(1);
	for (auto _ : state)
		benchmark::DoNotOptimize(d_rand());
}
BENCHMARK(BM_d_rand);

} // namespace
