/*
 * Record serialisation over PhysicsFS files: one packed little-endian record
 * per call, transferred with a single read or write. A short transfer throws
 * PHYSFSX_short_read or PHYSFSX_short_write, whose text names the file
 * (when it was opened by name through the file layer) and the record reader;
 * the table readers catch them and end the program naming the file.
 */
#pragma once

#include "physfsx.h"
#include "serial.h"

#include <physfs.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// "short read in PHYSFS file", then " <name>" and " by reader" when known.
inline std::string PHYSFSX_short_transfer_text(const char *what, PHYSFS_File *fp, const char *reader)
{
	std::string t = what;
	const char *const name = fp ? PHYSFSX_file_name(fp) : "";
	if (*name)
		t.append(" <").append(name).append(">");
	if (reader)
		t.append(" by ").append(reader);
	return t;
}

class PHYSFSX_short_read : public std::runtime_error
{
      public:
	explicit PHYSFSX_short_read(PHYSFS_File *fp, const char *reader = nullptr)
	    : std::runtime_error(PHYSFSX_short_transfer_text("short read in PHYSFS file", fp, reader)) {}
};

class PHYSFSX_short_write : public std::runtime_error
{
      public:
	explicit PHYSFSX_short_write(PHYSFS_File *fp, const char *writer = nullptr)
	    : std::runtime_error(PHYSFSX_short_transfer_text("short write in PHYSFS file", fp, writer)) {}
};

// Read exactly one packed record; on a short read throw E and leave the
// record untouched. Pad bytes are skipped unchecked.
template <typename E = PHYSFSX_short_read, typename T>
void PHYSFSX_serialize_read(PHYSFS_File *fp, T &t)
{
	constexpr std::size_t size = serial::message_type<T>::maximum_size;
	std::array<uint8_t, size> buf;
	if (PHYSFS_readBytes(fp, buf.data(), size) != static_cast<PHYSFS_sint64>(size))
		throw E(fp);
	serial::reader::bytebuffer_t b(buf.data(), size);
	serial::process_buffer(b, t);
}

// Write one packed record, pad runs as their fill value; on a short write
// throw E.
template <typename E = PHYSFSX_short_write, typename T>
void PHYSFSX_serialize_write(PHYSFS_File *fp, const T &t)
{
	constexpr std::size_t size = serial::message_type<T>::maximum_size;
	std::array<uint8_t, size> buf;
	serial::writer::bytebuffer_t b(buf.data(), size);
	serial::process_buffer(b, t);
	if (PHYSFS_writeBytes(fp, buf.data(), size) != static_cast<PHYSFS_sint64>(size))
		throw E(fp);
}

// Read exactly n bytes in one transfer and hand a cursor over them to
// parse; on a short read throw E, naming the reader when given, without
// calling parse.
template <typename E = PHYSFSX_short_read, typename F>
void PHYSFSX_read_through(PHYSFS_File *fp, std::size_t n, F &&parse, const char *reader = nullptr)
{
	std::vector<uint8_t> buf(n);
	if (n && PHYSFS_readBytes(fp, buf.data(), n) != static_cast<PHYSFS_sint64>(n))
		throw E(fp, reader);
	serial::byte_reader r(buf);
	parse(r);
}
