// Briefing texts: any text is typed section by section and page by page
// for a level; the machine keeps to its tables and buffers (the page to
// its characters, names to their fields), always moves on, and ends.
#include "fuzz.h"

#include "gen-mission.h"
#include "titles.h"

#include <string>

using namespace vks;

namespace
{

#if VK_GAME == 1
constexpr vkgen::game this_game = vkgen::game::vk1;
#else
constexpr vkgen::game this_game = vkgen::game::vk2;
#endif // VK_GAME == 1

// The screen table as it was, whatever "$D" wrote.
struct screens_guard
{
	decltype(Briefing_screens) saved = Briefing_screens;
	~screens_guard() { Briefing_screens = saved; }
};

void type_page(briefing &br)
{
	br.delay_count = 0;
	// Every step reads a character or stops: a page ends within the text.
	for (std::size_t n = 0; n <= br.text.size(); ++n)
	{
		const std::size_t before = br.message;
		if (briefing_process_char(br))
			return;
		vkfuzz::check(br.message > before, "every step reads");
		vkfuzz::check(br.streamcount <= static_cast<int>(MAX_BRIEFING_STREAM), "the page keeps to its characters");
	}
	vkfuzz::fail("a page did not end");
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	std::string text;
	for (const std::string &line : vkgen::sample_briefing_lines(this_game))
		text += line + "\n";
	const std::string codes = "$S0\n$D3 pic.pcx 1 2 10 20 100 50\n$U3\n$C3\n$T5\n\tx$F\n$A\n$Bguy\n$Ndoor\n$Oanim\n$Rx\nab\\\ncd$$;\n$P\nnext\n$S1\n";
	return {vkgen::bytes{0}, vkgen::bytes(text.begin(), text.end()), vkgen::bytes(codes.begin(), codes.end())};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const screens_guard guard;
	const selected s = select(in);
	briefing br;
	br.metrics.line_height = 7;
	br.metrics.tab_unit = 3;
	briefing_init(br, std::string_view(reinterpret_cast<const char *>(s.rest.data()), s.rest.size()), s.selector % 8, s.selector & 0x80);
	bool first = true;
	// Each screen and page reads on in the text; the number of screens is
	// bounded by the table and the text.
	for (std::size_t screens = 0; new_briefing_screen(br, first); ++screens)
	{
		first = false;
		vkfuzz::check(screens <= br.text.size() + MAX_BRIEFING_SCREENS, "the briefing ends");
		for (std::size_t pages = 0; !br.new_screen; ++pages)
		{
			vkfuzz::check(pages <= br.text.size() + 1, "the section ends");
			type_page(br);
			if (br.new_page && !br.new_screen)
				init_new_page(br);
		}
		vkfuzz::check(br.bitmap_name.back() == 0 && br.guy_bitmap_name.back() == 0 && br.robot_movie.back() == 0, "names keep to their fields");
	}
}
