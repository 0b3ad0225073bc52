/*
 * Detection of the GL fence functions of the current context.
 */
#include "console.h"
#include "ogl_sync.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace vkc
{

// Decides whether fence syncs can be used in the current GL context. ogl_extensions_init reads the
// version and extension strings, lets ogl_sync_supported judge them and then looks up the three
// entry points through SDL. The flag turns true only when all three were found, so a context must
// be current before the call.
bool ogl_have_ARB_sync;
ogl_fence_sync_fn glFenceSyncFunc;
ogl_delete_sync_fn glDeleteSyncFunc;
ogl_client_wait_sync_fn glClientWaitSyncFunc;

bool ogl_sync_supported(const char *version, const char *extensions)
{
	char *end;
	const long major = std::strtol(version, &end, 10);
	long minor = 0;
	if (*end)
		minor = std::strtol(end + 1, nullptr, 10);
	// Fence syncs are core from OpenGL 3.2 on: "3.2.0" parses to 3 and 2 and passes, while "3.1"
	// must still list the extension.
	if (major > 3 || (major == 3 && minor > 1))
		return true;
	if (!extensions)
		return false;
	static constexpr char name[] = "GL_ARB_sync";
	const char *const found = std::strstr(extensions, name);
	if (!found)
		return false;
	// A longer extension name that merely begins with these letters must not count as a match.
	const char after = found[sizeof(name) - 1];
	return after == ' ' || after == 0;
}

void ogl_extensions_init()
{
	const auto *const version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
	if (!version)
	{
		con_printf(CON_URGENT, "no valid OpenGL context when querying GL extensions!");
		return;
	}
	const auto *const extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
	ogl_have_ARB_sync = false;
	glFenceSyncFunc = nullptr;
	glDeleteSyncFunc = nullptr;
	glClientWaitSyncFunc = nullptr;
	if (ogl_sync_supported(version, extensions))
	{
		glFenceSyncFunc = reinterpret_cast<ogl_fence_sync_fn>(SDL_GL_GetProcAddress("glFenceSync"));
		glDeleteSyncFunc = reinterpret_cast<ogl_delete_sync_fn>(SDL_GL_GetProcAddress("glDeleteSync"));
		glClientWaitSyncFunc = reinterpret_cast<ogl_client_wait_sync_fn>(SDL_GL_GetProcAddress("glClientWaitSync"));
	}
	if (glFenceSyncFunc && glDeleteSyncFunc && glClientWaitSyncFunc)
	{
		ogl_have_ARB_sync = true;
		con_printf(CON_VERBOSE, "GL_ARB_sync available");
	}
	else
		con_printf(CON_VERBOSE, "GL_ARB_sync not available");
}

} // namespace vkc
