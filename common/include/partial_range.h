/*
 * Checked views of part of a container.
 *
 * partial_range(container, end) and partial_range(container, begin, end)
 * view the elements [begin, end) of the container (begin 0 in the first
 * form) after checking both bounds against its size; partial_const_range
 * does the same for a read-only view. Both are macros over the functions of
 * the same name that add the file, the line and the text of the container
 * expression, which only feed the report. A bound past the size throws
 * partial_range_error_t; a begin past the end gives an empty view at begin.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vkc {

constexpr std::size_t partial_range_message_size = 256;

class base_partial_range_error_t : public std::out_of_range
{
public:
	using std::out_of_range::out_of_range;
protected:
	// Format the report (cut to the buffer) into buf.
	static void prepare(char (&buf)[partial_range_message_size], const char *file, unsigned line, const char *expression, const char *word, unsigned long index, const void *base, unsigned long size);
};

template <typename iterator>
class partial_range_error_t : public base_partial_range_error_t
{
public:
	using base_partial_range_error_t::base_partial_range_error_t;
	[[noreturn]] static void report(const char *file, unsigned line, const char *expression, const char *word, unsigned long index, const void *base, unsigned long size)
	{
		char buf[partial_range_message_size];
		prepare(buf, file, line, expression, word, index, base, size);
		throw partial_range_error_t(buf);
	}
};

template <typename iterator_>
class partial_range_t
{
public:
	using iterator = iterator_;
	iterator m_begin, m_end;
	partial_range_t(iterator b, iterator e) :
		m_begin(std::move(b)), m_end(std::move(e))
	{
	}
	iterator begin() const { return m_begin; }
	iterator end() const { return m_end; }
	bool empty() const { return m_begin == m_end; }
	std::size_t size() const { return static_cast<std::size_t>(std::distance(m_begin, m_end)); }
	// The same elements, last first.
	partial_range_t<std::reverse_iterator<iterator>> reversed() const
	{
		return {std::reverse_iterator<iterator>(m_end), std::reverse_iterator<iterator>(m_begin)};
	}
};

// Report begin if it exceeds size, else end if it exceeds size; a bound
// equal to size passes. begin is not compared with end.
template <typename iterator>
void check_range_bounds(const char *file, unsigned line, const char *expression, const void *base, unsigned long begin, unsigned long end, unsigned long size)
{
	if (begin > size)
		partial_range_error_t<iterator>::report(file, line, expression, "begin", begin, base, size);
	if (end > size)
		partial_range_error_t<iterator>::report(file, line, expression, "end", end, base, size);
}

namespace partial_range_detail {

template <typename container>
using iterator_of = decltype(std::begin(std::declval<container &>()));

// The address of the container's first element, for the report.
template <typename container>
const void *base_of(container &c)
{
	if constexpr (requires { std::data(c); })
		return static_cast<const void *>(std::data(c));
	else
		return std::empty(c) ? nullptr : static_cast<const void *>(std::addressof(*std::begin(c)));
}

// The view [begin, end), or an empty one at begin when begin is past end;
// both bounds are already checked.
template <typename container>
partial_range_t<iterator_of<container>> make(container &c, unsigned long begin, unsigned long end)
{
	const auto first = std::begin(c);
	return {std::next(first, static_cast<std::ptrdiff_t>(begin)), std::next(first, static_cast<std::ptrdiff_t>(std::max(begin, end)))};
}

template <typename container>
partial_range_t<iterator_of<container>> checked(const char *file, unsigned line, const char *expression, container &c, unsigned long begin, unsigned long end)
{
	check_range_bounds<iterator_of<container>>(file, line, expression, base_of(c), begin, end, static_cast<unsigned long>(std::size(c)));
	return make(c, begin, end);
}

} // namespace partial_range_detail

template <typename container, typename B, typename E>
	requires(std::is_integral_v<B> && std::is_integral_v<E>)
partial_range_t<partial_range_detail::iterator_of<container>> partial_range(const char *file, unsigned line, const char *expression, container &c, B begin, E end)
{
	return partial_range_detail::checked(file, line, expression, c, static_cast<unsigned long>(begin), static_cast<unsigned long>(end));
}

template <typename container, typename E>
	requires(std::is_integral_v<E>)
partial_range_t<partial_range_detail::iterator_of<container>> partial_range(const char *file, unsigned line, const char *expression, container &c, E end)
{
	return partial_range_detail::checked(file, line, expression, c, 0, static_cast<unsigned long>(end));
}

template <typename container, typename B, typename E>
	requires(std::is_integral_v<B> && std::is_integral_v<E>)
partial_range_t<partial_range_detail::iterator_of<const container>> partial_const_range(const char *file, unsigned line, const char *expression, const container &c, B begin, E end)
{
	return partial_range_detail::checked(file, line, expression, c, static_cast<unsigned long>(begin), static_cast<unsigned long>(end));
}

template <typename container, typename E>
	requires(std::is_integral_v<E>)
partial_range_t<partial_range_detail::iterator_of<const container>> partial_const_range(const char *file, unsigned line, const char *expression, const container &c, E end)
{
	return partial_range_detail::checked(file, line, expression, c, 0, static_cast<unsigned long>(end));
}

// Views whose bounds the caller has already checked.
template <typename container, typename B, typename E>
	requires(std::is_integral_v<B> && std::is_integral_v<E>)
partial_range_t<partial_range_detail::iterator_of<container>> unchecked_partial_range(container &c, B begin, E end)
{
	return partial_range_detail::make(c, static_cast<unsigned long>(begin), static_cast<unsigned long>(end));
}

template <typename container, typename E>
	requires(std::is_integral_v<E>)
partial_range_t<partial_range_detail::iterator_of<container>> unchecked_partial_range(container &c, E end)
{
	return partial_range_detail::make(c, 0, static_cast<unsigned long>(end));
}

} // namespace vkc

#define partial_range(container, ...) partial_range(__FILE__, __LINE__, #container, container, __VA_ARGS__)
#define partial_const_range(container, ...) partial_const_range(__FILE__, __LINE__, #container, container, __VA_ARGS__)
