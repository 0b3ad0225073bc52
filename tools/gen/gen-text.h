/*
 * Game text tables: one text per line, plain or with every byte of every
 * line scrambled (newline bytes stay plain).
 */
#pragma once

#include "vkgen.h"

#include <string>
#include <string_view>
#include <vector>

namespace vkgen
{

// The key of the scrambling; the program decodes with the same value.
constexpr uint8_t text_encoding_key = 0xd4;

// One byte as it is stored in an encoded file. Throws std::invalid_argument
// for the two bytes that would be stored as a newline or a zero.
uint8_t text_encode_byte(uint8_t c);

// A text in file form: line break, tab and backslash become \n, \t and \\.
std::string text_escape(std::string_view s);

// A text-table file from lines in file form (already escaped), each ended by
// a line feed, or a carriage return and a line feed with crlf. With encoded,
// every byte except the line ends is scrambled.
bytes text_file(const std::vector<std::string> &lines, bool encoded, bool crlf = false);

// A text-table file from texts: each text escaped, then as text_file.
bytes text_table(const std::vector<std::string> &texts, bool encoded);

// The sample data's texts: 649 for game 2, 621 for game 1.
std::vector<std::string> sample_texts(game g);

} // namespace vkgen
