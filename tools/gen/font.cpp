/*
 * Font files.
 */
#include "gen-font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>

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

// An outline font file, open for rasterising.
class outline_face
{
      public:
	explicit outline_face(const std::string &path)
	{
		if (FT_Init_FreeType(&m_library))
			throw std::runtime_error("vkgen: cannot start the font rasteriser");
		if (FT_New_Face(m_library, path.c_str(), 0, &m_face))
		{
			FT_Done_FreeType(m_library);
			throw std::runtime_error("vkgen: cannot read the outline font " + path + " (of the package fonts-dejavu-core)");
		}
	}
	~outline_face()
	{
		FT_Done_Face(m_face);
		FT_Done_FreeType(m_library);
	}
	outline_face(const outline_face &) = delete;
	outline_face &operator=(const outline_face &) = delete;
	FT_Face face() const { return m_face; }

      private:
	FT_Library m_library = nullptr;
	FT_Face m_face = nullptr;
};

FT_Int32 load_flags(raster_mode mode)
{
	return FT_LOAD_RENDER | (mode == raster_mode::mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
}

// The glyph slot's bitmap coverage at (x, y).
uint8_t slot_coverage(const FT_Bitmap &b, unsigned x, unsigned y)
{
	const uint8_t *row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
	if (b.pixel_mode == FT_PIXEL_MODE_MONO)
		return (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
	return row[x];
}

// How far the letters and digits reach above and below the baseline at
// the face's current size.
std::pair<int, int> letter_extent(FT_Face face, raster_mode mode)
{
	int above = 0, below = 0;
	for (const char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
	{
		if (FT_Load_Char(face, static_cast<unsigned char>(c), load_flags(mode)))
			continue;
		const FT_GlyphSlot g = face->glyph;
		above = std::max(above, g->bitmap_top);
		below = std::max(below, static_cast<int>(g->bitmap.rows) - g->bitmap_top);
	}
	return {above, below};
}

// The menus' signs, drawn in a glyph of the font's height.
void draw_sign(raster_font &f, unsigned c, int space)
{
	const int a = std::max(3, static_cast<int>(f.ascent));
	const int top = static_cast<int>(f.baseline) - a;
	const int half = std::max(2, a / 2);
	raster_glyph &g = f.glyphs[c - f.minchar];
	const bool slider = c >= 131 && c <= 134;
	g.width = slider ? half : c >= 127 && c <= 136 ? a + std::max(1, space / 2)
	                                               : space;
	g.coverage.assign(static_cast<std::size_t>(g.width) * f.h, 0);
	const auto set = [&](int x, int y)
	{
		if (x >= 0 && x < g.width && y >= 0 && y < static_cast<int>(f.h))
			g.coverage[static_cast<std::size_t>(y) * g.width + x] = 255;
	};
	const int mid = top + a / 2;
	for (int y = top; y < top + a; ++y)
		for (int x = 0; x < a; ++x)
		{
			const bool edge = x == 0 || y == top || x == a - 1 || y == top + a - 1;
			const bool inner = x >= a / 4 && x < a - a / 4 && y >= top + a / 4 && y < top + a - a / 4;
			const int dx = 2 * x - (a - 1), dy = 2 * (y - top) - (a - 1);
			const int r2 = dx * dx + dy * dy, outer = a * a, ring = (a - 2) * (a - 2);
			switch (c)
			{
			case 127: // a box
			case 128: // a box, ticked
				if (edge || (c == 128 && inner))
					set(x, y);
				break;
			case 129: // a ring
			case 130: // a ring, filled
				if (r2 <= outer && (r2 >= ring || (c == 130 && r2 <= outer / 4)))
					set(x, y);
				break;
			case 135: // an arrow up
			case 136: // an arrow down
			{
				const int row = c == 135 ? y - top : top + a - 1 - y;
				if (std::abs(dx) <= row + 1)
					set(x, y);
				break;
			}
			default:
				break;
			}
		}
	if (!slider)
		return;
	// The slider's line runs through its middle; its ends close it and
	// the knob stands on it.
	for (int x = 0; x < g.width; ++x)
		set(x, mid);
	for (int y = top; y < top + a; ++y)
	{
		if (c == 131)
			set(0, y);
		if (c == 132)
			set(g.width - 1, y);
		if (c == 134)
			for (int x = 0; x < g.width; ++x)
				if (y > top + a / 6 && y < top + a - a / 6)
					set(x, y);
	}
}

} // namespace

raster_font font_rasterise(const std::string &path, unsigned h, raster_mode mode)
{
	const outline_face file(path);
	const FT_Face face = file.face();
	raster_font f;
	f.h = h;
	// The largest size whose letters and digits fit the rows.
	int above = 0, below = 0;
	for (unsigned size = h + 3; size > 0; --size)
	{
		if (FT_Set_Pixel_Sizes(face, 0, size))
			throw std::runtime_error("vkgen: the outline font " + path + " has no size " + std::to_string(size));
		std::tie(above, below) = letter_extent(face, mode);
		if (above + below <= static_cast<int>(h))
			break;
	}
	const int spare = static_cast<int>(h) - above - below;
	f.baseline = static_cast<unsigned>(std::max(0, above + (spare + 1) / 2));
	f.ascent = 0;
	if (!FT_Load_Char(face, 'H', load_flags(mode)))
		f.ascent = static_cast<unsigned>(std::max(0, face->glyph->bitmap_top));
	int space = 1;
	if (!FT_Load_Char(face, ' ', load_flags(mode)))
		space = std::max(1, static_cast<int>(face->glyph->advance.x >> 6));
	f.glyphs.resize(f.maxchar - f.minchar + 1u);
	std::vector<FT_UInt> index(f.glyphs.size(), 0);
	for (unsigned c = f.minchar; c <= f.maxchar; ++c)
	{
		raster_glyph &g = f.glyphs[c - f.minchar];
		if (c >= 127 && c <= 136)
		{
			draw_sign(f, c, space);
			continue;
		}
		const FT_UInt gi = FT_Get_Char_Index(face, c);
		if (!gi || FT_Load_Glyph(face, gi, load_flags(mode)))
		{
			// No picture for the code: an empty space.
			g.width = space;
			g.coverage.assign(static_cast<std::size_t>(space) * h, 0);
			continue;
		}
		index[c - f.minchar] = gi;
		const FT_GlyphSlot slot = face->glyph;
		const FT_Bitmap &b = slot->bitmap;
		// The advance, widened where the ink reaches past it.
		g.width = std::max({1, static_cast<int>(slot->advance.x >> 6), slot->bitmap_left + static_cast<int>(b.width)});
		g.coverage.assign(static_cast<std::size_t>(g.width) * h, 0);
		// Signs that reach below the rows (the underscore) are raised to
		// end on the last one.
		const int below = static_cast<int>(f.baseline) - slot->bitmap_top + static_cast<int>(b.rows) - static_cast<int>(h);
		const int raise = std::clamp(below, 0, std::max(0, static_cast<int>(f.baseline) - slot->bitmap_top));
		for (unsigned y = 0; y < b.rows; ++y)
			for (unsigned x = 0; x < b.width; ++x)
			{
				const int gx = slot->bitmap_left + static_cast<int>(x);
				const int gy = static_cast<int>(f.baseline) - slot->bitmap_top + static_cast<int>(y) - raise;
				if (gx >= 0 && gx < g.width && gy >= 0 && gy < static_cast<int>(h))
					g.coverage[static_cast<std::size_t>(gy) * g.width + gx] = slot_coverage(b, x, y);
			}
	}
	// The pairs of printable characters that the font moves closer or
	// apart.
	if (FT_HAS_KERNING(face))
		for (unsigned a = '!'; a <= '~'; ++a)
			for (unsigned b = '!'; b <= '~'; ++b)
			{
				FT_Vector k{};
				if (!index[a - f.minchar] || !index[b - f.minchar] || FT_Get_Kerning(face, index[a - f.minchar], index[b - f.minchar], FT_KERNING_DEFAULT, &k))
					continue;
				const int spacing = f.glyphs[a - f.minchar].width + static_cast<int>(k.x >> 6);
				if (k.x >> 6 && spacing > 0 && spacing < 256)
					f.kerning.push_back({static_cast<uint8_t>(a - f.minchar), static_cast<uint8_t>(b - f.minchar), static_cast<uint8_t>(spacing)});
			}
	return f;
}

bytes font_from_raster(const raster_font &r, const font_shade *shade, int16_t nominal_width)
{
	font_spec s;
	s.h = static_cast<int16_t>(r.h);
	s.baseline = static_cast<int16_t>(r.baseline);
	s.minchar = r.minchar;
	s.maxchar = r.maxchar;
	s.flags = static_cast<int16_t>(2 | (shade ? 1 : 0) | (r.kerning.empty() ? 0 : 4));
	s.kerning = r.kerning;
	s.w = nominal_width;
	// The coloured fonts' own palette: a ramp of 64 colours from blue
	// through grey to yellow, each in four entries, which the engine
	// matches to the palette in use at each palette change.
	palette6 palette{};
	for (unsigned i = 0; i < palette.size(); ++i)
	{
		const auto v = static_cast<uint8_t>(i / 4);
		palette[i] = {v, v, static_cast<uint8_t>(63 - v)};
	}
	// Each row's colour, from the top of the capitals to the bottom row.
	std::vector<rgb6> rows(r.h);
	if (shade)
		for (unsigned y = 0; y < r.h; ++y)
		{
			const int from = static_cast<int>(r.baseline) - static_cast<int>(r.ascent);
			const int span = std::max(1, static_cast<int>(r.h) - 1 - from);
			const int t = std::clamp(static_cast<int>(y) - from, 0, span);
			const auto mix = [&](uint8_t a, uint8_t b)
			{ return static_cast<uint8_t>((a * (span - t) + b * t) / span); };
			rows[y] = {mix(shade->top.r, shade->bottom.r), mix(shade->top.g, shade->bottom.g), mix(shade->top.b, shade->bottom.b)};
		}
	for (const raster_glyph &g : r.glyphs)
	{
		s.widths.push_back(static_cast<int16_t>(g.width));
		if (!shade)
		{
			std::vector<std::string> text(r.h, std::string(static_cast<std::size_t>(g.width), '.'));
			for (unsigned y = 0; y < r.h; ++y)
				for (int x = 0; x < g.width; ++x)
					if (g.coverage[y * g.width + x] >= 80)
						text[y][x] = '#';
			const bytes glyph = font_mono_glyph(text);
			s.glyph_data.insert(s.glyph_data.end(), glyph.begin(), glyph.end());
			continue;
		}
		for (unsigned y = 0; y < r.h; ++y)
			for (int x = 0; x < g.width; ++x)
			{
				const int cov = g.coverage[y * g.width + x];
				if (cov < 64)
				{
					// A dark shadow below and right of the strokes keeps
					// the text apart from bright pictures behind it.
					const bool shadow = x > 0 && y > 0 && g.coverage[(y - 1) * g.width + x - 1] >= 64;
					s.glyph_data.push_back(shadow ? palette_nearest(palette, 0, 0, 0) : 255);
					continue;
				}
				// Partly covered pixels darker, down to half the colour.
				const int level = 128 + cov / 2;
				const rgb6 c = rows[y];
				s.glyph_data.push_back(palette_nearest(palette, c.r * level / 255, c.g * level / 255, c.b * level / 255));
			}
	}
	if (shade)
		for (const rgb6 &c : palette)
			s.palette.insert(s.palette.end(), {c.r, c.g, c.b});
	return font_file(s);
}

std::string sample_outline_font(bool bold)
{
	return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

const std::vector<sample_font_kind> &sample_font_kinds()
{
	// The big titles in gold, the chosen menu item in yellow and the
	// third medium font in blue; the other two fonts take the text
	// colour.
	static const font_shade gold{{63, 63, 0}, {44, 44, 19}};
	static const font_shade pale{{28, 28, 35}, {14, 14, 49}};
	static const font_shade yellow{{63, 63, 0}, {56, 56, 7}};
	static const std::vector<sample_font_kind> kinds = {
	    {"font1-1.fnt", "font1-1h.fnt", 9, 7, true, &gold},
	    {"font2-1.fnt", "font2-1h.fnt", 8, 7, true, nullptr},
	    {"font2-2.fnt", "font2-2h.fnt", 8, 7, true, &yellow},
	    {"font2-3.fnt", "font2-3h.fnt", 8, 7, true, &pale},
	    {"font3-1.fnt", "font3-1h.fnt", 5, 7, false, nullptr},
	};
	return kinds;
}

std::vector<hog_entry> sample_font_files()
{
	// Rasterised once a process: every sample written gets the same files.
	static const std::vector<hog_entry> files = []
	{
		std::vector<hog_entry> out;
		for (const sample_font_kind &k : sample_font_kinds())
		{
			const raster_mode mode = k.shade ? raster_mode::grey : raster_mode::mono;
			const std::string path = sample_outline_font(k.bold);
			out.push_back({k.low, font_from_raster(font_rasterise(path, k.h, mode), k.shade, static_cast<int16_t>(k.w))});
			out.push_back({k.high, font_from_raster(font_rasterise(path, k.h * 2, mode), k.shade, static_cast<int16_t>(k.w * 2))});
		}
		return out;
	}();
	return files;
}

} // namespace vkgen
