/*
 * String tools: case changes, reversal, file-name manipulation and the
 * packed string array.
 */
#include "strutil.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include <strings.h>

namespace {

// Changes, builds and splits zero-terminated strings, and keeps many strings back to back in one
// buffer. The two file-name builders measure their pieces and go through join_into, so a result is
// written whole or left empty. d_splitpath copies nothing; its results point into the caller's
// string. In string_array_t, m_ptr points into m_buffer, so add must repoint every entry when the
// buffer moves, while tidy reorders and drops pointers and leaves the characters where they are.
char ascii_lower(char c)
{
	return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char ascii_upper(char c)
{
	return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Write the concatenation of the pieces with a terminating zero into out,
// or leave out empty and return false if it does not fit.
bool join_into(std::span<char> out, std::initializer_list<std::pair<const char *, std::size_t>> pieces)
{
	std::size_t total = 0;
	for (const auto &p : pieces)
		total += p.second;
	// Equality fails too, since the zero needs a byte: 8 characters need a span of 9.
	if (total >= out.size())
	{
		if (!out.empty())
			out[0] = 0;
		return false;
	}
	char *d = out.data();
	for (const auto &p : pieces)
	{
		std::memcpy(d, p.first, p.second);
		d += p.second;
	}
	*d = 0;
	return true;
}

} // namespace

void d_strlwr(char *s)
{
	for (; *s; ++s)
		*s = ascii_lower(*s);
}

void d_strupr(char *s)
{
	for (; *s; ++s)
		*s = ascii_upper(*s);
}

void d_strrev(char *s)
{
	std::reverse(s, s + std::strlen(s));
}

bool removeext(const char *filename, std::span<char> out)
{
	const char *const dot = std::strrchr(filename, '.');
	// Cuts at the last dot only, so "a.b.c" gives "a.b".
	const std::size_t len = dot ? static_cast<std::size_t>(dot - filename) : std::strlen(filename);
	return join_into(out, {{filename, len}});
}

bool change_filename_extension(std::span<char> dest, const char *src, const char *ext)
{
	if (*ext == '.')
		++ext;
	const std::size_t ext_len = std::strlen(ext);
	// The + 1 keeps the source's own dot, which is why a leading dot of ext was skipped above.
	if (const char *const dot = std::strrchr(src, '.'))
		return join_into(dest, {{src, static_cast<std::size_t>(dot - src) + 1}, {ext, ext_len}});
	const std::size_t len = std::strlen(src);
	// Without a dot, "level" and "txt" give "level.txt", but a name of 9 or more characters is
	// copied unchanged.
	if (len <= 8)
		return join_into(dest, {{src, len}, {".", 1}, {ext, ext_len}});
	return join_into(dest, {{src, len}});
}

void d_splitpath(const char *name, splitpath_t *path)
{
	const char *p = name;
	if (const char *const colon = std::strchr(name, ':'))
	{
		path->drive_start = name;
		path->drive_end = colon;
		p = colon + 1;
	}
	else
		path->drive_start = path->drive_end = nullptr;
	if (const char *const bs = std::strrchr(p, '\\'))
	{
		path->path_start = p;
		path->path_end = bs + 1;
		p = bs + 1;
	}
	else
		path->path_start = path->path_end = nullptr;
	if (const char *const dot = std::strchr(p, '.'))
	{
		path->base_start = p;
		path->base_end = dot;
		path->ext_start = dot + 1;
	}
	else
	{
		// With no dot, the whole remaining name is reported through ext_start and the base is
		// null.
		path->base_start = path->base_end = nullptr;
		path->ext_start = p;
	}
}

void string_array_t::add(const char *s)
{
	const std::size_t len = std::strlen(s) + 1;
	const std::size_t used = m_buffer.size();
	if (m_buffer.capacity() - used < len)
	{
		// The buffer is about to move: remember every string (and s, if it
		// is one of ours) by its offset and point at the new place after.
		const char *const base = m_buffer.data();
		const std::less<const char *> before;
		// std::less orders unrelated pointers too, which a plain < does not guarantee.
		const bool own = used && !before(s, base) && before(s, base + used);
		const std::size_t s_offset = own ? static_cast<std::size_t>(s - base) : 0;
		std::vector<std::size_t> offsets;
		offsets.reserve(m_ptr.size());
		for (const char *const p : m_ptr)
			offsets.push_back(static_cast<std::size_t>(p - base));
		// Doubling keeps moves rare; used + len covers an empty buffer or a very long string.
		m_buffer.reserve(std::max(used + len, 2 * m_buffer.capacity()));
		for (std::size_t i = 0; i != offsets.size(); ++i)
			m_ptr[i] = m_buffer.data() + offsets[i];
		if (own)
			s = m_buffer.data() + s_offset;
	}
	// Room is certain by now, so this insert cannot move the buffer and stale the pointers in
	// m_ptr.
	m_buffer.insert(m_buffer.end(), s, s + len);
	m_ptr.push_back(m_buffer.data() + used);
}

void string_array_t::tidy(unsigned offset, int (*comp)(const char *, const char *))
{
	if (offset >= m_ptr.size())
		return;
	const auto first = m_ptr.begin() + offset;
	std::stable_sort(first, m_ptr.end(), [](const char *a, const char *b) { return strcasecmp(a, b) < 0; });
	// unique compares neighbours only, so it relies on the sort; comp returns 0 for equal strings,
	// and the earliest added one stays.
	m_ptr.erase(std::unique(first, m_ptr.end(), [comp](const char *a, const char *b) { return !comp(a, b); }), m_ptr.end());
}

int string_array_sort_func(const void *e0, const void *e1)
{
	// The elements are themselves string pointers, hence the extra dereference.
	return strcasecmp(*static_cast<const char *const *>(e0), *static_cast<const char *const *>(e1));
}
