/*
 * The reactor: its descriptions from the game tables, its guns, and the
 * self-destruct countdown its destruction starts. Its destruction also
 * opens the walls of the reactor triggers.
 */
#pragma once

#include "vkconfig.h"
#include "serial.h"
#include "partial_range.h"
#include "segment.h"
#include "serial.h"
#include "vecmat.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

constexpr std::size_t MAX_CONTROLCEN_GUNS = 8;
constexpr std::size_t MAX_REACTORS = 7;
// Bytes of one reactor in the game tables.
constexpr std::size_t REACTOR_RECORD_SIZE = 200;

struct reactor
{
	int32_t model_num;
	int32_t n_guns; // at most MAX_CONTROLCEN_GUNS
	std::array<vms_vector, MAX_CONTROLCEN_GUNS> gun_points, gun_dirs; // in the model's frame
};

extern std::array<reactor, MAX_REACTORS> Reactors;
extern unsigned Num_reactors;
// The level has an active reactor.
extern int Control_center_present;
// Non-zero once the level's reactor is destroyed (the countdown runs).
extern int Control_center_destroyed;
// The reactor was hit by the player, or has seen the player.
extern int Control_center_been_hit;
extern int Control_center_player_been_seen;
// Time until the reactor may fire again.
extern fix Control_center_next_fire_time;
// The countdown: time left, whole seconds shown, seconds it started with.
extern fix Countdown_timer;
extern int Countdown_seconds_left;
extern int Total_countdown_time;
// The destroyed reactor, object_none before.
extern uint16_t Dead_controlcen_object_num;
// How long the player has been dead, for the reactor's firing pause.
extern fix controlcen_death_silence;
// Game time of the reactor's last look for the player.
extern fix64 Last_time_cc_vis_check;

// Countdown seconds by difficulty level, for game-2 and game-1 missions.
constexpr std::array<int, 5> VN2_Torwin_reactor_times{{90, 60, 45, 35, 30}};
constexpr std::array<int, 5> VN1_Torwin_reactor_times{{50, 45, 40, 35, 30}};
// The weapon the reactor fires.
constexpr uint8_t CONTROLCEN_WEAPON_NUM = 6;

struct object;
// After a level is loaded: find the reactor (a level with a boss has
// none), give it its guns and shields, and reset its firing state.
void init_controlcen_for_level();
// The reactor object's guns in world coordinates, from its description.
void calc_controlcen_gun_point(object &obj);
// The reactor's step each frame: watch for the player, fire when it may.
void do_controlcen_frame(object &obj);
// The reactor is destroyed (objp null: no object, as for a boss's death):
// the reactor triggers open and the countdown starts.
void do_controlcen_destroyed_stuff(object *objp);
// The countdown's step each frame: shaking, voices, the siren, and at
// zero the flash in which the player dies.
void do_controlcen_dead_frame();
#if VK_GAME == 2
// A running countdown gets longer (a robot of the reactor-extending type
// was destroyed).
void special_reactor_stuff();
#endif // VK_GAME == 2

// Read one 200-byte record per element of r from a file (a short read
// throws PHYSFSX_short_read) or from a cursor (running off its end throws
// serial::end_of_data).
void reactor_read_n(PHYSFS_File *fp, partial_range_t<reactor *> r);
void reactor_read_n(serial::byte_reader &f, partial_range_t<reactor *> r);


constexpr std::size_t MAX_CONTROLCEN_LINKS = 10;
// Bytes of the reactor-trigger record.
constexpr std::size_t CONTROL_CENTER_TRIGGERS_RECORD_SIZE = 42;

// The sides whose walls open when the reactor is destroyed.
struct control_center_triggers
{
	int16_t num_links;
	std::array<segnum_t, MAX_CONTROLCEN_LINKS> seg;
	std::array<int16_t, MAX_CONTROLCEN_LINKS> side;
};
DEFINE_SERIAL_UDT_TO_MESSAGE(control_center_triggers, t, (t.num_links, t.seg, t.side));
extern control_center_triggers ControlCenterTriggers;

void control_center_triggers_read(serial::byte_reader &b, control_center_triggers &t);
// The 42-byte record; a short write throws PHYSFSX_short_write.
void control_center_triggers_write(PHYSFS_File *fp, const control_center_triggers &t);

} // namespace vks
