// multiplayerGame's life cycle: the UI object built on entry, torn down for
// every race and built again afterwards on the screen the race's end asks
// for, and the way out (offline, one local player, a light track given up).
// A stand-in race runner; the "race start" and "leave" requests are made by
// a per-frame script run from the transfer service every frame polls.
#include "multiplayer/multiplayer_game.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/system/entry_point.h"
#include "multiplayer/multiplayer_support.h"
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
};
SLoopRecord gLoop;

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
    s.getTrackTransferCount = [] {
      // Once per frame (the alerts' walk of the transfer table).
      if (!gMultiUI) return 0;
      if (gLoop.setups > 1 && gLoop.screensAfterRaces.back() < 0)
        gLoop.screensAfterRaces.back() = gMultiUI->currentScreen;
      ++gLoop.frames;
      ++gLoop.framesSinceBuild;
      if (gLoop.frames == gLoop.raceAtFrame) gMultiUI->currentScreen = kScreenRace;
      else if (gLoop.framesSinceBuild > gLoop.leaveAfter && gLoop.setups > gLoop.races) gMultiUI->currentScreen = kScreenLeave;
      return 0;
    };
    setMultiplayerNetServices(s);
    setMultiplayerRaceRunner([] {
      ++gLoop.races;
      gLoop.uiDuringRace = gMultiUI != nullptr;
      gLoop.desktopChildrenDuringRace = gDesktop.getChildCount();
      gRaceEndCode = gLoop.raceEndCode;
      if (gLoop.quitInRace) gQuitRequested = 1;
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

TEST_F(MultiplayerGameLoop, ClosingTheProgramDuringARaceRebuildsNothing) {
  gLoop.quitInRace = true;
  multiplayerGame();
  EXPECT_EQ(gLoop.races, 1);
  EXPECT_EQ(gLoop.setups, 1);
  EXPECT_EQ(gMultiUI, nullptr);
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
