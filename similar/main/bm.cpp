/*
 * The game tables.
 *
 * Every count and index in the game-table files is checked against the
 * table it fills when it is read: a bad one stops the program with a
 * message naming the file, so that no later use reads or writes outside a
 * table.
 */
#include "bm.h"

#include "args.h"
#include "cntrlcen.h"
#include "console.h"
#include "errors.h"
#include "effects.h"
#include "endlevel.h"
#include "iff.h"
#include "palette.h"
#include "physfs-serial.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "rle.h"
#include "robot.h"
#include "strutil.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#if VK_GAME == 1
#include "bmread.h"
#endif // VK_GAME == 1

#include <cstring>
#include <vector>

namespace vks {

std::array<bitmap_index, MAX_TEXTURES> Textures;
std::array<tmap_info, MAX_TEXTURES> TmapInfo;
unsigned NumTextures;
std::array<uint8_t, MAX_SOUNDS> Sounds, AltSounds;
unsigned Num_sound_numbers;
std::array<bitmap_index, MAX_GAUGE_BMS> Gauges, Gauges_hires;
unsigned Num_gauges;
std::array<bitmap_index, MAX_OBJ_BITMAPS> ObjBitmaps;
std::array<uint16_t, MAX_OBJ_BITMAPS> ObjBitmapPtrs;
unsigned N_ObjBitmaps;
std::array<bitmap_index, N_COCKPIT_BITMAPS> cockpit_bitmap;
unsigned Num_cockpits;
std::array<int32_t, MAX_POLYGON_MODELS> Dying_modelnums, Dead_modelnums;
int First_multi_bitmap_num;
int Marker_model_num;
int exit_modelnum, destroyed_exit_modelnum;
unsigned extra_bitmap_num;
int Robot_replacements_loaded;

namespace {

constexpr char src[] = "similar/main/bm";

// The 20-byte texture property record.
struct tmap_info_rw
{
	tmap_info &t;
};
[[maybe_unused]] auto udt_to_message(tmap_info_rw &r)
{
	tmap_info &t = r.t;
	return serial::make_message(t.flags, serial::pad<3>(), t.lighting, t.damage, t.eclip_num, t.destroyed, t.slide_u, t.slide_v);
}
static_assert(serial::message_type<tmap_info_rw>::maximum_size == TMAP_INFO_RECORD_SIZE);

int32_t read_int(PHYSFS_File *fp)
{
	return PHYSFSX_readInt(src, __LINE__, "bm_read_all", fp);
}

// A count from the file: 0 to capacity.
unsigned read_count(PHYSFS_File *fp, std::size_t capacity, const char *what, const char *filename)
{
	const int32_t n = read_int(fp);
	if (n < 0 || static_cast<std::size_t>(n) > capacity)
		Error(src, __LINE__, __func__, "Bad number of %s (%d) in <%s>: the table holds %zu", what, n, filename, capacity);
	return static_cast<unsigned>(n);
}

void check_index(long value, long limit, const char *what, const char *filename)
{
	if (value < 0 || value >= limit)
		Error(src, __LINE__, __func__, "%s %ld out of range in <%s>", what, value, filename);
}

void check_bitmap(bitmap_index b, const char *what, const char *filename)
{
	check_index(b.index, static_cast<long>(MAX_BITMAP_FILES), what, filename);
}

void check_vclip(const vclip &vc, const char *what, const char *filename)
{
	if (vc.num_frames > VCLIP_MAX_FRAMES)
		Error(src, __LINE__, __func__, "%s has %u frames in <%s>: at most %zu", what, vc.num_frames, filename, VCLIP_MAX_FRAMES);
	for (unsigned f = 0; f < vc.num_frames; ++f)
		check_bitmap(vc.frames[f], what, filename);
}

void check_robot(const robot_info &r, const char *filename)
{
	if (r.n_guns > MAX_GUNS)
		Error(src, __LINE__, __func__, "A robot has %u guns in <%s>: at most %zu", r.n_guns, filename, MAX_GUNS);
	for (const auto &gun : r.anim_states)
		for (const jointlist &jl : gun)
			if (jl.n_joints < 0 || jl.offset < 0 || static_cast<std::size_t>(jl.offset) + static_cast<std::size_t>(jl.n_joints) > MAX_ROBOT_JOINTS)
				Error(src, __LINE__, __func__, "Robot joints %d to %d out of range in <%s>", jl.offset, jl.offset + jl.n_joints, filename);
}

// A model header and its byte code.
void read_model(polymodel &pm, PHYSFS_File *fp, const char *filename)
{
	polymodel_read(&pm, fp);
	if (pm.n_models > MAX_SUBMODELS || pm.model_data_size < 0 || pm.model_data_size > MAX_POLYGON_MODEL_DATA_SIZE)
		Error(src, __LINE__, __func__, "Bad polygon model (%u sub-objects, %d bytes) in <%s>", pm.n_models, pm.model_data_size, filename);
	for (unsigned k = 0; k < pm.n_models; ++k)
		if (pm.submodel_ptrs[k] < 0 || pm.submodel_ptrs[k] >= pm.model_data_size)
			Error(src, __LINE__, __func__, "Bad polygon model sub-object offset %d in <%s>", pm.submodel_ptrs[k], filename);
}

void read_model_data(polymodel &pm, PHYSFS_File *fp, const char *filename)
{
	polygon_model_data_read(&pm, fp, filename);
}

void read_reactors(PHYSFS_File *fp, unsigned n, const char *filename)
{
	reactor_read_n(fp, partial_range(Reactors, n));
	for (unsigned i = 0; i < n; ++i)
		if (Reactors[i].n_guns < 0 || static_cast<std::size_t>(Reactors[i].n_guns) > MAX_CONTROLCEN_GUNS)
			Error(src, __LINE__, __func__, "A reactor has %d guns in <%s>: at most %zu", Reactors[i].n_guns, filename, MAX_CONTROLCEN_GUNS);
}

} // namespace

void bm_read_all(PHYSFS_File *fp, const char *filename)
{
	NumTextures = read_count(fp, MAX_TEXTURES, "textures", filename);
	bitmap_index_read_n(fp, std::span(Textures.data(), NumTextures));
	for (unsigned i = 0; i < NumTextures; ++i)
		check_bitmap(Textures[i], "Texture bitmap", filename);
	for (unsigned i = 0; i < NumTextures; ++i)
	{
		tmap_info_rw r{TmapInfo[i]};
		PHYSFSX_serialize_read(fp, r);
	}

	// The sound numbers: each names a sound of the archive (255 none) and
	// a stand-in sound number (255 none).
	Num_sound_numbers = read_count(fp, MAX_SOUNDS, "sounds", filename);
	if (Num_sound_numbers && PHYSFS_readBytes(fp, Sounds.data(), Num_sound_numbers) != static_cast<PHYSFS_sint64>(Num_sound_numbers))
		throw PHYSFSX_short_read(fp);
	if (Num_sound_numbers && PHYSFS_readBytes(fp, AltSounds.data(), Num_sound_numbers) != static_cast<PHYSFS_sint64>(Num_sound_numbers))
		throw PHYSFSX_short_read(fp);
	for (unsigned i = 0; i < Num_sound_numbers; ++i)
	{
		if (Sounds[i] != PIGGY_NO_SOUND)
			check_index(Sounds[i], static_cast<long>(MAX_SOUND_FILES), "Sound", filename);
		if (AltSounds[i] != PIGGY_NO_SOUND)
			check_index(AltSounds[i], static_cast<long>(Num_sound_numbers), "Sound number", filename);
	}

	Num_vclips = read_count(fp, VCLIP_MAXNUM, "clips", filename);
	for (unsigned i = 0; i < Num_vclips; ++i)
	{
		vclip_read(fp, Vclip[i]);
		check_vclip(Vclip[i], "A clip", filename);
	}

	Num_effects = read_count(fp, MAX_EFFECTS, "effects", filename);
	for (unsigned i = 0; i < Num_effects; ++i)
	{
		eclip_read(fp, Effects[i]);
		check_vclip(Effects[i].vc, "An effect", filename);
	}

	Num_wall_anims = read_count(fp, MAX_WALL_ANIMS, "door animations", filename);
	for (unsigned i = 0; i < Num_wall_anims; ++i)
	{
		wclip_read(fp, WallAnims[i]);
		if (WallAnims[i].num_frames < 0 || static_cast<std::size_t>(WallAnims[i].num_frames) > MAX_CLIP_FRAMES)
			Error(src, __LINE__, __func__, "A door animation has %d frames in <%s>: at most %zu", WallAnims[i].num_frames, filename, MAX_CLIP_FRAMES);
	}

	N_robot_types = read_count(fp, MAX_ROBOT_TYPES, "robots", filename);
	for (unsigned i = 0; i < N_robot_types; ++i)
	{
		robot_info_read(fp, Robot_info[i]);
		check_robot(Robot_info[i], filename);
	}

	N_robot_joints = read_count(fp, MAX_ROBOT_JOINTS, "robot joints", filename);
	for (unsigned i = 0; i < N_robot_joints; ++i)
		jointpos_read(fp, Robot_joints[i]);

	N_weapon_types = read_count(fp, MAX_WEAPON_TYPES, "weapons", filename);
	weapon_info_read_n(Weapon_info, N_weapon_types, fp, Piggy_hamfile_version, 0);

	N_powerup_types = read_count(fp, MAX_POWERUP_TYPES, "powerups", filename);
	for (unsigned i = 0; i < N_powerup_types; ++i)
		powerup_type_info_read(fp, Powerup_info[i]);

	N_polygon_models = read_count(fp, MAX_POLYGON_MODELS, "polygon models", filename);
	for (unsigned i = 0; i < N_polygon_models; ++i)
		read_model(Polygon_models[i], fp, filename);
	for (unsigned i = 0; i < N_polygon_models; ++i)
		read_model_data(Polygon_models[i], fp, filename);
	for (unsigned i = 0; i < N_polygon_models; ++i)
		Dying_modelnums[i] = read_int(fp);
	for (unsigned i = 0; i < N_polygon_models; ++i)
		Dead_modelnums[i] = read_int(fp);

	Num_gauges = read_count(fp, MAX_GAUGE_BMS, "gauges", filename);
	bitmap_index_read_n(fp, std::span(Gauges.data(), Num_gauges));
	bitmap_index_read_n(fp, std::span(Gauges_hires.data(), Num_gauges));
	for (unsigned i = 0; i < Num_gauges; ++i)
	{
		check_bitmap(Gauges[i], "Gauge bitmap", filename);
		check_bitmap(Gauges_hires[i], "Gauge bitmap", filename);
	}

	N_ObjBitmaps = read_count(fp, MAX_OBJ_BITMAPS, "object bitmaps", filename);
	bitmap_index_read_n(fp, std::span(ObjBitmaps.data(), N_ObjBitmaps));
	for (unsigned i = 0; i < N_ObjBitmaps; ++i)
	{
		check_bitmap(ObjBitmaps[i], "Object bitmap", filename);
		ObjBitmapPtrs[i] = static_cast<uint16_t>(PHYSFSX_readShort(src, __LINE__, __func__, fp));
	}
	for (unsigned i = 0; i < N_ObjBitmaps; ++i)
		check_index(ObjBitmapPtrs[i], static_cast<long>(MAX_OBJ_BITMAPS), "Object bitmap pointer", filename);

	player_ship_read(&only_player_ship, fp);

	Num_cockpits = read_count(fp, N_COCKPIT_BITMAPS, "cockpits", filename);
	bitmap_index_read_n(fp, std::span(cockpit_bitmap.data(), Num_cockpits));
	for (unsigned i = 0; i < Num_cockpits; ++i)
		check_bitmap(cockpit_bitmap[i], "Cockpit bitmap", filename);

	First_multi_bitmap_num = read_int(fp);

	Num_reactors = read_count(fp, MAX_REACTORS, "reactors", filename);
	read_reactors(fp, Num_reactors, filename);

	Marker_model_num = read_int(fp);

	if (Piggy_hamfile_version < 3)
	{
		exit_modelnum = read_int(fp);
		destroyed_exit_modelnum = read_int(fp);
	}
	else
		exit_modelnum = destroyed_exit_modelnum = static_cast<int>(N_polygon_models);
}

void bm_free_extra_objbitmaps()
{
	for (unsigned i = Num_bitmap_files; i < extra_bitmap_num && i < MAX_BITMAP_FILES; ++i)
	{
		if (N_ObjBitmaps)
			--N_ObjBitmaps;
		gr_free_bitmap_data(GameBitmaps[i]);
		gr_init_bitmap_data(GameBitmaps[i]);
	}
	extra_bitmap_num = Num_bitmap_files;
}

void bm_free_extra_models()
{
	const unsigned first = std::min<unsigned>(exit_modelnum < 0 ? 0 : static_cast<unsigned>(exit_modelnum), N_D2_POLYGON_MODELS);
	for (unsigned i = first; i < N_polygon_models && i < MAX_POLYGON_MODELS; ++i)
		free_model(&Polygon_models[i]);
	if (first < N_polygon_models)
		N_polygon_models = first;
}

void bm_read_extra_robots(const char *fname, bool has_signature)
{
	auto fp = PHYSFSX_openReadBuffered(fname);
	if (!fp)
		Error(src, __LINE__, __func__, "Failed to open HAM file \"%s\"", fname);
	if (has_signature)
	{
		char sig[4];
		if (PHYSFS_readBytes(fp, sig, 4) != 4 || std::memcmp(sig, "MAHX", 4))
			return;
		PHYSFSX_readInt(src, __LINE__, __func__, fp);
	}
	bm_free_extra_models();
	bm_free_extra_objbitmaps();

	// A negative count is as bad as one that is too large.
	auto count = [&fp, fname](const char *what) {
		const int32_t n = PHYSFSX_readInt(src, __LINE__, "bm_read_extra_robots", fp);
		if (n < 0)
			Error(src, __LINE__, "bm_read_extra_robots", "Bad number of %s (%d) in <%s>", what, n, fname);
		return static_cast<unsigned>(n);
	};

	const unsigned n_weapons = count("weapons");
	if (N_D2_WEAPON_TYPES + n_weapons > MAX_WEAPON_TYPES)
		Error(src, __LINE__, __func__, "Too many weapons (%u) in <%s>.  Max is %zu.", n_weapons, fname, MAX_WEAPON_TYPES - N_D2_WEAPON_TYPES);
	weapon_info_read_n(Weapon_info, N_D2_WEAPON_TYPES + n_weapons, fp, 3, N_D2_WEAPON_TYPES);
	N_weapon_types = N_D2_WEAPON_TYPES + n_weapons;

	const unsigned n_robots = count("robots");
	if (N_D2_ROBOT_TYPES + n_robots >= MAX_ROBOT_TYPES)
		Error(src, __LINE__, __func__, "Too many robots (%d) in <%s>.  Max is %d.", n_robots, fname, static_cast<int>(MAX_ROBOT_TYPES - N_D2_ROBOT_TYPES));
	for (unsigned i = N_D2_ROBOT_TYPES; i < N_D2_ROBOT_TYPES + n_robots; ++i)
	{
		robot_info_read(fp, Robot_info[i]);
		check_robot(Robot_info[i], fname);
	}
	N_robot_types = N_D2_ROBOT_TYPES + n_robots;

	const unsigned n_joints = count("robot joints");
	if (N_D2_ROBOT_JOINTS + n_joints >= MAX_ROBOT_JOINTS)
		Error(src, __LINE__, __func__, "Too many robot joints (%d) in <%s>.  Max is %d.", n_joints, fname, static_cast<int>(MAX_ROBOT_JOINTS - N_D2_ROBOT_JOINTS));
	for (unsigned i = N_D2_ROBOT_JOINTS; i < N_D2_ROBOT_JOINTS + n_joints; ++i)
		jointpos_read(fp, Robot_joints[i]);
	N_robot_joints = N_D2_ROBOT_JOINTS + n_joints;

	const unsigned n_models = count("polygon models");
	if (N_D2_POLYGON_MODELS + n_models >= MAX_POLYGON_MODELS)
		Error(src, __LINE__, __func__, "Too many polygon models (%d) in <%s>.  Max is %d.", n_models, fname, static_cast<int>(MAX_POLYGON_MODELS - N_D2_POLYGON_MODELS));
	const unsigned models_end = N_D2_POLYGON_MODELS + n_models;
	for (unsigned i = N_D2_POLYGON_MODELS; i < models_end; ++i)
		read_model(Polygon_models[i], fp, fname);
	for (unsigned i = N_D2_POLYGON_MODELS; i < models_end; ++i)
		read_model_data(Polygon_models[i], fp, fname);
	N_polygon_models = models_end;
	for (unsigned i = N_D2_POLYGON_MODELS; i < models_end; ++i)
		Dying_modelnums[i] = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	for (unsigned i = N_D2_POLYGON_MODELS; i < models_end; ++i)
		Dead_modelnums[i] = PHYSFSX_readInt(src, __LINE__, __func__, fp);

	const unsigned n_objbitmaps = count("object bitmaps");
	if (N_D2_OBJBITMAPS + n_objbitmaps >= MAX_OBJ_BITMAPS)
		Error(src, __LINE__, __func__, "Too many object bitmaps (%d) in <%s>.  Max is %zuu.", n_objbitmaps, fname, MAX_OBJ_BITMAPS - N_D2_OBJBITMAPS);
	for (unsigned i = N_D2_OBJBITMAPS; i < N_D2_OBJBITMAPS + n_objbitmaps; ++i)
	{
		bitmap_index_read(fp, ObjBitmaps[i]);
		check_bitmap(ObjBitmaps[i], "Object bitmap", fname);
	}

	const unsigned n_ptrs = count("object bitmap pointers");
	if (N_D2_OBJBITMAPPTRS + n_ptrs >= MAX_OBJ_BITMAPS)
		Error(src, __LINE__, __func__, "Too many object bitmap pointers (%d) in <%s>.  Max is %zuu.", n_ptrs, fname, MAX_OBJ_BITMAPS - N_D2_OBJBITMAPPTRS);
	for (unsigned i = N_D2_OBJBITMAPPTRS; i < N_D2_OBJBITMAPPTRS + n_ptrs; ++i)
	{
		ObjBitmapPtrs[i] = static_cast<uint16_t>(PHYSFSX_readShort(src, __LINE__, __func__, fp));
		check_index(ObjBitmapPtrs[i], static_cast<long>(MAX_OBJ_BITMAPS), "Object bitmap pointer", fname);
	}
}

int load_robot_replacements(const d_fname &level_name)
{
	std::array<char, PHYSFSX_PATH_MAX> ifile_name;
	if (!change_filename_extension(ifile_name, level_name.data(), ".HXM"))
		return 0;
	auto fp = PHYSFSX_openReadBuffered(ifile_name.data());
	if (!fp)
		return 0;
	const char *const name = ifile_name.data();
	if (PHYSFSX_readInt(src, __LINE__, __func__, fp) != HXM_SIGNATURE)
		Error(src, __LINE__, __func__, "ID of HXM! file incorrect");
	const int32_t version = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	if (version < 1)
		Error(src, __LINE__, __func__, "HXM! version too old (%d)", version);
	auto count = [&fp, name](const char *what) {
		const int32_t n = PHYSFSX_readInt(src, __LINE__, "load_robot_replacements", fp);
		if (n < 0)
			Error(src, __LINE__, "load_robot_replacements", "Bad number of %s (%d) in <%s>", what, n, name);
		return static_cast<unsigned>(n);
	};
	auto index = [&fp]() {
		return PHYSFSX_readInt(src, __LINE__, "load_robot_replacements", fp);
	};

	for (unsigned t = count("robots"); t; --t)
	{
		const int32_t i = index();
		if (i < 0 || static_cast<unsigned>(i) >= N_robot_types)
			Error(src, __LINE__, __func__, "Robots number (%d) out of range in (%s).  Range = [0..%d].", i, name, static_cast<int>(N_robot_types) - 1);
		robot_info_read(fp, Robot_info[i]);
		check_robot(Robot_info[i], name);
	}
	for (unsigned t = count("robot joints"); t; --t)
	{
		const int32_t i = index();
		if (i < 0 || static_cast<unsigned>(i) >= N_robot_joints)
			Error(src, __LINE__, __func__, "Robots joint (%d) out of range in (%s).  Range = [0..%d].", i, name, static_cast<int>(N_robot_joints) - 1);
		jointpos_read(fp, Robot_joints[i]);
	}
	for (unsigned t = count("polygon models"); t; --t)
	{
		const int32_t i = index();
		if (i < 0 || static_cast<unsigned>(i) >= N_polygon_models)
			Error(src, __LINE__, __func__, "Polygon model (%d) out of range in (%s).  Range = [0..%d].", i, name, static_cast<int>(N_polygon_models) - 1);
		free_model(&Polygon_models[i]);
		read_model(Polygon_models[i], fp, name);
		read_model_data(Polygon_models[i], fp, name);
		Dying_modelnums[i] = PHYSFSX_readInt(src, __LINE__, __func__, fp);
		Dead_modelnums[i] = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	}
	for (unsigned t = count("object bitmaps"); t; --t)
	{
		const int32_t i = index();
		if (i < 0 || static_cast<std::size_t>(i) >= MAX_OBJ_BITMAPS)
			Error(src, __LINE__, __func__, "Object bitmap number (%d) out of range in (%s).  Range = [0..%zu].", i, name, MAX_OBJ_BITMAPS - 1);
		bitmap_index_read(fp, ObjBitmaps[i]);
		check_bitmap(ObjBitmaps[i], "Object bitmap", name);
	}
	for (unsigned t = count("object bitmap pointers"); t; --t)
	{
		const int32_t i = index();
		if (i < 0 || static_cast<std::size_t>(i) >= MAX_OBJ_BITMAPS)
			Error(src, __LINE__, __func__, "Object bitmap pointer (%d) out of range in (%s).  Range = [0..%zu].", i, name, MAX_OBJ_BITMAPS - 1);
		ObjBitmapPtrs[i] = static_cast<uint16_t>(PHYSFSX_readShort(src, __LINE__, __func__, fp));
		check_index(ObjBitmapPtrs[i], static_cast<long>(MAX_OBJ_BITMAPS), "Object bitmap pointer", name);
	}
	Robot_replacements_loaded = 1;
	return 1;
}

unsigned next_extra_bitmap_slot(const char *name)
{
	if (extra_bitmap_num < Num_bitmap_files)
		extra_bitmap_num = Num_bitmap_files;
	if (extra_bitmap_num >= MAX_BITMAP_FILES)
		Error(src, __LINE__, __func__, "No room for the extra bitmap <%s>", name);
	return extra_bitmap_num;
}

int read_extra_bitmap_iff(const char *filename)
{
	const unsigned slot = next_extra_bitmap_slot(filename);
	grs_bitmap &n = GameBitmaps[slot];
	gr_init_bitmap_data(n);
	palette_array_t newpal;
	const int iff_error = iff_read_bitmap(filename, n, &newpal);
	if (iff_error != IFF_NO_ERROR)
	{
		con_printf(CON_DEBUG, "Error loading exit model bitmap <%s> - IFF error: %s", filename, iff_errormsg(iff_error));
		return 0;
	}
	const unsigned transparent = iff_has_transparency ? static_cast<unsigned>(iff_transparent_color) : 256;
	gr_remap_bitmap_good(n, newpal, transparent, 254);
	n.avg_color = 0;
	++extra_bitmap_num;
	return static_cast<int>(slot);
}

grs_bitmap *bm_load_extra_objbitmap(const char *name)
{
	if (N_ObjBitmaps >= MAX_OBJ_BITMAPS)
		Error(src, __LINE__, __func__, "No room for the object bitmap <%s>", name);
	int bitmap_num = read_extra_bitmap_iff(name);
	if (!bitmap_num)
	{
		std::array<char, 13> name2{};
		std::strncpy(name2.data(), name, name2.size() - 1);
		if (char *const dot = std::strrchr(name2.data(), '.'))
			*dot = 0;
		bitmap_num = read_extra_bitmap_vn1_pig(name2.data());
	}
	if (!bitmap_num)
		return nullptr;
	grs_bitmap *const n = &GameBitmaps[bitmap_num];
	if (n->bm_w != 64 || n->bm_h != 64)
		Error(src, __LINE__, __func__, "Bitmap <%s> is not 64x64", name);
	ObjBitmaps[N_ObjBitmaps].index = static_cast<uint16_t>(bitmap_num);
	ObjBitmapPtrs[N_ObjBitmaps] = static_cast<uint16_t>(N_ObjBitmaps);
	++N_ObjBitmaps;
	return n;
}

int load_exit_models()
{
	bm_free_extra_models();
	bm_free_extra_objbitmaps();
	const unsigned start_num = N_ObjBitmaps;
	for (const char *name : {"steel1.bbm", "rbot061.bbm", "rbot062.bbm", "steel1.bbm", "rbot061.bbm", "rbot063.bbm"})
		if (!bm_load_extra_objbitmap(name))
		{
			con_puts(CON_NORMAL, "Can't load exit models!", 23);
			return 0;
		}
	auto append_two = [start_num](PHYSFS_File *fp, const char *fname, std::size_t headers_at, std::size_t data_at) {
		if (N_polygon_models + 2 > MAX_POLYGON_MODELS)
			Error(src, __LINE__, "load_exit_models", "No room for the exit models of <%s>", fname);
		exit_modelnum = static_cast<int>(N_polygon_models);
		destroyed_exit_modelnum = static_cast<int>(N_polygon_models + 1);
		N_polygon_models += 2;
		polymodel &whole = Polygon_models[exit_modelnum], &destroyed = Polygon_models[destroyed_exit_modelnum];
		if (headers_at)
			PHYSFS_seek(fp, headers_at);
		read_model(whole, fp, fname);
		read_model(destroyed, fp, fname);
		whole.first_texture = static_cast<uint16_t>(start_num);
		destroyed.first_texture = static_cast<uint16_t>(start_num + 3);
		if (data_at)
			PHYSFS_seek(fp, data_at);
		read_model_data(whole, fp, fname);
		read_model_data(destroyed, fp, fname);
	};
	if (auto fp = PHYSFSX_openReadBuffered("exit.ham"))
		append_two(fp, "exit.ham", 0, 0);
	else if (PHYSFSX_exists_ignorecase("exit01.pof") && PHYSFSX_exists_ignorecase("exit01d.pof"))
	{
		exit_modelnum = load_polygon_model("exit01.pof", 3, static_cast<int>(start_num), nullptr);
		destroyed_exit_modelnum = load_polygon_model("exit01d.pof", 3, static_cast<int>(start_num + 3), nullptr);
		if (exit_modelnum < 0 || destroyed_exit_modelnum < 0)
		{
			con_puts(CON_NORMAL, "Can't load exit models!", 23);
			return 0;
		}
	}
	else
	{
		auto vn1 = PHYSFSX_openReadBuffered("vornask.pig");
		if (!vn1 || PHYSFS_fileLength(vn1) != 4920305)
		{
			con_puts(CON_NORMAL, "Can't load exit models!", 23);
			return 0;
		}
		append_two(vn1, "vornask.pig", 91848, 383390);
	}
	return 1;
}

void compute_average_rgb(grs_bitmap *bm, std::array<fix, 3> &rgb)
{
	rgb = {0, 0, 0};
	if (!bm->bm_data || !bm->bm_w || !bm->bm_h)
		return;
	auto add = [&rgb](uint8_t c) {
		if (c == 255)
			return;
		const rgb_t &p = gr_palette[c];
		if (p.r == p.g && p.g == p.b)
			return;
		rgb[0] += p.r;
		rgb[1] += p.g;
		rgb[2] += p.b;
	};
	const unsigned w = bm->bm_w, h = bm->bm_h;
	if (bm->bm_flags & BM_FLAG_RLE)
	{
		const uint8_t *const block = bm->bm_data;
		const uint8_t *const block_end = block + gr_rle_block_size(*bm);
		const bool big = bm->bm_flags & BM_FLAG_RLE_BIG;
		const uint8_t *row = block + 4 + h * (big ? 2 : 1);
		std::vector<uint8_t> line(w);
		for (unsigned y = 0; y < h && row < block_end; ++y)
		{
			const unsigned size = big ? block[4 + 2 * y] | block[5 + 2 * y] << 8 : block[4 + y];
			const uint8_t *const row_end = std::min(row + size, block_end);
			const rle_position_t end = gr_rle_decode({row, line.data()}, {row_end, line.data() + w});
			for (const uint8_t *p = line.data(); p < end.dst; ++p)
				add(*p);
			row = row_end;
		}
	}
	else
	{
		for (unsigned y = 0; y < h; ++y)
			for (unsigned x = 0; x < w; ++x)
				add(bm->bm_data[static_cast<std::size_t>(y) * bm->bm_rowsize + x]);
	}
}

int gamedata_init()
{
	init_polygon_models();
	init_endlevel();
#if VK_GAME == 1
	// The game-1 tables come from its bitmap archive, or from its text
	// bitmap table when properties_init says so (2: the shareware data).
	if (const int r = properties_init())
		gamedata_read_tbl(r == 2);
#else
	if (!properties_init())
		Error_puts(src, __LINE__, __func__, "Cannot open ham file\n");
#endif // VK_GAME == 1
	piggy_read_sounds();
	return 0;
}

void gamedata_close()
{
	free_polygon_models();
	bm_free_extra_objbitmaps();
	free_endlevel_data();
	rle_cache_close();
	piggy_close();
}

} // namespace vks
