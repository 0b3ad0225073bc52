/*
 * The game-2 side of the archive module: bitmap archives ("BPIG" version 2)
 * chosen by the level's palette, the game-table file ("HAM!") and the
 * sound file ("VSND"); game-table files before version 3 carry the sound
 * directory themselves.
 */
#include "piggy.h"
#include "../../similar/main/piggy-local.h"

#include "args.h"
#include "bm.h"
#include "digi.h"
#include "errors.h"

namespace vks
{

namespace
{

// Loads the game's tables, bitmap archive and sound directory from disk. properties_init clears
// the tables, has read_hamfile fill them, and then uses the version found there to decide where
// sounds come from: inside the game-table file before version 3, in a separate sound file from
// version 3 on. That version is shared through Piggy_hamfile_version, so read_hamfile must run
// before sound_file_name is asked. The functions in the piggy namespace supply the game-specific
// choices, and open_archive leaves the bitmap archive open in Piggy_fp.
constexpr char src[] = "game2/main/piggy_archive";

constexpr uint32_t PIGFILE_ID = piggy::make_sig("BPIG");
constexpr int PIGFILE_VERSION = 2;
constexpr uint32_t SNDFILE_ID = piggy::make_sig("VSND");
constexpr int SNDFILE_VERSION = 1;
constexpr uint32_t HAMFILE_ID = piggy::make_sig("HAM!");

constexpr char DEFAULT_PIGFILE_SHAREWARE[] = "vn2demo.pig";
constexpr char DEFAULT_HAMFILE_REGISTERED[] = "vornask2.ham";
constexpr char DEFAULT_HAMFILE_SHAREWARE[] = "vn2demo.ham";
constexpr char SOUND_FILE_11K[] = "vornask2.s11";
constexpr char SOUND_FILE_22K[] = "vornask2.s22";

// The name of the file whose embedded sound block was registered.
std::array<char, 13> Embedded_sound_file;

// The archive sizes of the Macintosh editions.
bool is_mac_pig_size(std::size_t n)
{
	// The file length is compared exactly; open_archive also accepts a command-line setting in its
	// place.
	return n == 4923425 || n == 4832403 || n == 4909916 || n == 4969035 || n == 5013035 || n == 4929684;
}

} // namespace

namespace piggy
{

bool open_archive(const char *filename, bool, archive_layout &layout)
{
	Piggy_fp = PHYSFSX_openReadBuffered(filename);
	// A missing archive falls back to the demo one, so success does not mean that the requested
	// name was opened.
	if (!Piggy_fp)
		Piggy_fp = PHYSFSX_openReadBuffered(DEFAULT_PIGFILE_SHAREWARE);
	if (!Piggy_fp)
		return false;
	Piggy_file_length = file_length(Piggy_fp);
	const int32_t sig = PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp);
	const int32_t version = PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp);
	if (static_cast<uint32_t>(sig) != PIGFILE_ID || version != PIGFILE_VERSION)
	{
		// Handle and length are cleared together, so a file with the wrong signature or version
		// does not remain as the current archive.
		Piggy_fp.reset();
		Piggy_file_length = 0;
		return false;
	}
	Piggy_mac_data = is_mac_pig_size(Piggy_file_length) || GameArg.EdiMacData;
	layout = {false, 0};
	return true;
}

std::size_t bitmap_cache_size(std::size_t)
{
	return CGameArg.SysLowMem ? PIGGY_BITMAP_CACHE_SIZE_LOWMEM : PIGGY_BITMAP_CACHE_SIZE;
}

void adjust_entry(const piggy_name_t &, unsigned &, unsigned &, uint8_t &)
{
}

const char *sound_file_name()
{
	if (Piggy_hamfile_version < 3)
		return Embedded_sound_file.data();
	// Exactly 22050 selects the 22K file; every other rate uses the 11K one.
	return GameArg.SndDigiSampleRate == 22050 ? SOUND_FILE_22K : SOUND_FILE_11K;
}

} // namespace piggy

int read_hamfile()
{
	const char *hamname = DEFAULT_HAMFILE_REGISTERED;
	auto fp = PHYSFSX_openReadBuffered(hamname);
	bool shareware = false;
	if (!fp)
	{
		hamname = DEFAULT_HAMFILE_SHAREWARE;
		fp = PHYSFSX_openReadBuffered(hamname);
		if (!fp)
			return 0;
		shareware = true;
		GameArg.SndDigiSampleRate = 11025;
		if (CGameArg.SndDisableSdlMixer && !CGameArg.SndNoSound)
		{
			// The rate has just been changed to 11025, so sound output that is in use without the
			// SDL mixer is closed and opened again.
			digi_close();
			digi_init();
		}
	}
	const int32_t sig = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	Piggy_hamfile_version = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	if (static_cast<uint32_t>(sig) != HAMFILE_ID)
		Error(src, __LINE__, __func__, "Cannot open ham file %s or %s\n", DEFAULT_HAMFILE_REGISTERED, DEFAULT_HAMFILE_SHAREWARE);
	int32_t sound_offset = 0;
	if (Piggy_hamfile_version < 3)
	{
		// Older files hold this extra integer between the version and the tables, so it must be
		// consumed before bm_read_all starts.
		sound_offset = PHYSFSX_readInt(src, __LINE__, __func__, fp);
		if (shareware)
			GameArg.GfxSkipHiresGFX = 1;
	}
	bm_read_all(fp, hamname);
	// The low-memory translation: as many entries as the file holds.
	GameBitmapXlat = {};
	{
		std::array<uint8_t, 2 * MAX_BITMAP_FILES> bytes;
		const PHYSFS_sint64 got = PHYSFS_readBytes(fp, bytes.data(), bytes.size());
		// A failed read counts as zero bytes and an odd last byte is dropped: 5 bytes give 4,
		// hence two entries. Entries beyond the data keep the zero set above.
		serial::byte_reader r(bytes.data(), got > 0 ? static_cast<std::size_t>(got) & ~std::size_t{1} : 0);
		for (std::size_t i = 0; r.remaining(); ++i)
			GameBitmapXlat[i] = r.le_u16();
	}
	if (Piggy_hamfile_version < 3 && !piggy::Embedded_sounds_read)
	{
		// The sign is tested first because a negative offset would turn huge in the cast. At least
		// four bytes must follow the offset: in a 1000-byte file 996 passes and 997 does not.
		if (sound_offset < 0 || static_cast<std::size_t>(sound_offset) + 4 > piggy::file_length(fp) || !PHYSFS_seek(fp, static_cast<PHYSFS_uint64>(sound_offset)))
			Error(src, __LINE__, __func__, "Bad sound offset %d in <%s>", sound_offset, hamname);
		piggy::read_sound_directory(fp, hamname);
		piggy::copy_name(Embedded_sound_file, hamname);
		// Set last, so a later read_hamfile call does not register the same sounds again while the
		// flag holds.
		piggy::Embedded_sounds_read = true;
	}
	return 1;
}

int properties_init()
{
	// Must come before read_hamfile, which fills the tables that this clears.
	piggy::reset_tables();
	const int ham_ok = read_hamfile();
	if (Piggy_hamfile_version >= 3)
	{
		const char *const sndname = piggy::sound_file_name();
		auto fp = PHYSFSX_openReadBuffered(sndname);
		if (!fp)
			Error(src, __LINE__, __func__, "Cannot open sound file: %s\n", sndname);
		const int32_t sig = PHYSFSX_readInt(src, __LINE__, __func__, fp);
		const int32_t version = PHYSFSX_readInt(src, __LINE__, __func__, fp);
		if (static_cast<uint32_t>(sig) != SNDFILE_ID || version != SNDFILE_VERSION)
			Error(src, __LINE__, __func__, "Cannot open sound file: %s\n", sndname);
		piggy::read_sound_directory(fp, sndname);
	}
	return ham_ok;
}

} // namespace vks
