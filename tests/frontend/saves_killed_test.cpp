// The front end's own files saved whole: a garage set-up, a replay and a hot
// lap, each killed after every step of its writing, leave the file as it was
// or as the whole save makes it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "frontend/end_of_race.h"
#include "frontend/frontend_support.h"
#include "frontend/profile_screens.h"
#include "race/hot_lap.h"
#include "support/killed_save.h"

namespace {

class SavesKilled : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    gResumeState = kStateMainMenu;
    openMenus();
    mode = gGameMode;
  }
  void TearDown() override {
    gGameMode = mode;
    std::error_code ignored;
    for (const char* folder : {"garage", "replay", "hotlap"}) std::filesystem::remove_all(sFixture->file(folder), ignored);
    FrontEndBench::TearDown();
  }
  // Killed at every step: the file of the folder, its old text given.
  int expectWhole(const std::string& file, const std::string& before, const std::function<void()>& save) {
    return killed_save::expectOldOrNewAfterEveryKill(
        save, [&](const std::string& text) { sFixture->write(file, text); }, [&] { return sFixture->read(file); },
        before);
  }
  int32_t mode = 0;
};

TEST_F(SavesKilled, GarageSetupReplayAndHotLapAreWrittenWhole) {
  gRace.currentProfile(0).tireCut = 3;
  EXPECT_GT(expectWhole("garage/kept.stp", "version=1\ntireType=0\n", [this] { saveGarageSettings(ui(), "kept.stp"); }),
            2);

  // A recording of a few samples, saved over an older one as the player confirmed.
  gHotLap.ghostCount = 3;
  for (int i = 0; i < 3; ++i) {
    gHotLap.ghost[i] = SReplayEntry{};
    gHotLap.ghost[i].time = i * 0x8000;
    gHotLap.ghost[i].position = CVector(float(i), 2, 3);
  }
  gHotLap.bestTime = 61.5f;
  gHotLap.newBest = 1;  // a hot lap is saved only for a new best lap
  std::strcpy(gHotLap.demoLevel, "track.sit");
  struct Case {
    int mode;
    const char* folder;
    const char* name;
  } cases[] = {{kModeQuickRace, "replay", "kept.rpl"}, {kModeTimeAttack, "hotlap", "kept.hot"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    gGameMode = c.mode;
    const std::string name = c.name;
    EXPECT_GT(expectWhole(std::string(c.folder) + "/" + c.name, "an older recording\n",
                          [this, name] {
                            ui().overwriteConfirmed = 1;
                            saveReplayOrHotLap(ui(), name.c_str());
                          }),
              2);
  }
  gHotLap.reset();
}

}  // namespace
