// The texture cache under the replay viewer: frozen for the instant replay
// at a race's end, where the race froze it, but not for a replay the front
// end shows after the race has gone (written and read back as the front end
// does), whose viewer may still load textures into the cache. The race and
// the viewers run on the sample level and a scripted clock of quarter-second
// frames; each viewer is left with Escape at its first frame.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/random_number.h"
#include "gfx2d/draw2d.h"
#include "race/game_message.h"
#include "race/hot_lap.h"
#include "race/key_bindings.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/replay.h"
#include "race/sample_race.h"
#include "render/texture_cache.h"
#include "sim/vehicle.h"
#include "ui/fonts.h"
#include "ui/key_state.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

constexpr int32_t kQuarterSecond = 1179648 / 4;
constexpr int32_t kReplayBytes = 0x280000;  // room for a race's replay

class ReplayViewerCache : public SampleInstallSuite {
 protected:
  ReplayViewerCache() : inDir(sInstall->path()) {}
  ~ReplayViewerCache() override {
    setRaceTickSource(nullptr);
    gQuitRequested = 0;
    gFrameTime = 0;
  }
  // The clock's script for a viewer: at its first frame, note whether the
  // cache is frozen; leave it with Escape.
  static void noteAtFirstViewerFrame(int& frozen) {
    if (!gVcrActive) return;
    if (frozen < 0) frozen = isTextureCacheFrozen();
    gKey->press(keyEscape);
  }

  ScopedCurrentFolder inDir;
  CleanSituation clean;
  SavedRaceSelection selection;
};

TEST_F(ReplayViewerCache, OnlyTheRaceFreezesTheCacheForItsViewer) {
  startRaceScreen(nullptr, 640, 480);
  ASSERT_FALSE(HasFatalFailure());
  initFonts();
  gOverlay.init();
  ASSERT_NO_FATAL_FAILURE(useSampleLevelAsOnlyTrack(1));  // the replay's track is listed
  seedRandomNumbers(1);

  // A race the player finishes: its instant replay.
  int frozenAfterRace = -1;
  gScript = SClockScript{};
  gScript.step = kQuarterSecond;
  gScript.act = [&](int read) {
    if (gVcrActive) {
      noteAtFirstViewerFrame(frozenAfterRace);
      return;
    }
    if (read == 8) {
      gPlayerVehicle->finished = 1;
      gRaceEndTimer = 1;
    }
  };
  runScriptedSampleRace();
  EXPECT_EQ(frozenAfterRace, 1) << "the race froze the cache for its instant replay";
  EXPECT_EQ(isTextureCacheFrozen(), 0) << "the race's end empties the cache and unfreezes it";

  // The same replay shown from the front end: written to memory, read back
  // (which loads its scene) and viewed.
  std::vector<char> buffer(kReplayBytes);
  COutStreamMemory out;
  out.open(buffer.data(), kReplayBytes);
  gHotLap.CReplay::write(&out);
  CInStreamMemory in;
  in.open(buffer.data(), out.size());
  const bool read = gHotLap.CReplay::read(&in);
  in.close();
  out.close();
  EXPECT_TRUE(read);
  if (read) {
    int frozenInFrontEnd = -1;
    gScript.act = [&](int) { noteAtFirstViewerFrame(frozenInFrontEnd); };
    gHotLap.startRecording(gRace.currentTrackInfo());
    setRaceTickSource(scriptedTicks);
    gHotLap.vcrPlayback();
    setRaceTickSource(nullptr);
    gSituation.reset(1);
    EXPECT_EQ(frozenInFrontEnd, 0) << "a viewer that no race started leaves the cache unfrozen";
  }

  gQuitRequested = 0;
  gOverlay.kill();
  freeFonts();
  gGameMessages.setDisplay(0, 0, nullptr, 0);  // the race's messages were drawn with the fonts just freed
  stopRaceWorld();
  kill2d();
}

}  // namespace
