// High scores: the file's bytes as the generator writes them, a new entry
// written through the table, files of the wrong size or signature read as
// an empty table, the default table when there is none, and the texts of a
// row.
#include "gen-scores.h"
#include "physfs-fixture.h"
#include "scores.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vks;

namespace
{

#if VK_GAME == 1
constexpr vkgen::game this_game = vkgen::game::vk1;
#else
constexpr vkgen::game this_game = vkgen::game::vk2;
#endif // VK_GAME == 1

// Values differ from row to row, so a field read from the wrong row or offset shows up: row 3 has
// 9000 - 2700 = 6300 points and ending level 3 - 3 = 0, and row 1 has ending level -2, which needs
// a signed read.
vkgen::score_table sample_table()
{
	vkgen::score_table t;
	t.saying = "Fly well";
	for (int i = 0; i < 10; ++i)
		t.entries[static_cast<std::size_t>(i)] = {"pilot" + std::to_string(i), 9000 - 900 * i, 1, static_cast<int8_t>(i - 3), static_cast<uint8_t>(i % 5), static_cast<int16_t>(10 * i), 50, 3600 + i};
	return t;
}

TEST(Scores, ReadsAndWritesTheFileByteForByte)
{
	const vkgen::bytes file = vkgen::high_scores_file(this_game, sample_table());
	ASSERT_EQ(file.size(), SCORES_FILE_SIZE);
	all_scores s;
	ASSERT_TRUE(scores_parse(file, s));
	EXPECT_STREQ(s.cool_saying.data(), "Fly well");
	EXPECT_STREQ(s.stats[3].name.data(), "pilot3");
	EXPECT_EQ(s.stats[3].score, 6300);
	EXPECT_EQ(s.stats[3].ending_level, 0);
	EXPECT_EQ(s.stats[1].ending_level, -2);
	EXPECT_EQ(s.stats[4].diff_level, 4);
	EXPECT_EQ(s.stats[4].kill_ratio, 40);
	EXPECT_EQ(s.stats[9].seconds, 3609);
	// The table must turn back into the generator's own bytes, which also covers the fields that
	// have no check of their own above.
	EXPECT_EQ(scores_serialize(s), file);
}

// A table without a file is the default one; a game of 1500 points takes
// place 10 and the file written holds exactly that table.
class ScoresFile : public vktest::physfs_test
{
};

TEST_F(ScoresFile, ANewEntryIsWrittenAsTheFileLaysItOut)
{
	all_scores s;
	scores_read(s);
	EXPECT_EQ(s.stats[9].score, 1000) << "the default table";
	EXPECT_EQ(s.stats[0].score, 10000);
	stats_info r{};
	std::strcpy(r.name.data(), "alpha");
	r.score = 1500;
	r.starting_level = 3;
	r.ending_level = -2;
	r.diff_level = 2;
	r.seconds = 75;
	// Places count from 0: 1500 beats only the 1000 in the last row, which gives 9, the tenth
	// place.
	const int place = scores_find_place(s, r.score);
	ASSERT_EQ(place, 9);
	scores_insert(s, static_cast<unsigned>(place), r);
	ASSERT_TRUE(scores_write(s));

	// The expected scores come from a formula, 10000 in row 0 down to 2000 in row 8, with the new
	// entry in row 9 where 1000 stood. The names are taken from the table itself.
	vkgen::score_table want;
	want.saying = s.cool_saying.data();
	for (std::size_t i = 0; i < 9; ++i)
		want.entries[i] = {s.stats[i].name.data(), static_cast<int32_t>((10 - i) * 1000)};
	want.entries[9] = {"alpha", 1500, 3, -2, 2, 0, 0, 75};
	EXPECT_EQ(vktest::read_file(dir() + "/" + SCORES_FILENAME), std::string(reinterpret_cast<const char *>(vkgen::high_scores_file(this_game, want).data()), SCORES_FILE_SIZE));
	EXPECT_FALSE(vktest::file_exists(dir() + "/" + SCORES_FILENAME + ".tmp"));
}

TEST_F(ScoresFile, AFileOfTheWrongSizeOrSignatureIsAnEmptyTable)
{
	const vkgen::bytes good = vkgen::high_scores_file(this_game, sample_table());
	struct bad_case
	{
		const char *what;
		vkgen::bytes file;
	};
	// This copy and the next keep the right size and differ in one byte, so a check of the size
	// alone would let them through.
	vkgen::bytes foreign = good;
	foreign[0] = 'X';
	vkgen::bytes newer = good;
	newer[3] = 2;
	vkgen::bytes longer = good;
	longer.push_back(0);
	const bad_case cases[] = {
	    {"empty", {}},
	    {"short", vkgen::bytes(good.begin(), good.end() - 1)},
	    {"longer", longer},
	    {"foreign signature", foreign},
	    {"other version", newer},
	};
	for (const auto &c : cases)
	{
		put(SCORES_FILENAME, c.file);
		all_scores s;
		// A score planted beforehand proves that the table is cleared: if scores_read left it
		// untouched, the 5 would still be there.
		s.stats[0].score = 5;
		scores_read(s);
		EXPECT_EQ(s.stats[0].score, 0) << c.what;
		EXPECT_EQ(s.stats[9].score, 0) << c.what;
		EXPECT_EQ(s.cool_saying[0], 0) << c.what;
	}
}

TEST(Scores, NamesWithoutTheirZeroAreCutToTheirFields)
{
	vkgen::bytes file = vkgen::high_scores_file(this_game, sample_table());
	// The saying has 51 bytes from offset 4. Filling them all removes its closing zero, and 50
	// letters must remain.
	std::memset(file.data() + 4, 'a', 51);
	// The first name starts at 4 + 51 = 55 in game 1 and one byte later in game 2. Its 9 bytes are
	// filled too, and 8 letters must remain.
	const std::size_t first = this_game == vkgen::game::vk1 ? 55 : 56;
	std::memset(file.data() + first, 'b', 9);
	all_scores s;
	ASSERT_TRUE(scores_parse(file, s));
	EXPECT_EQ(std::string(s.cool_saying.data()), std::string(50, 'a'));
	EXPECT_EQ(std::string(s.stats[0].name.data()), std::string(8, 'b'));
}

TEST(Scores, AnEqualScoreDoesNotPass)
{
	all_scores s{};
	for (unsigned i = 0; i < MAX_HIGH_SCORES; ++i)
		s.stats[i].score = static_cast<int32_t>((10 - i) * 1000);
	// An equal score ranks below the one already there, so 10000 gets place 1. A score equal to
	// the last row's has no row left below it and gets -1, while one point more takes place 9.
	EXPECT_EQ(scores_find_place(s, 10000), 1);
	EXPECT_EQ(scores_find_place(s, 10001), 0);
	EXPECT_EQ(scores_find_place(s, 1000), -1);
	EXPECT_EQ(scores_find_place(s, 1001), 9);
}

TEST(Scores, RowTexts)
{
	EXPECT_EQ(scores_format_score(1234567), "1,234,567");
	EXPECT_EQ(scores_format_score(999), "999");
	EXPECT_EQ(scores_format_score(1000), "1,000");
	EXPECT_EQ(scores_format_score(0), "0");
	// A negative level is a secret one and is shown as S with its number made positive. A starting
	// level of 0 gives an empty text.
	EXPECT_EQ(scores_format_levels(3, -2), "3-S2");
	EXPECT_EQ(scores_format_levels(-1, 4), "S1-4");
	EXPECT_EQ(scores_format_levels(-1, -3), "S1-S3");
	EXPECT_EQ(scores_format_levels(1, 5), "1-5");
	EXPECT_EQ(scores_format_levels(0, 3), "");
	// 3723 = 1 * 3600 + 2 * 60 + 3; minutes and seconds are padded to two digits, hours are not.
	EXPECT_EQ(scores_format_time(3723), "1:02:03");
	EXPECT_EQ(scores_format_time(59), "0:00:59");
}

} // namespace
