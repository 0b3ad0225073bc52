/*
 * Text files for the option parser and the file layer: options files with
 * any line ending, chains of options files that include each other, and
 * case variants of file names for trees whose spelling differs from the
 * names the program asks for.
 */
#pragma once

#include "vkgen.h"

#include <string>
#include <string_view>
#include <vector>

namespace vkgen
{

enum class line_end
{
	lf,
	crlf,
	cr,
};

// Lines joined by the given line end; with final_end the last line is
// ended too.
bytes text_lines(const std::vector<std::string> &lines, line_end le, bool final_end = true);

// An options file: one line per element (words separated by blanks, a
// word beginning with ';' starting a comment).
bytes ini_file(const std::vector<std::string> &lines, line_end le = line_end::lf);

// The name of link i of a chain of options files: stem, the number, ".ini".
std::string ini_chain_name(std::string_view stem, unsigned i);

// Write count options files into dir: link i holds "-ini" and link i + 1,
// the last link holds last_line. Returns the name of the first link.
std::string ini_chain_write(const std::string &dir, std::string_view stem, unsigned count, const std::string &last_line);

enum class letter_case
{
	upper,
	lower,
	alternating, // letters alternately upper and lower case, starting upper
};

// The name with its letters in the given case (other characters as they are).
std::string case_variant(std::string_view name, letter_case c);

} // namespace vkgen
