/*
 * The data generator: small, valid files of every format the engine reads,
 * written by code of its own (never through the engine's readers), so that a
 * misreading in a reader is not mirrored by the writer.
 *
 * Tests link this library to build their fixtures; the vkgen command writes
 * the sample data that the README's play command runs on.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vkgen {

using bytes = std::vector<uint8_t>;

// Little-endian byte writer for building records.
class writer
{
public:
	bytes data;
	writer &u8(uint8_t v) { data.push_back(v); return *this; }
	writer &le16(uint16_t v) { u8(v & 0xff); return u8(v >> 8); }
	writer &le32(uint32_t v) { le16(v & 0xffff); return le16(v >> 16); }
	writer &s16(int16_t v) { return le16(static_cast<uint16_t>(v)); }
	writer &s32(int32_t v) { return le32(static_cast<uint32_t>(v)); }
	writer &be16(uint16_t v) { u8(v >> 8); return u8(v & 0xff); }
	writer &be32(uint32_t v) { be16(v >> 16); return be16(v & 0xffff); }
	writer &raw(const void *p, size_t n)
	{
		// resize and copy rather than insert: g++ 12 warns wrongly about
		// range inserts into an empty vector
		const size_t at = data.size();
		data.resize(at + n);
		if (n)
			std::memcpy(data.data() + at, p, n);
		return *this;
	}
	writer &raw(const bytes &b) { data.insert(data.end(), b.begin(), b.end()); return *this; }
	writer &text(std::string_view s) { return raw(s.data(), s.size()); }
	// s in a field of n bytes, padded with `pad`; throws if s does not fit.
	writer &fixed_string(std::string_view s, size_t n, uint8_t pad = 0)
	{
		if (s.size() > n)
			throw std::length_error("vkgen: string too long for field: " + std::string(s));
		text(s);
		data.insert(data.end(), n - s.size(), pad);
		return *this;
	}
	writer &fill(size_t n, uint8_t v) { data.insert(data.end(), n, v); return *this; }
	size_t size() const { return data.size(); }
	// Overwrite a 32-bit little-endian value at offset `at`.
	void patch_le32(size_t at, uint32_t v)
	{
		for (int i = 0; i < 4; ++i)
			data.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
	}
};

// One member of a HOG archive.
struct hog_entry
{
	std::string name; // at most 12 characters (13 bytes with the zero)
	bytes data;
};

// The parts one after another.
inline bytes concat(std::initializer_list<bytes> parts)
{
	bytes out;
	for (const auto &p : parts)
		out.insert(out.end(), p.begin(), p.end());
	return out;
}

// A HOG archive: "DHF", then per member a 13-byte zero-padded name, its
// 32-bit little-endian size and its bytes. Throws std::length_error for a
// name of more than 12 characters.
bytes hog_build(const std::vector<hog_entry> &entries);

// Write bytes to a file on disk (creating parent directories); throws
// std::runtime_error on failure.
void write_file(const std::string &path, const bytes &data);
void write_file(const std::string &path, std::string_view text);

// Which game a data set is for.
enum class game { vk1 = 1, vk2 = 2 };

// The name of a game's main archive: "vornask2.hog" or "vornask.hog".
const char *main_hog_name(game g);

// How the game-1 sample gives its game tables: in the table block of its
// bitmap archive, or in the text table beside the shareware archive.
enum class vn1_form
{
	table_block,
	text_table,
};

// Write the sample data for game g into directory dir (created if missing):
// everything the program reads from its -hogdir folder. form chooses the
// game-1 tables' form.
void sample_write(const std::string &dir, game g, vn1_form form = vn1_form::table_block);

} // namespace vkgen
