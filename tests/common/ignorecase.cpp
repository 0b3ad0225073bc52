// Letter-case correction of virtual paths on a real directory tree.
#include "physfs-ignorecase.h"
#include "physfs-fixture.h"

#include <gtest/gtest.h>

#include <physfs.h>
#include <strings.h>

#include <memory>
#include <string>
#include <utility>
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

namespace
{

// The first name of the PhysicsFS listing of dir that equals name ignoring
// case (what the correction must give); empty if none does.
std::string first_listed(const std::string &dir, const std::string &name)
{
	const std::unique_ptr<char *[], decltype(&PHYSFS_freeList)> list(PHYSFS_enumerateFiles(dir.c_str()), PHYSFS_freeList);
	for (char **i = list.get(); i && *i; ++i)
		if (strcasecmp(*i, name.c_str()) == 0)
			return *i;
	return {};
}

// Archives and real directories together, changing between lookups.
class CaseIndex : public vktest::physfs_test
{
      protected:
	// Write a HOG archive of empty members below the fixture's directory
	// ("arch/", which is not mounted).
	std::string hog(const std::string &name, const std::vector<std::string> &members)
	{
		std::vector<vkgen::hog_entry> entries;
		for (const auto &m : members)
			entries.push_back({m, vkgen::bytes{1}});
		const std::string path = m_dir / ("arch/" + name);
		vkgen::write_file(path, vkgen::hog_build(entries));
		return path;
	}
	static std::pair<int, std::string> locate(const std::string &in)
	{
		std::string buf = in;
		const int r = PHYSFSEXT_locateCorrectCase(buf.data());
		return {r, buf};
	}
};

TEST_F(CaseIndex, AnswersAsTheListingDoes)
{
	const std::string a = hog("a.hog", {"Level01.RL2", "shared.TXT", "ABC", "zz.txt"});
	ASSERT_TRUE(PHYSFS_mount(a.c_str(), nullptr, 1));
	put("SHARED.txt", "");
	put("abc", "");
	put("Sub/Inner.txt", "");
	for (const std::string name : {"level01.rl2", "LEVEL01.RL2", "Shared.Txt", "aBC", "ZZ.TXT", "sub", "missing.txt", "zz.tx", "arch"})
	{
		const auto [r, out] = locate(name);
		const std::string want = first_listed("", name);
		EXPECT_EQ(r, want.empty() ? -1 : 0) << name;
		EXPECT_EQ(out, want.empty() ? name : want) << name;
	}
	EXPECT_EQ(locate("SUB/inner.TXT"), std::make_pair(0, std::string("Sub/Inner.txt")));
}

TEST_F(CaseIndex, FilesOfTheUsersDirectorySeenAtOnce)
{
	ASSERT_TRUE(PHYSFS_mount(hog("a.hog", {"Level01.RL2"}).c_str(), nullptr, 1));
	EXPECT_EQ(locate("vornask.CFG").first, -1);
	EXPECT_EQ(locate("screenshots/scrn0000.tga").first, -2);
	// Written after the lookups, through PhysicsFS and beside it.
	ASSERT_TRUE(PHYSFS_mkdir("Screenshots"));
	PHYSFS_close(PHYSFS_openWrite("Screenshots/Scrn0000.TGA"));
	put("Vornask.cfg", "x");
	EXPECT_EQ(locate("vornask.CFG"), std::make_pair(0, std::string("Vornask.cfg")));
	EXPECT_EQ(locate("screenshots/scrn0000.tga"), std::make_pair(0, std::string("Screenshots/Scrn0000.TGA")));
	ASSERT_TRUE(PHYSFS_delete("Vornask.cfg"));
	EXPECT_EQ(locate("vornask.CFG").first, -1);
}

TEST_F(CaseIndex, ANameGoneFromADirectoryIsStillInItsArchive)
{
	ASSERT_TRUE(PHYSFS_mount(hog("a.hog", {"Shared.txt", "Other.txt"}).c_str(), nullptr, 1));
	put("Shared.txt", "");
	put("OTHER.txt", "");
	EXPECT_EQ(locate("shared.TXT"), std::make_pair(0, std::string("Shared.txt")));
	EXPECT_EQ(locate("other.txt"), std::make_pair(0, std::string("OTHER.txt")));
	ASSERT_TRUE(PHYSFS_delete("Shared.txt"));
	ASSERT_TRUE(PHYSFS_delete("OTHER.txt"));
	EXPECT_EQ(locate("shared.TXT"), std::make_pair(0, std::string("Shared.txt")));
	EXPECT_EQ(locate("other.txt"), std::make_pair(0, std::string("Other.txt")));
}

TEST_F(CaseIndex, SearchPathChangesAreSeen)
{
	const std::string a = hog("a.hog", {"Level01.RL2"});
	EXPECT_EQ(locate("level01.rl2").first, -1);
	ASSERT_TRUE(PHYSFS_mount(a.c_str(), nullptr, 1));
	EXPECT_EQ(locate("level01.rl2"), std::make_pair(0, std::string("Level01.RL2")));
	ASSERT_TRUE(PHYSFS_unmount(a.c_str()));
	EXPECT_EQ(locate("level01.rl2").first, -1);
	// The same archive path, written again with other members.
	hog("a.hog", {"Level02.RL2", "Extra.RL2"});
	ASSERT_TRUE(PHYSFS_mount(a.c_str(), nullptr, 1));
	EXPECT_EQ(locate("level01.rl2").first, -1);
	EXPECT_EQ(locate("level02.rl2"), std::make_pair(0, std::string("Level02.RL2")));
	// Mounted below a mount point, which is a directory of its own.
	ASSERT_TRUE(PHYSFS_unmount(a.c_str()));
	ASSERT_TRUE(PHYSFS_mount(a.c_str(), "Demos/Old", 1));
	EXPECT_EQ(locate("level02.rl2").first, -1);
	EXPECT_EQ(locate("demos/OLD/extra.rl2"), std::make_pair(0, std::string("Demos/Old/Extra.RL2")));
}

} // namespace
