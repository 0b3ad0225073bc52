// The demo file's records through the writer and back through the reader:
// every event kind and object record kind, the header and the tail; the
// sizes that carry weight (a render-type-0 object, the boss cloak byte,
// the weapon life widths, the 149-character HUD message, the tail of a
// single-player recording); and a byte-swapped file read the same.
#include "newdemo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using vkc::fix;

namespace
{

// Robot type 1 is a boss, type 2 cloaks; model 3 has two submodels.
demo_tables fake_tables()
{
	// Robot ids 0 to 3 and models 0 to 4 exist; beyond them the robot and submodel callbacks
	// answer -1, which the reader has to treat as bad data. Sizes grow with the number so that a
	// lookup of the wrong entry shows: model 3 has radius 3 << 16, powerup 4 has size 5 << 16.
	demo_tables t;
	t.robot_is_boss = [](unsigned id) -> int
	{ return id < 4 ? id == 1 : -1; };
	t.robot_model = [](unsigned id) -> int
	{ return id < 4 ? 3 : -1; };
	t.robot_cloaks = [](unsigned id) -> int
	{ return id < 4 ? id == 2 : -1; };
	t.model_submodels = [](unsigned m) -> int
	{ return m < 5 ? (m == 3 ? 2 : 1) : -1; };
	t.model_radius = [](unsigned m) -> fix
	{ return static_cast<fix>(m) << 16; };
	t.powerup_size = [](unsigned id) -> fix
	{ return static_cast<fix>(id + 1) << 16; };
	t.player_model = 4;
	return t;
}

// walls tells the reader whether a new-level event is followed by a wall list; the bytes
// themselves don't say, so it must match how the event was written.
demo_event_context fake_context(bool walls = false)
{
	// The callback singles out segment 7, which the secret exit trigger case uses to get the
	// longer form of the trigger event.
	return {fake_tables(), [](int seg, int)
	        { return seg == 7; },
	        walls};
}

// The event's bytes with their code.
std::vector<uint8_t> bytes_of(const demo_event &e)
{
	demo_writer w;
	demo_write_event(w, e, fake_tables());
	return w.bytes();
}

// demo_write_event puts the code byte first, but demo_read_event expects its caller to have taken
// it already and to have stored it in e.code. The tell() check catches a reader that takes fewer
// bytes than were written.
demo_event read_back(const std::vector<uint8_t> &b, bool walls = false)
{
	demo_reader r(b);
	demo_event e;
	e.code = r.u8();
	demo_read_event(r, e, fake_context(walls));
	EXPECT_EQ(r.tell(), b.size()) << "bytes left after event " << int(e.code);
	return e;
}

// Sets the fields that a record of this kind carries and leaves the others at their defaults. The
// round trip compares whole objects, so a value set here but not stored in the record would come
// back as its default and fail the comparison.
demo_object object_of(uint8_t render, uint8_t type, uint8_t id, uint8_t control, uint8_t movement)
{
	demo_object o;
	o.render_type = render;
	o.type = type;
	o.id = id;
	o.flags = 0x10;
	o.signature = 1234;
	// These kinds store nine orientation bytes. Lasers, fireballs and powerups have none, so their
	// expected sizes lack the 9.
	if (render == RT_POLYOBJ || render == RT_HOSTAGE || render == RT_MORPH || type == OBJ_CAMERA)
		o.bytemat = {1, -2, 3, -4, 5, -6, 7, -8, 9};
	o.xo = -5;
	o.yo = 6;
	o.zo = 7;
	o.segment = 3;
	o.velx = 1;
	o.vely = -1;
	o.velz = 2;
	o.control_type = control;
	o.movement_type = movement;
	o.size = 0x28000;
	o.last_pos = {0x10000, -0x20000, 0x30000};
	// 0x5000 has its low twelve bits clear and is small, so the one-byte form of the life gives it
	// back exactly.
	o.lifeleft = 5 << 12;
	if (movement == MT_PHYSICS)
	{
		o.velocity = {1, 2, 3};
		o.thrust = {4, 5, 6};
	}
	if (movement == MT_SPINNING)
		o.spin_rate = {7, 8, 9};
	if (control == CT_LIGHT)
		o.light_intensity = 0x8000;
	if (control == CT_EXPLOSION)
	{
		o.spawn_time = 11;
		o.delete_time = 12;
		o.delete_objnum = 13;
	}
	if (render == RT_FIREBALL || render == RT_HOSTAGE || render == RT_POWERUP || render == RT_WEAPON_VCLIP)
	{
		o.vclip_num = 21;
		o.frametime = 0x1000;
		o.framenum = 3;
	}
	if (render == RT_POLYOBJ || render == RT_MORPH)
	{
		o.tmap_override = -1;
		// The model of a robot, player or clutter is worked out by the reader instead of being
		// stored. Other kinds store the model number and the submodel flags, the 8 in the size of
		// the morph case.
		if (type != OBJ_ROBOT && type != OBJ_PLAYER && type != OBJ_CLUTTER)
		{
			o.model_num = 3;
			o.subobj_flags = 0x3;
		}
		// One set of angles goes with each submodel, and model 3 has two, hence the 2 * 6 in the
		// robot's size. Players and debris store no angles.
		if (type != OBJ_PLAYER && type != OBJ_DEBRIS)
		{
			o.anim_angles[0] = {100, 200, 300};
			o.anim_angles[1] = {-100, -200, -300};
		}
	}
	return o;
}

struct event_case
{
	const char *what;
	demo_event event;
	std::size_t size; // with the code byte
	// Passed to fake_context when the event is read back. The writer doesn't see it and goes by
	// the event alone.
	bool walls = false;
};

// GoogleTest prints a parameter with this operator, so a failure names the case instead of dumping
// the struct's bytes.
std::ostream &operator<<(std::ostream &o, const event_case &c)
{
	return o << c.what;
}

// Fills v from the front in the order given. The index isn't checked, so a list must not be longer
// than v.
demo_event plain(uint8_t code, std::initializer_list<int32_t> v)
{
	demo_event e;
	e.code = code;
	std::size_t i = 0;
	for (int32_t x : v)
		e.v[i++] = x;
	return e;
}

// rendering goes into v[0], which the viewer event stores in one extra byte in version 15.
demo_event with_object(uint8_t code, const demo_object &o, int32_t rendering = 0)
{
	demo_event e;
	e.code = code;
	e.obj = o;
	e.v[0] = rendering;
	return e;
}

// The object record's size for the layouts built by object_of.
constexpr std::size_t place = 2 + 2 + 6 + 2 + 6; // id to velocity, without the orientation

std::vector<event_case> event_cases()
{
	std::vector<event_case> c;
	// In other versions the viewer event has no such byte, so that case must also leave v[0] at 0
	// or the value would be lost on the way.
	constexpr std::size_t viewer_byte = DEMO_VERSION == 15 ? 1 : 0;
	c.push_back({"end", plain(DEMO_EV_EOF, {}), 1});
	c.push_back({"sound", plain(DEMO_EV_SOUND, {42}), 5});
	c.push_back({"sound once", plain(DEMO_EV_SOUND_ONCE, {}), 1});
	c.push_back({"sound 3d", plain(DEMO_EV_SOUND_3D, {1, -2, 3}), 13});
	c.push_back({"wall hit", plain(DEMO_EV_WALL_HIT_PROCESS, {4, 5, 0x10000, 0}), 17});
	demo_event trig = plain(DEMO_EV_TRIGGER, {3, 2, 1, 0});
	c.push_back({"trigger", trig, 17});
	demo_event secret = plain(DEMO_EV_TRIGGER, {7, 2, 1, 1, 1});
	// The reader sets this flag itself after asking the context about segment 7. The event grows
	// from 17 bytes to 22, by as many bytes as a secret exit event takes alone.
	secret.secret = true;
	c.push_back({"secret exit trigger", secret, 22});
	c.push_back({"hostage", plain(DEMO_EV_HOSTAGE_RESCUED, {2}), 5});
	c.push_back({"sound 3d once", plain(DEMO_EV_SOUND_3D_ONCE, {9, 0x8000, 0x10000}), 13});
	c.push_back({"wall toggle", plain(DEMO_EV_WALL_TOGGLE, {8, 4}), 9});
	demo_event hud;
	hud.code = DEMO_EV_HUD_MESSAGE;
	// A string is stored as a length byte, the characters and a zero, and the length counts the
	// zero: 149 characters give a length of 150, which still fits in a byte. The empty message
	// below is therefore 3 bytes long: code, length 1 and the zero.
	hud.text = std::string(149, 'm');
	c.push_back({"149-character HUD message", hud, 1 + 1 + 150});
	demo_event empty;
	empty.code = DEMO_EV_HUD_MESSAGE;
	c.push_back({"empty HUD message", empty, 3});
	c.push_back({"reactor", plain(DEMO_EV_REACTOR_DESTROYED, {30}), 5});
	c.push_back({"palette", plain(DEMO_EV_PALETTE_EFFECT, {10, -20, 30}), 7});
	c.push_back({"energy", plain(DEMO_EV_PLAYER_ENERGY, {100, 255}), 3});
	c.push_back({"shields", plain(DEMO_EV_PLAYER_SHIELDS, {100, 99}), 3});
	c.push_back({"flags", plain(DEMO_EV_PLAYER_FLAGS, {0x00020004}), 5});
	c.push_back({"weapon", plain(DEMO_EV_PLAYER_WEAPON, {1, 2, 0}), 4});
	demo_event blowup = plain(DEMO_EV_EFFECT_BLOWUP, {12, 5});
	blowup.point = {0x10000, 0x20000, -0x30000};
	c.push_back({"effect blowup", blowup, 16});
	c.push_back({"homing", plain(DEMO_EV_HOMING_DISTANCE, {40}), 3});
	c.push_back({"letterbox", plain(DEMO_EV_LETTERBOX, {}), 1});
	c.push_back({"restore cockpit", plain(DEMO_EV_RESTORE_COCKPIT, {}), 1});
	c.push_back({"rear view", plain(DEMO_EV_REAR_VIEW, {}), 1});
	// 300 and 301 don't fit in a byte, so a texture number stored too narrow would not come back
	// equal.
	c.push_back({"tmap 1", plain(DEMO_EV_WALL_SET_TMAP_NUM1, {1, 2, 3, 4, 300}), 9});
	c.push_back({"tmap 2", plain(DEMO_EV_WALL_SET_TMAP_NUM2, {1, 2, 3, 4, 301}), 9});
	c.push_back({"new level", plain(DEMO_EV_NEW_LEVEL, {2, 1}), 3});
	demo_event level = plain(DEMO_EV_NEW_LEVEL, {1, 1});
	// has_walls makes the writer add the list: a four-byte count and seven bytes for each wall, so
	// 3 + 4 + 14 = 21 here. The last member of the case is true so that the reader looks for it.
	level.has_walls = true;
	level.walls = {{1, 2, 3, 40, 50}, {4, 5, 6, -1, 0}};
	c.push_back({"new level with walls", level, 3 + 4 + 2 * 7, true});
	c.push_back({"multi cloak", plain(DEMO_EV_MULTI_CLOAK, {3}), 2});
	c.push_back({"multi decloak", plain(DEMO_EV_MULTI_DECLOAK, {3}), 2});
	c.push_back({"restore rear view", plain(DEMO_EV_RESTORE_REAR_VIEW, {}), 1});
	c.push_back({"multi death", plain(DEMO_EV_MULTI_DEATH, {2}), 2});
	c.push_back({"multi kill", plain(DEMO_EV_MULTI_KILL, {2, -1}), 3});
	demo_event joined = plain(DEMO_EV_MULTI_CONNECT, {2, 1});
	joined.text = "pilot";
	c.push_back({"multi connect, new", joined, 3 + 7});
	// A returning player also brings the old name and two four-byte counts: 3 + 5 for "old" + 8 +
	// 5 for "new" = 21. A new player has the one name.
	demo_event back = plain(DEMO_EV_MULTI_CONNECT, {2, 0, 5, 6});
	back.old_text = "old";
	back.text = "new";
	c.push_back({"multi connect, returning", back, 3 + 5 + 8 + 5});
	c.push_back({"multi reconnect", plain(DEMO_EV_MULTI_RECONNECT, {1}), 2});
	c.push_back({"multi disconnect", plain(DEMO_EV_MULTI_DISCONNECT, {1}), 2});
	c.push_back({"multi score", plain(DEMO_EV_MULTI_SCORE, {1, -500}), 6});
	c.push_back({"score", plain(DEMO_EV_PLAYER_SCORE, {500}), 5});
	c.push_back({"primary ammo", plain(DEMO_EV_PRIMARY_AMMO, {-1, 2000}), 5});
	c.push_back({"secondary ammo", plain(DEMO_EV_SECONDARY_AMMO, {3, 2}), 5});
	c.push_back({"door", plain(DEMO_EV_DOOR_OPENING, {10, 3}), 4});
	c.push_back({"laser level", plain(DEMO_EV_LASER_LEVEL, {0, 1}), 3});
	c.push_back({"afterburner", plain(DEMO_EV_PLAYER_AFTERBURNER, {128, 127}), 3});
	c.push_back({"cloaking wall", plain(DEMO_EV_CLOAKING_WALL, {1, 2, 3, 4, 5, 6, -7, 8, 9}), 14});
	c.push_back({"unused 45", plain(DEMO_EV_UNUSED_45, {77}), 5});
	c.push_back({"guided start", plain(DEMO_EV_GUIDED_START, {}), 1});
	c.push_back({"guided end", plain(DEMO_EV_GUIDED_END, {}), 1});
	c.push_back({"secret exit", plain(DEMO_EV_SECRET_EXIT, {1}), 5});
	c.push_back({"link sound", plain(DEMO_EV_LINK_SOUND_TO_OBJECT, {1, 2, 3, 4, 5, 6}), 25});
	c.push_back({"kill sound", plain(DEMO_EV_KILL_SOUND_TO_OBJECT, {9}), 5});
	// A code with no known event is written and read as its lone code byte, not refused.
	c.push_back({"unknown code", plain(51, {}), 1});
	// Object records of each render type.
	demo_object none;
	// Such a record ends after the render type and the type, so the type still has to come back
	// though nothing else is stored.
	none.type = OBJ_WEAPON;
	c.push_back({"render type 0", with_object(DEMO_EV_RENDER_OBJECT, none), 1 + 2});
	// Render type and type 2, place 18, orientation 9, last position 12, life 1, velocity and
	// thrust 24, texture override 4 and two sets of angles 12: 82 bytes. Control type, movement
	// type and size are not stored for a robot.
	const std::size_t robot = 2 + place + 9 + 12 + 1 + 24 + 4 + 2 * 6;
	c.push_back({"robot", with_object(DEMO_EV_RENDER_OBJECT, object_of(RT_POLYOBJ, OBJ_ROBOT, 0, CT_AI, MT_PHYSICS)), 1 + robot});
	c.push_back({"boss robot", with_object(DEMO_EV_RENDER_OBJECT, object_of(RT_POLYOBJ, OBJ_ROBOT, 1, CT_AI, MT_PHYSICS)), 1 + robot + 1});
	demo_object cloaker = object_of(RT_POLYOBJ, OBJ_ROBOT, 2, CT_AI, MT_PHYSICS);
	cloaker.cloak_flag = 1;
	c.push_back({"cloaking robot", with_object(DEMO_EV_RENDER_OBJECT, cloaker), 1 + robot});
	// The player's model, control type and size come from the reader, so after the physics part
	// just the four-byte texture override is left.
	c.push_back({"viewer", with_object(DEMO_EV_VIEWER_OBJECT, object_of(RT_POLYOBJ, OBJ_PLAYER, 0, CT_NONE, MT_PHYSICS), DEMO_VERSION == 15 ? 3 : 0), 1 + viewer_byte + 2 + place + 9 + 12 + 1 + 24 + 4});
	// Unlike a robot, debris stores its control type, movement type and size, the 6 after the
	// orientation.
	c.push_back({"morph", with_object(DEMO_EV_MORPH_FRAME, object_of(RT_MORPH, OBJ_DEBRIS, 0, CT_DEBRIS, MT_PHYSICS)), 1 + 2 + place + 9 + 6 + 12 + 1 + 24 + 8 + 4});
	c.push_back({"fireball", with_object(DEMO_EV_RENDER_OBJECT, object_of(RT_FIREBALL, OBJ_FIREBALL, 2, CT_EXPLOSION, MT_NONE)), 1 + 2 + place + 6 + 12 + 1 + 10 + 9});
	c.push_back({"laser", with_object(DEMO_EV_RENDER_OBJECT, object_of(RT_LASER, OBJ_WEAPON, 2, CT_WEAPON, MT_PHYSICS)), 1 + 2 + place + 6 + 12 + 1 + 24});
	demo_object vclip = object_of(RT_WEAPON_VCLIP, OBJ_WEAPON, 2, CT_WEAPON, MT_PHYSICS);
	// 0x12345 has low bits that a one-byte life would drop. A weapon drawn as an animation stores
	// all four bytes, so it must return unchanged.
	vclip.lifeleft = 0x12345;
	c.push_back({"weapon animation", with_object(DEMO_EV_RENDER_OBJECT, vclip), 1 + 2 + place + 6 + 12 + 4 + 24 + 9});
	c.push_back({"hostage", with_object(DEMO_EV_RENDER_OBJECT, object_of(RT_HOSTAGE, OBJ_HOSTAGE, 0, CT_POWERUP, MT_NONE)), 1 + 2 + place + 9 + 12 + 1 + 9});
	demo_object powerup = object_of(RT_POWERUP, OBJ_POWERUP, 4, CT_POWERUP, MT_PHYSICS);
	// The reader takes the size from the table by id, (4 + 1) << 16, so the value from object_of
	// would not match.
	powerup.size = 5 << 16;
	c.push_back({"powerup", with_object(DEMO_EV_RENDER_OBJECT, powerup), 1 + 2 + place + 1 + 12 + 1 + 24 + 9});
	// A camera is recorded in full even with render type RT_NONE, unlike the two-byte record
	// above.
	demo_object light = object_of(RT_NONE, OBJ_CAMERA, 0, CT_LIGHT, MT_SPINNING);
	c.push_back({"camera with light", with_object(DEMO_EV_RENDER_OBJECT, light), 1 + 2 + place + 9 + 6 + 12 + 1 + 12 + 4});
	demo_object clutter = object_of(RT_POLYOBJ, OBJ_CLUTTER, 3, CT_NONE, MT_NONE);
	// Clutter uses its id as the model number, so id 3 gives model 3 and that model's radius as
	// size.
	clutter.model_num = 3;
	clutter.size = 3 << 16;
	c.push_back({"clutter", with_object(DEMO_EV_RENDER_OBJECT, clutter), 1 + 2 + place + 9 + 12 + 1 + 12 + 4});
	return c;
}

class DemoEvent : public testing::TestWithParam<event_case>
{
};

// Filled in by the reader from the tables, not carried by the record.
void fill_from_tables(demo_object &o)
{
	// Turns the object that was written into the one the reader should produce, because the writer
	// drops these fields and the reader replaces whatever they held.
	const demo_tables t = fake_tables();
	// The short record stops before the reader gets to its tables, so nothing is filled in for it.
	if (o.render_type == RT_NONE && o.type != OBJ_CAMERA)
		return;
	switch (o.type)
	{
	case OBJ_ROBOT:
		o.control_type = CT_AI;
		o.model_num = 3;
		o.size = 3 << 16;
		o.cloak_flag = t.robot_cloaks(o.id) > 0;
		break;
	case OBJ_PLAYER:
		o.control_type = CT_NONE;
		o.model_num = 4;
		o.size = 4 << 16;
		break;
	case OBJ_HOSTAGE:
		// A hostage's size is a fixed 5 << 16, not a table lookup.
		o.size = 0x50000;
		break;
	}
}

TEST_P(DemoEvent, RoundTrips)
{
	const event_case &c = GetParam();
	const auto b = bytes_of(c.event);
	EXPECT_EQ(b.size(), c.size) << c;
	demo_event expected = c.event;
	fill_from_tables(expected.obj);
	// A robot that is no boss has no cloak byte in its record, so the reader can give nothing but
	// 0 for it.
	if (expected.code == DEMO_EV_RENDER_OBJECT && expected.obj.type == OBJ_ROBOT && expected.obj.id != 1)
		expected.obj.boss_cloaked = 0;
	const demo_event got = read_back(b, c.walls);
	EXPECT_TRUE(got == expected) << c;
	// Read with the other byte order after swapping every wider integer
	// is beyond this table; the same bytes read again give the same event.
	EXPECT_TRUE(read_back(b, c.walls) == got) << c;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DemoEvent, testing::ValuesIn(event_cases()));

// Like object_of, sets just what a header of this mode stores, since the whole header is compared
// afterwards.
demo_header sample_header(int32_t mode)
{
	demo_header h;
	h.game_mode = mode;
	if (mode & DEMO_GM_TEAM)
	{
		h.team_vector = 5;
		std::strcpy(h.team_names[0].data(), "blue");
		std::strcpy(h.team_names[1].data(), "red");
	}
	// A network header stores a list of players with their own figures: scores in a cooperative
	// game, kill counts otherwise. Outside a network game there is no list and a single score
	// takes its place.
	if (mode & DEMO_GM_NETWORK)
		for (int i = 0; i < 3; ++i)
		{
			demo_player p;
			std::snprintf(p.callsign.data(), p.callsign.size(), "p%d", i);
			p.connected = 1;
			if (mode & DEMO_GM_MULTI_COOP)
				p.score = 100 * i;
			else
			{
				p.net_killed_total = static_cast<int16_t>(i);
				p.net_kills_total = static_cast<int16_t>(2 * i);
			}
			h.players.push_back(p);
		}
	else
		h.score = 12345;
	h.primary_ammo[1] = 2000;
	h.secondary_ammo[0] = 3;
	h.laser_level = 2;
	std::strcpy(h.mission.data(), "sample");
	h.energy = 100;
	h.shields = 99;
	h.flags = 0x4000;
	h.primary = 1;
	h.secondary = 0;
	return h;
}

TEST(DemoHeader, RoundTripsInEveryGameKind)
{
	// The last mode also sets bit 17, which has to survive next to the flags that choose the
	// layout.
	for (int32_t mode : {0, DEMO_GM_NETWORK, DEMO_GM_NETWORK | DEMO_GM_MULTI_COOP, DEMO_GM_NETWORK | DEMO_GM_TEAM | (2 << 16)})
	{
		const demo_header h = sample_header(mode);
		demo_writer w;
		demo_write_header(w, h);
		demo_reader r(w.bytes());
		demo_header back;
		demo_read_header(r, back);
		EXPECT_TRUE(back == h) << "mode " << mode;
		EXPECT_EQ(r.tell(), w.size()) << "mode " << mode;
	}
}

TEST(DemoHeader, RefusesMorePlayersThanRecords)
{
	demo_writer w;
	// The fields are written by hand because the count must be one that a proper header would not
	// have. demo_read_header begins at the version, after the event code.
	w.s8(DEMO_VERSION);
	w.s8(DEMO_GAME_TYPE);
	w.s32(0);
	w.s32(DEMO_GM_NETWORK);
	w.u8(MAX_PLAYER_RECORDS + 1);
	demo_reader r(w.bytes());
	demo_header h;
	EXPECT_THROW(demo_read_header(r, h), demo_bad_read);
}

// A callsign longer than its destination is consumed whole and cut.
TEST(DemoString, LongerThanItsDestinationIsCutAndConsumed)
{
	demo_writer w;
	w.string("abcdefghijklmnop");
	// A marker: had the reader stopped when its destination was full, the next byte would be a
	// letter of the name and not 77.
	w.u8(77);
	demo_reader r(w.bytes());
	callsign_t c{};
	r.string(c);
	// Eight of the sixteen letters are kept, with a terminating zero after them.
	EXPECT_STREQ(c.data(), "abcdefgh");
	EXPECT_EQ(r.u8(), 77);
}

TEST(DemoObject, LifeOfOtherObjectsIsOneByteAndLongLivesNeverExpire)
{
	demo_object o = object_of(RT_LASER, OBJ_WEAPON, 2, CT_WEAPON, MT_PHYSICS);
	// 300 << 16 is 4800 steps of 0x1000, far more than one byte can count, so the record stores a
	// life that reads back as 0x3FFFFFFF.
	o.lifeleft = 300 << 16;
	demo_writer w;
	demo_write_object(w, o, fake_tables());
	demo_reader r(w.bytes());
	demo_object back;
	demo_read_object(r, back, fake_tables());
	EXPECT_EQ(back.lifeleft, 0x3FFFFFFF);
	// demo_stored_life has to give the same answer without a writer or reader, so the two must
	// change together.
	EXPECT_EQ(demo_stored_life(o, o.lifeleft), 0x3FFFFFFF);
}

TEST(DemoObject, RobotOutsideTheTablesIsABadRead)
{
	demo_object o = object_of(RT_POLYOBJ, OBJ_ROBOT, 0, CT_AI, MT_PHYSICS);
	demo_writer w;
	demo_write_object(w, o, fake_tables());
	auto b = w.bytes();
	// The record is written with a good id and then altered: byte 0 is the render type, byte 1 the
	// type, byte 2 the id. The table answers -1 for robot 9.
	b[2] = 9; // the id
	demo_reader r(b);
	demo_object back;
	EXPECT_THROW(demo_read_object(r, back, fake_tables()), demo_bad_read);
}

TEST(DemoTail, SinglePlayerTailEndsInItsByteCountLevelAndZero)
{
	demo_tail t;
	t.last_frame_length = 321;
	t.energy = 100;
	t.shields = 50;
	t.flags = 0x8;
	t.primary_ammo[1] = 5;
	t.score = 777;
	t.level = 3;
	demo_writer w;
	demo_write_tail(w, t, 0);
	const auto &b = w.bytes();
	// The 4 * DEMO_AMMO_ENTRIES is a two-byte count for each primary and secondary weapon. With
	// ten entries the sum is 23 + 40 = 63.
	const std::size_t fields = 2 + 2 + 2 + 4 + 2 + 4 + 2 + 4 * DEMO_AMMO_ENTRIES + 1 + 4;
	ASSERT_EQ(b.size(), fields + 4);
	if (DEMO_VERSION == 15)
	{
		// A plain number here catches a change to the entry count, which would shift the formula
		// and the writer alike and so pass the check above.
		EXPECT_EQ(fields, 63u);
	}
	// The count is stored low byte first and covers the fields alone, not the four bytes that
	// close the file: itself, the level and the zero.
	EXPECT_EQ(b[b.size() - 4] | b[b.size() - 3] << 8, static_cast<int>(fields));
	EXPECT_EQ(b[b.size() - 2], 3);
	EXPECT_EQ(b[b.size() - 1], 0);
	demo_reader r(b);
	demo_tail back;
	demo_read_tail(r, back, 0);
	// demo_read_tail stops before the closing bytes, so it can't know the level; it is copied in
	// by hand before the comparison.
	back.level = b[b.size() - 2];
	EXPECT_TRUE(back == t);
	EXPECT_EQ(r.tell(), fields);
}

// The same events written big-endian (every wider integer turned round)
// read back equal through the swapping reader.
TEST(DemoReader, SwappedBytesReadTheSame)
{
	demo_writer le;
	le.u8(1);
	le.s8(-2);
	le.s16(0x1234);
	le.s32(0x12345678);
	// The same four values with the wider ones high byte first. The first two are single bytes and
	// must not be affected by swapping.
	std::vector<uint8_t> be = {1, 0xFE, 0x12, 0x34, 0x12, 0x34, 0x56, 0x78};
	demo_reader a(le.bytes()), b(be, true);
	EXPECT_EQ(a.u8(), b.u8());
	EXPECT_EQ(a.s8(), b.s8());
	EXPECT_EQ(a.s16(), b.s16());
	EXPECT_EQ(a.s32(), b.s32());
}

// A header of version 5 and game type 1 (game 1's shareware data): the
// team vector without the team names, no player list, and after the
// secondary weapon either the first frame's new-level event, left for
// the frames, or the true secondary weapon, the fields before it then
// standing one late. Game 2 reads such a header in its own layout.
struct shareware_case
{
	const char *what;
	int32_t game_mode;
	// The byte after the secondary weapon, by which the reader tells the two layouts apart.
	uint8_t extra;
};

std::ostream &operator<<(std::ostream &o, const shareware_case &c)
{
	return o << c.what;
}

class DemoShareware : public testing::TestWithParam<shareware_case>
{
};

TEST_P(DemoShareware, HeaderReads)
{
	const auto &c = GetParam();
	demo_writer w;
	w.s8(DEMO_VERSION_SHAREWARE);
	w.s8(DEMO_GAME_TYPE_SHAREWARE);
	w.s32(0);
	w.s32(c.game_mode);
	const bool network = (c.game_mode & DEMO_GM_NETWORK) != 0;
	if (c.game_mode & DEMO_GM_TEAM)
		w.u8(5);
	if (!network)
		w.s32(1234);
	// Each count holds its own index, so the first secondary count must read as DEMO_AMMO_ENTRIES.
	// Reading one entry too many or too few would show there.
	for (unsigned i = 0; i < 2 * DEMO_AMMO_ENTRIES; ++i)
		w.s16(static_cast<int16_t>(i));
	w.u8(2);
	w.string("vornask");
	w.u8(100);
	w.u8(90);
	w.s32(0x1312);
	w.u8(1);
	w.u8(4);
	// Marks the position before the deciding byte, to check below whether the reader took it or
	// left it.
	const std::size_t end = w.size();
	w.u8(c.extra);
	w.u8(0);
	demo_reader r(w.bytes());
	demo_header h;
	if (VK_GAME == 2)
	{
		// Its player list runs past these bytes.
		try
		{
			// Success and failure are both accepted, since what matters is that the header is not
			// taken for shareware.
			demo_read_header(r, h);
		}
		catch (const std::exception &)
		{
		}
		EXPECT_FALSE(demo_is_shareware(h)) << c;
		return;
	}
	demo_read_header(r, h);
	ASSERT_TRUE(demo_is_shareware(h)) << c;
	EXPECT_EQ(h.team_vector, c.game_mode & DEMO_GM_TEAM ? 5 : 0) << c;
	// Holds for the network cases too, where a full header would have a list.
	EXPECT_TRUE(h.players.empty()) << c;
	EXPECT_EQ(h.score, network ? 0 : 1234) << c;
	EXPECT_EQ(h.secondary_ammo[0], static_cast<int16_t>(DEMO_AMMO_ENTRIES)) << c;
	EXPECT_EQ(h.laser_level, 2) << c;
	EXPECT_STREQ(h.mission.data(), "vornask") << c;
	EXPECT_EQ(h.flags, 0x1312) << c;
	if (c.extra == DEMO_EV_NEW_LEVEL)
	{
		// The new-level code belongs to the first frame, so the reader must leave it unread or the
		// frames would start one byte late.
		EXPECT_EQ(r.tell(), end) << c;
		EXPECT_EQ(h.energy, 100) << c;
		EXPECT_EQ(h.shields, 90) << c;
		EXPECT_EQ(h.primary, 1) << c;
		EXPECT_EQ(h.secondary, 4) << c;
	}
	else
	{
		// The single-byte fields move up by one: 100 is passed over, energy is 90, shields 0x12
		// (the low byte of 0x1312), primary 4, and the extra byte becomes the secondary weapon.
		// The flags are expected as written in both layouts.
		EXPECT_EQ(r.tell(), end + 1) << c;
		EXPECT_EQ(h.energy, 90) << c;
		EXPECT_EQ(h.shields, 0x12) << c;
		EXPECT_EQ(h.primary, 4) << c;
		EXPECT_EQ(h.secondary, c.extra) << c;
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoShareware, testing::ValuesIn(std::vector<shareware_case>{
                                                   {"single player, then a new level", 0, DEMO_EV_NEW_LEVEL},
                                                   {"single player, then a weapon", 0, 3},
                                                   {"team game, then a new level", DEMO_GM_NETWORK | DEMO_GM_TEAM, DEMO_EV_NEW_LEVEL},
                                                   {"network game, then a weapon", DEMO_GM_NETWORK, 2},
                                               }));

// A boss robot's record has its cloak byte only when the tables say so.
TEST(DemoObject, ABossRecordWithoutTheCloakByte)
{
	demo_tables t = fake_tables();
	const demo_object o = object_of(RT_POLYOBJ, OBJ_ROBOT, 1, CT_AI, MT_PHYSICS);
	demo_writer with, without;
	demo_write_object(with, o, t);
	// Writer and reader must be given the same setting: the record doesn't tell whether the byte
	// is there, and a mismatch would put the reader one byte off for what follows.
	t.boss_cloak_byte = false;
	demo_write_object(without, o, t);
	EXPECT_EQ(with.size(), without.size() + 1);
	demo_reader r(without.bytes());
	demo_object back;
	demo_read_object(r, back, t);
	EXPECT_EQ(r.tell(), without.size());
	EXPECT_EQ(back.boss_cloaked, 0);
}

} // namespace
