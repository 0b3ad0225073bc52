/*
 * What the game-table readers share and nothing else uses: the checks of
 * counts and indices against the tables they fill, each stopping the
 * program with a message naming the file.
 */
#pragma once

#include "bm.h"
#include "polyobj.h"
#include "robot.h"
#include "serial.h"
#include "vclip.h"

#include <physfs.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vks
{
namespace bm
{

// A count from the file: 0 to capacity.
unsigned read_count(serial::byte_reader &f, std::size_t capacity, const char *what, const char *filename);
// Stop the program: what (value) is outside its table.
[[noreturn, gnu::cold]] void index_out_of_range(long value, const char *what, const char *filename);
// Checked inline, since tables check thousands of indices.
inline void check_index(long value, long limit, const char *what, const char *filename)
{
	if (value < 0 || value >= limit) [[unlikely]]
		index_out_of_range(value, what, filename);
}
inline void check_bitmap(bitmap_index b, const char *what, const char *filename)
{
	check_index(b.index, static_cast<long>(MAX_BITMAP_FILES), what, filename);
}
void check_vclip(const vclip &vc, const char *what, const char *filename);
void check_robot(const robot_info &r, const char *filename);
// The checks of check_robot and read_model without stopping: the first
// joint list past Robot_joints, whether the sub-object count and byte-code
// size are within the model limits, the first sub-object offset outside
// the byte code (nullptr when there is none).
const jointlist *bad_joint_list(const robot_info &r);
bool model_size_ok(const polymodel &pm);
const int32_t *bad_submodel_offset(const polymodel &pm);
// A model header, checked against the model limits.
void read_model(polymodel &pm, serial::byte_reader &f, const char *filename);
void read_model(polymodel &pm, PHYSFS_File *fp, const char *filename);
void read_reactors(serial::byte_reader &f, unsigned n, const char *filename);
// Read the rest of fp in one transfer and parse it with parse; running off
// its end stops the program naming filename. The file then stands where
// parsing stopped.
template <typename F>
void parse_rest(PHYSFS_File *fp, const char *filename, F &&parse);
// The message of a file that ends inside its tables.
[[noreturn]] void cut_short(const char *filename, std::size_t at);

template <typename F>
void parse_rest(PHYSFS_File *fp, const char *filename, F &&parse)
{
	const PHYSFS_sint64 start = PHYSFS_tell(fp), length = PHYSFS_fileLength(fp);
	const std::size_t base = start > 0 ? static_cast<std::size_t>(start) : 0;
	const std::size_t size = length > start ? static_cast<std::size_t>(length - start) : 0;
	// Filled by the read: not cleared first.
	const auto bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
	const PHYSFS_sint64 got = size ? PHYSFS_readBytes(fp, bytes.get(), size) : 0;
	serial::byte_reader f(bytes.get(), got > 0 ? static_cast<std::size_t>(got) : 0);
	try
	{
		parse(f);
	}
	catch (const serial::end_of_data &e)
	{
		cut_short(filename, base + e.offset + e.available);
	}
	PHYSFS_seek(fp, base + f.tell());
}

} // namespace bm
} // namespace vks
