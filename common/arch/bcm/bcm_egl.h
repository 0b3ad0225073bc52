/*
 * The one conversion between the display manager's native window record
 * and what eglCreateWindowSurface takes. On the device EGL takes the
 * record's address; this stand-in gives EGL the element's X window.
 */
#pragma once

#include "bcm_host.h"

#include <EGL/egl.h>

EGLNativeWindowType bcm_egl_native_window(EGL_DISPMANX_WINDOW_T *window);
