/*
 * The socket address of a machine in a UDP network game.
 */
#pragma once

#include "vkconfig.h"

#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vks
{

// An IPv4 socket address, compared as its whole 16 bytes (family, port,
// address and the 8 zero bytes after them).
union _sockaddr
{
	sockaddr sa;
	sockaddr_in sin;
};
static_assert(sizeof(_sockaddr) == 16);

inline bool operator==(const _sockaddr &a, const _sockaddr &b)
{
	return std::memcmp(&a, &b, sizeof(_sockaddr)) == 0;
}

} // namespace vks
