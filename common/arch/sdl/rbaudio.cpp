/*
 * CD audio. No drive is opened yet, so there is nothing to poll.
 */
#include "rbaudio.h"

namespace vkc {

void RBACheckFinishedHook()
{
}

} // namespace vkc
