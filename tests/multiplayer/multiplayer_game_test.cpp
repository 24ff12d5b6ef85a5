// multiplayerGame's life cycle: the UI object built on entry, torn down for
// every race and built again afterwards on the screen the race's end asks
// for, and the way out (offline, one local player, a light track given up).
// A stand-in race runner; the "race start" and "leave" requests are made by
// a script run after every frame of the loop.
#include "multiplayer/multiplayer_game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/system/entry_point.h"
#include "multiplayer/multiplayer_support.h"
#include "net/net_game.h"
#include "race/career_menus.h"
#include "race/perf_test.h"
#include "race/race_loop.h"

namespace {

struct SLoopRecord {
  int frames = 0;
  int setups = 0;
  int races = 0;
  int raceEndCode = kRaceFinished;
  bool quitInRace = false;
  bool uiDuringRace = false;
  int desktopChildrenDuringRace = -1;
  std::vector<int> screensAfterRaces;
  int raceAtFrame = 2;   // the frame on which the lobby "starts" the race, 0 never
  int leaveAfter = 2;    // frames after the last build before leaving
  int framesSinceBuild = 0;
  bool networkRace = false;  // the race leaves the hosted game as a network race ends
  // The network game on the first frame after the race.
  int netState = -1, netPlayers = -1, netConnections = -1, readyPlayers = -1;
  bool visitorListed = true;
  int playersAtRaceEnd = -1;
};
SLoopRecord gLoop;

// A hosted game as the race leaves it: the results handed out (state 7),
// everybody still ready from the start, and a client whose connection
// dropped during the race still listed.
void hostedGameAtTheRaceEnd() {
  gNetGame.buildLocalPlayerList();
  gNetGame.role = 1;
  gNetGame.state = 7;
  gNetGame.serverConnection = gNetGame.myConnection;
  const int c = gNetGame.addConnection(IpAddrPort{IpAddr{{127, 0, 0, 1}}, 7001}, 1, 8, 0);
  SNetPlayerState visitor;
  std::strcpy(visitor.name, "Visitor");
  visitor.connection = uint8_t(c);
  gNetGame.addPlayer(visitor);
  gNetGame.connections[c].kind = 1;
  for (int i = 0; i < gNetGame.playerCount; ++i) gNetGame.players[i].state.ready = 1;
  gLoop.playersAtRaceEnd = gNetGame.playerCount;
}

class MultiplayerGameLoop : public MultiplayerBench {
 protected:
  void SetUp() override {
    MultiplayerBench::SetUp();
    gLoop = SLoopRecord();
    SMultiplayerNetServices s;
    s.initTrackTransfers = [] {
      ++gLoop.setups;
      gLoop.framesSinceBuild = 0;
      if (gLoop.setups > 1) gLoop.screensAfterRaces.push_back(-1);
    };
    setMultiplayerNetServices(s);
    // After each frame of the multiplayer loop.
    setMultiplayerFrameHook([] {
      if (!gMultiUI) return;
      if (gLoop.setups > 1 && gLoop.screensAfterRaces.back() < 0) {
        gLoop.screensAfterRaces.back() = gMultiUI->currentScreen;
        gLoop.netState = gNetGame.state;
        gLoop.netPlayers = gNetGame.playerCount;
        gLoop.netConnections = gNetGame.connectionCount;
        gLoop.readyPlayers = 0;
        gLoop.visitorListed = false;
        for (int i = 0; i < gNetGame.playerCount; ++i) {
          gLoop.readyPlayers += gNetGame.players[i].state.ready ? 1 : 0;
          if (std::strcmp(gNetGame.players[i].state.name, "Visitor") == 0) gLoop.visitorListed = true;
        }
      }
      ++gLoop.frames;
      ++gLoop.framesSinceBuild;
      if (gLoop.frames == gLoop.raceAtFrame) gMultiUI->currentScreen = kScreenRace;
      else if (gLoop.framesSinceBuild > gLoop.leaveAfter && gLoop.setups > gLoop.races) gMultiUI->currentScreen = kScreenLeave;
    });
    setMultiplayerRaceRunner([] {
      ++gLoop.races;
      gLoop.uiDuringRace = gMultiUI != nullptr;
      gLoop.desktopChildrenDuringRace = gDesktop.getChildCount();
      gRaceEndCode = gLoop.raceEndCode;
      if (gLoop.quitInRace) gQuitRequested = 1;
      if (gLoop.networkRace) hostedGameAtTheRaceEnd();
    });
    gRace.trackCount = 2;
    gRace.tracks[0] = STrackInfo{};
    std::strcpy(gRace.tracks[0].fileName, "dune.sit");
    gRace.tracks[1] = STrackInfo{};
    std::strcpy(gRace.tracks[1].fileName, "fetched.LTE");
    gRace.currentTrackIndex = 1;
  }
  void TearDown() override {
    setMultiplayerRaceRunner(nullptr);
    setMultiplayerFrameHook(nullptr);
    gQuitRequested = 0;
    gRaceEndCode = 0;
    gNetGame.role = 0;
    MultiplayerBench::TearDown();
  }
};

TEST_F(MultiplayerGameLoop, ARaceTearsTheUIDownAndItsEndChoosesTheScreenAfterIt) {
  struct Case {
    int endCode, role, screen;
  };
  const Case cases[] = {{kRaceFinished, 0, kScreenStatistics},
                        {kRaceHostEnded, 1, kScreenGameRoom},
                        {kRaceNetworkFailure, 1, kScreenGameRoom},
                        {kRaceHostEnded, 0, kScreenGameList}};  // the game room without a game
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endCode);
    gLoop = SLoopRecord();
    gLoop.raceEndCode = c.endCode;
    gNetGame.role = c.role;
    gPauseWhenInactive = 1;
    multiplayerGame();
    EXPECT_EQ(gLoop.races, 1);
    EXPECT_FALSE(gLoop.uiDuringRace);
    EXPECT_EQ(gLoop.desktopChildrenDuringRace, 0);
    EXPECT_EQ(gLoop.setups, 2);
    ASSERT_EQ(gLoop.screensAfterRaces.size(), 1u);
    EXPECT_EQ(gLoop.screensAfterRaces[0], c.screen);
    // The way out.
    EXPECT_EQ(gMultiUI, nullptr);
    EXPECT_EQ(gDesktop.getChildCount(), 0);
    EXPECT_EQ(gPauseWhenInactive, 1);
    EXPECT_EQ(gLanMode, 0);
    EXPECT_EQ(gNetGame.linkState, 0);
    EXPECT_EQ(gRace.localPlayerCount, 1);
    gRace.currentTrackIndex = 1;
  }
}

// After a network race the machines meet in the lobby again: a second race
// needs everybody ready anew, and who left during the race is gone.
TEST_F(MultiplayerGameLoop, AfterANetworkRaceTheGameRoomIsTheLobbyAgain) {
  gLoop.networkRace = true;
  multiplayerGame();
  ASSERT_EQ(gLoop.races, 1);
  ASSERT_EQ(gLoop.screensAfterRaces.size(), 1u);
  EXPECT_EQ(gLoop.screensAfterRaces[0], kScreenStatistics);
  EXPECT_EQ(gLoop.netState, 3);
  EXPECT_EQ(gLoop.netConnections, 1);
  EXPECT_EQ(gLoop.netPlayers, gLoop.playersAtRaceEnd - 1);
  EXPECT_FALSE(gLoop.visitorListed);
  EXPECT_EQ(gLoop.readyPlayers, 0);
}

// A multiplayer start asks the performance test whether it is active and
// resets it, once whatever follows (the stand-in race runs no race loop).
TEST_F(MultiplayerGameLoop, TheStartAsksThePerformanceTestAndResetsIt) {
  const SPerfTestEntryCalls before = gPerfTestEntryCalls;
  multiplayerGame();
  ASSERT_EQ(gLoop.races, 1);
  EXPECT_EQ(gPerfTestEntryCalls.isActive, before.isActive + 1);
  EXPECT_EQ(gPerfTestEntryCalls.reset, before.reset + 1);
  EXPECT_EQ(gPerfTestEntryCalls.kill, before.kill);
}

TEST_F(MultiplayerGameLoop, ClosingTheProgramDuringARaceRebuildsNothing) {
  gLoop.quitInRace = true;
  multiplayerGame();
  EXPECT_EQ(gLoop.races, 1);
  EXPECT_EQ(gLoop.setups, 1);
  EXPECT_EQ(gMultiUI, nullptr);
}

// Leaving sets the local players back to one through the single-player
// front end's operation, once, after the network game went offline.
std::vector<int> gLocalPlayerCountsAsked;
int gLinkWhenAsked = -1;

TEST_F(MultiplayerGameLoop, LeavingAsksTheFrontEndForOneLocalPlayer) {
  const SCareerMenuHooks saved = careerMenuHooks();
  SCareerMenuHooks hooks = saved;
  hooks.setLocalPlayerCount = [](int count) {
    gLocalPlayerCountsAsked.push_back(count);
    gLinkWhenAsked = gNetGame.linkState;
    return 1;
  };
  setCareerMenuHooks(hooks);
  gLocalPlayerCountsAsked.clear();
  gLoop.raceAtFrame = 0;
  multiplayerGame();
  setCareerMenuHooks(saved);
  EXPECT_EQ(gLocalPlayerCountsAsked, std::vector<int>{1});
  EXPECT_EQ(gLinkWhenAsked, 0) << "asked after going offline";
}

TEST_F(MultiplayerGameLoop, ALightTrackIsGivenUpOnLeavingWhateverItsCase) {
  struct Case {
    const char* fileName;
    int after;
  };
  const Case cases[] = {{"fetched.LTE", 0}, {"fetched.lte", 0}, {"custom.pod", 1}, {"lte", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    gLoop = SLoopRecord();
    gLoop.raceAtFrame = 0;
    std::strcpy(gRace.tracks[1].fileName, c.fileName);
    gRace.currentTrackIndex = 1;
    multiplayerGame();
    EXPECT_EQ(gLoop.races, 0);
    EXPECT_EQ(gRace.currentTrackIndex, c.after);
  }
}

}  // namespace
