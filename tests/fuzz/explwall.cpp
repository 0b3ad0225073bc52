// Exploding walls of a saved game: a count of at most 10, then that many
// 12-byte records in either byte order. Every slot read is free or names a
// side of the mine with a time within the explosion's second.
#include "fuzz.h"

#include "fireball.h"
#include "physfsx.h"
#include "segment.h"

#include <physfs.h>

#include <string>

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	vkgen::bytes records{2, 0, 0, 0};
	for (const uint8_t b : {1, 0, 0, 0, 2, 0, 0, 0, 0, 0x80, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
		records.push_back(b);
	return {vkfuzz::with_selector(0, records), vkfuzz::with_selector(1, records)};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	const vkfuzz::memory_files files("walls.sav", rest);
	Segments.set_count(4);
	init_exploding_walls();
	PHYSFS_File *const fp = PHYSFS_openRead("walls.sav");
	vkfuzz::check(fp != nullptr, "the file opens");
	struct closer
	{
		PHYSFS_File *fp;
		~closer() { PHYSFS_close(fp); }
	} close{fp};
	PHYSFS_sint32 count = 0;
	if (PHYSFS_readSLE32(fp, &count) == 0 || count < 0 || count > static_cast<PHYSFS_sint32>(MAX_EXPLODING_WALLS))
		return;
	expl_wall_read_n_swap(fp, sel & 1, 0, static_cast<std::size_t>(count));
	for (const expl_wall &e : expl_wall_list)
		vkfuzz::check(e.segnum == segment_none || (e.segnum < 4 && e.sidenum < MAX_SIDES_PER_SEGMENT && e.time >= 0 && e.time <= F1_0), "a slot is free or valid", std::to_string(e.segnum));
	init_exploding_walls();
	Segments.set_count(0);
}
