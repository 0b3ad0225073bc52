/*
 * Run-length encoded bitmaps: row encoding, compression in place, decoding
 * by rows and spans, re-colouring without expansion, and the cache of
 * expanded copies.
 */
#include "rle.h"
#include "gr-draw.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace vkc
{

std::array<rle_cache_element, RLE_CACHE_SIZE> rle_cache;
int32_t rle_counter;
unsigned rle_next;

namespace
{

bool rle_cache_initialized;

constexpr unsigned RLE_ROW_SIZE_MAX_SMALL = 255;
constexpr unsigned RLE_ROW_SIZE_MAX_BIG = 0x7FFF;

uint32_t get_le32(const uint8_t *p)
{
	return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void put_le32(uint8_t *p, uint32_t v)
{
	for (unsigned i = 0; i < 4; ++i)
		p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The row encoder behind gr_rle_getsize and gr_rle_encode: out(byte) for
// every byte of the encoding.
template <typename Out>
void encode_row(unsigned n, const uint8_t *src, Out out)
{
	const auto flush = [&out](unsigned count, uint8_t color)
	{
		if (!count)
			return;
		if (count == 1 && color < RLE_CODE)
			out(color);
		else
		{
			out(static_cast<uint8_t>(RLE_CODE + count));
			out(color);
		}
	};
	if (n)
	{
		uint8_t color = src[0];
		unsigned count = 1;
		for (unsigned i = 1; i < n; ++i)
		{
			const uint8_t c = src[i];
			if (c == color)
			{
				if (count == RLE_MAX_RUN - 1)
				{
					out(static_cast<uint8_t>(RLE_CODE + RLE_MAX_RUN));
					out(color);
					count = 0;
				}
				else
					++count;
			}
			else
			{
				flush(count, color);
				color = c;
				count = 1;
			}
		}
		flush(count, color);
	}
	out(RLE_CODE);
}

// Walk an encoded row from src, bounded by src_end (null: trust the end
// code): put(offset, color) for pixels x1 to x2, offset counted from x1.
template <typename Put>
void expand_span(const uint8_t *src, const uint8_t *src_end, int x1, int x2, Put put)
{
	if (x2 < x1)
		return;
	long i = 0; // pixel index of the next literal or run
	for (;;)
	{
		if (src_end && src >= src_end)
			return;
		const uint8_t code = *src;
		long count;
		uint8_t color;
		if (code < RLE_CODE)
		{
			count = 1;
			color = code;
			++src;
		}
		else if (code == RLE_CODE)
			return;
		else
		{
			if (src_end && src_end - src < 2)
				return;
			count = code & NOT_RLE_CODE;
			color = src[1];
			src += 2;
		}
		const long start = i;
		i += count;
		if (i <= x1)
			continue;
		const long from = std::max<long>(start, x1), to = std::min<long>(i - 1, x2);
		for (long k = from; k <= to; ++k)
			put(static_cast<int>(k - x1), color);
		if (i > x2)
			return;
	}
}

// One encoded row of a line-size table walk: its first byte and length.
struct rle_row
{
	const uint8_t *data;
	unsigned size;
};

// The rows of an RLE bitmap, each bounded by its line-size entry and by
// the end of the block (limit bytes from its start).
std::vector<rle_row> rle_rows(const grs_bitmap &bm, std::size_t limit)
{
	std::vector<rle_row> rows;
	rows.reserve(bm.bm_h);
	const uint8_t *const block_end = bm.bm_data + limit;
	const uint8_t *p = gr_rle_first_row(bm);
	for (unsigned y = 0; y < bm.bm_h; ++y)
	{
		const unsigned size = gr_rle_line_size(bm, y);
		const std::size_t room = p < block_end ? static_cast<std::size_t>(block_end - p) : 0;
		rows.push_back({p, static_cast<unsigned>(std::min<std::size_t>(size, room))});
		p += std::min<std::size_t>(size, room);
	}
	return rows;
}

// Bytes of the block that may be read: its total size, but never more than
// the w * h bytes of the linear picture.
std::size_t rle_read_limit(const grs_bitmap &bm)
{
	const std::size_t linear = static_cast<std::size_t>(bm.bm_w) * bm.bm_h;
	const std::size_t total = gr_rle_block_size(bm);
	return total >= 4 ? std::min(total, linear) : linear;
}

// Re-encode every row of an RLE bitmap through recode(row, out) and write
// the result back over the block: new line sizes, new total.
template <typename Recode>
void rle_rewrite(grs_bitmap &bm, Recode recode)
{
	const unsigned h = bm.bm_h;
	const auto rows = rle_rows(bm, gr_rle_block_size(bm));
	std::vector<std::vector<uint8_t>> encoded(h);
	bool big = bm.get_flag_mask(BM_FLAG_RLE_BIG);
	for (unsigned y = 0; y < h; ++y)
	{
		auto &out = encoded[y];
		const uint8_t *p = rows[y].data, *const end = p + rows[y].size;
		while (p < end)
		{
			const uint8_t code = *p;
			if (code == RLE_CODE)
			{
				out.push_back(RLE_CODE);
				break;
			}
			if (code > RLE_CODE)
			{
				if (end - p < 2)
					break;
				recode(code, p[1], out);
				p += 2;
			}
			else
			{
				recode(0, code, out);
				++p;
			}
		}
		if (out.size() > 0xFFFF)
			return; // no line-size entry can hold the row: leave the bitmap as it is
		if (out.size() > RLE_ROW_SIZE_MAX_SMALL)
			big = true;
	}
	const std::size_t table = big ? 2 * h : h;
	std::size_t total = 4 + table;
	for (const auto &row : encoded)
		total += row.size();
	uint8_t *const block = bm.bm_mdata;
	put_le32(block, static_cast<uint32_t>(total));
	uint8_t *p = block + 4 + table;
	for (unsigned y = 0; y < h; ++y)
	{
		const auto size = encoded[y].size();
		if (big)
		{
			block[4 + 2 * y] = static_cast<uint8_t>(size);
			block[4 + 2 * y + 1] = static_cast<uint8_t>(size >> 8);
		}
		else
			block[4 + y] = static_cast<uint8_t>(size);
		if (size)
			std::memcpy(p, encoded[y].data(), size);
		p += size;
	}
	if (big)
		bm.add_flags(BM_FLAG_RLE_BIG);
}

// Write a pixel of colour c: a literal when it can be one, else a run of one.
void put_pixel_code(std::vector<uint8_t> &out, uint8_t c)
{
	if (c >= RLE_CODE)
		out.push_back(RLE_CODE + 1);
	out.push_back(c);
}

} // namespace

unsigned gr_rle_getsize(unsigned n, const uint8_t *pixels)
{
	unsigned size = 0;
	encode_row(n, pixels, [&size](uint8_t)
	           { ++size; });
	return size;
}

unsigned gr_rle_encode(unsigned n, const uint8_t *pixels, uint8_t *dest)
{
	uint8_t *const start = dest;
	encode_row(n, pixels, [&dest](uint8_t b)
	           { *dest++ = b; });
	return static_cast<unsigned>(dest - start);
}

int gr_bitmap_rle_compress(grs_bitmap &bm)
{
	const unsigned w = bm.bm_w, h = bm.bm_h;
	const std::size_t linear = static_cast<std::size_t>(w) * h;
	const auto row_pixels = [&bm](unsigned y)
	{ return bm.bm_data + static_cast<std::ptrdiff_t>(y) * bm.bm_rowsize; };
	bool big = false;
	for (unsigned y = 0; y < h; ++y)
		if (gr_rle_getsize(w, row_pixels(y)) > RLE_ROW_SIZE_MAX_SMALL)
		{
			big = true;
			break;
		}
	const std::size_t table = big ? 2 * h : h;
	const unsigned row_max = big ? RLE_ROW_SIZE_MAX_BIG : RLE_ROW_SIZE_MAX_SMALL;
	std::vector<uint8_t> work(h ? h * (static_cast<std::size_t>(w) + 2) + 4 : 4);
	std::size_t used = 4 + table;
	for (unsigned y = 0; y < h; ++y)
	{
		const unsigned size = gr_rle_getsize(w, row_pixels(y));
		if (used + size > linear || size > row_max)
			return 0;
		if (work.size() < used + size)
			work.resize(used + size);
		gr_rle_encode(w, row_pixels(y), work.data() + used);
		if (big)
		{
			work[4 + 2 * y] = static_cast<uint8_t>(size);
			work[4 + 2 * y + 1] = static_cast<uint8_t>(size >> 8);
		}
		else
			work[4 + y] = static_cast<uint8_t>(size);
		used += size;
	}
	put_le32(work.data(), static_cast<uint32_t>(used));
	std::memcpy(bm.bm_mdata, work.data(), used);
	bm.add_flags(BM_FLAG_RLE);
	if (big)
		bm.add_flags(BM_FLAG_RLE_BIG);
	return 1;
}

rle_position_t gr_rle_decode(rle_position_t begin, rle_position_t end)
{
	const uint8_t *src = begin.src;
	uint8_t *dst = begin.dst;
	for (;;)
	{
		while (src < end.src && *src < RLE_CODE)
		{
			if (dst >= end.dst)
				return {src, dst};
			*dst++ = *src++;
		}
		if (src >= end.src)
			break;
		const uint8_t code = *src;
		if (code == RLE_CODE)
		{
			++src;
			break;
		}
		const unsigned count = code & NOT_RLE_CODE;
		if (end.src - src < 2 || dst > end.dst || static_cast<std::size_t>(end.dst - dst) < count)
			break;
		std::memset(dst, src[1], count);
		dst += count;
		src += 2;
	}
	return {src, dst};
}

void gr_rle_expand_scanline(uint8_t *dest, const uint8_t *src, int x1, int x2, const uint8_t *src_end)
{
	expand_span(src, src_end, x1, x2, [dest](int k, uint8_t c)
	            { dest[k] = c; });
}

void gr_rle_expand_scanline_masked(uint8_t *dest, const uint8_t *src, int x1, int x2, const uint8_t *src_end)
{
	expand_span(src, src_end, x1, x2, [dest](int k, uint8_t c)
	            {
		if (c != 255)
			dest[k] = c; });
}

void gr_rle_expand_scanline_generic(grs_bitmap &dest, int dx, int dy, const uint8_t *src, int x1, int x2, const uint8_t *src_end)
{
	expand_span(src, src_end, x1, x2, [&dest, dx, dy](int k, uint8_t c)
	            { gr_bm_pixel(dest, dx + k, dy, c); });
}

unsigned gr_rle_line_size(const grs_bitmap &bm, unsigned y)
{
	if (bm.get_flag_mask(BM_FLAG_RLE_BIG))
		return bm.bm_data[4 + 2 * y] | (bm.bm_data[4 + 2 * y + 1] << 8);
	return bm.bm_data[4 + y];
}

const uint8_t *gr_rle_first_row(const grs_bitmap &bm)
{
	return bm.bm_data + 4 + (bm.get_flag_mask(BM_FLAG_RLE_BIG) ? 2 * bm.bm_h : bm.bm_h);
}

uint32_t gr_rle_block_size(const grs_bitmap &bm)
{
	return get_le32(bm.bm_data);
}

void rle_cache_init()
{
	for (auto &e : rle_cache)
	{
		e.rle_bitmap = nullptr;
		e.last_used = 0;
	}
	rle_cache_initialized = true;
}

void rle_cache_flush()
{
	for (auto &e : rle_cache)
	{
		e.rle_bitmap = nullptr;
		e.last_used = 0;
	}
}

void rle_cache_close()
{
	// The entries are forgotten with their copies, so that no later
	// lookup can return a freed copy.
	for (auto &e : rle_cache)
	{
		e.rle_bitmap = nullptr;
		e.last_used = 0;
		e.expanded_bitmap.reset();
	}
	rle_cache_initialized = false;
}

grs_bitmap &_rle_expand_texture(const grs_bitmap &bm)
{
	if (!rle_cache_initialized)
		rle_cache_init();
	const int32_t before = rle_counter;
	rle_counter = before == INT32_MAX ? 0 : before + 1;
	if (rle_counter < before)
		rle_cache_flush();
	unsigned lowest = rle_next;
	rle_next = (rle_next + 1) % RLE_CACHE_SIZE;
	for (unsigned i = 0; i < RLE_CACHE_SIZE; ++i)
	{
		auto &e = rle_cache[i];
		if (e.rle_bitmap == &bm)
		{
			e.last_used = rle_counter;
			return *e.expanded_bitmap;
		}
		if (e.last_used < rle_cache[lowest].last_used)
			lowest = i;
	}
	auto &e = rle_cache[lowest];
	e.expanded_bitmap = gr_create_bitmap(bm.bm_w, bm.bm_h);
	grs_bitmap &copy = *e.expanded_bitmap;
	copy.set_flags(bm.get_flags() & ~(BM_FLAG_RLE | BM_FLAG_RLE_BIG));
	const unsigned w = bm.bm_w;
	const auto rows = rle_rows(bm, rle_read_limit(bm));
	for (unsigned y = 0; y < bm.bm_h; ++y)
	{
		uint8_t *const dst = copy.bm_mdata + static_cast<std::size_t>(y) * w;
		gr_rle_decode({rows[y].data, dst}, {rows[y].data + rows[y].size, dst + w});
	}
	e.rle_bitmap = &bm;
	e.last_used = rle_counter;
	return copy;
}

void rle_swap_0_255(grs_bitmap &bm)
{
	rle_rewrite(bm, [](uint8_t run, uint8_t c, std::vector<uint8_t> &out)
	            {
		if (run)
		{
			out.push_back(run);
			out.push_back(c == 255 ? 0 : c == 0 ? 255 : c);
		}
		else if (c == 0)
		{
			out.push_back(RLE_CODE + 1);
			out.push_back(255);
		}
		else
			out.push_back(c); });
}

void rle_remap(grs_bitmap &bm, const rle_colormap_t &colormap)
{
	rle_rewrite(bm, [&colormap](uint8_t run, uint8_t c, std::vector<uint8_t> &out)
	            {
		if (run)
		{
			out.push_back(run);
			out.push_back(colormap[c]);
		}
		else
			put_pixel_code(out, colormap[c]); });
}

} // namespace vkc
