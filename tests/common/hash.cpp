// The case-insensitive name table.
#include "hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace
{

// Checks that the name table maps keys to integers without regard to case, returns -1 for an
// absent key and keeps the value inserted first. The tests fill tables one key at a time or from
// an array of records, then search them with the case changed. The last test covers the ordering
// of keys by calling the table's comparator directly on pairs of strings.
TEST(HashTable, LookupIgnoresCaseAndTheFirstValueWins)
{
	hashtable ht;
	hashtable_insert(&ht, "Rock.bbm", 7);
	hashtable_insert(&ht, "lava.bbm", 8);
	EXPECT_EQ(hashtable_search(&ht, "ROCK.BBM"), 7);
	EXPECT_EQ(hashtable_search(&ht, "rock.bbm"), 7);
	hashtable_insert(&ht, "ROCK.BBM", 9);
	EXPECT_EQ(hashtable_search(&ht, "Rock.bbm"), 7);
	EXPECT_EQ(hashtable_search(&ht, "LAVA.BBM"), 8);
	EXPECT_EQ(ht.count, 2u);
	// Prefixes and extensions of a key are other keys.
	EXPECT_EQ(hashtable_search(&ht, "rock"), -1);
	EXPECT_EQ(hashtable_search(&ht, "rock.bbm2"), -1);
	EXPECT_EQ(hashtable_search(&ht, ""), -1);
}

TEST(HashTable, ManyKeysGrowTheTableAndClearEmptiesIt)
{
	// As many names as an archive registers, the way it names them.
	std::vector<std::string> names;
	for (unsigned i = 0; i < 3000; ++i)
		names.push_back("Door" + std::to_string(i / 64) + "#" + std::to_string(i % 64));
	hashtable ht;
	for (unsigned i = 0; i < names.size(); ++i)
		hashtable_insert(&ht, names[i].c_str(), static_cast<int>(i));
	EXPECT_EQ(ht.count, names.size());
	for (unsigned i = 0; i < names.size(); ++i)
	{
		std::string upper = names[i];
		// The cast to unsigned char matters because toupper is undefined for negative values other
		// than EOF.
		for (char &c : upper)
			c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
		ASSERT_EQ(hashtable_search(&ht, upper.c_str()), static_cast<int>(i)) << upper;
	}
	// The last index, 2999, gives 2999 / 64 = 46 and 2999 % 64 = 55, so "Door46#55" is the final
	// key.
	EXPECT_EQ(hashtable_search(&ht, "door46#56"), -1) << "past the last name";
	ht.clear();
	EXPECT_EQ(ht.count, 0u);
	EXPECT_EQ(hashtable_search(&ht, names[0].c_str()), -1);
	hashtable_insert(&ht, names[1].c_str(), 5);
	EXPECT_EQ(hashtable_search(&ht, names[1].c_str()), 5);
}

// Indices 250 to 299 repeat the numbers 0 to 49, sometimes in the other case: 3 gives "WALL3" and
// 253 gives "wall3".
TEST(HashTable, RunOfKeysAsInsertsInTurn)
{
	// Keys in records, some equal ignoring case; one already in the table.
	struct record
	{
		std::array<char, 15> name;
	};
	std::vector<record> records(300);
	for (unsigned i = 0; i < records.size(); ++i)
	{
		std::string name = i % 7 == 3 ? "WALL" : "wall";
		name += std::to_string(i % 250);
		// Zeroing first supplies the terminator, since copy() writes none; the longest name,
		// "wall249", takes 7 of the 15 bytes.
		records[i].name = {};
		name.copy(records[i].name.data(), name.size());
	}
	hashtable run, one_by_one;
	hashtable_insert(&run, "Wall5", 1000);
	hashtable_insert(&one_by_one, "Wall5", 1000);
	// The stride is the record size and values count up from 1, so record i gets i + 1 unless its
	// key is already present.
	hashtable_insert_run(&run, records[0].name.data(), sizeof(record), records.size(), 1);
	for (unsigned i = 0; i < records.size(); ++i)
		hashtable_insert(&one_by_one, records[i].name.data(), static_cast<int>(i + 1));
	EXPECT_EQ(run.count, one_by_one.count);
	EXPECT_EQ(run.count, 250u);
	// Going on to 259 also compares the two tables on ten keys that neither holds.
	for (unsigned i = 0; i < 260; ++i)
	{
		std::string name = "wAlL";
		name += std::to_string(i);
		EXPECT_EQ(hashtable_search(&run, name.c_str()), hashtable_search(&one_by_one, name.c_str())) << name;
	}
	EXPECT_EQ(hashtable_search(&run, "wall5"), 1000);
	EXPECT_EQ(hashtable_search(&run, "WALL249"), 250);
	EXPECT_EQ(hashtable_search(&run, "wall250"), -1);
}

struct order_case
{
	const char *l, *r;
	bool before;
};

std::ostream &operator<<(std::ostream &os, const order_case &c)
{
	return os << '"' << c.l << "\" before \"" << c.r << '"';
}

class HashOrder : public testing::TestWithParam<order_case>
{
};

TEST_P(HashOrder, ComparesLowerCaseForms)
{
	const order_case &c = GetParam();
	EXPECT_EQ(hashtable::compare_t{}(c.l, c.r), c.before) << c;
}

// Strings differing only in case are false in both directions, which makes them one key. The last
// pair needs bytes compared as unsigned: as a signed char, 0x80 would be -128 and sort before
// 0x7f.
INSTANTIATE_TEST_SUITE_P(Cases, HashOrder, testing::ValuesIn(std::vector<order_case>{
	{"abc", "ABD", true},
	{"ABD", "abc", false},
	{"ABC", "abc", false},
	{"abc", "ABC", false},
	{"ab", "ABC", true},
	{"ABC", "ab", false},
	{"", "a", true},
	{"", "", false},
	// Letters are compared in lower case, so an underscore sorts before
	// any letter of either case.
	{"_", "A", true},
	{"A", "_", false},
	{"\x7f", "\x80", true},
}));

} // namespace
