/*
 * The game-1 game tables.
 *
 * Neither reader is written yet; each stops the program with a clear
 * message rather than run without the tables.
 */
#include "bmread.h"

#include "errors.h"

namespace vks {

void gamedata_read_tbl(int shareware_flag)
{
	(void)shareware_flag;
	UserError("Reading the game-1 game tables is not supported yet.");
}

void properties_read_cmp(PHYSFS_File *fp)
{
	(void)fp;
	UserError("Reading the game-1 game tables from the bitmap archive is not supported yet.");
}

} // namespace vks
