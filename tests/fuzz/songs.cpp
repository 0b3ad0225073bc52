// The song list ("vornask.sng"): read from its text (first input byte even),
// or found in the file system by the song layer (odd), which also applies
// the game-1 rule for short lists. Every entry names a file of a song
// extension in at most 15 characters.
#include "fuzz.h"

#include "gen-hmp.h"
#include "songs.h"

#include <cstring>
#include <strings.h>

using namespace vks;

namespace
{

void check_entries(const std::vector<bim_song_info> &songs)
{
	for (const auto &s : songs)
	{
		const char *const name = s.filename.data();
		const std::size_t len = strnlen(name, s.filename.size());
		vkfuzz::check(len < s.filename.size(), "an entry is zero-terminated");
		vkfuzz::check(len > 0, "an entry is not empty");
		const char *const dot = std::strrchr(name, '.');
		vkfuzz::check(dot != nullptr, "an entry has an extension", name);
		vkfuzz::check(PHYSFSX_checkMatchingExtension(name, songs_exts), "an entry has a song extension", name);
		vkfuzz::check(!std::strpbrk(name, " \t\r\n"), "an entry is one word", name);
	}
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	const std::string list = vkgen::sample_song_list();
	const vkgen::bytes b(list.begin(), list.end());
	const std::string odd = "  a.HMP comment\r\nb.wav\r\n\nc.flac\0d.mid";
	const vkgen::bytes o(odd.begin(), odd.end());
	return {vkfuzz::with_selector(0, b), vkfuzz::with_selector(1, b), vkfuzz::with_selector(0, o)};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	if (!(sel & 1))
	{
		check_entries(songs_read_song_list(rest, "fuzz.sng"));
		return;
	}
	const vkfuzz::memory_files files(SONGS_FILENAME, rest);
	songs_init();
	vkfuzz::check(Songs_initialized == 1, "the list is built");
	vkfuzz::check(Num_bim_songs == static_cast<int>(BIMSongs.size()), "the count is the list's");
	check_entries(BIMSongs);
	songs_uninit();
}
