// Polygon models: model files read into the model table (sub-objects,
// bounds, guns, animation joints), their faults, the alignment of the byte
// code, drawing at a detail level or by sub-object, and the sample models
// and exit models loaded from the generated data.
#include "polyobj.h"

#include "bm.h"
#include "cntrlcen.h"
#include "errors.h"
#include "gen-ham.h"
#include "gen-palette.h"
#include "gen-pig.h"
#include "gen-pof.h"
#include "gen-sounds.h"
#include "interp.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "physfsx.h"
#include "piggy.h"
#include "robot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vks;
using vkgen::bytes;
using vkgen::vec3;

namespace
{

// One unit in 16.16 fixed point, so F1 / 2 is 0x8000 and the fractions expected below are exact.
constexpr int32_t F1 = 0x10000;
constexpr vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};

// Puts the value together byte by byte, so the result depends neither on the machine's byte order
// nor on the alignment of p.
uint16_t le16(const uint8_t *p)
{
	return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// What reached the back end.
struct draw_call
{
	// 'p' is a flat polygon, 't' a textured one and 'r' a rod. The colour means something for 'p'
	// alone, and bm is null there.
	char kind;
	uint8_t colour;
	// Copied out of the point when the call arrives, so the record stays good after the
	// interpreter reuses its points.
	vms_vector first;
	const grs_bitmap *bm;
};
// The three recorders append here in drawing order. It is shared by all tests, so SetUp empties
// it, and a test that draws in several steps clears it in between.
std::vector<draw_call> calls;

void record_poly(unsigned, const g3s_point *const *pl, uint8_t c)
{
	calls.push_back({'p', c, pl[0]->p3_vec, nullptr});
}

void record_tmap(unsigned, const g3s_point *const *pl, const g3s_uvl *, const g3s_lrgb *, grs_bitmap &bm)
{
	calls.push_back({'t', 0, pl[0]->p3_vec, &bm});
}

bool record_rod(grs_bitmap &bm, const g3s_point &bot, fix, const g3s_point &, fix, g3s_lrgb)
{
	calls.push_back({'r', 0, bot.p3_vec, &bm});
	return true;
}

// Starts each test with an empty model table, no robot joints and recorders in place of the
// drawing back end. These are all globals, so TearDown has to put them back for the tests that
// follow.
class Polyobj : public vktest::physfs_test
{
      protected:
	void SetUp() override
	{
		physfs_test::SetUp();
		init_polygon_models();
		N_robot_joints = 0;
		calls.clear();
		g3_model_drawer = {record_poly, record_tmap, record_rod};
		instance_depth = 0;
		// With unit scale and an unturned viewer at the origin, view coordinates equal world
		// coordinates. The drawing tests rely on this when they compare recorded points with
		// positions in the world.
		Window_scale = {F1_0, F1_0, F1_0};
		g3_set_view_matrix({0, 0, 0}, identity, F1_0);
		// Finding the nearest palette colour for a 15-bit colour, as colour_of does outside game
		// 1, needs a palette to search.
		gr_read_palette_bytes(vkgen::sample_palette_file(), true);
	}
	void TearDown() override
	{
		g3_model_drawer = g3_model_drawer_default;
		// The table is freed and then set up again, so the next test finds it empty and not
		// holding released models.
		free_polygon_models();
		init_polygon_models();
		N_robot_joints = 0;
		// A drawing call that enters an instance must also leave it. A depth other than zero here
		// means that the pair got out of step during the test.
		EXPECT_EQ(instance_depth, 0u);
		physfs_test::TearDown();
	}
};

TEST_F(Polyobj, ModelFileFillsTheSubObjectsGunsAndJoints)
{
	put("robot.pof", vkgen::pof_file(vkgen::block_robot_model()));
	robot_info r{};
	// The arguments after the name are the number of textures, 1, and the first texture slot, 4.
	// The result is the model's index, 0 because SetUp emptied the table.
	ASSERT_EQ(load_polygon_model("robot.pof", 1, 4, &r), 0);
	EXPECT_EQ(N_polygon_models, 1u);
	EXPECT_STREQ(Pof_names[0].data(), "robot.pof");
	const polymodel &pm = Polygon_models[0];
	EXPECT_EQ(pm.n_models, 3u);
	EXPECT_EQ(pm.rad, 4 * F1);
	EXPECT_EQ(pm.n_textures, 1);
	EXPECT_EQ(pm.first_texture, 4);
	EXPECT_EQ(pm.simpler_model, 0);
	// The parent is kept in one byte, so the -1 that marks the root in the file appears as 0xff.
	EXPECT_EQ(pm.submodel_parents[0], 0xff);
	EXPECT_EQ(pm.submodel_parents[2], 0);
	EXPECT_EQ(pm.submodel_offsets[1].x, -2 * F1);
	EXPECT_EQ(pm.submodel_rads[2], 3 * F1 / 2);
	for (unsigned k = 0; k < 3; ++k)
	{
		// Checked with an ASSERT because the next step reads the byte code at this offset.
		ASSERT_LT(pm.submodel_ptrs[k], pm.model_data_size);
		const uint16_t op = le16(&pm.model_data[pm.submodel_ptrs[k]]);
		EXPECT_EQ(op, k ? OP_DEFP_START : OP_DEFPOINTS) << "sub-object " << k << " starts with its points";
		EXPECT_EQ(pm.submodel_ptrs[k] % 4, 0) << "sub-object " << k;
	}
	// Bounds from the points: each arm is a 1 x 1 x 2 box 2 to one side.
	EXPECT_EQ(pm.submodel_mins[1].x, -F1 / 2);
	EXPECT_EQ(pm.submodel_maxs[1].z, F1);
	// Sub-object 1 sits at x = -2 and reaches 1/2 further, which gives -5/2. The other arm mirrors
	// it to 5/2.
	EXPECT_EQ(pm.mins.x, -5 * F1 / 2);
	EXPECT_EQ(pm.maxs.x, 5 * F1 / 2);
	EXPECT_EQ(pm.mins.y, -3 * F1 / 2);
	// Guns on the arms.
	EXPECT_EQ(r.n_guns, 2);
	EXPECT_EQ(r.gun_submodels[0], 1);
	EXPECT_EQ(r.gun_submodels[1], 2);
	EXPECT_EQ(r.gun_points[1].z, F1);
	// Joints: each gun moves its arm in all five states; the body moves
	// nothing (sub-object 0 is never animated).
	EXPECT_EQ(N_robot_joints, 10u);
	// Two guns in five states give the ten joints counted above. Lists are indexed by gun first,
	// and the index after the last gun, here 2, belongs to the body.
	for (unsigned s = 0; s < N_ANIM_STATES; ++s)
		for (unsigned g = 0; g < 2; ++g)
		{
			const jointlist &jl = r.anim_states[g][s];
			ASSERT_EQ(jl.n_joints, 1) << "gun " << g << " state " << s;
			const jointpos &j = Robot_joints[static_cast<std::size_t>(jl.offset)];
			EXPECT_EQ(j.jointnum, static_cast<int16_t>(g + 1));
			// The two arms turn opposite ways and by a different angle in each state: in state 3
			// gun 0 expects 0x1800 and gun 1 expects -0x1800. A joint stored under the wrong gun
			// or state is therefore noticed.
			EXPECT_EQ(j.angles.p, static_cast<fixang>((g ? -1 : 1) * static_cast<int>(s) * 0x800)) << "gun " << g << " state " << s;
			EXPECT_EQ(r.anim_states[2][s].n_joints, 0) << "the body, state " << s;
		}
}

TEST_F(Polyobj, GunsOnTheBodyOfAOnePartModelGetEmptyJointLists)
{
	auto m = vkgen::sample_ship_model();
	// Five frames with nonzero angles for the single sub-object, so the model does carry animation
	// that the loader has to pass over.
	m.anim.assign(5, {{0x100, 0x200, 0x300}});
	put("ship.pof", vkgen::pof_file(m));
	robot_info r{};
	// A list still holding 7, 7 afterwards was not written, which tells untouched lists from
	// emptied ones.
	for (auto &gun : r.anim_states)
		for (auto &jl : gun)
			jl = {7, 7};
	// Stands for joints already taken by earlier robots. The empty lists must still start at the
	// next free joint, 3, and the count must not move.
	N_robot_joints = 3;
	ASSERT_EQ(load_polygon_model("ship.pof", 1, 0, &r), 0);
	EXPECT_EQ(r.n_guns, 2);
	EXPECT_EQ(N_robot_joints, 3u) << "sub-object 0 is never animated";
	// Runs to 2 inclusive: lists 0 and 1 are the guns and list 2 is the body.
	for (unsigned g = 0; g <= 2; ++g)
		for (unsigned s = 0; s < N_ANIM_STATES; ++s)
		{
			EXPECT_EQ(r.anim_states[g][s].n_joints, 0) << "list " << g << ", state " << s;
			EXPECT_EQ(r.anim_states[g][s].offset, 3) << "list " << g << ", state " << s;
		}
	EXPECT_EQ(r.anim_states[3][0].n_joints, 7) << "lists past the body are left alone";
}

TEST_F(Polyobj, BoundsComeFromEachSubObjectsPointRecord)
{
	// The model's bounds take sub-object 0's points and the other
	// sub-objects' points after their first, moved by their offsets.
	vkgen::pof_model m;
	vkgen::pof_submodel body;
	body.points = {{F1, F1, F1}, {-F1, -2 * F1, 0}};
	vkgen::pof_submodel arm;
	arm.parent = 0;
	arm.offset = {10 * F1, 0, 0};
	// Moved by the offset of 10, the second and third points lie at x = 11 and x = 9. The first
	// would lie at 60, but it counts for the arm's own bounds alone, so the model's largest x is
	// 11.
	arm.points = {{50 * F1, 0, 0}, {F1, 3 * F1, 0}, {-F1, 0, -4 * F1}};
	m.submodels = {body, arm};
	put("m.pof", vkgen::pof_file(m));
	// A model can be loaded without a robot: with a null robot_info there is nowhere to put guns
	// or joints, and the bounds are still worked out.
	ASSERT_EQ(load_polygon_model("m.pof", 0, 0, nullptr), 0);
	const polymodel &pm = Polygon_models[0];
	EXPECT_EQ(pm.submodel_mins[0].y, -2 * F1);
	EXPECT_EQ(pm.submodel_maxs[1].x, 50 * F1) << "a sub-object's own bounds take every point";
	EXPECT_EQ(pm.submodel_mins[1].z, -4 * F1);
	EXPECT_EQ(pm.maxs.x, 11 * F1) << "the first point of a later sub-object does not widen the model";
	EXPECT_EQ(pm.mins.x, -F1);
	EXPECT_EQ(pm.maxs.y, 3 * F1);
	EXPECT_EQ(pm.mins.z, -4 * F1);
}

// Model files written in each version read the same; version 6 guns have
// no direction.
class PolyobjVersion : public Polyobj, public testing::WithParamInterface<int16_t>
{
};

// One set of expectations serves all three versions, so differences in file layout must be gone
// once the model is in the table.
TEST_P(PolyobjVersion, ReadsTheSampleRobot)
{
	auto m = vkgen::sample_robot_model();
	m.version = GetParam();
	put("robot.pof", vkgen::pof_file(m));
	robot_info r{};
	ASSERT_EQ(load_polygon_model("robot.pof", 1, 0, &r), 0);
	EXPECT_EQ(Polygon_models[0].n_models, 3u);
	EXPECT_EQ(r.n_guns, 2);
	EXPECT_EQ(r.gun_submodels[1], 2);
	// The second gun is the telling one: if the loader took a direction from a version 6 file, it
	// would start reading this gun at the wrong byte.
	EXPECT_EQ(r.gun_points[1].z, F1);
	EXPECT_EQ(N_robot_joints, 10u);
}

INSTANTIATE_TEST_SUITE_P(Versions, PolyobjVersion, testing::Values(6, 7, 8));

TEST_F(Polyobj, Version8GoesOnAtTheEndOfEachChunkAndSkipsUnknownOnes)
{
	// A header chunk longer than its fields and a chunk of an unknown kind.
	auto chunks = vkgen::pof_chunks(vkgen::sample_marker_model());
	// Eight extra bytes follow the known header fields. A reader that went on from the last field
	// it used, not from the end of the chunk, would take them for the next chunk.
	chunks[0] = vkgen::concat({chunks[0], bytes(8, 0xee)});
	// The stored length leaves out the chunk's own eight bytes of name and length. It sits at byte
	// 4, after the four-letter name, and has to be rewritten because the chunk grew.
	const uint32_t len = static_cast<uint32_t>(chunks[0].size() - 8);
	std::memcpy(chunks[0].data() + 4, &len, 4);
	// Placed straight after the header, so the sub-object and byte code chunks are found only if
	// this one is stepped over by its length.
	chunks.insert(chunks.begin() + 1, vkgen::pof_chunk("XTRA", bytes(6, 0xab)));
	put("m.pof", vkgen::pof_file_of_chunks(8, chunks));
	ASSERT_EQ(load_polygon_model("m.pof", 0, 0, nullptr), 0);
	EXPECT_EQ(Polygon_models[0].n_models, 1u);
	// The radius comes from the header chunk, so this shows that lengthening the chunk did not
	// disturb its fields.
	EXPECT_EQ(Polygon_models[0].rad, vkgen::sample_marker_model().rad);
}

// Faults of a model file, each stopping the program with its message.
struct bad_file
{
	const char *name;
	bytes file; // empty: no file
	int n_textures;
	// Matched as a regular expression, which is why literal parentheses and full stops are escaped
	// in the table.
	const char *message;
};

std::ostream &operator<<(std::ostream &os, const bad_file &c)
{
	return os << c.name;
}

class PolyobjBadFile : public Polyobj, public testing::WithParamInterface<bad_file>
{
};

TEST_P(PolyobjBadFile, StopsNamingTheFile)
{
	const auto &c = GetParam();
	// The case of a missing file has no bytes, so nothing is written and the open itself must
	// fail.
	if (!c.file.empty())
		put("m.pof", c.file);
	// The load runs in a child process, so the stop does not end the test program. The error
	// handler sends the message to stderr because that is the output EXPECT_DEATH matches.
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    robot_info r{};
		    load_polygon_model("m.pof", c.n_textures, 0, &r);
	    },
	    c.message);
}

// The sample robot's file with one change to the model (and its
// signature).
template <typename F>
bytes robot_file(F &&change, const char *signature = "BSPO")
{
	auto m = vkgen::sample_robot_model();
	change(m);
	bytes b = vkgen::pof_file(m);
	// The signature is the first four bytes of the file and not a part of the model, so it is
	// written over the finished bytes.
	std::memcpy(b.data(), signature, 4);
	return b;
}

// A chunk with raw contents.
bytes sobj(int16_t k, int16_t parent, int32_t ptr)
{
	// The contents are number, parent, 36 zero bytes for fields these cases don't look at, one
	// unit, and last the sub-object's offset into the byte code. Being raw, the chunk can hold
	// numbers and parents that a proper model would not have.
	vkgen::writer w;
	w.s16(k).s16(parent).fill(36, 0).s32(F1).s32(ptr);
	return vkgen::pof_chunk("SOBJ", w.data);
}

// Sets the sub-object count freely, without writing the sub-objects themselves, so a file can
// claim more than it contains.
bytes ohdr(int32_t n)
{
	vkgen::writer w;
	w.s32(n).s32(F1).fill(24, 0);
	return vkgen::pof_chunk("OHDR", w.data);
}

// The short byte code for cases about sub-object records. The loader needs some byte code to get
// as far as those checks, and an offset such as 400 lies well past its end.
const bytes two_points = vkgen::op_program({vkgen::op_defpoints({{}, {}})});

// Each row has one fault, and its message names the offending number where there is one. The
// overlong chunk states 0xffff, or 65535, bytes but has a single byte after its length. In the
// loop of parents, 1 leads to 2 and 2 back to 1, so neither reaches the root. The texture row has
// a sound file and gets its fault from the count of 2 passed to the loader.
std::vector<bad_file> bad_files()
{
	return {
	    {"a missing file", {}, 1, "Can't open file <m.pof>"},
	    {"more animation frames than a robot has states", robot_file([](vkgen::pof_model &m)
	                                                                 { m.anim.assign(N_ANIM_STATES + 1, std::vector<std::array<int16_t, 3>>(m.submodels.size())); }),
	     1, "Bad number of animation frames \\(6\\) in model file <m.pof>"},
	    {"a wrong signature", robot_file([](vkgen::pof_model &) {}, "BSPX"), 1, "Bad ID in model file <m.pof>"},
	    {"version 5", robot_file([](vkgen::pof_model &m)
	                             { m.version = 5; }),
	     1, "Bad version \\(5\\) in model file <m.pof>"},
	    {"version 9", robot_file([](vkgen::pof_model &m)
	                             { m.version = 9; }),
	     1, "Bad version \\(9\\) in model file <m.pof>"},
	    {"a chunk longer than the file", vkgen::concat({robot_file([](vkgen::pof_model &) {}), {'I', 'D', 'T', 'A', 0xff, 0xff, 0, 0, 0}}), 1, "Bad chunk length 65535 in model file <m.pof>"},
	    {"a header chunk cut short", vkgen::pof_file_of_chunks(8, {vkgen::pof_chunk("OHDR", {1, 0, 0, 0})}), 1, "Model file <m.pof> ends inside a chunk"},
	    {"11 sub-objects", vkgen::pof_file_of_chunks(8, {ohdr(11)}), 1, "Bad number of sub-objects \\(11\\) in model file <m.pof>"},
	    {"sub-object number 10", vkgen::pof_file_of_chunks(8, {ohdr(1), sobj(10, -1, 0)}), 1, "Bad sub-object number 10 in model file <m.pof>"},
	    {"no byte code", vkgen::pof_file_of_chunks(8, {ohdr(1), sobj(0, -1, 0)}), 1, "No byte code in model file <m.pof>"},
	    {"a sub-object past the byte code", vkgen::pof_file_of_chunks(8, {ohdr(2), sobj(0, -1, 0), sobj(1, 0, 400), vkgen::pof_chunk("IDTA", two_points)}), 1, "Bad sub-object 1 in model file <m.pof>"},
	    {"sub-objects that are each other's parents", vkgen::pof_file_of_chunks(8, {ohdr(3), sobj(0, -1, 0), sobj(1, 2, 0), sobj(2, 1, 0), vkgen::pof_chunk("IDTA", two_points)}), 1, "Bad parent of sub-object 1 in model file <m.pof>"},
	    {"a parent past the sub-objects", vkgen::pof_file_of_chunks(8, {ohdr(2), sobj(0, -1, 0), sobj(1, 5, 0), vkgen::pof_chunk("IDTA", two_points)}), 1, "Bad parent of sub-object 1 in model file <m.pof>"},
	    {"a gun on a sub-object the model lacks", robot_file([](vkgen::pof_model &m)
	                                                         { m.guns[1].submodel = 3; }),
	     1, "Invalid gun submodel in file <m.pof>"},
	    {"nine guns", robot_file([](vkgen::pof_model &m)
	                             { m.guns.resize(9); }),
	     1, "Bad number of guns \\(9\\) in model file <m.pof>"},
	    {"a texture count the byte code does not use", robot_file([](vkgen::pof_model &) {}), 2, "Model <m.pof> references 1 textures but specifies 2\\."},
	    {"opcode 9 in the byte code", robot_file([](vkgen::pof_model &m)
	                                             { m.submodels[1].polys = vkgen::concat({{9, 0, 0, 0}, m.submodels[1].polys}); }),
	     1, "Bad byte code in model file <m.pof>"},
	};
}

INSTANTIATE_TEST_SUITE_P(Faults, PolyobjBadFile, testing::ValuesIn(bad_files()));

TEST_F(Polyobj, ReactorGunsComeFromTheModelFile)
{
	put("reactor.pof", vkgen::pof_file(vkgen::sample_reactor_model()));
	reactor r{};
	// The guns are read straight from the file into the reactor, so no model has to be loaded into
	// the table first.
	read_model_guns("reactor.pof", r);
	EXPECT_EQ(r.n_guns, 1);
	EXPECT_EQ(r.gun_points[0].z, 3 * F1);
	EXPECT_EQ(r.gun_dirs[0].z, F1);
	auto m = vkgen::sample_reactor_model();
	// A reactor gun has to sit on sub-object 0, so moving it to 1 is enough to have the file
	// refused.
	m.guns[0].submodel = 1;
	put("bad.pof", vkgen::pof_file(m));
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    read_model_guns("bad.pof", r);
	    },
	    "Invalid gun submodel in file <bad.pof>");
}

// Alignment: a top program of 46 bytes (points, two sub-model calls and
// an end opcode without padding), `gap` bytes of filler, then the two
// sub-objects' programs (24 bytes each).
class PolyobjAlign : public Polyobj, public testing::WithParamInterface<unsigned>
{
};

TEST_P(PolyobjAlign, MovesEachSubObjectToAFourByteBoundary)
{
	const unsigned gap = GetParam();
	// 46 is 4 bytes of points, two calls of 20 and an end opcode of 2. With a gap of 1 the
	// sub-objects start at 47 and 71.
	const std::size_t sub1 = 46 + gap, sub2 = sub1 + 24;
	const bytes sub = vkgen::op_program({vkgen::op_defp_start(1, {{F1, 0, 0}})});
	// A call's offset counts from the start of the call itself. The calls stand at 4 and 24, so
	// these amounts are taken off the targets.
	bytes code = vkgen::concat({vkgen::op_defpoints({}), vkgen::op_subcall(1, {}, static_cast<int16_t>(sub1 - 4)), vkgen::op_subcall(2, {}, static_cast<int16_t>(sub2 - 24)), {0, 0}, bytes(gap, 0xee), sub, sub});
	polymodel pm{};
	pm.n_models = 3;
	pm.model_data_size = static_cast<int32_t>(code.size());
	// Allocated the way the model's owner expects, because the alignment makes the data grow and
	// may have to replace the buffer.
	MALLOC(pm.model_data, code.size());
	std::memcpy(pm.model_data.get(), code.data(), code.size());
	pm.submodel_ptrs = {0, static_cast<int32_t>(sub1), static_cast<int32_t>(sub2)};
	align_polygon_model_data(&pm);
	// For 47 the padding is 1 and for 46 it is 2. The outer remainder turns 4 into 0 when the
	// block is already aligned, as with a gap of 2. One padding serves both blocks because the
	// first is 24 bytes long, a multiple of four.
	const std::size_t pad = (4 - sub1 % 4) % 4;
	EXPECT_EQ(pm.model_data_size, static_cast<int32_t>(code.size() + pad));
	EXPECT_EQ(pm.submodel_ptrs[1], static_cast<int32_t>(sub1 + pad));
	EXPECT_EQ(pm.submodel_ptrs[2], static_cast<int32_t>(sub2 + pad)) << "the later block moves with it";
	// Taken after the alignment, since a pointer from before it could refer to the old buffer.
	const uint8_t *const d = pm.model_data.get();
	EXPECT_EQ(le16(d + 4 + 16), sub1 + pad - 4) << "the first call's offset";
	EXPECT_EQ(le16(d + 24 + 16), sub2 + pad - 24) << "the second call's offset";
	// 22 bytes are compared: 20 of the point record and 2 of the end opcode. The last two bytes of
	// the 24 are filler.
	for (std::size_t k : {sub1, sub2})
		EXPECT_EQ(0, std::memcmp(d + k + pad, sub.data(), 22)) << "the block at " << k << " is copied whole";
	// Stops just before the first call's offset, which is the first field that the move has to
	// change.
	EXPECT_EQ(0, std::memcmp(d, code.data(), 4 + 16)) << "the top program keeps its records";
	EXPECT_EQ(g3_init_polygon_model({d, static_cast<std::size_t>(pm.model_data_size)}), -1);
}

// The gaps put the first sub-object at 46, 47, 48 and 49, which covers every remainder of a
// division by four.
INSTANTIATE_TEST_SUITE_P(Gaps, PolyobjAlign, testing::Values(0u, 1u, 2u, 3u));

TEST_F(Polyobj, GameTableModelsAreAlignedAndCheckedAsTheyAreRead)
{
	// The byte code of the alignment test with no gap: sub-object 1 at 46.
	const bytes sub = vkgen::op_program({vkgen::op_defp_start(1, {{F1, 0, 0}})});
	vkgen::ham_model m;
	m.n_models = 2;
	m.submodel_parents = {0xff, 0};
	// The call stands at 4, so an offset of 42 leads to 46. The resize below fills the space up to
	// there with zero bytes.
	m.data = vkgen::concat({vkgen::op_defpoints({}), vkgen::op_subcall(1, {}, 42), vkgen::op_eof(), vkgen::op_eof()});
	m.data.resize(46);
	m.data = vkgen::concat({m.data, sub});
	m.submodel_ptrs[1] = 46;
	vkgen::ham_model bad = m;
	// Byte 46 is the low byte of the sub-object's first opcode. The top program stays good, so the
	// fault is found only by following the call.
	bad.data[46] = 9;
	vkgen::writer w;
	// Each header is followed directly by its byte code, so the reads below have to come in the
	// same order.
	vkgen::write_polymodel_header(w, m);
	w.raw(m.data);
	vkgen::write_polymodel_header(w, bad);
	w.raw(bad.data);
	put("models.bin", w.data);
	auto fp = PHYSFSX_openReadBuffered("models.bin");
	ASSERT_TRUE(fp);
	polymodel pm{};
	polymodel_read(&pm, fp);
	polygon_model_data_read(&pm, fp, "models.bin");
	// The file holds 46 + 24 = 70 bytes, and two of padding move the sub-object from 46 to 48 and
	// bring the size to 72.
	EXPECT_EQ(pm.model_data_size, 72);
	EXPECT_EQ(pm.submodel_ptrs[1], 48);
	EXPECT_EQ(le16(pm.model_data.get() + 48), OP_DEFP_START);
	// This finds the second header only if the first model took 70 bytes from the file, not the 72
	// it has after alignment.
	polymodel_read(&pm, fp);
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    polygon_model_data_read(&pm, fp, "models.bin");
	    },
	    "Bad byte code in a polygon model in <models.bin>");
}

TEST_F(Polyobj, AlignmentFollowsBothHalvesOfASortingPlane)
{
	// Points, a plane and an unpadded end (38 bytes); the front half lands
	// at 38, the back half after it.
	const bytes half = vkgen::op_program({vkgen::op_rodbm(0, {}, 0, {}, 0)});
	// The plane stands at 4, and both its offsets count from there: 34 leads to 38, right behind
	// the end opcode. The front half needs two bytes of padding to reach 40, so its offset becomes
	// 36, and the back half moves along by the same two.
	bytes code = vkgen::concat({vkgen::op_defpoints({}), vkgen::op_sortnorm({}, {}, 34, static_cast<int16_t>(34 + half.size())), {0, 0}, half, half});
	polymodel pm{};
	pm.n_models = 1;
	pm.model_data_size = static_cast<int32_t>(code.size());
	MALLOC(pm.model_data, code.size());
	std::memcpy(pm.model_data.get(), code.data(), code.size());
	align_polygon_model_data(&pm);
	EXPECT_EQ(pm.model_data_size, static_cast<int32_t>(code.size() + 2));
	const uint8_t *const d = pm.model_data.get();
	// The front and back offsets lie 28 and 30 bytes into the plane's record.
	EXPECT_EQ(le16(d + 4 + 28), 36);
	EXPECT_EQ(le16(d + 4 + 30), 36 + half.size());
	EXPECT_EQ(le16(d + 40), OP_RODBM);
	EXPECT_EQ(le16(d + 40 + half.size()), OP_RODBM);
}

// A model of three independent sub-object programs, each a flat square of
// its own colour around its own centre.
struct parts_model
{
	std::array<vec3, 3> centres{{{0, 0, 0}, {4 * F1, 0, 0}, {0, 6 * F1, 0}}};
	std::array<uint16_t, 3> colours{{vkgen::rgb15(31, 0, 0), vkgen::rgb15(0, 31, 0), vkgen::rgb15(0, 0, 31)}};
	// Builds the byte code and fills the table entry by hand, without a model file. The caller
	// still has to set N_polygon_models, or the drawing code would take the model for one past the
	// table.
	void store(polymodel &pm) const
	{
		bytes code;
		pm = {};
		pm.n_models = 3;
		for (unsigned k = 0; k < 3; ++k)
		{
			const vec3 c = centres[k];
			// Recorded before the program is appended, so the size so far is the offset at which
			// this sub-object starts.
			pm.submodel_ptrs[k] = static_cast<int32_t>(code.size());
			const std::vector<vec3> pts{{c.x - F1, c.y + F1, c.z}, {c.x + F1, c.y + F1, c.z}, {c.x + F1, c.y - F1, c.z}, {c.x - F1, c.y - F1, c.z}};
			code = vkgen::concat({code, vkgen::op_program({vkgen::op_defpoints(pts), vkgen::op_flatpoly(c, {0, 0, -F1}, colours[k], {0, 1, 2, 3})})});
			// Drawing by sub-object flags centres each part on these bounds, so they have to match
			// the square's corners.
			pm.submodel_mins[k] = {c.x - F1, c.y - F1, c.z};
			pm.submodel_maxs[k] = {c.x + F1, c.y + F1, c.z};
		}
		pm.model_data_size = static_cast<int32_t>(code.size());
		MALLOC(pm.model_data, code.size());
		std::memcpy(pm.model_data.get(), code.data(), code.size());
		pm.rad = 10 * F1;
	}
};

// Gives the colour index expected at the back end. Game 1 uses the low byte of the field as the
// index, while the other build looks up the nearest palette colour.
uint8_t colour_of(uint16_t field)
{
#if VK_GAME == 1
	return static_cast<uint8_t>(field);
#else
	return static_cast<uint8_t>(gr_find_closest_color_15bpp(field));
#endif // VK_GAME == 1
}

TEST_F(Polyobj, SubObjectFlagsDrawOnlyThoseSubObjectsEachCentredOnItsBounds)
{
	const parts_model parts;
	parts.store(Polygon_models[0]);
	N_polygon_models = 1;
	const vms_vector pos{0, 0, 20 * F1};
	// The flags have bits 0 and 2 set, so sub-object 1 is left out. Sub-object 2 has its corner at
	// (-1, 7, 0) and its centre at (0, 6, 0), so on pos the corner lands at (-1, 1, 20), the same
	// place as for sub-object 0.
	draw_polygon_model(pos, &identity, {}, 0, 0b101, {F1_0, F1_0, F1_0}, nullptr, {});
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].colour, colour_of(parts.colours[0]));
	EXPECT_EQ(calls[1].colour, colour_of(parts.colours[2]));
	// Corner 0 is one unit up and left of its sub-object's centre, which
	// is moved onto pos.
	for (const auto &c : calls)
	{
		EXPECT_EQ(c.first.x, -F1);
		EXPECT_EQ(c.first.y, F1);
		EXPECT_EQ(c.first.z, 20 * F1);
	}
	calls.clear();
	// The table holds one model, so number 1 is the first one past it.
	draw_polygon_model(pos, &identity, {}, -1, 0, {F1_0, F1_0, F1_0}, nullptr, {});
	draw_polygon_model(pos, &identity, {}, 1, 0, {F1_0, F1_0, F1_0}, nullptr, {});
	EXPECT_TRUE(calls.empty()) << "a negative model number or one past the table draws nothing";
}

// Detail levels: model 0 (radius 10) has the simpler model 1 (radius 8),
// which has the simpler model 2; each draws a square of its own colour.
struct detail_case
{
	fix depth;
	int flags;
	unsigned model; // the one drawn
};

std::ostream &operator<<(std::ostream &os, const detail_case &c)
{
	return os << "depth " << c.depth / 65536.0 << " flags " << c.flags;
}

class PolyobjDetail : public Polyobj, public testing::WithParamInterface<detail_case>
{
};

TEST_P(PolyobjDetail, FartherAwayDrawsASimplerModel)
{
	const auto &c = GetParam();
	const std::array<fix, 3> rads{{10 * F1, 8 * F1, F1}};
	const std::array<uint16_t, 3> colours{{vkgen::rgb15(31, 0, 0), vkgen::rgb15(0, 31, 0), vkgen::rgb15(0, 0, 31)}};
	for (unsigned m = 0; m < 3; ++m)
	{
		parts_model one;
		// All parts share one colour, so the recorded colour tells which model was chosen.
		one.colours.fill(colours[m]);
		one.store(Polygon_models[m]);
		Polygon_models[m].n_models = 1;
		Polygon_models[m].rad = rads[m];
		// The number is stored one higher than the model it means, so that 0 can stand for none.
		// Model 0 stores 2 for model 1, model 1 stores 3 for model 2, and model 2 ends the chain.
		Polygon_models[m].simpler_model = static_cast<uint8_t>(m < 2 ? m + 2 : 0);
	}
	N_polygon_models = 3;
	draw_polygon_model({0, 0, c.depth}, &identity, {}, 0, c.flags, {F1_0, F1_0, F1_0}, nullptr, {});
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].colour, colour_of(colours[c.model]));
}

// The depths fit a limit of 50 radii for the first step and 100 for the second, each with the
// radius of the model in hand: 50 x 10 = 500 and 100 x 8 = 800. At the limit the finer model
// stays, and the smallest fixed-point step beyond it changes over. With sub-object flags set, the
// full model is drawn at any of these depths.
INSTANTIATE_TEST_SUITE_P(Depths, PolyobjDetail,
                         testing::ValuesIn(std::vector<detail_case>{
                             {500 * F1, 0, 0},
                             {500 * F1 + 1, 0, 1},
                             {800 * F1, 0, 1},
                             {800 * F1 + 1, 0, 2},
                             {2000 * F1, 1, 0},
                         }));

TEST_F(Polyobj, TexturesComeFromTheObjectBitmapsOrTheAlternates)
{
	vkgen::pof_model m;
	vkgen::pof_submodel s;
	s.points = {{-F1, F1, 0}, {F1, F1, 0}, {F1, -F1, 0}, {-F1, -F1, 0}};
	// The polygon uses texture 1, so the model is loaded with two textures. Its texture
	// coordinates can all be zero because the recorder doesn't keep them.
	s.polys = vkgen::op_tmappoly({}, {0, 0, -F1}, 1, {0, 1, 2, 3}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
	m.submodels = {s};
	put("m.pof", vkgen::pof_file(m));
	ASSERT_EQ(load_polygon_model("m.pof", 2, 3, nullptr), 0);
	// Texture 1 with first texture 3 gives slot 4, which leads to object bitmap 7 and from there
	// to game bitmap 12. With alternates the texture number indexes that list directly, giving 21.
	ObjBitmapPtrs[4] = 7;
	ObjBitmaps[7] = {12};
	draw_polygon_model({0, 0, 10 * F1}, &identity, {}, 0, 0, {F1_0, F1_0, F1_0}, nullptr, {});
	const std::array<bitmap_index, 2> alt{{{20}, {21}}};
	draw_polygon_model({0, 0, 10 * F1}, &identity, {}, 0, 0, {F1_0, F1_0, F1_0}, nullptr, alt);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].bm, &GameBitmaps[12]) << "ObjBitmaps[ObjBitmapPtrs[first_texture + 1]]";
	EXPECT_EQ(calls[1].bm, &GameBitmaps[21]);
	// The fixture does not reset these two tables, so the entries are cleared here for later
	// tests.
	ObjBitmapPtrs[4] = 0;
	ObjBitmaps[7] = {0};
}

#if VK_GAME == 2
// The sample data: its tables' models and the exit models from their
// model files.
class PolyobjSample : public Polyobj
{
      protected:
	// Puts the files in place but loads nothing. Each test calls gamedata_init itself, and the
	// files must be there by then.
	void SetUp() override
	{
		Polyobj::SetUp();
		put("vornask2.ham", vkgen::sample_ham_file());
		put("vornask2.s11", vkgen::sound_file(vkgen::sample_sounds()));
		put("vornask2.s22", vkgen::sound_file(vkgen::sample_sounds()));
		put("groupa.pig", vkgen::sample_pig_file());
		for (const auto &e : vkgen::sample_exit_model_files())
			put(e.name, e.data);
	}
	void TearDown() override
	{
		// The game data is closed before the base class frees the models and takes down the file
		// system.
		gamedata_close();
		Polyobj::TearDown();
	}
	// Polygons that reach the back end when model m is drawn 20 units
	// ahead, turned a little so that three sides show.
	std::vector<draw_call> drawn(int m)
	{
		// Starts from an empty record and returns a copy, so results of earlier calls stay valid
		// when another model is drawn.
		calls.clear();
		const vms_angvec a{0x1000, 0, 0x1800};
		const vms_matrix orient = vm_angles_2_matrix(a);
		draw_polygon_model({0, 0, 20 * F1}, &orient, {}, m, 0, {F1_0, F1_0, F1_0}, nullptr, {});
		return calls;
	}
};

TEST_F(PolyobjSample, TableModelsAndExitModelsLoadAndDraw)
{
	// The tables come first and the bitmaps after them. The exit models are loaded later still,
	// because they go behind the table's models and bitmaps.
	gamedata_init();
	piggy_init_pigfile("groupa.pig");
	const auto t = vkgen::sample_ham_tables();
	// An ASSERT, since the loop uses the same index for the loaded models and for the generated
	// tables.
	ASSERT_EQ(N_polygon_models, t.models.size());
	for (unsigned m = 0; m < N_polygon_models; ++m)
	{
		const auto d = drawn(static_cast<int>(m));
		EXPECT_GE(d.size(), 3u) << "model " << m << " shows three sides";
		for (const auto &c : d)
		{
			if (c.kind == 't')
			{
				EXPECT_EQ(c.bm, &GameBitmaps[ObjBitmaps[ObjBitmapPtrs[t.models[m].first_texture]].index]) << "model " << m;
			}
		}
	}
	{
		const auto d = drawn(1);
		EXPECT_TRUE(std::any_of(d.begin(), d.end(), [](const draw_call &c)
		                        { return c.kind == 't'; }))
		    << "the robot's textured body";
		EXPECT_TRUE(std::any_of(d.begin(), d.end(), [](const draw_call &c)
		                        { return c.kind != 't'; }))
		    << "its flat-coloured eye and arms";
	}

	// Noted before the exit models are loaded, because loading them adds bitmaps. The exit model's
	// three textures start here and the destroyed one's follow at three more.
	const unsigned first_slot = N_ObjBitmaps;
	ASSERT_EQ(load_exit_models(), 1);
	EXPECT_EQ(exit_modelnum, static_cast<int>(t.models.size()));
	EXPECT_EQ(destroyed_exit_modelnum, exit_modelnum + 1);
	EXPECT_EQ(N_polygon_models, t.models.size() + 2);
	EXPECT_STREQ(Pof_names[exit_modelnum].data(), "exit01.pof");
	const polymodel &exit = Polygon_models[exit_modelnum], &destroyed = Polygon_models[destroyed_exit_modelnum];
	EXPECT_EQ(exit.n_textures, 3);
	EXPECT_EQ(exit.first_texture, first_slot);
	EXPECT_EQ(destroyed.first_texture, first_slot + 3);
	// The exit frame draws with the extra bitmaps loaded for it.
	unsigned textured = 0;
	for (const auto &c : drawn(exit_modelnum))
		if (c.kind == 't')
		{
			++textured;
			// The slots from Num_bitmap_files on lie behind the pig file's own bitmaps. Both
			// pointers belong to the same array, so comparing them is meaningful.
			EXPECT_GE(c.bm, &GameBitmaps[Num_bitmap_files]) << "an extra bitmap";
		}
	EXPECT_GT(textured, 0u);
	EXPECT_FALSE(drawn(destroyed_exit_modelnum).empty());
}

TEST_F(PolyobjSample, EachRobotKindHasAModelOfItsOwnShape)
{
	// The heavy robot, the scout, the boss, the thief and the guide: each
	// on a model of its own, none the same shape; the heavy robot and the
	// thief are bigger than the others.
	gamedata_init();
	const std::array<unsigned, 5> kinds{0, 1, 2, 3, 4};
	// Starting b after a compares each pair once and no kind with itself, which makes ten pairs.
	for (unsigned a = 0; a < kinds.size(); ++a)
		for (unsigned b = a + 1; b < kinds.size(); ++b)
		{
			const polymodel &pa = Polygon_models[Robot_info[kinds[a]].model_num], &pb = Polygon_models[Robot_info[kinds[b]].model_num];
			EXPECT_NE(Robot_info[kinds[a]].model_num, Robot_info[kinds[b]].model_num) << "robot kinds " << kinds[a] << " and " << kinds[b];
			// Two models may share bounds or byte code size, but not both, so a copy under another
			// model number is noticed.
			const bool same_bounds = pa.mins == pb.mins && pa.maxs == pb.maxs;
			EXPECT_FALSE(same_bounds && pa.model_data_size == pb.model_data_size) << "robot kinds " << kinds[a] << " and " << kinds[b];
		}
	const std::array<fix, 5> rads{4 * F1, 3 * F1, 3 * F1, 4 * F1, 3 * F1};
	for (unsigned k = 0; k < kinds.size(); ++k)
	{
		const polymodel &pm = Polygon_models[Robot_info[kinds[k]].model_num];
		EXPECT_EQ(pm.rad, rads[k]) << "robot kind " << kinds[k];
		// Checked axis by axis: no bound may lie further from the origin than the radius.
		for (const fix v : {pm.mins.x, pm.mins.y, pm.mins.z, pm.maxs.x, pm.maxs.y, pm.maxs.z})
			EXPECT_LE(std::abs(v), pm.rad) << "robot kind " << kinds[k] << " lies within its radius";
	}
}
#endif // VK_GAME == 2

} // namespace
