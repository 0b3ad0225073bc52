/*
 * Checks of level files. The level's records are read from memory through
 * serial::byte_reader, which throws serial::end_of_data past the end; the
 * readers' own checks of counts and indices throw level_error. The level
 * loader turns both into a refused level with a message naming the file.
 */
#pragma once

#include "vkconfig.h"
#include "serial.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>

namespace vks
{

// A level file that cannot be used; the message says what is wrong.
class level_error : public std::runtime_error
{
public:
	using std::runtime_error::runtime_error;
};

// Throws level_error with "<what> <value> is not below <limit>" unless
// value < limit.
inline void level_check_below(const char *what, long long value, long long limit)
{
	if (value < 0 || value >= limit)
		throw level_error(std::string(what) + " " + std::to_string(value) + " is not below " + std::to_string(limit));
}

// Throws level_error unless 0 <= count <= capacity.
inline void level_check_count(const char *what, long long count, long long capacity)
{
	if (count < 0 || count > capacity)
		throw level_error(std::string(what) + " count " + std::to_string(count) + " exceeds the capacity " + std::to_string(capacity));
}

} // namespace vks
