/*
 * CD audio: the tracks of an audio CD played through SDL's CD-ROM interface.
 * SDL reports no end of playback, so the drive is polled every two seconds
 * and a finished hook is called while it stands stopped. Every call without
 * an open drive does nothing. Messages go to the console behind "RBAudio: ".
 */
#pragma once

#include <cstdint>

struct SDL_CD;

namespace vkc
{

// Find a drive holding a disc with at least one audio track. Does nothing
// once a drive was found (until the disc is ejected).
void RBAInit();
// Whether a drive with an audio CD was found.
int RBAEnabled();
// Play tracks first to last (1-based); hook runs from the poll once playback
// has stopped. 1 when started, 0 when not.
int RBAPlayTracks(int first, int last, void (*hook)());
// Play from track to the end of the disc; the track, or -1.
int RBAPlayTrack(int track);
// Stop playback and drop the finished hook.
void RBAStop();
void RBAPause();
// 1 when resumed, -1 without a drive.
int RBAResume();
// Pause while playing, resume while paused: 1 when either happened, else 0.
int RBAPauseResume();
// Eject the disc; the drive stays open, but RBAInit searches again.
void RBAEjectDisk();
// The drive's analogue volume from a step of 0 to 8.
void RBASetVolume(int volume);
// The number of tracks on the disc, -1 without a drive.
int RBAGetNumberOfTracks();
// While playing, the current track (1-based), else 0.
int RBAGetTrackNum();
// 1 playing, -1 paused, 0 otherwise.
int RBAPeekPlayStatus();
// The disc's identifier (0 without a drive).
uint32_t RBAGetDiscID();
// The identifier of the disc whose table of contents cd holds: the digit
// sums of the tracks' start seconds, the playing time in seconds and the
// track count, packed as the common disc-database identifier is.
uint32_t RBAComputeDiscID(const SDL_CD &cd);
// Log every track of the disc.
void RBAList();
// Stop and close the drive.
void RBAExit();
// Let CD audio notice the end of playback; called by the standard handler on
// idle and draw events.
void RBACheckFinishedHook();

} // namespace vkc
