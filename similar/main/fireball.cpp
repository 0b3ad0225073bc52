/*
 * Explosions, exploding walls, debris and dropped contents.
 */
#include "fireball.h"

#include "gameseg.h"
#include "vclip.h"
#include "wall.h"

namespace vks
{

void explode_wall(segnum_t segnum, unsigned sidenum)
{
	// The shower of fireballs comes with the explosions; until then the
	// wall ends the way an explosion leaves it, at once.
	const segment &seg = segment_at(segnum);
	if (sidenum >= MAX_SIDES_PER_SEGMENT || seg.sides[sidenum].wall_num == wall_none)
		return;
	wall &w = Walls.data()[seg.sides[sidenum].wall_num];
	w.flags |= WALL_BLASTED;
	segnum_t csegnum = segment_none;
	unsigned csidenum = 0;
	const segnum_t child = seg.children[sidenum];
	if (IS_CHILD(child))
	{
		csidenum = find_connect_side(segnum, segment_at(child));
		if (csidenum < MAX_SIDES_PER_SEGMENT)
		{
			csegnum = child;
			const wallnum_t cw = segment_at(child).sides[csidenum].wall_num;
			if (cw != wall_none)
				Walls.data()[cw].flags |= WALL_BLASTED;
		}
	}
	if (w.clip_num >= 0 && static_cast<unsigned>(w.clip_num) < Num_wall_anims && WallAnims[static_cast<unsigned>(w.clip_num)].num_frames > 0)
		wall_set_tmap_num(segnum, sidenum, csegnum, csidenum, w.clip_num, WallAnims[static_cast<unsigned>(w.clip_num)].num_frames - 1);
}

imobjptridx_t object_create_explosion(segnum_t, const vms_vector &, fix, int)
{
	// Explosions come with the explosions module; none is made yet.
	return imobjptridx_t{};
}

#if VK_GAME == 2
void maybe_drop_net_powerup(uint8_t, bool, bool)
{
	// Powerups are put back only in network games, which cannot run yet.
}
#endif // VK_GAME == 2

void do_explosion_sequence(object &)
{
}

void draw_fireball(const object &obj)
{
	if (obj.lifeleft > 0)
		draw_vclip_object(obj, obj.lifeleft, 0, obj.id);
}

void do_debris_frame(vmobjptridx_t)
{
}

void explode_badass_weapon(vmobjptridx_t, const vms_vector &)
{
}

void explode_object(vmobjptridx_t obj, fix)
{
	obj->flags |= OF_SHOULD_BE_DEAD;
}

void drop_afterburner_blobs(object &, int, fix, fix)
{
}

void object_create_muzzle_flash(segnum_t, const vms_vector &, fix, int)
{
	// Explosions make no flash yet, so neither does a gun.
}

} // namespace vks
