/*
 * Powerups.
 */
#include "powerup.h"

#include "gamepal.h"
#include "gauges.h"
#include "hudmsg.h"
#include "physfs-serial.h"
#include "vclip.h"

namespace vks {

std::array<powerup_type_info, MAX_POWERUP_TYPES> Powerup_info;
unsigned N_powerup_types;

static_assert(serial::message_type<powerup_type_info>::maximum_size == POWERUP_TYPE_INFO_RECORD_SIZE);

void powerup_type_info_read(PHYSFS_File *fp, powerup_type_info &pti)
{
	PHYSFSX_serialize_read(fp, pti);
}

void powerup_type_info_write(PHYSFS_File *fp, const powerup_type_info &pti)
{
	PHYSFSX_serialize_write(fp, pti);
}

void powerup_basic_str(int redadd, int greenadd, int blueadd, int score, const char *text)
{
	PALETTE_FLASH_ADD(redadd, greenadd, blueadd);
	HUD_init_message_literal(HUD_MSG_DEFAULT, text);
	add_points_to_score(score);
}

void draw_powerup(const object &obj)
{
	const vclip_info &v = obj.rtype.vclip_info;
	if (v.vclip_num < 0 || static_cast<std::size_t>(v.vclip_num) >= VCLIP_MAXNUM || v.framenum >= VCLIP_MAX_FRAMES)
		return;
	draw_object_blob(obj, Vclip[v.vclip_num].frames[v.framenum]);
}

void do_powerup_frame(vmobjptridx_t)
{
	// Powerup clips do not turn yet.
}

} // namespace vks
