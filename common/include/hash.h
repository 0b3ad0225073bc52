/*
 * A name-to-number table that ignores letter case, used to find bitmaps and
 * sounds by name. The table does not copy its keys: the caller keeps each
 * key's text alive for as long as the table holds it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct hashtable
{
	// l is before r when, comparing the lower-case forms of their
	// characters, l's is smaller at the first difference, or l ends first.
	struct compare_t
	{
		bool operator()(const char *l, const char *r) const;
	};
	// Open addressing over the hashes of the keys' lower-case forms: no
	// allocation per key, and at most half the slots in use. The keys are
	// kept in the order they came, and a slot holds a key's hash and its
	// place there: eight bytes, so that a big table stays small.
	struct entry
	{
		const char *key;
		int value;
		uint32_t hash;
	};
	struct slot
	{
		uint32_t hash;
		uint32_t entry; // 1 + the key's place in entries; 0: free
	};
	std::vector<entry> entries;
	std::vector<slot> slots;
	std::size_t count = 0;
	// Forget every key (keeping the room).
	void clear();
	// Make room for n keys at once.
	void reserve(std::size_t n);
};

// Add the pair unless a key equal to it ignoring case is already present;
// then the table is unchanged (the first value wins).
void hashtable_insert(hashtable *ht, const char *key, int value);

// Add n keys that lie stride bytes apart from first, with the values
// value, value + 1, ...: as that many hashtable_insert calls in turn, with
// the slots of the keys ahead fetched while one is added.
void hashtable_insert_run(hashtable *ht, const char *first, std::size_t stride, std::size_t n, int value);

// The value stored under a key equal to key ignoring case, or -1.
int hashtable_search(const hashtable *ht, const char *key);
