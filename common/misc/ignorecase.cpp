/*
 * Letter-case correction of virtual paths.
 */
#include "physfs-ignorecase.h"

#include <physfs.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct list_deleter
{
	void operator()(char **list) const { PHYSFS_freeList(list); }
};

char ascii_upper(char c)
{
	return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether a and b, both of length len, are equal when both are upper-cased.
bool equal_upper(const char *a, const char *b, std::size_t len)
{
	for (std::size_t i = 0; i != len; ++i)
		if (ascii_upper(a[i]) != ascii_upper(b[i]))
			return false;
	return true;
}

// Replace the element (zero-terminated, starting at element inside path)
// by the spelling of the first entry of its directory that matches it
// ignoring case. False if no entry matches.
bool correct_element(char *path, char *element)
{
	const std::string dir(path, element == path ? 0 : static_cast<std::size_t>(element - path - 1));
	const std::unique_ptr<char *[], list_deleter> list(PHYSFS_enumerateFiles(dir.c_str()));
	if (!list)
		return false;
	const std::size_t len = std::strlen(element);
	for (char **i = list.get(); *i; ++i)
		if (std::strlen(*i) == len && equal_upper(*i, element, len))
		{
			std::memcpy(element, *i, len);
			return true;
		}
	return false;
}

} // namespace

int PHYSFSEXT_locateCorrectCase(char *buf)
{
	while (*buf == '/')
		++buf;
	if (!*buf)
		return 0;
	for (char *element = buf;;)
	{
		char *const slash = std::strchr(element, '/');
		if (slash)
			*slash = 0;
		const bool found = PHYSFS_exists(buf) || correct_element(buf, element);
		if (slash)
			*slash = '/';
		if (!found)
			return slash ? -2 : -1;
		if (!slash)
			return 0;
		element = slash + 1;
	}
}
