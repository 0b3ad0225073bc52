// HMP music: a file read and converted gives a well-formed Standard MIDI
// File of format 1: its header, then exactly the announced tracks, each
// exactly a run of events (delta time, status, the status's data or a meta
// event's length and data). The converter copies the events of a track as
// they are: whether a track ends with its end-of-track event is the file's
// affair and not checked here.
#include "fuzz.h"

#include "gen-hmp.h"
#include "hmp.h"

#include <string>

using namespace vkc;

namespace
{

uint32_t be32(const std::vector<uint8_t> &b, std::size_t at)
{
	return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The track's events: delta time, status (running status allowed), data
// bytes of the status's length; meta events (which keep the running
// status) with their length.
void check_track(const std::vector<uint8_t> &m, std::size_t at, std::size_t end, unsigned t)
{
	const std::string where = "track " + std::to_string(t);
	uint8_t status = 0;
	auto varlen = [&](std::size_t &p)
	{
		uint32_t v = 0;
		for (int i = 0; i < 4; ++i)
		{
			vkfuzz::check(p < end, "a delta time inside its track", where);
			const uint8_t b = m[p++];
			v = v << 7 | (b & 0x7f);
			if (!(b & 0x80))
				return v;
		}
		vkfuzz::fail("a variable length of at most 4 bytes", where);
	};
	for (std::size_t p = at; p < end;)
	{
		varlen(p);
		vkfuzz::check(p < end, "an event after its delta time", where);
		if (m[p] == 0xff)
		{
			// A meta event; the converter keeps the running status of
			// channel events across it.
			++p;
			vkfuzz::check(p < end, "a meta event type", where);
			++p;
			const uint32_t len = varlen(p);
			vkfuzz::check(len <= end - p, "a meta event inside its track", where);
			p += len;
			continue;
		}
		if (m[p] & 0x80)
			status = m[p++];
		vkfuzz::check(status & 0x80, "a status byte", where);
		vkfuzz::check(status < 0xf0, "no system events but meta events", where);
		const unsigned n = (status & 0xe0) == 0xc0 ? 1 : 2;
		vkfuzz::check(n <= end - p, "channel event data inside its track", where);
		for (unsigned i = 0; i < n; ++i)
			vkfuzz::check(!(m[p + i] & 0x80), "data bytes below 128", where);
		p += n;
	}
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	return {vkgen::hmp_sample_song()};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto hmp = hmp_read(in);
	if (!hmp)
		return;
	std::vector<uint8_t> mid;
	if (!hmp_convert(*hmp, mid))
	{
		vkfuzz::check(mid.empty(), "a refused conversion leaves no MIDI data");
		return;
	}
	vkfuzz::check(mid.size() >= 14 && be32(mid, 0) == 0x4d546864 && be32(mid, 4) == 6, "an MThd header of 6 bytes");
	vkfuzz::check(mid[8] == 0 && mid[9] == 1, "format 1");
	const unsigned ntracks = mid[10] << 8 | mid[11];
	std::size_t p = 14;
	for (unsigned t = 0; t < ntracks; ++t)
	{
		vkfuzz::check(mid.size() - p >= 8 && be32(mid, p) == 0x4d54726b, "an MTrk chunk per track", std::to_string(t));
		const uint32_t len = be32(mid, p + 4);
		vkfuzz::check(len <= mid.size() - p - 8, "a track inside the file", std::to_string(t));
		check_track(mid, p + 8, p + 8 + len, t);
		p += 8 + len;
	}
	vkfuzz::check(p == mid.size(), "nothing after the last track");
}
