/*
 * The game-1 vulcan ammunition pickup.
 */
#include "weapon.h"

#include "gamepal.h"
#include "hudmsg.h"
#include "text.h"

namespace vks
{

namespace
{

// An index past the table or a null entry gives an empty string, so %s gets a valid pointer.
const char *text(unsigned n)
{
	return n < Text_string.size() && Text_string[n] ? Text_string[n] : "";
}

} // namespace

int pick_up_vulcan_ammo()
{
	// Calls the two-argument overload, not itself; its result decides the message and the answer.
	if (pick_up_vulcan_ammo(98, false))
	{
		HUD_init_message(HUD_MSG_DEFAULT, "%s!", text(24));
		PALETTE_FLASH_ADD(7, 14, 21);
		return 1;
	}
	HUD_init_message(HUD_MSG_DEFAULT | HUD_MSG_REDUNDANT | HUD_MSG_MAY_DUPLICATE, "%s %d %s!", text(23), 10000, text(25));
	return 0;
}

} // namespace vks
