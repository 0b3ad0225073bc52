/*
 * Force-included in the fuzz configuration: clang 14 with libstdc++ 12 has
 * no __builtin_source_location, so <source_location> declares nothing
 * there. This stand-in gives std::source_location from the older builtins
 * (file, line and function; no column).
 */
#pragma once

#ifdef __cplusplus
#include <source_location>

#ifndef __cpp_lib_source_location
namespace std
{

struct source_location
{
	static constexpr source_location current(const char *file = __builtin_FILE(), const char *func = __builtin_FUNCTION(), unsigned line = __builtin_LINE()) noexcept
	{
		source_location l;
		l.file_ = file;
		l.func_ = func;
		l.line_ = line;
		return l;
	}
	constexpr source_location() noexcept = default;
	constexpr unsigned line() const noexcept { return line_; }
	constexpr unsigned column() const noexcept { return 0; }
	constexpr const char *file_name() const noexcept { return file_; }
	constexpr const char *function_name() const noexcept { return func_; }

private:
	const char *file_ = "";
	const char *func_ = "";
	unsigned line_ = 0;
};

} // namespace std
#endif // __cpp_lib_source_location
#endif // __cplusplus
