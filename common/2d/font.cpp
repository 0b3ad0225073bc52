/*
 * Bitmap fonts: reading font files, the atlas layout and measuring text.
 *
 * Font files are outside input: every count, offset and glyph size is
 * checked against the file's data block before anything is read from it.
 */
#include "gr-font.h"
#include "serial.h"
#include "font-local.h"
#include "cgamecfg.h"
#include "console.h"
#include "errors.h"
#include "palette.h"
#include "ogl_init.h"
#include "physfsx.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vkc
{

// Turns font files into fonts with a GL atlas, and measures text with them. gr_init_font has the
// file parsed, makes the font current and passes it to ogl_init_font, which picks an atlas size,
// packs the glyphs and loads the texture. Measuring goes through get_char_width, using the global
// scale and, for whole strings, mostly the current canvas's font. Coloured fonts are also listed
// in open_font, so that gr_remap_color_fonts can rebuild them in place; gr_close_font takes them
// off the list.
float FNTScaleX = 1.0f, FNTScaleY = 1.0f;
std::array<grs_font_ptr, MAX_FONTS> Gamefonts;
// Holds coloured fonts only and does not own them; null marks a free slot.
std::array<grs_font *, MAX_OPEN_FONTS> open_font;

namespace
{

constexpr std::size_t FONT_FILE_HEADER_SIZE = 8; // signature and data size
constexpr std::size_t FONT_PALETTE_SIZE = 768;

// Bytes of one glyph of width w.
std::size_t glyph_bytes(const grs_font &font, int w)
{
	// Coloured glyphs take a byte per pixel, mono glyphs a bit per pixel with rows padded to whole
	// bytes. A mono glyph 10 wide and 12 high takes 2 * 12 = 24 bytes.
	const std::size_t row = (font.ft_flags & FT_COLOR) ? static_cast<std::size_t>(w) : (static_cast<std::size_t>(w) + 7) / 8;
	return row * static_cast<std::size_t>(font.ft_h);
}

// An offset counted from the header start as an offset into the data
// block, or the block size when it points before the block.
std::size_t block_offset(uint32_t offset, std::size_t block_size)
{
	// Returning the block size makes the callers' range checks fail, where a plain subtraction
	// would wrap to a huge offset.
	return offset < GRS_FONT_HEADER_SIZE ? block_size : offset - GRS_FONT_HEADER_SIZE;
}

// Whether the glyphs fit a W x H atlas when packed row by row.
bool font_fits(const grs_font &font, int w, int h)
{
	// A dry run of ogl_font_pack: both must visit, skip and place glyphs alike, or a size accepted
	// here could fail there.
	font_atlas_cursor at{w, h, font.ft_h};
	for (unsigned i = 0, n = font.glyph_count(); i < n; ++i)
	{
		const int gw = glyph_width(font, i);
		if (!glyph_drawable(gw))
			continue;
		if (!at.place(gw))
			return false;
		at.advance(gw);
	}
	return true;
}

float char_spacing(const grs_font &font, const char *p)
{
	float width, spacing;
	// The second byte is read only when the first is not the terminator, so this never looks past
	// the string's end.
	get_char_width(font, static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[0] ? p[1] : 0), width, spacing);
	return spacing;
}

} // namespace

// Copies the data block out of the file, then locates widths, glyphs and kerning inside that copy,
// and last recolours coloured glyphs. Each failure prints a message and returns null, so callers
// never see a half-read font.
grs_font_ptr gr_internal_init_font(const char *fontname, std::span<const uint8_t> file)
{
	// The length is tested first so that the signature and size can be read. The stored size
	// includes the font header, and a smaller one would make block_size wrap below.
	if (file.size() < FONT_FILE_HEADER_SIZE || std::memcmp(file.data(), "BSFN", 4) || serial::byte_reader(file.subspan(4, 4)).le_u32() < GRS_FONT_HEADER_SIZE)
	{
		con_printf(CON_NORMAL, "Invalid header in font file %s", fontname);
		return nullptr;
	}
	const std::size_t datasize = serial::byte_reader(file.subspan(4, 4)).le_u32();
	// Subtracting the known header size cannot wrap, and it avoids a sum that might overflow.
	if (file.size() - FONT_FILE_HEADER_SIZE < datasize)
	{
		con_printf(CON_URGENT, "Insufficient data in font file %s", fontname);
		return nullptr;
	}
	const uint8_t *const h = &file[FONT_FILE_HEADER_SIZE];
	auto font = std::make_unique<grs_font>();
	serial::byte_reader r(h, GRS_FONT_HEADER_SIZE);
	font->ft_w = r.le_s16();
	font->ft_h = r.le_s16();
	font->ft_flags = r.le_s16();
	font->ft_baseline = r.le_s16();
	font->ft_minchar = r.u8();
	font->ft_maxchar = r.u8();
	r.skip(2);
	const uint32_t data_offset = r.le_u32();
	r.skip(4);
	const uint32_t widths_offset = r.le_u32();
	const uint32_t kern_offset = r.le_u32();
	// A font without height, width or characters cannot be laid out.
	if (font->ft_h <= 0 || font->ft_w < 0 || font->ft_maxchar < font->ft_minchar)
	{
		con_printf(CON_NORMAL, "Invalid header in font file %s", fontname);
		return nullptr;
	}
	const std::size_t block_size = datasize - GRS_FONT_HEADER_SIZE;
	font->ft_allocdata = std::make_unique<uint8_t[]>(block_size ? block_size : 1);
	font->ft_datasize = block_size;
	uint8_t *const block = font->ft_allocdata.get();
	// ft_data, ft_chars and ft_kerndata point into this block, so it has to live as long as the
	// font. Moving the font keeps them valid, as the block itself stays put.
	std::memcpy(block, h + GRS_FONT_HEADER_SIZE, block_size);
	const unsigned n = font->glyph_count();
	std::size_t glyph_end;
	if (font->ft_flags & FT_PROPORTIONAL)
	{
		const std::size_t wo = block_offset(widths_offset, block_size);
		// The offset is tested first, so the subtraction after it cannot wrap. Each width takes
		// two bytes.
		if (wo >= block_size || block_size - wo < 2 * std::size_t{n})
		{
			con_printf(CON_URGENT, "Missing widths in font file %s", fontname);
			return nullptr;
		}
		font->ft_widths = std::make_unique<int16_t[]>(n);
		serial::byte_reader widths(block + wo, 2 * std::size_t{n});
		for (unsigned i = 0; i < n; ++i)
		{
			font->ft_widths[i] = widths.le_s16();
			// A negative width would turn into a huge size in glyph_bytes.
			if (font->ft_widths[i] < 0)
			{
				con_printf(CON_URGENT, "Missing widths in font file %s", fontname);
				return nullptr;
			}
		}
		const std::size_t d = block_offset(data_offset, block_size);
		if (d >= block_size)
		{
			con_printf(CON_URGENT, "Missing data in font file %s", fontname);
			return nullptr;
		}
		font->ft_data = block + d;
		font->ft_chars = std::make_unique<const uint8_t *[]>(n);
		// Glyphs lie back to back, so each start is the sum of the sizes before it. Mono glyphs 8
		// and 10 wide and 10 high start at d and d + 10, and glyph_end becomes d + 30.
		glyph_end = d;
		for (unsigned i = 0; i < n; ++i)
		{
			const std::size_t size = glyph_bytes(*font, font->ft_widths[i]);
			if (block_size - glyph_end < size)
			{
				con_printf(CON_URGENT, "Missing data in font file %s", fontname);
				return nullptr;
			}
			font->ft_chars[i] = block + glyph_end;
			glyph_end += size;
		}
	}
	else
	{
		// Fixed-width glyphs start at the head of the block, whatever data offset the header
		// gives, and all have the same size.
		font->ft_data = block;
		const std::size_t size = glyph_bytes(*font, font->ft_w) * n;
		if (size > block_size)
		{
			con_printf(CON_URGENT, "Missing data in font file %s", fontname);
			return nullptr;
		}
		glyph_end = size;
	}
	if (font->ft_flags & FT_KERNED)
	{
		const std::size_t k = block_offset(kern_offset, block_size);
		if (k >= block_size)
		{
			con_printf(CON_URGENT, "Missing kerndata in font file %s", fontname);
			return nullptr;
		}
		// The terminator must lie where whole triplets are read up to it.
		bool terminated = false;
		// Only the first byte of a triplet can end the table: in 4, 7, 255 the last byte is a
		// spacing. get_char_width steps the same way and relies on this check to stop.
		for (std::size_t p = k; p < block_size; p += 3)
		{
			if (block[p] == 255)
			{
				terminated = true;
				break;
			}
			if (block_size - p < 3)
				break;
		}
		if (!terminated)
		{
			con_printf(CON_URGENT, "Unterminated kerndata in font file %s", fontname);
			return nullptr;
		}
		font->ft_kerndata = block + k;
	}
	if (font->ft_flags & FT_COLOR)
	{
		// The palette follows the data block. The earlier size check ensures that the file reaches
		// this point, so the subtraction cannot wrap.
		const std::size_t pal_at = FONT_FILE_HEADER_SIZE + datasize;
		if (file.size() - pal_at < FONT_PALETTE_SIZE)
		{
			con_printf(CON_URGENT, "Insufficient data in font file %s", fontname);
			return nullptr;
		}
		palette_array_t palette;
		for (unsigned i = 0; i < palette.size(); ++i)
			palette[i] = rgb_t{file[pal_at + 3 * i], file[pal_at + 3 * i + 1], file[pal_at + 3 * i + 2]};
		gr_colormap_t colormap;
		gr_color_counts_t counts{};
		build_colormap_good(palette, colormap, counts);
		// Index 255 stands for transparent and must survive, not become the nearest visible
		// colour.
		colormap[255] = 255;
		const std::size_t first = static_cast<std::size_t>(font->ft_data - block);
		// Only the glyph range is converted; widths and kerning outside it are numbers, not
		// pixels, and must keep their values.
		decode_data(block + first, glyph_end - first, colormap, counts);
	}
	// The name is kept because gr_remap_color_fonts opens the file again by it. The limit leaves
	// room for the terminating zero.
	const std::size_t namelen = strnlen(fontname, FONT_FILENAME_LENGTH - 1);
	std::memcpy(font->ft_filename.data(), fontname, namelen);
	font->ft_filename[namelen] = 0;
	return font;
}

grs_font_ptr gr_internal_init_font(const char *fontname)
{
	RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(fontname);
	if (!f)
	{
		con_printf(CON_VERBOSE, "Can't open font file %s", fontname);
		return nullptr;
	}
	const PHYSFS_sint64 len = PHYSFS_fileLength(f);
	// Rejects an unknown length, which is negative, and anything above 16 MiB before memory is
	// allocated for it.
	if (len < 0 || len > (1 << 24))
	{
		con_printf(CON_NORMAL, "Invalid header in font file %s", fontname);
		return nullptr;
	}
	std::vector<uint8_t> data(static_cast<std::size_t>(len));
	// A short read leaves an empty buffer, which the parser then reports as an invalid header.
	if (PHYSFS_readBytes(f, data.data(), data.size()) != len)
		data.resize(0);
	return gr_internal_init_font(fontname, data);
}

// Tries four atlas heights and keeps the smallest area that holds the glyphs; rw and rh stay
// untouched when none does. With h 15, H 64, 50 glyphs and a total width of 950, there are 4 rows
// and the estimate is (950 + 50 - 4) / 4 = 249, so the first width tried is 256.
bool ogl_font_choose_size(const grs_font &font, int &rw, int &rh)
{
	const int n = static_cast<int>(font.glyph_count());
	const int h = font.ft_h;
	int total = 0, widest = 1;
	for (int i = 0; i < n; ++i)
	{
		const int w = glyph_width(font, static_cast<unsigned>(i));
		if (w < 0)
			throw std::underflow_error("negative width");
		total += w;
		if (glyph_drawable(w))
			widest = std::max(widest, w);
	}
	int best_area = -1;
	int tie_ratio = 10000;
	for (const int H : {32, 64, 128, 256})
	{
		if (H < h)
			continue;
		const int r = H / (h + 1);
		if (!r)
			continue;
		// At least as wide as the widest glyph, which has to fit a row.
		unsigned W = pow2ize(static_cast<unsigned>(std::clamp((total + n - r) / r, widest, 65536)));
		// The estimate ignores space lost at row ends, so wider powers of two follow if it fails:
		// 256, then 512, up to four tries. Adding 1 pushes pow2ize to the next power.
		for (int tries = 0; tries < 4; ++tries, W = pow2ize(std::min(W + 1, 65536u)))
		{
			if (!font_fits(font, static_cast<int>(W), H))
				continue;
			const int area = static_cast<int>(W) * H;
			const int ratio = std::max<int>(W, H) / std::min<int>(W, H);
			if (best_area < 0 || area < best_area)
			{
				best_area = area;
				rw = static_cast<int>(W);
				rh = H;
			}
			else if (area == best_area)
			{
				if (ratio < tie_ratio)
				{
					rw = static_cast<int>(W);
					rh = H;
				}
				tie_ratio = ratio;
			}
			break;
		}
	}
	return best_area >= 0;
}

// width is the glyph's own, spacing the distance to the next pen position. c2 is the following
// character, or 0 for none. Proportional fonts are scaled by FNTScaleX and fixed ones are not. A
// character the font lacks has width 0 but still moves the pen: with ft_w 8 and scale 1, by 4 in a
// proportional font and by 8 in a fixed one.
void get_char_width(const grs_font &font, uint8_t c, uint8_t c2, float &width, float &spacing)
{
	const bool proportional = font.ft_flags & FT_PROPORTIONAL;
	if (!in_font(font, c))
	{
		width = 0;
		spacing = proportional ? FNTScaleX * font.ft_w * 0.5f : font.ft_w;
		return;
	}
	width = proportional ? FNTScaleX * font.ft_widths[c - font.ft_minchar] : font.ft_w;
	spacing = width;
	// A kerning triplet holds two glyph numbers counted from ft_minchar and the spacing that
	// replaces the normal one. With ft_minchar 32, the entry 33, 54, 7 makes an A before a V
	// advance by 7 at scale 1; width stays the same.
	if ((font.ft_flags & FT_KERNED) && font.ft_kerndata && c2 && c2 != '\n' && in_font(font, c2))
	{
		const uint8_t first = static_cast<uint8_t>(c - font.ft_minchar), second = static_cast<uint8_t>(c2 - font.ft_minchar);
		// The reader checked that a terminator lies within whole triplets.
		for (const uint8_t *p = font.ft_kerndata; *p != 255; p += 3)
			if (p[0] == first && p[1] == second)
			{
				spacing = FNTScaleX * p[2];
				break;
			}
	}
}

void get_char_width(const grs_font &font, uint8_t c, uint8_t c2, int &width, int &spacing)
{
	float w, s;
	get_char_width(font, c, c2, w, s);
	// Fractions are dropped for each character, so a sum of these can be less than the float
	// measure: two spacings of 7.5 give 14, not 15.
	width = static_cast<int>(w);
	spacing = static_cast<int>(s);
}

// Measures up to the first newline, so multi-line callers pass the start of each line. A line of
// 100 on a canvas of 320 starts at 110; one wider than the canvas gets a negative start.
int get_centered_x(const grs_font &font, const char *s, int canvas_w)
{
	float sum = 0;
	for (; *s && *s != '\n'; ++s)
	{
		if (*s >= 1 && *s <= 6)
		{
			// Codes 1 to 3 carry one more byte, unless the string ends.
			if (*s <= CC_UNDERLINE && !*++s)
				break;
			continue;
		}
		sum += char_spacing(font, s);
	}
	return static_cast<int>((canvas_w - sum) / 2);
}

// Gives the longest line's width and the height of all lines; each output pointer may be null, and
// without a font the results are 0. With a font height of 10, scale 1 and Gamefonts[4] 12 high,
// two lines take 10 + (10 + 12 / 5) = 22, the same line step as gr_line_advance.
void gr_get_string_size(const char *s, int *width, int *height, int *average_width)
{
	const grs_font *const font = grd_curcanv ? grd_curcanv->cv_font : nullptr;
	float longest = 0, line = 0;
	unsigned lines = 0;
	if (font && s)
		for (; *s; ++s)
		{
			if (*s == '\n')
			{
				longest = std::max(longest, line);
				line = 0;
				++lines;
				continue;
			}
			line += char_spacing(*font, s);
		}
	// The last line has no newline to close it, so it is compared here.
	longest = std::max(longest, line);
	const int fh = font ? font->ft_h : 0;
	const int small = Gamefonts[4] ? Gamefonts[4]->ft_h : 0;
	if (width)
		*width = static_cast<int>(longest);
	if (height)
		*height = static_cast<int>(fh * FNTScaleY + lines * (fh * FNTScaleY + FNTScaleY * (small / 5)));
	if (average_width)
		*average_width = font ? font->ft_w : 0;
}

// Returns the first character that does not fit and the width before it. With a limit of 20 and
// spacings of 8, it stops at the third character with width 16; reaching the limit exactly counts
// as not fitting. If even the first is too wide, the returned pointer is s itself, so a caller
// that loops must advance on its own.
string_wrap gr_get_string_wrap(const char *s, unsigned limit)
{
	const grs_font *const font = grd_curcanv ? grd_curcanv->cv_font : nullptr;
	float sum = 0;
	if (font)
		for (; *s; ++s)
		{
			const float spacing = char_spacing(*font, s);
			if (sum + spacing >= static_cast<float>(limit))
				return {s, static_cast<unsigned>(sum)};
			sum += spacing;
		}
	else
		s += std::strlen(s);
	return {s, static_cast<unsigned>(sum)};
}

// Returns the index of the first glyph that found no place, or the glyph count if all went in;
// glyphs that cannot be drawn are passed over and keep an empty bitmap.
unsigned ogl_font_pack(grs_font &font, int w, int h)
{
	const unsigned n = font.glyph_count();
	const int fh = font.ft_h;
	font.ft_parent_pixels = std::make_unique<uint8_t[]>(static_cast<std::size_t>(w) * h);
	// Gaps and unused space must read as transparent.
	std::memset(font.ft_parent_pixels.get(), 255, static_cast<std::size_t>(w) * h);
	grs_bitmap &atlas = font.ft_parent_bitmap;
	atlas = grs_bitmap{};
	atlas.bm_w = static_cast<uint16_t>(w);
	atlas.bm_h = static_cast<uint16_t>(h);
	atlas.bm_rowsize = static_cast<int16_t>(w);
	atlas.set_type(bm_mode::linear);
	atlas.set_flags(BM_FLAG_TRANSPARENT);
	atlas.bm_mdata = font.ft_parent_pixels.get();
	font.ft_bitmaps = std::make_unique<grs_bitmap[]>(n);
	const bool colour = font.ft_flags & FT_COLOR;
	// Mono glyphs are stored in the colour nearest white, as their real colour is chosen when text
	// is drawn.
	const uint8_t white = colour ? 0 : static_cast<uint8_t>(gr_find_closest_color(63, 63, 63));
	uint8_t *const pixels = font.ft_parent_pixels.get();
	font_atlas_cursor at{w, h, fh};
	unsigned i = 0;
	for (; i < n; ++i)
	{
		const int gw = glyph_width(font, i);
		if (!glyph_drawable(gw))
			continue;
		if (!at.place(gw))
			break;
		const int x = at.x, y = at.y;
		const uint8_t *src = (font.ft_flags & FT_PROPORTIONAL) ? font.ft_chars[i] : font.ft_data + i * glyph_bytes(font, gw);
		for (int row = 0; row < fh; ++row)
		{
			uint8_t *const out = pixels + static_cast<std::size_t>(y + row) * w + x;
			if (colour)
			{
				std::memcpy(out, src, static_cast<std::size_t>(gw));
				// These glyphs join side by side: carry their edge columns
				// into the gaps beside them.
				if ((i == 100 || i == 101) && x > 0)
					out[-1] = src[0];
				// The pixel written is the gap that advance leaves after a glyph, so no neighbour
				// is damaged; the width test keeps it from spilling into the next row.
				if ((i == 99 || i == 101 || i == 102) && x + gw < w)
					out[gw] = src[gw - 1];
				src += gw;
			}
			else
			{
				for (int col = 0; col < gw; ++col)
					out[col] = (src[col / 8] & (0x80 >> (col % 8))) ? white : 255;
				src += (gw + 7) / 8;
			}
		}
		// The glyph bitmap keeps the address of the atlas inside this font object, so the object
		// must not move after packing.
		gr_init_sub_bitmap(font.ft_bitmaps[i], atlas, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(gw), static_cast<uint16_t>(fh));
		at.advance(gw);
	}
	return i;
}

void ogl_init_font(grs_font &font)
{
	int w = 0, h = 0;
	if (!ogl_font_choose_size(font, w, h))
		Error("common/2d/font", __LINE__, __func__, "couldn't fit font? (<%s>)\n", font.ft_filename.data());
	const unsigned placed = ogl_font_pack(font, w, h);
	if (placed < font.glyph_count())
		Error("common/2d/font", __LINE__, __func__, "font doesn't really fit (%i/%i)? (<%s>)\n", placed, font.glyph_count(), font.ft_filename.data());
	ogl_texture *const t = ogl_get_free_texture();
	ogl_init_texture(*t, w, h, (font.ft_flags & FT_COLOR) ? OGL_FLAG_ALPHA : OGL_FLAG_ALPHA | OGL_FLAG_NOCOLOR);
	// Set after packing, so the glyph bitmaps did not copy this pointer and have only bm_parent to
	// lead to it. Loading comes last because it needs the packed pixels.
	font.ft_parent_bitmap.gltexture = t;
	ogl_loadbmtexture_f(font.ft_parent_bitmap, CGameCfg.TexFilt, false, false);
}

grs_font_ptr gr_init_font(const char *fontname)
{
	grs_font_ptr font = gr_internal_init_font(fontname);
	if (!font)
		return font;
	if (grd_curcanv)
	{
		// Loading a font also selects it on the current canvas and resets both text colours to 0.
		grd_curcanv->cv_font = font.get();
		grd_curcanv->cv_font_fg_color = 0;
		grd_curcanv->cv_font_bg_color = 0;
	}
	if (font->ft_flags & FT_COLOR)
	{
		const auto slot = std::find(open_font.begin(), open_font.end(), nullptr);
		if (slot == open_font.end())
			throw std::logic_error("too many open fonts");
		*slot = font.get();
	}
	ogl_init_font(*font);
	return font;
}

// Takes ownership, so the font is destroyed on return. Only the current canvas is made to forget
// it; other canvases that use it must be given another font first.
void gr_close_font(grs_font_ptr font)
{
	if (!font)
		return;
	if (font->ft_parent_bitmap.gltexture)
		ogl_freebmtexture(font->ft_parent_bitmap);
	if (font->ft_flags & FT_COLOR)
	{
		// Pairs with the entry made in gr_init_font; a coloured font that was never listed throws.
		const auto slot = std::find(open_font.begin(), open_font.end(), font.get());
		if (slot == open_font.end())
			throw std::logic_error("closing non-open font");
		*slot = nullptr;
	}
	if (grd_curcanv && grd_curcanv->cv_font == font.get())
		grd_curcanv->cv_font = nullptr;
}

void gr_set_curfont(const grs_font *font)
{
	grd_curcanv->cv_font = font;
}

void gr_set_fontcolor(int fg, int bg)
{
	// Stored signed, so that -1 for a transparent background stays distinct from index 255.
	grd_curcanv->cv_font_fg_color = static_cast<int16_t>(fg);
	grd_curcanv->cv_font_bg_color = static_cast<int16_t>(bg);
}

// The files are read again because recolouring overwrote the original indices, so the loaded
// glyphs cannot be matched to a new palette.
void gr_remap_color_fonts()
{
	for (grs_font *const font : open_font)
	{
		if (!font)
			continue;
		// The font object stays where it is, so that pointers to it remain
		// valid; a file that can no longer be read keeps the old glyphs.
		grs_font_ptr fresh = gr_internal_init_font(font->ft_filename.data());
		if (!fresh)
			continue;
		// Must precede the move, which overwrites the only reference to the old texture.
		if (font->ft_parent_bitmap.gltexture)
			ogl_freebmtexture(font->ft_parent_bitmap);
		*font = std::move(*fresh);
		// Packing waits until after the move, so that the glyph bitmaps refer to the atlas in the
		// lasting object and not in the temporary one.
		ogl_init_font(*font);
	}
}

} // namespace vkc
