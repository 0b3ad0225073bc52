// The object pool: its limits, what a new object starts with, the free
// list after a rebuild, signatures, segment lists, deletion and attached
// explosions, in a row of cubes.
#include "ai.h"
#include "console.h"
#include "frametime.h"
#include "game-seams.h"
#include "gameseg.h"
#include "mine-fixture.h"
#include "object.h"
#include "playsave.h"
#include "render.h"
#include "weapon.h"
#include "fake-clock.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vks;
using mine_fixture::at;

namespace
{

// The middle of cube k of the row.
vms_vector in_cube(int k)
{
	// Each cube is 20 units deep along z and the row keeps x and y at 10, so cube 0 has its middle
	// at z 10, cube 1 at 30 and cube 2 at 50.
	return at(10, 10, 20 * k + 10);
}

// Fixture with three cubes and a fresh object pool. After SetUp the ship is the one live object,
// in slot 0, so the first object a test makes lands in slot 1 and the tests can count on fixed
// slot numbers.
class pool : public testing::Test
{
      protected:
	void SetUp() override
	{
		// The mine goes in before init_objects because objects are linked into segments. The
		// debris setting and game mode are set as well, since both change whether obj_create
		// accepts debris.
		mine_fixture::install(mine_fixture::cube_row(3));
		init_objects();
		PlayerCfg.PersistentDebris = 0;
		Game_mode = 0;
	}
	void TearDown() override
	{
		PlayerCfg.PersistentDebris = 0;
		Game_mode = GM_GAME_OVER;
	}
	static imobjptridx_t make(uint8_t type, int cube = 0, uint8_t ctype = CT_NONE, uint8_t rtype = RT_NONE)
	{
		// The null orientation gives the identity matrix, and the position is the middle of the
		// cube that is named as the segment, so the object stays in that segment. The result is
		// object_none when the pool refuses it.
		return obj_create(type, 0, static_cast<segnum_t>(cube), in_cube(cube), nullptr, F1_0, ctype, MT_NONE, rtype);
	}
	static std::vector<objnum_t> list_of(segnum_t s)
	{
		std::vector<objnum_t> v;
		// Walks from the segment's head through the next links until object_none. The size check
		// ends the walk after MAX_OBJECTS + 1 entries, so a list that loops back on itself gives a
		// wrong result and a failed test instead of a hang.
		for (objnum_t o = Segments.data()[s].objects; o != object_none && v.size() <= MAX_OBJECTS; o = Objects.data()[o].next)
			v.push_back(o);
		return v;
	}
};

// A pool filled to a limit and the object that must then be refused or
// made.
struct limit_case
{
	const char *what;
	uint8_t fill_type;
	// With the ship counted, a fill of 348 leaves one of the 350 slots free, and a fill of 349
	// leaves none.
	unsigned fill; // objects made first (the ship, object 0, is there too)
	int persistent_debris;
	int game_mode;
	uint8_t type; // of the object then made
	vms_vector pos;
	// The segment the caller claims. obj_create checks it against the position, so the object can
	// end up in another one, which made_in names.
	segnum_t seg;
	bool made;
	// Read only when made is true; the refused rows hold 0 as a filler.
	segnum_t made_in;
};

// Lets gtest print the case's description when a test fails, in place of its raw bytes.
std::ostream &operator<<(std::ostream &os, const limit_case &c)
{
	return os << c.what;
}

class pool_limit : public pool, public testing::WithParamInterface<limit_case>
{
};

TEST_P(pool_limit, RefusesOrMakes)
{
	const auto &c = GetParam();
	// Both settings must be in place before the filling, because the debris among the fill objects
	// go through the same limit check as the last object.
	PlayerCfg.PersistentDebris = c.persistent_debris;
	Game_mode = c.game_mode;
	for (unsigned i = 0; i < c.fill; ++i)
		ASSERT_NE(make(c.fill_type), object_none) << "filling, object " << i;
	// Taken after the filling, so the checks below measure the effect of the one obj_create call
	// alone.
	const unsigned before = num_objects, count = Objects.get_count(), debris = Debris_object_count;
	const imobjptridx_t o = obj_create(c.type, 0, c.seg, c.pos, nullptr, F1_0, CT_NONE, MT_NONE, RT_NONE);
	if (!c.made)
	{
		// A refusal must leave no trace: the number of live objects, the end of the used slots and
		// the debris count all stay as they were. A slot taken and not given back would show here.
		EXPECT_EQ(o, object_none);
		EXPECT_EQ(num_objects, before);
		EXPECT_EQ(Objects.get_count(), count);
		EXPECT_EQ(Debris_object_count, debris);
		return;
	}
	ASSERT_NE(o, object_none);
	EXPECT_EQ(num_objects, before + 1);
	EXPECT_EQ(static_cast<object *>(o)->segnum, c.made_in);
	const auto l = list_of(c.made_in);
	ASSERT_FALSE(l.empty());
	EXPECT_EQ(l.front(), static_cast<objnum_t>(o)) << "new objects go to the head of the list";
}

// The debris rows pin the limit at 15: with 14 present one more is made, with 15 it is refused.
// Persistent debris lifts the limit, but not in a network game, and other types ignore it. In the
// last two rows the position decides: the middle of cube 2 claimed as segment 1 gives segment 2,
// and x = 50 lies beside the row, so nothing is made.
const limit_case limit_cases[] = {
    {"the 350th object", OBJ_POWERUP, 348, 0, 0, OBJ_POWERUP, in_cube(1), 1, true, 1},
    {"a full pool", OBJ_POWERUP, 349, 0, 0, OBJ_POWERUP, in_cube(1), 1, false, 0},
    {"the fifteenth debris", OBJ_DEBRIS, 14, 0, 0, OBJ_DEBRIS, in_cube(0), 0, true, 0},
    {"the sixteenth debris", OBJ_DEBRIS, 15, 0, 0, OBJ_DEBRIS, in_cube(0), 0, false, 0},
    {"the sixteenth debris, persistent", OBJ_DEBRIS, 15, 1, 0, OBJ_DEBRIS, in_cube(0), 0, true, 0},
    {"the sixteenth debris, persistent in a network game", OBJ_DEBRIS, 15, 1, GM_NETWORK, OBJ_DEBRIS, in_cube(0), 0, false, 0},
    {"other objects beside much debris", OBJ_DEBRIS, 15, 0, 0, OBJ_POWERUP, in_cube(0), 0, true, 0},
    {"a point in the next cube", OBJ_POWERUP, 0, 0, 0, OBJ_POWERUP, in_cube(2), 1, true, 2},
    {"a point outside the mine", OBJ_POWERUP, 0, 0, 0, OBJ_POWERUP, at(50, 10, 10), 0, false, 0},
};
INSTANTIATE_TEST_SUITE_P(Limits, pool_limit, testing::ValuesIn(limit_cases));

// The fields a new object of each kind starts with.
struct default_case
{
	const char *what;
	uint8_t type, ctype, rtype;
	// Run after the checks common to all kinds. It should read only the parts of the object that
	// the row's control, movement and render kinds fill in.
	std::function<void(const object &)> check;
};

std::ostream &operator<<(std::ostream &os, const default_case &c)
{
	return os << c.what;
}

class pool_default : public pool, public testing::WithParamInterface<default_case>
{
};

TEST_P(pool_default, NewObjectsStartWith)
{
	const auto &c = GetParam();
	// A time other than zero, so a creation time taken from the clock can be told from a field
	// that was merely cleared. It goes back to 0 before the first assertion, so a failure can't
	// carry it into later tests.
	GameTime64 = 1234 * F1_0;
	// A quarter turn about the y axis. It differs from the identity matrix, so the camera row
	// shows that a given orientation is copied, while the other rows pass null and must get the
	// identity.
	const vms_matrix turned{{0, 0, F1_0}, {0, F1_0, 0}, {-F1_0, 0, 0}};
	const imobjptridx_t h = obj_create(c.type, 3, 1, in_cube(1), c.type == OBJ_CAMERA ? &turned : nullptr, 2 * F1_0, c.ctype, MT_PHYSICS, c.rtype);
	GameTime64 = 0;
	ASSERT_NE(h, object_none);
	const object &o = *static_cast<object *>(h);
	EXPECT_EQ(o.type, c.type);
	EXPECT_EQ(o.id, 3);
	EXPECT_EQ(o.pos, in_cube(1));
	EXPECT_EQ(o.last_pos, in_cube(1));
	EXPECT_EQ(o.size, 2 * F1_0);
	EXPECT_EQ(o.shields, 20 * F1_0);
	EXPECT_EQ(o.lifeleft, IMMORTAL_TIME);
	EXPECT_EQ(o.contains_type, -1);
	EXPECT_EQ(o.contains_id, -1);
	EXPECT_EQ(o.contains_count, 0);
	EXPECT_EQ(o.matcen_creator, 0);
	EXPECT_EQ(o.attached_obj, object_none);
	EXPECT_EQ(o.flags, 0);
	// Signatures start at 1, so 0 would mean that none was given out.
	EXPECT_NE(o.signature, 0);
	if (c.type == OBJ_CAMERA)
		EXPECT_EQ(o.orient, turned);
	else
		EXPECT_EQ(o.orient, (vms_matrix{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}}));
	c.check(o);
}

const default_case default_cases[] = {
    {"a powerup", OBJ_POWERUP, CT_POWERUP, RT_POWERUP, [](const object &o)
     {
	     EXPECT_EQ(o.ctype.powerup_info.count, 1);
	     EXPECT_EQ(o.ctype.powerup_info.flags, 0);
	     EXPECT_EQ(o.ctype.powerup_info.creation_time, 1234 * F1_0);
     }},
    {"a robot model", OBJ_ROBOT, CT_AI, RT_POLYOBJ, [](const object &o)
     {
	     EXPECT_EQ(o.rtype.pobj_info.tmap_override, -1);
	     EXPECT_EQ(o.rtype.pobj_info.subobj_flags, 0);
	     EXPECT_EQ(o.rtype.pobj_info.alt_textures, 0);
     }},
    {"an explosion", OBJ_FIREBALL, CT_EXPLOSION, RT_FIREBALL, [](const object &o)
     {
	     EXPECT_EQ(o.ctype.expl_info.attach_parent, object_none);
	     EXPECT_EQ(o.ctype.expl_info.prev_attach, object_none);
	     EXPECT_EQ(o.ctype.expl_info.next_attach, object_none);
     }},
    {"a camera, turned", OBJ_CAMERA, CT_NONE, RT_NONE, [](const object &o)
     {
	     // Every row is made with MT_PHYSICS, but a camera gets no physics flags from it.
	     EXPECT_EQ(o.mtype.phys_info.flags, 0);
     }},
};
INSTANTIATE_TEST_SUITE_P(Kinds, pool_default, testing::ValuesIn(default_cases));

TEST_F(pool, AWeaponStartsItsFlightRecord)
{
	GameTime64 = 77 * F1_0;
	// obj_create takes the persistent flag from the weapon's table entry at the moment of
	// creation, so the entry is changed before each object is made and set back after the loop.
	for (const int persistent : {0, 1})
	{
		Weapon_info[LASER_ID].persistent = static_cast<int8_t>(persistent);
		const imobjptridx_t h = obj_create(OBJ_WEAPON, LASER_ID, 0, in_cube(0), nullptr, F1_0, CT_WEAPON, MT_PHYSICS, RT_LASER);
		ASSERT_NE(h, object_none);
		const object &o = *static_cast<object *>(h);
		const laser_info &l = o.ctype.laser_info;
		EXPECT_EQ(l.creation_time, 77 * F1_0);
		EXPECT_EQ(l.last_hitobj, object_none);
		EXPECT_EQ(l.multiplier, F1_0);
		EXPECT_EQ(l.last_afterburner_time, 0);
		// Bit 0 stands for the ship's slot: a new weapon must not count it as already hit.
		EXPECT_FALSE(l.hitobj_list.test(0));
		EXPECT_EQ(o.mtype.phys_info.flags, persistent ? PF_PERSISTENT : 0) << "persistent " << persistent;
	}
	Weapon_info[LASER_ID].persistent = 0;
	GameTime64 = 0;
}

// Slots left live before the rebuild, and the slots the next objects
// then take.
struct rebuild_case
{
	const char *what;
	std::vector<unsigned> live;
	// The expected Objects.get_count(), which is one past the highest live slot and not the number
	// of live objects: live slots 0, 2 and 4 give 5. An empty pool still gives 1.
	unsigned count;
	std::vector<unsigned> next;
};

std::ostream &operator<<(std::ostream &os, const rebuild_case &c)
{
	return os << c.what;
}

class pool_rebuild : public pool, public testing::WithParamInterface<rebuild_case>
{
};

TEST_P(pool_rebuild, TakesTheLowestFreeSlotFirst)
{
	const auto &c = GetParam();
	// The types are written directly, without obj_delete, so the free list and counts are now out
	// of date. special_reset_objects has to work them out again from the types alone.
	for (auto &o : Objects)
		o.type = OBJ_NONE;
	const std::set<unsigned> live(c.live.begin(), c.live.end());
	for (unsigned i : live)
		Objects.data()[i].type = OBJ_CLUTTER;
	special_reset_objects();
	EXPECT_EQ(num_objects, live.size());
	EXPECT_EQ(Objects.get_count(), c.count);
	for (unsigned want : c.next)
	{
		const imobjptridx_t h = obj_allocate();
		ASSERT_NE(h, object_none);
		EXPECT_EQ(static_cast<objnum_t>(h), want);
		// Gives the slot a live type, so that code which goes by the type sees it as in use.
		static_cast<object *>(h)->type = OBJ_CLUTTER;
	}
}

// Holes are used up from the bottom before the slots past the end: with 0, 2 and 4 live the next
// slots are 1, 3 and then 5.
const rebuild_case rebuild_cases[] = {
    {"an empty pool", {}, 1, {0, 1, 2}},
    {"slots 0 to 2", {0, 1, 2}, 3, {3, 4}},
    {"holes at 1 and 3", {0, 2, 4}, 5, {1, 3, 5}},
    {"only the last slot", {349}, 350, {0, 1}},
    {"all but 348", []
     {
	     // Builds the list of 349 live slots in place. The free slot lies below the live slot 349,
	     // so the count stays at 350 although an object still fits.
	     std::vector<unsigned> v;
	     for (unsigned i = 0; i < MAX_OBJECTS; ++i)
		     if (i != 348)
			     v.push_back(i);
	     return v;
     }(),
     350,
     {348}},
};
INSTANTIATE_TEST_SUITE_P(Rebuilds, pool_rebuild, testing::ValuesIn(rebuild_cases));

TEST_F(pool, AFullPoolAllocatesNothing)
{
	// With a live type in each slot the rebuild finds nothing for the free list, and obj_allocate
	// must report that with object_none.
	for (auto &o : Objects)
		o.type = OBJ_CLUTTER;
	special_reset_objects();
	EXPECT_EQ(num_objects, MAX_OBJECTS);
	EXPECT_EQ(obj_allocate(), object_none);
}

TEST_F(pool, SignaturesWrapAndSkipLiveOnes)
{
	const imobjptridx_t a = make(OBJ_CLUTTER), b = make(OBJ_CLUTTER);
	object &oa = *static_cast<object *>(a), &ob = *static_cast<object *>(b);
	// The two lowest signatures are held by hand, because they are the first ones tried after the
	// wrap from 0x7fff.
	oa.signature = 1;
	ob.signature = 2;
	std::set<object_signature_t> seen;
	object_signature_t s = 0;
	// One pass through the range takes at most 0x7fff draws. The bound of 0x8000 turns a generator
	// that never reaches the top into a failed assertion below instead of an endless loop.
	for (unsigned n = 0; n < 0x8000 && s != 0x7fff; ++n)
	{
		s = obj_get_signature();
		ASSERT_GE(s, 1);
		ASSERT_LE(s, 0x7fff);
		ASSERT_NE(s, 1);
		ASSERT_NE(s, 2);
	}
	ASSERT_EQ(s, 0x7fff);
	EXPECT_EQ(obj_get_signature(), 3) << "after 32767 come 1 and 2, both held";
	obj_delete(b);
	// Runs to the top of the range once more, so that the next draw wraps with only signature 1
	// still held.
	for (s = 0; s != 0x7fff;)
		s = obj_get_signature();
	EXPECT_EQ(obj_get_signature(), 2) << "1 is held, 2 is free again";
}

TEST_F(pool, DeletingLowersTheCountPastFreeSlots)
{
	std::vector<imobjptridx_t> made;
	for (int i = 0; i < 5; ++i)
		made.push_back(make(OBJ_CLUTTER, i % 3));
	// Five objects and the ship fill slots 0 to 5, hence a count of 6.
	ASSERT_EQ(Objects.get_count(), 6u);
	obj_delete(made[2]); // slot 3
	obj_delete(made[3]); // slot 4
	EXPECT_EQ(Objects.get_count(), 6u) << "slot 5 is still in use";
	// With slot 5 gone the count has to fall past the already free slots 4 and 3 as well, to one
	// past slot 2. Lowering it by one per deletion would leave it at 5.
	obj_delete(made[4]);
	EXPECT_EQ(Objects.get_count(), 3u);
	EXPECT_EQ(num_objects, 3u);
	// Deletion puts a slot at the front of the free list, so the order here is last freed, first
	// used. Only a rebuild sorts the list from the lowest slot up.
	EXPECT_EQ(static_cast<objnum_t>(obj_allocate()), 5) << "the last slot freed is taken first";
}

TEST_F(pool, DeletingTheOnlyObjectLeavesCountOne)
{
	obj_delete(vmobjptridx(0u));
	// The count never drops below 1, even with no live object, so it can't be used to tell whether
	// the pool is empty.
	EXPECT_EQ(Objects.get_count(), 1u);
	EXPECT_EQ(num_objects, 0u);
	EXPECT_TRUE(list_of(0).empty());
}

TEST_F(pool, DeletingAViewerHandsTheViewToTheShip)
{
	const imobjptridx_t cam = make(OBJ_CAMERA, 1);
	// Viewer is a plain pointer into the pool. Left alone, it would point at a free slot once the
	// camera is deleted, so obj_delete has to move it to ConsoleObject.
	Viewer = static_cast<object *>(cam);
	obj_delete(cam);
	EXPECT_EQ(Viewer, ConsoleObject);
}

TEST_F(pool, DeletingAParentDetachesEveryExplosion)
{
	const imobjptridx_t parent = make(OBJ_ROBOT, 1);
	std::vector<imobjptridx_t> ex;
	for (int i = 0; i < 3; ++i)
	{
		ex.push_back(make(OBJ_FIREBALL, 1, CT_EXPLOSION, RT_FIREBALL));
		obj_attach(vmobjptridx(static_cast<objnum_t>(parent)), vmobjptridx(static_cast<objnum_t>(ex.back())));
	}
	// obj_attach puts the new explosion at the head of the parent's chain, so the parent names the
	// last one and the chain runs ex[2], ex[1], ex[0].
	EXPECT_EQ(static_cast<object *>(parent)->attached_obj, static_cast<objnum_t>(ex[2]));
	obj_delete(vmobjptridx(static_cast<objnum_t>(parent)));
	// Deletion has to walk the whole chain. An explosion that kept its flag or links would refer
	// to a slot that another object may take later.
	for (const auto &e : ex)
	{
		const object &o = *static_cast<object *>(e);
		EXPECT_FALSE(o.flags & OF_ATTACHED) << "explosion " << static_cast<objnum_t>(e);
		EXPECT_EQ(o.ctype.expl_info.next_attach, object_none);
		EXPECT_EQ(o.ctype.expl_info.prev_attach, object_none);
	}
}

TEST_F(pool, DetachingTheMiddleExplosionKeepsTheChain)
{
	const imobjptridx_t parent = make(OBJ_ROBOT, 1);
	std::vector<objnum_t> ex;
	for (int i = 0; i < 3; ++i)
	{
		ex.push_back(make(OBJ_FIREBALL, 1, CT_EXPLOSION, RT_FIREBALL));
		obj_attach(vmobjptridx(static_cast<objnum_t>(parent)), vmobjptridx(ex.back()));
	}
	// The chain is ex[2], ex[1], ex[0]. Taking out the middle one must join its two neighbours in
	// both directions, while the parent's link to the head stays.
	obj_detach_one(vmobjptridx(ex[1]));
	const object &p = *static_cast<object *>(parent);
	ASSERT_EQ(p.attached_obj, ex[2]);
	EXPECT_EQ(Objects.data()[ex[2]].ctype.expl_info.next_attach, ex[0]);
	EXPECT_EQ(Objects.data()[ex[0]].ctype.expl_info.prev_attach, ex[2]);
}

TEST_F(pool, RelinkAllRebuildsTheSegmentLists)
{
	const objnum_t a = make(OBJ_CLUTTER, 1), b = make(OBJ_CLUTTER, 2);
	// The old list heads hold a wrong slot, so the relinking passes only if it clears them first
	// and goes by each object's own segnum.
	for (unsigned s = 0; s < 3; ++s)
		Segments.data()[s].objects = 7; // garbage
	Objects.data()[b].segnum = 9000 - 1;    // beyond the mine: segment 0
	obj_relink_all();
	EXPECT_EQ(list_of(1), std::vector<objnum_t>{a});
	// The ship in slot 0 is linked first and b is then put in front of it, so the higher slot
	// leads the list.
	EXPECT_EQ(list_of(0), (std::vector<objnum_t>{b, 0}));
	EXPECT_TRUE(list_of(2).empty());
}

TEST_F(pool, ObjectsFindTheirSegmentOrMoveToTheCentre)
{
	const objnum_t a = make(OBJ_CLUTTER, 0), b = make(OBJ_CLUTTER, 1);
	// Only the position is changed; segnum and the list of cube 0 still hold the old place.
	// fix_object_segs must find cube 2 and move the object to that segment's list.
	Objects.data()[a].pos = in_cube(2);     // flew on
	Objects.data()[b].pos = at(50, 10, 30); // outside every cube
	fix_object_segs();
	EXPECT_EQ(Objects.data()[a].segnum, 2);
	EXPECT_EQ(list_of(2), std::vector<objnum_t>{a});
	EXPECT_EQ(Objects.data()[b].segnum, 1);
	// No segment holds the point, so the object keeps segment 1 and its position is moved to the
	// middle of that cube.
	EXPECT_EQ(Objects.data()[b].pos, in_cube(1));
	const std::string line = con_buffer.back().line.data();
	// The message prints raw fixed-point numbers with 65536 to the unit: x = 50 shows as 3276800,
	// 10 as 655360 and 30 as 1966080.
	EXPECT_EQ(line, "Object " + std::to_string(b) + " claims segment 1, but has position {3276800,655360,1966080}; moving to {655360,655360,1966080}");
}

TEST_F(pool, ClearingTransientObjectsKeepsMinesUnlessAll)
{
	const objnum_t laser = obj_create(OBJ_WEAPON, LASER_ID, 0, in_cube(0), nullptr, F1_0, CT_WEAPON, MT_PHYSICS, RT_LASER);
	const objnum_t bomb = obj_create(OBJ_WEAPON, PROXIMITY_ID, 0, in_cube(0), nullptr, F1_0, CT_WEAPON, MT_PHYSICS, RT_POLYOBJ);
	const objnum_t fire = make(OBJ_FIREBALL, 1, CT_EXPLOSION, RT_FIREBALL);
	const objnum_t robot = make(OBJ_ROBOT, 1);
	const objnum_t dying = make(OBJ_ROBOT, 2);
	// Same type as the other robot, so the flag alone must decide that this one goes.
	Objects.data()[dying].flags |= OF_EXPLODING;
	// With 0 the laser, the explosion and the dying robot go while the proximity bomb stays. With
	// 1, below, the bomb goes too. The live objects fall from 6 to 3 and then to 2.
	clear_transient_objects(0);
	EXPECT_EQ(Objects.data()[laser].type, OBJ_NONE);
	EXPECT_EQ(Objects.data()[bomb].type, OBJ_WEAPON);
	EXPECT_EQ(Objects.data()[fire].type, OBJ_NONE);
	EXPECT_EQ(Objects.data()[robot].type, OBJ_ROBOT);
	EXPECT_EQ(Objects.data()[dying].type, OBJ_NONE);
	clear_transient_objects(1);
	EXPECT_EQ(Objects.data()[bomb].type, OBJ_NONE);
	EXPECT_EQ(num_objects, 2u) << "the ship and the robot";
}

} // namespace

namespace
{

// Compressing moves the highest objects down into the free slots: the
// slots in use become 0 to num_objects - 1, each object stays in its
// segment's list, and what names an object by its slot follows it.
TEST_F(pool, CompressingFillsTheFreeSlotsFromTheTop)
{
	for (int i = 0; i < 7; ++i)
		ASSERT_EQ(static_cast<objnum_t>(make(OBJ_CLUTTER, i % 3)), i + 1);
	// Slots 1 to 7; free 2, 4 and 5 and attach an explosion (slot 6) to
	// the object of slot 7.
	object &boom = Objects.data()[6];
	// Slot 6 was made as clutter without a control type. It needs an explosion's data with empty
	// links before obj_attach can put it into the parent's chain.
	boom.control_type = CT_EXPLOSION;
	boom.ctype.expl_info = {0, 0, object_none, object_none, object_none, object_none};
	obj_attach(vmobjptridx(7), vmobjptridx(6));
	// Signatures move with their objects, so they tell which object ended up in which slot after
	// the compression.
	const object_signature_t parent_sig = Objects.data()[7].signature, boom_sig = boom.signature;
	for (const objnum_t i : {2, 4, 5})
		obj_delete(vmobjptridx(i));
	ASSERT_EQ(num_objects, 5u);
	ASSERT_EQ(Objects.get_count(), 8u);
	// The top object fills the lowest hole: 7 goes to 2, then 6 to 4. The live slots are then 0 to
	// 4, so the hole at 5 needs no filling and the count drops from 8 to 5.
	compress_objects();
	EXPECT_EQ(num_objects, 5u);
	EXPECT_EQ(Objects.get_count(), 5u);
	for (unsigned i = 0; i < MAX_OBJECTS; ++i)
		EXPECT_EQ(Objects.data()[i].type != OBJ_NONE, i < 5) << "slot " << i;
	EXPECT_EQ(ConsoleObject, &Objects.data()[0]);
	EXPECT_EQ(Objects.data()[0].type, OBJ_PLAYER);
	// Slot 7 went to 2, slot 6 to 4.
	const object &p = Objects.data()[2], &b = Objects.data()[4];
	EXPECT_EQ(p.signature, parent_sig);
	EXPECT_EQ(b.signature, boom_sig);
	// Both ends of the attachment name the other by slot, so each must be rewritten: the parent's
	// link from 6 to 4 and the explosion's from 7 to 2.
	EXPECT_EQ(p.attached_obj, 4);
	EXPECT_EQ(b.ctype.expl_info.attach_parent, 2);
	EXPECT_TRUE(b.flags & OF_ATTACHED);
	// Every live object is in the list of its own segment once.
	std::multiset<objnum_t> listed;
	for (segnum_t s = 0; s < 3; ++s)
		for (const objnum_t o : list_of(s))
		{
			// A multiset keeps repeats, so an object that is linked into two lists, or twice into
			// one, makes the comparison below fail.
			listed.insert(o);
			EXPECT_EQ(Objects.data()[o].segnum, s) << "object " << o;
		}
	EXPECT_EQ(listed, (std::multiset<objnum_t>{0, 1, 2, 3, 4}));
	// The free list gives the next slot up.
	EXPECT_EQ(static_cast<objnum_t>(make(OBJ_CLUTTER)), 5);
}

// The saved-game object record: 264 bytes with its parts where saved
// games put them.
static_assert(offsetof(object_rw, segnum) == 14 && offsetof(object_rw, pos) == 18 && offsetof(object_rw, orient) == 30 && offsetof(object_rw, size) == 66 && offsetof(object_rw, last_pos) == 74 && offsetof(object_rw, contains_type) == 86 && offsetof(object_rw, lifeleft) == 90 && offsetof(object_rw, mtype) == 94 && offsetof(object_rw, ctype) == 158 && offsetof(object_rw, rtype) == 188);
// Offsets inside the nested parts. The swap cases add them to the start of the part, so
// dying_start_time lies at 158 + 26 = 184 in the record.
static_assert(offsetof(physics_info_rw, rotvel) == 36 && offsetof(physics_info_rw, turnroll) == 60 && offsetof(ai_static_rw, hide_segment) == 12 && offsetof(ai_static_rw, dying_start_time) == 26 && offsetof(polyobj_info_rw, subobj_flags) == 64 && offsetof(vclip_info_rw, framenum) == 8);

// A record of the given kinds whose byte at offset i is i (mod 256).
object_rw patterned(uint8_t type, uint8_t ctype, uint8_t mtype, uint8_t rtype)
{
	object_rw r;
	auto *const b = reinterpret_cast<uint8_t *>(&r);
	// Neighbouring bytes differ, so a reversed field can't look the same as an untouched one.
	for (std::size_t i = 0; i < sizeof(r); ++i)
		b[i] = static_cast<uint8_t>(i);
	// The kinds are written over the pattern last, since object_rw_swap chooses the fields to
	// reverse by them.
	r.type = type;
	r.control_type = ctype;
	r.movement_type = mtype;
	r.render_type = rtype;
	return r;
}

// The bytes of the record from offset on, as a little-endian number of
// width bytes.
uint32_t field_at(const object_rw &r, std::size_t offset, unsigned width)
{
	const auto *const b = reinterpret_cast<const uint8_t *>(&r);
	uint32_t v = 0;
	// Goes from the highest byte down, so the result doesn't depend on the host's byte order and
	// the offset needs no alignment. The bytes 0x12 to 0x15 at offset 18 give 0x15141312.
	for (unsigned i = width; i-- > 0;)
		v = v << 8 | b[offset + i];
	return v;
}

struct rw_swap_case
{
	const char *what;
	uint8_t type, ctype, mtype, rtype;
	// Fields (offset into the record, width) that must come out reversed,
	// and ones that must stay as they were.
	std::vector<std::pair<std::size_t, unsigned>> swapped, kept;
	friend std::ostream &operator<<(std::ostream &os, const rw_swap_case &c) { return os << c.what; }
};

class object_rw_swapping : public testing::TestWithParam<rw_swap_case>
{
};

TEST_P(object_rw_swapping, ReversesEachFieldByTheRecordsKinds)
{
	const auto &c = GetParam();
	const object_rw before = patterned(c.type, c.ctype, c.mtype, c.rtype);
	object_rw r = before;
	object_rw_swap(r, 0);
	EXPECT_EQ(std::memcmp(&r, &before, sizeof(r)), 0) << c << ": no swap asked";
	object_rw_swap(r, 1);
	// Reverses the lowest width bytes, separately from the code under test: 0x15141312 with width
	// 4 becomes 0x12131415, and 0x0706 with width 2 becomes 0x0607.
	const auto reversed = [](uint32_t v, unsigned width)
	{
		uint32_t out = 0;
		for (unsigned i = 0; i < width; ++i, v >>= 8)
			out = out << 8 | (v & 0xff);
		return out;
	};
	for (const auto &[offset, width] : c.swapped)
		EXPECT_EQ(field_at(r, offset, width), reversed(field_at(before, offset, width), width)) << c << ": offset " << offset;
	for (const auto &[offset, width] : c.kept)
		EXPECT_EQ(field_at(r, offset, width), field_at(before, offset, width)) << c << ": offset " << offset;
	// The kinds are single bytes, and swapping twice gives the record back.
	EXPECT_EQ(r.type, c.type);
	EXPECT_EQ(r.control_type, c.ctype);
	// The second swap picks the same fields as the first, because the bytes that hold the kinds
	// were not changed.
	object_rw_swap(r, 1);
	EXPECT_EQ(std::memcmp(&r, &before, sizeof(r)), 0) << c;
}

// Offsets: the common part from 0, mtype 94, ctype 158, rtype 188.
const std::vector<rw_swap_case> rw_swap_cases = {
    {"a robot in physics with a model", OBJ_ROBOT, CT_AI, MT_PHYSICS, RT_POLYOBJ, {{0, 4}, {6, 2}, {14, 2}, {18, 4}, {62, 4}, {90, 4}, {94 + 24, 4}, {94 + 32, 4}, {94 + 60, 2}, {94 + 62, 2}, {158 + 12, 2}, {158 + 22, 4}, {158 + 26, 4}, {188, 4}, {188 + 4 + 59 - 1, 2}, {188 + 72, 4}}, {{4, 1}, {5, 1}, {10, 4}, {86, 4}, {158, 1}, {158 + 1, 4}, {158 + 18, 2}}},
    {"a spinning powerup drawn from a clip", OBJ_POWERUP, CT_POWERUP, MT_SPINNING, RT_POWERUP, {{94, 4}, {94 + 8, 4}, {158, 4}, {158 + 4, 4}, {158 + 8, 4}, {188, 4}, {188 + 4, 4}}, {{94 + 12, 4}, {94 + 60, 2}, {158 + 12, 4}, {188 + 8, 1}, {188 + 9, 4}}},
    {"a weapon in flight", OBJ_WEAPON, CT_WEAPON, MT_PHYSICS, RT_LASER, {{158, 2}, {158 + 2, 2}, {158 + 4, 4}, {158 + 8, 4}, {158 + 12, 2}, {158 + 14, 2}, {158 + 16, 4}}, {{188, 4}, {188 + 72, 4}}},
    {"an explosion", OBJ_FIREBALL, CT_EXPLOSION, MT_NONE, RT_FIREBALL, {{158, 4}, {158 + 4, 4}, {158 + 8, 2}, {158 + 10, 2}, {158 + 12, 2}, {158 + 14, 2}, {188, 4}, {188 + 4, 4}}, {{94, 4}, {94 + 60, 2}, {158 + 16, 4}}},
#if VK_GAME == 2
    {"a light", OBJ_LIGHT, CT_LIGHT, MT_NONE, RT_NONE, {{158, 4}}, {{158 + 4, 4}, {188, 4}}},
#else
    {"a light (its data as a powerup's)", OBJ_LIGHT, CT_LIGHT, MT_NONE, RT_NONE, {{158, 4}, {158 + 4, 4}, {158 + 8, 4}}, {{188, 4}}},
#endif // VK_GAME == 2
    {"a ghost drawn as nothing keeps its model", OBJ_GHOST, CT_NONE, MT_NONE, RT_NONE, {{188, 4}, {188 + 64, 4}}, {{158, 4}}},
    {"a camera drawn as nothing", OBJ_CAMERA, CT_NONE, MT_NONE, RT_NONE, {{0, 4}, {66, 4}}, {{94, 4}, {158, 4}, {188, 4}}},
};

// The kept fields matter as much as the swapped ones: the robot with a model has offsets 188 and
// 188 + 72 reversed, but the weapon drawn as a laser must keep both untouched.
INSTANTIATE_TEST_SUITE_P(Kinds, object_rw_swapping, testing::ValuesIn(rw_swap_cases));

#if VK_GAME == 2
// Robots drawn in a missile's view wake up: a quarter of them per tick,
// the near and unaware ones, and only right after that very render.
struct wake_case
{
	const char *what;
	bool on_its_tick;
	fix distance;
	player_awareness_type_t awareness;
	bool fresh_render;
	bool woken;
	friend std::ostream &operator<<(std::ostream &os, const wake_case &c) { return os << c.what; }
};

class wake_up : public testing::TestWithParam<wake_case>
{
      protected:
	void SetUp() override
	{
		// Eight cubes reach to z = 160. The farthest robot stands 105 units from the missile at z
		// = 115, which is in cube 5 and would be outside a row of three.
		mine_fixture::install(mine_fixture::cube_row(8));
		init_objects();
		Game_mode = 0;
		// Cleared before each case, since the test reads it to see whether the call got as far as
		// recording the missile.
		Ai_last_missile_camera = object_none;
	}
	void TearDown() override
	{
		Ai_last_missile_camera = object_none;
		Game_mode = GM_GAME_OVER;
		init_objects();
	}
};

TEST_P(wake_up, MissileViewsWakeTheRobotsTheyDrew)
{
	const auto &c = GetParam();
	vktest::fake_clock clock(1000);
	const imobjptridx_t missile = obj_create(OBJ_WEAPON, 0, 0, in_cube(0), nullptr, F1_0, CT_WEAPON, MT_NONE, RT_NONE);
	ASSERT_NE(missile, object_none);
	vms_vector where = in_cube(0);
	where.z += c.distance;
	// The distance can put the robot several cubes away, so its segment is searched for from
	// segment 0.
	const imobjptridx_t robot = obj_create(OBJ_ROBOT, 0, find_point_seg(where, 0), where, nullptr, F1_0, CT_AI, MT_NONE, RT_NONE);
	ASSERT_NE(robot, object_none);
	ai_static &aip = static_cast<object *>(robot)->ctype.ai_info;
	// Clears the flags and previous_visibility, so the values checked after the call can come only
	// from the call itself.
	aip = {};
	aip.ail.player_awareness_type = c.awareness;
	const objnum_t robotnum = robot.get_unchecked_index();
	// A robot has its turn when the tick and its slot agree in their lowest two bits. For slot 2,
	// tick 6 matches because 6 & 3 is 2, while tick 7 gives 3 and belongs to another robot.
	d_tick_count = static_cast<int>(robotnum & 3) + (c.on_its_tick ? 4 : 5);
	window_rendered_data window;
	const object &camera = *static_cast<object *>(missile);
	// Records this camera's render in the window at the current time; the robot is then listed by
	// hand in place of real drawing.
	update_rendered_data(window, camera, 0);
	window.rendered_robots.push_back(robotnum);
	if (!c.fresh_render)
	{
		// Moving the clock on and updating the timer makes the window's record old, though the
		// camera and the list of robots stay the same.
		vktest::fake_clock::advance(20);
		vkc::timer_update();
	}
	wake_up_rendered_objects(camera, window);
	// An old render ends the call before the missile is recorded. In the other cases it is
	// recorded even when the robot is too far away, already aware or not on its tick.
	EXPECT_EQ(Ai_last_missile_camera, c.fresh_render ? missile.get_unchecked_index() : object_none);
	EXPECT_EQ(aip.flags[AI_FLAG_BITS] == AI_BIT_CAMERA_WOKE, c.woken);
	if (c.woken)
	{
		EXPECT_EQ(aip.ail.player_awareness_type, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION);
		EXPECT_EQ(aip.ail.player_awareness_time, 3 * F1_0);
		EXPECT_EQ(aip.ail.previous_visibility, 2);
	}
	else
	{
		// A robot that isn't woken keeps the awareness it had, including one that was already
		// aware for another reason.
		EXPECT_EQ(aip.ail.player_awareness_type, c.awareness);
		EXPECT_EQ(aip.ail.previous_visibility, 0);
	}
}

// Each later row differs from the first in one condition, so a failure points at that condition.
const wake_case wake_cases[] = {
    {"near and unaware", true, 45 * F1_0, player_awareness_type_t::PA_NONE, true, true},
    {"on another robot's tick", false, 45 * F1_0, player_awareness_type_t::PA_NONE, true, false},
    {"100 units away or more", true, 105 * F1_0, player_awareness_type_t::PA_NONE, true, false},
    {"already aware", true, 45 * F1_0, player_awareness_type_t::PA_WEAPON_WALL_COLLISION, true, false},
    {"after a later render", true, 45 * F1_0, player_awareness_type_t::PA_NONE, false, false},
};
INSTANTIATE_TEST_SUITE_P(Robots, wake_up, testing::ValuesIn(wake_cases));
#endif // VK_GAME == 2

} // namespace
