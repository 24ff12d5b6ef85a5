/*
 * Checks the conversion between the layer's addresses and socket records in both directions, then
 * how the socket calls answer a handle that is not open.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/socket_internal.h"

namespace {

TEST(SocketAddress, AnInetRecordHoldsThePortInNetworkOrderAndTheBytesAsTheyStand) {
  plat::NetAddress a;
  const uint8_t bytes[4] = {192, 168, 3, 4};
  std::memcpy(a.bytes, bytes, 4);
  a.port = 7647;
  const sockaddr_in in = plat::addressToSockaddr(a);
  static_assert(sizeof in == 16);
  EXPECT_EQ(in.sin_family, AF_INET);
  const uint8_t* port = reinterpret_cast<const uint8_t*>(&in.sin_port);
  // 7647 is 0x1DDF, so the high byte 0x1D comes first in memory on any host.
  EXPECT_EQ(port[0], 7647 >> 8);
  EXPECT_EQ(port[1], 7647 & 0xFF);
  EXPECT_EQ(std::memcmp(&in.sin_addr, bytes, 4), 0);
  for (unsigned char z : in.sin_zero) EXPECT_EQ(z, 0);

  plat::NetAddress back;
  ASSERT_TRUE(plat::sockaddrToAddress(reinterpret_cast<const sockaddr*>(&in), sizeof in, back));
  EXPECT_EQ(back.port, 7647);
  EXPECT_EQ(std::memcmp(back.bytes, bytes, 4), 0);
}

TEST(SocketAddress, AnotherFamilyIsRefusedAndLeavesTheOutput) {
  sockaddr_in6 six;
  std::memset(&six, 0, sizeof six);
  six.sin6_family = AF_INET6;
  plat::NetAddress out;
  // A marker value: a refused conversion must leave the output as it was.
  out.port = 99;
  EXPECT_FALSE(plat::sockaddrToAddress(reinterpret_cast<const sockaddr*>(&six), sizeof six, out));
  EXPECT_EQ(out.port, 99);
  sockaddr_in in = plat::addressToSockaddr(out);
  // The family is right this time; 8 of the record's 16 bytes is what gets it refused.
  EXPECT_FALSE(plat::sockaddrToAddress(reinterpret_cast<const sockaddr*>(&in), 8, out)) << "too short";
  EXPECT_FALSE(plat::sockaddrToAddress(nullptr, sizeof in, out));
}

TEST(PlatformSockets, BadHandlesFailWithoutHarm) {
  char b[4];
  EXPECT_EQ(plat::receiveSocket(-1, b, 4, nullptr), -1);
  EXPECT_EQ(plat::sendSocket(-1, b, 4, nullptr), -1);
  EXPECT_EQ(plat::socketReadiness(-1), plat::kSocketError);
  // Closing a handle that was never opened counts as success, while the transfers report -1.
  EXPECT_TRUE(plat::closeSocket(-1));
  EXPECT_EQ(plat::fileSystemId(""), 0u);
}

}  // namespace
