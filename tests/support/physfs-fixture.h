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

// For death tests: exit messages also go to standard error, where the
// death-test machinery looks for them.
inline void error_to_stderr(const char *text)
{
	std::fputs(text, stderr);
	std::fputc('\n', stderr);
}

} // namespace vktest
