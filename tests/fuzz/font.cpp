// Font files: a font read either is refused or fits an atlas, and packed
// into it every glyph lies inside the atlas.
#include "fuzz.h"

#include "gen-font.h"
#include "gr-font.h"

using namespace vkc;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	std::vector<vkgen::bytes> s;
	// At most four sample fonts become seeds; the one-bit font built below is always added after
	// them.
	for (const auto &e : vkgen::sample_font_files())
		if (s.size() < 4)
			s.push_back(e.data);
	vkgen::font_spec mono;
	mono.minchar = 'A';
	mono.maxchar = 'B';
	mono.glyph_data = vkgen::font_mono_glyph({"########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########"});
	mono.glyph_data.insert(mono.glyph_data.end(), mono.glyph_data.begin(), mono.glyph_data.end());
	s.push_back(vkgen::font_file(mono));
	return s;
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const grs_font_ptr f = gr_internal_init_font("fuzz.fnt", in);
	// A null font is a refusal, which is an accepted outcome, so the input ends without a failure.
	if (!f)
		return;
	int w = 0, h = 0;
	// A font for which no atlas size is found also ends quietly; from here on, failing to place a
	// glyph is a fault.
	if (!ogl_font_choose_size(*f, w, h))
		return;
	const unsigned placed = ogl_font_pack(*f, w, h);
	vkfuzz::check(placed == f->glyph_count(), "the chosen atlas takes every glyph");
	// The check above has made placed equal to the glyph count, so this visits every glyph.
	for (unsigned i = 0; i < placed; ++i)
	{
		const grs_bitmap &g = f->ft_bitmaps[i];
		if (!g.bm_parent)
			continue;
		// Touching the far edge is allowed: in an atlas 64 wide, a glyph 8 wide passes at x 56 and
		// fails at 57.
		vkfuzz::check(g.bm_x + g.bm_w <= w && g.bm_y + g.bm_h <= h, "a glyph lies inside the atlas",
		              "glyph " + std::to_string(i) + " at " + std::to_string(g.bm_x) + "," + std::to_string(g.bm_y) + " of " + std::to_string(w) + "x" + std::to_string(h));
	}
}
