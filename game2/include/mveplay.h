/*
 * The movie player: reads a movie through the container (mvelib.h), keeps
 * the decoded frames in two buffers, queues the audio in a ring of 64
 * buffers that the audio thread drains, and paces the frames with the
 * movie's own timer. Frames and palettes go back to the caller through its
 * callbacks. One movie plays at a time.
 */
#pragma once

#include "mvelib.h"

namespace vks
{

using mve_cb_Alloc = void *(*)(std::size_t size);
using mve_cb_Free = void (*)(void *p);
using mve_cb_ShowFrame = void (*)(unsigned char *buffer, int dstx, int dsty, int bufw, int bufh, int sw, int sh);
// palette holds 256 entries of three 6-bit components; entries start to
// start + count - 1 are the movie's.
using mve_cb_SetPalette = void (*)(const unsigned char *palette, unsigned start, unsigned count);

void MVE_ioCallbacks(mve_cb_Read io_read);
void MVE_memCallbacks(mve_cb_Alloc mem_alloc, mve_cb_Free mem_free);
void MVE_sfCallbacks(mve_cb_ShowFrame showframe);
void MVE_palCallbacks(mve_cb_SetPalette setpalette);

// Audio is played unless enable is -1.
void MVE_sndInit(int enable);

// Open a movie over stream (or rewind the one movie already holds) and
// read its first two chunks; x and y place it, -1 centres it. 0 on
// success, 1 when the input is not a movie.
int MVE_rmPrepMovie(MVESTREAM_ptr_t &movie, void *stream, int x, int y, int track);
// Play up to the next frame shown and wait for its time: 1 when the movie
// has ended, 0 otherwise.
int MVE_rmStepMovie(MVESTREAM &movie);
// The next step restarts the frame clock rather than catching up.
void MVE_rmHoldMovie();
// Stop the sound, free the buffers and the stream.
void MVE_rmEndMovie(MVESTREAM_ptr_t movie);

struct MVE_videoSpec
{
	int screenWidth, screenHeight;
	int width, height;
	int truecolor;
};
void MVE_getVideoSpec(MVE_videoSpec *vSpec);

// The largest frame a movie may ask for, in pixels each way.
constexpr int MVE_MAX_FRAME_SIDE = 2048;

// The frame buffers (for the decoders): g_width x g_height pixels of
// 1 or 2 bytes each; frames decode into g_vBackBuf1.
extern int g_width, g_height;
extern unsigned char *g_vBackBuf1, *g_vBackBuf2;

// The audio thread's function: moves queued movie audio into stream,
// replacing what is there; leaves the stream as it is when nothing is
// queued.
void mve_audio_callback(void *userdata, unsigned char *stream, int len);

} // namespace vks
