/*
 * A name-to-number table that ignores letter case, used to find bitmaps and
 * sounds by name. The table does not copy its keys: the caller keeps each
 * key's text alive for as long as the table holds it.
 */
#pragma once

#include <map>

struct hashtable
{
	// l is before r when, comparing the lower-case forms of their
	// characters, l's is smaller at the first difference, or l ends first.
	struct compare_t
	{
		bool operator()(const char *l, const char *r) const;
	};
	std::map<const char *, int, compare_t> m;
};

// Add the pair unless a key equal to it ignoring case is already present;
// then the table is unchanged (the first value wins).
void hashtable_insert(hashtable *ht, const char *key, int value);

// The value stored under a key equal to key ignoring case, or -1.
int hashtable_search(const hashtable *ht, const char *key);
