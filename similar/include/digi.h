/*
 * The sound system: a thin front end that forwards every channel-level
 * request to one of two back ends, chosen once at start-up by
 * digi_select_system: the mixer library (digi_mixer.h, the default) or plain
 * SDL audio with a mixer of its own (digi_audio.h, with -nosdlmixer).
 *
 * Sound numbers here are indices of loaded sounds in GameSounds; channels
 * are int, -1 for none. Volumes are fix (1.0 full; above 1.0 marks a queued
 * sound that both back ends treat as protected and loud); pan is fix, 0 left,
 * 0x8000 centre, 0xFFFF right.
 *
 * The sound objects' records and the sound queue are declared here as well
 * because both back ends reach them when a channel is taken over.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "vecmat.h"
#include "object.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks
{

struct sound_object;

// The back end's ten operations, in this order.
struct sound_function_table_t
{
	int (*init)();
	void (*close)();
	void (*set_channel_volume)(int channel, int volume);
	void (*set_channel_pan)(int channel, int pan);
	int (*start_sound)(short soundnum, int volume, int pan, int looping, int loop_start, int loop_end, sound_object *owner);
	void (*stop_sound)(int channel);
	void (*end_sound)(int channel);
	int (*is_channel_playing)(int channel);
	void (*stop_all_channels)();
	void (*set_digi_volume)(int volume);
};
using sound_function_pointers_t = sound_function_table_t;

// The active back end's table: filled by digi_select_system.
extern sound_function_pointers_t fptr;

// The sound-effect volume both back ends scale by.
extern vkc::fix digi_volume;

// Choose the back end (once, also with -nosound).
void digi_select_system();
// Reset sound objects, queue and looping sound, then start the back end; 0
// on success, 1 when the back end could not open the device.
int digi_init();
void digi_close();
// The rate of the game's sounds and of the device: 11025 in game 1, the
// chosen rate in game 2.
int digi_sample_rate();
void digi_set_channel_volume(int channel, int volume);
void digi_set_channel_pan(int channel, int pan);
int digi_start_sound(short soundnum, int volume, int pan, int looping, int loop_start, int loop_end, sound_object *owner);
// Silence a channel now.
void digi_stop_sound(int channel);
// Detach a channel from its sound object.
void digi_end_sound(int channel);
int digi_is_channel_playing(int channel);
void digi_stop_all_channels();
void digi_set_digi_volume(int volume);

// Sound objects: sounds linked to an object or to a side of a segment.
constexpr std::size_t MAX_SOUND_OBJECTS = 150;
constexpr uint8_t SOF_USED = 0x01;
constexpr uint8_t SOF_LINK_TO_OBJ = 0x04;
constexpr uint8_t SOF_LINK_TO_POS = 0x08;
constexpr uint8_t SOF_PLAY_FOREVER = 0x10;
constexpr uint8_t SOF_PERMANENT = 0x20;

struct sound_object
{
	int16_t signature;
	uint8_t flags; // 0: the slot is free
	uint8_t pad;
	vkc::fix max_volume;
	vkc::fix max_distance;
	int volume;
	int pan;
	int channel; // -1: none
	int16_t soundnum;
	int loop_start, loop_end;
	union link_t
	{
		struct
		{
			uint16_t segnum;
			int16_t sidenum;
			vkc::vms_vector position;
		} pos;
		struct
		{
			uint16_t objnum;
			uint16_t objsignature;
		} obj;
	} link_type;
};

extern std::array<sound_object, MAX_SOUND_OBJECTS> SoundObjects;
// Sound objects that own a channel.
extern int N_active_sound_objects;

// The sound queue: a ring of 32 entries, at most 31 used.
constexpr std::size_t MAX_SOUND_QUEUE = 32;
struct sound_q
{
	vkc::fix64 time_added;
	int soundnum;
};
extern std::array<sound_q, MAX_SOUND_QUEUE> SoundQ;
extern int SoundQ_head, SoundQ_tail, SoundQ_num;
// The channel of the queued sound now playing, -1 for none.
extern int SoundQ_channel;

// The looping sample (-1: none), its volume and loop points.
extern int digi_looping_sound;
extern int digi_looping_channel;
extern vkc::fix digi_looping_volume;
extern int digi_looping_start, digi_looping_end;
#if VK_GAME == 2
// While non-zero, newly linked sound objects are not started (level
// loading links the ambient sounds of animated walls this way).
extern int Dont_start_sound_objects;
#endif // VK_GAME == 2

// The loaded sound of a game sound number, -1 when it is not loaded.
int digi_xlat_sound(int soundno);
// Volume (0: inaudible) and pan of a sound at pos in segnum as the Viewer
// hears it through the passages of the mine.
struct sound_location
{
	int volume;
	int pan;
};
sound_location digi_get_sound_loc(const vkc::vms_vector &pos, segnum_t segnum, vkc::fix max_volume, vkc::fix max_distance);

// Empty the queue, stop every channel and the looping sample, and free every
// sound object.
void digi_init_sounds();
// The back end took the object's channel: forget it.
void digi_end_soundobj(sound_object &s);
// The back end took the queue's channel: drop the queue's head entry.
void SoundQ_end();
// The per-frame update of sound objects and the queue.
void digi_sync_sounds();

// Play a sound once at max_volume, not placed in the mine.
void digi_play_sample(int soundno, vkc::fix max_volume);
void digi_play_sample_once(int soundno, vkc::fix max_volume);
// Play a sound once with its pan and volume; nothing at 9 or less.
void digi_play_sample_3d(int soundno, int pan, int volume);
// The one looping sample (the seismic rumble), its volume and its end.
void digi_play_sample_looping(int soundno, vkc::fix max_volume, int loop_start, int loop_end);
void digi_change_looping_volume(vkc::fix volume);
void digi_stop_looping_sound();
// A sound at a point on a side of a segment; forever keeps it playing
// until it is killed.
void digi_link_sound_to_pos(int soundnum, uint16_t segnum, unsigned sidenum, const vkc::vms_vector &pos, int forever, vkc::fix max_volume);
// Stop every sound linked to the side whose sound matches (-1: any).
void digi_kill_sound_linked_to_segment(uint16_t segnum, int sidenum, int soundnum);
// Stop every sound effect: the looping sample, the sound objects and the
// queue.
void digi_stop_digi_sounds();
// Stop the channels (forgetting sound objects that do not play forever)
// and later start again what is audible.
void digi_pause_digi_sounds();
void digi_resume_digi_sounds();
// Queue a sound to play after the ones queued before it (volume unused).
void digi_start_sound_queued(short soundno, int volume);

// A sound that follows the object (forever: until it is killed), heard to
// max_distance, looping between the sample offsets loop_start and loop_end
// (-1: the whole sample); the shorter forms with loop points -1 and range
// 256.0.
void digi_link_sound_to_object3(int soundnum, vcobjptridx_t obj, int forever, vkc::fix max_volume, vkc::vm_distance max_distance, int loop_start, int loop_end);
void digi_link_sound_to_object2(int soundnum, vcobjptridx_t obj, int forever, vkc::fix max_volume, vkc::vm_distance max_distance);
void digi_link_sound_to_object(int soundnum, vcobjptridx_t obj, int forever, vkc::fix max_volume);
// Stop every sound linked to the object.
void digi_kill_sound_linked_to_object(vcobjptridx_t obj);

} // namespace vks
