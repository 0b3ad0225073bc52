/*
 * Save slots: the ten slot files named by the pilot's callsign, the slot
 * menu with its descriptions and thumbnails, quick saving into the last
 * slot, and (game 2) the secret-level files: the base level saved on the
 * way into a secret level, the secret level on the way out, and a copy of
 * the secret level's file kept per slot.
 */
#include "state-local.h"

#include "cargs.h"
#include "collide.h"
#include "console.h"
#include "errors.h"
#include "game.h"
#include "gamefont.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gametime.h"
#include "gamesave.h"
#include "gr.h"
#include "hudmsg.h"
#include "multi.h"
#include "newdemo.h"
#include "newmenu.h"
#include "object.h"
#include "ogl-draw.h"
#include "palette.h"
#include "physfsx-atomic.h"
#include "player.h"
#include "text.h"
#include "window.h"

#include <physfs.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vks
{

namespace
{

// Turns a request to save or restore into a file name and passes it to state_save_all_sub or
// state_restore_all_sub, which do the reading and writing. state_get_savegame_filename reads the
// head of each slot file into a slot_menu, shows the menu and remembers the choice, while
// state_callback records the selection and draws the picture. A later blind request reuses the
// remembered slot without a menu. In game 2 the secret level's file is exchanged with the slot's
// own copy before the slot file is written or read, so that the two belong to the same game.
constexpr char src[] = "similar/main/state-slots";
constexpr unsigned NUM_SAVES = STATE_SLOT_COUNT;

// The slot last chosen, counted from 0; the menu opens on item state_default_item + 1 because item
// 0 is the blank space for the picture.
int state_default_item;
// Stays -1 until a slot has been chosen in this run; a blind request made before that still opens
// the menu.
int state_quick_item = -1;

bool coop_game()
{
	return (Game_mode & GM_MULTI_COOP) != 0;
}

// Saved games live in the user's directory.
bool have_user_directory()
{
	// PHYSFS_getWriteDir gives null while no write directory is set, and the library must be
	// initialised before it is asked.
	return PHYSFS_isInit() && PHYSFS_getWriteDir();
}

const char *players_prefix()
{
	return CGameArg.SysUsePlayersDir ? "Players/" : "";
}

// The callsign is cut to 8 characters and the slot is one hex digit from 0: slot 3 of "pilot" is
// "pilot.sg3", or "pilot.mg3" in a co-operative game, so the two kinds of game do not overwrite
// each other.
std::string slot_file(unsigned slot)
{
	char name[64];
	std::snprintf(name, sizeof(name), "%s%.8s.%cg%x", players_prefix(), Players[Player_num].callsign.data(), coop_game() ? 'm' : 's', slot);
	return name;
}

#if VK_GAME == 2
// The name carries no callsign or slot: one pair of working files serves the running game, which
// is why a slot needs its own copy.
std::string secret_name(char which)
{
	return std::string(players_prefix()) + "secret.sg" + which;
}

// The slot's copy of the secret level's file: '1' to '9', 'a' for the tenth
// slot, 'b' for a file given by name.
std::string secret_copy_name(char c)
{
	return std::string(players_prefix()) + c + "secret.sgc";
}

// Takes the menu number from 1, while slot_file counts from 0: choice 3 pairs "pilot.sg2" with
// "3secret.sgc".
char slot_copy_char(int choice)
{
	return choice < 10 ? static_cast<char>('0' + choice) : 'a';
}
#endif // VK_GAME == 2

#if VK_GAME == 2
bool file_exists(const std::string &name)
{
	return PHYSFS_exists(name.c_str()) != 0;
}
#endif // VK_GAME == 2

// One line of the menu; desc and thumb count only when saved is set.
struct slot
{
	std::string file;
	std::array<char, STATE_DESCRIPTION_LEN> desc{};
	vkc::grs_bitmap_ptr thumb;
	bool saved = false;
};

// What a slot file holds for the menu: its description and thumbnail, or
// nothing when it is not a saved game.
void read_slot(slot &s)
{
	PHYSFS_File *const fp = PHYSFS_openRead(s.file.c_str());
	if (!fp)
		return;
	// Sized for the longest head, with the co-operative game number and callsign and the palette;
	// a shorter file just yields fewer bytes.
	constexpr std::size_t head = 4 + 4 + 4 + CALLSIGN_LEN + 1 + STATE_DESCRIPTION_LEN + STATE_THUMBNAIL_W * STATE_THUMBNAIL_H + 768;
	std::vector<uint8_t> b(head);
	const PHYSFS_sint64 got = PHYSFS_readBytes(fp, b.data(), b.size());
	PHYSFS_close(fp);
	// Cut to what was really read (a failed read gives -1), so that a short file raises
	// end_of_data instead of being read as zeros.
	b.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
	try
	{
		serial::byte_reader r(b);
		const auto sig = r.bytes(4);
		if (!std::equal(sig.begin(), sig.end(), STATE_SIGNATURE))
			return;
		uint32_t v = r.le_u32();
		// A version written in the other byte order has its small number in the high bytes: 22
		// reads as 0x16000000, which the mask catches and the swap turns back into 0x16.
		if (v & 0xffff0000u)
			v = __builtin_bswap32(v);
		if (v < STATE_OLDEST_VERSION)
			return;
		// Co-operative files hold a game number and a callsign before the description; without the
		// skip the description would start in them.
		if (coop_game())
			r.skip(4 + CALLSIGN_LEN + 1);
		const auto d = r.bytes(STATE_DESCRIPTION_LEN);
		std::copy(d.begin(), d.end(), s.desc.begin());
		// The stored field need not end in a zero, and the text is used as a C string later.
		s.desc.back() = 0;
		const auto pixels = r.bytes(STATE_THUMBNAIL_W * STATE_THUMBNAIL_H);
		s.thumb = vkc::gr_create_bitmap(STATE_THUMBNAIL_W, STATE_THUMBNAIL_H);
		std::copy(pixels.begin(), pixels.end(), s.thumb->bm_mdata);
#if VK_GAME == 2
		// The pixels are indices into the palette of the moment of saving, so they are remapped to
		// the current one. A file that ends before its palette still shows its picture, unmapped.
		if (v > 8 && r.has(768))
		{
			vkc::palette_array_t pal;
			for (vkc::rgb_t &c : pal)
			{
				c.r = r.u8();
				c.g = r.u8();
				c.b = r.u8();
			}
			vkc::gr_remap_bitmap_good(*s.thumb, pal, ~0u, ~0u);
		}
#endif // VK_GAME == 2
		s.saved = true;
	}
	catch (const serial::end_of_data &)
	{
		// The file ended early: saved stays false, so a description already copied is not shown.
		s.thumb.reset();
	}
}

// Lives for one showing of the menu and reaches state_callback as userdata; selected is a menu
// number, not a slot index.
struct slot_menu
{
	std::array<slot, NUM_SAVES> slots;
	int selected = -1;
};

} // namespace

int state_callback(newmenu *menu, const vkc::d_event &event, void *userdata)
{
	slot_menu &m = *static_cast<slot_menu *>(userdata);
	if (event.type == vkc::EVENT_NEWMENU_SELECTED)
	{
		m.selected = static_cast<const d_select_event &>(event).citem;
		return 0;
	}
	if (event.type != vkc::EVENT_NEWMENU_DRAW)
		return 0;
	const int c = menu->citem;
	// Item 0 is the blank text, so items 1 to 10 stand for slots 0 to 9.
	if (c < 1 || c > static_cast<int>(NUM_SAVES))
		return 0;
	slot &s = m.slots[static_cast<std::size_t>(c - 1)];
	if (s.thumb && vkc::grd_curcanv)
	{
		// Half the canvas less 50 scaled units centres a picture 100 units wide; it lies over the
		// blank lines of item 0.
		const int x = static_cast<int>(vkc::grd_curcanv->cv_bitmap.bm_w / 2 - FSPACX(50));
		const int y = static_cast<int>(menu->items[0].y - FSPACY(3));
		vkc::ogl_ubitmapm_cs(x, y, static_cast<int>(FSPACX(100)), static_cast<int>(FSPACY(50)), *s.thumb, -1, F1_0);
	}
	return 1;
}

// A non-null desc means saving: all ten slots become input lines. With a null desc, slots without
// a saved game are plain text and cannot be picked.
int state_get_savegame_filename(std::string &filename, char *desc, const char *caption, blind_save blind)
{
	auto m = std::make_unique<slot_menu>();
	std::array<newmenu_item, NUM_SAVES + 1> items;
	// The items point into these buffers and typing changes them in place, so they must outlive
	// the menu and the reading of the description below.
	std::array<std::array<char, STATE_DESCRIPTION_LEN>, NUM_SAVES> texts{};
	nm_set_item_text(items[0], "\n\n\n\n");
	bool any = false;
	for (unsigned i = 0; i < NUM_SAVES; ++i)
	{
		slot &s = m->slots[i];
		s.file = slot_file(i);
		read_slot(s);
		any |= s.saved;
		if (s.saved)
			std::copy(s.desc.begin(), s.desc.end(), texts[i].begin());
		else if (desc)
			std::snprintf(texts[i].data(), texts[i].size(), "%s", Text_string[text_number(67)]);
		if (desc)
			nm_set_item_input_menu(items[i + 1], STATE_DESCRIPTION_LEN - 1, texts[i].data());
		else if (s.saved)
			nm_set_item_menu(items[i + 1], texts[i].data());
		else
			nm_set_item_text(items[i + 1], Text_string[text_number(67)]);
	}
	// With nothing saved there is nothing to restore, but saving goes on to the menu.
	if (!desc && !any)
	{
		con_printf(CON_NORMAL, "No saved games were found!");
		nm_messagebox_str(nullptr, {"Ok"}, "No saved games were found!");
		return 0;
	}
	int choice;
	if (blind == blind_save::yes && state_quick_item >= 0)
		choice = state_default_item + 1;
	else
	{
		const int r = newmenu_do2(nullptr, caption, NUM_SAVES + 1, items.data(), state_callback, m.get(), state_default_item + 1);
		// A negative result is a cancelled menu and wins over a recorded selection; otherwise the
		// number from state_callback is preferred.
		choice = r < 0 ? r : (m->selected > 0 ? m->selected : r);
	}
	if (choice <= 0 || choice > static_cast<int>(NUM_SAVES))
		return 0;
	const slot &s = m->slots[static_cast<std::size_t>(choice - 1)];
	filename = s.file;
	if (desc)
	{
		const char *t = texts[static_cast<std::size_t>(choice - 1)].data();
		// An untouched empty slot still holds the placeholder text, which is stored as an empty
		// description rather than as a name.
		if (!s.saved && std::strcmp(t, Text_string[text_number(67)]) == 0)
			t = "";
		std::snprintf(desc, STATE_DESCRIPTION_LEN, "%s", t);
	}
	// Restoring sets these too, so a quick save after a restore goes into the slot just restored:
	// choice 4 is kept as 3 and comes back as 3 + 1.
	state_default_item = state_quick_item = choice - 1;
	return choice;
}

// Gives 0 outside co-operative games, for a file that is unreadable or too old, and for one saved
// under another callsign. state_game_id is set before the callsign is compared.
int state_get_game_id(const char *filename)
{
	if (!coop_game())
		return 0;
	PHYSFS_File *const fp = PHYSFS_openRead(filename);
	if (!fp)
		return 0;
	std::array<uint8_t, 4 + 4 + 4 + CALLSIGN_LEN + 1> b{};
	const bool whole = PHYSFS_readBytes(fp, b.data(), b.size()) == static_cast<PHYSFS_sint64>(b.size());
	PHYSFS_close(fp);
	if (!whole || !std::equal(b.begin(), b.begin() + 4, STATE_SIGNATURE))
		return 0;
	serial::byte_reader r(b);
	r.skip(4);
	uint32_t v = r.le_u32();
	const bool swap = (v & 0xffff0000u) != 0;
	if (swap)
		v = __builtin_bswap32(v);
	if (v < STATE_OLDEST_VERSION)
		return 0;
	// The number has the byte order of the version before it, so the same test decides how to read
	// it.
	const int32_t id = swap ? r.be_s32() : r.le_s32();
	state_game_id = id;
	const auto callsign = r.bytes(CALLSIGN_LEN + 1);
	return std::strncmp(reinterpret_cast<const char *>(callsign.data()), Players[Player_num].callsign.data(), CALLSIGN_LEN) == 0 ? id : 0;
}

int copy_file(const char *source, const char *target)
{
	PHYSFS_File *const in = PHYSFS_openRead(source);
	if (!in)
		return -2;
	const PHYSFS_sint64 len = PHYSFS_fileLength(in);
	std::vector<uint8_t> b(len > 0 ? static_cast<std::size_t>(len) : 0);
	const bool ok = len >= 0 && PHYSFS_readBytes(in, b.data(), b.size()) == len;
	PHYSFS_close(in);
	if (!ok)
		Error(src, __LINE__, __func__, "Cannot read from file <%s>: %s", source, PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
	// The source is closed and held in memory by now; the target takes its new content at commit.
	PHYSFSX_atomic_file out(target);
	if (!out.is_open())
		return -1;
	out.write(b.data(), b.size());
	return out.commit() == PHYSFSX_write_result::ok ? 0 : -4;
}

#if VK_GAME == 2
int state_save_all(secret_save secret, blind_save blind)
{
	// Secret levels have negative numbers. A player's own save is refused there, while the saves
	// made on the way in and out pass.
	if (secret == secret_save::none && Current_level_num < 0)
	{
		HUD_init_message_literal(HUD_MSG_DEFAULT, "Can't save in secret level!");
		return 0;
	}
	if (!have_user_directory())
		return 0;
	if (Final_boss_is_dead)
		return 0;
	if (Game_mode & GM_NETWORK)
	{
		// A co-operative save is the network game's own exchange; other
		// network games are not saved.
		if (coop_game())
			multi_initiate_save_game();
		return 0;
	}
	if (secret != secret_save::none)
	{
		const std::string name = secret_name(secret == secret_save::b ? 'b' : 'c');
		// With the reactor destroyed neither secret file is written, and the base level's file is
		// deleted so that an older one is not left to return to.
		if (Control_center_destroyed)
		{
			PHYSFS_delete(secret_name('b').c_str());
			return 0;
		}
		return state_save_all_sub(name.c_str(), "");
	}
	std::string filename;
	char desc[STATE_DESCRIPTION_LEN] = {};
	int choice;
	{
		const pause_game_world_time pause;
		choice = state_get_savegame_filename(filename, desc, "Save Game", blind);
	}
	if (!choice)
		return 0;
	if (!coop_game())
	{
		// The slot's old copy goes first: if this game has no secret-level file, a copy from the
		// slot's earlier game would otherwise come back with the next restore.
		const std::string copy = secret_copy_name(slot_copy_char(choice));
		if (file_exists(copy) && !PHYSFS_delete(copy.c_str()))
			Error(src, __LINE__, __func__, "Cannot delete file <%s>: %s", copy.c_str(), PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
		const std::string secret_c = secret_name('c');
		if (file_exists(secret_c))
			copy_file(secret_c.c_str(), copy.c_str());
	}
	if (!state_save_all_sub(filename.c_str(), desc))
		return 0;
	HUD_init_message_literal(HUD_MSG_DEFAULT, "Game saved");
	return 1;
}

int state_restore_all(int in_game, secret_restore secret, const char *filename_override, blind_save blind)
{
	if (in_game && secret == secret_restore::none && Current_level_num < 0)
	{
		HUD_init_message_literal(HUD_MSG_DEFAULT, "Can't restore in secret level!");
		return 0;
	}
	if (!have_user_directory())
		return 0;
	// Recording is ended before the next test, which refuses the restore in every demo state but
	// the normal one.
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_stop_recording();
	if (Newdemo_state != ND_STATE_NORMAL)
		return 0;
	if (Game_mode & GM_NETWORK)
	{
		if (coop_game())
			multi_initiate_restore_game();
		return 0;
	}
	std::string filename;
	char copy_char = 'b';
	{
		const pause_game_world_time pause;
		if (filename_override)
		{
			filename = filename_override;
			// A trip between base and secret level leaves secret.sgc and the slot copies alone;
			// the exchange below is for restores the player asks for.
			if (secret != secret_restore::none)
				return state_restore_all_sub(filename.c_str(), secret);
		}
		else
		{
			const int choice = state_get_savegame_filename(filename, nullptr, "Select Game to Restore", blind);
			if (!choice)
				return 0;
			if (secret != secret_restore::none)
				return state_restore_all_sub(filename.c_str(), secret);
			copy_char = slot_copy_char(choice);
		}
		// The reverse of saving: the slot's copy becomes the working file. A slot without one
		// removes the working file, so the secret level of the game being left does not carry
		// over.
		const std::string copy = secret_copy_name(copy_char), secret_c = secret_name('c');
		if (file_exists(copy))
			copy_file(copy.c_str(), secret_c.c_str());
		else
			PHYSFS_delete(secret_c.c_str());
	}
	if (in_game && blind == blind_save::no && nm_messagebox_str(nullptr, {"Yes", "No"}, "Restore Game?") != 0)
		return 0;
	return state_restore_all_sub(filename.c_str(), secret_restore::none);
}

// Puts the local ship at the centre of the return segment and relinks it, so that position and
// segment agree. An object or segment number out of range leaves the ship where it is.
void set_pos_from_return_segment()
{
	const unsigned objnum = Players[Player_num].objnum;
	if (objnum >= Objects.get_count() || Secret_return_segment >= Segments.get_count())
		return;
	object &ship = Objects.data()[objnum];
	compute_segment_center(ship.pos, Segments.data()[Secret_return_segment]);
	obj_relink(objnum, Secret_return_segment);
	ConsoleObject = &ship;
	reset_player_object();
	ship.orient = Secret_return_orient;
}
#else
// Game 1 has no secret-level files: the secret kinds are never asked for.
int state_save_all(secret_save, blind_save blind)
{
	if (!have_user_directory())
		return 0;
	if (Game_mode & GM_NETWORK)
	{
		// A co-operative save is the network game's own exchange; other
		// network games are not saved.
		if (coop_game())
			multi_initiate_save_game();
		return 0;
	}
	std::string filename;
	char desc[STATE_DESCRIPTION_LEN] = {};
	int choice;
	{
		const pause_game_world_time pause;
		choice = state_get_savegame_filename(filename, desc, "Save Game", blind);
	}
	// A cancelled menu and a failed write both give 0; the message appears only once the file is
	// written.
	if (!choice || !state_save_all_sub(filename.c_str(), desc))
		return 0;
	HUD_init_message_literal(HUD_MSG_DEFAULT, "Game saved");
	return 1;
}

int state_restore_all(int in_game, secret_restore, const char *filename_override, blind_save blind)
{
	if (!have_user_directory())
		return 0;
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_stop_recording();
	if (Newdemo_state != ND_STATE_NORMAL)
		return 0;
	if (Game_mode & GM_NETWORK)
	{
		if (coop_game())
			multi_initiate_restore_game();
		return 0;
	}
	std::string filename;
	// A given name skips the menu and leaves the remembered slot unchanged.
	if (filename_override)
		filename = filename_override;
	else
	{
		const pause_game_world_time pause;
		if (!state_get_savegame_filename(filename, nullptr, "Select Game to Restore", blind))
			return 0;
	}
	if (in_game && blind == blind_save::no && nm_messagebox_str(nullptr, {"Yes", "No"}, "Restore Game?") != 0)
		return 0;
	return state_restore_all_sub(filename.c_str(), secret_restore::none);
}
#endif // VK_GAME == 2

} // namespace vks
