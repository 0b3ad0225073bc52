/*
 * Record serialisation: a record type describes its fields in file order,
 * and one generic facility turns the description into packed bytes and
 * back. The packed form has no gaps other than declared pad runs.
 *
 * A description is a serial::message over references to the fields; each
 * field is one of
 *   - an integer or enumeration of 8, 16, 32 or 64 bits (bool as 8 bits),
 *   - a fixed array (std::array or a C array) of fields, in index order,
 *   - another described record, inline,
 *   - a pad run of N bytes, serial::pad<N, fill>() (fill 0xCC by default):
 *     written as its fill value, skipped on reading without a check.
 *
 * A record type gives its description through udt_to_message, found by
 * argument-dependent lookup, usually written with the macro:
 *
 *   struct wall_rw { int32_t segnum; int8_t type; ... };
 *   DEFINE_SERIAL_UDT_TO_MESSAGE(wall_rw, w, (w.segnum, w.type, serial::pad<3>(), ...));
 *
 * serial::message_type<T>::maximum_size is the packed size. Buffers read or
 * write through a byte range and throw std::length_error rather than step
 * outside it.
 *
 * A reader buffer is also the one cursor through which readers of outside
 * data take their values: u8/s8, le_u16 ... be_s32, le_fix, byte runs,
 * skips and seeks, every one checked against the end of the span. Running
 * off the end throws serial::end_of_data (a std::length_error) naming the
 * position and the number of bytes wanted; a reader catches it where it
 * knows the file's name and reports the file as bad:
 *
 *   serial::byte_reader r(bytes);
 *   try { n = r.le_s32(); name = r.bytes(8); r.skip(4); }
 *   catch (const serial::end_of_data &) { Error(..., "Bad <%s>", filename); }
 *
 * serial::byte_writer is its counterpart for a writer that puts a block
 * together before writing it at once: u8, le_u16 ... le_s32 and fill runs.
 */
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace serial
{

enum class endian : uint8_t
{
	little,
	big,
};

struct endian_access
{
	static constexpr endian little_endian = endian::little;
	static constexpr endian big_endian = endian::big;
	static constexpr endian native_endian = std::endian::native == std::endian::little ? endian::little : endian::big;
	static constexpr endian foreign_endian = native_endian == endian::little ? endian::big : endian::little;
};

namespace detail
{

// A run of N bytes of the value fill.
template <std::size_t N, uint8_t fill>
struct pad_type
{
};

template <typename T>
struct is_pad : std::false_type
{
};

template <std::size_t N, uint8_t fill>
struct is_pad<pad_type<N, fill>> : std::true_type
{
	static constexpr std::size_t size = N;
	static constexpr uint8_t value = fill;
};

// Ordinary lookup finds this, so that the unqualified calls below also
// look up udt_to_message by argument-dependent lookup.
void udt_to_message() = delete;

} // namespace detail

// The default fill of pad bytes.
constexpr uint8_t default_pad_value = 0xcc;

template <std::size_t N, uint8_t fill = default_pad_value>
constexpr detail::pad_type<N, fill> pad()
{
	return {};
}

// A description: field references (and pad runs by value) in file order.
template <typename... Fields>
struct message
{
	std::tuple<Fields...> fields;
};

template <typename... Fields>
constexpr message<Fields...> make_message(Fields &&...f)
{
	return message<Fields...>{std::tuple<Fields...>(std::forward<Fields>(f)...)};
}

template <typename T>
struct is_message : std::false_type
{
};

template <typename... Fields>
struct is_message<message<Fields...>> : std::true_type
{
};

using detail::udt_to_message;

// Whether T gives a description through udt_to_message.
template <typename T>
concept described_record = requires(T &t)
{
	{udt_to_message(t)};
};

namespace detail
{

template <typename T>
struct size_of;

template <typename T>
constexpr std::size_t size_of_v = size_of<std::remove_cvref_t<T>>::value;

template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) struct size_of<T>
{
	static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "integers are stored in 8, 16, 32 or 64 bits");
	static constexpr std::size_t value = sizeof(T);
};

template <typename T, std::size_t N>
struct size_of<std::array<T, N>>
{
	static constexpr std::size_t value = N * size_of_v<T>;
};

template <typename T, std::size_t N>
struct size_of<T[N]>
{
	static constexpr std::size_t value = N * size_of_v<T>;
};

template <std::size_t N, uint8_t fill>
struct size_of<pad_type<N, fill>>
{
	static constexpr std::size_t value = N;
};

template <typename... Fields>
struct size_of<message<Fields...>>
{
	static constexpr std::size_t value = (std::size_t{0} + ... + size_of_v<Fields>);
};

template <typename T>
requires(!std::is_integral_v<T> && !std::is_enum_v<T> && !std::is_array_v<T> && !is_message<T>::value && !is_pad<T>::value && described_record<T>) struct size_of<T>
{
	static constexpr std::size_t value = size_of_v<decltype(udt_to_message(std::declval<T &>()))>;
};

} // namespace detail

// The packed size of a record type.
template <typename T>
struct message_type
{
	static constexpr std::size_t maximum_size = detail::size_of_v<T>;
};

// Running off the end of a buffer: at offset, wanted more bytes than the
// available ones were left.
class end_of_data : public std::length_error
{
      public:
	std::size_t offset, wanted, available;
	end_of_data(std::size_t offset, std::size_t wanted, std::size_t available)
	    : std::length_error("serial: record does not fit the buffer"), offset(offset), wanted(wanted), available(available) {}
};

namespace detail
{

// Kept out of line, so that the checked reads stay small enough to inline.
[[noreturn, gnu::cold, gnu::noinline]] inline void overrun(std::size_t offset, std::size_t wanted, std::size_t available)
{
	throw end_of_data(offset, wanted, available);
}

// A forward-moving cursor over a byte range.
template <typename Byte>
class byte_cursor
{
	Byte *m_begin;
	Byte *m_ptr;
	Byte *m_end;

      public:
	byte_cursor(Byte *begin, std::size_t size)
	    : m_begin(begin), m_ptr(begin), m_end(begin + size) {}
	std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_ptr); }
	Byte *position() const { return m_ptr; }
	// Bytes from the start of the range to the cursor.
	std::size_t tell() const { return static_cast<std::size_t>(m_ptr - m_begin); }
	std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
	bool has(std::size_t n) const { return n <= remaining(); }
	// The next n bytes; throws end_of_data if fewer are left.
	Byte *take(std::size_t n)
	{
		if (n > remaining()) [[unlikely]]
			overrun(tell(), n, remaining());
		Byte *const p = m_ptr;
		m_ptr += n;
		return p;
	}
	void skip(std::size_t n) { take(n); }
	// Move to offset from the start of the range (at most its size).
	void seek(std::size_t offset)
	{
		if (offset > size())
			overrun(tell(), offset - tell(), remaining());
		m_ptr = m_begin + offset;
	}
};

template <std::size_t N, endian E>
constexpr auto load_unsigned(const uint8_t *p)
{
	using U = std::conditional_t<N == 1, uint8_t, std::conditional_t<N == 2, uint16_t, std::conditional_t<N == 4, uint32_t, uint64_t>>>;
	if (std::is_constant_evaluated())
	{
		U u = 0;
		for (std::size_t i = 0; i < N; ++i)
		{
			const std::size_t shift = E == endian::little ? 8 * i : 8 * (N - 1 - i);
			u |= static_cast<U>(static_cast<U>(p[i]) << shift);
		}
		return u;
	}
	// One load, its bytes turned round when the host's order differs.
	U u;
	std::memcpy(&u, p, N);
	if constexpr (N == 2 && E != endian_access::native_endian)
		u = __builtin_bswap16(u);
	else if constexpr (N == 4 && E != endian_access::native_endian)
		u = __builtin_bswap32(u);
	else if constexpr (N == 8 && E != endian_access::native_endian)
		u = __builtin_bswap64(u);
	return u;
}

} // namespace detail

namespace reader
{

// A bounds-checked cursor over bytes read from outside. Records go in the
// buffer's byte order E; the typed reads name their byte order.
template <endian E>
class basic_bytebuffer_t : public detail::byte_cursor<const uint8_t>
{
	template <std::size_t N, endian O>
	auto load() { return detail::load_unsigned<N, O>(take(N)); }

      public:
	static constexpr endian byte_order = E;
	basic_bytebuffer_t(const uint8_t *begin, std::size_t size)
	    : byte_cursor(begin, size) {}
	basic_bytebuffer_t(std::span<const uint8_t> bytes)
	    : byte_cursor(bytes.data(), bytes.size()) {}

	uint8_t u8() { return *take(1); }
	int8_t s8() { return static_cast<int8_t>(u8()); }
	uint16_t le_u16() { return load<2, endian::little>(); }
	int16_t le_s16() { return static_cast<int16_t>(le_u16()); }
	uint32_t le_u32() { return load<4, endian::little>(); }
	int32_t le_s32() { return static_cast<int32_t>(le_u32()); }
	// A 16.16 fixed-point value, and a 16-bit angle.
	int32_t le_fix() { return le_s32(); }
	int16_t le_fixang() { return le_s16(); }
	uint16_t be_u16() { return load<2, endian::big>(); }
	int16_t be_s16() { return static_cast<int16_t>(be_u16()); }
	uint32_t be_u32() { return load<4, endian::big>(); }
	int32_t be_s32() { return static_cast<int32_t>(be_u32()); }
	// The next n bytes, in place.
	std::span<const uint8_t> bytes(std::size_t n) { return {take(n), n}; }
	// Copy the next dst.size() bytes.
	void copy(std::span<uint8_t> dst)
	{
		const uint8_t *const p = take(dst.size());
		std::copy(p, p + dst.size(), dst.begin());
	}
	// A cursor over the next n bytes, which this one steps over.
	basic_bytebuffer_t sub(std::size_t n) { return {take(n), n}; }
	// One record (or message) in byte order E.
	template <typename T>
	void read(T &&t);
};

using bytebuffer_t = basic_bytebuffer_t<endian::little>;
using be_bytebuffer_t = basic_bytebuffer_t<endian::big>;

} // namespace reader

// The cursor readers of outside data use.
using byte_reader = reader::bytebuffer_t;

// The bytes of a block put together in little-endian order, for a writer
// that writes the whole block at once.
class byte_writer
{
      public:
	void u8(uint8_t v) { m_bytes.push_back(v); }
	void le_u16(uint16_t v)
	{
		u8(static_cast<uint8_t>(v));
		u8(static_cast<uint8_t>(v >> 8));
	}
	void le_s16(int16_t v) { le_u16(static_cast<uint16_t>(v)); }
	void le_u32(uint32_t v)
	{
		le_u16(static_cast<uint16_t>(v));
		le_u16(static_cast<uint16_t>(v >> 16));
	}
	void le_s32(int32_t v) { le_u32(static_cast<uint32_t>(v)); }
	// n bytes of the value v.
	void fill(std::size_t n, uint8_t v) { m_bytes.insert(m_bytes.end(), n, v); }
	// Room for n bytes in all, so that a large block grows once.
	void reserve(std::size_t n) { m_bytes.reserve(n); }
	const std::vector<uint8_t> &bytes() const { return m_bytes; }

      private:
	std::vector<uint8_t> m_bytes;
};

namespace writer
{

template <endian E>
class basic_bytebuffer_t : public detail::byte_cursor<uint8_t>
{
      public:
	static constexpr endian byte_order = E;
	basic_bytebuffer_t(uint8_t *begin, std::size_t size)
	    : byte_cursor(begin, size) {}
	basic_bytebuffer_t(std::span<uint8_t> bytes)
	    : byte_cursor(bytes.data(), bytes.size()) {}
};

using bytebuffer_t = basic_bytebuffer_t<endian::little>;
using be_bytebuffer_t = basic_bytebuffer_t<endian::big>;

} // namespace writer

namespace detail
{

template <endian E, typename T>
inline void read_field(reader::basic_bytebuffer_t<E> &b, T &v);
template <endian E, typename T>
void write_field(writer::basic_bytebuffer_t<E> &b, const T &v);

template <endian E, typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) [[gnu::always_inline]] inline void read_scalar(reader::basic_bytebuffer_t<E> &b, T &v)
{
	const auto u = load_unsigned<sizeof(T), E>(b.take(sizeof(T)));
	if constexpr (std::is_same_v<T, bool>)
		v = u != 0;
	else
		v = static_cast<T>(u);
}

template <endian E, typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) void write_scalar(writer::basic_bytebuffer_t<E> &b, const T v)
{
	constexpr std::size_t n = sizeof(T);
	using U = std::conditional_t<n == 1, uint8_t, std::conditional_t<n == 2, uint16_t, std::conditional_t<n == 4, uint32_t, uint64_t>>>;
	const U u = static_cast<U>(v);
	uint8_t *const p = b.take(n);
	for (std::size_t i = 0; i < n; ++i)
	{
		const std::size_t shift = E == endian::little ? 8 * i : 8 * (n - 1 - i);
		p[i] = static_cast<uint8_t>(u >> shift);
	}
}

// Decode a field from bytes known to hold it whole, moving p past it.
template <endian E, typename T>
[[gnu::always_inline]] inline void decode_field(const uint8_t *&p, T &v)
{
	using V = std::remove_cv_t<T>;
	if constexpr (is_pad<V>::value)
		p += is_pad<V>::size;
	else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
	{
		static_assert(!std::is_const_v<T>, "a record read needs writable fields");
		const auto u = load_unsigned<sizeof(T), E>(p);
		p += sizeof(T);
		if constexpr (std::is_same_v<T, bool>)
			v = u != 0;
		else
			v = static_cast<T>(u);
	}
	else if constexpr (is_message<V>::value)
		std::apply([&p](auto &&...f)
		           { (decode_field<E>(p, f), ...); },
		           v.fields);
	else if constexpr (described_record<V>)
	{
		auto m = udt_to_message(v);
		decode_field<E>(p, m);
	}
	else
	{
		// std::array or a C array
		for (auto &e : v)
			decode_field<E>(p, e);
	}
}

// A record that fits what is left is checked once and decoded in one
// pass; one that does not is read field by field, so that the fields
// before the end are filled and the throw names the first that is cut.
template <endian E, typename... Fields>
[[gnu::always_inline]] inline void read_message(reader::basic_bytebuffer_t<E> &b, message<Fields...> &&m)
{
	constexpr std::size_t n = size_of_v<message<Fields...>>;
	if (b.has(n)) [[likely]]
	{
		const uint8_t *p = b.take(n);
		decode_field<E>(p, m);
	}
	else
		std::apply([&b](auto &&...f)
		           { (read_field(b, f), ...); },
		           m.fields);
}

template <endian E, typename... Fields>
void write_message(writer::basic_bytebuffer_t<E> &b, const message<Fields...> &m)
{
	std::apply([&b](const auto &...f)
	           { (write_field(b, f), ...); },
	           m.fields);
}

template <endian E, typename T>
[[gnu::always_inline]] inline void read_field(reader::basic_bytebuffer_t<E> &b, T &v)
{
	using V = std::remove_cv_t<T>;
	if constexpr (is_pad<V>::value)
		b.take(is_pad<V>::size);
	else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
	{
		static_assert(!std::is_const_v<T>, "a record read needs writable fields");
		read_scalar(b, v);
	}
	else if constexpr (std::is_array_v<V>)
	{
		for (auto &e : v)
			read_field(b, e);
	}
	else if constexpr (is_message<V>::value)
		read_message(b, std::move(v));
	else if constexpr (described_record<V>)
		read_message(b, udt_to_message(v));
	else
	{
		// std::array
		for (auto &e : v)
			read_field(b, e);
	}
}

template <endian E, typename T>
void write_field(writer::basic_bytebuffer_t<E> &b, const T &v)
{
	using V = std::remove_cv_t<T>;
	if constexpr (is_pad<V>::value)
	{
		uint8_t *const p = b.take(is_pad<V>::size);
		for (std::size_t i = 0; i < is_pad<V>::size; ++i)
			p[i] = is_pad<V>::value;
	}
	else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
		write_scalar(b, v);
	else if constexpr (is_message<V>::value)
		write_message(b, v);
	else if constexpr (described_record<const V>)
		write_message(b, udt_to_message(v));
	else
	{
		// std::array or a C array
		for (const auto &e : v)
			write_field(b, e);
	}
}

} // namespace detail

// Decode one record (or a message) from the buffer, moving it forward.
template <endian E, typename T>
void process_buffer(reader::basic_bytebuffer_t<E> &b, T &t)
{
	detail::read_field(b, t);
}

template <endian E, typename... Fields>
void process_buffer(reader::basic_bytebuffer_t<E> &b, message<Fields...> &&m)
{
	detail::read_message(b, std::move(m));
}

template <endian E>
template <typename T>
void reader::basic_bytebuffer_t<E>::read(T &&t)
{
	if constexpr (is_message<std::remove_cvref_t<T>>::value)
		detail::read_message(*this, std::move(t));
	else
		detail::read_field(*this, t);
}

// Encode one record (or a message) into the buffer, moving it forward.
template <endian E, typename T>
void process_buffer(writer::basic_bytebuffer_t<E> &b, const T &t)
{
	detail::write_field(b, t);
}

} // namespace serial

// Give TYPE the description MEMBERLIST, a parenthesised list of the fields
// of NAME (an object of TYPE) and pad runs. Place it in TYPE's namespace.
#define DEFINE_SERIAL_UDT_TO_MESSAGE(TYPE, NAME, MEMBERLIST)          \
	[[maybe_unused]] inline auto udt_to_message(TYPE &NAME)       \
	{                                                             \
		return ::serial::make_message MEMBERLIST;             \
	}                                                             \
	[[maybe_unused]] inline auto udt_to_message(const TYPE &NAME) \
	{                                                             \
		return ::serial::make_message MEMBERLIST;             \
	}
