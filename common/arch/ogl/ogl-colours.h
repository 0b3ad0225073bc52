/*
 * Colours of the GL drawing calls: palette components and the fade alpha,
 * the same for the 2D primitives, the 3D primitives and the reticle.
 */
#pragma once

#include "gr.h"

#include <cstdint>

namespace vkc
{

// A 6-bit palette component as a GL colour component (divided in double
// precision).
inline float ogl_palette_component(uint8_t v)
{
	return static_cast<float>(v / 63.0);
}

// The alpha of a canvas's fade level: 1 - level / 33 below GR_FADE_OFF,
// else opaque.
inline float ogl_fade_alpha(const grs_canvas &cv)
{
	const uint32_t f = cv.cv_fade_level;
	return f < GR_FADE_OFF ? static_cast<float>(1.0 - f / 33.0) : 1.0f;
}

} // namespace vkc
