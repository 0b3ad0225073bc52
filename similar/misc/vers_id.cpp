/*
 * The program's name and version.
 */
#include "game-seams.h"
#include "vkconfig.h"

#if VK_GAME == 1
const char g_vornask_version[] = "Vornask 0.58.1";
#else
const char g_vornask_version[] = "Vornask II 0.58.1";
#endif // VK_GAME == 1
