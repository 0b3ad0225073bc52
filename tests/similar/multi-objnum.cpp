// Object numbers across the machines of a network game: the translation
// tables and their refusals, ship and ghost conversions, the ships' player
// textures and the objects a network level drops.
#include "bm.h"
#include "game.h"
#include "mine-fixture.h"
#include "multi.h"
#include "object.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using namespace vks;

// Fixture without a level: the number tables are globals shared by the whole test program, so they
// are emptied before and after each test.
class ObjNum : public testing::Test
{
      protected:
	void SetUp() override
	{
		reset_network_objects();
		N_players = 4;
		Player_num = 0;
		// Local numbers 0 to 199 now count as objects, so 200 is the first one past the end, a
		// limit LocalToRemote relies on.
		Objects.set_count(200);
	}
	void TearDown() override
	{
		reset_network_objects();
		N_players = 1;
		Player_num = 0;
		Objects.set_count(1);
	}
};

// One lookup: the number a peer uses, the player slot that owns it, and the number expected here,
// where 65535 stands for no object.
struct remote_case
{
	unsigned remote;
	int owner;
	unsigned local;
};

// Googletest finds this by argument-dependent lookup and uses it to print the parameter, so it has
// to stay in the same namespace as remote_case.
std::ostream &operator<<(std::ostream &os, const remote_case &c)
{
	return os << "remote " << c.remote << " of owner " << c.owner;
}

class RemoteToLocal : public ObjNum, public testing::WithParamInterface<remote_case>
{
};

TEST_P(RemoteToLocal, WithFourPlayers)
{
	// Every case runs against this single entry, local 120 for number 55 of owner 3; an assertion,
	// since the lookups mean nothing if it was refused.
	ASSERT_TRUE(map_objnum_local_to_remote(120, 55, 3));
	EXPECT_EQ(objnum_remote_to_local(GetParam().remote, GetParam().owner), GetParam().local);
}

// Owners -1, 9 and -5 are no player slots, so 17 comes back unchanged. With a real owner only a
// recorded pair translates: 55 of owner 3 gives 120, while its neighbour 56, the same 55 under
// owner 2, and 400 give 65535.
INSTANTIATE_TEST_SUITE_P(Multi, RemoteToLocal,
                         testing::ValuesIn(std::vector<remote_case>{
                             {17, -1, 17},
                             {17, 9, 17},
                             {17, -5, 17},
                             {400, 2, 65535},
                             {55, 3, 120},
                             {56, 3, 65535},
                             {55, 2, 65535},
                         }));

TEST_F(ObjNum, LocalToRemote)
{
	ASSERT_TRUE(map_objnum_local_to_remote(120, 55, 3));
	EXPECT_EQ(objnum_local_to_remote(120), (remote_objnum{3, 55}));
	EXPECT_EQ(remote_to_local[3][55], 120);
	EXPECT_EQ(objnum_local_to_remote(7), (remote_objnum{-1, 7})) << "no owner";
	EXPECT_EQ(objnum_local_to_remote(200), (remote_objnum{-1, 65535})) << "past the highest object";
	// Must precede the mapping below, which records the current player as owner and the same
	// number on both sides: 30 becomes owner 2, number 30.
	Player_num = 2;
	map_objnum_local_to_local(30);
	EXPECT_EQ(objnum_local_to_remote(30), (remote_objnum{2, 30}));
	EXPECT_EQ(objnum_remote_to_local(30, 2), 30u);
}

// Numbers a peer sent that name nothing here change no table.
TEST_F(ObjNum, PeersNumbersOutOfRangeAreNotRecorded)
{
	// Each row breaks one limit: a remote number of 350, a local number of 350, then owners just
	// past the eight slots, negative, and far too large.
	const struct
	{
		unsigned local, remote;
		int owner;
	} bad[] = {{120, 350, 1}, {350, 5, 1}, {120, 5, 8}, {120, 5, -1}, {120, 5, 127}};
	for (const auto &b : bad)
	{
		EXPECT_FALSE(map_objnum_local_to_remote(b.local, b.remote, b.owner)) << b.local << " " << b.remote << " " << b.owner;
		EXPECT_EQ(object_owner[120], -1);
		EXPECT_EQ(local_to_remote[120], 65535);
	}
	// The loop above only looks at local slot 120; this scan covers every owner's row, so an entry
	// written at some other place is noticed too.
	for (const auto &row : remote_to_local)
		for (uint16_t v : row)
			ASSERT_EQ(v, 65535);
}

// Ships in a row of cubes with a model of six textures; the two colour
// textures of colour c are entries 10 + 2 (c - 1) and the next.
class Ships : public testing::Test
{
      protected:
	unsigned saved_models = 0;
	int saved_first_multi = 0;
	void SetUp() override
	{
		// The cubes come first because obj_create below places the ships in segment 0.
		mine_fixture::install(mine_fixture::cube_row(2));
		init_objects();
		reset_network_objects();
		saved_models = N_polygon_models;
		saved_first_multi = First_multi_bitmap_num;
		N_polygon_models = 1;
		Polygon_models[0].n_textures = 6;
		Polygon_models[0].first_texture = 0;
		// Entry i leads to bitmap 100 + i, so an index in an expectation tells its entry directly:
		// 118 is entry 18.
		for (unsigned i = 0; i < 40; ++i)
		{
			ObjBitmapPtrs[i] = static_cast<uint16_t>(i);
			ObjBitmaps[i] = bitmap_index{static_cast<uint16_t>(100 + i)};
		}
		First_multi_bitmap_num = 10;
		only_player_ship.model_num = 0;
		N_players = 8;
		Player_num = 0;
		for (unsigned i = 0; i < 8; ++i)
		{
			const imobjptridx_t o = obj_create(OBJ_PLAYER, static_cast<uint8_t>(i), 0, mine_fixture::at(10, 10, 10), nullptr, vkc::F1_0, CT_NONE, MT_PHYSICS, RT_POLYOBJ);
			Players[i].objnum = o.get_unchecked_index();
		}
		Game_mode = GM_NETWORK;
		Netgame.team_vector = 0;
	}
	void TearDown() override
	{
		N_polygon_models = saved_models;
		First_multi_bitmap_num = saved_first_multi;
		N_players = 1;
		Game_mode = GM_GAME_OVER;
		Netgame.team_vector = 0;
		init_objects();
	}
	// Looks the object up through Players on each call, so a test that overwrites objnum can't use
	// this for that player afterwards.
	object &ship(unsigned p) { return *vmobjptr(Players[p].objnum); }
};

TEST_F(Ships, TexturesOfTheShipColour)
{
	// Bit 5 puts player 5 in team 1 and leaves the others in team 0.
	Netgame.team_vector = 1 << 5;
	Game_mode = GM_NETWORK | GM_TEAM;
	multi_reset_object_texture(ship(5));
	EXPECT_EQ(ship(5).rtype.pobj_info.alt_textures, 1) << "team 1";
	// Colour c fills row c - 1. The first four textures stay the model's own, and the last two
	// become entries 10 and 11 for colour 1.
	EXPECT_EQ(multi_player_textures[0][0].index, 100);
	EXPECT_EQ(multi_player_textures[0][3].index, 103);
	EXPECT_EQ(multi_player_textures[0][4].index, 110);
	EXPECT_EQ(multi_player_textures[0][5].index, 111);
	Game_mode = GM_NETWORK;
	multi_reset_object_texture(ship(5));
	EXPECT_EQ(ship(5).rtype.pobj_info.alt_textures, 5) << "anarchy: the player number";
	// Colour 5 starts at entry 10 + 2 * 4 = 18, hence bitmaps 118 and 119 in row 4.
	EXPECT_EQ(multi_player_textures[4][4].index, 118);
	EXPECT_EQ(multi_player_textures[4][5].index, 119);
	multi_reset_object_texture(ship(0));
	EXPECT_EQ(ship(0).rtype.pobj_info.alt_textures, 0) << "colour 0 keeps the model's own";
}

TEST_F(Ships, GhostAndBackAgain)
{
	ship(3).mtype.phys_info.velocity = mine_fixture::at(1, 2, 3);
	// PF_BOUNCE is set along with the other three to show that ghosting clears selected flags, not
	// the whole field.
	ship(3).mtype.phys_info.flags = PF_TURNROLL | PF_LEVELLING | PF_WIGGLE | PF_BOUNCE;
	multi_make_player_ghost(3);
	EXPECT_EQ(ship(3).type, OBJ_GHOST);
	EXPECT_EQ(ship(3).render_type, RT_NONE);
	EXPECT_EQ(ship(3).movement_type, MT_NONE);
	EXPECT_EQ(ship(3).mtype.phys_info.velocity, vms_vector{});
	EXPECT_EQ(ship(3).mtype.phys_info.flags, PF_BOUNCE) << "turn-roll, levelling and wiggle cleared";
	multi_make_ghost_player(3);
	EXPECT_EQ(ship(3).type, OBJ_PLAYER);
	EXPECT_EQ(ship(3).render_type, RT_POLYOBJ);
	EXPECT_EQ(ship(3).movement_type, MT_PHYSICS);
	// Masked to the two flags that must be back after the return to a player; levelling and bounce
	// are left unchecked.
	EXPECT_EQ(ship(3).mtype.phys_info.flags & (PF_TURNROLL | PF_WIGGLE), PF_TURNROLL | PF_WIGGLE);
	EXPECT_EQ(ship(3).rtype.pobj_info.alt_textures, 3);
	multi_make_player_ghost(0);
	EXPECT_EQ(ship(0).type, OBJ_PLAYER) << "the local ship is never a ghost";
	// Neither an object number that belongs to no ship nor player 9 of eight has a result to
	// compare; the calls only have to return.
	Players[6].objnum = 400;
	multi_make_player_ghost(6);
	multi_make_ghost_player(9);
}

TEST_F(Ships, ANewSlotTakesTheLocalPlayersRecord)
{
	Player_num = 1;
	Players[1].callsign = {'g', 'u', 'e', 's', 't'};
	Players[1].connected = CONN_STATE_WAITING;
	// Differs from slot 4's objnum, so the last check can tell a kept ship number from a copied
	// one.
	Players[1].objnum = 77;
	Players[4].objnum = 5;
	change_playernum_to(4);
	EXPECT_EQ(Player_num, 4u);
	EXPECT_STREQ(Players[4].callsign.data(), "guest");
	EXPECT_EQ(Players[4].connected, CONN_STATE_WAITING);
	EXPECT_EQ(Players[4].objnum, 5) << "the slot's own ship";
	// TearDown leaves Player_num alone, so the test puts it back itself.
	Player_num = 0;
}

// A network level keeps what every machine has the same of.
TEST_F(Ships, ExtraObjectsOfANetworkLevel)
{
	// Returns the number instead of a reference, so the slot can still be read by number once its
	// object is deleted.
	const auto make = [](uint8_t type, uint8_t id)
	{ return obj_create(type, id, 1, mine_fixture::at(10, 10, 30), nullptr, vkc::F1_0, CT_NONE, MT_NONE, RT_NONE).get_unchecked_index(); };
	const objnum_t robot = make(OBJ_ROBOT, 0), powerup = make(OBJ_POWERUP, 1), hostage = make(OBJ_HOSTAGE, 0), reactor = make(OBJ_CNTRLCEN, 0);
	const objnum_t clutter = make(OBJ_CLUTTER, 0), weapon = make(OBJ_WEAPON, 3), mine = make(OBJ_WEAPON, 51), ghost = make(OBJ_GHOST, 0);
	// The pass with robots has to run first: both passes work on the same objects, and the second
	// one removes the robot.
	Game_mode = GM_NETWORK | GM_MULTI_ROBOTS;
	EXPECT_EQ(multi_delete_extra_objects(), 10u) << "the eight ships and the ghost, and the host's own";
	EXPECT_EQ(Objects.data()[robot].type, OBJ_ROBOT) << "a game with robots";
	EXPECT_EQ(Objects.data()[clutter].type, OBJ_NONE);
	EXPECT_EQ(Objects.data()[weapon].type, OBJ_NONE);
	Game_mode = GM_NETWORK;
	multi_delete_extra_objects();
	EXPECT_EQ(Objects.data()[robot].type, OBJ_NONE);
	for (const objnum_t kept : {powerup, hostage, reactor, ghost})
		EXPECT_NE(Objects.data()[kept].type, OBJ_NONE) << kept;
#if VK_GAME == 2
	// Has the same type as the deleted weapon, so it is the id, 51 against 3, that decides which
	// one stays.
	EXPECT_EQ(Objects.data()[mine].type, OBJ_WEAPON) << "a placed mine stays";
#else
	EXPECT_EQ(Objects.data()[mine].type, OBJ_NONE) << "game 1 has no placed mines";
#endif // VK_GAME == 2
}

} // namespace
