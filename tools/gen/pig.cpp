#include "gen-pig.h"
#include "gen-hud.h"

#include "gen-palette.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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

namespace
{

// A repeatable noise in [0, 255] of a cell and a seed.
unsigned hash_noise(int x, int y, unsigned seed)
{
	uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
	h = (h ^ (h >> 13)) * 1274126177u;
	return (h ^ (h >> 16)) & 0xff;
}

// Smooth noise over cells of `cell` pixels, wrapping at `period` pixels so
// that the texture tiles.
unsigned smooth_noise(int x, int y, int cell, int period, unsigned seed)
{
	const int n = period / cell;
	const int cx = x / cell, cy = y / cell;
	const int fx = x % cell, fy = y % cell;
	auto at = [&](int i, int j)
	{ return static_cast<int>(hash_noise((i % n + n) % n, (j % n + n) % n, seed)); };
	const int top = at(cx, cy) * (cell - fx) + at(cx + 1, cy) * fx;
	const int bottom = at(cx, cy + 1) * (cell - fx) + at(cx + 1, cy + 1) * fx;
	return static_cast<unsigned>((top * (cell - fy) + bottom * fy) / (cell * cell));
}

// A bitmap drawn pixel by pixel: f(x, y) answers the colour (0-63 a
// channel), or a negative red for a see-through pixel.
template <typename F>
pig_bitmap pig_drawn(const std::string &name, unsigned w, unsigned h, F &&f)
{
	const palette6 pal = sample_palette();
	pig_bitmap b;
	b.name = name;
	b.w = w;
	b.h = h;
	b.pixels.resize(static_cast<std::size_t>(w) * h);
	long sum[3] = {0, 0, 0}, seen = 0;
	for (unsigned y = 0; y < h; ++y)
		for (unsigned x = 0; x < w; ++x)
		{
			const std::array<int, 3> c = f(static_cast<int>(x), static_cast<int>(y));
			uint8_t &px = b.pixels[static_cast<std::size_t>(y) * w + x];
			if (c[0] < 0)
			{
				px = 255;
				b.flags |= pig_transparent;
				continue;
			}
			px = palette_nearest(pal, std::clamp(c[0], 0, 63), std::clamp(c[1], 0, 63), std::clamp(c[2], 0, 63));
			for (unsigned k = 0; k < 3; ++k)
				sum[k] += c[k];
			++seen;
		}
	if (seen)
		b.avg_color = palette_nearest(pal, static_cast<int>(sum[0] / seen), static_cast<int>(sum[1] / seen), static_cast<int>(sum[2] / seen));
	return b;
}

using rgb = std::array<int, 3>;

rgb scaled(rgb c, int percent)
{
	for (auto &v : c)
		v = v * percent / 100;
	return c;
}

// Rock: brown, mottled at two scales, with dark cracks where the coarse
// noise crosses its middle.
rgb rock_pixel(int x, int y)
{
	const int coarse = static_cast<int>(smooth_noise(x, y, 16, 64, 1));
	const int fine = static_cast<int>(smooth_noise(x, y, 4, 64, 2));
	const int grain = static_cast<int>(hash_noise(x, y, 3) % 7);
	int shade = 60 + (coarse - 128) / 4 + (fine - 128) / 6 + grain;
	if (std::abs(coarse - 128) < 6)
		shade = 35;
	return scaled({50, 34, 18}, shade);
}

// A metal panel of 32 pixels: a bevel lit from the top left, dark seams,
// rivets in the corners.
rgb panel_pixel(int x, int y, rgb base)
{
	const int px = x % 32, py = y % 32;
	if (px == 0 || py == 0)
		return scaled(base, 35);
	if (px == 1 || py == 1)
		return scaled(base, 135);
	if (px == 31 || py == 31)
		return scaled(base, 60);
	const bool rivet = (px == 4 || px == 27) && (py == 4 || py == 27);
	if (rivet)
		return scaled(base, 150);
	return scaled(base, 92 + static_cast<int>(hash_noise(x, y, 5) % 9));
}

// The ceiling's metal: panels round a light in the middle of the tile.
rgb metal_pixel(int x, int y)
{
	if (x >= 20 && x < 44 && y >= 26 && y < 38)
	{
		if (x == 20 || x == 43 || y == 26 || y == 37)
			return {20, 20, 22};
		return (x / 4) % 2 ? rgb{63, 63, 50} : rgb{63, 60, 38};
	}
	return panel_pixel(x, y, {34, 36, 40});
}

// The floor: a grate of bars over a dark pit.
rgb floor_pixel(int x, int y)
{
	const int gx = x % 8, gy = y % 8;
	if (gx < 2 || gy < 2)
	{
		const int light = gx == 0 || gy == 0 ? 120 : 90;
		return scaled({26, 36, 26}, light);
	}
	return scaled({10, 14, 10}, 80 + static_cast<int>(hash_noise(x, y, 7) % 30));
}

// A door of two leaves that part from the middle: `open` pixels of each
// leaf gone (see-through), hazard stripes at top and bottom, a frame.
rgb door_pixel(int x, int y, int open)
{
	if (x < 3 || x > 60 || y < 3 || y > 60)
		return {30, 30, 34};
	const int from_middle = x < 32 ? 31 - x : x - 32;
	if (from_middle < open)
		return {-1, 0, 0};
	if (y < 10 || y > 53)
		return ((x + y) / 6) % 2 ? rgb{63, 50, 0} : rgb{8, 8, 8};
	// The leaves' edges at the seam, and a window on each leaf.
	if (from_middle == open)
		return {12, 12, 16};
	const int leaf_x = x < 32 ? x + open : x - open;
	if (leaf_x > 10 && leaf_x < 22 && y > 18 && y < 28)
		return {20, 40, 63};
	if (leaf_x > 41 && leaf_x < 53 && y > 18 && y < 28)
		return {20, 40, 63};
	return panel_pixel(leaf_x, y, {24, 28, 46});
}

// A force field: blue-white bands that shimmer across the tile.
rgb forcefield_pixel(int x, int y)
{
	const int band = (x + 2 * y) % 16;
	const int n = static_cast<int>(hash_noise(x, y, 11) % 12);
	if (band < 3)
		return {40 + n, 55, 63};
	return {8 + n, 20 + n, 50};
}

// A framed plate with a sign: the exit's arrow, the reactor's core, the
// robot maker's cross of bars, the energy centre's stripes.
rgb sign_plate(int x, int y, rgb base, rgb mark, bool marked)
{
	if (x < 4 || x > 59 || y < 4 || y > 59)
		return panel_pixel(x, y, {34, 36, 40});
	if (x < 6 || x > 57 || y < 6 || y > 57)
		return scaled(base, 50);
	return marked ? mark : scaled(base, 85 + static_cast<int>(hash_noise(x, y, 13) % 15));
}

} // namespace

std::vector<pig_bitmap> sample_pig_bitmaps()
{
	const palette6 pal = sample_palette();
	const uint8_t grey = palette_nearest(pal, 32, 32, 32);
	const uint8_t red = palette_nearest(pal, 63, 0, 0);
	const uint8_t green = palette_nearest(pal, 0, 50, 0);
	const uint8_t blue = palette_nearest(pal, 0, 0, 63);
	const uint8_t yellow = palette_nearest(pal, 63, 63, 0);
	std::vector<pig_bitmap> v;
	// Wall textures, one of them RLE-encoded.
	v.push_back(pig_drawn("rock01", 64, 64, rock_pixel));
	v.push_back(pig_drawn("metal01", 64, 64, metal_pixel));
	auto floor = pig_drawn("floor01", 64, 64, floor_pixel);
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
		// Closed, a third open, two thirds open.
		auto d = pig_drawn("door01", 64, 64, [f](int x, int y)
		                   { return door_pixel(x, y, f * 10); });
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
	// Clip frames: an explosion that swells and cools, and a weapon's bolt:
	// a white-hot core in a red glow, see-through round it.
	for (int f = 0; f < 4; ++f)
	{
		auto e = pig_drawn("expl01", 32, 32, [f](int x, int y)
		                   {
			const int dx = x - 16, dy = y - 16;
			const int r2 = dx * dx + dy * dy;
			const int radius = 8 + f * 2;
			const int ragged = static_cast<int>(hash_noise(x, y, 17 + static_cast<unsigned>(f)) % 5);
			if (r2 > (radius + ragged) * (radius + ragged))
				return rgb{-1, 0, 0};
			const int heat = 63 - r2 * 40 / (radius * radius + 1) - f * 8;
			return rgb{63, std::max(heat, 10), std::max(heat - 30, 0)}; });
		e.frame = f;
		e.flags = pig_transparent;
		e.rle = true;
		v.push_back(e);
	}
	auto blob = pig_drawn("laser", 16, 16, [](int x, int y)
	                      {
		const int dx = 2 * x - 15, dy = 2 * y - 15;
		const int r2 = dx * dx + dy * dy;
		if (r2 > 100)
			return rgb{-1, 0, 0};
		if (r2 < 20)
			return rgb{63, 63, 50};
		return rgb{63, 20 + (100 - r2) / 3, 0}; });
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
	// Later textures: the force field, and the sides of the exit, the
	// reactor room, the robot maker and the energy centre.
	v.push_back(pig_drawn("ffield01", 64, 64, forcefield_pixel));
	v.push_back(pig_drawn("exit01", 64, 64, [](int x, int y)
	                      {
		// An arrow pointing up the tile.
		const bool head = y >= 14 && y < 34 && std::abs(x - 32) <= (y - 14);
		const bool shaft = y >= 34 && y < 52 && std::abs(x - 32) <= 6;
		return sign_plate(x, y, {10, 40, 10}, {50, 63, 50}, head || shaft); }));
	v.push_back(pig_drawn("ctrl01", 64, 64, [](int x, int y)
	                      {
		// Rings round a glowing core.
		const int r2 = (x - 32) * (x - 32) + (y - 32) * (y - 32);
		const bool core = r2 < 64;
		const bool ring = r2 > 196 && r2 < 324;
		return sign_plate(x, y, {40, 10, 10}, core ? rgb{63, 50, 20} : rgb{63, 20, 10}, core || ring); }));
	v.push_back(pig_drawn("mkr01", 64, 64, [](int x, int y)
	                      {
		// A grid of bars.
		const bool bar = (x % 12) < 3 || (y % 12) < 3;
		return sign_plate(x, y, {38, 12, 45}, {63, 38, 63}, bar); }));
	v.push_back(pig_drawn("fuel01", 64, 64, [](int x, int y)
	                      {
		// Slanted stripes.
		return sign_plate(x, y, {45, 40, 12}, {63, 63, 25}, (x + y) % 16 < 5); }));
	// Powerups' own pictures, each a single frame, and the hostage.
	const auto picture = [&v](const char *name, auto &&f)
	{
		auto b = pig_drawn(name, 32, 32, f);
		b.frame = 0;
		b.flags |= pig_transparent;
		v.push_back(std::move(b));
	};
	// Energy: a yellow bolt of lightning.
	picture("pwrnrg", [](int x, int y)
	        {
		const int c = 20 - (y < 16 ? y / 2 : (y - 16) / 2) + (y < 16 ? 0 : 6);
		return x >= c - 3 && x <= c + 3 && y > 2 && y < 30 ? rgb{63, 55 - y, 0} : rgb{-1, 0, 0}; });
	// Shield: a blue ring round a white centre.
	picture("pwrshd", [](int x, int y)
	        {
		const int r2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
		if (r2 < 25)
			return rgb{55, 60, 63};
		return r2 > 100 && r2 < 196 ? rgb{10, 30, 63} : rgb{-1, 0, 0}; });
	// The keys: a ring with a toothed bar, in the key's colour.
	const auto key = [](rgb c)
	{
		return [c](int x, int y)
		{
			const int r2 = (x - 10) * (x - 10) + (y - 16) * (y - 16);
			const bool ring = r2 > 16 && r2 < 49;
			const bool bar = x >= 16 && x < 30 && y >= 14 && y < 18;
			const bool teeth = (x == 22 || x == 23 || x == 27 || x == 28) && y >= 18 && y < 23;
			return ring || bar || teeth ? c : rgb{-1, 0, 0};
		};
	};
	picture("pwrkyb", key({15, 25, 63}));
	picture("pwrkyr", key({63, 10, 10}));
	picture("pwrkyg", key({63, 50, 0}));
	// A missile: a grey body, a red nose and fins.
	picture("pwrmsl", [](int x, int y)
	        {
		const bool body = x >= 6 && x < 24 && std::abs(y - 16) <= 2;
		const bool nose = x >= 24 && x < 29 && std::abs(y - 16) <= (28 - x) / 2;
		const bool fins = x >= 6 && x < 11 && std::abs(y - 16) <= 11 - x + 6 && std::abs(y - 16) > 2;
		return nose ? rgb{63, 10, 0} : body ? rgb{45, 45, 48} : fins ? rgb{50, 20, 0} : rgb{-1, 0, 0}; });
	// The hostage: a figure waving, in an orange suit.
	picture("hostage", [](int x, int y)
	        {
		const bool head = (x - 16) * (x - 16) + (y - 6) * (y - 6) < 16;
		const bool body = x >= 13 && x < 19 && y >= 10 && y < 21;
		const bool legs = y >= 21 && y < 30 && (x == 13 || x == 14 || x == 17 || x == 18);
		const bool arms = (y == 12 || y == 13) && x >= 7 && x < 25;
		const bool wave = x >= 23 && x < 25 && y >= 5 && y < 13;
		if (head)
			return rgb{60, 45, 30};
		return body || legs || arms || wave ? rgb{63, 35, 0} : rgb{-1, 0, 0}; });
	// The sides of the teams' goals: a flag on a pole, on a blue plate
	// for the blue team and a red one for the red team.
	const auto goal = [](rgb base, rgb mark)
	{
		return [base, mark](int x, int y)
		{
			const bool pole = x >= 18 && x < 22 && y >= 10 && y < 54;
			const bool flag = x >= 22 && x < 46 && y >= 10 && y < 28;
			return sign_plate(x, y, base, mark, pole || flag);
		};
	};
	v.push_back(pig_drawn("goalb01", 64, 64, goal({10, 15, 45}, {50, 55, 63})));
	v.push_back(pig_drawn("goalr01", 64, 64, goal({45, 10, 10}, {63, 50, 50})));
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
