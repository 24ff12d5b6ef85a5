// The race object's answers to the network game: what it reports of the
// local player, trucks and tracks, and what it takes from a server.
#include "multiplayer/net_race_services.h"

#include <gtest/gtest.h>

#include <cstring>

#include "net/net_game.h"
#include "net/net_protocol.h"
#include "net/net_services.h"
#include "race/game_message.h"
#include "race/perf_test.h"
#include "race/race.h"
#include "world/race_state.h"
#include "world/weather.h"

namespace {

class NetRaceServices : public ::testing::Test {
 protected:
  void SetUp() override {
    registerNetGameServices();
    savedLaps = lapCount;
    savedTrack = gRace.currentTrackIndex;
    savedWeather = gWeather.type;
    savedTime = gWeather.timeOfDay;
    gRace.trackCount = 2;
    std::strcpy(gRace.tracks[0].fileName, "valley.sit");
    std::strcpy(gRace.tracks[0].displayName, "Valley");
    gRace.tracks[0].aiAllowed = 1;
    std::strcpy(gRace.tracks[1].fileName, "canyon.sit");
    gRace.tracks[1].aiAllowed = 0;
    gRace.truckCount = 1;
    std::strcpy(gRace.trucks[0].fileName, "pickup.trk");
    std::strcpy(gRace.trucks[0].name, "Pickup");
    gRace.trucks[0].quickClass = 2;
  }
  void TearDown() override {
    lapCount = savedLaps;
    gRace.currentTrackIndex = savedTrack;
    gWeather.type = savedWeather;
    gWeather.timeOfDay = savedTime;
    gRace.trackCount = 0;
    gRace.truckCount = 0;
    setNetGameServices(SNetGameServices());
    setNetGameHooks(SNetGameHooks());
  }
  int savedLaps = 0, savedTrack = -1, savedWeather = 0, savedTime = 0;
};

TEST_F(NetRaceServices, TracksTrucksAndSettingsAreTheRaceObjects) {
  const SNetGameServices& s = netServices();
  EXPECT_EQ(s.trackCount(), 2);
  EXPECT_EQ(s.findTrack("CANYON.SIT"), 1);
  EXPECT_STREQ(s.trackDisplayName(0), "Valley");
  EXPECT_TRUE(s.trackHasCourses(0));
  EXPECT_FALSE(s.trackHasCourses(1));
  EXPECT_STREQ(s.trackFileName(7), "") << "an index outside the list names nothing";
  s.setCurrentTrack(1);
  EXPECT_EQ(s.currentTrack(), 1);
  EXPECT_EQ(s.findTruck("pickup.trk"), 0);
  EXPECT_STREQ(s.truckModelName(0), "Pickup");
  EXPECT_EQ(s.truckClass(0), 2);
  EXPECT_STREQ(s.truckClassName(2), "Class 2");
  // A server's lap count is kept within what the settings allow.
  for (const int laps : {0, 5, 50}) {
    SCOPED_TRACE(laps);
    s.setLapCount(laps);
    EXPECT_EQ(lapCount, laps < 1 ? 1 : laps > kMaxLapCount ? kMaxLapCount : laps);
  }
  s.setWeather(3);
  s.setTimeOfDay(1);
  EXPECT_EQ(s.weather(), 3);
  EXPECT_EQ(s.timeOfDay(), 1);
  EXPECT_STREQ(s.weatherName(9), "");
  const int before = gGameMessage->getCount();
  s.postMessage(128, "Track changed to Valley", nullptr);
  EXPECT_EQ(gGameMessage->getCount(), before + 1);
  EXPECT_STREQ(gGameMessage->getMessage(before)->text, "Track changed to Valley");
}

TEST_F(NetRaceServices, TheProtocolsHandlersAreRegisteredWithTheAnswers) {
  EXPECT_EQ(netGameHooks().handlePacket, netProtocolHooks().handlePacket);
  EXPECT_NE(netGameHooks().checkConnections, nullptr);
  EXPECT_NE(netGameHooks().resendChatOut, nullptr);
}

// A packet of type 18 from a connection resets the performance test.
TEST_F(NetRaceServices, TheReservedNoticeResetsThePerformanceTest) {
  ASSERT_NE(netGameHooks().reservedNotice, nullptr);
  const int32_t resets = gPerfTestEntryCalls.reset;
  netGameHooks().reservedNotice(gNetGame, 1);
  EXPECT_EQ(gPerfTestEntryCalls.reset, resets + 1);
}

}  // namespace
