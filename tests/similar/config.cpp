// The game switch: code of each game lands in its own namespace.
#include "vkconfig.h"

#include <gtest/gtest.h>
#include <string>

namespace vks {
static int game_number() { return VK_GAME; }
} // namespace vks

TEST(GameSwitch, NamespaceAndProgramFollowTheGame)
{
#if VK_GAME == 1
	EXPECT_EQ(vk1::game_number(), 1);
	EXPECT_EQ(std::string(VK_GAME_PROGRAM), "vk1-sorvale");
#else
	EXPECT_EQ(vk2::game_number(), 2);
	EXPECT_EQ(std::string(VK_GAME_PROGRAM), "vk2-sorvale");
#endif // VK_GAME == 1
}
