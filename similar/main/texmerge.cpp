/*
 * The texture-merge cache. Nothing is merged yet.
 */
#include "texmerge.h"

namespace vks {

int texmerge_init(int n)
{
	(void)n;
	return 1;
}

void texmerge_close()
{
}

} // namespace vks
