/*
 * The hoard data: reading "hoard.ham" and putting its orb clip, goal
 * texture, HUD icons and sounds into the game tables for a hoard level.
 */
#include "multi.h"

#include "args.h"
#include "bm.h"
#include "console.h"
#include "effects.h"
#include "physfsx.h"
#include "piggy.h"
#include "powerup.h"
#include "vclip.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace vks
{

hoard_resources_type hoard_resources;

namespace
{

constexpr char hoard_name[] = "hoard.ham";
constexpr uint8_t TMI_GOAL_BLUE = 8, TMI_GOAL_HOARD = 32;
// The game sound numbers the hoard sounds take over.
constexpr unsigned HOARD_FIRST_SOUND_NUMBER = 84;
// The effect a goal effect is modelled on, when the tables have it.
constexpr unsigned GOAL_MODEL_EFFECT = 94;
// The hoard frames take the last slots of the bitmap table, apart from
// the archive's bitmaps and from the extra bitmaps that levels load after
// them and free again.
constexpr unsigned HOARD_BITMAP_SLOTS = 2 * HOARD_MAX_FRAMES;
constexpr unsigned HOARD_FIRST_BITMAP = MAX_BITMAP_FILES - HOARD_BITMAP_SLOTS;

// Reads little-endian fields from a byte span, remembering the first
// field that did not fit.
class hoard_reader
{
      public:
	explicit hoard_reader(std::span<const uint8_t> data)
	    : data(data) {}
	bool ok() const { return !short_at; }
	std::size_t failed_at() const { return *short_at; }
	std::span<const uint8_t> take(std::size_t n)
	{
		if (short_at || n > data.size() - at)
		{
			if (!short_at)
				short_at = at;
			return {};
		}
		const auto s = data.subspan(at, n);
		at += n;
		return s;
	}
	int s16()
	{
		const auto s = take(2);
		return s.empty() ? 0 : static_cast<int16_t>(s[0] | s[1] << 8);
	}
	int32_t s32()
	{
		const auto s = take(4);
		return s.empty() ? 0 : static_cast<int32_t>(static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8 | static_cast<uint32_t>(s[2]) << 16 | static_cast<uint32_t>(s[3]) << 24);
	}
	vkc::palette_array_t palette()
	{
		vkc::palette_array_t p{};
		const auto s = take(768);
		if (!s.empty())
			for (unsigned i = 0; i < 256; ++i)
				p[i] = {s[3 * i], s[3 * i + 1], s[3 * i + 2]};
		return p;
	}

      private:
	std::span<const uint8_t> data;
	std::size_t at = 0;
	std::optional<std::size_t> short_at;
};

std::string describe(const char *fmt, int a, int b = 0)
{
	char text[160];
	std::snprintf(text, sizeof(text), fmt, hoard_name, a, b);
	return text;
}

std::optional<bool> equipped;

bool read_whole(std::vector<uint8_t> &bytes, std::string &error)
{
	const RAIIPHYSFS_File fp = PHYSFSX_openReadBuffered(hoard_name);
	if (!fp)
	{
		error = std::string("Cannot open <") + hoard_name + ">";
		return false;
	}
	const PHYSFS_sint64 length = PHYSFS_fileLength(fp);
	if (length < 0)
	{
		error = std::string("Cannot read <") + hoard_name + ">";
		return false;
	}
	bytes.resize(static_cast<std::size_t>(length));
	if (PHYSFS_readBytes(fp, bytes.data(), bytes.size()) != length)
	{
		error = std::string("Cannot read <") + hoard_name + ">";
		return false;
	}
	return true;
}

// Point a table bitmap at w x h pixels of the frame block, converted from
// the file's palette to the game's, with colour 255 see-through.
void set_frame(unsigned slot, uint8_t *pixels, unsigned w, unsigned h, const vkc::palette_array_t &palette)
{
	grs_bitmap &bm = GameBitmaps[slot];
	gr_init_bitmap(bm, bm_mode::linear, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h), static_cast<uint16_t>(w), pixels);
	bm.set_flags(BM_FLAG_TRANSPARENT);
	gr_remap_bitmap_good(bm, palette, 255, 256);
	GameBitmapOffset[slot] = 0;
	GameBitmapFlags[slot] = static_cast<uint8_t>(bm.bm_flags);
	AllBitmaps[slot].name = {};
	std::snprintf(AllBitmaps[slot].name.data(), AllBitmaps[slot].name.size(), "hoard#%u", slot - HOARD_FIRST_BITMAP);
}

// Give back the last entry of a table when it is the one the hoard data
// appended.
void give_back(int &entry, unsigned &count)
{
	if (entry >= 0 && count == static_cast<unsigned>(entry) + 1)
		--count;
	entry = -1;
}

// A goal effect of its own when the tables have none to copy: no
// critical clip, no destruction, no sound.
eclip blank_goal_effect()
{
	eclip e{};
	e.vc.play_time = F1_0;
	e.vc.sound_num = -1;
	e.vc.light_value = F1_0;
	e.changing_wall_texture = -1;
	e.changing_object_texture = -1;
	e.crit_clip = -1;
	e.dest_bm_num = -1;
	e.dest_vclip = -1;
	e.dest_eclip = -1;
	e.sound_num = -1;
	e.segnum = EFFECT_NO_SEGMENT;
	return e;
}

} // namespace

bool hoard_file_read(std::span<const uint8_t> data, hoard_file &out, std::string &error)
{
	hoard_reader r(data);
	hoard_file f{};
	const int orb_frames = r.s16(), orb_w = r.s16(), orb_h = r.s16();
	if (r.ok() && (orb_frames < 1 || orb_frames > static_cast<int>(HOARD_MAX_FRAMES)))
	{
		error = describe("<%s> has %d orb frames (1 to %d)", orb_frames, HOARD_MAX_FRAMES);
		return false;
	}
	if (r.ok() && (orb_w < 1 || orb_h < 1))
	{
		error = describe("<%s> has orb frames of %d x %d pixels", orb_w, orb_h);
		return false;
	}
	f.orb_frames = static_cast<unsigned>(orb_frames);
	f.orb_w = static_cast<unsigned>(orb_w);
	f.orb_h = static_cast<unsigned>(orb_h);
	f.orb_palette = r.palette();
	f.orb_pixels = r.take(std::size_t{f.orb_frames} * f.orb_w * f.orb_h);
	const int goal_frames = r.s16();
	if (r.ok() && (goal_frames < 1 || goal_frames > static_cast<int>(HOARD_MAX_FRAMES)))
	{
		error = describe("<%s> has %d goal frames (1 to %d)", goal_frames, HOARD_MAX_FRAMES);
		return false;
	}
	f.goal_frames = static_cast<unsigned>(goal_frames);
	f.goal_palette = r.palette();
	f.goal_pixels = r.take(std::size_t{f.goal_frames} * HOARD_GOAL_SIZE * HOARD_GOAL_SIZE);
	for (unsigned i = 0; i < f.icons.size() && r.ok(); ++i)
	{
		const int w = r.s16(), h = r.s16();
		if (r.ok() && (w < 1 || h < 1))
		{
			error = describe("<%s> has an orb icon of %d x %d pixels", w, h);
			return false;
		}
		hoard_picture &icon = f.icons[i];
		icon.w = static_cast<unsigned>(w);
		icon.h = static_cast<unsigned>(h);
		icon.palette = r.palette();
		icon.pixels = r.take(std::size_t{icon.w} * icon.h);
	}
	for (auto &sound : f.sounds)
		for (auto &samples : sound)
		{
			const int32_t length = r.s32();
			if (r.ok() && length < 0)
			{
				error = describe("<%s> has a sound of %d bytes", length);
				return false;
			}
			samples = r.take(static_cast<std::size_t>(length));
		}
	if (!r.ok())
	{
		error = describe("<%s> ends at byte %d, inside its data", static_cast<int>(r.failed_at()));
		return false;
	}
	out = f;
	return true;
}

bool HoardEquipped()
{
	// Without a file system there is nothing to look at yet.
	if (!PHYSFS_isInit())
		return false;
	if (!equipped)
	{
		equipped = false;
		if (PHYSFSX_exists_ignorecase(hoard_name))
		{
			std::vector<uint8_t> bytes;
			std::string error;
			hoard_file f;
			if (read_whole(bytes, error) && hoard_file_read(bytes, f, error))
				equipped = true;
			else
				con_printf(CON_URGENT, "%s: the hoard games are not offered", error.c_str());
		}
	}
	return *equipped;
}

void hoard_equipped_forget()
{
	equipped.reset();
}

void hoard_resources_type::reset()
{
	if (bm_idx >= 0)
	{
		// The GL textures made from the frames go; the pixels are the
		// block's.
		for (unsigned i = 0; i < bitmaps; ++i)
		{
			gr_set_bitmap_data(GameBitmaps[static_cast<unsigned>(bm_idx) + i], nullptr);
			gr_init_bitmap_data(GameBitmaps[static_cast<unsigned>(bm_idx) + i]);
		}
		frames.clear();
		frames.shrink_to_fit();
		bm_idx = -1;
		bitmaps = 0;
		if (vclip >= 0 && static_cast<unsigned>(vclip) < Num_vclips && Powerup_info[POW_HOARD_ORB].vclip_num == vclip)
		{
			Powerup_info[POW_HOARD_ORB].vclip_num = orb_vclip_before;
			Powerup_info[POW_HOARD_ORB].hit_sound = orb_hit_sound_before;
		}
		give_back(vclip, Num_vclips);
		if (texture >= 0 && static_cast<unsigned>(texture) + 1 == NumTextures)
			TmapInfo[static_cast<unsigned>(texture)] = {};
		give_back(texture, NumTextures);
		give_back(effect, Num_effects);
	}
	if (snd_idx >= 0)
	{
		for (unsigned i = 0; i < sound_data.size(); ++i)
		{
			GameSounds[static_cast<unsigned>(snd_idx) + i] = {};
			Sounds[HOARD_FIRST_SOUND_NUMBER + i] = sounds_before[i];
			AltSounds[HOARD_FIRST_SOUND_NUMBER + i] = alt_sounds_before[i];
			sound_data[i].clear();
			sound_data[i].shrink_to_fit();
		}
		snd_idx = -1;
	}
	for (grs_bitmap &icon : Orb_icons)
	{
		gr_free_bitmap_data(icon);
		gr_init_bitmap_data(icon);
	}
}

hoard_resources_type::~hoard_resources_type()
{
	// At program exit the GL context is gone; only the blocks are freed.
	for (grs_bitmap &icon : Orb_icons)
		if (icon.bm_mdata)
		{
			std::free(icon.bm_mdata);
			gr_init_bitmap_data(icon);
		}
}

void init_hoard_data()
{
	hoard_resources_type &h = hoard_resources;
	h.reset();
	std::vector<uint8_t> bytes;
	std::string error;
	hoard_file f;
	if (!read_whole(bytes, error) || !hoard_file_read(bytes, f, error))
	{
		con_printf(CON_URGENT, "%s: the hoard data is not loaded", error.c_str());
		return;
	}
	if (Num_bitmap_files > HOARD_FIRST_BITMAP || extra_bitmap_num > HOARD_FIRST_BITMAP || Num_vclips >= Vclip.size() || Num_effects >= Effects.size() || NumTextures >= TmapInfo.size() || Num_sound_files + f.sounds.size() > MAX_SOUND_FILES)
	{
		con_printf(CON_URGENT, "The game tables have no room for <%s>: the hoard data is not loaded", hoard_name);
		return;
	}
	const std::size_t orb_size = std::size_t{f.orb_w} * f.orb_h, goal_size = std::size_t{HOARD_GOAL_SIZE} * HOARD_GOAL_SIZE;
	h.frames.assign(f.orb_pixels.begin(), f.orb_pixels.end());
	h.frames.insert(h.frames.end(), f.goal_pixels.begin(), f.goal_pixels.end());
	h.bm_idx = static_cast<int>(HOARD_FIRST_BITMAP);
	h.bitmaps = f.orb_frames + f.goal_frames;

	// The orb's clip, shown by the orb powerup.
	h.vclip = static_cast<int>(Num_vclips);
	vclip &vc = Vclip[Num_vclips++];
	vc = {};
	vc.play_time = F1_0 / 2;
	vc.num_frames = f.orb_frames;
	vc.frame_time = F1_0 / 2 / static_cast<fix>(f.orb_frames);
	vc.flags = 0;
	vc.sound_num = -1;
	vc.light_value = F1_0;
	for (unsigned i = 0; i < f.orb_frames; ++i)
	{
		vc.frames[i] = {static_cast<uint16_t>(HOARD_FIRST_BITMAP + i)};
		set_frame(HOARD_FIRST_BITMAP + i, h.frames.data() + i * orb_size, f.orb_w, f.orb_h, f.orb_palette);
	}
	powerup_type_info &orb = Powerup_info[POW_HOARD_ORB];
	h.orb_vclip_before = orb.vclip_num;
	h.orb_hit_sound_before = orb.hit_sound;
	orb.hit_sound = -1;
	orb.vclip_num = h.vclip;
	orb.size = Powerup_info[POW_SHIELD_BOOST].size;
	orb.light = Powerup_info[POW_SHIELD_BOOST].light;

	// The goal frames; they animate the hoard goal texture, which takes
	// the blue goal texture's properties.
	const unsigned first_goal = HOARD_FIRST_BITMAP + f.orb_frames;
	for (unsigned i = 0; i < f.goal_frames; ++i)
		set_frame(first_goal + i, h.frames.data() + f.orb_frames * orb_size + i * goal_size, HOARD_GOAL_SIZE, HOARD_GOAL_SIZE, f.goal_palette);
	const int blue = find_goal_texture(TMI_GOAL_BLUE);
	if (blue < 0)
		con_printf(CON_URGENT, "The textures have no blue goal texture: hoard goals keep their own textures");
	else
	{
		h.effect = static_cast<int>(Num_effects);
		eclip &e = Effects[Num_effects];
		e = GOAL_MODEL_EFFECT < Num_effects ? Effects[GOAL_MODEL_EFFECT] : blank_goal_effect();
		++Num_effects;
		e.changing_wall_texture = static_cast<int16_t>(NumTextures);
		e.vc.num_frames = f.goal_frames;
		e.vc.frame_time = e.vc.play_time / static_cast<fix>(f.goal_frames);
		e.time_left = e.vc.frame_time;
		e.frame_count = 0;
		for (unsigned i = 0; i < f.goal_frames; ++i)
			e.vc.frames[i] = {static_cast<uint16_t>(first_goal + i)};
		h.texture = static_cast<int>(NumTextures);
		tmap_info &t = TmapInfo[NumTextures];
		t = TmapInfo[static_cast<unsigned>(blue)];
		t.eclip_num = static_cast<int16_t>(h.effect);
		t.flags = TMI_GOAL_HOARD;
		Textures[NumTextures] = e.vc.frames[0];
		++NumTextures;
	}

	// The HUD's orb icons.
	for (unsigned i = 0; i < Orb_icons.size(); ++i)
	{
		const hoard_picture &p = f.icons[i];
		grs_bitmap &icon = Orb_icons[i];
		gr_init_bitmap_alloc(icon, bm_mode::linear, 0, 0, static_cast<uint16_t>(p.w), static_cast<uint16_t>(p.h), static_cast<uint16_t>(p.w));
		std::memcpy(icon.bm_mdata, p.pixels.data(), p.pixels.size());
		icon.set_flags(BM_FLAG_TRANSPARENT);
		gr_remap_bitmap_good(icon, p.palette, 255, 256);
	}

	// The sounds at the game's sample rate take over the orb sound numbers.
	const bool rate22 = GameArg.SndDigiSampleRate == 22050;
	h.snd_idx = static_cast<int>(Num_sound_files);
	for (unsigned i = 0; i < f.sounds.size(); ++i)
	{
		const auto samples = f.sounds[i][rate22 ? 1 : 0];
		h.sound_data[i].assign(samples.begin(), samples.end());
		const unsigned slot = static_cast<unsigned>(h.snd_idx) + i;
		GameSounds[slot] = {8, rate22 ? 22050 : 11025, static_cast<int>(samples.size()), h.sound_data[i].empty() ? nullptr : h.sound_data[i].data()};
		const unsigned number = HOARD_FIRST_SOUND_NUMBER + i;
		h.sounds_before[i] = Sounds[number];
		h.alt_sounds_before[i] = AltSounds[number];
		Sounds[number] = static_cast<uint8_t>(slot);
		// Each orb sound is its own stand-in.
		AltSounds[number] = static_cast<uint8_t>(number);
	}
	con_printf(CON_VERBOSE, "Loaded <%s>: %u orb frames, %u goal frames", hoard_name, f.orb_frames, f.goal_frames);
}

} // namespace vks
