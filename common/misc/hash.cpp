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

void hashtable_insert(hashtable *ht, const char *key, int value)
{
	ht->m.emplace(key, value);
}

int hashtable_search(const hashtable *ht, const char *key)
{
	const auto i = ht->m.find(key);
	return i == ht->m.end() ? -1 : i->second;
}
