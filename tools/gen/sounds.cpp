/*
 * Packs sounds into a block of count, headers and joined sample data, puts a signature and version
 * before it for a file, and makes square-wave tones as samples.
 */
#include "gen-sounds.h"

namespace vkgen {

bytes sound_block(const std::vector<sound_sample> &sounds)
{
	writer w, data;
	w.le32(static_cast<uint32_t>(sounds.size()));
	for (const auto &s : sounds)
	{
		// The last field is the offset within the sample data, not the block: laser gets 0,
		// explode 2000.
		w.fixed_string(s.name, 8).le32(static_cast<uint32_t>(s.samples.size())).le32(static_cast<uint32_t>(s.samples.size())).le32(static_cast<uint32_t>(data.size()));
		data.raw(s.samples);
	}
	w.raw(data.data);
	return w.data;
}

bytes sound_file(const std::vector<sound_sample> &sounds, int32_t version, const std::string &signature)
{
	writer w;
	w.fixed_string(signature, 4).s32(version).raw(sound_block(sounds));
	return w.data;
}

bytes sound_tone(std::size_t n, unsigned period)
{
	bytes b(n);
	// period must not be zero; 20 gives ten samples of 160, then ten of 96.
	for (std::size_t i = 0; i < n; ++i)
		b[i] = static_cast<uint8_t>((i % period) < period / 2 ? 160 : 96);
	return b;
}

std::vector<sound_sample> sample_sounds()
{
	return {
		{"laser", sound_tone(2000, 20)},
		{"explode", sound_tone(4000, 50)},
		{"door", sound_tone(3000, 80)},
		{"pickup", sound_tone(1500, 10)},
		{"robot", sound_tone(2500, 30)},
	};
}

} // namespace vkgen
