/*
 * A fixed character array of L characters and a terminating zero that is
 * always there: whatever is copied in, index L holds a zero, and a text
 * that does not fit is not copied at all.
 */
#pragma once

#include "prohibit_void_ptr.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

namespace vkc {

template <std::size_t L>
class ntstring : public prohibit_void_ptr<ntstring<L>>
{
	char m_data[L + 1]{};
public:
	static constexpr std::size_t maximum_length = L;
	static constexpr char terminator() { return 0; }

	char *data() { return m_data; }
	const char *data() const { return m_data; }
	operator char *() { return m_data; }
	operator const char *() const { return m_data; }

	// Copy length characters of text to offset (cut to what fits before
	// index L), then fill the rest of the array with zero bytes.
	void _copy_n(std::size_t offset, const char *text, std::size_t length)
	{
		if (offset > L)
			offset = L;
		if (length > L - offset)
			length = L - offset;
		std::memcpy(m_data + offset, text, length);
		std::memset(m_data + offset + length, 0, L + 1 - offset - length);
	}

	// Measure text up to its first zero within length; copy it to offset
	// only if it fits (offset plus its length at most L), then fill the rest
	// of the array after the copied characters with zero bytes. A text that
	// does not fit leaves the string empty from offset on.
	bool copy_if(std::size_t offset, const char *text, std::size_t length)
	{
		const std::size_t len = strnlen(text, length);
		const bool fits = offset <= L && len <= L - offset;
		_copy_n(offset, text, fits ? len : 0);
		return fits;
	}
	bool copy_if(const char *text, std::size_t length) { return copy_if(0, text, length); }
	template <std::size_t M>
	bool copy_if(std::size_t offset, const char (&text)[M])
	{
		return copy_if(offset, text, M);
	}
	template <std::size_t M>
	bool copy_if(const char (&text)[M])
	{
		return copy_if(0, text, M);
	}
	template <std::size_t M>
	bool copy_if(std::size_t offset, const std::array<char, M> &text)
	{
		return copy_if(offset, text.data(), M);
	}
	template <std::size_t M>
	bool copy_if(const std::array<char, M> &text)
	{
		return copy_if(0, text.data(), M);
	}
	// A zero-terminated text behind a pointer: measured no further than one
	// character past what could fit.
	template <typename P>
		requires(std::is_same_v<P, const char *> || std::is_same_v<P, char *>)
	bool copy_if(std::size_t offset, P text)
	{
		return copy_if(offset, text, offset <= L ? L - offset + 1 : 0);
	}
	template <typename P>
		requires(std::is_same_v<P, const char *> || std::is_same_v<P, char *>)
	bool copy_if(P text)
	{
		return copy_if(0, text, L + 1);
	}

	// Copy the held text and a zero into dest if they fit; otherwise leave
	// dest empty and return false.
	bool copy_out(std::span<char> dest) const
	{
		const std::size_t len = strnlen(m_data, L);
		if (len >= dest.size())
		{
			if (!dest.empty())
				dest[0] = 0;
			return false;
		}
		std::memcpy(dest.data(), m_data, len);
		dest[len] = 0;
		return true;
	}
};

// A file name of up to 12 characters (8, a dot and 3).
using d_fname = ntstring<12>;

} // namespace vkc
