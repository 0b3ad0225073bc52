/*
 * The ".plr" layout of game 1: a first version of 4 to 8 with a second of
 * at least 16 is read, 8 and 16 are written, multi-byte values
 * little-endian (a file of the other byte order is told by its first
 * version and read the same). Versions 7 and 8 come in two layouts, told
 * apart by the file's size: the full one and one with shorter macros.
 */
#include "playsave-local.h"

namespace vks
{

namespace
{

constexpr uint16_t PLAYER_FILE_VERSION = 8;
constexpr uint16_t SECOND_FILE_VERSION = 16;
constexpr uint16_t OLDEST_FILE_VERSION = 4;
constexpr uint16_t OLDEST_SECOND_VERSION = 16;
constexpr char PLR_UNKNOWN_SIZE[] = "Error invalid or unknown\nplayerfile-size";
constexpr char PLR_OLD_SAVES[] = "old save game not supported";
// The saved-game names the file carries: ten of 174 bytes.
constexpr std::size_t N_SAVE_NAMES = 10;
constexpr std::size_t SAVE_NAME_RECORD = 174;
// The short macros of the smaller layout.
constexpr std::size_t SHORT_MESSAGE_LEN = 25;
// Bytes of a file with n highest-level records, apart from the macros:
// the header, the records, the saved-game names, the bindings and the
// two trailing bytes.
constexpr std::size_t plr_size_without_macros(std::size_t n)
{
	return 18 + 10 * n + N_SAVE_NAMES * SAVE_NAME_RECORD + 3 * KEY_SETTINGS_ROW + 150 + 50 + 2;
}

uint16_t swap16(uint16_t v)
{
	return static_cast<uint16_t>(v >> 8 | v << 8);
}

} // namespace

plr_read_result plr_read(std::span<const uint8_t> file, player_config &cfg)
{
	plr_cursor f(file);
	const uint32_t id = f.u32();
	uint16_t version = f.u16();
	uint16_t second = f.u16();
	if (f.short_read)
		return plr_refused(std::string(PLR_READ_ERROR) + "\n\n" + PLR_SHORT);
	const uint32_t swapped_id = (id >> 24) | ((id >> 8) & 0xff00) | ((id << 8) & 0xff0000) | (id << 24);
	if (id != SAVE_FILE_ID && swapped_id != SAVE_FILE_ID)
		return plr_refused(PLR_INVALID);
	plr_read_result r;
	if (version > 255)
	{
		f.swap = r.swapped = true;
		version = swap16(version);
		second = swap16(second);
	}
	if (version < OLDEST_FILE_VERSION || version > PLAYER_FILE_VERSION)
		return plr_refused(PLR_UNKNOWN_SIZE);
	if (second < OLDEST_SECOND_VERSION)
		return plr_refused({}, TXT_OLD_VERSION);

	const unsigned count = f.u16();
	cfg.DefaultDifficulty = f.s32();
	cfg.AutoLeveling = f.s32();
	std::size_t records = count;
	if (version <= 5)
	{
		// The count field holds the highest level of the built-in mission.
		records = 0;
		cfg.NHighestLevels = 1;
		cfg.HighestLevels[0] = {};
		cfg.HighestLevels[0].LevelNum = static_cast<uint8_t>(count == 7 ? 8 : count);
	}
	std::size_t macro_field = MAX_MESSAGE_LEN;
	if (version >= 7)
	{
		const std::size_t rest = plr_size_without_macros(records);
		if (f.size() == rest + 4 * MAX_MESSAGE_LEN)
			macro_field = MAX_MESSAGE_LEN;
		else if (f.size() == rest + 4 * SHORT_MESSAGE_LEN)
			macro_field = SHORT_MESSAGE_LEN;
		else
			return plr_refused(PLR_UNKNOWN_SIZE);
	}
	if (records)
		plr_read_highest_levels(f, static_cast<unsigned>(records), cfg);
	for (std::size_t i = 0; i < N_SAVE_NAMES; ++i)
	{
		uint8_t name[SAVE_NAME_RECORD];
		f.take(name, sizeof(name));
		if (!f.short_read && version != 7 && name[0])
			return plr_refused(PLR_OLD_SAVES);
	}
	plr_read_macros(f, macro_field, cfg);
	f.take(cfg.KeySettings[0].data(), KEY_SETTINGS_ROW);
	f.take(cfg.KeySettings[1].data(), KEY_SETTINGS_ROW);
	f.skip(150);
	f.take(cfg.KeySettings[2].data(), KEY_SETTINGS_ROW);
	f.skip(50);
	cfg.ControlType = f.u8();
	f.skip(1);
	if (f.short_read)
		return plr_refused(std::string(PLR_READ_ERROR) + "\n\n" + PLR_SHORT);
	return r;
}

std::vector<uint8_t> plr_write(const player_config &cfg)
{
	plr_writer w;
	w.u32(SAVE_FILE_ID);
	w.u16(PLAYER_FILE_VERSION);
	w.u16(SECOND_FILE_VERSION);
	const uint16_t n = cfg.NHighestLevels;
	w.u16(n);
	w.u32(static_cast<uint32_t>(cfg.DefaultDifficulty));
	w.u32(static_cast<uint32_t>(cfg.AutoLeveling));
	for (unsigned i = 0; i < n; ++i)
	{
		w.bytes(cfg.HighestLevels[i].Shortname.data(), HLI_NAME_SIZE);
		w.u8(cfg.HighestLevels[i].LevelNum);
	}
	w.fill(N_SAVE_NAMES * SAVE_NAME_RECORD, 0);
	for (const auto &m : cfg.NetworkMessageMacro)
		w.field(m.data(), MAX_MESSAGE_LEN);
	w.bytes(cfg.KeySettings[0].data(), KEY_SETTINGS_ROW);
	w.bytes(cfg.KeySettings[1].data(), KEY_SETTINGS_ROW);
	w.fill(150, '0');
	w.bytes(cfg.KeySettings[2].data(), KEY_SETTINGS_ROW);
	w.fill(50, '0');
	w.u8(cfg.ControlType);
	w.u8(8);
	return std::move(w.data);
}

} // namespace vks
