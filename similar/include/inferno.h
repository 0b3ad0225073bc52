/*
 * The program's life: SDL start-up and quitting.
 */
#pragma once

#include "vkconfig.h"

namespace vks {

// Non-zero while the program is quitting: from then on every event that
// reaches the standard handler closes the front window.
extern int Quitting;

// Start SDL and the devices; registers the exit handler as its last step.
void arch_init();

} // namespace vks
