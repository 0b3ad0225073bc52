/*
 * Bounding how far the program runs ahead of the GPU: a fence after each
 * swap waited for before the next one, or glFinish before or after the
 * swap.
 */
#include "console.h"
#include "maths.h"
#include "ogl_sync.h"
#include "timer.h"

#include <algorithm>

namespace vkc
{

// Keeps the CPU from queueing frames far ahead of the GPU. init settles on a method that the
// context supports, then before_swap and after_swap must bracket each buffer swap: the fence made
// after one swap is waited for and released before the next. deinit drops the last fence and
// belongs before the end of the GL context.
ogl_sync sync_helper;

void sync_deleter::operator()(ogl_sync_object s) const
{
	if (glDeleteSyncFunc)
		glDeleteSyncFunc(s);
}

ogl_sync::~ogl_sync()
{
	if (fence)
	{
		con_printf(CON_URGENT, "fence sync object was never destroyed!");
		fence.reset();
	}
}

void ogl_sync::init(SyncGLMethod m, int wait)
{
	// before_swap looks at the fence before the method, so one left from an earlier method would
	// still be waited for.
	fence.reset();
	method = m;
	// Milliseconds through a fix number of seconds (which truncates).
	const int w = std::clamp(wait, 0, 32767);
	// The clamp keeps w * F1_0 within 32 bits. With F1_0 at 65536, a wait of 10 becomes 655 and
	// then 9 ms; a wait of 1 becomes 0, which polls without a delay.
	const fix seconds = fixdiv(w * F1_0, 1000 * F1_0);
	wait_timeout = static_cast<int>(static_cast<fix64>(seconds) * 1000 / F1_0);
	switch (method)
	{
	case SYNC_GL_AUTO:
		if (ogl_have_ARB_sync)
		{
			method = SYNC_GL_FENCE_SLEEP;
			con_printf(CON_VERBOSE, "using GL_ARB_sync for synchronization with interval %dms", wait);
		}
		else
		{
			con_printf(CON_NORMAL, "GL_ARB_sync not available, disabling sync");
			method = SYNC_GL_NONE;
			con_printf(CON_VERBOSE, "using no explicit GPU synchronization");
		}
		break;
	case SYNC_GL_FENCE:
	case SYNC_GL_FENCE_SLEEP:
		if (!ogl_have_ARB_sync)
		{
			con_printf(CON_URGENT, "GL_ARB_sync not available, using fallback");
			method = SYNC_GL_FINISH_BEFORE_SWAP;
			con_printf(CON_VERBOSE, "using glFinish synchronization (method 2)");
		}
		else if (method == SYNC_GL_FENCE)
			con_printf(CON_VERBOSE, "using GL_ARB_sync for synchronization (direct)");
		else
			con_printf(CON_VERBOSE, "using GL_ARB_sync for synchronization with interval %dms", wait);
		break;
	case SYNC_GL_FINISH_AFTER_SWAP:
		con_printf(CON_VERBOSE, "using glFinish synchronization (method 1)");
		break;
	case SYNC_GL_FINISH_BEFORE_SWAP:
		con_printf(CON_VERBOSE, "using glFinish synchronization (method 2)");
		break;
	default:
		con_printf(CON_VERBOSE, "using no explicit GPU synchronization");
		break;
	}
}

void ogl_sync::before_swap()
{
	if (fence)
	{
		// The sleeping method polls with a zero timeout and sleeps between polls; a failed wait
		// also ends its loop. Otherwise there is one blocking wait of at most 34 ms (34000000 ns),
		// after which the swap goes ahead regardless.
		if (method == SYNC_GL_FENCE_SLEEP)
		{
			while (glClientWaitSyncFunc(fence.get(), GL_SYNC_FLUSH_COMMANDS_BIT, 0) == GL_TIMEOUT_EXPIRED)
				if (wait_timeout > 0)
					timer_delay_ms(static_cast<unsigned>(wait_timeout));
		}
		else
			glClientWaitSyncFunc(fence.get(), GL_SYNC_FLUSH_COMMANDS_BIT, 34000000);
		fence.reset();
	}
	else if (method == SYNC_GL_FINISH_BEFORE_SWAP)
		glFinish();
}

void ogl_sync::after_swap()
{
	switch (method)
	{
	case SYNC_GL_FENCE:
	case SYNC_GL_FENCE_SLEEP:
		fence.reset(glFenceSyncFunc(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
		break;
	case SYNC_GL_FINISH_AFTER_SWAP:
		glFinish();
		break;
	default:
		break;
	}
}

void ogl_sync::deinit()
{
	fence.reset();
}

} // namespace vkc
