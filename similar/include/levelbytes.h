/*
 * Reading a level file from memory: a bounded cursor over the file's bytes
 * that every reader of level records takes. Reading past the end, seeking
 * outside the file and the readers' own checks of counts and indices all
 * throw level_error, which the level loader turns into a refused level
 * with a message naming the file.
 */
#pragma once

#include "vkconfig.h"
#include "serial.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>

namespace vks
{

// A level file that cannot be used; the message says what is wrong.
class level_error : public std::runtime_error
{
public:
	using std::runtime_error::runtime_error;
};

class level_bytes
{
	std::span<const uint8_t> m_data;
	std::size_t m_pos = 0;

public:
	explicit level_bytes(std::span<const uint8_t> data)
	    : m_data(data)
	{
	}
	std::size_t size() const { return m_data.size(); }
	std::size_t tell() const { return m_pos; }
	bool eof() const { return m_pos >= m_data.size(); }
	void seek(std::size_t pos)
	{
		if (pos > m_data.size())
			throw level_error("offset " + std::to_string(pos) + " lies beyond the end of the file (" + std::to_string(m_data.size()) + " bytes)");
		m_pos = pos;
	}
	void skip(std::size_t n) { take(n); }
	// The next n bytes; throws level_error when fewer are left.
	const uint8_t *take(std::size_t n)
	{
		if (n > m_data.size() - m_pos)
			throw level_error("the file ends at byte " + std::to_string(m_data.size()) + ", inside a record of " + std::to_string(n) + " bytes at byte " + std::to_string(m_pos));
		const uint8_t *const p = m_data.data() + m_pos;
		m_pos += n;
		return p;
	}
	template <typename T>
	T get()
	{
		static_assert(std::is_integral_v<T>);
		const uint8_t *const p = take(sizeof(T));
		std::make_unsigned_t<T> v = 0;
		for (std::size_t i = sizeof(T); i--;)
			v = static_cast<std::make_unsigned_t<T>>((v << 8) | p[i]);
		return static_cast<T>(v);
	}
	uint8_t u8() { return get<uint8_t>(); }
	int8_t s8() { return get<int8_t>(); }
	uint16_t u16() { return get<uint16_t>(); }
	int16_t s16() { return get<int16_t>(); }
	uint32_t u32() { return get<uint32_t>(); }
	int32_t s32() { return get<int32_t>(); }
	// One packed little-endian record described for serial::process_buffer.
	template <typename R>
	void record(R &r)
	{
		constexpr std::size_t n = serial::message_type<R>::maximum_size;
		serial::reader::bytebuffer_t b(take(n), n);
		serial::process_buffer(b, r);
	}
};

// Throws level_error with "<what> <value> is not below <limit>" unless
// value < limit.
inline void level_check_below(const char *what, long long value, long long limit)
{
	if (value < 0 || value >= limit)
		throw level_error(std::string(what) + " " + std::to_string(value) + " is not below " + std::to_string(limit));
}

// Throws level_error unless 0 <= count <= capacity.
inline void level_check_count(const char *what, long long count, long long capacity)
{
	if (count < 0 || count > capacity)
		throw level_error(std::string(what) + " count " + std::to_string(count) + " exceeds the capacity " + std::to_string(capacity));
}

} // namespace vks
