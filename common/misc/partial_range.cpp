/*
 * The report text of a range bound past its container.
 */
#include "partial_range.h"

#include <cstdio>

namespace vkc {

void base_partial_range_error_t::prepare(char (&buf)[partial_range_message_size], const char *file, unsigned line, const char *expression, const char *word, unsigned long index, const void *base, unsigned long size)
{
	std::snprintf(buf, sizeof(buf), "%s:%u: %s %lu past %p end %lu \"%s\"", file, line, word, index, base, size, expression);
}

} // namespace vkc
