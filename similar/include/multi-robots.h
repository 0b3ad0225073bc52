/*
 * Robots in network games with robots: each robot is driven by one machine
 * at a time, which claims it, sends its positions and shots and releases it;
 * robot deaths, their dropped contents, robots from robot makers and the
 * bosses' actions travel as messages too.
 */
#pragma once

#include "maths.h"
#include "object.h"

#include <array>
#include <cstdint>
#include <span>

namespace vks
{

// The robots the local machine controls, at most this many at once.
constexpr unsigned MAX_ROBOTS_CONTROLLED = 5;
// Agitation from which an uncontrolled robot is claimed, and with which a
// robot another machine controls may still act.
constexpr int MULTI_ROBOT_CLAIM_AGITATION = 60;
constexpr int MULTI_ROBOT_OVERRIDE_AGITATION = 94;
// A control slot counter at this value: the robot is hands off for the
// local machine until as many claims were refused.
constexpr int8_t MULTI_ROBOT_HANDS_OFF = 5;

// The five control slots: the robot held (object_none: free), the agitation
// it was claimed with or last acted with, when it was claimed, when its
// position was last queued and when it last acted, whether a position is
// queued (2: urgently), and the shot waiting in the slot's buffer.
extern std::array<objnum_t, MAX_ROBOTS_CONTROLLED> robot_controlled;
extern std::array<int, MAX_ROBOTS_CONTROLLED> robot_agitation;
extern std::array<vkc::fix64, MAX_ROBOTS_CONTROLLED> robot_controlled_time, robot_last_send_time, robot_last_message_time;
extern std::array<int, MAX_ROBOTS_CONTROLLED> robot_send_pending, robot_fired;
extern std::array<std::array<uint8_t, 21>, MAX_ROBOTS_CONTROLLED> robot_fire_buf;

// Empty every slot (a network game or level starts).
void multi_reset_robot_slots();
// Claim or release the robot for the local machine and tell the others.
void multi_send_claim_robot(objnum_t robot);
void multi_send_release_robot(objnum_t robot);
// Free the local slot that holds the robot.
void multi_delete_controlled_robot(objnum_t robot);
// Player pnum's machine gives up every robot it controls.
void multi_strip_robots(unsigned pnum);
// Send what the slots have queued (positions, shots); the number handled.
int multi_send_robot_frame(int sent);
// The thief's position, from the machine that drives it.
void multi_send_thief_frame();
// Release the robots whose positions stopped coming.
void multi_check_robot_timeout();
// Once a second of the program's clock, the debug log's line of where
// every robot is, so that the machines of one game can be compared.
void multi_log_robot_positions();
// Create and announce what a dead robot drops.
void multi_drop_robot_powerups(objnum_t robot);

// The receivers of the robot messages, with the player whose packet
// carried the message.
void multi_do_claim_robot(unsigned pnum, std::span<const uint8_t> m);
void multi_do_release_robot(unsigned pnum, std::span<const uint8_t> m);
void multi_do_robot_position(unsigned pnum, std::span<const uint8_t> m);
void multi_do_robot_fire(unsigned pnum, std::span<const uint8_t> m);
void multi_do_robot_explode(unsigned pnum, std::span<const uint8_t> m);
void multi_do_create_robot(unsigned pnum, std::span<const uint8_t> m);
void multi_do_create_robot_powerups(unsigned pnum, std::span<const uint8_t> m);
void multi_do_boss_teleport(unsigned pnum, std::span<const uint8_t> m);
void multi_do_boss_cloak(unsigned pnum, std::span<const uint8_t> m);
void multi_do_boss_start_gate(unsigned pnum, std::span<const uint8_t> m);
void multi_do_boss_stop_gate(unsigned pnum, std::span<const uint8_t> m);
void multi_do_boss_create_robot(unsigned pnum, std::span<const uint8_t> m);

} // namespace vks
