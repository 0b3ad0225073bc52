// The AI block of saved games: any block is read or refused; a block read
// names only segments of the mine and fits the pool, and what it gave
// writes a block that reads back and writes again the same. The first
// byte chooses the byte order and the saved game's version. The input is
// the block without what a level of one robot leaves zero: its first 8
// bytes, the robot's record (slot 1), the first 64 path points and the
// rest from the sightings on; the zeros are put back before it is read,
// and an input that ends early makes a block cut there.
#include "fuzz.h"

#include "ai.h"
#include "frametime.h"
#include "object.h"
#include "segment.h"

#include <physfs.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace vks;

namespace
{

constexpr std::array<int, 4> versions{{22, 20, 14, 7}};
constexpr segnum_t N_SEGMENTS = 4;
constexpr std::size_t SHORT_POOL = 64;

// The whole block from the short form of the input.
std::vector<uint8_t> whole_block(std::span<const uint8_t> in)
{
	std::vector<uint8_t> b;
	std::size_t at = 0;
	const auto take = [&](std::size_t n, std::size_t zeros_after)
	{
		const std::size_t k = std::min(n, in.size() - at);
		b.insert(b.end(), in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + k));
		at += k;
		if (k == n)
			b.insert(b.end(), zeros_after, 0);
		return k == n;
	};
	if (take(8, AI_LOCAL_RECORD_SIZE) && take(AI_LOCAL_RECORD_SIZE, (MAX_OBJECTS - 2) * AI_LOCAL_RECORD_SIZE) && take(SHORT_POOL * 16, (MAX_POINT_SEGS - SHORT_POOL) * 16))
		take(in.size() - at, 0);
	return b;
}

struct file
{
	PHYSFS_File *fp;
	~file()
	{
		if (fp)
			PHYSFS_close(fp);
	}
};

std::vector<uint8_t> read_all(const char *name)
{
	file f{PHYSFS_openRead(name)};
	vkfuzz::check(f.fp != nullptr, "the written block opens");
	std::vector<uint8_t> b(static_cast<std::size_t>(PHYSFS_fileLength(f.fp)));
	vkfuzz::check(PHYSFS_readBytes(f.fp, b.data(), b.size()) == static_cast<PHYSFS_sint64>(b.size()), "the written block reads");
	return b;
}

std::vector<uint8_t> save_block()
{
	{
		file f{PHYSFS_openWrite("ai.out")};
		vkfuzz::check(f.fp != nullptr, "the block can be written");
		ai_save_state(f.fp);
	}
	return read_all("ai.out");
}

int restore_from(const char *name, int version, int swap)
{
	file f{PHYSFS_openRead(name)};
	vkfuzz::check(f.fp != nullptr, "the block opens");
	return ai_restore_state(f.fp, version, swap);
}

void check_state()
{
	vkfuzz::check(Point_segs_free_ptr <= MAX_POINT_SEGS, "the pool fill fits the pool");
	for (const auto *list : {&Boss_gate_segs, &Boss_teleport_segs})
		for (const segnum_t s : *list)
			vkfuzz::check(s < N_SEGMENTS, "a boss segment is in the mine", std::to_string(s));
	const object &r = Objects.data()[1];
	vkfuzz::check(r.ctype.ai_info.ail.goal_segment == segment_none || r.ctype.ai_info.ail.goal_segment < N_SEGMENTS, "a goal segment is in the mine");
	for (unsigned i = 0; i < Point_segs_free_ptr; ++i)
		vkfuzz::check(Point_segs[i].segnum < N_SEGMENTS, "a path point is in the mine");
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	// A level without paths, sightings or a boss: zeros but for the guide
	// robot's "none" and the empty loot.
	vkgen::bytes b(8 + AI_LOCAL_RECORD_SIZE + SHORT_POOL * 16, 0);
#if VK_GAME == 2
	b.insert(b.end(), 8 * 20 + 12 * 4, 0);
	for (int i = 0; i < 16; ++i)
		b.push_back(0xff);
	b.insert(b.end(), {0xff, 0xff, 0, 0});
	b.insert(b.end(), 10, 0xff);
	b.insert(b.end(), 12, 0);
	vkgen::bytes with_lists = b;
	with_lists[with_lists.size() - 8] = 1;
	with_lists[with_lists.size() - 4] = 2;
	with_lists.insert(with_lists.end(), {1, 0, 2, 0, 3, 0});
	return {with_selector(0, b), with_selector(0, with_lists), with_selector(1, b), with_selector(2, b)};
#else
	b.insert(b.end(), 8 * 16 + 11 * 4 + 8, 0);
	return {with_selector(0, b), with_selector(1, b)};
#endif // VK_GAME == 2
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	const std::vector<uint8_t> block = whole_block(rest);
	const vkfuzz::memory_files files("ai.sav", block);
	Segments.set_count(N_SEGMENTS);
	for (unsigned i = 0; i < N_SEGMENTS; ++i)
		Segments.data()[i] = {};
	init_objects();
	// A robot in slot 1 without a path, outside any segment's list.
	object &robot = Objects.data()[1];
	robot = {};
	robot.type = OBJ_ROBOT;
	robot.control_type = CT_AI;
	robot.segnum = 1;
	robot.ctype.ai_info.hide_index = -1;
	if (Objects.get_count() < 2)
		Objects.set_count(2);
	GameTime64 = 0;
	const int swap = sel & 1;
	const int version = versions[(sel >> 1) % versions.size()];
	if (restore_from("ai.sav", version, swap))
	{
		check_state();
		const std::vector<uint8_t> first = save_block();
		vkfuzz::check(restore_from("ai.out", 22, 0) == 1, "a written block reads");
		check_state();
		const std::vector<uint8_t> again = save_block();
		vkfuzz::check(restore_from("ai.out", 22, 0) == 1, "a block written twice reads");
		vkfuzz::check(save_block() == again, "a written block writes again the same");
		(void)first;
	}
	Objects.data()[1] = {};
	init_objects();
	Boss_gate_segs.clear();
	Boss_teleport_segs.clear();
	Point_segs_free_ptr = 0;
	Segments.set_count(0);
}
