// GPU synchronisation around the swap (desktop renderer): which drivers
// have fences, the effective method and its fallbacks, and the fence
// protocol around each swap, with fake fence functions.
#include "vk-renderer.h"
#include "vkconfig.h"

#if defined(VK_USE_OGL)

#include "cargs.h"
#include "console.h"
#include "ogl_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vkc;

namespace
{

struct support_case
{
	// Passed to ogl_sync_supported unchanged: the version text, which may go on after the number,
	// and the space-separated extension names.
	const char *version, *extensions;
	bool want;
};

class SyncSupport : public testing::TestWithParam<support_case>
{
};

TEST_P(SyncSupport, VersionOrExtensionName)
{
	const auto &c = GetParam();
	EXPECT_EQ(ogl_sync_supported(c.version, c.extensions), c.want) << "version \"" << c.version << "\" extensions \"" << c.extensions << "\"";
}

// From 3.2 on the version alone is enough, whatever text follows the number; below that the
// extension list decides. A bare "3" has no minor number and counts as too old. In the sixth row
// the search stops at GL_ARB_syncx, where an x follows the name, so the complete name after it is
// not found.
INSTANTIATE_TEST_SUITE_P(Sync, SyncSupport, testing::ValuesIn(std::vector<support_case>{
                                                {"4.5 (Compatibility Profile) Mesa 22.3.6", "", true},
                                                {"3.2", "", true},
                                                {"3.1 Mesa", "", false},
                                                {"3.1", "GL_ARB_sync", true},
                                                {"3.1", "GL_EXT_foo GL_ARB_sync GL_EXT_bar", true},
                                                // Only the first occurrence counts, and it must end the name.
                                                {"3.1", "GL_ARB_syncx GL_ARB_sync", false},
                                                {"2.1", "GL_ARB_sync_extra", false},
                                                {"3", "", false},
                                            }));

// Fake fence functions: what they were asked, and how often the wait
// answers "not yet".
struct fake_gl
{
	int fences_made = 0, fences_deleted = 0, waits = 0;
	// fake_wait takes one off per call and reports a timeout until this reaches zero, so 3 makes a
	// polling loop call it four times.
	int timeouts_left = 0;
	std::vector<uint64_t> wait_timeouts;
};
fake_gl fake;
// Storage the fake fence handles point at (never dereferenced).
int fence_objects[8];

ogl_sync_object fake_fence(GLenum, GLbitfield)
{
	// The increment both counts the fence and picks its slot. The index wraps after eight, so a
	// ninth fence reuses the first address instead of pointing past the array.
	return reinterpret_cast<ogl_sync_object>(&fence_objects[fake.fences_made++ % 8]);
}

void fake_delete(ogl_sync_object)
{
	++fake.fences_deleted;
}

GLenum fake_wait(ogl_sync_object, GLbitfield, uint64_t timeout)
{
	++fake.waits;
	// Recorded before the answer is chosen, so waits that time out are listed as well.
	fake.wait_timeouts.push_back(timeout);
	if (fake.timeouts_left > 0)
	{
		--fake.timeouts_left;
		return GL_TIMEOUT_EXPIRED;
	}
	return GL_ALREADY_SIGNALED;
}

std::vector<std::string> log_lines()
{
	// Entries with an empty text are skipped. New lines go in at the end of con_buffer, so the
	// result runs from oldest to newest and compares directly with a case's log.
	std::vector<std::string> lines;
	for (const auto &l : con_buffer)
		if (l.line[0])
			lines.emplace_back(l.line.data());
	return lines;
}

class Sync : public testing::Test
{
      protected:
	void SetUp() override
	{
		// The counts and recorded timeouts are global, so they start from zero for each test.
		fake = {};
		CGameArg.DbgVerbose = CON_DEBUG;
		con_buffer = {};
		glFenceSyncFunc = fake_fence;
		glDeleteSyncFunc = fake_delete;
		glClientWaitSyncFunc = fake_wait;
	}
	void TearDown() override
	{
		// Must come before the function pointers are cleared: a fence may still be pending, and
		// deinit deletes it through glDeleteSyncFunc.
		m_sync.deinit();
		CGameArg.DbgVerbose = 0;
		ogl_have_ARB_sync = false;
		glFenceSyncFunc = nullptr;
		glDeleteSyncFunc = nullptr;
		glClientWaitSyncFunc = nullptr;
	}
	ogl_sync m_sync;
};

struct method_case
{
	SyncGLMethod asked;
	bool fences;
	SyncGLMethod effective;
	// In order: a fallback message, if there is one, comes before the line naming the method in
	// use.
	std::vector<std::string> log;
};

class SyncMethod : public Sync, public testing::WithParamInterface<method_case>
{
};

TEST_P(SyncMethod, EffectiveMethodAndItsLog)
{
	const auto &c = GetParam();
	// init chooses the method from this flag, so it has to be set first.
	ogl_have_ARB_sync = c.fences;
	m_sync.init(c.asked, 2);
	EXPECT_EQ(m_sync.method, c.effective) << "asked " << int(c.asked) << " fences " << c.fences;
	EXPECT_EQ(log_lines(), c.log) << "asked " << int(c.asked) << " fences " << c.fences;
}

// Without fences AUTO gives up synchronization, while an explicit request for a fence method falls
// back to glFinish before the swap. The last two rows ask for methods that need no fence and get
// them.
INSTANTIATE_TEST_SUITE_P(Sync, SyncMethod, testing::ValuesIn(std::vector<method_case>{
                                               {SYNC_GL_AUTO, true, SYNC_GL_FENCE_SLEEP, {"using GL_ARB_sync for synchronization with interval 2ms"}},
                                               {SYNC_GL_AUTO, false, SYNC_GL_NONE, {"GL_ARB_sync not available, disabling sync", "using no explicit GPU synchronization"}},
                                               {SYNC_GL_FENCE, false, SYNC_GL_FINISH_BEFORE_SWAP, {"GL_ARB_sync not available, using fallback", "using glFinish synchronization (method 2)"}},
                                               {SYNC_GL_FENCE_SLEEP, false, SYNC_GL_FINISH_BEFORE_SWAP, {"GL_ARB_sync not available, using fallback", "using glFinish synchronization (method 2)"}},
                                               {SYNC_GL_FENCE, true, SYNC_GL_FENCE, {"using GL_ARB_sync for synchronization (direct)"}},
                                               {SYNC_GL_FINISH_AFTER_SWAP, false, SYNC_GL_FINISH_AFTER_SWAP, {"using glFinish synchronization (method 1)"}},
                                               {SYNC_GL_NONE, true, SYNC_GL_NONE, {"using no explicit GPU synchronization"}},
                                           }));

TEST_F(Sync, FallbackIsLoggedAsAWarning)
{
	ogl_have_ARB_sync = false;
	m_sync.init(SYNC_GL_FENCE, 2);
	// init logs two lines here, the warning and then the method in use. The newest sits last, so
	// the warning is second from the end.
	const auto &l = con_buffer[CON_LINES_MAX - 2];
	EXPECT_STREQ(l.line.data(), "GL_ARB_sync not available, using fallback");
	EXPECT_EQ(l.priority, CON_URGENT);
}

TEST_F(Sync, WaitMillisecondsGoThroughAFixNumberOfSeconds)
{
	ogl_have_ARB_sync = true;
	// The wait becomes a 16.16 fraction of a second and is cut to whole milliseconds on the way
	// back: 2 ms is 131 / 65536 s, or 1.998 ms, which gives 1. 1000 ms is exactly 65536 units and
	// survives.
	for (const auto &[wait, want] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {10, 9}, {1000, 1000}})
	{
		m_sync.init(SYNC_GL_FENCE_SLEEP, wait);
		EXPECT_EQ(m_sync.wait_timeout, want) << "wait " << wait;
	}
}

TEST_F(Sync, FirstFrameDoesNotWaitThenEachSwapWaitsForThePreviousFence)
{
	ogl_have_ARB_sync = true;
	m_sync.init(SYNC_GL_FENCE, 2);
	// No after_swap has made a fence yet, so there is nothing to wait for.
	m_sync.before_swap();
	EXPECT_EQ(fake.waits, 0);
	m_sync.after_swap();
	EXPECT_EQ(fake.fences_made, 1);
	m_sync.before_swap();
	EXPECT_EQ(fake.waits, 1);
	// glClientWaitSync counts in nanoseconds, so one call may block for up to 34 ms.
	EXPECT_EQ(fake.wait_timeouts, std::vector<uint64_t>{34000000});
	EXPECT_EQ(fake.fences_deleted, 1);
	EXPECT_FALSE(m_sync.fence);
	m_sync.after_swap();
	// The second fence is still pending, and deinit has to delete it to bring the count to 2.
	m_sync.deinit();
	EXPECT_EQ(fake.fences_deleted, 2);
}

TEST_F(Sync, SleepingMethodPollsUntilTheFenceIsDone)
{
	ogl_have_ARB_sync = true;
	// A wait of 0 polls without sleeping.
	m_sync.init(SYNC_GL_FENCE_SLEEP, 0);
	m_sync.after_swap();
	fake.timeouts_left = 3;
	m_sync.before_swap();
	// Three timeouts, then the signalled answer. Giving up at the first timeout would leave 1 here
	// and swap before the GPU is done.
	EXPECT_EQ(fake.waits, 4);
	EXPECT_TRUE(std::all_of(fake.wait_timeouts.begin(), fake.wait_timeouts.end(), [](uint64_t t)
	                        { return t == 0; }));
	EXPECT_FALSE(m_sync.fence);
}

TEST_F(Sync, NewInitDropsAPendingFence)
{
	ogl_have_ARB_sync = true;
	m_sync.init(SYNC_GL_FENCE, 2);
	m_sync.after_swap();
	// No before_swap came in between, so the first fence is still pending. Storing the new one
	// must delete it, or its handle would be lost.
	m_sync.after_swap();
	EXPECT_EQ(fake.fences_deleted, 1);
	m_sync.init(SYNC_GL_FENCE, 2);
	EXPECT_EQ(fake.fences_deleted, 2);
	EXPECT_FALSE(m_sync.fence);
}

} // namespace

#endif // defined(VK_USE_OGL)
