// Rescuing a hostage: the blue flash and the count on board, also while a
// demo plays back.
#include "hostage.h"

#include "gamepal.h"
#include "newdemo.h"
#include "player.h"

#include <gtest/gtest.h>

using namespace vks;

namespace
{

TEST(Hostage, RescueFlashesBlueAndCountsTheHostageOnBoard)
{
	for (const int demo : {ND_STATE_NORMAL, ND_STATE_PLAYBACK})
	{
		Newdemo_state = demo;
		PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
		Players[Player_num].hostages_on_board = 2;
		hostage_rescue();
		EXPECT_EQ(Players[Player_num].hostages_on_board, 3);
		EXPECT_EQ(PaletteRedAdd, 0);
		EXPECT_EQ(PaletteGreenAdd, 0);
		EXPECT_EQ(PaletteBlueAdd, 25);
	}
	Newdemo_state = ND_STATE_NORMAL;
	PaletteBlueAdd = 0;
	Players[Player_num].hostages_on_board = 0;
}

} // namespace
