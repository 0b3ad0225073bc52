/*
 * Weapons fired and in flight: creating weapon objects for players and
 * robots, the local player's primary and secondary triggers with their
 * costs and shot patterns, flares, the omega cannon's charge and chain,
 * guided missiles, which objects a shot must not hit; and each frame the
 * flight of every weapon: expiry, homing on a 30 Hz clock, smart-missile
 * children, smart mines and the shaking of the mine.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"
#include "weapon.h"

#include <array>
#include <cstddef>

namespace vks
{

// The guided missile each player is steering (null: none) and its
// signature.
extern std::array<object *, MAX_PLAYER_RECORDS> Guided_missile;
extern std::array<object_signature_t, MAX_PLAYER_RECORDS> Guided_missile_sig;
// The missile shown in the missile view, and its signature.
extern object *Missile_viewer;
extern object_signature_t Missile_viewer_sig;
// The homing target of the last shot (sent with fire messages).
extern objnum_t Network_laser_track;
// The local player's last weapon of this frame other than a mine.
extern objnum_t Player_fired_laser_this_frame;
// Set by the network layer before it makes another player's guided missile.
extern int Multi_is_guided;
// The fusion cannon's charge while its trigger is held; 0 after a shot.
extern fix Fusion_charge;
// When a charged fusion shot goes off by itself; 0 when none waits.
extern fix64 Auto_fire_fusion_cannon_time;
// Game time of the last omega shot.
extern fix64 Last_omega_fire_time;
// Pattern state of the spreadfire and the helix.
extern int Spreadfire_toggle, Helix_orientation;

// Where robots fired recently: a ring of 8, lit by the lighting code.
struct muzzle_info
{
	fix64 create_time;
	segnum_t segnum;
	vms_vector pos;
};
constexpr std::size_t MUZZLE_QUEUE_MAX = 8;
extern std::array<muzzle_info, MUZZLE_QUEUE_MAX> Muzzle_data;
extern unsigned Muzzle_queue_index;

// Omega cannon constants.
constexpr fix OMEGA_CHARGE_PER_SHOT = 3276;
constexpr fix MIN_OMEGA_CHARGE = 0x2000;
constexpr fix MAX_OMEGA_CHARGE = F1_0;
constexpr fix OMEGA_ENERGY_RATE = 0xB2D2D;
constexpr fix MAX_OMEGA_DIST = 80 * F1_0;

// Fire weapon_type from position (in segnum) along the unit direction with
// parent as shooter (make_sound: its firing sound). None when no weapon
// object was made; an omega shot gives none too (its carrier is gone).
imobjptridx_t Laser_create_new(const vms_vector &direction, const vms_vector &position, segnum_t segnum, vmobjptridx_t parent, weapon_id_type weapon_type, int make_sound);
// The same from a gun point of parent, only when the line from the
// parent's centre to it is clear.
imobjptridx_t Laser_create_new_easy(const vms_vector &direction, const vms_vector &position, vmobjptridx_t parent, weapon_id_type weapon_type, int make_sound);
// One shot from gun gun_num of a ship along shot_orientation.
imobjptridx_t Laser_player_fire(vmobjptridx_t obj, weapon_id_type laser_type, unsigned gun_num, int make_sound, const vms_vector &shot_orientation);
// One salvo of primary slot weapon_num (laser level, pattern flags, nfires
// shots) from a ship; returns nfires.
int do_laser_firing(vmobjptridx_t objp, unsigned weapon_num, unsigned level, int flags, int nfires, const vms_vector &shot_orientation);
// The local player's primary trigger: salvos fired this frame.
int do_laser_firing_player();
// The local player's secondary trigger, or with drop_bomb the bomb key.
void do_missile_firing(int drop_bomb);
// A flare from gun 6 of the ship.
void Flare_create(vmobjptridx_t obj);
#if VK_GAME == 2
// The player stops steering its guided missile.
void release_guided_missile(unsigned player_num);
// Whether a guided missile is being steered by the player who fired it.
bool is_any_guided_missile(const object &obj);
// The local player's omega cannon recharges.
void omega_charge_frame();
#endif // VK_GAME == 2
// Non-zero unless an omega blob of a network game is too far from its
// living shooter to hurt.
int ok_to_do_omega_damage(const object &weapon);

// Non-zero when the two objects must not collide (a shot and its shooter,
// two shots of one shooter, with the age rules of bombs and missiles).
int laser_are_related(objnum_t o1, objnum_t o2);
// Draw a blob weapon.
void Laser_render(const object &obj);

// The 30 Hz homing clock: advanced once per frame before objects move.
void calc_d_homer_tick();
extern bool d_homer_tick_step;
extern int d_homer_tick_count;
// One frame of a weapon in flight (expiry, homing, speed limit).
void Laser_do_weapon_sequence(vmobjptridx_t obj);
// 1 when nothing lies between the two objects' centres (trans_type: the
// query's flags), else 0.
int object_to_object_visibility(const object &obj1, const object &obj2, int trans_type);
// The target search of a shot at firing time, from curpos.
imobjptridx_t call_find_homing_object_complete(const vms_vector &curpos, const object &tracker);
// Children released where a weapon explodes, and by a dying robot.
void create_weapon_smart_children(vmobjptridx_t objp);
void create_robot_smart_children(vmobjptridx_t objp, unsigned num_smart_children);
#if VK_GAME == 2
// Smart mines near an enemy go off.
void process_super_mines_frame();
extern int Super_mines_yes;
// Earthshaker and mega blasts shake the mine; so do levels with seismic
// disturbances.
void smega_rock_stuff();
void do_seismic_stuff();
void init_smega_detonates();
void init_seismic_disturbances();
constexpr std::size_t MAX_ESHAKER_DETONATES = 4;
extern std::array<fix64, MAX_ESHAKER_DETONATES> Smega_detonate_times;
extern fix64 Seismic_disturbance_end_time;
extern int Seismic_tremor_volume;
extern bool Seismic_sound_playing;
extern fix64 Next_seismic_sound_time;
// The level's seismic disturbances: how often they start and how long each
// lasts (0: none).
extern fix Level_shake_frequency, Level_shake_duration;
#endif // VK_GAME == 2

} // namespace vks
