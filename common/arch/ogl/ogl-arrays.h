/*
 * Client-side arrays of the GL drawing calls. Every primitive enables the
 * arrays it draws from for the duration of one draw; the guard disables
 * them again on every way out of the scope.
 */
#pragma once

#include "ogl-gl.h"

namespace vkc
{

class ogl_client_states
{
	GLenum states[3];
	unsigned count = 0;

public:
	template <typename... S>
	explicit ogl_client_states(S... s) : states{static_cast<GLenum>(s)...}, count(sizeof...(S))
	{
		static_assert(sizeof...(S) <= 3);
		for (unsigned i = 0; i < count; ++i)
			glEnableClientState(states[i]);
	}
	ogl_client_states(const ogl_client_states &) = delete;
	ogl_client_states &operator=(const ogl_client_states &) = delete;
	~ogl_client_states()
	{
		for (unsigned i = 0; i < count; ++i)
			glDisableClientState(states[i]);
	}
};

} // namespace vkc
