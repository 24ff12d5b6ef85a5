/*
 * Checks the network game's lower layer: reading and writing its settings, opening and closing the
 * UDP socket, the network clock, the per-frame poll, link-loss and kick messages, machine and
 * platform identity, and the log. Much of the state under test lives in globals such as gNetClock,
 * gLocalAddr, gPublicAddr and the port settings, so fixtures and tests set them before use, and
 * several put them back afterwards. HeldClock lets a test move time by hand, which makes the
 * expected clock counts exact. The socket tests send real datagrams over loopback, while hooks
 * stand in for the higher layers. Code that does something once per process runs through
 * inFreshRun.
 */
#include "net/net_game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/config/ini_file.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net_test_support.h"
#include "support/fresh_run.h"
#include "support/temp_dir.h"

namespace {

using nettest::HeldClock;
using nettest::loopback;

// ---------------------------------------------------------------- settings

class NetSettingsTest : public ::testing::Test {
 protected:
  // The order of this list is the index order the destructor relies on. A setting added here needs
  // the same position there, or one global is restored with another's value.
  NetSettingsTest()
      : saved{lanPortNumber, inetPortRangeLo, inetPortRangeHi, enableLog, showTestServers, allowedVehicleClasses,
              allowLateJoin},
        savedReliability(networkReliability) {}
  // Runs after a failed assertion too, so settings changed by one test do not reach the next.
  ~NetSettingsTest() override {
    lanPortNumber = saved[0];
    inetPortRangeLo = saved[1];
    inetPortRangeHi = saved[2];
    enableLog = saved[3];
    showTestServers = saved[4];
    allowedVehicleClasses = saved[5];
    allowLateJoin = saved[6];
    networkReliability = savedReliability;
  }
  // Goes through a real file, so the ini parser is exercised as well. The section header is added
  // here, so callers pass key lines only, and an empty text means a section without keys.
  void read(const std::string& text, CNetGame& game) {
    dir.write("net.ini", "[Network]\n" + text);
    CIniFile ini(dir.file("net.ini").c_str(), "Network");
    game.readSettings(ini);
  }
  // The reliability is a float and is kept apart, because storing it in this int array would drop
  // its fraction.
  int saved[7];
  float savedReliability;
  TempDir dir;
};

// Ports from 1024 to 65535 are taken; 80, 1023, 65536, 70000 and "abc" leave the old value. The
// swap works on the resulting pair, not just on what the file names: with only
// inetPortRangeHi=5000 read, the low end is still 6000, so 6000 and 5000 become 5000 and 6000.
TEST_F(NetSettingsTest, PortsOutsideTheUsableRangeKeepTheirValueAndALowHighPairIsSwapped) {
  struct Case {
    const char* text;
    int lan, lo, hi;
  };
  const Case cases[] = {
      {"lanPortNumber=80\ninetPortRangeLo=1023\ninetPortRangeHi=65536\n", 7647, 6000, 9999},
      {"lanPortNumber=70000\n", 7647, 6000, 9999},
      {"lanPortNumber=1024\ninetPortRangeLo=2000\ninetPortRangeHi=65535\n", 1024, 2000, 65535},
      {"inetPortRangeLo=9000\ninetPortRangeHi=7000\n", 7647, 7000, 9000},
      {"inetPortRangeHi=5000\n", 7647, 5000, 6000},
      {"lanPortNumber=abc\n", 7647, 6000, 9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The settings are globals, so without this reset a case that expects an untouched value would
    // see what the previous case read.
    lanPortNumber = 7647;
    inetPortRangeLo = 6000;
    inetPortRangeHi = 9999;
    CNetGame game;
    read(c.text, game);
    EXPECT_EQ(lanPortNumber, c.lan);
    EXPECT_EQ(inetPortRangeLo, c.lo);
    EXPECT_EQ(inetPortRangeHi, c.hi);
  }
}

TEST_F(NetSettingsTest, EveryKeyIsReadAndAMissingOrUnreadableOneKeepsItsValue) {
  CNetGame game;
  // Set to a value other than the one in the file, so that 37.5 can only have come from the read.
  networkReliability = 100.0f;
  read("networkReliability=37.5\nenableLog=1\npostEnterLeaveMessages=0\nchatClientListFormat=2\n"
       "allowedVehicleClasses=5\nallowLateJoin=0\nshowTestServers=1\n",
       game);
  EXPECT_FLOAT_EQ(networkReliability, 37.5f);
  EXPECT_EQ(enableLog, 1);
  EXPECT_EQ(game.postEnterLeaveMessages, 0);
  EXPECT_EQ(game.chatClientListFormat, 2);
  EXPECT_EQ(allowedVehicleClasses, 5);
  EXPECT_EQ(allowLateJoin, 0);
  EXPECT_EQ(showTestServers, 1);
  // An unreadable number must leave the 37.5 of the previous read, neither turning it into 0 nor
  // bringing back the earlier 100.
  read("networkReliability=often\n", game);
  EXPECT_FLOAT_EQ(networkReliability, 37.5f);
  read("", game);
  EXPECT_EQ(game.chatClientListFormat, 2);
  EXPECT_EQ(enableLog, 1);
}

// The three test settings are networkReliability, enableLog and showTestServers. Their values in
// memory (12, 1, 1) differ from those in the file (99, 0, 0), so writing any of them would show.
// The comparison covers the whole text, which also pins the key order and rules out added lines.
TEST_F(NetSettingsTest, SevenKeysAreWrittenAndTheThreeTestSettingsNever) {
  CNetGame game;
  lanPortNumber = 7700;
  inetPortRangeLo = 6100;
  inetPortRangeHi = 6200;
  game.postEnterLeaveMessages = 0;
  game.chatClientListFormat = 1;
  allowedVehicleClasses = 7;
  allowLateJoin = 0;
  networkReliability = 12.0f;
  enableLog = 1;
  showTestServers = 1;
  dir.write("out.ini",
            "[Network]\nnetworkReliability=99\nenableLog=0\nshowTestServers=0\nlanPortNumber=1\n"
            "inetPortRangeLo=1\ninetPortRangeHi=1\npostEnterLeaveMessages=1\nchatClientListFormat=1\n"
            "allowedVehicleClasses=1\nallowLateJoin=1\n");
  {
    // The inner block destroys the ini object before the file is compared, so the check sees the
    // file as it stands once the object is gone.
    CIniFile ini(dir.file("out.ini").c_str(), "Network");
    game.writeSettings(ini);
  }
  EXPECT_EQ(dir.read("out.ini"),
            "[Network]\nnetworkReliability=99\nenableLog=0\nshowTestServers=0\nlanPortNumber=7700\n"
            "inetPortRangeLo=6100\ninetPortRangeHi=6200\npostEnterLeaveMessages=0\nchatClientListFormat=1\n"
            "allowedVehicleClasses=7\nallowLateJoin=0\n");
}

// ---------------------------------------------------------------- the object

TEST(NetGame, ANewGameIsIdleWithItsDefaults) {
  CNetGame game;
  EXPECT_EQ(game.role, 0);
  EXPECT_EQ(game.linkState, 0);
  EXPECT_EQ(game.state, 0);
  EXPECT_EQ(game.serverConnection, -1);
  EXPECT_EQ(game.myConnection, -1);
  EXPECT_EQ(game.connectionCount, 0);
  EXPECT_EQ(game.playerCount, 0);
  EXPECT_EQ(game.postEnterLeaveMessages, 1);
  EXPECT_EQ(game.chatClientListFormat, 0);
  EXPECT_EQ(game.gridOrder, 2);
  EXPECT_FALSE(game.isActive());
}

// A checkpoint is noted as pending only while role is non-zero; with role 0 the call leaves
// checkpointPending at -1, the value for none.
TEST(NetGame, VehiclesCollideUntilSwitchedOffAndCheckpointsWaitOnlyInANetworkGame) {
  CNetGame game;
  EXPECT_EQ(game.getVehicleCollisions(), 1);
  game.vehicleCollisions = 0;
  EXPECT_EQ(game.getVehicleCollisions(), 0);
  game.checkpointReached(3);
  EXPECT_EQ(game.checkpointPending, -1);  // no network game
  for (const int role : {1, 2}) {
    game.role = role;
    game.checkpointReached(4);
    EXPECT_EQ(game.checkpointPending, 4) << role;
    // Cleared so that the second role has to set the value itself instead of passing on what the
    // first one left.
    game.checkpointPending = -1;
  }
  // Collisions are still off from the step above, so the 1 expected below shows that leaving the
  // game resets the flag.
  game.leaveGame(false);
  EXPECT_EQ(game.role, 0);
  EXPECT_EQ(game.getVehicleCollisions(), 1) << "leaving a game turns collisions on again";
}

// The game is given leftovers of a running session first, because init must reset them and not
// rely on a newly built object. The clock's start value is 120 * 65536 = 0x780000 units, whatever
// the system clock reads; here that is 5 seconds.
TEST(NetGame, StartsAndStopsTheSocketLibraryAndTheLookups) {
  HeldClock clock;
  clock.setTicks(5 * kTicksPerSecond);
  CNetGame game;
  game.role = 1;
  game.state = 3;
  game.connectionCount = 2;
  game.myConnection = 0;
  testing::internal::CaptureStderr();
  game.init();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("initSockets\n"), std::string::npos);
  EXPECT_TRUE(game.initialised);
  EXPECT_EQ(game.role, 0);
  EXPECT_EQ(game.state, 0);
  // Without a game the table holds this machine's own connection alone.
  EXPECT_EQ(game.connectionCount, 1);
  EXPECT_EQ(game.myConnection, 0);
  EXPECT_EQ(game.serverConnection, -1);
  EXPECT_EQ(gNetClock, 0x780000) << "the network clock starts at 120 seconds";
  // Raised by hand so that the 0 after shutdown is a change made by shutdown and not a leftover of
  // init.
  game.linkState = 2;
  testing::internal::CaptureStderr();
  game.shutdown();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("killSockets\n"), std::string::npos);
  EXPECT_EQ(game.linkState, 0);
  EXPECT_EQ(dnsThreadState(), 0);
}

// ---------------------------------------------------------------- the game socket

class CreateUdp : public ::testing::Test {
 protected:
  // The socket and the public address outlive a test, so both are reset here. The resolver reports
  // loopback as this machine's address, which lets the tests predict gLocalAddr on any host.
  void SetUp() override {
    SHostResolver resolver;
    resolver.localName = nettest::localIsLoopback;
    setHostResolver(&resolver);
    gUdpSocket.close();
    gPublicAddr = IpAddrPort();  // no chat server has told this machine's address
  }
  // Closes the socket even if an assertion ended the test early; otherwise the port would stay
  // bound and a later createUdp would keep the old socket.
  void TearDown() override {
    killUDP();
    gPublicAddr = IpAddrPort();
    gGameKind = 0;
    lanPortNumber = 7647;
    inetPortRangeLo = 6000;
    inetPortRangeHi = 9999;
    setHostResolver(nullptr);
  }
  HeldClock clock;
  CNetGame game;
  // Starts non-empty so a test can see that a successful createUdp empties it.
  char message[256] = "old";
};

// Either condition is enough: the LAN game kind, or command-line mode with another kind. The
// internet range gets a port obtained separately, so a bind taken from the range would show up in
// gLocalAddr.
TEST_F(CreateUdp, ALanGameAndACommandLineServerBindTheLanPort) {
  struct Case {
    const char* label;
    int kind, commandLine;
  } cases[] = {{"LAN host", kLanGame, 0}, {"command-line server", 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gGameKind = c.kind;
    game.commandLineMode = c.commandLine;
    lanPortNumber = nettest::freePort();
    inetPortRangeLo = inetPortRangeHi = nettest::freePort();
    ASSERT_TRUE(game.createUdp(message, sizeof message)) << message;
    EXPECT_STREQ(message, "");
    EXPECT_EQ(game.linkState, 1);
    EXPECT_EQ(gLocalAddr, (IpAddrPort{loopback(), uint16_t(lanPortNumber)}));
    EXPECT_EQ(gBroadcastDest, (IpAddrPort{gBroadcastAddr, uint16_t(lanPortNumber)}));
    // Binding the same port from a second socket must fail, which proves that the port is really
    // held and not merely recorded in gLocalAddr.
    Socket other;
    other.createUdp();
    EXPECT_FALSE(other.bind(uint16_t(lanPortNumber))) << "the game holds the port";
    // createUdp keeps a socket that is already open, so without this the second case would go on
    // using the first case's port.
    killUDP();
  }
}

// A range of one port leaves the random choice a single outcome. Entry 0 is marked as this
// machine's own connection, and createUdp must fill in its address with the port it actually
// bound.
TEST_F(CreateUdp, AnInternetHostBindsAPortOfTheRangeAndTellsItsOwnConnection) {
  gGameKind = 2;
  const uint16_t port = nettest::freePort();
  inetPortRangeLo = inetPortRangeHi = port;
  game.connectionCount = 1;
  game.myConnection = 0;
  ASSERT_TRUE(game.createUdp(message, sizeof message)) << message;
  EXPECT_EQ(gLocalAddr.port, port);
  EXPECT_EQ(game.connections[0].address, (IpAddrPort{loopback(), port}));
  // A second call keeps the open socket.
  ASSERT_TRUE(game.createUdp(message, sizeof message));
  EXPECT_EQ(gLocalAddr.port, port);
}

TEST_F(CreateUdp, ABusyOnePortRangeFailsAfterSixTriesAndClosesTheSocket) {
  gGameKind = 2;
  Socket holder;
  ASSERT_TRUE(holder.createUdp());
  // Port 0 asks the system for a free port; the number it chose is read back below and becomes the
  // whole range.
  ASSERT_TRUE(holder.bind(0));
  IpAddrPort held;
  ASSERT_TRUE(holder.getLocalAddress(held));
  inetPortRangeLo = inetPortRangeHi = held.port;
  // A known seed makes the number of draws countable afterwards.
  seedRandomNumbers(99);
  EXPECT_FALSE(game.createUdp(message, sizeof message));
  EXPECT_EQ(std::string(message), "Can't bind UDP socket to port " + std::to_string(held.port));
  EXPECT_FALSE(gUdpSocket.isOpen());
  EXPECT_EQ(game.linkState, 1) << "left for the caller to undo";
  // Each try drew one random port.
  const int next = randomNumber();
  // Replays the sequence from the same seed: after six draws the next number must equal the one
  // taken after createUdp. Five or seven tries would leave the two sequences out of step.
  seedRandomNumbers(99);
  for (int i = 0; i < 6; ++i) randomNumber();
  EXPECT_EQ(next, randomNumber());
}

TEST_F(CreateUdp, OpeningDrainsWhatWaitedOnThePort) {
  gGameKind = kLanGame;
  lanPortNumber = nettest::freePort();
  ASSERT_TRUE(game.createUdp(message, sizeof message));
  nettest::Peer peer;
  // All 45 datagrams are queued before a single drainUdp call, which has to empty the whole queue;
  // the receive below then returns 0, meaning nothing is waiting.
  for (int i = 0; i < 45; ++i) peer.sendTo(IpAddrPort{loopback(), uint16_t(lanPortNumber)}, {6, 0, 0, 0, 1, 2, 3, 4});
  drainUdp(game);
  uint8_t b[16];
  IpAddrPort from;
  EXPECT_EQ(gUdpSocket.receive(b, sizeof b, &from), 0);
}

TEST_F(CreateUdp, KillUdpTracesAndCallsTheTransfersOff) {
  // Static so that the hook's lambda can reach it without a capture. It is zeroed separately
  // because a static keeps its value if the test runs again in the same process.
  static int cancels;
  cancels = 0;
  SNetGameHooks hooks;
  hooks.cancelTrackTransfers = [] { ++cancels; };
  setNetGameHooks(hooks);
  gGameKind = kLanGame;
  lanPortNumber = nettest::freePort();
  ASSERT_TRUE(game.createUdp(message, sizeof message));
  testing::internal::CaptureStderr();
  killUDP();
  // With the socket already closed, this call must neither trace nor cancel again, hence one pair
  // of trace lines and one cancel for two calls.
  killUDP();  // nothing more to close
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "killUDP {\n} killUDP\n");
  EXPECT_EQ(cancels, 1);
  // The hooks are global, so the counting one is replaced with defaults before other tests close
  // sockets.
  setNetGameHooks(SNetGameHooks());
}

// ---------------------------------------------------------------- the network clock

TEST(NetClock, CountsSixtyFiveThousandFiveHundredThirtySixUnitsASecondAtMostTwoSecondsAtOnce) {
  HeldClock clock;
  resetNetClock();
  EXPECT_EQ(gNetClock, 0x780000);
  clock.addSeconds(1);
  EXPECT_EQ(updateNetClock(), 65536);
  // The gain is capped at 2 * 65536 = 0x20000 units, and the time beyond that is dropped, not
  // caught up at the next reading.
  clock.addSeconds(10);
  EXPECT_EQ(updateNetClock(), 0x20000) << "a 10-second stall moves the clock 2 seconds";
  EXPECT_EQ(gNetClock, 0x780000 + 65536 + 0x20000);
  // Parts of a unit are not lost between readings.
  for (int i = 0; i < 36; ++i) {
    // One unit is 18 ticks, so each single-tick step is worth less than a unit. The remainder has
    // to be carried over: 36 steps give 2 units, whereas rounding down at each reading would give
    // 0.
    clock.setTicks(clock.now + 1);
    updateNetClock();
  }
  EXPECT_EQ(gNetClock, 0x780000 + 65536 + 0x20000 + 2);
}

TEST(NetClock, AReadingBehindTheLastAddsNothing) {
  HeldClock clock;
  clock.setTicks(100 * uint64_t(kTicksPerSecond));
  resetNetClock();
  resetTicks(kTicksPerSecond, 0);  // the system clock reads far less now
  // The last reading was at 100 seconds and this one is at 1. It adds nothing but must become the
  // new base; if 100 stayed the base, the reading at 2 seconds would add nothing either.
  clock.setTicks(uint64_t(kTicksPerSecond));
  EXPECT_EQ(updateNetClock(), 0);
  EXPECT_EQ(gNetClock, 0x780000);
  clock.setTicks(2 * uint64_t(kTicksPerSecond));
  EXPECT_EQ(updateNetClock(), 65536) << "and counting goes on from there";
}

TEST(NetClock, RunsOnAcrossTheWrapOfTheSystemClockAndPastTwoToThe31) {
  HeldClock clock;
  // The system clock goes from 1800 ticks before 2^32 to 3600 ticks after it. That is 5400 ticks,
  // or 300 units at 18 ticks each.
  clock.setTicks((uint64_t(1) << 32) - 18 * 100);
  resetNetClock();
  // Set after the reset, which would overwrite it. The value lies 256 units below 2^31, so adding
  // 300 ends 44 units past it and the signed count turns negative.
  gNetClock = 0x7FFFFF00;
  const int32_t before = gNetClock;
  clock.setTicks((uint64_t(1) << 32) + 18 * 200);
  EXPECT_EQ(updateNetClock(), 300);
  EXPECT_LT(gNetClock, 0) << "the 32-bit count wrapped";
  // The difference must be taken modulo 2^32; comparing the two stamps as plain signed numbers
  // would make the later one look far older.
  EXPECT_FLOAT_EQ(netClockDiff(before, gNetClock), 300.0f / 65536.0f);
  EXPECT_FLOAT_EQ(netClockSignedDiff(gNetClock, before), -300.0f / 65536.0f);
}

// netClockDiff stays within 0 to 600 seconds and netClockSignedDiff within -600 to 600. The last
// row spans the sign change: from 0x7FFFFFF0 to 0x80000010 is 32 units, not a huge negative step.
TEST(NetClock, DifferencesAreSecondsWithinTheirLimits) {
  struct Case {
    int32_t from, to;
    float diff, signedDiff;
  } cases[] = {
      {1000, 1000 + 65536, 1.0f, 1.0f},
      {1000 + 65536, 1000, 0.0f, -1.0f},                 // a later stamp is not in the past
      {0, 601 * 65536, 600.0f, 600.0f},                  // older than 600 s
      {601 * 65536, 0, 0.0f, -600.0f},
      {0x7FFFFFF0, int32_t(0x80000010), 32.0f / 65536, 32.0f / 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    EXPECT_FLOAT_EQ(netClockDiff(c.from, c.to), c.diff);
    EXPECT_FLOAT_EQ(netClockSignedDiff(c.from, c.to), c.signedDiff);
  }
  gNetClock = 10 * 65536;
  // 10 seconds less 2.5 is 7.5 seconds, or 491520 units.
  EXPECT_EQ(netClockAgo(2.5f), int32_t(7.5 * 65536));
}

// ---------------------------------------------------------------- the frame's poll

class NetPoll : public nettest::NetLoopback {};

// Each hook adds its name to one list, so the final comparison checks order and count together.
// Two datagrams are waiting, and both must be handled in the same poll before the chat output is
// sent again.
TEST_F(NetPoll, ThePollRunsItsStepsInFrameOrder) {
  // Static because the hooks are lambdas without captures; cleared below in case the test runs
  // more than once.
  static std::vector<std::string> steps;
  steps.clear();
  SNetGameHooks hooks;
  hooks.checkConnections = [](CNetGame&) { steps.push_back("connections"); };
  hooks.handlePacket = [](CNetGame&, const IpAddrPort&, SNetPacket&, bool, int32_t) { steps.push_back("packet"); };
  hooks.resendChatOut = [](CNetGame&) { steps.push_back("chat out"); };
  hooks.pollIrc = [](CNetGame&) { steps.push_back("irc"); };
  hooks.pollGameSpy = [](CNetGame&) { steps.push_back("presence"); };
  hooks.updateTrackTransfers = [] { steps.push_back("transfers"); };
  hooks.pingChatUsers = [](CNetGame&) { steps.push_back("chat pings"); };
  setNetGameHooks(hooks);
  nettest::Peer peer;
  peer.sendTo(game, {6, 0, 0, 0, 1, 0, 0, 0});
  peer.sendTo(game, {7, 0, 0, 0, 1, 0, 0, 0});
  pollNetwork(gNetGame);
  EXPECT_EQ(steps, (std::vector<std::string>{"connections", "packet", "packet", "chat out", "irc", "presence",
                                             "transfers", "chat pings"}));
}

TEST_F(NetPoll, EveryWaitingDatagramIsCountedAndHandedOnWithItsSenderAndTime) {
  nettest::Peer peer;
  std::vector<uint8_t> big(5000);
  // The pattern varies from byte to byte, so the comparison further down shows that the cut
  // datagram keeps its beginning, in order.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + 3);
  big[0] = 3;
  peer.sendTo(game, {6, 0, 0, 0, 9, 0, 0, 0});
  peer.sendTo(game, big);
  peer.sendTo(game, std::vector<uint8_t>(kMaxReceiveSize, 8));
  clock.addSeconds(0.5);
  pollNetwork(gNetGame);
  const auto& got = nettest::caught();
  ASSERT_EQ(got.size(), 3u);
  // The reported length is 4 more than the bytes received: 8 sent, 12 reported. The byte counter
  // below leaves those 4 out and counts a cut datagram at its cut size, giving 8 + 2 *
  // kMaxReceiveSize.
  EXPECT_EQ(got[0].length, 12);
  EXPECT_EQ(got[0].from, peer.address);
  EXPECT_TRUE(got[0].fromWire);
  EXPECT_EQ(got[0].time, gNetClock);
  EXPECT_EQ(got[1].length, 4 + kMaxReceiveSize) << "a longer datagram is cut";
  EXPECT_TRUE(std::equal(got[1].record.begin(), got[1].record.end(), big.begin()));
  EXPECT_EQ(got[2].length, 4 + kMaxReceiveSize);
  EXPECT_EQ(gNetStats[kStatPacketsReceived], 3);
  EXPECT_EQ(gNetStats[kStatBytesReceived], 8 + 2 * kMaxReceiveSize);
  resetNetStats();
  for (int32_t v : gNetStats) EXPECT_EQ(v, 0);
}

// ---------------------------------------------------------------- link state

class LinkState : public ::testing::Test {
 protected:
  // These are globals that later tests read. Writing 0 into the first character is enough to empty
  // both texts.
  void TearDown() override {
    gPublicAddr = IpAddrPort();
    gLocalAddr = IpAddrPort{IpAddr{}, 7647};
    gDisconnectText[0] = gKickText[0] = 0;
  }
  CNetGame game;
  char message[256] = "old";
};

TEST_F(LinkState, MyAddressIsTheLanOneUntilAChatServerToldThePublicOne) {
  gLocalAddr = IpAddrPort{{{192, 168, 1, 5}}, 7647};
  // The "any" address with port 0 stands for a public address not yet told, so the LAN address is
  // used.
  gPublicAddr = IpAddrPort{gAnyAddr, 0};
  EXPECT_EQ(getMyAddress(), gLocalAddr);
  gPublicAddr = IpAddrPort{{{81, 2, 3, 4}}, 4000};
  EXPECT_EQ(getMyAddress(), gPublicAddr);
}

// isLinkLost hands the recorded reason over once: it copies the text, empties gDisconnectText and
// takes the game out of its role, so the next call returns false. checkInternetConnection instead
// looks at linkState: 2 passes, while 1 fails, drops to 0 and gives a general message.
TEST_F(LinkState, ALostLinkIsReportedWithItsReasonAndTheGameGoesOffline) {
  game.linkState = 2;
  EXPECT_TRUE(checkInternetConnection(game, message, sizeof message));
  EXPECT_FALSE(isLinkLost(game, message, sizeof message)) << "nothing recorded";

  copyText(gDisconnectText, sizeof gDisconnectText, "Internet connection lost: cable");
  game.linkState = 0;
  game.role = 2;
  EXPECT_TRUE(isLinkLost(game, message, sizeof message));
  EXPECT_STREQ(message, "Internet connection lost: cable");
  EXPECT_EQ(game.role, 0) << "offline";
  EXPECT_STREQ(gDisconnectText, "");
  EXPECT_FALSE(isLinkLost(game, message, sizeof message));

  game.linkState = 1;
  EXPECT_FALSE(checkInternetConnection(game, message, sizeof message));
  EXPECT_STREQ(message, "Disconnected from Internet");
  EXPECT_EQ(game.linkState, 0);
}

TEST_F(LinkState, AKickTextIsHandedOutOnceButNotWhileStillWithTheServer) {
  EXPECT_FALSE(takeKickText(game, message, sizeof message));
  copyText(gKickText, sizeof gKickText, "You have lost connection with the game server.");
  // Role 2 with a server connection means the game is still joined. The call then returns false
  // but also discards the text, so the text has to be recorded again for the second half.
  game.role = 2;
  game.serverConnection = 1;
  EXPECT_FALSE(takeKickText(game, message, sizeof message));
  EXPECT_STREQ(gKickText, "") << "dropped while still connected";
  copyText(gKickText, sizeof gKickText, "Kicked");
  game.role = 0;
  game.serverConnection = -1;
  EXPECT_TRUE(takeKickText(game, message, sizeof message));
  EXPECT_STREQ(message, "Kicked");
  EXPECT_FALSE(takeKickText(game, message, sizeof message));
}

TEST_F(LinkState, GoingOfflineForgetsAddressesTextsAndChatServerPings) {
  HeldClock clock;
  resetNetClock();
  // Chat server entry 3 gets values that differ from the reset ones, so the checks below see
  // goOffline changing them.
  game.chatServers[3].ping = 0.2f;
  game.chatServers[3].publicAddress = IpAddrPort{{{1, 2, 3, 4}}, 99};
  gPublicAddr = IpAddrPort{{{81, 2, 3, 4}}, 4000};
  gLocalAddr.ip = IpAddr{{10, 0, 0, 2}};
  copyText(gKickText, sizeof gKickText, "x");
  game.linkState = 2;
  game.goOffline();
  EXPECT_EQ(game.linkState, 0);
  EXPECT_EQ(gPublicAddr, (IpAddrPort{gAnyAddr, 0}));
  EXPECT_EQ(gLocalAddr.ip, gAnyAddr);
  EXPECT_STREQ(gKickText, "");
  const SNetChatServer& s = game.chatServers[3];
  EXPECT_EQ(s.ping, -1.0f);
  EXPECT_EQ(s.pingInterval, 1.0f);
  EXPECT_EQ(s.publicAddress.port, 0);
  // The difference is capped at 600 seconds, so this shows both stamps lying at least that far
  // back: the server counts as long unheard and long unpinged.
  EXPECT_FLOAT_EQ(netClockDiff(s.lastReply, gNetClock), 600.0f);
  EXPECT_FLOAT_EQ(netClockDiff(s.lastPing, gNetClock), 600.0f);
}

// ---------------------------------------------------------------- identity

TEST(NetIdentity, PlatformCodesNameEachPlatform) {
  struct Case {
    int code;
    const char *name, *twoLetters, *display;
  } cases[] = {
      {0, "Unknown", "UN", "Unknown"}, {1, "Intel", "PC", "PC"},       {2, "Mac", "MC", "Mac"},
      {3, "Dreamcast", "DC", "DC"},    {4, "PX2", "PX", "PX2"},        {5, "XBox", "XB", "XBox"},
      {6, "Unknown", "UN", "Unknown"}, {-1, "Unknown", "UN", "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(platformName(c.code), c.name);
    EXPECT_STREQ(platformCode(c.code), c.twoLetters);
    EXPECT_STREQ(platformDisplayName(c.code), c.display);
  }
  // Parsing ignores case but does not reverse platformCode for each platform: code 5 gives "XB",
  // which parses back to 0. A null pointer also gives 0.
  EXPECT_EQ(parsePlatformCode("pc"), 1);
  EXPECT_EQ(parsePlatformCode("MC"), 2);
  EXPECT_EQ(parsePlatformCode("Dc"), 3);
  EXPECT_EQ(parsePlatformCode("XB"), 0) << "only the first three are read";
  EXPECT_EQ(parsePlatformCode(nullptr), 0);
}

// The CRC of the network game's checks, bit by bit: polynomial 0x04C11DB7,
// most significant bit first, starting from 0, no final inversion.
uint32_t referenceCrc(const std::string& bytes) {
  uint32_t crc = 0;
  for (unsigned char b : bytes) {
    // The byte enters at the top because the most significant bit is handled first. For the single
    // byte 0x01, seven shifts move its bit to the top, and the eighth shifts it out and leaves the
    // polynomial, 0x04C11DB7.
    crc ^= uint32_t(b) << 24;
    for (int i = 0; i < 8; ++i) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// The checksum's cache lives as long as the process: the test reads it first in a run of its own.
TEST(NetIdentity, ThePartsChecksumIsTheCatalogueCrcReadAtMostOnceAMinute) {
  inFreshRun([] {
    TempDir dir;
    // The catalogue is looked up relative to the current folder, so the run moves into the
    // temporary one before the first call.
    ScopedCurrentFolder here(dir.path());
    // A missing catalogue gives 0, and that result is not held for the minute: the next call
    // already reads the new file.
    EXPECT_EQ(getPartsChecksum(), 0) << "no catalogue";
    dir.write("parts/parts.txt", "3\nbumper 10\n");
    EXPECT_EQ(uint32_t(getPartsChecksum()), referenceCrc("3\nbumper 10\n"));
    dir.write("parts/parts.txt", "4\nbumper 11\n");
    // The file now has other contents, so getting the old CRC proves that the cached value was
    // used.
    EXPECT_EQ(uint32_t(getPartsChecksum()), referenceCrc("3\nbumper 10\n")) << "the value of this minute";
  });
}

TEST(NetIdentity, TheMachineIdComesFromTheFileSystemAndStaysTheSame) {
  const std::string here = std::filesystem::current_path().string();
  EXPECT_NE(plat::fileSystemId(here.c_str()), 0u);
  // An id of 0 means that none could be found, which is why the machine id below must not be 0.
  EXPECT_EQ(plat::fileSystemId((here + "/no such folder").c_str()), 0u);
  const int32_t id = getMachineId();
  EXPECT_NE(id, 0);
  EXPECT_EQ(getMachineId(), id);
}

// The log starts its file again once per process: the test writes its first line in a run of its own.
TEST(NetLog, WritesOnlyWhileEnabledAndStartsTheFileAgainOncePerRun) {
  inFreshRun([] {
    TempDir dir;
    ScopedCurrentFolder here(dir.path());
    dir.write("netlog.txt", "an earlier run\n");
    enableLog = 0;
    // A call while disabled returns 0 and leaves the old file alone. It also must not use up the
    // once-per-run restart, since the first enabled call still has to replace the earlier text.
    EXPECT_EQ(netLog("nothing %d", 1), 0);
    EXPECT_EQ(dir.read("netlog.txt"), "an earlier run\n");
    enableLog = 1;
    EXPECT_EQ(netLog("created UDP on port %d", 7647), 1);
    // The second line is appended, not written over the first, and netLog adds the line ends
    // itself.
    EXPECT_EQ(netLog("rx all of big packet %d", 2), 1);
    EXPECT_EQ(dir.read("netlog.txt"), "created UDP on port 7647\nrx all of big packet 2\n");
    enableLog = 0;
  });
}

}  // namespace
