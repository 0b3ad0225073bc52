/*
 * The case-insensitive name table.
 */
#include "hash.h"

namespace {

unsigned char ascii_lower(char c)
{
	const unsigned char u = static_cast<unsigned char>(c);
	return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

} // namespace

bool hashtable::compare_t::operator()(const char *l, const char *r) const
{
	for (;; ++l, ++r)
	{
		const unsigned char a = ascii_lower(*l), b = ascii_lower(*r);
		if (a != b)
			return a < b;
		if (!a)
			return false;
	}
}

namespace
{

// FNV-1a over the lower-case characters.
std::size_t lower_hash(const char *k)
{
	std::size_t h = 14695981039346656037ull;
	for (; *k; ++k)
		h = (h ^ ascii_lower(*k)) * 1099511628211ull;
	return h;
}

bool equal_ignoring_case(const char *l, const char *r)
{
	for (;; ++l, ++r)
	{
		const unsigned char a = ascii_lower(*l), b = ascii_lower(*r);
		if (a != b)
			return false;
		if (!a)
			return true;
	}
}

// The slot holding key, or the free slot where it would go. The table has
// a power-of-two number of slots, at least one of them free.
std::size_t find_slot(const std::vector<hashtable::slot> &slots, const char *key, std::size_t h)
{
	const std::size_t mask = slots.size() - 1;
	for (std::size_t i = h & mask;; i = (i + 1) & mask)
	{
		const hashtable::slot &s = slots[i];
		if (!s.key || (s.hash == h && equal_ignoring_case(s.key, key)))
			return i;
	}
}

} // namespace

void hashtable::clear()
{
	for (auto &s : slots)
		s.key = nullptr;
	count = 0;
}

void hashtable::reserve(std::size_t n)
{
	std::size_t size = 16;
	while (size < 2 * n)
		size *= 2;
	if (size <= slots.size())
		return;
	std::vector<slot> bigger(size, slot{nullptr, 0, 0});
	for (const auto &s : slots)
		if (s.key)
			bigger[find_slot(bigger, s.key, s.hash)] = s;
	slots.swap(bigger);
}

void hashtable_insert(hashtable *ht, const char *key, int value)
{
	// The table keeps at least half its slots free; grow it only when one
	// more key would pass that.
	if (2 * (ht->count + 1) > ht->slots.size())
		ht->reserve(ht->count + 1);
	const std::size_t h = lower_hash(key);
	hashtable::slot &s = ht->slots[find_slot(ht->slots, key, h)];
	if (s.key)
		return;
	s = {key, value, h};
	++ht->count;
}

int hashtable_search(const hashtable *ht, const char *key)
{
	if (ht->slots.empty())
		return -1;
	const hashtable::slot &s = ht->slots[find_slot(ht->slots, key, lower_hash(key))];
	return s.key ? s.value : -1;
}
