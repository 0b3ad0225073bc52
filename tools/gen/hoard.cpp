#include "gen-hoard.h"
#include "gen-sounds.h"

namespace vkgen
{

namespace
{

void put_palette(writer &w, const palette6 &p)
{
	for (const rgb6 &c : p)
		w.u8(c.r).u8(c.g).u8(c.b);
}

// A disc of colour inside a w x h picture whose corners show through:
// brighter at the centre, its radius r in pixels.
bytes disc(int w, int h, int r, uint8_t inner, uint8_t outer)
{
	bytes b(static_cast<std::size_t>(w * h), 255);
	const int cx2 = w - 1, cy2 = h - 1;
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
		{
			const int dx = 2 * x - cx2, dy = 2 * y - cy2;
			const int d2 = dx * dx + dy * dy;
			if (d2 <= 4 * r * r)
				b[static_cast<std::size_t>(y * w + x)] = d2 <= r * r ? inner : outer;
		}
	return b;
}

} // namespace

bytes hoard_file(const hoard_contents &c)
{
	writer w;
	w.s16(static_cast<int16_t>(c.orb_frames.size())).s16(c.orb_w).s16(c.orb_h);
	put_palette(w, c.orb_palette);
	for (const bytes &f : c.orb_frames)
		w.raw(f);
	w.s16(static_cast<int16_t>(c.goal_frames.size()));
	put_palette(w, c.goal_palette);
	for (const bytes &f : c.goal_frames)
		w.raw(f);
	for (const hoard_picture &i : c.icons)
	{
		w.s16(i.w).s16(i.h);
		put_palette(w, i.palette);
		w.raw(i.pixels);
	}
	for (const hoard_sound &s : c.sounds)
	{
		w.s32(static_cast<int32_t>(s.samples11.size())).raw(s.samples11);
		w.s32(static_cast<int32_t>(s.samples22.size())).raw(s.samples22);
	}
	return w.data;
}

hoard_contents sample_hoard()
{
	const palette6 p = sample_palette();
	hoard_contents c;
	c.orb_w = c.orb_h = 16;
	c.orb_palette = p;
	// The orb glows from yellow to white and back.
	const uint8_t rim = palette_nearest(p, 50, 38, 0);
	for (int level : {38, 50, 63, 50})
		c.orb_frames.push_back(disc(16, 16, 7, palette_nearest(p, 63, 63, level), rim));
	// The goal: a dark floor with a green ring that widens and narrows.
	c.goal_palette = p;
	const uint8_t floor = palette_nearest(p, 12, 12, 12), ring = palette_nearest(p, 0, 63, 0);
	for (int r : {20, 26})
	{
		bytes f = disc(64, 64, r, floor, ring);
		for (uint8_t &px : f)
			if (px == 255)
				px = floor;
		c.goal_frames.push_back(std::move(f));
	}
	const uint8_t centre = palette_nearest(p, 63, 63, 38);
	c.icons[0] = {8, 8, p, disc(8, 8, 3, centre, rim)};
	c.icons[1] = {16, 16, p, disc(16, 16, 7, centre, rim)};
	const unsigned periods[4] = {12, 16, 24, 40};
	for (unsigned i = 0; i < 4; ++i)
		c.sounds[i] = {sound_tone(1100, periods[i]), sound_tone(2200, 2 * periods[i])};
	return c;
}

bytes sample_hoard_file()
{
	return hoard_file(sample_hoard());
}

} // namespace vkgen
