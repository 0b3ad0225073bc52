/*
 * A table case for a reader that turns a text file into a list of names:
 * what the case shows, the file's text and the names it reads as.
 */
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vktest
{

struct text_list_case
{
	const char *what;
	std::string text;
	std::vector<std::string> names;
	std::vector<uint8_t> bytes() const { return {text.begin(), text.end()}; }
};

inline void PrintTo(const text_list_case &c, std::ostream *os)
{
	*os << c.what;
}

} // namespace vktest
