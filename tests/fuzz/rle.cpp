// RLE bitmap rows: any bytes decode within the row and the source bounds;
// rows of any pixels, encoded, decode to the same pixels; and a bitmap of
// any pixels, compressed in place, expands to the same pixels.
#include "fuzz.h"

#include "gen-pig.h"
#include "gr.h"
#include "rle.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace vkc;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	std::vector<uint8_t> pixels;
	for (unsigned i = 0; i < 64; ++i)
		pixels.push_back(static_cast<uint8_t>(i < 20 ? 5 : i < 30 ? 0xE3 : i * 7));
	const auto block = vkgen::rle_encode(pixels, 16, 4, false);
	return {vkfuzz::with_selector(0, vkgen::bytes(pixels.begin(), pixels.end())), vkfuzz::with_selector(1, block),
	        vkfuzz::with_selector(2 | 15 << 2, vkgen::bytes(pixels.begin(), pixels.end()))};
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
	if (sel & 2)
	{
		// The input as a bitmap of (sel >> 2) + 1 columns.
		const unsigned w = (sel >> 2) + 1u, h = static_cast<unsigned>(rest.size()) / w;
		if (!h)
			return;
		std::vector<uint8_t> block(rest.begin(), rest.begin() + w * h);
		grs_bitmap bm{};
		bm.bm_w = static_cast<uint16_t>(w);
		bm.bm_h = static_cast<uint16_t>(h);
		bm.bm_rowsize = static_cast<int16_t>(w);
		bm.set_type(bm_mode::linear);
		bm.bm_mdata = block.data();
		if (!gr_bitmap_rle_compress(bm))
			return;
		const uint32_t size = gr_rle_block_size(bm);
		vkfuzz::check(size <= w * h, "the compressed block fits the bitmap's");
		const uint8_t *const end = block.data() + size;
		std::vector<uint8_t> row(w);
		const uint8_t *p = gr_rle_first_row(bm);
		for (unsigned y = 0; y < h; ++y)
		{
			gr_rle_expand_scanline(row.data(), p, 0, static_cast<int>(w) - 1, end);
			vkfuzz::check(std::equal(row.begin(), row.end(), rest.begin() + y * w), "a compressed bitmap expands to its pixels", "row " + std::to_string(y));
			p += gr_rle_line_size(bm, y);
		}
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
