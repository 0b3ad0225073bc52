/*
 * Build configuration: the game switch and the renderer switch.
 *
 * VK_GAME (1 or 2) is set only for code compiled once per game (similar/,
 * game1/, game2/); it selects the namespace vks, which is vk1 or vk2.
 * Code compiled once for both games lives in namespace vkc and must not
 * test VK_GAME.
 *
 * Exactly one of VK_USE_OGL (desktop OpenGL with GLU through SDL) and
 * VK_USE_OGLES (OpenGL ES 1.x through EGL) is set for the whole build tree.
 */
#pragma once

#if defined(VK_GAME)
#if VK_GAME == 1
#define vks vk1
#define VK_GAME_PROGRAM "vk1-sorvale"
#elif VK_GAME == 2
#define vks vk2
#define VK_GAME_PROGRAM "vk2-sorvale"
#else
#error "VK_GAME must be 1 or 2"
#endif // VK_GAME == 1
#endif // defined(VK_GAME)

// Per-game code sees the common engine's names without qualification.
namespace vkc {
}
#if defined(VK_GAME)
namespace vks {
using namespace vkc;
}
#endif // defined(VK_GAME)

#if defined(VK_USE_OGL) == defined(VK_USE_OGLES)
#error "exactly one of VK_USE_OGL and VK_USE_OGLES must be defined"
#endif // renderer check
