/*
 * The game-2 mission tables: a mission's own extra tables, read over the
 * game tables when the mission is loaded.
 */
#include "mission.h"

#include "bm.h"
#include "console.h"
#include "physfsx.h"
#include "piggy.h"

#include <cstring>
#include <string>

namespace vks
{

namespace
{

using vornask_version_type = Mission_path::vornask_version_type;

// The extra tables of a mission, when the file exists.
void read_extra_tables(const char *ham, bool has_signature)
{
	if (!PHYSFSX_exists_ignorecase(ham))
	{
		con_printf(CON_URGENT, "Mission extra game tables \"%s\" not found.", ham);
		return;
	}
	bm_read_extra_robots(ham, has_signature);
}

} // namespace

bool load_mission_ham()
{
	read_hamfile();
	if (!Current_mission)
		return false;
	const Mission &m = *Current_mission;
	switch (m.vornask_version)
	{
	case vornask_version_type::vornask2a:
		if (m.alternate_ham_file && *m.alternate_ham_file->data())
		{
			const char *const h = m.alternate_ham_file->data();
			std::string b(h, std::strlen(h) - 4);
			b += ".hog";
			if (PHYSFSX_addRelToSearchPath(b.c_str(), 1))
			{
				read_extra_tables(h, true);
				PHYSFSX_removeRelFromSearchPath(b.c_str());
			}
			else
			{
				b.insert(0, "missions/");
				const bool added = PHYSFSX_addRelToSearchPath(b.c_str(), 1);
				read_extra_tables(h, true);
				if (added)
					PHYSFSX_removeRelFromSearchPath(b.c_str());
			}
			return true;
		}
		[[fallthrough]];
	case vornask_version_type::vornask2z:
	case vornask_version_type::vornask2x:
		read_extra_tables((m.path + ".ham").c_str(), m.vornask_version == vornask_version_type::vornask2z);
		return true;
	default:
		return false;
	}
}

} // namespace vks
