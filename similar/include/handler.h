/*
 * The program-wide event handler: standard_handler (declared with the other
 * names common code calls, in game-seams.h) and the call for window
 * handlers of other modules.
 */
#pragma once

#include "game-seams.h"

// For window handlers of other modules: pass an event they do not consume
// on to standard_handler.
vkc::window_event_result call_default_handler(const vkc::d_event &event);
