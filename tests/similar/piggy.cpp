// The bitmap archive and the sound archive through their public functions,
// on archives written by the generator: registered names and sizes, pixels
// after page-in, the cache when it fills, replacement bitmaps, sounds, and
// the messages of bad archives.
#include "args.h"
#include "bm.h"
#include "errors.h"
#include "gen-ham.h"
#include "gen-pig.h"
#include "gen-palette.h"
#include "gamepal.h"
#include "gametime.h"
#include "gen-sounds.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "rle.h"
#include "texmerge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vks;

namespace {

class Piggy : public vktest::physfs_test
{
      protected:
	void TearDown() override
	{
		// Runs while the base fixture is still set up; its TearDown has to stay last. The
		// low-memory flag is global and one of the tests sets it.
		gamedata_close();
		CGameArg.SysLowMem = false;
		physfs_test::TearDown();
	}
	// Register the bogus entries the way start-up does, then open the
	// archive.
	void open_pig(const std::vector<vkgen::pig_bitmap> &bitmaps, const char *name = "groupa.pig")
	{
		// The order matters: the archive and tables must be on disk before properties_init, and
		// that has to run before the archive is opened so that index 0 is already taken and the
		// first bitmap gets index 1.
		put(name, vkgen::pig_file(bitmaps));
		put_sample_tables();
		ASSERT_NE(properties_init(), 0);
		piggy_init_pigfile(name);
	}
	// Both sound files are written, so the tests work whichever sample rate is configured.
	void put_sample_tables()
	{
		put("vornask2.ham", vkgen::sample_ham_file());
		put("vornask2.s22", vkgen::sound_file(vkgen::sample_sounds()));
		put("vornask2.s11", vkgen::sound_file(vkgen::sample_sounds()));
	}
};

// Pixel i is (i * 7 + its row) % 200, so in a 4-wide bitmap the second row starts with 29. Values
// stay below 200, which keeps colour 255 out of the pictures.
vkgen::pig_bitmap pattern(const std::string &name, unsigned w, unsigned h)
{
	vkgen::pig_bitmap b;
	b.name = name;
	b.w = w;
	b.h = h;
	for (unsigned i = 0; i < w * h; ++i)
		b.pixels.push_back(static_cast<uint8_t>((i * 7 + i / w) % 200));
	return b;
}

#if VK_GAME == 1
TEST_F(Piggy, GameOneArchivesHaveShortHeadersAndLargeWidths)
{
	auto wide = pattern("wide", 300, 2);
	auto frame = pattern("expl", 2, 2);
	// A bitmap with a frame number is registered under its name, a # and the number, here expl#5.
	frame.frame = 5;
	put("vornask.pig", vkgen::pig_file_vn1({wide, frame}));
	piggy_init_pigfile("vornask.pig");
	EXPECT_EQ(piggy_find_bitmap("wide").index, 1);
	EXPECT_EQ(GameBitmaps[1].bm_w, 300) << "bit 0x80 of dflags adds 256";
	EXPECT_EQ(piggy_find_bitmap("expl#5").index, 2);
	piggy_bitmap_page_in({1});
	ASSERT_NE(GameBitmaps[1].bm_data, nullptr);
	EXPECT_EQ(std::vector<uint8_t>(GameBitmaps[1].bm_data, GameBitmaps[1].bm_data + 600), wide.pixels);
}
#else
TEST_F(Piggy, RegistersNamesSizesAndFlagsPagedOut)
{
	auto frame = pattern("door12", 8, 4);
	frame.frame = 3;
	// The sizes exceed 255, so the upper bits go into a shared byte: 0x140 gives its 1 to the low
	// half and 0x210 its 2 to the high half.
	auto big = pattern("big", 0x140, 0x210); // wh_extra 0x21
	auto flagged = pattern("flagged", 4, 4);
	// 0xd1 & 0x2f leaves 0x01, the value expected in GameBitmapFlags below.
	flagged.flags = 0xd1; // only bits of 0x2f survive
	open_pig({frame, big, flagged});
	EXPECT_EQ(Num_bitmap_files, 4u) << "bogus and three bitmaps";
	EXPECT_EQ(piggy_find_bitmap("door12#3").index, 1);
	EXPECT_EQ(piggy_find_bitmap("DOOR12#3").index, 1) << "names ignore case";
	EXPECT_EQ(piggy_find_bitmap("big").index, 2);
	EXPECT_EQ(piggy_find_bitmap("door12").index, 0) << "a frame is only found with its number";
	// Index 0 is the bogus bitmap's own index as well as the answer for an unknown name, so a
	// caller can't tell the two apart but can always draw the result.
	EXPECT_EQ(piggy_find_bitmap("bogus").index, 0);
	const grs_bitmap &b = GameBitmaps[2];
	EXPECT_EQ(b.bm_w, 320);
	EXPECT_EQ(b.bm_h, 528);
	EXPECT_EQ(b.bm_rowsize, 320);
	// Opening the archive reads headers only. The pixels stay in the file, and bm_data stays null,
	// until piggy_bitmap_page_in is called.
	EXPECT_TRUE(b.bm_flags & BM_FLAG_PAGED_OUT);
	EXPECT_EQ(b.bm_data, nullptr);
	EXPECT_EQ(GameBitmapFlags[3], 0x01);
	// 12 bytes of file header and 18 for each of the three bitmaps put the first pixel at 66.
	EXPECT_EQ(GameBitmapOffset[1], 12 + 3 * 18) << "the first bitmap's pixels start after the headers";
}

TEST_F(Piggy, BogusBitmapIsBlueWithRedDiagonals)
{
	const auto pal = vkgen::sample_palette_file();
	// The palette has to be loaded before open_pig, because the bogus bitmap's blue and red are
	// palette indices chosen when it is made.
	gr_read_palette_bytes(pal, true);
	open_pig({pattern("a", 2, 2)});
	const grs_bitmap &b = GameBitmaps[0];
	ASSERT_EQ(b.bm_w, 64);
	ASSERT_NE(b.bm_data, nullptr);
	const uint8_t fill = b.bm_data[1], diag = b.bm_data[0];
	EXPECT_NE(fill, diag);
	// 63 and 64 * 63 are the ends of the second diagonal, and 65 is the second pixel of the first.
	// 64 + 5 lies on neither.
	EXPECT_EQ(b.bm_data[63], diag);
	EXPECT_EQ(b.bm_data[64 * 63], diag);
	EXPECT_EQ(b.bm_data[65], diag);
	EXPECT_EQ(b.bm_data[64 + 5], fill);
	EXPECT_EQ(gr_palette[fill], (rgb_t{0, 0, 63}));
	EXPECT_EQ(gr_palette[diag], (rgb_t{63, 0, 0}));
}

TEST_F(Piggy, PageInReadsRawAndRlePixels)
{
	auto raw = pattern("raw", 16, 8);
	auto rle = pattern("rle", 16, 8);
	// Four whole rows of one colour, so that the encoded block really contains runs.
	for (unsigned i = 0; i < 64; ++i)
		rle.pixels[i] = 9; // a run
	rle.rle = true;
	open_pig({raw, rle});
	piggy_bitmap_page_in({1});
	const grs_bitmap &a = GameBitmaps[1];
	EXPECT_FALSE(a.bm_flags & BM_FLAG_PAGED_OUT);
	ASSERT_NE(a.bm_data, nullptr);
	EXPECT_EQ(std::vector<uint8_t>(a.bm_data, a.bm_data + 128), raw.pixels);
	piggy_bitmap_page_in({2});
	const grs_bitmap &r = GameBitmaps[2];
	EXPECT_TRUE(r.bm_flags & BM_FLAG_RLE);
	// Run-length bitmaps are kept encoded in the cache, so the expected data is the encoder's
	// output and not the 128 pixels.
	const auto block = vkgen::rle_encode(rle.pixels, 16, 8, false);
	ASSERT_NE(r.bm_data, nullptr);
	EXPECT_EQ(std::vector<uint8_t>(r.bm_data, r.bm_data + block.size()), block) << "the whole block, size word included";
	// Bitmaps are placed one behind the other: the raw one takes 128 bytes and the block follows
	// it.
	EXPECT_EQ(Piggy_bitmap_cache_next, 128 + block.size());
	// Index 0 and indices past the table read nothing.
	piggy_bitmap_page_in({0});
	piggy_bitmap_page_in({3000});
	EXPECT_EQ(Piggy_bitmap_cache_next, 128 + block.size());
}

TEST_F(Piggy, AFullCacheIsEmptiedAndRefilled)
{
	// Two bitmaps of 1 MiB fit the 2,400 KiB cache; the third does not.
	open_pig({pattern("one", 1024, 1024), pattern("two", 1024, 1024), pattern("three", 1024, 1024)});
	// Two of these take 2,097,152 of the cache's 2,457,600 bytes, leaving 360,448 for a third that
	// needs 1,048,576.
	piggy_bitmap_page_in({1});
	piggy_bitmap_page_in({2});
	EXPECT_FALSE(GameBitmaps[1].bm_flags & BM_FLAG_PAGED_OUT);
	piggy_bitmap_page_in({3});
	EXPECT_TRUE(GameBitmaps[1].bm_flags & BM_FLAG_PAGED_OUT) << "emptying the cache pages the others out";
	EXPECT_EQ(GameBitmaps[1].bm_data, nullptr);
	EXPECT_FALSE(GameBitmaps[3].bm_flags & BM_FLAG_PAGED_OUT);
	// The newcomer is put at the very start of the emptied cache, where bitmap 1 used to be. A
	// pointer to bm_data therefore mustn't be kept across a page-in.
	EXPECT_EQ(GameBitmaps[3].bm_data, Piggy_bitmap_cache_data);
	EXPECT_EQ(GameBitmaps[3].bm_data[5], pattern("three", 1024, 1024).pixels[5]);
	// A bitmap that was thrown out can be asked for again and is read from the archive once more.
	piggy_bitmap_page_in({1});
	EXPECT_EQ(GameBitmaps[1].bm_data[1000], pattern("one", 1024, 1024).pixels[1000]);
}

TEST_F(Piggy, ABitmapLargerThanTheCacheStops)
{
	open_pig({pattern("huge", 2048, 2048)});
	// Emptying the cache can't help here. The statement runs in a child process, so error_init and
	// the stop don't affect the later tests. The message is a regular expression, hence the
	// escaped brackets.
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    piggy_bitmap_page_in({1});
	    },
	    "Bitmap huge \\(4194304 bytes\\) does not fit the bitmap cache of 2457600 bytes in <groupa.pig>");
}

struct bad_pig_case
{
	const char *what;
	vkgen::bytes file;
	// A regular expression matched against what the child process writes to stderr.
	const char *message;
};

std::ostream &operator<<(std::ostream &os, const bad_pig_case &c)
{
	return os << c.what;
}

class PiggyBadArchive : public Piggy, public testing::WithParamInterface<bad_pig_case>
{
};

TEST_P(PiggyBadArchive, StopsWithItsMessage)
{
	put("groupa.pig", GetParam().file);
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    piggy_init_pigfile("groupa.pig");
	    },
	    GetParam().message);
}

// Meant for shortening; a larger n would append zero bytes.
vkgen::bytes truncated(vkgen::bytes b, std::size_t n)
{
	b.resize(n);
	return b;
}

// The first bitmap's header starts at byte 12, and its offset field is the four bytes from 14 on,
// low byte first.
vkgen::bytes with_offset(vkgen::bytes b, uint32_t offset)
{
	for (int i = 0; i < 4; ++i)
		b.at(12 + 14 + i) = static_cast<uint8_t>(offset >> (8 * i));
	return b;
}

// A wrong version or signature is reported like a file that can't be loaded. 30 bytes hold the
// file header and one bitmap header (12 + 18) although two are announced. 0xfffffff0 is -16 as a
// signed number and must fail the range check as well.
INSTANTIATE_TEST_SUITE_P(Messages, PiggyBadArchive,
                         testing::ValuesIn(std::vector<bad_pig_case>{
                             {"version 3", vkgen::pig_file({pattern("a", 2, 2)}, {"BPIG", 3}), "Cannot load required file <groupa.pig>"},
                             {"foreign signature", vkgen::pig_file({pattern("a", 2, 2)}, {"BPOG", 2}), "Cannot load required file <groupa.pig>"},
                             {"more headers than the file holds", truncated(vkgen::pig_file({pattern("a", 2, 2), pattern("b", 2, 2)}), 30), "Bad number of bitmaps \\(2\\) in <groupa.pig>"},
                             {"pixels past the end", with_offset(vkgen::pig_file({pattern("a", 2, 2)}), 100), "Bitmap a lies outside <groupa.pig>"},
                             {"negative offset", with_offset(vkgen::pig_file({pattern("a", 2, 2)}), 0xfffffff0u), "Bitmap a lies outside <groupa.pig>"},
                         }));

TEST_F(Piggy, MissingArchiveFallsBackToTheDemoArchive)
{
	put("vn2demo.pig", vkgen::pig_file({pattern("demo", 2, 2)}));
	put_sample_tables();
	properties_init();
	piggy_init_pigfile("groupa.pig");
	EXPECT_EQ(piggy_find_bitmap("demo").index, 1);
	// With the demo archive gone too, the message names the archive that was asked for, not the
	// fallback.
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    PHYSFS_delete("vn2demo.pig");
		    piggy_init_pigfile("groupa.pig");
	    },
	    "Cannot load required file <groupa.pig>");
}

TEST_F(Piggy, ReplacementBitmapsComeFromTheLevelFile)
{
	open_pig({pattern("a", 4, 4), pattern("b", 4, 4)});
	auto repl = pattern("b", 2, 3);
	repl.pixels = {1, 2, 3, 4, 5, 6};
	repl.flags = 0x01;
	put("level01.pog", vkgen::pog_file({{2, repl}}));
	// The replacement file is found from the level's name with its extension exchanged, so
	// level01.rl2 leads to level01.pog.
	load_bitmap_replacements("level01.rl2");
	const grs_bitmap &b = GameBitmaps[2];
	EXPECT_EQ(b.bm_w, 2);
	EXPECT_EQ(b.bm_h, 3);
	EXPECT_EQ(b.bm_flags, 0x01);
	ASSERT_NE(b.bm_data, nullptr);
	EXPECT_EQ(std::vector<uint8_t>(b.bm_data, b.bm_data + 6), repl.pixels);
	// Offset 0 marks a bitmap that has no pixels in the archive to page in. The page-in below
	// relies on it and leaves the cache as it is.
	EXPECT_EQ(GameBitmapOffset[2], 0);
	const std::size_t used = Piggy_bitmap_cache_next;
	piggy_bitmap_page_in({2});
	EXPECT_EQ(Piggy_bitmap_cache_next, used) << "a replacement bitmap is never paged in";
	EXPECT_EQ(b.bm_data[0], 1);
	// Switching the archive restores the archive's bitmap.
	char name[] = "groupa.pig";
	// Naming the archive already in use normally keeps everything. After replacements it must
	// reload, or the level's bitmaps would stay for the next level.
	piggy_new_pigfile(name);
	EXPECT_EQ(GameBitmaps[2].bm_w, 4);
	EXPECT_TRUE(GameBitmaps[2].bm_flags & BM_FLAG_PAGED_OUT);
}

TEST_F(Piggy, ReplacementFilesOfAnotherVersionOrWithBadIndicesAreRefused)
{
	open_pig({pattern("a", 4, 4)});
	put("level01.pog", vkgen::pog_file({{1, pattern("a", 2, 2)}}, 2));
	load_bitmap_replacements("level01.rl2");
	// The width would be 2 if the file had been used.
	EXPECT_EQ(GameBitmaps[1].bm_w, 4) << "a version-2 file changes nothing";
	// The archive holds one bitmap, so 0 and 1 are the valid indices. Unlike a wrong version, an
	// index out of range stops the program.
	put("level02.pog", vkgen::pog_file({{7, pattern("a", 2, 2)}}));
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    load_bitmap_replacements("level02.rl2");
	    },
	    "Bitmap number 7 out of range in <level02.POG>");
}

TEST_F(Piggy, LoadingReplacementsReselectsTheArchiveAndRemergesTextures)
{
	open_pig({pattern("a", 4, 4), pattern("b", 4, 4)});
	// Texture numbers 0 and 1 stand for bitmaps 1 and 2, so the merge below lays b over a.
	Textures[0] = {1};
	Textures[1] = {2};
	texmerge_init(10);
	cache_hits = cache_misses = 0;
	const grs_bitmap *before = texmerge_get_cached_bitmap(0, 1);
	ASSERT_NE(before, nullptr);
	// The second request has to return the same pointer without another miss, which proves that
	// the cache was in use before the replacement.
	EXPECT_EQ(texmerge_get_cached_bitmap(0, 1), before);
	EXPECT_EQ(cache_misses, 1u);
	// Any non-empty name will do; the check below looks for the cleared first character.
	std::snprintf(last_palette_loaded_pig.data(), last_palette_loaded_pig.size(), "groupa.256");
	auto repl = pattern("b", 4, 4);
	// Pixel 0 of the old b is 0, so finding 7 in the merged picture shows that it was built from
	// the replacement.
	repl.pixels.assign(16, 7);
	put("level01.pog", vkgen::pog_file({{2, repl}}));
	load_bitmap_replacements("level01.rl2");
	EXPECT_EQ(last_palette_loaded_pig[0], 0) << "the next palette load re-selects the archive";
	const grs_bitmap *after = texmerge_get_cached_bitmap(0, 1);
	EXPECT_EQ(cache_misses, 2u) << "a merge made before the replacement is not reused";
	ASSERT_NE(after->bm_data, nullptr);
	EXPECT_EQ(after->bm_data[0], 7);
	// Loading must leave no pause behind: each stop of the game time needs its matching start.
	EXPECT_EQ(Game_world_time_paused.time_paused, 0u);
	texmerge_close();
	// The texture table is global, so the entries set here are cleared for later tests.
	Textures[0] = Textures[1] = {};
}

// The game-1 palette is the sample palette with colours 2 and 3
// exchanged, so that reading a game-1 bitmap exchanges those indices.
class PiggyVn1Extra : public Piggy
{
      protected:
	void SetUp() override
	{
		Piggy::SetUp();
		// The current palette is loaded first, since game-1 colours are matched against it.
		// palette.256 must also exist before a game-1 bitmap is read.
		gr_read_palette_bytes(vkgen::sample_palette_file(), true);
		auto vn1 = vkgen::sample_palette();
		std::swap(vn1[2], vn1[3]);
		put("palette.256", vkgen::palette_file(vn1, vkgen::palette_fade_table(vn1)));
		open_pig({pattern("a", 4, 4)});
		// Extra bitmaps are counted from the end of this archive's, not
		// from where an earlier test's larger archive ended.
		extra_bitmap_num = Num_bitmap_files;
	}
	// Repeats a, b, 255 over the whole picture. Calling it with a and b exchanged gives the
	// expected picture after remapping, in which 255 keeps its place.
	static std::vector<uint8_t> pixels(unsigned w, unsigned h, uint8_t a, uint8_t b)
	{
		std::vector<uint8_t> p(static_cast<std::size_t>(w) * h, 255);
		for (std::size_t i = 0; i < p.size(); ++i)
			if (i % 3 != 2)
				p[i] = (i % 3) ? b : a;
		return p;
	}
};

TEST_F(PiggyVn1Extra, ReadsANamedBitmapIntoTheNextExtraSlotRemapped)
{
	vkgen::pig_bitmap raw;
	raw.name = "Exitpic";
	raw.w = raw.h = 64;
	raw.avg_color = 9;
	raw.pixels = pixels(64, 64, 2, 3);
	vkgen::pig_bitmap rle = raw;
	rle.name = "exitrle";
	rle.rle = true;
	rle.flags = vkgen::pig_transparent;
	// The bitmap wanted isn't the first in the archive, so both the search by name and the offset
	// of the pixels are put to the test.
	put("vornask.pig", vkgen::pig_file_vn1({pattern("other", 2, 2), raw, rle}));
	// Extra bitmaps go into the slots after the archive's own, and each successful read takes the
	// next one.
	const unsigned first = Num_bitmap_files;
	const int slot = read_extra_bitmap_vn1_pig("EXITPIC");
	ASSERT_EQ(slot, static_cast<int>(first)) << "names match without regard to case";
	const grs_bitmap &a = GameBitmaps[first];
	EXPECT_EQ(a.bm_w, 64);
	EXPECT_EQ(a.bm_h, 64);
	// The archive says 9, an index into the other palette, and it isn't carried over.
	EXPECT_EQ(a.avg_color, 0);
	ASSERT_NE(a.bm_data, nullptr);
	EXPECT_EQ(std::vector<uint8_t>(a.bm_data, a.bm_data + 64 * 64), pixels(64, 64, 3, 2)) << "colours 2 and 3 exchanged, 255 kept";

	ASSERT_EQ(read_extra_bitmap_vn1_pig("exitrle"), static_cast<int>(first + 1));
	const grs_bitmap &r = GameBitmaps[first + 1];
	EXPECT_TRUE(r.bm_flags & BM_FLAG_RLE);
	EXPECT_TRUE(r.bm_flags & BM_FLAG_TRANSPARENT);
	// The encoded data can't simply be copied, as its colours must be remapped too. It has to
	// equal a fresh encoding of the exchanged picture.
	const auto expect = vkgen::rle_encode(pixels(64, 64, 3, 2), 64, 64, false);
	ASSERT_NE(r.bm_data, nullptr);
	EXPECT_EQ(std::vector<uint8_t>(r.bm_data, r.bm_data + expect.size()), expect);
	EXPECT_EQ(extra_bitmap_num, first + 2);
	bm_free_extra_objbitmaps();
}

TEST_F(PiggyVn1Extra, AMissingArchiveOrNameGivesNoBitmap)
{
	EXPECT_EQ(read_extra_bitmap_vn1_pig("exitpic"), 0);
	put("vornask.pig", vkgen::pig_file_vn1({pattern("exitpict", 2, 2)}));
	EXPECT_EQ(read_extra_bitmap_vn1_pig("exitpi"), 0) << "all eight characters must match";
	// The slot is still the first free one, so the two failed attempts before it used none up.
	EXPECT_EQ(read_extra_bitmap_vn1_pig("exitpict"), static_cast<int>(Num_bitmap_files));
	bm_free_extra_objbitmaps();
}

TEST_F(PiggyVn1Extra, ABitmapPastTheEndOfTheArchiveStops)
{
	auto archive = vkgen::pig_file_vn1({pattern("exitpic", 64, 64)});
	// A single missing byte of the 4096 pixels is enough to stop.
	archive.resize(archive.size() - 1);
	put("vornask.pig", archive);
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    read_extra_bitmap_vn1_pig("exitpic");
	    },
	    "Bitmap of 64x64 past the end of <vornask.pig>");
}

TEST_F(Piggy, SwitchingToTheSameArchiveKeepsTheCache)
{
	open_pig({pattern("a", 4, 4)});
	piggy_bitmap_page_in({1});
	// The name differs only in case and counts as the same archive. It is an array because the
	// function takes a writable string.
	char same[] = "GROUPA.PIG";
	piggy_new_pigfile(same);
	EXPECT_FALSE(GameBitmaps[1].bm_flags & BM_FLAG_PAGED_OUT);
	// Another archive may give a bitmap a different size, but it must keep the same name at the
	// same index. groupc.pig below breaks that rule with z in place of a.
	put("groupb.pig", vkgen::pig_file({pattern("a", 8, 2)}));
	char other[] = "groupb.pig";
	piggy_new_pigfile(other);
	EXPECT_TRUE(GameBitmaps[1].bm_flags & BM_FLAG_PAGED_OUT);
	EXPECT_EQ(GameBitmaps[1].bm_w, 8);
	EXPECT_EQ(Piggy_bitmap_cache_next, 0u);
	put("groupc.pig", vkgen::pig_file({pattern("z", 8, 2)}));
	char renamed[] = "groupc.pig";
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    piggy_new_pigfile(renamed);
	    },
	    "Bitmap 1 of <groupc.pig> is z, not a");
}

TEST_F(Piggy, SoundsAreRegisteredAfterTheBogusSoundAndLoaded)
{
	put_sample_tables();
	ASSERT_NE(properties_init(), 0);
	piggy_read_sounds();
	const auto sounds = vkgen::sample_sounds();
	EXPECT_EQ(piggy_find_sound("bogus"), 0);
	EXPECT_EQ(piggy_find_sound("laser"), 1);
	EXPECT_EQ(piggy_find_sound("robot"), 5);
	// An unknown sound gives 255, whereas an unknown bitmap gives 0.
	EXPECT_EQ(piggy_find_sound("nothing"), 255);
	ASSERT_EQ(Num_sound_files, 1 + sounds.size());
	for (std::size_t k = 0; k < sounds.size(); ++k)
	{
		// Sound 0 is the bogus one, so entry k of the file becomes sound k + 1.
		const digi_sound &s = GameSounds[k + 1];
		ASSERT_NE(s.data, nullptr) << sounds[k].name;
		EXPECT_EQ(std::vector<uint8_t>(s.data, s.data + s.length), sounds[k].samples) << sounds[k].name;
	}
	EXPECT_EQ(GameSounds[0].length, 4096);
}

TEST_F(Piggy, LowMemoryLoadsOnlyTheSoundsThatStandInsReach)
{
	auto t = vkgen::sample_ham_tables();
	t.alt_sounds = {0, 0, 0, 0, 0}; // every sound number stands in for number 0
	put_sample_tables();
	// Overwrites the tables just written by put_sample_tables, so it has to come after that call
	// and before properties_init.
	put("vornask2.ham", vkgen::ham_file(t));
	CGameArg.SysLowMem = true;
	ASSERT_NE(properties_init(), 0);
	piggy_read_sounds();
	EXPECT_NE(GameSounds[1].data, nullptr) << "sound number 0 names sound 1";
	for (unsigned k = 2; k < Num_sound_files; ++k)
		EXPECT_EQ(GameSounds[k].data, nullptr) << k;
}

TEST_F(Piggy, TheDemoTablesSetTheLowSampleRate)
{
	// vornask2.ham is left out on purpose, which makes read_hamfile turn to the demo tables.
	put("vn2demo.ham", vkgen::sample_ham_file());
	put("vornask2.s11", vkgen::sound_file(vkgen::sample_sounds()));
	const int rate = GameArg.SndDigiSampleRate;
	GameArg.SndDigiSampleRate = 22050;
	CGameArg.SndNoSound = true;
	EXPECT_EQ(read_hamfile(), 1);
	EXPECT_EQ(GameArg.SndDigiSampleRate, 11025);
	// TearDown doesn't reset these two settings, so the test puts them back itself.
	GameArg.SndDigiSampleRate = rate;
	CGameArg.SndNoSound = false;
}

TEST_F(Piggy, BadSoundFilesStop)
{
	put("vornask2.ham", vkgen::sample_ham_file());
	// Both files are written in the unsupported form, and the message pattern accepts either name,
	// so the test doesn't depend on the configured rate.
	put("vornask2.s22", vkgen::sound_file(vkgen::sample_sounds(), 2));
	put("vornask2.s11", vkgen::sound_file(vkgen::sample_sounds(), 2));
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    properties_init();
	    },
	    "Cannot open sound file: vornask2.s(11|22)\n");
}

TEST_F(Piggy, EarlyTablesCarryTheirSounds)
{
	vkgen::ham_options o;
	o.version = 2;
	// No separate sound file is written in this test, so the samples can come only from the block
	// inside the tables.
	o.embedded_sounds = vkgen::sound_block(vkgen::sample_sounds());
	auto t = vkgen::sample_ham_tables();
	t.exit_modelnum = 3;
	t.destroyed_exit_modelnum = 4;
	put("vornask2.ham", vkgen::ham_file(t, o));
	ASSERT_NE(properties_init(), 0);
	piggy_read_sounds();
	EXPECT_EQ(exit_modelnum, 3);
	EXPECT_EQ(destroyed_exit_modelnum, 4);
	ASSERT_EQ(piggy_find_sound("explode"), 2);
	const auto &s = GameSounds[2];
	ASSERT_NE(s.data, nullptr);
	// Sound 2 is the second sample, index 1, because of the bogus sound in front.
	EXPECT_EQ(std::vector<uint8_t>(s.data, s.data + s.length), vkgen::sample_sounds()[1].samples);
}

#endif // VK_GAME == 1

} // namespace
