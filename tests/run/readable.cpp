// The sample's screens read as text, as a reader of the screen would
// judge them: scripted runs of both programs take a picture of the main
// menu, of level 1's full-screen HUD, of level 1's briefing and of a score
// screen, and OCR (tesseract) reads them. The menu's items and the score
// screen's lines are those of the sample's text table; the HUD shows the
// ship's shield and energy figures; the briefing, its level's line.
#include "gen-palette.h"
#include "gen-pcx.h"
#include "gen-text.h"
#include "sample-run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

class ReadableRun : public vktest::sample_run_suite<vktest::sample_program>
{
      protected:
	// The text OCR reads in the picture `name`, or the reason it could
	// not be read. The reader gets the picture `scale` times as large, black
	// at the strokes of the text and white elsewhere, whatever the picture
	// behind.
	// When `behind` (a picture of the screen's size) is given, the strokes
	// are where the screen is brighter than it; when `ink` is, where the
	// screen shows that colour, each component within `tolerance`.
	std::string read_text(const std::string &name, const vktest::rgb_picture *behind = nullptr, const std::array<int, 3> *ink = nullptr, int tolerance = 60, int scale = 3)
	{
		vktest::rgb_picture p;
		if (!vktest::read_ppm(m_data / name, p))
			return "no picture " + name;
		if (behind && (behind->width != p.width || behind->height != p.height))
			return "the picture behind " + name + " is not of its size";
		const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
		const std::size_t n = static_cast<std::size_t>(w) * h;
		// A stroke is brighter in a component than the middle value of the
		// 9 x 9 pixels around it, which is the picture behind the text (or
		// the text's own shadow, never brighter).
		std::vector<bool> stroke(n);
		std::vector<int> window;
		for (std::size_t i = 0; ink && i < n; ++i)
			stroke[i] = std::abs(p.rgb[i * 3] - (*ink)[0]) < tolerance && std::abs(p.rgb[i * 3 + 1] - (*ink)[1]) < tolerance && std::abs(p.rgb[i * 3 + 2] - (*ink)[2]) < tolerance;
		for (int y = 0; !ink && y < h; ++y)
			for (int x = 0; x < w; ++x)
				for (unsigned c = 0; c < 3; ++c)
				{
					window.clear();
					for (int dy = -4; dy <= 4; ++dy)
						for (int dx = -4; dx <= 4; ++dx)
						{
							const int nx = std::clamp(x + dx, 0, w - 1), ny = std::clamp(y + dy, 0, h - 1);
							window.push_back(p.rgb[(static_cast<std::size_t>(ny) * w + nx) * 3 + c]);
						}
					std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
					const std::size_t i = static_cast<std::size_t>(y) * w + x;
					const int below = behind ? behind->rgb[i * 3 + c] : window[window.size() / 2];
					if (p.rgb[i * 3 + c] - below > (behind ? 40 : 60))
						stroke[i] = true;
				}
		// Where text crosses a white line of the picture behind, the
		// stroke goes on through the line.
		if (behind)
		{
			const std::vector<bool> found = stroke;
			const auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && found[static_cast<std::size_t>(y) * w + x]; };
			for (int y = 0; y < h; ++y)
				for (int x = 0; x < w; ++x)
				{
					const std::size_t i = static_cast<std::size_t>(y) * w + x;
					const bool white = behind->rgb[i * 3] > 240 && behind->rgb[i * 3 + 1] > 240 && behind->rgb[i * 3 + 2] > 240;
					if (white && p.rgb[i * 3] > 240 && ((at(x - 1, y) && at(x + 1, y)) || (at(x, y - 1) && at(x, y + 1)) || (at(x - 1, y - 1) && at(x + 1, y + 1)) || (at(x - 1, y + 1) && at(x + 1, y - 1))))
						stroke[i] = true;
				}
		}
		// Long straight runs are edges of the view, not letters.
		const auto clear_runs = [&](bool across)
		{
			const int lines = across ? h : w, length = across ? w : h;
			for (int l = 0; l < lines; ++l)
				for (int a = 0; a < length;)
				{
					const auto at = [&](int k)
					{ return across ? static_cast<std::size_t>(l) * w + k : static_cast<std::size_t>(k) * w + l; };
					int b = a;
					while (b < length && stroke[at(b)])
						++b;
					if (b - a > 30)
						for (int k = a; k < b; ++k)
							stroke[at(k)] = false;
					a = b + 1;
				}
		};
		clear_runs(true);
		clear_runs(false);
		// A white margin all round, which the reader needs at the edges.
		constexpr int margin = 30;
		const std::string page = m_data / (name + ".pgm");
		std::ofstream out(page, std::ios::binary);
		out << "P5\n"
		    << w * scale + 2 * margin << " " << h * scale + 2 * margin << "\n255\n";
		for (int y = -margin; y < h * scale + margin; ++y)
			for (int x = -margin; x < w * scale + margin; ++x)
			{
				const bool inside = x >= 0 && y >= 0 && x < w * scale && y < h * scale;
				out.put(static_cast<char>(inside && stroke[static_cast<std::size_t>(y / scale) * w + x / scale] ? 0 : 255));
			}
		out.close();
		vktest::run_options o;
		o.argv = {"/usr/bin/tesseract", page, "stdout", "--psm", "11", "-l", "eng"};
		// One thread: the tests run side by side.
		o.env = {{"OMP_THREAD_LIMIT", "1"}};
		o.timeout = std::chrono::minutes(3);
		const auto r = vktest::run_program(o);
		if (r.exit_status != 0)
			return "tesseract failed (status " + std::to_string(r.exit_status) + ", signal " + std::to_string(r.term_signal) + (r.timed_out ? ", timed out" : "") + "): " + r.err;
		return r.out;
	}
};

// Whether `text` holds `want`, case, spacing and punctuation aside (a
// reader takes a narrow space for a dash or a colon), with the shapes a
// reader confuses in small text taken as one: the round O, Q and 0, and
// the upright L and 1.
// Up to `edits` letters may be misread, left out or added.
bool reads(const std::string &text, const std::string &want, unsigned edits = 0)
{
	const auto squeeze = [](const std::string &s)
	{
		std::string out;
		for (const char c : s)
			if (std::isalnum(static_cast<unsigned char>(c)))
			{
				const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
				out += l == 'q' || l == '0' ? 'o' : l == '1' ? 'l' : l;
			}
		return out;
	};
	const std::string t = squeeze(text), w = squeeze(want);
	if (edits == 0)
		return t.find(w) != std::string::npos;
	// The fewest edits that make w of some run of t: a run may start
	// anywhere, so the first row costs nothing.
	std::vector<unsigned> row(w.size() + 1), next(w.size() + 1);
	for (std::size_t j = 0; j <= w.size(); ++j)
		row[j] = static_cast<unsigned>(j);
	unsigned best = row.back();
	for (const char c : t)
	{
		next[0] = 0;
		for (std::size_t j = 1; j <= w.size(); ++j)
			next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (c == w[j - 1] ? 0u : 1u)});
		row.swap(next);
		best = std::min(best, row.back());
	}
	return best <= edits;
}

TEST_P(ReadableRun, TheMainMenuAndTheHudReadAsText)
{
	const auto &c = GetParam();
	if (!vktest::file_exists("/usr/bin/tesseract"))
		VKTEST_MISSING() << "no tesseract";
	vktest::script s;
	// The main menu shows between the new pilot's Return and "New game".
	s.shot(32, m_data / "menu.ppm");
	const unsigned f = start_game(s, "reader");
	// The full-screen view: its HUD writes the figures as text.
	s.key(f + 20, "f3").key(f + 22, "f3").shot(f + 40, m_data / "hud.ppm");
	const std::string log = run_and_quit(s, f + 50);

	// The main menu's picture (the sample's third), whose lines would
	// cross the text.
	vktest::rgb_picture picture{640, 480, {}};
	const vkgen::palette6 palette = vkgen::sample_palette();
	for (const uint8_t i : vkgen::sample_picture(640, 480, 80))
		picture.rgb.insert(picture.rgb.end(), {static_cast<uint8_t>(palette[i].r * 255 / 63), static_cast<uint8_t>(palette[i].g * 255 / 63), static_cast<uint8_t>(palette[i].b * 255 / 63)});
	const std::string menu = read_text("menu.ppm", &picture);
	// Both programs name the menu's items by game 2's text numbers (game
	// 1's table holds the same texts under its own).
	const std::vector<std::string> texts = vkgen::sample_texts(vkgen::game::vk2);
	for (const int item : {0, 343, 344, 345, 346, 347, 1, 348, 2})
		EXPECT_TRUE(reads(menu, texts.at(item))) << c << ": no \"" << texts.at(item) << "\" in the menu's text:\n"
		                                         << menu;
	// The HUD writes in green, over the mine's walls.
	const std::array<int, 3> green{0, 255, 0};
	const std::string hud = read_text("hud.ppm", nullptr, &green);
	// The ship starts with full shield and energy.
	for (const int word : {19, 18})
		EXPECT_TRUE(reads(hud, texts.at(word) + ": 100")) << c << ": no \"" << texts.at(word) << ": 100\" in the HUD's text:\n"
		                                                  << hud;
}

// Level 1's briefing, and the score screen of a level left by its exit:
// the add-on mission's first level has a second exit straight ahead of
// the start, which held thrust reaches. The briefing's line and the score
// screen's bonus and score lines read as their texts.
TEST_P(ReadableRun, TheBriefingAndTheScoreScreenReadAsText)
{
	const auto &c = GetParam();
	if (!vktest::file_exists("/usr/bin/tesseract"))
		VKTEST_MISSING() << "no tesseract";
	const bool one = c.game == vkgen::game::vk1;
	{
		vktest::script s;
		// Game 1's level text is on the last of its briefing's screens.
		const unsigned f = start_game(s, "reader");
		s.shot(f - 5, m_data / "briefing.ppm");
		run_and_quit(s, f + 20);
	}
	// The briefing writes its first colour, a green (brighter in game
	// 1's palette), over the briefing's picture.
	const std::array<int, 3> green{0, one ? 202 : 154, 0};
	const std::string briefing = read_text("briefing.ppm", nullptr, &green, 20);
	const std::string level_line = "Level one: the sample shafts.";
	EXPECT_TRUE(reads(briefing, level_line)) << c << ": no \"" << level_line << "\" in the briefing's text:\n"
	                                         << briefing;
	std::filesystem::remove_all(m_home.path());
	std::filesystem::create_directories(m_home.path());
	{
		vktest::script s;
		vktest::new_pilot(s, 10, "scorer");
		// "New game", the add-on mission (after the built-in one and, in
		// game 1, the sample's run), the default difficulty.
		s.key(40, "return", 13).key(50, "down");
		if (one)
			s.key(52, "down");
		s.key(60, "return", 13).key(80, "return", 13);
		s.down(120, "a").up(460, "a");
		s.shot(600, m_data / "score.ppm");
		s.key(620, "return", 13);
		const std::string log = run_and_quit(s, 660, debug_words());
		EXPECT_TRUE(vktest::lines_in_order(log, {"Loading level 1 from <shaft01.", "Score screen: bonus ", "Loading level 2 from <shaft02."})) << c;
	}
	// The score screen writes in white over the stars, which are never
	// half as bright (the OpenGL ES build's white is 252, and the desktop
	// build draws the figures so). The figures stand close after their
	// labels, and the reader may take one letter of a label for another.
	const std::array<int, 3> white{255, 255, 255};
	const std::string score = read_text("score.ppm", nullptr, &white, 8, 2);
	const std::vector<std::string> texts = vkgen::sample_texts(vkgen::game::vk2);
	for (const int line : {447, 448, 450, 451, 452})
		EXPECT_TRUE(reads(score, texts.at(line), 1)) << c << ": no \"" << texts.at(line) << "\" in the score screen's text:\n"
		                                             << score;
}

INSTANTIATE_TEST_SUITE_P(Programs, ReadableRun, testing::Values(vktest::game2_sample(), vktest::game1_sample()), vktest::sample_case_name());

} // namespace
