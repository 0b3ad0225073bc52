/*
 * The file layer over PhysicsFS: owning file handles, opening with a buffer
 * as large as the file, case-corrected names, line reading that accepts any
 * line ending, formatted output, file lists filtered by extension,
 * translation of virtual names into real paths, the search path and the
 * add-on archives, and typed little-endian reads that end the program on a
 * short read.
 *
 * Every open, list and lookup reports failure by an empty handle, a null
 * list, -1 or false; none throws or logs.
 */
#pragma once

#include "maths.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// Real paths are built in buffers of this many characters; virtual names
// are at most one less.
constexpr std::size_t PHYSFSX_PATH_MAX = 4096;

// Formatted output writes at most this many characters per call (with the
// terminating zero).
constexpr std::size_t PHYSFSX_PRINTF_MAX = 1024;

// The name a file of PHYSFSX_openReadBuffered was opened by, so that a
// message about a damaged file can say which it is; "" for a handle opened
// otherwise. PHYSFSX_forget_file_name drops the name when the file closes.
const char *PHYSFSX_file_name(PHYSFS_File *f);
void PHYSFSX_forget_file_name(PHYSFS_File *f);

struct PHYSFS_File_deleter
{
	void operator()(PHYSFS_File *f) const
	{
		PHYSFSX_forget_file_name(f);
		PHYSFS_close(f);
	}
};

// Owning handle of one open file; destroying or resetting it closes the
// file. It converts to the raw handle so that it can be passed to PhysicsFS
// and to the readers directly.
class RAIIPHYSFS_File : public std::unique_ptr<PHYSFS_File, PHYSFS_File_deleter>
{
	using base_type = std::unique_ptr<PHYSFS_File, PHYSFS_File_deleter>;

      public:
	using base_type::base_type;
	RAIIPHYSFS_File() = default;
	operator PHYSFS_File *() const { return get(); }
};

struct PHYSFS_list_deleter
{
	void operator()(char **list) const { PHYSFS_freeList(list); }
};

// A null-terminated array of zero-terminated names as PhysicsFS returns
// them, freed with PHYSFS_freeList; null when a listing failed.
using PHYSFSX_uncounted_list = std::unique_ptr<char *[], PHYSFS_list_deleter>;

// A file-name extension without its dot: up to 4 characters and a zero.
using file_extension_t = std::array<char, 5>;

// The extensions of add-on archives.
constexpr std::size_t ARCHIVE_EXTS_COUNT = 1;
extern const std::array<file_extension_t, ARCHIVE_EXTS_COUNT> archive_exts;

// A line buffer of N characters for PHYSFSX_fgets.
template <std::size_t N>
struct PHYSFSX_gets_line_t
{
	static_assert(N > 1, "a line buffer needs room for a character and the zero");
	std::array<char, N> m_line{};
	char *line() { return m_line.data(); }
	const char *line() const { return m_line.data(); }
	static constexpr std::size_t size() { return N; }
};

// Line reading. A line ends at a line feed, a carriage return (with an
// optional line feed behind it) or a zero byte; the line end is not stored.
// A line longer than the buffer is returned in buffer-sized pieces.
struct PHYSFSX_fgets_t
{
	// Read one line into buf (n bytes of room, n >= 1). Returns buf, or null
	// at the end of the file or on a read error.
	char *get(char *buf, unsigned n, PHYSFS_File *fp) const;
	// Read one line into buf from position offset on, with size - offset
	// bytes of room. An offset larger than size throws std::invalid_argument
	// "offset too large".
	char *get(char *buf, std::size_t offset, std::size_t size, PHYSFS_File *fp) const;
	template <std::size_t N>
	char *operator()(PHYSFSX_gets_line_t<N> &buf, PHYSFS_File *fp) const
	{
		return get(buf.line(), static_cast<unsigned>(N), fp);
	}
	template <std::size_t N>
	char *operator()(std::array<char, N> &buf, PHYSFS_File *fp) const
	{
		return get(buf.data(), static_cast<unsigned>(N), fp);
	}
	template <std::size_t N>
	char *operator()(std::array<char, N> &buf, std::size_t offset, PHYSFS_File *fp) const
	{
		return get(buf.data(), offset, N, fp);
	}
};

inline constexpr PHYSFSX_fgets_t PHYSFSX_fgets{};

// Set-up and search path.

// Start PhysicsFS and build the search path and write directory, reading
// the options file and the command line on the way (InitArgs). Returns
// non-zero on success. Defined per game (similar/misc/physfsx).
int PHYSFSX_init(int argc, char **argv);
// Whether PhysicsFS can read HOG archives; logs the archivers it has.
// Defined per game (similar/misc/physfsx): game 2 also warns without MVL.
bool PHYSFSX_checkSupportedArchiveTypes();

// Mount a directory or archive named relative to the search path (case
// corrected, then made real) at the end (add_to_end 1) or the front (0).
// Returns non-zero if mounted.
int PHYSFSX_addRelToSearchPath(const char *relname, int add_to_end);
// The reverse of PHYSFSX_addRelToSearchPath.
void PHYSFSX_removeRelFromSearchPath(const char *relname);
// True unless path is already, character for character, on the search path.
bool PHYSFSX_isNewPath(const char *path);
// Log the search path and the files at the top of the virtual tree.
void PHYSFSX_listSearchPathContent();
// Add-on archives ("vka") at the top and in "demos/": put in front of the
// search path, and taken away again.
void PHYSFSX_addArchiveContent();
void PHYSFSX_removeArchiveContent();

// Files.

bool PHYSFSX_exists_ignorecase(const char *name);
// The file's length after case correction, or -1 if it cannot be opened.
int PHYSFSX_fsize(const char *name);
// Open for reading after case correction, with a read buffer as large as
// the file (halved while PhysicsFS refuses). Empty if it cannot be opened.
RAIIPHYSFS_File PHYSFSX_openReadBuffered(const char *name);
// Open in the write directory (name as given) with a 1 MiB write buffer
// (halved while PhysicsFS refuses). Empty on failure.
RAIIPHYSFS_File PHYSFSX_openWriteBuffered(const char *name);
// Formatted text output, at most PHYSFSX_PRINTF_MAX - 1 characters per
// call (a longer result is cut). Returns the number of bytes written, or -1
// if the write failed.
int PHYSFSX_printf(PHYSFS_File *file, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Write text with its terminating zero byte. Returns whether every byte
// was written.
bool PHYSFSX_writeString(PHYSFS_File *file, const char *text);
// The real (operating-system) path of a virtual name, into realPath of
// outSize characters. False if it cannot be resolved or does not fit.
bool PHYSFSX_getRealPath(const char *stdPath, char *realPath, unsigned outSize);
template <std::size_t N>
bool PHYSFSX_getRealPath(const char *stdPath, std::array<char, N> &realPath)
{
	return PHYSFSX_getRealPath(stdPath, realPath.data(), static_cast<unsigned>(N));
}
// The system path of name ("/" between its elements) inside the system
// directory dir: dir, the directory separator unless dir ends with one,
// and name with each "/" turned into the separator.
std::string PHYSFSX_systemPath(std::string_view dir, std::string_view name);
// Rename a file of the write directory. False if either name cannot be
// resolved or the system rename fails.
bool PHYSFSX_rename(const char *oldpath, const char *newpath);
// Whether the name's extension (after its last '.') is one of exts,
// ignoring case.
bool PHYSFSX_checkMatchingExtension(const char *filename, std::span<const file_extension_t> exts);
// The names in virtual directory path whose extension is one of exts.
PHYSFSX_uncounted_list PHYSFSX_findFiles(const char *path, std::span<const file_extension_t> exts);
// As PHYSFSX_findFiles, keeping only names whose real directory is realpath.
PHYSFSX_uncounted_list PHYSFSX_findabsoluteFiles(const char *path, const char *realpath, std::span<const file_extension_t> exts);

// Typed little-endian reads. Each takes the caller's source path (without
// extension), line and function for the message with which a short read
// ends the program through Error.
int8_t PHYSFSX_readByte(const char *filename, unsigned line, const char *func, PHYSFS_File *file);
int16_t PHYSFSX_readShort(const char *filename, unsigned line, const char *func, PHYSFS_File *file);
int32_t PHYSFSX_readInt(const char *filename, unsigned line, const char *func, PHYSFS_File *file);
vkc::fix PHYSFSX_readFix(const char *filename, unsigned line, const char *func, PHYSFS_File *file);
vkc::fixang PHYSFSX_readFixAng(const char *filename, unsigned line, const char *func, PHYSFS_File *file);
