/*
 * A PhysicsFS session over a fresh temporary directory, which is both the
 * write directory and the first search-path entry; files are put there with
 * the generator. The session ends (and the directory goes) with the test.
 */
#pragma once

#include "process.h"
#include "vkgen.h"

#include <physfs.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vktest
{

class physfs_test : public testing::Test
{
      protected:
	temp_dir m_dir;
	void SetUp() override
	{
		ASSERT_FALSE(PHYSFS_isInit()) << "an earlier test left PhysicsFS running";
		ASSERT_NE(PHYSFS_init("vktest"), 0) << PHYSFS_getLastError();
		ASSERT_NE(PHYSFS_setWriteDir(m_dir.path().c_str()), 0) << PHYSFS_getLastError();
		ASSERT_NE(PHYSFS_mount(m_dir.path().c_str(), nullptr, 1), 0) << PHYSFS_getLastError();
	}
	void TearDown() override
	{
		if (PHYSFS_isInit())
			PHYSFS_deinit();
	}
	void put(const std::string &name, const vkgen::bytes &data) { vkgen::write_file(m_dir / name, data); }
	void put(const std::string &name, std::string_view text) { vkgen::write_file(m_dir / name, text); }
	const std::string &dir() const { return m_dir.path(); }
};

// PhysicsFS over a fresh temporary directory for a whole suite: started
// unless it runs already, the directory first in the search path and, when
// asked, the write directory. close() undoes what open did.
class physfs_suite_dir
{
      public:
	void open(bool write_dir = false)
	{
		m_dir = std::make_unique<temp_dir>();
		m_started = !PHYSFS_isInit();
		if (m_started)
			PHYSFS_init("vktest");
		m_write_dir = write_dir;
		if (write_dir)
			PHYSFS_setWriteDir(m_dir->path().c_str());
		PHYSFS_mount(m_dir->path().c_str(), nullptr, 0);
	}
	void close()
	{
		if (!m_dir)
			return;
		PHYSFS_unmount(m_dir->path().c_str());
		if (m_write_dir)
			PHYSFS_setWriteDir(nullptr);
		if (m_started)
			PHYSFS_deinit();
		m_dir.reset();
	}
	template <typename Files>
	void put_all(const Files &files)
	{
		for (const auto &e : files)
			vkgen::write_file(*m_dir / e.name, e.data);
	}
	const temp_dir &dir() const { return *m_dir; }

      private:
	std::unique_ptr<temp_dir> m_dir;
	bool m_started = false, m_write_dir = false;
};

// For death tests: exit messages also go to standard error, where the
// death-test machinery looks for them.
inline void error_to_stderr(const char *text)
{
	std::fputs(text, stderr);
	std::fputc('\n', stderr);
}

} // namespace vktest
