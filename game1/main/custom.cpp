/*
 * Per-level replacement bitmaps and sounds of game 1.
 *
 * A level may come with files named after it, the stem with ".pg1" and with
 * "vtx", each holding bitmaps and sounds that replace registered ones of the
 * same name (or index) while the level is played. Three layouts are read:
 * the game-1 archive layout (no signature; counts first, or a directory
 * position), the "BPIG" archive layout (version 2) and the "VPOG"
 * replacement layout (version 1, with the bitmap index of each entry).
 *
 * The files are outside input: the whole file is read into memory and every
 * count, index, offset and size is checked against the tables and the file
 * before anything is written. A bad file is reported by name and ends at the
 * bad entry; entries applied before it stay.
 *
 * The first replacement of a bitmap or sound saves its header; later ones
 * only exchange the pixels or samples. custom_remove puts the saved headers
 * back; a bitmap that was paged from the archive is left paged out, so that
 * it is read again when next used.
 *
 * A third file, the stem with "hx1", replaces robot types, joints, polygon
 * models (with their dying and dead models) and object bitmaps. It is read
 * whole and checked before any of it is applied: a bad one changes nothing.
 * Its replacements are undone with the bitmaps and sounds, so that the next
 * level starts from the game's own tables.
 */
#include "custom.h"
#include "../../similar/main/bm-local.h"

#include "bmread.h"
#include "console.h"
#include "gr.h"
#include "physfsx.h"
#include "piggy.h"
#include "polyobj.h"
#include "robot.h"
#include "serial.h"

#include <physfs.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vks
{

std::string Custom_data_error;

namespace
{

// Table sizes of game 1.
constexpr unsigned CUSTOM_MAX_BITMAPS = 1800;
constexpr unsigned CUSTOM_MAX_SOUNDS = 250;

constexpr uint32_t SIG_BPIG = 0x47495042; // "BPIG"
constexpr uint32_t SIG_VPOG = 0x474f5056; // "VPOG"
constexpr uint32_t SIG_HX1 = 0x21584d48;  // "HMX!"
constexpr std::size_t VN1_BITMAP_HEADER = 17;
constexpr std::size_t BITMAP_HEADER = 18;
constexpr std::size_t SOUND_HEADER = 20;

struct saved_bitmap
{
	bool replaced = false;
	bool paged = false; // it was paged from the archive at this offset
	int32_t offset = 0;
	grs_bitmap header{};
};

struct saved_sound
{
	bool replaced = false;
	digi_sound sound{};
};

std::array<saved_bitmap, CUSTOM_MAX_BITMAPS> BitmapOriginal;
std::array<saved_sound, CUSTOM_MAX_SOUNDS> SoundOriginal;
// The pixels and samples of the replacements, owned here while in use.
std::array<std::unique_ptr<uint8_t[]>, CUSTOM_MAX_BITMAPS> BitmapData;
std::array<std::unique_ptr<uint8_t[]>, CUSTOM_MAX_SOUNDS> SoundData;

// What the robot data replaced, as it was before its first replacement.
struct saved_model
{
	bool replaced = false;
	polymodel model{};
	int32_t dying = -1, dead = -1;
};

std::array<std::optional<robot_info>, MAX_ROBOT_TYPES> RobotOriginal;
std::array<std::optional<jointpos>, VN1_MAX_ROBOT_JOINTS> JointOriginal;
std::array<saved_model, VN1_MAX_POLYGON_MODELS> ModelOriginal;
std::array<std::optional<bitmap_index>, VN1_MAX_OBJ_BITMAPS> ObjBitmapOriginal;

struct custom_info
{
	std::size_t offset; // of the entry's data in the file
	bool sound;
	unsigned index; // the bitmap or sound it replaces
	uint8_t flags;
	uint8_t avg_color;
	unsigned width, height;
	std::size_t length; // sounds: bytes of samples
};

struct bad_file
{
	std::string why;
};

[[noreturn]] void refuse(const std::string &why)
{
	throw bad_file{why};
}

std::string entry_name(const uint8_t *name8)
{
	char n[9]{};
	std::memcpy(n, name8, 8);
	return n;
}

// The registered bitmap of a name (with "#frame" for an animation frame);
// none when unknown.
std::optional<unsigned> find_bitmap(const std::string &name, uint8_t dflags)
{
	char full[16];
	if (dflags & 0x40)
		std::snprintf(full, sizeof(full), "%.8s#%d", name.c_str(), dflags & 0x3f);
	else
		std::snprintf(full, sizeof(full), "%.8s", name.c_str());
	const unsigned i = piggy_find_bitmap(full).index;
	if (i == 0 || i >= Num_bitmap_files || i >= CUSTOM_MAX_BITMAPS)
		return std::nullopt;
	return i;
}

std::optional<unsigned> find_sound(const std::string &name)
{
	const int i = piggy_find_sound(name.c_str());
	if (i == PIGGY_NO_SOUND || i < 0 || static_cast<unsigned>(i) >= Num_sound_files || static_cast<unsigned>(i) >= CUSTOM_MAX_SOUNDS)
		return std::nullopt;
	return static_cast<unsigned>(i);
}

int32_t read_count(serial::byte_reader &r, const char *what, int32_t most)
{
	const int32_t n = r.le_s32();
	if (n < 0 || n > most)
		refuse(std::string("it holds ") + std::to_string(n) + " " + what + ", more than " + std::to_string(most));
	return n;
}

// The 18-byte header of the "BPIG" and "VPOG" layouts.
void read_bitmap_header18(serial::byte_reader &r, custom_info &c, std::size_t data_start)
{
	r.skip(8 + 1);
	const unsigned w = r.u8(), h = r.u8(), hi_wh = r.u8();
	c.flags = r.u8() & 0x0f;
	c.avg_color = r.u8();
	c.offset = data_start + static_cast<uint32_t>(r.le_s32());
	c.width = w + (hi_wh & 0x0f) * 256u;
	c.height = h + (hi_wh >> 4) * 256u;
	c.sound = false;
}

// Entries of entries that name nothing registered are left out.
std::vector<custom_info> read_vn1_layout(serial::byte_reader &r, int32_t a, int32_t b)
{
	std::size_t base = 8;
	if (a > static_cast<int32_t>(CUSTOM_MAX_BITMAPS) || a < 0)
	{
		// a is the position of the directory.
		if (static_cast<uint32_t>(a) >= r.size())
			refuse("its directory position " + std::to_string(static_cast<uint32_t>(a)) + " is past its end");
		r.seek(static_cast<uint32_t>(a));
		a = r.le_s32();
		b = r.le_s32();
		base = static_cast<uint32_t>(r.tell());
	}
	if (a < 0 || a > static_cast<int32_t>(CUSTOM_MAX_BITMAPS - 1))
		refuse("it holds " + std::to_string(a) + " bitmaps, more than " + std::to_string(CUSTOM_MAX_BITMAPS - 1));
	if (b < 0 || b > static_cast<int32_t>(CUSTOM_MAX_SOUNDS - 1))
		refuse("it holds " + std::to_string(b) + " sounds, more than " + std::to_string(CUSTOM_MAX_SOUNDS - 1));
	const std::size_t data_start = base + VN1_BITMAP_HEADER * static_cast<std::size_t>(a) + SOUND_HEADER * static_cast<std::size_t>(b);
	std::vector<custom_info> out;
	for (int32_t i = 0; i < a; ++i)
	{
		const std::string name = entry_name(r.take(8));
		const uint8_t dflags = r.u8();
		custom_info c{};
		c.width = r.u8() + ((dflags & 0x80) ? 256u : 0u);
		c.height = r.u8();
		c.flags = r.u8() & 0x0f;
		c.avg_color = r.u8();
		c.offset = data_start + static_cast<uint32_t>(r.le_s32());
		if (const auto k = find_bitmap(name, dflags))
		{
			c.index = *k;
			out.push_back(c);
		}
	}
	for (int32_t i = 0; i < b; ++i)
	{
		const std::string name = entry_name(r.take(8));
		custom_info c{};
		c.sound = true;
		const int32_t length = r.le_s32();
		r.skip(4); // the stored length
		c.offset = data_start + static_cast<uint32_t>(r.le_s32());
		if (length < 0)
			refuse("sound " + name + " has length " + std::to_string(length));
		c.length = static_cast<std::size_t>(length);
		if (const auto k = find_sound(name))
		{
			c.index = *k;
			out.push_back(c);
		}
	}
	return out;
}

// Each entry replaces the registered bitmap of its name.
std::vector<custom_info> read_bpig_layout(serial::byte_reader &r)
{
	const int32_t n = read_count(r, "bitmaps", CUSTOM_MAX_BITMAPS - 1);
	const std::size_t data_start = 12 + BITMAP_HEADER * static_cast<std::size_t>(n);
	std::vector<custom_info> out;
	for (int32_t i = 0; i < n; ++i)
	{
		const std::size_t at = r.tell();
		const std::string name = entry_name(r.take(8));
		const uint8_t dflags = r.u8();
		r.seek(at);
		custom_info c{};
		read_bitmap_header18(r, c, data_start);
		if (const auto k = find_bitmap(name, dflags))
		{
			c.index = *k;
			out.push_back(c);
		}
	}
	return out;
}

// Each entry replaces the bitmap its index names.
std::vector<custom_info> read_vpog_layout(serial::byte_reader &r)
{
	const int32_t n = read_count(r, "bitmaps", CUSTOM_MAX_BITMAPS - 1);
	std::vector<int16_t> idx(static_cast<std::size_t>(n));
	for (auto &k : idx)
		k = static_cast<int16_t>(r.le_u16());
	const std::size_t data_start = 12 + 20 * static_cast<std::size_t>(n);
	std::vector<custom_info> out;
	for (int32_t i = 0; i < n; ++i)
	{
		custom_info c{};
		read_bitmap_header18(r, c, data_start);
		const int k = idx[static_cast<std::size_t>(i)];
		if (k <= 0 || static_cast<unsigned>(k) >= Num_bitmap_files || static_cast<unsigned>(k) >= CUSTOM_MAX_BITMAPS)
			refuse("bitmap number " + std::to_string(k) + " is not a bitmap of the game");
		c.index = static_cast<unsigned>(k);
		out.push_back(c);
	}
	return out;
}

// A copy of the size bytes at the reader (one byte at least).
std::unique_ptr<uint8_t[]> copy_block(serial::byte_reader &r, std::size_t size)
{
	const uint8_t *const src = r.take(size);
	auto block = std::make_unique<uint8_t[]>(size ? size : 1);
	std::memcpy(block.get(), src, size);
	return block;
}

void replace_bitmap(serial::byte_reader &r, const custom_info &c)
{
	if (c.width == 0 || c.height == 0)
		refuse("bitmap " + std::to_string(c.index) + " has no pixels");
	r.seek(c.offset);
	std::size_t size = c.width * c.height;
	if (c.flags & BM_FLAG_RLE)
	{
		const uint32_t s = r.le_u32();
		// Room for the size word and one end-of-row code a row at least.
		if (s < 4 + c.height || s - 4 > r.remaining())
			refuse("bitmap " + std::to_string(c.index) + " has an RLE size of " + std::to_string(s));
		size = s;
		r.seek(c.offset);
	}
	auto block = copy_block(r, size);
	const unsigned i = c.index;
	grs_bitmap &bm = GameBitmaps[i];
	saved_bitmap &o = BitmapOriginal[i];
	if (!o.replaced)
	{
		o.replaced = true;
		o.header = bm;
		o.paged = GameBitmapOffset[i] != 0;
		o.offset = GameBitmapOffset[i];
	}
	GameBitmapOffset[i] = 0;
	gr_set_bitmap_data(bm, nullptr);
	gr_init_bitmap(bm, bm_mode::linear, 0, 0, static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height), static_cast<uint16_t>(c.width), block.get());
	bm.bm_flags = static_cast<int8_t>(c.flags);
	bm.avg_color = c.avg_color;
	BitmapData[i] = std::move(block);
}

void replace_sound(serial::byte_reader &r, const custom_info &c)
{
	r.seek(c.offset);
	auto block = copy_block(r, c.length);
	const unsigned s = c.index;
	digi_sound &snd = GameSounds[s];
	saved_sound &o = SoundOriginal[s];
	if (!o.replaced)
	{
		o.replaced = true;
		o.sound = snd;
	}
	snd.length = static_cast<int>(c.length);
	snd.data = block.get();
	SoundData[s] = std::move(block);
}

// Read the whole file and parse it; 0 when it was read or is missing, -1
// (with Custom_data_error) when it was refused.
template <typename F>
int read_custom_file(const std::string &name, F &&parse)
{
	auto fp = PHYSFSX_openReadBuffered(name.c_str());
	if (!fp)
		return 0;
	const PHYSFS_sint64 len = PHYSFS_fileLength(fp.get());
	const std::size_t size = len > 0 ? static_cast<std::size_t>(len) : 0;
	// Filled by the read: not cleared first.
	const auto data = std::make_unique_for_overwrite<uint8_t[]>(size);
	try
	{
		if (len < 0 || PHYSFS_readBytes(fp.get(), data.get(), size) != len)
			refuse("it cannot be read whole");
		fp.reset();
		serial::byte_reader r(data.get(), size);
		parse(r);
	}
	catch (const serial::end_of_data &e)
	{
		Custom_data_error = "Bad <" + name + ">: it ends inside an entry (byte " + std::to_string(e.offset) + ")";
		con_printf(CON_URGENT, "%s", Custom_data_error.c_str());
		return -1;
	}
	catch (const bad_file &e)
	{
		Custom_data_error = "Bad <" + name + ">: " + e.why;
		con_printf(CON_URGENT, "%s", Custom_data_error.c_str());
		return -1;
	}
	return 0;
}

int load_pigpog(const std::string &name)
{
	return read_custom_file(name, [](serial::byte_reader &r)
	                        {
		const uint32_t sig = r.le_u32();
		const int32_t version = r.le_s32();
		std::vector<custom_info> entries;
		if (sig == SIG_BPIG && version == 2)
			entries = read_bpig_layout(r);
		else if (sig == SIG_VPOG && version == 1)
			entries = read_vpog_layout(r);
		else
			entries = read_vn1_layout(r, static_cast<int32_t>(sig), version);
		for (const custom_info &c : entries)
			c.sound ? replace_sound(r, c) : replace_bitmap(r, c); });
}

// The robot data of a file, checked and not yet applied.
struct robot_data
{
	struct model
	{
		unsigned index;
		polymodel pm;
		int32_t dying, dead;
	};
	std::vector<std::pair<unsigned, robot_info>> robots;
	std::vector<std::pair<unsigned, jointpos>> joints;
	std::vector<model> models;
	std::vector<std::pair<unsigned, bitmap_index>> obj_bitmaps;
};

unsigned read_index(serial::byte_reader &r, const char *what, std::size_t limit)
{
	const int32_t i = r.le_s32();
	if (i < 0 || static_cast<std::size_t>(i) >= limit)
		refuse(std::string(what) + " number " + std::to_string(i) + " is out of range (at most " + std::to_string(limit - 1) + ")");
	return static_cast<unsigned>(i);
}

// A dying or dead model: a model number or -1 for none.
int32_t read_model_number(serial::byte_reader &r, unsigned model)
{
	const int32_t n = r.le_s32();
	if (n < -1 || n >= static_cast<int32_t>(VN1_MAX_POLYGON_MODELS))
		refuse("model " + std::to_string(model) + " names model " + std::to_string(n) + " for its remains");
	return n;
}

void read_robot_models(serial::byte_reader &r, robot_data &d)
{
	for (int32_t t = read_count(r, "polygon models", VN1_MAX_POLYGON_MODELS); t; --t)
	{
		const unsigned i = read_index(r, "polygon model", VN1_MAX_POLYGON_MODELS);
		robot_data::model &m = d.models.emplace_back();
		m.index = i;
		polymodel_read(&m.pm, r);
		const std::string which = "model " + std::to_string(i);
		if (!bm::model_size_ok(m.pm))
			refuse(which + " has " + std::to_string(m.pm.n_models) + " sub-objects and " + std::to_string(m.pm.model_data_size) + " bytes of byte code");
		if (static_cast<std::size_t>(m.pm.model_data_size) > r.remaining())
			refuse(which + "'s " + std::to_string(m.pm.model_data_size) + " bytes of byte code run past the end");
		if (const int32_t *const at = bm::bad_submodel_offset(m.pm))
			refuse(which + " has a sub-object at " + std::to_string(*at) + ", outside its byte code");
		if (!polygon_model_data_parse(&m.pm, r.bytes(static_cast<std::size_t>(m.pm.model_data_size))))
			refuse(which + " has bad byte code");
		m.dying = read_model_number(r, i);
		m.dead = read_model_number(r, i);
	}
}

robot_data read_robot_data(serial::byte_reader &r)
{
	robot_data d;
	for (int32_t t = read_count(r, "robots", MAX_ROBOT_TYPES); t; --t)
	{
		const unsigned i = read_index(r, "robot", MAX_ROBOT_TYPES);
		robot_info ri{};
		robot_info_read_vn2(r, ri);
		const std::string which = "robot " + std::to_string(i);
		if (ri.model_num < 0 || static_cast<std::size_t>(ri.model_num) >= VN1_MAX_POLYGON_MODELS)
			refuse(which + " has model " + std::to_string(ri.model_num));
		if (ri.n_guns > MAX_GUNS)
			refuse(which + " has " + std::to_string(ri.n_guns) + " guns");
		if (const jointlist *const jl = bm::bad_joint_list(ri))
			refuse(which + " has joints " + std::to_string(jl->offset) + " to " + std::to_string(jl->offset + jl->n_joints));
		d.robots.emplace_back(i, ri);
	}
	for (int32_t t = read_count(r, "joints", VN1_MAX_ROBOT_JOINTS); t; --t)
	{
		const unsigned i = read_index(r, "joint", VN1_MAX_ROBOT_JOINTS);
		jointpos jp{};
		jointpos_read(r, jp);
		if (jp.jointnum < 0 || static_cast<std::size_t>(jp.jointnum) >= MAX_SUBMODELS)
			refuse("joint " + std::to_string(i) + " moves sub-object " + std::to_string(jp.jointnum));
		d.joints.emplace_back(i, jp);
	}
	read_robot_models(r, d);
	for (int32_t t = read_count(r, "object bitmaps", VN1_MAX_OBJ_BITMAPS); t; --t)
	{
		const unsigned i = read_index(r, "object bitmap", VN1_MAX_OBJ_BITMAPS);
		const int16_t b = r.le_s16();
		if (b < 0 || static_cast<std::size_t>(b) >= MAX_BITMAP_FILES)
			refuse("object bitmap " + std::to_string(i) + " is bitmap " + std::to_string(b));
		d.obj_bitmaps.emplace_back(i, bitmap_index{static_cast<uint16_t>(b)});
	}
	return d;
}

template <typename T, std::size_t N>
void replace_saving(std::array<std::optional<T>, N> &saved, T &entry, const T &value, unsigned i)
{
	if (!saved[i])
		saved[i] = entry;
	entry = value;
}

void apply_robot_data(robot_data &d)
{
	for (const auto &[i, ri] : d.robots)
		replace_saving(RobotOriginal, Robot_info[i], ri, i);
	for (const auto &[i, jp] : d.joints)
		replace_saving(JointOriginal, Robot_joints[i], jp, i);
	for (robot_data::model &m : d.models)
	{
		const unsigned i = m.index;
		saved_model &o = ModelOriginal[i];
		if (!o.replaced)
		{
			o.replaced = true;
			o.model = std::move(Polygon_models[i]);
			o.dying = Dying_modelnums[i];
			o.dead = Dead_modelnums[i];
		}
		Polygon_models[i] = std::move(m.pm);
		Dying_modelnums[i] = m.dying;
		Dead_modelnums[i] = m.dead;
	}
	for (const auto &[i, b] : d.obj_bitmaps)
		replace_saving(ObjBitmapOriginal, ObjBitmaps[i], b, i);
}

// A file of another kind or version is no robot data and changes nothing.
int load_robot_data(const std::string &name)
{
	return read_custom_file(name, [](serial::byte_reader &r)
	                        {
		if (r.le_u32() != SIG_HX1 || r.le_s32() != 1)
			return;
		robot_data d = read_robot_data(r);
		apply_robot_data(d); });
}

template <typename T, std::size_t N, std::size_t M>
void restore(std::array<std::optional<T>, N> &saved, std::array<T, M> &table)
{
	static_assert(N <= M);
	for (std::size_t i = 0; i < N; ++i)
		if (auto &o = saved[i])
		{
			table[i] = *o;
			o.reset();
		}
}

void custom_remove()
{
	for (unsigned i = 0; i < CUSTOM_MAX_BITMAPS; ++i)
	{
		saved_bitmap &o = BitmapOriginal[i];
		if (!o.replaced)
			continue;
		grs_bitmap &bm = GameBitmaps[i];
		gr_set_bitmap_data(bm, nullptr);
		bm = o.header;
		if (o.paged)
		{
			// Its pixels in the page cache may have gone since: read it
			// again on use.
			bm.bm_data = nullptr;
			bm.bm_flags = BM_FLAG_PAGED_OUT;
			GameBitmapOffset[i] = o.offset;
		}
		BitmapData[i].reset();
		o = {};
	}
	for (unsigned s = 0; s < CUSTOM_MAX_SOUNDS; ++s)
	{
		saved_sound &o = SoundOriginal[s];
		if (!o.replaced)
			continue;
		GameSounds[s] = o.sound;
		SoundData[s].reset();
		o = {};
	}
	restore(RobotOriginal, Robot_info);
	restore(JointOriginal, Robot_joints);
	restore(ObjBitmapOriginal, ObjBitmaps);
	for (unsigned i = 0; i < VN1_MAX_POLYGON_MODELS; ++i)
		if (saved_model &o = ModelOriginal[i]; o.replaced)
		{
			Polygon_models[i] = std::move(o.model);
			Dying_modelnums[i] = o.dying;
			Dead_modelnums[i] = o.dead;
			o = {};
		}
}

} // namespace

void load_custom_data(const char *level_name)
{
	custom_remove();
	Custom_data_error.clear();
	// The stem: up to 8 characters before the first ".".
	// The files lie beside the level.
	const std::string name(level_name);
	const std::size_t slash = name.rfind('/');
	const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
	std::string stem = name.substr(base);
	stem = name.substr(0, base) + stem.substr(0, stem.find('.')).substr(0, 8);
	load_pigpog(stem + ".pg1");
	load_pigpog(stem + ".vtx");
	load_robot_data(stem + ".hx1");
}

void custom_close()
{
	custom_remove();
}

} // namespace vks
