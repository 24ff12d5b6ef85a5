// The system's socket address records, shared by the socket part of the
// platform layer and its tests; nothing outside src/platform includes this.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/platform.h"

namespace plat {

// The address of an AF_INET record: the port from network order, the four
// address bytes as they stand. False (out unchanged) for any other family.
bool sockaddrToAddress(const sockaddr* from, socklen_t size, NetAddress& out);
// A 16-byte AF_INET record: port in network order, the four bytes, eight zero bytes.
sockaddr_in addressToSockaddr(const NetAddress& address);

}  // namespace plat
