/*
 * The report texts of the checked handles, formatted once here for every
 * element kind.
 */
#include "valptridx.h"

#include <cstdio>

namespace vkc {

// Each function fills the caller's buffer with one line of text for one kind of failed check, led
// by the source file and line number. snprintf cuts a text that is too long at size - 1 characters
// and still ends it with a zero, so a short buffer loses only the tail.
void valptridx_format_index_range(char *buf, std::size_t size, const char *file, unsigned line, const void *array, std::size_t array_size, long index)
{
	// In "%zuu" the last u is literal text: an array_size of 350 prints as size=350u.
	std::snprintf(buf, size, "%s:%u: invalid index used in array subscript: base=%p size=%zuu index=%li", file, line, array, array_size, index);
}

void valptridx_format_null_converted(char *buf, std::size_t size, const char *file, unsigned line)
{
	std::snprintf(buf, size, "%s:%u: NULL pointer converted", file, line);
}

void valptridx_format_null_used(char *buf, std::size_t size, const char *file, unsigned line, const void *base, std::size_t array_size)
{
	std::snprintf(buf, size, "%s:%u: NULL pointer used: base=%p size=%zuu", file, line, base, array_size);
}

void valptridx_format_index_mismatch(char *buf, std::size_t size, const char *file, unsigned line, const void *base, std::size_t array_size, long index, const void *expected, const void *actual)
{
	std::snprintf(buf, size, "%s:%u: pointer/index mismatch: base=%p size=%zuu index=%li expected=%p actual=%p", file, line, base, array_size, index, expected, actual);
}

} // namespace vkc
