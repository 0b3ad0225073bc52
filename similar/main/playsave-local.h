/*
 * What the pilot-file module's files share: the byte cursor of the ".plr"
 * reader and the messages of a refused file. Each game's layout of the
 * ".plr" is in gameN/main/playsave-plr.cpp.
 */
#pragma once

#include "playsave.h"
#include "serial.h"
#include "text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vks
{

// "Players/NAME.EXT", or "NAME.EXT" without -use_players_dir, for the local
// player's callsign; false when the callsign is no pilot name.
bool pilot_file_name(std::array<char, 32> &out, const char *extension);

// The signature at the start of every ".plr".
constexpr uint32_t SAVE_FILE_ID = 0x56504c52;

// The message box texts of a refused ".plr".
constexpr char PLR_READ_ERROR[] = "Error reading PLR file";
constexpr char PLR_INVALID[] = "Invalid player file";
constexpr char PLR_SHORT[] = "the file ends before its last field";

// Reads a ".plr" from its bytes, in either byte order, through the shared
// byte reader. Any read past the end sets short_read and gives zeros; the
// caller checks after each step.
class plr_cursor
{
      public:
	explicit plr_cursor(std::span<const uint8_t> file)
	    : m_file(file)
	{
	}
	bool swap = false;
	bool short_read = false;
	std::size_t pos() const { return m_file.tell(); }
	std::size_t size() const { return m_file.size(); }
	bool take(void *dst, std::size_t n)
	{
		if (!have(n))
		{
			std::memset(dst, 0, n);
			return false;
		}
		m_file.copy({static_cast<uint8_t *>(dst), n});
		return true;
	}
	void skip(std::size_t n)
	{
		if (have(n))
			m_file.skip(n);
	}
	uint8_t u8() { return have(1) ? m_file.u8() : 0; }
	uint16_t u16() { return !have(2) ? 0 : swap ? m_file.be_u16()
		                                    : m_file.le_u16(); }
	uint32_t u32() { return !have(4) ? 0 : swap ? m_file.be_u32()
		                                    : m_file.le_u32(); }
	int32_t s32() { return static_cast<int32_t>(u32()); }
	// A zero-terminated string of which at most n characters are kept in
	// dst (room for n + 1); reading stops at the zero or after n + 1 bytes.
	void string(char *dst, std::size_t n)
	{
		std::size_t kept = 0;
		for (std::size_t i = 0; i <= n; ++i)
		{
			const uint8_t c = u8();
			if (short_read || !c)
				break;
			if (kept < n)
				dst[kept++] = static_cast<char>(c);
		}
		dst[kept] = 0;
	}

      private:
	// Whether the next n bytes are there and no read before fell short.
	bool have(std::size_t n)
	{
		if (!m_file.has(n))
			short_read = true;
		return !short_read;
	}
	serial::byte_reader m_file;
};

// A refusal with its message.
inline plr_read_result plr_refused(std::string message, int text = -1)
{
	plr_read_result r;
	r.result = -1;
	r.message = std::move(message);
	r.text = text;
	return r;
}

// The highest-level records: n of them, of which the table keeps at most
// MAX_MISSIONS (the rest are passed over).
void plr_read_highest_levels(plr_cursor &f, unsigned n, player_config &cfg);
// The four chat macros, each in a field of `field` bytes.
void plr_read_macros(plr_cursor &f, std::size_t field, player_config &cfg);

// Little-endian writer of the ".plr".
struct plr_writer
{
	std::vector<uint8_t> data;
	void u8(uint8_t v) { data.push_back(v); }
	void u16(uint16_t v)
	{
		u8(v & 0xff);
		u8(v >> 8);
	}
	void u32(uint32_t v)
	{
		u16(v & 0xffff);
		u16(v >> 16);
	}
	void fill(std::size_t n, uint8_t v) { data.insert(data.end(), n, v); }
	void bytes(const void *p, std::size_t n)
	{
		const auto *b = static_cast<const uint8_t *>(p);
		data.insert(data.end(), b, b + n);
	}
	// The text and zero fill in a field of n bytes.
	void field(const char *s, std::size_t n)
	{
		const std::size_t len = strnlen(s, n);
		bytes(s, len);
		fill(n - len, 0);
	}
};
void plr_write_highest_levels(plr_writer &w, const player_config &cfg);

} // namespace vks
