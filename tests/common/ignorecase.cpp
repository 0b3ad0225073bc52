// Letter-case correction of virtual paths on a real directory tree.
#include "physfs-ignorecase.h"
#include "physfs-fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct case_case
{
	const char *in;
	int result;
	const char *out;
};

std::ostream &operator<<(std::ostream &os, const case_case &c)
{
	return os << '"' << c.in << '"';
}

class LocateCorrectCase : public vktest::physfs_test, public testing::WithParamInterface<case_case>
{
protected:
	void SetUp() override
	{
		vktest::physfs_test::SetUp();
		put("Missions/LEVEL01.RL2", "level");
		put("Missions/Sub Dir/Brief.TXB", "text");
		put("top.hog", "hog");
	}
};

TEST_P(LocateCorrectCase, RewritesToTheSpellingOnDisk)
{
	const case_case &c = GetParam();
	std::string buf = c.in;
	EXPECT_EQ(PHYSFSEXT_locateCorrectCase(buf.data()), c.result) << c;
	EXPECT_EQ(buf, c.out) << c;
}

INSTANTIATE_TEST_SUITE_P(Tree, LocateCorrectCase, testing::ValuesIn(std::vector<case_case>{
	{"missions/level01.rl2", 0, "Missions/LEVEL01.RL2"},
	{"Missions/LEVEL01.RL2", 0, "Missions/LEVEL01.RL2"},
	{"MISSIONS/sub dir/brief.txb", 0, "Missions/Sub Dir/Brief.TXB"},
	{"TOP.HOG", 0, "top.hog"},
	{"missions", 0, "Missions"},
	// Leading slashes are skipped and kept.
	{"//missions/level01.rl2", 0, "//Missions/LEVEL01.RL2"},
	{"", 0, ""},
	{"///", 0, "///"},
	// A missing last element: the directories before it are corrected.
	{"missions/level02.rl2", -1, "Missions/level02.rl2"},
	{"missions/sub dir/nothing", -1, "Missions/Sub Dir/nothing"},
	{"nothing.hog", -1, "nothing.hog"},
	// A missing directory element stops the walk there.
	{"missions/nodir/level01.rl2", -2, "Missions/nodir/level01.rl2"},
	{"nodir/missions/level01.rl2", -2, "nodir/missions/level01.rl2"},
	// A file is not a directory.
	{"top.hog/level01.rl2", -1, "top.hog/level01.rl2"},
}));

} // namespace
