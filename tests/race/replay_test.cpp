// The replay recorder and its playback: sampling into the ring, the time
// index, placing every vehicle between two samples, the ring's capacity and
// wrap, the last safe place of a truck; the replay file's text; the viewer's
// keys, modes and button row.
#include "race/replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/io/streams.h"
#include "foundation/math/quaternion.h"
#include "foundation/system/clock.h"
#include "race/hot_lap.h"
#include "race/one_profile.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/replay_file.h"
#include "race/replay_viewer.h"
#include "scene/particle.h"
#include "scene/smoke.h"
#include "scene/truck_shadow.h"
#include "sim/parts_catalogue.h"
#include "sim/vehicle.h"
#include "support/math_expect.h"
#include "support/temp_dir.h"
#include "support/scoped_message_table.h"
#include "ui/component.h"
#include "ui/key_state.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/sim_data.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/world_test_support.h"

namespace {

// Sixty of these make 65520 ticks, 16 short of a second, so samples taken every 16384 ticks never
// line up with a fixed number of frames. That drift is what the sample count of the minute-long
// playback test relies on.
constexpr int32_t kReplayTestFrame = 1092;  // 1/60 s in 1/65536 s

// What a vehicle was at one sample instant.
struct SReplayTestSample {
  // Sum of the frame times since recording began, in 1/65536 s. The marks count from the first
  // sample instead, so comparisons subtract the first sample's time.
  int32_t time = 0;
  CVector position[2], angles[2];
  float steering[2] = {}, throttle[2] = {};
};

// A fresh recorder over a situation of `vehicles` trucks (slot 0 the
// player's), each on the sim list, one movable box and one fixed box.
class ReplayRecorder : public ::testing::Test {
 protected:
  // gHotLap and the race flags are globals shared by the tests, so this sets each condition under
  // which record() takes samples: race running, recording on, viewer off and one local player. A
  // test that wants a refusal changes one of them afterwards.
  void SetUp() override {
    gReplayState = 0;
    gReplayRecording = 1;
    gRaceRunning = 1;
    gVcrActive = gVcrPlayback = 0;
    gHotLap.ghostActive = 0;
    gHotLap.ghostVehicle = nullptr;
    keptLocalPlayers = gRace.localPlayerCount;  // one local player records; given back after
    gRace.localPlayerCount = 1;
    gFrameTime = kReplayTestFrame;
    std::strcpy(gSituation.fileName, "track.lvl");
    gGround->init();  // flat: every height 0
    // The level is far below the ground, so no place counts as drowned until a test raises the
    // water.
    setWaterLevel(-1000.0f, true);
  }
  void TearDown() override {
    gReplayState = 0;
    gReplayRecording = 0;
    gRaceRunning = 0;
    gVcrActive = gVcrPlayback = 0;
    gHotLap.ghostActive = 0;
    gFrameTime = 0;
    gReplayWrapped = 0;
    // The next test must find an empty ring and no marks, since the recorder object outlives the
    // fixture.
    gHotLap.demoRecordCount = gHotLap.demoRecordPtr = gHotLap.markCount = 0;
    gGround->kill();
    gRace.localPlayerCount = keptLocalPlayers;
  }
  int keptLocalPlayers = 0;
  // Call this before addListedBox: it empties the sim list and refills it with the trucks, so a
  // box listed earlier would drop out of the recorder's sight.
  void useVehicles(int count) {
    gSituation.vehicleCount = count;
    gSimList.count = 0;
    for (int i = 0; i < count; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      v.isDynamic = 1;
      v.control = i == 0 ? 1 : 0;
      // The trucks stand in a row along x at 0, 50, 100 and so on, at height 2 over flat ground at
      // height 0.
      v.wPos = CVector(float(i) * 50.0f, 2.0f, 0.0f);
      v.wOrient = CVector();
      gSimList.entries[gSimList.count++] = {kSimKindVehicle, &v};
    }
    gPlayerVehicle = &gSituation.vehicles[0];
  }
  // A box with mass 2 and isDynamic set is one the recorder samples; with both at zero it is a
  // fixed object that gets no entries. It is appended to the sim list behind the trucks.
  CBox* addListedBox(const CVector& at, bool movable) {
    CBox* box = addBox<CNonCollide>("CNonCollide", at);
    box->mass = movable ? 2.0f : 0.0f;
    box->isDynamic = movable ? 1 : 0;
    gSimList.entries[gSimList.count++] = {kSimKindObject, box};
    return box;
  }
  // Vehicle i at race time t seconds.
  static void place(CVehicle& v, int i, double t) {
    // The second truck runs the other way at 0.7 of the speed, so swapping the two trucks' entries
    // or interpolating with the wrong neighbour shows up as a wrong place.
    const double s = i == 0 ? 1.0 : -0.7;
    v.wPos = CVector(float(100.0 + 40.0 * t * s), float(3.0 + std::sin(t)), float(20.0 * t + 15.0 * std::sin(0.3 * t)));
    // Only the heading depends on t. Pitch and roll stay fixed, which lets the playback test work
    // out the half-way orientation by interpolating one angle.
    v.wOrient = CVector(0.05f, float(s * 0.2 * t), -0.03f);
    v.orientation.setAngles(v.wOrient);
    // At most 0.8 either way, and the throttle stays between 0 and 1, so neither control is
    // clamped when it is packed into a byte.
    v.faxle.steering_angle = float(0.8 * std::sin(t * s));
    v.eng.Throttle = float(0.5 + 0.5 * std::cos(t));
    v.faxle.brake_pct = v.raxle.brake_pct = 0.0f;
  }
  // As a fixture member it is constructed before SetUp runs and destroyed after TearDown, so both
  // work on a situation it is in charge of.
  CleanSituation clean;
};

// Keeps its own copy of the trucks at the frames where the recorder took a sample, then plays the
// recording back and compares at each usable mark and half-way to the next one.
TEST_F(ReplayRecorder, PlaybackPutsEveryVehicleAtItsSamplesAndBetweenThem) {
  useVehicles(2);
  CBox* fixed = addListedBox(CVector(7, 1, 7), false);
  // The same call has two jobs, chosen by gReplayState: at 0 it starts a recording, at 1 it
  // indexes what was recorded and prepares the playback.
  gHotLap.startRecording(nullptr);
  EXPECT_STREQ(gHotLap.demoLevel, "track.sit") << "the level's name with .sit";
  std::vector<SReplayTestSample> samples;
  int32_t clock = 0;
  // 3600 frames of 1092 ticks are 3931200 ticks, or 239.9 intervals of 16384. A recorder that
  // dropped the ticks left over at each sample would need 16 full frames every time and end at
  // 225, below the 239 asked for after the loop.
  for (int frame = 0; frame < 60 * 60; ++frame) {
    clock += kReplayTestFrame;
    for (int i = 0; i < 2; ++i) place(gSituation.vehicles[i], i, clock / 65536.0);
    // A growing count is the sign that this frame was sampled. It works because 240 samples of two
    // trucks are 480 entries, far from filling the ring, where the count stops growing.
    const int before = gHotLap.demoRecordCount;
    gHotLap.record();
    if (gHotLap.demoRecordCount == before) continue;
    ASSERT_EQ(gHotLap.demoRecordCount, before + 2) << "both trucks, nothing of the fixed box";
    SReplayTestSample s;
    s.time = clock;
    for (int i = 0; i < 2; ++i) {
      const CVehicle& v = gSituation.vehicles[i];
      s.position[i] = v.wPos;
      s.angles[i] = v.wOrient;
      s.steering[i] = v.faxle.steering_angle;
      s.throttle[i] = v.eng.Throttle;
    }
    samples.push_back(s);
  }
  // Four samples a second: 16 frames of 1092 pass 0.25 s.
  ASSERT_GE(samples.size(), 239u);
  ASSERT_LE(samples.size(), 240u);
  // The box has no entries in the ring, so playback can bring it back only from the start
  // locations kept apart from the samples.
  fixed->wPos = CVector(99, 99, 99);  // the fixed box was knocked away

  gHotLap.stop();
  EXPECT_EQ(gReplayRecording, 0);
  // Must be set between stop() and the next startRecording(), which would otherwise begin a new
  // recording over the samples.
  gReplayState = 1;
  gHotLap.startRecording(nullptr);  // prepares the playback
  ASSERT_EQ(gHotLap.markCount, int(samples.size()));
  // The length runs from the first mark to the last, including the final intervals that playback
  // does not use.
  EXPECT_FLOAT_EQ(gHotLap.getLength(), float(samples.back().time - samples.front().time) / 65536.0f);
  expectNear(fixed->wPos, CVector(7, 1, 7), 0.0f);

  // The last usable interval starts at mark count - 4 and ends at mark count - 3.
  for (int k = 0; k <= gHotLap.markCount - 4; ++k) {
    SCOPED_TRACE(k);
    // Mark times are relative to the first sample, so mark 0 is at 0. playbackPosition uses the
    // same origin and can be set straight from a mark.
    ASSERT_EQ(gHotLap.marks[k].time, samples[size_t(k)].time - samples[0].time);
    gHotLap.playbackPosition = gHotLap.marks[k].time;
    gHotLap.playbackStep();
    for (int i = 0; i < 2; ++i) {
      const CVehicle& v = gSituation.vehicles[i];
      expectNear(v.wPos, samples[size_t(k)].position[i], 1e-4f);
      CMatrix want;
      want.setAngles(samples[size_t(k)].angles[i]);
      expectNear(v.orientation, want, 1e-5f);
      // Controls are stored as bytes with 127 steps to a unit, so a value read back may be off by
      // up to one step.
      EXPECT_NEAR(v.faxle.steering_angle, samples[size_t(k)].steering[i], 1.0f / 127.0f);
      EXPECT_NEAR(v.eng.Throttle, samples[size_t(k)].throttle[i], 1.0f / 127.0f);
    }
    // Half-way to the next sample: the midpoint, and the heading half-way
    // (the samples differ only in heading).
    const int32_t a = gHotLap.marks[k].time, b = gHotLap.marks[k + 1].time;
    gHotLap.playbackPosition = a + (b - a) / 2;
    gHotLap.playbackStep();
    // The fraction is worked back from the integer position rather than taken as 0.5, because
    // halving an odd interval drops a tick.
    const double t = double(gHotLap.playbackPosition - a) / double(b - a);
    for (int i = 0; i < 2; ++i) {
      const SReplayTestSample& s0 = samples[size_t(k)];
      const SReplayTestSample& s1 = samples[size_t(k + 1)];
      const CVehicle& v = gSituation.vehicles[i];
      // Positions are expected on the straight line between the two samples, not on the sine curve
      // that place() followed.
      expectNear(v.wPos, s0.position[i] + (s1.position[i] - s0.position[i]) * float(t), 1e-4f);
      CMatrix want;
      want.setAngles(CVector(s0.angles[i].x, float(s0.angles[i].y + (s1.angles[i].y - s0.angles[i].y) * t),
                             s0.angles[i].z));
      expectNear(v.orientation, want, 1e-4f);
    }
  }
  // Past the last usable interval playback starts again at the start locations.
  fixed->wPos = CVector(99, 99, 99);
  // This mark ends the last usable interval, so the step finds no interval to play and wraps to
  // position 0, the time of the first sample.
  gHotLap.playbackPosition = gHotLap.marks[gHotLap.markCount - 3].time;
  gHotLap.playbackStep();
  EXPECT_EQ(gHotLap.playbackPosition, 0);
  expectNear(fixed->wPos, CVector(7, 1, 7), 0.0f);
  expectNear(gSituation.vehicles[0].wPos, samples[0].position[0], 1e-4f);
}

// Both cases fill the same 20800 entries: ten trucks write ten entries a sample, so 2080 samples
// do it, while a time trial keeps the player alone and needs 20800.
TEST_F(ReplayRecorder, TheRingHoldsItsSamplesAndWhatItSkips) {
  struct Case {
    const char* name;
    int vehicles;
    bool hotLap;
    int samplesToWrap;
  };
  const Case cases[] = {{"ten trucks", 10, false, 2080}, {"the player alone in a time trial", 10, true, 20800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture cleans up once per test, but this loop sets up two situations, so the leftovers
    // of the first are cleared by hand.
    CleanSituation::clear();
    useVehicles(c.vehicles);
    gHotLap.ghostActive = c.hotLap ? 1 : 0;
    gReplayRecording = 1;
    gHotLap.startRecording(nullptr);
    // The frame time is long enough for every record() call to take a sample, which makes the loop
    // counter equal the number of samples.
    gFrameTime = c.hotLap ? 0x8000 : 0x4000;  // one sample a frame
    for (int n = 1; n <= c.samplesToWrap; ++n) {
      gHotLap.record();
      // One sample short of full the flag must still be off; with ten trucks that is 20790
      // entries. It turns on with the write that fills the last slot, not with the first
      // overwrite.
      if (n == c.samplesToWrap - 1) {
        EXPECT_EQ(gReplayWrapped, 0);
      }
    }
    EXPECT_EQ(gReplayWrapped, 1);
    EXPECT_EQ(gHotLap.demoRecordCount, kReplayEntries);
    // The write index is back at slot 0, the next to be overwritten, while the count stays at the
    // capacity.
    EXPECT_EQ(gHotLap.demoRecordPtr, 0);
    if (c.hotLap) {
      // A stride of 997 looks at 21 entries spread over the ring instead of comparing 20800.
      for (int i = 0; i < kReplayEntries; i += 997) EXPECT_EQ(gHotLap.entries[i].index, 0) << "only the player";
    }
    gHotLap.ghostActive = 0;
  }
}

TEST_F(ReplayRecorder, TheGhostAndFixedObjectsAreNeverSampled) {
  useVehicles(3);
  // Changed after useVehicles, which gives every truck but the first control 0. The truck stays on
  // the sim list, so it is the control value that keeps it out of the ring.
  gSituation.vehicles[2].control = 3;  // the ghost
  CBox* movable = addListedBox(CVector(1, 1, 1), true);
  addListedBox(CVector(2, 2, 2), false);
  gHotLap.startRecording(nullptr);
  gFrameTime = 0x4000;
  for (int n = 0; n < 8; ++n) gHotLap.record();
  ASSERT_EQ(gHotLap.demoRecordCount, 8 * 3) << "two trucks and the movable box, every sample";
  for (int i = 0; i < gHotLap.demoRecordCount; ++i) {
    const SReplayEntry& e = gHotLap.entries[i];
    // Kind 0 is a vehicle entry whose index is the slot in the situation. The other entries are
    // objects, and their index is the box's objectIndex.
    if (e.kind == 0) {
      EXPECT_NE(e.index, 2);
    } else {
      EXPECT_EQ(e.index, movable->objectIndex);
    }
  }
}

TEST_F(ReplayRecorder, NothingIsRecordedOffTheRace) {
  useVehicles(2);
  gHotLap.startRecording(nullptr);
  gFrameTime = 0x4000;
  gRaceRunning = 0;
  gHotLap.record();
  EXPECT_EQ(gHotLap.demoRecordCount, 0);
  // The call made while the race stood still must leave nothing behind: the next one adds a single
  // sample of two trucks, not two samples.
  gRaceRunning = 1;
  gHotLap.record();
  EXPECT_EQ(gHotLap.demoRecordCount, 2);
}

// The recorder is the one local player's: a race with any other count of
// local players stops the program instead of recording.
using ReplayRecorderDeathTest = ReplayRecorder;

// Googletest runs suites whose name ends in DeathTest ahead of the others, which is why the
// fixture has this alias.
TEST_F(ReplayRecorderDeathTest, ARaceWithoutExactlyOneLocalPlayerStopsTheProgram) {
  useVehicles(2);
  gHotLap.startRecording(nullptr);
  gFrameTime = 0x4000;
  for (const int players : {0, 2}) {
    SCOPED_TRACE(players);
    // The statement runs in a child process, so the changed player count never reaches this one.
    // If record() returned, exit(0) would end the child with the wrong code and the test would
    // fail.
    EXPECT_EXIT(
        {
          gRace.localPlayerCount = players;
          gHotLap.record();
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "localPlayerCount = " + std::to_string(players));
  }
  EXPECT_EQ(gHotLap.demoRecordCount, 0);
}

TEST_F(ReplayRecorder, AWrappedRingPlaysFromItsOldestSample) {
  useVehicles(2);
  gHotLap.startRecording(nullptr);
  gFrameTime = 0x4000;
  // 20800 / 2 + 100 is 10500 samples of two trucks, so the oldest 100 are lost and 10400 remain.
  const int samples = kReplayEntries / 2 + 100;  // 100 samples are overwritten
  for (int n = 1; n <= samples; ++n) {
    // The x position is the sample's number, so the place shown by playback tells which sample it
    // came from.
    gSituation.vehicles[0].wPos = CVector(float(n), 2, 0);
    gHotLap.record();
  }
  ASSERT_EQ(gReplayWrapped, 1);
  gHotLap.stop();
  gReplayState = 1;
  gHotLap.startRecording(nullptr);
  // Sample n is taken at n * 0x4000, so with samples 1 to 100 overwritten the oldest one left
  // belongs to 101. Starting from slot 0 without regard to the wrap would pick the wrong one
  // whenever the write index is elsewhere.
  EXPECT_EQ(gHotLap.firstSampleTime, 101 * 0x4000) << "the oldest sample kept is the 101st";
  EXPECT_EQ(gHotLap.markCount, kReplayEntries / 2);
  gHotLap.playbackPosition = 0;
  gHotLap.playbackStep();
  // Position 0 means the oldest sample kept, not the start of the race.
  EXPECT_FLOAT_EQ(gSituation.vehicles[0].wPos.x, 101.0f);
}

// Two ways of building the time index must agree on every mark. With about twenty entries to each
// instant, the sort has many equal times to handle.
TEST_F(ReplayRecorder, TheQuickSortGivesTheExchangeSortsMarks) {
  // 2000 entries of 100 sample instants in a scrambled order.
  uint32_t seed = 12345;
  gHotLap.demoRecordCount = 2000;
  for (int i = 0; i < gHotLap.demoRecordCount; ++i) {
    // A fixed seed gives the same scramble on each run, and the unsigned arithmetic wraps without
    // undefined behaviour.
    seed = seed * 1103515245u + 12345u;
    gHotLap.entries[i] = SReplayEntry{};
    gHotLap.entries[i].time = int32_t((seed >> 16) % 100) * 0x4000 + 0x4000;
    // The index numbers the entries, so each can be told from the others that share its time.
    gHotLap.entries[i].index = i;
  }
  std::vector<SReplayEntry> saved(gHotLap.entries, gHotLap.entries + gHotLap.demoRecordCount);
  gHotLap.buildTimeIndex();
  // Copied out because the second build writes its marks into the same array.
  const std::vector<SReplayMark> quick(gHotLap.marks, gHotLap.marks + gHotLap.markCount);
  // The exchange version must start from the same scrambled entries, not from whatever order the
  // first build left in the ring.
  std::copy(saved.begin(), saved.end(), gHotLap.entries);
  gHotLap.buildTimeIndexByExchange();
  ASSERT_EQ(int(quick.size()), gHotLap.markCount);
  for (int m = 0; m < gHotLap.markCount; ++m) {
    EXPECT_EQ(quick[size_t(m)].entry, gHotLap.marks[m].entry);
    EXPECT_EQ(quick[size_t(m)].time, gHotLap.marks[m].time);
  }
}

// The search looks at the newest sample first and takes the first that passes each check, so the
// list below is arranged to make it refuse four before it reaches a good one.
TEST_F(ReplayRecorder, TheLastSafePlaceSkipsNearTiltedAirborneAndDrownedSamples) {
  useVehicles(1);
  ASSERT_EQ(groundHeightAt(0.0f, 0.0f), 0.0f) << "flat ground without a terrain";
  CVehicle& v = gSituation.vehicles[0];
  CVector position(1, 2, 3), angles(0.1f, 0.2f, 0.3f);
  gHotLap.startRecording(nullptr);
  EXPECT_EQ(gHotLap.findRecoveryPosition(&v, position, angles), 0) << "an empty ring";
  // When nothing is found the caller's position stays as it was; the odd values 1, 2, 3 are there
  // to show it.
  expectNear(position, CVector(1, 2, 3), 0.0f);

  struct Sample {
    CVector at, angles;
  };
  // Oldest first; the newest that passes is the good one.
  const Sample ring[] = {
      {CVector(0, 0, 0), CVector()},        // entry 0 is never examined
      {CVector(500, 2, 0), CVector()},      // good but older
      {CVector(300, 2, 0), CVector(0, 1.0f, 0)},  // good: a heading does not tilt
      {CVector(400, 2, 0), CVector(0, 0, 0.6f)},  // tilted
      {CVector(400, 30, 0), CVector()},     // in the air
      {CVector(400, 0, 0), CVector()},      // not above the ground
      {CVector(50, 2, 0), CVector()},       // within 100 feet
  };
  // recordVehicle writes one entry at once without waiting for a sample interval, so the list
  // fills slots 0 to 6 in order.
  for (const Sample& s : ring) {
    v.wPos = s.at;
    v.wOrient = s.angles;
    gHotLap.recordVehicle(&v);
  }
  // Nearness is measured from where the truck is now. At x = 0 the sample at 50 is too close and
  // the one at 300 is far enough.
  v.wPos = CVector(0, 2, 0);
  ASSERT_EQ(gHotLap.findRecoveryPosition(&v, position, angles), 1);
  expectNear(position, CVector(300, 2, 0), 0.0f);
  // The recorded heading comes back along with the place.
  expectNear(angles, CVector(0, 1.0f, 0), 0.0f);

  // The samples at heights 0 and 2 are now below the surface. The one at height 30 is above it but
  // stays refused for being in the air.
  setWaterLevel(5.0f, true);  // every sample is now under water
  // Put back to the marker values, since the successful search above overwrote them.
  position = CVector(1, 2, 3);
  EXPECT_EQ(gHotLap.findRecoveryPosition(&v, position, angles), 0);
  expectNear(position, CVector(1, 2, 3), 0.0f);
}

// The byte is 127 plus the control times 127, clamped first, so 255 is never produced here. For
// 0.5 the product 63.5 loses its fraction and gives 127 + 63 = 190; for -0.5 it gives 127 - 63 =
// 64.
TEST(ReplayControls, BytesHoldMinusOneToOne) {
  const struct {
    float value;
    int byte;
  } cases[] = {{0.0f, 127}, {1.0f, 254}, {-1.0f, 0}, {2.0f, 254}, {-3.0f, 0}, {0.5f, 190}, {-0.5f, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(encodeReplayControl(c.value), c.byte);
  }
  EXPECT_FLOAT_EQ(decodeReplayControl(127), 0.0f);
  EXPECT_FLOAT_EQ(decodeReplayControl(254), 1.0f);
  EXPECT_FLOAT_EQ(decodeReplayControl(0), -1.0f);
}

// ---------------------------------------------------------------- files

std::string writtenReplay() {
  // Writes to memory, so the tests can compare or parse the text without touching the disk.
  COutStreamMemory out;
  // The qualified call runs CReplay's own write, whatever the class of gHotLap defines under that
  // name.
  gHotLap.CReplay::write(&out);
  return std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
}

bool parseReplayText(const std::string& text, SReplayFileData& file, char* error = nullptr) {
  // A buffer passed as error must hold 256 characters, because that size is handed to the parser
  // whichever buffer is used.
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  char local[256] = "";
  return parseReplayFile(&in, file, error ? error : local, 256);
}

// Twelve samples of two trucks and a movable box are 36 entries, so both kinds of entry pass
// through the text.
TEST_F(ReplayRecorder, ASavedReplayGivesItsEntriesBackInRingOrder) {
  useVehicles(2);
  CBox* movable = addListedBox(CVector(1, 1, 1), true);
  gHotLap.startRecording(nullptr);
  gFrameTime = 0x4000;
  for (int n = 0; n < 12; ++n) {
    for (int i = 0; i < 2; ++i) place(gSituation.vehicles[i], i, n * 0.37);
    // A value other than zero, so that a dirtiness lost on the way to the file or back would be
    // noticed.
    gSituation.vehicles[1].dirtiness = 0.5f;
    movable->wPos = CVector(float(n) * 1.5f, 1, 1);
    gHotLap.record();
  }
  const std::string text = writtenReplay();
  EXPECT_EQ(text.rfind("version\n7\n", 0), 0u);
  SReplayFileData file;
  char error[256] = "";
  ASSERT_TRUE(parseReplayText(text, file, error)) << error;
  EXPECT_EQ(file.header.version, 7);
  EXPECT_STREQ(file.demoLevel, "track.sit");
  EXPECT_EQ(file.vehicleCount, 2);
  EXPECT_EQ(file.recordPtr, gHotLap.demoRecordPtr);
  ASSERT_EQ(file.recordCount, gHotLap.demoRecordCount);
  for (int i = 0; i < file.recordCount; ++i) {
    SCOPED_TRACE(i);
    const SReplayEntry& want = gHotLap.entries[i];
    const SReplayEntry& got = file.entries[size_t(i)];
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.index, want.index);
    for (int a = 0; a < 3; ++a) {
      // Positions and angles pass through decimal text, so the tolerance grows with the value. The
      // angles are allowed far more, 0.5 per cent against 0.001 per cent for positions.
      EXPECT_NEAR((&got.position.x)[a], (&want.position.x)[a], std::fabs((&want.position.x)[a]) * 1e-5f + 1e-6f);
      EXPECT_NEAR((&got.orientation.x)[a], (&want.orientation.x)[a], std::fabs((&want.orientation.x)[a]) * 5e-3f + 1e-6f);
    }
    // Objects have no controls, gear or dirtiness, so the remaining comparisons are for vehicle
    // entries alone.
    if (want.kind != 0) continue;
    // Percentages: within one per cent of the control.
    EXPECT_NEAR(decodeReplayControl(got.steering), decodeReplayControl(want.steering), 0.011f + 1.0f / 127.0f);
    EXPECT_NEAR(decodeReplayControl(got.throttle), decodeReplayControl(want.throttle), 0.011f + 1.0f / 127.0f);
    EXPECT_EQ(got.gear, want.gear);
    EXPECT_EQ(got.dirtiness, want.dirtiness) << "version 7 keeps the dirtiness";
  }
}

// The header names the current track, local player 0's profile and his
// truck from the truck list, his race time (his best lap in a time trial)
// and the race's laps, each value after its key line.
TEST_F(ReplayRecorder, TheHeaderNamesTheTrackThePlayerHisTruckAndHisTime) {
  useVehicles(1);
  // Everything of the race object this test changes, given back after it.
  const int savedTrack = gRace.currentTrackIndex, savedTracks = gRace.trackCount, savedLaps = lapCount;
  // Between saving and giving back, use EXPECT and not ASSERT: a failed ASSERT returns at once and
  // would leave the changed race object to later tests.
  const int savedProfiles = gRace.profileCount, savedLocal = gRace.localPlayerCount;
  const int savedLocalProfile = gRace.localPlayerProfile, savedTrucks = gRace.truckCount;
  const STrackInfo savedTrackInfo = gRace.tracks[0];
  const STruckInfo savedTruckInfo = gRace.trucks[1];
  const SProfile savedProfile = gRace.profiles[0];
  startOneDefaultProfile();
  gRace.trackCount = 1;
  gRace.tracks[0] = STrackInfo{};
  std::strcpy(gRace.tracks[0].fileName, "dune.sit");
  std::strcpy(gRace.tracks[0].displayName, "Dune Loop");
  gRace.currentTrackIndex = 0;
  gRace.truckCount = 2;
  gRace.trucks[1] = STruckInfo{};
  std::strcpy(gRace.trucks[1].name, "Hauler");
  std::strcpy(gRace.trucks[1].fileName, "hauler.trk");
  // Local player 0 drives entry 1 of the truck list, so a header that took the first truck would
  // show an empty name instead of Hauler.
  gRace.setMyTruck(0, 1);
  std::strcpy(gRace.currentProfile(0).name, "Ann");
  // The race time and the best lap differ, so the text shows which one was written. Both are exact
  // in binary and print with clean trailing zeros.
  gPlayerVehicle->totalracetime = 183.25f;
  gPlayerVehicle->fastestLap = 61.5f;
  lapCount = 3;
  const struct {
    int ghost;
    const char* time;
  } cases[] = {{0, "183.250000"}, {1, "61.500000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ghost);
    gHotLap.ghostActive = c.ghost;
    COutStreamMemory out;
    // The test puts nothing into the header itself, so write() has to collect the values from the
    // race and the player's truck as it runs. That is why changing ghostActive alone changes the
    // time line.
    gHotLap.header.write(&out);
    const std::string text(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
    EXPECT_EQ(text, std::string("version\n7\ntrackName\nDune Loop\ndriverName\nAnn\ntruckName\nHauler\ntime\n") +
                        c.time + "\nnumberOfLaps\n3\n");
  }
  gHotLap.ghostActive = 0;
  gRace.currentTrackIndex = savedTrack;
  gRace.trackCount = savedTracks;
  gRace.tracks[0] = savedTrackInfo;
  gRace.trucks[1] = savedTruckInfo;
  gRace.truckCount = savedTrucks;
  gRace.profiles[0] = savedProfile;
  gRace.profileCount = savedProfiles;
  gRace.localPlayerCount = savedLocal;
  gRace.localPlayerProfile = savedLocalProfile;
  lapCount = savedLaps;
}

// A replay file of one object entry and one vehicle entry, with the version and lines given.
std::string smallReplay(int version, const std::string& vehicleLines, const std::string& entryLines,
                        const std::string& counts = "demoRecordPtr\n2\ndemoRecordCount\n2\n") {
  // Callers swap in their own vehicle block, entry block or counts. The counts must agree with the
  // entries given, unless the test means them to clash.
  std::string s = "version\n" + std::to_string(version) + "\n";
  s += "trackName\nDune Loop\ndriverName\nAnn\ntruckName\nHauler\ntime\n61.5\nnumberOfLaps\n3\n";
  s += "demoLevel\ntrack.sit\nweather\n1\nvehicleCount\n1\n" + vehicleLines;
  // Two start locations make object indices 0 and 1 valid, and one vehicle makes slot 0 the sole
  // valid slot. The limit tests step just past these.
  s += "detailLevel\n3\n" + counts + "Original object locations\n2\n1,2,3,0.1,0.2,0.3\n4,5,6,0,0,0\n" + entryLines;
  return s;
}

// The lines are truck file, driver, colour, number of parts and then that many part codes.
const char* const kOneVehicle = "hauler.trk\nAnn\n0\n1\nSKID\n";
// An entry is kind and time, position, orientation and index. A vehicle adds steering in per cent,
// then throttle, both brakes and course number, then gear and dirtiness. The limit tests overwrite
// the object index at character 28 and the vehicle slot at character 53, so a change of length
// here must move those offsets too.
const char* const kTwoEntries = "1,16384\n1.5,2,3\n0.1,0.3,0.2\n1\n0,16384\n10,20,30\n0,0,0\n0\n50\n100,-100,0,7\n4\n128\n";

TEST(ReplayFile, OrientationLinesReadAsAngleZeroTwoOne) {
  SReplayFileData file;
  ASSERT_TRUE(parseReplayText(smallReplay(7, kOneVehicle, kTwoEntries), file));
  ASSERT_EQ(file.entries.size(), 2u);
  // The entry's line says 0.1,0.3,0.2, so its last two angles are swapped on reading. The start
  // locations, checked at the end of this test, keep the plain order.
  expectNear(file.entries[0].orientation, CVector(0.1f, 0.2f, 0.3f), 1e-6f);
  EXPECT_EQ(file.detailLevel, 3);
  EXPECT_EQ(file.weather, 1);
  const SReplayEntry& v = file.entries[1];
  // Per cent goes through the same packing as a live control: 50 becomes 0.5 and then 190, while
  // 100, -100 and 0 become 254, 0 and 127.
  EXPECT_EQ(v.steering, encodeReplayControl(0.5f));
  EXPECT_EQ(v.throttle, 254);
  EXPECT_EQ(v.frontBrake, 0);
  EXPECT_EQ(v.rearBrake, 127);
  EXPECT_EQ(v.courseNumber, 7);
  EXPECT_EQ(v.gear, 4);
  EXPECT_EQ(v.dirtiness, 128);
  expectNear(file.startPositions[0], CVector(1, 2, 3), 0.0f);
  expectNear(file.startOrientations[0], CVector(0.1f, 0.2f, 0.3f), 1e-6f);
}

TEST(ReplayFile, OlderVersionsReadTheirOwnLines) {
  // Version 5 has the dirtiness line and does not use it; version 4 has none.
  SReplayFileData five;
  ASSERT_TRUE(parseReplayText(smallReplay(5, kOneVehicle, kTwoEntries), five));
  // The file says 128 here, so 0 shows that the line was read past and ignored.
  EXPECT_EQ(five.entries[1].dirtiness, 0);
  // Equal to the usual two entries without the final dirtiness line. A parser that expected one
  // would run off the end of the text.
  const std::string noDirt = "1,16384\n1.5,2,3\n0.1,0.3,0.2\n1\n0,16384\n10,20,30\n0,0,0\n0\n50\n100,-100,0,7\n4\n";
  SReplayFileData four;
  ASSERT_TRUE(parseReplayText(smallReplay(4, kOneVehicle, noDirt), four));
  EXPECT_EQ(four.entries[1].gear, 4);
}

TEST(ReplayFile, FilesPastTheLimitsAreRefused) {
  // Most cases go one step past a limit. The ring has slots 0 to 20799, so a write index of 20800
  // is out, as is a count of 20801. An index equal to the count is allowed, as the default counts
  // of 2 and 2 show.
  struct Case {
    const char* name;
    std::string text;
  };
  std::string tenParts = "hauler.trk\nAnn\n0\n127\n";
  // All 127 codes are supplied, so the refusal comes from the number of parts and not from missing
  // lines.
  for (int i = 0; i < 127; ++i) tenParts += "SKID\n";
  const Case cases[] = {
      {"eleven vehicles", [] {
         std::string s = smallReplay(7, kOneVehicle, kTwoEntries);
         s.replace(s.find("vehicleCount\n1"), 14, "vehicleCount\n11");
         return s;
       }()},
      {"127 parts", smallReplay(7, tenParts, kTwoEntries)},
      {"a truck name over 15 characters", smallReplay(7, "a_very_long_truck.trk\nAnn\n0\n0\n", kTwoEntries)},
      {"20801 entries", smallReplay(7, kOneVehicle, kTwoEntries, "demoRecordPtr\n0\ndemoRecordCount\n20801\n")},
      {"a write index past the ring", smallReplay(7, kOneVehicle, kTwoEntries, "demoRecordPtr\n20800\ndemoRecordCount\n2\n")},
      {"a write index past the entries", smallReplay(7, kOneVehicle, kTwoEntries, "demoRecordPtr\n3\ndemoRecordCount\n2\n")},
      {"a vehicle entry of slot 1 of one", smallReplay(7, kOneVehicle, std::string(kTwoEntries).replace(53, 1, "1"))},
      {"an object entry past the start locations",
       smallReplay(7, kOneVehicle, std::string(kTwoEntries).replace(28, 1, "2"))},
      {"3001 start locations", [] {
         std::string s = smallReplay(7, kOneVehicle, kTwoEntries);
         s.replace(s.find("locations\n2"), 11, "locations\n3001");
         return s;
       }()},
      {"a file that ends early", smallReplay(7, kOneVehicle, "1,16384\n1.5,2,3\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SReplayFileData file;
    char error[256] = "";
    EXPECT_FALSE(parseReplayText(c.text, file, error));
    // A refusal without a text would leave the player with an empty error window.
    EXPECT_NE(error[0], 0) << "a reason for the error window";
  }
}

// A place farther than eight worlds from the origin on any axis, or angles
// that are not finite, is no placement: the file is damaged. (The replay
// camera follows vehicle 0 wherever the file puts it.)
TEST(ReplayFile, PlacesBeyondTheWorldsReachAreDamage) {
  // The values cover two kinds of damage. 1e30 is a finite float far out of reach, while 1e39 is
  // more than a float can hold and reads as infinity. 65537 is one unit past the limit.
  struct Case {
    const char* name;
    const char* line;         // a line of the file
    const char* replacement;  // what it becomes
  };
  const Case cases[] = {
      {"an object entry's x", "1.5,2,3\n", "1e30,2,3\n"},
      {"a vehicle entry's height", "10,20,30\n", "10,-1e30,30\n"},
      {"a vehicle entry's z past the reach", "10,20,30\n", "10,20,65537\n"},
      {"an infinite vehicle entry", "10,20,30\n", "1e39,20,30\n"},
      {"an infinite angle", "0,0,0\n0\n50", "0,1e39,0\n0\n50"},
      {"a start location's z", "4,5,6,0,0,0\n", "4,5,-1e39,0,0,0\n"},
      {"a start location's angle", "4,5,6,0,0,0\n", "4,5,6,0,0,-1e39\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = smallReplay(7, kOneVehicle, kTwoEntries);
    // The first match is replaced, so the searched text must be unique. The angle case includes
    // the two lines after it because 0,0,0 also ends a start location.
    const size_t at = text.find(c.line);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(c.line), c.replacement);
    SReplayFileData file;
    char error[256] = "";
    EXPECT_FALSE(parseReplayText(text, file, error));
    EXPECT_STREQ(error, "The replay file is damaged");
  }
  // The reach itself is a place.
  std::string edge = smallReplay(7, kOneVehicle, kTwoEntries);
  // 65536 is eight worlds of 8192, and the limit itself is allowed on either side of the origin.
  edge.replace(edge.find("10,20,30\n"), 9, "65536,-65536,0\n");
  SReplayFileData file;
  ASSERT_TRUE(parseReplayText(edge, file));
  expectNear(file.entries[1].position, CVector(65536, -65536, 0), 0.0f);
}

TEST(ReplayFile, LongDriverNamesAreCutAndUnknownPartsDropped) {
  const int savedParts = gPartsCatalogue.partCount;
  // The catalogue is cut down to one part, so SKID is the one known code whatever was loaded
  // before.
  gPartsCatalogue.partCount = 1;
  std::strcpy(gPartsCatalogue.parts[0].code, "SKID");
  SReplayFileData file;
  ASSERT_TRUE(parseReplayText(
      smallReplay(7, "hauler.trk\nAnn With A Name Longer Than Thirty-One\n2\n2\nNOPE\nskid\n", kTwoEntries), file));
  EXPECT_EQ(std::strlen(file.vehicles[0].driverName), 31u);
  // The file announces two parts. NOPE is not in the catalogue and is dropped, while skid matches
  // SKID without regard to case and becomes catalogue index 0.
  ASSERT_EQ(file.vehicles[0].partCount, 1);
  EXPECT_EQ(file.vehicles[0].parts[0], 0);
  EXPECT_EQ(file.vehicles[0].colour, 2);
  gPartsCatalogue.partCount = savedParts;
}

TEST(ReplayFile, AReplayOfAnUnlistedTrackOrTruckNeverReachesTheLoader) {
  SReplayFileData file;
  ASSERT_TRUE(parseReplayText(smallReplay(7, kOneVehicle, kTwoEntries), file));
  const int savedTracks = gRace.trackCount, savedTrucks = gRace.truckCount;
  // The lists are filled step by step so that each refusal has one cause: first no track, then a
  // track but no truck, and at last both.
  gRace.trackCount = 0;
  char error[256] = "";
  EXPECT_FALSE(checkReplayScene(file, error, sizeof error));
  gRace.trackCount = 1;
  gRace.tracks[0] = STrackInfo{};
  // Capitals on purpose: the file says track.sit, and the names must match without regard to case.
  std::strcpy(gRace.tracks[0].fileName, "TRACK.SIT");
  gRace.truckCount = 0;
  EXPECT_FALSE(checkReplayScene(file, error, sizeof error)) << "the truck is not listed";
  gRace.truckCount = 1;
  gRace.trucks[0] = STruckInfo{};
  std::strcpy(gRace.trucks[0].fileName, "hauler.trk");
  EXPECT_TRUE(checkReplayScene(file, error, sizeof error)) << error;
  // The level name must equal a listed track, so a name that walks out of the folder finds no
  // match even though the truck is listed.
  std::strcpy(file.demoLevel, "..\\..\\elsewhere.sit");
  EXPECT_FALSE(checkReplayScene(file, error, sizeof error));
  gRace.trackCount = savedTracks;
  gRace.truckCount = savedTrucks;
}

TEST(ReplayFileDeathTest, VersionZeroStopsTheProgram) {
  // CReplay::read ends the process with code 1 on a bad version, unlike parseReplayFile, which
  // hands a reason back to its caller.
  EXPECT_EXIT(
      {
        const std::string text = "version\n0\n";
        CInStreamMemory in;
        in.open(text.data(), int32_t(text.size()));
        gHotLap.CReplay::read(&in);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "SReplayHeader::load - Invalid version");
}

// A replay that cannot be written says so through the message table; a
// translation that asks for other values than the text is not its format.
TEST_F(ReplayRecorder, AnUnwritableReplaySaysSoInTheTranslatedText) {
  TempDir dir;
  ScopedCurrentFolder inDir(dir.path());
  // A folder stands where the file would go, so opening it for writing fails on any system user's
  // rights.
  std::filesystem::create_directories(std::filesystem::path(dir.path()) / "replay" / "blocked.rpl");
  const char* const savedMessages = std::getenv("DUNECREST_MESSAGES");
  // Copied at once, because the pointer from getenv may stop being valid when setenv changes the
  // variable. Later the pointer is compared with null and not read.
  const std::string keep = savedMessages ? savedMessages : "";
  // Sends the message to stderr, where the test can capture it.
  setenv("DUNECREST_MESSAGES", "stderr", 1);
  const struct {
    const char* translation;
    const char* shown;
  } cases[] = {{"Ecriture impossible : %s", "Ecriture impossible : blocked.rpl"},
               {"Ecriture impossible : %s %d", "Unable to write blocked.rpl"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.translation);
    // The second translation asks for a number that the call does not pass. Formatting with it
    // would read a missing argument, so the untranslated text has to be used.
    const ScopedMessageTable table(std::vector<SMessagePair>{{"Unable to write %s", c.translation}});
    ::testing::internal::CaptureStderr();
    const bool saved = gHotLap.CReplay::save("blocked.rpl");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_NE(said.find(c.shown), std::string::npos) << said;
  }
  if (savedMessages) setenv("DUNECREST_MESSAGES", keep.c_str(), 1);
  else unsetenv("DUNECREST_MESSAGES");
}

// ---------------------------------------------------------------- the viewer

class ReplayViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    gVcrActive = 1;
    gVcrMode = kVcrPlay;
    // Button 6 is play, matching the mode set above: buttons 1 to 7 select modes 0 to 6.
    vcrSelection = 6;
  }
  void TearDown() override {
    gVcrActive = 0;
    gVcrMode = kVcrPlay;
    vcrSelection = 6;
    gFrameTime = 0;
    gHotLap.playbackPosition = 0;
  }
};

TEST_F(ReplayViewer, ModesMoveThePositionAndRewindingStopsAtTheStart) {
  // Fast modes move two frame times and slow ones half of one. From 10 with a frame of 3, slow
  // rewind gives 8.5 and so 8; truncating the half first would give 9. Reaching below 0 stops at 0
  // and pauses.
  const struct {
    int mode;
    int32_t from, frame, to;
    int modeAfter;
  } cases[] = {
      {kVcrFastRewind, 5000, 1000, 3000, kVcrFastRewind}, {kVcrRewind, 5000, 1000, 4000, kVcrRewind},
      {kVcrSlowRewind, 5000, 1001, 4499, kVcrSlowRewind}, {kVcrPause, 5000, 1000, 5000, kVcrPause},
      {kVcrSlow, 5000, 1001, 5500, kVcrSlow},             {kVcrPlay, 5000, 1000, 6000, kVcrPlay},
      {kVcrFastForward, 5000, 1000, 7000, kVcrFastForward}, {kVcrRewind, 500, 1000, 0, kVcrPause},
      {kVcrFastRewind, 1500, 1000, 0, kVcrPause},
      // Half an odd frame time: the result is truncated, not the half.
      {kVcrSlowRewind, 10, 3, 8, kVcrSlowRewind}, {kVcrSlow, 10, 3, 11, kVcrSlow},
      {kVcrSlowRewind, -3, 3, 0, kVcrPause},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    gVcrMode = c.mode;
    gHotLap.playbackPosition = c.from;
    gFrameTime = c.frame;
    gHotLap.stepPosition();
    EXPECT_EQ(gHotLap.playbackPosition, c.to);
    EXPECT_EQ(gVcrMode, c.modeAfter);
  }
}

TEST_F(ReplayViewer, ButtonsGoToTheStartAndOneSecondBeforeTheEnd) {
  // Ten seconds long, so button 8 goes to second 9. It pauses there, as button 0 does at the
  // start.
  gHotLap.length = 10.0f;
  gHotLap.playbackPosition = 3 * 65536;
  gHotLap.pressButton(8);
  EXPECT_EQ(gHotLap.playbackPosition, 9 * 65536);
  EXPECT_EQ(gVcrMode, kVcrPause);
  gHotLap.pressButton(6);
  EXPECT_EQ(gVcrMode, kVcrPlay);
  gHotLap.pressButton(0);
  EXPECT_EQ(gHotLap.playbackPosition, 0);
  EXPECT_EQ(gVcrMode, kVcrPause);
  for (int button = 1; button <= 7; ++button) {
    gHotLap.pressButton(button);
    EXPECT_EQ(gVcrMode, button - 1);
  }
  // TearDown does not reset the length, so it is cleared here for the tests that follow.
  gHotLap.length = 0.0f;
}

TEST_F(ReplayViewer, TheArrowsWrapRoundTheElevenButtons) {
  ASSERT_NE(gKey, nullptr);
  vcrSelection = 0;
  // A press must count once. If this one were still seen in the next call, it would cancel the
  // right arrow and the selection would stay at 10.
  gKey->press(kScanLeft);
  gHotLap.handleViewerKeys();
  EXPECT_EQ(vcrSelection, 10);
  gKey->press(kScanRight);
  gHotLap.handleViewerKeys();
  EXPECT_EQ(vcrSelection, 0);
  gKey->press(kScanRight);
  gHotLap.handleViewerKeys();
  EXPECT_EQ(vcrSelection, 1);
  gKey->press(kScanEnter);
  gHotLap.handleViewerKeys();
  EXPECT_EQ(gVcrMode, kVcrFastRewind) << "Enter acts on the selected button";
}

TEST_F(ReplayViewer, OnlyRewindingAndPauseHoldTheEffects) {
  // Indexed by mode: fast rewind, rewind and pause hold the effects, while slow rewind at index 2
  // does not.
  const bool held[] = {true, true, false, true, false, false, false};
  for (int mode = 0; mode < 7; ++mode) {
    SCOPED_TRACE(mode);
    gVcrMode = mode;
    EXPECT_EQ(gHotLap.isRewindingOrPaused(), held[mode]);
  }
  gVcrActive = 0;
  gVcrMode = kVcrPause;
  EXPECT_FALSE(gHotLap.isRewindingOrPaused()) << "only while the viewer runs";
}

TEST_F(ReplayViewer, SkidMarksAndEffectsHoldWhileRewindingOrPaused) {
  CleanSituation clean;
  gRaceRunning = 0;  // nothing to place: the frame's effects alone
  const struct {
    int mode;
    int held;
  } cases[] = {{kVcrRewind, 1}, {kVcrPause, 1}, {kVcrSlowRewind, 0}, {kVcrPlay, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    gVcrMode = c.mode;
    gHotLap.updateViewerWorld(0.0f);
    EXPECT_EQ(gReplayEffectsHeld, c.held);
  }
  // The fixture does not reset this flag, and smoke and leaves in later tests would stay held.
  gReplayEffectsHeld = 0;
}

// The smoke and the leaves read the hold the viewer's own frame sets: paused,
// no puff and no leaf starts; playing again, both start.
TEST_F(ReplayViewer, APausedViewerFrameStopsNewSmokeAndLeaves) {
  CleanSituation clean;
  gRaceRunning = 0;
  const int savedSmoke = smokeEffectFlag;
  smokeEffectFlag = 1;
  setWaterLevel(-1000.0f, true);
  const CVector point(1000, 0, 1000);
  const struct {
    int mode;
    int started;
  } cases[] = {{kVcrPause, 0}, {kVcrRewind, 0}, {kVcrPlay, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Puffs and leaves start empty for each mode, so the counts below are 0 or 1 and owe nothing
    // to the previous case.
    clearSmokePuffs(&gSmokePuffs);
    auto leaves = std::make_unique<SLeafList>();
    gVcrMode = c.mode;
    // Has to come before the two spawn calls, because this sets the hold they look at.
    gHotLap.updateViewerWorld(0.0f);
    spawnSmokePuff(&gSmokePuffs, point, 200u << 16);
    throwLeaf(leaves.get(), point, kLeafKind, 10.0f);
    EXPECT_EQ(smokePuffsInUse(), c.started);
    EXPECT_EQ(leaves->count, c.started);
  }
  clearSmokePuffs(&gSmokePuffs);
  smokeEffectFlag = savedSmoke;
  gReplayEffectsHeld = 0;
}

// With truck shadows on, each viewer frame's world update renders the marked
// trucks' shadow textures (and so clears their marks).
TEST_F(ReplayViewer, TheWorldUpdateRendersTheMarkedTruckShadows) {
  CleanSituation clean;
  gRaceRunning = 0;
  gSituation.vehicleCount = 1;
  CVehicle& v = gSituation.vehicles[0];
  v.visibleInView = 1;
  v.shadowDrawn = 1;
  const int savedShadows = airShadowFlag;
  // Setting 1 leaves the mark in place, while setting 2 renders the shadow and clears it.
  for (int flag : {1, 2}) {
    SCOPED_TRACE(flag);
    airShadowFlag = flag;
    markTruckShadows();
    ASSERT_EQ(shadowRefreshMark(0), 1);
    gHotLap.updateViewerWorld(0.0f);
    EXPECT_EQ(shadowRefreshMark(0), flag == 2 ? 0 : 1);
  }
  airShadowFlag = savedShadows;
  renderTruckShadows();  // no marks left behind
  gReplayEffectsHeld = 0;
}

TEST(ReplayViewerPanel, TheButtonRowSitsInTheUpperBand) {
  // In these cases x0 is the width less twelve button sizes: eleven buttons and a gap of one at
  // the right edge, as in 640 - 12 * 32 = 256. The buttons are 16 wide at 320 and stay at 32 above
  // 640.
  const struct {
    int w, h, size, x0, y0;
  } cases[] = {{640, 480, 32, 256, 26}, {320, 240, 16, 128, 12}, {1024, 768, 32, 640, 62}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    const SVcrPanelLayout l = vcrPanelLayout(c.w, c.h);
    EXPECT_EQ(l.size, c.size);
    EXPECT_EQ(l.x0, c.x0);
    EXPECT_EQ(l.y0, c.y0);
  }
  char name[64];
  vcrShortTruckName("Short Name", name, sizeof name);
  EXPECT_STREQ(name, "Short Name");
  vcrShortTruckName("The Quite Long Truck Model Name With Words", name, sizeof name);
  // The cut falls at a blank: with Name the text would be 31 characters long, so it ends after
  // Model, and dots are added.
  EXPECT_STREQ(name, "The Quite Long Truck Model...");
  vcrShortTruckName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", name, sizeof name);
  // Without any blank the name is cut hard at 30 characters and gets no dots.
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  // The first blank may stand anywhere in a truck name of up to 79 characters.
  char longName[96];
  const std::string first(61, 'A'), blankLate = first + " " + std::string(10, 'B');
  // Here the first blank comes after 61 letters, and the cut waits for it. With three dots and the
  // terminator that takes 65 bytes, more than the 64 of the buffer above, hence the larger one.
  vcrShortTruckName(blankLate.c_str(), longName, sizeof longName);
  EXPECT_EQ(std::string(longName), first + "...");
}

}  // namespace
