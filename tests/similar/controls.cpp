// Flight controls: the movement times of Controls become the ship's thrust
// and rotational thrust scaled to its maxima, with the afterburner, the
// guided missile, the wiggle and the dying ship.
#include "controls.h"
#include "frametime.h"
#include "gameseq.h"
#include "kconfig.h"
#include "laser.h"
#include "object.h"
#include "player.h"
#include "playership.h"
#include "weapon.h"

#include <gtest/gtest.h>

namespace
{

using namespace vks;

// Feeds read_flying_controls known control times and compares the thrust, rotational thrust and
// velocity it leaves in the ship's physics_info. FRAME is 65536 / 32 = 2048, so a time of 2048
// means held for the whole frame and 1024 for half of it. The code under test works on globals, so
// the Flight fixture sets the ship's limits, the frame time, the clock and the controls before
// each test and restores or clears them after. Game 2 adds the local-ship rule, the afterburner
// and the guided missile; game 1 has one test of its own in their place.
constexpr fix FRAME = F1_0 / 32;
constexpr fix MAX_THRUST = 8 * F1_0;
constexpr fix MAX_ROTTHRUST = 4 * F1_0;
constexpr vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};

// Each test gets a new fixture, so ship starts zeroed and a thrust seen later came from that
// test's own calls. The globals outlive it: one that a test changes must be put back in TearDown
// or by the test itself.
class Flight : public testing::Test
{
      protected:
	object ship{};
	player_ship m_saved_ship{};
	fix m_saved_frame = 0;
	fix64 m_saved_time = 0;
	void SetUp() override
	{
		m_saved_ship = only_player_ship;
		m_saved_frame = FrameTime;
		m_saved_time = GameTime64;
		only_player_ship.max_thrust = MAX_THRUST;
		only_player_ship.max_rotthrust = MAX_ROTTHRUST;
		only_player_ship.wiggle = F1_0 / 2;
		FrameTime = FRAME;
		GameTime64 = 0;
		kconfig_clear_controls();
		ship.type = OBJ_PLAYER;
		ship.id = static_cast<uint8_t>(Player_num);
		ship.control_type = CT_FLYING;
		// With the identity orientation the ship's axes are the world's, so forward thrust shows
		// up in z alone and sideways thrust in x alone.
		ship.orient = identity;
		Player_dead_state = 0;
#if VK_GAME == 2
		Afterburner_charge = 0;
		Guided_missile[Player_num] = nullptr;
#endif // VK_GAME == 2
	}
	void TearDown() override
	{
		only_player_ship = m_saved_ship;
		FrameTime = m_saved_frame;
		GameTime64 = m_saved_time;
		kconfig_clear_controls();
		Player_dead_state = 0;
#if VK_GAME == 2
		Afterburner_charge = 0;
		// The guided missile test stores the address of a local object here, which is gone once
		// the test body ends.
		Guided_missile[Player_num] = nullptr;
#endif // VK_GAME == 2
	}
	const physics_info &pi() const
	{
		return ship.mtype.phys_info;
	}
};

TEST_F(Flight, AControlHeldForTheFrameGivesTheMaximum)
{
	Controls.forward_thrust_time = FRAME;
	// The result is time / FrameTime * maximum: -1024 / 2048 * 8.0 gives -4.0 along x.
	Controls.sideways_thrust_time = -FRAME / 2;
	Controls.pitch_time = FRAME / 2;
	Controls.heading_time = -FRAME;
	read_flying_controls(ship);
	EXPECT_EQ(pi().thrust.z, MAX_THRUST);
	EXPECT_EQ(pi().thrust.x, -MAX_THRUST / 2);
	EXPECT_EQ(pi().thrust.y, 0);
	EXPECT_EQ(pi().rotthrust.x, MAX_ROTTHRUST / 2);
	EXPECT_EQ(pi().rotthrust.y, -MAX_ROTTHRUST);
}

TEST_F(Flight, ShortFramesDoNotOverflow)
{
	// 1/1000 s: the working time is raised so that max / t stays in range.
	FrameTime = 65;
	// Held for the whole frame, yet the raised working time may give less than the maximum. The
	// checks therefore ask only for a range; an overflow could show as a negative or too large
	// thrust.
	Controls.forward_thrust_time = 65;
	read_flying_controls(ship);
	EXPECT_GT(pi().thrust.z, 0);
	EXPECT_LE(pi().thrust.z, MAX_THRUST);
}

TEST_F(Flight, ADyingShipTurnsButGetsNoThrust)
{
	Player_dead_state = 1;
	Controls.forward_thrust_time = FRAME;
	Controls.bank_time = FRAME;
	read_flying_controls(ship);
	EXPECT_EQ(pi().thrust, vms_vector{});
	EXPECT_EQ(pi().rotthrust.z, MAX_ROTTHRUST);
}

TEST_F(Flight, AWigglingShipBobsOncePerSecond)
{
	ship.mtype.phys_info.flags = PF_WIGGLE;
	GameTime64 = F1_0 / 4; // a quarter period: the top of the bob
	read_flying_controls(ship);
	// A quarter second is angle 16384, whose sine is 1.0, so s is 30.0 * 2048 / 65536 = 61440. The
	// wiggle of one half set in SetUp then gives a velocity of 30720, written without any thrust.
	const fix s = static_cast<fix>(fixmul64(30 * fix_fastsin(16384), FRAME));
	EXPECT_EQ(pi().velocity.y, static_cast<fix>(fixmul64(s, F1_0 / 2)));
	EXPECT_GT(pi().velocity.y, 0);
	EXPECT_EQ(pi().thrust, vms_vector{});
}

#if VK_GAME == 2
TEST_F(Flight, OnlyTheLocalShipIsFlown)
{
	Controls.forward_thrust_time = FRAME;
	ship.id = static_cast<uint8_t>(Player_num + 1);
	read_flying_controls(ship);
	EXPECT_EQ(pi().thrust, vms_vector{});
	ship.id = static_cast<uint8_t>(Player_num);
	ship.type = OBJ_ROBOT;
	read_flying_controls(ship);
	EXPECT_EQ(pi().thrust, vms_vector{});
}

// The afterburner: the charge before the frame, whether it is held, the
// ship's energy; the forward thrust in eighths of the maximum, the charge
// and energy after.
struct afterburner_case
{
	const char *name;
	bool has_afterburner;
	fix charge;
	bool held;
	fix energy;
	fix reverse; // Controls.forward_thrust_time
	fix thrust;
	fix charge_after, energy_after;
};

std::ostream &operator<<(std::ostream &os, const afterburner_case &c)
{
	return os << c.name;
}

class Afterburner : public Flight, public testing::WithParamInterface<afterburner_case>
{
};

TEST_P(Afterburner, ThrustChargeAndEnergy)
{
	const afterburner_case &c = GetParam();
	ship.ctype.player_info = {};
	ship.ctype.player_info.powerup_flags = c.has_afterburner ? PLAYER_FLAGS_AFTERBURNER : 0;
	ship.ctype.player_info.energy = c.energy;
	Afterburner_charge = c.charge;
	Controls.state.afterburner = c.held;
	Controls.forward_thrust_time = c.reverse;
	read_flying_controls(ship);
	EXPECT_EQ(pi().thrust.z, c.thrust);
	EXPECT_EQ(Afterburner_charge, c.charge_after);
	EXPECT_EQ(ship.ctype.player_info.energy, c.energy_after);
}

// Holding drains FRAME / 3 = 682 a frame, about three seconds for a full charge. Releasing refills
// FRAME / 8 = 256 a frame and costs ten times that in energy, 2560. A charge only 10 short of full
// takes just those 10 and costs 100. Without the afterburner the charge stays as it was and
// reverse thrust works normally.
const afterburner_case afterburners[] = {
    {"full_doubles", true, F1_0, true, 50 * F1_0, 0, 2 * MAX_THRUST, F1_0 - FRAME / 3, 50 * F1_0},
    {"quarter_one_and_a_half", true, F1_0 / 4, true, 50 * F1_0, 0, 3 * MAX_THRUST / 2, F1_0 / 4 - FRAME / 3, 50 * F1_0},
    {"empty_acts_as_forward", true, 0, true, 50 * F1_0, 0, MAX_THRUST, 0, 50 * F1_0},
    {"reverse_ignored_while_held", true, F1_0, true, 50 * F1_0, -FRAME, 2 * MAX_THRUST, F1_0 - FRAME / 3, 50 * F1_0},
    {"refills_from_energy", true, 0, false, 50 * F1_0, FRAME, MAX_THRUST, FRAME / 8, 50 * F1_0 - 10 * (FRAME / 8)},
    {"refill_stops_when_full", true, F1_0 - 10, false, 50 * F1_0, 0, 0, F1_0, 50 * F1_0 - 100},
    {"no_refill_at_10_energy", true, 0, false, 10 * F1_0, 0, 0, 0, 10 * F1_0},
    {"no_afterburner", false, F1_0 / 2, true, 50 * F1_0, -FRAME, -MAX_THRUST, F1_0 / 2, 50 * F1_0},
};

INSTANTIATE_TEST_SUITE_P(Cases, Afterburner, testing::ValuesIn(afterburners), [](const auto &info)
                         { return std::string(info.param.name); });

TEST_F(Flight, RefillingNeverTakesEnergyBelowTen)
{
	ship.ctype.player_info.powerup_flags = PLAYER_FLAGS_AFTERBURNER;
	ship.ctype.player_info.energy = 15 * F1_0;
	// The 5.0 of energy above ten lasts 5 * 65536 / 2560 = 128 frames, which buy 128 * 256 =
	// 32768, half a charge. The rest of the 266 frames check that refilling then stays stopped.
	for (int i = 0; i < 8 * 32 + 10; ++i)
		read_flying_controls(ship);
	EXPECT_NEAR(Afterburner_charge, F1_0 / 2, 10);
	EXPECT_GE(ship.ctype.player_info.energy, 10 * F1_0);
	EXPECT_LT(ship.ctype.player_info.energy, 10 * F1_0 + 10);
}

TEST_F(Flight, TheGuidedMissileTurnsInsteadOfTheShip)
{
	object missile{};
	missile.type = OBJ_WEAPON;
	missile.id = 0;
	missile.signature = 77;
	missile.orient = identity;
	const fix saved_speed = Weapon_info[0].speed[Difficulty_level];
	Weapon_info[0].speed[Difficulty_level] = 100 * F1_0;
	Guided_missile[Player_num] = &missile;
	// The slot counts as a live missile only while this number equals the object's signature,
	// which the last part of the test breaks on purpose.
	Guided_missile_sig[Player_num] = 77;
	Controls.heading_time = FRAME;
	Controls.forward_thrust_time = FRAME;
	read_flying_controls(ship);
	EXPECT_EQ(pi().rotthrust, vms_vector{});
	EXPECT_EQ(pi().thrust.z, MAX_THRUST); // the ship still moves
	EXPECT_NE(missile.orient.fvec, identity.fvec);
	// A heading held for the full frame turns the missile by 2048 / 2 = 1024 angle units, 1/64 of
	// a circle.
	EXPECT_EQ(missile.orient, vm_matrix_x_matrix(identity, vm_angles_2_matrix(vms_angvec{0, 0, static_cast<fixang>(FRAME / 2)})));
	EXPECT_NEAR(vm_vec_mag(missile.mtype.phys_info.velocity), 100 * F1_0, 100 * F1_0 / 1000); // the nose is a unit vector to its rounding

	// Another object in the missile's slot: the ship turns again.
	Guided_missile_sig[Player_num] = 78;
	read_flying_controls(ship);
	EXPECT_EQ(pi().rotthrust.y, MAX_ROTTHRUST);
	Weapon_info[0].speed[Difficulty_level] = saved_speed;
}
#else
TEST_F(Flight, EveryFlyingObjectIsFlown)
{
	ship.type = OBJ_ROBOT;
	ship.id = static_cast<uint8_t>(Player_num + 1);
	Controls.forward_thrust_time = -FRAME;
	read_flying_controls(ship);
	EXPECT_EQ(pi().thrust.z, -MAX_THRUST);
}
#endif // VK_GAME == 2

} // namespace
