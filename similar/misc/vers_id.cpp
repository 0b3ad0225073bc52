/*
 * The program's name and version.
 */
#include "game-seams.h"
#include "vkconfig.h"

const char g_vornask_version[] = VK_GAME_VERSION;
