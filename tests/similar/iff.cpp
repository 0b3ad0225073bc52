// IFF pictures: PBM and ILBM pictures (raw and byte-run), animation
// brushes with delta frames, malformed files and pictures written by an
// independent tool.
#include "iff.h"
#include "gen-iff.h"
#include "physfs-fixture.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace vks;

namespace
{

using bytes = std::vector<uint8_t>;

// The red part holds the low six bits of the index and the blue part the high six, so no two of
// the 256 entries are equal and a swapped or shifted entry shows up. Entry 100 is (36, 52, 25).
// Components stay below 64, the range the reader's palette is compared in.
vkgen::palette6 test_palette()
{
	vkgen::palette6 p{};
	for (unsigned i = 0; i < 256; ++i)
		p[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 5) % 64), static_cast<uint8_t>(i / 4)};
	return p;
}

// Pixels of nplanes bits with runs and changes, so that both literal and
// fill runs occur.
bytes test_pixels(unsigned w, unsigned h, unsigned nplanes, unsigned seed = 0)
{
	bytes p(static_cast<size_t>(w) * h);
	// The shift is used below 8 planes only: 4 planes give 0x0F and 1 plane gives 0x01. A value
	// wider than its planes could not survive the round trip through an ILBM file.
	const unsigned mask = nplanes >= 8 ? 0xFF : (1u << nplanes) - 1;
	// Odd rows repeat a value for five pixels, even rows step by 13 and so change at each pixel.
	// With seed 0, row 1 starts 0 0 0 0 0 1 and row 0 starts 0 13 26. The seed shifts the values,
	// which gives a second picture that differs from the first.
	for (unsigned y = 0; y < h; ++y)
		for (unsigned x = 0; x < w; ++x)
			p[y * w + x] = static_cast<uint8_t>((y & 1 ? x / 5 + seed : x * 13 + y + seed) & mask);
	return p;
}

// The transparent colour is 3 whatever the masking, because the reader should heed it for masking
// 2 alone. The pixels are packed at w bytes a row; pad bytes are left to the code that writes the
// file.
vkgen::iff_image image(unsigned w, unsigned h, unsigned nplanes, uint8_t compression, uint8_t masking = 0)
{
	vkgen::iff_image img;
	img.header.w = static_cast<uint16_t>(w);
	img.header.h = static_cast<uint16_t>(h);
	img.header.nplanes = static_cast<uint8_t>(nplanes);
	img.header.compression = compression;
	img.header.masking = masking;
	img.header.transparentcolor = 3;
	img.pixels = test_pixels(w, h, nplanes);
	img.palette = test_palette();
	return img;
}

// Steps by bm_rowsize but copies bm_w bytes, so any gap between rows is dropped and the result can
// be compared directly with the packed output of test_pixels.
bytes pixels_of(const grs_bitmap &bm)
{
	bytes p;
	for (unsigned y = 0; y < bm.bm_h; ++y)
		p.insert(p.end(), bm.bm_data + y * bm.bm_rowsize, bm.bm_data + y * bm.bm_rowsize + bm.bm_w);
	return p;
}

// One well-formed picture to write and read back. The planes limit the pixel values too, and
// masking 1 adds a mask plane while masking 2 names a transparent colour.
struct picture_case
{
	const char *what;
	bool ilbm;
	unsigned w, h, nplanes;
	uint8_t compression, masking;
};

// gtest finds this operator through the type's namespace and prints the case by its text instead
// of dumping the struct's bytes.
std::ostream &operator<<(std::ostream &o, const picture_case &c)
{
	return o << c.what;
}

class IffPicture : public testing::TestWithParam<picture_case>
{
};

TEST_P(IffPicture, ReadsPixelsAndPalette)
{
	const auto &c = GetParam();
	const auto img = image(c.w, c.h, c.nplanes, c.compression, c.masking);
	const auto file = vkgen::iff_picture_file(img, c.ilbm);
	grs_main_bitmap bm;
	palette_array_t pal{};
	ASSERT_EQ(iff_read_bitmap(file, "t.bbm", bm, &pal), IFF_NO_ERROR) << c;
	EXPECT_EQ(bm.bm_w, c.w) << c;
	EXPECT_EQ(bm.bm_h, c.h) << c;
	// The row size is the width even when it is odd: the pad byte a PBM row of 31 has in the file
	// must not reach the bitmap.
	EXPECT_EQ(bm.bm_rowsize, static_cast<int>(c.w)) << c;
	EXPECT_EQ(pixels_of(bm), img.pixels) << c;
	for (unsigned i = 0; i < 256; ++i)
		ASSERT_EQ(pal[i], (rgb_t{img.palette[i].r, img.palette[i].g, img.palette[i].b})) << c << ", colour " << i;
	// The reader reports transparency outside the bitmap, so these values must be checked before
	// another picture is read. The colour is compared under masking 2 only, as it has no meaning
	// otherwise.
	EXPECT_EQ(iff_has_transparency, c.masking == 2) << c;
	if (c.masking == 2)
	{
		EXPECT_EQ(iff_transparent_color, 3) << c;
	}
}

// A plane row takes (w + 7) / 8 bytes: 3 for width 20, 5 for 37, 13 for 100. The narrow planes
// thus cover odd byte counts and a last byte that is partly used, while width 64 gives an even 8.
INSTANTIATE_TEST_SUITE_P(Iff, IffPicture, testing::ValuesIn(std::vector<picture_case>{
                                              {"PBM, byte-run", false, 64, 20, 8, 1, 0},
                                              {"PBM of odd width 31: each row carries a pad byte", false, 31, 9, 8, 1, 0},
                                              {"PBM, raw, odd width", false, 31, 5, 8, 0, 0},
                                              {"PBM with a transparent colour", false, 16, 4, 8, 1, 2},
                                              {"ILBM, 8 planes", true, 64, 10, 8, 1, 0},
                                              {"ILBM, 4 planes, width 20 (3 bytes a plane row)", true, 20, 6, 4, 1, 0},
                                              {"ILBM, 5 planes, odd width", true, 37, 7, 5, 1, 0},
                                              {"ILBM with a mask plane", true, 24, 5, 3, 1, 1},
                                              {"ILBM, raw, 8 planes of one byte", true, 8, 6, 8, 0, 0},
                                              {"ILBM, 1 plane", true, 100, 3, 1, 1, 0},
                                          }));

// Building blocks for malformed files.
bytes chunk(const char *id, const bytes &data)
{
	return vkgen::iff_chunk(id, data);
}

// The defaults describe a valid byte-run picture, so a case spells out just the field it spoils.
// Masking comes before compression here: bmhd(8, 4, 8, 0, 2) is compression 2 without a mask.
bytes bmhd(uint16_t w, uint16_t h, uint8_t nplanes = 8, uint8_t masking = 0, uint8_t compression = 1)
{
	vkgen::iff_bmhd hd;
	hd.w = w;
	hd.h = h;
	hd.nplanes = nplanes;
	hd.masking = masking;
	hd.compression = compression;
	return vkgen::iff_bmhd_data(hd);
}

// Gives the bare byte-run data of a PBM body without its chunk header, so a caller can cut or
// extend it before wrapping it in a chunk.
bytes body_of(unsigned w, unsigned h)
{
	auto img = image(w, h, 8, 1);
	return vkgen::iff_body_data(img, false);
}

// A count beyond the end returns the whole input, since the iterator must not pass b.end().
bytes first_part(const bytes &b, size_t n)
{
	return bytes(b.begin(), b.begin() + std::min(n, b.size()));
}

// A complete file in memory and the result code it must give; the bitmap and the animation tests
// share this type.
struct code_case
{
	const char *what;
	bytes file;
	int expect;
};

std::ostream &operator<<(std::ostream &o, const code_case &c)
{
	return o << c.what;
}

std::vector<code_case> bitmap_cases()
{
	const bytes good_chunks = vkgen::concat({chunk("BMHD", bmhd(8, 4)), chunk("BODY", body_of(8, 4))});
	auto truncated_body = body_of(8, 4);
	// Cut before the chunk is built around it, so the fault lies in the run data, which ends
	// before the 32 pixels are filled, and not in the chunk's length.
	truncated_body.resize(truncated_body.size() / 2);
	// 771 bytes, one colour more than the 256 a palette holds.
	bytes big_cmap(257 * 3, 0x40);
	bytes cmap_ff = {0xFF, 0x00, 0x80};
	auto anim = vkgen::iff_anim_file(image(8, 4, 8, 1), {test_pixels(8, 4, 8, 1)}, false);
	// Most cases spoil one thing in an otherwise sound file. The FORM cut at 50 bytes keeps 12
	// bytes of form header, 28 of BMHD, 8 of BODY header and 2 of data. The body 0x81, 0 unpacks
	// to 128 pixels, far short of 32767 x 32767. Eight planes of width 20 need 24 bytes a row
	// where the picture has 20, and four raw planes of width 16 give 8 bytes for 16 pixels.
	return {
	    {"not an IFF file", bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'P', 'B', 'M', ' '}, IFF_NOT_IFF},
	    {"an empty file", {}, IFF_NOT_IFF},
	    {"an unknown FORM type", vkgen::iff_form("8SVX", good_chunks), IFF_UNKNOWN_FORM},
	    {"an animation", anim, IFF_FORM_ANIM},
	    {"masking 3", vkgen::iff_form("PBM ", vkgen::concat({chunk("BMHD", bmhd(8, 4, 8, 3)), chunk("BODY", body_of(8, 4))})), IFF_UNKNOWN_MASK},
	    {"a second BMHD of another size", vkgen::iff_form("PBM ", vkgen::concat({chunk("BMHD", bmhd(8, 4)), chunk("BMHD", bmhd(9, 4)), chunk("BODY", body_of(8, 4))})), IFF_BM_MISMATCH},
	    {"a truncated BMHD", vkgen::iff_form("PBM ", bytes{'B', 'M', 'H', 'D', 0, 0, 0, 20, 0, 8, 0}), IFF_READ_ERROR},
	    {"a CMAP of 257 colours", vkgen::iff_form("PBM ", vkgen::concat({chunk("BMHD", bmhd(8, 4)), chunk("CMAP", big_cmap), chunk("BODY", body_of(8, 4))})), IFF_CORRUPT},
	    {"a truncated BODY", vkgen::iff_form("PBM ", vkgen::concat({chunk("BMHD", bmhd(8, 4)), chunk("BODY", truncated_body)})), IFF_CORRUPT},
	    {"a BODY before any BMHD", vkgen::iff_form("PBM ", chunk("BODY", body_of(8, 4))), IFF_CORRUPT},
	    {"no BMHD at all", vkgen::iff_form("PBM ", chunk("CMAP", cmap_ff)), IFF_CORRUPT},
	    {"an unknown compression", vkgen::iff_form("PBM ", vkgen::concat({chunk("BMHD", bmhd(8, 4, 8, 0, 2)), chunk("BODY", body_of(8, 4))})), IFF_CORRUPT},
	    {"a delta with an empty fill run after a full row", vkgen::iff_form("PBM ", vkgen::concat({good_chunks, chunk("DLTA", bytes{0, 0, 0, 0, 2, 0x89, 0, 0, 7, 0})})), IFF_CORRUPT},
	    {"a delta frame on its own", vkgen::iff_form("PBM ", vkgen::concat({chunk("ANHD", bytes(40, 0)), chunk("DLTA", bytes(8, 0))})), IFF_CORRUPT},
	    {"a FORM longer than the file", first_part(vkgen::iff_form("PBM ", good_chunks), 50), IFF_CORRUPT},
	    {"32767 x 32767 pixels in a few bytes", vkgen::iff_form("PBM ", vkgen::concat({chunk("BMHD", bmhd(32767, 32767)), chunk("BODY", bytes{0x81, 0})})), IFF_CORRUPT},
	    {"wider than a bitmap's row size", vkgen::iff_form("PBM ", vkgen::concat({chunk("BMHD", bmhd(40000, 1)), chunk("BODY", bytes{0})})), IFF_CORRUPT},
	    {"8 planes of a width that is not a multiple of 8", vkgen::iff_picture_file(image(20, 3, 8, 1), true), IFF_CORRUPT},
	    {"raw planes that do not make a row", vkgen::iff_form("ILBM", vkgen::concat({chunk("BMHD", bmhd(16, 2, 4, 0, 0)), chunk("BODY", bytes(16, 0))})), IFF_CORRUPT},
	};
}

class IffBadBitmap : public testing::TestWithParam<code_case>
{
};

// Only the result code is checked; what the bitmap and palette hold after a failure is not part of
// this test.
TEST_P(IffBadBitmap, GivesItsResultCode)
{
	const auto &c = GetParam();
	grs_main_bitmap bm;
	palette_array_t pal{};
	EXPECT_EQ(iff_read_bitmap(c.file, "bad.bbm", bm, &pal), c.expect) << c;
}

INSTANTIATE_TEST_SUITE_P(Iff, IffBadBitmap, testing::ValuesIn(bitmap_cases()));

TEST(IffPalette, ComponentsAreSixBitAndUnreadOnesFull)
{
	// A CMAP of two colours at the end of the file, of which only four
	// bytes are there: the missing components are full brightness.
	const bytes chunks = vkgen::concat({chunk("BMHD", bmhd(2, 1)), chunk("BODY", bytes{0xFF, 5}), bytes{'C', 'M', 'A', 'P', 0, 0, 0, 6, 0xFF, 0x00, 0x80, 0x40}});
	grs_main_bitmap bm;
	palette_array_t pal{};
	ASSERT_EQ(iff_read_bitmap(vkgen::iff_form("PBM ", chunks), "t", bm, &pal), IFF_NO_ERROR);
	// File components are 8 bits and lose their low two: 0xFF becomes 63, 0x80 becomes 32 and 0x40
	// becomes 16.
	EXPECT_EQ(pal[0], (rgb_t{63, 0, 32}));
	EXPECT_EQ(pal[1], (rgb_t{16, 63, 63}));
	// The body byte 0xFF is a byte-run count of -1, which repeats the next byte twice.
	EXPECT_EQ(pixels_of(bm), (bytes{5, 5}));
	// A FORM that promises more than the file holds fails, and the
	// caller's palette stays as it was.
	bytes cut = vkgen::iff_form("PBM ", vkgen::concat({chunk("BMHD", bmhd(2, 1)), chunk("CMAP", bytes{4, 8, 12}), chunk("BODY", bytes{0xFF, 5})}));
	// Drops the last body byte while the FORM keeps its old length, so it now promises one byte
	// too many. The CMAP before it is intact: had it been stored, pal[0] would read (1, 2, 3)
	// below.
	cut.pop_back();
	grs_main_bitmap other;
	EXPECT_EQ(iff_read_bitmap(cut, "t", other, &pal), IFF_CORRUPT);
	EXPECT_EQ(pal[0], (rgb_t{63, 0, 32}));
}

TEST(IffBody, TheGamesCheckTheEndOfTheBodyDifferently)
{
	// The BODY chunk holds, after the picture's bytes, a whole empty chunk.
	// Game 1 wants the body to end at its chunk's end; game 2 reads on
	// from where the picture ended and finds the empty chunk.
	const bytes body = vkgen::concat({body_of(8, 4), bytes{'J', 'U', 'N', 'K', 0, 0, 0, 0}});
	// The JUNK bytes are counted in the BODY chunk's own length, so the end of the pixels and the
	// end of the chunk are 8 bytes apart.
	const bytes file = vkgen::iff_form("PBM ", vkgen::concat({chunk("BMHD", bmhd(8, 4)), chunk("BODY", body)}));
	grs_main_bitmap bm;
#if VK_GAME == 1
	EXPECT_EQ(iff_read_bitmap(file, "t", bm, nullptr), IFF_CORRUPT);
#else
	EXPECT_EQ(iff_read_bitmap(file, "t", bm, nullptr), IFF_NO_ERROR);
#endif // VK_GAME == 1
       // An odd body and its pad byte: the same to both.
	const bytes odd = vkgen::iff_form("PBM ", vkgen::concat({chunk("BMHD", bmhd(8, 1)), chunk("BODY", body_of(8, 1))}));
	// Guards the premise of this half. Row 0 changes at each pixel, so byte-run needs a count byte
	// and eight literals, nine bytes; if the packing or the pixels changed to an even size, no pad
	// byte would be tested.
	ASSERT_EQ(body_of(8, 1).size() % 2, 1u);
	grs_main_bitmap other;
	EXPECT_EQ(iff_read_bitmap(odd, "t", other, nullptr), IFF_NO_ERROR);
}

TEST(IffAnim, FramesFollowTheirDeltas)
{
	for (const bool ilbm : {false, true})
	{
		// 24 pixels: 8 planes of 3 bytes fit the picture's buffer.
		const auto first = image(24, 6, 8, 1);
		std::vector<bytes> later;
		// Carried from frame to frame, so changes add up: by frame 4, pixels 3, 6, 9 and 12 hold
		// 201 to 204. A reader that applied a delta to the first picture instead of the previous
		// frame would lose the earlier ones. Rows 2 to 4 never change, which covers untouched
		// rows.
		bytes frame = first.pixels;
		for (unsigned f = 1; f < 5; ++f)
		{
			// Change a few pixels, a run and a whole row per frame.
			frame[f * 3] = static_cast<uint8_t>(200 + f);
			for (unsigned x = 4; x < 12; ++x)
				frame[24 + x] = static_cast<uint8_t>(f);
			for (unsigned x = 0; x < 24; ++x)
				frame[5 * 24 + x] = static_cast<uint8_t>(x * f);
			later.push_back(frame);
		}
		iff_bitmap_list list;
		// Starts at a wrong count, so the check for 5 passes only if the reader sets it.
		unsigned n = 99;
		palette_array_t pal{};
		ASSERT_EQ(iff_read_animbrush(vkgen::iff_anim_file(first, later, ilbm), "t.abm", list, &n, pal), IFF_NO_ERROR) << ilbm;
		ASSERT_EQ(n, 5u);
		EXPECT_EQ(pixels_of(*list[0]), first.pixels);
		// List entry 0 is the full picture, so frame f is compared with later[f - 1].
		for (unsigned f = 1; f < 5; ++f)
			EXPECT_EQ(pixels_of(*list[f]), later[f - 1]) << "frame " << f << (ilbm ? " ILBM" : " PBM");
		EXPECT_EQ(pal[5], (rgb_t{first.palette[5].r, first.palette[5].g, first.palette[5].b}));
	}
}

TEST(IffAnim, ThirtyFramesAtMost)
{
	const auto first = image(8, 2, 8, 1);
	// With the first picture this makes 31 frames, one over the limit.
	std::vector<bytes> later(30, first.pixels);
	for (unsigned f = 0; f < 30; ++f)
		later[f][0] = static_cast<uint8_t>(f);
	iff_bitmap_list list;
	unsigned n = 0;
	palette_array_t pal{};
	EXPECT_EQ(iff_read_animbrush(vkgen::iff_anim_file(first, later, false), "t", list, &n, pal), IFF_TOO_MANY_BMS);
	// The error does not discard what was read: the count stays at 30 and the frames are usable.
	// The last one kept, list[29], comes from later[28], whose first pixel is 28.
	ASSERT_EQ(n, 30u);
	EXPECT_EQ(pixels_of(*list[29])[0], 28);
}

std::vector<code_case> anim_cases()
{
	const auto first = image(8, 4, 8, 1);
	const auto anim = vkgen::iff_anim_file(first, {test_pixels(8, 4, 8, 3)}, false);
	// The DLTA of the second frame cut short; its sizes patched to match.
	const bytes picture = vkgen::iff_picture_file(first, false);
	bytes delta = vkgen::iff_delta_data(first.pixels, test_pixels(8, 4, 8, 3), 8, 4);
	delta.resize(9);
	const bytes cut = vkgen::iff_form("ANIM", vkgen::concat({picture, vkgen::iff_form("PBM ", vkgen::concat({chunk("ANHD", bytes(40, 0)), chunk("DLTA", delta)}))}));
	// A delta row that leaves pixels unaccounted for.
	bytes short_row = vkgen::iff_delta_data(first.pixels, first.pixels, 8, 4);
	// The high bit marks a skip and the low seven bits its length, so 0x85 leaves 3 pixels of the
	// row without a run. Bytes 0 to 3 come before the rows and byte 4 is the row's number of runs.
	short_row[5] = 0x85; // the first row's one skip covers 5 of 8 pixels
	const bytes bad_row = vkgen::iff_form("ANIM", vkgen::concat({picture, vkgen::iff_form("PBM ", vkgen::concat({chunk("ANHD", bytes(40, 0)), chunk("DLTA", short_row)}))}));
	// A second frame of another size.
	auto other = image(9, 4, 8, 1);
	const bytes mismatch = vkgen::iff_form("ANIM", vkgen::concat({picture, vkgen::iff_form("PBM ", vkgen::concat({chunk("ANHD", bytes(40, 0)), chunk("BMHD", bmhd(9, 4)), chunk("DLTA", bytes(8, 0))}))}));
	// A row of 8 filled by a literal run of 9 (the pad pixel), then an empty
	// fill run: once counted below zero, it would repeat for ever.
	bytes overfull = {0, 0, 0, 0, 2, 9};
	overfull.insert(overfull.end(), 9, 7);
	overfull.insert(overfull.end(), {0, 0, 7, 0});
	const bytes overfull_anim = vkgen::iff_form("ANIM", vkgen::concat({picture, vkgen::iff_form("PBM ", vkgen::concat({chunk("ANHD", bytes(40, 0)), chunk("DLTA", overfull)}))}));
	// A lone picture is refused here just as the bitmap reader refuses an animation, each with its
	// own code. A DLTA that runs out gives IFF_READ_ERROR, while one whose runs do not add up
	// gives IFF_CORRUPT. Frames of an ANIM must themselves be FORMs, so a bare ANHD gives
	// IFF_NOT_IFF.
	return {
	    {"an empty fill run after a full delta row", overfull_anim, IFF_CORRUPT},
	    {"a single picture (ILBM)", vkgen::iff_picture_file(image(8, 2, 8, 1), true), IFF_FORM_BITMAP},
	    {"a single picture (PBM)", picture, IFF_FORM_BITMAP},
	    {"not an IFF file", bytes(12, 'x'), IFF_NOT_IFF},
	    {"an unknown FORM type", vkgen::iff_form("XXXX", bytes{}), IFF_UNKNOWN_FORM},
	    {"a truncated DLTA", cut, IFF_READ_ERROR},
	    {"a delta row of the wrong width", bad_row, IFF_CORRUPT},
	    {"a second frame of another size", mismatch, IFF_BM_MISMATCH},
	    {"a second frame that is a whole picture of another size", vkgen::iff_form("ANIM", vkgen::concat({picture, vkgen::iff_picture_file(image(8, 3, 8, 1), false)})), IFF_BM_MISMATCH},
	    {"a frame that is not a FORM", vkgen::iff_form("ANIM", chunk("ANHD", bytes(40, 0))), IFF_NOT_IFF},
	};
}

class IffBadAnim : public testing::TestWithParam<code_case>
{
};

TEST_P(IffBadAnim, GivesItsResultCode)
{
	const auto &c = GetParam();
	iff_bitmap_list list;
	unsigned n = 0;
	palette_array_t pal{};
	EXPECT_EQ(iff_read_animbrush(c.file, "bad.abm", list, &n, pal), c.expect) << c;
}

INSTANTIATE_TEST_SUITE_P(Iff, IffBadAnim, testing::ValuesIn(anim_cases()));

TEST(IffErrors, Messages)
{
	EXPECT_STREQ(iff_errormsg(IFF_NO_ERROR), "No error.");
	EXPECT_STREQ(iff_errormsg(IFF_UNKNOWN_MASK), "Unknown mask type in bitmap header.");
	EXPECT_STREQ(iff_errormsg(IFF_FORM_ANIM), "ANIM file cannot be loaded with normal bitmap loader.");
	// This code has an empty message, whereas numbers outside the table, such as 13 and -1, give a
	// null pointer; a caller that prints the text has to tell the two apart.
	EXPECT_STREQ(iff_errormsg(IFF_BM_MISMATCH), "");
	EXPECT_EQ(iff_errormsg(13), nullptr);
	EXPECT_EQ(iff_errormsg(-1), nullptr);
}

class IffFiles : public vktest::physfs_test
{
};

TEST_F(IffFiles, ReadsThroughTheFileLayer)
{
	const auto img = image(16, 3, 8, 1);
	put("pic.bbm", vkgen::iff_picture_file(img, false));
	// The second frame equals the first, so its delta changes nothing but must still count as a
	// frame.
	put("anim.abm", vkgen::iff_anim_file(img, {img.pixels}, true));
	grs_main_bitmap bm;
	EXPECT_EQ(iff_read_bitmap("pic.bbm", bm, nullptr), IFF_NO_ERROR);
	EXPECT_EQ(pixels_of(bm), img.pixels);
	grs_main_bitmap none;
	EXPECT_EQ(iff_read_bitmap("none.bbm", none, nullptr), IFF_NO_FILE);
	iff_bitmap_list list;
	unsigned n = 0;
	palette_array_t pal{};
	EXPECT_EQ(iff_read_animbrush("anim.abm", list, &n, pal), IFF_NO_ERROR);
	EXPECT_EQ(n, 2u);
	// The list and count of the successful read are reused on purpose: a missing file has to bring
	// n from 2 down to 0, not leave the old count.
	EXPECT_EQ(iff_read_animbrush("none.abm", list, &n, pal), IFF_NO_FILE);
	EXPECT_EQ(n, 0u);
}

// Pictures written by an independent tool.
TEST(IffIndependent, ReadsWhatPpmtoilbmWrites)
{
	if (std::system("command -v ppmtoilbm >/dev/null 2>&1") != 0)
		VKTEST_MISSING() << "ppmtoilbm is not installed";
	vktest::temp_dir dir;
	// Widths whose plane rows have an odd and an even number of bytes,
	// with few and many colours (3 and 6 planes).
	for (const auto &[w, colours] : std::vector<std::pair<unsigned, unsigned>>{{37, 7}, {20, 40}, {64, 200}})
	{
		const unsigned h = 9;
		std::vector<std::array<int, 3>> rgb;
		{
			// The inner block closes the stream, and so flushes the file, before the tool is
			// started on it.
			std::ofstream ppm(dir / "in.ppm");
			ppm << "P3\n"
			    << w << " " << h << "\n255\n";
			for (unsigned y = 0; y < h; ++y)
				for (unsigned x = 0; x < w; ++x)
				{
					// The index reaches 6, 33 and 55 for the three widths, so the widest picture
					// has 56 colours, not 200, and also fits 6 planes. Up to 55 the first
					// component stays at 220 or less and does not wrap, which keeps the colours
					// distinct.
					const int i = static_cast<int>((x / 2 + 3 * y) % colours);
					// Each component is a multiple of 4, so the cut to six bits loses nothing.
					// Index 5 gives (20, 232, 140), read back as (5, 58, 35).
					const std::array<int, 3> c = {(i * 4) % 256, 252 - (i * 4) % 256, (i * 28) % 256};
					rgb.push_back(c);
					ppm << c[0] << " " << c[1] << " " << c[2] << "\n";
				}
		}
		vktest::run_options opts;
		// The shell is needed for the redirection, as the tool writes the picture to its standard
		// output.
		opts.argv = {"/bin/sh", "-c", "ppmtoilbm -maxplanes 8 '" + (dir / "in.ppm") + "' > '" + (dir / "out.ilbm") + "'"};
		const auto r = vktest::run_program(opts);
		ASSERT_EQ(r.exit_status, 0) << r.err;
		const std::string raw = vktest::read_file(dir / "out.ilbm");
		grs_main_bitmap bm;
		palette_array_t pal{};
		ASSERT_EQ(iff_read_bitmap(bytes(raw.begin(), raw.end()), "out.ilbm", bm, &pal), IFF_NO_ERROR) << "width " << w;
		ASSERT_EQ(bm.bm_w, w);
		ASSERT_EQ(bm.bm_h, h);
		for (unsigned y = 0; y < h; ++y)
			for (unsigned x = 0; x < w; ++x)
			{
				// Colours are compared, not indices, because the tool chooses the order of its own
				// palette. Multiplying by 4 undoes the six-bit cut exactly. The bitmap is stepped
				// by its row size, the expected colours by w.
				const auto &c = pal[bm.bm_data[y * bm.bm_rowsize + x]];
				ASSERT_EQ((std::array<int, 3>{c.r * 4, c.g * 4, c.b * 4}), rgb[y * w + x]) << "width " << w << ", pixel " << x << "," << y;
			}
	}
}

} // namespace
