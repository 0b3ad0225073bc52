/*
 * The sample's HUD pictures: every gauge at both resolutions, the
 * cockpit pictures (full cockpit, rear view with its see-through view and
 * status bar) at both resolutions, and the automap backgrounds.
 */
#include "gen-hud.h"
#include "gen-palette.h"

#include <algorithm>
#include <array>
#include <string>

namespace vkgen
{

namespace
{

struct gauge_shape
{
	unsigned w, h; // low resolution; twice that at high resolution
	int r, g, b;   // fill, on the 0-63 scale
};

// Sizes and colours of gauges 0 to 73, chosen so that each reads apart
// on the screen.
gauge_shape gauge_of(unsigned n)
{
	if (n < 10) // shield bars, fullest first
		return {22, 22, 0, 0, 63 - static_cast<int>(n) * 5};
	if (n < 20) // invulnerability frames
		return {22, 22, 63, 63 - static_cast<int>(n - 10) * 4, 0};
	switch (n)
	{
	case 20: // cockpit afterburner: the outline tables' 12 x 32
		return {12, 32, 63, 20, 0};
	case 21:
	case 22: // cockpit energy halves
		return {64, 8, 63, 50, 0};
	case 24:
	case 30:
		return {8, 8, 0, 0, 63};
	case 25:
	case 31:
		return {8, 8, 63, 63, 0};
	case 26:
	case 32:
		return {8, 8, 63, 0, 0};
	case 27:
	case 28:
	case 29:
	case 33:
	case 34:
	case 35: // absent keys
		return {8, 8, 12, 12, 12};
	case 36: // status-bar energy
		return {16, 29, 63, 50, 0};
	case 37: // lives icon
		return {10, 6, 0, 50, 0};
	case 46:
		return {8, 5, 30, 30, 30};
	case 47:
		return {8, 5, 0, 63, 0};
	case 56: // homing warning on, off
		return {10, 10, 63, 0, 0};
	case 57:
		return {10, 10, 20, 0, 0};
	case 68:
		return {8, 8, 0, 0, 63};
	case 69:
		return {8, 8, 63, 63, 0};
	case 70:
		return {8, 8, 63, 0, 0};
	case 71: // status-bar afterburner
		return {16, 13, 63, 20, 0};
	case 72:
		return {8, 8, 63, 0, 0};
	case 73:
		return {8, 8, 0, 0, 63};
	default:
		break;
	}
	if (n >= 38 && n < 46) // ship icons by player colour
		return {16, 16, static_cast<int>(n - 38) * 8, 63 - static_cast<int>(n - 38) * 8, 32};
	if (n >= 48 && n < 56) // reticle marks
		return {6, 6, 0, 40 + static_cast<int>(n - 48) * 2, 0};
	return {8, 8, 24, 24, 40};
}

std::string gauge_name(unsigned n, bool hires)
{
	std::string s = "hud";
	s += static_cast<char>('0' + n / 10);
	s += static_cast<char>('0' + n % 10);
	if (hires)
		s += 'b';
	return s;
}

const palette6 &hud_palette()
{
	static const palette6 pal = sample_palette();
	return pal;
}

pig_bitmap gauge_bitmap(unsigned n, bool hires)
{
	const palette6 &pal = hud_palette();
	const gauge_shape g = gauge_of(n);
	// The afterburner gauges keep the sizes of their outline tables.
	unsigned w = hires ? g.w * 2 : g.w, h = hires ? g.h * 2 : g.h;
	if (hires && n == 20)
	{
		w = 21;
		h = 65;
	}
	if (hires && n == 71)
	{
		w = 33;
		h = 29;
	}
	if (hires && (n == 21 || n == 22))
	{
		w = 133;
		h = 21;
	}
	auto b = pig_solid(gauge_name(n, hires), w, h, palette_nearest(pal, g.r, g.g, g.b), palette_nearest(pal, g.r / 2, g.g / 2, g.b / 2));
	if (n < 20)
	{
		// Shield bars and the invulnerability frames ring the ship icon:
		// see-through inside.
		b.flags = pig_transparent;
		for (unsigned y = h / 4; y < h - h / 4; ++y)
			for (unsigned x = w / 4; x < w - w / 4; ++x)
				b.pixels[y * w + x] = 255;
	}
	if (n >= 46 && n < 56)
	{
		// Reticle marks are drawn over the view: see-through inside.
		b.flags = pig_transparent;
		for (unsigned y = 1; y + 1 < h; ++y)
			for (unsigned x = 1; x + 1 < w; ++x)
				b.pixels[y * w + x] = 255;
	}
	return b;
}

// A picture of the given size: grey, with the rectangle (x0, y0) - (x1,
// y1) (exclusive ends) see-through.
pig_bitmap cockpit_picture(const std::string &name, unsigned w, unsigned h, unsigned x0, unsigned y0, unsigned x1, unsigned y1)
{
	const palette6 &pal = hud_palette();
	auto b = pig_solid(name, w, h, palette_nearest(pal, 24, 24, 28), palette_nearest(pal, 40, 40, 44));
	b.flags = pig_transparent;
	b.rle = true;
	for (unsigned y = y0; y < y1 && y < h; ++y)
		for (unsigned x = x0; x < x1 && x < w; ++x)
			b.pixels[y * w + x] = 255;
	return b;
}

} // namespace

std::vector<pig_bitmap> sample_hud_bitmaps()
{
	std::vector<pig_bitmap> v;
	for (unsigned n = 0; n < SAMPLE_GAUGES; ++n)
		v.push_back(gauge_bitmap(n, false));
	for (unsigned n = 0; n < SAMPLE_GAUGES; ++n)
		v.push_back(gauge_bitmap(n, true));
	// The rear view looks out through a see-through window; the full
	// cockpit is "cockpit" above, the status bar is a strip.
	v.push_back(cockpit_picture("rearview", 320, 200, 40, 16, 280, 120));
	v.push_back(cockpit_picture("status", 320, 53, 0, 0, 0, 0));
	v.push_back(cockpit_picture("cockpitb", 640, 480, 0, 0, 640, 360));
	v.push_back(cockpit_picture("rearvieb", 640, 480, 80, 38, 560, 288));
	v.push_back(cockpit_picture("statusb", 640, 111, 0, 0, 0, 0));
	return v;
}

std::vector<std::string> sample_gauge_names(bool hires)
{
	std::vector<std::string> v;
	for (unsigned n = 0; n < SAMPLE_GAUGES; ++n)
		v.push_back(gauge_name(n, hires));
	return v;
}

} // namespace vkgen
