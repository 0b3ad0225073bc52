/*
 * CD audio through SDL's CD-ROM interface. The open drive is s_cd; a drive
 * counts as found (initialised) once it holds a disc with an audio track.
 */
#include "rbaudio.h"

#include "console.h"
#include "errors.h"
#include "timer.h"

#include <SDL.h>

#include <linux/cdrom.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace vkc
{

namespace
{

// Owned here and closed by RBAExit or by the next search in RBAInit. It can be open while
// initialised is 0, as after RBAEjectDisk, so the calls below test this pointer and not the flag.
SDL_CD *s_cd;
int initialised;
// Called by RBACheckFinishedHook once the disc has stopped; RBAPlayTrack leaves it unchanged.
void (*redbook_finished_hook)();
fix64 last_check_time;

// The drive is polled this often (fix seconds).
constexpr fix64 RBA_POLL_INTERVAL = 0x20000;
constexpr int RBA_MAX_VOLUME_STEP = 8;
constexpr int RBA_MAX_DRIVE_VOLUME = 255;

// Reads the track table that SDL_CDStatus fills, so that call has to come first.
bool has_audio_track(const SDL_CD &cd)
{
	const int n = std::min(cd.numtracks, SDL_MAX_TRACKS);
	for (int i = 0; i < n; ++i)
		if (cd.track[i].type == SDL_AUDIO_TRACK)
			return true;
	return false;
}

// Adds the decimal digits: 150 gives 0 + 5 + 1 = 6, and 0 gives 0.
unsigned digit_sum(unsigned n)
{
	unsigned sum = 0;
	for (; n; n /= 10)
		sum += n % 10;
	return sum;
}

} // namespace

void RBAInit()
{
	if (initialised)
		return;
	if (SDL_InitSubSystem(SDL_INIT_CDROM) < 0)
	{
		Warning("RBAudio: SDL library initialisation failed: %s.", SDL_GetError());
		return;
	}
	const int drives = SDL_CDNumDrives();
	if (drives <= 0)
	{
		con_printf(CON_NORMAL, "RBAudio: No cdrom drives found!");
		return;
	}
	for (int i = 0; i < drives; ++i)
	{
		// Closes the previous candidate, or the drive still open after an eject, so that one
		// handle at most is held.
		if (s_cd)
			SDL_CDClose(s_cd);
		s_cd = SDL_CDOpen(i);
		if (!s_cd)
		{
			Warning("RBAudio: Could not open cdrom %i for redbook audio:%s\n", i, SDL_GetError());
			continue;
		}
		// The order matters: SDL_CDStatus refreshes the track table before has_audio_track reads
		// it. CD_INDRIVE rejects an empty tray and an error status alike.
		if (CD_INDRIVE(SDL_CDStatus(s_cd)) && has_audio_track(*s_cd))
		{
			initialised = 1;
			RBAList();
			return;
		}
	}
	con_printf(CON_NORMAL, "RBAudio: No audio CDs found");
	if (s_cd)
		SDL_CDClose(s_cd);
	s_cd = nullptr;
}

int RBAEnabled()
{
	return initialised;
}

int RBAPlayTracks(int first, int last, void (*hook)())
{
	if (!s_cd || !CD_INDRIVE(SDL_CDStatus(s_cd)))
		return 0;
	redbook_finished_hook = hook;
	con_printf(CON_VERBOSE, "RBAudio: Playing tracks %i to %i", first, last);
	// Tracks count from 1 here and from 0 in SDL, and last is included: tracks 2 to 5 become start
	// 1, count 4.
	return SDL_CDPlayTracks(s_cd, first - 1, 0, last - first + 1, 0) == 0;
}

int RBAPlayTrack(int track)
{
	if (!s_cd || !CD_INDRIVE(SDL_CDStatus(s_cd)))
		return -1;
	// With both the track and the frame count zero, SDL plays from this track to the end of the
	// disc.
	if (SDL_CDPlayTracks(s_cd, track - 1, 0, 0, 0))
		return -1;
	con_printf(CON_VERBOSE, "RBAudio: Playing track %i", track);
	return track;
}

void RBAStop()
{
	if (!s_cd)
		return;
	SDL_CDStop(s_cd);
	// Without this the next poll would find the disc stopped and call the hook as if the music had
	// run out.
	redbook_finished_hook = nullptr;
	con_printf(CON_VERBOSE, "RBAudio: Playback stopped");
}

void RBAPause()
{
	if (!s_cd)
		return;
	SDL_CDPause(s_cd);
	con_printf(CON_VERBOSE, "RBAudio: Playback paused");
}

int RBAResume()
{
	if (!s_cd)
		return -1;
	SDL_CDResume(s_cd);
	con_printf(CON_VERBOSE, "RBAudio: Playback resumed");
	return 1;
}

// Returns 1 when it switched between playing and paused, 0 when there was nothing to switch.
int RBAPauseResume()
{
	if (!s_cd)
		return 0;
	switch (SDL_CDStatus(s_cd))
	{
	case CD_PLAYING:
		con_printf(CON_VERBOSE, "RBAudio: Toggle Playback pause");
		SDL_CDPause(s_cd);
		return 1;
	case CD_PAUSED:
		con_printf(CON_VERBOSE, "RBAudio: Toggle Playback resume");
		SDL_CDResume(s_cd);
		return 1;
	default:
		return 0;
	}
}

void RBAEjectDisk()
{
	if (!s_cd)
		return;
	SDL_CDEject(s_cd);
	// The handle stays open, but clearing the flag lets RBAInit search the drives again.
	initialised = 0;
}

void RBASetVolume(int volume)
{
	if (!s_cd)
		return;
	// Multiplying first keeps the precision: step 4 gives 1020 / 8 = 127 and step 8 gives 255.
	// Step 9 gives 286 and is refused below, before the cast to a byte could cut it.
	const int v = volume * RBA_MAX_DRIVE_VOLUME / RBA_MAX_VOLUME_STEP;
	if (v < 0 || v > RBA_MAX_DRIVE_VOLUME)
	{
		con_printf(CON_CRITICAL, "RBAudio: illegal volume value (allowed values 0-%i)", RBA_MAX_DRIVE_VOLUME);
		return;
	}
	cdrom_volctrl volctrl;
	volctrl.channel0 = volctrl.channel1 = volctrl.channel2 = volctrl.channel3 = static_cast<uint8_t>(v);
	// On Linux the drive's identifier is its open file descriptor.
	if (ioctl(s_cd->id, CDROMVOLCTRL, &volctrl) < 0)
		con_printf(CON_CRITICAL, "RBAudio: CDROMVOLCTRL ioctl failed");
}

int RBAGetNumberOfTracks()
{
	if (!s_cd)
		return -1;
	// Called for its side effect: it rereads the table of contents, so numtracks follows a disc
	// change.
	SDL_CDStatus(s_cd);
	con_printf(CON_VERBOSE, "RBAudio: Found %i tracks on CD", s_cd->numtracks);
	return s_cd->numtracks;
}

int RBAGetTrackNum()
{
	if (!s_cd || SDL_CDStatus(s_cd) != CD_PLAYING)
		return 0;
	return s_cd->cur_track + 1;
}

// A paused disc gives -1, which is also true in a plain condition; compare with 1 to test for
// playing.
int RBAPeekPlayStatus()
{
	if (!s_cd)
		return 0;
	switch (SDL_CDStatus(s_cd))
	{
	case CD_PLAYING:
		return 1;
	case CD_PAUSED:
		return -1;
	default:
		return 0;
	}
}

// Packs a checksum of the start times into the top 8 bits, the length in seconds into the next 16
// and the track count into the low 8. Tracks at frames 150 and 11250 with the lead-out at 22500
// start at 2 s and 150 s and end at 300 s: the digit sums make 2 + 6 = 8, the length is 298, and
// the result is 0x08012A02.
uint32_t RBAComputeDiscID(const SDL_CD &cd)
{
	// The lead-out follows the last track, so at most SDL_MAX_TRACKS tracks
	// have one behind them.
	const int n = std::clamp(cd.numtracks, 0, SDL_MAX_TRACKS);
	if (!n)
		return 0;
	unsigned sum = 0;
	for (int i = 0; i < n; ++i)
		sum += digit_sum(cd.track[i].offset / CD_FPS);
	// Each offset is cut to whole seconds before subtracting; dividing the difference instead can
	// give another result. Frames 149 and 300 give 4 - 1 = 3, not 151 / 75 = 2.
	const uint32_t seconds = cd.track[n].offset / CD_FPS - cd.track[0].offset / CD_FPS;
	return (sum % 255) << 24 | seconds << 8 | static_cast<uint32_t>(n);
}

// Works on the track table from the latest SDL_CDStatus and does not refresh it.
uint32_t RBAGetDiscID()
{
	if (!s_cd)
		return 0;
	return RBAComputeDiscID(*s_cd);
}

void RBAList()
{
	if (!s_cd)
		return;
	const int n = std::min(s_cd->numtracks, SDL_MAX_TRACKS);
	for (int i = 0; i < n; ++i)
	{
		const SDL_CDtrack &t = s_cd->track[i];
		con_printf(CON_VERBOSE, "RBAudio: CD track %d, type %s, length %d, offset %d", t.id, t.type == SDL_DATA_TRACK ? "data" : "audio", static_cast<int>(t.length), static_cast<int>(t.offset));
	}
}

void RBAExit()
{
	if (!s_cd)
		return;
	SDL_CDStop(s_cd);
	SDL_CDClose(s_cd);
	s_cd = nullptr;
	initialised = 0;
	redbook_finished_hook = nullptr;
}

// Meant to be called often; the drive itself is queried only once the poll interval has passed.
// The hook stays set after it runs, so it is called again at a later poll if the disc is still
// stopped.
void RBACheckFinishedHook()
{
	if (!s_cd)
		return;
	const fix64 now = timer_query();
	if (now - last_check_time < RBA_POLL_INTERVAL)
		return;
	if (SDL_CDStatus(s_cd) == CD_STOPPED && redbook_finished_hook)
	{
		con_printf(CON_VERBOSE, "RBAudio: Playback done, calling finished-hook");
		redbook_finished_hook();
	}
	last_check_time = now;
}

} // namespace vkc
