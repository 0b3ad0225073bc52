/*
 * The movie frame decoders (8-bit paletted and 16-bit pixels) and the
 * compressed-audio decoder.
 *
 * A frame is a grid of 8 x 8 blocks decoded into the current frame buffer
 * (g_vBackBuf1, mveplay.h), which may copy blocks from itself or from the
 * other buffer (g_vBackBuf2); both are g_width x g_height pixels. The code
 * map gives each block one of 16 encodings, two blocks per byte (low four
 * bits first); the data stream gives each block the bytes its encoding
 * takes.
 *
 * Both are outside input: a map or data stream that runs out, or a block
 * copied from or written to outside the buffers, stops the frame with a
 * log line and a false answer; nothing outside the map, the data and the
 * two buffers is read or written.
 */
#pragma once

#include "vkconfig.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks
{

bool decodeFrame8(unsigned char *frame, const unsigned char *map, int mapRemain, const unsigned char *data, int dataRemain);
bool decodeFrame16(unsigned char *frame, const unsigned char *map, int mapRemain, const unsigned char *data, int dataRemain);

// The far motion vector of codes 2 (sign 1) and 3 (sign -1) for motion
// byte i.
void relFar(int i, int sign, int *x, int *y);

// The audio decoder's deltas.
extern const std::array<int32_t, 256> audio_exp_table;

// Decode one compressed audio frame (the whole segment data, len bytes)
// into buffer, which holds (decoded length + 4) bytes: the decoded length
// is the 16-bit value at bytes 4-5. False, with nothing written, when the
// segment is shorter than the decoded length needs.
bool mveaudio_uncompress(short *buffer, const unsigned char *data, int len);
// The decoded length in bytes of a compressed audio frame, -1 when the
// segment is too short to hold it.
int mveaudio_decoded_length(const unsigned char *data, int len);

} // namespace vks
