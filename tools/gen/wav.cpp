// WAV files.
#include "gen-wav.h"

namespace vkgen
{

bytes wav_file(uint32_t samples, uint8_t amplitude, uint32_t half_period)
{
	constexpr uint32_t rate = 44100;
	writer w;
	// The size leaves out the 8-byte RIFF header; 36 covers WAVE, the fmt chunk and the data
	// header, so 5 samples give 42.
	w.text("RIFF").le32(36 + samples + samples % 2).text("WAVE");
	w.text("fmt ").le32(16).le16(1).le16(1).le32(rate).le32(rate).le16(1).le16(8);
	w.text("data").le32(samples);
	// Halving keeps both levels within a byte: amplitude 255 gives 255 and 1.
	const uint8_t high = static_cast<uint8_t>(128 + amplitude / 2), low = static_cast<uint8_t>(128 - amplitude / 2);
	// Zero would divide by zero in the loop.
	const uint32_t period = half_period ? half_period : 1;
	for (uint32_t i = 0; i < samples; ++i)
		w.u8((i / period) % 2 ? low : high);
	// RIFF chunks are padded to an even length.
	if (samples % 2)
		w.u8(0);
	return w.data;
}

} // namespace vkgen
