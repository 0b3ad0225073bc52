/*
 * The credits of the sample data: the game's credits text, a mission's own
 * credits, the star picture they scroll over and, for game 1, the scrambled
 * briefing picture.
 */
#pragma once

#include "vkgen.h"

#include <string>
#include <vector>

namespace vkgen
{

// The lines of the sample's credits text for game g: headings ("$"),
// names ("*" and plain lines), a line continuing the font of the line
// above ("!"), and for game 2 comments (";") and edition lines ("%R",
// "%S"); one line holds a tab and is left blank on the screen.
std::vector<std::string> sample_credits_lines(game g);

// A star field of w x h pixels in the sample palette.
std::vector<uint8_t> sample_stars_picture(unsigned w, unsigned h);

// A scrambled picture file: the bytes of plain stored in reverse order,
// each combined with a byte stream falling from key - 1, then the key.
bytes scrambled_picture_file(const bytes &plain, uint8_t key);

// The plain PCX picture the sample's scrambled briefing picture holds.
bytes sample_scrambled_plain_picture();

// The sample's credits files: for game 2 "credits.txb" (scrambled) with
// the palette "credits.256", for game 1 "credits.tex"; the add-on and
// sample-run missions' own credits ("shafts.ctb", and "sample.ctb" for
// game 1); the star pictures "stars.pcx" and "starsb.pcx"; for game 1 the
// scrambled briefing picture "btexture.xxx".
std::vector<hog_entry> sample_credits_files(game g);

} // namespace vkgen
