/*
 * The game window and the game state.
 */
#include "game.h"

#include "args.h"
#include "bm.h"
#include "display.h"
#include "errors.h"
#include "frametime.h"
#include "palette.h"
#include "segment.h"
#include "wall.h"

int Game_mode = GM_GAME_OVER;

namespace vks {

vkc::window *Game_wind;
int Screen_mode = -1;
int Game_suspended;
int PaletteRedAdd, PaletteGreenAdd, PaletteBlueAdd;
vkc::fix FrameTime;
vkc::fix64 GameTime64;
int d_tick_count;
bool d_tick_step;

void reset_palette_add()
{
	PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
}

#if VK_GAME == 2
std::array<flickering_light, MAX_FLICKERING_LIGHTS> Flickering_lights;
unsigned Num_flickering_lights;

void flickering_light_read(serial::byte_reader &b, flickering_light &f)
{
	f.segnum = b.le_u16();
	f.sidenum = b.le_s16();
	f.mask = b.le_u32();
	f.timer = b.le_fix();
	f.delay = b.le_fix();
}

namespace
{

flickering_light *find_flicker(uint16_t segnum, int sidenum)
{
	for (unsigned i = 0; i < Num_flickering_lights && i < MAX_FLICKERING_LIGHTS; ++i)
		if (Flickering_lights[i].segnum == segnum && Flickering_lights[i].sidenum == sidenum)
			return &Flickering_lights[i];
	return nullptr;
}

} // namespace

void enable_flicker(uint16_t segnum, int sidenum)
{
	if (flickering_light *f = find_flicker(segnum, sidenum))
		f->timer = 0;
}

void disable_flicker(uint16_t segnum, int sidenum)
{
	if (flickering_light *f = find_flicker(segnum, sidenum))
		f->timer = static_cast<fix>(0x80000000u);
}

void compute_slide_segs()
{
	const unsigned n = Segments.get_count();
	for (unsigned s = 0; s < n && s < MAX_SEGMENTS; ++s)
	{
		segment &seg = Segments.data()[s];
		seg.slide_textures = 0;
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		{
			const side &sd = seg.sides[sn];
			const unsigned t = static_cast<uint16_t>(sd.tmap_num);
			if (t >= MAX_TEXTURES || (!TmapInfo[t].slide_u && !TmapInfo[t].slide_v))
				continue;
			if (IS_CHILD(seg.children[sn]) && sd.wall_num == wall_none)
				continue;
			seg.slide_textures |= static_cast<uint8_t>(1u << sn);
		}
	}
}
#endif // VK_GAME == 2

void init_game()
{
	// Objects and wall effects come with their modules; nothing to reset yet.
}

void close_game()
{
	// The cockpit gauges and exploding-wall bitmaps come with their modules.
}

void set_screen_mode(int kind)
{
	if (kind == Screen_mode)
	{
		gr_set_default_canvas();
		return;
	}
	const screen_mode current = grd_curscreen ? grd_curscreen->sc_mode : screen_mode{};
	switch (kind)
	{
	case SCREEN_KIND_MENU:
	case SCREEN_KIND_GAME:
		if (current != Game_screen_mode && gr_set_mode(Game_screen_mode))
			Error("similar/main/game", __LINE__, __func__, "Cannot set screen mode.");
		break;
	case SCREEN_KIND_MOVIE:
	{
#if VK_GAME == 2
		const bool low_resolution = GameArg.GfxSkipHiresMovie;
#else
		const bool low_resolution = false;
#endif // VK_GAME == 2
		if (!low_resolution && (current.width < 640 || current.height < 480))
		{
			if (gr_set_mode(screen_mode{640, 480}))
				Error("similar/main/game", __LINE__, __func__, "Cannot set screen mode for game!");
			gr_palette_load(gr_palette);
		}
		break;
	}
	default:
		Error("similar/main/game", __LINE__, __func__, "Invalid screen mode %d", kind);
	}
	Screen_mode = kind;
	gr_set_default_canvas();
}

} // namespace vks
