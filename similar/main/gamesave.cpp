/*
 * Level files: header, mine block, game data and the fix-up pass.
 */
#include "gamesave.h"

#include "bm.h"
#include "cntrlcen.h"
#include "console.h"
#include "fuelcen.h"
#include "game.h"
#include "gamemine.h"
#include "gameseg.h"
#include "gameseq.h"
#include "levelbytes.h"
#include "mission.h"
#include "physfsx.h"
#include "player.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "trigger.h"
#include "wall.h"
#include "weapon.h"
#if VK_GAME == 1
#include "bmread.h"
#include "vn1level.h"
#include "custom.h"
#endif // VK_GAME == 1

#include <physfs.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <strings.h>
#include <vector>

namespace vks
{

// Reads a level file into the game's global tables. load_level finds and reads the file, and
// load_level_bytes takes its bytes through the header, the mine block and the game data, in that
// order, because the later checks need the segments and stations of the mine. Counts and
// references are tested as they are read; a bad one throws, and load_level_bytes turns the
// exception into a result code and a text in Level_load_error. Records go straight into the global
// tables, so a refused level can leave them partly overwritten. fix_up_level runs last and links
// objects, walls and triggers to one another.
std::array<char, 4096> Gamesave_current_filename;
// The version in the file's header. The game data block has its own, kept in gamedata_counts, and
// the two must not be mixed up.
int Gamesave_current_version;
// Counted up by read_object and set back to zero by read_objects, as is Gamesave_num_players,
// which also numbers the player objects.
int Gamesave_num_org_robots;
int Gamesave_num_players;
// How many entries of Save_pof_names are valid, or one of two special values meaning that the
// level brings no model names.
int N_save_pof_names;
std::array<std::array<char, 13>, MAX_POLYGON_MODELS_SAVED> Save_pof_names;
#if VK_GAME == 2
int Base_control_center_explosion_time = 30;
// Stays -1 for header versions below 4, which do not store it.
int Reactor_strength = -1;
segnum_t Secret_return_segment;
vms_matrix Secret_return_orient;
#endif // VK_GAME == 2
// Cleared when a load starts. A rejected mine block leaves it empty, so callers must go by the
// result code and not by this text.
std::string Level_load_error;

namespace
{

#if VK_GAME == 2
// The robot type the reader treats specially.
constexpr uint8_t ROBOT_ID_WITHOUT_MOVEMENT = 65;
#endif // VK_GAME == 2

// A text line of at most size - 1 characters (the rest of a longer line
// is dropped); the line feed ends it and is not kept.
template <std::size_t N>
void read_line(serial::byte_reader &b, std::array<char, N> &out)
{
	std::size_t n = 0;
	while (b.remaining())
	{
		const char c = static_cast<char>(b.u8());
		if (c == '\n')
			break;
		// Carriage returns are dropped, and one byte is kept for the NUL: with N at 4, "abcdef"
		// becomes "abc". The rest of the line is still consumed, so the next field starts in the
		// right place. Running out of data ends the line without an error.
		if (c != '\r' && n + 1 < N)
			out[n++] = c;
	}
	out[n] = 0;
}

// The radius of a model, used as an object's size; 0 for a number outside the table.
fix fix_at_most_models(int model)
{
	if (model < 0 || static_cast<std::size_t>(model) >= MAX_POLYGON_MODELS)
		return 0;
	return Polygon_models[static_cast<std::size_t>(model)].rad;
}

void check_model(const object &obj, unsigned objnum)
{
	const int m = obj.rtype.pobj_info.model_num;
	// Tested against the size of the table, not against the number of models loaded.
	if (m < 0 || static_cast<std::size_t>(m) >= MAX_POLYGON_MODELS)
		throw level_error("object " + std::to_string(objnum) + " names model " + std::to_string(m) + ", not below " + std::to_string(MAX_POLYGON_MODELS));
}

// Make a matrix orthonormal again: rows from the forward and up vectors.
void make_orthonormal(vms_matrix &m)
{
	// A zero forward vector gives no direction to build from, so the matrix becomes the identity.
	if (m.fvec.x == 0 && m.fvec.y == 0 && m.fvec.z == 0)
	{
		m = {{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
		return;
	}
	vms_matrix r;
	// Built in a separate matrix because the vectors of m are still being read. The stored right
	// vector is not used.
	vm_vector_2_matrix(r, m.fvec, &m.uvec, nullptr);
	m = r;
}

// Replace a model number that names one of the level's model files by the
// loaded model of that name.
void remap_saved_model(object &obj, unsigned objnum)
{
	// Without names the stored number is kept as it is.
	if (N_save_pof_names == N_SAVE_POF_NAMES_NONE_1 || N_save_pof_names == N_SAVE_POF_NAMES_NONE_2)
		return;
	int &m = obj.rtype.pobj_info.model_num;
	if (m < 0 || m >= N_save_pof_names)
		throw level_error("object " + std::to_string(objnum) + " names model " + std::to_string(m) + ", not below the model-name count " + std::to_string(N_save_pof_names));
	const char *const name = Save_pof_names[static_cast<std::size_t>(m)].data();
	// The first loaded model with the same name, whatever its case, wins. If none matches, the
	// object keeps the level's own number, and check_model later tests only its range.
	for (unsigned i = 0; i < N_polygon_models && i < MAX_POLYGON_MODELS; ++i)
		if (!strcasecmp(Pof_names[i], name))
		{
			m = static_cast<int>(i);
			return;
		}
}

// Objects whose model the loader takes from the game tables below, so that
// the number the level stores for them names nothing.
bool model_from_tables(const object &obj)
{
	// For these objects read_object sets the model itself, and remap_saved_model could refuse a
	// level over a number that is not used.
	switch (obj.type)
	{
	case OBJ_ROBOT:
	case OBJ_PLAYER:
		return true;
#if VK_GAME == 2
	case OBJ_WEAPON:
		// An id beyond the weapon table is later replaced by 0 and gets no model from the tables,
		// so it does not count here.
		return obj.id < N_weapon_types && obj.id == PMINE_ID;
	case OBJ_CNTRLCEN:
		// For header versions up to 1 the model comes from the first entry of Reactors; later
		// levels name their own.
		return Gamesave_current_version <= 1;
#endif // VK_GAME == 2
	default:
		return false;
	}
}

void read_level_name(serial::byte_reader &b, int version)
{
	auto &name = Current_level_name;
	// Decided by the game data version: from 31 on the name is a text line, before that a string
	// ended by a NUL.
	if (version >= 31)
	{
		read_line(b, name);
		return;
	}
	// A string ended by a NUL; a longer one is cut to 35 characters and
	// the rest skipped up to its NUL or the end of the file.
	std::size_t n = 0;
	for (;;)
	{
		// A name that runs into the end of the data is closed where it stands; the next field read
		// then reports the missing bytes.
		if (!b.remaining())
		{
			name[std::min(n, name.size() - 1)] = 0;
			return;
		}
		const char c = static_cast<char>(b.u8());
		if (n < name.size())
			name[n] = c;
		if (!c)
			return;
		++n;
		if (n == name.size())
		{
			name[name.size() - 1] = 0;
			// Reads up to and including the NUL, so that the model-name count is read from the
			// right position.
			while (b.remaining() && b.u8())
			{
			}
			return;
		}
	}
}

// The counts as the file states them, signed and untested; each reader checks its own against the
// table's size before using it. The light counts stay 0 in levels too old to have them.
struct gamedata_counts
{
	int version;
	int32_t object_offset;
	int32_t objects;
	int32_t walls;
	int32_t triggers;
	int32_t robot_centers;
	int32_t static_lights;
	int32_t delta_lights;
};

// The shared test for a reference to a segment's side; the first three arguments only shape the
// message. The side is signed, so a negative one is refused too.
void check_seg_side(const char *what, unsigned index, unsigned link, unsigned seg, int side)
{
	const unsigned n = Segments.get_count();
	if (seg >= n || side < 0 || side >= static_cast<int>(MAX_SIDES_PER_SEGMENT))
		throw level_error(std::string(what) + " " + std::to_string(index) + " link " + std::to_string(link) + " names segment " + std::to_string(seg) + " side " + std::to_string(side) + " (segment count " + std::to_string(n) + ")");
}

bool known_object_type(uint8_t t)
{
	switch (t)
	{
	case OBJ_WALL:
	case OBJ_FIREBALL:
	case OBJ_ROBOT:
	case OBJ_HOSTAGE:
	case OBJ_PLAYER:
	case OBJ_WEAPON:
	case OBJ_CAMERA:
	case OBJ_POWERUP:
	case OBJ_DEBRIS:
	case OBJ_CNTRLCEN:
	case OBJ_CLUTTER:
	case OBJ_GHOST:
	case OBJ_LIGHT:
	case OBJ_COOP:
#if VK_GAME == 2
	case OBJ_MARKER:
#endif // VK_GAME == 2
	case OBJ_NONE:
		return true;
	default:
		return false;
	}
}

bool known_control_type(uint8_t t)
{
	// Up to CT_CNTRLCEN there are gaps: 3 and the numbers from CT_FLYTHROUGH to 8 are not
	// accepted.
	return t <= CT_CNTRLCEN && t != 3 && (t < CT_FLYTHROUGH || t > 8);
}

// An object type the game does not know refuses the level; a control,
// movement or render kind it does not know (or robot control on another
// object) would stop the game when the object is stepped or drawn, so
// the object is made inert instead.
void check_object_kinds(object &obj, unsigned objnum)
{
	if (!known_object_type(obj.type))
		throw level_error("object " + std::to_string(objnum) + " has unknown type " + std::to_string(obj.type));
	const char *const file = Gamesave_current_filename.data();
	// Robot and morph control are accepted on robots alone; on another object they count as
	// unknown.
	if (!known_control_type(obj.control_type) || ((obj.control_type == CT_AI || obj.control_type == CT_MORPH) && obj.type != OBJ_ROBOT))
	{
		con_printf(CON_URGENT, "Level %s: object %u of type %u has control kind %u; it is not stepped", file, objnum, unsigned{obj.type}, unsigned{obj.control_type});
		obj.control_type = CT_NONE;
	}
	if (obj.movement_type != MT_NONE && obj.movement_type != MT_PHYSICS && obj.movement_type != MT_SPINNING)
	{
		con_printf(CON_URGENT, "Level %s: object %u has unknown movement kind %u; it does not move", file, objnum, unsigned{obj.movement_type});
		obj.movement_type = MT_NONE;
	}
	if (obj.render_type > RT_WEAPON_VCLIP)
	{
		con_printf(CON_URGENT, "Level %s: object %u has unknown render kind %u; it is not drawn", file, objnum, unsigned{obj.render_type});
		obj.render_type = RT_NONE;
	}
}

void read_objects(serial::byte_reader &b, const gamedata_counts &c)
{
	// Both counters must start from zero, as read_object adds to them and takes the player numbers
	// from the second.
	Gamesave_num_org_robots = 0;
	Gamesave_num_players = 0;
	level_check_count("object", c.objects, MAX_OBJECTS);
	// A negative offset means the level has no objects. The reader then stays behind the model
	// names, where the walls are read next.
	if (c.object_offset < 0)
	{
		reset_objects(0);
		return;
	}
	b.seek(static_cast<std::size_t>(c.object_offset));
	for (int i = 0; i < c.objects; ++i)
	{
		object &obj = Objects.data()[i];
		// Clears what an earlier level left in the slot; the record fills only the fields of its
		// own kinds.
		obj = {};
		read_object(obj, b, c.version);
		// The kinds are corrected after the record is read, because the stored kinds decide how
		// many bytes it has. Changing them earlier would shift every later record.
		check_object_kinds(obj, static_cast<unsigned>(i));
		obj.signature = obj_get_signature();
		// By now read_object has replaced the model number by name or from the tables, so the
		// final number is tested.
		if (obj.render_type == RT_POLYOBJ || obj.render_type == RT_MORPH)
			check_model(obj, static_cast<unsigned>(i));
	}
	Objects.set_count(static_cast<uint32_t>(c.objects));
}

void read_walls(serial::byte_reader &b, const gamedata_counts &c)
{
	level_check_count("wall", c.walls, MAX_WALLS);
	const unsigned nsegs = Segments.get_count();
	for (int i = 0; i < c.walls; ++i)
	{
		wall &w = Walls.data()[i];
		wall_read(b, w);
		if (w.segnum >= nsegs || w.sidenum < 0 || w.sidenum >= static_cast<int>(MAX_SIDES_PER_SEGMENT))
			throw level_error("wall " + std::to_string(i) + " is on segment " + std::to_string(w.segnum) + " side " + std::to_string(w.sidenum) + " (segment count " + std::to_string(nsegs) + ")");
		// Compared with the full count, so a wall may link to one that comes later in the file.
		if (w.linked_wall != wall_none && w.linked_wall >= c.walls)
			throw level_error("wall " + std::to_string(i) + " links wall " + std::to_string(w.linked_wall) + ", not below the wall count " + std::to_string(c.walls));
		// A negative number passes, as it means no animation; fix_up_level tests for it before
		// indexing WallAnims.
		if (w.clip_num >= static_cast<int>(MAX_WALL_ANIMS))
			throw level_error("wall " + std::to_string(i) + " names door animation " + std::to_string(w.clip_num) + ", not below " + std::to_string(MAX_WALL_ANIMS));
	}
	Walls.set_count(static_cast<uint32_t>(c.walls));
	// Every side's wall number must name one of these walls.
	for (unsigned s = 0; s < nsegs; ++s)
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		{
			// The mine was loaded before the walls, so its wall numbers can be tested only now.
			// Later code uses them as indices without another test.
			const uint16_t w = Segments.data()[s].sides[sn].wall_num;
			if (w != wall_none && w >= c.walls)
				throw level_error("segment " + std::to_string(s) + " side " + std::to_string(sn) + " names wall " + std::to_string(w) + ", not below the wall count " + std::to_string(c.walls));
		}
}

void read_triggers(serial::byte_reader &b, const gamedata_counts &c)
{
	level_check_count("trigger", c.triggers, MAX_TRIGGERS);
	for (int i = 0; i < c.triggers; ++i)
	{
		trigger &t = Triggers.data()[i];
		t = {};
#if VK_GAME == 2
		// Older records have another layout and are converted while being read, so the rest of the
		// code deals with one form of trigger.
		if (c.version <= 29)
			v29_trigger_read_as_v31(b, t);
		else if (c.version == 30)
			v30_trigger_read_as_v31(b, t);
		else
			trigger_read(b, t);
#else
		if (c.version <= 25)
			v25_trigger_read(b, t);
		else
			v26_trigger_read(b, t);
#endif // VK_GAME == 2
		// Must come before the loop, as the number of links bounds the index into seg and side.
		if (t.num_links > MAX_WALLS_PER_LINK)
			throw level_error("trigger " + std::to_string(i) + " has " + std::to_string(t.num_links) + " links, more than " + std::to_string(MAX_WALLS_PER_LINK));
		for (unsigned l = 0; l < t.num_links; ++l)
			check_seg_side("trigger", static_cast<unsigned>(i), l, t.seg[l], t.side[l]);
	}
	Triggers.set_count(static_cast<uint32_t>(c.triggers));
}

void read_reactor_triggers(serial::byte_reader &b)
{
	control_center_triggers_read(b, ControlCenterTriggers);
	const int n = ControlCenterTriggers.num_links;
	try
	{
		// The links are already in the global record when they are tested, which is why the
		// handler below has to clear it.
		if (n < 0 || n > static_cast<int>(MAX_CONTROLCEN_LINKS))
			throw level_error("the reactor triggers have " + std::to_string(n) + " links, not 0 to " + std::to_string(MAX_CONTROLCEN_LINKS));
		for (int l = 0; l < n; ++l)
			check_seg_side("reactor trigger", 0, static_cast<unsigned>(l), ControlCenterTriggers.seg[l], ControlCenterTriggers.side[l]);
	}
	catch (const level_error &)
	{
		// Refused links never stay behind for the reactor's destruction.
		ControlCenterTriggers = {};
		throw;
	}
}

void read_robot_centers(serial::byte_reader &b, const gamedata_counts &c)
{
	level_check_count("robot-maker", c.robot_centers, MAX_ROBOT_CENTERS);
	const unsigned nsegs = Segments.get_count();
	Num_robot_centers = static_cast<unsigned>(c.robot_centers);
	for (int i = 0; i < c.robot_centers; ++i)
	{
		matcen_info &m = RobotCenters[static_cast<std::size_t>(i)];
		matcen_info_read(b, m, c.version);
		if (m.segnum >= nsegs)
			throw level_error("robot maker " + std::to_string(i) + " is in segment " + std::to_string(m.segnum) + " (segment count " + std::to_string(nsegs) + ")");
		// The station number comes from the robot-maker segment that names this maker and replaces
		// the one in the file. If several segments name it, the last one counts; if none does, the
		// file's number stands and must pass the test below.
		for (unsigned s = 0; s < nsegs; ++s)
		{
			const segment &seg = Segments.data()[s];
			if (seg.special == SEGMENT_IS_ROBOTMAKER && seg.matcen_num == i)
				m.fuelcen_num = seg.value;
		}
		if (m.fuelcen_num < 0 || static_cast<unsigned>(m.fuelcen_num) >= Num_fuelcenters)
			throw level_error("robot maker " + std::to_string(i) + " names station " + std::to_string(m.fuelcen_num) + ", not below the station count " + std::to_string(Num_fuelcenters));
	}
	// The opposite direction: a robot-maker segment must name a maker that was read.
	for (unsigned s = 0; s < nsegs; ++s)
	{
		const segment &seg = Segments.data()[s];
		if (seg.special == SEGMENT_IS_ROBOTMAKER && (seg.matcen_num < 0 || seg.matcen_num >= c.robot_centers))
			throw level_error("robot-maker segment " + std::to_string(s) + " names robot maker " + std::to_string(seg.matcen_num) + ", not below the robot-maker count " + std::to_string(c.robot_centers));
	}
}

#if VK_GAME == 2
void read_light_deltas(serial::byte_reader &b, const gamedata_counts &c)
{
	level_check_count("static-light index", c.static_lights, MAX_DL_INDICES);
	level_check_count("delta-light", c.delta_lights, MAX_DELTA_LIGHTS);
	const unsigned nsegs = Segments.get_count();
	for (int i = 0; i < c.static_lights; ++i)
	{
		dl_index &d = Dl_indices[static_cast<std::size_t>(i)];
		d.segnum = b.le_u16();
		d.sidenum = b.s8();
		d.count = b.u8();
		d.index = b.le_u16();
		check_seg_side("static light", static_cast<unsigned>(i), 0, d.segnum, d.sidenum);
		// A record with index 10 and count 5 uses deltas 10 to 14, so at least 15 must exist. The
		// sum is formed as unsigned int and cannot wrap at 16 bits.
		if (static_cast<unsigned>(d.index) + d.count > static_cast<unsigned>(c.delta_lights))
			throw level_error("static light " + std::to_string(i) + " names deltas " + std::to_string(d.index) + " to " + std::to_string(d.index + d.count) + ", beyond the delta count " + std::to_string(c.delta_lights));
	}
	Num_static_lights = static_cast<unsigned>(c.static_lights);
	// Orders the index records by segment and then by side. They can be moved freely because each
	// one names its deltas by position, and the deltas themselves stay in file order.
	std::sort(Dl_indices.begin(), Dl_indices.begin() + c.static_lights, [](const dl_index &a, const dl_index &b)
	          { return a.segnum != b.segnum ? a.segnum < b.segnum : a.sidenum < b.sidenum; });
	clear_light_subtracted();
	for (int i = 0; i < c.delta_lights; ++i)
	{
		delta_light &d = Delta_lights[static_cast<std::size_t>(i)];
		d.segnum = b.le_u16();
		d.sidenum = b.s8();
		// One byte of the record is not used; without the skip the vertex values would be read one
		// byte early.
		b.skip(1);
		for (auto &v : d.vert_light)
			v = b.u8();
		check_seg_side("delta light", static_cast<unsigned>(i), 0, d.segnum, d.sidenum);
	}
	Num_delta_lights = static_cast<unsigned>(c.delta_lights);
	(void)nsegs;
}
#endif // VK_GAME == 2

// The fix-up pass after the game data.
void fix_up_level(const gamedata_counts &c)
{
	// With a negative offset no objects were read, so the count in the file must not be used here.
	reset_objects(static_cast<unsigned>(std::max(c.object_offset < 0 ? 0 : c.objects, 0)));
	const unsigned nsegs = Segments.get_count();
	for (unsigned i = 0; i < MAX_OBJECTS; ++i)
	{
		object &o = Objects.data()[i];
		// Links between objects mean nothing in a freshly read level; obj_link builds them again
		// below.
		o.next = o.prev = object_none;
		if (o.type == OBJ_NONE)
			continue;
		// An object in a missing segment is removed, and the level is still accepted.
		if (o.segnum >= nsegs)
		{
			con_printf(CON_URGENT, "Object %p is in non-existent segment %i, highest=%i", static_cast<void *>(&o), o.segnum, static_cast<int>(nsegs) - 1);
			o.type = OBJ_NONE;
			o.segnum = segment_none;
			continue;
		}
		// The object must count as unlinked when obj_link is called, so its segment is set aside,
		// cleared and passed as an argument.
		const segnum_t s = o.segnum;
		o.segnum = segment_none;
		obj_link(static_cast<objnum_t>(i), s);
	}
	// Slots left free by the file or by the check above go back on the
	// free list.
	special_reset_objects();
	clear_transient_objects(1);
	for (unsigned s = 0; s < nsegs; ++s)
		for (auto &sd : Segments.data()[s].sides)
		{
			if (sd.wall_num == wall_none)
				continue;
			const wall &w = Walls.data()[sd.wall_num];
			// An animation with this flag works on the base texture, so its first frame goes there
			// and the overlay is cleared. Testing for a negative number first keeps the index
			// valid.
			if (w.clip_num != -1 && w.clip_num >= 0 && (WallAnims[static_cast<std::size_t>(w.clip_num)].flags & WCF_TMAP1))
			{
				sd.tmap_num = WallAnims[static_cast<std::size_t>(w.clip_num)].frames[0];
				sd.tmap_num2 = 0;
			}
		}
	reset_walls();
	Num_open_doors = 0;
	for (unsigned i = 0; i < Walls.get_count(); ++i)
	{
		wall &w = Walls.data()[i];
		// A trigger number that names nothing is cleared, and the level is not refused for it.
		if (w.trigger >= Triggers.get_count())
			w.trigger = trigger_none;
#if VK_GAME == 2
		w.controlling_trigger = -1;
#endif // VK_GAME == 2
	}
	// Needs the loop above to have reset every wall, and relies on check_seg_side having proven
	// the links. If several triggers name the same wall, the last one is recorded as controlling
	// it.
	for (unsigned t = 0; t < Triggers.get_count(); ++t)
	{
		const trigger &tr = Triggers.data()[t];
		for (unsigned l = 0; l < tr.num_links; ++l)
		{
			const segment &seg = Segments.data()[tr.seg[l]];
#if VK_GAME == 2
			// Such a trigger acts on a segment and not on a wall, so the segment must hold a robot
			// maker; if it does not, the level is refused.
			if (tr.type == TRG_MATCEN)
			{
				if (seg.special != SEGMENT_IS_ROBOTMAKER)
					throw level_error("matcen triggers non-matcen segment");
			}
			else if (tr.type != TRG_LIGHT_OFF && tr.type != TRG_LIGHT_ON)
			{
				const uint16_t w = seg.sides[static_cast<unsigned>(tr.side[l])].wall_num;
				if (w != wall_none)
					Walls.data()[w].controlling_trigger = static_cast<int8_t>(t);
			}
#else
			if ((tr.flags & TRIGGER_MATCEN) && seg.special != SEGMENT_IS_ROBOTMAKER)
				throw level_error("matcen triggers non-matcen segment");
#endif // VK_GAME == 2
		}
	}
	fix_object_segs();
}

int load_game_data(serial::byte_reader &b, std::size_t start)
{
	b.seek(start);
	const uint16_t signature = b.le_u16();
	const int version = b.le_u16();
	// Returned as a code instead of thrown; at this point no table of the game data has been
	// touched.
	if (signature != GAMESAVE_SIGNATURE || version < GAME_COMPATIBLE_VERSION)
		return LEVEL_GAMEDATA_REJECTED;
	gamedata_counts c{};
	c.version = version;
	// Of the block's header only the counts and the objects' offset are kept. The skips pass over
	// the fields between them, so their sizes must match the file's layout exactly.
	b.skip(31);
	c.object_offset = b.le_s32();
	c.objects = b.le_s32();
	b.skip(8);
	c.walls = b.le_s32();
	b.skip(20);
	c.triggers = b.le_s32();
	b.skip(24);
	b.skip(4); // reactor-trigger record size
	b.skip(4);
	c.robot_centers = b.le_s32();
	b.skip(4);
#if VK_GAME == 2
	// Older levels have no light fields, and both counts stay at the zero set above.
	if (version >= 29)
	{
		b.skip(4);
		c.static_lights = b.le_s32();
		b.skip(8);
		c.delta_lights = b.le_s32();
		b.skip(4);
	}
#endif // VK_GAME == 2
	read_level_name(b, version);
	N_save_pof_names = b.le_s16();
	if (N_save_pof_names != N_SAVE_POF_NAMES_NONE_1 && N_save_pof_names != N_SAVE_POF_NAMES_NONE_2)
	{
		// The special values are sorted out first, since they are not counts; a real count must
		// fit the table before names are copied.
		level_check_count("model-name", N_save_pof_names, MAX_POLYGON_MODELS_SAVED);
		for (int i = 0; i < N_save_pof_names; ++i)
		{
			auto &n = Save_pof_names[static_cast<std::size_t>(i)];
			b.copy({reinterpret_cast<uint8_t *>(n.data()), n.size()});
			// A name that fills its 13 bytes would have no end, and it is later compared as a
			// string.
			n.back() = 0;
		}
	}
	// The order is that of the file: only the objects are reached by an offset, and each later
	// block starts where the one before ended. It also puts the walls and triggers in place before
	// fix_up_level uses them.
	read_objects(b, c);
	read_walls(b, c);
	read_triggers(b, c);
	read_reactor_triggers(b);
	read_robot_centers(b, c);
#if VK_GAME == 2
	if (version >= 29)
		read_light_deltas(b, c);
	else
	{
		// Without this the lights of the level loaded before would still count.
		Num_static_lights = Num_delta_lights = 0;
		clear_light_subtracted();
	}
#endif // VK_GAME == 2
	fix_up_level(c);
	return LEVEL_LOADED;
}

void read_header(serial::byte_reader &b, std::size_t &mine_offset, std::size_t &gamedata_offset)
{
	b.skip(4); // signature
	Gamesave_current_version = b.le_s32();
	const int32_t mine = b.le_s32(), gamedata = b.le_s32();
	// Tested while still signed; converted to an unsigned size, a negative offset would become a
	// huge one.
	if (mine < 0 || gamedata < 0)
		throw level_error("negative block offset");
	mine_offset = static_cast<std::size_t>(mine);
	gamedata_offset = static_cast<std::size_t>(gamedata);
	const int version = Gamesave_current_version;
	if (version <= 4)
		b.skip(4);
#if VK_GAME == 2
	if (version >= 8)
		b.skip(7);
	Current_level_palette = {};
	if (version >= 2)
		read_line(b, Current_level_palette);
	// Version 1 stores no palette name and a later level may leave the line empty; both get the
	// standard palette.
	if (version <= 1 || !Current_level_palette[0])
		std::strcpy(Current_level_palette.data(), "groupa.256");
	Base_control_center_explosion_time = version >= 3 ? b.le_s32() : 30;
	Reactor_strength = version >= 4 ? b.le_s32() : -1;
	// Set to zero before the count is tested, so a refused level leaves no lights active.
	Num_flickering_lights = 0;
	if (version >= 7)
	{
		const int32_t n = b.le_s32();
		level_check_count("Flickering_lights", n, MAX_FLICKERING_LIGHTS);
		for (int i = 0; i < n; ++i)
			flickering_light_read(b, Flickering_lights[static_cast<std::size_t>(i)]);
		Num_flickering_lights = static_cast<unsigned>(n);
	}
	if (version >= 6)
	{
		Secret_return_segment = static_cast<segnum_t>(b.le_s32());
		vms_matrix &m = Secret_return_orient;
		// The file has the vectors in the order right, forward, up, unlike an object's record,
		// where up comes before forward.
		for (fix *f : {&m.rvec.x, &m.rvec.y, &m.rvec.z, &m.fvec.x, &m.fvec.y, &m.fvec.z, &m.uvec.x, &m.uvec.y, &m.uvec.z})
			*f = b.le_fix();
	}
	else
	{
		Secret_return_segment = 0;
		Secret_return_orient.rvec = {F1_0, 0, 0};
		Secret_return_orient.fvec = {0, F1_0, 0};
		Secret_return_orient.uvec = {0, 0, F1_0};
	}
#endif // VK_GAME == 2
}

// Called after the mine block is loaded: the header comes first in the file, but its lights refer
// to segments that do not exist until then.
void check_header_links()
{
#if VK_GAME == 2
	disable_bad_flickering_lights();
#endif // VK_GAME == 2
}

// Two built-in levels shipped with a known flaw in their geometry.
void repair_known_levels(const char *filename, std::size_t file_size)
{
	if (!Current_mission)
		return;
	const char *const mission = Current_mission->mission_name;
	const char *const base = [filename]
	{
		const char *const slash = std::strrchr(filename, '/');
		return slash ? slash + 1 : filename;
	}();
	// Mission, file name and exact size must all match, so another level of the same name is left
	// alone.
	if (!strcasecmp(mission, "Vornask: Opalrun") && !strcasecmp(base, "level19.rdl") && file_size == 136706)
	{
		if (Num_vertices > 1905)
			Vertices[1905].z = -25231360;
		return;
	}
#if VK_GAME == 2
	if (!strcasecmp(mission, "Vornask 2: Stormbreach!") && !strcasecmp(base, "vn2levc-4.rl2") && Segments.get_count() > 104)
	{
		segment &seg = Segments.data()[104];
		vms_vector &v = Vertices[static_cast<std::size_t>(seg.verts[0])];
		auto &n1 = seg.sides[1].normals, &n2 = seg.sides[2].normals;
		// The vertex and the four normals are compared with the values to be replaced, so a level
		// that differs in one of them is not changed. Point and normals are set together, as the
		// normals follow from the point.
		if (v == vms_vector{-53990800, -59927741, 23034584} && n1[0] == vms_vector{56775, -27796, -17288} && n1[1] == vms_vector{50157, -34561, -24180} && n2[0] == vms_vector{60867, -19485, -14507} && n2[1] == vms_vector{55485, -29668, -18332})
		{
			v = {-53859726, -59927743, 23034586};
			n1 = {vms_vector{56123, -27725, -19401}, vms_vector{49910, -33946, -25525}};
			n2 = {vms_vector{60903, -18371, -15753}, vms_vector{57004, -26385, -18688}};
		}
	}
#endif // VK_GAME == 2
}

bool ends_with_ignorecase(const char *s, const char *suffix)
{
	const std::size_t n = std::strlen(s), m = std::strlen(suffix);
	// The length is tested first, since the pointer arithmetic would otherwise start before the
	// string.
	return n >= m && !strcasecmp(s + n - m, suffix);
}

// Keeps the text for the caller, logs it and returns the code, so that a handler can return its
// result directly.
int refuse(const char *filename, const char *what)
{
	Level_load_error = std::string("Level file ") + filename + " refused: " + what;
	con_printf(CON_URGENT, "%s", Level_load_error.c_str());
	return LEVEL_REFUSED;
}

} // namespace

// Reads the common fields, then a part chosen by each of the movement, control and render kinds,
// and last replaces values that the game's own tables decide. The object must be an element of
// Objects, because its number is worked out from its address. The version is that of the game data
// block.
void read_object(object &obj, serial::byte_reader &b, int version)
{
	obj.type = b.u8();
	obj.id = b.u8();
	obj.control_type = b.u8();
	obj.movement_type = b.u8();
	obj.render_type = b.u8();
	obj.flags = b.u8();
	obj.segnum = b.le_u16();
	obj.attached_obj = object_none;
	const auto read_vec = [&b](vms_vector &v)
	{
		v.x = b.le_fix();
		v.y = b.le_fix();
		v.z = b.le_fix();
	};
	read_vec(obj.pos);
	// The order in the file is right, up, forward.
	read_vec(obj.orient.rvec);
	read_vec(obj.orient.uvec);
	read_vec(obj.orient.fvec);
	obj.size = b.le_fix();
	obj.shields = b.le_fix();
	read_vec(obj.last_pos);
	obj.contains_type = b.s8();
	obj.contains_id = b.s8();
	obj.contains_count = b.s8();
	// Contents that are neither powerups nor robots cannot be made: the
	// object carries nothing.
	if (obj.contains_type != OBJ_POWERUP && obj.contains_type != OBJ_ROBOT)
		obj.contains_count = 0;
	switch (obj.movement_type)
	{
	case MT_PHYSICS:
	{
		physics_info &p = obj.mtype.phys_info;
		read_vec(p.velocity);
		read_vec(p.thrust);
		p.mass = b.le_fix();
		p.drag = b.le_fix();
		b.skip(4);
		read_vec(p.rotvel);
		read_vec(p.rotthrust);
		p.turnroll = b.le_fixang();
		p.flags = b.le_u16();
		break;
	}
	case MT_SPINNING:
		read_vec(obj.mtype.spin_rate);
		break;
	default:
		break;
	}
	switch (obj.control_type)
	{
	case CT_AI:
	{
		ai_static &a = obj.ctype.ai_info;
		a.behavior = b.u8();
		for (auto &f : a.flags)
			f = b.s8();
		a.hide_segment = b.le_u16();
		a.hide_index = b.le_s16();
		a.path_length = b.le_s16();
		a.cur_path_index = static_cast<decltype(a.cur_path_index)>(b.le_s16());
		// Versions up to 25 have four more bytes here; they must be consumed for the render part
		// to be read correctly.
		if (version <= 25)
			b.skip(4);
		break;
	}
	case CT_EXPLOSION:
	{
		explosion_info &e = obj.ctype.expl_info;
		e.spawn_time = b.le_fix();
		e.delete_time = b.le_fix();
		e.delete_objnum = b.le_u16();
		e.attach_parent = e.prev_attach = e.next_attach = object_none;
		break;
	}
	case CT_WEAPON:
	{
		laser_info &l = obj.ctype.laser_info;
		l.parent_type = b.le_s16();
		l.parent_num = b.le_u16();
		l.parent_signature = static_cast<object_signature_t>(b.le_u32());
		l.last_afterburner_time = 0;
		break;
	}
	case CT_LIGHT:
		obj.ctype.light_info.intensity = b.le_fix();
		break;
	case CT_POWERUP:
		// Versions before 25 store no count, so the powerup counts as one.
		obj.ctype.powerup_info.count = version >= 25 ? b.le_s32() : 1;
#if VK_GAME == 2
		if (obj.type == OBJ_POWERUP)
		{
			// For these weapons the count is set here, whatever the file says.
			if (obj.id == POW_VULCAN_WEAPON || obj.id == POW_GAUSS_WEAPON)
				obj.ctype.powerup_info.count = 196;
			else if (obj.id == POW_OMEGA_WEAPON)
				obj.ctype.powerup_info.count = F1_0;
		}
#endif // VK_GAME == 2
		break;
	default:
		break;
	}
	switch (obj.render_type)
	{
	case RT_POLYOBJ:
	case RT_MORPH:
	{
		polyobj_info &p = obj.rtype.pobj_info;
		p.model_num = b.le_s32();
		for (auto &a : p.anim_angles)
		{
			a.p = b.le_fixang();
			a.b = b.le_fixang();
			a.h = b.le_fixang();
		}
		p.subobj_flags = b.le_s32();
		p.tmap_override = b.le_s32();
		p.alt_textures = 0;
#if VK_GAME == 1
		// A number beyond the loaded models is wrapped: with 40 models, 47 becomes 7. Without
		// loaded models it is kept, which also avoids a division by zero.
		if (N_polygon_models && p.model_num >= static_cast<int>(N_polygon_models))
			p.model_num = static_cast<int>(static_cast<unsigned>(p.model_num) % N_polygon_models);
		// -1 means no override and must not go through the texture conversion.
		if (p.tmap_override != -1)
			p.tmap_override = convert_tmap(p.tmap_override);
#endif // VK_GAME == 1
		break;
	}
	case RT_FIREBALL:
	case RT_HOSTAGE:
	case RT_POWERUP:
	case RT_WEAPON_VCLIP:
	{
		vclip_info &v = obj.rtype.vclip_info;
		v.vclip_num = b.le_s32();
		v.frametime = b.le_fix();
		v.framenum = b.u8();
		break;
	}
	default:
		break;
	}
	// The file stores no lifetime, so an object from a level starts without a limit.
	obj.lifeleft = IMMORTAL_TIME;
	const unsigned objnum = static_cast<unsigned>(&obj - Objects.data());
	if (obj.render_type == RT_POLYOBJ && !model_from_tables(obj))
		remap_saved_model(obj, objnum);
	switch (obj.type)
	{
	case OBJ_ROBOT:
	{
		++Gamesave_num_org_robots;
#if VK_GAME == 1
		// Game 1 has robot ids 0 to 23 here; a higher one wraps, so 25 becomes 1.
		if (obj.id > 23)
			obj.id = static_cast<uint8_t>(obj.id % 24);
#endif // VK_GAME == 1
		// Wraps ids beyond the loaded robots. With no robots loaded the id is left alone, and the
		// test below keeps Robot_info from being read.
		if (N_robot_types && obj.id >= N_robot_types)
			obj.id = static_cast<uint8_t>(obj.id % N_robot_types);
		if (obj.id < N_robot_types)
		{
			const robot_info &ri = Robot_info[obj.id];
			if (obj.render_type == RT_POLYOBJ)
			{
				// Model, size, mass and drag come from the robot table and replace the file's
				// values, so a level follows the robots that are loaded.
				obj.rtype.pobj_info.model_num = ri.model_num;
				obj.size = fix_at_most_models(ri.model_num);
			}
#if VK_GAME == 2
			if (obj.id == ROBOT_ID_WITHOUT_MOVEMENT)
				obj.movement_type = MT_NONE;
#endif // VK_GAME == 2
			if (obj.movement_type == MT_PHYSICS)
			{
				obj.mtype.phys_info.mass = ri.mass;
				obj.mtype.phys_info.drag = ri.drag;
			}
		}
		break;
	}
	case OBJ_POWERUP:
		// An unknown powerup becomes a shield boost, and the level still loads.
		if (obj.id >= N_powerup_types)
			obj.id = POW_SHIELD_BOOST;
		obj.control_type = CT_POWERUP;
		if (obj.id < MAX_POWERUP_TYPES)
			obj.size = Powerup_info[obj.id].size;
		obj.ctype.powerup_info.creation_time = 0;
		break;
	case OBJ_WEAPON:
		if (obj.id >= N_weapon_types)
			obj.id = 0;
#if VK_GAME == 2
		// A mine placed in the level gets its physics and model from the weapon table, like one
		// that is fired. This is the case model_from_tables keeps away from the name lookup.
		if (obj.id == PMINE_ID)
		{
			const weapon_info &w = Weapon_info[obj.id];
			obj.mtype.phys_info.mass = w.mass;
			obj.mtype.phys_info.drag = w.drag;
			obj.mtype.phys_info.flags |= PF_FREE_SPINNING;
			obj.rtype.pobj_info.model_num = w.model_num;
			obj.size = fix_at_most_models(w.model_num);
		}
#endif // VK_GAME == 2
		break;
	case OBJ_CNTRLCEN:
		// Set whatever the file says, so a reactor is drawn as a model and run by the reactor
		// code.
		obj.render_type = RT_POLYOBJ;
		obj.control_type = CT_CNTRLCEN;
#if VK_GAME == 2
		if (Gamesave_current_version <= 1)
		{
			obj.id = 0;
			obj.rtype.pobj_info.model_num = Reactors[0].model_num;
		}
#else
		// The reactor of the game-1 object table.
		for (unsigned i = 0; i < Num_total_object_types && i < MAX_OBJTYPE; ++i)
			if (ObjType[i] == OL_CONTROL_CENTER)
			{
				obj.rtype.pobj_info.model_num = ObjId[i];
				obj.shields = ObjStrength[i];
				break;
			}
#endif // VK_GAME == 2
		break;
	case OBJ_PLAYER:
		// Compares the id stored in the file, so it must come before the renumbering below.
		// ConsoleObject then points into the object table.
		if (obj.id == Player_num)
		{
			ConsoleObject = &obj;
			init_player_object();
		}
		else if (obj.render_type == RT_POLYOBJ)
			obj.rtype.pobj_info.model_num = only_player_ship.model_num;
		make_orthonormal(obj.orient);
		// Players are numbered in the order of the file, starting at 0, whatever id they had.
		obj.id = static_cast<uint8_t>(Gamesave_num_players++);
		break;
	case OBJ_HOSTAGE:
		obj.render_type = RT_HOSTAGE;
		obj.control_type = CT_POWERUP;
		break;
	default:
		break;
	}
}

int load_level_bytes(const char *filename, std::span<const uint8_t> file)
{
	Level_load_error.clear();
	std::snprintf(Gamesave_current_filename.data(), Gamesave_current_filename.size(), "%s", filename);
	// The extension alone decides this. It is set before the mine is loaded, because the mine
	// reader takes its format from it.
	New_file_format_load = !ends_with_ignorecase(filename, ".sdl");
	serial::byte_reader b(file);
	try
	{
		std::size_t mine_offset, gamedata_offset;
		read_header(b, mine_offset, gamedata_offset);
		b.seek(mine_offset);
		if (load_mine_data_compiled(b) != 0)
			return LEVEL_MINE_REJECTED;
		// Both this and the repair need the mine in memory, and run before the objects are linked
		// into its segments.
		check_header_links();
		repair_known_levels(filename, file.size());
		if (const int r = load_game_data(b, gamedata_offset); r != LEVEL_LOADED)
		{
			Level_load_error = std::string("Level file ") + filename + " refused: its game data has a foreign signature or version";
			con_printf(CON_URGENT, "%s", Level_load_error.c_str());
			return r;
		}
	}
	catch (const serial::end_of_data &e)
	{
		// Tells where the record began and how long it was, which separates a file cut short from
		// one with wrong contents.
		return refuse(filename, ("it ends at byte " + std::to_string(file.size()) + ", inside a record of " + std::to_string(e.wanted) + " bytes at byte " + std::to_string(e.offset)).c_str());
	}
	catch (const level_error &e)
	{
		return refuse(filename, e.what());
	}
	catch (const std::runtime_error &e)
	{
		// Unsupported trigger kinds and side types.
		return refuse(filename, e.what());
	}
	catch (const std::logic_error &e)
	{
		// Checked indices.
		return refuse(filename, e.what());
	}
#if VK_GAME == 2
	// Reached for an accepted level only, as both calls work on the finished segments.
	set_ambient_sound_flags();
	compute_slide_segs();
#endif // VK_GAME == 2
	return LEVEL_LOADED;
}

int load_level(const char *filename)
{
#if VK_GAME == 2
	// Game-1 levels take their own textures from the game-1 archive when
	// it is installed.
	vn1_pig_present = PHYSFSX_exists_ignorecase("vornask.pig");
#endif // VK_GAME == 2
	std::string name = filename;
	RAIIPHYSFS_File fp = PHYSFSX_openReadBuffered(name.c_str());
	if (!fp && Current_mission)
	{
		// The second attempt looks in the mission's own directory: path "missions/abc" and file
		// "a.rl2" give "missions/a.rl2". A path without a slash leaves the file name as it is.
		const std::string &path = Current_mission->path;
		const std::size_t slash = path.rfind('/');
		name = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + filename;
		fp = PHYSFSX_openReadBuffered(name.c_str());
	}
	if (!fp)
	{
		Level_load_error = "Can't open file <" + name + ">";
		con_printf(CON_URGENT, "%s", Level_load_error.c_str());
		return LEVEL_NOT_OPENED;
	}
	// PhysFS returns -1 when it cannot tell the length. The buffer is then empty, and the test
	// below refuses the file, as it does after a short read.
	const PHYSFS_sint64 len = PHYSFS_fileLength(fp.get());
	std::vector<uint8_t> data(len > 0 ? static_cast<std::size_t>(len) : 0);
	if (len < 0 || PHYSFS_readBytes(fp.get(), data.data(), data.size()) != len)
		return refuse(name.c_str(), "it cannot be read whole");
	fp.reset();
	// Passes the name as requested, not the path at which the file was found.
	const int r = load_level_bytes(filename, data);
#if VK_GAME == 1
	// Custom data is looked up under the path that was opened, and only once the level has loaded.
	if (r == LEVEL_LOADED)
		load_custom_data(name.c_str());
#endif // VK_GAME == 1
	return r;
}

} // namespace vks
