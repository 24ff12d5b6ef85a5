#include "net/net_game.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/config/ini_file.h"
#include "support/temp_dir.h"

namespace {

TEST(IpAddr, ParsesOnlyFourDecimalOctets) {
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
      {"256.1.1.1", false, {}},
      {"1.2.3.1000", false, {}},
      {"0001.2.3.4", false, {}},
      {"1.2.3", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1.2.3.4 ", false, {}},
      {" 1.2.3.4", false, {}},
      {"1.2.3.4:2300", false, {}},
      {"1..3.4", false, {}},
      {"1.2.3.", false, {}},
      {".1.2.3", false, {}},
      {"-1.2.3.4", false, {}},
      {"+1.2.3.4", false, {}},
      {"1.2.3.4x", false, {}},
      {"0x7f.0.0.1", false, {}},
      {"4294967297.0.0.1", false, {}},
      {"localhost", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IpAddr addr;
    for (uint8_t& b : addr.bytes) b = 77;
    EXPECT_EQ(IpAddr::parse(addr, c.text), c.ok);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(addr.bytes[i], c.ok ? c.bytes[i] : 77) << i;
  }
  IpAddr addr;
  EXPECT_FALSE(IpAddr::parse(addr, nullptr));
}

class NetSettingsTest : public ::testing::Test {
 protected:
  NetSettingsTest() : saved{lanPortNumber, inetPortRangeLo, inetPortRangeHi} {}
  ~NetSettingsTest() override {
    lanPortNumber = saved[0];
    inetPortRangeLo = saved[1];
    inetPortRangeHi = saved[2];
  }
  int saved[3];
  TempDir dir;
};

TEST_F(NetSettingsTest, PortsOutsideTheUsableRangeAreIgnored) {
  struct Case {
    const char* text;
    int lan, lo, hi;
  };
  const Case cases[] = {
      {"lanPortNumber=80\ninetPortRangeLo=1023\ninetPortRangeHi=65536\n", 7647, 6000, 9999},
      {"lanPortNumber=1024\ninetPortRangeLo=2000\ninetPortRangeHi=65535\n", 1024, 2000, 65535},
      {"inetPortRangeLo=9000\ninetPortRangeHi=7000\n", 7647, 7000, 9000},  // swapped
      {"lanPortNumber=abc\n", 7647, 6000, 9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    lanPortNumber = 7647;
    inetPortRangeLo = 6000;
    inetPortRangeHi = 9999;
    dir.write("net.ini", std::string("[Network]\n") + c.text);
    CIniFile ini(dir.file("net.ini").c_str(), "Network");
    CNetGame game;
    game.readSettings(ini);
    EXPECT_EQ(lanPortNumber, c.lan);
    EXPECT_EQ(inetPortRangeLo, c.lo);
    EXPECT_EQ(inetPortRangeHi, c.hi);
  }
}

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
    game.checkpointPending = -1;
  }
}

}  // namespace
