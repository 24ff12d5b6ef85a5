// A vehicle's section of a situation file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/io/streams.h"
#include "sim/vehicle.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

// Builds a complete section with fixed values, so a test varies only the first key and value pair
// and the optional parts. The optional text goes in after the last fixed value line and must end
// its own lines with newlines. The closing "next" line belongs to no section and marks where the
// reader has to stop.
std::string section(const std::string& key, const std::string& value, const std::string& optional) {
  return "Vehicle 1 of 1 ------------------------\n" + key + "\n" + value +
         "\nwPos\n10,20,30\nbvel\n1,2,44\nwOrient\n0.1,0.3,0.2\np,q,r\n7,8,9\n"
         "faxle.angle,faxle.steering_angle\n0.05,0.25\nfaxle.rtire.on_gnd,faxle.ltire.on_gnd\n1,-1\n"
         "raxle.angle,raxle.steering_angle\n0.5,0\nraxle.rtire.on_gnd,raxle.ltire.on_gnd\n0,1\nxm.gear\n5\n"
         "ap.autopilot,ap.cnumber\n1,0\nap.speed_control,ap.course_control,ap.lasterror\n0.5,0.25,0.125\n" +
         optional + "next\n";
}

// Reads one section, then takes one more line from the same stream. That line is "next" only if
// readState consumed exactly its own lines: stopping early leaves a section line here, and reading
// too far swallows the marker.
void readSection(CVehicle& vehicle, const std::string& text) {
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  vehicle.readState(&in);
  // Starts empty, so stray bytes cannot pass for the marker if the stream has nothing left.
  char rest[32] = "";
  streamReadLine(&in, rest, sizeof rest);
  EXPECT_STREQ(rest, "next") << "the section was read to its end";
}

// The fields set before the read hold stale values that the text does not mention, so the zeros
// checked at the end must come from the read itself.
TEST(VehicleSections, WithoutOptionalPartsTheVehicleStartsAfresh) {
  CVehicle v;
  v.ap.courseToFollow = 3;
  v.damageCode = 9;
  v.heliTimer = 2.0f;
  v.laps = 4;
  v.lapTimes[3] = 60.0f;
  readSection(v, section("staticName", "ram.trk", ""));
  EXPECT_STREQ(v.props->staticName, "ram.trk");
  EXPECT_EQ(v.wPos, CVector(10, 20, 30));
  EXPECT_EQ(v.simData->bvel, CVector(1, 2, 44));
  EXPECT_EQ(v.wOrient, CVector(0.1f, 0.2f, 0.3f)) << "the file gives pitch, bank, heading";
  // The p,q,r line is 7,8,9, while rates holds q, r, p in x, y, z, which gives (8, 9, 7).
  EXPECT_EQ(v.simData->rates, CVector(8, 9, 7)) << "the file gives the rates third, first, second";
  // Wheels are numbered front right 0, front left 1, rear right 2, rear left 3. The front line
  // "1,-1" fills 0 and 1, and the second value of the rear line "0,1" lands in wheel 3.
  EXPECT_EQ(v.wheel(0).on_gnd, 1);
  EXPECT_EQ(v.wheel(1).on_gnd, -1);
  EXPECT_EQ(v.wheel(3).on_gnd, 1);
  EXPECT_EQ(v.xm.gear, 5);
  EXPECT_FLOAT_EQ(v.faxle.steering_angle, 0.25f);
  EXPECT_EQ(v.ap.cnumber, 1) << "course point 0 reads as 1";
  EXPECT_FLOAT_EQ(v.ap.course_control, 0.25f) << "the section's course values outlast the race reset";
  EXPECT_FLOAT_EQ(v.ap.lasterror, 0.125f);
  EXPECT_EQ(v.ap.courseToFollow, 0);
  EXPECT_EQ(v.damageCode, 0u);
  EXPECT_EQ(v.heliTimer, 0.0f);
  EXPECT_EQ(v.laps, 0);
  EXPECT_EQ(v.lapTimes[3], 0.0f);
}

// Without race progress only the progress is cleared: the place, the finish
// and the position along the course are the race's to reset at its start.
TEST(VehicleSections, WithoutRaceProgressOnlyTheProgressIsCleared) {
  CVehicle v;
  v.place = 3;
  v.finished = 1;
  v.segmentFraction = 0.5f;
  v.segmentTime = 2.0f;
  v.laps = 2;
  v.totalracetime = 80.0f;
  v.checkpointTimes[1][4] = 12.0f;
  // The course part is present but no part starting with "^", so the reader goes through an
  // optional part and still has to clear the progress.
  readSection(v, section("staticName", "ram.trk", "!ap.courseToFollow\n6\n"));
  EXPECT_EQ(v.laps, 0);
  EXPECT_EQ(v.totalracetime, 0.0f);
  EXPECT_EQ(v.checkpointTimes[1][4], 0.0f);
  EXPECT_EQ(v.ap.courseToFollow, 6);
  EXPECT_EQ(v.place, 3);
  EXPECT_EQ(v.finished, 1);
  EXPECT_EQ(v.segmentFraction, 0.5f);
  EXPECT_EQ(v.segmentTime, 2.0f);
}

TEST(VehicleSections, ABodyIndexLeavesTheVehicleWithoutATruckName) {
  CVehicle v;
  // An old name is set first, so the empty name below shows that reading a BODY section clears it
  // and does not merely leave a new vehicle's default.
  v.setName("old.trk");
  readSection(v, section("BODY", "7", ""));
  EXPECT_EQ(v.body, 7);
  EXPECT_STREQ(v.props->staticName, "");
}

// Each value line is read as its scan reads it: a line with fewer values
// sets those it gives and the fields it does not reach keep what they held;
// text after the last value is not looked at; the section is read to its end.
TEST(VehicleSections, ValueLinesReadAsTheirScansRead) {
  // Returns the section with the value line under one key replaced. The key must be a whole line
  // of the section, as the search includes the newlines on both sides. For "wPos" the match is 6
  // characters long, 4 for the key and 2 for the newlines, so the value starts 6 after it and runs
  // to the next newline.
  auto with = [](const std::string& key, const std::string& value) {
    std::string text = section("staticName", "ram.trk", "@damageCode\n12 zones\n");
    const size_t at = text.find("\n" + key + "\n") + key.size() + 2;
    return text.replace(at, text.find('\n', at) - at, value);
  };
  struct Case {
    const char* key;
    const char* value;
    std::function<void(const CVehicle&)> check;
  };
  // Values a line does not reach are expected to be the presets made in the loop below: "10,20"
  // for wPos leaves z at -1, and a lone "1" for the autopilot line leaves cnumber at 9.
  const Case cases[] = {
      {"wPos", "10,20", [](const CVehicle& v) { EXPECT_EQ(v.wPos, CVector(10, 20, -1)); }},
      {"wPos", "10,20,30,40", [](const CVehicle& v) { EXPECT_EQ(v.wPos, CVector(10, 20, 30)); }},
      {"wPos", "10,20,30 ft", [](const CVehicle& v) { EXPECT_EQ(v.wPos, CVector(10, 20, 30)); }},
      {"bvel", "1", [](const CVehicle& v) { EXPECT_EQ(v.simData->bvel, CVector(1, -1, -1)); }},
      {"faxle.rtire.on_gnd,faxle.ltire.on_gnd", "1",
       [](const CVehicle& v) {
         EXPECT_EQ(v.wheel(0).on_gnd, 1);
         EXPECT_EQ(v.wheel(1).on_gnd, 7);
       }},
      {"xm.gear", "6th", [](const CVehicle& v) { EXPECT_EQ(v.xm.gear, 6); }},
      {"ap.autopilot,ap.cnumber", "1", [](const CVehicle& v) { EXPECT_EQ(v.ap.cnumber, 9); }},
      {"@damageCode", "12 zones", [](const CVehicle& v) { EXPECT_EQ(v.damageCode, 12u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    // Each case gets a new vehicle whose presets differ from the values in the section, so a field
    // that was kept can be told from one that was read or zeroed.
    CVehicle v;
    v.wPos = CVector(-1, -1, -1);
    v.simData->bvel = CVector(-1, -1, -1);
    v.wheel(1).on_gnd = 7;
    v.ap.cnumber = 9;
    readSection(v, with(c.key, c.value));
    c.check(v);
    EXPECT_FLOAT_EQ(v.ap.lasterror, 0.125f) << "the lines after it read as usual";
  }
}

TEST(VehicleSections, RaceProgressCountsCheckpointsOfEveryLap) {
  // checkpointCount is a global shared with other tests. A failed EXPECT does not leave the
  // function, so the restore at the end is still reached.
  const int saved = checkpointCount;
  checkpointCount = 8;
  std::string progress = "^segments,laps,staged,bonusLaps,finishedRace,nextcheckpoint\n5,2,1,0,1,3\n"
                         "totalracetime,fastestLap,dragTimer\n100,45.5,0\n";
  // The text carries times for every possible lap and checkpoint, not just for the 2 laps driven.
  // Each number encodes its place: lap 19 has time 19 + 40 = 59, and its checkpoint 31 has 19 *
  // 100 + 31 = 1931, so a shifted read shows up as a wrong value.
  for (int lap = 0; lap < kMaxRaceLaps; ++lap) {
    progress += "***Lap time***\n" + std::to_string(lap + 40) + "\n*****Checkpoint times*****\n";
    for (int c = 0; c < kMaxLapCheckpoints; ++c) progress += std::to_string(lap * 100 + c) + "\n";
  }
  CVehicle v;
  // The progress line gives finishedRace as 1, so a reader that stored it would change this 0.
  v.finished = 0;
  readSection(v, section("staticName", "ram.trk",
                         "!ap.courseToFollow\n2\n@damageCode\n4000000000\n$heliTimer,heliTheta,heliPhi,heliPsi\n"
                         "1.5,0.1,0.2,0.3\nheliPos\n4,5,6\n" + progress));
  EXPECT_EQ(v.ap.courseToFollow, 2);
  // This value is above 2147483647, the largest signed 32-bit number, so it survives only if it is
  // read as unsigned.
  EXPECT_EQ(v.damageCode, 4000000000u);
  EXPECT_FLOAT_EQ(v.heliTimer, 1.5f);
  EXPECT_EQ(v.heliPos, CVector(4, 5, 6));
  EXPECT_EQ(v.laps, 2);
  // The race-wide checkpoint is not in the text but follows from the others: 8 checkpoints per lap
  // * 2 laps + next checkpoint 3 = 19.
  EXPECT_EQ(v.raceCheckpoint, 19);
  EXPECT_FLOAT_EQ(v.fastestLap, 45.5f);
  EXPECT_FLOAT_EQ(v.lapTimes[19], 59.0f);
  EXPECT_FLOAT_EQ(v.checkpointTimes[19][31], 1931.0f);
  EXPECT_EQ(v.finished, 0) << "the section's finished value is read and dropped";
  checkpointCount = saved;
}

// A vehicle at the end of a race: on lap 3 past checkpoint 5 with its times,
// moving, steering, in fifth gear with a shift asked for, and damaged.
void raceWorn(CVehicle& v) {
  // Each field gets a value that no reset gives it, so a field that a reset forgets fails its
  // check. Flags outside this list, such as finished, are left to the caller.
  v.segments = 70;
  v.laps = 3;
  v.staged = 12;
  v.bonusLaps = 1;
  v.nextcheckpoint = 5;
  // Matches 3 laps of 8 checkpoints plus 5, so it agrees with the other fields only where
  // checkpointCount is 8.
  v.raceCheckpoint = 29;
  v.totalracetime = 150.0f;
  v.fastestLap = 48.0f;
  v.dragTimer = 4.0f;
  v.lapTimes[19] = 50.0f;
  v.checkpointTimes[19][31] = 12.0f;
  v.simData->bvel = CVector(1, 2, 60);
  v.simData->rates = CVector(0.1f, 0.2f, 0.3f);
  for (int i = 0; i < 4; ++i) {
    tireStruct& t = v.wheel(i);
    t.bvel = t.gvel = t.bforce = CVector(3, 4, 5);
    t.htUnderSurf = 0.5f;
    // Neither 1 nor -1, the two values a reset gives the wheels.
    t.on_gnd = 0;
  }
  for (axleStruct* a : {&v.faxle, &v.raxle}) a->steering_angle = a->rollRate = a->spare = 0.4f;
  // Gear numbers are offset: 4 is first gear, so fifth is 8.
  v.xm.gear = 8;
  v.xm.shiftRequest = -1;
  v.damageCode = 0x2A;
}

// The narrow reset must leave gear, damage and velocity alone, while the full one clears both
// progress and motion.
TEST(VehicleResets, RaceProgressAloneOrWithTheMotion) {
  CVehicle v;
  raceWorn(v);
  resetRaceProgress(&v);
  for (int value : {v.segments, v.laps, v.staged, v.bonusLaps, v.nextcheckpoint, v.raceCheckpoint}) EXPECT_EQ(value, 0);
  for (float value : {v.totalracetime, v.fastestLap, v.dragTimer, v.lapTimes[19], v.checkpointTimes[19][31]})
    EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(v.xm.gear, 8) << "the motion is left as it was";
  EXPECT_EQ(v.damageCode, 0x2Au);
  EXPECT_EQ(v.simData->bvel.z, 60.0f);

  // The first reset has already zeroed the progress, so it is filled again to show that
  // resetVehicleState clears it by itself.
  raceWorn(v);
  resetVehicleState(&v);
  EXPECT_EQ(v.laps, 0);
  EXPECT_EQ(v.lapTimes[19], 0.0f);
  EXPECT_EQ(v.simData->bvel, CVector());
  EXPECT_EQ(v.simData->rates, CVector());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const tireStruct& t = v.wheel(i);
    EXPECT_EQ(t.bvel, CVector());
    EXPECT_EQ(t.gvel, CVector());
    EXPECT_EQ(t.bforce, CVector());
    EXPECT_EQ(t.htUnderSurf, 0.0f);
    EXPECT_EQ(t.on_gnd, i % 2 == 0 ? 1 : -1) << "right wheels 1, left wheels -1";
  }
  for (const axleStruct* a : {&v.faxle, &v.raxle}) {
    EXPECT_EQ(a->steering_angle, 0.0f);
    EXPECT_EQ(a->rollRate, 0.0f);
    EXPECT_EQ(a->spare, 0.0f);
  }
  EXPECT_EQ(v.xm.gear, 4) << "first gear";
  EXPECT_EQ(v.xm.shiftRequest, 0);
  EXPECT_EQ(v.damageCode, 0u);
}

// Before the next level the situation leaves no vehicle slot with the last
// race's progress or motion, counted or not.
TEST(VehicleResets, TheSituationClearsEverySlot) {
  // Fills the whole array without regard to vehicleCount, so slots beyond the count are tested
  // too.
  for (CVehicle& v : gSituation.vehicles) raceWorn(v);
  gSituation.resetVehicles();
  for (int i = 0; i < kMaxVehicles; ++i) {
    SCOPED_TRACE(i);
    const CVehicle& v = gSituation.vehicles[i];
    EXPECT_EQ(v.laps, 0);
    EXPECT_EQ(v.raceCheckpoint, 0);
    EXPECT_EQ(v.totalracetime, 0.0f);
    EXPECT_EQ(v.simData->bvel, CVector());
    EXPECT_EQ(v.xm.gear, 4);
    EXPECT_EQ(v.damageCode, 0u);
  }
}

// The three components of each vector differ, so an order swapped in writing but not swapped back
// in reading would show. The fractions are exact in binary and short in decimal, which lets the
// exact comparisons hold after a trip through text.
TEST(VehicleSections, AWrittenSectionReadsBack) {
  CVehicle a;
  a.setName("ram.trk");
  a.wPos = CVector(1.5f, 2.25f, -3);
  a.wOrient = CVector(0.5f, 1.25f, 0.125f);
  a.simData->rates = CVector(1, 2, 3);
  a.xm.gear = 6;
  a.ap.courseToFollow = 1;
  a.damageCode = 77;
  a.heliTimer = 3.0f;
  COutStreamMemory out;
  a.writeState(&out);
  // writeState ends with the section, so the marker that readSection expects is added here.
  streamPrintf(&out, "next\n");
  CVehicle b;
  // The string is built from pointer and size, so it does not rely on a terminating zero in the
  // stream's buffer.
  readSection(b, std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size())));
  EXPECT_STREQ(b.props->staticName, "ram.trk");
  EXPECT_EQ(b.wPos, a.wPos);
  EXPECT_EQ(b.wOrient, a.wOrient);
  EXPECT_EQ(b.simData->rates, a.simData->rates);
  EXPECT_EQ(b.xm.gear, 6);
  EXPECT_EQ(b.ap.courseToFollow, 1);
  EXPECT_EQ(b.damageCode, 77u);
  EXPECT_FLOAT_EQ(b.heliTimer, 3.0f);
}

TEST(VehicleSections, RaceProgressIsWrittenOnlyForASavedGame) {
  const int saved = checkpointCount;
  checkpointCount = 8;
  CVehicle a;
  a.setName("ram.trk");
  raceWorn(a);
  // Adds entries at the start of the tables to the late ones from raceWorn, so both ends of the
  // written range are checked.
  a.lapTimes[0] = 61.25f;
  a.checkpointTimes[0][7] = 55.5f;
  a.finished = 1;
  COutStreamMemory plain;
  a.writeState(&plain);
  const std::string plainText(reinterpret_cast<const char*>(plain.data()), size_t(plain.size()));
  EXPECT_EQ(plainText.find('^'), std::string::npos) << "no race progress without the saved-game writer";

  // The flag is global and decides whether writeState adds the progress part, so it is on for this
  // one call and cleared straight after.
  gWritingSavedGame = 1;
  COutStreamMemory out;
  a.writeState(&out);
  gWritingSavedGame = 0;
  streamPrintf(&out, "next\n");
  const std::string text(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  EXPECT_NE(text.find("^segments,laps,staged,bonusLaps,finishedRace,nextcheckpoint\n70,3,12,1,0,5\n"),
            std::string::npos)
      << "the finished value is written as 0";
  CVehicle b;
  readSection(b, text);
  EXPECT_EQ(b.segments, 70);
  EXPECT_EQ(b.laps, 3);
  EXPECT_EQ(b.staged, 12);
  EXPECT_EQ(b.bonusLaps, 1);
  EXPECT_EQ(b.nextcheckpoint, 5);
  // Rebuilt while reading from checkpointCount, laps and nextcheckpoint, which is why the count
  // must be 8 before readSection runs: 8 * 3 + 5 = 29.
  EXPECT_EQ(b.raceCheckpoint, 8 * 3 + 5);
  EXPECT_FLOAT_EQ(b.totalracetime, 150.0f);
  EXPECT_FLOAT_EQ(b.fastestLap, 48.0f);
  EXPECT_FLOAT_EQ(b.dragTimer, 4.0f);
  EXPECT_FLOAT_EQ(b.lapTimes[0], 61.25f);
  EXPECT_FLOAT_EQ(b.lapTimes[19], 50.0f);
  EXPECT_FLOAT_EQ(b.checkpointTimes[0][7], 55.5f);
  EXPECT_FLOAT_EQ(b.checkpointTimes[19][31], 12.0f);
  EXPECT_EQ(b.damageCode, 0x2Au);
  checkpointCount = saved;
}

}  // namespace
