/*
 * The messages that carry the world between the players of a network game:
 * ships' positions and shots, doors and walls, triggers, the reactor,
 * sounds, dropped and removed objects, markers, guided missiles, lights and
 * effects. The senders not declared in multi.h are here, with every
 * receiver.
 */
#pragma once

#include "maths.h"
#include "object.h"
#include "segment.h"
#include "vecmat.h"

#include <cstdint>
#include <span>

namespace vks
{

// The full position of an object (the local ship), at once and again with
// the next packet.
void multi_send_position(objnum_t objnum);
// The local ship appears at the start of a network level.
void multi_send_reappear();
// A sound on the local ship for the others.
void multi_send_play_sound(int sound, vkc::fix volume);
// The local machine re-created a used powerup of type in segnum.
void multi_send_create_powerup(unsigned powerup_type, segnum_t segnum, objnum_t objnum, const vkc::vms_vector &pos);
// To one joining player: an open door, a wall's state, a damaged blastable
// wall, a segment whose lights were shot out, a used one-shot trigger.
void multi_send_door_open_specific(unsigned pnum, segnum_t segnum, unsigned side, uint8_t flags);
void multi_send_hostage_door_status(unsigned wallnum);
#if VK_GAME == 2
void multi_send_wall_status_specific(unsigned pnum, unsigned wallnum, uint8_t type, uint8_t flags, uint8_t state);
void multi_send_light_specific(unsigned pnum, segnum_t segnum, uint8_t sidemask);
void multi_send_trigger_specific(unsigned pnum, uint8_t trigger);
// The local player dropped marker number (0 or 1) of player pnum, and
// every marker to a joining player.
void multi_send_drop_marker(unsigned pnum, const vkc::vms_vector &position, unsigned number, const char *text);
void multi_send_markers();
// The local player's shot blew up a monitor.
void multi_send_effect_blowup(segnum_t segnum, unsigned side, const vkc::vms_vector &point);
#endif // VK_GAME == 2

// The receivers of the world's messages, with the player whose packet
// carried the message. Each checks every number against the level's
// counts and ignores a message that names something that is not there.
void multi_do_position(unsigned pnum, std::span<const uint8_t> m);
void multi_do_reappear(unsigned pnum, std::span<const uint8_t> m);
void multi_do_fire(unsigned pnum, std::span<const uint8_t> m);
void multi_do_remobj(unsigned pnum, std::span<const uint8_t> m);
void multi_do_play_sound(unsigned pnum, std::span<const uint8_t> m);
void multi_do_controlcen_destroy(unsigned pnum, std::span<const uint8_t> m);
void multi_do_cloak(unsigned pnum, std::span<const uint8_t> m);
void multi_do_decloak(unsigned pnum, std::span<const uint8_t> m);
void multi_do_escape(unsigned pnum, std::span<const uint8_t> m);
void multi_do_create_explosion(unsigned pnum, std::span<const uint8_t> m);
void multi_do_controlcen_fire(unsigned pnum, std::span<const uint8_t> m);
void multi_do_create_powerup(unsigned pnum, std::span<const uint8_t> m);
void multi_do_door_open(unsigned pnum, std::span<const uint8_t> m);
void multi_do_trigger(unsigned pnum, std::span<const uint8_t> m);
void multi_do_hostage_door_status(unsigned pnum, std::span<const uint8_t> m);
void multi_do_heartbeat(unsigned pnum, std::span<const uint8_t> m);
void multi_do_drop_weapon(unsigned pnum, std::span<const uint8_t> m);
#if VK_GAME == 2
void multi_do_drop_marker(unsigned pnum, std::span<const uint8_t> m);
void multi_do_guided(unsigned pnum, std::span<const uint8_t> m);
void multi_do_stolen_items(unsigned pnum, std::span<const uint8_t> m);
void multi_do_wall_status(unsigned pnum, std::span<const uint8_t> m);
void multi_do_seismic(unsigned pnum, std::span<const uint8_t> m);
void multi_do_light(unsigned pnum, std::span<const uint8_t> m);
void multi_do_start_trigger(unsigned pnum, std::span<const uint8_t> m);
void multi_do_drop_blob(unsigned pnum, std::span<const uint8_t> m);
void multi_do_sound_function(unsigned pnum, std::span<const uint8_t> m);
void multi_do_finish_game(unsigned pnum, std::span<const uint8_t> m);
void multi_do_effect_blowup(unsigned pnum, std::span<const uint8_t> m);
#endif // VK_GAME == 2

} // namespace vks
