// The per-level replacement bitmaps and sounds of game 1, on files written
// by the generator: each layout replaces what it names, each bad file is
// refused with its message, and the next level or shut-down puts the
// originals back.
#include "vkconfig.h"
#if VK_GAME == 1
#include "bm.h"
#include "bmread.h"
#include "custom.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "gen-text.h"
#include "gen-vn1.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "polyobj.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vks;

namespace
{

vkgen::pig_bitmap solid(const std::string &name, unsigned w, unsigned h, uint8_t fill, bool rle = false)
{
	auto b = vkgen::pig_solid(name, w, h, fill, fill);
	b.rle = rle;
	return b;
}

// Counts first; or, with a block of skip bytes before the directory, the
// directory's position first (a position is told from a count by being
// above 1800).
vkgen::bytes vn1_layout(const std::vector<vkgen::pig_bitmap> &b, const std::vector<vkgen::sound_sample> &s, std::size_t skip = 0)
{
	vkgen::vn1_pig p;
	p.bitmaps = b;
	p.sounds = s;
	p.with_tables = skip != 0;
	p.tables = vkgen::bytes(skip, 0);
	return vkgen::vn1_pig_file(p);
}

void put_le32(vkgen::bytes &b, std::size_t at, uint32_t v)
{
	for (unsigned k = 0; k < 4; ++k)
		b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

class CustomData : public vktest::physfs_test
{
      protected:
	std::string bm0, bm1, snd0;
	void SetUp() override
	{
		physfs_test::SetUp();
		vkgen::vn1_pig p;
		p.bitmaps = vkgen::vn1_sample_bitmaps();
		p.sounds = vkgen::sample_sounds();
		bm0 = p.bitmaps[0].name;
		bm1 = p.bitmaps[1].name;
		snd0 = p.sounds[0].name;
		put("vornask.pig", vkgen::vn1_pig_file(p));
		for (const auto &m : vkgen::vn1_sample_model_files())
			put(m.name, m.data);
		put("BITMAPS.TBL", vkgen::text_file(vkgen::vn1_sample_tbl_lines(false), false));
		init_polygon_models();
		ASSERT_EQ(properties_init(), 1);
		ASSERT_EQ(gamedata_read_tbl(0), 0);
	}
	void TearDown() override
	{
		gamedata_close();
		physfs_test::TearDown();
	}
	static unsigned bm(const std::string &n) { return piggy_find_bitmap(n.c_str()).index; }
	static unsigned snd(const std::string &n) { return static_cast<unsigned>(piggy_find_sound(n.c_str())); }
};

struct custom_case
{
	const char *what;
	const char *file; // written beside "level01.rl1"
	std::function<vkgen::bytes(const std::string &bm0, const std::string &snd0, unsigned index0)> make;
	unsigned w, h;     // the size bitmap bm0 then has
	int sound_length;  // the length sound snd0 then has, or -1 for unchanged
	const char *error; // part of Custom_data_error, or "" for none
};

std::ostream &operator<<(std::ostream &o, const custom_case &c)
{
	return o << c.what;
}

class CustomDataCase : public CustomData, public testing::WithParamInterface<custom_case>
{
};

const custom_case custom_cases[] = {
    {"game-1 layout, counts first", "level01.pg1", [](auto &b, auto &s, unsigned)
     { return vn1_layout({solid(b, 5, 3, 7)}, {{s, vkgen::bytes(9, 0x40)}}); },
     5, 3, 9, ""},
    {"game-1 layout, directory position", "level01.vtx", [](auto &b, auto &s, unsigned)
     { return vn1_layout({solid(b, 6, 2, 7)}, {{s, vkgen::bytes(4, 0x40)}}, 2000); },
     6, 2, 4, ""},
    {"BPIG layout by name", "level01.pg1", [](auto &b, auto &, unsigned)
     { return vkgen::pig_file({solid(b, 3, 7, 7)}); },
     3, 7, -1, ""},
    {"VPOG layout by index", "level01.vtx", [](auto &b, auto &, unsigned i)
     { return vkgen::pog_file({{static_cast<uint16_t>(i), solid(b, 4, 4, 7)}}); },
     4, 4, -1, ""},
    {"RLE bitmap", "level01.pg1", [](auto &b, auto &, unsigned)
     { return vkgen::pig_file({solid(b, 8, 8, 7, true)}); },
     8, 8, -1, ""},
    {"unknown name skipped", "level01.pg1", [](auto &, auto &, unsigned)
     { return vkgen::pig_file({solid("nosuch", 3, 3, 7)}); },
     0, 0, -1, ""},
    {"1800 bitmaps without directory", "level01.pg1", [](auto &b, auto &, unsigned)
     { auto f = vn1_layout({solid(b, 2, 2, 7)}, {}); put_le32(f, 0, 1800); return f; },
     0, 0, -1, "1800 bitmaps"},
    {"directory past the end", "level01.pg1", [](auto &b, auto &, unsigned)
     { auto f = vn1_layout({solid(b, 2, 2, 7)}, {}, 2000); put_le32(f, 0, 100000); return f; },
     0, 0, -1, "directory position 100000"},
    {"VPOG index not a bitmap", "level01.vtx", [](auto &b, auto &, unsigned)
     { return vkgen::pog_file({{2000, solid(b, 4, 4, 7)}}); },
     0, 0, -1, "bitmap number 2000"},
    {"data cut short", "level01.pg1", [](auto &b, auto &, unsigned)
     { auto f = vkgen::pig_file({solid(b, 4, 4, 7)}); f.resize(f.size() - 3); return f; },
     0, 0, -1, "ends inside"},
    {"header cut short", "level01.pg1", [](auto &b, auto &, unsigned)
     { auto f = vkgen::pig_file({solid(b, 4, 4, 7)}); f.resize(20); return f; },
     0, 0, -1, "ends inside"},
    {"RLE size past the end", "level01.pg1", [](auto &b, auto &, unsigned)
     { auto f = vkgen::pig_file({solid(b, 8, 8, 7, true)}); put_le32(f, 12 + 18, 1u << 30); return f; },
     0, 0, -1, "RLE size"},
    {"sound past the end", "level01.pg1", [](auto &, auto &s, unsigned)
     { auto f = vn1_layout({}, {{s, vkgen::bytes(9, 0x40)}}); put_le32(f, 8 + 8, 5000); return f; },
     0, 0, -1, "ends inside"},
};

TEST_P(CustomDataCase, ReplacesOrRefuses)
{
	const custom_case &c = GetParam();
	const unsigned b = bm(bm0), s = snd(snd0);
	ASSERT_NE(b, 0u);
	const grs_bitmap before = GameBitmaps[b];
	const digi_sound sbefore = GameSounds[s];
	put(c.file, c.make(bm0, snd0, b));
	load_custom_data("level01.rl1");
	if (*c.error)
	{
		EXPECT_NE(Custom_data_error.find(c.error), std::string::npos) << Custom_data_error;
	}
	else
	{
		EXPECT_EQ(Custom_data_error, "");
	}
	EXPECT_NE(Custom_data_error.find(*c.error ? c.file : ""), std::string::npos) << "names the file: " << Custom_data_error;
	const grs_bitmap &now = GameBitmaps[b];
	if (c.w)
	{
		EXPECT_EQ(now.bm_w, c.w);
		EXPECT_EQ(now.bm_h, c.h);
		ASSERT_NE(now.bm_data, nullptr);
		EXPECT_EQ(GameBitmapOffset[b], 0);
		if (!(now.bm_flags & BM_FLAG_RLE))
		{
			EXPECT_EQ(now.bm_data[0], 7);
		}
	}
	else
	{
		EXPECT_EQ(now.bm_w, before.bm_w);
		EXPECT_EQ(now.bm_h, before.bm_h);
	}
	if (c.sound_length >= 0)
	{
		EXPECT_EQ(GameSounds[s].length, c.sound_length);
		EXPECT_EQ(GameSounds[s].data[0], 0x40);
	}
	custom_close();
	EXPECT_EQ(GameBitmaps[b].bm_w, before.bm_w);
	EXPECT_EQ(GameBitmaps[b].bm_h, before.bm_h);
	EXPECT_NE(GameBitmapOffset[b], 0) << "paged from the archive again";
	EXPECT_TRUE(GameBitmaps[b].bm_flags & BM_FLAG_PAGED_OUT);
	EXPECT_EQ(GameSounds[s].length, sbefore.length);
	EXPECT_EQ(GameSounds[s].data, sbefore.data);
	piggy_bitmap_page_in({static_cast<uint16_t>(b)});
	EXPECT_NE(GameBitmaps[b].bm_data, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, CustomDataCase, testing::ValuesIn(custom_cases));

TEST_F(CustomData, BothFilesApplyAndTheNextLevelRestoresTheFirst)
{
	const unsigned a = bm(bm0), b = bm(bm1);
	const grs_bitmap before = GameBitmaps[a];
	put("level01.pg1", vkgen::pig_file({solid(bm0, 5, 5, 7)}));
	put("level01.vtx", vkgen::pig_file({solid(bm0, 6, 6, 7), solid(bm1, 2, 2, 7)}));
	load_custom_data("level01.rl1");
	EXPECT_EQ(GameBitmaps[a].bm_w, 6) << "the later file wins";
	EXPECT_EQ(GameBitmaps[b].bm_w, 2);
	load_custom_data("level01.rl1");
	EXPECT_EQ(GameBitmaps[a].bm_w, 6) << "a second load gives the same bitmaps";
	load_custom_data("level02.rl1");
	EXPECT_EQ(GameBitmaps[a].bm_w, before.bm_w) << "the header saved at the first replacement comes back";
	EXPECT_EQ(GameBitmaps[a].bm_h, before.bm_h);
}

TEST_F(CustomData, StemIsTheFirstEightCharactersBeforeTheDot)
{
	const unsigned a = bm(bm0);
	put("longleve.pg1", vkgen::pig_file({solid(bm0, 5, 5, 7)}));
	load_custom_data("longlevelname.rl1");
	EXPECT_EQ(GameBitmaps[a].bm_w, 5);
}

} // namespace
#endif // VK_GAME == 1
