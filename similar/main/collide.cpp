/*
 * Collisions of objects with walls and with each other. The pair
 * handlers, bumps, damage and wall effects are not written yet: a meeting
 * changes nothing, so a moving object slides along walls and passes
 * objects it met.
 */
#include "collide.h"

#include "bm.h"
#include "effects.h"

namespace vks
{

#if VK_GAME == 2
bool check_effect_blowup(segnum_t segnum, unsigned sidenum, const vms_vector &, const laser_parent &, int force_blowup_flag, int)
{
	// Only the forced blow-up of an area blast is served so far: the
	// overlay turns into its destroyed texture. The texel test, triggers,
	// light, explosions, sounds and one-shot effects come with the
	// collisions.
	if (!force_blowup_flag || sidenum >= MAX_SIDES_PER_SEGMENT)
		return false;
	side &s = segment_at(segnum).sides[sidenum];
	const unsigned t = s.tmap_num2 & TMAP_NUM2_TEXTURE_MASK;
	if (t == 0 || t >= MAX_TEXTURES)
		return false;
	const int rot = s.tmap_num2 & ~TMAP_NUM2_TEXTURE_MASK;
	const int ec = TmapInfo[t].eclip_num;
	int dest;
	if (ec == -1)
		dest = TmapInfo[t].destroyed;
	else if (ec >= 0 && static_cast<unsigned>(ec) < Num_effects && !(Effects[static_cast<unsigned>(ec)].flags & EF_ONE_SHOT))
		dest = Effects[static_cast<unsigned>(ec)].dest_bm_num;
	else
		return false;
	if (dest < 0)
		return false;
	s.tmap_num2 = static_cast<int16_t>(rot | dest);
	return true;
}
#endif // VK_GAME == 2

// Bumps and damage come with the collisions; until then an object in a
// robot maker's way only delays the robot.
void collide_robot_and_materialization_center(vmobjptridx_t)
{
}

void collide_player_and_materialization_center(vmobjptridx_t)
{
}

void collide_two_objects(object &, object &, vms_vector &)
{
}

void collide_object_with_wall(object &, fix, segnum_t, unsigned, const vms_vector &)
{
}

void scrape_player_on_wall(object &, segnum_t, unsigned, const vms_vector &)
{
}

#if VK_GAME == 2
volatile_wall_result check_volatile_wall(vmobjptridx_t, segnum_t, unsigned)
{
	return volatile_wall_result::none;
}
#endif // VK_GAME == 2

} // namespace vks
