// RLE bitmap rows: any bytes decode within the row and the source bounds,
// and rows of any pixels, encoded, decode to the same pixels.
#include "fuzz.h"

#include "gen-pig.h"
#include "rle.h"

#include <algorithm>
#include <vector>

using namespace vkc;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	std::vector<uint8_t> pixels;
	for (unsigned i = 0; i < 64; ++i)
		pixels.push_back(static_cast<uint8_t>(i < 20 ? 5 : i < 30 ? 0xE3 : i * 7));
	const auto block = vkgen::rle_encode(pixels, 16, 4, false);
	return {vkfuzz::with_selector(0, vkgen::bytes(pixels.begin(), pixels.end())), vkfuzz::with_selector(1, block)};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	if (sel & 1)
	{
		// The input as one encoded row: expanded into a row of at most 640
		// pixels, never reading past its end.
		// (A null end means an unbounded row: the copy is never empty.)
		std::vector<uint8_t> src(rest.size() + 1);
		std::copy(rest.begin(), rest.end(), src.begin());
		const uint8_t *const end = src.data() + rest.size();
		const int x2 = sel >> 1;
		std::vector<uint8_t> row(640, 0);
		gr_rle_expand_scanline(row.data(), src.data(), 0, x2, end);
		gr_rle_expand_scanline_masked(row.data(), src.data(), 0, x2, end);
		return;
	}
	// The input as pixels: encoded, then decoded to the same pixels.
	const unsigned n = static_cast<unsigned>(rest.size());
	const unsigned size = gr_rle_getsize(n, rest.data());
	std::vector<uint8_t> coded(size + 1);
	const unsigned written = gr_rle_encode(n, rest.data(), coded.data());
	vkfuzz::check(written == size, "encoded size as measured", std::to_string(written) + " != " + std::to_string(size));
	std::vector<uint8_t> out(n + 1, 0);
	gr_rle_expand_scanline(out.data(), coded.data(), 0, static_cast<int>(n) - 1, coded.data() + written);
	vkfuzz::check(n == 0 || std::equal(rest.begin(), rest.end(), out.begin()), "recoded pixels decode the same");
}
