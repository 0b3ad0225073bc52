/*
 * Powerup types: the powerup_type_info records of the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "object.h"
#include "serial.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

// The capacity MAX_POWERUP_TYPES differs by game (vkconfig.h).
// Bytes of one powerup type in the game tables.
constexpr std::size_t POWERUP_TYPE_INFO_RECORD_SIZE = 16;

struct powerup_type_info
{
	int32_t vclip_num; // the animation clip
	int32_t hit_sound; // played on pickup, negative none
	fix size;
	fix light;
};
DEFINE_SERIAL_UDT_TO_MESSAGE(powerup_type_info, p, (p.vclip_num, p.hit_sound, p.size, p.light));

#if VK_GAME == 2
// The team flags of capture-the-flag games.
constexpr uint8_t POW_FLAG_BLUE = 46;
constexpr uint8_t POW_FLAG_RED = 47;
#endif // VK_GAME == 2

extern std::array<powerup_type_info, MAX_POWERUP_TYPES> Powerup_info;
extern unsigned N_powerup_types;

// One 16-byte record; a short transfer throws PHYSFSX_short_read or
// PHYSFSX_short_write.
void powerup_type_info_read(PHYSFS_File *fp, powerup_type_info &pti);
void powerup_type_info_write(PHYSFS_File *fp, const powerup_type_info &pti);

// A powerup taken: a palette flash of (red, green, blue), the HUD message
// text and score points.
void powerup_basic_str(int redadd, int greenadd, int blueadd, int score, const char *text);

// One frame of a powerup: its clip turns and, for some, its life runs out.
void do_powerup_frame(vmobjptridx_t obj);
// Draw a powerup: the current frame of its clip as a blob.
void draw_powerup(const object &obj);

} // namespace vks
