/*
 * Small string tools shared by the whole engine: in-place case changes and
 * reversal, file-name manipulation in the style of the game data (names of
 * up to 8 characters, an extension after the last dot), and a packed,
 * growable array of strings with sorting and duplicate removal for file
 * lists.
 *
 * Letters are plain ASCII letters in every helper here, whatever the
 * locale.
 */
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

void d_strlwr(char *s);
void d_strupr(char *s);
void d_strrev(char *s);

// Copy filename without its extension (everything from the last "." on)
// into out; a name without "." is copied whole. If the result and its zero
// do not fit in out, out is left empty and the result is false.
bool removeext(const char *filename, std::span<char> out);
template <std::size_t N>
bool removeext(const char *filename, char (&out)[N])
{
	return removeext(filename, std::span<char>(out));
}
template <std::size_t N>
bool removeext(const char *filename, std::array<char, N> &out)
{
	return removeext(filename, std::span<char>(out));
}

// dest = src with its extension replaced by ext (a leading "." of ext is
// ignored). If src contains a ".", everything after its last "." is
// replaced; otherwise "." and ext are appended only if the name is at most
// 8 characters long, and a longer name stays without extension. If the
// result and its zero do not fit in dest, dest is left empty and the result
// is false.
bool change_filename_extension(std::span<char> dest, const char *src, const char *ext);
template <std::size_t N>
bool change_filename_extension(char (&dest)[N], const char *src, const char *ext)
{
	return change_filename_extension(std::span<char>(dest), src, ext);
}
template <std::size_t N>
bool change_filename_extension(std::array<char, N> &dest, const char *src, const char *ext)
{
	return change_filename_extension(std::span<char>(dest), src, ext);
}

// Pointers into a name, splitting it into drive, path, base and extension.
// A part that is absent has null start and end; the extension runs from
// ext_start to the end of the name.
struct splitpath_t
{
	const char *drive_start, *drive_end;
	const char *path_start, *path_end;
	const char *base_start, *base_end;
	const char *ext_start;
};

// The drive is everything before the first ":"; the path runs from there
// to the last backslash, inclusive; the base runs from there to the first
// "." after it; the extension starts after that ".". A name with no "."
// after the path has no base, and its extension starts where the base would
// have started.
void d_splitpath(const char *name, splitpath_t *path);

// A packed list of strings: every string is stored back to back with its
// zero in one character buffer, and ptr() holds one pointer per string
// into that buffer, in list order. The pointers are rebuilt from their
// offsets whenever the buffer moves, so they stay valid until the next add.
class string_array_t
{
public:
	void add(const char *s);
	// Sort the entries from index offset to the end in strcasecmp order,
	// then drop each entry for which comp with the entry before it gives 0.
	// The dropped strings stay in the buffer.
	void tidy(unsigned offset, int (*comp)(const char *, const char *));
	const std::vector<const char *> &ptr() const { return m_ptr; }
	const std::vector<char> &buffer() const { return m_buffer; }
	std::size_t size() const { return m_ptr.size(); }
	const char *operator[](std::size_t i) const { return m_ptr[i]; }
private:
	std::vector<char> m_buffer;
	std::vector<const char *> m_ptr;
};

// strcasecmp of the two strings that the arguments point to (each argument
// points to a const char *), for qsort over an array of string pointers.
int string_array_sort_func(const void *e0, const void *e1);
