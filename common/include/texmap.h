/*
 * The software texture mapper.
 */
#pragma once

#include <string_view>

namespace vkc {

// Choose the scanline routine by name ("fp", "quad", anything else the
// default); called once at start-up.
void select_tmap(std::string_view type);

} // namespace vkc
