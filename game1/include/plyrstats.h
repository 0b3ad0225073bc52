/*
 * The pilot's statistics file: the lifetime kills and deaths of network
 * games, which the pilot file has no room for, kept in a small text file
 * beside it ("NAME.eff", or "Players/NAME.eff" with -use_players_dir).
 * Besides the two counts in plain text it holds a key line with each
 * count twice, encoded with four fixed strings; a file whose plain counts
 * do not match their encoded copies reads back as zero counts, so that an
 * edited file gains nothing.
 */
#pragma once

#include "vkconfig.h"

#include <string>

namespace vks
{

// The four fixed strings of 17 characters the encoded copies are made
// with: the kills' first and second copy, the deaths' first and second.
extern const char effcode1[18], effcode2[18], effcode3[18], effcode4[18];

// The encoded form of v with key: a lead character (A for 0, B to E for
// the number of bytes of a positive value, b to e for a negative one),
// then two characters from 33 to 48 per byte.
std::string encode_stat(int v, const char *key);
// Decode one encoded value from text into value. Returns the position
// where decoding stopped (the space before the next value), or null when
// the text is empty or ends there (the value is then still set, but for
// an empty text, which leaves it unchanged).
const char *decode_stat(const char *text, int &value, const char *key);

// The file's three lines for the two counts.
std::string plyr_stats_text(int kills, int deaths);
// Read the counts from the file's text: both 0 unless the plain counts
// match their encoded copies.
void plyr_stats_parse(const char *text, std::size_t size, int &kills, int &deaths);

// Read the local pilot's file into PlayerCfg.NetlifeKills and
// NetlifeKilled (both 0 when there is none or it does not check out).
void plyr_read_stats();
void plyr_read_stats_v(int &kills, int &deaths);
// Write the file from the two counts; a file that cannot be written is
// passed over, and the old file stays as it was.
void plyr_save_stats();

} // namespace vks
