/*
 * The game-2 table files: the game-table file's table section, a
 * mission's extra tables ("MAHX"), a level's robot replacements ("HXM!")
 * and the exit models.
 *
 * Each file's bytes are read in one transfer and parsed through the
 * checked byte reader; a file that ends inside its tables stops the
 * program naming it.
 */
#include "bm.h"
#include "../../similar/main/bm-local.h"

#include "cntrlcen.h"
#include "console.h"
#include "display.h"
#include "errors.h"
#include "piggy.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "strutil.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"
#include "effects.h"

#include <cstring>
#include <exception>

namespace vks
{

using namespace bm;

namespace
{

// Passed with __LINE__ and a function name to Error and PHYSFSX_readInt, so a failure report shows
// where it was raised.
constexpr char src[] = "game2/main/bm_ham";

// The 20-byte texture property record.
struct tmap_info_rw
{
	// Holds a reference, so reading a record through this wrapper fills the caller's tmap_info
	// directly.
	tmap_info &t;
};
// The order of arguments is the order of the fields on disk, with three pad bytes after the flags.
// Reordering them would load wrong values with no error.
[[maybe_unused]] auto udt_to_message(tmap_info_rw &r)
{
	tmap_info &t = r.t;
	return serial::make_message(t.flags, serial::pad<3>(), t.lighting, t.damage, t.eclip_num, t.destroyed, t.slide_u, t.slide_v);
}
// Ties the field list to the record size. read_tables cuts exactly TMAP_INFO_RECORD_SIZE bytes for
// a record, so a changed field width has to fail here and not while loading.
static_assert(serial::message_type<tmap_info_rw>::maximum_size == TMAP_INFO_RECORD_SIZE);

// A run of 16-bit bitmap numbers, checked against the end once.
void read_indices(serial::byte_reader &f, std::span<bitmap_index> bi)
{
	// Takes two bytes per entry in a single call, so an array that runs past the end is caught
	// before an entry is written. An empty span takes nothing.
	const auto run = f.bytes(2 * bi.size());
	// The low byte comes first: bytes 0x34 0x12 give 0x1234, whatever the byte order of the
	// machine.
	for (std::size_t k = 0; k < bi.size(); ++k)
		bi[k].index = static_cast<uint16_t>(run[2 * k] | run[2 * k + 1] << 8);
}

// A count for appending to the first entries of a table: not negative.
unsigned read_extra_count(serial::byte_reader &f, const char *what, const char *filename, const char *func)
{
	// Read as signed so that a count such as 0xFFFFFFFF shows up as -1 and is refused, instead of
	// becoming a huge unsigned number. The upper limit is left to the caller, who knows where the
	// appended entries start.
	const int32_t n = f.le_s32();
	if (n < 0)
		Error(src, __LINE__, func, "Bad number of %s (%d) in <%s>", what, n, filename);
	return static_cast<unsigned>(n);
}

// The sections have no tags or offsets, so each one is found only by reading everything before it
// in full. The order of the reads below is therefore the file format, and every count is bounded
// by its table before entries are stored.
void read_tables(serial::byte_reader &f, const char *filename)
{
	NumTextures = read_count(f, MAX_TEXTURES, "textures", filename);
	read_indices(f, std::span(Textures.data(), NumTextures));
	// All the bitmap numbers are stored before the first texture property record, which is why one
	// table takes separate passes.
	for (unsigned i = 0; i < NumTextures; ++i)
		check_bitmap(Textures[i], "Texture bitmap", filename);
	for (unsigned i = 0; i < NumTextures; ++i)
		f.sub(TMAP_INFO_RECORD_SIZE).read(tmap_info_rw{TmapInfo[i]});

	// The sound numbers: each names a sound of the archive (255 none) and
	// a stand-in sound number (255 none).
	Num_sound_numbers = read_count(f, MAX_SOUNDS, "sounds", filename);
	// The two arrays follow each other as whole runs of single bytes; they are not interleaved per
	// sound.
	f.copy(std::span(Sounds.data(), Num_sound_numbers));
	f.copy(std::span(AltSounds.data(), Num_sound_numbers));
	for (unsigned i = 0; i < Num_sound_numbers; ++i)
	{
		if (Sounds[i] != PIGGY_NO_SOUND)
			check_index(Sounds[i], static_cast<long>(MAX_SOUND_FILES), "Sound", filename);
		// The limits differ: Sounds holds positions among the sound files, while AltSounds points
		// back into this same table and so must stay below Num_sound_numbers.
		if (AltSounds[i] != PIGGY_NO_SOUND)
			check_index(AltSounds[i], static_cast<long>(Num_sound_numbers), "Sound number", filename);
	}

	Num_vclips = read_count(f, VCLIP_MAXNUM, "clips", filename);
	for (unsigned i = 0; i < Num_vclips; ++i)
	{
		f.read(Vclip[i]);
		check_vclip(Vclip[i], "A clip", filename);
	}

	Num_effects = read_count(f, MAX_EFFECTS, "effects", filename);
	for (unsigned i = 0; i < Num_effects; ++i)
	{
		f.read(Effects[i]);
		check_vclip(Effects[i].vc, "An effect", filename);
	}

	Num_wall_anims = read_count(f, MAX_WALL_ANIMS, "door animations", filename);
	for (unsigned i = 0; i < Num_wall_anims; ++i)
	{
		f.read(WallAnims[i]);
		// The sign is tested before the cast, because a negative count has no meaning as a size.
		// The bound keeps later walks over the frames inside the clip's array.
		if (WallAnims[i].num_frames < 0 || static_cast<std::size_t>(WallAnims[i].num_frames) > MAX_CLIP_FRAMES)
			Error(src, __LINE__, "bm_read_all", "A door animation has %d frames in <%s>: at most %zu", WallAnims[i].num_frames, filename, MAX_CLIP_FRAMES);
	}

	N_robot_types = read_count(f, MAX_ROBOT_TYPES, "robots", filename);
	for (unsigned i = 0; i < N_robot_types; ++i)
	{
		robot_info_read(f, Robot_info[i]);
		check_robot(Robot_info[i], filename);
	}

	N_robot_joints = read_count(f, MAX_ROBOT_JOINTS, "robot joints", filename);
	for (unsigned i = 0; i < N_robot_joints; ++i)
		jointpos_read(f, Robot_joints[i]);

	N_weapon_types = read_count(f, MAX_WEAPON_TYPES, "weapons", filename);
	// The second argument is the end index and the last one the first index, so this fills entries
	// 0 to N_weapon_types - 1. The file's version selects the record layout.
	weapon_info_read_n(Weapon_info, N_weapon_types, f, Piggy_hamfile_version, 0);

	N_powerup_types = read_count(f, MAX_POWERUP_TYPES, "powerups", filename);
	for (unsigned i = 0; i < N_powerup_types; ++i)
		f.read(Powerup_info[i]);

	N_polygon_models = read_count(f, MAX_POLYGON_MODELS, "polygon models", filename);
	// Three kinds of model data follow one another: all records, then all model data, then the
	// dying and dead model numbers. Merging these loops would read the file out of step.
	for (unsigned i = 0; i < N_polygon_models; ++i)
		read_model(Polygon_models[i], f, filename);
	for (unsigned i = 0; i < N_polygon_models; ++i)
		polygon_model_data_read(&Polygon_models[i], f, filename);
	for (unsigned i = 0; i < N_polygon_models; ++i)
		Dying_modelnums[i] = f.le_s32();
	for (unsigned i = 0; i < N_polygon_models; ++i)
		Dead_modelnums[i] = f.le_s32();

	// One count covers both the normal and the high-resolution list, which are stored one after
	// the other.
	Num_gauges = read_count(f, MAX_GAUGE_BMS, "gauges", filename);
	read_indices(f, std::span(Gauges.data(), Num_gauges));
	read_indices(f, std::span(Gauges_hires.data(), Num_gauges));
	for (unsigned i = 0; i < Num_gauges; ++i)
	{
		check_bitmap(Gauges[i], "Gauge bitmap", filename);
		check_bitmap(Gauges_hires[i], "Gauge bitmap", filename);
	}

	N_ObjBitmaps = read_count(f, MAX_OBJ_BITMAPS, "object bitmaps", filename);
	read_indices(f, std::span(ObjBitmaps.data(), N_ObjBitmaps));
	for (unsigned i = 0; i < N_ObjBitmaps; ++i)
	{
		check_bitmap(ObjBitmaps[i], "Object bitmap", filename);
		// The pointers follow the complete run of bitmap numbers, so they can be read here while
		// the bitmaps already in memory are being checked.
		ObjBitmapPtrs[i] = f.le_u16();
	}
	// A pointer is an index into ObjBitmaps. It is bounded by the size of that table and not by
	// N_ObjBitmaps, so it may name an entry beyond those loaded here.
	for (unsigned i = 0; i < N_ObjBitmaps; ++i)
		check_index(ObjBitmapPtrs[i], static_cast<long>(MAX_OBJ_BITMAPS), "Object bitmap pointer", filename);

	player_ship_read(&only_player_ship, f);

	Num_cockpits = read_count(f, N_COCKPIT_BITMAPS, "cockpits", filename);
	read_indices(f, std::span(cockpit_bitmap.data(), Num_cockpits));
	for (unsigned i = 0; i < Num_cockpits; ++i)
		check_bitmap(cockpit_bitmap[i], "Cockpit bitmap", filename);

	First_multi_bitmap_num = f.le_s32();

	Num_reactors = read_count(f, MAX_REACTORS, "reactors", filename);
	read_reactors(f, Num_reactors, filename);

	Marker_model_num = f.le_s32();

	// Only files below version 3 store the exit model numbers. For later ones both are set one
	// past the last model: with 10 models, numbered 0 to 9, both become 10. load_exit_models gives
	// them real entries.
	if (Piggy_hamfile_version < 3)
	{
		exit_modelnum = f.le_s32();
		destroyed_exit_modelnum = f.le_s32();
	}
	else
		exit_modelnum = destroyed_exit_modelnum = static_cast<int>(N_polygon_models);
}

// Appends behind the fixed N_D2_ sizes and not behind the current counts, so a second mission's
// tables overwrite the first mission's instead of piling up after them. The totals are likewise
// assigned, not added to.
void read_extra_tables(serial::byte_reader &f, const char *fname)
{
	auto count = [&f, fname](const char *what)
	{ return read_extra_count(f, what, fname, "bm_read_extra_robots"); };

	const unsigned n_weapons = count("weapons");
	if (N_D2_WEAPON_TYPES + n_weapons > MAX_WEAPON_TYPES)
		Error(src, __LINE__, "bm_read_extra_robots", "Too many weapons (%u) in <%s>.  Max is %zu.", n_weapons, fname, MAX_WEAPON_TYPES - N_D2_WEAPON_TYPES);
	// Reads from entry N_D2_WEAPON_TYPES up to the given end, always in the version 3 layout,
	// whatever Piggy_hamfile_version says about the main file.
	weapon_info_read_n(Weapon_info, N_D2_WEAPON_TYPES + n_weapons, f, 3, N_D2_WEAPON_TYPES);
	N_weapon_types = N_D2_WEAPON_TYPES + n_weapons;

	const unsigned n_robots = count("robots");
	if (N_D2_ROBOT_TYPES + n_robots >= MAX_ROBOT_TYPES)
		Error(src, __LINE__, "bm_read_extra_robots", "Too many robots (%d) in <%s>.  Max is %d.", n_robots, fname, static_cast<int>(MAX_ROBOT_TYPES - N_D2_ROBOT_TYPES));
	for (unsigned i = N_D2_ROBOT_TYPES; i < N_D2_ROBOT_TYPES + n_robots; ++i)
	{
		robot_info_read(f, Robot_info[i]);
		check_robot(Robot_info[i], fname);
	}
	N_robot_types = N_D2_ROBOT_TYPES + n_robots;

	const unsigned n_joints = count("robot joints");
	if (N_D2_ROBOT_JOINTS + n_joints >= MAX_ROBOT_JOINTS)
		Error(src, __LINE__, "bm_read_extra_robots", "Too many robot joints (%d) in <%s>.  Max is %d.", n_joints, fname, static_cast<int>(MAX_ROBOT_JOINTS - N_D2_ROBOT_JOINTS));
	for (unsigned i = N_D2_ROBOT_JOINTS; i < N_D2_ROBOT_JOINTS + n_joints; ++i)
		jointpos_read(f, Robot_joints[i]);
	N_robot_joints = N_D2_ROBOT_JOINTS + n_joints;

	const unsigned n_models = count("polygon models");
	if (N_D2_POLYGON_MODELS + n_models >= MAX_POLYGON_MODELS)
		Error(src, __LINE__, "bm_read_extra_robots", "Too many polygon models (%d) in <%s>.  Max is %d.", n_models, fname, static_cast<int>(MAX_POLYGON_MODELS - N_D2_POLYGON_MODELS));
	// The first index past the new models. With a base of 100 and 4 extra models, entries 100 to
	// 103 are filled and models_end is 104.
	const unsigned models_end = N_D2_POLYGON_MODELS + n_models;
	for (unsigned i = N_D2_POLYGON_MODELS; i < models_end; ++i)
		read_model(Polygon_models[i], f, fname);
	// As in the main tables, model data starts only after the last model record, so this needs its
	// own pass.
	for (unsigned i = N_D2_POLYGON_MODELS; i < models_end; ++i)
		polygon_model_data_read(&Polygon_models[i], f, fname);
	N_polygon_models = models_end;
	for (unsigned i = N_D2_POLYGON_MODELS; i < models_end; ++i)
		Dying_modelnums[i] = f.le_s32();
	for (unsigned i = N_D2_POLYGON_MODELS; i < models_end; ++i)
		Dead_modelnums[i] = f.le_s32();

	const unsigned n_objbitmaps = count("object bitmaps");
	if (N_D2_OBJBITMAPS + n_objbitmaps >= MAX_OBJ_BITMAPS)
		Error(src, __LINE__, "bm_read_extra_robots", "Too many object bitmaps (%d) in <%s>.  Max is %zuu.", n_objbitmaps, fname, MAX_OBJ_BITMAPS - N_D2_OBJBITMAPS);
	for (unsigned i = N_D2_OBJBITMAPS; i < N_D2_OBJBITMAPS + n_objbitmaps; ++i)
	{
		ObjBitmaps[i].index = f.le_u16();
		check_bitmap(ObjBitmaps[i], "Object bitmap", fname);
	}

	// Unlike the main tables, the pointers have a count of their own here and start at their own
	// base, so their number need not match that of the bitmaps.
	const unsigned n_ptrs = count("object bitmap pointers");
	if (N_D2_OBJBITMAPPTRS + n_ptrs >= MAX_OBJ_BITMAPS)
		Error(src, __LINE__, "bm_read_extra_robots", "Too many object bitmap pointers (%d) in <%s>.  Max is %zuu.", n_ptrs, fname, MAX_OBJ_BITMAPS - N_D2_OBJBITMAPPTRS);
	for (unsigned i = N_D2_OBJBITMAPPTRS; i < N_D2_OBJBITMAPPTRS + n_ptrs; ++i)
	{
		ObjBitmapPtrs[i] = f.le_u16();
		check_index(ObjBitmapPtrs[i], static_cast<long>(MAX_OBJ_BITMAPS), "Object bitmap pointer", fname);
	}
}

// Overwrites single entries in place. Every section is a count followed by entries that begin with
// the index they replace, so the table totals stay as they were.
void read_replacements(serial::byte_reader &f, const char *name)
{
	if (f.le_s32() != HXM_SIGNATURE)
		Error(src, __LINE__, "load_robot_replacements", "ID of HXM! file incorrect (<%s>)", name);
	const int32_t version = f.le_s32();
	if (version < 1)
		Error(src, __LINE__, "load_robot_replacements", "HXM! version too old (%d) (<%s>)", version, name);
	auto count = [&f, name](const char *what)
	{ return read_extra_count(f, what, name, "load_robot_replacements"); };

	// t only counts down the entries still to read; the index to replace comes from the file. A
	// count of zero skips the section.
	for (unsigned t = count("robots"); t; --t)
	{
		const int32_t i = f.le_s32();
		// Checked against the number of robots now loaded, so a mission's extra robots can be
		// replaced too, provided bm_read_extra_robots ran first. With 5 robots, 0 to 4 are
		// accepted.
		if (i < 0 || static_cast<unsigned>(i) >= N_robot_types)
			Error(src, __LINE__, "load_robot_replacements", "Robots number (%d) out of range in (%s).  Range = [0..%d].", i, name, static_cast<int>(N_robot_types) - 1);
		robot_info_read(f, Robot_info[i]);
		check_robot(Robot_info[i], name);
	}
	for (unsigned t = count("robot joints"); t; --t)
	{
		const int32_t i = f.le_s32();
		if (i < 0 || static_cast<unsigned>(i) >= N_robot_joints)
			Error(src, __LINE__, "load_robot_replacements", "Robots joint (%d) out of range in (%s).  Range = [0..%d].", i, name, static_cast<int>(N_robot_joints) - 1);
		jointpos_read(f, Robot_joints[i]);
	}
	for (unsigned t = count("polygon models"); t; --t)
	{
		const int32_t i = f.le_s32();
		if (i < 0 || static_cast<unsigned>(i) >= N_polygon_models)
			Error(src, __LINE__, "load_robot_replacements", "Polygon model (%d) out of range in (%s).  Range = [0..%d].", i, name, static_cast<int>(N_polygon_models) - 1);
		// The slot already holds a model, which has to be released before read_model writes over
		// its record.
		free_model(&Polygon_models[i]);
		read_model(Polygon_models[i], f, name);
		// Here the record, its data and its two model numbers sit together for one model, unlike
		// the main tables, where each kind has its own run.
		polygon_model_data_read(&Polygon_models[i], f, name);
		Dying_modelnums[i] = f.le_s32();
		Dead_modelnums[i] = f.le_s32();
	}
	for (unsigned t = count("object bitmaps"); t; --t)
	{
		const int32_t i = f.le_s32();
		// Bounded by the table size and not by a loaded count, so a replacement may also fill an
		// entry that has not been used yet.
		if (i < 0 || static_cast<std::size_t>(i) >= MAX_OBJ_BITMAPS)
			Error(src, __LINE__, "load_robot_replacements", "Object bitmap number (%d) out of range in (%s).  Range = [0..%zu].", i, name, MAX_OBJ_BITMAPS - 1);
		ObjBitmaps[i].index = f.le_u16();
		check_bitmap(ObjBitmaps[i], "Object bitmap", name);
	}
	for (unsigned t = count("object bitmap pointers"); t; --t)
	{
		const int32_t i = f.le_s32();
		if (i < 0 || static_cast<std::size_t>(i) >= MAX_OBJ_BITMAPS)
			Error(src, __LINE__, "load_robot_replacements", "Object bitmap pointer (%d) out of range in (%s).  Range = [0..%zu].", i, name, MAX_OBJ_BITMAPS - 1);
		ObjBitmapPtrs[i] = f.le_u16();
		check_index(ObjBitmapPtrs[i], static_cast<long>(MAX_OBJ_BITMAPS), "Object bitmap pointer", name);
	}
}

} // namespace

// Parsing begins at the handle's current position, so the caller must already have moved fp to the
// texture count.
void bm_read_all(PHYSFS_File *fp, const char *filename)
{
	parse_rest(fp, filename, [filename](serial::byte_reader &f)
	           { read_tables(f, filename); });
}

// A file that cannot be opened stops the program, while a wrong signature only returns, with the
// tables untouched.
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
		// The integer after the signature is read just to step over it; its value is not used.
		PHYSFSX_readInt(src, __LINE__, __func__, fp);
	}
	// Releases what an earlier file appended, since the parser writes over the same entries. This
	// comes after the signature check, so a refused file leaves the current extras in place.
	bm_free_extra_models();
	bm_free_extra_objbitmaps();
	parse_rest(fp, fname, [fname](serial::byte_reader &f)
	           { read_extra_tables(f, fname); });
}

// Returns 1 when replacements were loaded and 0 when the level has none; a missing file is a
// normal case, not an error.
int load_robot_replacements(const d_fname &level_name)
{
	std::array<char, PHYSFSX_PATH_MAX> ifile_name;
	// Swaps the level's extension, so level01.rl2 looks for level01.HXM.
	if (!change_filename_extension(ifile_name, level_name.data(), ".HXM"))
		return 0;
	auto fp = PHYSFSX_openReadBuffered(ifile_name.data());
	if (!fp)
		return 0;
	const char *const name = ifile_name.data();
	parse_rest(fp, name, [name](serial::byte_reader &f)
	           { read_replacements(f, name); });
	Robot_replacements_loaded = 1;
	return 1;
}

// Tries three sources in turn: exit.ham, then the pair of .pof files, then vornask.pig. Returns 1
// when both models are in place, or 0 after a console message.
int load_exit_models()
{
	bm_free_extra_models();
	bm_free_extra_objbitmaps();
	// Taken after the extras are freed and before the six bitmaps are appended, so it is the entry
	// of the first of them.
	const unsigned start_num = N_ObjBitmaps;
	// Three textures for the intact model followed by three for the destroyed one. Two names
	// appear twice because a model needs its textures in consecutive entries: with start_num 400
	// the models use 400 to 402 and 403 to 405.
	for (const char *name : {"steel1.bbm", "rbot061.bbm", "rbot062.bbm", "steel1.bbm", "rbot061.bbm", "rbot063.bbm"})
		if (!bm_load_extra_objbitmap(name))
		{
			con_puts(CON_NORMAL, "Can't load exit models!", 23);
			return 0;
		}
	// An offset of 0 means no seek, so reading goes on from where the file stands. The offsets are
	// needed when the models lie inside a larger file.
	auto append_two = [start_num](PHYSFS_File *fp, const char *fname, std::size_t headers_at, std::size_t data_at)
	{
		if (N_polygon_models + 2 > MAX_POLYGON_MODELS)
			Error(src, __LINE__, "load_exit_models", "No room for the exit models of <%s>", fname);
		// With 150 models loaded, the intact one becomes 150, the destroyed one 151 and the total
		// 152.
		exit_modelnum = static_cast<int>(N_polygon_models);
		destroyed_exit_modelnum = static_cast<int>(N_polygon_models + 1);
		N_polygon_models += 2;
		polymodel &whole = Polygon_models[exit_modelnum], &destroyed = Polygon_models[destroyed_exit_modelnum];
		// A file that ends inside a model throws from the record readers.
		try
		{
			if (headers_at)
				PHYSFS_seek(fp, headers_at);
			// Both records are read before either model's data, because that is how they are
			// stored.
			bm::read_model(whole, fp, fname);
			bm::read_model(destroyed, fp, fname);
			// Set after the records are read, so that the textures loaded above replace any
			// texture number that came from the file.
			whole.first_texture = static_cast<uint16_t>(start_num);
			destroyed.first_texture = static_cast<uint16_t>(start_num + 3);
			if (data_at)
				PHYSFS_seek(fp, data_at);
			polygon_model_data_read(&whole, fp, fname);
			polygon_model_data_read(&destroyed, fp, fname);
		}
		catch (const std::exception &e)
		{
			Error(src, __LINE__, "load_exit_models", "The exit models of <%s> end early: %s", fname, e.what());
		}
	};
	if (auto fp = PHYSFSX_openReadBuffered("exit.ham"))
		append_two(fp, "exit.ham", 0, 0);
	else if (PHYSFSX_exists_ignorecase("exit01.pof") && PHYSFSX_exists_ignorecase("exit01d.pof"))
	{
		// Each model is given three textures and the first of its own bitmap entries. A negative
		// result means the model could not be loaded.
		exit_modelnum = load_polygon_model("exit01.pof", 3, static_cast<int>(start_num), nullptr);
		destroyed_exit_modelnum = load_polygon_model("exit01d.pof", 3, static_cast<int>(start_num + 3), nullptr);
		if (exit_modelnum < 0 || destroyed_exit_modelnum < 0)
		{
			con_puts(CON_NORMAL, "Can't load exit models!", 23);
			return 0;
		}
		ogl_cache_polymodel_textures(exit_modelnum);
		ogl_cache_polymodel_textures(destroyed_exit_modelnum);
	}
	else
	{
		auto vn1 = PHYSFSX_openReadBuffered("vornask.pig");
		// The offsets used below fit just one particular file, so its exact length is required
		// before anything is read from it.
		if (!vn1 || PHYSFS_fileLength(vn1) != 4920305)
		{
			con_puts(CON_NORMAL, "Can't load exit models!", 23);
			return 0;
		}
		append_two(vn1, "vornask.pig", 91848, 383390);
	}
	return 1;
}

} // namespace vks
