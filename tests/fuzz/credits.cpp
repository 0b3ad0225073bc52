// The credits text (plain and scrambled), and in game 1 the pilot's
// statistics file and the scrambled briefing picture: no line longer than
// a ring slot, counts read back as they are written.
#include "fuzz.h"

#include "credits.h"
#include "gen-credits.h"
#include "gen-text.h"

#include <cstring>
#include <string>

#if VK_GAME == 1
#include "baldguy.h"
#include "plyrstats.h"
#endif // VK_GAME == 1

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	std::vector<vkgen::bytes> s = {vkgen::text_file(vkgen::sample_credits_lines(vkgen::game::vk2), true),
	                               vkgen::text_file(vkgen::sample_credits_lines(vkgen::game::vk1), false)};
#if VK_GAME == 1
	const std::string stats = plyr_stats_text(300, -5);
	s.emplace_back(stats.begin(), stats.end());
	s.push_back(vkgen::scrambled_picture_file(vkgen::sample_scrambled_plain_picture(), 0x5a));
#endif // VK_GAME == 1
	return s;
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	for (const bool scrambled : {false, true})
	{
		const vkfuzz::memory_files files("credits.txb", in);
		credits_text t;
		t.file = PHYSFSX_openReadBuffered("credits.txb");
		t.have_bin_file = scrambled;
		for (int i = 0; i < 64 && t.done < 2; ++i)
		{
			t.read_next_line();
			for (std::size_t l = 0; l < CREDITS_RING_LINES; ++l)
				vkfuzz::check(std::strlen(t.line(l)) < CREDITS_LINE_LENGTH, "a line fits its ring slot");
		}
	}
#if VK_GAME == 1
	int kills = 1, deaths = 1;
	plyr_stats_parse(reinterpret_cast<const char *>(in.data()), in.size(), kills, deaths);
	// Whatever was read is written and read back as it was.
	const std::string again = plyr_stats_text(kills, deaths);
	int k = 1, d = 1;
	plyr_stats_parse(again.data(), again.size(), k, d);
	vkfuzz::check(k == kills && d == deaths, "written counts read back");
	grs_main_bitmap bm;
	palette_array_t pal{};
	if (bald_guy_load(in, BALDGUY_FILENAME, bm, pal) == 0)
		vkfuzz::check(bm.bm_w > 0 && bm.bm_h > 0, "a loaded picture has pixels");
#endif // VK_GAME == 1
}
