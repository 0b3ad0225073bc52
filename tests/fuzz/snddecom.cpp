// The sound decompressor of the game-1 shareware archive: any bytes decode
// into exactly the room given, and a smaller room gives a prefix of the
// whole decoding. The first input byte chooses the room (its share of two
// samples a byte, in 256ths).
#include "fuzz.h"

#include "gen-sounds.h"
#include "gen-vn1.h"
#include "snddecom.h"

#include <vector>

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	return {vkfuzz::with_selector(255, vkgen::adpcm_encode(vkgen::sound_tone(400, 20))), vkfuzz::with_selector(100, vkgen::bytes{0x07, 0x77, 0xff})};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	const std::size_t whole = 2 * rest.size();
	// Guard bytes after each room: nothing is written past it.
	std::vector<uint8_t> all(whole + 8, 0x5a);
	vks::sound_decompress(rest, std::span(all.data(), whole));
	const std::size_t room = whole * sel / 255;
	std::vector<uint8_t> part(room + 8, 0x5a);
	vks::sound_decompress(rest, std::span(part.data(), room));
	for (std::size_t i = 0; i < 8; ++i)
		vkfuzz::check(all[whole + i] == 0x5a && part[room + i] == 0x5a, "nothing written past the room");
	for (std::size_t i = 0; i < room; ++i)
		vkfuzz::check(part[i] == all[i], "a smaller room gives a prefix of the whole", std::to_string(i));
}
