// Missions: the header of a mission file as the list reads it, loading with
// its keywords, counts and names, the list's filter and order, and the
// mission archives on the search path.
#include "errors.h"
#include "cgamecfg.h"
#include "event.h"
#include "gen-mission.h"
#include "key.h"
#include "window.h"
#include "mission.h"
#include "physfs-fixture.h"
#include "physfsx.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

using namespace vks;

namespace
{

#if VK_GAME == 2
// Tests here write small mission files with put(), read their headers into a mission_list_type
// with read_mission_file, and hand a list entry to load_mission, which sets Current_mission and
// mounts the mission's archive. Two tables of cases cover the header and the body of a mission
// file; the later tests build the whole list with build_mission_list or drive the selection window
// by key events. Current_mission and the PhysFS search path are global, so the fixture drops the
// mission after each test.
constexpr char ext[] = ".mn2";
#else
constexpr char ext[] = ".msn";
#endif // VK_GAME == 2

class mission_test : public vktest::physfs_test
{
      protected:
	// Dropping the mission also takes its archive off the search path, so it is done before the
	// base class tears down.
	void TearDown() override
	{
		Current_mission.reset();
		physfs_test::TearDown();
	}
	// The data a list needs: the main archive and (game 2) the built-in
	// mission file.
	void put_builtin()
	{
		const auto s = vkgen::sample_missions(VK_GAME == 2 ? vkgen::game::vk2 : vkgen::game::vk1);
		// An archive without entries is enough here: the list needs it to exist, not to hold
		// levels.
		put(vkgen::main_hog_name(VK_GAME == 2 ? vkgen::game::vk2 : vkgen::game::vk1), vkgen::hog_build({}));
		if (!s.builtin_name.empty())
			put(s.builtin_name, s.builtin);
	}
	// Compares only the end of each entry, since the search path may hold a mounted archive with
	// the test's own directory in front. "missions/one.hog" thus matches any entry that ends so.
	static bool on_search_path(const std::string &suffix)
	{
		const PHYSFSX_uncounted_list list{PHYSFS_getSearchPath()};
		for (char **i = list.get(); *i; ++i)
		{
			const std::string p = *i;
			// The length is checked first: for an entry shorter than the suffix the subtraction
			// would wrap round and compare would throw.
			if (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)
				return true;
		}
		return false;
	}
};

// One mission file, given as its whole text, and what its header must yield. title and anarchy are
// looked at only when listed is true.
struct header_case
{
	const char *text;
	bool listed;
	const char *title;
	bool anarchy;
};

// GoogleTest prints a failing parameter through this operator, so the report shows the file's
// text.
std::ostream &operator<<(std::ostream &os, const header_case &c)
{
	return os << '"' << c.text << '"';
}

// The cases fix where the header is looked for: the title must stand on the first line, so a
// comment above it unlists the file, and the type on the second, so "Third" with a blank line
// between is not anarchy. Comments and trailing blanks are dropped, and a title is cut to 25
// characters, as "An extremely long mission" shows.
const header_case header_cases[] = {
    {"name = Deep Shafts\n", true, "Deep Shafts", false},
    {"NAME=Loud\nnum_levels=0\n", true, "Loud", false},
    {"name = Cut ; a comment  \n", true, "Cut", false},
    {"name = An extremely long mission title cut here\n", true, "An extremely long mission", false},
    {"; a comment\nname = Late\n", false, "", false},
    {"name Missing equals\n", false, "", false},
    {"", false, "", false},
    {"name = Brawl\ntype = ANARCHY\n", true, "Brawl", true},
    {"name = Calm\ntype = normal\n", true, "Calm", false},
    {"name = Third\n\ntype = anarchy\n", true, "Third", false},
#if VK_GAME == 2
    {"zname = Zed\ntype = anarchy\n", true, "Zed", true},
    {"xname = Ex\n", true, "Ex", false},
    {"!name = Bang\n", true, "Bang", false},
#else
    {"zname = Zed\n", false, "", false},
    {"!name = Bang\n", false, "", false},
#endif // VK_GAME == 2
};

class mission_header : public mission_test, public testing::WithParamInterface<header_case>
{
};

TEST_P(mission_header, read_mission_file_reads_title_and_type)
{
	const auto &c = GetParam();
	put(std::string("m") + ext, c.text);
	mission_list_type list;
	ASSERT_EQ(read_mission_file(list, (std::string("m") + ext).c_str()), c.listed);
	// A rejected file must leave no entry behind, so the list's size has to agree with the return
	// value.
	ASSERT_EQ(list.size(), c.listed ? 1u : 0u);
	if (!c.listed)
		return;
	EXPECT_STREQ(list[0].mission_name.data(), c.title);
	EXPECT_EQ(list[0].anarchy_only_flag != 0, c.anarchy);
	// The path loses its extension but would keep a directory; this file lies at the root, so path
	// and file name are the same.
	EXPECT_EQ(list[0].path, "m");
	EXPECT_STREQ(list[0].file_name(), "m");
}

INSTANTIATE_TEST_SUITE_P(mission, mission_header, testing::ValuesIn(header_cases));

TEST_F(mission_test, read_mission_file_needs_an_extension_and_a_file)
{
	// The header is valid, so only the lack of an extension can make this file fail.
	put("noext", "name = x\n");
	mission_list_type list;
	EXPECT_FALSE(read_mission_file(list, "noext"));
	EXPECT_FALSE(read_mission_file(list, "absent.mn2"));
	EXPECT_TRUE(list.empty());
}

// A mission body and what loading it must give. levels has to equal the size of level_names, which
// the test indexes up to it; each secret pairs a level file with the number of the normal level it
// follows.
struct load_case
{
	const char *what;
	const char *text;
	bool loaded;
	unsigned levels;
	std::vector<const char *> level_names;
	std::vector<std::pair<const char *, int>> secrets;
};

std::ostream &operator<<(std::ostream &os, const load_case &c)
{
	return os << c.what << ": \"" << c.text << '"';
}

// A bad count (128, "2x", -1) or no levels at all fails the load, while a bad entry only ends its
// list and keeps what came before. With num_levels = 3 and an overlong third name, last_level is 2
// and l3.rl2 is not reached. Likewise "s1,0" ends the secrets at once, so the valid "s2,1" after
// it is lost. In game 2 the unknown "!foo" is fatal only under a "!name" title.
const load_case load_cases[] = {
    {"plain", "name = A\nnum_levels = 2\nlev01.rl2\nlev02.rl2\n", true, 2, {"lev01.rl2", "lev02.rl2"}, {}},
    {"comment after the count", "name = A\nnum_levels = 1 ; one\nlev01.rl2 trailing words\n", true, 1, {"lev01.rl2"}, {}},
    {"long word ends the list", "name = A\nnum_levels = 3\nl1.rl2\nl2.rl2\nabcdefghij.rl2\nl3.rl2\n", true, 2, {"l1.rl2", "l2.rl2"}, {}},
    {"list longer than its count", "name = A\nnum_levels = 1\nl1.rl2\nl2.rl2\n", true, 1, {"l1.rl2"}, {}},
    {"count above 127", "name = A\nnum_levels = 128\nl1.rl2\n", false, 0, {}, {}},
    {"count with junk", "name = A\nnum_levels = 2x\nl1.rl2\n", false, 0, {}, {}},
    {"negative count", "name = A\nnum_levels = -1\nl1.rl2\n", false, 0, {}, {}},
    {"no levels", "name = A\n", false, 0, {}, {}},
    {"name with a slash ends the list", "name = A\nnum_levels = 2\nl1.rl2\n../x.rl2\n", true, 1, {"l1.rl2"}, {}},
    {"secrets", "name = A\nnum_levels = 2\nl1\nl2\nnum_secrets = 2\ns1.rl2,1\ns2.rl2 , 2\n", true, 2, {"l1", "l2"}, {{"s1.rl2", 1}, {"s2.rl2", 2}}},
    {"secret after level 0 ends the list", "name = A\nnum_levels = 2\nl1\nl2\nnum_secrets = 2\ns1,0\ns2,1\n", true, 2, {"l1", "l2"}, {}},
    {"secret after a missing level ends the list", "name = A\nnum_levels = 2\nl1\nl2\nnum_secrets = 2\ns1,1\ns2,3\n", true, 2, {"l1", "l2"}, {{"s1", 1}}},
    {"secret without comma ends the list", "name = A\nnum_levels = 1\nl1\nnum_secrets = 1\ns1 1\n", true, 1, {"l1"}, {}},
    {"unknown lines are ignored", "name = A\nwhatever\nnum_levels = 1\nl1\n!foo\n", true, 1, {"l1"}, {}},
#if VK_GAME == 2
    {"critical directive", "!name = A\nnum_levels = 1\nl1\n!foo\n", false, 0, {}, {}},
#endif // VK_GAME == 2
};

class mission_load : public mission_test, public testing::WithParamInterface<load_case>
{
};

TEST_P(mission_load, load_mission_reads_levels_and_secrets)
{
	const auto &c = GetParam();
	put(std::string("missions/m") + ext, c.text);
	mission_list_type list;
	// Reading must succeed even for the cases that fail to load: the counts are not judged until
	// load_mission.
	ASSERT_TRUE(read_mission_file(list, (std::string("missions/m") + ext).c_str()));
	ASSERT_EQ(load_mission(&list[0]), c.loaded);
	ASSERT_EQ(Current_mission != nullptr, c.loaded);
	if (!c.loaded)
		return;
	const Mission &m = *Current_mission;
	ASSERT_EQ(m.last_level, c.levels);
	for (unsigned i = 0; i < c.levels; ++i)
		EXPECT_STREQ(m.level_names[i].data(), c.level_names[i]) << i;
	// Secret levels are numbered downwards from zero, so two of them give last_secret_level = -2,
	// and negating it gives their count.
	ASSERT_EQ(-m.last_secret_level, static_cast<int>(c.secrets.size()));
	for (std::size_t i = 0; i < c.secrets.size(); ++i)
	{
		EXPECT_STREQ(m.secret_level_names[i].data(), c.secrets[i].first) << i;
		EXPECT_EQ(m.secret_level_table[i], c.secrets[i].second) << i;
	}
}

INSTANTIATE_TEST_SUITE_P(mission, mission_load, testing::ValuesIn(load_cases));

TEST_F(mission_test, briefing_names_take_the_existing_text)
{
	// These two are present but must be picked for neither mission.
	put("brief.tex", "x");
	put("brief.txb", "x");
	put("finis.txb", "x");
	put("shafts.txb", "x");
	put(std::string("missions/shafts") + ext, "name = S\nnum_levels = 1\nl1\n");
	put(std::string("missions/other") + ext, "name = O\nbriefing = briefing-long.txt\nending = finis.txt more\nnum_levels = 1\nl1\n");
	put("briefing.tex", "x");
	mission_list_type list;
	ASSERT_TRUE(read_mission_file(list, (std::string("missions/shafts") + ext).c_str()));
	ASSERT_TRUE(read_mission_file(list, (std::string("missions/other") + ext).c_str()));
	ASSERT_TRUE(load_mission(&list[0]));
	// Without briefing or ending lines, the mission's own file name serves for both texts; only
	// the .txb of it exists.
	EXPECT_STREQ(Current_mission->briefing_text_filename.data(), "shafts.txb");
	EXPECT_STREQ(Current_mission->ending_text_filename.data(), "shafts.txb");
	// Names end at a blank or a '.' and are cut to 8 characters before the
	// extensions are tried.
	ASSERT_TRUE(load_mission(&list[1]));
	// "briefing-long.txt" is cut to "briefing", for which the .tex was written above; "finis.txt
	// more" stops at the dot and finds only finis.txb.
	EXPECT_STREQ(Current_mission->briefing_text_filename.data(), "briefing.tex");
	EXPECT_STREQ(Current_mission->ending_text_filename.data(), "finis.txb");
}

TEST_F(mission_test, mission_archive_follows_the_loaded_mission)
{
	put(std::string("missions/one") + ext, "name = One\nnum_levels = 1\nl1\n");
	put(std::string("missions/two") + ext, "name = Two\nnum_levels = 1\nl1\n");
	// Each archive holds one file of its own, so PHYSFS_exists tells which of the two is mounted.
	put("missions/one.hog", vkgen::hog_build({{"inone.txt", {'1'}}}));
	put("missions/two.hog", vkgen::hog_build({{"intwo.txt", {'2'}}}));
	mission_list_type list;
	ASSERT_TRUE(read_mission_file(list, (std::string("missions/one") + ext).c_str()));
	ASSERT_TRUE(read_mission_file(list, (std::string("missions/two") + ext).c_str()));
	ASSERT_TRUE(load_mission(&list[0]));
	EXPECT_TRUE(on_search_path("missions/one.hog"));
	EXPECT_TRUE(PHYSFS_exists("inone.txt"));
	ASSERT_TRUE(load_mission(&list[1]));
	EXPECT_FALSE(on_search_path("missions/one.hog"));
	EXPECT_TRUE(on_search_path("missions/two.hog"));
	EXPECT_FALSE(PHYSFS_exists("inone.txt"));
	EXPECT_TRUE(PHYSFS_exists("intwo.txt"));
	// Resetting the pointer is all it takes to unmount the archive; no separate unload call is
	// made.
	Current_mission.reset();
	EXPECT_FALSE(on_search_path("missions/two.hog"));
}

TEST_F(mission_test, failed_load_leaves_no_mission_and_no_archive)
{
	put(std::string("missions/one") + ext, "name = One\nnum_levels = 1\nl1\n");
	put(std::string("missions/empty") + ext, "name = Empty\n");
	put("missions/one.hog", vkgen::hog_build({}));
	put("missions/empty.hog", vkgen::hog_build({}));
	mission_list_type list;
	ASSERT_TRUE(read_mission_file(list, (std::string("missions/one") + ext).c_str()));
	ASSERT_TRUE(read_mission_file(list, (std::string("missions/empty") + ext).c_str()));
	ASSERT_TRUE(load_mission(&list[0]));
	EXPECT_FALSE(load_mission(&list[1]));
	// The mission loaded before is not kept or restored when the next load fails: both it and its
	// archive are gone.
	EXPECT_EQ(Current_mission, nullptr);
	EXPECT_FALSE(on_search_path("missions/one.hog"));
	EXPECT_FALSE(on_search_path("missions/empty.hog"));
}

#if VK_GAME == 2
TEST_F(mission_test, ham_directive_takes_only_plain_names)
{
	struct
	{
		const char *value;
		const char *stored;
	} cases[] = {
	    {"extra.ham", "extra.ham"},
	    {"../up.ham", ""},
	    {"sub/in.ham", ""},
	    {"a.ha", ""},
	    {"muchtoolong1.ham", ""},
	    {"", ""},
	};
	for (const auto &c : cases)
	{
		// The same file is overwritten for each value, so it must be read into a fresh list each
		// time.
		put("missions/h.mn2", std::string("!name = H\nnum_levels = 1\nl1\n!ham = ") + c.value + "\n");
		mission_list_type list;
		ASSERT_TRUE(read_mission_file(list, "missions/h.mn2"));
		ASSERT_TRUE(load_mission(&list[0])) << c.value;
		// A refused name does not fail the load: the field is still set, but holds an empty
		// string.
		ASSERT_TRUE(Current_mission->alternate_ham_file) << c.value;
		EXPECT_STREQ(Current_mission->alternate_ham_file->data(), c.stored) << c.value;
		EXPECT_EQ(Current_mission->vornask_version, Mission_path::vornask_version_type::vornask2a);
	}
}
#endif // VK_GAME == 2

TEST_F(mission_test, list_puts_builtins_first_and_sorts_the_rest)
{
	put_builtin();
	put("vornask.hog", vkgen::hog_build({}));
	put(std::string("missions/zeta") + ext, "name = zeta\n");
	put(std::string("missions/sub/deeper/alpha") + ext, "name = Alpha\n");
	put(std::string("missions/Mid") + ext, "name = mid\n");
	put(std::string("missions/brawl") + ext, "name = Brawl\ntype = anarchy\n");
	// This has a good header but the wrong extension; the "bad" file below has the right extension
	// but no title. Neither may be listed.
	put("missions/notes.txt", "name = Not a mission\n");
	put(std::string("missions/bad") + ext, "; no name\n");

	// Added missions sort by title, not by path: "Alpha" leads although sub/deeper/alpha would
	// come after Mid. The anarchy mission shows up only when build_mission_list is given 1.
	std::vector<std::string> expect_single, expect_multi;
#if VK_GAME == 2
	expect_single = {"vornask", "vn2", "sub/deeper/alpha", "Mid", "zeta"};
	expect_multi = {"vornask", "vn2", "sub/deeper/alpha", "brawl", "Mid", "zeta"};
#else
	expect_single = {"vornask", "sub/deeper/alpha", "Mid", "zeta"};
	expect_multi = {"vornask", "sub/deeper/alpha", "brawl", "Mid", "zeta"};
#endif // VK_GAME == 2
	for (int anarchy : {0, 1})
	{
		const auto list = build_mission_list(anarchy);
		std::vector<std::string> got;
		for (const auto &m : list)
			got.push_back(m.path.rfind("missions/", 0) == 0 ? m.path.substr(9) : m.path);
		EXPECT_EQ(got, anarchy ? expect_multi : expect_single) << "anarchy_mode " << anarchy;
		for (const auto &m : list)
		{
			if (m.path.rfind("missions/", 0) == 0)
			{
				EXPECT_EQ(m.builtin_hogsize, 0) << m.path;
			}
		}
	}
#if VK_GAME == 2
	const auto list = build_mission_list(0);
	EXPECT_EQ(list[0].vornask_version, Mission_path::vornask_version_type::vornask1);
	EXPECT_EQ(list[1].builtin_hogsize, PHYSFSX_fsize("vornask2.hog"));
#endif // VK_GAME == 2
}

TEST_F(mission_test, list_stops_without_the_builtin_mission)
{
#if VK_GAME == 2
	put("vornask2.hog", vkgen::hog_build({}));
	const char *const message = "Could not find required mission file <vn2.mn2>";
#else
	const char *const message = "vornask.hog not available!";
#endif // VK_GAME == 2
	// The statement runs in a child process, so the error handler is set inside it; the message
	// must reach stderr, where GoogleTest matches it.
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    build_mission_list(0);
	    },
	    message);
}

TEST_F(mission_test, builtin_game1_mission_has_its_fixed_layout)
{
	put_builtin();
	put("vornask.hog", vkgen::hog_build({}));
	auto list = build_mission_list(0);
	// Points into list, which therefore has to outlive the load_mission call.
	const mle *found = nullptr;
	for (const auto &m : list)
		if (m.path == "vornask")
			found = &m;
	ASSERT_NE(found, nullptr);
	ASSERT_TRUE(load_mission(found));
	EXPECT_EQ(Current_mission->last_level, 27);
	// Indexes start at 0, so entry 26 is level 27. In the same way secret_level_table[1] says that
	// the second secret level follows level 21.
	EXPECT_STREQ(Current_mission->level_names[26].data(), "level27.rdl");
	EXPECT_EQ(Current_mission->last_secret_level, -3);
	EXPECT_STREQ(Current_mission->secret_level_names[2].data(), "levels3.rdl");
	EXPECT_EQ(Current_mission->secret_level_table[1], 21);
	EXPECT_TRUE(on_search_path("vornask.hog"));
}

// Shared by both callbacks below; a test that uses it sets it to 0 first.
int selections;
// Returns nonzero, unlike stay_open, whose 0 keeps the selection window open after a choice.
int count_selection()
{
	return ++selections;
}

TEST_F(mission_test, select_mission_loads_a_lone_mission_at_once)
{
	put_builtin();
	selections = 0;
	// The built-in mission is the only entry, so it is loaded and the callback run before
	// select_mission returns, with no key pressed.
	EXPECT_EQ(select_mission(0, "pick", count_selection), 1);
	EXPECT_EQ(selections, 1);
	ASSERT_NE(Current_mission, nullptr);
	EXPECT_GT(Current_mission->last_level, 0);
}

int stay_open()
{
	++selections;
	return 0;
}

TEST_F(mission_test, select_mission_list_loads_the_chosen_entry)
{
	put_builtin();
	put(std::string("missions/alpha") + ext, "name = Alpha\nnum_levels = 1\nl1\n");
	put(std::string("missions/beta") + ext, "name = Beta\nnum_levels = 1\nl1\n");
	put(std::string("missions/empty") + ext, "name = Zero levels\n");
	// The last mission is remembered by title and matched without regard to case, so "ALPHA"
	// preselects "Alpha".
	std::snprintf(CGameCfg.LastMission.data(), CGameCfg.LastMission.size(), "ALPHA");
	selections = 0;
	ASSERT_EQ(select_mission(0, "pick", stay_open), 1);
	vkc::window *const box = vkc::window_get_front();
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(Current_mission, nullptr) << "nothing loads before a choice";
	// Alpha is preselected (entry 1, after the built-in); one down is Beta.
	vkc::window_send_event(*box, vkc::d_event_keycommand{vkc::EVENT_KEY_COMMAND, KEY_DOWN});
	EXPECT_EQ(vkc::window_send_event(*box, vkc::d_event_keycommand{vkc::EVENT_KEY_COMMAND, KEY_ENTER}), vkc::window_event_result::handled);
	ASSERT_NE(Current_mission, nullptr);
	EXPECT_EQ(Current_mission->path, "missions/beta");
	EXPECT_STREQ(CGameCfg.LastMission.data(), "Beta");
	EXPECT_EQ(selections, 1);
	ASSERT_TRUE(vkc::window_exists(box)) << "when_selected returned 0";
	vkc::window_close(box);
	EXPECT_FALSE(vkc::window_exists(box));
	// The configuration is global; clearing the title keeps it from preselecting an entry in a
	// later test.
	CGameCfg.LastMission[0] = 0;
}

TEST_F(mission_test, load_mission_by_name_ignores_case)
{
	put_builtin();
	put(std::string("missions/Shafts") + ext, "name = S\ntype = anarchy\nnum_levels = 1\nl1\n");
	// The name is matched against the file name, not the title "S", and anarchy missions are found
	// too. The stored path keeps the case of the file on disk.
	EXPECT_TRUE(load_mission_by_name("SHAFTS"));
	ASSERT_NE(Current_mission, nullptr);
	EXPECT_EQ(Current_mission->path, "missions/Shafts");
	EXPECT_FALSE(load_mission_by_name("nothing"));
}

TEST_F(mission_test, sample_addon_mission_loads_with_its_archive)
{
	const auto g = VK_GAME == 2 ? vkgen::game::vk2 : vkgen::game::vk1;
	vkgen::sample_write(dir(), g);
	// Start-up mounts the main archive, which holds the built-in mission.
	ASSERT_TRUE(PHYSFSX_addRelToSearchPath(vkgen::main_hog_name(g), 1));
	const auto list = build_mission_list(0);
	const mle *found = nullptr;
	for (const auto &m : list)
		if (!strcmp(m.file_name(), "shafts"))
			found = &m;
	ASSERT_NE(found, nullptr);
	ASSERT_TRUE(load_mission(found));
	EXPECT_EQ(Current_mission->last_level, 2);
	EXPECT_TRUE(on_search_path("missions/shafts.hog"));
}

} // namespace
