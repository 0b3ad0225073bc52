/*
 * Demo recording and playback.
 */
#include "newdemo.h"

#include "game-seams.h"

namespace vks
{

int Newdemo_state = ND_STATE_NORMAL;
int Newdemo_vcr_state;
int Newdemo_num_written;

int newdemo_get_percent_done()
{
	if (Newdemo_state == ND_STATE_RECORDING)
		return Newdemo_num_written;
	// No demo file is played back yet, so none is partly done.
	return 0;
}

// Demo files are neither written nor read yet: recording does not start
// and no playback runs, so there is nothing to stop or to play.
void newdemo_start_recording()
{
}

void newdemo_start_playback(const char *)
{
}

int newdemo_count_demos()
{
	return 0;
}

void newdemo_stop_recording()
{
}

void newdemo_playback_one_frame()
{
	Newdemo_state = ND_STATE_NORMAL;
}

void newdemo_stop_playback()
{
	Newdemo_state = ND_STATE_NORMAL;
}

void newdemo_record_control_center_destroyed()
{
}

// No recorder exists yet, so nothing is ever recording: the events are
// dropped.
void newdemo_record_wall_hit_process(segnum_t, int, int, int)
{
}

void newdemo_record_wall_toggle(segnum_t, int)
{
}

void newdemo_record_door_opening(segnum_t, int)
{
}

void newdemo_record_trigger(segnum_t, int, objnum_t, int)
{
}

void newdemo_record_secret_exit_blown(int)
{
}

void newdemo_record_wall_set_tmap_num1(short, uint8_t, short, uint8_t, short)
{
}

void newdemo_record_wall_set_tmap_num2(short, uint8_t, short, uint8_t, short)
{
}

void newdemo_record_cloaking_wall(int, int, uint8_t, uint8_t, fix, fix, fix, fix, fix)
{
}

void newdemo_record_guided_end()
{
}

void newdemo_record_render_object(const object &)
{
}

void newdemo_record_letterbox()
{
}

void newdemo_record_hud_message(const char *)
{
}

void newdemo_record_player_score(int)
{
}

void newdemo_record_homing_distance(fix)
{
}

void newdemo_record_primary_ammo(int)
{
}

void newdemo_record_secondary_ammo(int)
{
}

void newdemo_record_player_energy(int)
{
}

void newdemo_record_player_afterburner(fix)
{
}

void newdemo_record_player_shields(int)
{
}

void newdemo_record_player_flags(unsigned)
{
}

void newdemo_record_laser_level(int8_t, int8_t)
{
}

void newdemo_record_sound(int)
{
}

void newdemo_record_sound_3d_once(int, int, int)
{
}

void newdemo_record_link_sound_to_object3(int, objnum_t, fix, fix, int, int)
{
}

void newdemo_record_kill_sound_linked_to_object(objnum_t)
{
}

void newdemo_record_guided_start()
{
}

void newdemo_record_player_weapon(int, int)
{
}

imobjptridx_t newdemo_find_object(object_signature_t)
{
	// No demo plays back yet, so no played-back object carries a signature.
	return imobjptridx_t{};
}

void newdemo_record_restore_cockpit()
{
}

void newdemo_record_start_frame(fix)
{
}

void newdemo_record_viewer_object(const object &)
{
}

int Newdemo_game_mode;
fix64 newdemo_single_frame_time;

void newdemo_goto_beginning()
{
	// No demo is played back yet.
}

void newdemo_goto_end(int)
{
}

} // namespace vks
