/*
 * The thief robot and snipers.
 *
 * Only what the robot AI calls is here so far.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"

namespace vks
{

// Index of the next free entry of the thief's loot; 0: nothing stolen.
extern int Stolen_item_index;
// One frame of the thief's own behaviour.
void do_thief_frame(vmobjptridx_t objp, fix dist_to_player, int player_visibility, const vms_vector &vec_to_player);
// One frame of a sniper's own behaviour.
void do_snipe_frame(vmobjptridx_t objp, fix dist_to_player, int player_visibility, const vms_vector &vec_to_player);
// A thief of type id died on a secret level: make a new one.
void recreate_thief(uint8_t id);

} // namespace vks
