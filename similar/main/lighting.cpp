/*
 * Dynamic lighting and object light.
 */
#include "lighting.h"

namespace vks
{

const object *old_viewer;


g3s_lrgb compute_object_light(const object &, const vms_vector *)
{
	return {F1_0, F1_0, F1_0};
}

} // namespace vks
