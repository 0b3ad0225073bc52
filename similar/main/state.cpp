/*
 * Saved games. Not written yet: nothing is restored.
 */
#include "state.h"

namespace vks
{

int state_restore_all(int, secret_restore, const char *, blind_save)
{
	return 0;
}

} // namespace vks
