/*
 * The texture mapper's scanline routines. Each reads the span inputs and
 * writes pixels fx_xleft..fx_xright of row fx_y. The texture repeats every
 * 64 texels; light selects a row of the fade table.
 */
#include "texmap.h"

#include "palette.h"

namespace vkc
{

tmap_scanline_function_table tmap_scanline_functions{c_tmap_scanline_per};

fix fx_y, fx_xleft, fx_xright;
fix fx_u, fx_v, fx_z, fx_l;
fix fx_du_dx, fx_dv_dx, fx_dz_dx, fx_dl_dx;
const uint8_t *pixptr;
uint8_t *write_buffer;
int bytes_per_row;
std::size_t write_buffer_size;
bool Transparency_on;
uint8_t tmap_flat_shade_value;

void select_tmap(std::string_view type)
{
	if (type == "fp")
		tmap_scanline_functions.sl_per = c_fp_tmap_scanline_per;
	else if (type == "quad")
		tmap_scanline_functions.sl_per = c_tmap_scanline_quad;
	else
		tmap_scanline_functions.sl_per = c_tmap_scanline_per;
}

namespace
{

constexpr unsigned FADE_LEVELS = FADE_TABLE_SIZE / 256;

uint8_t texel(fix u, fix v)
{
	return pixptr[(static_cast<unsigned>(v) & 63) * 64 + (static_cast<unsigned>(u) & 63)];
}

// The fade-table entry for a light level; levels past the table's last
// row are held at it rather than read beyond the table.
uint8_t faded(unsigned level, uint8_t c)
{
	if (level >= FADE_LEVELS)
		level = FADE_LEVELS - 1;
	return gr_fade_table[level * 256 + c];
}

// Calls put(i, column) for each pixel of the span that lies inside the
// frame buffer, i counting from the left end; put returns the pixel's new
// value or -1 to leave it.
template <typename F>
void for_span(F &&put)
{
	if (!write_buffer || fx_xleft > fx_xright || fx_y < 0 || fx_xleft < 0 || bytes_per_row <= 0)
		return;
	const std::size_t row = static_cast<std::size_t>(fx_y) * static_cast<std::size_t>(bytes_per_row);
	for (fix x = fx_xleft; x <= fx_xright; ++x)
	{
		const std::size_t at = row + static_cast<std::size_t>(x);
		if (at >= write_buffer_size)
			return;
		const int c = put(x - fx_xleft);
		if (c >= 0)
			write_buffer[at] = static_cast<uint8_t>(c);
	}
}

int lit(uint8_t t, uint16_t l, unsigned mask)
{
	if (Transparency_on && t == 255)
		return -1;
	return faded((l >> 8) & mask, t);
}

} // namespace

void c_tmap_scanline_lin()
{
	fix u = fx_u, v = fx_v;
	uint16_t l = static_cast<uint16_t>(fx_l >> 8);
	const int16_t dl = static_cast<int16_t>(fx_dl_dx / 256);
	for_span([&](int)
	         {
		const int c = lit(texel(u >> 16, v >> 16), l, 0x7f);
		u += fx_du_dx;
		v += fx_dv_dx;
		l = static_cast<uint16_t>(l + dl);
		return c; });
}

void c_tmap_scanline_lin_nolight()
{
	fix u = fx_u, v = fx_v;
	for_span([&](int)
	         {
		const uint8_t t = texel(u >> 16, v >> 16);
		u += fx_du_dx;
		v += fx_dv_dx;
		return Transparency_on && t == 255 ? -1 : int{t}; });
}

void c_tmap_scanline_per()
{
	fix u = fx_u, v = fx_v, z = fx_z;
	uint16_t l = static_cast<uint16_t>(fx_l >> 8);
	const int16_t dl = static_cast<int16_t>(fx_dl_dx / 256);
	for_span([&](int)
	         {
		// A zero depth term has no texel: the pixel is left.
		const int c = z ? lit(texel(u / z, v / z), l, 0x7f) : -1;
		u += fx_du_dx;
		v += fx_dv_dx;
		z += fx_dz_dx;
		l = static_cast<uint16_t>(l + dl);
		return c; });
}

void c_fp_tmap_scanline_per()
{
	double u = fx_u, v = fx_v, z = fx_z;
	uint16_t l = static_cast<uint16_t>(fx_l >> 8);
	const int16_t dl = static_cast<int16_t>(fx_dl_dx / 256);
	for_span([&](int)
	         {
		int c = -1;
		if (z != 0)
		{
			const double rz = 1.0 / z;
			c = lit(texel(static_cast<fix>(u * rz), static_cast<fix>(v * rz)), l, 0x7f);
		}
		u += fx_du_dx;
		v += fx_dv_dx;
		z += fx_dz_dx;
		l = static_cast<uint16_t>(l + dl);
		return c; });
}

void c_tmap_scanline_quad()
{
	const fix n = fx_xright - fx_xleft;
	// Exact u and v at the left end, the middle and the right end.
	const auto exact = [](fix num, fix dnum, fix z, fix dz, fix i)
	{
		const fix zz = z + dz * i;
		return zz ? fixdiv(num + dnum * i, zz) : 0;
	};
	const fix mid = n / 2;
	const auto coeffs = [&](fix num, fix dnum, fix &a, fix64 &d1, fix64 &d2)
	{
		const fix64 c0 = exact(num, dnum, fx_z, fx_dz_dx, 0);
		const fix64 cm = exact(num, dnum, fx_z, fx_dz_dx, mid);
		const fix64 c1 = exact(num, dnum, fx_z, fx_dz_dx, n);
		a = static_cast<fix>(c0);
		if (n < 2)
		{
			d1 = n ? c1 - c0 : 0;
			d2 = 0;
			return;
		}
		// c(i) = c0 + b i + k i^2 through the three samples.
		const double m = mid, nn = n;
		const double k = ((c1 - c0) / nn - (cm - c0) / m) / (nn - m);
		const double b = (cm - c0) / m - k * m;
		d1 = static_cast<fix64>(b + k);
		d2 = static_cast<fix64>(2 * k);
	};
	fix u0, v0;
	fix64 du, ddu, dv, ddv;
	coeffs(fx_u, fx_du_dx, u0, du, ddu);
	coeffs(fx_v, fx_dv_dx, v0, dv, ddv);
	fix64 u = u0, v = v0;
	uint16_t l = static_cast<uint16_t>(fx_l >> 8);
	const int16_t dl = static_cast<int16_t>(fx_dl_dx / 256);
	for_span([&](int)
	         {
		const int c = lit(texel(static_cast<fix>(u >> 16), static_cast<fix>(v >> 16)), l, 0xff);
		u += du;
		du += ddu;
		v += dv;
		dv += ddv;
		l = static_cast<uint16_t>(l + dl);
		return c; });
}

void c_tmap_scanline_shaded()
{
	const std::size_t row = static_cast<std::size_t>(fx_y < 0 ? 0 : fx_y) * static_cast<std::size_t>(bytes_per_row < 0 ? 0 : bytes_per_row);
	for_span([&](int i)
	         { return int{faded(tmap_flat_shade_value, write_buffer[row + static_cast<std::size_t>(fx_xleft + i)])}; });
}

} // namespace vkc
