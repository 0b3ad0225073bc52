/*
 * Texture preloading at level start: every texture the level can show is
 * uploaded before play so that no upload happens during it.
 *
 * The walk over the level's effects, sides, weapons and objects comes with
 * the mine, the game tables and the objects; until then a level start
 * resets the use statistics and records the texture count.
 */
#include "display.h"
#include "ogl_init.h"

namespace vks
{

void ogl_cache_level_textures()
{
	for (auto &t : ogl_texture_list)
		if (t.handle)
		{
			t.prio = OGL_DEFAULT_PRIO;
			t.numrend = 0;
		}
	r_cachedtexcount = r_texcount;
}

} // namespace vks
