/*
 * Pilot files as the generator writes them: a new pilot with the bindings
 * the engine's tables give, and the bytes of a ".plr" in this game's form.
 */
#pragma once

#include "gen-pilot.h"
#include "kconfig.h"
#include "playsave.h"

#include <cstddef>

namespace vktest
{

inline vkgen::pilot_file default_pilot()
{
	vkgen::pilot_file p;
	for (std::size_t i = 0; i < 3; ++i)
		p.keys[i].assign(vks::DefaultKeySettings[i].begin(), vks::DefaultKeySettings[i].end());
	p.integrity = vks::plr_integrity(0, 0);
#if VK_GAME == 1
	p.version = 8;
#endif // VK_GAME == 1
	return p;
}

inline vkgen::bytes plr_bytes(const vkgen::pilot_file &p)
{
#if VK_GAME == 1
	return vkgen::pilot_plr_vk1(p);
#else
	return vkgen::pilot_plr(p);
#endif // VK_GAME == 1
}

} // namespace vktest
