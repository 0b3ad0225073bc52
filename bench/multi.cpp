// The receive walk of one full game-data packet (454 bytes of messages) in
// a co-operative game on the sample level: seven robot positions and two
// ship positions, each checked and applied. Counter: messages per second.
#include "ai.h"
#include "frametime.h"
#include "game.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gen-level.h"
#include "multi.h"
#include "multi-robots.h"
#include "net_udp.h"
#include "object.h"
#include "player.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vks;
using vkc::F1_0;

namespace
{

void put16(std::vector<uint8_t> &b, unsigned v)
{
	b.push_back(static_cast<uint8_t>(v));
	b.push_back(static_cast<uint8_t>(v >> 8));
}

void put_record(std::vector<uint8_t> &b, const object &o)
{
	quaternionpos q;
	create_quaternionpos(&q, o, 0);
	const auto put32 = [&b](vkc::fix v)
	{
		for (unsigned i = 0; i < 4; ++i)
			b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
	};
	for (const int16_t c : {q.orient.w, q.orient.x, q.orient.y, q.orient.z})
		put16(b, static_cast<uint16_t>(c));
	for (const vkc::fix c : {q.pos.x, q.pos.y, q.pos.z})
		put32(c);
	put16(b, static_cast<uint16_t>(q.segment));
	for (const vkc::fix c : {q.vel.x, q.vel.y, q.vel.z, q.rotvel.x, q.rotvel.y, q.rotvel.z})
		put32(c);
}

void BM_ReceiveFullGameDataPacket(benchmark::State &state)
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::sample_level(1, vkgen::game::vk2), vkgen::game::vk2);
	load_level_bytes("sample.rl2", f);
	Game_mode = GM_NETWORK | GM_MULTI_COOP | GM_MULTI_ROBOTS;
	Network_status = NET_STATUS_PLAYING;
	N_players = 2;
	Player_num = 0;
	FrameTime = F1_0 / 60;
	GameTime64 = 100 * F1_0;
	std::vector<objnum_t> ships, robots;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_PLAYER && ships.size() < 2)
		{
			o.id = static_cast<uint8_t>(ships.size());
			ships.push_back(static_cast<objnum_t>(i));
		}
		else if (o.type == OBJ_ROBOT)
		{
			o.ctype.ai_info.flags[AI_FLAG_CONTROLLER] = 1;
			robots.push_back(static_cast<objnum_t>(i));
		}
	}
	for (unsigned p = 0; p < 2; ++p)
	{
		Players[p].connected = CONN_STATE_PLAYING;
		Players[p].objnum = ships[p];
	}
	ConsoleObject = &Objects.data()[ships[0]];
	multi_reset_robot_slots();
	std::vector<uint8_t> run;
	for (unsigned i = 0; i < 7; ++i)
	{
		const objnum_t r = robots[i % robots.size()];
		run.push_back(MULTI_ROBOT_POSITION);
		run.push_back(1);
		put16(run, r);
		run.push_back(0xff);
		put_record(run, Objects.data()[r]);
	}
	for (unsigned i = 0; i < 2; ++i)
	{
		run.push_back(MULTI_POSITION);
		put_record(run, Objects.data()[ships[1]]);
	}
	for (auto _ : state)
	{
		multi_process_bigdata(1, run.data(), static_cast<unsigned>(run.size()));
		benchmark::ClobberMemory();
	}
	state.counters["bytes"] = static_cast<double>(run.size());
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 9);
	Game_mode = 0;
	Network_status = NET_STATUS_MENU;
}

} // namespace

BENCHMARK(BM_ReceiveFullGameDataPacket);
