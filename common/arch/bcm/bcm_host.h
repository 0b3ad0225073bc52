/*
 * The host library calls of the display manager that the OpenGL ES
 * renderer makes, with the signatures it expects of the library on the
 * device, so that the renderer's source builds against either.
 *
 * This stand-in places each display element as a child X window of the
 * program's SDL window; EGL then draws into that window.
 */
#pragma once

#include <cstdint>

extern "C"
{

	typedef uint32_t DISPMANX_DISPLAY_HANDLE_T;
	typedef uint32_t DISPMANX_UPDATE_HANDLE_T;
	typedef uint32_t DISPMANX_ELEMENT_HANDLE_T;
	typedef uint32_t DISPMANX_RESOURCE_HANDLE_T;
	typedef uint32_t DISPMANX_PROTECTION_T;

#define DISPMANX_NO_HANDLE 0
#define DISPMANX_PROTECTION_NONE 0

	typedef enum
	{
		DISPMANX_NO_ROTATE = 0,
	} DISPMANX_TRANSFORM_T;

	typedef enum
	{
		DISPMANX_FLAGS_ALPHA_FROM_SOURCE = 0,
		DISPMANX_FLAGS_ALPHA_FIXED_ALL_PIXELS = 1,
	} DISPMANX_FLAGS_ALPHA_T;

	typedef struct
	{
		DISPMANX_FLAGS_ALPHA_T flags;
		uint32_t opacity;
		DISPMANX_RESOURCE_HANDLE_T mask;
	} VC_DISPMANX_ALPHA_T;

	typedef struct
	{
		uint32_t mode;
		uint32_t key_mask;
		uint32_t key_value;
		uint32_t replace_value;
	} DISPMANX_CLAMP_T;

	typedef struct
	{
		int32_t x, y, width, height;
	} VC_RECT_T;

	// The native window record EGL draws into: the element and the size of
	// the surface.
	typedef struct
	{
		DISPMANX_ELEMENT_HANDLE_T element;
		int width;
		int height;
	} EGL_DISPMANX_WINDOW_T;

// Bits of the change mask of vc_dispmanx_element_change_attributes.
#define ELEMENT_CHANGE_LAYER (1 << 0)
#define ELEMENT_CHANGE_OPACITY (1 << 1)
#define ELEMENT_CHANGE_DEST_RECT (1 << 2)
#define ELEMENT_CHANGE_SRC_RECT (1 << 3)

	void bcm_host_init(void);
	// 0 and the size of the display, or a negative value.
	int32_t graphics_get_display_size(const uint16_t display_number, uint32_t *width, uint32_t *height);

	// 0 when the display cannot be opened.
	DISPMANX_DISPLAY_HANDLE_T vc_dispmanx_display_open(uint32_t device);
	int vc_dispmanx_display_close(DISPMANX_DISPLAY_HANDLE_T display);
	DISPMANX_UPDATE_HANDLE_T vc_dispmanx_update_start(int32_t priority);
	int vc_dispmanx_update_submit_sync(DISPMANX_UPDATE_HANDLE_T update);
	// 0 when the element cannot be made.
	DISPMANX_ELEMENT_HANDLE_T vc_dispmanx_element_add(DISPMANX_UPDATE_HANDLE_T update, DISPMANX_DISPLAY_HANDLE_T display, int32_t layer, const VC_RECT_T *dest_rect, DISPMANX_RESOURCE_HANDLE_T src, const VC_RECT_T *src_rect, DISPMANX_PROTECTION_T protection, VC_DISPMANX_ALPHA_T *alpha, DISPMANX_CLAMP_T *clamp, DISPMANX_TRANSFORM_T transform);
	int vc_dispmanx_element_change_attributes(DISPMANX_UPDATE_HANDLE_T update, DISPMANX_ELEMENT_HANDLE_T element, uint32_t change_flags, int32_t layer, uint8_t opacity, const VC_RECT_T *dest_rect, const VC_RECT_T *src_rect, DISPMANX_RESOURCE_HANDLE_T mask, DISPMANX_TRANSFORM_T transform);
	// 0 on success.
	int vc_dispmanx_element_remove(DISPMANX_UPDATE_HANDLE_T update, DISPMANX_ELEMENT_HANDLE_T element);

} // extern "C"
