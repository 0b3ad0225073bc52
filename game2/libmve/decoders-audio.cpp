/*
 * The compressed movie audio: two 16-bit starting samples, then one byte
 * per sample that picks a delta from a table, left and right alternating.
 */
#include "decoders.h"

namespace vks
{

namespace
{

// clang-format off
constexpr int32_t exp_table_first_half[128] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 47, 51, 56, 61,
    66, 72, 79, 86, 94, 102, 112, 122, 133, 145, 158, 173, 189, 206, 225, 245,
    267, 292, 318, 348, 379, 414, 452, 493, 538, 587, 640, 699, 763, 832, 908, 991,
    1081, 1180, 1288, 1405, 1534, 1673, 1826, 1993, 2175, 2373, 2590, 2826, 3084, 3365, 3672, 4008,
    4373, 4772, 5208, 5683, 6202, 6767, 7385, 8059, 8794, 9597, 10472, 11428, 12471, 13609, 14851, 16206,
    17685, 19298, 21060, 22981, 25078, 27367, 29864, 32589, -29973, -26728, -23186, -19322, -15105, -10503, -5481, -1,
};
// clang-format on

// Entry 128 is 1 and the entries above mirror the first half negated.
constexpr std::array<int32_t, 256> make_table()
{
	std::array<int32_t, 256> t{};
	for (int i = 0; i < 128; ++i)
		t[i] = exp_table_first_half[i];
	t[128] = 1;
	for (int i = 129; i < 256; ++i)
		t[i] = -exp_table_first_half[256 - i];
	return t;
}

} // namespace

const std::array<int32_t, 256> audio_exp_table = make_table();

int mveaudio_decoded_length(const unsigned char *data, int len)
{
	if (len < 10)
		return -1;
	const int n = data[4] | data[5] << 8;
	if (len - 10 < n / 2)
		return -1;
	return n;
}

bool mveaudio_uncompress(short *buffer, const unsigned char *data, int len)
{
	const int n = mveaudio_decoded_length(data, len);
	if (n < 0)
		return false;
	int value[2] = {static_cast<int16_t>(data[6] | data[7] << 8), static_cast<int16_t>(data[8] | data[9] << 8)};
	*buffer++ = static_cast<short>(value[0]);
	*buffer++ = static_cast<short>(value[1]);
	const unsigned char *p = data + 10;
	for (int i = 0; i < n / 2; ++i)
	{
		int &v = value[i & 1];
		v += audio_exp_table[p[i]];
		*buffer++ = static_cast<short>(static_cast<uint16_t>(v));
	}
	return true;
}

} // namespace vks
