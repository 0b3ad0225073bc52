/*
 * Demo recording and playback: the state of the recorder and the events
 * other modules record while a demo is being recorded.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "object.h"
#include "segment.h"

#include <cstdint>

namespace vks
{

// Values of Newdemo_state.
constexpr int ND_STATE_NORMAL = 0;
constexpr int ND_STATE_RECORDING = 1;
constexpr int ND_STATE_PLAYBACK = 2;
constexpr int ND_STATE_PAUSED = 3; // recording suspended

extern int Newdemo_state;

// What a played-back demo does (Newdemo_vcr_state).
constexpr int DEMO_VCR_PLAY = 2;
constexpr int DEMO_VCR_PAUSE = 3;
constexpr int DEMO_VCR_REWIND = 4;
constexpr int DEMO_VCR_FAST_FORWARD = 5;
constexpr int DEMO_VCR_STEP_FORWARD = 6;
constexpr int DEMO_VCR_STEP_BACK = 7;
extern int Newdemo_vcr_state;
// The game mode of the recorded game.
extern int Newdemo_game_mode;
// The game time of the last single-step key of playback.
extern fix64 newdemo_single_frame_time;
// Playback jumps to the first frame, or to the last, and pauses there.
void newdemo_goto_beginning();
void newdemo_goto_end(int to_rewrite);
// Bytes written since the recording started.
extern int Newdemo_num_written;
// While recording, the bytes written; while playing back, the part of the
// demo played, in percent; otherwise 0.
int newdemo_get_percent_done();

void newdemo_start_recording();
// Play "demos/" + filename, or with no name a random demo.
void newdemo_start_playback(const char *filename);
// The number of ".dem" files in "demos/".
int newdemo_count_demos();
void newdemo_stop_recording();
// One frame of the demo being played back; at its end the playback stops
// (Newdemo_state is no longer ND_STATE_PLAYBACK).
void newdemo_playback_one_frame();
void newdemo_stop_playback();
void newdemo_record_control_center_destroyed();

void newdemo_record_wall_hit_process(segnum_t segnum, int side, int damage, int playernum);
void newdemo_record_wall_toggle(segnum_t segnum, int side);
void newdemo_record_door_opening(segnum_t segnum, int side);
void newdemo_record_trigger(segnum_t segnum, int side, objnum_t objnum, int shot);
// Whether the secret level the secret exit leads to was destroyed.
void newdemo_record_secret_exit_blown(int truth);
// A base (1) or overlay (2) texture change of a wall and its facing side.
void newdemo_record_wall_set_tmap_num1(short seg, uint8_t side, short cseg, uint8_t cside, short tmap);
void newdemo_record_wall_set_tmap_num2(short seg, uint8_t side, short cseg, uint8_t cside, short tmap);
// A cloaking wall's state with the front side's four corner lights.
void newdemo_record_cloaking_wall(int front_wall_num, int back_wall_num, uint8_t type, uint8_t state, fix cloak_value, fix l0, fix l1, fix l2, fix l3);
// The one-byte events of a guided-missile view ending, and of the
// cockpit switching to the letterbox of a death and back.
void newdemo_record_guided_end();
// Record an object as it was drawn this frame.
void newdemo_record_render_object(const object &obj);
void newdemo_record_letterbox();
void newdemo_record_restore_cockpit();
// What the HUD showed: a HUD message, the score, the homing distance, the
// ammunition of the selected weapons, energy, afterburner charge, shields
// and the player flags.
void newdemo_record_hud_message(const char *message);
void newdemo_record_player_score(int score);
void newdemo_record_homing_distance(fix distance);
void newdemo_record_primary_ammo(int ammo);
void newdemo_record_secondary_ammo(int ammo);
void newdemo_record_player_energy(int energy);
void newdemo_record_player_afterburner(fix afterburner);
void newdemo_record_player_shields(int shields);
void newdemo_record_player_flags(unsigned flags);
// The laser level changed from old_level to new_level.
void newdemo_record_laser_level(int8_t old_level, int8_t new_level);
// The start of a rendered frame and the object it is seen from.
void newdemo_record_start_frame(fix frame_time);
void newdemo_record_viewer_object(const object &obj);

// Sounds: one played once (centred, or with its pan and volume), one
// linked to an object and the end of an object's linked sounds.
void newdemo_record_sound(int soundno);
void newdemo_record_sound_3d_once(int soundno, int angle, int volume);
void newdemo_record_link_sound_to_object3(int soundno, objnum_t objnum, fix max_volume, fix max_distance, int loop_start, int loop_end);
void newdemo_record_kill_sound_linked_to_object(objnum_t objnum);
// The local player began steering a guided missile.
void newdemo_record_guided_start();
// The local player selected a weapon (kind 0 primary, 1 secondary).
void newdemo_record_player_weapon(int weapon_type, int weapon_num);
// The played-back object that carries the recorded signature; none when
// no object does.
imobjptridx_t newdemo_find_object(object_signature_t signature);

} // namespace vks
