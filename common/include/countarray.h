/*
 * A fixed-capacity array that knows how many of its slots are in use.
 * Elements exist only below the count; appending to a full array throws the
 * standard length error "too many elements" and leaves it unchanged.
 * Removals move later elements down and keep their order.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vkc {

class base_count_array_t
{
protected:
	std::uint32_t m_count = 0;
public:
	std::uint32_t size() const { return m_count; }
	bool empty() const { return !m_count; }
};

template <typename T, std::size_t N>
class count_array_t : public base_count_array_t
{
	// Raw storage for N elements; only the first m_count are constructed.
	union storage
	{
		storage() {}
		~storage() {}
		T a[N];
	} m_bytes;
	void check_room() const
	{
		if (m_count >= N)
			throw std::length_error("too many elements");
	}
public:
	using value_type = T;
	using iterator = T *;
	using const_iterator = const T *;
	static constexpr std::size_t capacity() { return N; }

	count_array_t() = default;
	count_array_t(const count_array_t &rhs)
	{
		std::uninitialized_copy(rhs.begin(), rhs.end(), m_bytes.a);
		m_count = rhs.m_count;
	}
	count_array_t &operator=(const count_array_t &rhs)
	{
		if (this != &rhs)
		{
			clear();
			std::uninitialized_copy(rhs.begin(), rhs.end(), m_bytes.a);
			m_count = rhs.m_count;
		}
		return *this;
	}
	~count_array_t() { clear(); }

	T *data() { return m_bytes.a; }
	const T *data() const { return m_bytes.a; }
	iterator begin() { return m_bytes.a; }
	iterator end() { return m_bytes.a + m_count; }
	const_iterator begin() const { return m_bytes.a; }
	const_iterator end() const { return m_bytes.a + m_count; }
	// Unchecked: i must be below size().
	T &operator[](std::size_t i) { return m_bytes.a[i]; }
	const T &operator[](std::size_t i) const { return m_bytes.a[i]; }
	T &back() { return m_bytes.a[m_count - 1]; }
	const T &back() const { return m_bytes.a[m_count - 1]; }
	// The storage as a plain array; only the first size() elements exist.
	T (&arrayref())[N] { return m_bytes.a; }
	const T (&arrayref() const)[N] { return m_bytes.a; }

	iterator find(const T &value) { return std::find(begin(), end(), value); }
	const_iterator find(const T &value) const { return std::find(begin(), end(), value); }
	bool contains(const T &value) const { return find(value) != end(); }

	void clear() { shrink(begin()); }
	void push_back(const T &value)
	{
		check_room();
		std::construct_at(m_bytes.a + m_count, value);
		++m_count;
	}
	void push_back(T &&value)
	{
		check_room();
		std::construct_at(m_bytes.a + m_count, std::move(value));
		++m_count;
	}
	template <typename... Args>
	T &emplace_back(Args &&...args)
	{
		check_room();
		T *const p = std::construct_at(m_bytes.a + m_count, std::forward<Args>(args)...);
		++m_count;
		return *p;
	}
	void pop_back()
	{
		std::destroy_at(m_bytes.a + m_count - 1);
		--m_count;
	}
	// Remove the elements [first, last); later elements move down.
	void destroy(iterator first, iterator last)
	{
		shrink(std::move(last, end(), first));
	}
	// Remove the element at i; later elements move down.
	void erase(iterator i) { destroy(i, i + 1); }
	// Remove the first element equal to value, if any.
	void erase(const T &value)
	{
		const iterator i = find(value);
		if (i != end())
			erase(i);
	}
	// Replace every element equal to old_value by new_value.
	void replace(const T &old_value, const T &new_value) { std::replace(begin(), end(), old_value, new_value); }
	// Drop every element from i to the end.
	void shrink(iterator i)
	{
		std::destroy(i, end());
		m_count = static_cast<std::uint32_t>(i - begin());
	}
};

} // namespace vkc
