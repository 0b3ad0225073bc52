/*
 * Font files.
 */
#include "gen-font.h"

namespace vkgen
{

namespace
{

constexpr uint32_t header_size = 28;

} // namespace

bytes font_mono_glyph(const std::vector<std::string> &rows)
{
	bytes out;
	for (const std::string &row : rows)
	{
		const std::size_t start = out.size();
		out.resize(start + (row.size() + 7) / 8);
		for (std::size_t x = 0; x < row.size(); ++x)
			if (row[x] == '#')
				out[start + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
	}
	return out;
}

bytes font_file(const font_spec &spec)
{
	writer block;
	block.raw(spec.glyph_data);
	const uint32_t widths_at = header_size + static_cast<uint32_t>(block.data.size());
	for (const int16_t w : spec.widths)
		block.s16(w);
	const uint32_t kern_at = header_size + static_cast<uint32_t>(block.data.size());
	for (const auto &k : spec.kerning)
		block.u8(k[0]).u8(k[1]).u8(k[2]);
	if (spec.flags & 4)
		block.u8(255);
	writer out;
	out.text("BSFN");
	out.le32(header_size + static_cast<uint32_t>(block.data.size()));
	out.s16(spec.w).s16(spec.h).s16(spec.flags).s16(spec.baseline);
	out.u8(spec.minchar).u8(spec.maxchar);
	out.le16(static_cast<uint16_t>((spec.flags & 1) ? spec.w : (spec.w + 7) / 8));
	out.le32(spec.data_offset.value_or(header_size));
	out.le32(0);
	out.le32(spec.widths.empty() ? 0 : widths_at);
	out.le32(spec.kerning.empty() && !(spec.flags & 4) ? 0 : kern_at);
	out.raw(block.data);
	if (spec.flags & 1)
		out.raw(spec.palette);
	return out.data;
}

} // namespace vkgen

namespace vkgen
{

namespace
{

// A glyph of w x h: a frame with a pattern of the character's bits inside,
// so that every glyph differs. Space stays empty.
std::vector<std::string> sample_glyph_rows(unsigned c, unsigned w, unsigned h)
{
	std::vector<std::string> rows(h, std::string(w, '.'));
	if (c == ' ')
		return rows;
	for (unsigned y = 0; y < h; ++y)
		for (unsigned x = 0; x + 1 < w; ++x)
		{
			const bool edge = y == 0 || y + 1 == h || x == 0 || x + 2 == w;
			const bool bit = (c >> ((x + y * 3) % 8)) & 1;
			if (edge || bit)
				rows[y][x] = '#';
		}
	return rows;
}

bytes sample_font(unsigned h, bool colour)
{
	font_spec s;
	s.h = static_cast<int16_t>(h);
	s.w = static_cast<int16_t>(h * 3 / 4 + 1);
	s.baseline = static_cast<int16_t>(h - h / 4);
	s.flags = static_cast<int16_t>(2 | (colour ? 1 : 0));
	s.minchar = 32;
	s.maxchar = 255;
	for (unsigned c = s.minchar; c <= s.maxchar; ++c)
	{
		// Narrow punctuation, wider capitals: a proportional font.
		const unsigned w = c < 48 ? s.w / 2 + 1 : c >= 'A' && c <= 'Z' ? s.w
		                                                               : s.w - 1;
		s.widths.push_back(static_cast<int16_t>(w));
		const auto rows = sample_glyph_rows(c, w, h);
		if (!colour)
		{
			const bytes g = font_mono_glyph(rows);
			s.glyph_data.insert(s.glyph_data.end(), g.begin(), g.end());
			continue;
		}
		for (unsigned y = 0; y < h; ++y)
			for (unsigned x = 0; x < w; ++x)
				s.glyph_data.push_back(rows[y][x] == '#' ? static_cast<uint8_t>(192 + y % 32) : 255);
	}
	if (colour)
		for (unsigned i = 0; i < 256; ++i)
		{
			const auto v = static_cast<uint8_t>(i / 4);
			s.palette.insert(s.palette.end(), {v, v, static_cast<uint8_t>(63 - v)});
		}
	return font_file(s);
}

} // namespace

std::vector<hog_entry> sample_font_files()
{
	struct sample_font_kind
	{
		const char *low, *high;
		unsigned h;
		bool colour;
	};
	static const sample_font_kind kinds[] = {
	    {"font1-1.fnt", "font1-1h.fnt", 9, true},
	    {"font2-1.fnt", "font2-1h.fnt", 8, false},
	    {"font2-2.fnt", "font2-2h.fnt", 8, true},
	    {"font2-3.fnt", "font2-3h.fnt", 8, true},
	    {"font3-1.fnt", "font3-1h.fnt", 5, false},
	};
	std::vector<hog_entry> out;
	for (const sample_font_kind &k : kinds)
	{
		out.push_back({k.low, sample_font(k.h, k.colour)});
		out.push_back({k.high, sample_font(k.h * 2, k.colour)});
	}
	return out;
}

} // namespace vkgen
