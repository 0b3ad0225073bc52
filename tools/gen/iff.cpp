/*
 * Builds IFF pictures and animations in memory, from the innermost data outwards. Header, palette
 * and pixel data are each made as plain bytes, wrapped as chunks and joined inside a FORM. Pixels
 * are stored either as whole bytes per row or, for ILBM, as separate bit planes, and ByteRun1
 * packs each row or plane by itself. An animation nests one complete picture and then one FORM per
 * later frame, which holds only the differences from the frame before it. Sizes that do not fit
 * the stated dimensions throw.
 */
#include "gen-iff.h"

#include <algorithm>
#include <stdexcept>

namespace vkgen
{

namespace
{

void put_id(writer &w, std::string_view id)
{
	if (id.size() != 4)
		throw std::invalid_argument("vkgen: IFF identifiers have 4 characters");
	w.text(id);
}

// Pixel rows as bit planes: nplanes rows of s bytes per pixel row.
bytes plane_row(const uint8_t *row, unsigned w, unsigned plane)
{
	const unsigned s = (w + 7) / 8;
	bytes out(s, 0);
	// The leftmost pixel goes to the highest bit: x = 10 sets bit 0x20 of byte 1.
	for (unsigned x = 0; x < w; ++x)
		if ((row[x] >> plane) & 1)
			out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
	return out;
}

} // namespace

bytes iff_chunk(std::string_view id, const bytes &data)
{
	writer w;
	put_id(w, id);
	w.be32(static_cast<uint32_t>(data.size()));
	w.raw(data);
	// Chunks start at even offsets, so odd data gets a pad byte that the size field above does not
	// count.
	if (data.size() & 1)
		w.u8(0);
	return w.data;
}

bytes iff_form(std::string_view type, const bytes &chunks)
{
	writer w;
	put_id(w, "FORM");
	// The FORM's size covers the four-character type as well as the chunks, but not the eight
	// bytes before it.
	w.be32(static_cast<uint32_t>(chunks.size() + 4));
	put_id(w, type);
	w.raw(chunks);
	return w.data;
}

bytes iff_bmhd_data(const iff_bmhd &h)
{
	writer w;
	w.be16(h.w).be16(h.h).be16(static_cast<uint16_t>(h.x)).be16(static_cast<uint16_t>(h.y));
	w.u8(h.nplanes).u8(h.masking).u8(h.compression).u8(0);
	w.be16(h.transparentcolor).u8(h.xaspect).u8(h.yaspect);
	w.be16(static_cast<uint16_t>(h.pagewidth)).be16(static_cast<uint16_t>(h.pageheight));
	return w.data;
}

bytes iff_cmap_data(const palette6 &p, unsigned ncolors)
{
	writer w;
	// Scales the palette's 0-63 components to bytes, so 63 becomes 252. Asking for more colours
	// than the palette has writes just those it has.
	for (unsigned i = 0; i < ncolors && i < p.size(); ++i)
		w.u8(static_cast<uint8_t>(p[i].r * 4)).u8(static_cast<uint8_t>(p[i].g * 4)).u8(static_cast<uint8_t>(p[i].b * 4));
	return w.data;
}

bytes iff_byterun1(const uint8_t *data, size_t n)
{
	bytes out;
	size_t i = 0;
	while (i < n)
	{
		size_t run = 1;
		while (i + run < n && run < 128 && data[i + run] == data[i])
			++run;
		if (run >= 3)
		{
			// A run is stored as the negative of its length less one, then the value: 3 gives 0xFE
			// and 128 gives 0x81. Runs of two stay literals, since packing them would save
			// nothing.
			out.push_back(static_cast<uint8_t>(static_cast<int8_t>(1 - static_cast<int>(run))));
			out.push_back(data[i]);
			i += run;
			continue;
		}
		// Literals up to the next run of three or the 128-byte limit.
		size_t lit = 0;
		while (i + lit < n && lit < 128)
		{
			// This cannot stop the loop on its first byte, because a run of three there was
			// already taken above. So lit is at least 1 and the lit - 1 written below does not
			// wrap.
			if (i + lit + 2 < n && data[i + lit] == data[i + lit + 1] && data[i + lit] == data[i + lit + 2])
				break;
			++lit;
		}
		out.push_back(static_cast<uint8_t>(lit - 1));
		out.insert(out.end(), data + i, data + i + lit);
		i += lit;
	}
	return out;
}

bytes iff_body_data(const iff_image &img, bool ilbm)
{
	const unsigned w = img.header.w, h = img.header.h;
	// The row pointers below are computed from w and h alone, so a mismatch has to be caught here.
	if (img.pixels.size() != static_cast<size_t>(w) * h)
		throw std::invalid_argument("vkgen: IFF pixel count is not w x h");
	const bool compressed = img.header.compression == 1;
	bytes out;
	for (unsigned y = 0; y < h; ++y)
	{
		const uint8_t *const row = img.pixels.data() + static_cast<size_t>(y) * w;
		if (!ilbm)
		{
			// Rows are padded to an even length: with the last pixel again
			// when compressed, else with 0.
			bytes r(w + (w & 1), 0);
			std::copy(row, row + w, r.begin());
			if (w & 1 && compressed)
				r[w] = row[w - 1];
			if (compressed)
			{
				const bytes enc = iff_byterun1(r.data(), r.size());
				out.insert(out.end(), enc.begin(), enc.end());
			}
			else
				out.insert(out.end(), r.begin(), r.end());
			continue;
		}
		std::vector<bytes> planes;
		for (unsigned k = 0; k < img.header.nplanes; ++k)
			planes.push_back(plane_row(row, w, k));
		// Masking 1 adds a mask plane after the colour planes; with all bits set, every pixel is
		// opaque.
		if (img.header.masking == 1)
			planes.push_back(bytes((w + 7) / 8, 0xFF));
		if (compressed)
			for (auto &p : planes)
			{
				if (p.size() & 1)
					p.push_back(p.back());
				const bytes enc = iff_byterun1(p.data(), p.size());
				out.insert(out.end(), enc.begin(), enc.end());
			}
		else
		{
			for (const auto &p : planes)
				out.insert(out.end(), p.begin(), p.end());
			if (w & 1)
				out.push_back(0);
		}
	}
	return out;
}

bytes iff_picture_file(const iff_image &img, bool ilbm)
{
	writer chunks;
	chunks.raw(iff_chunk("BMHD", iff_bmhd_data(img.header)));
	chunks.raw(iff_chunk("CMAP", iff_cmap_data(img.palette, img.ncolors)));
	chunks.raw(iff_chunk("BODY", iff_body_data(img, ilbm)));
	return iff_form(ilbm ? "ILBM" : "PBM ", chunks.data);
}

// Encodes each row as an operation count followed by the operations: 0x80 + k skips k unchanged
// pixels, 0 then k and a value repeats that value, and a plain k is followed by k literal pixels.
// With a previous row of 1 1 1 1 1 and a next row of 1 7 7 7 1, the output is 3, then 0x81, 0 3 7,
// 0x81.
bytes iff_delta_data(const std::vector<uint8_t> &prev, const std::vector<uint8_t> &next, unsigned w, unsigned h)
{
	if (prev.size() != static_cast<size_t>(w) * h || next.size() != prev.size())
		throw std::invalid_argument("vkgen: IFF frames are not w x h");
	bytes out(4, 0);
	for (unsigned y = 0; y < h; ++y)
	{
		const uint8_t *const p = prev.data() + static_cast<size_t>(y) * w;
		const uint8_t *const n = next.data() + static_cast<size_t>(y) * w;
		bytes ops;
		unsigned count = 0;
		for (unsigned x = 0; x < w;)
		{
			unsigned k = 0;
			if (n[x] == p[x])
			{
				while (x + k < w && k < 0x7F && n[x + k] == p[x + k])
					++k;
				ops.push_back(static_cast<uint8_t>(0x80 + k));
			}
			else
			{
				// The run looks at the new frame only, so it may also rewrite pixels that did not
				// change, which does no harm.
				while (x + k < w && k < 255 && n[x + k] == n[x])
					++k;
				if (k >= 3)
				{
					ops.push_back(0);
					ops.push_back(static_cast<uint8_t>(k));
					ops.push_back(n[x]);
				}
				else
				{
					k = 0;
					while (x + k < w && k < 0x80 && n[x + k] != p[x + k] &&
					       !(x + k + 2 < w && n[x + k] == n[x + k + 1] && n[x + k] == n[x + k + 2]))
						++k;
					if (!k)
						k = 1;
					ops.push_back(static_cast<uint8_t>(k));
					ops.insert(ops.end(), n + x, n + x + k);
				}
			}
			x += k;
			++count;
		}
		// The count is stored in one byte ahead of the row's operations.
		if (count > 255)
			throw std::length_error("vkgen: too many delta operations in one row");
		out.push_back(static_cast<uint8_t>(count));
		out.insert(out.end(), ops.begin(), ops.end());
	}
	if (out.size() & 1)
		out.push_back(0);
	return out;
}

bytes iff_anim_file(const iff_image &first, const std::vector<std::vector<uint8_t>> &later_frames, bool ilbm)
{
	writer frames;
	{
		bytes body = iff_body_data(first, ilbm);
		// Evens out the body from inside, so that iff_chunk adds no pad byte. Uncompressed data is
		// left alone, as there the extra byte would be read as a pixel.
		if ((body.size() & 1) && first.header.compression == 1)
			body.insert(body.begin(), 0x80); // a no-op control byte
		writer chunks;
		chunks.raw(iff_chunk("BMHD", iff_bmhd_data(first.header)));
		chunks.raw(iff_chunk("CMAP", iff_cmap_data(first.palette, first.ncolors)));
		chunks.raw(iff_chunk("BODY", body));
		frames.raw(iff_form(ilbm ? "ILBM" : "PBM ", chunks.data));
	}
	// Each delta is taken against the frame just before it, not the first, so the frames must be
	// in playing order. The pointer refers to the caller's vectors, which outlive the loop.
	const std::vector<uint8_t> *prev = &first.pixels;
	for (const auto &f : later_frames)
	{
		writer chunks;
		bytes anhd(40, 0);
		anhd[0] = 5; // byte-vertical delta
		chunks.raw(iff_chunk("ANHD", anhd));
		chunks.raw(iff_chunk("DLTA", iff_delta_data(*prev, f, first.header.w, first.header.h)));
		frames.raw(iff_form(ilbm ? "ILBM" : "PBM ", chunks.data));
		prev = &f;
	}
	return iff_form("ANIM", frames.data);
}

} // namespace vkgen
