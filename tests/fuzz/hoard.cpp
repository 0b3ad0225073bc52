// Hoard data files: a file the reader takes has frame counts from 1 to 30,
// pictures of at least one pixel, and every picture and sound inside the
// input at the sizes its counts give; a refused one says why.
#include "fuzz.h"

#include "gen-hoard.h"
#include "multi.h"

#include <string>

using namespace vks;

namespace
{

bool inside(std::span<const uint8_t> part, std::span<const uint8_t> in)
{
	return part.empty() || (part.data() >= in.data() && part.data() + part.size() <= in.data() + in.size());
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	auto cut = vkgen::sample_hoard_file();
	cut.resize(cut.size() / 2);
	return {vkgen::sample_hoard_file(), cut};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	hoard_file f{};
	std::string error;
	if (!hoard_file_read(in, f, error))
	{
		vkfuzz::check(error.find("<hoard.ham>") != std::string::npos, "a refusal names the file", error);
		return;
	}
	vkfuzz::check(f.orb_frames >= 1 && f.orb_frames <= HOARD_MAX_FRAMES && f.goal_frames >= 1 && f.goal_frames <= HOARD_MAX_FRAMES, "frame counts from 1 to 30");
	vkfuzz::check(f.orb_w >= 1 && f.orb_h >= 1, "orb frames of at least one pixel");
	vkfuzz::check(f.orb_pixels.size() == std::size_t{f.orb_frames} * f.orb_w * f.orb_h && inside(f.orb_pixels, in), "the orb frames inside the input");
	vkfuzz::check(f.goal_pixels.size() == std::size_t{f.goal_frames} * HOARD_GOAL_SIZE * HOARD_GOAL_SIZE && inside(f.goal_pixels, in), "the goal frames inside the input");
	for (const hoard_picture &icon : f.icons)
		vkfuzz::check(icon.w >= 1 && icon.h >= 1 && icon.pixels.size() == std::size_t{icon.w} * icon.h && inside(icon.pixels, in), "the icons inside the input");
	for (const auto &sound : f.sounds)
		for (const auto &samples : sound)
			vkfuzz::check(inside(samples, in), "the sounds inside the input");
}
