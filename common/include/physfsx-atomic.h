/*
 * Files written for the user (configuration, screenshots, pictures, and
 * later pilot files, high scores, saved games and demos) are written whole
 * or not at all: the bytes go to a temporary file beside the target in
 * PhysicsFS's write directory, unbuffered so that every failed write shows
 * at once, and the temporary file is flushed to the disk and renamed over
 * the target only when every write and the close succeeded. On any failure
 * the temporary file is removed and the old file stays as it was.
 *
 * The file is written with the system's calls rather than through
 * PhysicsFS, whose handle stays open (and keeps PHYSFS_deinit from
 * finishing) when its close fails. Names are paths in the write directory
 * with "/" between elements, as PHYSFS_openWrite takes them; a name that
 * is empty, absolute or holds a "." or ".." element is refused. Files are
 * created readable and writable by their owner only, as PhysicsFS creates
 * them.
 *
 *	PHYSFSX_atomic_file f("screenshots/scrn0000.tga");
 *	f.write(header.data(), header.size());
 *	f.write(pixels, n);
 *	if (f.commit() != PHYSFSX_write_result::ok)
 *		report(f.error());
 */
#pragma once

#include <cstddef>
#include <string>

// What commit reports.
enum class PHYSFSX_write_result
{
	ok,        // the target now holds exactly what was written
	opening,   // the temporary file could not be created
	writing,   // a write or the close failed
	replacing, // the temporary file could not be renamed over the target
};

class PHYSFSX_atomic_file
{
      public:
	// Create (or truncate) name + temp_suffix in the write directory.
	explicit PHYSFSX_atomic_file(const char *name, const char *temp_suffix = ".tmp");
	// Without a successful commit the temporary file is closed and removed.
	~PHYSFSX_atomic_file();
	PHYSFSX_atomic_file(const PHYSFSX_atomic_file &) = delete;
	PHYSFSX_atomic_file &operator=(const PHYSFSX_atomic_file &) = delete;

	// Whether the temporary file was created.
	bool is_open() const { return m_fd >= 0; }
	// Whether it is open and every write so far succeeded.
	bool ok() const { return m_fd >= 0 && !m_failed; }
	// Append n bytes. After the first failure nothing more is written and
	// every call returns false.
	bool write(const void *data, std::size_t n);
	// Formatted output of any length. Returns whether it was written.
	bool printf(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
	// Close the file and rename it over the target; see
	// PHYSFSX_write_result. May be called once.
	PHYSFSX_write_result commit();
	// The reason for the first failure, as the system gives it; empty
	// while nothing failed.
	const char *error() const { return m_error.c_str(); }
	// The temporary file's name in the write directory.
	const std::string &temp_name() const { return m_temp; }

      private:
	void fail(const char *why);
	void discard();

	std::string m_name, m_temp;
	// System paths of the target and the temporary file.
	std::string m_path, m_temp_path;
	int m_fd = -1;
	bool m_failed = false;
	std::string m_error;
};
