/*
 * GL texture records: the fixed table, conversion of palettised (or RLE)
 * bitmaps into power-of-two RGB and RGBA textures with their transparent
 * colours, edge padding, filtering, upload and freeing.
 */
#include "cargs.h"
#include "cgamecfg.h"
#include "console.h"
#include "errors.h"
#include "ogl-backend.h"
#include "ogl-draw.h"
#include "ogl_init.h"
#include "palette.h"
#include "rle.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vkc
{

std::array<ogl_texture, OGL_TEXTURE_LIST_SIZE> ogl_texture_list;
int ogl_texture_list_cur;
int r_texcount, r_cachedtexcount;
const palette_array_t *ogl_pal = &gr_palette;

namespace
{

// Where RLE bitmaps are expanded before upload.
std::array<uint8_t, OGL_DECODEBUF_SIZE> decodebuf;

grs_bitmap &ogl_root_bitmap(grs_bitmap &bm)
{
	grs_bitmap *root = &bm;
	while (root->bm_parent)
		root = root->bm_parent;
	return *root;
}

// Screen size that bounds the texture size (the conversion buffer is sized
// for it).
unsigned ogl_screen_width()
{
	return grd_curscreen ? grd_curscreen->get_screen_width() : 0;
}

unsigned ogl_screen_height()
{
	return grd_curscreen ? grd_curscreen->get_screen_height() : 0;
}

[[noreturn]] void ogl_texture_too_big(int w, int h)
{
	Error("common/arch/ogl/ogl", __LINE__, __func__, "Texture is too big: %ix%i", w, h);
}

} // namespace

ogl_texture *ogl_get_free_texture()
{
	for (std::size_t n = 0; n < OGL_TEXTURE_LIST_SIZE; ++n)
	{
		auto &t = ogl_texture_list[ogl_texture_list_cur];
		if (!t.handle && !t.w)
			return &t;
		if (++ogl_texture_list_cur >= static_cast<int>(OGL_TEXTURE_LIST_SIZE))
			ogl_texture_list_cur = 0;
	}
	Error_puts("common/arch/ogl/ogl", __LINE__, __func__, "OGL: texture list full!\n");
}

void ogl_init_texture(ogl_texture &t, int w, int h, int flags)
{
	t = {};
	ogl_backend_texture_formats(flags, t.internalformat, t.format);
	t.w = t.lw = w;
	t.h = h;
	t.prio = OGL_DEFAULT_PRIO;
	t.wrapstate = -1;
}

void ogl_init_texture_list_internal()
{
	for (auto &t : ogl_texture_list)
		ogl_init_texture(t, 0, 0, 0);
	ogl_texture_list_cur = 0;
}

void ogl_smash_texture_list_internal()
{
	for (auto &t : ogl_texture_list)
	{
		if (t.handle)
		{
			glDeleteTextures(1, &t.handle);
			t.handle = 0;
		}
		t.wrapstate = -1;
	}
	ogl_free_cached_vertex_arrays();
}

int ogl_texture_bytes_per_texel(GLenum format)
{
	switch (format)
	{
	case GL_RGB:
		return 3;
	case GL_RGBA:
		return 4;
	case GL_LUMINANCE:
		return 1;
	case GL_LUMINANCE_ALPHA:
		return 2;
	case GL_COLOR_INDEX:
		return ogl_desktop_gl ? 1 : 0;
	default:
		return 0;
	}
}

namespace
{

// What one palette index becomes in a texture of one format: up to 4
// bytes per texel.
using ogl_texel_table = std::array<std::array<uint8_t, 4>, 256>;

// The texels of one texture format and set of bitmap flags, decided once
// per texture.
void ogl_build_texel_table(ogl_texel_table &table, GLenum type, int bm_flags, const palette_array_t &pal)
{
	const bool super_transparent = bm_flags & BM_FLAG_SUPER_TRANSPARENT;
	const bool transparent = bm_flags & BM_FLAG_TRANSPARENT;
	for (unsigned c = 0; c < 256; ++c)
	{
		auto &t = table[c];
		t = {};
		if (type == GL_COLOR_INDEX)
			t[0] = static_cast<uint8_t>(c);
		else if (c == 254 && super_transparent)
		{
			// White without alpha (the formats without alpha never get
			// here: see ogl_check_super_transparency).
			t[0] = 255;
			if (type == GL_RGBA)
				t[1] = t[2] = 255;
		}
		else if (c == 255 && transparent)
		{
		}
		else if (type == GL_RGB || type == GL_RGBA)
		{
			const auto &rgb = pal[c];
			t = {static_cast<uint8_t>(rgb.r * 4), static_cast<uint8_t>(rgb.g * 4), static_cast<uint8_t>(rgb.b * 4), 255};
		}
		else
			t = {255, 255, 0, 0}; // luminance (one byte) and luminance-alpha
	}
}

// A super-transparent texel has no form in a texture without alpha: fatal
// when the image holds one.
void ogl_check_super_transparency(const uint8_t *data, int lw, int w, int h, GLenum type, int bm_flags, int dxo, int dyo)
{
	if (!(bm_flags & BM_FLAG_SUPER_TRANSPARENT) || type == GL_COLOR_INDEX || type == GL_RGBA || type == GL_LUMINANCE_ALPHA || !data || w <= 0)
		return;
	for (int y = 0; y < h; ++y)
		if (std::memchr(data + static_cast<std::ptrdiff_t>(dyo + y) * lw + dxo, 254, static_cast<std::size_t>(w)))
			Error_puts("common/arch/ogl/ogl", __LINE__, __func__, "ogl_filltexbuf unhandled super-transparent texformat\n");
}

// One texture row of B-byte texels: n source indices through the table,
// then (when repeat_last) the last one again, then zeros up to tw texels.
template <std::size_t B>
void ogl_convert_row(const uint8_t *src, int n, bool repeat_last, int tw, const ogl_texel_table &table, uint8_t *out)
{
	int x = 0;
	if constexpr (B == 3)
	{
		// Four bytes at a time, each store's last byte overwritten by the
		// next texel; the last texel of the run is stored alone.
		for (; x + 1 < n; ++x, out += B)
			std::memcpy(out, table[src[x]].data(), 4);
	}
	for (; x < n; ++x, out += B)
		std::memcpy(out, table[src[x]].data(), B);
	int done = n;
	if (repeat_last && n > 0 && done < tw)
	{
		std::memcpy(out, table[src[n - 1]].data(), B);
		out += B;
		++done;
	}
	std::memset(out, 0, static_cast<std::size_t>(tw - done) * B);
}

template <std::size_t B>
void ogl_fill_rows(const uint8_t *data, uint8_t *out, int lw, int w, int h, int twidth, int theight, const ogl_texel_table &table, int dxo, int dyo)
{
	const std::size_t row_bytes = static_cast<std::size_t>(twidth) * B;
	const bool image = data && w > 0 && h > 0;
	// Image rows repeat their last texel once to the right; the row below
	// the image repeats its last row (without that corner); the rest is
	// zero.
	const int n = std::min(w, twidth);
	for (int y = 0; y < theight; ++y, out += row_bytes)
	{
		if (!image || y > h)
			std::memset(out, 0, row_bytes);
		else
		{
			const uint8_t *const src = data + static_cast<std::ptrdiff_t>(dyo + (y < h ? y : h - 1)) * lw + dxo;
			ogl_convert_row<B>(src, n, y < h, twidth, table, out);
		}
	}
}

} // namespace

void ogl_filltexbuf(const uint8_t *data, uint8_t *out, int lw, int w, int h, int twidth, int theight, int type, int bm_flags, int dxo, int dyo)
{
	const GLenum format = static_cast<GLenum>(type);
	const int bpt = ogl_texture_bytes_per_texel(format);
	if (!bpt)
		Error_puts("common/arch/ogl/ogl", __LINE__, __func__, "ogl_filltexbuf unknown texformat\n");
	ogl_check_super_transparency(data, lw, w, h, format, bm_flags, dxo, dyo);
	ogl_texel_table table;
	ogl_build_texel_table(table, format, bm_flags, *ogl_pal);
	switch (bpt)
	{
	case 1:
		ogl_fill_rows<1>(data, out, lw, w, h, twidth, theight, table, dxo, dyo);
		break;
	case 2:
		ogl_fill_rows<2>(data, out, lw, w, h, twidth, theight, table, dxo, dyo);
		break;
	case 3:
		ogl_fill_rows<3>(data, out, lw, w, h, twidth, theight, table, dxo, dyo);
		break;
	default:
		ogl_fill_rows<4>(data, out, lw, w, h, twidth, theight, table, dxo, dyo);
		break;
	}
}

void ogl_pad_transparent_edges(uint8_t *buf, int tw, int th)
{
	const long n = static_cast<long>(tw) * th;
	const auto opaque = [buf](long i)
	{ return buf[i * 4 + 3] != 0; };
	for (long i = 1; i <= n - 2; ++i)
	{
		if (opaque(i))
			continue;
		const bool above = i >= tw + 1;
		const bool below = i <= (static_cast<long>(th) - 1) * tw - 2;
		const long candidates[] = {
		    i - 1,
		    i + 1,
		    above ? i - tw : -1,
		    below ? i + tw : -1,
		    below ? i + tw - 1 : -1,
		    below ? i + tw + 1 : -1,
		    above ? i - tw - 1 : -1,
		    above ? i - tw + 1 : -1,
		};
		for (const long j : candidates)
			if (j >= 0 && opaque(j))
			{
				std::memcpy(buf + i * 4, buf + j * 4, 3);
				break;
			}
	}
}

int ogl_loadtexture(const uint8_t *data, int dxo, int dyo, ogl_texture &tex, int bm_flags, int, int texfilt, bool texanis, bool edgepad)
{
	const int w = tex.w, h = tex.h;
	tex.tw = static_cast<int>(pow2ize(static_cast<unsigned>(std::max(w, 1))));
	tex.th = static_cast<int>(pow2ize(static_cast<unsigned>(std::max(h, 1))));
	tex.u = static_cast<GLfloat>(static_cast<double>(w) / tex.tw);
	tex.v = static_cast<GLfloat>(static_cast<double>(h) / tex.th);
	const int bpt = ogl_texture_bytes_per_texel(tex.format);
	uint8_t *const texbuf = ogl_texbuf();
	// Every conversion writes tw x th texels into the shared buffer.
	const auto fits_texbuf = [&](int bytes_per_texel)
	{
		return texbuf && static_cast<std::size_t>(tex.tw) * tex.th * bytes_per_texel <= ogl_texbuf_size();
	};
	const void *upload = texbuf;
	if (bm_flags < 0)
	{
		// Ready texels, lw / w bytes each.
		const int bpp = w > 0 ? tex.lw / w : 0;
		if (!dxo && !dyo && w == tex.tw && h == tex.th)
			upload = data;
		else
		{
			if (!fits_texbuf(bpp))
				ogl_texture_too_big(w, h);
			const std::size_t row_bytes = static_cast<std::size_t>(tex.tw) * bpp;
			uint8_t *out = texbuf;
			for (int y = dyo; y < h; ++y, out += row_bytes)
			{
				const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(w - dxo, 0)) * bpp, row_bytes);
				std::memcpy(out, data + static_cast<std::ptrdiff_t>(y) * tex.lw + static_cast<std::ptrdiff_t>(dxo) * bpp, n);
				std::memset(out + n, 0, row_bytes - n);
			}
			std::memset(out, 0, texbuf + row_bytes * tex.th - out);
		}
	}
	else
	{
		if (static_cast<unsigned>(w) > std::max(1024u, ogl_screen_width()) || static_cast<unsigned>(h) > std::max(256u, ogl_screen_height()) || !fits_texbuf(bpt ? bpt : 4))
			ogl_texture_too_big(w, h);
		ogl_filltexbuf(data, texbuf, tex.lw, w, h, tex.tw, tex.th, static_cast<int>(tex.format), bm_flags, dxo, dyo);
		if (tex.format == GL_RGBA && texfilt && edgepad && !CGameArg.OglDarkEdges)
			ogl_pad_transparent_edges(texbuf, tex.tw, tex.th);
	}

	glGenTextures(1, &tex.handle);
	glBindTexture(GL_TEXTURE_2D, tex.handle);
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
	ogl_backend_texture_created(tex);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	if (texfilt == 1 && tex.tw <= 256 && tex.th <= 256)
	{
		// Every texel repeated 4 x 4 before mipmapping keeps small textures
		// sharp close up.
		const int b = bpt ? bpt : 3;
		const std::size_t src_row = static_cast<std::size_t>(tex.tw) * b;
		const std::size_t dst_row = src_row * 4;
		auto big = std::make_unique<uint8_t[]>(dst_row * 4 * tex.th);
		const auto *src = static_cast<const uint8_t *>(upload);
		uint8_t *dst = big.get();
		for (int y = 0; y < tex.th; ++y, src += src_row)
		{
			uint8_t *const row = dst;
			for (int x = 0; x < tex.tw; ++x)
				for (int k = 0; k < 4; ++k, dst += b)
					std::memcpy(dst, src + static_cast<std::size_t>(x) * b, b);
			for (int k = 1; k < 4; ++k, dst += dst_row)
				std::memcpy(dst, row, dst_row);
		}
		ogl_backend_upload(tex, ogl_upload_filter::mipmapped, texanis, tex.tw * 4, tex.th * 4, big.get());
	}
	else if (texfilt == 2)
		ogl_backend_upload(tex, ogl_upload_filter::mipmapped, texanis, tex.tw, tex.th, upload);
	else
		ogl_backend_upload(tex, ogl_upload_filter::nearest, texanis, tex.tw, tex.th, upload);

	int qw = tex.tw, qh = tex.th, bits;
	if (!ogl_backend_query_texture_bits(qw, qh, bits))
	{
		switch (tex.format)
		{
		case GL_RGB:
		case GL_RGBA:
			bits = 16;
			break;
		case GL_LUMINANCE:
		case GL_LUMINANCE_ALPHA:
			bits = 8;
			break;
		case GL_COLOR_INDEX:
			if (ogl_desktop_gl)
			{
				bits = 8;
				break;
			}
			[[fallthrough]];
		default:
			throw std::runtime_error("unknown texture format");
		}
		qw = tex.tw;
		qh = tex.th;
	}
	tex.bytes = qw * qh * bits / 8;
	tex.bytesu = w * h * bits / 8;
	++r_texcount;
	return 0;
}

void ogl_loadbmtexture_f(grs_bitmap &bm, int texfilt, bool texanis, bool edgepad)
{
	grs_bitmap &root = ogl_root_bitmap(bm);
	ogl_texture *t = root.gltexture;
	if (t && t->handle)
	{
		bm.gltexture = t;
		return;
	}
	if (t)
	{
		if (!t->w)
		{
			t->w = t->lw = root.bm_w;
			t->h = root.bm_h;
		}
	}
	else
	{
		t = ogl_get_free_texture();
		root.gltexture = t;
		ogl_init_texture(*t, root.bm_w, root.bm_h, (root.bm_flags & (BM_FLAG_TRANSPARENT | BM_FLAG_SUPER_TRANSPARENT)) ? OGL_FLAG_ALPHA : 0);
	}
	bm.gltexture = t;
	const uint8_t *source = root.bm_data;
	if (source && (root.bm_flags & BM_FLAG_RLE))
	{
		// The expanded image must fit the decoding buffer; the conversion
		// reads it at a row size of bm_w.
		const std::size_t need = static_cast<std::size_t>(root.bm_w) * root.bm_h;
		if (need > decodebuf.size())
			ogl_texture_too_big(root.bm_w, root.bm_h);
		std::fill_n(decodebuf.begin(), need, 0);
		const uint8_t *const block_end = root.bm_data + gr_rle_block_size(root);
		const uint8_t *src = gr_rle_first_row(root);
		for (unsigned y = 0; y < root.bm_h && src < block_end; ++y)
		{
			uint8_t *const row = decodebuf.data() + static_cast<std::size_t>(y) * root.bm_w;
			gr_rle_decode({src, row}, {block_end, row + root.bm_w});
			src += gr_rle_line_size(root, y);
		}
		source = decodebuf.data();
	}
	ogl_loadtexture(source, 0, 0, *t, root.bm_flags, 0, texfilt, texanis, edgepad);
}

void ogl_bindbmtex(grs_bitmap &bm, bool edgepad)
{
	ogl_loadbmtexture_f(bm, CGameCfg.TexFilt, CGameCfg.TexAnisotropy, edgepad);
	ogl_texture &t = *ogl_root_bitmap(bm).gltexture;
	glBindTexture(GL_TEXTURE_2D, t.handle);
	++t.numrend;
}

void ogl_texwrap(ogl_texture &t, int state)
{
	if (t.wrapstate != state || !t.numrend)
	{
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, state);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, state);
		t.wrapstate = state;
	}
}

void ogl_freetexture(ogl_texture &t)
{
	if (t.handle)
	{
		glDeleteTextures(1, &t.handle);
		--r_texcount;
	}
	ogl_init_texture(t, 0, 0, 0);
}

void ogl_freebmtexture(grs_bitmap &bm)
{
	ogl_texture *const t = bm.gltexture;
	if (!t)
		return;
	bm.gltexture = nullptr;
	// A sub-bitmap only borrows its root's record.
	if (bm.bm_parent)
		return;
	// The record goes back to the pool even when a mode change already
	// dropped its GL texture, so that the table does not fill up with
	// records nobody owns.
	ogl_freetexture(*t);
}

ogl_texture *ogl_bitmap_texture(const grs_bitmap &bm)
{
	const grs_bitmap *root = &bm;
	while (root->bm_parent)
		root = root->bm_parent;
	return root->gltexture;
}

void ogl_set_blending(uint8_t mode)
{
	switch (mode)
	{
	case 1:
		glBlendFunc(GL_SRC_ALPHA, GL_ONE);
		break;
	case 2:
		glBlendFunc(GL_ONE, GL_ONE);
		break;
	default:
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		break;
	}
}

unsigned ogl_check_entry_points()
{
	unsigned missing = 0;
	const auto check = [&missing](const char *name)
	{
		if (!ogl_backend_get_proc(name))
		{
			++missing;
			con_printf(CON_URGENT, "OpenGL: missing entry point %s", name);
		}
	};
#define OGL_CHECK_ENTRY_POINT(name) check(#name);
	OGL_ENTRY_POINTS_SHARED(OGL_CHECK_ENTRY_POINT)
	OGL_ENTRY_POINTS_RENDERER(OGL_CHECK_ENTRY_POINT)
#undef OGL_CHECK_ENTRY_POINT
	return missing;
}

} // namespace vkc
