// Pilot files of both games: any ".plr" is read or refused with a message,
// and what was read writes a file that reads back to the same bytes; any
// options file (".plx") and netgame profile (".ngp") reads, and what it
// gave reads back the same from the text written. The first byte chooses
// the reader.
#include "fuzz.h"

#include "gen-pilot.h"
#include "kconfig.h"
#include "pilot-bytes.h"
#include "playsave.h"

#include <string>
#include <string_view>

using namespace vks;
using vktest::default_pilot;
using vktest::plr_bytes;

namespace
{

vkgen::bytes text_bytes(const std::string &s)
{
	return vkgen::bytes(s.begin(), s.end());
}

void fuzz_plr(std::span<const uint8_t> in)
{
	new_player_config();
	player_config cfg = PlayerCfg;
	const plr_read_result r = plr_read(in, cfg);
	if (r.result < 0)
	{
		vkfuzz::check(!r.message.empty() || r.text >= 0, "a refused pilot file says why");
		return;
	}
	clamp_player_config(cfg);
	const std::vector<uint8_t> first = plr_write(cfg);
	new_player_config();
	player_config back = PlayerCfg;
	const plr_read_result again = plr_read(first, back);
	vkfuzz::check(again.result == 0, "a written pilot file reads", again.message);
	vkfuzz::check(!again.cheated, "a written pilot file keeps its counts");
	vkfuzz::check(plr_write(back) == first, "a written pilot file reads back the same");
}

void fuzz_plx(std::span<const uint8_t> in)
{
	new_player_config();
	player_config cfg = PlayerCfg;
	plx_read(std::string_view(reinterpret_cast<const char *>(in.data()), in.size()), cfg);
	const std::string first = plx_write(cfg);
	player_config back = PlayerCfg;
	plx_read(first, back);
	vkfuzz::check(plx_write(back) == first, "a written options file reads back the same");
}

void fuzz_ngp(std::span<const uint8_t> in)
{
	netgame_info ng{};
	ngp_read(std::string_view(reinterpret_cast<const char *>(in.data()), in.size()), ng);
	const std::string first = ngp_write(ng);
	netgame_info back{};
	ngp_read(first, back);
	vkfuzz::check(ngp_write(back) == first, "a written netgame profile reads back the same");
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	vkgen::pilot_file changed = default_pilot();
	changed.swapped = true;
	changed.levels = {{"", 3}, {"mission", 5}};
	changed.kills = 4;
	changed.integrity = plr_integrity(4, 0);
	new_player_config();
	netgame_info ng{};
	return {
	    with_selector(0, plr_bytes(default_pilot())),
	    with_selector(0, plr_bytes(changed)),
	    with_selector(1, text_bytes(plx_write(PlayerCfg))),
	    with_selector(1, text_bytes("[cockpit]\nretrgba=0x10,010,3,4\n[end]\n[plx version]\nplx version=0.56.0\n[end]\n")),
	    with_selector(2, text_bytes(ngp_write(ng))),
	};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const selected s = select(in);
	switch (s.selector % 3)
	{
	case 0:
		fuzz_plr(s.rest);
		break;
	case 1:
		fuzz_plx(s.rest);
		break;
	default:
		fuzz_ngp(s.rest);
		break;
	}
}
