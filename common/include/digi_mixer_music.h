/*
 * Music through the mixer library: song files, HMP files (converted to MIDI
 * in memory first) and jukebox files.
 */
#pragma once

namespace vkc
{

// Load and play a music file; 1 when it plays, 0 when no attempt could load
// it. loop repeats it without end; hook runs (on the audio thread) when it
// ends, mix_free_music when none is given.
int mix_play_file(const char *filename, int loop, void (*hook)());
// Halt and free the loaded music (also the default end-of-song hook).
void mix_free_music();
// Halt the music; the loaded music stays until the next load.
void mix_stop_music();
// Configuration steps 0 to 8.
void mix_set_music_volume(int vol);
void mix_pause_music();
void mix_resume_music();
void mix_pause_resume_music();

} // namespace vkc
