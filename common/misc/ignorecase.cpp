/*
 * Letter-case correction of virtual paths.
 *
 * An element that does not exist as written takes the first spelling, in
 * byte order, of the names in its directory that equal it ignoring case.
 * The names come from three places:
 * - archives on the search path, whose contents cannot change while they
 *   are mounted: their names are indexed per virtual directory (upper-cased
 *   name -> smallest spelling) once, and the index is dropped whenever the
 *   search path changes (a mount, an unmount, or an archive file replaced
 *   under the same path);
 * - real directories on the search path, which may gain or lose files at
 *   any time (the user's directory gets configuration files and
 *   screenshots): read afresh on every lookup, so that they are never
 *   indexed;
 * - mount points, which make directories of their own.
 * Looking up a missing name therefore costs the same for an archive of a
 * hundred files and one of ten thousand.
 */
#include "physfs-ignorecase.h"
#include "physfsx.h"

#include <physfs.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{

struct list_deleter
{
	void operator()(char **list) const { PHYSFS_freeList(list); }
};

char ascii_upper(char c)
{
	return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string fold(std::string_view name)
{
	std::string out(name);
	for (char &c : out)
		c = ascii_upper(c);
	return out;
}

// Keep in best the smaller of it and name (byte order, as PhysicsFS sorts
// its listings).
void keep_smallest(std::string &best, std::string_view name)
{
	if (best.empty() || name < std::string_view(best))
		best = name;
}

// One entry of the search path.
struct mount_entry
{
	std::string dir;        // as PhysicsFS lists it
	std::string mountpoint; // "" for the root, else "a/b/"
	bool live;              // a real directory
	// Which archive file is mounted: replaced or rewritten files differ.
	dev_t dev;
	ino_t ino;
	off_t size;
	long mtime_sec, mtime_nsec;
	bool operator==(const mount_entry &) const = default;
};

// The names of the archives in one virtual directory.
struct dir_index
{
	// Upper-cased name -> its smallest spelling.
	std::unordered_map<std::string, std::string> smallest;
	// Names that a real directory also held when the index was built, so
	// that it cannot tell whether an archive has them too; by upper-cased
	// name. If one of them leaves its real directory the index is rebuilt.
	std::unordered_map<std::string, std::vector<std::string>> shared;
};

std::vector<mount_entry> search_path;
std::unordered_map<std::string, dir_index> indexes;

// Which archive file is at path (all zero when it cannot be read).
void identify_archive(mount_entry &m, const struct stat &st)
{
	m.dev = st.st_dev;
	m.ino = st.st_ino;
	m.size = st.st_size;
	m.mtime_sec = st.st_mtim.tv_sec;
	m.mtime_nsec = st.st_mtim.tv_nsec;
}

mount_entry describe_mount(const char *dir)
{
	mount_entry m{};
	m.dir = dir;
	const char *const mp = PHYSFS_getMountPoint(dir);
	m.mountpoint = mp ? mp : "";
	while (!m.mountpoint.empty() && m.mountpoint.front() == '/')
		m.mountpoint.erase(0, 1);
	struct stat st;
	if (::stat(dir, &st) == 0)
	{
		m.live = S_ISDIR(st.st_mode);
		if (!m.live)
			identify_archive(m, st);
	}
	return m;
}

// Whether the search-path entry dir is still what m describes. A real
// directory stays one while it is mounted; an archive is looked at again.
bool same_mount(const char *dir, const mount_entry &m)
{
	if (m.dir != dir)
		return false;
	const char *mp = PHYSFS_getMountPoint(dir);
	if (!mp)
		return false;
	while (*mp == '/')
		++mp;
	if (m.mountpoint != mp)
		return false;
	if (m.live)
		return true;
	mount_entry now = m;
	struct stat st;
	if (::stat(dir, &st) == 0)
		identify_archive(now, st);
	else
		identify_archive(now, {});
	return now == m;
}

// Bring the view of the search path up to date; a change drops every index.
void refresh_search_path()
{
	const std::unique_ptr<char *[], list_deleter> list(PHYSFS_getSearchPath());
	std::size_t n = 0;
	bool same = true;
	if (list)
		for (char **i = list.get(); *i && same; ++i, ++n)
			same = n < search_path.size() && same_mount(*i, search_path[n]);
	if (same && n == search_path.size())
		return;
	search_path.clear();
	indexes.clear();
	if (list)
		for (char **i = list.get(); *i; ++i)
			search_path.push_back(describe_mount(*i));
}

// Where virtual directory dir lies inside mount m: its path relative to the
// mount's root, or false when the mount does not reach it.
bool path_in_mount(const mount_entry &m, const std::string &dir, std::string &rel)
{
	if (m.mountpoint.empty())
	{
		rel = dir;
		return true;
	}
	// mountpoint is "a/b/": dir is "a/b" or below it.
	const std::string_view mp(m.mountpoint.data(), m.mountpoint.size() - 1);
	if (dir == mp)
	{
		rel.clear();
		return true;
	}
	if (dir.size() > mp.size() && dir.compare(0, mp.size(), mp) == 0 && dir[mp.size()] == '/')
	{
		rel = dir.substr(mp.size() + 1);
		return true;
	}
	return false;
}

// Call f(name, real path of its directory) with every name of virtual
// directory dir in the real directories of the search path, read now.
template <typename F>
void for_each_live_name(const std::string &dir, F f)
{
	const std::string sep = PHYSFS_getDirSeparator();
	for (const mount_entry &m : search_path)
	{
		std::string rel;
		if (!m.live || !path_in_mount(m, dir, rel))
			continue;
		std::string real = PHYSFSX_systemPath(m.dir, rel);
		const std::unique_ptr<DIR, int (*)(DIR *)> d(::opendir(real.c_str()), ::closedir);
		if (!d)
			continue;
		if (!rel.empty())
			real += sep;
		while (const dirent *const e = ::readdir(d.get()))
		{
			const std::string_view name = e->d_name;
			if (name != "." && name != "..")
				f(name, real);
		}
	}
}

// Whether PhysicsFS shows the entry of a real directory: symbolic links
// only when they are permitted.
bool shown_by_physfs(const std::string &real_dir, std::string_view name)
{
	if (PHYSFS_symbolicLinksPermitted())
		return true;
	struct stat st;
	return ::lstat((real_dir + std::string(name)).c_str(), &st) != 0 || !S_ISLNK(st.st_mode);
}

// Call f with the directory names that mount points make in dir.
template <typename F>
void for_each_mount_point_name(const std::string &dir, F f)
{
	for (const mount_entry &m : search_path)
	{
		const std::string &mp = m.mountpoint;
		std::size_t start;
		if (dir.empty())
			start = 0;
		else if (mp.size() > dir.size() + 1 && mp.compare(0, dir.size(), dir) == 0 && mp[dir.size()] == '/')
			start = dir.size() + 1;
		else
			continue;
		const std::size_t end = mp.find('/', start);
		if (end != std::string::npos && end > start)
			f(std::string_view(mp).substr(start, end - start));
	}
}

PHYSFS_EnumerateCallbackResult collect_name(void *data, const char *, const char *fname)
{
	static_cast<std::vector<std::string> *>(data)->emplace_back(fname);
	return PHYSFS_ENUM_OK;
}

dir_index build_index(const std::string &dir)
{
	std::vector<std::string> names;
	PHYSFS_enumerate(dir.c_str(), collect_name, &names);
	std::vector<std::string> live;
	// (PhysicsFS's listing already leaves out what it does not show.)
	for_each_live_name(dir, [&](std::string_view n, const std::string &)
	                   { live.emplace_back(n); });
	std::sort(live.begin(), live.end());
	dir_index index;
	for (const std::string &n : names)
	{
		if (std::binary_search(live.begin(), live.end(), n))
		{
			auto &list = index.shared[fold(n)];
			if (std::find(list.begin(), list.end(), n) == list.end())
				list.push_back(n);
		}
		else
			keep_smallest(index.smallest[fold(n)], n);
	}
	return index;
}

// The first spelling in dir of name ignoring case; empty if there is none.
std::string find_spelling(const std::string &dir, std::string_view name)
{
	refresh_search_path();
	const std::string key = fold(name);
	std::string best;
	std::vector<std::string> live_matches;
	for_each_live_name(dir, [&](std::string_view n, const std::string &real_dir)
	                   {
		if (n.size() == name.size() && fold(n) == key && shown_by_physfs(real_dir, n))
		{
			keep_smallest(best, n);
			live_matches.emplace_back(n);
		} });
	for_each_mount_point_name(dir, [&](std::string_view n)
	                          {
		if (n.size() == name.size() && fold(n) == key)
			keep_smallest(best, n); });
	auto it = indexes.find(dir);
	if (it != indexes.end())
	{
		// A name that a real directory held when the index was built and
		// has lost since may still be in an archive: build again.
		const auto shared = it->second.shared.find(key);
		if (shared != it->second.shared.end())
			for (const std::string &n : shared->second)
				if (std::find(live_matches.begin(), live_matches.end(), n) == live_matches.end())
				{
					indexes.erase(it);
					it = indexes.end();
					break;
				}
	}
	if (it == indexes.end())
		it = indexes.emplace(dir, build_index(dir)).first;
	const auto found = it->second.smallest.find(key);
	if (found != it->second.smallest.end())
		keep_smallest(best, found->second);
	return best;
}

// Replace the element (zero-terminated, starting at element inside path)
// by the spelling of the first entry of its directory that matches it
// ignoring case. False if no entry matches.
bool correct_element(char *path, char *element)
{
	const std::string dir(path, element == path ? 0 : static_cast<std::size_t>(element - path - 1));
	const std::size_t len = std::strlen(element);
	const std::string spelling = find_spelling(dir, std::string_view(element, len));
	if (spelling.empty())
		return false;
	std::memcpy(element, spelling.data(), len);
	return true;
}

} // namespace

int PHYSFSEXT_locateCorrectCase(char *buf)
{
	while (*buf == '/')
		++buf;
	if (!*buf)
		return 0;
	for (char *element = buf;;)
	{
		char *const slash = std::strchr(element, '/');
		if (slash)
			*slash = 0;
		const bool found = PHYSFS_exists(buf) || correct_element(buf, element);
		if (slash)
			*slash = '/';
		if (!found)
			return slash ? -2 : -1;
		if (!slash)
			return 0;
		element = slash + 1;
	}
}
