/*
 * Object numbers across the machines of a network game: each machine
 * numbers its objects by itself, so an object made in answer to a message
 * is named on the wire by its owner and the owner's number for it. Also
 * the ship and ghost conversions, the ships' per-player textures and the
 * objects a network level drops at its start.
 */
#include "multi.h"

#include "bm.h"
#include "console.h"
#include "errors.h"
#include "fireball.h"
#include "game.h"
#include "gameseq.h"
#include "multi-robots.h"
#include "playership.h"
#include "polyobj.h"
#include "weapon.h"

namespace vks
{

namespace
{

constexpr char src[] = "similar/main/multi-objnum";

// A placed mine (a weapon that stays in the mine like a powerup).
constexpr uint8_t PLACED_MINE_ID = 51;

bool is_live_owner(int owner)
{
	return owner >= 0 && static_cast<unsigned>(owner) < N_players && static_cast<unsigned>(owner) < MAX_PLAYERS;
}

} // namespace

namespace
{

// A table of n entries, each v.
template <typename T, std::size_t n>
std::array<T, n> filled(T v)
{
	std::array<T, n> a;
	a.fill(v);
	return a;
}

} // namespace

// Before the first level no object is anyone's own.
std::array<int8_t, MAX_OBJECTS> object_owner = filled<int8_t, MAX_OBJECTS>(-1);
std::array<uint16_t, MAX_OBJECTS> local_to_remote = filled<uint16_t, MAX_OBJECTS>(OBJNUM_NONE_REMOTE);
std::array<std::array<uint16_t, MAX_OBJECTS>, MAX_PLAYERS> remote_to_local = filled<std::array<uint16_t, MAX_OBJECTS>, MAX_PLAYERS>(filled<uint16_t, MAX_OBJECTS>(OBJNUM_NONE_REMOTE));

void reset_network_objects()
{
	local_to_remote.fill(OBJNUM_NONE_REMOTE);
	for (auto &row : remote_to_local)
		row.fill(OBJNUM_NONE_REMOTE);
	object_owner.fill(-1);
}

remote_objnum objnum_local_to_remote(unsigned local)
{
	if (local >= Objects.get_count() || local >= MAX_OBJECTS)
		return {-1, OBJNUM_NONE_REMOTE};
	const int owner = object_owner[local];
	if (owner == -1)
		return {-1, static_cast<uint16_t>(local)};
	if (!is_live_owner(owner))
		Error(src, __LINE__, __func__, "illegal object owner\n");
	const uint16_t remote = local_to_remote[local];
	if (remote >= MAX_OBJECTS)
		Error(src, __LINE__, __func__, "illegal object remote number\n");
	return {static_cast<int8_t>(owner), remote};
}

unsigned objnum_remote_to_local(unsigned remote, int owner)
{
	if (owner == -1 || !is_live_owner(owner))
		return remote;
	if (remote >= MAX_OBJECTS)
		return OBJNUM_NONE_REMOTE;
	return remote_to_local[static_cast<unsigned>(owner)][remote];
}

bool map_objnum_local_to_remote(unsigned local, unsigned remote, int owner)
{
	// The remote number and the owner come from a peer: a pair that names
	// no slot of the tables leaves them as they are. (A joiner records the
	// objects of players its game does not count yet.)
	if (local >= MAX_OBJECTS || remote >= MAX_OBJECTS || owner < 0 || static_cast<unsigned>(owner) >= MAX_PLAYERS)
	{
		con_printf(CON_VERBOSE, "multi: object %u as %u of owner %i not recorded", local, remote, owner);
		return false;
	}
	object_owner[local] = static_cast<int8_t>(owner);
	remote_to_local[static_cast<unsigned>(owner)][remote] = static_cast<uint16_t>(local);
	local_to_remote[local] = static_cast<uint16_t>(remote);
	return true;
}

void map_objnum_local_to_local(objnum_t local)
{
	if (local >= MAX_OBJECTS || Player_num >= MAX_PLAYERS)
		return;
	object_owner[local] = static_cast<int8_t>(Player_num);
	remote_to_local[Player_num][local] = local;
	local_to_remote[local] = local;
}

unsigned multi_ship_colour(unsigned pnum)
{
	if (Game_mode & GM_TEAM)
		return pnum < MAX_PLAYERS && (Netgame.team_vector >> pnum & 1) ? 1 : 0;
	return pnum;
}

void multi_reset_object_texture(object &obj)
{
	if (obj.type == OBJ_GHOST)
		return;
	const unsigned c = multi_ship_colour(obj.id);
	obj.rtype.pobj_info.alt_textures = static_cast<int>(c);
	if (c == 0 || c > MAX_PLAYERS)
		return;
	const unsigned model_num = static_cast<unsigned>(obj.rtype.pobj_info.model_num);
	if (model_num >= N_polygon_models || model_num >= Polygon_models.size())
		return;
	const polymodel &pm = Polygon_models[model_num];
	if (pm.n_textures > N_PLAYER_SHIP_TEXTURES)
		Error(src, __LINE__, __func__, "Too many player ship textures!\n");
	auto &row = multi_player_textures[c - 1];
	for (unsigned i = 0; i < pm.n_textures; ++i)
	{
		const unsigned ptr = pm.first_texture + i;
		if (ptr < ObjBitmapPtrs.size() && ObjBitmapPtrs[ptr] < ObjBitmaps.size())
			row[i] = ObjBitmaps[ObjBitmapPtrs[ptr]];
	}
	if (First_multi_bitmap_num < 0)
		return;
	const unsigned first = static_cast<unsigned>(First_multi_bitmap_num) + 2 * (c - 1);
	for (unsigned k = 0; k < 2; ++k)
		if (first + k < ObjBitmapPtrs.size() && ObjBitmapPtrs[first + k] < ObjBitmaps.size())
			row[4 + k] = ObjBitmaps[ObjBitmapPtrs[first + k]];
}

void multi_reset_player_textures()
{
	for (unsigned p = 0; p < N_players && p < MAX_PLAYERS; ++p)
	{
		const objnum_t n = Players[p].objnum;
		if (Players[p].connected != CONN_STATE_DISCONNECTED && n < Objects.get_count() && Objects.data()[n].type == OBJ_PLAYER)
			multi_reset_object_texture(Objects.data()[n]);
	}
}

void multi_reset_player_object(object &obj)
{
	physics_info &p = obj.mtype.phys_info;
	p.mass = only_player_ship.mass;
	p.drag = only_player_ship.drag;
	p.velocity = p.thrust = p.rotvel = p.rotthrust = {};
	p.turnroll = 0;
	if (obj.type == OBJ_PLAYER)
		p.flags |= PF_TURNROLL | PF_WIGGLE;
	else
		p.flags &= ~(PF_TURNROLL | PF_LEVELLING | PF_WIGGLE);
	polyobj_info &pi = obj.rtype.pobj_info;
	pi.model_num = only_player_ship.model_num;
	pi.subobj_flags = 0;
	for (auto &a : pi.anim_angles)
		a = {};
	obj.render_type = obj.type == OBJ_GHOST ? RT_NONE : RT_POLYOBJ;
	obj.flags = 0;
	multi_reset_object_texture(obj);
}

namespace
{

// The ship or ghost of another player of the game, or null.
object *other_players_ship(unsigned p)
{
	if (p >= MAX_PLAYERS || p == Player_num)
		return nullptr;
	const objnum_t objnum = Players[p].objnum;
	if (objnum >= Objects.get_count())
		return nullptr;
	object &o = *vmobjptr(objnum);
	return o.type == OBJ_PLAYER || o.type == OBJ_GHOST ? &o : nullptr;
}

} // namespace

void multi_make_player_ghost(unsigned p)
{
	object *const ship = other_players_ship(p);
	if (!ship)
	{
		con_printf(CON_VERBOSE, "multi: no ship of player %u to make a ghost", p);
		return;
	}
	ship->type = OBJ_GHOST;
	ship->render_type = RT_NONE;
	ship->movement_type = MT_NONE;
	multi_reset_player_object(*ship);
	multi_strip_robots(p);
}

void multi_make_ghost_player(unsigned p)
{
	object *const ship = other_players_ship(p);
	if (!ship)
	{
		con_printf(CON_VERBOSE, "multi: no ghost of player %u to make a ship", p);
		return;
	}
	ship->type = OBJ_PLAYER;
	ship->movement_type = MT_PHYSICS;
	multi_reset_player_object(*ship);
	init_player_stats_new_ship(p);
}

void change_playernum_to(unsigned new_pnum)
{
	if (new_pnum >= MAX_PLAYERS)
		return;
	if (Player_num < MAX_PLAYERS && Player_num != new_pnum)
	{
		// The new slot keeps its own ship: the level gave every slot one.
		player &from = Players[Player_num];
		player &to = Players[new_pnum];
		to.callsign = from.callsign;
		to.connected = from.connected;
	}
	Player_num = new_pnum;
}

unsigned multi_delete_extra_objects()
{
	unsigned ships = 0;
	const bool robots = Game_mode & GM_MULTI_ROBOTS;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = *vmobjptr(static_cast<objnum_t>(i));
		switch (o.type)
		{
		case OBJ_PLAYER:
		case OBJ_GHOST:
			++ships;
			continue;
		case OBJ_NONE:
		case OBJ_HOSTAGE:
		case OBJ_POWERUP:
		case OBJ_CNTRLCEN:
			continue;
		case OBJ_ROBOT:
			if (robots)
				continue;
#if VK_GAME == 2
			// Without robots in the game, what a robot carries is left
			// in the mine.
			if (o.contains_count > 0 && o.contains_type == OBJ_POWERUP)
				object_create_robot_egg(o);
#endif // VK_GAME == 2
			break;
		case OBJ_WEAPON:
#if VK_GAME == 2
			if (o.id == PLACED_MINE_ID)
				continue;
#endif // VK_GAME == 2
			break;
		default:
			break;
		}
		obj_delete(vmobjptridx(static_cast<objnum_t>(i)));
	}
	return ships;
}

bool multi_object_is_transferred(const object &obj)
{
	switch (obj.type)
	{
	case OBJ_GHOST:
	case OBJ_ROBOT:
	case OBJ_HOSTAGE:
	case OBJ_PLAYER:
	case OBJ_POWERUP:
	case OBJ_CNTRLCEN:
		return true;
#if VK_GAME == 2
	case OBJ_WEAPON:
		return obj.id == PLACED_MINE_ID;
#endif // VK_GAME == 2
	default:
		return false;
	}
}

} // namespace vks
