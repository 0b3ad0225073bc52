// Converting a palettised picture into texels for upload: a 640 x 480 title
// picture into its 1024 x 512 texture, opaque (RGB) and with transparency
// (RGBA), against copying the same number of source bytes.
#include "gr.h"
#include "ogl_init.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

constexpr int W = 640, H = 480, TW = 1024, TH = 512;

// A picture of every index, with runs of the transparent index 255.
std::vector<uint8_t> picture()
{
	std::vector<uint8_t> p(static_cast<std::size_t>(W) * H);
	for (std::size_t i = 0; i < p.size(); ++i)
		p[i] = (i / 64) % 4 == 0 ? 255 : static_cast<uint8_t>(i * 7);
	return p;
}

void convert(benchmark::State &state, GLenum format, int flags, int bytes_per_texel)
{
	const std::vector<uint8_t> src = picture();
	std::vector<uint8_t> out(static_cast<std::size_t>(TW) * TH * bytes_per_texel);
	for (auto _ : state)
	{
		vkc::ogl_filltexbuf(src.data(), out.data(), W, W, H, TW, TH, static_cast<int>(format), flags, 0, 0);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * W * H);
}

void BM_TexelsOpaqueRGB(benchmark::State &state)
{
	convert(state, GL_RGB, 0, 3);
}
BENCHMARK(BM_TexelsOpaqueRGB);

void BM_TexelsTransparentRGBA(benchmark::State &state)
{
	convert(state, GL_RGBA, vkc::BM_FLAG_TRANSPARENT | vkc::BM_FLAG_SUPER_TRANSPARENT, 4);
}
BENCHMARK(BM_TexelsTransparentRGBA);

void BM_CopySourceBytes(benchmark::State &state)
{
	const std::vector<uint8_t> src = picture();
	std::vector<uint8_t> out(src.size());
	for (auto _ : state)
	{
		std::memcpy(out.data(), src.data(), src.size());
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * W * H);
}
BENCHMARK(BM_CopySourceBytes);

} // namespace
