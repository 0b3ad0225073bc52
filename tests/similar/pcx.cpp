// PCX pictures: reading generated and independently written files,
// malformed files, reading into existing bitmaps, and writing.
#include "pcx.h"
#include "gen-pcx.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace vks;

namespace
{

using bytes = std::vector<uint8_t>;

// Each component stays within 0 to 63, the 6-bit range. Entry 70, for example, is {6, 42, 57}. The
// table repeats after 64 entries because 7 * 64 is a multiple of 64.
vkgen::palette6 test_palette()
{
	vkgen::palette6 p{};
	for (unsigned i = 0; i < 256; ++i)
		p[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 7) % 64), static_cast<uint8_t>(63 - i % 64)};
	return p;
}

// Pixels with long runs, literals of every value (0xC0 and above too) and
// runs that cross 63.
bytes test_pixels(unsigned w, unsigned h)
{
	bytes p(static_cast<size_t>(w) * h);
	// Rows cycle through three kinds. Row 0 of a 201-wide picture steps by 37 and wraps at 256,
	// row 1 is a constant 0xC7, which looks like a run byte and so can't stand alone, and row 2
	// holds runs of 70, 70 and 61 pixels.
	for (unsigned y = 0; y < h; ++y)
		for (unsigned x = 0; x < w; ++x)
			p[y * w + x] = static_cast<uint8_t>(y % 3 == 0 ? (x * 37 + y) : y % 3 == 1 ? 0xC7
			                                                                           : x / 70);
	return p;
}

// Copies bm_w bytes from each row but steps by bm_rowsize, so padding between rows is dropped and
// the result compares directly with a tightly packed w * h vector.
bytes pixels_of(const grs_bitmap &bm)
{
	bytes p;
	for (unsigned y = 0; y < bm.bm_h; ++y)
		p.insert(p.end(), bm.bm_data + y * bm.bm_rowsize, bm.bm_data + y * bm.bm_rowsize + bm.bm_w);
	return p;
}

// The two palette types differ, so the components are compared one by one. No scaling is applied:
// the reader has to deliver the same 6-bit values the generator was given.
bool same_palette(const palette_array_t &a, const vkgen::palette6 &b)
{
	for (unsigned i = 0; i < 256; ++i)
		if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b)
			return false;
	return true;
}

struct size_case
{
	unsigned w, h;
	// The picture's origin in the header. It may be negative and must affect neither the size nor
	// the pixels read.
	int16_t xmin, ymin;
};

class PcxRead : public testing::TestWithParam<size_case>
{
};

TEST_P(PcxRead, GivesThePixelsAndThePalette)
{
	const auto [w, h, xmin, ymin] = GetParam();
	vkgen::pcx_options o;
	o.xmin = xmin;
	o.ymin = ymin;
	const bytes px = test_pixels(w, h);
	const auto file = vkgen::pcx_file(w, h, px, test_palette(), o);
	grs_main_bitmap bm;
	palette_array_t pal{};
	// ASSERT rather than EXPECT, since the checks below read through the bitmap's data pointer and
	// make no sense after a failed read.
	ASSERT_EQ(pcx_read_bitmap(file, "test.pcx", bm, pal), PCX_ERROR_NONE) << w << "x" << h;
	EXPECT_EQ(bm.bm_w, w);
	EXPECT_EQ(bm.bm_h, h);
	EXPECT_EQ(bm.bm_type, bm_mode::linear);
	EXPECT_EQ(pixels_of(bm), px) << w << "x" << h;
	EXPECT_TRUE(same_palette(pal, test_palette()));
}

// Width 63 makes the constant row exactly one run of the longest length, 201 needs several runs
// for it (3 * 63 + 12), and 1 x 1 is the smallest picture. The last case moves the origin to (100,
// -30) and must still give 17 x 5.
INSTANTIATE_TEST_SUITE_P(Pcx, PcxRead, testing::ValuesIn(std::vector<size_case>{{320, 200, 0, 0}, {1, 1, 0, 0}, {63, 2, 0, 0}, {201, 7, 0, 0}, {17, 5, 100, -30}}));

struct bad_case
{
	const char *what;
	bytes file;
	int expect;
};

bytes good(unsigned w = 8, unsigned h = 4)
{
	return vkgen::pcx_file(w, h, test_pixels(w, h), test_palette());
}

// Takes the file by value, so one good file can serve many cases. The at() call throws if an
// offset lies outside the file instead of writing past it.
bytes with_byte(bytes b, size_t at, uint8_t v)
{
	b.at(at) = v;
	return b;
}

// Asking for more bytes than there are returns the whole input, because the count is clamped to
// the size.
bytes first(const bytes &b, size_t n)
{
	return bytes(b.begin(), b.begin() + std::min(n, b.size()));
}

// Starts from a valid 1 x 1 header and overwrites the four bounds at offsets 4 to 11; no pixel
// data follows. The bounds are inclusive, so 0 to 3 means four pixels.
bytes header_only(int xmin, int ymin, int xmax, int ymax)
{
	auto h = vkgen::pcx_header(1, 1);
	const auto put = [&h](size_t at, int v)
	{
		// Low byte first, two's complement: -20000 is stored as 0xE0, 0xB1.
		h[at] = static_cast<uint8_t>(v);
		h[at + 1] = static_cast<uint8_t>(v >> 8);
	};
	put(4, xmin);
	put(6, ymin);
	put(8, xmax);
	put(10, ymax);
	return h;
}

std::vector<bad_case> bad_cases()
{
	const bytes g = good();
	// The tail is 769 bytes: the marker and 256 entries of three bytes. What is left ends with the
	// last pixel byte.
	const size_t pixels_end = g.size() - 769;
	// Where a file is cut decides the result. 60 bytes is less than the 128-byte header, 128
	// leaves no pixels, and 140 leaves 12 bytes, too few for the 16 differing pixels of rows 0 and
	// 3. Bounds of -20000 to 20000 give a width of 40001 and are refused from the header, while
	// 32767 x 32767 passes the size check and fails only when the data runs out.
	std::vector<bad_case> v = {
	    {"version 3", with_byte(g, 1, 3), PCX_ERROR_WRONG_VERSION},
	    {"manufacturer 11", with_byte(g, 0, 11), PCX_ERROR_WRONG_VERSION},
	    {"no run-length encoding", with_byte(g, 2, 0), PCX_ERROR_WRONG_VERSION},
	    {"4 bits per pixel", with_byte(g, 3, 4), PCX_ERROR_WRONG_VERSION},
	    {"3 planes", with_byte(g, 65, 3), PCX_ERROR_WRONG_VERSION},
	    {"a truncated header", first(g, 60), PCX_ERROR_NO_HEADER},
	    {"an empty file", {}, PCX_ERROR_NO_HEADER},
	    {"no pixel data", first(g, 128), PCX_ERROR_READING},
	    {"ends inside the pixel rows", first(g, 140), PCX_ERROR_READING},
	    {"a palette marker with a short palette", first(g, pixels_end + 100), PCX_ERROR_READING},
	    {"right edge left of the left edge", header_only(10, 0, 5, 0), PCX_ERROR_NO_HEADER},
	    {"wider than a row size can hold", header_only(-20000, 0, 20000, 0), PCX_ERROR_NO_HEADER},
	    {"32767 x 32767 pixels in a few bytes", header_only(0, 0, 32766, 32766), PCX_ERROR_READING},
	    {"taller than a bitmap", header_only(0, -32768, 0, 32767), PCX_ERROR_NO_HEADER},
	};
	// The bounds ask for 4001 x 4001, about 16 million pixels. The 1000 bytes of 0xFF form 500
	// pairs of run byte and value, each worth 63 pixels, so they supply 31,500.
	auto tiny = header_only(0, 0, 4000, 4000);
	tiny.resize(tiny.size() + 1000, 0xFF);
	v.push_back({"a large picture with too few bytes", tiny, PCX_ERROR_READING});
	// 0xC5 announces five pixels, but the file stops before the byte that gives their value.
	auto cut_run = header_only(0, 0, 3, 0);
	cut_run.push_back(0xC5);
	v.push_back({"ends between a run byte and its pixel", cut_run, PCX_ERROR_READING});
	return v;
}

class PcxBad : public testing::TestWithParam<bad_case>
{
};

TEST_P(PcxBad, GivesItsResultCode)
{
	const auto &c = GetParam();
	grs_main_bitmap bm;
	palette_array_t pal{};
	EXPECT_EQ(pcx_read_bitmap(c.file, "bad.pcx", bm, pal), c.expect) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Pcx, PcxBad, testing::ValuesIn(bad_cases()));

TEST(PcxTail, WhatFollowsThePixels)
{
	const bytes px = test_pixels(8, 4);
	// The file ends right after the pixels: 5, but the picture is complete.
	vkgen::pcx_options o;
	// Without a marker the generated file has nothing after its pixel rows.
	o.palette_marker.reset();
	{
		grs_main_bitmap bm;
		palette_array_t pal{};
		// The pixels are delivered although the result isn't PCX_ERROR_NONE, so a caller that
		// needs just the picture can accept this one code.
		EXPECT_EQ(pcx_read_bitmap(vkgen::pcx_file(8, 4, px, test_palette(), o), "t", bm, pal), PCX_ERROR_NO_PALETTE);
		EXPECT_EQ(pixels_of(bm), px);
	}
	// Another byte than 12: success, the palette as it was.
	o.palette_marker = 13;
	{
		grs_main_bitmap bm;
		palette_array_t pal{};
		// Entry 7 of the file's palette is {7, 49, 56}, so a reader that loaded the palette in
		// spite of the wrong marker would change this value.
		pal[7] = {1, 2, 3};
		EXPECT_EQ(pcx_read_bitmap(vkgen::pcx_file(8, 4, px, test_palette(), o), "t", bm, pal), PCX_ERROR_NONE);
		EXPECT_EQ(pal[7], (rgb_t{1, 2, 3}));
	}
}

TEST(PcxRows, ARunPastTheRowEndIsCut)
{
	// A 3-pixel-wide picture whose rows are each one run of 5.
	bytes f = vkgen::pcx_header(3, 2);
	// Of each run of five, three pixels fill the row and two are dropped. Were the excess carried
	// over, the second row would start with 7, 7 instead of 8.
	for (int row = 0; row < 2; ++row)
		f.insert(f.end(), {0xC5, static_cast<uint8_t>(row + 7)});
	grs_main_bitmap bm;
	palette_array_t pal{};
	EXPECT_EQ(pcx_read_bitmap(f, "t", bm, pal), PCX_ERROR_NO_PALETTE);
	EXPECT_EQ(pixels_of(bm), (bytes{7, 7, 7, 8, 8, 8}));
}

TEST(PcxExisting, OnlyThePicturesAreaChanges)
{
	const bytes px = test_pixels(4, 3);
	vkgen::pcx_options o;
	o.xmin = 5;
	o.ymin = 7; // enters only the size
	const auto file = vkgen::pcx_file(4, 3, px, test_palette(), o);
	// A larger bitmap: the 4 x 3 corner at the origin changes.
	auto big = gr_create_bitmap(10, 10);
	// 0xEE doesn't occur in the 4 x 3 test picture, so a pixel written outside the expected corner
	// shows up.
	std::fill(big->bm_mdata, big->bm_mdata + 100, 0xEE);
	palette_array_t pal{};
	ASSERT_EQ(pcx_read_bitmap(file, "t", *big, pal), PCX_ERROR_NONE);
	for (unsigned y = 0; y < 10; ++y)
		for (unsigned x = 0; x < 10; ++x)
			EXPECT_EQ(big->bm_data[y * 10 + x], x < 4 && y < 3 ? px[y * 4 + x] : 0xEE) << x << "," << y;
	// A smaller bitmap gets the part that fits, nothing beyond it.
	auto small = gr_create_bitmap(2, 2);
	ASSERT_EQ(pcx_read_bitmap(file, "t", *small, pal), PCX_ERROR_NONE);
	// Indices 4 and 5 begin the second row of the source, which is four pixels wide. Pixels 2 and
	// 3 are cut off at the bitmap's right edge and mustn't slip into its next row.
	EXPECT_EQ(pixels_of(*small), (bytes{px[0], px[1], px[4], px[5]}));
}

TEST(PcxErrors, Messages)
{
	EXPECT_STREQ(pcx_errormsg(0), "No error.");
	EXPECT_STREQ(pcx_errormsg(3), "Unsupported PCX version.");
	EXPECT_STREQ(pcx_errormsg(5), "Couldn't find palette information.");
	EXPECT_STREQ(pcx_errormsg(6), "Error writing data.");
	// 7 is the first number past the last message and -1 lies below the first; both must give
	// null, not a read outside the table.
	EXPECT_EQ(pcx_errormsg(7), nullptr);
	EXPECT_EQ(pcx_errormsg(-1), nullptr);
}

class PcxFiles : public vktest::physfs_test
{
};

TEST_F(PcxFiles, WritesRunsOfAtMost63AndReadsBack)
{
	// Row 0: 100 equal pixels; row 1: a lone 0xC5 among others.
	bytes px(200, 9);
	// Index 150 is column 50 of the second row, which leaves 50 nines before it and 49 after.
	px[150] = 0xC5;
	auto bm = gr_create_bitmap(100, 2);
	std::copy(px.begin(), px.end(), bm->bm_mdata);
	palette_array_t pal;
	for (unsigned i = 0; i < 256; ++i)
		pal[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4), 63};
	// The file holds components multiplied by 4. The copy shows whether the writer did that
	// scaling in the caller's array.
	const auto saved = pal;
	ASSERT_EQ(pcx_write_bitmap("out.pcx", bm.get(), pal), PCX_ERROR_NONE);
	EXPECT_EQ(pal, saved) << "the caller's palette is unchanged";
	EXPECT_FALSE(vktest::file_exists(m_dir / "out.pcx.tmp"));
	const std::string raw = vktest::read_file(m_dir / "out.pcx");
	const bytes file(raw.begin(), raw.end());
	// 128 header bytes and 769 tail bytes must be there before the offsets below, some counted
	// from the end, can be used.
	ASSERT_GT(file.size(), 128u + 769u);
	EXPECT_EQ(file[0], 10);
	EXPECT_EQ(file[1], 5);
	EXPECT_EQ(file[8] | (file[9] << 8), 99) << "Xmax";
	EXPECT_EQ(file[66] | (file[67] << 8), 100) << "BytesPerLine";
	const bytes rows(file.begin() + 128, file.end() - 769);
	// 100 equal pixels split into runs of 63 and 37. The run of nines stops at the row end,
	// although row 1 begins with nines too. The lone 0xC5 has its top two bits set, so it has to
	// be written as a run of one: 0xC1, 0xC5.
	EXPECT_EQ(rows, (bytes{0xFF, 9, 0xC0 | 37, 9, 0xC0 | 50, 9, 0xC1, 0xC5, 0xC0 | 49, 9}));
	EXPECT_EQ(file[file.size() - 769], 12);
	// Green of the last palette entry: 255 / 4 is 63 in memory and 252 in the file.
	EXPECT_EQ(file[file.size() - 768 + 3 * 255 + 1], 63 * 4);

	grs_main_bitmap back;
	palette_array_t back_pal{};
	ASSERT_EQ(pcx_read_bitmap("out.pcx", back, back_pal), PCX_ERROR_NONE);
	EXPECT_EQ(pixels_of(back), px);
	EXPECT_EQ(back_pal, pal);
}

TEST_F(PcxFiles, MissingFileAndFailedWrite)
{
	grs_main_bitmap bm;
	palette_array_t pal{};
	EXPECT_EQ(pcx_read_bitmap("none.pcx", bm, pal), PCX_ERROR_OPENING);
	// Without a write directory nothing can be opened for writing, and an
	// existing picture stays as it was.
	put("keep.pcx", std::string_view("old"));
	// Has to come after put(), which needs to create the old picture first.
	PHYSFS_setWriteDir(nullptr);
	auto b = gr_create_bitmap(4, 4);
	EXPECT_EQ(pcx_write_bitmap("keep.pcx", b.get(), pal), PCX_ERROR_OPENING);
	EXPECT_EQ(vktest::read_file(m_dir / "keep.pcx"), "old");
}

// A picture written by an independent tool: any misreading that the
// generator shares with the reader shows here.
TEST(PcxIndependent, ReadsWhatPpmtopcxWrites)
{
	if (std::system("command -v ppmtopcx >/dev/null 2>&1") != 0)
		VKTEST_MISSING() << "ppmtopcx is not installed";
	vktest::temp_dir dir;
	const unsigned w = 37, h = 11;
	std::vector<std::array<int, 3>> rgb;
	{
		// The inner scope closes the stream, so the whole picture is on disk before the converter
		// is started.
		std::ofstream ppm(dir / "in.ppm");
		ppm << "P3\n"
		    << w << " " << h << "\n255\n";
		for (unsigned y = 0; y < h; ++y)
			for (unsigned x = 0; x < w; ++x)
			{
				// 40 colours, components multiples of 4 so that 6 bits hold them.
				const int i = (x / 3 + 5 * y) % 40;
				// With i at its largest, 39, the colour is {156, 96, 212}. The first component
				// alone tells the 40 colours apart.
				const std::array<int, 3> c = {i * 4, 252 - i * 4, (i * 12) % 256};
				rgb.push_back(c);
				ppm << c[0] << " " << c[1] << " " << c[2] << "\n";
			}
	}
	vktest::run_options opts;
	// A shell is needed for the output redirection, and the quotes keep a path with spaces in one
	// piece.
	opts.argv = {"/bin/sh", "-c", "ppmtopcx -8bit '" + (dir / "in.ppm") + "' > '" + (dir / "out.pcx") + "'"};
	const auto r = vktest::run_program(opts);
	ASSERT_EQ(r.exit_status, 0) << r.err;
	const std::string raw = vktest::read_file(dir / "out.pcx");
	grs_main_bitmap bm;
	palette_array_t pal{};
	ASSERT_EQ(pcx_read_bitmap(bytes(raw.begin(), raw.end()), "out.pcx", bm, pal), PCX_ERROR_NONE);
	ASSERT_EQ(bm.bm_w, w);
	ASSERT_EQ(bm.bm_h, h);
	for (unsigned y = 0; y < h; ++y)
		for (unsigned x = 0; x < w; ++x)
		{
			// Colours are compared instead of indices, because the converter is free to order its
			// palette as it likes. Multiplying by 4 undoes the reduction to 6 bits, exactly so for
			// these multiples of 4.
			const auto &c = pal[bm.bm_data[y * bm.bm_rowsize + x]];
			const auto &want = rgb[y * w + x];
			ASSERT_EQ((std::array<int, 3>{c.r * 4, c.g * 4, c.b * 4}), want) << "pixel " << x << "," << y;
		}
}

} // namespace

namespace
{

// The sample data's palette and pictures are what the program reads.
TEST(PcxSample, PalettesAndPicturesRead)
{
#if VK_GAME == 1
	const auto files = vkgen::sample_picture_files(vkgen::game::vk1);
	const std::string palette_name = "PALETTE.256", hires = "h";
#else
	const auto files = vkgen::sample_picture_files(vkgen::game::vk2);
	const std::string palette_name = "default.256", hires = "b";
#endif // VK_GAME == 1
	std::map<std::string, bytes> by_name;
	for (const auto &f : files)
		by_name[f.name] = f.data;
	ASSERT_TRUE(by_name.count(palette_name));
	EXPECT_EQ(by_name[palette_name].size(), PALETTE_FILE_COLOR_BYTES + FADE_TABLE_SIZE);
	// Each base name is read in both sizes, eight pictures in all. The large scores picture is
	// scoresb.pcx in both games, whereas the large menu is menuh.pcx in game 1 and menub.pcx in
	// game 2.
	for (const std::string base : {"logo", "vornask", "menu", "scores"})
		for (const auto &[suffix, w, h] : std::vector<std::tuple<std::string, unsigned, unsigned>>{{"", 320, 200}, {base == "scores" ? "b" : hires, 640, 480}})
		{
			const std::string name = base + suffix + ".pcx";
			ASSERT_TRUE(by_name.count(name)) << name;
			grs_main_bitmap bm;
			palette_array_t pal{};
			ASSERT_EQ(pcx_read_bitmap(by_name[name], name.c_str(), bm, pal), PCX_ERROR_NONE) << name;
			EXPECT_EQ(bm.bm_w, w) << name;
			EXPECT_EQ(bm.bm_h, h) << name;
			// The sample pictures must keep entry 253 at full white.
			EXPECT_EQ(pal[253], (rgb_t{63, 63, 63})) << name;
		}
}

} // namespace
