/*
 * Encodes paletted frames and stereo sound as an MVE movie, makes sample frames that need many
 * kinds of block coding, and packs movies into libraries. Each frame is cut into 8 x 8 blocks, and
 * each block is matched exactly against a copy of the decoder's two buffers or described by its
 * own colours, then written back into that copy. Frames therefore have to be encoded in order.
 * Codes and data go into segments, segments into chunks and chunks into the file. Sound is only
 * approximated, so its decoded form is handed back too.
 */
#include "gen-mve.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace vkgen
{

namespace
{

using block = std::array<uint8_t, 64>;

// The encoder's view of the frame being made: the buffer the frame decodes
// into (holding the frame before the previous one, or the previous one
// without swaps, and the new blocks as they are made) and the other buffer.
struct frame_state
{
	long W, H;
	std::vector<uint8_t> cur, other;
	// Tests the linear offset only, so near the right edge a block's rows run on into the next
	// line. same() has no bounds check and relies on this one for displaced positions.
	bool inside(long at) const { return at >= 0 && at + 7 * W + 8 <= W * H; }
	bool same(const std::vector<uint8_t> &buf, long at, const block &b) const
	{
		for (int y = 0; y < 8; ++y)
			if (!std::equal(b.begin() + 8 * y, b.begin() + 8 * y + 8, buf.begin() + at + y * W))
				return false;
		return true;
	}
};

// Bytes 0 to 55 give dx 8 to 14 and dy 0 to 7, the rest dx -14 to 14 and dy 8 to 14. Byte 60 gives
// (-10, 8), or (10, -8) with sign -1.
void far_vector(int b, int sign, int &dx, int &dy)
{
	if (b < 56)
	{
		dx = sign * (8 + b % 7);
		dy = sign * (b / 7);
	}
	else
	{
		dx = sign * (-14 + (b - 56) % 29);
		dy = sign * (8 + (b - 56) / 29);
	}
}

std::vector<uint8_t> distinct(const uint8_t *p, std::size_t n)
{
	std::vector<uint8_t> d(p, p + n);
	std::sort(d.begin(), d.end());
	d.erase(std::unique(d.begin(), d.end()), d.end());
	return d;
}

// n colours (2 or 4) that hold every colour of used, each pair (0-1, 2-3)
// in descending order when its flag asks for the other layout (strictly
// greater), else ascending.
std::optional<std::array<uint8_t, 4>> choose_colours(const std::vector<uint8_t> &used, int n, bool flag1, bool flag2 = false)
{
	if (used.empty() || used.size() > static_cast<std::size_t>(n))
		return std::nullopt;
	const std::size_t k = used.size();
	const std::size_t tuples = n == 2 ? k * k : k * k * k * k;
	// Reads t as an n-digit number in base k, c[0] being the lowest digit. For used {5, 9}, n 2
	// and flag1 set, t 0 gives (5, 5), which isn't descending, and t 1 gives (9, 5), which is
	// returned.
	for (std::size_t t = 0; t < tuples; ++t)
	{
		std::array<uint8_t, 4> c{};
		std::size_t r = t;
		for (int i = 0; i < n; ++i, r /= k)
			c[i] = used[r % k];
		// The order of the colours tells the decoder which layout follows. Equal colours count as
		// ascending, so a lone colour can fill an ascending pair but never a descending one.
		const auto ordered = [](uint8_t a, uint8_t b, bool flag)
		{ return flag ? a > b : a <= b; };
		if (!ordered(c[0], c[1], flag1) || (n == 4 && !ordered(c[2], c[3], flag2)))
			continue;
		if (std::all_of(used.begin(), used.end(), [&](uint8_t u)
		                { return std::find(c.begin(), c.begin() + n, u) != c.begin() + n; }))
			return c;
	}
	return std::nullopt;
}

// v has to be among the chosen colours; otherwise the result is 4, which would spill into other
// pixels' bits in put_bits.
unsigned index_of(const std::array<uint8_t, 4> &c, uint8_t v)
{
	return static_cast<unsigned>(std::find(c.begin(), c.end(), v) - c.begin());
}

// The pixels of a 4 x 4 quadrant (qx, qy in pixels) or of rows y0 to
// y0 + 3, in pixel order.
std::array<uint8_t, 16> quadrant(const block &b, int qx, int qy)
{
	std::array<uint8_t, 16> q;
	for (int k = 0; k < 16; ++k)
		q[k] = b[(qy + k / 4) * 8 + qx + k % 4];
	return q;
}
std::array<uint8_t, 32> half_rows(const block &b, int y0)
{
	std::array<uint8_t, 32> h;
	std::copy(b.begin() + 8 * y0, b.begin() + 8 * y0 + 32, h.begin());
	return h;
}

// Goes down the columns: top left, bottom left, top right, bottom right.
constexpr int qx[4] = {0, 0, 4, 4}, qy[4] = {0, 4, 0, 4};

// Pattern bits of pixels p over colours c, bpp bits each, little-endian.
void put_bits(writer &w, const uint8_t *p, int n, const std::array<uint8_t, 4> &c, int bpp)
{
	// Holds at most 64 bits, enough for 32 pixels of 2 bits. n * bpp has to be a multiple of 8, or
	// the last bits are lost. Over colours {5, 9}, the pixels 5 9 5 9 5 9 5 9 give 0xaa.
	uint64_t bits = 0;
	for (int k = 0; k < n; ++k)
		bits |= static_cast<uint64_t>(index_of(c, p[k])) << (bpp * k);
	for (int i = 0; i < n * bpp / 8; ++i)
		w.u8(static_cast<uint8_t>(bits >> (8 * i)));
}

bool squares_2x2(const block &b)
{
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
			if (b[y * 8 + x] != b[(y & ~1) * 8 + (x & ~1)])
				return false;
	return true;
}

struct encoding
{
	unsigned code;
	bytes data;
};

// Returns the first form that reproduces the block exactly. The attempts are ordered so that the
// data never gets shorter from one to the next, from no bytes for codes 1 and 0 to 64 for code 11,
// and a new form has to be placed by its size to keep this. The last return takes any block, so
// the result always holds a value.
std::optional<encoding> encode_block(frame_state &s, long pos, const block &b)
{
	if (s.same(s.cur, pos, b))
		return encoding{1, {}};
	if (s.same(s.other, pos, b))
		return encoding{0, {}};
	const auto all = distinct(b.data(), 64);
	if (all.size() == 1)
		return encoding{14, {all[0]}};
	// Both codes search the buffer being made. Edge wrapping aside, code 3 looks left and up at
	// finished blocks of this frame, and code 2 right and down, where the older picture still
	// stands.
	for (const unsigned code : {3u, 2u})
		for (int m = 0; m < 256; ++m)
		{
			int dx, dy;
			far_vector(m, code == 2 ? 1 : -1, dx, dy);
			const long at = pos + dy * s.W + dx;
			if (s.inside(at) && s.same(s.cur, at, b))
				return encoding{code, {static_cast<uint8_t>(m)}};
		}
	// The high four bits hold dy + 8 and the low four dx + 8, so 0x7a means dx 2, dy -1.
	for (int m = 0; m < 256; ++m)
	{
		const long at = pos + ((m >> 4) - 8) * s.W + (m & 15) - 8;
		if (s.inside(at) && s.same(s.other, at, b))
			return encoding{4, {static_cast<uint8_t>(m)}};
	}
	// A wider reach in the same buffer costs a second byte. Negative steps are stored in two's
	// complement, -3 as 0xfd.
	for (int dy = -16; dy <= 16; ++dy)
		for (int dx = -16; dx <= 16; ++dx)
		{
			const long at = pos + dy * s.W + dx;
			if (s.inside(at) && s.same(s.other, at, b))
				return encoding{5, {static_cast<uint8_t>(static_cast<int8_t>(dx)), static_cast<uint8_t>(static_cast<int8_t>(dy))}};
		}
	bool checker = true;
	for (int k = 0; k < 64; ++k)
		checker = checker && b[k] == b[((k / 8 + k % 8) & 1)];
	if (checker)
		return encoding{15, {b[0], b[1]}};
	bool quadrants_solid = true;
	for (int q = 0; q < 4; ++q)
		quadrants_solid = quadrants_solid && distinct(quadrant(b, qx[q], qy[q]).data(), 16).size() == 1;
	// The order here is by rows, top left, top right, bottom left, bottom right, unlike that of qx
	// and qy.
	if (quadrants_solid)
		return encoding{13, {b[0], b[4], b[32], b[36]}};
	const bool squares = squares_2x2(b);
	block sq{}; // one pixel per 2 x 2 square, 16 of them
	for (int k = 0; k < 16; ++k)
		sq[k] = b[(k / 4) * 16 + (k % 4) * 2];
	writer w;
	// A descending pair means one bit per square, 4 bytes in all. The ascending form of code 7
	// further down has one bit per pixel and takes 10.
	if (squares)
		if (auto c = choose_colours(all, 2, true))
		{
			w.u8((*c)[0]).u8((*c)[1]);
			put_bits(w, sq.data(), 16, *c, 1);
			return encoding{7, std::move(w.data)};
		}
	// Code 9 has four layouts, told apart by its two colour pairs: ascending then descending for
	// squares, both descending for doubled rows, descending then ascending for horizontal pairs,
	// both ascending for single pixels. They take 8, 12, 12 and 20 bytes.
	if (squares)
		if (auto c = choose_colours(all, 4, false, true))
		{
			w.raw(c->data(), 4);
			put_bits(w, sq.data(), 16, *c, 2);
			return encoding{9, std::move(w.data)};
		}
	if (auto c = choose_colours(all, 2, false))
	{
		w.u8((*c)[0]).u8((*c)[1]);
		for (int y = 0; y < 8; ++y)
			put_bits(w, b.data() + 8 * y, 8, *c, 1);
		return encoding{7, std::move(w.data)};
	}
	// Code 9, rows in pairs, and pixels in horizontal pairs.
	if (auto c = choose_colours(all, 4, true, true))
	{
		bool doubled = true;
		for (int y = 0; y < 8; y += 2)
			doubled = doubled && std::equal(b.begin() + 8 * y, b.begin() + 8 * y + 8, b.begin() + 8 * y + 8);
		if (doubled)
		{
			w.raw(c->data(), 4);
			for (int y = 0; y < 8; y += 2)
				put_bits(w, b.data() + 8 * y, 8, *c, 2);
			return encoding{9, std::move(w.data)};
		}
	}
	if (auto c = choose_colours(all, 4, true, false))
	{
		bool pairs = true;
		block half{};
		for (int k = 0; k < 32; ++k)
		{
			half[k] = b[2 * k];
			pairs = pairs && b[2 * k] == b[2 * k + 1];
		}
		if (pairs)
		{
			w.raw(c->data(), 4);
			put_bits(w, half.data(), 32, *c, 2);
			return encoding{9, std::move(w.data)};
		}
	}
	// Code 8 in halves: left and right, then top and bottom.
	{
		const auto tl = quadrant(b, 0, 0), bl = quadrant(b, 0, 4), tr = quadrant(b, 4, 0), br = quadrant(b, 4, 4);
		std::array<uint8_t, 32> left, right;
		std::copy(tl.begin(), tl.end(), left.begin());
		std::copy(bl.begin(), bl.end(), left.begin() + 16);
		std::copy(tr.begin(), tr.end(), right.begin());
		std::copy(br.begin(), br.end(), right.begin() + 16);
		// The colour order also marks the split: descending then ascending for left and right,
		// both descending for top and bottom, first ascending for quadrants. A half of one colour
		// can't give a descending pair, so where one is needed the block falls through to a later
		// form.
		auto c1 = choose_colours(distinct(left.data(), 32), 2, true);
		auto c2 = choose_colours(distinct(right.data(), 32), 2, false);
		if (c1 && c2)
		{
			w.u8((*c1)[0]).u8((*c1)[1]);
			put_bits(w, left.data(), 32, *c1, 1);
			w.u8((*c2)[0]).u8((*c2)[1]);
			put_bits(w, right.data(), 32, *c2, 1);
			return encoding{8, std::move(w.data)};
		}
		const auto top = half_rows(b, 0), bottom = half_rows(b, 4);
		c1 = choose_colours(distinct(top.data(), 32), 2, true);
		c2 = choose_colours(distinct(bottom.data(), 32), 2, true);
		if (c1 && c2)
		{
			w.u8((*c1)[0]).u8((*c1)[1]);
			put_bits(w, top.data(), 32, *c1, 1);
			w.u8((*c2)[0]).u8((*c2)[1]);
			put_bits(w, bottom.data(), 32, *c2, 1);
			return encoding{8, std::move(w.data)};
		}
		// Four quadrants, the first in ascending order.
		bool ok = true;
		// A separate writer, because a quadrant can fail after earlier ones are written, and w has
		// to stay empty for the forms that follow.
		writer q;
		for (int i = 0; i < 4 && ok; ++i)
		{
			const auto px = quadrant(b, qx[i], qy[i]);
			auto c = choose_colours(distinct(px.data(), 16), 2, false);
			ok = c.has_value();
			if (ok)
			{
				q.u8((*c)[0]).u8((*c)[1]);
				put_bits(q, px.data(), 16, *c, 1);
			}
		}
		if (ok)
			return encoding{8, std::move(q.data)};
	}
	if (squares)
	{
		w.raw(sq.data(), 16);
		return encoding{12, std::move(w.data)};
	}
	if (auto c = choose_colours(all, 4, false, false))
	{
		w.raw(c->data(), 4);
		for (int y = 0; y < 8; ++y)
			put_bits(w, b.data() + 8 * y, 8, *c, 2);
		return encoding{9, std::move(w.data)};
	}
	// Code 10: halves, then quadrants.
	{
		const auto tl = quadrant(b, 0, 0), bl = quadrant(b, 0, 4), tr = quadrant(b, 4, 0), br = quadrant(b, 4, 4);
		std::array<uint8_t, 32> left, right;
		std::copy(tl.begin(), tl.end(), left.begin());
		std::copy(bl.begin(), bl.end(), left.begin() + 16);
		std::copy(tr.begin(), tr.end(), right.begin());
		std::copy(br.begin(), br.end(), right.begin() + 16);
		// The first pair of each set of four marks the split as in code 8; the second pair is kept
		// ascending.
		auto c1 = choose_colours(distinct(left.data(), 32), 4, true, false);
		auto c2 = choose_colours(distinct(right.data(), 32), 4, false, false);
		if (c1 && c2)
		{
			w.raw(c1->data(), 4);
			put_bits(w, left.data(), 16, *c1, 2);
			put_bits(w, left.data() + 16, 16, *c1, 2);
			w.raw(c2->data(), 4);
			put_bits(w, right.data(), 16, *c2, 2);
			put_bits(w, right.data() + 16, 16, *c2, 2);
			return encoding{10, std::move(w.data)};
		}
		const auto top = half_rows(b, 0), bottom = half_rows(b, 4);
		c1 = choose_colours(distinct(top.data(), 32), 4, true, false);
		c2 = choose_colours(distinct(bottom.data(), 32), 4, true, false);
		if (c1 && c2)
		{
			w.raw(c1->data(), 4);
			for (int y = 0; y < 4; ++y)
				put_bits(w, top.data() + 8 * y, 8, *c1, 2);
			w.raw(c2->data(), 4);
			for (int y = 0; y < 4; ++y)
				put_bits(w, bottom.data() + 8 * y, 8, *c2, 2);
			return encoding{10, std::move(w.data)};
		}
		bool ok = true;
		writer q;
		for (int i = 0; i < 4 && ok; ++i)
		{
			const auto px = quadrant(b, qx[i], qy[i]);
			auto c = choose_colours(distinct(px.data(), 16), 4, false, false);
			ok = c.has_value();
			if (ok)
			{
				q.raw(c->data(), 4);
				put_bits(q, px.data(), 16, *c, 2);
			}
		}
		if (ok)
			return encoding{10, std::move(q.data)};
	}
	return encoding{11, bytes(b.begin(), b.end())};
}

void segment(writer &chunk, uint8_t opcode, uint8_t version, const bytes &data)
{
	if (data.size() > 0xffff)
		throw std::length_error("vkgen: movie segment longer than 65535 bytes");
	chunk.le16(static_cast<uint16_t>(data.size())).u8(opcode).u8(version).raw(data);
}

void chunk(writer &file, uint16_t type, const writer &body)
{
	// The body includes the segments' own headers, so a chunk can be too long even though each
	// segment in it fits.
	if (body.size() > 0xffff)
		throw std::length_error("vkgen: movie chunk longer than 65535 bytes");
	file.le16(static_cast<uint16_t>(body.size())).le16(type).raw(body.data);
}

// clang-format off
constexpr int32_t delta_first_half[128] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 47, 51, 56, 61,
    66, 72, 79, 86, 94, 102, 112, 122, 133, 145, 158, 173, 189, 206, 225, 245,
    267, 292, 318, 348, 379, 414, 452, 493, 538, 587, 640, 699, 763, 832, 908, 991,
    1081, 1180, 1288, 1405, 1534, 1673, 1826, 1993, 2175, 2373, 2590, 2826, 3084, 3365, 3672, 4008,
    4373, 4772, 5208, 5683, 6202, 6767, 7385, 8059, 8794, 9597, 10472, 11428, 12471, 13609, 14851, 16206,
    17685, 19298, 21060, 22981, 25078, 27367, 29864, 32589, -29973, -26728, -23186, -19322, -15105, -10503, -5481, -1,
};
// clang-format on

// A small pseudo-random sequence, the same on every machine.
struct lcg
{
	uint32_t s;
	uint32_t next()
	{
		// Unsigned arithmetic wraps at 32 bits by rule. The low 8 bits are dropped because they
		// repeat after short periods in a generator like this.
		s = s * 1664525u + 1013904223u;
		return s >> 8;
	}
};

} // namespace

const std::array<int32_t, 256> &mve_audio_deltas()
{
	static const std::array<int32_t, 256> table = []
	{
		std::array<int32_t, 256> t{};
		for (int i = 0; i < 128; ++i)
			t[i] = delta_first_half[i];
		t[128] = 1;
		// Mirrors the lower half with the sign turned, so entry 200 is minus entry 56. Entry 128
		// would need index 128, past the half table, and is set by hand.
		for (int i = 129; i < 256; ++i)
			t[i] = -delta_first_half[256 - i];
		return t;
	}();
	return table;
}

// Samples alternate between the two sides. The first pair is stored whole, each later sample as
// the table step that lands closest to it. Steps start from the decoded value and not from the
// true previous sample, so errors don't pile up. decoded is added to, not cleared, which lets
// mve_build collect the whole movie's sound.
bytes mve_audio_segment(const std::vector<int16_t> &samples, std::vector<int16_t> &decoded)
{
	if (samples.size() < 2 || samples.size() % 2)
		throw std::invalid_argument("vkgen: compressed movie audio takes an even count of at least 2 samples");
	const auto &deltas = mve_audio_deltas();
	// Counts 16-bit output and not stored bytes: 1000 samples give 1996, though 998 step bytes
	// follow. The limit allows 32768 samples.
	const std::size_t n = (samples.size() - 2) * 2; // decoded bytes after the first two samples
	if (n > 0xffff)
		throw std::length_error("vkgen: audio segment too long");
	writer w;
	w.le16(0).le16(1).le16(static_cast<uint16_t>(n)).s16(samples[0]).s16(samples[1]);
	int value[2] = {samples[0], samples[1]};
	decoded.push_back(samples[0]);
	decoded.push_back(samples[1]);
	for (std::size_t i = 2; i < samples.size(); ++i)
	{
		int &v = value[i & 1];
		int best = 0;
		long best_error = -1;
		for (int b = 0; b < 256; ++b)
		{
			const long next = v + deltas[b];
			// Steps that leave the 16-bit range are skipped. Byte 0 adds nothing, so a candidate
			// always remains; on equal errors the lower byte wins.
			if (next < -32768 || next > 32767)
				continue;
			const long error = std::labs(next - samples[i]);
			if (best_error < 0 || error < best_error)
			{
				best_error = error;
				best = b;
			}
		}
		v += deltas[best];
		w.u8(static_cast<uint8_t>(best));
		decoded.push_back(static_cast<int16_t>(v));
	}
	return std::move(w.data);
}

std::vector<mve_frame> mve_sample_frames(unsigned width, unsigned height, unsigned count)
{
	std::vector<mve_frame> frames;
	const unsigned bw = width / 8, bh = height / 8;
	// The still part below the top quarter: blocks of every kind, chosen
	// per block from a table weighted towards the cheap kinds.
	mve_frame still(static_cast<std::size_t>(width) * height, 0);
	static constexpr uint8_t kinds[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 9, 9, 9, 9, 3, 3, 3, 4, 4, 5, 5, 6, 7, 8};
	lcg r{12345};
	const auto colour = [&]
	{ return static_cast<uint8_t>(1 + r.next() % 216); };
	for (unsigned by = 0; by < bh; ++by)
		for (unsigned bx = 0; bx < bw; ++bx)
		{
			uint8_t *const p = still.data() + (by * 8) * width + bx * 8;
			const auto px = [&](int x, int y) -> uint8_t &
			{ return p[y * width + x]; };
			uint8_t kind = kinds[r.next() % 32];
			if (kind == 9 && bx == 0)
				kind = 0;
			// A braced list is evaluated left to right, which fixes the order of the draws. All
			// four are drawn whatever the kind.
			uint8_t c[4] = {colour(), colour(), colour(), colour()};
			for (int y = 0; y < 8; ++y)
				for (int x = 0; x < 8; ++x)
					switch (kind)
					{
					case 0: // one colour
						px(x, y) = c[0];
						break;
					case 1: // checkerboard
						px(x, y) = c[(x + y) & 1];
						break;
					case 2: // plain quadrants
						px(x, y) = c[(x / 4) + 2 * (y / 4)];
						break;
					case 3: // two colours
						px(x, y) = c[r.next() & 1];
						break;
					case 4: // 2 x 2 squares of many colours
						px(x, y) = x % 2 || y % 2 ? px(x & ~1, y & ~1) : colour();
						break;
					case 5: // four colours
						px(x, y) = c[r.next() & 3];
						break;
					case 6: // two colours per quadrant
						px(x, y) = static_cast<uint8_t>(c[r.next() & 1] + 40 * ((x / 4) + 2 * (y / 4)));
						break;
					case 7: // four colours per quadrant
						px(x, y) = static_cast<uint8_t>(c[r.next() & 3] + 8 * ((x / 4) + 2 * (y / 4)));
						break;
					case 8: // raw pixels
						px(x, y) = colour();
						break;
					case 9: // the block to the left again
						px(x, y) = p[static_cast<long>(y) * width + x - 8];
						break;
					}
		}
	const unsigned band_top = height / 4, band_rows = 16;
	for (unsigned f = 0; f < count; ++f)
	{
		mve_frame frame = still;
		// The top quarter: a plain area with two moving squares.
		for (unsigned y = 0; y < band_top; ++y)
			std::fill_n(frame.begin() + y * width, width, uint8_t{230});
		const auto square = [&](int x0, int y0, uint32_t seed)
		{
			// Starting afresh from the seed repeats the same pixels in each frame, so only the
			// square's place changes. Clipped pixels still use up a draw, which keeps the pattern
			// intact.
			lcg sr{seed};
			for (int y = 0; y < 16; ++y)
				for (int x = 0; x < 16; ++x)
				{
					const int X = x0 + x, Y = y0 + y;
					const uint8_t c = static_cast<uint8_t>(1 + sr.next() % 216);
					if (X >= 0 && Y >= 0 && X < static_cast<int>(width) && Y < static_cast<int>(band_top))
						frame[Y * width + X] = c;
				}
		};
		// At least 1, to keep the modulo valid for narrow pictures. At width 320 the second square
		// of frame 25 stands at 315 % 304 = 11.
		const int span = std::max(1, static_cast<int>(width) - 16);
		square(static_cast<int>(8 + 3 * f) % span, static_cast<int>(2 + f % 4), 77);
		square(static_cast<int>(40 + 11 * f) % span, 0, 99);
		// Below it a band that scrolls left by 4 pixels a frame.
		for (unsigned y = band_top; y < band_top + band_rows && y < height; ++y)
			for (unsigned x = 0; x < width; ++x)
			{
				// Pixel x shows what x + 4 showed a frame earlier. For x 6, y 50 and f 1, u is 10
				// and the value 1 + 4 * 30 + 1 = 122.
				const unsigned u = x + 4 * f;
				frame[y * width + x] = static_cast<uint8_t>(1 + (u / 5 + y / 3) % 7 * 30 + (u % 5 == 0));
			}
		frames.push_back(std::move(frame));
	}
	return frames;
}

mve_movie mve_build(const std::vector<mve_frame> &frames, const palette6 &palette, const mve_options &o)
{
	// Such a width gives an even number of blocks per row, so both codes of a map byte come from
	// one row and none is left over.
	if (!o.width || !o.height || o.width % 16 || o.height % 8)
		throw std::invalid_argument("vkgen: a movie's width is a multiple of 16 and its height of 8");
	mve_movie movie;
	writer file;
	file.text("Wendrapol MVE File").u8(0x1a).u8(0).le16(0x001a).le16(0x0100).le16(0x1133);
	{
		// The audio set-up: 16-bit stereo, compressed.
		writer c;
		if (o.audio)
		{
			writer d;
			d.le16(0).le16(7).le16(static_cast<uint16_t>(o.sample_rate)).le32(0x10000);
			segment(c, 3, 1, d.data);
		}
		segment(c, 1, 0, {});
		chunk(file, 0, c);
	}
	{
		// The timer, the frame buffers and the screen.
		writer c, t, v, m;
		t.le32(o.timer_rate).s16(o.timer_subdivision);
		segment(c, 2, 0, t.data);
		v.le16(static_cast<uint16_t>(o.width / 8)).le16(static_cast<uint16_t>(o.height / 8)).le16(1).le16(0);
		segment(c, 5, 2, v.data);
		m.le16(static_cast<uint16_t>(o.width)).le16(static_cast<uint16_t>(o.height)).le16(0);
		segment(c, 10, 0, m.data);
		segment(c, 1, 0, {});
		chunk(file, 1, c);
	}
	frame_state s{static_cast<long>(o.width), static_cast<long>(o.height), {}, {}};
	s.cur.assign(static_cast<std::size_t>(o.width) * o.height, 0);
	s.other = s.cur;
	const double period = static_cast<double>(o.timer_rate) * o.timer_subdivision / 1e6;
	// A running total of sample pairs that keeps its fraction, so rounding doesn't add up: at
	// 1470.5 pairs a frame, the first frame gets 1470 and the second 1471.
	double audio_due = 0;
	std::size_t audio_made = 0;
	for (std::size_t f = 0; f < frames.size(); ++f)
	{
		const mve_frame &src = frames[f];
		if (src.size() != static_cast<std::size_t>(o.width) * o.height)
			throw std::invalid_argument("vkgen: a movie frame of the wrong size");
		writer c;
		if (o.audio)
		{
			// Enough sound to reach the end of this frame: a tone on each
			// side, a fifth apart.
			audio_due += period * o.sample_rate;
			std::size_t frames_now = static_cast<std::size_t>(audio_due) - audio_made;
			frames_now = std::max<std::size_t>(frames_now, 1);
			std::vector<int16_t> samples;
			for (std::size_t i = 0; i < frames_now; ++i)
			{
				// Time counts from the start of the movie, so the tones carry on smoothly from one
				// frame to the next.
				const double t = static_cast<double>(audio_made + i) / o.sample_rate;
				samples.push_back(static_cast<int16_t>(6000 * std::sin(2 * 3.14159265358979 * 440 * t)));
				samples.push_back(static_cast<int16_t>(6000 * std::sin(2 * 3.14159265358979 * 660 * t)));
			}
			audio_made += frames_now;
			segment(c, 8, 0, mve_audio_segment(samples, movie.audio));
			if (f == 0)
				segment(c, 4, 0, {});
		}
		if (f == 0)
		{
			writer p;
			p.le16(0).le16(256);
			for (const rgb6 &e : palette)
				p.u8(e.r).u8(e.g).u8(e.b);
			segment(c, 12, 0, p.data);
		}
		// Has to come before the first encode_block call, since blocks are matched against the
		// buffers as they stand after the swap that the data's flag byte announces.
		if (o.swap)
			std::swap(s.cur, s.other);
		// Blocks in order: the map (two codes a byte) and the data.
		writer map, data;
		data.fill(12, 0).u8(o.swap ? 1 : 0).u8(0);
		uint8_t pending = 0;
		bool have_left = false;
		for (long by = 0; by < s.H / 8; ++by)
			for (long bx = 0; bx < s.W / 8; ++bx)
			{
				const long pos = by * 8 * s.W + bx * 8;
				block b;
				for (int y = 0; y < 8; ++y)
					std::copy_n(src.begin() + pos + y * s.W, 8, b.begin() + 8 * y);
				const auto e = encode_block(s, pos, b);
				++movie.code_counts[e->code];
				data.raw(e->data);
				// Each form is exact, so this is what the decoder now holds here. It can't wait
				// until the frame is done, because code 3 lets later blocks refer to it.
				for (int y = 0; y < 8; ++y)
					std::copy_n(b.begin() + 8 * y, 8, s.cur.begin() + pos + y * s.W);
				if (!have_left)
				{
					pending = static_cast<uint8_t>(e->code);
					have_left = true;
				}
				else
				{
					// The left block goes in the low four bits: codes 1 and 14 give 0xe1.
					map.u8(static_cast<uint8_t>(pending | e->code << 4));
					have_left = false;
				}
			}
		segment(c, 15, 0, map.data);
		segment(c, 17, 0, data.data);
		segment(c, 7, 0, bytes(6, 0));
		segment(c, 1, 0, {});
		chunk(file, 2, c);
	}
	{
		writer c;
		segment(c, 0, 0, {});
		chunk(file, 3, c);
	}
	movie.file = std::move(file.data);
	return movie;
}

// Names and sizes come first, then the data. No offsets are stored, so a member's start follows
// from the sizes before it, and both loops have to keep the same order.
bytes mvl_build(const std::vector<hog_entry> &entries)
{
	writer w;
	w.text("DMVL").le32(static_cast<uint32_t>(entries.size()));
	for (const auto &e : entries)
	{
		if (e.name.size() > 12)
			throw std::length_error("vkgen: MVL member name longer than 12 characters: " + e.name);
		w.fixed_string(e.name, 13).le32(static_cast<uint32_t>(e.data.size()));
	}
	for (const auto &e : entries)
		w.raw(e.data);
	return std::move(w.data);
}

// The frame numbers fit the 30 frames of the intro, 0 to 29, and both lines cover frames 8 to 14.
std::string mve_sample_subtitles()
{
	return "; The sample intro's subtitles: first frame, last frame, text.\n"
	       "0 14 A generated movie\n"
	       "8 29 Every frame made by the generator\n";
}

std::vector<hog_entry> sample_movie_libraries()
{
	const palette6 pal = sample_palette();
	// mve_build refuses frames whose size differs from its options, so this width and height have
	// to change together with those in the 64 by 48 mve_sample_frames call.
	mve_options small;
	small.width = 64;
	small.height = 48;
	small.audio = false;
	return {
	    // The intro, and the short movie that plays as the built-in
	    // mission's first level begins.
	    {"intro-h.mvl", mvl_build({{"intro.mve", mve_build(mve_sample_frames(320, 200, 30), pal).file}, {"pla.mve", mve_build(mve_sample_frames(320, 200, 12), pal).file}})},
	    {"other-h.mvl", mvl_build({{"end.mve", mve_build(mve_sample_frames(320, 200, 10), pal).file}})},
	    {"robots-h.mvl", mvl_build({{"robot1.mve", mve_build(mve_sample_frames(64, 48, 8), pal, small).file}})},
	};
}

} // namespace vkgen
