// The race object's answers to the network game: what it reports of the
// local player, trucks and tracks, and what it takes from a server.
#include "multiplayer/net_race_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "game_net/race_exchange.h"
#include "multiplayer/multiplayer_net.h"
#include "net/net_game.h"
#include "net/net_protocol.h"
#include "net/net_services.h"
#include "race/game_message.h"
#include "race/perf_test.h"
#include "race/race.h"
#include "race/race_loop.h"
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
    // No local player unless a test seats one: a profile left by another
    // suite would rename this machine's players in the game's table.
    savedLocalPlayers = gRace.localPlayerCount;
    gRace.localPlayerCount = 0;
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
    gRace.localPlayerCount = savedLocalPlayers;
    gRace.trackCount = 0;
    gRace.truckCount = 0;
    setNetGameServices(SNetGameServices());
    setNetGameHooks(SNetGameHooks());
  }
  int savedLaps = 0, savedTrack = -1, savedWeather = 0, savedTime = 0, savedLocalPlayers = 0;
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

// A server's score request that finds this machine still racing ends its
// race loop: the loop's end code becomes the server's whatever the server
// sent, but only while the loop is still racing.
TEST_F(NetRaceServices, AScoreRequestWhileRacingEndsTheLoopWithTheServersCode) {
  const struct {
    int32_t before;  // the loop's end code when the request comes
    int sent;        // the server's code in the request
    int32_t after;
  } cases[] = {{kRaceRacing, kRaceFinished, kRaceFinished}, {kRaceRacing, kRaceHostEnded, kRaceHostEnded},
               {kRaceRacing, kRaceNotStarted, kRaceNotStarted}, {kRaceRacing, kRaceRacing, kRaceRacing},
               {kRaceRacing, 6, 6},  {kRaceRacing, 255, 255},
               {kRaceLeft, kRaceFinished, kRaceLeft}, {kRaceNetworkFailure, 0, kRaceNetworkFailure}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    gRaceEndCode = c.before;
    gRaceOver = 0;
    gRaceOverTimer = kRaceOverCountdown;
    netRaceHooks().endRaceLoop(c.sent);
    EXPECT_EQ(gRaceEndCode, c.after);
    EXPECT_EQ(gRaceOver, 1);
    EXPECT_EQ(gRaceOverTimer, 0);  // the race ends on the next frame
  }
  gRaceEndCode = kRaceNotStarted;
  gRaceOver = 0;
}

// Back in the lobby after a race, computer players leave, the last first,
// until every connection takes the game's players; the humans stay.
TEST_F(NetRaceServices, ComputerPlayersMakeRoomForTheHumansWaiting) {
  CNetGame& g = gNetGame;
  struct Seat {
    const char* name;
    int connection;
    bool bot;
  };
  const Seat seats[] = {{"Host", 0, false},      {"BotRacer 1", 0, true}, {"Visitor", 1, false},
                        {"BotRacer 2", 0, true}, {"Late", 1, false},      {"BotRacer 3", 0, true}};
  auto seatPlayers = [&](int role) {
    g.role = role;
    g.state = 3;
    g.myConnection = 0;
    g.connectionCount = 2;
    for (int c = 0; c < 2; ++c) g.connections[c] = SNetConnection();
    g.connections[0].maxPlayers = 8;
    g.connections[1].maxPlayers = 4;  // the late joiner's machine takes four
    g.playerCount = 0;
    int humansOn[2] = {0, 0};
    for (const Seat& seat : seats) {
      SNetPlayer& p = g.players[g.playerCount++];
      p = SNetPlayer();
      copyText(p.state.name, sizeof p.state.name, seat.name);
      p.state.connection = uint8_t(seat.connection);
      p.state.isBot = seat.bot ? 1 : 0;
      if (!seat.bot) p.state.localIndex = uint8_t(humansOn[seat.connection]++);
    }
  };
  // The players left, in name order (the table keeps humans before bots).
  auto names = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < g.playerCount; ++i) out.push_back(g.players[i].state.name);
    std::sort(out.begin(), out.end());
    return out;
  };

  seatPlayers(1);
  multiplayerNet().kickBotsForRoom();
  EXPECT_EQ(names(), (std::vector<std::string>{"BotRacer 1", "Host", "Late", "Visitor"}));

  // With the humans alone too many, the bots all go and the humans stay.
  seatPlayers(1);
  g.connections[1].maxPlayers = 2;
  multiplayerNet().kickBotsForRoom();
  EXPECT_EQ(names(), (std::vector<std::string>{"Host", "Late", "Visitor"}));

  // A client leaves the players to the server.
  seatPlayers(2);
  multiplayerNet().kickBotsForRoom();
  EXPECT_EQ(g.playerCount, 6);

  g.playerCount = 0;
  g.connectionCount = 0;
  g.myConnection = -1;
  g.role = 0;
  g.state = 0;
  setMultiplayerNetServices(SMultiplayerNetServices());
}

}  // namespace
