/*
 * Test controls of the OpenGL ES build's display-manager stand-in
 * (common/arch/bcm): inject the display size and failures, and see which
 * calls were made.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vkc
{

struct bcm_test_control
{
	// Answer graphics_get_display_size with this size instead of the X
	// screen's.
	bool inject_display_size = false;
	uint32_t display_width = 0, display_height = 0;
	// Make the call fail.
	bool fail_display_size = false;
	bool fail_display_open = false;
	bool fail_element_add = false;
	bool fail_element_remove = false;
};

bcm_test_control &bcm_test_controls();
// One line per call, in order: the call's name and its arguments, such as
// "vc_dispmanx_element_add layer=0 dest=0,0,640,480 src=0,0,41943040,31457280 alpha=1,4294967295".
std::vector<std::string> &bcm_test_calls();
// Controls back to their defaults and the call list emptied.
void bcm_test_reset();
// The X window of an element, 0 when there is none.
unsigned long bcm_test_element_window(uint32_t element);

} // namespace vkc
