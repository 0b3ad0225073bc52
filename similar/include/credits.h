/*
 * The credits screen: the lines of a credits text scroll upwards over a
 * star picture while the credits song plays, and the music fades out as
 * the text ends. The text is read a line at a time into a ring of the
 * lines on the screen.
 */
#pragma once

#include "physfsx.h"
#include "vkconfig.h"

#include <array>
#include <cstddef>

namespace vks
{

// Lines on the screen at once, and the characters kept of each.
constexpr std::size_t CREDITS_RING_LINES = 20;
constexpr std::size_t CREDITS_LINE_LENGTH = 80;
// The pause between two scrolling steps is CREDITS_STEP_MS (vkconfig.h).
// The archive size of the one built-in mission whose credits take the
// "%S" lines in place of the "%R" ones.
constexpr int CREDITS_SHORT_ARCHIVE_SIZE = 2292566;

// The lines read so far: a ring of CREDITS_RING_LINES lines, the newest at
// buffer_line. At the end of the text each further read leaves an empty
// line and counts in done.
struct credits_text
{
	RAIIPHYSFS_File file;
	bool have_bin_file = false;
	// Whether "%S" lines are taken (and "%R" lines skipped).
	bool short_edition = false;
	std::array<std::array<char, CREDITS_LINE_LENGTH>, CREDITS_RING_LINES> buffer{};
	std::size_t buffer_line = 0;
	int first_line_offset = 0;
	int extra_inc = 0;
	int done = 0;
	int row = 0;
	// Read the next line into the next ring slot: comments are passed over,
	// a scrambled line is decoded, a line longer than the slot is cut.
	void read_next_line();
	// The ring's line i, oldest first (i from 0 to CREDITS_RING_LINES - 1).
	const char *line(std::size_t i) const;
};

// How one ring line is drawn: in Gamefonts[font], the text from text on,
// centred; not at all when drawn is false (a line with a tab).
struct credits_line_look
{
	int font;
	const char *text;
	bool drawn;
};
// The look of line, given the font of the line above it.
credits_line_look credits_line_style(const char *line, int previous_font);

// The music volume the fade lowers towards once more than 3 reads found
// the end of the text: (20 - done) / 2.
int credits_fade_target(int done);

// The game's credits (no name), or a given file in its scrambled form.
void credits_show(const char *credits_filename = nullptr);

} // namespace vks
