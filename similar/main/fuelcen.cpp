/*
 * Stations and robot makers: set-up at level load, the level records,
 * refuelling and repair, and the robot makers' production.
 */
#include "fuelcen.h"

#include "ai.h"
#include "collide.h"
#include "digi.h"
#include "fireball.h"
#include "frametime.h"
#include "game.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gameseq.h"
#include "levelbytes.h"
#include "morph.h"
#include "multi.h"
#include "object.h"
#include "physfs-serial.h"
#include "player.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "vclip.h"
#include "weapon.h"
#if VK_GAME == 2
#include "escort.h"
#endif // VK_GAME == 2

#include <string>
#include <vector>

namespace vks
{

// Entries below Num_fuelcenters are in use. A segment's value holds its index here, and
// RobotCenters[].fuelcen_num points back here from a robot maker's matcen_num. The index also goes
// into each made robot's matcen_creator, so entries must not be reordered during a level.
std::array<FuelCenter, MAX_NUM_FUELCENS> Station;
unsigned Num_fuelcenters;
std::array<matcen_info, MAX_ROBOT_CENTERS> RobotCenters;
unsigned Num_robot_centers;

namespace
{

constexpr int SOUND_REFUEL_STATION_GIVING_FUEL = 62;
#if VK_GAME == 1
// The refuel sound repeats at most this often.
constexpr fix REFUEL_SOUND_INTERVAL = 0x5555;
#else
constexpr fix REFUEL_SOUND_INTERVAL = F1_0 / 4;
#endif // VK_GAME == 1

fix64 Last_play_refuel_sound_time;
#if VK_GAME == 2
fix Last_play_repair_sound_time;
#endif // VK_GAME == 2

// The robot types a maker may build, in type order.
std::vector<unsigned> matcen_robot_types(const matcen_info &mi)
{
	std::vector<unsigned> types;
#if VK_GAME == 2
	// Bit k of word w stands for type 32 * w + k, so bit 3 of word 1 gives type 35.
	for (unsigned w = 0; w < mi.robot_flags.size(); ++w)
		for (unsigned k = 0; k < 32; ++k)
			if (mi.robot_flags[w] & (1u << k))
				types.push_back(32 * w + k);
#else
	for (unsigned k = 0; k < 32; ++k)
		if (mi.robot_flags & (1u << k))
			types.push_back(k);
#endif // VK_GAME == 2
	return types;
}

bool matcen_has_robot_types(const matcen_info &mi)
{
#if VK_GAME == 2
	return mi.robot_flags[0] || mi.robot_flags[1];
#else
	return mi.robot_flags != 0;
#endif // VK_GAME == 2
}

unsigned robots_made_by(unsigned station)
{
	// This is the same expression and cast that robotmaker_proc stores in matcen_creator. Both
	// sides must stay int8_t, or a value with the top bit set would no longer compare equal.
	const int8_t creator = static_cast<int8_t>(MATCEN_CREATOR_FLAG | station);
	unsigned n = 0;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type == OBJ_ROBOT && o.matcen_creator == creator)
			++n;
	}
	return n;
}

// The first robot or player in the segment's object list, null for none.
object *blocking_object(const segment &seg)
{
	// Bounds the walk at MAX_OBJECTS links, so a list whose next links form a loop still ends.
	unsigned steps = 0;
	for (objnum_t o = seg.objects; o != object_none && o < MAX_OBJECTS && steps < MAX_OBJECTS; o = Objects.data()[o].next, ++steps)
	{
		object &obj = Objects.data()[o];
		if (obj.type == OBJ_ROBOT || obj.type == OBJ_PLAYER)
			return &obj;
	}
	return nullptr;
}

// d_rand() as a fraction: 0 to just under 0.5.
fix rand_fraction()
{
	return static_cast<fix>(d_rand());
}

// Runs one frame of a maker as a two-step cycle kept in Flag. Step 0 waits for Timer to pass
// top_time and starts the flash; step 1 waits for half the flash and then creates the robot. Timer
// restarts at each change of step.
void robotmaker_proc(FuelCenter &robotcen, unsigned station)
{
	if ((Game_suspended & SUSP_ROBOTS) || !robotcen.Enabled)
		return;
	// A Disable_time of 0 means no countdown, so only a positive value can run out and switch the
	// maker off. The frame in which it runs out still goes on through the code below.
	if (robotcen.Disable_time > 0)
	{
		robotcen.Disable_time -= FrameTime;
		if (robotcen.Disable_time <= 0)
			robotcen.Enabled = 0;
	}
	// In a network game only player 0 produces robots, and only with GM_MULTI_ROBOTS set. The
	// countdown above comes first so that it runs for the other players too.
	if ((Game_mode & GM_NETWORK) && (!(Game_mode & GM_MULTI_ROBOTS) || Player_num != 0))
		return;
	if (robotcen.Capacity <= 0)
		return;
	segment &seg = segment_at(robotcen.segnum);
	if (seg.matcen_num < 0 || static_cast<unsigned>(seg.matcen_num) >= MAX_ROBOT_CENTERS)
		return;
	const matcen_info &mi = RobotCenters[static_cast<unsigned>(seg.matcen_num)];
	if (!matcen_has_robot_types(mi))
		return;
	const player &plr = Players[Player_num];
	// Robots made so far minus kills gives those still counted as alive; production pauses while
	// that reaches the level's original number plus Num_extry_robots.
	if (plr.num_robots_level - plr.num_kills_level >= Gamesave_num_org_robots + Num_extry_robots)
		return;
	robotcen.Timer += FrameTime;
	vms_vector centre;
	switch (robotcen.Flag)
	{
	case 0:
	{
		fix top_time;
		if (Game_mode & GM_NETWORK)
			top_time = 5 * F1_0;
		else
		{
			compute_segment_center(centre, seg);
			const object *ship = ConsoleObject;
			const fix dist = ship ? static_cast<fix>(vm_vec_dist_quick(ship->pos, centre)) : 0;
			// The wait grows with the ship's distance: one second per 64 units, plus 2 seconds,
			// plus a random part below 1 second. At 128 units that is 4 to 5 seconds. At 320 units
			// it would be at least 7, so the cap below makes it 5 to 5.5. The random part is drawn
			// again each frame, so the wait ends on the first frame whose draw falls below Timer.
			top_time = dist / 64 + rand_fraction() * 2 + 2 * F1_0;
			if (top_time > 5 * F1_0)
				top_time = 5 * F1_0 + rand_fraction();
		}
		if (robotcen.Timer <= top_time)
			return;
		// At difficulty 2, five robots from this station still allow a sixth, while six hold
		// production. Halving Timer puts off the next try instead of repeating the count every
		// frame.
		if (robots_made_by(station) > static_cast<unsigned>(Difficulty_level + 3))
		{
			robotcen.Timer /= 2;
			return;
		}
		if (object *in_the_way = blocking_object(seg))
		{
			if (in_the_way->type == OBJ_ROBOT)
				collide_robot_and_materialization_center(vmobjptridx_t(in_the_way));
			else
				collide_player_and_materialization_center(vmobjptridx_t(in_the_way));
			// The flash is tried again only after about the other half of the wait, which gives
			// the robot or player time to leave.
			robotcen.Timer = top_time / 2;
			return;
		}
		// Needed here because the network branch above leaves centre unset.
		compute_segment_center(centre, seg);
		if (object *flash = object_create_explosion(robotcen.segnum, centre, 10 * F1_0, VCLIP_MORPHING_ROBOT).get_unchecked_pointer())
			extract_orient_from_segment(&flash->orient, seg);
		if (Vclip[VCLIP_MORPHING_ROBOT].sound_num > -1)
			digi_link_sound_to_pos(Vclip[VCLIP_MORPHING_ROBOT].sound_num, robotcen.segnum, 0, centre, 0, F1_0);
		robotcen.Flag = 1;
		robotcen.Timer = 0;
		return;
	}
	case 1:
	{
		// The robot appears halfway through the flash, so the effect covers its arrival.
		if (robotcen.Timer <= Vclip[VCLIP_MORPHING_ROBOT].play_time / 2)
			return;
		robotcen.Flag = 0;
		robotcen.Timer = 0;
		robotcen.Capacity -= EnergyToCreateOneRobot;
		const std::vector<unsigned> types = matcen_robot_types(mi);
		// d_rand() stays below 32768, so the index stays below the number of types. With three
		// types, a draw of 20000 gives 60000 / 32768 = 1. The list can't be empty, because
		// matcen_has_robot_types was checked above.
		const unsigned type = types.size() == 1 ? types[0] : types[(types.size() * static_cast<unsigned>(d_rand())) / 32768];
		compute_segment_center(centre, seg);
		object *robot = create_morph_robot(robotcen.segnum, centre, type);
		if (!robot)
			return;
		const objnum_t objnum = static_cast<objnum_t>(robot - Objects.data());
		if (Game_mode & GM_NETWORK)
			multi_send_create_robot(static_cast<int>(station), objnum, static_cast<int>(type));
		robot->matcen_creator = static_cast<int8_t>(MATCEN_CREATOR_FLAG | station);
		if (const object *ship = ConsoleObject)
		{
			vms_vector direction;
			vm_vec_sub(direction, ship->pos, robot->pos);
			// The up vector is copied because vm_vector_2_matrix writes the same matrix it comes
			// from. The robot is turned to face the ship.
			const vms_vector up = robot->orient.uvec;
			vm_vector_2_matrix(robot->orient, direction, &up, nullptr);
		}
		morph_start(*robot);
		return;
	}
	// Any other Flag value is brought back to the waiting step.
	default:
		robotcen.Flag = 0;
		robotcen.Timer = 0;
		return;
	}
}

} // namespace

void fuelcen_reset()
{
	Num_fuelcenters = 0;
	for (auto &seg : Segments)
		seg.special = SEGMENT_IS_NOTHING;
	Num_robot_centers = 0;
}

// Gives a segment the next free Station entry, according to its special kind. Plain and goal
// segments need none and return without using one. An unknown kind or a full table throws
// level_error before anything is changed.
void fuelcen_create(segment &seg, segnum_t segnum)
{
	switch (seg.special)
	{
	case SEGMENT_IS_NOTHING:
#if VK_GAME == 2
	case SEGMENT_IS_GOAL_BLUE:
	case SEGMENT_IS_GOAL_RED:
#endif // VK_GAME == 2
		return;
	case SEGMENT_IS_FUELCEN:
	case SEGMENT_IS_REPAIRCEN:
	case SEGMENT_IS_CONTROLCEN:
	case SEGMENT_IS_ROBOTMAKER:
		break;
	default:
		throw level_error("segment " + std::to_string(segnum) + " has the unknown special kind " + std::to_string(seg.special));
	}
	if (Num_fuelcenters >= MAX_NUM_FUELCENS)
		throw level_error("more than " + std::to_string(MAX_NUM_FUELCENS) + " stations");
	FuelCenter &f = Station[Num_fuelcenters];
	// Clears what an earlier level left in the entry, since fuelcen_reset only sets the count back
	// to 0.
	f = {};
	f.Type = seg.special;
	f.segnum = segnum;
	f.Timer = -1;
	f.Capacity = f.MaxCapacity = Fuelcen_max_amount;
	seg.value = static_cast<decltype(seg.value)>(Num_fuelcenters);
	++Num_fuelcenters;
}

void fuelcen_activate(segment &seg, segnum_t segnum, uint8_t station_type)
{
	seg.special = station_type;
	fuelcen_create(seg, segnum);
	if (station_type == SEGMENT_IS_ROBOTMAKER)
	{
		// A robot maker always gets an entry from fuelcen_create, so the last one in use is the
		// one just added.
		FuelCenter &f = Station[Num_fuelcenters - 1];
		f.Capacity = f.MaxCapacity = (Difficulty_level + 3) * F1_0;
	}
}

void trigger_matcen(segnum_t segnum)
{
	const segment &seg = segment_at(segnum);
	if (seg.special != SEGMENT_IS_ROBOTMAKER || seg.matcen_num < 0 || static_cast<unsigned>(seg.matcen_num) >= Num_robot_centers)
		return;
	const int station = RobotCenters[static_cast<unsigned>(seg.matcen_num)].fuelcen_num;
	if (station < 0 || static_cast<unsigned>(station) >= Num_fuelcenters)
		return;
	FuelCenter &robotcen = Station[static_cast<unsigned>(station)];
	// A maker already running is left alone, so triggering it again neither costs a life nor
	// extends its time.
	if (robotcen.Enabled == 1 || robotcen.Lives <= 0)
		return;
#if VK_GAME == 2
	if (Difficulty_level != NDL - 1)
#endif // VK_GAME == 2
		--robotcen.Lives;
	robotcen.Enabled = 1;
	robotcen.Capacity = (Difficulty_level + 3) * F1_0;
	// Far above the longest wait of 5.5 seconds, so the first robot's flash doesn't have to wait
	// out top_time.
	robotcen.Timer = 1000 * F1_0;
	// The running time is 30 seconds at difficulty 0 and 22 at difficulty 4. The light's life
	// below works out to the same: (15 - 4) * 2 = 22.
	robotcen.Disable_time = 30 * F1_0 - 2 * F1_0 * Difficulty_level;
	vms_vector centre, pos;
	compute_segment_center(centre, seg);
	vm_vec_sub(pos, Vertices[static_cast<unsigned>(seg.verts[0])], centre);
	// Places the light halfway between the segment's centre and its first vertex.
	vm_vec_scale_add(pos, centre, pos, F1_0 / 2);
	if (object *light = obj_create(OBJ_LIGHT, 0, segnum, pos, nullptr, 0, CT_LIGHT, MT_NONE, RT_NONE).get_unchecked_pointer())
	{
		light->lifeleft = (15 - Difficulty_level) * 2 * F1_0;
		light->ctype.light_info.intensity = 8 * F1_0;
	}
}

void fuelcen_update_all()
{
	unsigned station = 0;
	for (FuelCenter &f : partial_range(Station, Num_fuelcenters))
	{
		if (f.Type == SEGMENT_IS_ROBOTMAKER)
			robotmaker_proc(f, station);
		// Counts stations of every type, so that the number passed on is the index in Station.
		++station;
	}
}

// Returns the energy for this frame, the rate scaled by FrameTime and limited to max. Nothing is
// taken from the station's Capacity.
fix fuelcen_give_fuel(segnum_t segnum, fix max)
{
	if (segment_at(segnum).special != SEGMENT_IS_FUELCEN)
		return 0;
#if VK_GAME == 2
	// Comes before the test of max, so it also runs for a ship that can take no more energy.
	detect_escort_goal_fuelcen_accomplished();
#endif // VK_GAME == 2
	if (max <= 0)
		return 0;
	fix amount = fixmul(FrameTime, Fuelcen_give_amount);
	if (amount > max)
		amount = max;
	// The second test covers a game clock that has gone back behind the stored time; without it
	// the sound would stay silent until the clock caught up.
	if (Last_play_refuel_sound_time + REFUEL_SOUND_INTERVAL < GameTime64 || Last_play_refuel_sound_time > GameTime64)
	{
		Last_play_refuel_sound_time = GameTime64;
		multi_digi_play_sample(SOUND_REFUEL_STATION_GIVING_FUEL, F1_0 / 2);
	}
	return amount;
}

#if VK_GAME == 2
fix repaircen_give_shields(segnum_t segnum, fix max)
{
	if (max <= 0 || segment_at(segnum).special != SEGMENT_IS_REPAIRCEN)
		return 0;
	fix amount = fixmul(FrameTime, Fuelcen_give_amount);
	if (amount > max)
		amount = max;
	const fix now = static_cast<fix>(GameTime64);
	if (now < Last_play_repair_sound_time)
		Last_play_repair_sound_time = 0;
	if (now > Last_play_repair_sound_time + REFUEL_SOUND_INTERVAL)
	{
		multi_digi_play_sample(SOUND_REFUEL_STATION_GIVING_FUEL, F1_0 / 2);
		Last_play_repair_sound_time = now;
	}
	return amount;
}

// Scores when the player carries a flag into the goal of their own team. The flag dropped
// afterwards is the other team's: red for team 0, blue for team 1.
void fuelcen_check_for_goal(segnum_t segnum)
{
	unsigned team;
	uint8_t flag;
	switch (segment_at(segnum).special)
	{
	case SEGMENT_IS_GOAL_BLUE:
		team = 0;
		flag = POW_FLAG_RED;
		break;
	case SEGMENT_IS_GOAL_RED:
		team = 1;
		flag = POW_FLAG_BLUE;
		break;
	default:
		return;
	}
	if (get_team(Player_num) != team || !ConsoleObject)
		return;
	auto &powerup_flags = ConsoleObject->ctype.player_info.powerup_flags;
	if (!(powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG))
		return;
	// Cleared so that the next call for the same goal doesn't score again.
	powerup_flags &= ~PLAYER_FLAGS_HAS_TEAM_FLAG;
	multi_send_capture_bonus(Player_num);
	maybe_drop_net_powerup(flag, 1, 0);
}

void fuelcen_check_for_hoard_goal(segnum_t segnum)
{
	if (Player_dead_state || !ConsoleObject)
		return;
	const uint8_t special = segment_at(segnum).special;
	if (special != SEGMENT_IS_GOAL_BLUE && special != SEGMENT_IS_GOAL_RED)
		return;
	auto &info = ConsoleObject->ctype.player_info;
	// The orbs are counted in the proximity bomb ammo slot. Either goal accepts them, whatever the
	// player's team.
	uint8_t &orbs = info.secondary_ammo[PROXIMITY_INDEX];
	if (!orbs)
		return;
	multi_send_orb_bonus(Player_num);
	info.powerup_flags &= ~PLAYER_FLAGS_HAS_TEAM_FLAG;
	orbs = 0;
}
#endif // VK_GAME == 2

// Works on stations already in the table, so it must run after they have been created.
void init_all_matcens()
{
	for (FuelCenter &f : partial_range(Station, Num_fuelcenters))
		if (f.Type == SEGMENT_IS_ROBOTMAKER)
		{
			f.Lives = 3;
			f.Enabled = 0;
			f.Disable_time = 0;
		}
}

// Lives are kept, so trigger_matcen can start a stopped maker again while it has some left.
void disable_matcens()
{
	for (FuelCenter &f : partial_range(Station, Num_fuelcenters))
		if (f.Type == SEGMENT_IS_ROBOTMAKER)
		{
			f.Enabled = 0;
			f.Disable_time = 0;
		}
}

object *create_morph_robot(segnum_t segnum, const vms_vector &pos, unsigned object_id)
{
	player &plr = Players[Player_num];
	// robotmaker_proc compares this count, less the kills, with its limit for the level.
	++plr.num_robots_level;
	++plr.num_robots_total;
	if (object_id >= MAX_ROBOT_TYPES)
		return nullptr;
	const robot_info &ri = Robot_info[object_id];
	const unsigned model = static_cast<unsigned>(ri.model_num);
	const fix size = model < MAX_POLYGON_MODELS ? Polygon_models[model].rad : 0;
	const vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
	object *robot = obj_create(OBJ_ROBOT, static_cast<uint8_t>(object_id), segnum, pos, &identity, size, CT_AI, MT_PHYSICS, RT_POLYOBJ).get_unchecked_pointer();
	if (!robot)
		return nullptr;
	robot->rtype.pobj_info.model_num = ri.model_num;
	robot->rtype.pobj_info.subobj_flags = 0;
	robot->mtype.phys_info.mass = ri.mass;
	robot->mtype.phys_info.drag = ri.drag;
	robot->mtype.phys_info.flags |= PF_LEVELLING;
	robot->shields = ri.strength;
	init_ai_object(*robot, ri.behavior, segment_none);
	create_n_segment_path(*robot, 6, segment_none);
	return robot;
}

// Stops the build if a change to FuelCenter's serialized form would alter the size of its record.
static_assert(serial::message_type<FuelCenter>::maximum_size == FUELCEN_RECORD_SIZE);

void fuelcen_read(PHYSFS_File *fp, FuelCenter &f)
{
	PHYSFSX_serialize_read(fp, f);
}

void fuelcen_write(PHYSFS_File *fp, const FuelCenter &f)
{
	PHYSFSX_serialize_write(fp, f);
}

#if VK_GAME == 2
// Appends a little-endian record of 20 bytes, or 16 for versions up to 26, which have no second
// flag word. The order of fields must match matcen_info_read.
void matcen_info_write(std::vector<uint8_t> &b, const matcen_info &mi, int version)
{
	const auto put = [&b](uint32_t v, unsigned n)
	{
		for (unsigned i = 0; i < n; ++i)
			b.push_back(static_cast<uint8_t>(v >> (8 * i)));
	};
	put(mi.robot_flags[0], 4);
	if (version > 26)
		put(mi.robot_flags[1], 4);
	b.insert(b.end(), 8, serial::default_pad_value);
	put(mi.segnum, 2);
	// A fuelcen_num of -1 is written as 0xFFFF, which le_s16 turns back into -1.
	put(static_cast<uint16_t>(mi.fuelcen_num), 2);
}

void matcen_info_write(PHYSFS_File *fp, const matcen_info &mi, int version)
{
	std::vector<uint8_t> b;
	matcen_info_write(b, mi, version);
	// PHYSFS_writeBytes returns -1 or a smaller count on failure, so the comparison is made signed
	// and catches both.
	if (PHYSFS_writeBytes(fp, b.data(), b.size()) != static_cast<PHYSFS_sint64>(b.size()))
		throw PHYSFSX_short_write(fp);
}

void matcen_info_read(serial::byte_reader &b, matcen_info &mi, int version)
{
	mi.robot_flags[0] = b.le_u32();
	if (version > 26)
	{
		mi.robot_flags[1] = b.le_u32();
	}
	else
		mi.robot_flags[1] = 0;
	b.skip(8); // hit points, interval
	mi.segnum = b.le_u16();
	mi.fuelcen_num = b.le_s16();
}
#endif // VK_GAME == 2

} // namespace vks
