/*
 * The thief robot and snipers: their state machines inside the robot's
 * AI frame, the thief's stealing on contact and the loot it drops when
 * destroyed.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"
#include "robot.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks
{

// The powerup ids the thief carries, 255: an empty slot.
constexpr std::size_t MAX_STOLEN_ITEMS = 10;
extern std::array<uint8_t, MAX_STOLEN_ITEMS> Stolen_items;
// The slot the next theft fills, 0 to 9; 0: nothing stolen.
extern int Stolen_item_index;
// How long a thief waits before it looks for the player, by difficulty.
extern const std::array<fix, NDL> Thief_wait_times;
// When a re-created thief's loot is reset; THIEF_RE_INIT_NEVER: not due.
constexpr fix64 THIEF_RE_INIT_NEVER = 0x3f000000;
extern fix64 Re_init_thief_time;

// One frame of the thief's own behaviour.
void do_thief_frame(vmobjptridx_t objp, fix dist_to_player, int player_visibility, const vms_vector &vec_to_player);
// One frame of a sniper's own behaviour.
void do_snipe_frame(vmobjptridx_t objp, fix dist_to_player, int player_visibility, const vms_vector &vec_to_player);
// The thief touched the player's ship: the number of items it took.
int attempt_to_steal_item(vmobjptridx_t thief, object &player_object);
// The thief is destroyed: its loot drops where it was.
void drop_stolen_items(const object &thief);
// A thief of type id died on a secret level: make a new one.
void recreate_thief(uint8_t id);
// A level starts: the thief's loot is three shield and three energy
// powerups outside network games.
void init_thief_for_level();
// A HUD message in the thief's colours.
void thief_message_str(const char *text);
void thief_message(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace vks
