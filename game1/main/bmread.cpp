/*
 * The game-1 text bitmap table.
 *
 * Each line of "BITMAPS.TBL" (or of "BITMAPS.BIN", whose lines are
 * scrambled) is a list of tokens: section keywords ("$TEXTURES", "$VCLIP",
 * ...), settings for the entries that follow ("time=1.5", "frames=3"),
 * file names of bitmaps and sounds for the current section, and object
 * definitions that take the rest of their line ("$ROBOT", "$WEAPON", ...).
 *
 * The table is outside input: besides the faults the format itself names,
 * every number that indexes a table (clip, effect and wall-clip numbers,
 * frame positions, texture, gauge, cockpit, sound, object and model
 * counts) is checked before it is used, and a fault ends the program with
 * a message that names the file and the line.
 */
#include "bmread.h"

#include "bm.h"
#include "cntrlcen.h"
#include "console.h"
#include "effects.h"
#include "errors.h"
#include "iff.h"
#include "palette.h"
#include "physfsx.h"
#include "piggy.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "strutil.h"
#include "text.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <strings.h>
#include <vector>

namespace vks {

// ObjType, ObjId and ObjStrength run in parallel: entry i of the three describes one object type.
// Num_total_object_types entries are in use, and add_object_type keeps them in step.
std::array<int8_t, MAX_OBJTYPE> ObjType;
std::array<int8_t, MAX_OBJTYPE> ObjId;
std::array<fix, MAX_OBJTYPE> ObjStrength;
unsigned Num_total_object_types;
std::array<int, MAX_HOSTAGE_TYPES> Hostage_vclip_num;
unsigned N_hostage_types;
// Counted apart from N_ObjBitmaps, because two pointers may name the same object bitmap when
// models share an effect.
unsigned N_ObjBitmapPtrs;
// Set from tmap_count at the end of reading. It takes in section textures and the textures made
// for effects, but not door frames or destroyed textures.
unsigned Num_tmaps;

namespace {

constexpr char src[] = "game1/main/bmread";

// The kinds of section whose file names the reader takes.
enum class section : int8_t
{
	none = -1,
	cockpit,
	gauges,
	textures,
	vclip,
	eclip,
	wclip,
	// File names met in this state are dropped, just as in none.
	ignored, // door and wall animation lists, effects, object definitions
};

// The reader state: it lives for the whole run, as the table is read once.
int Installed;
const char *tbl_name = "BITMAPS.TBL";
int linenum;
// Decides what a bare file name means. It is changed by section keywords and also by some object
// definitions, which end the current section.
section bm_flag = section::none;
// The colour number given as superx on the current line, or -1 for none. read_superx sets it anew
// for each line.
int SuperX = -1;
// texture_count is the next free entry of Textures and TmapInfo. An entry is filled at that
// position first and counted afterwards.
unsigned texture_count, tmap_count;
// clip_num is the clip being defined, and clip_count is the next frame position in it. The gauges
// section uses clip_count as its next gauge position.
int clip_num, clip_count;
int frames;
float play_time, vlighting;
// abm_flag and rod_flag serve for one name and are cleared by the clip reader that uses them. The
// other flags last until their section keyword sets them again.
int abm_flag, rod_flag, obj_eclip, crit_flag;
int crit_clip, dest_vclip, dest_eclip;
fix dest_size;
// An empty string here means that the effect leaves no destroyed texture.
std::array<char, 128> dest_bm;
int sound_num;
int wall_open_sound, wall_close_sound, wall_explodes, wall_blastable, wall_hidden;
int tmap1_flag;
int num_sounds;
int pc_shareware_flag;
// Nonzero while a line marked with @ is read for the shareware. Definitions then take up their
// number but load nothing.
int skip;

// Bitmap slots filled from picture files and samples read from sound
// files: the reader owns them until bm_close_tbl.
std::vector<unsigned> tbl_bitmap_slots;
// The sound is registered with a bare pointer into one of these blocks. Growing the vector moves
// the owning pointers and not the samples, so the addresses stay good until the vector is cleared.
std::vector<std::unique_ptr<uint8_t[]>> tbl_samples;

// The words of the current line, taken one at a time as strtok does, but
// with the position kept here so that a definition can take the rest.
struct line_tokens
{
	// Points into the line buffer of gamedata_read_tbl, or is null once the line is used up. The
	// tokens point into the same buffer, so they die with the line.
	char *rest = nullptr;
	// Writes a terminator over the separator after each token. From "a=b c", split at blanks, it
	// returns "a=b" and leaves rest at "c". Leading separators are skipped, so no token is empty.
	char *next(const char *seps)
	{
		if (!rest)
			return nullptr;
		rest += std::strspn(rest, seps);
		if (!*rest)
		{
			rest = nullptr;
			return nullptr;
		}
		char *const t = rest;
		rest += std::strcspn(rest, seps);
		if (*rest)
			*rest++ = 0;
		else
			rest = nullptr;
		return t;
	}
	// A definition that is not wanted calls this, so that its parameters are not taken for
	// keywords or file names by the main loop.
	void drop_rest() { rest = nullptr; }
};
line_tokens tok;

// Object definitions split at blanks only and look for the "=" themselves. The main loop also
// splits at "=", which turns "frames=3" into a keyword and a value.
constexpr char space_tab[] = " \t";
constexpr char space_tab_equals[] = " \t=";

// A fault of the table: the message with the file and the line.
[[noreturn]] __attribute__((format(printf, 2, 3))) void tbl_error(const char *func, const char *fmt, ...)
{
	// The message is built first and then printed through %s, so a percent sign in a name from the
	// table is not read as a format. Text beyond 255 characters is cut.
	char msg[256];
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(msg, sizeof(msg), fmt, ap);
	va_end(ap);
	Error(src, __LINE__, func, "%s on line %d of <%s>", msg, linenum, tbl_name);
}

// Where a fault with a message of its own was found; the message follows.
void tbl_where()
{
	// This prints and returns, so a caller must follow it with Error to end the program.
	con_printf(CON_URGENT, "Error on line %d of <%s>:", linenum, tbl_name);
}

// Numbers: a value that does not fit is bounded rather than overflowed.
int to_int(const char *s)
{
	errno = 0;
	// Reading stops at the first character that is not a digit, so "12abc" gives 12, and text
	// without a number gives 0.
	const long v = std::strtol(s, nullptr, 10);
	return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// A fix counts 65536 to the unit, so 1.5 becomes 98304. A NaN is caught first, because it passes
// through the clamp and its conversion to an integer is undefined.
fix to_fix(double v)
{
	if (std::isnan(v))
		return 0;
	return static_cast<fix>(std::clamp(v * 65536.0, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

fix whole_units(int n)
{
	// The product is formed in 64 bits: 40000 units would be 2621440000, which does not fit in a
	// fix, so the result is bounded to 2147483647.
	return static_cast<fix>(std::clamp<int64_t>(int64_t{n} * 65536, INT32_MIN, INT32_MAX));
}

// Takes the next word whatever it is. For "frames=3" the main loop's split has already removed the
// "=", so the word found here is "3".
char *need_token(const char *what)
{
	char *const t = tok.next(space_tab);
	if (!t)
		tbl_error("gamedata_read_tbl", "Missing value for %s", what);
	return t;
}

int get_int(const char *what = "a number")
{
	return to_int(need_token(what));
}

float get_float(const char *what = "a number")
{
	const double v = std::strtod(need_token(what), nullptr);
	if (std::isnan(v))
		return 0;
	// The bounds keep a huge number or an infinity within what a float can hold, so later
	// arithmetic starts from a finite value.
	return static_cast<float>(std::clamp(v, -1e30, 1e30));
}

// A number that indexes a table of n entries (or -1 where -1 means none).
int get_index(const char *what, std::size_t n, bool none_allowed = false)
{
	const int v = get_int(what);
	// With n = 10, 9 passes and 10 stops. An allowed -1 is raised to 0 for the size comparison,
	// because its cast to size_t would otherwise be enormous.
	if ((v < 0 && !(none_allowed && v == -1)) || static_cast<std::size_t>(std::max(v, 0)) >= n)
		tbl_error("gamedata_read_tbl", "%s %d out of range 0..%zu", what, v, n - 1);
	return v;
}

// Takes NDL words, one for each entry. A line with too few of them ends in need_token with the
// name of the setting.
void get4fix(std::array<fix, NDL> &values, const char *what)
{
	for (fix &v : values)
		v = to_fix(get_float(what));
}

template <typename T>
void get4byte(std::array<T, NDL> &values, const char *what)
{
	for (T &v : values)
		v = static_cast<T>(get_int(what));
}

// The name of a file without its extension, as bitmaps and sounds are
// registered: at most 12 characters.
void stem_of(const char *filename, std::array<char, PIGGY_NAME_LENGTH + 1> &stem)
{
	if (!removeext(filename, stem))
		tbl_error("gamedata_read_tbl", "Name <%s> is longer than %zu characters", filename, PIGGY_NAME_LENGTH);
}

// Only reports the free slot and does not claim it. The caller must fill and register the slot
// before asking for another one.
unsigned next_bitmap_slot(const char *name)
{
	if (Num_bitmap_files >= MAX_BITMAP_FILES)
		tbl_error("gamedata_read_tbl", "No room for the bitmap <%s>: the table holds %zu", name, MAX_BITMAP_FILES);
	return Num_bitmap_files;
}

uint8_t compute_average_pixel(const grs_bitmap &bm)
{
	// An empty or missing picture gives colour 0, which also avoids a division by zero below.
	const std::size_t n = static_cast<std::size_t>(bm.bm_w) * bm.bm_h;
	if (!n || !bm.bm_data)
		return 0;
	uint64_t r = 0, g = 0, b = 0;
	for (unsigned y = 0; y < bm.bm_h; ++y)
		for (unsigned x = 0; x < bm.bm_w; ++x)
		{
			const rgb_t &c = gr_palette[bm.bm_data[static_cast<std::size_t>(y) * bm.bm_rowsize + x]];
			r += c.r;
			g += c.g;
			b += c.b;
		}
	// The mean of each channel is made even by clearing its lowest bit, so 31 becomes 30, before
	// the closest palette entry is looked up.
	return static_cast<uint8_t>(gr_find_closest_color(static_cast<int>((r / n) & ~1ull), static_cast<int>((g / n) & ~1ull), static_cast<int>((b / n) & ~1ull)));
}

// Remap a picture read from a file to the game palette and register it.
bitmap_index register_picture(unsigned slot, const palette_array_t &pal, const char *name)
{
	grs_bitmap &bm = GameBitmaps[slot];
	// Pixels are bytes, so 256 matches none of them and stands for no such colour, both here and
	// for SuperX.
	const unsigned transparent = iff_has_transparency ? static_cast<unsigned>(iff_transparent_color) : 256;
	gr_remap_bitmap_good(bm, pal, transparent, SuperX >= 0 && SuperX < 256 ? static_cast<unsigned>(SuperX) : 256);
	// The average is looked up in gr_palette, so it has to be taken after the pixels have been
	// remapped to that palette.
	bm.avg_color = compute_average_pixel(bm);
	// Noted so that bm_close_tbl can free the pixels. A bitmap that was found already registered
	// never comes here and is not freed there.
	tbl_bitmap_slots.push_back(slot);
	return piggy_register_bitmap(&bm, name, 0);
}

// A skipped line gets bitmap 0. Otherwise a bitmap already registered under the stem is shared,
// and the file is read only if there is none.
bitmap_index bm_load_sub(int skip_line, const char *filename)
{
	if (skip_line)
		return {0};
	std::array<char, PIGGY_NAME_LENGTH + 1> stem;
	stem_of(filename, stem);
	// Index 0 is the answer for not found, so the placeholder can never be the result of this
	// search.
	if (const bitmap_index found = piggy_find_bitmap(stem.data()); found.index)
		return found;
	const unsigned slot = next_bitmap_slot(filename);
	grs_bitmap &bm = GameBitmaps[slot];
	gr_init_bitmap_data(bm);
	palette_array_t pal;
	const int iff_error = iff_read_bitmap(filename, bm, &pal);
	if (iff_error != IFF_NO_ERROR)
	{
		tbl_where();
		Error(src, __LINE__, __func__, "File %s - IFF error: %s", filename, iff_errormsg(iff_error));
	}
	return register_picture(slot, pal, stem.data());
}

// The frames of an animation: those registered under "stem#0", "stem#1",
// ... or else the frames of the animation file.
void ab_load(int skip_line, const char *filename, std::array<bitmap_index, MAX_BITMAPS_PER_BRUSH> &bmp, unsigned &nframes)
{
	// On return nframes is at least 1: the placeholder counts as one frame and an animation
	// without frames is an error. The clip readers rely on this when they divide the play time by
	// it.
	if (skip_line)
	{
		// The placeholder bitmap is the one frame.
		bmp[0] = {0};
		nframes = 1;
		return;
	}
	std::array<char, PIGGY_NAME_LENGTH + 1> stem;
	stem_of(filename, stem);
	// The suffix counts towards the 12 characters: a stem of 10 with "#0" just fits, while the
	// same stem with "#10" ends the program.
	auto frame_name = [&stem, filename](unsigned i) {
		std::array<char, PIGGY_NAME_LENGTH + 1> name;
		if (static_cast<std::size_t>(std::snprintf(name.data(), name.size(), "%s#%u", stem.data(), i)) >= name.size())
			tbl_error("ab_load", "Frame names of <%s> are longer than %zu characters", filename, PIGGY_NAME_LENGTH);
		return name;
	};
	nframes = 0;
	// The search ends at the first missing number, so registered frames are used only as an
	// unbroken run from 0.
	for (unsigned i = 0; i < MAX_BITMAPS_PER_BRUSH; ++i)
	{
		const bitmap_index found = piggy_find_bitmap(frame_name(i).data());
		if (!found.index)
			break;
		bmp[i] = found;
		nframes = i + 1;
	}
	if (nframes)
		return;
	iff_bitmap_list list;
	palette_array_t pal;
	unsigned n = 0;
	const int iff_error = iff_read_animbrush(filename, list, &n, pal);
	if (iff_error != IFF_NO_ERROR)
	{
		tbl_where();
		Error(src, __LINE__, __func__, "File %s - IFF error: %s", filename, iff_errormsg(iff_error));
	}
	if (!n)
		tbl_error(__func__, "Animation <%s> has no frames", filename);
	// Frames beyond what bmp can hold are left in the list and are not registered.
	for (unsigned i = 0; i < n && i < MAX_BITMAPS_PER_BRUSH; ++i)
	{
		const auto name = frame_name(i);
		const unsigned slot = next_bitmap_slot(filename);
		// The slot takes over the frame's pixels.
		GameBitmaps[slot] = static_cast<const grs_bitmap &>(*list[i]);
		// The frame must stop referring to what the slot now holds, or the pixels would have two
		// owners when the list goes out of scope.
		list[i]->bm_mdata = nullptr;
		list[i]->gltexture = nullptr;
		bmp[i] = register_picture(slot, pal, name.data());
	}
	// The same limit as in the loop above, so the count covers exactly the frames stored in bmp.
	nframes = std::min<unsigned>(n, MAX_BITMAPS_PER_BRUSH);
}

// A file that cannot be opened gives PIGGY_NO_SOUND, and the caller decides what that means. A
// file that opens but cannot be read in full ends the program here.
int ds_load_sound(int skip_line, const char *filename)
{
	if (skip_line)
		return 0; // the placeholder sound
	std::array<char, PIGGY_NAME_LENGTH + 1> stem;
	stem_of(filename, stem);
	if (const int found = piggy_find_sound(stem.data()); found != PIGGY_NO_SOUND)
		return found;
	char path[32];
	// The stem has at most 12 characters, so the path takes at most 7 + 12 + 4 characters and fits
	// with its terminator.
	std::snprintf(path, sizeof(path), "Sounds/%s.raw", stem.data());
	auto fp = PHYSFSX_openReadBuffered(path);
	if (!fp)
		return PIGGY_NO_SOUND;
	const PHYSFS_sint64 n = PHYSFS_fileLength(fp);
	if (n < 0 || n > INT_MAX)
		tbl_error(__func__, "Cannot read the sound file <%s>", path);
	auto samples = std::make_unique<uint8_t[]>(static_cast<std::size_t>(n) + 1);
	if (PHYSFS_readBytes(fp, samples.get(), static_cast<PHYSFS_uint64>(n)) != n)
		tbl_error(__func__, "Cannot read the sound file <%s>", path);
	if (Num_sound_files >= MAX_SOUND_FILES)
		tbl_error(__func__, "No room for the sound <%s>: the table holds %zu", path, MAX_SOUND_FILES);
	digi_sound snd{};
	// No header is read: the file is taken as plain 8-bit samples at 11025 Hz, so its length in
	// bytes is also its length in samples.
	snd.bits = 8;
	snd.freq = 11025;
	snd.length = static_cast<int>(n);
	snd.data = samples.get();
	// Ownership moves after the bare pointer has been taken. That pointer stays valid, as moving a
	// unique_ptr does not move the block.
	tbl_samples.push_back(std::move(samples));
	return piggy_register_sound(&snd, stem.data(), 0);
}

void set_lighting_flag(bitmap_index bi)
{
	grs_bitmap &bm = GameBitmaps[bi.index];
	// A negative vlighting asks for a picture drawn without lighting, while zero and above clear
	// the flag. As bitmaps are shared by name, the last clip that uses one decides.
	if (vlighting < 0)
		bm.bm_flags |= BM_FLAG_NO_LIGHTING;
	else
		bm.bm_flags &= ~BM_FLAG_NO_LIGHTING;
	// Only the lighting bit is copied across, so other flags kept for this bitmap are not
	// disturbed.
	GameBitmapFlags[bi.index] = static_cast<uint8_t>((GameBitmapFlags[bi.index] & ~BM_FLAG_NO_LIGHTING) | (bm.bm_flags & BM_FLAG_NO_LIGHTING));
}

// At most 12 characters of name into dst.
void copy_name12(std::array<char, 13> &dst, const char *name)
{
	// Clearing the array first supplies the terminator, since at most 12 of its 13 characters are
	// written.
	dst = {};
	std::memcpy(dst.data(), name, strnlen(name, dst.size() - 1));
}

void copy_cut(std::array<char, 13> &dst, const char *name)
{
	// Texture names and dest_bm go through this same step, which is what lets bm_read_eclip
	// compare the two.
	copy_name12(dst, name);
	remove_char(dst.data(), '.');
}

void set_texture_name(const char *name)
{
	tmap_info &t = TmapInfo[texture_count];
	// A name of more than 12 characters, extension included, is stored as empty and not shortened,
	// so no wrong texture can match the shortened form.
	if (std::strlen(name) > PIGGY_NAME_LENGTH)
		t.filename = {};
	else
		copy_cut(t.filename, name);
}

// The next free texture number.
unsigned new_texture()
{
	// The number returned is not yet taken. The caller fills Textures and TmapInfo at that
	// position and then calls texture_added; two calls without it return the same number.
	if (texture_count >= VN1_MAX_TEXTURES)
		tbl_error("gamedata_read_tbl", "Too many textures: the table holds %zu", VN1_MAX_TEXTURES);
	return texture_count;
}

void texture_added()
{
	++texture_count;
	NumTextures = texture_count;
}

// The texture whose properties a setting changes: the last one given.
tmap_info &last_texture(const char *key)
{
	// Settings such as lighting follow the texture they belong to, so the entry is the one before
	// texture_count. Without this test the index would wrap below zero.
	if (!texture_count)
		tbl_error("gamedata_read_tbl", "%s before the first texture", key);
	return TmapInfo[texture_count - 1];
}

fix play_time_fix()
{
	return to_fix(play_time);
}

constexpr uint32_t NO_FRAMES = UINT32_MAX; // num_frames of a clip not defined

void check_clip_num(std::size_t n, const char *what)
{
	// clip_num is stored unchecked when its setting is read, as its limit depends on the kind of
	// clip. Each clip reader therefore has to call this before it indexes its table.
	if (clip_num < 0 || static_cast<std::size_t>(clip_num) >= n)
		tbl_error("gamedata_read_tbl", "%s number %d out of range 0..%zu", what, clip_num, n - 1);
}

void check_frame_slot(std::size_t n, const char *what)
{
	if (clip_count < 0 || static_cast<std::size_t>(clip_count) >= n)
		tbl_error("gamedata_read_tbl", "Too many frames in %s %d: at most %zu", what, clip_num, n);
}

// The frame count of a clip built from single bitmaps.
uint32_t single_frames(std::size_t n, const char *what)
{
	// Zero is refused because the clip readers divide the play time by this count.
	if (frames <= 0 || static_cast<std::size_t>(frames) > n)
		tbl_error("gamedata_read_tbl", "frames=%d of %s %d out of range 1..%zu", frames, what, clip_num, n);
	return static_cast<uint32_t>(frames);
}

// Without abm_flag each name adds one frame to the clip, so this runs once per bitmap. With the
// flag one name brings the whole animation.
void bm_read_vclip(const char *name)
{
	check_clip_num(VCLIP_MAXNUM, "Vclip");
	vclip &c = Vclip[clip_num];
	const fix t = play_time_fix();
	if (!abm_flag)
	{
		// Only the first frame may not find the clip defined. Later frames see the num_frames that
		// the first one stored, and their clip_count is above 0.
		if (c.num_frames != NO_FRAMES && clip_count == 0)
		{
			tbl_where();
			Error(src, __LINE__, __func__, "Vclip %d is already used! (line %d of <%s>)", clip_num, linenum, tbl_name);
		}
		check_frame_slot(VCLIP_MAX_FRAMES, "vclip");
		const uint32_t nf = single_frames(VCLIP_MAX_FRAMES, "vclip");
		const bitmap_index b = bm_load_sub(skip, name);
		c.play_time = t;
		c.num_frames = nf;
		// 1.5 seconds over 3 frames is 98304 / 3 = 32768, or half a second each.
		c.frame_time = t / static_cast<fix>(nf);
		c.sound_num = static_cast<int16_t>(sound_num);
		c.light_value = to_fix(vlighting);
		set_lighting_flag(b);
		c.frames[clip_count++] = b;
		if (rod_flag)
		{
			rod_flag = 0;
			c.flags |= VF_ROD;
		}
		return;
	}
	// Cleared at once, so that the next name is a single bitmap unless the table sets the flag
	// again.
	abm_flag = 0;
	if (c.num_frames != NO_FRAMES)
	{
		tbl_where();
		Error(src, __LINE__, __func__, "AB_Vclip %d is already used! (line %d of <%s>)", clip_num, linenum, tbl_name);
	}
	std::array<bitmap_index, MAX_BITMAPS_PER_BRUSH> bm;
	unsigned n;
	ab_load(skip, name, bm, n);
	if (rod_flag)
	{
		rod_flag = 0;
		c.flags |= VF_ROD;
	}
	c.num_frames = n;
	c.play_time = t;
	c.frame_time = static_cast<fix>(static_cast<uint32_t>(t) / n);
	c.sound_num = static_cast<int16_t>(sound_num);
	c.light_value = to_fix(vlighting);
	for (unsigned i = 0; i < n; ++i)
	{
		set_lighting_flag(bm[i]);
		c.frames[i] = bm[i];
	}
	// A plain name that follows is then placed after these frames, and is not reported as a second
	// use of the clip.
	clip_count = static_cast<int>(n);
}

// The first frame of an effect becomes the texture the effect animates.
void effect_texture(eclip &e, bitmap_index b, const char *name)
{
	// Links both ways: the effect stores the texture's number and the texture stores the effect's.
	// The name is set before texture_added, because set_texture_name writes to the entry at
	// texture_count.
	const unsigned tn = new_texture();
	e.changing_wall_texture = static_cast<int16_t>(tn);
	++tmap_count;
	Textures[tn] = b;
	set_texture_name(name);
	TmapInfo[tn].eclip_num = static_cast<int16_t>(clip_num);
	texture_added();
}

// An entry of ObjBitmaps for an effect that changes an object texture.
int16_t effect_object_bitmap(eclip &e)
{
	// The entry is made on first use and shared afterwards. A model can ask for it before the
	// effect is defined, and gamedata_read_tbl checks at the end that the definition did come.
	if (e.changing_object_texture == -1)
	{
		if (N_ObjBitmaps >= VN1_MAX_OBJ_BITMAPS)
			tbl_error("gamedata_read_tbl", "Too many object bitmaps: the table holds %zu", VN1_MAX_OBJ_BITMAPS);
		e.changing_object_texture = static_cast<int16_t>(N_ObjBitmaps++);
	}
	return e.changing_object_texture;
}

void bm_read_eclip(const char *name)
{
	check_clip_num(MAX_EFFECTS, "Eclip");
	eclip &e = Effects[clip_num];
	// Effect 5 makes the count at least 6, whatever the order in which the effects are given.
	Num_effects = std::max(Num_effects, static_cast<unsigned>(clip_num + 1));
	// Cleared for every name of the effect, and EF_CRITICAL is put back at the end of this
	// function if it applies.
	e.flags = 0;
	const fix t = play_time_fix();
	if (!abm_flag)
	{
		check_frame_slot(VCLIP_MAX_FRAMES, "eclip");
		const uint32_t nf = single_frames(VCLIP_MAX_FRAMES, "eclip");
		const bitmap_index b = bm_load_sub(skip, name);
		e.vc.play_time = t;
		e.vc.num_frames = nf;
		e.vc.frame_time = t / static_cast<fix>(nf);
		e.vc.frames[clip_count] = b;
		set_lighting_flag(b);
		// Only the first bitmap becomes a texture. The later ones are just frames that the effect
		// shows in its place.
		if (clip_count == 0)
			effect_texture(e, b, name);
		++clip_count;
	}
	else
	{
		abm_flag = 0;
		std::array<bitmap_index, MAX_BITMAPS_PER_BRUSH> bm;
		unsigned n;
		ab_load(skip, name, bm, n);
		e.vc.num_frames = n;
		e.vc.play_time = t;
		e.vc.frame_time = t / static_cast<fix>(n);
		set_lighting_flag(bm[0]);
		e.vc.frames[0] = bm[0];
		// An animation for an object or for a critical state gets no wall texture of its own.
		// obj_eclip puts the first frame among the object bitmaps instead.
		if (!obj_eclip && !crit_flag)
			effect_texture(e, bm[0], name);
		if (obj_eclip)
			ObjBitmaps[effect_object_bitmap(e)] = bm[0];
		for (unsigned i = 1; i < n; ++i)
		{
			set_lighting_flag(bm[i]);
			e.vc.frames[i] = bm[i];
		}
	}
	// The values are those in force when the name is met, so settings for an effect have to stand
	// before its bitmap name.
	e.crit_clip = crit_clip;
	e.sound_num = sound_num;
	if (dest_bm[0])
	{
		std::array<char, 13> cut;
		copy_cut(cut, dest_bm.data());
		unsigned found = texture_count;
		// The destroyed texture may have been given earlier, so it is looked up by name without
		// regard to case, and loaded only if it is not there.
		for (unsigned i = 0; i < texture_count; ++i)
			if (!strcasecmp(TmapInfo[i].filename.data(), cut.data()))
			{
				found = i;
				break;
			}
		if (found == texture_count)
		{
			const unsigned tn = new_texture();
			Textures[tn] = bm_load_sub(skip, dest_bm.data());
			TmapInfo[tn].filename = cut;
			texture_added();
		}
		// This is right for a new texture too: with 40 textures, found is 40, new_texture also
		// gives 40, and the count then becomes 41.
		e.dest_bm_num = static_cast<int32_t>(found);
		// The $ECLIP keyword sets both to -1, so this catches an effect that names a destroyed
		// bitmap without saying how it is destroyed.
		if (dest_vclip == -1 || dest_size == -1)
		{
			tbl_where();
			Error(src, __LINE__, __func__, "Desctuction vclip missing on line %d (<%s>)", linenum, tbl_name);
		}
		e.dest_vclip = dest_vclip;
		e.dest_size = dest_size;
		e.dest_eclip = dest_eclip;
	}
	else
	{
		e.dest_bm_num = -1;
		e.dest_eclip = -1;
	}
	if (crit_flag)
		e.flags |= EF_CRITICAL;
}

void wall_clip_texture(wclip &w, unsigned frame, bitmap_index b)
{
	// Stores the texture number in the clip but leaves the counting to the caller, which still has
	// to name the entry at texture_count before calling texture_added.
	const unsigned tn = new_texture();
	Textures[tn] = b;
	set_lighting_flag(b);
	w.frames[frame] = static_cast<int16_t>(tn);
}

void bm_read_wclip(const char *name)
{
	check_clip_num(VN1_MAX_WALL_ANIMS, "Wall clip");
	wclip &w = WallAnims[clip_num];
	// The flags are built again from the current settings for each frame, so the settings in force
	// at the last name are the ones that stay.
	w.flags = static_cast<int16_t>((wall_explodes ? WCF_EXPLODES : 0) | (wall_blastable ? WCF_BLASTABLE : 0) | (tmap1_flag ? WCF_TMAP1 : 0) | (wall_hidden ? WCF_HIDDEN : 0));
	const fix t = play_time_fix();
	if (abm_flag)
	{
		// reset_tables marks unused wall clips with -1, so any count from 0 up means that this
		// number is already defined.
		if (w.num_frames >= 0)
		{
			tbl_where();
			Error(src, __LINE__, __func__, "AB_Wall clip %d is already used! (line %d of <%s>)", clip_num, linenum, tbl_name);
		}
		abm_flag = 0;
		std::array<bitmap_index, MAX_BITMAPS_PER_BRUSH> bm;
		unsigned n;
		ab_load(skip, name, bm, n);
		// ab_load can return more frames than a wall clip holds, so this must come before the loop
		// that stores them.
		if (n > MAX_CLIP_FRAMES)
			tbl_error(__func__, "Wall clip %d has %u frames: at most %zu", clip_num, n, MAX_CLIP_FRAMES);
		w.num_frames = static_cast<int16_t>(n);
		w.play_time = t;
		w.open_sound = static_cast<int16_t>(wall_open_sound);
		w.close_sound = static_cast<int16_t>(wall_close_sound);
		copy_cut(w.filename, name);
		Num_wall_anims = std::max(Num_wall_anims, static_cast<unsigned>(clip_num + 1));
		std::array<char, PIGGY_NAME_LENGTH + 1> stem;
		stem_of(name, stem);
		for (unsigned i = 0; i < n; ++i)
		{
			// Remembered before texture_added moves the count on, as the name is written to this
			// entry. Frame i gets the name "stem#i", cut to 12 characters if need be.
			const unsigned tn = texture_count;
			wall_clip_texture(w, i, bm[i]);
			char frame_name[32];
			std::snprintf(frame_name, sizeof(frame_name), "%s#%u", stem.data(), i);
			copy_name12(TmapInfo[tn].filename, frame_name);
			texture_added();
		}
		return;
	}
	const bitmap_index b = bm_load_sub(skip, name);
	// As with the other clips, only the first frame must find the number unused.
	if (w.num_frames >= 0 && clip_count == 0)
	{
		tbl_where();
		Error(src, __LINE__, __func__, "Wall Clip %d is already used! (line %d of <%s>)", clip_num, linenum, tbl_name);
	}
	check_frame_slot(MAX_CLIP_FRAMES, "wall clip");
	w.play_time = t;
	w.num_frames = static_cast<int16_t>(single_frames(MAX_CLIP_FRAMES, "wall clip"));
	w.open_sound = static_cast<int16_t>(wall_open_sound);
	w.close_sound = static_cast<int16_t>(wall_close_sound);
	wall_clip_texture(w, static_cast<unsigned>(clip_count), b);
	++clip_count;
	set_texture_name(name);
	texture_added();
	Num_wall_anims = std::max(Num_wall_anims, static_cast<unsigned>(clip_num + 1));
}

void gauge_slot_check(unsigned n)
{
	// Asks for n free positions from clip_count on, so an animation that does not fit is refused
	// before its first frame is stored.
	if (clip_count < 0 || static_cast<std::size_t>(clip_count) + n > VN1_MAX_GAUGE_BMS)
		tbl_error("bm_read_gauges", "Too many gauges: the table holds %zu", VN1_MAX_GAUGE_BMS);
}

void bm_read_gauges(const char *name)
{
	if (!abm_flag)
	{
		gauge_slot_check(1);
		Gauges[static_cast<unsigned>(clip_count++)] = bm_load_sub(skip, name);
		// The maximum is kept because a second $GAUGES starts again at position 0 and replaces
		// earlier gauges without lowering the count.
		Num_gauges = std::max(Num_gauges, static_cast<unsigned>(clip_count));
		return;
	}
	abm_flag = 0;
	std::array<bitmap_index, MAX_BITMAPS_PER_BRUSH> bm;
	unsigned n;
	ab_load(skip, name, bm, n);
	gauge_slot_check(n);
	for (unsigned i = 0; i < n; ++i)
		Gauges[static_cast<unsigned>(clip_count++)] = bm[i];
	Num_gauges = std::max(Num_gauges, static_cast<unsigned>(clip_count));
}

void bm_read_some_file(const char *name)
{
	// A word that is no keyword ends up here, so its meaning depends on the section alone. Outside
	// a section it is ignored, which also covers unknown words with a $.
	switch (bm_flag)
	{
		case section::cockpit:
			if (Num_cockpits >= VN1_MAX_COCKPITS)
				tbl_error(__func__, "Too many cockpits: the table holds %zu", VN1_MAX_COCKPITS);
			cockpit_bitmap[Num_cockpits++] = bm_load_sub(skip, name);
			break;
		case section::gauges:
			bm_read_gauges(name);
			break;
		case section::textures:
		{
			const unsigned tn = new_texture();
			Textures[tn] = bm_load_sub(skip, name);
			// Raised for section and effect textures only, so Num_tmaps can be smaller than
			// NumTextures.
			++tmap_count;
			set_texture_name(name);
			texture_added();
			break;
		}
		case section::vclip:
			bm_read_vclip(name);
			break;
		case section::eclip:
			bm_read_eclip(name);
			break;
		case section::wclip:
			bm_read_wclip(name);
			break;
		case section::none:
		case section::ignored:
			break;
	}
}

void bm_read_sound()
{
	const int id = get_int("a sound number");
	// The shareware table has no column for the alternate, so reading one there would swallow the
	// file name.
	const int alt = pc_shareware_flag ? id : get_int("an alternate sound number");
	if (id > static_cast<int>(VN1_MAX_SOUNDS) - 1)
	{
		tbl_where();
		Error(src, __LINE__, __func__, "Too many sound files. (line %d of <%s>)\n", linenum, tbl_name);
	}
	if (id < 0)
		tbl_error(__func__, "Sound number %d out of range 0..%zu", id, VN1_MAX_SOUNDS - 1);
	if (alt > static_cast<int>(VN1_MAX_SOUNDS) - 1)
		tbl_error(__func__, "Alternate sound number %d out of range 0..%zu", alt, VN1_MAX_SOUNDS - 1);
	num_sounds = std::max(num_sounds, id + 1);
	const char *const name = need_token("a sound file");
	const int s = ds_load_sound(skip, name);
	// For sound 12, an alternate of 0 is stored as 12, one of 5 as 5, and a negative one as
	// PIGGY_NO_SOUND.
	Sounds[static_cast<unsigned>(id)] = static_cast<uint8_t>(s);
	// An alternate of 0 is the sound itself, as in the shareware table.
	AltSounds[static_cast<unsigned>(id)] = alt < 0 ? PIGGY_NO_SOUND : static_cast<uint8_t>(alt > 0 ? alt : id);
	// A missing file is fatal here, although ds_load_sound reports it without stopping.
	if (s == PIGGY_NO_SOUND)
	{
		tbl_where();
		Error(src, __LINE__, __func__, "Can't load soundfile <%s>", name);
	}
}

// Object definitions.

// A definition's token: a key with its value, or a word without "=".
struct key_value
{
	const char *key;
	char *value; // null for a word without "="
	// False for a word without "=", so a match also guarantees that kv_int and kv_fix have a value
	// to read.
	bool is(const char *k) const { return value && !strcasecmp(key, k); }
};

bool next_key_value(key_value &kv)
{
	char *const t = tok.next(space_tab);
	if (!t)
		return false;
	// Splits in place at the first "=": "mass=4.0" gives the key "mass" and the value "4.0". A
	// bare "mass=" gives an empty value, which reads as 0.
	char *const eq = std::strchr(t, '=');
	kv.key = t;
	kv.value = nullptr;
	if (eq)
	{
		*eq = 0;
		kv.value = eq + 1;
	}
	return true;
}

int kv_int(const key_value &kv)
{
	return to_int(kv.value);
}

fix kv_fix(const key_value &kv)
{
	return to_fix(std::strtod(kv.value, nullptr));
}

bitmap_index *load_polymodel_bitmap(int skip_line, const char *name)
{
	if (N_ObjBitmapPtrs >= VN1_MAX_OBJ_BITMAPS)
		tbl_error(__func__, "Too many object bitmap pointers: the table holds %zu", VN1_MAX_OBJ_BITMAPS);
	// A name such as "%7" stands for the object bitmap of effect 7. No bitmap is loaded for it, so
	// the result is null and callers must allow for that.
	if (name[0] == '%')
	{
		const int n = to_int(name + 1);
		if (n < 0 || static_cast<std::size_t>(n) >= MAX_EFFECTS)
			tbl_error(__func__, "Effect %d of <%s> out of range 0..%zu", n, name, MAX_EFFECTS - 1);
		ObjBitmapPtrs[N_ObjBitmapPtrs++] = static_cast<uint16_t>(effect_object_bitmap(Effects[n]));
		return nullptr;
	}
	if (N_ObjBitmaps >= VN1_MAX_OBJ_BITMAPS)
		tbl_error(__func__, "Too many object bitmaps: the table holds %zu", VN1_MAX_OBJ_BITMAPS);
	const bitmap_index b = bm_load_sub(skip_line, name);
	ObjBitmaps[N_ObjBitmaps] = b;
	// With 12 bitmaps and 20 pointers, the bitmap goes to entry 12 and pointer 20 is set to 12.
	// The counts then become 13 and 21, and entry 12 is returned.
	ObjBitmapPtrs[N_ObjBitmapPtrs++] = static_cast<uint16_t>(N_ObjBitmaps++);
	return &ObjBitmaps[N_ObjBitmaps - 1];
}

// The models of one definition: a main model and its simpler models, each
// with the run of ObjBitmapPtrs named after it.
struct model_chain
{
	static constexpr unsigned max_models = 3;
	// The names point into the line buffer, so the chain has to be loaded before the next line is
	// read.
	std::array<const char *, max_models> names{};
	std::array<unsigned, max_models> start{};
	unsigned n = 0;
	void add(const char *file)
	{
		if (n >= max_models)
			tbl_error("gamedata_read_tbl", "Too many models for one object (at most %u): <%s>", max_models, file);
		names[n] = file;
		// A model's run starts at the pointer count when its name is met, so this must be called
		// before its bitmaps are taken. If the main model starts at 20 and has 5 bitmaps, a
		// simpler model after them starts at 25.
		start[n] = N_ObjBitmapPtrs;
		++n;
	}
	// The main model's run ends where the next model's starts, or at end.
	unsigned main_end(unsigned end) const { return n > 1 ? start[1] : end; }
	// Load every model; the main one (with r when given) is the result.
	int load(unsigned end, robot_info *r) const
	{
		int first = -1, previous = -1;
		for (unsigned i = 0; i < n; ++i)
		{
			const unsigned run_end = i + 1 < n ? start[i + 1] : end;
			// Only the main model gets r, so guns and joints are not collected again from the
			// simpler ones.
			const int m = load_model(names[i], start[i], run_end, i == 0 ? r : nullptr);
			// Each simpler model is linked from the one before it. The number is stored plus one,
			// since 0 means that there is no simpler model.
			if (i == 0)
				first = m;
			else
				Polygon_models[static_cast<unsigned>(previous)].simpler_model = static_cast<uint8_t>(m + 1);
			previous = m;
		}
		return first;
	}
	static int load_model(const char *file, unsigned run_start, unsigned run_end, robot_info *r)
	{
		if (N_polygon_models >= VN1_MAX_POLYGON_MODELS)
			tbl_error("gamedata_read_tbl", "Too many polygon models: the table holds %zu", VN1_MAX_POLYGON_MODELS);
		// The end can lie before the start, for instance when a ship's multi_textures come before
		// its simple_model. The run is then empty instead of having a negative length.
		if (run_end < run_start)
			run_end = run_start;
		return load_polygon_model(file, static_cast<int>(run_end - run_start), static_cast<int>(run_start), r);
	}
};

void check_lighting(fix lighting)
{
	// Both ends are allowed: 0 and F1_0, which is 1.0, pass.
	if (lighting < 0 || lighting > F1_0)
	{
		tbl_where();
		Error(src, __LINE__, "gamedata_read_tbl", "In bitmaps.tbl, lighting value of %.2f is out of range 0..1. (line %d of <%s>)\n", static_cast<double>(lighting) / 65536.0, linenum, tbl_name);
	}
}

void add_object_type(int8_t type, int id, fix strength)
{
	if (Num_total_object_types >= MAX_OBJTYPE)
		tbl_error("gamedata_read_tbl", "Too many object types: the table holds %zu", MAX_OBJTYPE);
	ObjType[Num_total_object_types] = type;
	ObjId[Num_total_object_types] = static_cast<int8_t>(id);
	ObjStrength[Num_total_object_types] = strength;
	++Num_total_object_types;
}

void bm_read_robot()
{
	if (N_robot_types >= MAX_ROBOT_TYPES)
		tbl_error(__func__, "Too many robots: the table holds %zu", MAX_ROBOT_TYPES);
	robot_info &r = Robot_info[N_robot_types];
	if (skip)
	{
		// A skipped robot still takes a robot number and an object type, so that the numbers of
		// the robots after it do not change.
		r.model_num = -1;
		++N_robot_types;
		if (Num_total_object_types >= MAX_OBJTYPE)
			tbl_error(__func__, "Too many object types: the table holds %zu", MAX_OBJTYPE);
		++Num_total_object_types;
		tok.drop_rest();
		return;
	}
	model_chain models;
	models.add(need_token("the robot's model file"));
	bm_flag = section::ignored;
	// These are the values of a robot whose line leaves a key out. They are kept in locals and
	// copied to the robot only after its model has been loaded.
	int exp1_vclip = -1, exp2_vclip = -1, exp1_sound = -1, exp2_sound = -1;
	fix lighting = F1_0 / 2, strength = whole_units(10), mass = 4 * F1_0, drag = F1_0 / 2;
	int weapon_type = 0, contains_id = 0, contains_count = 0, contains_prob = 0, contains_type = 0;
	int cloak_type = 0, attack_type = 0, boss = 0, score_value = 1000;
	int see_sound = 170, attack_sound = 171, claw_sound = 190;
	key_value kv;
	// Takes the rest of the line. A word without "=" is a bitmap of the model named last, and a
	// key that is not known has no effect.
	while (next_key_value(kv))
	{
		if (!kv.value)
			load_polymodel_bitmap(skip, kv.key);
		else if (kv.is("exp1_vclip"))
			exp1_vclip = kv_int(kv);
		else if (kv.is("exp2_vclip"))
			exp2_vclip = kv_int(kv);
		else if (kv.is("exp1_sound"))
			exp1_sound = kv_int(kv);
		else if (kv.is("exp2_sound"))
			exp2_sound = kv_int(kv);
		else if (kv.is("lighting"))
		{
			lighting = kv_fix(kv);
			check_lighting(lighting);
		}
		else if (kv.is("weapon_type"))
			weapon_type = kv_int(kv);
		else if (kv.is("strength"))
			strength = whole_units(kv_int(kv));
		else if (kv.is("mass"))
			mass = kv_fix(kv);
		else if (kv.is("drag"))
			drag = kv_fix(kv);
		else if (kv.is("contains_id"))
			contains_id = kv_int(kv);
		else if (kv.is("contains_type"))
			contains_type = kv_int(kv);
		else if (kv.is("contains_count"))
			contains_count = kv_int(kv);
		else if (kv.is("contains_prob"))
			contains_prob = kv_int(kv);
		else if (kv.is("cloak_type"))
			cloak_type = kv_int(kv);
		else if (kv.is("attack_type"))
			attack_type = kv_int(kv);
		else if (kv.is("boss"))
			boss = kv_int(kv);
		else if (kv.is("score_value"))
			score_value = kv_int(kv);
		else if (kv.is("see_sound"))
			see_sound = kv_int(kv);
		else if (kv.is("attack_sound"))
			attack_sound = kv_int(kv);
		else if (kv.is("claw_sound"))
			claw_sound = kv_int(kv);
		else if (kv.is("simple_model"))
			models.add(kv.value);
	}
	// The counts are cleared before the load, so that a state for which the model brings no joints
	// is left with none.
	for (auto &gun : r.anim_states)
		for (jointlist &jl : gun)
			jl.n_joints = 0;
	// The model's animation appends the robot's joints.
	try
	{
		// The bitmaps of the line have been taken by now, so the current pointer count is the end
		// of the last model's run.
		r.model_num = models.load(N_ObjBitmapPtrs, &r);
	}
	catch (const std::out_of_range &)
	{
		tbl_error(__func__, "Too many robot joints: the table holds %zu", VN1_MAX_ROBOT_JOINTS);
	}
	if (N_robot_joints > VN1_MAX_ROBOT_JOINTS)
		tbl_error(__func__, "Too many robot joints: the table holds %zu", VN1_MAX_ROBOT_JOINTS);
	r.score_value = static_cast<uint16_t>(score_value);
	r.exp1_vclip_num = static_cast<int16_t>(exp1_vclip);
	r.exp1_sound_num = static_cast<int16_t>(exp1_sound);
	r.exp2_vclip_num = static_cast<int16_t>(exp2_vclip);
	r.exp2_sound_num = static_cast<int16_t>(exp2_sound);
	r.weapon_type = static_cast<weapon_id_type>(weapon_type);
	r.contains_id = static_cast<int8_t>(contains_id);
	r.contains_count = static_cast<int8_t>(contains_count);
	r.contains_prob = static_cast<int8_t>(contains_prob);
	r.cloak_type = static_cast<int8_t>(cloak_type);
	r.attack_type = static_cast<int8_t>(attack_type);
	r.boss_flag = static_cast<int8_t>(boss);
	r.see_sound = static_cast<uint8_t>(see_sound);
	r.attack_sound = static_cast<uint8_t>(attack_sound);
	r.claw_sound = static_cast<uint8_t>(claw_sound);
	r.lighting = lighting;
	r.strength = strength;
	r.mass = mass;
	r.drag = drag;
	constexpr int8_t OBJ_ROBOT = 2, OBJ_POWERUP = 7;
	// The table gives only a flag: 0 for powerups and anything else for robots.
	r.contains_type = contains_type ? OBJ_ROBOT : OBJ_POWERUP;
	// Done before the robot count goes up, so the id is this robot's own number.
	add_object_type(OL_ROBOT, static_cast<int>(N_robot_types), 0);
	++N_robot_types;
}

void bm_read_robot_ai()
{
	const int r = get_int("a robot number");
	if (skip)
	{
		tok.drop_rest();
		return;
	}
	// The robot must have been defined on an earlier line, because the limit is the number of
	// robots read so far.
	if (r < 0 || static_cast<unsigned>(r) >= N_robot_types)
		tbl_error(__func__, "Robot number %d out of range 0..%d", r, static_cast<int>(N_robot_types) - 1);
	robot_info &ri = Robot_info[static_cast<unsigned>(r)];
	// The table has columns for two groups that are not kept. They are still read, or the groups
	// after them would take the wrong numbers.
	std::array<fix, NDL> discard;
	get4fix(ri.field_of_view, "field_of_view");
	get4fix(ri.firing_wait, "firing_wait");
	get4byte(ri.rapidfire_count, "rapidfire_count");
	get4fix(ri.turn_time, "turn_time");
	get4fix(discard, "fire_power");
	get4fix(discard, "shield");
	get4fix(ri.max_speed, "max_speed");
	get4fix(ri.circle_distance, "circle_distance");
	get4byte(ri.evade_speed, "evade_speed");
	ri.always_0xabcd = 0xabcd;
	for (fix &f : ri.field_of_view)
	{
		const double degrees = static_cast<double>(f) / 65536.0;
		// A full turn is 65536 angle units, so 60 degrees gives 10922 after truncation, here with
		// a minus sign that the cosine ignores. The field of view is thus stored as a cosine,
		// about 0.5 in this case. The value 32585 is 179 degrees.
		const fixang a = -degrees > 179 ? static_cast<fixang>(32585) : static_cast<fixang>(static_cast<int>(-degrees / 360.0 * 65536.0));
		f = fix_cos(a);
	}
}

void bm_read_powerup(bool unused)
{
	if (N_powerup_types >= MAX_POWERUP_TYPES)
		tbl_error(__func__, "Too many powerups: the table holds %zu", MAX_POWERUP_TYPES);
	// The number is taken even by an unused powerup, so that those after it keep theirs. An unused
	// one adds no object type.
	const unsigned n = N_powerup_types++;
	if (unused)
	{
		tok.drop_rest();
		return;
	}
	powerup_type_info &p = Powerup_info[n];
	// Defaults for keys that the line leaves out: no clip, no sound, a size of 3 units and a light
	// of one third.
	p.vclip_num = -1;
	p.hit_sound = -1;
	p.size = 3 * F1_0;
	p.light = F1_0 / 3;
	key_value kv;
	while (next_key_value(kv))
	{
		if (kv.is("vclip_num"))
			p.vclip_num = kv_int(kv);
		else if (kv.is("hit_sound"))
			p.hit_sound = kv_int(kv);
		else if (kv.is("light"))
			p.light = kv_fix(kv);
		else if (kv.is("size"))
			p.size = kv_fix(kv);
	}
	add_object_type(OL_POWERUP, static_cast<int>(n), 0);
}

void bm_read_hostage()
{
	if (N_hostage_types >= MAX_HOSTAGE_TYPES)
		tbl_error(__func__, "Too many hostages: the table holds %zu", MAX_HOSTAGE_TYPES);
	// Hostages are numbered in the order of their lines, and that number is also the id of their
	// object type.
	const unsigned n = N_hostage_types++;
	key_value kv;
	while (next_key_value(kv))
		if (kv.is("vclip_num"))
			Hostage_vclip_num[n] = kv_int(kv);
	add_object_type(OL_HOSTAGE, static_cast<int>(n), 0);
}

// Five values, the first after "=", the others the next tokens, in whole
// units.
void get_five_units(std::array<fix, NDL> &values, const key_value &kv)
{
	// For "speed=10 20 30 40 50" the key's own value is the first number, and the others are taken
	// as separate words.
	values[0] = whole_units(kv_int(kv));
	for (unsigned i = 1; i < NDL; ++i)
		values[i] = whole_units(get_int(kv.key));
}

void bm_read_weapon(bool unused)
{
	if (N_weapon_types >= MAX_WEAPON_TYPES)
		tbl_error(__func__, "Too many weapons: the table holds %zu", MAX_WEAPON_TYPES);
	// The number is taken before the test below, so skipped and unused weapons do not shift those
	// that follow.
	const unsigned n = N_weapon_types++;
	if (skip || unused)
	{
		tok.drop_rest();
		return;
	}
	weapon_info &w = Weapon_info[n];
	// The light is carried over the reset below, so without a lightcast key the weapon keeps the
	// value already in the table.
	const fix light = w.light;
	w = {};
	w.light = light;
	// Stays -1 if nothing to draw is named. laser_bmp gives 0, blob_bmp 1, a model 2 and
	// weapon_vclip 3.
	w.render_type = -1;
	w.model_num = w.model_num_inner = -1;
	w.blob_size = F1_0 / 16;
	w.flash_vclip = -1;
	w.flash_sound = 10;
	w.robot_hit_vclip = w.wall_hit_vclip = -1;
	w.robot_hit_sound = w.wall_hit_sound = -1;
	w.strength.fill(F1_0);
	w.speed.fill(10 * F1_0);
	w.mass = F1_0;
	w.fire_wait = F1_0 / 4;
	w.fire_count = 1;
	w.lifetime = 12 * F1_0;
	w.destroyable = 1;
	w.po_len_to_width_ratio = 10 * F1_0;
	w.speedvar = 128;
	w.multi_damage_scale = F1_0;
	w.children = weapon_id_type::unspecified;
	// Applies to the next bitmap word only, and goes back to 1 after it. Because of that,
	// "lighted=0" has to stand directly before its bitmap among the bitmap words.
	int lighted = 1;
	model_chain models;
	const char *inner = nullptr;
	key_value kv;
	while (next_key_value(kv))
	{
		if (!kv.value)
		{
			bitmap_index *const b = load_polymodel_bitmap(skip, kv.key);
			// The pointer is null for a bitmap named by effect number, which has no picture here
			// to be flagged.
			if (b && !lighted)
			{
				GameBitmaps[b->index].bm_flags |= BM_FLAG_NO_LIGHTING;
				GameBitmapFlags[b->index] |= BM_FLAG_NO_LIGHTING;
			}
			lighted = 1;
		}
		else if (kv.is("laser_bmp") || kv.is("blob_bmp") || kv.is("none_bmp"))
		{
			w.bitmap = bm_load_sub(skip, kv.value);
			w.render_type = kv.is("laser_bmp") ? 0 : kv.is("blob_bmp") ? 1 : -1;
		}
		else if (kv.is("weapon_vclip"))
		{
			w.bitmap = {0};
			w.render_type = 3;
			w.weapon_vclip = static_cast<int8_t>(kv_int(kv));
		}
		else if (kv.is("weapon_pof") || kv.is("simple_model"))
		{
			// The first entry of the chain has to be the weapon's own model, as the others are
			// linked to it as simpler forms.
			if (kv.is("weapon_pof") && models.n)
				tbl_error(__func__, "A second weapon_pof <%s>", kv.value);
			if (kv.is("simple_model") && !models.n)
				tbl_error(__func__, "simple_model <%s> before weapon_pof", kv.value);
			models.add(kv.value);
		}
		else if (kv.is("weapon_pof_inner"))
			inner = kv.value;
		else if (kv.is("strength"))
			get_five_units(w.strength, kv);
		else if (kv.is("speed"))
			get_five_units(w.speed, kv);
		else if (kv.is("mass"))
			w.mass = kv_fix(kv);
		else if (kv.is("drag"))
			w.drag = kv_fix(kv);
		else if (kv.is("thrust"))
			w.thrust = kv_fix(kv);
		else if (kv.is("flash_size"))
			w.flash_size = kv_fix(kv);
		else if (kv.is("blob_size"))
			w.blob_size = kv_fix(kv);
		else if (kv.is("impact_size"))
			w.impact_size = kv_fix(kv);
		else if (kv.is("energy_usage"))
			w.energy_usage = kv_fix(kv);
		else if (kv.is("fire_wait"))
			w.fire_wait = kv_fix(kv);
		else if (kv.is("damage_radius"))
			w.damage_radius = kv_fix(kv);
		else if (kv.is("lifetime"))
			w.lifetime = kv_fix(kv);
		else if (kv.is("lw_ratio"))
			w.po_len_to_width_ratio = kv_fix(kv);
		else if (kv.is("lightcast"))
			w.light = kv_fix(kv);
		else if (kv.is("matter"))
			w.matter = static_cast<int8_t>(kv_int(kv));
		else if (kv.is("bounce"))
			w.bounce = static_cast<int8_t>(kv_int(kv));
		else if (kv.is("flash_vclip"))
			w.flash_vclip = static_cast<int8_t>(kv_int(kv));
		else if (kv.is("robot_hit_vclip"))
			w.robot_hit_vclip = static_cast<int8_t>(kv_int(kv));
		else if (kv.is("wall_hit_vclip"))
			w.wall_hit_vclip = static_cast<int8_t>(kv_int(kv));
		else if (kv.is("persistent"))
			w.persistent = static_cast<int8_t>(kv_int(kv));
		else if (kv.is("ammo_usage"))
			w.ammo_usage = static_cast<int8_t>(kv_int(kv));
		else if (kv.is("fire_count"))
			w.fire_count = static_cast<int8_t>(kv_int(kv));
		else if (kv.is("destroyable"))
			w.destroyable = static_cast<int8_t>(kv_int(kv));
		else if (kv.is("flash_sound"))
			w.flash_sound = static_cast<int16_t>(kv_int(kv));
		else if (kv.is("robot_hit_sound"))
			w.robot_hit_sound = static_cast<int16_t>(kv_int(kv));
		else if (kv.is("wall_hit_sound"))
			w.wall_hit_sound = static_cast<int16_t>(kv_int(kv));
		else if (kv.is("lighted"))
			lighted = kv_int(kv);
		else if (kv.is("picture"))
			w.picture = bm_load_sub(skip, kv.value);
		else if (kv.is("homing"))
			w.homing_flag = kv_int(kv) ? 1 : 0;
	}
	if (models.n)
	{
		// The models are loaded after the whole line has been read, because only then is the end
		// of each bitmap run known. Setting the type to 2 afterwards overrides a bitmap or clip
		// named on the same line.
		const unsigned end = N_ObjBitmapPtrs;
		w.model_num = static_cast<int16_t>(models.load(end, nullptr));
		w.render_type = 2;
		// The inner model has no bitmaps of its own and uses the run of the main model.
		if (inner)
			w.model_num_inner = static_cast<int16_t>(model_chain::load_model(inner, models.start[0], models.main_end(end), nullptr));
	}
}

void bm_read_object()
{
	model_chain models;
	models.add(need_token("the object's model file"));
	// Ends the current section, so names on the lines that follow are ignored until a new section
	// starts.
	bm_flag = section::none;
	int type = -1;
	fix strength = 0;
	const char *dead_pof = nullptr;
	unsigned dead_start = 0;
	key_value kv;
	while (next_key_value(kv))
	{
		if (!kv.value)
			load_polymodel_bitmap(skip, kv.key);
		else if (kv.is("type"))
		{
			// An unknown word leaves the type at -1, which is reported below once the line has
			// been read.
			if (!strcasecmp(kv.value, "controlcen"))
				type = OL_CONTROL_CENTER;
			else if (!strcasecmp(kv.value, "clutter"))
				type = OL_CLUTTER;
			else if (!strcasecmp(kv.value, "exit"))
				type = OL_EXIT;
		}
		else if (kv.is("dead_pof"))
		{
			dead_pof = kv.value;
			// Bitmaps after dead_pof belong to the destroyed model. If the object starts at 30 and
			// dead_pof comes after 4 bitmaps, the object has 30 to 33 and the destroyed model
			// starts at 34.
			dead_start = N_ObjBitmapPtrs;
		}
		else if (kv.is("lighting"))
			check_lighting(kv_fix(kv));
		else if (kv.is("strength"))
			strength = kv_fix(kv);
	}
	const unsigned end = N_ObjBitmapPtrs;
	const int model = model_chain::load_model(models.names[0], models.start[0], dead_pof ? dead_start : end, nullptr);
	if (type == OL_CONTROL_CENTER)
	{
		// The positions come from the model's own file, so the table needs no keys for the
		// reactor's guns.
		read_model_guns(models.names[0], Reactors[0]);
		Num_reactors = std::max(Num_reactors, 1u);
	}
	// Indexed by the number of the intact model, which therefore has to be loaded first. -1 says
	// that nothing replaces it.
	Dead_modelnums[static_cast<unsigned>(model)] = dead_pof ? model_chain::load_model(dead_pof, dead_start, end, nullptr) : -1;
	if (type == -1)
	{
		tbl_where();
		Error(src, __LINE__, __func__, "No object type specfied for object in BITMAPS.TBL on line %d (<%s>)\n", linenum, tbl_name);
	}
	add_object_type(static_cast<int8_t>(type), model, strength);
	if (type == OL_EXIT)
	{
		exit_modelnum = model;
		// Remains -1 if the exit was given without a dead_pof.
		destroyed_exit_modelnum = Dead_modelnums[static_cast<unsigned>(model)];
	}
}

void bm_read_player_ship()
{
	bm_flag = section::none;
	player_ship &ps = only_player_ship;
	ps.mass = ps.drag = 0;
	ps.expl_vclip_num = -1;
	model_chain models;
	const char *dying_pof = nullptr;
	// Stays -1 if the line has no multi_textures word, and the ship's run then ends with the last
	// bitmap.
	int multi_end = -1;
	key_value kv;
	while (next_key_value(kv))
	{
		if (!kv.value)
		{
			if (!strcasecmp(kv.key, "multi_textures"))
			{
				// Bitmaps after this word are still added to the pointer table, but they lie
				// outside the run of the ship's model.
				First_multi_bitmap_num = static_cast<int>(N_ObjBitmapPtrs);
				multi_end = First_multi_bitmap_num;
			}
			else
				load_polymodel_bitmap(skip, kv.key);
		}
		else if (kv.is("model"))
		{
			if (models.n)
				tbl_error(__func__, "A second ship model <%s>", kv.value);
			models.add(kv.value);
		}
		else if (kv.is("simple_model"))
		{
			if (!models.n)
				tbl_error(__func__, "simple_model <%s> before the ship's model", kv.value);
			models.add(kv.value);
		}
		else if (kv.is("mass"))
			ps.mass = kv_fix(kv);
		else if (kv.is("drag"))
			ps.drag = kv_fix(kv);
		else if (kv.is("max_thrust"))
			ps.max_thrust = kv_fix(kv);
		else if (kv.is("reverse_thrust"))
			ps.reverse_thrust = kv_fix(kv);
		else if (kv.is("brakes"))
			ps.brakes = kv_fix(kv);
		else if (kv.is("wiggle"))
			ps.wiggle = kv_fix(kv);
		else if (kv.is("max_rotthrust"))
			ps.max_rotthrust = kv_fix(kv);
		else if (kv.is("dying_pof"))
			dying_pof = kv.value;
		else if (kv.is("expl_vclip_num"))
			ps.expl_vclip_num = kv_int(kv);
	}
	// A line without a model changes only the ship's numbers. A dying model alone is refused,
	// since Dying_modelnums is indexed by the ship's model.
	if (!models.n)
	{
		if (dying_pof)
			tbl_error(__func__, "dying_pof <%s> without the ship's model", dying_pof);
		return;
	}
	const unsigned end = multi_end >= 0 ? static_cast<unsigned>(multi_end) : N_ObjBitmapPtrs;
	// A robot record that lives only here, to receive the guns that the loader finds in the ship's
	// model.
	robot_info guns{};
	ps.model_num = models.load(end, &guns);
	// The dying model shares the bitmaps of the ship's main model, so it is given the same run.
	if (dying_pof)
		Dying_modelnums[static_cast<unsigned>(ps.model_num)] = model_chain::load_model(dying_pof, models.start[0], models.main_end(end), nullptr);
	const polymodel &pm = Polygon_models[static_cast<unsigned>(ps.model_num)];
	for (unsigned g = 0; g < guns.n_guns && g < N_PLAYER_GUNS; ++g)
	{
		vms_vector p = guns.gun_points[g];
		// Up the sub-object tree; a parent chain that does not end at the
		// root within the model's sub-objects is a bad model.
		unsigned s = guns.gun_submodels[g];
		for (unsigned depth = 0; s != 0; ++depth)
		{
			if (s >= pm.n_models || s >= MAX_SUBMODELS || depth >= MAX_SUBMODELS)
				tbl_error(__func__, "Gun %u of the ship's model has a bad sub-object chain", g);
			// Each step adds the offset of a sub-object to move the point into its parent. For a
			// gun on sub-object 3 whose parent is 1, below the root 0, the offsets of 3 and then 1
			// are added.
			vm_vec_add2(p, pm.submodel_offsets[s]);
			s = pm.submodel_parents[s];
		}
		ps.gun_points[g] = p;
	}
}

void reset_tables()
{
	texture_count = tmap_count = 0;
	N_ObjBitmaps = N_ObjBitmapPtrs = 0;
	N_robot_types = N_weapon_types = N_powerup_types = N_hostage_types = 0;
	N_robot_joints = 0;
	Num_cockpits = 0;
	Num_gauges = 0;
	First_multi_bitmap_num = -1;
	num_sounds = 0;
	// Object type 0 is the player, which has no line in the table, so counting starts at 1.
	ObjType[0] = OL_PLAYER;
	ObjId[0] = 0;
	Num_total_object_types = 1;
	Sounds.fill(PIGGY_NO_SOUND);
	AltSounds.fill(PIGGY_NO_SOUND);
	for (unsigned i = 0; i < VN1_MAX_TEXTURES; ++i)
	{
		TmapInfo[i].eclip_num = -1;
		TmapInfo[i].flags = 0;
	}
	Num_effects = 0;
	for (unsigned i = 0; i < MAX_EFFECTS; ++i)
	{
		eclip &e = Effects[i];
		// The -1 values tell effect_object_bitmap that no entry exists yet, and the frame marker
		// shows the effect as undefined until its line is read.
		e.changing_wall_texture = -1;
		e.changing_object_texture = -1;
		e.segnum = EFFECT_NO_SEGMENT;
		e.vc.num_frames = NO_FRAMES;
	}
	for (unsigned i = 0; i < VN1_MAX_POLYGON_MODELS; ++i)
		Dead_modelnums[i] = Dying_modelnums[i] = -1;
	Num_vclips = 0;
	for (unsigned i = 0; i < VCLIP_MAXNUM; ++i)
	{
		Vclip[i].num_frames = NO_FRAMES;
		Vclip[i].flags = 0;
	}
	// The count is signed here, so -1 plays the part that NO_FRAMES has for the other clips.
	for (unsigned i = 0; i < VN1_MAX_WALL_ANIMS; ++i)
		WallAnims[i].num_frames = -1;
	Num_wall_anims = 0;
}

// One token at the top level of a line.
void handle_token(char *arg)
{
	// Any word with a $ closes the section first, so names after an unknown keyword are not added
	// to the section before it.
	if (arg[0] == '$')
		bm_flag = section::none;
	// Keywords must match exactly, case included, unlike the keys inside an object definition.
	auto is = [arg](const char *k) { return !std::strcmp(arg, k); };
	if (is("$COCKPIT"))
		bm_flag = section::cockpit;
	else if (is("$GAUGES"))
	{
		bm_flag = section::gauges;
		clip_count = 0;
	}
	else if (is("$SOUND"))
		bm_read_sound();
	else if (is("$DOOR_ANIMS") || is("$WALL_ANIMS"))
		bm_flag = section::ignored;
	else if (is("$TEXTURES"))
		bm_flag = section::textures;
	else if (is("$VCLIP"))
	{
		// Clip number, frame count, time and sound are not reset, so a clip takes them over from
		// earlier lines if it does not set them.
		bm_flag = section::vclip;
		vlighting = 0;
		clip_count = 0;
	}
	else if (is("$ECLIP"))
	{
		bm_flag = section::eclip;
		// An effect resets more than a clip does, so that a destroyed texture or critical state
		// given for one effect does not pass to the next.
		vlighting = 0;
		clip_count = 0;
		obj_eclip = 0;
		dest_bm[0] = 0;
		dest_vclip = dest_eclip = -1;
		dest_size = -1;
		crit_clip = -1;
		sound_num = -1;
		crit_flag = 0;
	}
	else if (is("$WCLIP"))
	{
		bm_flag = section::wclip;
		vlighting = 0;
		clip_count = 0;
		wall_blastable = wall_explodes = tmap1_flag = wall_hidden = 0;
		wall_open_sound = wall_close_sound = -1;
	}
	else if (is("$EFFECTS"))
	{
		bm_flag = section::ignored;
		clip_num = 0;
	}
	else if (is("!METALS_FLAG") || is("!LIGHTS_FLAG") || is("!EFFECTS_FLAG"))
	{
	}
	else if (is("lighting"))
		last_texture(arg).lighting = to_fix(get_float(arg));
	else if (is("damage"))
		last_texture(arg).damage = to_fix(get_float(arg));
	else if (is("volatile"))
		last_texture(arg).flags |= 1;
	else if (is("Num_wall_anims"))
	{
		const int n = get_int(arg);
		if (n < 0 || static_cast<std::size_t>(n) > VN1_MAX_WALL_ANIMS)
			tbl_error(__func__, "Num_wall_anims %d out of range 0..%zu", n, VN1_MAX_WALL_ANIMS);
		// A later wall clip can still raise this count, but not lower it.
		Num_wall_anims = static_cast<unsigned>(n);
	}
	else if (is("clip_num"))
		clip_num = get_int(arg);
	else if (is("frames"))
		frames = get_int(arg);
	else if (is("sound_num"))
		sound_num = get_int(arg);
	else if (is("abm_flag"))
		abm_flag = get_int(arg);
	else if (is("rod_flag"))
		rod_flag = get_int(arg);
	else if (is("obj_eclip"))
		obj_eclip = get_int(arg);
	else if (is("crit_clip"))
		crit_clip = get_index(arg, MAX_EFFECTS, true);
	else if (is("crit_flag"))
		crit_flag = get_int(arg);
	else if (is("dest_vclip"))
		dest_vclip = get_index(arg, VCLIP_MAXNUM, true);
	else if (is("dest_eclip"))
		dest_eclip = get_index(arg, MAX_EFFECTS, true);
	else if (is("tmap1_flag"))
		tmap1_flag = get_int(arg);
	else if (is("dest_size"))
		dest_size = to_fix(get_float(arg));
	else if (is("time"))
		play_time = get_float(arg);
	else if (is("vlighting"))
		vlighting = get_float(arg);
	else if (is("dest_bm"))
	{
		const char *const name = tok.next(space_tab);
		// Cleared first, so a dest_bm without a name means no destroyed texture.
		dest_bm[0] = 0;
		if (name)
		{
			if (std::strlen(name) >= dest_bm.size())
				tbl_error(__func__, "dest_bm <%s> is too long", name);
			// The length was tested just above, so the name and its terminator fit.
			std::strcpy(dest_bm.data(), name);
		}
	}
	else if (is("open_sound"))
		wall_open_sound = get_int(arg);
	else if (is("close_sound"))
		wall_close_sound = get_int(arg);
	else if (is("explodes"))
		wall_explodes = get_int(arg);
	else if (is("blastable"))
		wall_blastable = get_int(arg);
	else if (is("hidden"))
		wall_hidden = get_int(arg);
	else if (is("hit_sound") || is("superx"))
		get_int(arg);
	else if (is("$ROBOT_AI"))
		bm_read_robot_ai();
	else if (is("$POWERUP"))
		bm_read_powerup(false);
	else if (is("$POWERUP_UNUSED"))
		bm_read_powerup(true);
	else if (is("$HOSTAGE"))
		bm_read_hostage();
	else if (is("$ROBOT"))
		bm_read_robot();
	else if (is("$WEAPON"))
		bm_read_weapon(false);
	else if (is("$WEAPON_UNUSED"))
		bm_read_weapon(true);
	else if (is("$OBJECT"))
		bm_read_object();
	else if (is("$PLAYER_SHIP"))
		bm_read_player_ship();
	else
		bm_read_some_file(arg);
}

// "superx=" and a number that ends the text.
void read_superx(const char *text)
{
	// Reset for each line, so the colour applies to pictures of its own line only.
	SuperX = -1;
	// The number starts 7 characters on, after "superx=", and must begin with a digit, which rules
	// out a sign or a blank.
	const char *const p = std::strstr(text, "superx=");
	if (!p || !std::isdigit(static_cast<unsigned char>(p[7])))
		return;
	char *end;
	const long v = std::strtol(p + 7, &end, 10);
	// With other text after the number, SuperX stays -1. Values of 256 and above are kept but
	// match no pixel in register_picture.
	if (!*end)
		SuperX = static_cast<int>(std::min<long>(v, INT_MAX));
}

// The next line of the table into line, joined with the lines that a
// trailing backslash continues onto; false at the end of the file.
bool read_line(std::array<char, LINEBUF_SIZE> &line, PHYSFS_File *fp, bool encoded)
{
	if (!PHYSFSX_fgets(line, fp))
		return false;
	++linenum;
	if (encoded)
	{
		// Lines of the scrambled file are decoded one by one, and a backslash at their end joins
		// nothing.
		decode_text_line(line.data());
		return true;
	}
	for (std::size_t len = std::strlen(line.data()); len && line[len - 1] == '\\'; len = std::strlen(line.data()))
	{
		std::size_t at = len - 1;
		// The backslash becomes a blank, so that words on the two lines stay apart. For "abc\" the
		// next line is read in from position 4; after "abc \" the blank is already there and the
		// backslash is overwritten.
		if (at && !std::isspace(static_cast<unsigned char>(line[at - 1])))
			line[at++] = ' ';
		line[at] = 0;
		// Joining ends when the buffer is full or the file has no more lines, and what has been
		// gathered is still returned as a line.
		if (at + 1 >= line.size() || !PHYSFSX_fgets(line, at, fp))
			break;
		// The number counts lines of the file, so a message about a joined line gives the last
		// line that went into it.
		++linenum;
	}
	return true;
}

} // namespace

int ds_load(int skip_line, const char *filename)
{
	return ds_load_sound(skip_line, filename);
}

int gamedata_read_tbl(int pc_shareware)
{
	// A second call does nothing and returns 1, where a completed reading returns 0. bm_close_tbl
	// makes a new reading possible.
	if (Installed)
		return 1;
	Installed = 1;
	pc_shareware_flag = pc_shareware;
	// This has to run before the first line, as the readers tell defined entries from free ones by
	// the markers set there.
	reset_tables();
	bool encoded = false;
	tbl_name = "BITMAPS.TBL";
	// The plain text table is preferred, and the scrambled one is opened only if that is missing.
	auto fp = PHYSFSX_openReadBuffered(tbl_name);
	if (!fp)
	{
		tbl_name = "BITMAPS.BIN";
		fp = PHYSFSX_openReadBuffered(tbl_name);
		encoded = true;
	}
	if (!fp)
		Error_puts(src, __LINE__, __func__, "Missing BITMAPS.TBL and BITMAPS.BIN file\n");
	linenum = 0;
	bm_flag = section::none;
	std::array<char, LINEBUF_SIZE> line;
	while (read_line(line, fp, encoded))
	{
		remove_char(line.data(), '\n');
		remove_char(line.data(), ';');
		// A line that fills the buffer exactly may have been cut, so it is refused instead of
		// being read in part.
		if (std::strlen(line.data()) == LINEBUF_SIZE - 1)
			Error(src, __LINE__, __func__, "Possible line truncation in BITMAPS.TBL on line %d (<%s>)\n", linenum, tbl_name);
		// Has to come before the first token is taken, because the tokenizer writes terminators
		// into the line and the search would end at the first of them.
		read_superx(line.data());
		tok.rest = line.data();
		// The first word is split at blanks only, while the later ones are also split at "=".
		char *arg = tok.next(space_tab);
		skip = 0;
		if (arg && arg[0] == '@')
		{
			++arg;
			// The marker has an effect only for the shareware, where the rest of the line is
			// skipped. For the full game the line is read as if it were not there.
			skip = pc_shareware;
		}
		while (arg)
		{
			// A lone @ leaves an empty word, which must not be taken for a file name.
			if (*arg)
				handle_token(arg);
			arg = tok.next(space_tab_equals);
		}
	}
	NumTextures = texture_count;
	Num_tmaps = tmap_count;
	Num_sound_numbers = VN1_MAX_SOUNDS;
	for (unsigned i = 0; i < Num_tmaps; ++i)
	{
		const grs_bitmap &bm = GameBitmaps[Textures[i].index];
		// The row size is checked as well as the width, so the pixels of such a texture lie
		// without gaps.
		if (bm.bm_w != 64 || bm.bm_h != 64 || bm.bm_rowsize != 64)
			Error(src, __LINE__, __func__, "There are game textures that are not 64x64 (<%s>)", tbl_name);
	}
	for (unsigned i = 0; i < MAX_EFFECTS; ++i)
	{
		const eclip &e = Effects[i];
		// An effect that a model named by number got its object bitmap entry then, so one that was
		// never defined shows up here as an entry without frames.
		if ((e.changing_wall_texture != -1 || e.changing_object_texture != -1) && e.vc.num_frames == NO_FRAMES)
			Error(src, __LINE__, __func__, "EClip %u referenced (by polygon object?), but not defined (<%s>)", i, tbl_name);
	}
	return 0;
}

void bm_close_tbl()
{
	for (const unsigned slot : tbl_bitmap_slots)
		if (slot < MAX_BITMAP_FILES)
		{
			// The pixels are freed and the slot is then set to empty, so that no pointer to the
			// freed memory remains.
			gr_free_bitmap_data(GameBitmaps[slot]);
			gr_init_bitmap_data(GameBitmaps[slot]);
		}
	tbl_bitmap_slots.clear();
	// This frees the samples, so sounds registered from the table must no longer be played after
	// this call.
	tbl_samples.clear();
	// Lets gamedata_read_tbl read the table again.
	Installed = 0;
}

} // namespace vks
