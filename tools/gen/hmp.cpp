// HMP music files.
#include "gen-hmp.h"

#include <string>

namespace vkgen
{

// Writes the low seven bits first and sets the high bit on the last byte only, the reverse of a
// standard MIDI delta in both respects. 200 ticks become 0x48 0x81, and 0 becomes the single byte
// 0x80.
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
	// The fields so far take 60 bytes, so this adds 716 zeros and the first track starts at offset
	// 776.
	w.fill(776 - w.size(), 0);
	uint32_t n = 0;
	for (const auto &t : tracks)
	{
		w.le32(n++);
		// The stored length includes the track's own header of three 32-bit fields, hence the 12.
		w.le32(static_cast<uint32_t>(t.size() + 12));
		w.le32(0);
		w.raw(t);
	}
	return w.data;
}

bytes hmp_sample_song()
{
	const uint8_t notes[] = {60, 64, 67, 72, 67, 64, 60};
	return hmp_song(notes);
}

bytes hmp_song(std::span<const uint8_t> notes)
{
	writer melody;
	melody.raw(hmp_delta(0)).u8(0xc0).u8(0x00); // program 0 on channel 0
	for (uint8_t note : notes)
	{
		melody.raw(hmp_delta(0)).u8(0x90).u8(note).u8(100);
		// A note-on with velocity 0 ends the note, 96 ticks after it began.
		melody.raw(hmp_delta(96)).u8(0x90).u8(note).u8(0);
	}
	melody.raw(hmp_delta(0)).u8(0xff).u8(0x2f).u8(0x00);
	// The first track holds nothing but an end-of-track event at delta 0; the notes go in the
	// second.
	return hmp_file(120, {bytes{0x80, 0xff, 0x2f, 0x00}, melody.data});
}

} // namespace vkgen

namespace vkgen
{

namespace
{

struct sample_song
{
	const char *name;
	std::vector<uint8_t> notes;
};

const std::vector<sample_song> &sample_songs()
{
	static const std::vector<sample_song> songs{
	    {"vornask.hmp", {60, 64, 67, 72, 67, 64, 60}},
	    {"briefing.hmp", {57, 60, 64, 60, 57}},
	    {"endlevel.hmp", {67, 72, 76, 79}},
	    {"endgame.hmp", {72, 67, 64, 60}},
	    {"credits.hmp", {60, 62, 64, 65, 67, 65, 64, 62, 60}},
	    {"game01.hmp", {48, 55, 48, 55, 50, 57}},
	    {"game02.hmp", {53, 57, 60, 57, 53}},
	};
	return songs;
}

} // namespace

std::string sample_song_list()
{
	std::string list;
	for (const auto &s : sample_songs())
		list += std::string(s.name) + "\n";
	return list;
}

std::vector<hog_entry> sample_song_files()
{
	std::vector<hog_entry> files;
	for (const auto &s : sample_songs())
		files.push_back({s.name, hmp_song(s.notes)});
	return files;
}

} // namespace vkgen
