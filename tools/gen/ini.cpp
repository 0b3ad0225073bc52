/*
 * Produces text files with a chosen line ending, chains of ini files that include one another, and
 * names in varied letter case.
 */
#include "gen-ini.h"

#include <cctype>

namespace vkgen
{

bytes text_lines(const std::vector<std::string> &lines, line_end le, bool final_end)
{
	const char *const end = le == line_end::lf ? "\n" : le == line_end::crlf ? "\r\n"
	                                                                         : "\r";
	writer w;
	for (std::size_t i = 0; i < lines.size(); ++i)
	{
		w.text(lines[i]);
		// Without final_end the last line stays unterminated.
		if (final_end || i + 1 < lines.size())
			w.text(end);
	}
	return w.data;
}

bytes ini_file(const std::vector<std::string> &lines, line_end le)
{
	return text_lines(lines, le);
}

std::string ini_chain_name(std::string_view stem, unsigned i)
{
	return std::string(stem) + std::to_string(i) + ".ini";
}

// Each file names the next and the last holds last_line: stem "a" and count 2 give a0.ini with
// "-ini a1.ini". A count of 0 writes nothing but still returns the first name.
std::string ini_chain_write(const std::string &dir, std::string_view stem, unsigned count, const std::string &last_line)
{
	for (unsigned i = 0; i < count; ++i)
	{
		const std::string line = i + 1 < count ? "-ini " + ini_chain_name(stem, i + 1) : last_line;
		write_file(dir + "/" + ini_chain_name(stem, i), ini_file({line}));
	}
	return ini_chain_name(stem, 0);
}

std::string case_variant(std::string_view name, letter_case c)
{
	std::string out(name);
	bool upper = true;
	for (char &ch : out)
	{
		// The ctype functions are undefined for negative char values.
		const unsigned char u = static_cast<unsigned char>(ch);
		if (!std::isalpha(u))
			continue;
		switch (c)
		{
		case letter_case::upper:
			ch = static_cast<char>(std::toupper(u));
			break;
		case letter_case::lower:
			ch = static_cast<char>(std::tolower(u));
			break;
		case letter_case::alternating:
			ch = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
			// Toggles on letters only, so "ab1c" becomes "Ab1C".
			upper = !upper;
			break;
		}
	}
	return out;
}

} // namespace vkgen
