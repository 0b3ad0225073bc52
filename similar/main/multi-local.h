/*
 * What the files of the message layer share: reading and writing the
 * little-endian fields of a message, the position record, and the naming of
 * objects on the wire.
 */
#pragma once

#include "gameseg.h"
#include "maths.h"
#include "multi.h"
#include "object.h"
#include "vecmat.h"

#include <cstdint>
#include <span>

namespace vks
{

namespace multi_wire
{

// The shared message buffer, cleared for the next message.
inline std::array<uint8_t, MULTI_BUF_SIZE> &fresh_multibuf()
{
	multibuf.fill(0);
	return multibuf;
}

inline void put8(uint8_t *p, unsigned v)
{
	p[0] = static_cast<uint8_t>(v);
}
inline void put16(uint8_t *p, unsigned v)
{
	p[0] = static_cast<uint8_t>(v);
	p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t *p, uint32_t v)
{
	for (unsigned i = 0; i < 4; ++i)
		p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_vec(uint8_t *p, const vkc::vms_vector &v)
{
	put32(p, static_cast<uint32_t>(v.x));
	put32(p + 4, static_cast<uint32_t>(v.y));
	put32(p + 8, static_cast<uint32_t>(v.z));
}
inline uint16_t get16(const uint8_t *p)
{
	return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline int16_t gets16(const uint8_t *p)
{
	return static_cast<int16_t>(get16(p));
}
inline uint32_t get32(const uint8_t *p)
{
	return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t gets32(const uint8_t *p)
{
	return static_cast<int32_t>(get32(p));
}
inline vkc::vms_vector get_vec(const uint8_t *p)
{
	return {gets32(p), gets32(p + 4), gets32(p + 8)};
}

// The 46-byte position record: quaternion w, x, y, z, position, segment,
// velocity and rotational velocity.
inline void put_quaternionpos(uint8_t *p, const quaternionpos &q)
{
	put16(p, static_cast<uint16_t>(q.orient.w));
	put16(p + 2, static_cast<uint16_t>(q.orient.x));
	put16(p + 4, static_cast<uint16_t>(q.orient.y));
	put16(p + 6, static_cast<uint16_t>(q.orient.z));
	put_vec(p + 8, q.pos);
	put16(p + 20, static_cast<uint16_t>(q.segment));
	put_vec(p + 22, q.vel);
	put_vec(p + 34, q.rotvel);
}
inline quaternionpos get_quaternionpos(const uint8_t *p)
{
	quaternionpos q{};
	q.orient = {gets16(p), gets16(p + 2), gets16(p + 4), gets16(p + 6)};
	q.pos = get_vec(p + 8);
	q.segment = gets16(p + 20);
	q.vel = get_vec(p + 22);
	q.rotvel = get_vec(p + 34);
	return q;
}

// An object named on the wire as (remote number, owner): an object that
// a machine made itself and announced goes by its owner and the owner's
// number for it, any other (owner -1) by the number every machine gives
// it.
inline void put_object(uint8_t *num, uint8_t *owner, objnum_t local)
{
	// A peer may have recorded an owner the game does not count: such an
	// object goes by this machine's number rather than ending the game.
	const int o = local < MAX_OBJECTS ? object_owner[local] : -1;
	const bool named = o == -1 || (o >= 0 && static_cast<unsigned>(o) < N_players && local_to_remote[local] < MAX_OBJECTS);
	const remote_objnum r = named ? objnum_local_to_remote(local) : remote_objnum{-1, local};
	put16(num, r.objnum);
	put8(owner, static_cast<uint8_t>(r.owner));
}
// The local object for a remote number and owner, through the tables of
// the owner's objects; object_none when this machine has no such object
// or the number lies past the highest object.
inline objnum_t get_object(uint16_t remote, int8_t owner)
{
	const unsigned local = objnum_remote_to_local(remote, owner);
	return local < Objects.get_count() ? static_cast<objnum_t>(local) : object_none;
}

} // namespace multi_wire

} // namespace vks
