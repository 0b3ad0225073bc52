/*
 * The ".plr" layout of game 2: versions 17 to 24 are read, version 24 is
 * written, multi-byte values little-endian (a file of the other byte order
 * is told by its version field and read the same).
 */
#include "playsave-local.h"

#include <algorithm>

namespace vks
{

namespace
{

// Converts a pilot file image to and from a player_config. Reading walks one cursor through the
// bytes strictly in file order, with the version deciding which optional fields are there. Writing
// emits the newest layout in the same order, so a change to one function needs its match in the
// other. The reader fills cfg as it goes, so a refused result can come with cfg partly
// overwritten.
constexpr uint16_t PLAYER_FILE_VERSION = 24;
constexpr uint16_t COMPATIBLE_PLAYER_FILE_VERSION = 17;
constexpr char OLD_JOYSTICK_NAME[] = "DOS joystick";
constexpr std::size_t IGNORED_STRING_LEN = 127;

} // namespace

plr_read_result plr_read(std::span<const uint8_t> file, player_config &cfg)
{
	plr_cursor f(file);
	const uint32_t id = f.u32();
	const uint16_t raw_version = f.u16();
	if (f.short_read)
		return plr_refused(std::string(PLR_READ_ERROR) + "\n\n" + PLR_SHORT);
	const uint32_t swapped_id = (id >> 24) | ((id >> 8) & 0xff00) | ((id << 8) & 0xff0000) | (id << 24);
	if (id != SAVE_FILE_ID && swapped_id != SAVE_FILE_ID)
		return plr_refused(PLR_INVALID);
	plr_read_result r;
	unsigned version = raw_version;
	// Known versions fit in one byte, so a larger value means the other byte order: 24 then reads
	// as 0x1800 (6144) and swaps back to 24. Setting f.swap here covers the multi-byte reads that
	// follow.
	if (version > 255)
	{
		f.swap = r.swapped = true;
		version = static_cast<uint16_t>(raw_version >> 8 | raw_version << 8);
	}
	if (version < COMPATIBLE_PLAYER_FILE_VERSION)
		return plr_refused({}, TXT_OLD_VERSION);
	if (version > PLAYER_FILE_VERSION)
		return plr_refused(PLR_INVALID);

	f.skip(4);
	cfg.DefaultDifficulty = f.u8();
	cfg.AutoLeveling = f.u8();
	f.skip(1); // whether the reticle shows: ReticleType says it
	const uint8_t cockpit = f.u8();
	cfg.CockpitMode = {cockpit, cockpit};
	f.skip(1);
	const uint8_t missile_view = f.u8();
	// Values above 2 become None before the cast, so a damaged byte can't give an unknown mode.
	cfg.MissileViewEnabled = missile_view > 2 ? MissileViewMode::None : static_cast<MissileViewMode>(missile_view);
	cfg.HeadlightActiveDefault = f.u8();
	cfg.GuidedInBigWindow = f.u8();
	if (version >= 19)
		f.skip(1);

	plr_read_highest_levels(f, f.u16(), cfg);
	plr_read_macros(f, MAX_MESSAGE_LEN, cfg);
	f.take(cfg.KeySettings[0].data(), KEY_SETTINGS_ROW);
	f.take(cfg.KeySettings[1].data(), KEY_SETTINGS_ROW);
	// The bytes between the key rows are passed over here and written as '0' characters by
	// plr_write: 180 before the third row, then 60, or 120 from version 20 on.
	f.skip(180);
	f.take(cfg.KeySettings[2].data(), KEY_SETTINGS_ROW);
	f.skip(60);
	if (version >= 20)
		f.skip(60);
	cfg.ControlType = f.u8();
	if (version >= 21)
		f.skip(1);
	f.skip(1);
	for (std::size_t i = 0; i < WEAPON_ORDER_LENGTH; ++i)
	{
		cfg.PrimaryOrder[i] = f.u8();
		cfg.SecondaryOrder[i] = f.u8();
	}
	// A truncated file is refused before the weapon orders are checked.
	if (f.short_read)
		return plr_refused(std::string(PLR_READ_ERROR) + "\n\n" + PLR_SHORT);
	check_weapon_reorder(cfg.PrimaryOrder);
	check_weapon_reorder(cfg.SecondaryOrder);
	cfg.Cockpit3DView[0] = f.s32();
	cfg.Cockpit3DView[1] = f.s32();
	cfg.NetlifeKills = cfg.NetlifeKilled = 0;
	if (version >= 22)
	{
		const int kills = f.s32(), killed = f.s32();
		cfg.NetlifeKills = kills;
		cfg.NetlifeKilled = killed;
		// f.u32() stands first so that the checksum bytes are consumed. The short_read test keeps
		// a truncated file from counting as cheated, and it is refused further down.
		if (version >= 23 && f.u32() != plr_integrity(kills, killed) && !f.short_read)
		{
			cfg.NetlifeKills = cfg.NetlifeKilled = 0;
			r.cheated = true;
		}
	}
	if (version > COMPATIBLE_PLAYER_FILE_VERSION)
	{
		std::array<char, GUIDEBOT_NAME_LEN + 1> name{};
		f.string(name.data(), GUIDEBOT_NAME_LEN);
		cfg.GuidebotName = cfg.GuidebotNameReal = name;
		if (version >= 24)
		{
			// Read only to move the cursor on; the text is dropped, but a file ending inside it is
			// still refused.
			std::array<char, IGNORED_STRING_LEN + 1> ignored;
			f.string(ignored.data(), IGNORED_STRING_LEN);
		}
	}
	if (f.short_read)
		return plr_refused(std::string(PLR_READ_ERROR) + "\n\n" + PLR_SHORT);
	return r;
}

std::vector<uint8_t> plr_write(const player_config &cfg)
{
	plr_writer w;
	w.u32(SAVE_FILE_ID);
	w.u16(PLAYER_FILE_VERSION);
	w.fill(4, 0);
	w.u8(static_cast<uint8_t>(cfg.DefaultDifficulty));
	w.u8(static_cast<uint8_t>(cfg.AutoLeveling));
	w.u8(cfg.ReticleType != 2);
	w.u8(static_cast<uint8_t>(cfg.CockpitMode[0]));
	w.u8(0);
	w.u8(static_cast<uint8_t>(cfg.MissileViewEnabled));
	w.u8(static_cast<uint8_t>(cfg.HeadlightActiveDefault));
	w.u8(static_cast<uint8_t>(cfg.GuidedInBigWindow));
	w.u8(0);
	plr_write_highest_levels(w, cfg);
	for (const auto &m : cfg.NetworkMessageMacro)
		w.field(m.data(), MAX_MESSAGE_LEN);
	w.bytes(cfg.KeySettings[0].data(), KEY_SETTINGS_ROW);
	w.bytes(cfg.KeySettings[1].data(), KEY_SETTINGS_ROW);
	w.fill(180, '0');
	w.bytes(cfg.KeySettings[2].data(), KEY_SETTINGS_ROW);
	// Covers both 60-byte skips of the reader.
	w.fill(120, '0');
	w.u8(cfg.ControlType);
	w.u8(0);
	w.u8(8);
	for (std::size_t i = 0; i < WEAPON_ORDER_LENGTH; ++i)
	{
		w.u8(cfg.PrimaryOrder[i]);
		w.u8(cfg.SecondaryOrder[i]);
	}
	w.u32(static_cast<uint32_t>(cfg.Cockpit3DView[0]));
	w.u32(static_cast<uint32_t>(cfg.Cockpit3DView[1]));
	w.u32(static_cast<uint32_t>(cfg.NetlifeKills));
	w.u32(static_cast<uint32_t>(cfg.NetlifeKilled));
	w.u32(plr_integrity(cfg.NetlifeKills, cfg.NetlifeKilled));
	w.bytes(cfg.GuidebotNameReal.data(), strnlen(cfg.GuidebotNameReal.data(), GUIDEBOT_NAME_LEN));
	// Ends the name, which was written without its terminator.
	w.u8(0);
	// sizeof counts the final zero, so 13 bytes go out.
	w.bytes(OLD_JOYSTICK_NAME, sizeof(OLD_JOYSTICK_NAME));
	// The explicit move is needed because a member of a local would otherwise be copied.
	return std::move(w.data);
}

} // namespace vks
