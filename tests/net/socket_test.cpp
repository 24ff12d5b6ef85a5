/*
 * Checks address parsing and formatting and then the socket wrapper against real sockets on the
 * loopback interface. The address cases are tables of texts, and most of them also check that a
 * refused input leaves the output as it was. The datagram cases use pairs of ready peers, while
 * the stream cases share a fixture that listens on a port picked by the system and polls
 * readiness, because connection set-up and close take effect with a delay. Results follow one
 * scheme: a receive gives 0 when nothing waits and -2 once a stream's peer has closed, and a
 * failed send gives -1.
 */
#include "net/socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "net_test_support.h"

namespace {

using nettest::loopback;

// "%d.%d.%d.%d" as a scan reads it: four numbers, each 0..255; blanks before
// a number, a sign, leading zeros and text after the fourth number are
// taken as the scan takes them.
TEST(IpAddr, ParseReadsFourNumbersAsTheScanDoes) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t bytes[4];
  };
  const Case cases[] = {
      {"192.168.1.20", true, {192, 168, 1, 20}},
      {"0.0.0.0", true, {0, 0, 0, 0}},
      {"255.255.255.255", true, {255, 255, 255, 255}},
      {"010.001.000.009", true, {10, 1, 0, 9}},  // leading zeros are decimal
      {"0001.2.3.4", true, {1, 2, 3, 4}},
      {"1.2.3.4 ", true, {1, 2, 3, 4}},
      {"1.2.3.4 y=+v@10.0.0.2", true, {1, 2, 3, 4}},
      {" 1.2.3.4", true, {1, 2, 3, 4}},
      {"1. 2.3.4", true, {1, 2, 3, 4}},
      {"+1.2.3.4", true, {1, 2, 3, 4}},
      {"1.2.3.4:2300", true, {1, 2, 3, 4}},
      {"1.2.3.4.5", true, {1, 2, 3, 4}},
      {"10.1.2.3.example.com", true, {10, 1, 2, 3}},
      {"256.1.1.1", false, {}},
      {"1.2.3.256", false, {}},
      {"1.2.3", false, {}},
      {"1.2.3.", false, {}},
      {"1 .2.3.4", false, {}},  // a dot must follow the number at once
      {"1..3.4", false, {}},
      {"-1.2.3.4", false, {}},
      {"0x7f.0.0.1", false, {}},
      {"4294967297.0.0.1", false, {}},  // never wraps into 0..255
      {"18446744073709551617.0.0.1", false, {}},  // 2^64 + 1: nor past 64 bits
      {"1.2.3.18446744073709551617", false, {}},
      {"00000000000000000001.2.3.4", true, {1, 2, 3, 4}},
      {"1,2,3,4", false, {}},  // only a dot separates the numbers
      {"1.2x3.4", false, {}},
      {"1.2.3:4", false, {}},
      {"localhost", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IpAddr addr;
    for (uint8_t& b : addr.bytes) b = 77;
    EXPECT_EQ(addr.parse(c.text), c.ok);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(addr.bytes[i], c.ok ? c.bytes[i] : 77) << i;
  }
  IpAddr addr;
  EXPECT_FALSE(addr.parse(nullptr));
}

// Where a host name may stand, only a text that is an address and nothing
// more counts as one.
TEST(IpAddr, ParseWholeTakesOnlyATextThatIsAnAddress) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"10.1.2.3", true},           {"010.001.000.009", true}, {"10.1.2.3.example.com", false},
      {"10.1.2.3 ", false},         {" 10.1.2.3", false},      {"256.1.1.1", false},
      {"1.2.3", false},             {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IpAddr addr;
    EXPECT_EQ(addr.parseWhole(c.text), c.ok);
  }
}

TEST(IpAddr, SetTakesOnlyByteValuesAndFormatsAndNumbersFirstOctetFirst) {
  IpAddr a{{9, 9, 9, 9}};
  EXPECT_FALSE(a.set(1, 2, 3, 256));
  EXPECT_FALSE(a.set(-1, 2, 3, 4));
  // The extra parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas inside the braces.
  EXPECT_EQ(a, (IpAddr{{9, 9, 9, 9}}));
  EXPECT_TRUE(a.set(192, 168, 0, 7));
  // The first octet is the highest byte: 192, 168, 0, 7 are C0, A8, 00, 07.
  EXPECT_EQ(a.toNumber(), 0xC0A80007u);
  char text[kIpTextSize];
  a.format(text, sizeof text);
  EXPECT_STREQ(text, "192.168.0.7");
  IpAddr b;
  b.fromNumber(0x0A000001u);
  EXPECT_EQ(b, (IpAddr{{10, 0, 0, 1}}));
  uint8_t first = 0, last = 0;
  // Null stands for an octet the caller does not want.
  b.getBytes(&first, nullptr, nullptr, &last);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 1);
  char small[6];
  IpAddr{{255, 255, 255, 255}}.format(small, sizeof small);
  EXPECT_STREQ(small, "255.2");  // cut, never written past
}

TEST(IpAddrDeathTest, BadValuesAndTextWhereAnAddressIsDemandedAreFatal) {
  IpAddr a;
  // The statement runs in a child process, which must exit with code 1 and print the message; the
  // test process itself goes on.
  EXPECT_EXIT(a.fromBytes(1, 2, 300, 4), ::testing::ExitedWithCode(1), "Invalid IP values: 1, 2, 300, 4");
  EXPECT_EXIT(a.fromDotted("1.2.3"), ::testing::ExitedWithCode(1), "Invalid dotted decimal string: 1.2.3");
}

TEST(IpAddrPort, ParsesAddressAndPortAndLeavesTheOutputOnFailure) {
  struct Case {
    const char* text;
    bool ok;
    IpAddrPort want;
  };
  const Case cases[] = {
      {"1.2.3.4:7647", true, {{{1, 2, 3, 4}}, 7647}},
      {"0.0.0.0:0", true, {{{0, 0, 0, 0}}, 0}},
      {"255.255.255.255:65535", true, {{{255, 255, 255, 255}}, 65535}},
      {"1.2.3.4:65536", false, {}},
      {"1.2.3.4", false, {}},
      {"1.2.3.4:", false, {}},
      {"1.2.3.4:-1", false, {}},
      {"1.2.3.400:80", false, {}},
      {"1.2.3.4 :80", false, {}},
      {"1.2.3.4;80", false, {}},  // only a colon stands before the port
      {"1.2.3.4.80", false, {}},
      {"1.2.3.4/80", false, {}},
      {"1x2.3.4:80", false, {}},
      {"1.2.3.4:18446744073709551696", false, {}},  // 2^64 + 80
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The start value differs from the wanted value of each row, so a partly written output shows
    // up in either half, address or port.
    IpAddrPort out{{{9, 9, 9, 9}}, 4321};
    EXPECT_EQ(parseIpPort(out, c.text), c.ok);
    const IpAddrPort expected = c.ok ? c.want : IpAddrPort{{{9, 9, 9, 9}}, 4321};
    EXPECT_EQ(out, expected);
    // Accepted rows are written in the exact form the formatter gives, so each also checks the way
    // back from value to text.
    if (c.ok) {
      char text[kIpPortTextSize];
      formatIpPort(out, text, sizeof text);
      EXPECT_STREQ(text, c.text);
    }
  }
  // As the scan reads: text after the port is ignored.
  IpAddrPort out;
  EXPECT_TRUE(parseIpPort(out, "1.2.3.4:80x"));
  EXPECT_EQ(out, (IpAddrPort{{{1, 2, 3, 4}}, 80}));
}

TEST(IpAddrPort, EqualOnlyWhenAddressAndPortAre) {
  const IpAddrPort a{{{10, 0, 0, 1}}, 7647};
  EXPECT_EQ(a, (IpAddrPort{{{10, 0, 0, 1}}, 7647}));
  EXPECT_NE(a, (IpAddrPort{{{10, 0, 0, 1}}, 7648}));
  EXPECT_NE(a, (IpAddrPort{{{10, 0, 0, 2}}, 7647}));
  EXPECT_EQ(gAnyAddr, (IpAddr{{0, 0, 0, 0}}));
}

TEST(Socket, MovesAndNeverCopies) {
  static_assert(!std::is_copy_constructible_v<Socket>);
  static_assert(!std::is_copy_assignable_v<Socket>);
  Socket a;
  ASSERT_TRUE(a.createUdp());
  // Kept before the move, because the source gives its handle up and could not be compared
  // afterwards.
  const int32_t handle = a.handle;
  Socket b(std::move(a));
  EXPECT_FALSE(a.isOpen());
  EXPECT_EQ(b.handle, handle);
  Socket c;
  ASSERT_TRUE(c.createUdp());
  c = std::move(b);  // c's own handle is closed
  EXPECT_EQ(c.handle, handle);
  EXPECT_FALSE(b.isOpen());
}

TEST(Socket, WithoutAHandleCloseSucceedsAndReadinessIsAnError) {
  Socket s;
  EXPECT_FALSE(s.isOpen());
  EXPECT_TRUE(s.close());
  EXPECT_EQ(s.isReadable(), kSocketError);
  EXPECT_EQ(s.send("x", 1), -1);
  // Starts at 5 so that the -1 below must have been written by the call.
  int receiveSize = 5, sendSize = 5;
  s.getBufferSizes(&receiveSize, &sendSize);
  EXPECT_EQ(receiveSize, -1);
  EXPECT_EQ(sendSize, -1);
  EXPECT_FALSE(s.setBufferSizes(1000, 1000));
}

TEST(Socket, DatagramsTravelOnLoopbackWithTheirSender) {
  nettest::Peer a, b;
  uint8_t buffer[64];
  IpAddrPort from;
  EXPECT_EQ(b.socket.receive(buffer, sizeof buffer, &from), 0) << "nothing waits: 0, not an error";
  const char hello[] = "hello";
  EXPECT_EQ(a.socket.send(hello, 5, &b.address), 5);
  EXPECT_EQ(b.socket.receive(buffer, sizeof buffer, &from), 5);
  EXPECT_EQ(std::memcmp(buffer, hello, 5), 0);
  EXPECT_EQ(from, a.address);
  // Masked, because an idle datagram socket still reports that it can be written to.
  EXPECT_EQ(b.socket.isReadable() & kSocketReadable, 0);
  EXPECT_NE(b.socket.isReadable() & kSocketWritable, 0);
  // A datagram longer than the buffer is cut.
  std::vector<uint8_t> big(100, 0xAB);
  a.sendTo(b.address, big);
  EXPECT_NE(b.socket.isReadable() & kSocketReadable, 0);
  // Ten of the 100 bytes are delivered and the rest of the datagram is dropped, so the next
  // receive finds nothing instead of the remaining 90.
  EXPECT_EQ(b.socket.receive(buffer, 10, &from), 10);
  EXPECT_EQ(b.socket.receive(buffer, sizeof buffer, &from), 0);
}

TEST(Socket, BroadcastsReachASocketBoundToEveryAddress) {
  // The broadcast address is a global shared by the whole test program, so its value is kept and
  // put back by the last line.
  const IpAddr saved = gBroadcastAddr;
  gBroadcastAddr = IpAddr{{127, 255, 255, 255}};
  nettest::Peer listener, sender;
  ASSERT_TRUE(sender.socket.setBroadcast(1));
  const IpAddrPort to{gBroadcastAddr, listener.address.port};
  const char ping[] = "ping";
  EXPECT_EQ(sender.socket.send(ping, 4, &to), 4);
  uint8_t buffer[16];
  IpAddrPort from;
  int n = 0;
  // Tries up to 200 times, 1 ms apart. A negative result ends the loop as well and then fails the
  // length check below.
  for (int i = 0; i < 200 && (n = listener.socket.receive(buffer, sizeof buffer, &from)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(n, 4);
  gBroadcastAddr = saved;
}

// Holds the listening server and the address clients connect to. A failed ASSERT in SetUp keeps
// the test body from running, so cases may rely on both.
class TcpSocket : public ::testing::Test {
 protected:
  // A listening socket on a loopback port of the system's choice.
  void SetUp() override {
    ASSERT_TRUE(server.createTcp());
    ASSERT_TRUE(server.bind(0));
    ASSERT_TRUE(server.listen());
    IpAddrPort local;
    // Port 0 lets the system choose, so the real port is known only after bind and has to be read
    // back.
    ASSERT_TRUE(server.getLocalAddress(local));
    address.set(loopback(), local.port);
  }
  // Readiness once it is not 0, within a second.
  static int settled(const Socket& s, int wanted) {
    int r = 0;
    // Only a wanted bit ends the wait early; other bits do not. After 1000 tries the last reading
    // is returned, so callers must still check it.
    for (int i = 0; i < 1000; ++i) {
      r = s.isReadable();
      if (r & wanted) return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return r;
  }
  Socket server;
  IpAddrPort address;
};

TEST_F(TcpSocket, AStreamReadsNothingThenDataThenMinusTwoAfterThePeerCloses) {
  Socket client;
  ASSERT_TRUE(client.createTcp());
  ASSERT_TRUE(client.setNonBlocking(0));
  EXPECT_TRUE(client.connect(address));
  // Both bits are masked in, so a socket that is writable but also in error does not pass as
  // connected.
  EXPECT_EQ(settled(client, kSocketWritable) & (kSocketWritable | kSocketError), kSocketWritable);
  ASSERT_NE(settled(server, kSocketReadable) & kSocketReadable, 0) << "a connection waits";
  Socket accepted;
  IpAddrPort peer;
  ASSERT_TRUE(server.accept(accepted, &peer));
  EXPECT_EQ(peer.ip, loopback());
  ASSERT_TRUE(accepted.setNonBlocking(0));

  char buffer[16];
  // The connection is open but idle: 0 here means no data yet, unlike the -2 after the close
  // further down.
  EXPECT_EQ(accepted.receive(buffer, sizeof buffer), 0);
  EXPECT_EQ(client.send("abc", 3), 3);
  settled(accepted, kSocketReadable);
  EXPECT_EQ(accepted.receive(buffer, sizeof buffer), 3);
  client.close();
  settled(accepted, kSocketReadable);
  EXPECT_EQ(accepted.receive(buffer, sizeof buffer), -2);
  // Writing to a closed peer gives an error, never a signal.
  for (int i = 0; i < 3; ++i) accepted.send("x", 1);
  // The three earlier results are ignored, since a write can still succeed until the peer's reset
  // has come back.
  EXPECT_EQ(accepted.send("x", 1), -1);
}

TEST_F(TcpSocket, AConnectionRefusedShowsAsAnErrorOnly) {
  // The port was just in use by the server; once that is closed nobody listens there and the
  // connection is refused.
  const IpAddrPort closed = address;
  server.close();
  Socket client;
  ASSERT_TRUE(client.createTcp());
  ASSERT_TRUE(client.setNonBlocking(0));
  EXPECT_TRUE(client.connect(closed)) << "a non-blocking connect is under way at once";
  // Compared without a mask: a failed connect must not show as readable or writable as well.
  EXPECT_EQ(settled(client, kSocketError), kSocketError);
  EXPECT_EQ(client.isReadable(), kSocketError) << "and stays failed";
}

TEST(Socket, ABlockingFlagOfZeroMeansNonBlocking) {
  nettest::Peer p;  // made non-blocking with flag 0
  uint8_t b[4];
  IpAddrPort from;
  // Nothing was sent, so a blocking socket would hang here instead of returning 0.
  EXPECT_EQ(p.socket.receive(b, 4, &from), 0);
  int receiveSize = 0, sendSize = 0;
  p.socket.getBufferSizes(&receiveSize, &sendSize);
  EXPECT_GT(receiveSize, 0);
  EXPECT_GT(sendSize, 0);
  EXPECT_TRUE(p.socket.setBufferSizes(65536, 0));
  Socket moved;
  p.socket.moveTo(moved);
  EXPECT_TRUE(moved.isOpen());
  EXPECT_FALSE(p.socket.isOpen());
}

TEST(Sockets, StartUpReportsSuccessAndTheHostHasAName) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(initSockets(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("initSockets\n"), std::string::npos);
  char name[256];
  EXPECT_TRUE(getLocalHostName(name, sizeof name));
  EXPECT_GT(std::strlen(name), 0u);
}

}  // namespace
