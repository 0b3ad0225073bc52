/*
 * Record descriptions of the vector types for the record serialiser: a
 * vms_vector is three little-endian 32-bit fix values (x, y, z) and a
 * vms_angvec three 16-bit angles (p, b, h), as every game data file and
 * saved game stores them.
 */
#pragma once

#include "serial.h"
#include "vecmat.h"

namespace vkc {

DEFINE_SERIAL_UDT_TO_MESSAGE(vms_vector, v, (v.x, v.y, v.z));
DEFINE_SERIAL_UDT_TO_MESSAGE(vms_angvec, a, (a.p, a.b, a.h));

} // namespace vkc
