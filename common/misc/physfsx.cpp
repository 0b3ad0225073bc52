/*
 * The file layer's conveniences over PhysicsFS that both games share:
 * buffered opening with case correction, line reading, formatted output,
 * real paths, renaming, extension-filtered lists, the search path and the
 * add-on archives, and the typed reads.
 */
#include "physfsx.h"
#include "console.h"
#include "errors.h"
#include "physfs-ignorecase.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <mutex>
#include <utility>
#include <vector>

// Names to be opened for reading or mounted by relative name are copied into a fixed-size buffer,
// where their case is corrected before PhysicsFS sees them. Mounting, unmounting and renaming then
// work on the real path that PHYSFSX_getRealPath builds from the virtual one. A table under a
// mutex ties each handle from PHYSFSX_openReadBuffered to its name, and the typed reads look the
// name up there when a read falls short. Most failures come back as null, false, 0 or -1; the
// typed reads call Error instead.
const std::array<file_extension_t, ARCHIVE_EXTS_COUNT> archive_exts{{{"vka"}}};

namespace
{

// The part of the search path below which add-on demo archives are mounted.
constexpr char demos_dir[] = "demos/";

// Copy a virtual name into a path buffer and correct its case. False if
// the name does not fit.
bool copy_and_correct(const char *name, std::array<char, PHYSFSX_PATH_MAX> &buf, int *result = nullptr)
{
	const std::size_t len = std::strlen(name);
	if (len >= buf.size())
		return false;
	// The copy includes the ending zero, which the length test above left room for.
	std::memcpy(buf.data(), name, len + 1);
	// A missing file is not a failure here: true only says that the name fitted. The outcome of
	// the search goes to result, and buf then keeps the corrections made up to the element that
	// was not found.
	const int r = PHYSFSEXT_locateCorrectCase(buf.data());
	if (result)
		*result = r;
	return true;
}

// Mount each add-on archive of the virtual directory dir (mounted at dir)
// in front of the search path, or take it away again.
bool process_archives(const char *dir, bool add)
{
	bool changed = false;
	// The list is complete before the first mount, so archives that come into view through those
	// mounts are not walked in this pass.
	const PHYSFSX_uncounted_list list = PHYSFSX_findFiles(dir, archive_exts);
	if (!list)
		return false;
	// The root is passed as "" and mounts with a null mount point. Any other dir must end in a
	// slash, because the file name is appended to it directly: "demos/" and "a.vka" give
	// "demos/a.vka".
	const bool in_demos = *dir != 0;
	for (char **i = list.get(); *i; ++i)
	{
		std::string name = dir;
		name += *i;
		std::array<char, PHYSFSX_PATH_MAX> real;
		if (!PHYSFSX_getRealPath(name.c_str(), real))
			continue;
		if (add)
		{
			// The final 0 puts the archive in front, so its files hide those of the same name
			// further back.
			if (PHYSFS_mount(real.data(), in_demos ? dir : nullptr, 0))
			{
				if (in_demos)
					con_printf(CON_DEBUG, "PHYSFS: Added %s to %s", real.data(), dir);
				else
					con_printf(CON_DEBUG, "PHYSFS: Added %s to Search Path", real.data());
				changed = true;
			}
		}
		else
			PHYSFS_unmount(real.data());
	}
	return changed;
}

} // namespace

char *PHYSFSX_fgets_t::get(char *buf, unsigned n, PHYSFS_File *fp) const
{
	// Without room for a character and the zero there is no line to give.
	if (n < 2)
		return nullptr;
	// One chunk is read and searched for a line end, and the file position is then moved back to
	// just behind that end. For "ab\r\ncdef" and n = 8, seven bytes are read, the carriage return
	// is at p = 2, next becomes 4, and the seek goes back 7 - 4 = 3 bytes, so the next call starts
	// at "c".
	const PHYSFS_sint64 r = PHYSFS_readBytes(fp, buf, n - 1);
	if (r <= 0)
		return nullptr;
	const std::size_t got = static_cast<std::size_t>(r);
	for (std::size_t p = 0; p < got; ++p)
	{
		const char c = buf[p];
		// A zero byte ends a line too, so strings written by PHYSFSX_writeString can be read back
		// one at a time.
		if (c != '\n' && c != '\r' && c != 0)
			continue;
		std::size_t next = p + 1;
		if (c == '\r')
		{
			if (next < got)
			{
				if (buf[next] == '\n')
					++next;
			}
			else
			{
				// The carriage return ends the chunk: a line feed right
				// behind it in the file still belongs to this line end.
				char lf;
				// At the end of the file nothing is read, so there is nothing to give back; any
				// byte but a line feed belongs to the next line and is returned by stepping back
				// one.
				if (PHYSFS_readBytes(fp, &lf, 1) == 1 && lf != '\n')
					PHYSFS_seek(fp, PHYSFS_tell(fp) - 1);
			}
		}
		if (next < got)
			PHYSFS_seek(fp, PHYSFS_tell(fp) - static_cast<PHYSFS_sint64>(got - next));
		buf[p] = 0;
		return buf;
	}
	// No line end was found: this is either the last line of the file or the first n - 1 bytes of
	// a longer one, whose rest comes with the next call. The caller cannot tell the two apart from
	// the result.
	buf[got] = 0;
	return buf;
}

char *PHYSFSX_fgets_t::get(char *buf, std::size_t offset, std::size_t size, PHYSFS_File *fp) const
{
	// An offset equal to size passes this test, but leaves no room, so the call below returns null
	// without reading.
	if (offset > size)
		throw std::invalid_argument("offset too large");
	return get(buf + offset, static_cast<unsigned>(size - offset), fp);
}

int PHYSFSX_printf(PHYSFS_File *file, const char *fmt, ...)
{
	std::array<char, PHYSFSX_PRINTF_MAX> buffer;
	va_list args;
	va_start(args, fmt);
	const int r = std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
	va_end(args);
	if (r < 0)
		return -1;
	// vsnprintf returns the length of the whole text even when it did not fit. Longer text is cut
	// to the buffer less its ending zero, and the cut length is what gets written and returned.
	const std::size_t len = std::min(static_cast<std::size_t>(r), buffer.size() - 1);
	const PHYSFS_sint64 written = PHYSFS_writeBytes(file, buffer.data(), len);
	if (written != static_cast<PHYSFS_sint64>(len))
		return -1;
	return static_cast<int>(len);
}

bool PHYSFSX_writeString(PHYSFS_File *file, const char *text)
{
	// The ending zero is written as well, as the mark between strings.
	const std::size_t len = std::strlen(text) + 1;
	return PHYSFS_writeBytes(file, text, len) == static_cast<PHYSFS_sint64>(len);
}

bool PHYSFSX_exists_ignorecase(const char *name)
{
	std::array<char, PHYSFSX_PATH_MAX> buf;
	int r;
	// r is set only when the name fitted, so the order of the two tests matters. A missing element
	// gives -1 or -2, while an empty name gives 0 and so counts as existing.
	return copy_and_correct(name, buf, &r) && r == 0;
}

int PHYSFSX_fsize(const char *name)
{
	std::array<char, PHYSFSX_PATH_MAX> buf;
	if (!copy_and_correct(name, buf))
		return -1;
	// The outcome of the case correction is not needed, since a missing file fails to open here.
	const RAIIPHYSFS_File fp{PHYSFS_openRead(buf.data())};
	if (!fp)
		return -1;
	return static_cast<int>(PHYSFS_fileLength(fp));
}

namespace
{

// The names of the files open for reading, by handle. Few are open at once;
// music may open and close files on the audio thread.
struct open_file_names
{
	// Guards names; each function that touches the list holds it for the whole search or change.
	std::mutex lock;
	std::vector<std::pair<PHYSFS_File *, std::string>> names;
};

open_file_names &file_names()
{
	// Never destroyed: files still open while the program's statics are
	// destroyed at exit close through it.
	static open_file_names *const n = new open_file_names;
	return *n;
}

void remember_file_name(PHYSFS_File *f, const char *name)
{
	open_file_names &n = file_names();
	const std::lock_guard<std::mutex> hold(n.lock);
	// A handle's address can be used again after a close. Overwriting its entry keeps one name per
	// handle; a second entry would stay hidden, as the lookup stops at the first match.
	for (auto &e : n.names)
		if (e.first == f)
		{
			e.second = name;
			return;
		}
	n.names.emplace_back(f, name);
}

} // namespace

const char *PHYSFSX_file_name(PHYSFS_File *f)
{
	open_file_names &n = file_names();
	const std::lock_guard<std::mutex> hold(n.lock);
	for (const auto &e : n.names)
		if (e.first == f)
			return e.second.c_str();
	// An unknown handle gives an empty string, not null, so the error messages can print the
	// result directly.
	return "";
}

void PHYSFSX_forget_file_name(PHYSFS_File *f)
{
	open_file_names &n = file_names();
	const std::lock_guard<std::mutex> hold(n.lock);
	// A handle that was never remembered, such as one opened for writing, is simply not found.
	std::erase_if(n.names, [f](const auto &e)
	              { return e.first == f; });
}

RAIIPHYSFS_File PHYSFSX_openReadBuffered(const char *name)
{
	// A leading byte 1 marks a name that callers built from a table.
	if (name[0] == 1)
		++name;
	std::array<char, PHYSFSX_PATH_MAX> buf;
	if (!copy_and_correct(name, buf))
		return {};
	RAIIPHYSFS_File fp{PHYSFS_openRead(buf.data())};
	if (!fp)
		return fp;
	// The name kept is the one asked for, less any marker byte, not the corrected spelling in buf.
	remember_file_name(fp, name);
	const PHYSFS_sint64 len = PHYSFS_fileLength(fp);
	// Try to buffer the whole file, halving the size until PhysicsFS accepts it: 1000, 500, 250
	// and so on. At 0 the file stays unbuffered but usable, as it does when it is empty or its
	// length is unknown.
	for (PHYSFS_uint64 size = len > 0 ? static_cast<PHYSFS_uint64>(len) : 0; size && !PHYSFS_setBuffer(fp, size); size /= 2)
	{
	}
	return fp;
}

RAIIPHYSFS_File PHYSFSX_openWriteBuffered(const char *name)
{
	// The name is used as written, without case correction, so a new file gets exactly this
	// spelling.
	RAIIPHYSFS_File fp{PHYSFS_openWrite(name)};
	if (!fp)
		return fp;
	// Starts at one mebibyte and halves on refusal. With a buffer in place, a failed write may
	// show only when the file is flushed or closed.
	for (PHYSFS_uint64 size = 1024 * 1024; size && !PHYSFS_setBuffer(fp, size); size /= 2)
	{
	}
	return fp;
}

bool PHYSFSX_getRealPath(const char *stdPath, char *realPath, unsigned outSize)
{
	// An existing file resolves to the search-path entry that supplies it. A name not found
	// resolves to the write directory, which lets callers ask for the path of a file yet to be
	// made.
	const char *dir = PHYSFS_getRealDir(stdPath);
	if (!dir)
		dir = PHYSFS_getWriteDir();
	if (!dir)
		return false;
	std::size_t len = std::strlen(dir);
	if (len >= outSize)
		return false;
	// PhysicsFS knows mount points only for entries of the search path, so the write directory
	// must be mounted as well for the fallback to work.
	const char *mountpoint = PHYSFS_getMountPoint(dir);
	if (!mountpoint)
		return false;
	// From here on, a failure can leave part of the path in realPath.
	std::memcpy(realPath, dir, len + 1);
	const char *const sep = PHYSFS_getDirSeparator();
	const std::size_t seplen = std::strlen(sep);
	// A directory that already ends in the separator, such as "/", does not get a second one.
	if (len < seplen || std::strcmp(realPath + len - seplen, sep))
	{
		if (len + seplen >= outSize)
			return false;
		std::memcpy(realPath + len, sep, seplen + 1);
		len += seplen;
	}
	if (*mountpoint == '/')
		++mountpoint;
	if (*stdPath == '/')
		++stdPath;
	const std::size_t mplen = std::strlen(mountpoint);
	// The mount point is part of the virtual name only and must go. With "/data/x" mounted at
	// "demos/", "demos/a.dem" becomes "/data/x/a.dem". For the root the mount point is empty by
	// now and nothing is removed.
	if (!std::strncmp(stdPath, mountpoint, mplen))
		stdPath += mplen;
	const std::size_t restlen = std::strlen(stdPath);
	if (len + restlen + 1 >= outSize)
		return false;
	std::memcpy(realPath + len, stdPath, restlen + 1);
	return true;
}

std::string PHYSFSX_systemPath(std::string_view dir, std::string_view name)
{
	const std::string_view sep = PHYSFS_getDirSeparator();
	std::string out(dir);
	// An empty name therefore gives the directory with its separator at the end.
	if (!out.ends_with(sep))
		out += sep;
	for (const char c : name)
		if (c == '/')
			out += sep;
		else
			out += c;
	return out;
}

bool PHYSFSX_rename(const char *oldpath, const char *newpath)
{
	std::array<char, PHYSFSX_PATH_MAX> realold, realnew;
	// A new name that does not exist yet lands in the write directory; one that exists resolves to
	// where it is now. A file inside an archive has no real path of its own, so renaming it fails.
	if (!PHYSFSX_getRealPath(oldpath, realold) || !PHYSFSX_getRealPath(newpath, realnew))
		return false;
	return std::rename(realold.data(), realnew.data()) == 0;
}

bool PHYSFSX_checkMatchingExtension(const char *filename, std::span<const file_extension_t> exts)
{
	// Only the text after the last dot counts: "a.b.vka" is tested as "vka", and a name without a
	// dot never matches.
	const char *const dot = std::strrchr(filename, '.');
	if (!dot)
		return false;
	const char *const ext = dot + 1;
	for (const auto &e : exts)
		if (!strncasecmp(ext, e.data(), e.size()))
			return true;
	return false;
}

namespace
{

// Keep the names of a listing for which keep() holds, freeing the others,
// and shrink the array.
template <typename F>
PHYSFSX_uncounted_list filter_list(char **list, F keep)
{
	if (!list)
		return {};
	// The kept names move down in the same array. j never passes i, so no name is overwritten
	// before it has been looked at. From "a.vka", "b.txt", "c.vka" the second is freed and the
	// third takes its place.
	char **j = list;
	for (char **i = list; *i; ++i)
	{
		if (keep(*i))
			*j++ = *i;
		else
			std::free(*i);
	}
	*j = nullptr;
	// One more than the names kept, for the ending null.
	const std::size_t count = static_cast<std::size_t>(j - list) + 1;
	// If shrinking fails the old block is still valid and stays in use. The names and the array
	// must come from the C heap for free and realloc to work on them.
	if (void *const shrunk = std::realloc(list, count * sizeof(char *)))
		list = static_cast<char **>(shrunk);
	return PHYSFSX_uncounted_list{list};
}

} // namespace

PHYSFSX_uncounted_list PHYSFSX_findFiles(const char *path, std::span<const file_extension_t> exts)
{
	return filter_list(PHYSFS_enumerateFiles(path), [exts](const char *name)
	                   { return PHYSFSX_checkMatchingExtension(name, exts); });
}

PHYSFSX_uncounted_list PHYSFSX_findabsoluteFiles(const char *path, const char *realpath, std::span<const file_extension_t> exts)
{
	std::string prefix = path;
	// PhysicsFS lists bare names, so the lookup below needs a slash between path and name.
	if (!prefix.empty() && prefix.back() != '/')
		prefix += '/';
	return filter_list(PHYSFS_enumerateFiles(path), [&](const char *name)
	                   {
		if (!PHYSFSX_checkMatchingExtension(name, exts))
			return false;
		// Only the first search-path entry holding the name is reported, so a file hidden by an
		// earlier entry is left out. The comparison is exact: realpath must be spelled as it was
		// mounted.
		const char *const dir = PHYSFS_getRealDir((prefix + name).c_str());
		return dir && !std::strcmp(dir, realpath); });
}

int PHYSFSX_addRelToSearchPath(const char *relname, int add_to_end)
{
	std::array<char, PHYSFSX_PATH_MAX> name, real;
	if (!copy_and_correct(relname, name) || !PHYSFSX_getRealPath(name.data(), real))
		return 0;
	con_printf(CON_DEBUG, "PHYSFS: %s canonical directory \"%s\" to search path from relative name \"%s\"", add_to_end ? "append" : "set", real.data(), relname);
	// Mounted at the root, in front unless add_to_end is set. A result of 0 covers both a name
	// that could not be resolved and a refused mount.
	return PHYSFS_mount(real.data(), nullptr, add_to_end);
}

void PHYSFSX_removeRelFromSearchPath(const char *relname)
{
	std::array<char, PHYSFSX_PATH_MAX> name, real;
	if (!copy_and_correct(relname, name) || !PHYSFSX_getRealPath(name.data(), real))
		return;
	// PhysicsFS finds the entry by its string, so the name has to resolve to the same real path as
	// when it was added.
	PHYSFS_unmount(real.data());
}

bool PHYSFSX_isNewPath(const char *path)
{
	const PHYSFSX_uncounted_list list{PHYSFS_getSearchPath()};
	if (!list)
		return true;
	// Compared byte by byte: another spelling of a mounted directory counts as new.
	for (char **i = list.get(); *i; ++i)
		if (!std::strcmp(*i, path))
			return false;
	return true;
}

void PHYSFSX_listSearchPathContent()
{
	con_puts(CON_DEBUG, "PHYSFS: Listing contents of Search Path.", sizeof("PHYSFS: Listing contents of Search Path.") - 1);
	if (const PHYSFSX_uncounted_list list{PHYSFS_getSearchPath()})
		for (char **i = list.get(); *i; ++i)
			con_printf(CON_DEBUG, "PHYSFS: [%s] is in the Search Path.", *i);
	if (const PHYSFSX_uncounted_list list{PHYSFS_enumerateFiles("")})
		for (char **i = list.get(); *i; ++i)
			con_printf(CON_DEBUG, "PHYSFS: * We've got [%s].", *i);
}

void PHYSFSX_addArchiveContent()
{
	con_puts(CON_DEBUG, "PHYSFS: Adding archives to the game.", sizeof("PHYSFS: Adding archives to the game.") - 1);
	bool changed = process_archives("", true);
	// The second pass runs whatever the first one returned, and a mount in either is enough to
	// report a change.
	changed |= process_archives(demos_dir, true);
	if (changed)
	{
		con_puts(CON_DEBUG, "Game content updated!", sizeof("Game content updated!") - 1);
		PHYSFSX_listSearchPathContent();
	}
}

void PHYSFSX_removeArchiveContent()
{
	// The result is of no use here, as removal always returns false.
	process_archives("", false);
	process_archives(demos_dir, false);
}

int8_t PHYSFSX_readByte(const char *filename, unsigned line, const char *func, PHYSFS_File *file)
{
	int8_t v;
	// v is set only by a complete read, so the return relies on Error not coming back. filename,
	// line and func are passed through so that the message names the place of the call.
	if (PHYSFS_readBytes(file, &v, 1) != 1)
		Error(filename, line, func, "reading sbyte in PHYSFSX_readByte() at %lu of <%s>", static_cast<unsigned long>(PHYSFS_tell(file)), PHYSFSX_file_name(file));
	return v;
}

int16_t PHYSFSX_readShort(const char *filename, unsigned line, const char *func, PHYSFS_File *file)
{
	PHYSFS_sint16 v;
	// The file holds the low byte first whatever the machine's own order: bytes 34 12 give 0x1234.
	// The position in the message is taken after the failed read.
	if (!PHYSFS_readSLE16(file, &v))
		Error(filename, line, func, "reading int16_t in PHYSFSX_readShort() at %lu of <%s>", static_cast<unsigned long>(PHYSFS_tell(file)), PHYSFSX_file_name(file));
	return v;
}

int32_t PHYSFSX_readInt(const char *filename, unsigned line, const char *func, PHYSFS_File *file)
{
	PHYSFS_sint32 v;
	if (!PHYSFS_readSLE32(file, &v))
		Error(filename, line, func, "reading int in PHYSFSX_readInt() at %lu of <%s>", static_cast<unsigned long>(PHYSFS_tell(file)), PHYSFSX_file_name(file));
	return v;
}

vkc::fix PHYSFSX_readFix(const char *filename, unsigned line, const char *func, PHYSFS_File *file)
{
	PHYSFS_sint32 v;
	if (!PHYSFS_readSLE32(file, &v))
		Error(filename, line, func, "reading fix in PHYSFSX_readFix() at %lu of <%s>", static_cast<unsigned long>(PHYSFS_tell(file)), PHYSFSX_file_name(file));
	// The stored integer is passed on as it is, with no scaling here.
	return v;
}

vkc::fixang PHYSFSX_readFixAng(const char *filename, unsigned line, const char *func, PHYSFS_File *file)
{
	PHYSFS_sint16 v;
	// Read as signed, so bytes FF FF give -1 before the conversion to the return type.
	if (!PHYSFS_readSLE16(file, &v))
		Error(filename, line, func, "reading fixang in PHYSFSX_readFixAng() at %lu of <%s>", static_cast<unsigned long>(PHYSFS_tell(file)), PHYSFSX_file_name(file));
	return v;
}
