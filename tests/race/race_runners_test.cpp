// Races run one after the other in one process, as the front end runs them
// (a race, back to the menus, the next race): each starts from the same
// state, whatever the one before left in the vehicle slots and the frame
// clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/random_number.h"
#include "gfx2d/draw2d.h"
#include "platform/platform.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/track_list.h"
#include "race/sample_race.h"
#include "render/screen.h"
#include "support/gl_driver.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "scene/ai_life.h"
#include "world/situation.h"
#include "scene/view.h"
#include "world/world_test_support.h"

namespace {

// What a frame shows of the race: every vehicle's placement, motion, gear,
// engine, wheels, race progress and damage, and the frame clock.
struct SValue {
  std::string name;
  double value;
};
using SFrameState = std::vector<SValue>;

void addVector(SFrameState& s, const std::string& name, const CVector& v) {
  s.push_back({name + ".x", v.x});
  s.push_back({name + ".y", v.y});
  s.push_back({name + ".z", v.z});
}

SFrameState frameState(bool loaded) {
  SFrameState s;
  s.push_back({"gFrameTime", double(gFrameTime)});
  // The race clock starts once the load has read the tick count.
  if (loaded) s.push_back({"gRaceClock", double(gRaceClock)});
  s.push_back({"vehicleCount", double(gSituation.vehicleCount)});
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    const CVehicle& v = gSituation.vehicles[i];
    const std::string n = "vehicle " + std::to_string(i) + " ";
    addVector(s, n + "wPos", v.wPos);
    addVector(s, n + "wOrient", v.wOrient);
    addVector(s, n + "bvel", v.simData->bvel);
    addVector(s, n + "rates", v.simData->rates);
    for (const auto& [name, value] : {std::pair<const char*, double>{"laps", v.laps},
                                      {"segments", v.segments},
                                      {"staged", v.staged},
                                      {"bonusLaps", v.bonusLaps},
                                      {"nextcheckpoint", v.nextcheckpoint},
                                      {"raceCheckpoint", v.raceCheckpoint},
                                      {"place", v.place},
                                      {"finished", v.finished},
                                      {"finishCameraTimer", v.finishCameraTimer},
                                      {"totalracetime", v.totalracetime},
                                      {"fastestLap", v.fastestLap},
                                      {"lapTimes[0]", v.lapTimes[0]},
                                      {"checkpointTimes[0][0]", v.checkpointTimes[0][0]},
                                      {"dragTimer", v.dragTimer},
                                      {"damageCode", v.damageCode},
                                      {"heliTimer", v.heliTimer},
                                      {"xm.gear", v.xm.gear},
                                      {"xm.shiftRequest", v.xm.shiftRequest},
                                      {"eng.rpm", v.eng.rpm},
                                      {"eng.Throttle", v.eng.Throttle},
                                      {"faxle.steering_angle", v.faxle.steering_angle},
                                      {"faxle.rollRate", v.faxle.rollRate},
                                      {"raxle.rollRate", v.raxle.rollRate},
                                      {"faxle.brake_pct", v.faxle.brake_pct},
                                      {"distance", v.stats.distance},
                                      {"airTime", v.stats.airTime}})
      s.push_back({n + name, value});
    for (int w = 0; w < 4; ++w) {
      const tireStruct& t = v.wheel(w);
      const std::string tyre = n + "tyre " + std::to_string(w) + " ";
      s.push_back({tyre + "on_gnd", double(t.on_gnd)});
      s.push_back({tyre + "compression", t.compression});
      s.push_back({tyre + "rotationrate", t.rotationrate});
      s.push_back({tyre + "htUnderSurf", t.htUnderSurf});
      addVector(s, tyre + "bvel", t.bvel);
      addVector(s, tyre + "gvel", t.gvel);
      addVector(s, tyre + "bforce", t.bforce);
    }
  }
  return s;
}

// Reports the first few values in which two frames differ.
std::string differences(const SFrameState& first, const SFrameState& second) {
  if (first.size() != second.size())
    return "different numbers of values: " + std::to_string(first.size()) + " and " + std::to_string(second.size());
  std::string text;
  int shown = 0;
  for (size_t i = 0; i < first.size() && shown < 20; ++i) {
    if (first[i].value == second[i].value) continue;
    char line[160];
    std::snprintf(line, sizeof line, "%s: %.9g then %.9g\n", first[i].name.c_str(), first[i].value, second[i].value);
    text += line;
    ++shown;
  }
  return text;
}

class RaceAfterRace : public SampleInstallSuite {
 protected:
  // The game as the start-up leaves it: a 640 x 480 x 32 screen, the 3D
  // front end, the world's drawing and the race object with the install's
  // track list.
  RaceAfterRace() : inDir(sInstall->path()) {
    openTestWindow();
    gScreenBpp = 32;
    initVideo();
    EXPECT_EQ(setScreenResolution(640, 480, 32), 1);
    startRaceWorld();
  }
  ~RaceAfterRace() override {
    setRaceTickSource(nullptr);
    gQuitRequested = 0;
    gKeyDown[keyAccelerate] = 0;
    gFrameTime = 0;
    stopRaceWorld();
    leaveUndrawnFrames();
    kill2d();
  }

  ScopedCurrentFolder inDir;
  CleanSituation clean;
  SavedRaceSelection selection;
};

// The player holds the accelerator through the 3 s start countdown and a
// second more; the state of every frame is kept. The first race then ends
// as a race does that the player finished: laps done with their times, the
// truck damaged, in a high gear, its helicopter timer and finish camera
// running, and the last frames long ones. The second race must show the
// first one's frames again, starting from the fresh frame clock.
TEST_F(RaceAfterRace, TheNextRaceStartsFromTheSameState) {
  constexpr int kFrames = 4 * 60;
  ASSERT_NO_FATAL_FAILURE(useSampleLevelAsOnlyTrack(2));
  // The birds, once seen, fly on from the first frame of every later race
  // and draw random numbers that the tyres' bumps would then miss: the races
  // run without wildlife.
  const int wildlife = gAILife.isEnabled();
  gAILife.setEnabled(0);
  // What the races left matters here, not what they showed.
  drawNoFrames();
  std::vector<SFrameState> races[2];
  for (int race = 0; race < 2; ++race) {
    SCOPED_TRACE(race == 0 ? "first race" : "second race");
    std::vector<SFrameState>& frames = races[race];
    gScript = SClockScript{};
    gScript.act = [&](int read) {
      // Read 1 ends the load: the first frame's clock is what follows it.
      gKeyDown[keyAccelerate] = 1;
      if (read <= kFrames) {
        frames.push_back(frameState(read > 1));
        return;
      }
      if (read == kFrames + 1) {
        for (int i = 0; i < gSituation.vehicleCount; ++i) {
          CVehicle& v = gSituation.vehicles[i];
          v.laps = 2;
          v.segments = 40;
          v.staged = 6;
          v.bonusLaps = 1;
          v.nextcheckpoint = 3;
          v.raceCheckpoint = 7;
          v.place = i + 1;
          v.finished = 1;
          v.finishCameraTimer = 5.0f;
          v.totalracetime = 95.0f;
          v.fastestLap = 45.0f;
          v.lapTimes[0] = 50.0f;
          v.lapTimes[1] = 45.0f;
          v.checkpointTimes[0][0] = 12.0f;
          v.dragTimer = 3.0f;
          v.damageCode = 0x15;
          v.heliTimer = 2.0f;
          v.xm.gear = 8;
          v.xm.shiftRequest = 1;
          v.faxle.rollRate = v.raxle.rollRate = 0.5f;
        }
        // Long frames at the end: the first race's last frame time is a
        // quarter second.
        gScript.step = 20 * kTicksPerSecond60th;
      }
      if (read == kFrames + 3) gQuitRequested = 1;
    };
    // The same random draws (the computer driver's truck and paint) in both races.
    seedRandomNumbers(1);
    if (race == 0) gFrameTime = 5000;  // what ran before the first race left a frame time behind
    setRaceTickSource(scriptedTicks);
    gRace.runSingleRace();
    setRaceTickSource(nullptr);
    gQuitRequested = 0;
    gKeyDown[keyAccelerate] = 0;
    ASSERT_EQ(frames.size(), size_t(kFrames));
    EXPECT_EQ(frames[0][0].value, 0.0) << "the first frame's time is that of no frame";
  }
  gAILife.setEnabled(wildlife);
  EXPECT_EQ(gFrameTime, 16384) << "the second race too ended on a long frame";
  ASSERT_GE(races[0][0].size(), 3u);
  EXPECT_EQ(races[0][1][2].value, 2.0) << "the player and one computer driver";
  // The trucks drove off in the first race.
  const SFrameState& last = races[0].back();
  const auto speed = [&](const SFrameState& s) {
    for (const SValue& v : s)
      if (v.name == "vehicle 0 bvel.z") return v.value;
    return 0.0;
  };
  EXPECT_GT(speed(last), 5.0) << "the player's truck is moving at the end of the first race";
  for (int frame = 0; frame < kFrames; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame + 1));
    const std::string diff = differences(races[0][frame], races[1][frame]);
    EXPECT_TRUE(diff.empty()) << diff;
    if (!diff.empty()) break;
  }
}

}  // namespace
