/*
 * The console's command queue; it lives with the console commands.
 */
#pragma once

#include "cmd.h"
