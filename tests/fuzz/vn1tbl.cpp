// The game-1 text bitmap table ("bitmaps.tbl", or scrambled "bitmaps.bin";
// the first input byte chooses) that numbers the textures of a game-1
// archive without tables of its own, when game 2 takes game-1 textures:
// whatever the table says, the textures it gives have pixels.
#include "fuzz.h"

#include "gamedata-files.h"
#include "gen-text.h"
#include "piggy.h"

using namespace vks;

namespace
{

// The length that marks a game-1 archive as numbered by the text table.
constexpr std::size_t text_table_pig_size = 2509799;

const vkgen::bytes &text_table_pig()
{
	static const vkgen::bytes pig = []
	{
		auto rle = vkgen::pig_solid("rock", 8, 8, 3, 4);
		rle.rle = true;
		auto frame = vkgen::pig_solid("lava", 4, 4, 5, 6);
		frame.frame = 0;
		auto p = vkgen::pig_file_vn1({vkgen::pig_solid("unused", 2, 2, 1, 1), rle, vkgen::pig_solid("mon", 4, 4, 7, 8), frame}, text_table_pig_size + 4);
		// The archive starts with its counts: no data start word.
		p.erase(p.begin(), p.begin() + 4);
		return p;
	}();
	return pig;
}

std::vector<std::string> table_lines()
{
	std::vector<std::string> lines = {"; textures", "$TEXTURES", "lava.abm", "plain.bbm", "$ECLIP clip=3 frames=2", "$TEXTURES", "x3.bbm x4.bbm=x5.bbm", "@mon.bbm \\", "x7.bbm"};
	std::string run;
	for (int t = 8; t < 38; ++t)
		run += "x" + std::to_string(t) + ".bbm ";
	lines.push_back(run);
	lines.push_back("rock.bbm");
	lines.push_back("$SOUNDS");
	return lines;
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	return {vkfuzz::with_selector(0, vkgen::text_file(table_lines(), false)), vkfuzz::with_selector(1, vkgen::text_file(table_lines(), true))};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	auto files = vkfuzz::sample_game_files("vornask.pig", text_table_pig());
	files.push_back({(sel & 1) ? "bitmaps.bin" : "bitmaps.tbl", vkgen::bytes(rest.begin(), rest.end())});
	const vkfuzz::memory_files mounted(files);
	vkfuzz::gamedata_guard guard;
	gamedata_init();
	piggy_init_pigfile("groupa.pig");
	load_vn1_bitmap_replacements();
	for (unsigned i = 1; i < Num_bitmap_files; ++i)
	{
		piggy_bitmap_page_in({static_cast<uint16_t>(i)});
		const grs_bitmap &b = GameBitmaps[i];
		vkfuzz::check(b.bm_data || !b.bm_w || !b.bm_h, "a texture has pixels", std::to_string(i));
	}
}
