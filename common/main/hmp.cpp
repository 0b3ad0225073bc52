/*
 * HMP reading and the conversion of HMP tracks into MIDI tracks.
 */
#include "hmp.h"

#include "console.h"
#include "physfsx.h"
#include "serial.h"

#include <cstring>

namespace vkc
{

namespace
{

constexpr uint8_t hmp_signature[8] = {'H', 'M', 'I', 'M', 'I', 'D', 'I', 'P'};

void put_be32(std::vector<uint8_t> &out, std::size_t at, uint32_t v)
{
	out[at] = static_cast<uint8_t>(v >> 24);
	out[at + 1] = static_cast<uint8_t>(v >> 16);
	out[at + 2] = static_cast<uint8_t>(v >> 8);
	out[at + 3] = static_cast<uint8_t>(v);
}

void append(std::vector<uint8_t> &out, std::span<const uint8_t> b)
{
	out.insert(out.end(), b.begin(), b.end());
}

// Convert one track's events, appending them to out. False on a malformed
// event.
bool convert_track(std::span<const uint8_t> trk, std::vector<uint8_t> &out)
{
	const std::size_t n = trk.size();
	std::size_t p = 0;
	uint8_t lastcom = 0;
	while (p < n)
	{
		// The delta: HMP puts the low group first and marks the last
		// byte with bit 7; MIDI puts the high group first and marks
		// every byte but the last.
		if (trk[p] & 0x80)
			out.push_back(trk[p++] & 0x7f);
		else
		{
			std::size_t end = p + 1;
			while (end < n && end < p + 4 && !(trk[end] & 0x80))
				++end;
			if (end >= n || end >= p + 4)
				return false;
			for (std::size_t i = end; i > p; --i)
				out.push_back(trk[i] | 0x80);
			out.push_back(trk[p] & 0x7f);
			p = end + 1;
		}
		if (p >= n)
			return false;
		const uint8_t status = trk[p];
		if (status == 0xff)
		{
			if (n - p < 3 || n - p - 3 < trk[p + 2])
				return false;
			const std::size_t len = 3 + std::size_t{trk[p + 2]};
			const bool end_of_track = trk[p + 1] == 0x2f;
			// The length byte becomes a MIDI variable-length value: a
			// length of 128 or more takes two bytes.
			append(out, trk.subspan(p, 2));
			if (trk[p + 2] & 0x80)
				out.push_back(0x81);
			out.push_back(trk[p + 2] & 0x7f);
			append(out, trk.subspan(p + 3, len - 3));
			p += len;
			if (end_of_track)
				break;
			continue;
		}
		if (!(status & 0x80) || status >= 0xf0)
			return false;
		const std::size_t datalen = (status & 0xe0) == 0xc0 ? 1 : 2;
		if (n - p - 1 < datalen)
			return false;
		// A data byte with bit 7 set would read as a status byte in MIDI.
		for (std::size_t i = 1; i <= datalen; ++i)
			if (trk[p + i] & 0x80)
				return false;
		if (status != lastcom)
			out.push_back(status);
		append(out, trk.subspan(p + 1, datalen));
		lastcom = status;
		p += 1 + datalen;
	}
	return true;
}

} // namespace

std::unique_ptr<hmp_file> hmp_read(std::span<const uint8_t> data)
{
	if (data.size() < sizeof(hmp_signature) || std::memcmp(data.data(), hmp_signature, sizeof(hmp_signature)))
		return nullptr;
	try
	{
		serial::byte_reader r(data);
		r.seek(48);
		const uint32_t num_trks = r.le_u32();
		r.skip(4);
		const uint32_t tempo = r.le_u32();
		if (num_trks < 1 || num_trks > HMP_TRACKS)
			return nullptr;
		auto hmp = std::make_unique<hmp_file>();
		hmp->filesize = static_cast<int64_t>(data.size());
		hmp->num_trks = static_cast<int>(num_trks);
		hmp->tempo = static_cast<int32_t>(tempo);
		r.seek(HMP_TRACK_OFFSET);
		for (int i = 0; i < hmp->num_trks; ++i)
		{
			// 12 header bytes; the second value counts them too.
			r.skip(4);
			const uint32_t chunk_len = r.le_u32();
			if (chunk_len < 12)
				return nullptr;
			r.skip(4);
			const auto body = r.bytes(chunk_len - 12);
			auto &t = hmp->trks[i];
			t.data.assign(body.begin(), body.end());
			t.len = static_cast<uint32_t>(body.size());
		}
		return hmp;
	}
	catch (const serial::end_of_data &)
	{
		return nullptr;
	}
}

std::unique_ptr<hmp_file> hmp_open(const char *filename)
{
	auto f = PHYSFSX_openReadBuffered(filename);
	if (!f)
		return nullptr;
	const PHYSFS_sint64 size = PHYSFS_fileLength(f);
	if (size < 0)
		return nullptr;
	std::vector<uint8_t> data(static_cast<std::size_t>(size));
	if (size && PHYSFS_readBytes(f, data.data(), static_cast<PHYSFS_uint64>(size)) != size)
		return nullptr;
	return hmp_read(data);
}

bool hmp_convert(const hmp_file &hmp, std::vector<uint8_t> &midbuf)
{
	const uint16_t division = static_cast<uint16_t>(static_cast<int64_t>(hmp.tempo * 1.6) & 0xffff);
	const uint16_t ntracks = static_cast<uint16_t>(hmp.num_trks);
	// The header, then the tempo track.
	const uint8_t start[] = {
	    'M',
	    'T',
	    'h',
	    'd',
	    0,
	    0,
	    0,
	    6,
	    0,
	    1,
	    static_cast<uint8_t>(ntracks >> 8),
	    static_cast<uint8_t>(ntracks),
	    static_cast<uint8_t>(division >> 8),
	    static_cast<uint8_t>(division),
	    'M',
	    'T',
	    'r',
	    'k',
	    0,
	    0,
	    0,
	    0x0b,
	    0x00,
	    0xff,
	    0x51,
	    0x03,
	    0x18,
	    0x80,
	    0x00,
	    0x00,
	    0xff,
	    0x2f,
	    0x00,
	};
	midbuf.assign(std::begin(start), std::end(start));
	for (int i = 1; i < hmp.num_trks; ++i)
	{
		static constexpr uint8_t chunk[] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
		append(midbuf, chunk);
		const std::size_t start = midbuf.size();
		const auto &t = hmp.trks[i];
		if (!convert_track(std::span<const uint8_t>(t.data.data(), t.len), midbuf))
		{
			midbuf.clear();
			return false;
		}
		put_be32(midbuf, start - 4, static_cast<uint32_t>(midbuf.size() - start));
	}
	return true;
}

bool hmp2mid(const char *filename, std::vector<uint8_t> &midbuf)
{
	const auto hmp = hmp_open(filename);
	if (!hmp)
		return false;
	if (!hmp_convert(*hmp, midbuf))
	{
		con_printf(CON_URGENT, "%s: bad HMP", filename);
		return false;
	}
	return true;
}

} // namespace vkc
