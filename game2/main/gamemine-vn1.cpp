/*
 * The game-1 texture numbers of a game-1 level loaded by game 2: each
 * converts to its game-2 texture, or to a slot of its own when the game-1
 * archive is present.
 */
#include "gamemine.h"

#include "errors.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vks
{

int vn1_pig_present;

namespace
{

// The single entries of the game-1 texture translation. Where a game-1
// texture has no game-2 equivalent there are two answers: its own slot
// when the game-1 archive can supply the picture, else the nearest game-2
// texture. The rest of the rows come with the game-1 texture tables.
struct vn1_tmap_row
{
	int16_t vn1;
	int16_t with_pig;
	int16_t without_pig;
};

constexpr std::array<vn1_tmap_row, 13> vn1_tmap_rows{{
    {0, 137, 43},
    {1, 0, 0},
    {2, 137, 43},
    {3, 1, 1},
    {4, 137, 43},
    {5, 137, 43},
    {6, 270, 270},
    {8, 2, 2},
    {38, 163, 163},
    {88, 197, 197},
    {250, 340, 340},
    {251, 412, 412},
    {370, 195, 392},
}};

// Runs of game-1 textures that moved by a fixed amount.
struct vn1_tmap_range
{
	int16_t first, last;
	int16_t delta;
};

constexpr std::array<vn1_tmap_range, 13> vn1_tmap_ranges{{
    {29, 37, -16},
    {58, 87, -24},
    {89, 131, -25},
    {133, 140, -26},
    {176, 184, 33},
    {186, 192, 32},
    {203, 209, 25},
    {212, 219, 23},
    {231, 239, 18},
    {267, 281, 10},
    {287, 297, 13},
    {299, 314, 12},
    {316, 326, 11},
}};

// The game-1 textures without a game-2 equivalent, as inclusive runs.
constexpr std::array<std::array<int16_t, 2>, 46> vn1_unique_runs{{
    {0, 0},
    {2, 2},
    {4, 7},
    {9, 12},
    {17, 18},
    {20, 21},
    {25, 25},
    {28, 28},
    {38, 39},
    {41, 41},
    {44, 44},
    {49, 50},
    {55, 55},
    {57, 57},
    {88, 88},
    {132, 132},
    {141, 141},
    {147, 147},
    {154, 155},
    {158, 161},
    {167, 171},
    {174, 175},
    {185, 185},
    {193, 195},
    {198, 200},
    {202, 202},
    {210, 211},
    {220, 220},
    {226, 230},
    {240, 243},
    {246, 246},
    {250, 253},
    {257, 260},
    {263, 263},
    {266, 266},
    {283, 283},
    {298, 298},
    {315, 315},
    {317, 317},
    {319, 321},
    {330, 333},
    {349, 349},
    {351, 355},
    {357, 359},
    {362, 362},
    {370, 370},
}};

// Game-1 textures 371 to 583 move as whole blocks; files of the later
// format (not ".sdl") all move by the same amount.
int16_t convert_vn1_high(int n)
{
	if (New_file_format_load)
		return static_cast<int16_t>(n + 64);
	if (n <= 409)
		return static_cast<int16_t>(n + 68);
	if (n <= 416)
		return static_cast<int16_t>(n + 73);
	if (n <= 445)
		return static_cast<int16_t>(n + 91);
	if (n <= 452)
		return static_cast<int16_t>(n + 104);
	if (n <= 461)
		return static_cast<int16_t>(n + 111);
	if (n <= 485)
		return static_cast<int16_t>(n + 117);
	if (n <= 493)
		return static_cast<int16_t>(n + 141);
	return static_cast<int16_t>(n + 147);
}

} // namespace

int16_t convert_vn1_tmap_num(int16_t tmap)
{
	const int n = tmap;
	if (n >= 0 && n <= 370)
	{
		const auto row = std::find_if(vn1_tmap_rows.begin(), vn1_tmap_rows.end(), [n](const vn1_tmap_row &r)
		                              { return r.vn1 == n; });
		if (row != vn1_tmap_rows.end())
			return vn1_pig_present ? row->with_pig : row->without_pig;
		for (const auto &r : vn1_tmap_ranges)
			if (n >= r.first && n <= r.last)
				return static_cast<int16_t>(n + r.delta);
	}
	if (n >= 371 && n <= 583)
		return convert_vn1_high(n);
	// An overlay carries its rotation in the top two bits.
	const auto bits = static_cast<uint16_t>(tmap);
	if (bits & 0xc000)
		return static_cast<int16_t>((bits & 0xc000) | static_cast<uint16_t>(convert_vn1_tmap_num(static_cast<int16_t>(bits & 0x3fff))));
	Warning("can't convert unknown vornask 1 texture #%d.\n", bits & 0x3fff);
	return tmap;
}

bool vn1_tmap_num_unique(int16_t tmap)
{
	return std::any_of(vn1_unique_runs.begin(), vn1_unique_runs.end(), [tmap](const std::array<int16_t, 2> &r)
	                   { return tmap >= r[0] && tmap <= r[1]; });
}

} // namespace vks
