/*
 * The OpenGL ES renderer's own display steps (common/arch/ogl/backend-es.cpp):
 * the EGL error check and the placement of the display-manager element.
 */
#pragma once

#include <cstdint>

namespace vkc
{

// 1 when eglGetError() is EGL_SUCCESS, else logs "%s failed (%d)." (warning
// level) with where and the error, and returns 0.
int TestEGLError(const char *where);
// Place (or move) the element for a w x h game screen with the SDL video
// flags' full-screen bit; failures are only logged. Returns 0.
int rpi_setup_element(int w, int h, uint32_t flags);

} // namespace vkc
