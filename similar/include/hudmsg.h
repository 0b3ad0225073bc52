/*
 * HUD messages: short texts shown over the game screen and echoed to the
 * log.
 */
#pragma once

#include "vkconfig.h"

#include <cstdarg>

// Message classes (bits).
constexpr int HUD_MSG_DEFAULT = 1;
constexpr int HUD_MSG_MULTI = 2;
constexpr int HUD_MSG_REDUNDANT = 4;
constexpr int HUD_MSG_NO_MULTI = 8;

namespace vks
{

// Show text as a HUD message; non-zero when it was added.
int HUD_init_message_literal(int class_flag, const char *text);
// The same for a formatted text of at most 149 characters.
int HUD_init_message(int class_flag, const char *format, ...) __attribute__((format(printf, 2, 3)));
int HUD_init_message_va(int class_flag, const char *format, va_list args);

} // namespace vks
