// Mission files of both games: a file listed loads, or is refused, and a
// mission loaded has its level lists within their sizes.
#include "fuzz.h"

#include "gen-mission.h"
#include "mission.h"

using namespace vks;

namespace
{

#if VK_GAME == 1
// Used both to mount the input and to read it back, so the two always agree.
constexpr char mission_name[] = "m.msn";
#else
constexpr char mission_name[] = "m.mn2";
#endif // VK_GAME == 1

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	const auto m = vkgen::sample_missions(static_cast<vkgen::game>(VK_GAME));
	vkgen::mission_desc d;
	d.title = "Fuzz";
	d.type = "anarchy";
	d.briefing = "brief.txb";
	d.ending = "end.txb";
	d.levels = {"level1.rl2", "level2.rl2"};
	d.secrets = {{"levels1.rl2", 1}};
	d.extra_lines = {"ham = other.ham"};
	const auto text = vkgen::mission_file(d);
	std::vector<vkgen::bytes> s = {vkgen::bytes(text.begin(), text.end()), vkgen::bytes(m.addon.begin(), m.addon.end())};
	// A sample text that is empty for this game adds no seed.
	for (const std::string *t : {&m.builtin, &m.run})
		if (!t->empty())
			s.push_back(vkgen::bytes(t->begin(), t->end()));
	return s;
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	// Stays mounted until the function returns, covering both the listing and the load.
	const vkfuzz::memory_files files(mission_name, in);
	mission_list_type list;
	// A read can succeed and list nothing, so the list is tested before its first entry is used.
	if (!read_mission_file(list, mission_name) || list.empty())
		return;
	if (load_mission(&list[0]))
	{
		const Mission &m = *Current_mission;
		// A count of zero needs no list; any other count needs its pointers set. The entries
		// themselves are not looked at.
		vkfuzz::check(m.last_level == 0 || m.level_names, "a level list");
		vkfuzz::check(m.n_secret_levels == 0 || (m.secret_level_names && m.secret_level_table), "a secret level list");
	}
	// Current_mission is global, so it is dropped even after a refused load to keep one input's
	// mission from reaching the next.
	Current_mission.reset();
}
