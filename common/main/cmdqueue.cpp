/*
 * The console's command queue lives with the console commands (cmd.cpp).
 */
#include "cmdqueue.h"
