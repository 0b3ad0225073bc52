#include "gen-pig.h"
#include "gen-hud.h"

#include "gen-palette.h"

#include <stdexcept>

namespace vkgen {

namespace {

// One row: runs of 2 or more equal pixels (and any pixel of 0xE0 or above)
// become run codes of up to 31.
bytes rle_row(const uint8_t *p, unsigned w)
{
	bytes out;
	for (unsigned x = 0; x < w;)
	{
		unsigned n = 1;
		while (x + n < w && p[x + n] == p[x] && n < 31)
			++n;
		if (n > 1 || p[x] >= 0xe0)
		{
			out.push_back(static_cast<uint8_t>(0xe0 | n));
			out.push_back(p[x]);
		}
		else
			out.push_back(p[x]);
		x += n;
	}
	out.push_back(0xe0);
	return out;
}

std::string entry_name(const pig_bitmap &b)
{
	return b.frame < 0 ? b.name : b.name + "#" + std::to_string(b.frame);
}

} // namespace

bytes rle_encode(const std::vector<uint8_t> &pixels, unsigned w, unsigned h, bool big)
{
	if (pixels.size() != static_cast<std::size_t>(w) * h)
		throw std::invalid_argument("vkgen: pixels do not match the size");
	std::vector<bytes> rows;
	for (unsigned y = 0; y < h; ++y)
		rows.push_back(rle_row(&pixels[static_cast<std::size_t>(y) * w], w));
	writer out;
	out.le32(0);
	for (const auto &r : rows)
	{
		if (big)
			out.le16(static_cast<uint16_t>(r.size()));
		else
		{
			if (r.size() > 255)
				throw std::length_error("vkgen: an RLE row needs 16-bit line sizes");
			out.u8(static_cast<uint8_t>(r.size()));
		}
	}
	for (const auto &r : rows)
		out.raw(r);
	out.patch_le32(0, static_cast<uint32_t>(out.size()));
	return out.data;
}

bytes pig_bitmap_data(const pig_bitmap &b)
{
	if (b.rle)
		return rle_encode(b.pixels, b.w, b.h, b.rle_big);
	if (b.pixels.size() != static_cast<std::size_t>(b.w) * b.h)
		throw std::invalid_argument("vkgen: pixels do not match the size");
	return b.pixels;
}

bytes pig_bitmap_header(const pig_bitmap &b, uint32_t offset, bool vn1)
{
	writer w;
	w.fixed_string(b.name, 8);
	uint8_t dflags = b.frame < 0 ? 0 : static_cast<uint8_t>(0x40 | (b.frame & 0x3f));
	if (vn1 && b.w >= 256)
		dflags |= 0x80;
	w.u8(dflags).u8(static_cast<uint8_t>(b.w & 0xff)).u8(static_cast<uint8_t>(b.h & 0xff));
	if (!vn1)
		w.u8(static_cast<uint8_t>(((b.w >> 8) & 0x0f) | ((b.h >> 8) & 0x0f) << 4));
	const uint8_t flags = static_cast<uint8_t>(b.flags | (b.rle ? pig_rle : 0) | (b.rle && b.rle_big ? pig_rle_big : 0));
	w.u8(flags).u8(b.avg_color).le32(offset);
	return w.data;
}

bytes pig_file(const std::vector<pig_bitmap> &bitmaps, const pig_options &o)
{
	writer w, data;
	w.fixed_string(o.signature, 4).s32(o.version).le32(static_cast<uint32_t>(bitmaps.size()));
	for (const auto &b : bitmaps)
	{
		w.raw(pig_bitmap_header(b, static_cast<uint32_t>(data.size())));
		data.raw(pig_bitmap_data(b));
	}
	w.raw(data.data);
	return w.data;
}

bytes pig_file_vn1(const std::vector<pig_bitmap> &bitmaps, std::size_t pad_to)
{
	writer w, data;
	w.le32(4).le32(static_cast<uint32_t>(bitmaps.size())).le32(0);
	for (const auto &b : bitmaps)
	{
		w.raw(pig_bitmap_header(b, static_cast<uint32_t>(data.size()), true));
		data.raw(pig_bitmap_data(b));
	}
	w.raw(data.data);
	if (w.size() < pad_to)
		w.fill(pad_to - w.size(), 0);
	return w.data;
}

bytes pog_file(const std::vector<std::pair<uint16_t, pig_bitmap>> &replacements, int32_t version)
{
	writer w, data;
	w.text("VPOG").s32(version).le32(static_cast<uint32_t>(replacements.size()));
	for (const auto &r : replacements)
		w.le16(r.first);
	for (const auto &r : replacements)
	{
		w.raw(pig_bitmap_header(r.second, static_cast<uint32_t>(data.size())));
		data.raw(pig_bitmap_data(r.second));
	}
	w.raw(data.data);
	return w.data;
}

pig_bitmap pig_solid(const std::string &name, unsigned w, unsigned h, uint8_t fill, uint8_t border)
{
	pig_bitmap b;
	b.name = name;
	b.w = w;
	b.h = h;
	b.pixels.assign(static_cast<std::size_t>(w) * h, fill);
	for (unsigned y = 0; y < h; ++y)
		for (unsigned x = 0; x < w; ++x)
			if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
				b.pixels[static_cast<std::size_t>(y) * w + x] = border;
	b.avg_color = fill;
	return b;
}

std::vector<pig_bitmap> sample_pig_bitmaps()
{
	const palette6 pal = sample_palette();
	const uint8_t grey = palette_nearest(pal, 32, 32, 32);
	const uint8_t brown = palette_nearest(pal, 38, 25, 12);
	const uint8_t red = palette_nearest(pal, 63, 0, 0);
	const uint8_t green = palette_nearest(pal, 0, 50, 0);
	const uint8_t blue = palette_nearest(pal, 0, 0, 63);
	const uint8_t yellow = palette_nearest(pal, 63, 63, 0);
	std::vector<pig_bitmap> v;
	// Wall textures, one of them RLE-encoded.
	v.push_back(pig_solid("rock01", 64, 64, brown, grey));
	v.push_back(pig_solid("metal01", 64, 64, grey, blue));
	auto floor = pig_solid("floor01", 64, 64, green, grey);
	floor.rle = true;
	v.push_back(floor);
	// An overlay: see-through (255) in the middle, a super-transparent
	// (254) window.
	auto sign = pig_solid("sign01", 64, 64, 255, yellow);
	sign.flags = pig_transparent | pig_super_transparent;
	for (unsigned y = 24; y < 40; ++y)
		for (unsigned x = 24; x < 40; ++x)
			sign.pixels[y * 64 + x] = 254;
	v.push_back(sign);
	// A door animation of three frames and a wall effect of two.
	for (int f = 0; f < 3; ++f)
	{
		auto d = pig_solid("door01", 64, 64, static_cast<uint8_t>(blue + f), yellow);
		d.frame = f;
		d.rle = f == 1;
		v.push_back(d);
	}
	for (int f = 0; f < 2; ++f)
	{
		auto m = pig_solid("monitor", 64, 64, f ? red : green, grey);
		m.frame = f;
		v.push_back(m);
	}
	// Clip frames: an explosion and a weapon blob.
	for (int f = 0; f < 4; ++f)
	{
		auto e = pig_solid("expl01", 32, 32, static_cast<uint8_t>(yellow - f), 255);
		e.frame = f;
		e.flags = pig_transparent;
		e.rle = true;
		v.push_back(e);
	}
	auto blob = pig_solid("laser", 16, 16, red, 255);
	blob.frame = 0;
	blob.flags = pig_transparent;
	v.push_back(blob);
	auto pow = pig_solid("pwr01", 32, 32, blue, 255);
	pow.frame = 0;
	pow.flags = pig_transparent;
	v.push_back(pow);
	// Object textures of the robots, the ship and the reactor.
	v.push_back(pig_solid("rbot001", 64, 64, red, grey));
	v.push_back(pig_solid("ship01", 64, 64, grey, blue));
	v.push_back(pig_solid("reactor", 64, 64, green, red));
	// Gauges and a cockpit whose window is see-through.
	v.push_back(pig_solid("gauge01", 32, 16, green, grey));
	v.push_back(pig_solid("gauge01b", 64, 32, green, grey));
	auto cockpit = pig_solid("cockpit", 320, 200, 255, grey);
	cockpit.flags = pig_transparent;
	cockpit.rle = true;
	for (unsigned y = 150; y < 200; ++y)
		for (unsigned x = 0; x < 320; ++x)
			cockpit.pixels[y * 320 + x] = grey;
	v.push_back(cockpit);
	for (auto &b : sample_hud_bitmaps())
		v.push_back(std::move(b));
	return v;
}

bytes sample_pig_file()
{
	return pig_file(sample_pig_bitmaps());
}

uint16_t sample_bitmap_index(const std::string &name)
{
	// The names are looked up often: the bitmaps are made once.
	static const std::vector<std::string> names = []
	{
		std::vector<std::string> n;
		for (const auto &b : sample_pig_bitmaps())
			n.push_back(entry_name(b));
		return n;
	}();
	for (std::size_t i = 0; i < names.size(); ++i)
		if (names[i] == name)
			return static_cast<uint16_t>(i + 1);
	throw std::invalid_argument("vkgen: no sample bitmap " + name);
}

} // namespace vkgen
