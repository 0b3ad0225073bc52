// Morphing the sample robot into shape: where its vertices start, how the
// body and then the arms travel, the robot's kinds and physics during and
// after the morph, and the five slots.
#include "morph.h"

#include "3d.h"
#include "frametime.h"
#include "gen-pof.h"
#include "newdemo.h"
#include "object.h"
#include "polyobj.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

using namespace vks;

namespace
{

constexpr fix F1 = F1_0;

vms_vector vec(const vkgen::vec3 &v)
{
	return {v.x, v.y, v.z};
}

class Morph : public testing::Test
{
      protected:
	void SetUp() override
	{
		init_morphs();
		saved_frame_time = FrameTime;
		FrameTime = F1 / 10;
		load(vkgen::block_robot_model());
		// Signatures run from 1 and differ, since a slot recognises its object by signature as
		// well as by address.
		for (unsigned i = 0; i < robots.size(); ++i)
			robots[i] = robot(static_cast<object_signature_t>(i + 1));
	}
	void TearDown() override
	{
		// Slots point into robots, which dies with the fixture, so they are cleared here.
		init_morphs();
		free_model(&Polygon_models[0]);
		N_polygon_models = 0;
		g3_model_drawer = g3_model_drawer_default;
		FrameTime = saved_frame_time;
		Newdemo_state = ND_STATE_NORMAL;
	}
	void load(const vkgen::pof_model &m)
	{
		// The generator's copy is kept because place() takes the expected positions from it,
		// independently of what the model reader produced.
		model = m;
		free_model(&Polygon_models[0]);
		read_model_file(&Polygon_models[0], vkgen::pof_file(m), "robot.pof", nullptr);
	}
	static object robot(object_signature_t sig)
	{
		object o{};
		o.signature = sig;
		o.type = OBJ_ROBOT;
		// These three kinds and the rotvel below are what a finished morph has to give back.
		o.control_type = CT_AI;
		o.movement_type = MT_NONE;
		o.render_type = RT_POLYOBJ;
		o.mtype.phys_info.mass = 4 * F1;
		o.mtype.phys_info.rotvel = {1, 2, 3};
		o.rtype.pobj_info.model_num = 0;
		return o;
	}
	// The vertex of sub-object s where the model has it.
	vms_vector place(const morph_data &, unsigned s, unsigned i) const
	{
		return vec(model.submodels[s].points[i]);
	}
	vms_vector now(const morph_data &md, unsigned s, unsigned i) const
	{
		// The vertices of all sub-objects lie in one flat array; the start point is the index of
		// the sub-object's first vertex.
		return md.morph_vecs[md.submodel_startpoints[s] + i];
	}
	fix saved_frame_time;
	vkgen::pof_model model;
	// One robot more than there are slots, so that one can be turned away.
	std::array<object, MAX_MORPH_OBJECTS + 1> robots;
};

TEST_F(Morph, GrowsTheBodyThenTheArmsAndEndsAsTheRobotItWas)
{
	object &r = robots[0];
	morph_start(r);
	morph_data *const md = find_morph_data(r);
	ASSERT_NE(md, nullptr);
	EXPECT_EQ(r.control_type, CT_MORPH);
	EXPECT_EQ(r.movement_type, MT_PHYSICS);
	EXPECT_EQ(r.render_type, RT_MORPH);
	EXPECT_EQ(r.mtype.phys_info.rotvel, morph_rotvel);
	EXPECT_EQ(r.mtype.phys_info.mass, 4 * F1) << "the rest of the physics stays";
	// The body's corners (1.5 out on each axis) start in the box of half
	// its extent: at 0.75. The arms wait.
	EXPECT_EQ(now(*md, 0, 0), (vms_vector{place(*md, 0, 0).x / 2, place(*md, 0, 0).y / 2, place(*md, 0, 0).z / 2}));
	// 0 is waiting, 1 is moving and 2 is finished. The whole array is compared, so entries past
	// the third must be 0 too.
	EXPECT_EQ(md->submodel_active, (std::array<int, MAX_SUBMODELS>{1, 0, 0}));
	// Each corner travels 1.171875 (quick length of (0.75, 0.75, 0.75)) at
	// 3.0 a second: 0.39 s, done in the fourth frame of 0.1 s; the arms'
	// corners then travel 1.28125 from their origins, 0.43 s more.
	for (int frame = 1; frame <= 3; ++frame)
		do_morph_frame(r);
	// Three frames cover 0.9 of the 1.171875, so the body is still moving.
	EXPECT_EQ(md->submodel_active, (std::array<int, MAX_SUBMODELS>{1, 0, 0}));
	const vms_vector p = place(*md, 0, 0), n = now(*md, 0, 0);
	EXPECT_GT(std::abs(n.x), std::abs(p.x) / 2);
	EXPECT_LT(std::abs(n.x), std::abs(p.x));
	do_morph_frame(r);
	EXPECT_EQ(md->submodel_active, (std::array<int, MAX_SUBMODELS>{2, 1, 1}));
	EXPECT_EQ(now(*md, 0, 0), place(*md, 0, 0));
	EXPECT_NE(now(*md, 1, 0), vms_vector{}) << "the arms moved in the frame they started";
	// The arms took their first step in frame 4. By frame 7 they have covered 4 x 0.3 = 1.2, still
	// short of 1.28125; the eighth frame brings them to the end.
	for (int frame = 5; frame <= 7; ++frame)
		do_morph_frame(r);
	EXPECT_EQ(r.control_type, CT_MORPH);
	EXPECT_EQ(find_morph_data(r), md);
	do_morph_frame(r);
	EXPECT_EQ(r.control_type, CT_AI);
	EXPECT_EQ(r.movement_type, MT_NONE);
	EXPECT_EQ(r.render_type, RT_POLYOBJ);
	EXPECT_EQ(r.mtype.phys_info.rotvel, (vms_vector{1, 2, 3}));
	EXPECT_EQ(find_morph_data(r), nullptr) << "the slot is free";
	// md is still readable after the slot is freed: the final positions stay in it until it is
	// used again.
	for (unsigned s = 0; s < 3; ++s)
		for (unsigned i = 0; i < model.submodels[s].points.size(); ++i)
			EXPECT_EQ(now(*md, s, i), place(*md, s, i)) << "sub-object " << s << " vertex " << i;
}

TEST_F(Morph, OneLongFrameLandsEveryVertexExactlyAndStartsTheArmsInIt)
{
	object &r = robots[0];
	morph_start(r);
	morph_data *const md = find_morph_data(r);
	ASSERT_NE(md, nullptr);
	// At 3.0 a second this frame would carry a vertex 30 units, so landing exactly depends on the
	// last step being cut to the target.
	FrameTime = 10 * F1;
	do_morph_frame(r);
	EXPECT_EQ(r.render_type, RT_POLYOBJ) << "the arms, numbered above the body, moved in the same frame";
	for (unsigned s = 0; s < 3; ++s)
		for (unsigned i = 0; i < model.submodels[s].points.size(); ++i)
			EXPECT_EQ(now(*md, s, i), place(*md, s, i)) << "sub-object " << s << " vertex " << i;
}

TEST_F(Morph, VerticesAlreadyInPlaceDoNotMoveAndTheirSubObjectEndsAtOnce)
{
	vkgen::pof_model m;
	vkgen::pof_submodel s;
	s.points = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
	s.polys = vkgen::op_flatpoly({0, 0, 0}, {0, 0, F1}, 1, {0, 1, 2});
	m.submodels.push_back(s);
	load(m);
	object &r = robots[0];
	morph_start(r);
	morph_data *const md = find_morph_data(r);
	ASSERT_NE(md, nullptr);
	EXPECT_EQ(md->n_morphing_points[0], 0);
	EXPECT_EQ(md->morph_times[0], 0);
	// Even with nothing to move, the morph ends in a frame and not in morph_start.
	do_morph_frame(r);
	EXPECT_EQ(r.render_type, RT_POLYOBJ);
}

TEST_F(Morph, FiveAtATimeAndASlotWhoseObjectWentIsFreeAgain)
{
	for (unsigned i = 0; i < MAX_MORPH_OBJECTS; ++i)
		morph_start(robots[i]);
	object &sixth = robots[MAX_MORPH_OBJECTS];
	morph_start(sixth);
	// With no slot left, morph_start leaves the robot in its ordinary kinds.
	EXPECT_EQ(sixth.control_type, CT_AI);
	EXPECT_EQ(sixth.render_type, RT_POLYOBJ);
	EXPECT_EQ(find_morph_data(sixth), nullptr);
	// One morphing robot deleted, another's slot reused for a new object.
	robots[1].type = OBJ_NONE;
	// The slot still holds signature 4, which no longer matches, so it counts as free although its
	// object exists.
	robots[3].signature = 99;
	morph_start(sixth);
	EXPECT_EQ(find_morph_data(sixth), &morph_objects[1]);
	object seventh = robot(100);
	morph_start(seventh);
	EXPECT_EQ(find_morph_data(seventh), &morph_objects[3]);
	// seventh is local and gone before TearDown runs, so its slot is cleared while the pointer is
	// still valid.
	init_morphs();
}

TEST_F(Morph, AMorphingObjectWithoutASlotIsMarkedDead)
{
	object &r = robots[0];
	morph_start(r);
	// This takes the slot away while the robot keeps its morph kinds, leaving do_morph_frame with
	// no data to work on.
	init_morphs();
	do_morph_frame(r);
	EXPECT_TRUE(r.flags & OF_SHOULD_BE_DEAD);
}

TEST_F(Morph, DemoPlaybackTakesSlotZero)
{
	Newdemo_state = ND_STATE_PLAYBACK;
	// No morph_start came before: in playback the lookup itself ties slot 0 to the object asked
	// for.
	EXPECT_EQ(find_morph_data(robots[2]), &morph_objects[0]);
	EXPECT_EQ(morph_objects[0].obj, &robots[2]);
}

std::vector<vms_vector> drawn;

void record_poly(unsigned, const g3s_point *const *pl, uint8_t)
{
	// The first corner is enough, because both windings of the test triangle begin with vertex 0.
	drawn.push_back(pl[0]->p3_vec);
}

void record_tmap(unsigned, const g3s_point *const *pl, const g3s_uvl *, const g3s_lrgb *, grs_bitmap &)
{
	drawn.push_back(pl[0]->p3_vec);
}

bool record_rod(grs_bitmap &, const g3s_point &, fix, const g3s_point &, fix, g3s_lrgb)
{
	return true;
}

TEST_F(Morph, DrawsTheVerticesWhereTheyAreAndThePlainModelOnceDone)
{
	// One triangle, both windings so that one faces the viewer; its
	// corners 2.0 out on the axes start at half (the box is 1.0).
	vkgen::pof_model m;
	vkgen::pof_submodel sub;
	sub.points = {{2 * F1, 0, 0}, {0, 2 * F1, 0}, {0, 0, 2 * F1}};
	sub.polys = vkgen::concat({vkgen::op_flatpoly({0, 0, 0}, {0, 0, -F1}, 1, {0, 1, 2}), vkgen::op_flatpoly({0, 0, 0}, {0, 0, F1}, 1, {0, 2, 1})});
	m.submodels.push_back(sub);
	load(m);
	N_polygon_models = 1;
	g3_model_drawer = {record_poly, record_tmap, record_rod};
	drawn.clear();
	Window_scale = {F1, F1, F1};
	// The eye is at the origin with an identity matrix and no scaling, so recorded points equal
	// world positions: vertex 0 at half of 2.0, with the robot at z 20, gives (1, 0, 20).
	g3_set_view_matrix({0, 0, 0}, {{F1, 0, 0}, {0, F1, 0}, {0, 0, F1}}, F1);
	object &r = robots[0];
	r.pos = {0, 0, 20 * F1};
	r.orient = {{F1, 0, 0}, {0, F1, 0}, {0, 0, F1}};
	morph_start(r);
	draw_morph_object(r);
	// Without this check the loop below would pass when nothing was drawn.
	ASSERT_FALSE(drawn.empty());
	for (const vms_vector &v : drawn)
		EXPECT_EQ(v, (vms_vector{F1, 0, 20 * F1}));
	FrameTime = 10 * F1;
	do_morph_frame(r);
	ASSERT_EQ(find_morph_data(r), nullptr);
	drawn.clear();
	draw_morph_object(r);
	ASSERT_FALSE(drawn.empty());
	for (const vms_vector &v : drawn)
		EXPECT_EQ(v, (vms_vector{2 * F1, 0, 20 * F1}));
	// Both ways of drawing must pop each instance they push, or later drawing would be transformed
	// wrongly.
	EXPECT_EQ(instance_depth, 0u);
}

} // namespace
