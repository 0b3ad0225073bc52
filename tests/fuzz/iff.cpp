// IFF pictures and animation brushes: what is read is w x h pixels of its
// own block, and every frame of a brush has the first frame's size.
#include "fuzz.h"

#include "gen-iff.h"
#include "iff.h"

using namespace vks;

namespace
{

// Pixel values are masked to nplanes bits so each index fits the planes it is stored in: with w 16
// and 4 planes, pixel 17 is (221 + 1) & 15 = 14. A size of zero gives no pixels, and the loop then
// never divides by w.
vkgen::iff_image picture(unsigned w, unsigned h, unsigned nplanes, uint8_t compression)
{
	vkgen::iff_image img;
	img.header.w = static_cast<uint16_t>(w);
	img.header.h = static_cast<uint16_t>(h);
	img.header.nplanes = static_cast<uint8_t>(nplanes);
	img.header.compression = compression;
	img.palette = vkgen::sample_palette();
	for (unsigned i = 0; i < w * h; ++i)
		img.pixels.push_back(static_cast<uint8_t>((i * 13 + i / w) & ((1u << nplanes) - 1)));
	return img;
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	const auto first = picture(8, 4, 8, 1);
	// Both later frames start as copies of the first, which keeps their size equal to it; one then
	// differs in a single pixel, the other is one flat colour.
	std::vector<uint8_t> second = first.pixels, third = first.pixels;
	second[3] = 200;
	third.assign(third.size(), 9);
	return {
	    vkgen::iff_picture_file(picture(16, 4, 8, 1), false),
	    vkgen::iff_picture_file(picture(9, 3, 8, 0), false),
	    vkgen::iff_picture_file(picture(16, 2, 4, 1), true),
	    vkgen::iff_picture_file(picture(24, 2, 5, 0), true),
	    vkgen::iff_anim_file(first, {second, third}, false),
	};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	{
		// The same input goes to both readers. This block frees the picture before the brush is
		// read.
		grs_main_bitmap bm;
		palette_array_t pal{};
		if (iff_read_bitmap(in, "fuzz.bbm", bm, &pal) == IFF_NO_ERROR)
			vkfuzz::check(bm.bm_rowsize == bm.bm_w && (bm.bm_w * bm.bm_h == 0 || bm.bm_data), "a picture has its own block");
	}
	iff_bitmap_list list;
	unsigned n = 0;
	palette_array_t pal{};
	const int r = iff_read_animbrush(in, "fuzz.abm", list, &n, pal);
	// Too many frames is not treated as a refusal: the n frames already listed still have to agree
	// in size. Starting at 1 means a list of none or one compares nothing.
	if (r != IFF_NO_ERROR && r != IFF_TOO_MANY_BMS)
		return;
	for (unsigned i = 1; i < n; ++i)
		vkfuzz::check(list[i]->bm_w == list[0]->bm_w && list[i]->bm_h == list[0]->bm_h, "frames of one size");
}
