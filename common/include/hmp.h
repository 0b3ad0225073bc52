/*
 * HMP music and its conversion to a Standard MIDI File of format 1, which
 * the mixer can play.
 *
 * An HMP file is a signature "HMIMIDIP", a track count at offset 48 (1 to
 * HMP_TRACKS), a tempo value at 56 and, from offset 776, the tracks: 12
 * header bytes (the second 32-bit value is the chunk length counting the
 * header) and the event data. Events carry a delta time (least significant
 * 7-bit group first, bit 7 set on the last byte) and always a status byte.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vkc
{

constexpr std::size_t HMP_TRACKS = 32;
// Where the first track's header starts.
constexpr std::size_t HMP_TRACK_OFFSET = 776;

struct hmp_track
{
	std::vector<uint8_t> data; // the track's event data
	uint32_t len;              // its length
};

struct hmp_file
{
	int64_t filesize;
	int num_trks;
	std::array<hmp_track, HMP_TRACKS> trks;
	int tempo;
};

// Read an HMP file from the virtual file system; null when it is missing, is
// not an HMP file (signature, track count) or is cut short.
std::unique_ptr<hmp_file> hmp_open(const char *filename);
// The same from bytes already in memory.
std::unique_ptr<hmp_file> hmp_read(std::span<const uint8_t> data);

// Convert a read HMP into MIDI bytes in midbuf (overwritten from the start
// and resized to the MIDI data). False when an event is malformed ("bad
// HMP": a delta time longer than 4 bytes, a status byte without bit 7, a
// data byte with bit 7, a system status other than a meta event, an event
// running past the end of its track); midbuf is then emptied.
bool hmp_convert(const hmp_file &hmp, std::vector<uint8_t> &midbuf);

// Convert the named HMP file into midbuf. False when the file cannot be read
// (midbuf is left as it was) or its events are malformed (midbuf is
// emptied).
bool hmp2mid(const char *filename, std::vector<uint8_t> &midbuf);

} // namespace vkc
