/*
 * Missions and the mission list.
 *
 * Mission files are outside input: every count is checked against what the
 * arrays hold, a level list never grows beyond its count, and no name read
 * from a mission file may reach outside the data directories (names with
 * '/', '\\' or ".." are refused).
 */
#include "mission.h"

#include "cgamecfg.h"
#include "console.h"
#include "errors.h"
#include "movie.h"
#include "newmenu.h"
#include "physfsx.h"
#include "polyobj.h"
#include "text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vks
{

namespace
{

constexpr char src[] = "similar/main/mission";

using vornask_version_type = Mission_path::vornask_version_type;

// Line capacities: the list scan reads short header lines, loading reads
// whole lines.
constexpr std::size_t HEADER_LINE_SIZE = 80;
constexpr std::size_t MISSION_LINE_SIZE = 4096;

// A built-in mission whose layout is fixed in the program: the smaller
// editions of the game data, recognised by the size of their archive.
struct fixed_mission
{
	// In the tables this is the key that find_edition compares. builtin1_full holds 0 because
	// load_mission picks it directly instead of by size.
	int32_t hogsize;
	const char *title;
	const char *path;
	unsigned levels;
	const char *level_format; // takes the level number 1..levels
	unsigned secrets;
	const char *secret_format; // takes the secret number 1..secrets
	// Room for three entries, so secrets must not exceed 3: apply_fixed_layout reads one entry for
	// each secret level.
	uint8_t secret_table[3];
	const char *briefing;
	const char *ending;
};

#if VK_GAME == 2
// These sizes only decide whether build_mission_list prints a warning. An unlisted size still goes
// on to read BUILTIN_MISSION_FILE.
constexpr int32_t builtin_full_hogsizes[] = {7110007, 7595079, 7107354};
constexpr fixed_mission builtin2_editions[] = {
    {6132957, "Vornask 2: Shortrun", "vn2demo", 3, "short%02d.rl2", 0, "", {}, "robot.txb", "endshort.txb"},
    {2292566, "Vornask 2: Trial", "vn2trial", 2, "trial%02d.rl2", 0, "", {}, "robot.txb", "endtrial.txb"},
    {4292746, "Vornask 2: Preview", "vn2prev", 4, "prev%02d.rl2", 1, "prevs%1d.rl2", {2}, "robot.txb", "endprev.txb"},
};
#endif // VK_GAME == 2

constexpr char builtin1_title[] = "Vornask: Opalrun";
constexpr int32_t builtin1_full_hogsizes[] = {6856701, 7261423, 7456179, 6856183};
constexpr fixed_mission builtin1_full{0, builtin1_title, "vornask", 27, "level%02d.rdl", 3, "levels%1d.rdl", {10, 21, 24}, "briefing.txb", "endreg.txb"};
// Every row uses the path "vornask", since load_mission recognises the built-in game-1 mission by
// exactly that path and then looks up the row by archive size.
constexpr fixed_mission builtin1_editions[] = {
    {4494862, "Vornask: Opalrun Trial", "vornask", 7, "level%02d.rdl", 0, "", {}, "briefing.txb", "endtrial.txb"},
    {4492107, "Vornask: Opalrun Trial", "vornask", 7, "level%02d.rdl", 0, "", {}, "briefing.txb", "endtrial.txb"},
    {2365676, "Vornask: Opalrun Shortrun", "vornask", 3, "level%02d.rdl", 0, "", {}, "briefing.txb", "endshort.txb"},
    {3370339, "Vornask: Opalrun Shortrun", "vornask", 3, "level%02d.rdl", 0, "", {}, "briefing.txb", "endshort.txb"},
    {2339773, "Vornask: Opalrun Shortrun", "vornask", 3, "level%02d.rdl", 0, "", {}, "briefing.txb", "endshort.txb"},
};

// Returns a pointer into the static table, valid for the whole run, or null when no edition has
// that size. Callers take null to mean the full game or an unknown archive.
template <std::size_t N>
const fixed_mission *find_edition(const fixed_mission (&table)[N], int32_t hogsize)
{
	for (const auto &e : table)
		if (e.hogsize == hogsize)
			return &e;
	return nullptr;
}

template <std::size_t N>
bool is_one_of(const int32_t (&sizes)[N], int32_t s)
{
	return std::find(std::begin(sizes), std::end(sizes), s) != std::end(sizes);
}

// Whether the line starts with the keyword, ignoring case.
bool istok(const char *line, const char *keyword)
{
	// Only the prefix is compared, so "name" also accepts "names = x". Callers test the more
	// specific meaning of a line through the order of their checks.
	return !strncasecmp(line, keyword, std::strlen(keyword));
}

// The value after the first '=', blanks skipped; null without '='.
char *get_value(char *line)
{
	// The result points into the caller's line, so it can be edited in place and lasts only until
	// the next line is read. "type = anarchy" gives "anarchy"; "ending=" gives an empty string,
	// not null.
	char *t = std::strchr(line, '=');
	if (!t)
		return nullptr;
	++t;
	while (*t == ' ' || *t == '\t')
		++t;
	return t;
}

// Cut the value at ';' and remove trailing blanks.
void trim_value(char *value)
{
	if (char *c = std::strchr(value, ';'))
		*c = 0;
	// The length is taken after the cut, so blanks before the comment go too: "Foo Bar  ; note"
	// becomes "Foo Bar". A value made only of blanks ends up empty.
	std::size_t n = std::strlen(value);
	while (n && std::isspace(static_cast<unsigned char>(value[n - 1])))
		value[--n] = 0;
}

// Names read from mission files stay inside the data directories.
bool name_is_safe(const char *name, std::size_t len)
{
	for (std::size_t i = 0; i < len; ++i)
	{
		if (name[i] == '/' || name[i] == '\\' || name[i] == ':')
			return false;
		// A single dot is allowed because level names carry an extension: "a.rdl" passes, "a..rdl"
		// does not.
		if (name[i] == '.' && i + 1 < len && name[i + 1] == '.')
			return false;
	}
	return true;
}

// A count line: n at most 127, followed only by blanks or a ';' comment.
bool parse_count(const char *value, unsigned &n)
{
	// The first character must be a digit because strtoul itself would take a sign, and "-1" would
	// wrap to a huge number.
	if (!value || !std::isdigit(static_cast<unsigned char>(*value)))
		return false;
	char *end;
	const unsigned long v = std::strtoul(value, &end, 10);
	while (*end == ' ' || *end == '\t')
		++end;
	if (*end && *end != ';')
		return false;
	// strtoul returns ULONG_MAX on overflow, so an overlong number is refused here as well. The
	// limit also keeps the count within uint8_t and its negative within int8_t, the types the
	// mission stores.
	if (v > MAX_LEVELS_PER_MISSION)
		return false;
	n = static_cast<unsigned>(v);
	return true;
}

// The kind a name line sets, or false when the line is no name line.
bool name_line_kind(const char *line, vornask_version_type &kind)
{
	if (istok(line, "name"))
		kind = vornask_version_type::vornask2;
#if VK_GAME == 2
	else if (istok(line, "xname"))
		kind = vornask_version_type::vornask2x;
	else if (istok(line, "zname"))
		kind = vornask_version_type::vornask2z;
	else if (istok(line, "!name"))
		kind = vornask_version_type::vornask2a;
#endif // VK_GAME == 2
	else
		return false;
	return true;
}

// The first n (at most 8) characters of text plus ".tex" if that file
// exists, else plus ".txb" if that exists, else an empty name.
void set_briefing_filename(d_fname &f, const char *text, std::size_t n)
{
	// Capping n at the length of text keeps the check and the copy below from reading past its
	// terminator.
	n = std::min<std::size_t>({n, 8, std::strlen(text)});
	// Clearing first means that a refused or missing file leaves an empty name instead of an
	// earlier default.
	f.copy_if("", 1);
	if (!n || !name_is_safe(text, n))
		return;
	// Eight characters, a four-character extension and the terminator fill exactly 13 bytes.
	char name[13];
	std::snprintf(name, sizeof(name), "%.*s.tex", static_cast<int>(n), text);
	if (!PHYSFSX_exists_ignorecase(name))
		std::snprintf(name, sizeof(name), "%.*s.txb", static_cast<int>(n), text);
	if (PHYSFSX_exists_ignorecase(name))
		f.copy_if(name, sizeof(name));
}

// The briefing or ending name of a keyword line: the value up to its first
// blank or '.', so that a name given with its extension finds the file.
void set_briefing_from_value(d_fname &f, char *value)
{
	// Without '=' the name already set stays in force; with a value, even an empty one, it is
	// replaced.
	if (!value)
		return;
	const std::size_t n = std::strcspn(value, " \t;.");
	set_briefing_filename(f, value, n);
}

// Fills in everything that load_mission would otherwise read from a mission file. With
// builtin1_full the levels are level01.rdl to level27.rdl, and levels1.rdl, levels2.rdl and
// levels3.rdl are paired with levels 10, 21 and 24.
void apply_fixed_layout(Mission &m, const fixed_mission &e)
{
	m.last_level = static_cast<uint8_t>(e.levels);
	m.level_names = std::make_unique<d_fname[]>(e.levels);
	char name[16];
	for (unsigned i = 0; i < e.levels; ++i)
	{
		std::snprintf(name, sizeof(name), e.level_format, i + 1);
		m.level_names[i].copy_if(name, sizeof(name));
	}
	m.n_secret_levels = static_cast<uint8_t>(e.secrets);
	// Secret levels are numbered downwards from -1, so three of them give a last_secret_level of
	// -3.
	m.last_secret_level = static_cast<int8_t>(-static_cast<int>(e.secrets));
	m.secret_level_names = std::make_unique<d_fname[]>(e.secrets);
	m.secret_level_table = std::make_unique<uint8_t[]>(e.secrets);
	for (unsigned i = 0; i < e.secrets; ++i)
	{
		std::snprintf(name, sizeof(name), e.secret_format, i + 1);
		m.secret_level_names[i].copy_if(name, sizeof(name));
		m.secret_level_table[i] = e.secret_table[i];
	}
	m.briefing_text_filename.copy_if(e.briefing);
	m.ending_text_filename.copy_if(e.ending);
}

// The mission archive of an add-on: its path with ".hog".
std::string mission_archive_name(const Mission_path &m)
{
	return m.path + ".hog";
}

// Walks the directory tree depth first. path is one buffer shared by all recursion depths; it must
// end in '/' on entry and has its original content again on return. The scan stops adding once the
// list holds MAX_MISSIONS entries, built-in ones included.
void add_missions_to_list(mission_list_type &list, std::string &path, int anarchy_mode)
{
	const PHYSFSX_uncounted_list names{PHYSFS_enumerateFiles(path.c_str())};
	if (!names)
		return;
	const std::size_t base = path.size();
	for (char **i = names.get(); *i && list.size() < MAX_MISSIONS; ++i)
	{
		const std::size_t len = std::strlen(*i);
		// The path with the entry and a '/' behind must fit the buffer.
		if (base + len + 2 > PHYSFSX_PATH_MAX)
			continue;
		// Drops what the previous entry appended. With "missions/" as the base, "foo.msn" gives
		// "missions/foo.msn", and a directory "bar" is scanned as "missions/bar/".
		path.resize(base);
		path += *i;
		PHYSFS_Stat st;
		if (PHYSFS_stat(path.c_str(), &st) && st.filetype == PHYSFS_FILETYPE_DIRECTORY)
		{
			path += '/';
			add_missions_to_list(list, path, anarchy_mode);
		}
		else if (len >= 5 && (!strcasecmp(*i + len - 4, ".msn")
#if VK_GAME == 2
		                      || !strcasecmp(*i + len - 4, ".mn2")
#endif // VK_GAME == 2
		                          ))
		{
			if (read_mission_file(list, path.c_str()))
			{
				// The flag is known only after the header was read, so the entry is appended first
				// and taken off again when anarchy missions are not wanted.
				if (list.back().anarchy_only_flag && !anarchy_mode)
					list.pop_back();
				else
					list.back().builtin_hogsize = 0;
			}
		}
	}
	path.resize(base);
}

// Swap the first entry from front on whose file name is name to front.
void promote(mission_list_type &list, std::size_t &front, const char *name)
{
	// Entries before front are already placed and are not searched. Without a match nothing moves
	// and front stays, so the next promoted name takes that slot.
	for (std::size_t i = front; i < list.size(); ++i)
		if (!strcasecmp(list[i].file_name(), name))
		{
			std::swap(list[i], list[front]);
			++front;
			return;
		}
}

// State of an open mission list box. titles points into the mission_name buffers of list, so list
// must not change once titles is filled.
struct mission_menu
{
	mission_list_type list;
	std::vector<const char *> titles;
	int (*when_selected)();
};

int mission_menu_handler(listbox *, const vkc::d_event &event, void *userdata)
{
	auto *const mm = static_cast<mission_menu *>(userdata);
	if (event.type == vkc::EVENT_WINDOW_CLOSE)
	{
		// select_mission gave up ownership when it opened the box, so the state is freed here, and
		// mm must not be used afterwards.
		delete mm;
		return 0;
	}
	if (event.type != vkc::EVENT_NEWMENU_SELECTED)
		return 0;
	const int citem = static_cast<const d_select_event &>(event).citem;
	if (citem < 0 || static_cast<std::size_t>(citem) >= mm->list.size())
		return 1;
	const mle &m = mm->list[citem];
	// Stored before loading, so the choice is preselected next time even if the load fails.
	std::snprintf(CGameCfg.LastMission.data(), CGameCfg.LastMission.size(), "%s", m.mission_name.data());
	if (!load_mission(&m))
	{
		nm_messagebox_str(nullptr, {Text_string[TXT_OK]}, Text_string[TXT_MISSION_ERROR]);
		return 1;
	}
	return mm->when_selected() ? 0 : 1;
}

} // namespace

std::unique_ptr<Mission> Current_mission;

// filename is an offset, not a pointer, so it stays right when the object is copied or moved.
// "missions/foo" gives 9, and a path without '/' gives 0.
Mission_path::Mission_path(std::string p)
    : path(std::move(p))
{
	const auto slash = path.rfind('/');
	filename = slash == std::string::npos ? 0 : slash + 1;
}

// Copies just the list entry's data. The level names and text files are filled in later by
// load_mission.
Mission::Mission(const mle &m)
    : Mission_path(m), builtin_hogsize(m.builtin_hogsize), mission_name(m.mission_name), anarchy_only_flag(m.anarchy_only_flag), vornask_version(m.vornask_version)
{
}

// Unmounts the add-on's archive if load_mission mounted it. This covers both replacing
// Current_mission and abandoning a load halfway.
Mission::~Mission()
{
	if (archive_mounted && !path.empty())
		PHYSFSX_removeRelFromSearchPath(mission_archive_name(*this).c_str());
}

// Appends one entry from the first two lines of a mission file, or returns false and leaves the
// list unchanged. The first line must be a name line with a value; the type line is optional but
// counts only as the second line.
bool read_mission_file(mission_list_type &list, const char *pathname)
{
	auto fp = PHYSFSX_openReadBuffered(pathname);
	if (!fp)
		return false;
	const char *const slash = std::strrchr(pathname, '/');
	const char *const ext = std::strchr(slash ? slash + 1 : pathname, '.');
	if (!ext)
		return false;
	mle entry;
	static_cast<Mission_path &>(entry) = Mission_path(std::string(pathname, ext));
	// The version follows the extension: ".mn2" has '2' at index 3, ".msn" has 'n'. load_mission
	// later uses the version to rebuild the file name from path.
	entry.vornask_version = std::strlen(ext) >= 4 && ext[3] == '2' ? vornask_version_type::vornask2 : vornask_version_type::vornask1;
	PHYSFSX_gets_line_t<HEADER_LINE_SIZE> line;
	if (!PHYSFSX_fgets(line, fp))
		return false;
	// Needed only for the call; the exact kind is worked out again in load_mission.
	vornask_version_type kind;
	char *value;
	if (!name_line_kind(line.line(), kind) || !(value = get_value(line.line())))
		return false;
	trim_value(value);
	entry.mission_name.copy_if(value, MISSION_NAME_LEN);
	if (PHYSFSX_fgets(line, fp) && istok(line.line(), "type"))
		if (const char *t = get_value(line.line()))
			entry.anarchy_only_flag = istok(t, "anarchy");
	list.push_back(std::move(entry));
	return true;
}

// Built-in missions are added first, then those found below "missions/". The result starts with
// the promoted entries, followed by the rest sorted by title without regard to case.
mission_list_type build_mission_list(int anarchy_mode)
{
	mission_list_type list;
#if VK_GAME == 2
	const char *builtin_name = nullptr;
	{
		int32_t s = PHYSFSX_fsize("vornask2.hog");
		// A negative size means the file was not found, so the demo archive is tried next. If both
		// are missing, s stays negative, matches no edition and falls through to the mission file.
		if (s < 0)
			s = PHYSFSX_fsize("vn2demo.hog");
		if (const fixed_mission *e = find_edition(builtin2_editions, s))
		{
			mle m;
			static_cast<Mission_path &>(m) = Mission_path(e->path);
			m.mission_name.copy_if(e->title);
			list.push_back(std::move(m));
		}
		else
		{
			if (!is_one_of(builtin_full_hogsizes, s))
				con_printf(CON_URGENT, "Unknown hogsize %d, trying %s\n", s, BUILTIN_MISSION_FILE);
			if (!read_mission_file(list, BUILTIN_MISSION_FILE))
				Error(src, __LINE__, __func__, "Could not find required mission file <%s>", BUILTIN_MISSION_FILE);
		}
		// The nonzero size marks the entry as built-in: load_mission then looks for a fixed layout
		// and does not mount an archive of its own for it.
		list.back().builtin_hogsize = s;
		list.back().vornask_version = vornask_version_type::vornask2;
		list.back().anarchy_only_flag = 0;
	}
#endif // VK_GAME == 2
	if (PHYSFSX_exists_ignorecase("vornask.hog"))
	{
		const int32_t s = PHYSFSX_fsize("vornask.hog");
		mle m;
		static_cast<Mission_path &>(m) = Mission_path("vornask");
		m.vornask_version = vornask_version_type::vornask1;
		if (const fixed_mission *e = find_edition(builtin1_editions, s))
			m.mission_name.copy_if(e->title);
		else
		{
			if (!is_one_of(builtin1_full_hogsizes, s))
				con_printf(CON_URGENT, "Unknown VN1 hogsize %d\n", s);
			m.mission_name.copy_if(builtin1_title);
		}
		list.push_back(std::move(m));
	}
#if VK_GAME == 1
	else
		Error(src, __LINE__, __func__, "vornask.hog not available!\n");
#endif // VK_GAME == 1
#if VK_GAME == 2
	// The entry may have moved; keep its name, not a pointer into the list.
	const std::string builtin_path = list.front().path;
	builtin_name = builtin_path.c_str();
#endif // VK_GAME == 2
	std::string path = "missions/";
	add_missions_to_list(list, path, anarchy_mode);
	// front counts the entries already placed. The promotions run in display order, and the sort
	// below starts behind them so it cannot disturb them.
	std::size_t front = 0;
	promote(list, front, "vornask");
#if VK_GAME == 2
	promote(list, front, builtin_name);
#endif // VK_GAME == 2
	promote(list, front, "vk2");
	std::stable_sort(list.begin() + static_cast<std::ptrdiff_t>(front), list.end(), [](const mle &a, const mle &b)
	                 { return strcasecmp(a.mission_name.data(), b.mission_name.data()) < 0; });
	return list;
}

// Makes the given list entry the current mission, from a fixed layout or from its mission file. On
// failure it returns false with Current_mission empty, since the old mission is dropped before the
// new one is read.
bool load_mission(const mle *mission)
{
#if VK_GAME == 2
	close_extra_robot_movie();
#endif // VK_GAME == 2
	// Runs the old mission's destructor now, so its archive is off the search path before any file
	// of the new mission is looked up.
	Current_mission.reset();
	auto m = std::make_unique<Mission>(*mission);
	if (m->vornask_version == vornask_version_type::vornask1)
	{
		if (!PHYSFSX_addRelToSearchPath("vornask.hog", 1))
			con_printf(CON_URGENT, "vornask.hog not available, this mission may be missing some files required for briefings and exit sequence\n");
		// Only the built-in entry has this bare path; missions found by the scan begin with
		// "missions/".
		if (m->path == "vornask")
		{
			const fixed_mission *e = find_edition(builtin1_editions, PHYSFSX_fsize("vornask.hog"));
			// Any size not among the smaller editions gets the full 27-level layout.
			apply_fixed_layout(*m, e ? *e : builtin1_full);
			Current_mission = std::move(m);
			return true;
		}
	}
	else
		// Only game-1 missions take their textures and briefings from the
		// game-1 archive.
		PHYSFSX_removeRelFromSearchPath("vornask.hog");
#if VK_GAME == 2
	if (m->builtin_hogsize)
	{
		if (const fixed_mission *e = find_edition(builtin2_editions, m->builtin_hogsize))
		{
			apply_fixed_layout(*m, *e);
			Current_mission = std::move(m);
			return true;
		}
		m->briefing_text_filename.copy_if("robot.txb");
	}
#endif // VK_GAME == 2
	const std::string file = m->path + (m->vornask_version == vornask_version_type::vornask1 ? ".msn" : ".mn2");
	auto fp = PHYSFSX_openReadBuffered(file.c_str());
	if (!fp)
		return false;
	// Add-ons only. The archive has to be mounted before the briefing lookup, which checks that
	// files exist and would otherwise miss those inside the archive.
	if (!m->builtin_hogsize)
	{
		m->archive_mounted = PHYSFSX_addRelToSearchPath(mission_archive_name(*m).c_str(), 1) != 0;
		const char *const name = m->file_name();
		const std::size_t n = std::strcspn(name, ".");
		// The default briefing is named after the mission: "missions/foo" tries foo.tex, then
		// foo.txb. The ending starts out the same, and keyword lines below can replace either.
		set_briefing_filename(m->briefing_text_filename, name, n);
		m->ending_text_filename = m->briefing_text_filename;
	}
	bool name_seen = false;
	PHYSFSX_gets_line_t<MISSION_LINE_SIZE> line;
	char *buf;
	while ((buf = PHYSFSX_fgets(line, fp)))
	{
		vornask_version_type kind;
		// Only the first name line sets the kind. It has to come before any '!' directive, because
		// those are honoured only once the version is vornask2a.
		if (!name_seen && name_line_kind(buf, kind))
		{
			name_seen = true;
#if VK_GAME == 2
			if (m->vornask_version != vornask_version_type::vornask1)
				m->vornask_version = kind;
#endif // VK_GAME == 2
			continue;
		}
		unsigned n;
		if (istok(buf, "briefing"))
			set_briefing_from_value(m->briefing_text_filename, get_value(buf));
		else if (istok(buf, "ending"))
			set_briefing_from_value(m->ending_text_filename, get_value(buf));
		else if (istok(buf, "num_levels"))
		{
			if (!parse_count(get_value(buf), n))
				continue;
			m->level_names = std::make_unique<d_fname[]>(n);
			// last_level counts the names accepted so far, so a short file or a refused name
			// leaves a shorter list, and a repeated num_levels starts again from zero.
			m->last_level = 0;
			while (m->last_level < n && (buf = PHYSFSX_fgets(line, fp)))
			{
				const std::size_t len = std::strcspn(buf, " \t");
				if (!len || len > d_fname::maximum_length || !name_is_safe(buf, len))
					break;
				m->level_names[m->last_level].copy_if(buf, len);
				++m->last_level;
			}
		}
		else if (istok(buf, "num_secrets"))
		{
			if (!parse_count(get_value(buf), n))
				continue;
			m->n_secret_levels = static_cast<uint8_t>(n);
			m->last_secret_level = 0;
			m->secret_level_names = std::make_unique<d_fname[]>(n);
			m->secret_level_table = std::make_unique<uint8_t[]>(n);
			for (unsigned i = 0; i < n && (buf = PHYSFSX_fgets(line, fp)); ++i)
			{
				char *const comma = std::strchr(buf, ',');
				if (!comma)
					break;
				// The name ends at the first blank or at the comma, whichever comes first:
				// "levels1.rdl,10" gives an 11-character name and level 10.
				const std::size_t len = std::min(std::strcspn(buf, " \t"), static_cast<std::size_t>(comma - buf));
				if (!len || len > d_fname::maximum_length || !name_is_safe(buf, len))
					break;
				const long level = std::strtol(comma + 1, nullptr, 10);
				// The level must already be in the list, so num_levels has to come before
				// num_secrets; otherwise last_level is 0 and the first secret line ends the loop.
				if (level <= 0 || level > m->last_level)
					break;
				m->secret_level_names[i].copy_if(buf, len);
				m->secret_level_table[i] = static_cast<uint8_t>(level);
				// Counts down for each accepted entry, so two accepted secrets give -2 even if the
				// line announced three.
				--m->last_secret_level;
			}
		}
#if VK_GAME == 2
		else if (buf[0] == '!' && m->vornask_version == vornask_version_type::vornask2a)
		{
			if (istok(buf + 1, "ham"))
			{
				m->alternate_ham_file = std::make_unique<d_fname>();
				char *const v = get_value(buf);
				if (!v || !*v)
				{
					con_printf(CON_URGENT, "Mission %s has no HAM.", m->path.c_str());
					continue;
				}
				trim_value(v);
				const std::size_t len = std::strlen(v);
				if (len < 5)
					con_printf(CON_URGENT, "Mission %s has short HAM \"%s\".", m->path.c_str(), v);
				else if (len > d_fname::maximum_length)
					con_printf(CON_URGENT, "Mission %s has excessive HAM \"%s\".", m->path.c_str(), v);
				else if (!name_is_safe(v, len))
					con_printf(CON_URGENT, "Mission %s has unsafe HAM \"%s\".", m->path.c_str(), v);
				else
				{
					m->alternate_ham_file->copy_if(v, len);
					con_printf(CON_VERBOSE, "Mission %s will use HAM %s.", m->path.c_str(), v);
				}
			}
			else
			{
				con_printf(CON_URGENT, "Mission %s uses unsupported critical directive \"%s\".", m->path.c_str(), buf);
				// An unknown directive makes the whole mission unusable: zero levels trips the
				// check after the loop, and the load fails.
				m->last_level = 0;
				break;
			}
		}
#endif // VK_GAME == 2
	}
	// Returning here destroys m, which also unmounts the archive mounted above.
	if (!m->last_level)
		return false;
	// m is null from here on, so later steps must go through Current_mission.
	Current_mission = std::move(m);
	free_polygon_models();
#if VK_GAME == 2
	if (load_mission_ham())
		init_extra_robot_movie(Current_mission->path.c_str());
#else
	load_mission_ham();
#endif // VK_GAME == 2
	return true;
}

// Builds a fresh list with anarchy missions included and loads the first entry whose file name,
// without directory, matches in any case. The list lives only for this call, which is enough
// because load_mission copies the entry.
bool load_mission_by_name(const char *name)
{
	const auto list = build_mission_list(1);
	for (const auto &m : list)
		if (!strcasecmp(m.file_name(), name))
			return load_mission(&m);
	return false;
}

// With more than one mission this only opens the list box and returns 1; loading and when_selected
// then happen in mission_menu_handler. With a single mission there is nothing to choose, so it is
// loaded at once and the result tells whether that worked.
int select_mission(int anarchy_mode, const char *message, int (*when_selected)())
{
	auto list = build_mission_list(anarchy_mode);
	if (list.size() > 1)
	{
		auto mm = std::make_unique<mission_menu>();
		// The list moves into its final place before titles takes pointers into its entries.
		mm->list = std::move(list);
		mm->when_selected = when_selected;
		int default_item = 0;
		for (std::size_t i = 0; i < mm->list.size(); ++i)
		{
			mm->titles.push_back(mm->list[i].mission_name.data());
			// If several missions share the remembered title, the last one is preselected; without
			// a match the first entry is.
			if (!strcasecmp(mm->list[i].mission_name.data(), CGameCfg.LastMission.data()))
				default_item = static_cast<int>(i);
		}
		// Ownership passes to the list box handler, which deletes the state when the window
		// closes.
		mission_menu *const p = mm.release();
		newmenu_listbox1(message, static_cast<unsigned>(p->titles.size()), p->titles.data(), 1, default_item, mission_menu_handler, p);
		return 1;
	}
	const bool loaded = !list.empty() && load_mission(&list.front());
	when_selected();
	return loaded;
}

} // namespace vks
