/*
 * IMA ADPCM decoding of the game-1 shareware sounds: the predicted value
 * starts at 0 and the step index at 0; each 4-bit code moves the value by
 * a multiple of the current step (bit 3 the sign) and the step index by
 * the index table. The sample is the value's high byte made unsigned.
 */
#include "snddecom.h"

#include <algorithm>
#include <array>

namespace vks {

namespace {

constexpr std::array<int, 16> index_table = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr std::array<int, 89> step_table = {
	7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

struct adpcm_state
{
	int predicted = 0;
	int index = 0;
	uint8_t decode(unsigned code)
	{
		const int step = step_table[static_cast<std::size_t>(index)];
		int diff = step >> 3;
		if (code & 4)
			diff += step;
		if (code & 2)
			diff += step >> 1;
		if (code & 1)
			diff += step >> 2;
		predicted = std::clamp(code & 8 ? predicted - diff : predicted + diff, -32768, 32767);
		index = std::clamp(index + index_table[code & 15], 0, static_cast<int>(step_table.size()) - 1);
		return static_cast<uint8_t>(((predicted >> 8) & 0xff) ^ 0x80);
	}
};

} // namespace

void sound_decompress(std::span<const uint8_t> data, std::span<uint8_t> out)
{
	adpcm_state s;
	std::size_t o = 0;
	for (const uint8_t b : data)
	{
		if (o >= out.size())
			break;
		out[o++] = s.decode(b & 15u);
		if (o >= out.size())
			break;
		out[o++] = s.decode(b >> 4);
	}
}

} // namespace vks
