/*
 * Sound files ("VSND" version 1): a directory of 20-byte entries and the
 * 8-bit unsigned mono samples.
 */
#pragma once

#include "vkgen.h"

#include <string>
#include <vector>

namespace vkgen {

struct sound_sample
{
	std::string name; // at most 8 characters
	bytes samples;
};

// The count, the 20-byte headers (name, length, length again, offset from
// the start of the samples) and the samples: the part of a sound file
// after its version, and the sound block of early game-table files.
bytes sound_block(const std::vector<sound_sample> &sounds);
// "VSND", version, then the block.
bytes sound_file(const std::vector<sound_sample> &sounds, int32_t version = 1, const std::string &signature = "VSND");

// A tone of n samples.
bytes sound_tone(std::size_t n, unsigned period);

// The sample's sounds; in the sound table sound k of this list is sound
// k + 1 (sound 0 is the bogus sound).
std::vector<sound_sample> sample_sounds();

} // namespace vkgen
