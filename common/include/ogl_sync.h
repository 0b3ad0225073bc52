/*
 * GPU synchronisation around the buffer swap (desktop renderer): either a
 * GL fence placed after each swap and waited for before the next, or
 * glFinish, by the method of -gl_syncmethod and -gl_syncwait. Also the
 * detection of the fence functions.
 */
#pragma once

#include "cargs.h"
#include "ogl-gl.h"

#include <memory>
#include <type_traits>

namespace vkc
{

// The GL sync object type (GLsync of desktop GL).
using ogl_sync_object = struct __GLsync *;
using ogl_fence_sync_fn = ogl_sync_object (*)(GLenum condition, GLbitfield flags);
using ogl_delete_sync_fn = void (*)(ogl_sync_object sync);
using ogl_client_wait_sync_fn = GLenum (*)(ogl_sync_object sync, GLbitfield flags, uint64_t timeout);

// Set by ogl_extensions_init: whether the fence functions exist, and the
// functions themselves.
extern bool ogl_have_ARB_sync;
extern ogl_fence_sync_fn glFenceSyncFunc;
extern ogl_delete_sync_fn glDeleteSyncFunc;
extern ogl_client_wait_sync_fn glClientWaitSyncFunc;

// Detect the fence functions of the current context.
void ogl_extensions_init();
// Whether a driver of this version string and extension string has the
// fences: version above 3.1, or "GL_ARB_sync" (its first occurrence
// followed by a blank or the end) in the extensions.
bool ogl_sync_supported(const char *version, const char *extensions);

struct sync_deleter
{
	void operator()(ogl_sync_object s) const;
};

struct ogl_sync
{
	SyncGLMethod method = SYNC_GL_NONE;
	int wait_timeout = 0; // milliseconds between fence polls
	std::unique_ptr<std::remove_pointer_t<ogl_sync_object>, sync_deleter> fence;
	ogl_sync() = default;
	ogl_sync(const ogl_sync &) = delete;
	ogl_sync &operator=(const ogl_sync &) = delete;
	~ogl_sync();
	// Choose the effective method (after ogl_extensions_init).
	void init(SyncGLMethod method, int wait);
	void before_swap();
	void after_swap();
	void deinit();
};

extern ogl_sync sync_helper;

} // namespace vkc
