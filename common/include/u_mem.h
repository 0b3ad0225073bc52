/*
 * Owning holders of blocks from the system allocator (malloc/free), for
 * code that hands memory to C interfaces or sizes it at run time.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

struct RAIIdmem_deleter
{
	void operator()(void *p) const { std::free(p); }
};

// Owns a block of T (or of the elements of T[]) allocated with malloc.
template <typename T>
class RAIIdmem : public std::unique_ptr<T, RAIIdmem_deleter>
{
	static_assert(std::is_trivially_copyable_v<std::remove_extent_t<T>>, "malloc'd blocks hold only trivially copyable elements");
	using base_type = std::unique_ptr<T, RAIIdmem_deleter>;

      public:
	using base_type::base_type;
	RAIIdmem() = default;
};

// Allocate n elements into holder, freeing the block it held before.
// Throws std::bad_alloc if the allocation fails.
template <typename T>
void MALLOC(RAIIdmem<T> &holder, std::size_t n)
{
	using E = std::remove_extent_t<T>;
	if (n > SIZE_MAX / sizeof(E))
		throw std::bad_alloc();
	void *const p = std::malloc(n ? n * sizeof(E) : 1);
	if (!p)
		throw std::bad_alloc();
	holder.reset(static_cast<E *>(p));
}
