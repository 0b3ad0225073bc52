// Movies: a movie played through the player to its end (or its first
// fault), and the frame and audio decoders on their own, never reach
// outside their input and buffers. The selector byte chooses: 0 the whole
// movie, 1 the audio decoder, 2 and 3 the 8-bit and 16-bit frame decoders
// (then a byte of frame width and height in blocks, a byte of map length,
// the map and the data).
#include "fuzz.h"

#include "decoders.h"
#include "gen-mve.h"
#include "gen-palette.h"
#include "mveplay.h"
#include "timer.h"

#include <cstring>
#include <vector>

using namespace vks;

namespace
{

struct memory_input
{
	std::span<const uint8_t> file;
	std::size_t at = 0;
};

unsigned memory_read(void *handle, void *buf, unsigned count)
{
	auto &in = *static_cast<memory_input *>(handle);
	if (in.file.size() - in.at < count)
		return 0;
	std::memcpy(buf, in.file.data() + in.at, count);
	in.at += count;
	return 1;
}

uint32_t ticks;
uint32_t get_ticks()
{
	return ticks;
}
void delay(uint32_t ms)
{
	ticks += ms;
}
constexpr vkc::timer_ticks_source no_waiting{get_ticks, delay};

unsigned frames_shown;
int frame_w, frame_h;
void count_frame(unsigned char *buffer, int, int, int w, int h, int, int)
{
	// Touch every pixel of the frame the player hands out.
	unsigned sum = 0;
	for (int i = 0; i < w * h; ++i)
		sum += buffer[i];
	vkfuzz::check(sum <= 255u * static_cast<unsigned>(w * h), "pixel sum");
	frame_w = w;
	frame_h = h;
	++frames_shown;
}

void palette_seen(const unsigned char *p, unsigned start, unsigned count)
{
	vkfuzz::check(start + count <= 256, "palette entries within 256");
	for (unsigned i = 3 * start; i < 3 * (start + count); ++i)
		(void)p[i];
}

void play_movie(std::span<const uint8_t> in)
{
	vkc::timer_set_ticks_source(&no_waiting);
	MVE_ioCallbacks(memory_read);
	MVE_memCallbacks(nullptr, nullptr);
	MVE_sfCallbacks(count_frame);
	MVE_palCallbacks(palette_seen);
	MVE_sndInit(1);
	memory_input input{in};
	MVESTREAM_ptr_t movie;
	frames_shown = 0;
	if (!MVE_rmPrepMovie(movie, &input, -1, -1, 0))
	{
		// Each step reads at least one chunk header, so a movie ends
		// within its size in steps.
		std::size_t steps = 0;
		while (!MVE_rmStepMovie(*movie))
			vkfuzz::check(++steps <= in.size(), "the movie ends");
		// Rewound, it plays again.
		input.at = 0;
		MVE_rmPrepMovie(movie, &input, -1, -1, 0);
		MVE_rmStepMovie(*movie);
	}
	MVE_rmEndMovie(std::move(movie));
	vkc::timer_set_ticks_source(nullptr);
}

void decode_frame(std::span<const uint8_t> in, bool truecolor)
{
	if (in.size() < 2)
		return;
	const int w = (in[0] & 7) * 16 + 16, h = (in[0] >> 3 & 7) * 8 + 8;
	const std::size_t map_len = in[1];
	in = in.subspan(2);
	if (in.size() < map_len)
		return;
	const std::vector<uint8_t> map(in.begin(), in.begin() + static_cast<long>(map_len));
	const std::vector<uint8_t> data(in.begin() + static_cast<long>(map_len), in.end());
	const std::size_t bytes = static_cast<std::size_t>(w) * h * (truecolor ? 2 : 1);
	std::vector<uint8_t> buffers(2 * bytes, 0x33);
	g_width = w;
	g_height = h;
	g_vBackBuf1 = buffers.data();
	g_vBackBuf2 = buffers.data() + bytes;
	if (truecolor)
		decodeFrame16(g_vBackBuf1, map.data(), static_cast<int>(map.size()), data.data(), static_cast<int>(data.size()));
	else
		decodeFrame8(g_vBackBuf1, map.data(), static_cast<int>(map.size()), data.data(), static_cast<int>(data.size()));
	g_width = g_height = 0;
	g_vBackBuf1 = g_vBackBuf2 = nullptr;
}

void decode_audio(std::span<const uint8_t> in)
{
	const int n = mveaudio_decoded_length(in.data(), static_cast<int>(in.size()));
	std::vector<short> buffer(n < 0 ? 0 : static_cast<std::size_t>(n) / 2 + 2);
	const bool ok = mveaudio_uncompress(buffer.data(), in.data(), static_cast<int>(in.size()));
	vkfuzz::check(ok == (n >= 0), "decodes exactly when its length fits");
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	const auto pal = vkgen::sample_palette();
	vkgen::mve_options still;
	still.width = 48;
	still.height = 24;
	still.swap = false;
	still.audio = false;
	auto truecolor = vkgen::mve_build(vkgen::mve_sample_frames(32, 16, 2), pal, {32, 16}).file;
	// The same movie with 16-bit frames: its video set-up says so.
	for (std::size_t at = 26 + 4; at + 4 < truecolor.size();)
	{
		const unsigned n = truecolor[at] | truecolor[at + 1] << 8;
		if (truecolor[at + 2] == 5)
		{
			truecolor[at + 4 + 6] = 1;
			break;
		}
		at += 4 + n;
	}
	std::vector<int16_t> samples;
	const std::vector<int16_t> tone = {0, 0, 500, -500, 2000, -2000, 30000, -30000, 0, 0};
	const auto audio = vkgen::mve_audio_segment(tone, samples);
	return {
	    with_selector(0, vkgen::mve_build(vkgen::mve_sample_frames(32, 16, 4), pal, {32, 16}).file),
	    with_selector(0, vkgen::mve_build(vkgen::mve_sample_frames(still.width, still.height, 3), pal, still).file),
	    with_selector(0, truecolor),
	    with_selector(1, audio),
	    with_selector(2, {0x09, 6, 0x1e, 0xf7, 0xa8, 0x4b, 0x2c, 0x3d, 5, 1, 2, 3, 4, 9, 9, 9, 9, 9, 9, 9, 9, 7, 7}),
	    with_selector(3, {0x09, 6, 0x1e, 0xf7, 0xa8, 0x4b, 0x2c, 0x3d, 8, 0, 5, 0, 1, 0, 2, 0, 3, 0, 4, 0}),
	};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [selector, rest] = vkfuzz::select(in);
	switch (selector % 4)
	{
	case 0:
		play_movie(rest);
		break;
	case 1:
		decode_audio(rest);
		break;
	default:
		decode_frame(rest, selector % 4 == 3);
		break;
	}
}
