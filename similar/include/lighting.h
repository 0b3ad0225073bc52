/*
 * Dynamic lighting of the mine and the light of objects.
 */
#pragma once

#include "vkconfig.h"
#include "3d.h"
#include "object.h"
#include "vecmat.h"

namespace vks
{

// The light an object is drawn with (1.0 on a channel is normal light).
// rotated_pnt, the object's position in view space, is computed when null.
// For now every object gets normal light on every channel: the segment
// and dynamic light come with the mine.
// The viewer dynamic lighting was last computed for; cleared when a light
// switches so that it is computed again on the next frame.
extern const object *old_viewer;

g3s_lrgb compute_object_light(const object &obj, const vms_vector *rotated_pnt = nullptr);

} // namespace vks
