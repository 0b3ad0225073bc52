// The receive walk of one full game-data packet (454 bytes of messages) in
// a co-operative game on the sample level: seven robot positions and two
// ship positions, each checked and applied. Counter: messages per second.
//
// The HUD's names over other players' ships in an anarchy game of eight
// on the sample level, seven ships in view down its corridor: each frame
// casts one sight line from the viewer to each ship and projects the ones
// it reaches. Counter: ships per second.
#include "3d.h"
#include "ai.h"
#include "frametime.h"
#include "game.h"
#include "gamecntl.h"
#include "gauges.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gen-level.h"
#include "multi.h"
#include "multi-robots.h"
#include "net_udp.h"
#include "object.h"
#include "player.h"
#include "render.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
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

void BM_HudNamesSevenShipsInView(benchmark::State &state)
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::sample_level(1, vkgen::game::vk2), vkgen::game::vk2);
	load_level_bytes("sample.rl2", f);
	Game_mode = GM_NETWORK;
	Network_status = NET_STATUS_PLAYING;
	N_players = 8;
	Player_num = 0;
	Show_reticle_name = 1;
	Netgame.ShowEnemyNames = 1;
	multi_sending_message.fill(msgsend_none);
	// Only the ships stand in the corridor: the level's objects are taken
	// out, the viewer is at the corridor's start looking
	// down it, and the others stand in its cubes 1 to 7, each near a
	// corner of its cube so that no sight line passes through another ship.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		if (Objects.data()[i].type != OBJ_NONE)
			obj_delete(vmobjptridx(static_cast<objnum_t>(i)));
	}
	const vkc::vms_matrix ahead{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
	for (unsigned p = 0; p < 8; ++p)
	{
		const int sx = p % 2 ? 1 : -1, sy = p % 4 < 2 ? 1 : -1;
		const vkc::vms_vector pos = p == 0 ? vkc::vms_vector{10 * F1_0, 10 * F1_0, 5 * F1_0} : vkc::vms_vector{(10 + 6 * sx) * F1_0, (10 + 6 * sy) * F1_0, static_cast<vkc::fix>(10 + 20 * p) * F1_0};
		const imobjptridx_t ship = obj_create(OBJ_PLAYER, static_cast<uint8_t>(p), static_cast<segnum_t>(p), pos, &ahead, 2 * F1_0, CT_NONE, MT_NONE, RT_POLYOBJ);
		if (ship == object_none)
		{
			state.SkipWithError("no ship object");
			return;
		}
		Players[p].objnum = ship.get_unchecked_index();
		Players[p].connected = CONNECT_PLAYING;
		std::snprintf(Players[p].callsign.data(), Players[p].callsign.size(), "pilot%u", p);
	}
	ConsoleObject = Viewer = &Objects.data()[Players[0].objnum];
	vkc::Canvas_width = 640;
	vkc::Canvas_height = 480;
	vkc::Canv_w2 = 320 * F1_0;
	vkc::Canv_h2 = 240 * F1_0;
	vkc::Window_scale = {F1_0, F1_0, F1_0};
	vkc::g3_set_view_matrix(Viewer->pos, ahead, Render_zoom);
	std::size_t named = 0;
	for (auto _ : state)
	{
		const std::vector<hud_name_place> places = hud_names_layout();
		named = places.size();
		benchmark::DoNotOptimize(places.data());
	}
	if (named != 7)
		state.SkipWithError(("not every ship in view is named: " + std::to_string(named)).c_str());
	state.counters["named"] = static_cast<double>(named);
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 7);
	ConsoleObject = Viewer = nullptr;
	N_players = 1;
	Netgame = {};
	Game_mode = 0;
	Network_status = NET_STATUS_MENU;
}

} // namespace

BENCHMARK(BM_ReceiveFullGameDataPacket);
BENCHMARK(BM_HudNamesSevenShipsInView);
