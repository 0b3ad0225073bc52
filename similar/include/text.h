/*
 * The game text table: the user-visible messages, read at start-up from a
 * data file (one text per line) and addressed everywhere by number.
 *
 * The file is "vornask.tex" (plain) or "vornask.txb" (every byte of every
 * line scrambled; newline bytes stay plain), or the file given by -text.
 * Inside a text, a backslash followed by n, t or a second backslash stands
 * for a line break, a tab or a backslash.
 */
#pragma once

#include "vkconfig.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Number of texts in the table: N_TEXT_STRINGS (vkconfig.h).

// Text number n is Text_string[n]; filled by load_text.
extern std::array<const char *, N_TEXT_STRINGS> Text_string;

// Fill Text_string from the text file; ends the program with Error when no
// file can be opened or the file is malformed.
void load_text();

// Fill Text_string from the bytes of a text file already read into memory.
// encoded says whether the lines are scrambled; filename is used in
// messages. Ends the program with Error on malformed data.
void load_text_bytes(std::span<const uint8_t> file, bool encoded, const char *filename);

// Undo the scrambling of encoded data files, in place: a zero-terminated
// line, or len bytes of which newline bytes are left as they are.
void decode_text_line(char *p);
void decode_text(char *buf, int len);
