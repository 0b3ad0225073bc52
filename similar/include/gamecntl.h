/*
 * In-game input: every input event that reaches the game window.
 */
#pragma once

#include "event.h"
#include "vkconfig.h"
#include "window.h"

namespace vks
{

// Route one input event of the game window: keys the game does not take
// go to the standard handler, and the key bindings update Controls.
vkc::window_event_result ReadControls(const vkc::d_event &event);

} // namespace vks
