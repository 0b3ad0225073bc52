/*
 * The movie container: a movie file is a 26-byte header and then chunks,
 * each a list of typed segments (a 16-bit length, an 8-bit opcode and an
 * 8-bit version, then the data). The reader holds one chunk at a time and
 * hands each segment to the handler registered for its opcode.
 *
 * A movie file is outside input: a segment whose length runs past its
 * chunk ends the movie with a log line, and handlers get exactly the bytes
 * of their segment.
 */
#pragma once

#include "vkconfig.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vks
{

// Bytes are read through the caller's read function (mveplay.h): the
// handle is the caller's, non-zero answers that exactly count bytes came.
using mve_cb_Read = unsigned (*)(void *handle, void *buffer, unsigned count);

struct MVEFILE
{
	void *stream = nullptr;         // the caller's input handle, null once dropped
	std::vector<uint8_t> cur_chunk; // the body of the current chunk
	std::size_t next_segment = 0;   // offset of the next segment in it
};

// A segment handler: non-zero to go on, 0 to stop playback.
using MVESEGMENTHANDLER = int (*)(unsigned char major, unsigned char minor, const unsigned char *data, int len, void *context);

constexpr unsigned MVE_OPCODE_COUNT = 32;

struct MVESTREAM
{
	std::unique_ptr<MVEFILE> movie;
	void *context = nullptr;
	MVESEGMENTHANDLER handlers[MVE_OPCODE_COUNT] = {};
};

struct MVESTREAM_deleter_t
{
	void operator()(MVESTREAM *p) const;
};
using MVESTREAM_ptr_t = std::unique_ptr<MVESTREAM, MVESTREAM_deleter_t>;

// The read function the reader uses (set by MVE_ioCallbacks).
void mve_set_read(mve_cb_Read read);

// The reader over one input: null when the header does not match or cannot
// be read.
std::unique_ptr<MVEFILE> mvefile_open(void *stream);
// Read the next chunk into cur_chunk: 0 at the end of the input (a short
// read), 1 otherwise.
int mvefile_fetch_next_chunk(MVEFILE &movie);
// The next segment of the current chunk: -1 (size), 255 (opcode, version)
// or null (data) when fewer than 4 bytes are left in it.
int mvefile_get_next_segment_size(const MVEFILE &movie);
unsigned char mvefile_get_next_segment_major(const MVEFILE &movie);
unsigned char mvefile_get_next_segment_minor(const MVEFILE &movie);
const unsigned char *mvefile_get_next_segment(const MVEFILE &movie);
void mvefile_advance_segment(MVEFILE &movie);

// A stream over the input with no handlers: null when mvefile_open fails.
MVESTREAM_ptr_t mve_open(void *stream);
// The caller has put the input back at its start: check the header again
// and read the first chunk.
void mve_reset(MVESTREAM &movie);
void mve_set_handler(MVESTREAM &movie, unsigned major, MVESEGMENTHANDLER handler);
void mve_set_handler_context(MVESTREAM &movie, void *context);
// Hand each segment of the current chunk to its handler, then read the next
// chunk: 0 when playback is over (a handler stopped it, a segment is
// malformed or the input ended), 1 otherwise.
int mve_play_next_chunk(MVESTREAM &movie);

} // namespace vks
