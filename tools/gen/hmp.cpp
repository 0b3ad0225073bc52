// HMP music files.
#include "gen-hmp.h"

namespace vkgen
{

bytes hmp_delta(uint32_t ticks)
{
	bytes out;
	while (ticks >= 0x80)
	{
		out.push_back(static_cast<uint8_t>(ticks & 0x7f));
		ticks >>= 7;
	}
	out.push_back(static_cast<uint8_t>(ticks | 0x80));
	return out;
}

bytes hmp_file(int32_t tempo, const std::vector<bytes> &tracks)
{
	writer w;
	w.text("HMIMIDIP");
	w.fill(40, 0);
	w.le32(static_cast<uint32_t>(tracks.size()));
	w.le32(0);
	w.s32(tempo);
	w.fill(776 - w.size(), 0);
	uint32_t n = 0;
	for (const auto &t : tracks)
	{
		w.le32(n++);
		w.le32(static_cast<uint32_t>(t.size() + 12));
		w.le32(0);
		w.raw(t);
	}
	return w.data;
}

bytes hmp_sample_song()
{
	writer melody;
	const uint8_t notes[] = {60, 64, 67, 72, 67, 64, 60};
	melody.raw(hmp_delta(0)).u8(0xc0).u8(0x00); // program 0 on channel 0
	for (uint8_t note : notes)
	{
		melody.raw(hmp_delta(0)).u8(0x90).u8(note).u8(100);
		melody.raw(hmp_delta(96)).u8(0x90).u8(note).u8(0);
	}
	melody.raw(hmp_delta(0)).u8(0xff).u8(0x2f).u8(0x00);
	return hmp_file(120, {bytes{0x80, 0xff, 0x2f, 0x00}, melody.data});
}

} // namespace vkgen
