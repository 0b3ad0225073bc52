/*
 * The movie frame decoders. One block routine serves both pixel sizes: the
 * 8-bit frames take one byte per colour and one data stream; the 16-bit
 * frames take two bytes per colour, read the motion bytes of codes 2 to 4
 * from a second stream and choose between layouts by bit 15 of a colour.
 */
#include "decoders.h"
#include "mveplay.h"

#include "console.h"

#include <cstring>

namespace vks
{

namespace
{

struct byte_stream
{
	const unsigned char *p, *end;
	// The next n bytes, or null (and the stream left as it is) when fewer
	// are left.
	const unsigned char *take(std::size_t n)
	{
		if (static_cast<std::size_t>(end - p) < n)
			return nullptr;
		const unsigned char *const r = p;
		p += n;
		return r;
	}
};

template <typename T>
struct frame_decoder
{
	static constexpr std::size_t CS = sizeof(T); // bytes per colour
	T *cur;
	const T *other;
	long W, H;
	long pos = 0; // the block's top-left pixel in cur
	byte_stream main;
	byte_stream *motion; // the motion bytes of codes 2 to 4

	static T colour(const unsigned char *p)
	{
		if constexpr (CS == 1)
			return p[0];
		else
			return static_cast<T>(p[0] | p[1] << 8);
	}
	// Whether the first colour asks for the other layout: P0 > P1 for 8-bit
	// frames, bit 15 of P0 for 16-bit ones.
	static bool layout_flag(T p0, T p1)
	{
		if constexpr (CS == 1)
			return p0 > p1;
		else
		{
			(void)p1;
			return (p0 & 0x8000) != 0;
		}
	}
	bool block_inside(long at) const
	{
		return at >= 0 && at + 7 * W + 8 <= W * H;
	}
	void put(int x, int y, T c)
	{
		cur[pos + y * W + x] = c;
	}
	void square(int x, int y, int n, T c)
	{
		for (int j = 0; j < n; ++j)
			for (int i = 0; i < n; ++i)
				put(x + i, y + j, c);
	}
	bool copy_from(const T *src, long at)
	{
		if (!block_inside(at))
		{
			con_printf(CON_URGENT, "Movie: block copied from outside the frame (offset %ld)", at);
			return false;
		}
		for (int y = 0; y < 8; ++y)
			std::memmove(cur + pos + y * W, src + at + y * W, 8 * CS);
		return true;
	}
	static bool ran_out()
	{
		con_printf(CON_URGENT, "Movie: video data ends inside a block");
		return false;
	}
	const unsigned char *take(std::size_t n)
	{
		const unsigned char *const p = main.take(n);
		if (!p)
			ran_out();
		return p;
	}
	// Colours from p into c.
	static void colours(const unsigned char *p, T *c, int n)
	{
		for (int i = 0; i < n; ++i)
			c[i] = colour(p + i * CS);
	}
	// A 4 x 4 quadrant at (x, y) in two colours, pixel k from bit k.
	void quadrant2(int x, int y, const T *c, unsigned bits)
	{
		for (int k = 0; k < 16; ++k)
			put(x + (k & 3), y + (k >> 2), c[bits >> k & 1]);
	}
	// A 4 x 4 quadrant in four colours, pixel k from bits 2k and 2k + 1.
	void quadrant4(int x, int y, const T *c, uint32_t bits)
	{
		for (int k = 0; k < 16; ++k)
			put(x + (k & 3), y + (k >> 2), c[bits >> (2 * k) & 3]);
	}
	static uint32_t le(const unsigned char *p, int n)
	{
		uint32_t v = 0;
		for (int i = n - 1; i >= 0; --i)
			v = v << 8 | p[i];
		return v;
	}
	// The quadrants' top-left corners in data order: top-left, bottom-left,
	// top-right, bottom-right.
	static constexpr int qx[4] = {0, 0, 4, 4}, qy[4] = {0, 4, 0, 4};

	bool code7()
	{
		const unsigned char *p = take(2 * CS);
		if (!p)
			return false;
		T c[2];
		colours(p, c, 2);
		if (layout_flag(c[0], c[1]))
		{
			const unsigned char *const b = take(2);
			if (!b)
				return false;
			const unsigned bits = b[0] | b[1] << 8;
			for (int k = 0; k < 16; ++k)
				square(2 * (k & 3), 2 * (k >> 2), 2, c[bits >> k & 1]);
			return true;
		}
		const unsigned char *const b = take(8);
		if (!b)
			return false;
		for (int y = 0; y < 8; ++y)
			for (int x = 0; x < 8; ++x)
				put(x, y, c[b[y] >> x & 1]);
		return true;
	}
	bool code8()
	{
		const unsigned char *p = take(2 * CS + 2);
		if (!p)
			return false;
		T c[2];
		colours(p, c, 2);
		if (!layout_flag(c[0], c[1]))
		{
			quadrant2(qx[0], qy[0], c, le(p + 2 * CS, 2));
			for (int q = 1; q < 4; ++q)
			{
				p = take(2 * CS + 2);
				if (!p)
					return false;
				colours(p, c, 2);
				quadrant2(qx[q], qy[q], c, le(p + 2 * CS, 2));
			}
			return true;
		}
		// Two halves: the first colour pair and 4 pattern bytes each.
		const unsigned char *const rest = take(2 + 2 * CS + 4);
		if (!rest)
			return false;
		T c2[2];
		colours(rest + 2, c2, 2);
		const unsigned char *const pat1 = p + 2 * CS, *const pat2 = rest + 2 + 2 * CS;
		if (!layout_flag(c2[0], c2[1]))
		{
			// Left and right halves, each two quadrants.
			quadrant2(0, 0, c, le(pat1, 2));
			quadrant2(0, 4, c, le(pat1 + 2, 2));
			quadrant2(4, 0, c2, le(pat2, 2));
			quadrant2(4, 4, c2, le(pat2 + 2, 2));
			return true;
		}
		// Top and bottom halves, one bit per pixel.
		for (int y = 0; y < 4; ++y)
			for (int x = 0; x < 8; ++x)
			{
				put(x, y, c[pat1[y] >> x & 1]);
				put(x, y + 4, c2[pat2[y] >> x & 1]);
			}
		return true;
	}
	bool code9()
	{
		const unsigned char *const p = take(4 * CS);
		if (!p)
			return false;
		T c[4];
		colours(p, c, 4);
		const bool f1 = layout_flag(c[0], c[1]), f2 = layout_flag(c[2], c[3]);
		if (!f1 && !f2)
		{
			const unsigned char *const b = take(16);
			if (!b)
				return false;
			for (int y = 0; y < 8; ++y)
			{
				const unsigned bits = b[2 * y] | b[2 * y + 1] << 8;
				for (int x = 0; x < 8; ++x)
					put(x, y, c[bits >> (2 * x) & 3]);
			}
		}
		else if (!f1)
		{
			const unsigned char *const b = take(4);
			if (!b)
				return false;
			for (int r = 0; r < 4; ++r)
				for (int s = 0; s < 4; ++s)
					square(2 * s, 2 * r, 2, c[b[r] >> (2 * s) & 3]);
		}
		else if (f2)
		{
			const unsigned char *const b = take(8);
			if (!b)
				return false;
			for (int r = 0; r < 4; ++r)
			{
				const unsigned bits = b[2 * r] | b[2 * r + 1] << 8;
				for (int x = 0; x < 8; ++x)
				{
					put(x, 2 * r, c[bits >> (2 * x) & 3]);
					put(x, 2 * r + 1, c[bits >> (2 * x) & 3]);
				}
			}
		}
		else
		{
			const unsigned char *const b = take(8);
			if (!b)
				return false;
			for (int y = 0; y < 8; ++y)
				for (int s = 0; s < 4; ++s)
				{
					const T v = c[b[y] >> (2 * s) & 3];
					put(2 * s, y, v);
					put(2 * s + 1, y, v);
				}
		}
		return true;
	}
	bool code10()
	{
		const unsigned char *p = take(4 * CS + 4);
		if (!p)
			return false;
		T c[4];
		colours(p, c, 4);
		if (!layout_flag(c[0], c[1]))
		{
			quadrant4(qx[0], qy[0], c, le(p + 4 * CS, 4));
			for (int q = 1; q < 4; ++q)
			{
				p = take(4 * CS + 4);
				if (!p)
					return false;
				colours(p, c, 4);
				quadrant4(qx[q], qy[q], c, le(p + 4 * CS, 4));
			}
			return true;
		}
		const unsigned char *const rest = take(4 + 4 * CS + 8);
		if (!rest)
			return false;
		T c2[4];
		colours(rest + 4, c2, 4);
		const unsigned char *const pat1 = p + 4 * CS, *const pat2 = rest + 4 + 4 * CS;
		if (!layout_flag(c2[0], c2[1]))
		{
			quadrant4(0, 0, c, le(pat1, 4));
			quadrant4(0, 4, c, le(pat1 + 4, 4));
			quadrant4(4, 0, c2, le(pat2, 4));
			quadrant4(4, 4, c2, le(pat2 + 4, 4));
			return true;
		}
		for (int y = 0; y < 4; ++y)
		{
			const unsigned top = pat1[2 * y] | pat1[2 * y + 1] << 8, bottom = pat2[2 * y] | pat2[2 * y + 1] << 8;
			for (int x = 0; x < 8; ++x)
			{
				put(x, y, c[top >> (2 * x) & 3]);
				put(x, y + 4, c2[bottom >> (2 * x) & 3]);
			}
		}
		return true;
	}

	// Decode the block at pos with one code; false stops the frame.
	bool block(unsigned code)
	{
		if (code != 1 && !block_inside(pos))
		{
			con_printf(CON_URGENT, "Movie: block written outside the frame (offset %ld)", pos);
			return false;
		}
		switch (code)
		{
		case 0:
			return copy_from(other, pos);
		case 1:
			return true;
		case 2:
		case 3:
		{
			const unsigned char *const b = motion->take(1);
			if (!b)
				return ran_out();
			int dx, dy;
			relFar(*b, code == 2 ? 1 : -1, &dx, &dy);
			return copy_from(cur, pos + dy * W + dx);
		}
		case 4:
		{
			const unsigned char *const b = motion->take(1);
			if (!b)
				return ran_out();
			return copy_from(other, pos + ((*b >> 4) - 8) * W + (*b & 0x0f) - 8);
		}
		case 5:
		{
			const unsigned char *const b = take(2);
			if (!b)
				return false;
			int dx, dy;
			if constexpr (CS == 1)
			{
				dx = static_cast<signed char>(b[0]);
				dy = static_cast<signed char>(b[1]);
			}
			else
			{
				dx = b[0];
				dy = b[1];
			}
			return copy_from(other, pos + dy * W + dx);
		}
		case 7:
			return code7();
		case 8:
			return code8();
		case 9:
			return code9();
		case 10:
			return code10();
		case 11:
		{
			const unsigned char *const p = take(64 * CS);
			if (!p)
				return false;
			for (int k = 0; k < 64; ++k)
				put(k & 7, k >> 3, colour(p + k * CS));
			return true;
		}
		case 12:
		{
			const unsigned char *const p = take(16 * CS);
			if (!p)
				return false;
			for (int k = 0; k < 16; ++k)
				square(2 * (k & 3), 2 * (k >> 2), 2, colour(p + k * CS));
			return true;
		}
		case 13:
		{
			const unsigned char *const p = take(4 * CS);
			if (!p)
				return false;
			square(0, 0, 4, colour(p));
			square(4, 0, 4, colour(p + CS));
			square(0, 4, 4, colour(p + 2 * CS));
			square(4, 4, 4, colour(p + 3 * CS));
			return true;
		}
		case 14:
		{
			const unsigned char *const p = take(CS);
			if (!p)
				return false;
			square(0, 0, 8, colour(p));
			return true;
		}
		case 15:
		{
			const unsigned char *const p = take(2 * CS);
			if (!p)
				return false;
			const T c[2] = {colour(p), colour(p + CS)};
			for (int y = 0; y < 8; ++y)
				for (int x = 0; x < 8; ++x)
					put(x, y, c[(x + y) & 1]);
			return true;
		}
		}
		return true;
	}

	// Run the frame over the code map; false when it stopped early.
	bool run(const unsigned char *map, int mapRemain)
	{
		if (!map)
		{
			con_printf(CON_URGENT, "Movie: video data without a code map");
			return false;
		}
		const long pairs = W / 16, rows = H / 8;
		const unsigned char *const map_end = map + (mapRemain > 0 ? mapRemain : 0);
		for (long row = 0; row < rows; ++row)
		{
			for (long pair = 0; pair < pairs; ++pair)
			{
				if (map == map_end)
				{
					con_printf(CON_URGENT, "Movie: code map ends before the frame");
					return false;
				}
				const unsigned char codes = *map++;
				for (int half = 0; half < 2; ++half)
				{
					const unsigned code = half ? codes >> 4 : codes & 0x0f;
					if (code == 6)
					{
						if constexpr (CS == 2)
							con_printf(CON_CRITICAL, "STUB: encoding 6 not tested");
						// Skip two pairs of blocks, wrapping to the next
						// block row at the end of a row.
						for (int step = 0; step < 2; ++step)
						{
							pos += 16;
							if (++pair == pairs)
							{
								pair = 0;
								pos = (row + 1) * 8 * W;
								if (++row == rows)
									return true;
							}
						}
					}
					else if (!block(code))
						return false;
					pos += 8;
					if (pos < 0 || pos >= W * H)
					{
						con_printf(CON_CRITICAL, "danger!  pointing out of bounds %s after dispatch decoder: %ld, %ld (%d) [%x]", pos < 0 ? "below" : "above", pair, row, half + 1, code);
						return false;
					}
				}
			}
			// The next block row (a frame an odd number of blocks wide
			// leaves its last column as it is).
			pos = (row + 1) * 8 * W;
		}
		return true;
	}
};

} // namespace

void relFar(int i, int sign, int *x, int *y)
{
	if (i < 56)
	{
		*x = sign * (8 + (i % 7));
		*y = sign * (i / 7);
	}
	else
	{
		*x = sign * (-14 + (i - 56) % 29);
		*y = sign * (8 + (i - 56) / 29);
	}
}

bool decodeFrame8(unsigned char *frame, const unsigned char *map, int mapRemain, const unsigned char *data, int dataRemain)
{
	frame_decoder<uint8_t> d{frame, g_vBackBuf2, g_width, g_height, 0, {data, data + (dataRemain > 0 ? dataRemain : 0)}, nullptr};
	d.motion = &d.main;
	return d.run(map, mapRemain);
}

bool decodeFrame16(unsigned char *frame, const unsigned char *map, int mapRemain, const unsigned char *data, int dataRemain)
{
	if (dataRemain < 2)
	{
		con_printf(CON_URGENT, "Movie: 16-bit video data too short (%d bytes)", dataRemain);
		return false;
	}
	const unsigned second = data[0] | data[1] << 8;
	if (second < 2 || second > static_cast<unsigned>(dataRemain))
	{
		con_printf(CON_URGENT, "Movie: 16-bit video data's second stream at %u lies outside its %d bytes", second, dataRemain);
		return false;
	}
	byte_stream motion{data + second, data + dataRemain};
	frame_decoder<uint16_t> d{reinterpret_cast<uint16_t *>(frame), reinterpret_cast<const uint16_t *>(g_vBackBuf2), g_width, g_height, 0, {data + 2, data + second}, &motion};
	const bool ok = d.run(map, mapRemain);
	const long used = d.main.p - (data + 2), expected = static_cast<long>(second) - 2;
	if (ok && used != expected)
		con_printf(CON_CRITICAL, "DEBUG: junk left over: %ld,%ld,%ld", used, expected, expected - used);
	return ok;
}

} // namespace vks
