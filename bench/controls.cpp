// The in-game input of one frame on the sample level: ReadControls for an
// idle event while the default keys hold the ship's turn, thrust and
// energy transfer (the key bindings, the rear view, the automap request
// and the weapon and item actions each event runs), and for a key press
// that nothing takes (the cheat watcher, the system and play keys and the
// standard handler before the bindings).
#include "frametime.h"
#include "game.h"
#include "gamecntl.h"
#include "gamesave.h"
#include "gen-level.h"
#include "kconfig.h"
#include "key.h"
#include "object.h"
#include "player.h"
#include "playsave.h"
#include "powerup.h"

#include <benchmark/benchmark.h>

using namespace vks;

namespace
{

void set_up()
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::sample_level(1, vkgen::game::vk2), vkgen::game::vk2);
	load_level_bytes("sample.rl2", f);
	Viewer = ConsoleObject;
	Game_mode = 0;
	Player_dead_state = 0;
	FrameTime = F1_0 / 60;
	GameTime64 = 100 * F1_0;
	new_player_config();
	kc_set_controls();
	Controls = {};
	player_info &pi = ConsoleObject->ctype.player_info;
	pi.powerup_flags |= PLAYER_FLAGS_CONVERTER;
	for (const int k : {vkc::KEY_LEFT, vkc::KEY_A, vkc::KEY_T})
		ReadControls(vkc::d_event_keycommand(vkc::EVENT_KEY_COMMAND, k));
}

void BM_ReadControlsHeldKeys(benchmark::State &state)
{
	set_up();
	const vkc::d_event idle(vkc::EVENT_IDLE);
	for (auto _ : state)
	{
		// Energy that the transfer always has room to move.
		ConsoleObject->ctype.player_info.energy = 150 * F1_0;
		ConsoleObject->shields = 100 * F1_0;
		benchmark::DoNotOptimize(ReadControls(idle));
	}
	Controls = {};
}
BENCHMARK(BM_ReadControlsHeldKeys);

void BM_ReadControlsUntakenKey(benchmark::State &state)
{
	set_up();
	const vkc::d_event_keycommand key(vkc::EVENT_KEY_COMMAND, vkc::KEY_Y);
	for (auto _ : state)
		benchmark::DoNotOptimize(ReadControls(key));
	Controls = {};
}
BENCHMARK(BM_ReadControlsUntakenKey);

} // namespace
