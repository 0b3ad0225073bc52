/*
 * The game tables inside the game-1 bitmap archive: the block from byte 4
 * of the archive to its bitmap directory.
 *
 * The block holds whole tables (800 textures, 70 clips, 30 robots and so
 * on) with the number of entries in use before each; every count and every
 * index the rest of the program follows is checked against its table here,
 * so that a bad archive stops with a message instead of leading a later
 * reader outside a table.
 */
#include "bmread.h"

#include "bm.h"
#include "cntrlcen.h"
#include "effects.h"
#include "errors.h"
#include "physfs-serial.h"
#include "physfsx.h"
#include "piggy.h"
#include "piggysnd.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#include <exception>
#include <span>

namespace vks {

namespace {

// The data comes from the open file handed in. pig_name merely names the archive, in the messages
// here and to polygon_model_data_read.
constexpr char src[] = "game1/main/bmcmp";
constexpr char pig_name[] = "vornask.pig";

// The line passed on is the one inside this helper, so it is the same whichever table asked for
// the number.
int32_t read_int(PHYSFS_File *fp)
{
	return PHYSFSX_readInt(src, __LINE__, "properties_read_cmp", fp);
}

// The number of entries in use of a table of n.
unsigned read_count(PHYSFS_File *fp, std::size_t n, const char *what)
{
	const int32_t v = read_int(fp);
	// A count equal to n is accepted, because it is a count and not an index: for a table of 70
	// entries, 0 and 70 pass, while -1 and 71 end the program.
	if (v < 0 || static_cast<std::size_t>(v) > n)
		Error(src, __LINE__, "properties_read_cmp", "Bad number of %s (%d) in the tables of <%s>: the table holds %zu", what, v, pig_name, n);
	return static_cast<unsigned>(v);
}

// The value is widened to long so that one message format serves bytes, shorts and ints alike. The
// text in what has to tell the reader which field was at fault.
void check(bool ok, const char *what, long value)
{
	if (!ok)
		Error(src, __LINE__, "properties_read_cmp", "%s %ld out of range in the tables of <%s>", what, value, pig_name);
}

void check_bitmap(bitmap_index b, const char *what)
{
	check(b.index < MAX_BITMAP_FILES, what, b.index);
}

void check_clip(const vclip &vc, const char *what)
{
	// The frame count is tested before the loop, since the loop uses it to index vc.frames. Call
	// this only for entries in use: an unused entry may hold a count that fails here.
	check(vc.num_frames <= VCLIP_MAX_FRAMES, what, static_cast<long>(vc.num_frames));
	for (unsigned f = 0; f < vc.num_frames; ++f)
		check_bitmap(vc.frames[f], what);
}

void read_bytes(PHYSFS_File *fp, std::span<uint8_t> out)
{
	// A short read here goes unnoticed: the bytes not read stay as they were.
	PHYSFS_readBytes(fp, out.data(), out.size());
}

// read_tables calls this twice, because the block holds the pair of maps in two places. The second
// reading overwrites the first, but both are needed to keep the file position right.
void read_sound_maps(PHYSFS_File *fp)
{
	read_bytes(fp, std::span(Sounds.data(), VN1_MAX_SOUNDS));
	read_bytes(fp, std::span(AltSounds.data(), VN1_MAX_SOUNDS));
	// An alternate is either the marker for no sound or a position within the maps, so both forms
	// have to pass.
	for (unsigned i = 0; i < VN1_MAX_SOUNDS; ++i)
		check(AltSounds[i] == PIGGY_NO_SOUND || AltSounds[i] < VN1_MAX_SOUNDS, "Alternate sound number", AltSounds[i]);
	Num_sound_numbers = VN1_MAX_SOUNDS;
}

// One 26-byte texture property record.
void tmap_info_read(PHYSFS_File *fp, tmap_info &t)
{
	// The record is 13 bytes of name, 1 of flags and three 4-byte numbers: 13 + 1 + 12 = 26. A
	// name may fill its 13 bytes without a terminator, so the last byte is forced to zero below.
	read_bytes(fp, std::span(reinterpret_cast<uint8_t *>(t.filename.data()), t.filename.size()));
	t.filename.back() = 0;
	t.flags = static_cast<uint8_t>(PHYSFSX_readByte(src, __LINE__, __func__, fp));
	t.lighting = PHYSFSX_readFix(src, __LINE__, __func__, fp);
	t.damage = PHYSFSX_readFix(src, __LINE__, __func__, fp);
	const int32_t e = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	// The full 32-bit number is tested before it is narrowed to 16 bits, or a large value could
	// wrap into range. The limit is the table size, as Num_effects is read only later in
	// read_tables.
	check(e >= -1 && e < static_cast<int32_t>(MAX_EFFECTS), "Effect number of a texture", e);
	t.eclip_num = static_cast<int16_t>(e);
	// These fields are not part of the record, so they get fixed starting values here instead of
	// keeping what an earlier table left.
	t.destroyed = -1;
	t.slide_u = t.slide_v = 0;
}

void read_vec(PHYSFS_File *fp, vms_vector &v)
{
	v.x = PHYSFSX_readFix(src, __LINE__, "properties_read_cmp", fp);
	v.y = PHYSFSX_readFix(src, __LINE__, "properties_read_cmp", fp);
	v.z = PHYSFSX_readFix(src, __LINE__, "properties_read_cmp", fp);
}

// Works in two passes, because the block stores the headers of the models in a row and their data
// after the last header. The count is set before the first pass, so a header may name a simpler
// model that comes later.
void read_models(PHYSFS_File *fp)
{
	const int32_t n = read_int(fp);
	if (n < 0 || static_cast<std::size_t>(n) > VN1_MAX_POLYGON_MODELS)
		Error(src, __LINE__, "properties_read_cmp", "Bad number of Polygon_models (%d) in the tables of <%s>: the table holds %zu", n, pig_name, VN1_MAX_POLYGON_MODELS);
	N_polygon_models = static_cast<unsigned>(n);
	for (unsigned i = 0; i < N_polygon_models; ++i)
	{
		polymodel &pm = Polygon_models[i];
		polymodel_read(&pm, fp);
		// Both limits must hold before going on: n_models bounds the loop over submodel_ptrs just
		// below, and model_data_size describes the data that the second pass loads.
		if (pm.n_models > MAX_SUBMODELS || pm.model_data_size < 0 || pm.model_data_size > MAX_POLYGON_MODEL_DATA_SIZE)
			Error(src, __LINE__, "properties_read_cmp", "Bad polygon model %u (%u sub-objects, %d bytes) in the tables of <%s>", i, pm.n_models, pm.model_data_size, pig_name);
		// An offset must lie inside the data: with 100 bytes, 99 passes and 100 does not. A model
		// with no data can therefore pass only if it has no sub-objects.
		for (unsigned k = 0; k < pm.n_models; ++k)
			check(pm.submodel_ptrs[k] >= 0 && pm.submodel_ptrs[k] < pm.model_data_size, "Polygon model sub-object offset", pm.submodel_ptrs[k]);
		// The stored number is one more than the model's index, and 0 means none, so a value equal
		// to the count is valid: with 10 models, 10 stands for model 9.
		check(pm.simpler_model <= N_polygon_models, "Simpler model", pm.simpler_model);
	}
	for (unsigned i = 0; i < N_polygon_models; ++i)
		polygon_model_data_read(&Polygon_models[i], fp, pig_name);
}

// A model number of the tables: -1 for none, else one of the models read.
void check_model(int32_t m, const char *what)
{
	// This depends on N_polygon_models, so it may be called only after read_models has run. Before
	// that the comparison would use an old count.
	check(m >= -1 && m < static_cast<int32_t>(N_polygon_models), what, m);
}

// The block has no markers between tables, so the order of reads is the format. Each table is read
// to its full size whatever its count says; stopping at the count would make the next table start
// in the wrong place.
void read_tables(PHYSFS_File *fp)
{
	NumTextures = read_count(fp, VN1_MAX_TEXTURES, "textures");
	bitmap_index_read_n(fp, std::span(Textures.data(), VN1_MAX_TEXTURES));
	// The bitmap numbers were read as one array, and the property records follow it one per slot.
	// Unused slots are checked too.
	for (unsigned i = 0; i < VN1_MAX_TEXTURES; ++i)
	{
		check_bitmap(Textures[i], "Texture bitmap");
		tmap_info_read(fp, TmapInfo[i]);
	}
	read_sound_maps(fp);

	Num_vclips = read_count(fp, VCLIP_MAXNUM, "clips");
	for (unsigned i = 0; i < VCLIP_MAXNUM; ++i)
	{
		vclip_read(fp, Vclip[i]);
		// An unused clip is read to move the file position but not checked, as its contents need
		// not make sense.
		if (i < Num_vclips)
			check_clip(Vclip[i], "Frames of a clip");
	}

	Num_effects = read_count(fp, MAX_EFFECTS, "effects");
	for (unsigned i = 0; i < MAX_EFFECTS; ++i)
	{
		eclip &e = Effects[i];
		eclip_read(fp, e);
		if (i >= Num_effects)
			continue;
		check_clip(e.vc, "Frames of an effect");
		// In these fields -1 means none. The limits are table sizes and not counts in use, so a
		// number may point at an entry that is unused but never outside the table.
		check(e.changing_wall_texture >= -1 && e.changing_wall_texture < static_cast<int>(VN1_MAX_TEXTURES), "Texture of an effect", e.changing_wall_texture);
		check(e.changing_object_texture >= -1 && e.changing_object_texture < static_cast<int>(VN1_MAX_OBJ_BITMAPS), "Object bitmap of an effect", e.changing_object_texture);
		check(e.dest_eclip >= -1 && e.dest_eclip < static_cast<int>(MAX_EFFECTS), "Destroyed effect", e.dest_eclip);
		check(e.crit_clip >= -1 && e.crit_clip < static_cast<int>(MAX_EFFECTS), "Critical effect", e.crit_clip);
		check(e.dest_bm_num >= -1 && e.dest_bm_num < static_cast<int>(VN1_MAX_TEXTURES), "Destroyed texture", e.dest_bm_num);
	}

	Num_wall_anims = read_count(fp, VN1_MAX_WALL_ANIMS, "door animations");
	for (unsigned i = 0; i < VN1_MAX_WALL_ANIMS; ++i)
	{
		wclip &w = WallAnims[i];
		wclip_read(fp, w);
		if (i >= Num_wall_anims)
			continue;
		check(w.num_frames >= 0 && static_cast<std::size_t>(w.num_frames) <= MAX_CLIP_FRAMES, "Frames of a door animation", w.num_frames);
		// The frames of a door animation are texture numbers and not bitmap numbers as in a clip,
		// hence the different limit.
		for (int f = 0; f < w.num_frames; ++f)
			check(w.frames[static_cast<unsigned>(f)] >= 0 && w.frames[static_cast<unsigned>(f)] < static_cast<int>(VN1_MAX_TEXTURES), "Texture of a door animation", w.frames[static_cast<unsigned>(f)]);
	}

	N_robot_types = read_count(fp, MAX_ROBOT_TYPES, "robots");
	for (unsigned i = 0; i < MAX_ROBOT_TYPES; ++i)
		robot_info_read(fp, Robot_info[i]);

	N_robot_joints = read_count(fp, VN1_MAX_ROBOT_JOINTS, "robot joints");
	for (unsigned i = 0; i < VN1_MAX_ROBOT_JOINTS; ++i)
		jointpos_read(fp, Robot_joints[i]);
	// The robots were read before the joints, so their joint runs can be checked only now that
	// N_robot_joints is known. With 100 joints, offset 95 with 5 joints passes and with 6 it
	// fails.
	for (unsigned i = 0; i < N_robot_types; ++i)
	{
		const robot_info &r = Robot_info[i];
		check(r.n_guns <= MAX_GUNS, "Guns of a robot", r.n_guns);
		for (const auto &gun : r.anim_states)
			for (const jointlist &jl : gun)
				check(jl.n_joints >= 0 && jl.offset >= 0 && static_cast<unsigned>(jl.offset) + static_cast<unsigned>(jl.n_joints) <= N_robot_joints, "Joints of a robot", jl.offset);
	}

	N_weapon_types = read_count(fp, MAX_WEAPON_TYPES, "weapons");
	weapon_info_read_n(Weapon_info, MAX_WEAPON_TYPES, fp, 0, 0);

	N_powerup_types = read_count(fp, MAX_POWERUP_TYPES, "powerups");
	for (unsigned i = 0; i < MAX_POWERUP_TYPES; ++i)
		powerup_type_info_read(fp, Powerup_info[i]);

	// The models come after the robots and weapons that refer to them, which is why those model
	// numbers are checked here and not where they were read.
	read_models(fp);
	for (unsigned i = 0; i < N_robot_types; ++i)
		check_model(Robot_info[i].model_num, "Model of a robot");
	// Model numbers are single bytes here: only polygon weapons have one.
	for (unsigned i = 0; i < N_weapon_types; ++i)
		if (Weapon_info[i].render_type == 2)
			check_model(Weapon_info[i].model_num, "Model of a weapon");

	// No count precedes the gauges in the block, so it is chosen by MacPig. A wrong choice would
	// shift the reading of what follows.
	Num_gauges = static_cast<unsigned>(MacPig ? VN1_MAX_GAUGE_BMS : VN1_PC_GAUGE_BMS);
	bitmap_index_read_n(fp, std::span(Gauges.data(), Num_gauges));
	for (unsigned i = 0; i < Num_gauges; ++i)
		check_bitmap(Gauges[i], "Gauge bitmap");
	for (unsigned i = 0; i < VN1_MAX_POLYGON_MODELS; ++i)
		Dying_modelnums[i] = read_int(fp);
	for (unsigned i = 0; i < VN1_MAX_POLYGON_MODELS; ++i)
		Dead_modelnums[i] = read_int(fp);
	// Both arrays were read whole, but only entries that belong to a loaded model are checked.
	for (unsigned i = 0; i < N_polygon_models; ++i)
	{
		check_model(Dying_modelnums[i], "Dying model");
		check_model(Dead_modelnums[i], "Dead model");
	}

	bitmap_index_read_n(fp, std::span(ObjBitmaps.data(), VN1_MAX_OBJ_BITMAPS));
	for (unsigned i = 0; i < VN1_MAX_OBJ_BITMAPS; ++i)
	{
		check_bitmap(ObjBitmaps[i], "Object bitmap");
		// The number is read as a signed short and tested for a negative value before the cast,
		// which would turn -1 into 65535.
		const int16_t p = PHYSFSX_readShort(src, __LINE__, "properties_read_cmp", fp);
		check(p >= 0 && static_cast<std::size_t>(p) < VN1_MAX_OBJ_BITMAPS, "Object bitmap pointer", p);
		ObjBitmapPtrs[i] = static_cast<uint16_t>(p);
	}
	// The block gives no counts for these two tables, so both are treated as full.
	N_ObjBitmaps = N_ObjBitmapPtrs = static_cast<unsigned>(VN1_MAX_OBJ_BITMAPS);

	player_ship_read(&only_player_ship, fp);
	check_model(only_player_ship.model_num, "Model of the player ship");

	Num_cockpits = read_count(fp, VN1_MAX_COCKPITS, "cockpits");
	bitmap_index_read_n(fp, std::span(cockpit_bitmap.data(), VN1_MAX_COCKPITS));
	for (unsigned i = 0; i < VN1_MAX_COCKPITS; ++i)
		check_bitmap(cockpit_bitmap[i], "Cockpit bitmap");

	read_sound_maps(fp);

	Num_total_object_types = read_count(fp, MAX_OBJTYPE, "object types");
	read_bytes(fp, std::span(reinterpret_cast<uint8_t *>(ObjType.data()), MAX_OBJTYPE));
	read_bytes(fp, std::span(reinterpret_cast<uint8_t *>(ObjId.data()), MAX_OBJTYPE));
	for (fix &s : ObjStrength)
		s = PHYSFSX_readFix(src, __LINE__, "properties_read_cmp", fp);

	First_multi_bitmap_num = read_int(fp);
	check(First_multi_bitmap_num >= -1 && First_multi_bitmap_num < static_cast<int>(VN1_MAX_OBJ_BITMAPS), "First multiplayer bitmap", First_multi_bitmap_num);

	reactor &rc = Reactors[0];
	// The reactor's model is not in the block, so it is marked as none.
	rc.model_num = -1;
	rc.n_guns = read_int(fp);
	check(rc.n_guns >= 0 && static_cast<std::size_t>(rc.n_guns) <= VN1_MAX_REACTOR_GUNS, "Guns of the reactor", rc.n_guns);
	// The points for the full number of guns come first and the directions after them, so the two
	// loops cannot be merged. Slots beyond n_guns are read as well, to keep the position.
	for (unsigned g = 0; g < VN1_MAX_REACTOR_GUNS; ++g)
		read_vec(fp, rc.gun_points[g]);
	for (unsigned g = 0; g < VN1_MAX_REACTOR_GUNS; ++g)
		read_vec(fp, rc.gun_dirs[g]);
	Num_reactors = 1;

	exit_modelnum = read_int(fp);
	destroyed_exit_modelnum = read_int(fp);
	check_model(exit_modelnum, "Exit model");
	check_model(destroyed_exit_modelnum, "Destroyed exit model");
}

} // namespace

// The file must stand at the first count of the tables, and it is left just after the last model
// number when the reading succeeds.
void properties_read_cmp(PHYSFS_File *fp)
{
	// A record reader that runs out of file throws; the archive is cut
	// inside its tables.
	try
	{
		read_tables(fp);
	}
	catch (const std::exception &e)
	{
		Error(src, __LINE__, __func__, "The tables of <%s> end early: %s", pig_name, e.what());
	}
}

} // namespace vks
