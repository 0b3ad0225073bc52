/*
 * The case-insensitive name table.
 */
#include "hash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

namespace {

// Each byte's lower-case form: a table, so that folding a name costs one
// load a character.
constexpr auto lower_case = []
{
	std::array<unsigned char, 256> t{};
	for (unsigned u = 0; u < t.size(); ++u)
		t[u] = static_cast<unsigned char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u);
	return t;
}();

unsigned char ascii_lower(char c)
{
	return lower_case[static_cast<unsigned char>(c)];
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

// The lower-case characters folded in with a rotation each, which keeps
// the chain from one character to the next short; then mixed once, so that
// the low bits that pick a slot depend on every character.
uint32_t lower_hash(const char *k)
{
	uint32_t h = 0;
	for (; *k; ++k)
		h = std::rotl(h, 5) ^ ascii_lower(*k);
	h *= 0x9e3779b1u;
	return h ^ (h >> 15);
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
[[gnu::always_inline]] inline std::size_t find_slot(const hashtable &ht, const char *key, uint32_t h)
{
	const std::size_t mask = ht.slots.size() - 1;
	for (std::size_t i = h & mask;; i = (i + 1) & mask)
	{
		const hashtable::slot &s = ht.slots[i];
		if (!s.entry || (s.hash == h && equal_ignoring_case(ht.entries[s.entry - 1].key, key)))
			return i;
	}
}

} // namespace

void hashtable::clear()
{
	// Every byte of a free slot is zero.
	static_assert(std::is_trivially_copyable_v<slot>);
	if (!slots.empty())
		std::memset(static_cast<void *>(slots.data()), 0, slots.size() * sizeof(slot));
	entries.clear();
	count = 0;
}

void hashtable::reserve(std::size_t n)
{
	entries.reserve(n);
	std::size_t size = 16;
	while (size < 2 * n)
		size *= 2;
	if (size <= slots.size())
		return;
	slots.assign(size, slot{0, 0});
	for (std::size_t k = 0; k < entries.size(); ++k)
	{
		const entry &e = entries[k];
		slots[find_slot(*this, e.key, e.hash)] = {e.hash, static_cast<uint32_t>(k + 1)};
	}
}

namespace
{

// Add the key of hash h to a table with room for it.
[[gnu::always_inline]] inline void insert_hashed(hashtable &ht, const char *key, int value, uint32_t h)
{
	hashtable::slot &s = ht.slots[find_slot(ht, key, h)];
	if (s.entry)
		return;
	ht.entries.push_back({key, value, h});
	s = {h, static_cast<uint32_t>(ht.entries.size())};
	++ht.count;
}

} // namespace

void hashtable_insert(hashtable *ht, const char *key, int value)
{
	// The table keeps at least half its slots free; grow it only when one
	// more key would pass that.
	if (2 * (ht->count + 1) > ht->slots.size())
		ht->reserve(ht->count + 1);
	insert_hashed(*ht, key, value, lower_hash(key));
}

void hashtable_insert_run(hashtable *ht, const char *first, std::size_t stride, std::size_t n, int value)
{
	if (!n)
		return;
	if (2 * (ht->count + n) > ht->slots.size())
		ht->reserve(ht->count + n);
	// First every key with its hash, in order; then each key's slot, fetched
	// a few keys ahead. A key equal to one before it is dropped, and the
	// later ones move down over it.
	const std::size_t old = ht->entries.size();
	for (std::size_t k = 0; k < n; ++k)
	{
		const char *const key = first + k * stride;
		ht->entries.push_back({key, value + static_cast<int>(k), lower_hash(key)});
	}
	constexpr std::size_t ahead = 8;
	const std::size_t mask = ht->slots.size() - 1;
	for (std::size_t k = 0; k < ahead && k < n; ++k)
		__builtin_prefetch(&ht->slots[ht->entries[old + k].hash & mask]);
	std::size_t kept = old;
	for (std::size_t k = old; k < old + n; ++k)
	{
		if (k + ahead < old + n)
			__builtin_prefetch(&ht->slots[ht->entries[k + ahead].hash & mask]);
		const hashtable::entry e = ht->entries[k];
		hashtable::slot &s = ht->slots[find_slot(*ht, e.key, e.hash)];
		if (s.entry)
			continue;
		ht->entries[kept] = e;
		s = {e.hash, static_cast<uint32_t>(++kept)};
	}
	ht->entries.resize(kept);
	ht->count = kept;
}

int hashtable_search(const hashtable *ht, const char *key)
{
	if (ht->slots.empty())
		return -1;
	const hashtable::slot &s = ht->slots[find_slot(*ht, key, lower_hash(key))];
	return s.entry ? ht->entries[s.entry - 1].value : -1;
}
