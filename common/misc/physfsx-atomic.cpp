/*
 * Whole-or-nothing writing of user files: a temporary file renamed over
 * the target.
 */
#include "physfsx-atomic.h"
#include "physfsx.h"

#include <physfs.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// Whether name is a relative path of plain elements.
bool acceptable_name(const std::string &name)
{
	if (name.empty() || name.front() == '/')
		return false;
	for (std::size_t start = 0; start <= name.size();)
	{
		const std::size_t end = std::min(name.find('/', start), name.size());
		const std::string_view element(name.data() + start, end - start);
		if (element.empty() || element == "." || element == "..")
			return false;
		start = end + 1;
	}
	return true;
}

// The system path of a name in the write directory; empty without one.
std::string write_dir_path(const std::string &name)
{
	const char *const dir = PHYSFS_getWriteDir();
	if (!dir)
		return {};
	return PHYSFSX_systemPath(dir, name);
}

} // namespace

PHYSFSX_atomic_file::PHYSFSX_atomic_file(const char *name, const char *temp_suffix)
    : m_name(name), m_temp(m_name + temp_suffix)
{
	if (!acceptable_name(m_name) || !acceptable_name(m_temp))
	{
		m_error = "not a file name in the write directory";
		return;
	}
	m_path = write_dir_path(m_name);
	m_temp_path = write_dir_path(m_temp);
	if (m_path.empty())
	{
		m_error = "no write directory";
		return;
	}
	// Without a write buffer a failed write shows at once.
	int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
	if (!PHYSFS_symbolicLinksPermitted())
		flags |= O_NOFOLLOW;
	m_fd = ::open(m_temp_path.c_str(), flags, S_IRUSR | S_IWUSR);
	if (m_fd < 0)
		m_error = std::strerror(errno);
}

PHYSFSX_atomic_file::~PHYSFSX_atomic_file()
{
	discard();
}

void PHYSFSX_atomic_file::fail(const char *why)
{
	if (!m_failed)
		m_error = why;
	m_failed = true;
}

void PHYSFSX_atomic_file::discard()
{
	if (m_fd < 0)
		return;
	::close(m_fd);
	m_fd = -1;
	::unlink(m_temp_path.c_str());
}

bool PHYSFSX_atomic_file::write(const void *data, std::size_t n)
{
	if (!ok())
		return false;
	const auto *p = static_cast<const char *>(data);
	while (n)
	{
		const ssize_t r = ::write(m_fd, p, n);
		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0)
		{
			fail(r < 0 ? std::strerror(errno) : "nothing written");
			return false;
		}
		p += r;
		n -= static_cast<std::size_t>(r);
	}
	return true;
}

bool PHYSFSX_atomic_file::printf(const char *fmt, ...)
{
	if (!ok())
		return false;
	std::array<char, 256> small;
	va_list args;
	va_start(args, fmt);
	va_list again;
	va_copy(again, args);
	const int r = std::vsnprintf(small.data(), small.size(), fmt, args);
	va_end(args);
	bool written;
	if (r < 0)
	{
		fail("formatting failed");
		written = false;
	}
	else if (static_cast<std::size_t>(r) < small.size())
		written = write(small.data(), static_cast<std::size_t>(r));
	else
	{
		const auto big = std::make_unique<char[]>(static_cast<std::size_t>(r) + 1);
		std::vsnprintf(big.get(), static_cast<std::size_t>(r) + 1, fmt, again);
		written = write(big.get(), static_cast<std::size_t>(r));
	}
	va_end(again);
	return written;
}

PHYSFSX_write_result PHYSFSX_atomic_file::commit()
{
	if (m_fd < 0)
		return PHYSFSX_write_result::opening;
	if (m_failed)
	{
		discard();
		return PHYSFSX_write_result::writing;
	}
	// The bytes reach the disk before the name points at them, so that a
	// crash right after the rename cannot leave an empty file. A file
	// system that cannot flush (EINVAL, EROFS) still gets the file.
	if (::fsync(m_fd) && errno != EINVAL && errno != EROFS)
		fail(std::strerror(errno));
	const int fd = m_fd;
	m_fd = -1;
	if (::close(fd) && !m_failed)
		fail(std::strerror(errno));
	if (m_failed)
	{
		::unlink(m_temp_path.c_str());
		return PHYSFSX_write_result::writing;
	}
	if (std::rename(m_temp_path.c_str(), m_path.c_str()))
	{
		fail(std::strerror(errno));
		::unlink(m_temp_path.c_str());
		return PHYSFSX_write_result::replacing;
	}
	return PHYSFSX_write_result::ok;
}
