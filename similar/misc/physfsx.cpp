/*
 * Start-up of the file layer: the user's directory (created when missing)
 * as write directory and first search-path entry, the options, then the
 * shared data directory and "data"; and the check for the archivers the
 * game needs.
 */
#include "physfsx.h"
#include "args.h"
#include "console.h"
#include "errors.h"
#include "vkconfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace vks
{
namespace
{

// The user's directory name is built in a buffer of this many characters.
constexpr std::size_t user_dir_size = 4101;

// The user's directory: the environment's choice or the default, with a
// leading "~" standing for the home directory (which already ends with a
// separator, so one right after the "~" is dropped). False if the result
// does not fit.
bool build_user_dir(std::array<char, user_dir_size> &out)
{
	const char *name = std::getenv(home_variable);
	if (!name)
		name = std::getenv("SORVALE_HOME");
	if (!name)
		name = default_user_dir;
	int r;
	if (name[0] == '~')
	{
		const char *rest = name + 1;
		if (*rest == '/')
			++rest;
		const char *const home = PHYSFS_getUserDir();
		r = std::snprintf(out.data(), out.size(), "%s%s", home ? home : "", rest);
	}
	else
		r = std::snprintf(out.data(), out.size(), "%s", name);
	return r >= 0 && static_cast<std::size_t>(r) < out.size();
}

// Make the directory name (and every missing parent) the write directory.
void create_write_dir(const char *name)
{
	const char sep = *PHYSFS_getDirSeparator();
	std::string full = name;
	while (full.size() > 1 && full.back() == sep)
		full.pop_back();
	// Find the deepest existing ancestor and make it the write directory.
	std::string parent = full;
	std::size_t cut = std::string::npos;
	for (;;)
	{
		while (parent.size() > 1 && parent.back() == sep)
			parent.pop_back();
		const std::size_t at = parent.rfind(sep);
		if (at == std::string::npos)
			return;
		parent.resize(at ? at : 1);
		cut = at;
		if (PHYSFS_setWriteDir(parent.c_str()))
			break;
		if (at == 0)
			return;
	}
	std::string rest = full.substr(cut + 1);
	for (char &c : rest)
		if (c == sep)
			c = '/';
	PHYSFS_mkdir(rest.c_str());
	PHYSFS_setWriteDir(name);
}

} // namespace
} // namespace vks

int PHYSFSX_init(int argc, char **argv)
{
	PHYSFS_init(argc > 0 ? argv[0] : nullptr);
	PHYSFS_permitSymbolicLinks(1);

	std::array<char, vks::user_dir_size> userdir;
	if (vks::build_user_dir(userdir))
	{
		PHYSFS_setWriteDir(userdir.data());
		if (!PHYSFS_getWriteDir())
			vks::create_write_dir(userdir.data());
	}
	if (const char *const writedir = PHYSFS_getWriteDir())
	{
		con_printf(CON_DEBUG, "PHYSFS: append write directory \"%s\" to search path", writedir);
		PHYSFS_mount(writedir, nullptr, 1);
	}

	const char *const basedir = PHYSFS_getBaseDir();
	con_printf(CON_DEBUG, "PHYSFS: temporarily append base directory \"%s\" to search path", basedir);
	// The program's directory may already be on the path as the user's
	// directory; then it stays.
	const bool base_added = PHYSFSX_isNewPath(basedir) && PHYSFS_mount(basedir, nullptr, 1);
	const int result = InitArgs(argc, argv);
	if (!result)
		return 0;
	if (base_added)
		PHYSFS_unmount(basedir);

	if (!PHYSFS_getWriteDir())
	{
		if (!PHYSFS_setWriteDir(basedir) || !PHYSFS_mount(basedir, nullptr, 0))
			Error("similar/misc/physfsx", __LINE__, __func__, "can't set write dir: %s\n", PHYSFS_getLastError());
	}

	if (!CGameArg.SysHogDir.empty())
	{
		con_printf(CON_DEBUG, "PHYSFS: append argument hog directory \"%s\" to search path", CGameArg.SysHogDir.c_str());
		PHYSFS_mount(CGameArg.SysHogDir.c_str(), nullptr, 1);
	}
	else if (!CGameArg.SysNoHogDir)
	{
		con_printf(CON_DEBUG, "PHYSFS: append sharepath directory \"%s\" to search path", SHAREPATH);
		PHYSFS_mount(SHAREPATH, nullptr, 1);
	}

	PHYSFSX_addRelToSearchPath("data", 1);
	return result;
}

bool PHYSFSX_checkSupportedArchiveTypes()
{
	bool hog = false;
#if VK_GAME == 2
	bool mvl = false;
#endif // VK_GAME == 2
	con_puts(CON_DEBUG, "PHYSFS: Checking supported archive types.", sizeof("PHYSFS: Checking supported archive types.") - 1);
	for (const PHYSFS_ArchiveInfo *const *i = PHYSFS_supportedArchiveTypes(); i && *i; ++i)
	{
		con_printf(CON_DEBUG, "PHYSFS: Supported archive: [%s], which is [%s].", (*i)->extension, (*i)->description);
		if (!strcasecmp((*i)->extension, "HOG"))
			hog = true;
#if VK_GAME == 2
		if (!strcasecmp((*i)->extension, "MVL"))
			mvl = true;
#endif // VK_GAME == 2
	}
	if (!hog)
		con_puts(CON_CRITICAL, "PHYSFS: HOG not supported. The game will not work without!", sizeof("PHYSFS: HOG not supported. The game will not work without!") - 1);
#if VK_GAME == 2
	if (!mvl)
		con_puts(CON_URGENT, "PHYSFS: MVL not supported. Won't be able to play movies!", sizeof("PHYSFS: MVL not supported. Won't be able to play movies!") - 1);
#endif // VK_GAME == 2
	return hog;
}
