/*
 * SDL start-up and the exit handler: SDL itself, keyboard, sound, mouse,
 * joystick and graphics, stopped again in reverse by arch_close when the
 * process exits.
 */
#include "inferno.h"

#include "args.h"
#include "digi.h"
#include "display.h"
#include "errors.h"
#include "joy.h"
#include "key.h"
#include "mouse.h"
#include "songs.h"
#include "text.h"

#include <SDL.h>

#include <cstdlib>

namespace vks {

namespace {

void arch_close()
{
	songs_uninit();
	gr_close();
	if (!CGameArg.CtlNoJoystick)
		joy_close();
	if (!CGameArg.CtlNoMouse)
		mouse_close();
	if (!CGameArg.SndNoSound)
		digi_close();
	SDL_Quit();
}

} // namespace

void arch_init()
{
	if (SDL_Init(SDL_INIT_VIDEO) < 0)
		Error("similar/arch/sdl/init", __LINE__, __func__, "SDL library initialisation failed: %s.", SDL_GetError());
	key_init();
	digi_select_system();
	if (!CGameArg.SndNoSound)
		digi_init();
	if (!CGameArg.CtlNoMouse)
		mouse_init();
	if (!CGameArg.CtlNoJoystick)
		joy_init();
	if (gr_init())
		Error_puts("similar/arch/sdl/init", __LINE__, __func__, Text_string[9]);
	std::atexit(arch_close);
}

} // namespace vks
