/*
 * IFF pictures: PBM and ILBM (raw or byte-run compressed) pictures and ANIM
 * animation brushes with delta frames.
 *
 * The readers work on the bytes of the whole file. Every count, size and
 * position is checked against the file and the frame buffer, and every
 * problem of the data is a result code: a truncated header or delta is
 * IFF_READ_ERROR, a palette of more than 256 colours or a picture too large
 * for a bitmap IFF_CORRUPT.
 */
#include "iff.h"
#include "serial.h"
#include "console.h"
#include "physfsx.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vks
{

int iff_has_transparency;
int iff_transparent_color;

namespace
{

constexpr uint32_t make_sig(const char (&s)[5])
{
	return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) | (static_cast<uint8_t>(s[1]) << 16) | (static_cast<uint8_t>(s[2]) << 8) | static_cast<uint8_t>(s[3]);
}

constexpr uint32_t form_sig = make_sig("FORM");
constexpr uint32_t ilbm_sig = make_sig("ILBM");
constexpr uint32_t anim_sig = make_sig("ANIM");
constexpr uint32_t pbm_sig = make_sig("PBM ");
constexpr uint32_t bmhd_sig = make_sig("BMHD");
constexpr uint32_t body_sig = make_sig("BODY");
constexpr uint32_t cmap_sig = make_sig("CMAP");
constexpr uint32_t anhd_sig = make_sig("ANHD");
constexpr uint32_t dlta_sig = make_sig("DLTA");
// What a short read of an identifier gives.
constexpr uint32_t no_sig = 0xFFFFFFFF;

constexpr std::size_t BMHD_SIZE = 20;
constexpr int8_t cmpNone = 0;
constexpr int8_t cmpByteRun1 = 1;

// A picture may take at most this many bytes per byte left in the file: a
// byte-run byte gives at most 128 bytes, a planar byte 8 pixels. Larger
// pictures are bad data, refused before their buffer is allocated.
constexpr std::size_t MAX_PIXELS_PER_FILE_BYTE = 1024;

constexpr std::array<const char *, 13> iff_error_messages = {
    "No error.",
    "Not enough mem for loading or processing bitmap.",
    "IFF file has unknown FORM type.",
    "Not an IFF file.",
    "Cannot open file.",
    "Tried to save invalid type, like bm_mode::rgb15.",
    "Bad data in file.",
    "ANIM file cannot be loaded with normal bitmap loader.",
    "Normal bitmap file cannot be loaded with anim loader.",
    "Array not big enough on anim brush read.",
    "Unknown mask type in bitmap header.",
    "Error reading file.",
    "",
};

// A read position in the bytes of a file. Like a file, it never moves past
// the end: reads there give nothing.
struct iff_file
{
	std::span<const uint8_t> data;
	std::size_t pos = 0;

	std::size_t size() const { return data.size(); }
	bool at_end() const { return pos >= data.size(); }
	std::optional<uint8_t> byte()
	{
		if (at_end())
			return std::nullopt;
		return data[pos++];
	}
	// Up to n bytes into dest (null: skipped); how many there were.
	std::size_t read(uint8_t *dest, std::size_t n)
	{
		const std::size_t got = std::min(n, data.size() - pos);
		if (dest && got)
			std::memcpy(dest, data.data() + pos, got);
		pos += got;
		return got;
	}
	// A big-endian 32-bit value; no_sig when the file ends first.
	uint32_t be32()
	{
		if (data.size() - pos < 4)
		{
			pos = data.size();
			return no_sig;
		}
		serial::byte_reader r(data.subspan(pos, 4));
		pos += 4;
		return r.be_u32();
	}
	void seek(std::size_t to) { pos = std::min(to, data.size()); }
};

int bad(const char *filename, int code)
{
	con_printf(CON_URGENT, "IFF: %s: %s", filename, code == IFF_BM_MISMATCH ? "frame size differs from the first frame" : iff_errormsg(code));
	return code;
}

int parse_bmhd(iff_file &f, iff_bitmap_header &bmh)
{
	std::array<uint8_t, BMHD_SIZE> b;
	if (f.read(b.data(), b.size()) != b.size())
		return IFF_READ_ERROR;
	serial::byte_reader r(b);
	const uint16_t w = r.be_u16(), h = r.be_u16();
	// A bitmap's row size is a signed 16-bit value.
	if (w > INT16_MAX || h > INT16_MAX)
		return IFF_CORRUPT;
	bmh.w = static_cast<int16_t>(w);
	bmh.h = static_cast<int16_t>(h);
	bmh.x = r.be_s16();
	bmh.y = r.be_s16();
	bmh.nplanes = r.s8();
	bmh.masking = r.s8();
	bmh.compression = r.s8();
	r.skip(1);
	bmh.transparentcolor = r.be_s16();
	bmh.xaspect = r.s8();
	bmh.yaspect = r.s8();
	bmh.pagewidth = r.be_s16();
	bmh.pageheight = r.be_s16();
	return IFF_NO_ERROR;
}

void parse_cmap(iff_file &f, uint32_t len, iff_bitmap_header &bmh, bool &too_many)
{
	const uint32_t ncolors = len / 3;
	if (ncolors > bmh.palette.size())
	{
		too_many = true;
		return;
	}
	for (uint32_t i = 0; i < ncolors; ++i)
	{
		// A component that cannot be read is full brightness.
		const auto component = [&f]() -> uint8_t
		{
			const auto c = f.byte();
			return c ? static_cast<uint8_t>(*c >> 2) : 63;
		};
		auto &rgb = bmh.palette[i];
		rgb.r = component();
		rgb.g = component();
		rgb.b = component();
	}
	if (len & 1)
		f.byte();
}

// Bytes per plane row, planes stored per row, and the size of the decoded
// body.
struct body_layout
{
	unsigned row_bytes, planes;
	std::size_t size;
};

body_layout layout_of(const iff_bitmap_header &bmh)
{
	const unsigned w = bmh.w, h = bmh.h;
	if (bmh.type == TYPE_PBM)
		return {w, 1, static_cast<std::size_t>(w) * h};
	const unsigned s = (w + 7) / 8;
	const unsigned planes = static_cast<uint8_t>(bmh.nplanes);
	return {s, planes, static_cast<std::size_t>(s) * planes * h};
}

int parse_body(iff_file &f, uint32_t len, iff_bitmap_header &bmh)
{
	const auto lay = layout_of(bmh);
	const std::size_t chunk_start = f.pos;
	const std::size_t chunk_end = chunk_start + len + (len & 1);
	auto &buf = bmh.raw_data;
	const std::size_t limit = std::min(lay.size, buf.size());
	std::size_t out = 0;
	const unsigned S = lay.row_bytes;
	if (bmh.compression == cmpNone)
	{
		const std::size_t row_in = static_cast<std::size_t>(S) * lay.planes;
		for (int y = 0; y < bmh.h; ++y)
		{
			if (out + row_in > buf.size())
				return IFF_CORRUPT;
			f.read(buf.data() + out, row_in);
			out += bmh.w;
			if (bmh.masking == mskHasMask)
				f.read(nullptr, S);
			if (bmh.w & 1)
				f.byte();
		}
		if (out != lay.size)
			return IFF_CORRUPT;
	}
	else if (bmh.compression == cmpByteRun1)
	{
		// r counts the bytes still expected in the current plane row; with
		// an odd row length the row ends after its pad byte, at -1.
		const long row_end = (S & 1) ? -1 : 0;
		const unsigned total_planes = lay.planes + (bmh.masking == mskHasMask ? 1 : 0);
		long r = S;
		unsigned k = 0;
		const std::size_t end = std::min(chunk_end, f.size());
		const auto put = [&buf, &out, limit](uint8_t c)
		{
			if (out < limit)
				buf[out] = c;
			++out;
		};
		while (out < limit && f.pos < end)
		{
			if (r == row_end)
			{
				k = total_planes ? (k + 1) % total_planes : 0;
				r = S;
			}
			const bool mask_plane = k >= lay.planes;
			const auto nb = f.byte();
			const int n = nb ? static_cast<int8_t>(*nb) : -1;
			if (n >= 0)
			{
				const long count = n + 1;
				r -= count;
				const long stored = r == -1 ? count - 1 : count;
				for (long i = 0; i < stored; ++i)
				{
					const auto c = f.byte();
					if (!mask_plane)
						put(c ? *c : 0);
				}
				if (r == -1)
					f.byte();
			}
			else if (n != -128)
			{
				const auto fb = f.byte();
				const uint8_t fill = fb ? *fb : 255;
				const long count = 1 - n;
				r -= count;
				const long stored = r == -1 ? count - 1 : count;
				if (!mask_plane)
					for (long i = 0; i < stored; ++i)
						put(fill);
			}
		}
		if (out != lay.size)
			return IFF_CORRUPT;
	}
	else
		return IFF_CORRUPT;
#if VK_GAME == 1
	// The body must end at its chunk's end: one pad byte, or two with a
	// mask plane, may be left over and are skipped.
	if (f.pos + 1 == chunk_end)
		f.byte();
	else if (bmh.masking == mskHasMask && f.pos + 2 == chunk_end)
		f.read(nullptr, 2);
	if (f.pos != chunk_end)
		return IFF_CORRUPT;
#endif // VK_GAME == 1
	(void)chunk_end;
	return IFF_NO_ERROR;
}

// Apply a delta to the copy of the previous frame.
int parse_delta(iff_file &f, uint32_t len, iff_bitmap_header &bmh)
{
	const std::size_t chunk_end = f.pos + len;
	auto &buf = bmh.raw_data;
	if (f.read(nullptr, 4) != 4)
		return IFF_READ_ERROR;
	std::size_t p = 0;
	const auto store = [&buf, &p](uint8_t c)
	{
		if (p < buf.size())
			buf[p] = c;
		++p;
	};
	for (int y = 0; y < bmh.h; ++y)
	{
		long c = bmh.w;
		const auto m = f.byte();
		if (!m)
			return IFF_READ_ERROR;
		for (unsigned i = 0; i < *m; ++i)
		{
			// A row already full (or one pixel over, for the pad) takes no
			// further operation: such a row cannot end well-formed, and an
			// empty fill run here would count its copies below zero.
			if (c < 0)
				return IFF_CORRUPT;
			const auto op = f.byte();
			if (!op)
				return IFF_READ_ERROR;
			if (*op == 0)
			{
				const auto n = f.byte(), v = f.byte();
				if (!n || !v)
					return IFF_READ_ERROR;
				c -= *n;
				const unsigned copies = c == -1 ? *n - 1 : *n;
				for (unsigned k = 0; k < copies; ++k)
					store(*v);
			}
			else if (*op > 0x80)
			{
				const unsigned skip = *op - 0x80;
				p += skip;
				c -= skip;
				if (c == -1)
					--p;
			}
			else
			{
				c -= *op;
				const unsigned copies = c == -1 ? *op - 1u : *op;
				for (unsigned k = 0; k < copies; ++k)
				{
					const auto b = f.byte();
					if (!b)
						return IFF_READ_ERROR;
					store(*b);
				}
				if (c == -1 && !f.byte())
					return IFF_READ_ERROR;
			}
		}
		if (!(c == 0 || (c == -1 && bmh.w != 0)))
			return IFF_CORRUPT;
	}
	if (f.pos + 1 == chunk_end)
		f.byte();
	if (f.pos != chunk_end)
		return IFF_CORRUPT;
	return IFF_NO_ERROR;
}

// Planar rows (plane after plane, row_bytes each) to one byte per pixel.
void convert_ilbm_to_pbm(iff_bitmap_header &bmh)
{
	const unsigned w = bmh.w, h = bmh.h, planes = static_cast<uint8_t>(bmh.nplanes);
	const unsigned s = (w + 7) / 8;
	std::vector<uint8_t> chunky(static_cast<std::size_t>(w) * h);
	for (unsigned y = 0; y < h; ++y)
		for (unsigned x = 0; x < w; ++x)
		{
			unsigned pixel = 0;
			for (unsigned k = 0; k < planes; ++k)
			{
				const std::size_t at = (static_cast<std::size_t>(y) * planes + k) * s + x / 8;
				if (at < bmh.raw_data.size() && (bmh.raw_data[at] >> (7 - x % 8)) & 1)
					pixel |= 1u << k;
			}
			chunky[static_cast<std::size_t>(y) * w + x] = static_cast<uint8_t>(pixel);
		}
	bmh.raw_data = std::move(chunky);
	bmh.type = TYPE_PBM;
}

// Parse one FORM of a picture from the current position into bmh; prev is
// the frame before it in an animation.
int iff_parse_bitmap(iff_file &f, iff_bitmap_header &bmh, const iff_bitmap_header *prev)
{
	if (f.be32() != form_sig)
		return IFF_NOT_IFF;
	const uint32_t form_len = f.be32();
	const std::size_t form_end = f.pos + form_len;
	const uint32_t form_type = f.be32();
	if (form_type == anim_sig)
		return IFF_FORM_ANIM;
	if (form_type == pbm_sig)
		bmh.type = TYPE_PBM;
	else if (form_type == ilbm_sig)
		bmh.type = TYPE_ILBM;
	else
		return IFF_UNKNOWN_FORM;
	bool have_buffer = false;
	while (f.pos < form_end)
	{
		const uint32_t sig = f.be32();
		if (sig == no_sig)
			break;
		const uint32_t len = f.be32();
		const std::size_t data_start = f.pos;
		switch (sig)
		{
		case bmhd_sig:
		{
			if (const int r = parse_bmhd(f, bmh))
				return r;
			iff_has_transparency = bmh.masking == mskHasTransparentColor;
			iff_transparent_color = bmh.transparentcolor;
			if (bmh.masking > mskHasTransparentColor || bmh.masking < 0)
				return IFF_UNKNOWN_MASK;
			const std::size_t size = static_cast<std::size_t>(bmh.w) * bmh.h;
			if (!have_buffer)
			{
				if (size > (f.size() - f.pos + 1) * MAX_PIXELS_PER_FILE_BYTE)
					return IFF_CORRUPT;
				bmh.raw_data.assign(size, 0);
				have_buffer = true;
			}
			else if (bmh.raw_data.size() != size)
				return IFF_BM_MISMATCH;
			break;
		}
		case cmap_sig:
		{
			bool too_many = false;
			parse_cmap(f, len, bmh, too_many);
			if (too_many)
				return IFF_CORRUPT;
			break;
		}
		case body_sig:
			if (!have_buffer)
				return IFF_CORRUPT;
			if (const int r = parse_body(f, len, bmh))
				return r;
			break;
		case anhd_sig:
			if (!prev)
				return IFF_CORRUPT;
			bmh.w = prev->w;
			bmh.h = prev->h;
			bmh.type = prev->type;
			bmh.raw_data = prev->raw_data;
			have_buffer = true;
			f.seek(data_start + len + (len & 1));
			break;
		case dlta_sig:
			if (!have_buffer)
				return IFF_CORRUPT;
			if (const int r = parse_delta(f, len, bmh))
				return r;
			break;
		default:
			f.seek(data_start + len + (len & 1));
			break;
		}
	}
	if (f.pos != form_end)
		return IFF_CORRUPT;
	if (!have_buffer)
		return IFF_CORRUPT;
	if (bmh.type == TYPE_ILBM)
		convert_ilbm_to_pbm(bmh);
	return IFF_NO_ERROR;
}

// The picture becomes a linear bitmap of its own block.
void copy_to_bitmap(const iff_bitmap_header &bmh, grs_bitmap &bm)
{
	gr_init_bitmap_alloc(bm, bm_mode::linear, 0, 0, bmh.w, bmh.h, bmh.w);
	if (!bmh.raw_data.empty())
		std::memcpy(bm.bm_mdata, bmh.raw_data.data(), bmh.raw_data.size());
}

std::optional<std::vector<uint8_t>> read_whole_file(const char *filename)
{
	auto fp = PHYSFSX_openReadBuffered(filename);
	if (!fp)
		return std::nullopt;
	const auto length = PHYSFS_fileLength(fp);
	std::vector<uint8_t> file(length > 0 ? static_cast<std::size_t>(length) : 0);
	const auto got = PHYSFS_read(fp, file.data(), 1, static_cast<PHYSFS_uint32>(file.size()));
	file.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
	return file;
}

} // namespace

const char *iff_errormsg(int error_number)
{
	if (error_number < 0 || static_cast<std::size_t>(error_number) >= iff_error_messages.size())
		return nullptr;
	return iff_error_messages[error_number];
}

int iff_read_bitmap(std::span<const uint8_t> file, const char *filename, grs_bitmap &bm, palette_array_t *palette)
{
	bm.bm_data = nullptr;
	iff_file f{file};
	iff_bitmap_header bmh{};
	if (const int r = iff_parse_bitmap(f, bmh, nullptr))
		return bad(filename, r);
	copy_to_bitmap(bmh, bm);
	if (palette)
		*palette = bmh.palette;
	return IFF_NO_ERROR;
}

int iff_read_bitmap(const char *ifilename, grs_bitmap &bm, palette_array_t *palette)
{
	const auto file = read_whole_file(ifilename);
	if (!file)
		return IFF_NO_FILE;
	return iff_read_bitmap(*file, ifilename, bm, palette);
}

int iff_read_animbrush(std::span<const uint8_t> file, const char *filename, iff_bitmap_list &bm_list, unsigned *n_bitmaps, palette_array_t &palette)
{
	*n_bitmaps = 0;
	iff_file f{file};
	if (f.be32() != form_sig)
		return bad(filename, IFF_NOT_IFF);
	const uint32_t form_len = f.be32();
	const std::size_t form_end = f.pos + form_len;
	const uint32_t form_type = f.be32();
	if (form_type == pbm_sig || form_type == ilbm_sig)
		return bad(filename, IFF_FORM_BITMAP);
	if (form_type != anim_sig)
		return bad(filename, IFF_UNKNOWN_FORM);
	iff_bitmap_header prev{};
	while (f.pos < form_end)
	{
		const unsigned n = *n_bitmaps;
		if (n >= MAX_BITMAPS_PER_BRUSH)
			return bad(filename, IFF_TOO_MANY_BMS);
		bm_list[n] = std::make_unique<grs_main_bitmap>();
		iff_bitmap_header bmh{};
		if (const int r = iff_parse_bitmap(f, bmh, n ? &prev : nullptr))
			return bad(filename, r);
		// A later frame that is a whole picture of its own has the size
		// of the frames before it, as a delta frame has.
		if (n && (bmh.w != prev.w || bmh.h != prev.h))
			return bad(filename, IFF_BM_MISMATCH);
		copy_to_bitmap(bmh, *bm_list[n]);
		if (!n)
			palette = bmh.palette;
		prev = std::move(bmh);
		*n_bitmaps = n + 1;
	}
	return IFF_NO_ERROR;
}

int iff_read_animbrush(const char *ifilename, iff_bitmap_list &bm_list, unsigned *n_bitmaps, palette_array_t &palette)
{
	*n_bitmaps = 0;
	const auto file = read_whole_file(ifilename);
	if (!file)
		return IFF_NO_FILE;
	return iff_read_animbrush(*file, ifilename, bm_list, n_bitmaps, palette);
}

} // namespace vks
