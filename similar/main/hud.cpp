/*
 * HUD messages.
 *
 * The HUD itself comes with the game screen; until then a message is only
 * echoed to the log at the HUD priority.
 */
#include "console.h"
#include "hudmsg.h"

#include <cstdio>

namespace vks
{

int HUD_init_message_literal(int, const char *text)
{
	con_printf(CON_HUD, "%s", text);
	return 1;
}

int HUD_init_message_va(int class_flag, const char *format, va_list args)
{
	char text[150];
	std::vsnprintf(text, sizeof(text), format, args);
	return HUD_init_message_literal(class_flag, text);
}

int HUD_init_message(int class_flag, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const int r = HUD_init_message_va(class_flag, format, args);
	va_end(args);
	return r;
}

} // namespace vks
