/*
 * The palette flash: a tint added to every colour of the screen, which
 * fades by 16 steps a second; after a big explosion it pulses, with a
 * sound every 1/8 s, until the flash's strength has run out.
 */
#include "gamepal.h"

#include "digi.h"
#include "frametime.h"
#include "newdemo.h"

#include <algorithm>

namespace vks
{

int PaletteRedAdd, PaletteGreenAdd, PaletteBlueAdd;
int Redsave, Greensave, Bluesave;
vkc::fix Flash_effect;
vkc::fix64 Time_flash_last_played;

namespace
{

// Time towards the next single step of the fade in short frames.
vkc::fix diminish_timer;
#if VK_GAME == 2
// The big flash's sound, and the time towards its next pulse.
constexpr int SOUND_FLASH_EFFECT = 161;
vkc::fix Flash_step_up_timer;
#endif // VK_GAME == 2

// The tint handed to the screen is corrected for the brightness (gamma)
// the player set.
float brightness_correction()
{
	return 1.0f - static_cast<float>(gr_palette_get_gamma()) / 64.0f;
}

void step_up(float bc)
{
	if (Newdemo_state == ND_STATE_RECORDING && (PaletteRedAdd || PaletteGreenAdd || PaletteBlueAdd))
		newdemo_record_palette_effect(static_cast<short>(PaletteRedAdd), static_cast<short>(PaletteGreenAdd), static_cast<short>(PaletteBlueAdd));
	gr_palette_step_up(static_cast<int>(static_cast<float>(PaletteRedAdd) * bc), static_cast<int>(static_cast<float>(PaletteGreenAdd) * bc),
	                   static_cast<int>(static_cast<float>(PaletteBlueAdd) * bc));
}

} // namespace

void PALETTE_FLASH_ADD(int dr, int dg, int db)
{
#if VK_GAME == 2
	const int limit = Flash_effect ? 60 : 30;
#else
	const int limit = 30;
#endif // VK_GAME == 2
	for (auto [add, d] : {std::pair{&PaletteRedAdd, dr}, std::pair{&PaletteGreenAdd, dg}, std::pair{&PaletteBlueAdd, db}})
		*add = std::max(std::min(*add + d, limit), -limit);
}

int diminish_palette_color_toward_zero(int value, int dec)
{
	if (value > 0)
		return value < dec ? 0 : value - dec;
	if (value < 0)
		return value > -dec ? 0 : value + dec;
	return 0;
}

void diminish_palette_towards_normal()
{
	const float bc = brightness_correction();
	int dec = 0;
	if (FrameTime >= 4096)
		dec = static_cast<int>(static_cast<int64_t>(FrameTime) * 16 / 65536);
	else
	{
		diminish_timer += FrameTime;
		if (diminish_timer > 4095)
		{
			diminish_timer -= 4096;
			dec = 1;
		}
	}
#if VK_GAME == 2
	if (Flash_effect)
	{
		bool force_do = false;
		if (Time_flash_last_played)
		{
			// A changed value makes the screen take the tint again.
			force_do = true;
			PaletteRedAdd ^= 1;
		}
		if (Time_flash_last_played + 8192 < GameTime64)
		{
			digi_play_sample(SOUND_FLASH_EFFECT, Flash_effect / 4);
			Time_flash_last_played = GameTime64;
		}
		Flash_effect = std::max(Flash_effect - FrameTime, 0);
		Flash_step_up_timer += FrameTime;
		if (force_do || Flash_step_up_timer >= 2520)
		{
			Flash_step_up_timer -= 2520;
			step_up(bc);
			return;
		}
	}
#endif // VK_GAME == 2
	PaletteRedAdd = diminish_palette_color_toward_zero(PaletteRedAdd, dec);
	PaletteGreenAdd = diminish_palette_color_toward_zero(PaletteGreenAdd, dec);
	PaletteBlueAdd = diminish_palette_color_toward_zero(PaletteBlueAdd, dec);
	step_up(bc);
}

void full_palette_save()
{
	Redsave = PaletteRedAdd;
	Greensave = PaletteGreenAdd;
	Bluesave = PaletteBlueAdd;
#if VK_GAME == 2
	PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
	gr_palette_load(gr_palette);
#endif // VK_GAME == 2
}

void palette_restore()
{
	PaletteRedAdd = Redsave;
	PaletteGreenAdd = Greensave;
	PaletteBlueAdd = Bluesave;
	const float bc = brightness_correction();
	gr_palette_step_up(static_cast<int>(static_cast<float>(Redsave) * bc), static_cast<int>(static_cast<float>(Greensave) * bc),
	                   static_cast<int>(static_cast<float>(Bluesave) * bc));
#if VK_GAME == 2
	Time_flash_last_played = 0;
#endif // VK_GAME == 2
}

void reset_palette_add()
{
	PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
	// The fade starts afresh with the next tint, so that it runs the same
	// way whatever faded before (a demo played twice shows one picture).
	diminish_timer = 0;
#if VK_GAME == 2
	Flash_step_up_timer = 0;
#endif // VK_GAME == 2
}

} // namespace vks
