/*
 * The netgame information screen: every rule of a network game, one row a
 * setting, on a read-only menu.
 */
#include "multi.h"

#include "newmenu.h"
#include "text.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace vks
{

namespace
{

// The length limit of one row, its terminating zero included.
constexpr std::size_t ROW_SIZE = 50;

#if VK_GAME == 2
// The difficulty names stand in a row in Text_string, so the index plus the difficulty picks one:
// difficulty 2 reads entry 334 in this game and 314 in the other.
constexpr unsigned TXT_DIFFICULTY_NAMES = 332, TXT_MINUTES_ABBREV = 577;
#else
constexpr unsigned TXT_DIFFICULTY_NAMES = 312, TXT_MINUTES_ABBREV = 557;
#endif // VK_GAME == 2

// An index past the end of the table or a null entry gives an empty string, so the result can go
// straight to a %s.
const char *text(unsigned n)
{
	const char *const t = n < Text_string.size() ? Text_string[n] : nullptr;
	return t ? t : "";
}

struct rows_builder
{
	std::vector<std::string> rows;
	// Formats into a fixed buffer, so a long game or mission name is cut at 49 characters and
	// still ends in a zero. The attribute counts the hidden this pointer as argument 1, which
	// makes the format argument 2.
	void add(const char *format, ...) __attribute__((format(printf, 2, 3)))
	{
		char row[ROW_SIZE];
		va_list args;
		va_start(args, format);
		std::vsnprintf(row, sizeof(row), format, args);
		va_end(args);
		rows.emplace_back(row);
	}
	// The format must hold exactly one %s, as it reaches add through a variable and is not a
	// literal there.
	void yes_no(const char *format, bool on) { add(format, text(on ? 32 : 33)); }
	// Puts a row with a single space above the title to set the sections apart. Both rows bypass
	// add, so a title is not read as a format.
	void heading(const char *title)
	{
		rows.emplace_back(" ");
		rows.emplace_back(title);
	}
};

struct info_screen
{
	// The items point into these strings, so rows must outlive items and must not be changed once
	// the items are set.
	std::vector<std::string> rows;
	std::unique_ptr<newmenu_item[]> items;
};

// Frees the screen when its window closes, which is why show_netgame_info gives up ownership
// before it opens the menu.
int show_netgame_info_poll(newmenu *, const vkc::d_event &event, void *userdata)
{
	if (event.type == vkc::EVENT_WINDOW_CLOSE)
		delete static_cast<info_screen *>(userdata);
	return 0;
}

} // namespace

const std::array<const char *, 8> GMNamesShrt{{"ANRCHY", "TEAM", "ROBO", "COOP", "FLAG", "HOARD", "TMHOARD", "BOUNTY"}};

std::vector<std::string> netgame_info_rows(const netgame_info &netgame)
{
	rows_builder r;
	r.add("Game Name\t  %s", netgame.game_name.data());
	r.add("Mission Name\t  %s", netgame.mission_title.data());
	// Secret levels have negative numbers: -2 is shown as "S2" and 3 as " 3".
	r.add("Level\t  %s%i", netgame.levelnum < 0 ? "S" : " ", netgame.levelnum < 0 ? -netgame.levelnum : netgame.levelnum);
	r.add("Game Mode\t  %s", netgame.gamemode < GMNames.size() ? GMNames[netgame.gamemode] : "INVALID");
	r.add("Players\t  %i/%i", netgame.numplayers, netgame.max_numplayers);
	r.heading("Game Options:");
	// A difficulty outside 1 to 4 shows the first name, so the lookup stays within the five names.
	r.add("Difficulty\t  %s", text(TXT_DIFFICULTY_NAMES + (netgame.difficulty >= 1 && netgame.difficulty <= 4 ? netgame.difficulty : 0)));
	// The time is in fixed-point seconds and the division drops the rest: 300 * F1_0 shows 5, 90 *
	// F1_0 shows 1.
	r.add("Reactor Life\t  %i %s", netgame.control_invul_time / (60 * F1_0), text(TXT_MINUTES_ABBREV));
	// Stored in steps of five minutes, so 3 shows as 15; the kill goal below uses the same step of
	// five.
	r.add("Max Time\t  %i %s", netgame.PlayTimeAllowed * 5, text(TXT_MINUTES_ABBREV));
	r.add("Kill Goal\t  %i", netgame.KillGoal * 5);
	r.heading("Duplicate Powerups:");
	// Three bits for each kind of powerup: a value of 19 is binary 010 011, which gives 3
	// primaries and 2 secondaries.
	r.add("Primaries\t  %i", netgame.DuplicatePowerups & 7);
	r.add("Secondaries\t  %i", netgame.DuplicatePowerups >> 3 & 7);
#if VK_GAME == 2
	r.add("Accessories\t  %i", netgame.DuplicatePowerups >> 6 & 7);
#endif // VK_GAME == 2
	r.heading("Spawn Options:");
	r.add("Use * Furthest Spawn Sites\t  %i", netgame.SecludedSpawns + 1);
	// Stored in half seconds, so 3 shows as 1.5.
	r.add("Invulnerable Time\t  %1.1f sec", static_cast<double>(netgame.InvulAppear) * 0.5);
	r.heading("Objects Allowed:");
	const auto allowed = [&r, &netgame](const char *format, unsigned bit)
	{ r.yes_no(format, netgame.AllowedItems >> bit & 1); };
	// The order here is the order on the screen, while the number is the item's bit in
	// AllowedItems. The two differ: bits 10 and 11 come after the weapons of both games.
	static constexpr std::pair<const char *, unsigned> allowed_rows[] = {
		{"Laser Upgrade\t  %s", 0},
		{"Quad Lasers\t  %s", 1},
		{"Vulcan Cannon\t  %s", 2},
		{"Spreadfire Cannon\t  %s", 3},
		{"Plasma Cannon\t  %s", 4},
		{"Fusion Cannon\t  %s", 5},
		{"Homing Missiles\t  %s", 6},
		{"Proximity Bombs\t  %s", 7},
		{"Smart Missiles\t  %s", 8},
		{"Mega Missiles\t  %s", 9},
#if VK_GAME == 2
		{"Super Lasers\t  %s", 12},
		{"Gauss Cannon\t  %s", 13},
		{"Helix Cannon\t  %s", 14},
		{"Phoenix Cannon\t  %s", 15},
		{"Omega Cannon\t  %s", 16},
		{"Flash Missiles\t  %s", 17},
		{"Guides Missiles\t  %s", 18},
		{"Smart Mines\t  %s", 19},
		{"Mercury Missiles\t  %s", 20},
		{"Earthshaker Missiles\t  %s", 21},
#endif // VK_GAME == 2
		{"Cloaking\t  %s", 10},
		{"Invulnerability\t  %s", 11},
#if VK_GAME == 2
		{"Afterburners\t  %s", 22},
		{"Ammo Rack\t  %s", 23},
		{"Enery Converter\t  %s", 24},
		{"Headlight\t  %s", 25},
#endif // VK_GAME == 2
	};
	for (const auto &[format, bit] : allowed_rows)
		allowed(format, bit);
	r.heading("Objects Granted At Spawn:");
	const unsigned granted = netgame.SpawnGrantedItems;
	const auto given = [&r, granted](const char *format, unsigned bit)
	{ r.yes_no(format, granted >> bit & 1); };
#if VK_GAME == 2
	// The low three bits hold the laser level counted from zero, so 2 shows as 3. The single-bit
	// items therefore start at bit 3.
	r.add("Laser Level\t  %i", (granted & 7) + 1);
	static constexpr std::pair<const char *, unsigned> granted_rows[] = {{"Quad Lasers\t  %s", 3}, {"Vulcan Cannon\t  %s", 4}, {"Spreadfire Cannon\t  %s", 5}, {"Plasma Cannon\t  %s", 6}, {"Fusion Cannon\t  %s", 7}, {"Gauss Cannon\t  %s", 8}, {"Helix Cannon\t  %s", 9}, {"Phoenix Cannon\t  %s", 10}, {"Omega Cannon\t  %s", 11}, {"Afterburners\t  %s", 12}, {"Ammo Rack\t  %s", 13}, {"Enery Converter\t  %s", 14}, {"Headlight\t  %s", 15}};
#else
	// The laser level takes two bits in this game, so the same items sit one bit lower than in the
	// other one.
	r.add("Laser Level\t  %i", (granted & 3) + 1);
	static constexpr std::pair<const char *, unsigned> granted_rows[] = {{"Quad Lasers\t  %s", 2}, {"Vulcan Cannon\t  %s", 3}, {"Spreadfire Cannon\t  %s", 4}, {"Plasma Cannon\t  %s", 5}, {"Fusion Cannon\t  %s", 6}};
#endif // VK_GAME == 2
	for (const auto &[format, bit] : granted_rows)
		given(format, bit);
	r.heading("Misc. Options:");
	r.yes_no("Show All Players On Automap\t  %s", netgame.game_flag & 0x04);
#if VK_GAME == 2
	r.yes_no("Allow Marker Camera Views\t  %s", netgame.Allow_marker_view);
	r.yes_no("Indestructable Lights\t  %s", netgame.AlwaysLighting);
#endif // VK_GAME == 2
	r.yes_no("Bright Player Ships\t  %s", netgame.BrightPlayers);
	r.yes_no("Enemy Names On Hud\t  %s", netgame.ShowEnemyNames);
	// The setting is stored as a prohibition and turned round for the row.
	r.yes_no("Friendly Fire (Team, Coop)\t  %s", !netgame.NoFriendlyFire);
	r.heading("Network Options:");
	r.add("Packets Per Second\t  %i", netgame.PacketsPerSec);
	return r.rows;
}

void show_netgame_info(const netgame_info &netgame)
{
	auto screen = std::make_unique<info_screen>();
	screen->rows = netgame_info_rows(netgame);
	const unsigned n = static_cast<unsigned>(screen->rows.size());
	screen->items = std::make_unique<newmenu_item[]>(n);
	// Short strings can keep their characters inside the string object, so these pointers are
	// taken after the last row is in place.
	for (unsigned i = 0; i < n; ++i)
		nm_set_item_text(screen->items[i], screen->rows[i].c_str());
	newmenu_item *const items = screen->items.get();
	// From here the menu's handler owns the screen and deletes it on close. The delete below is
	// for a menu that was not created, where no close event will come.
	info_screen *const owned = screen.release();
	if (!newmenu_do4(nullptr, "Netgame Info & Rules", n, items, show_netgame_info_poll, owned, 0, nullptr, 1, 0))
		delete owned;
}

} // namespace vks
