/*
 * An empty base for records and small value types that must not turn into
 * an untyped pointer by accident (as when one is handed to memset or memcpy
 * in place of its data): both conversions to void pointers are deleted, and
 * they win over any other conversion the type offers (both constness
 * forms are deleted, so that a non-const conversion of the derived type
 * cannot win on the object argument).
 */
#pragma once

namespace vkc {

template <typename derived_type>
struct prohibit_void_ptr
{
	operator void *() = delete;
	operator void *() const = delete;
	operator const void *() = delete;
	operator const void *() const = delete;
};

} // namespace vkc
