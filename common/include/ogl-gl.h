/*
 * The GL headers of this tree's renderer, and the GL entry points the
 * engine calls: one list that both renderers share and two short lists of
 * what only desktop GL and only GLES 1 have. Each build checks its own
 * lists once the first context exists (ogl_check_entry_points).
 */
#pragma once

#include "vk-renderer.h"
#include "vkconfig.h"

#if defined(VK_USE_OGL)
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#else
#include <GLES/gl.h>
#include <GLES/glext.h>
#endif // defined(VK_USE_OGL)

// Texture formats that only desktop GL has; the conversion code names
// them in both builds, and only the desktop build ever produces them.
#ifndef GL_COLOR_INDEX
#define GL_COLOR_INDEX 0x1900
#endif // GL_COLOR_INDEX

namespace vkc
{

// Both renderers.
#define OGL_ENTRY_POINTS_SHARED(X) \
	X(glAlphaFunc) \
	X(glBindTexture) \
	X(glBlendFunc) \
	X(glClear) \
	X(glClearColor) \
	X(glColor4f) \
	X(glColorPointer) \
	X(glCopyTexSubImage2D) \
	X(glCullFace) \
	X(glDeleteTextures) \
	X(glDepthFunc) \
	X(glDepthMask) \
	X(glDisable) \
	X(glDisableClientState) \
	X(glDrawArrays) \
	X(glEnable) \
	X(glEnableClientState) \
	X(glGenTextures) \
	X(glGetError) \
	X(glGetIntegerv) \
	X(glGetString) \
	X(glHint) \
	X(glIsEnabled) \
	X(glLineWidth) \
	X(glLoadIdentity) \
	X(glMatrixMode) \
	X(glPixelStorei) \
	X(glPointSize) \
	X(glPopMatrix) \
	X(glPushMatrix) \
	X(glReadPixels) \
	X(glScalef) \
	X(glShadeModel) \
	X(glTexCoordPointer) \
	X(glTexEnvi) \
	X(glTexImage2D) \
	X(glTexParameterf) \
	X(glTexParameteri) \
	X(glTranslatef) \
	X(glVertexPointer) \
	X(glViewport)

// Desktop GL only (GLU's gluBuild2DMipmaps is linked from GLU itself).
#define OGL_ENTRY_POINTS_DESKTOP(X) \
	X(glFinish)                 \
	X(glGetFloatv)              \
	X(glGetTexLevelParameteriv) \
	X(glOrtho)                  \
	X(glPrioritizeTextures)     \
	X(glReadBuffer)

// GLES 1 only.
#define OGL_ENTRY_POINTS_ES(X) \
	X(glFrustumf) \
	X(glOrthof)

#if defined(VK_USE_OGL)
#define OGL_ENTRY_POINTS_RENDERER OGL_ENTRY_POINTS_DESKTOP
constexpr bool ogl_desktop_gl = true;
#else
#define OGL_ENTRY_POINTS_RENDERER OGL_ENTRY_POINTS_ES
constexpr bool ogl_desktop_gl = false;
#endif // defined(VK_USE_OGL)

// Look up every entry point of the shared list and of this renderer's list
// through the renderer's own lookup; log each one that is missing (warning
// level) and return how many were.
unsigned ogl_check_entry_points();

} // namespace vkc
