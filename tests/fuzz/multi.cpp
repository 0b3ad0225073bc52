// The walk over a run of game messages in a co-operative game with robots
// on the sample level: any run from any player is applied or ignored
// message by message, never read past its end, and leaves the objects
// within the pool, every robot controlled by a player of the game or by
// nobody and the robot slots holding robots. The first byte's high bit is
// the local machine's part: clear, the host (player 0), which hears every
// player; set, the client player 1, which hears the host's relay and so
// also what only the host may ask (saving and restoring the game). Its
// other bits are the sending player (above 7: a number no game has); the
// run follows. Each input starts from the freshly loaded level, with no
// saved game of the network game's files.
#include "fuzz.h"

#include "ai.h"
#include "frametime.h"
#include "game.h"
#include "gamesave.h"
#include "gen-level.h"
#include "multi-robots.h"
#include "multi.h"
#include "net_udp.h"
#include "object.h"
#include "player.h"
#include "robot.h"
#include "segment.h"
#include "state.h"

#include <physfs.h>

#include <cstdio>

using namespace vks;

namespace
{

constexpr vkgen::game this_game = VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2;

const vkgen::bytes &level()
{
	static const vkgen::bytes l = vkgen::level_file(vkgen::sample_level(1, this_game), this_game);
	return l;
}

constexpr uint8_t as_client = 0x80;

// The game of two, "alpha" the host and "bravo", on the first two starts;
// the local player is local.
bool start_game(unsigned local)
{
	if (load_level_bytes("fuzz.rl2", level()) != LEVEL_LOADED)
		return false;
	Game_mode = GM_NETWORK | GM_MULTI_COOP | GM_MULTI_ROBOTS;
	Network_status = NET_STATUS_PLAYING;
	Netgame = {};
	N_players = 2;
	Player_num = local;
	for (unsigned p = 0; p < 2; ++p)
	{
		Players[p] = {};
		Players[p].connected = CONN_STATE_PLAYING;
		std::snprintf(Players[p].callsign.data(), Players[p].callsign.size(), "%s", p ? "bravo" : "alpha");
	}
	// A refused restore's message box shows nothing here.
	net_udp_set_messagebox([](const char *) {});
	if (PHYSFS_isInit() && PHYSFS_getWriteDir())
		for (unsigned slot = 0; slot < STATE_SLOT_COUNT; ++slot)
			PHYSFS_delete(multi_save_file_name(slot).c_str());
	unsigned ships = 0;
	for (unsigned i = 0; i < Objects.get_count() && ships < 2; ++i)
		if (Objects.data()[i].type == OBJ_PLAYER)
		{
			Objects.data()[i].id = static_cast<uint8_t>(ships);
			Players[ships++].objnum = static_cast<uint16_t>(i);
		}
	ConsoleObject = &Objects.data()[Players[local].objnum];
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == OBJ_ROBOT)
			Objects.data()[i].ctype.ai_info.flags[AI_FLAG_CONTROLLER] = -1;
	multi_reset_robot_slots();
	FrameTime = vkc::F1_0 / 30;
	GameTime64 = 100 * vkc::F1_0;
	return true;
}

// A message of type t naming robot r, segment 1 and player 1 where its
// fields allow; zeros elsewhere.
vkgen::bytes message_of(uint8_t t, uint16_t r)
{
	vkgen::bytes m(message_length[t], 0);
	m[0] = t;
	if (m.size() > 1)
		m[1] = 1;
	if (m.size() > 4)
	{
		m[2] = static_cast<uint8_t>(r);
		m[3] = static_cast<uint8_t>(r >> 8);
		m[4] = 0xff;
	}
	return m;
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	std::vector<vkgen::bytes> s;
	if (!start_game(0))
		return s;
	uint16_t robot = 0;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == OBJ_ROBOT)
		{
			robot = static_cast<uint16_t>(i);
			break;
		}
	// One seed per type, and one run of every type.
	vkgen::bytes all{1};
	for (unsigned t = 0; t < MULTI_MAX_TYPE; ++t)
	{
		vkgen::bytes one{1};
		const vkgen::bytes m = message_of(static_cast<uint8_t>(t), robot);
		one.insert(one.end(), m.begin(), m.end());
		s.push_back(one);
		if (t != MULTI_QUIT)
			all.insert(all.end(), m.begin(), m.end());
	}
	s.push_back(all);
	// The client: the host's save and restore of slot 1 under one id,
	// each alone and the save followed by the restore.
	const vkgen::bytes save = message_of(MULTI_SAVE_GAME, robot), restore = message_of(MULTI_RESTORE_GAME, robot);
	for (const auto &run : {save, restore})
	{
		vkgen::bytes one{as_client};
		one.insert(one.end(), run.begin(), run.end());
		s.push_back(one);
	}
	vkgen::bytes both{as_client};
	both.insert(both.end(), save.begin(), save.end());
	both.insert(both.end(), restore.begin(), restore.end());
	s.push_back(both);
	// And every type from the host, as the client hears it.
	all[0] = as_client;
	s.push_back(all);
	return s;
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	if (in.empty() || !start_game(in[0] & as_client ? 1 : 0))
		return;
	multi_process_bigdata(in[0] & ~as_client, in.data() + 1, static_cast<unsigned>(in.size() - 1));
	vkfuzz::check(Objects.get_count() <= MAX_OBJECTS, "the objects fit the pool");
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type != OBJ_ROBOT)
			continue;
		const int c = o.ctype.ai_info.flags[AI_FLAG_CONTROLLER];
		vkfuzz::check(c >= -1 && c < static_cast<int>(N_players), "a robot's controller is a player of the game or nobody");
		vkfuzz::check(o.segnum < Segments.get_count(), "robots stay in the mine");
	}
	for (const objnum_t r : robot_controlled)
		vkfuzz::check(r == object_none || (r < Objects.get_count() && Objects.data()[r].type == OBJ_ROBOT), "the slots hold robots");
	Game_mode = 0;
	Network_status = NET_STATUS_MENU;
	Player_num = 0;
}
