// The list box as it draws itself on a memory screen: its title over its
// items on a dark box, the current item in the highlight font, and the part
// of a long list around the current item.
#include "gen-font.h"
#include "gen-palette.h"
#include "gr-font.h"
#include "gr.h"
#include "key.h"
#include "newmenu.h"
#include "palette.h"
#include "window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace vks;

namespace
{

constexpr uint16_t SCREEN_W = 320, SCREEN_H = 200;
constexpr uint8_t BACKGROUND = 0xaa;

// 8 x 8 fonts for 'A' to 'Z' whose every glyph is the same pattern: the
// items' font a full block, the highlight font only its top half, the
// title font its left half (and the small font nothing).
grs_font_ptr block_font(const std::string &row, unsigned lit_rows)
{
	vkgen::font_spec s;
	s.w = 8;
	s.h = 8;
	s.baseline = 6;
	s.minchar = 'A';
	s.maxchar = 'Z';
	std::vector<std::string> rows;
	for (char c = 'A'; c <= 'Z'; ++c)
		for (unsigned r = 0; r < 8; ++r)
			rows.push_back(r < lit_rows ? row : "........");
	s.glyph_data = vkgen::font_mono_glyph(rows);
	return gr_internal_init_font("block.fnt", vkgen::font_file(s));
}

// One band of text rows: how many rows, and how many lit pixels each has.
struct band
{
	int rows;
	int lit;
	friend bool operator==(const band &, const band &) = default;
};

std::ostream &operator<<(std::ostream &os, const band &b)
{
	return os << b.rows << " rows of " << b.lit;
}

class Listbox : public testing::Test
{
      protected:
	int white = 0, black = 0;
	std::vector<std::string> texts;
	std::vector<const char *> items;
	static int closes;
	void SetUp() override
	{
		gr_read_palette_bytes(vkgen::sample_palette_file(), true);
		white = gr_find_closest_color(63, 63, 63);
		black = gr_find_closest_color(0, 0, 0);
		ASSERT_NE(white, black);
		grd_curscreen = std::make_unique<grs_screen>();
		auto *const pixels = static_cast<uint8_t *>(std::malloc(SCREEN_W * SCREEN_H));
		gr_init_canvas(grd_curscreen->sc_canvas, pixels, bm_mode::linear, SCREEN_W, SCREEN_H);
		gr_set_current_canvas(grd_curscreen->sc_canvas);
		gr_clear_canvas(BACKGROUND);
		Gamefonts[1] = block_font("########", 8);
		Gamefonts[2] = block_font("########", 4);
		Gamefonts[3] = block_font("####....", 8);
		// The small font's height adds a row between text lines.
		Gamefonts[4] = block_font("........", 0);
		closes = 0;
	}
	void TearDown() override
	{
		while (window *const w = window_get_front())
			window_close(w);
		for (auto &f : Gamefonts)
			f.reset();
		grd_curcanv = nullptr;
		grd_curscreen.reset();
	}
	static window_event_result keep_open(listbox_event event, int, void *)
	{
		if (event == listbox_event::close)
			++closes;
		return window_event_result::handled;
	}
	window *open(const char *title, unsigned n, int default_item)
	{
		texts.clear();
		items.clear();
		for (unsigned i = 0; i < n; ++i)
			texts.push_back(std::string(1, static_cast<char>('A' + i % 26)) + "B");
		for (const auto &t : texts)
			items.push_back(t.c_str());
		return newmenu_listbox1(title, n, items.data(), 1, default_item, keep_open, nullptr);
	}
	const uint8_t *screen() const { return grd_curscreen->sc_canvas.cv_bitmap.bm_data; }
	// The rows with text on them, from the top, as bands of equal rows.
	std::vector<band> text_bands() const
	{
		std::vector<band> bands;
		bool in_band = false;
		for (int y = 0; y < SCREEN_H; ++y)
		{
			int lit = 0;
			for (int x = 0; x < SCREEN_W; ++x)
				lit += screen()[y * SCREEN_W + x] == white;
			if (!lit)
			{
				in_band = false;
				continue;
			}
			if (in_band && bands.back().lit == lit)
				++bands.back().rows;
			else
				bands.push_back({1, lit});
			in_band = true;
		}
		return bands;
	}
};

int Listbox::closes;

TEST_F(Listbox, DrawsTheTitleAndTheItemsWithTheDefaultHighlighted)
{
	window *const box = open("T", 3, 1);
	ASSERT_NE(box, nullptr);
	window_send_event(*box, d_event{EVENT_WINDOW_DRAW});
	// Title "T": one half-width glyph; items of two glyphs, the second in
	// the highlight font's half-height glyphs.
	EXPECT_EQ(text_bands(), (std::vector<band>{{8, 4}, {8, 16}, {4, 16}, {8, 16}}));
	// The box is dark behind the texts, the rest of the screen untouched.
	const uint8_t *const s = screen();
	EXPECT_EQ(s[0], BACKGROUND);
	EXPECT_EQ(s[SCREEN_W * SCREEN_H - 1], BACKGROUND);
	EXPECT_EQ(s[(SCREEN_H / 2) * SCREEN_W + SCREEN_W / 2 - 14], black) << "left of the middle item";
}

TEST_F(Listbox, TheHighlightFollowsTheKeys)
{
	window *const box = open(nullptr, 3, 1);
	window_send_event(*box, d_event_keycommand{EVENT_KEY_COMMAND, KEY_DOWN});
	window_send_event(*box, d_event{EVENT_WINDOW_DRAW});
	EXPECT_EQ(text_bands(), (std::vector<band>{{8, 16}, {8, 16}, {4, 16}})) << "no title";
}

// A list longer than the screen shows the part around the current item.
struct long_list_case
{
	int default_item;
	unsigned highlighted_band; // among the item bands shown
};

std::ostream &operator<<(std::ostream &os, const long_list_case &c)
{
	return os << "40 items, item " << c.default_item << " current";
}

class LongListbox : public Listbox, public testing::WithParamInterface<long_list_case>
{
};

TEST_P(LongListbox, ShowsTheCurrentItem)
{
	const auto &c = GetParam();
	window *const box = open("T", 40, c.default_item);
	window_send_event(*box, d_event{EVENT_WINDOW_DRAW});
	const auto bands = text_bands();
	ASSERT_GT(bands.size(), 2u);
	EXPECT_LT(bands.size(), 41u) << "not every item fits";
	unsigned half = 0, found = 0;
	for (unsigned i = 1; i < bands.size(); ++i)
		if (bands[i] == band{4, 16})
		{
			++half;
			found = i - 1;
		}
	EXPECT_EQ(half, 1u);
	if (c.highlighted_band == 999)
		EXPECT_EQ(found, bands.size() - 2) << "the last item shown";
	else
		EXPECT_EQ(found, c.highlighted_band);
}

const long_list_case long_list_cases[] = {{0, 0}, {3, 3}, {39, 999}};
INSTANTIATE_TEST_SUITE_P(Scrolling, LongListbox, testing::ValuesIn(long_list_cases));

TEST_F(Listbox, WithoutFontsNothingIsDrawn)
{
	for (auto &f : Gamefonts)
		f.reset();
	window *const box = open("T", 3, 0);
	window_send_event(*box, d_event{EVENT_WINDOW_DRAW});
	EXPECT_TRUE(text_bands().empty());
	EXPECT_EQ(screen()[(SCREEN_H / 2) * SCREEN_W + SCREEN_W / 2], BACKGROUND);
}

} // namespace
