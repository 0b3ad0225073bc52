/*
 * CD audio.
 */
#pragma once

namespace vkc {

// Let CD audio notice the end of a track; called by the standard handler on
// idle and draw events.
void RBACheckFinishedHook();

} // namespace vkc
