/*
 * What the pilot-file module's files share: the byte cursor of the ".plr"
 * reader and the messages of a refused file. Each game's layout of the
 * ".plr" is in gameN/main/playsave-plr.cpp.
 */
#pragma once

#include "playsave.h"
#include "text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vks
{

// The signature at the start of every ".plr".
constexpr uint32_t SAVE_FILE_ID = 0x56504c52;

// The message box texts of a refused ".plr".
constexpr char PLR_READ_ERROR[] = "Error reading PLR file";
constexpr char PLR_INVALID[] = "Invalid player file";
constexpr char PLR_SHORT[] = "the file ends before its last field";

// Reads a ".plr" from its bytes, in either byte order. Any read past the
// end sets short_read and gives zeros; the caller checks after each step.
class plr_cursor
{
      public:
	explicit plr_cursor(std::span<const uint8_t> file)
	    : m_file(file)
	{
	}
	bool swap = false;
	bool short_read = false;
	std::size_t pos() const { return m_pos; }
	std::size_t size() const { return m_file.size(); }
	bool take(void *dst, std::size_t n)
	{
		if (short_read || m_file.size() - m_pos < n)
		{
			short_read = true;
			std::memset(dst, 0, n);
			return false;
		}
		std::memcpy(dst, m_file.data() + m_pos, n);
		m_pos += n;
		return true;
	}
	void skip(std::size_t n)
	{
		if (short_read || m_file.size() - m_pos < n)
			short_read = true;
		else
			m_pos += n;
	}
	uint8_t u8()
	{
		uint8_t v;
		take(&v, 1);
		return v;
	}
	uint16_t u16()
	{
		uint8_t b[2];
		take(b, 2);
		return swap ? static_cast<uint16_t>(b[0] << 8 | b[1]) : static_cast<uint16_t>(b[1] << 8 | b[0]);
	}
	uint32_t u32()
	{
		uint8_t b[4];
		take(b, 4);
		return swap ? (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]) : (uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0]);
	}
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
	std::span<const uint8_t> m_file;
	std::size_t m_pos = 0;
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
