/*
 * Checked handles into the managed global arrays of the world.
 *
 * valptridx<T> gives, for one element kind T, the managed array type (a
 * count of elements in use followed by a fixed array), three handle kinds
 * (a pointer, an index, or both) under four access policies, factories that
 * make checked handles from indices and pointers and iterate the elements
 * in use, and the exceptions that a failed check throws. Every check takes
 * the file name and line of the use, which reach it as a defaulted
 * std::source_location argument, and every report prints them.
 *
 * An element kind is made known by specialising
 * valptridx_specialized_type_parameters<T> with index_type and array_size,
 * and by declaring, in T's namespace, the function that names the kind's
 * global array (found by argument-dependent lookup):
 *
 *	valptridx<T>::array_managed_type &get_array(const T *);
 *
 * The pointer argument only selects the kind; it may be null.
 */
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <source_location>
#include <stdexcept>
#include <type_traits>

namespace vkc {

// Specialised per element kind: index_type (an unsigned integer type whose
// largest value is the kind's none index) and array_size (the capacity).
template <typename managed_type>
struct valptridx_specialized_type_parameters;

// The number of elements of a managed array that are in use.
class valptridx_array_type_count
{
	std::uint32_t count = 0;
public:
	std::uint32_t get_count() const { return count; }
	void set_count(std::uint32_t c) { count = c; }
};

// Validity rules: whether the none index (and with it a null pointer) is
// accepted.
struct valptridx_require_valid
{
	static constexpr bool allow_nullptr = false;
};
struct valptridx_allow_invalid
{
	static constexpr bool allow_nullptr = true;
};

// An access policy: a validity rule and a constness rule.
template <typename validity, bool is_const_>
struct valptridx_policy : validity
{
	using validity_type = validity;
	static constexpr bool is_const = is_const_;
};

// Sizes of the buffers the reports are formatted into; longer texts are cut.
constexpr std::size_t valptridx_index_range_message_size = 183;
constexpr std::size_t valptridx_null_converted_message_size = 118;
constexpr std::size_t valptridx_null_used_message_size = 132;
constexpr std::size_t valptridx_index_mismatch_message_size = 228;

// Format the report texts (defined out of line; each writes a zero-terminated
// text of at most size - 1 characters into buf).
void valptridx_format_index_range(char *buf, std::size_t size, const char *file, unsigned line, const void *array, std::size_t array_size, long index);
void valptridx_format_null_converted(char *buf, std::size_t size, const char *file, unsigned line);
void valptridx_format_null_used(char *buf, std::size_t size, const char *file, unsigned line, const void *base, std::size_t array_size);
void valptridx_format_index_mismatch(char *buf, std::size_t size, const char *file, unsigned line, const void *base, std::size_t array_size, long index, const void *expected, const void *actual);

template <typename managed_type_>
class valptridx
{
	using specialized_types = valptridx_specialized_type_parameters<managed_type_>;
public:
	using managed_type = managed_type_;
	using index_type = typename specialized_types::index_type;
	static_assert(std::is_unsigned_v<index_type>, "an index type is an unsigned integer type");
	static constexpr std::size_t array_size = specialized_types::array_size;
	static_assert(array_size <= std::numeric_limits<index_type>::max(), "the none index must lie outside the array");
	static constexpr index_type index_none = std::numeric_limits<index_type>::max();

	using require_valid = valptridx_require_valid;
	using allow_invalid = valptridx_allow_invalid;
	using vc = valptridx_policy<require_valid, true>;
	using ic = valptridx_policy<allow_invalid, true>;
	using vm = valptridx_policy<require_valid, false>;
	using im = valptridx_policy<allow_invalid, false>;

	// The count of elements in use followed by the fixed array of
	// array_size elements.
	class array_managed_type : public valptridx_array_type_count
	{
		std::array<managed_type, array_size> elements{};
	public:
		managed_type *data() { return elements.data(); }
		const managed_type *data() const { return elements.data(); }
		static constexpr std::size_t size() { return array_size; }
		managed_type *begin() { return elements.data(); }
		managed_type *end() { return elements.data() + array_size; }
		const managed_type *begin() const { return elements.data(); }
		const managed_type *end() const { return elements.data() + array_size; }
	};

	class index_range_exception : public std::out_of_range
	{
	public:
		using std::out_of_range::out_of_range;
		// array may be null (a handle conversion knows no array); its
		// address is then printed as a null pointer.
		[[noreturn]] static void report(const char *file, unsigned line, const array_managed_type *array, long index)
		{
			char buf[valptridx_index_range_message_size];
			valptridx_format_index_range(buf, sizeof(buf), file, line, array, array_size, index);
			throw index_range_exception(buf);
		}
	};

	class null_pointer_exception : public std::logic_error
	{
	public:
		using std::logic_error::logic_error;
		[[noreturn]] static void report(const char *file, unsigned line)
		{
			char buf[valptridx_null_converted_message_size];
			valptridx_format_null_converted(buf, sizeof(buf), file, line);
			throw null_pointer_exception(buf);
		}
		[[noreturn]] static void report(const char *file, unsigned line, const array_managed_type &array)
		{
			char buf[valptridx_null_used_message_size];
			valptridx_format_null_used(buf, sizeof(buf), file, line, array.data(), array_size);
			throw null_pointer_exception(buf);
		}
	};

	class index_mismatch_exception : public std::logic_error
	{
	public:
		using std::logic_error::logic_error;
		[[noreturn]] static void report(const char *file, unsigned line, const array_managed_type &array, long index, const void *expected, const void *actual)
		{
			char buf[valptridx_index_mismatch_message_size];
			valptridx_format_index_mismatch(buf, sizeof(buf), file, line, array.data(), array_size, index, expected, actual);
			throw index_mismatch_exception(buf);
		}
	};

	// The global managed array of this element kind.
	static array_managed_type &global_array()
	{
		return get_array(static_cast<const managed_type *>(nullptr));
	}

	template <typename policy>
	static constexpr bool check_allowed_invalid_index(index_type i)
	{
		return policy::allow_nullptr && i == index_none;
	}

	// array may be null for the check of a handle conversion.
	static void check_index_range(const char *file, unsigned line, const array_managed_type *array, index_type i)
	{
		if (i >= array_size)
			index_range_exception::report(file, line, array, i);
	}

	static void check_null_pointer(const char *file, unsigned line, const void *p, const array_managed_type &array)
	{
		if (!p)
			null_pointer_exception::report(file, line, array);
	}

	static void check_null_pointer_conversion(const char *file, unsigned line, const void *p)
	{
		if (!p)
			null_pointer_exception::report(file, line);
	}

	// p must be element i of array: the mismatch test comes before the
	// range test, so a pointer one past the end with its matching index
	// fails the range test. Addresses are compared as integers, so that no
	// pointer outside the array is ever formed.
	static void check_explicit_index_range_ref(const char *file, unsigned line, const array_managed_type &array, const managed_type *p, index_type i)
	{
		const std::uintptr_t expected = reinterpret_cast<std::uintptr_t>(array.data()) + std::uintptr_t{i} * sizeof(managed_type);
		if (reinterpret_cast<std::uintptr_t>(p) != expected)
			index_mismatch_exception::report(file, line, array, i, reinterpret_cast<const void *>(expected), p);
		check_index_range(file, line, &array, i);
	}

	// The index that p names, checked as above; a pointer between two
	// elements fails the mismatch test.
	static index_type check_implicit_index_range_ref(const char *file, unsigned line, const array_managed_type &array, const managed_type *p)
	{
		const index_type i = static_cast<index_type>((reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(array.data())) / sizeof(managed_type));
		check_explicit_index_range_ref(file, line, array, p, i);
		return i;
	}

protected:
	struct unchecked_t
	{
	};

	template <typename policy>
	using pointer_for = std::conditional_t<policy::is_const, const managed_type *, managed_type *>;

	// Whether a handle under policy `from` may become one under `to`:
	// constness may be added, never dropped.
	template <typename from, typename to>
	static constexpr bool convertible_policy = to::is_const || !from::is_const;

	// The pointer to element i of the global array, or null for an
	// accepted none index; i is checked first.
	template <typename policy>
	static pointer_for<policy> element_of(const std::source_location &loc, index_type i)
	{
		if (check_allowed_invalid_index<policy>(i))
			return nullptr;
		array_managed_type &a = global_array();
		check_index_range(loc.file_name(), loc.line(), &a, i);
		return a.data() + i;
	}

	// The index of p in the global array (the none index for an accepted
	// null pointer); p is checked first.
	template <typename policy>
	static index_type index_of(const std::source_location &loc, const managed_type *p)
	{
		if (policy::allow_nullptr && !p)
			return index_none;
		const array_managed_type &a = global_array();
		check_null_pointer(loc.file_name(), loc.line(), p, a);
		return check_implicit_index_range_ref(loc.file_name(), loc.line(), a, p);
	}

	template <typename policy>
	static void check_pair(const std::source_location &loc, const managed_type *p, index_type i)
	{
		if (policy::allow_nullptr && !p && i == index_none)
			return;
		const array_managed_type &a = global_array();
		check_null_pointer(loc.file_name(), loc.line(), p, a);
		check_explicit_index_range_ref(loc.file_name(), loc.line(), a, p, i);
	}

public:
	template <typename policy>
	class basic_ptr;
	template <typename policy>
	class basic_idx;
	template <typename policy>
	class basic_ptridx;

	// A checked pointer to an element.
	template <typename policy>
	class basic_ptr
	{
	public:
		using pointer_type = pointer_for<policy>;
		using reference = std::remove_pointer_t<pointer_type> &;
		basic_ptr() requires(policy::allow_nullptr) = default;
		basic_ptr(std::nullptr_t) requires(policy::allow_nullptr) {}
		template <std::integral I>
		explicit basic_ptr(I i, const std::source_location &loc = std::source_location::current()) :
			m_ptr(element_of<policy>(loc, static_cast<index_type>(i)))
		{
		}
		explicit basic_ptr(pointer_type p, const std::source_location &loc = std::source_location::current()) :
			m_ptr(p)
		{
			index_of<policy>(loc, p);
		}
		template <std::integral I>
		basic_ptr(pointer_type p, I i, const std::source_location &loc = std::source_location::current()) :
			m_ptr(p)
		{
			check_pair<policy>(loc, p, static_cast<index_type>(i));
		}
		template <typename other>
			requires(convertible_policy<other, policy>)
		basic_ptr(const basic_ptr<other> &rhs, const std::source_location &loc = std::source_location::current()) :
			m_ptr(rhs.get_unchecked_pointer())
		{
			if constexpr (other::allow_nullptr && !policy::allow_nullptr)
				check_null_pointer_conversion(loc.file_name(), loc.line(), m_ptr);
		}
		pointer_type get_unchecked_pointer() const { return m_ptr; }
		pointer_type get_nonnull_pointer() const requires(!policy::allow_nullptr) { return m_ptr; }
		operator pointer_type() const { return m_ptr; }
		pointer_type operator->() const requires(!policy::allow_nullptr) { return m_ptr; }
		reference operator*() const requires(!policy::allow_nullptr) { return *m_ptr; }
		bool operator==(const basic_ptr &rhs) const { return m_ptr == rhs.m_ptr; }
	protected:
		basic_ptr(pointer_type p, unchecked_t) :
			m_ptr(p)
		{
		}
		pointer_type m_ptr = nullptr;
	};

	// A checked index of an element.
	template <typename policy>
	class basic_idx
	{
	public:
		using pointer_type = pointer_for<policy>;
		basic_idx() requires(policy::allow_nullptr) = default;
		template <std::integral I>
		explicit basic_idx(I i, const std::source_location &loc = std::source_location::current()) :
			m_idx(static_cast<index_type>(i))
		{
			element_of<policy>(loc, m_idx);
		}
		explicit basic_idx(pointer_type p, const std::source_location &loc = std::source_location::current()) :
			m_idx(index_of<policy>(loc, p))
		{
		}
		template <typename other>
		basic_idx(const basic_idx<other> &rhs, const std::source_location &loc = std::source_location::current()) :
			m_idx(rhs.get_unchecked_index())
		{
			if constexpr (other::allow_nullptr && !policy::allow_nullptr)
				check_index_range(loc.file_name(), loc.line(), nullptr, m_idx);
		}
		index_type get_unchecked_index() const { return m_idx; }
		operator index_type() const { return m_idx; }
		bool operator==(const basic_idx &rhs) const { return m_idx == rhs.m_idx; }
		template <std::integral I>
		bool operator==(I i) const
		{
			return m_idx == i;
		}
	protected:
		basic_idx(index_type i, unchecked_t) :
			m_idx(i)
		{
		}
		index_type m_idx = index_none;
	};

	// A checked pointer and index, always naming the same element.
	template <typename policy>
	class basic_ptridx : public basic_ptr<policy>, public basic_idx<policy>
	{
		using ptr_base = basic_ptr<policy>;
		using idx_base = basic_idx<policy>;
	public:
		using pointer_type = pointer_for<policy>;
		basic_ptridx() requires(policy::allow_nullptr) = default;
		template <std::integral I>
		explicit basic_ptridx(I i, const std::source_location &loc = std::source_location::current()) :
			basic_ptridx(element_of<policy>(loc, static_cast<index_type>(i)), static_cast<index_type>(i), unchecked_t{})
		{
		}
		explicit basic_ptridx(pointer_type p, const std::source_location &loc = std::source_location::current()) :
			basic_ptridx(p, index_of<policy>(loc, p), unchecked_t{})
		{
		}
		template <std::integral I>
		basic_ptridx(pointer_type p, I i, const std::source_location &loc = std::source_location::current()) :
			basic_ptridx(p, static_cast<index_type>(i), unchecked_t{})
		{
			check_pair<policy>(loc, p, static_cast<index_type>(i));
		}
		// Null pointer first, then the index range.
		template <typename other>
			requires(convertible_policy<other, policy>)
		basic_ptridx(const basic_ptridx<other> &rhs, const std::source_location &loc = std::source_location::current()) :
			basic_ptridx(rhs.get_unchecked_pointer(), rhs.get_unchecked_index(), unchecked_t{})
		{
			if constexpr (other::allow_nullptr && !policy::allow_nullptr)
			{
				check_null_pointer_conversion(loc.file_name(), loc.line(), this->m_ptr);
				check_index_range(loc.file_name(), loc.line(), nullptr, this->m_idx);
			}
		}
		bool operator==(const basic_ptridx &rhs) const { return this->m_idx == rhs.m_idx && this->m_ptr == rhs.m_ptr; }
		template <std::integral I>
		bool operator==(I i) const
		{
			return this->m_idx == i;
		}
	private:
		basic_ptridx(pointer_type p, index_type i, unchecked_t u) :
			ptr_base(p, u), idx_base(i, u)
		{
		}
	};

	// The factory of one handle type over the global array: calling it with
	// an index, a pointer, or both gives a checked handle; iterating it gives
	// a handle for each element in use, from 0 to the array's count.
	template <typename handle>
	class basic_vptr_global_factory
	{
	public:
		using pointer_type = typename handle::pointer_type;
		class iterator
		{
			std::uint32_t m_idx;
			std::source_location m_loc;
		public:
			using value_type = handle;
			using difference_type = std::ptrdiff_t;
			iterator() = default;
			iterator(std::uint32_t i, const std::source_location &loc) :
				m_idx(i), m_loc(loc)
			{
			}
			handle operator*() const { return handle(m_idx, m_loc); }
			iterator &operator++()
			{
				++m_idx;
				return *this;
			}
			iterator operator++(int)
			{
				iterator r = *this;
				++m_idx;
				return r;
			}
			bool operator==(const iterator &rhs) const { return m_idx == rhs.m_idx; }
		};
		template <std::integral I>
		handle operator()(I i, const std::source_location &loc = std::source_location::current()) const
		{
			return handle(i, loc);
		}
		handle operator()(pointer_type p, const std::source_location &loc = std::source_location::current()) const
		{
			return handle(p, loc);
		}
		template <std::integral I>
		handle operator()(pointer_type p, I i, const std::source_location &loc = std::source_location::current()) const
		{
			return handle(p, i, loc);
		}
		iterator begin(const std::source_location &loc = std::source_location::current()) const
		{
			return iterator(0, loc);
		}
		// The count may equal the capacity, never exceed it.
		iterator end(const std::source_location &loc = std::source_location::current()) const
		{
			const array_managed_type &a = global_array();
			const std::uint32_t count = a.get_count();
			if (count > array_size)
				index_range_exception::report(loc.file_name(), loc.line(), &a, static_cast<long>(count));
			return iterator(count, loc);
		}
	};

	// Handle names by policy: v (valid) or i (may be none), then c (const)
	// or m (mutable).
	using vcptr = basic_ptr<vc>;
	using icptr = basic_ptr<ic>;
	using vmptr = basic_ptr<vm>;
	using imptr = basic_ptr<im>;
	using vcidx = basic_idx<vc>;
	using icidx = basic_idx<ic>;
	using vmidx = basic_idx<vm>;
	using imidx = basic_idx<im>;
	using vcptridx = basic_ptridx<vc>;
	using icptridx = basic_ptridx<ic>;
	using vmptridx = basic_ptridx<vm>;
	using imptridx = basic_ptridx<im>;
};

} // namespace vkc
