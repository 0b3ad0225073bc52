/*
 * HUD messages: one queue of at most 20 texts, of which the newest four
 * are drawn centred at the top of the 3D view. A message's class decides
 * whether it is shown at all and how duplicates are suppressed; a message
 * that is queued is echoed to the console and recorded in a demo being
 * recorded.
 */
#include "console.h"
#include "frametime.h"
#include "game-seams.h"
#include "gamefont.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "hud-local.h"
#include "hudmsg.h"
#include "laser.h"
#include "newdemo.h"
#include "object.h"
#include "palette.h"
#include "player.h"
#include "playsave.h"
#include "text.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace vks
{

hudmsg_array_t HUD_messages;
int HUD_color = -1;
int HUD_toolong;

namespace
{

// A queued message longer than this hides the score and time texts.
constexpr std::size_t HUD_TOOLONG_LENGTH = 38;

void set_times(std::size_t first, std::initializer_list<int> seconds)
{
	for (const int s : seconds)
		HUD_messages[first++].time = s * F1_0;
}

// Whether the local guided missile fills the big window (the messages
// then move down a line).
bool guided_in_big_window()
{
#if VK_GAME == 2
	if (!PlayerCfg.GuidedInBigWindow)
		return false;
	const object *const g = Guided_missile[Player_num];
	return g && g->type == OBJ_WEAPON && g->id == GUIDEDMISS_ID && g->signature == Guided_missile_sig[Player_num];
#else
	return false;
#endif // VK_GAME == 2
}

} // namespace

bool is_worth_showing(int class_flag)
{
	if (PlayerCfg.NoRedundancy && (class_flag & HUD_MSG_REDUNDANT))
		return false;
	if (PlayerCfg.MultiMessages && (Game_mode & GM_NETWORK) && !(class_flag & HUD_MSG_MULTI))
		return false;
	return true;
}

int HUD_init_message_literal_worth_showing(int class_flag, const char *message)
{
	const std::size_t n = HUD_messages.size();
	if (!n)
	{
		// Nothing to compare with.
	}
	else
	{
		std::size_t dup = n;
		if (class_flag & HUD_MSG_MAY_DUPLICATE)
		{
			for (std::size_t i = 0; i < n; ++i)
				if (!strcasecmp(message, HUD_messages[i].message.data()))
				{
					dup = i;
					break;
				}
		}
		else if (!strcasecmp(message, HUD_messages[n - 1].message.data()))
			dup = n - 1;
		if (dup != n)
		{
			HUD_messages[dup].time = 2 * F1_0;
			// Only a duplicate among the newest three re-times the shown ones.
			if (dup + 3 < n)
				return 0;
			if (n < HUD_MAX_NUM_DISP)
			{
				int s = 2;
				for (std::size_t i = 0; i < n; ++i, s += 2)
					HUD_messages[i].time = s * F1_0;
			}
			else
				set_times(n - 4, {2, 4, 6, 8});
			return 0;
		}
	}
	if (HUD_messages.size() == HUD_messages.capacity())
		HUD_messages.erase(HUD_messages.begin());
	fix time;
	const std::size_t queued = HUD_messages.size();
	if (queued <= 2)
		time = 3 * F1_0;
	else
	{
		set_times(queued - 3, {2, 4, 6});
		time = 10 * F1_0;
	}
	auto &m = HUD_messages.emplace_back();
	m.time = time;
	const std::size_t len = std::strlen(message);
	if (len >= 1 && len <= HUD_MESSAGE_LENGTH)
		std::memcpy(m.message.data(), message, len + 1);
	else
		m.message[0] = 0;
	if (HUD_color == -1)
		HUD_color = gr_find_closest_color(0, 56, 0);
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_hud_message(m.message.data());
	return 1;
}

int HUD_init_message_literal(int class_flag, const char *text)
{
	if (!is_worth_showing(class_flag))
		return 0;
	const int r = HUD_init_message_literal_worth_showing(class_flag, text);
	if (r)
		con_puts(CON_HUD, text, static_cast<unsigned>(std::strlen(text)));
	return r;
}

int HUD_init_message_va(int class_flag, const char *format, va_list args)
{
	if (!is_worth_showing(class_flag))
		return 0;
	char text[HUD_MESSAGE_LENGTH];
	std::vsnprintf(text, sizeof(text), format, args);
	const int r = HUD_init_message_literal_worth_showing(class_flag, text);
	if (r)
		con_puts(CON_HUD, text, static_cast<unsigned>(std::strlen(text)));
	return r;
}

int HUD_init_message(int class_flag, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const int r = HUD_init_message_va(class_flag, format, args);
	va_end(args);
	return r;
}

void HUD_clear_messages()
{
	HUD_messages.clear();
	HUD_toolong = 0;
	HUD_color = -1;
}

void HUD_render_message_frame()
{
	HUD_toolong = 0;
	if (HUD_messages.empty())
		return;
	// Age the queue: what has run out goes, the rest keeps its order.
	auto out = HUD_messages.begin();
	for (auto &m : HUD_messages)
		if (m.time > FrameTime)
		{
			m.time -= FrameTime;
			*out++ = m;
		}
	HUD_messages.shrink(out);
	if (HUD_messages.empty() || !Gamefonts[4])
		return;
	gr_set_curfont(Gamefonts[4].get());
	if (HUD_color == -1)
		HUD_color = gr_find_closest_color(0, 56, 0);
	gr_set_fontcolor(HUD_color, -1);
	const int spacing = LINE_SPACING();
	int y = static_cast<int>(FSPACY(1));
	if (guided_in_big_window())
		y += spacing;
	const std::size_t n = HUD_messages.size();
	const std::size_t first = n > HUD_MAX_NUM_DISP ? n - HUD_MAX_NUM_DISP : 0;
	if (std::strlen(HUD_messages[first].message.data()) > HUD_TOOLONG_LENGTH)
		HUD_toolong = 1;
	for (std::size_t i = first; i < n; ++i, y += spacing)
		gr_string(GR_CENTER_X, y, HUD_messages[i].message.data());
}

void player_dead_message()
{
	if (Player_dead_state != 2 || !Gamefonts[0] || !Gamefonts[4])
		return;
	const auto &canvas = *grd_curcanv;
	if (Players[Player_num].lives < 2)
	{
		const char *const text = game_text(TXT_GAME_OVER);
		gr_set_curfont(Gamefonts[0].get());
		int w, h;
		gr_get_string_size(text, &w, &h, nullptr);
		w += 20;
		h += 8;
		const int x = (canvas.cv_bitmap.bm_w - w) / 2;
		const int y = (canvas.cv_bitmap.bm_h - h) / 2;
		gr_settransblend(14, 0);
		gr_rect(x, y, x + w, y + h, 0);
		gr_settransblend(GR_FADE_OFF, 0);
		gr_string(GR_CENTER_X, h / 8 + (canvas.cv_bitmap.bm_h - h) / 2, text);
	}
	gr_set_curfont(Gamefonts[4].get());
	if (HUD_color == -1)
		HUD_color = gr_find_closest_color(0, 56, 0);
	gr_set_fontcolor(HUD_color, -1);
	const char *const line = PlayerCfg.RespawnMode == RespawnPress::Fire ? "Press fire key or button to continue..." : game_text(TXT_PRESS_ANY_KEY);
	gr_string(GR_CENTER_X, canvas.cv_bitmap.bm_h - LINE_SPACING(), line);
}

} // namespace vks
