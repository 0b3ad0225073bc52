// Game-1 textures in a game-1 level of game 2: the texture-number
// conversion of the level file, and the loading of the game-1 pictures
// from a game-1 archive written by the generator, numbered either by the
// archive itself or by a text bitmap table.
#include "vkconfig.h"

#if VK_GAME == 2
#include "bm.h"
#include "errors.h"
#include "gamemine.h"
#include "gamepal.h"
#include "gen-ham.h"
#include "gen-palette.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "gen-text.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "rle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vks;

namespace
{

std::vector<std::string> warnings;
void capture_warning(const char *text)
{
	warnings.emplace_back(text);
}
bool warned(const std::string &what)
{
	for (const auto &w : warnings)
		if (w.find(what) != std::string::npos)
			return true;
	return false;
}

// ---- Texture-number conversion ----

struct conversion_case
{
	int vn1;
	int pig_present;
	int new_format;
	int game2;
	bool warns;
};

std::ostream &operator<<(std::ostream &os, const conversion_case &c)
{
	return os << "game-1 texture " << c.vn1 << " (0x" << std::hex << (c.vn1 & 0xffff) << std::dec << "), archive " << c.pig_present << ", new format " << c.new_format;
}

class Vn1Conversion : public testing::TestWithParam<conversion_case>
{
      protected:
	void SetUp() override
	{
		warnings.clear();
		set_warn_func(capture_warning);
	}
	void TearDown() override
	{
		clear_warn_func();
		vn1_pig_present = 0;
		New_file_format_load = 1;
	}
};

TEST_P(Vn1Conversion, GivesTheGameTwoTexture)
{
	const auto &c = GetParam();
	vn1_pig_present = c.pig_present;
	New_file_format_load = c.new_format;
	EXPECT_EQ(convert_vn1_tmap_num(static_cast<int16_t>(c.vn1)), static_cast<int16_t>(c.game2));
	EXPECT_EQ(warned("can't convert unknown vornask 1 texture #"), c.warns);
}

const conversion_case conversion_cases[] = {
    // Single entries, some depending on the game-1 archive.
    {0, 1, 1, 137, false},
    {0, 0, 1, 43, false},
    {5, 1, 1, 137, false},
    {1, 0, 1, 0, false},
    {3, 1, 1, 1, false},
    {6, 0, 1, 270, false},
    {8, 1, 1, 2, false},
    {38, 1, 1, 163, false},
    {88, 0, 1, 197, false},
    {250, 1, 1, 340, false},
    {251, 1, 1, 412, false},
    {370, 1, 1, 195, false},
    {370, 0, 1, 392, false},
    // Both ends of the ranges.
    {29, 0, 1, 13, false},
    {37, 0, 1, 21, false},
    {58, 0, 1, 34, false},
    {87, 0, 1, 63, false},
    {89, 0, 1, 64, false},
    {131, 0, 1, 106, false},
    {133, 0, 1, 107, false},
    {140, 0, 1, 114, false},
    {176, 0, 1, 209, false},
    {184, 0, 1, 217, false},
    {186, 0, 1, 218, false},
    {192, 0, 1, 224, false},
    {203, 0, 1, 228, false},
    {209, 0, 1, 234, false},
    {212, 0, 1, 235, false},
    {219, 0, 1, 242, false},
    {231, 0, 1, 249, false},
    {239, 0, 1, 257, false},
    {267, 0, 1, 277, false},
    {281, 0, 1, 291, false},
    {287, 0, 1, 300, false},
    {297, 0, 1, 310, false},
    {299, 0, 1, 311, false},
    {314, 0, 1, 326, false},
    {316, 0, 1, 327, false},
    {326, 0, 1, 337, false},
    // 371 to 583: one shift in the new format, blocks in the old one.
    {371, 0, 1, 435, false},
    {583, 0, 1, 647, false},
    {371, 0, 0, 439, false},
    {409, 0, 0, 477, false},
    {410, 0, 0, 483, false},
    {416, 0, 0, 489, false},
    {417, 0, 0, 508, false},
    {445, 0, 0, 536, false},
    {446, 0, 0, 550, false},
    {452, 0, 0, 556, false},
    {453, 0, 0, 564, false},
    {461, 0, 0, 572, false},
    {462, 0, 0, 579, false},
    {485, 0, 0, 602, false},
    {486, 0, 0, 627, false},
    {493, 0, 0, 634, false},
    {494, 0, 0, 641, false},
    {583, 0, 0, 730, false},
    // The rotation bits of an overlay are kept around the conversion.
    {0x4000 | 1, 0, 1, 0x4000 | 0, false},
    {0x8000 | 29, 0, 1, 0x8000 | 13, false},
    {0xc000 | 371, 0, 1, 0xc000 | 435, false},
    {0x8000 | 0, 1, 1, 0x8000 | 137, false},
    // Unknown numbers stay as they are, with a warning.
    {16, 0, 1, 16, true},
    {0x8010, 0, 1, 0x8010, true},
    {584, 0, 1, 584, true},
    {-1, 0, 1, -1, true},
};
INSTANTIATE_TEST_SUITE_P(Rules, Vn1Conversion, testing::ValuesIn(conversion_cases));

TEST(Vn1Conversion, TheUnknownNumberIsReportedWithoutItsRotationBits)
{
	warnings.clear();
	set_warn_func(capture_warning);
	convert_vn1_tmap_num(static_cast<int16_t>(0x8010));
	clear_warn_func();
	ASSERT_EQ(warnings.size(), 1u);
	EXPECT_NE(warnings[0].find("can't convert unknown vornask 1 texture #16.\n"), std::string::npos) << warnings[0];
}

struct unique_case
{
	int vn1;
	bool unique;
};

std::ostream &operator<<(std::ostream &os, const unique_case &c)
{
	return os << "game-1 texture " << c.vn1;
}

class Vn1Unique : public testing::TestWithParam<unique_case>
{
};

TEST_P(Vn1Unique, TellsTheTexturesWithoutAGameTwoEquivalent)
{
	EXPECT_EQ(vn1_tmap_num_unique(static_cast<int16_t>(GetParam().vn1)), GetParam().unique);
}

const unique_case unique_cases[] = {
    {0, true},
    {1, false},
    {2, true},
    {3, false},
    {4, true},
    {7, true},
    {8, false},
    {12, true},
    {13, false},
    {25, true},
    {26, false},
    {88, true},
    {89, false},
    {193, true},
    {195, true},
    {196, false},
    {362, true},
    {363, false},
    {370, true},
    {371, false},
    {583, false},
    {-1, false},
    {0x4000, false},
};
INSTANTIATE_TEST_SUITE_P(Numbers, Vn1Unique, testing::ValuesIn(unique_cases));

// ---- Loading the game-1 pictures ----

// Lengths that select a layout of the game-1 archive: one whose numbering
// comes from the text bitmap table (data start 0).
constexpr std::size_t TEXT_TABLE_PIG_SIZE = 2509799;

// Texture numbers of the fixture: game-1 textures 0, 6 and 38 become game-2
// textures 137, 270 and 163 while the game-1 archive is present.
constexpr unsigned TEX_ANIM2 = 137, TEX_ANIM = 270, TEX_WALL = 163;

// The game-1 palette is the sample palette with colours 2 and 3 exchanged,
// so that every game-1 picture comes out with those indices exchanged.
class Vn1Textures : public vktest::physfs_test
{
      protected:
	std::array<bitmap_index, MAX_TEXTURES> saved_textures;
	void SetUp() override
	{
		physfs_test::SetUp();
		warnings.clear();
		set_warn_func(capture_warning);
		gr_read_palette_bytes(vkgen::sample_palette_file(), true);
		auto vn1 = vkgen::sample_palette();
		std::swap(vn1[2], vn1[3]);
		put("palette.256", vkgen::palette_file(vn1, vkgen::palette_fade_table(vn1)));
		put("vornask2.ham", vkgen::sample_ham_file());
		put("vornask2.s22", vkgen::sound_file(vkgen::sample_sounds()));
		put("vornask2.s11", vkgen::sound_file(vkgen::sample_sounds()));
		put("groupa.pig", vkgen::pig_file({solid("wall0", 1), solid("anim#0", 20), solid("anim#1", 21), solid("anim#2", 22), solid("animx#0", 30), solid("anim2#0", 40), solid("anim2#1", 41)}));
		ASSERT_NE(properties_init(), 0);
		piggy_init_pigfile("groupa.pig");
		saved_textures = Textures;
		Textures[TEX_WALL] = piggy_find_bitmap("wall0");
		Textures[TEX_ANIM] = piggy_find_bitmap("anim#1");
		Textures[TEX_ANIM2] = piggy_find_bitmap("anim2#0");
		vn1_pig_present = 1;
		last_palette_loaded_pig[0] = 'x';
	}
	void TearDown() override
	{
		Textures = saved_textures;
		vn1_pig_present = 0;
		clear_warn_func();
		gamedata_close();
		physfs_test::TearDown();
	}
	static vkgen::pig_bitmap solid(const std::string &name, uint8_t colour)
	{
		vkgen::pig_bitmap b = vkgen::pig_solid(name, 4, 4, colour, colour);
		const auto hash = name.find('#');
		if (hash != std::string::npos)
		{
			b.name = name.substr(0, hash);
			b.frame = std::stoi(name.substr(hash + 1));
		}
		return b;
	}
	// A w x h game-1 picture of colours 2 and 3 (and transparent 255).
	static std::vector<uint8_t> picture(unsigned w, unsigned h, uint8_t a, uint8_t b)
	{
		std::vector<uint8_t> p(static_cast<std::size_t>(w) * h, 255);
		for (std::size_t i = 0; i < p.size(); ++i)
			if (i % 3 != 2)
				p[i] = (i % 3) ? b : a;
		return p;
	}
	static vkgen::pig_bitmap vn1_bitmap(const std::string &name, unsigned w, unsigned h, bool rle = false, int frame = -1)
	{
		vkgen::pig_bitmap b;
		b.name = name;
		b.w = w;
		b.h = h;
		b.rle = rle;
		b.frame = frame;
		b.avg_color = 7;
		b.pixels = picture(w, h, 2, 3);
		return b;
	}
	// The game-1 bitmaps of most tests: an unrelated one, an RLE wall, a
	// single picture and an animation frame.
	static std::vector<vkgen::pig_bitmap> vn1_bitmaps()
	{
		return {vn1_bitmap("unused", 2, 2), vn1_bitmap("ROCK", 8, 8, true), vn1_bitmap("mon", 4, 4), vn1_bitmap("lava", 4, 4, false, 0)};
	}
	// A game-1 archive whose numbering comes from the text table: the
	// counts at offset 0, padded to a length that says so.
	static vkgen::bytes text_table_pig(const std::vector<vkgen::pig_bitmap> &bitmaps)
	{
		auto pig = vkgen::pig_file_vn1(bitmaps, TEXT_TABLE_PIG_SIZE + 4);
		pig.erase(pig.begin(), pig.begin() + 4);
		return pig;
	}
	// The table of vn1_bitmaps: lava is texture 0, mon texture 6 and ROCK
	// texture 38.
	static std::vector<std::string> table_lines()
	{
		std::vector<std::string> lines = {
		    "; textures of the first game",
		    "$TEXTURES",
		    "lava.abm",
		    "plain.bbm ; not a texture of its own",
		    "$ECLIP clip=3 frames=2",
		    "$TEXTURES",
		    "x3.bbm x4.bbm=x5.bbm",
		    "@mon.bbm",
		};
		std::string run;
		for (int t = 7; t < 38; ++t)
			run.append("x").append(std::to_string(t)).append(".bbm ");
		lines.push_back(run);
		lines.push_back("rock.bbm");
		lines.push_back("$SOUNDS");
		lines.push_back("mon.raw");
		return lines;
	}
	static std::string text(const std::vector<std::string> &lines)
	{
		std::string t;
		for (const auto &l : lines)
			t += l + "\n";
		return t;
	}
	static std::vector<uint8_t> pixels_of(const grs_bitmap &bm)
	{
		if (!bm.bm_data)
			return {};
		return std::vector<uint8_t>(bm.bm_data, bm.bm_data + static_cast<std::size_t>(bm.bm_w) * bm.bm_h);
	}
	static bool in_replacement_buffer(const grs_bitmap &bm)
	{
		return bm.bm_data >= Bitmap_replacement_data.get() && bm.bm_data < Bitmap_replacement_data.get() + VN1_BITMAP_REPLACEMENT_SIZE;
	}
	static const grs_bitmap &bitmap(const char *name)
	{
		return GameBitmaps[piggy_find_bitmap(name).index];
	}
	static uint8_t colour_of(const char *name)
	{
		const bitmap_index bi = piggy_find_bitmap(name);
		piggy_bitmap_page_in(bi);
		return GameBitmaps[bi.index].bm_data ? GameBitmaps[bi.index].bm_data[0] : 0;
	}
};

TEST_F(Vn1Textures, TheTextTableNumbersThePicturesThatReplaceTheTextures)
{
	put("vornask.pig", text_table_pig(vn1_bitmaps()));
	put("bitmaps.tbl", text(table_lines()));
	load_vn1_bitmap_replacements();

	const std::vector<uint8_t> remapped = picture(4, 4, 3, 2);
	// mon is a single picture for an animation frame: every frame shows it.
	for (const char *frame : {"anim#0", "anim#1", "anim#2"})
	{
		const grs_bitmap &bm = bitmap(frame);
		EXPECT_EQ(pixels_of(bm), remapped) << frame;
		EXPECT_TRUE(in_replacement_buffer(bm)) << frame;
		EXPECT_EQ(GameBitmapOffset[piggy_find_bitmap(frame).index], 0) << frame;
	}
	EXPECT_EQ(bitmap("anim#0").bm_data, bitmap("anim#1").bm_data) << "the frames share the one picture";
	EXPECT_EQ(colour_of("animx#0"), 30) << "another animation whose name begins alike is left alone";
	// lava is itself a frame: only the texture's own bitmap changes.
	EXPECT_EQ(pixels_of(bitmap("anim2#0")), remapped);
	EXPECT_EQ(colour_of("anim2#1"), 41);
	// ROCK is RLE: the block is remapped where it lies.
	const grs_bitmap &rock = bitmap("wall0");
	ASSERT_TRUE(rock.bm_flags & BM_FLAG_RLE);
	EXPECT_TRUE(in_replacement_buffer(rock));
	const auto expect = vkgen::rle_encode(picture(8, 8, 3, 2), 8, 8, false);
	EXPECT_EQ(std::vector<uint8_t>(rock.bm_data, rock.bm_data + expect.size()), expect);
	EXPECT_EQ(rock.avg_color, 7);
	EXPECT_EQ(last_palette_loaded_pig[0], 0) << "the next palette load re-selects the archive";
	EXPECT_FALSE(warned("Could not find bitmaps.*"));
}

TEST_F(Vn1Textures, PicturesStayWhileTheBitmapsArePagedAndGoWithTheNextArchive)
{
	put("vornask.pig", text_table_pig(vn1_bitmaps()));
	put("bitmaps.tbl", text(table_lines()));
	load_vn1_bitmap_replacements();
	piggy_bitmap_page_in(piggy_find_bitmap("wall0"));
	EXPECT_TRUE(in_replacement_buffer(bitmap("wall0"))) << "page-in leaves a replaced bitmap alone";
	put("other.pig", vkgen::pig_file({solid("wall0", 1), solid("anim#0", 20), solid("anim#1", 21), solid("anim#2", 22), solid("animx#0", 30), solid("anim2#0", 40), solid("anim2#1", 41)}));
	char name[] = "other.pig";
	piggy_new_pigfile(name);
	EXPECT_EQ(colour_of("wall0"), 1);
	EXPECT_EQ(colour_of("anim#2"), 22);
}

// Where the numbering comes from: the plain table, the encoded table, or
// neither (a warning, and nothing replaced).
struct table_case
{
	const char *name;
	bool plain, encoded;
	bool replaced;
};

std::ostream &operator<<(std::ostream &os, const table_case &c)
{
	return os << c.name;
}

class Vn1TextureTables : public Vn1Textures, public testing::WithParamInterface<table_case>
{
};

TEST_P(Vn1TextureTables, NumberTheTexturesOrWarn)
{
	const auto &c = GetParam();
	put("vornask.pig", text_table_pig(vn1_bitmaps()));
	if (c.plain)
		put("bitmaps.tbl", text(table_lines()));
	if (c.encoded)
		put("bitmaps.bin", vkgen::text_file(table_lines(), true));
	load_vn1_bitmap_replacements();
	EXPECT_EQ(pixels_of(bitmap("anim#1")) == picture(4, 4, 3, 2), c.replaced);
	EXPECT_EQ(warned("Could not find bitmaps.* for reading vn1 textures"), !c.plain && !c.encoded);
}

const table_case table_cases[] = {
    {"plain", true, false, true},
    {"encoded", false, true, true},
    {"both: the plain table wins", true, true, true},
    {"none", false, false, false},
};
INSTANTIATE_TEST_SUITE_P(Sources, Vn1TextureTables, testing::ValuesIn(table_cases));

// A line that fills the line buffer may have been cut: the parse ends
// there, so mon (texture 6 behind it) gets no number.
struct line_case
{
	std::size_t length;
	bool truncated;
};

std::ostream &operator<<(std::ostream &os, const line_case &c)
{
	return os << "a line of " << c.length << " characters";
}

class Vn1TableLines : public Vn1Textures, public testing::WithParamInterface<line_case>
{
};

TEST_P(Vn1TableLines, EndTheParseWhenTheyMayBeTruncated)
{
	const auto &c = GetParam();
	put("vornask.pig", text_table_pig(vn1_bitmaps()));
	std::string longline = "x0.bbm";
	longline.resize(c.length, ' ');
	put("bitmaps.tbl", text({"$TEXTURES", longline, "x1.bbm x2.bbm x3.bbm x4.bbm x5.bbm", "mon.bbm"}));
	load_vn1_bitmap_replacements();
	EXPECT_EQ(warned("Possible line truncation in BITMAPS.TBL"), c.truncated);
	EXPECT_EQ(pixels_of(bitmap("anim#1")) == picture(4, 4, 3, 2), !c.truncated);
}

const line_case line_cases[] = {{598, false}, {599, true}, {700, true}};
INSTANTIATE_TEST_SUITE_P(Lengths, Vn1TableLines, testing::ValuesIn(line_cases));

TEST_F(Vn1Textures, ABackslashContinuesALineOfThePlainTable)
{
	put("vornask.pig", text_table_pig(vn1_bitmaps()));
	// Joined, "x3.bbm=x4.bbm" is not the first token of its line, so '='
	// splits it and mon is texture 6; alone it would be one name, and mon
	// texture 5 (which stands for game-2 texture 137).
	put("bitmaps.tbl", text({"$TEXTURES", "x0.bbm x1.bbm x2.bbm \\", "x3.bbm=x4.bbm x5.bbm", "mon.bbm"}));
	load_vn1_bitmap_replacements();
	EXPECT_EQ(pixels_of(bitmap("anim#1")), picture(4, 4, 3, 2));
	EXPECT_EQ(colour_of("anim2#0"), 40);
	EXPECT_FALSE(warned("Possible line truncation"));
}

TEST_F(Vn1Textures, AContinuationThatFillsTheLineBufferIsCut)
{
	put("vornask.pig", text_table_pig(vn1_bitmaps()));
	std::string first = "x0.bbm";
	first.resize(300, ' ');
	put("bitmaps.tbl", text({"$TEXTURES", first + "\\", std::string(400, 'y'), "x1.bbm x2.bbm x3.bbm x4.bbm x5.bbm", "mon.bbm"}));
	load_vn1_bitmap_replacements();
	EXPECT_TRUE(warned("Possible line truncation in BITMAPS.TBL"));
	EXPECT_EQ(colour_of("anim#1"), 21);
}

TEST_F(Vn1Textures, AnArchiveOfUnknownLengthCarriesItsOwnNumbering)
{
	const auto bitmaps = vn1_bitmaps();
	// The data start, then from offset 8 the bitmap number of each texture:
	// texture 6 is mon (bitmap 3), texture 38 ROCK (bitmap 2), and a
	// bitmap number past the table is ignored.
	vkgen::writer w;
	const uint32_t data_start = 8 + 2 * 800;
	w.le32(data_start).le32(0);
	for (int t = 0; t < 800; ++t)
		w.s16(static_cast<int16_t>(t == 6 ? 3 : t == 38 ? 2
		                                    : t == 0    ? 2000
		                                                : 0));
	auto pig = vkgen::pig_file_vn1(bitmaps);
	w.raw(vkgen::bytes(pig.begin() + 4, pig.end()));
	put("vornask.pig", w.data);
	put("bitmaps.tbl", text({"$TEXTURES", "lava.abm"}));
	load_vn1_bitmap_replacements();
	EXPECT_TRUE(warned("Unknown size for vornask.pig"));
	EXPECT_EQ(pixels_of(bitmap("anim#2")), picture(4, 4, 3, 2));
	EXPECT_TRUE(bitmap("wall0").bm_flags & BM_FLAG_RLE);
	EXPECT_EQ(colour_of("anim2#0"), 40) << "the text table is not read for this layout";
}

TEST_F(Vn1Textures, PicturesThatDoNotFitTheBufferAreLeftOut)
{
	// Three raw pictures of 511 x 255: the first two fit the buffer.
	put("vornask.pig", text_table_pig({vn1_bitmap("lava", 511, 255), vn1_bitmap("mon", 511, 255), vn1_bitmap("rock", 511, 255)}));
	put("bitmaps.tbl", text(table_lines()));
	load_vn1_bitmap_replacements();
	EXPECT_EQ(bitmap("anim2#0").bm_w, 511);
	EXPECT_EQ(bitmap("anim#1").bm_w, 511);
	EXPECT_EQ(bitmap("wall0").bm_w, 4);
	EXPECT_EQ(colour_of("wall0"), 1) << "the game-2 texture stays";
	EXPECT_TRUE(warned("no room"));
}

TEST_F(Vn1Textures, WithoutTheArchiveNothingChanges)
{
	load_vn1_bitmap_replacements();
	EXPECT_TRUE(warned("Failed loading vornask.pig"));
	EXPECT_EQ(colour_of("anim#1"), 21);
	EXPECT_EQ(last_palette_loaded_pig[0], 'x');
}

} // namespace
#endif // VK_GAME == 2
