/*
 * Hostages.
 */
#include "hostage.h"

#include "digi.h"
#include "gamepal.h"
#include "hudmsg.h"
#include "newdemo.h"
#include "player.h"
#include "text.h"
#include "vclip.h"

namespace vks
{

namespace
{

// Credits a rescued hostage to the local player with a flash, count, sound and message, and draws
// hostages as frames of an animated clip.
constexpr int SOUND_HOSTAGE_RESCUED = 91;

} // namespace

void hostage_rescue()
{
	PALETTE_FLASH_ADD(0, 0, 25);
	++Players[Player_num].hostages_on_board;
	// Demo playback skips the sample, but still flashes, counts and shows the message.
	if (Newdemo_state != ND_STATE_PLAYBACK)
		digi_play_sample(SOUND_HOSTAGE_RESCUED, F1_0);
	if (const char *const text = Text_string[TXT_HOSTAGE_RESCUED])
		HUD_init_message_literal(HUD_MSG_DEFAULT, text);
}

void draw_hostage(const object &obj)
{
	const vclip_info &v = obj.rtype.vclip_info;
	if (v.vclip_num < 0 || static_cast<std::size_t>(v.vclip_num) >= VCLIP_MAXNUM)
		return;
	const vclip &clip = Vclip[v.vclip_num];
	// A frame past the clip's own count or the array draws nothing.
	if (v.framenum >= clip.num_frames || v.framenum >= VCLIP_MAX_FRAMES)
		return;
	draw_object_tmap_rod(obj, clip.frames[v.framenum], 1);
}

} // namespace vks
