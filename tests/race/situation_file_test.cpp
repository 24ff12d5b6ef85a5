/*
 * Checks the situation reader, its writer and the level set-up that follows a read, using a
 * generated sample level and short texts composed in memory. A test usually fills an
 * SSituationText, changes one part and passes text() to SituationFiles::read, which parses a
 * memory stream; where files or the set-up matter, it writes the text into the world folder and
 * calls gSituation.load. Results land in globals such as gSituation, raceType, gEnvLight and
 * gObjectPaths, so the SituationFiles fixture clears much of that state around a test, and tests
 * restore by hand what the fixture leaves alone. Inputs that stop the program are tried in the
 * death-test suites near the end, on the same fixtures.
 */
#include "race/situation_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/byte_order.h"
#include "foundation/io/lzw.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/ai_manager.h"
#include "race/category_names.h"
#include "race/event_script.h"
#include "race/game_menus.h"
#include "race/game_message.h"
#include "race/hot_lap.h"
#include "race/level_indicator.h"
#include "race/mission.h"
#include "race/one_profile.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/replay.h"
#include "race/showroom.h"
#include "sim/race_progress.h"
#include "render/model_3d.h"
#include "render/model_writer.h"
#include "render/texture_cache.h"
#include "scene/display_list.h"
#include "scene/view.h"
#include "sim/simulation.h"
#include "sim/vehicle_stats.h"
#include "sound/sound.h"
#include "support/fatal_reports.h"
#include "support/math_expect.h"
#include "support/run_tool.h"
#include "support/scoped_message_table.h"
#include "world/backdrop.h"
#include "world/course.h"
#include "world/env_light.h"
#include "world/level.h"
#include "world/model_manager.h"
#include "world/object_path.h"
#include "world/stadium.h"
#include "world/water.h"
#include "world/weather.h"
#include "world/world_test_support.h"
#include "support/refused_allocation.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;


// ---------------------------------------------------------------- situation texts

// One vehicle section without its optional parts.
std::string vehicleSection(const char* truck, float x) {
  // The heading stays "1 of 1" however many sections a test strings together; TenVehiclesLoad
  // shows that the order of the sections decides the slot. std::to_string turns 9 into "9.000000"
  // and NAN into "nan", which the corrupt-file cases use to place a vehicle nowhere.
  return "Vehicle 1 of 1 ------------------------\nstaticName\n" + std::string(truck) + "\nwPos\n" +
         std::to_string(x) +
         ",2,3\nbvel\n0,0,0\nwOrient\n0,0,0\np,q,r\n0,0,0\nfaxle.angle,faxle.steering_angle\n0,0\n"
         "faxle.rtire.on_gnd,faxle.ltire.on_gnd\n1,-1\nraxle.angle,raxle.steering_angle\n0,0\n"
         "raxle.rtire.on_gnd,raxle.ltire.on_gnd\n1,-1\nxm.gear\n4\nap.autopilot,ap.cnumber\n0,0\n"
         "ap.speed_control,ap.course_control,ap.lasterror\n0,0,0\n";
}

// A box block of the current format.
std::string collideBlock(int number, const char* model, const CVector& p, int parent, const char* name = "ROCK") {
  char text[512];
  // The order of the lines is the format, since the names stand only in the trailing remarks. With
  // a one-digit number the text opens with the twelve characters "{ 1 CCollide", a length that the
  // tag mismatch case relies on when it overwrites the class name.
  formatText(text, sizeof text,
             "{ %d CCollide\n\t\"%s\"    // name\n\t\"%s\"    // staticName\n\t2,2,2    // size\n"
             "\t%g,%g,%g    // wPos\n\t0,0,0    // wOrient\n\t0    // mass\n\t0    // priority\n"
             "\t\"\"    // soundEffectWavName\n\t\"\"    // continuousWavName\n\t%d    // parent\n"
             "\t0.0333333    // timePerFrame\n\t0    // castShadowOnMe\n\t2    // collisionType\n} CCollide\n",
             number, name, model, double(p.x), double(p.y), double(p.z), parent);
  return text;
}

// A legacy box record of type 1 (CCollide with a model).
std::string legacyRecord(int number, const CVector& p, int parent, const char* model = "rock.smf") {
  char text[512];
  // Older records label their values on lines of their own instead of using braces. The parent is
  // a number counted from 1, with 0 for none, so parent 2 names the object of the second record.
  formatText(text, sizeof text,
             "Box %d\nwPos\n%g,%g,%g\nwOrient\n0,0,0\nmodel\n%s\nmass\n0\nvelocity\n0,0,0\nangular\n0,0,0\n"
             "!type\n1,0\n#parent\n%d\n",
             number, double(p.x), double(p.y), double(p.z), model, parent);
  return text;
}

// One course record, a stadium that is switched off and two backdrop names. The backdrop comes
// last, so a test that finds backdropCount at 2 knows that the reader stayed in step with the
// lines of every section before it.
const char* const kCourseAndEnd =
    "*** Course ***\nc1Count,course_direction\n1,0\n********************************************* 1\n"
    "ctype,cspeed_type\n1,1\ncstart\n0,0,0\ncend\n300,0,400\ncdec_point,cspeed,lastentry\n20,60,0\n"
    "*** Stadium ***\n!stadiumFlag,x,z,sx,sz,stadiumModelName\n0,64,64,8,10,none\n"
    "*** Backdrop ***\nbackdropType,backdropCount\n3,2\nbackdropModelName\nhills.smf\nsky.smf\n";

// The parts of a situation text of a given version.
struct SSituationText {
  // Decides which parts text() writes and in which layout. It is independent of the version line:
  // with an empty first the number is not written at all, yet the older layout is still chosen by
  // this field.
  int version = 7;
  std::string first = "Version";  // the version line; empty for a version-2 file
  std::string level = "sample.lvl";
  // False leaves out the whole block from the track name to the ambient line, which the reader
  // must then replace with defaults.
  bool racePart = true;
  std::string raceType = "3";
  std::string view = "viewmode,spotd,spotp,spoth,zoom\n3,1000,20,30,2\n";
  bool raceClock = true;
  std::string clock = "1.5,2.5,0";  // racetime, raceStartTime and the unused third
  std::string vehicles = "0\n";   // count and sections
  std::string typeList = "CCollide 3\n";
  // Written as it stands and not counted from typeList, so a test that lists a second class has to
  // raise it as well.
  int typeCount = 1;
  // Also independent of names and blocks, which lets a test announce 3001 objects, or -2, without
  // supplying them.
  int boxCount = 0;
  std::string names;   // version 7: the name list; before: nothing
  std::string blocks;  // version 7: the blocks; before: the legacy records
  std::string sections;  // between the boxes and the course
  std::string tail = kCourseAndEnd;

  // Puts the parts together in file order. A part that a version lacks is left out, and the filler
  // lines that older versions carry are added, so the same object gives a readable text for
  // versions 2 to 7.
  std::string text() const {
    std::string t;
    // The label and the number go together: without them the level name becomes the first line,
    // which is how a version 2 file begins.
    if (!first.empty()) t += first + "\n" + std::to_string(version) + "\n";
    t += level + "\n";
    if (version >= 4) t += "authorName\nAn Author\n";
    if (version >= 5) t += "detailed description\nA test level.\n";
    if (racePart) {
      t += "!Race Track Name\nTest Track\n";
      // Before version 5 four further lines follow the track name, and eight follow the logo.
      // Their contents are arbitrary but their number matters: one line more or less would shift
      // the race type onto the wrong line.
      if (version < 5) t += "a\nb\nc\nd\n";
      t += "Track Logo .BMP file\nlogo.bmp\n";
      if (version < 5) t += "1\n2\n3\n4\n5\n6\n7\n8\n";
      t += "Track Race Type\n" + raceType + "\n@Redbook Audio Track\n4\n!ambient sound,track length,weather mask\n7,123.5,5\n";
    }
    t += view;
    if (raceClock)
      t += "$racetime, raceStartTime, dragDebugTimer\n" + clock + "\n"
           "controlflag, autoShift, autoStage, bothStaged, bothStagedPrev\n0,1,0,0,0\nstageComFlag, bonusLapFlag\n0,1\n";
    t += "*** Vehicles ***\n";
    // Before version 6 one section stands ahead of the vehicle count and is not included in it.
    // Its truck and its x of 9 differ from those of the counted sections, so a test can tell where
    // it ended up.
    if (version < 6) t += vehicleSection("old.trk", 9.0f);
    t += vehicles;
    // A count of 1 and the thirteen lines of that one record. Blank lines are enough, because the
    // reader merely has to pass over them.
    if (version < 6) t += "1\n" + std::string(13, '\n');
    t += "*** Boxes ***\n";
    // Version 7 names the classes and their format versions first, then lists the class of each
    // object, then gives the data blocks. Earlier versions have a bare count followed by the
    // records, which carry their own type.
    if (version >= 7) {
      t += "// boxTypeList\n" + std::to_string(typeCount) + "\n" + typeList + "// boxCount\n" + std::to_string(boxCount) +
           "\n// Box name list\n" + names + "// Box data list\n" + blocks;
    } else {
      t += std::to_string(boxCount) + "\n" + blocks;
      // Two more counts close the old box part: a 0 with no record after it, then a 1 with a
      // record of seventeen lines. ANegativeCountReadsNoEntriesAndTheRestOfTheFileLoads edits this
      // stretch by searching for exactly this text.
      if (version < 6) t += "0\n1\n" + std::string(17, '\n');
    }
    return t + sections + tail;
  }
};

// ---------------------------------------------------------------- fixtures

// The sample level, written once by its maker into a folder that every test
// runs in.
class SituationFiles : public ::testing::Test {
 protected:
  // GoogleTest calls this once for each suite that uses the fixture, so the derived
  // GroundBoxLayers and the two death-test suites each build a folder of their own. What a test
  // writes into the folder stays for the later tests of that suite unless it is removed.
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    // The level, and the trucks' data with the driver figure that every
    // level's textures load.
    for (const char* tool : {"make_sample_level", "make_sample_truck"}) {
      const SRun run = runTool(tool, quoted(sInstall->path()));
      // A tool that fails is reported together with its output, but the loop goes on, so the log
      // shows the result of both tools.
      if (run.exitCode != 0) ADD_FAILURE() << tool << " failed: " << run.output;
    }
  }
  static void TearDownTestSuite() {
    delete sInstall;
    // The next suite assigns a new folder to the same static pointer.
    sInstall = nullptr;
  }

  // inDir is initialised before the constructor body runs, so the initialisations below already
  // happen inside the generated install. The globals they reset are shared by the whole test
  // program.
  SituationFiles() : inDir(sInstall->path()) {
    gGround->init();
    gRace.init();
    CleanSituation::clear();
    detailLevel = 2;
    gWeather.setWeather(0);
    gReplayState = 0;
    // read() hands the reader a stream that has no name. The error texts quote
    // gSituation.fileName, and this is where the "test.sit" in the expected messages comes from.
    copyText(gSituation.fileName, sizeof gSituation.fileName, "test.sit");
  }
  // Runs while inDir is still alive, so the clean-up happens in the install folder. It also resets
  // switches such as noCheckpoints, because an ASSERT can leave a test before its own restoring
  // line.
  ~SituationFiles() override {
    CleanSituation::clear();
    gRace.noCheckpoints = 0;
    gRace.liteLevelName[0] = 0;
    gWeather.setWeather(0);
    gSound.clearContinuousSounds();
    gLevelIndicator.end();
    gGround->kill();
  }

  // tryReadSituation of a text; the error, or "" when it read.
  static std::string read(const std::string& text) {
    // Parses from memory without any file and without the level set-up, so checkpoints and the
    // measured track length are not available after it. The returned string holds its own copy of
    // the text in the local error buffer.
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    char error[512] = "";
    return tryReadSituation(&gSituation, &in, error, sizeof error) ? "" : error;
  }
  // The error and what the reader wrote to the debug trace meanwhile.
  static std::pair<std::string, std::string> readTraced(const std::string& text) {
    ::testing::internal::CaptureStderr();
    // Has to run between the start and the end of the capture. The error comes back as a value and
    // the trace separately, so a test can require that the place in the file appears in the second
    // and not in the first.
    std::string error = read(text);
    return {error, ::testing::internal::GetCapturedStderr()};
  }

  static void writeWorldFile(const std::string& name, const std::string& text) {
    sInstall->write("world/" + name, text);
  }

  static CBox* box(int i) { return gSituation.boxes[i]; }

  static TempDir* sInstall;
  // Makes the install the current folder for the lifetime of the fixture, which lets the game code
  // open its data by relative paths.
  ScopedCurrentFolder inDir;
};

TempDir* SituationFiles::sInstall = nullptr;

// Everything the sample level's maker puts into it, as read back.
void expectSampleLevel(const char* fileName) {
  // Shared by the plain and the light form of the level, which must give the same world. An ASSERT
  // in here leaves just this helper, so the checks that a caller makes afterwards still run.
  CSituation& s = gSituation;
  EXPECT_EQ(s.version, 7);
  EXPECT_STREQ(s.fileName, fileName);
  EXPECT_STREQ(s.baseName, "sample");
  EXPECT_STREQ(s.raceTrackName, "Sample Lake");
  EXPECT_STREQ(s.authorName, "Dunecrest tools");
  EXPECT_EQ(raceType, 2);
  EXPECT_EQ(gCdTrack, 2);
  EXPECT_EQ(gWeatherMask, 0x0F);
  EXPECT_EQ(gLevelType, 1);
  EXPECT_EQ(gMainView.mode, 5);

  // The player's truck at the start of the first straight, facing +x.
  // Seven more grid places behind it, every second one to its left.
  ASSERT_EQ(s.vehicleCount, 8);
  EXPECT_EQ(gPlayerVehicle, &s.vehicles[0]);
  EXPECT_STREQ(s.vehicles[0].props->staticName, "sample.trk");
  EXPECT_NEAR(s.vehicles[0].wPos.x, 3900.0f, 1e-3f);
  EXPECT_NEAR(s.vehicles[0].wPos.z, 3696.0f, 1e-3f);
  EXPECT_NEAR(s.vehicles[0].wOrient.y, kPi / 2.0f, 1e-4f);
  EXPECT_STREQ(s.vehicles[1].props->staticName, "hauler.trk");
  EXPECT_NEAR(s.vehicles[1].wPos.x, 3870.0f, 1e-3f);
  EXPECT_NEAR(s.vehicles[1].wPos.z, 3706.0f, 1e-3f);
  EXPECT_NEAR(s.vehicles[1].wOrient.y, kPi / 2.0f, 1e-4f);
  // The places step back 30 feet along x and alternate between two lanes. Place 3, for instance,
  // stands at x = 3900 - 90 = 3810 and, being odd, at z = 3706.
  for (int i = 2; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(s.vehicles[i].wPos.x, 3900.0f - 30.0f * float(i), 1e-3f);
    EXPECT_NEAR(s.vehicles[i].wPos.z, i % 2 ? 3706.0f : 3696.0f, 1e-3f);
    EXPECT_NEAR(s.vehicles[i].wPos.y, 22.0f, 0.1f) << "2 ft above the flat ground";
    EXPECT_NEAR(s.vehicles[i].wOrient.y, kPi / 2.0f, 1e-4f);
  }

  // Four gates, three fence panels, four barrels, a sign, a standing barrel and a boat.
  ASSERT_EQ(s.boxCount, 14);
  const CVector gates[4] = {{4096, 0, 3696}, {4496, 0, 4096}, {4096, 0, 4496}, {3696, 0, 4096}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CCheckpoint* gate = boxCast<CCheckpoint>(s.boxes[i]);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->name, "CP" + std::to_string(i + 1));
    EXPECT_NEAR(gate->wPos.x, gates[i].x, 1e-3f);
    EXPECT_NEAR(gate->wPos.z, gates[i].z, 1e-3f);
    // A gate has no model to draw; its size alone describes the opening, and the checkpoint copies
    // checked further down take theirs from it.
    EXPECT_EQ(gate->props->model, nullptr);
  }
  for (int i = 4; i < 7; ++i) {
    SCOPED_TRACE(i);
    const CCollide* fence = boxCast<CCollide>(s.boxes[i]);
    ASSERT_NE(fence, nullptr);
    EXPECT_STREQ(fence->props->staticName, "fence.smf");
    ASSERT_NE(fence->props->model, nullptr);
    expectNear(fence->props->size, CVector(20, 4, 0.5f), 1e-4f);
    // The bounding radius is half the diagonal of the size: a panel of 20 by 4 by 0.5 gives the
    // length of (10, 2, 0.25), about 10.2 feet.
    EXPECT_NEAR(fence->props->boundRadius, CVector(10, 2, 0.25f).length(), 1e-4f);
    EXPECT_EQ(fence->isDynamic, 0);
    EXPECT_NEAR(fence->wPos.x, 4076.0f + 20.0f * float(i - 4), 1e-3f);
  }
  for (int i = 7; i < 11; ++i) {
    SCOPED_TRACE(i);
    const CCollide* barrel = boxCast<CCollide>(s.boxes[i]);
    ASSERT_NE(barrel, nullptr);
    EXPECT_STREQ(barrel->props->staticName, "barrel.smf");
    // Compares pointers, not contents: objects with the same model refer to one property set, so a
    // change made through one barrel shows in the others too.
    EXPECT_EQ(barrel->props, s.boxes[7]->props) << "one property set per model";
    expectNear(barrel->props->size, CVector(2, 3, 2), 1e-4f);
    EXPECT_FLOAT_EQ(barrel->mass, 10.0f);
    EXPECT_EQ(barrel->isDynamic, 1);
    EXPECT_STREQ(barrel->props->soundEffectWavName, "barrel.wav");
  }

  // The checkpoint copies: as placed, and widened three times across and twice up.
  ASSERT_EQ(checkpointCount, 4);
  // A gate of 60 by 30 by 4 becomes 180 by 60 by 4 in its wide copy. The radius has to be worked
  // out again from the new size, half of which is (90, 30, 2), or about 94.9 feet.
  for (int i = 0; i < 4; ++i) {
    expectNear(s.checkpoints[i].props->size, CVector(60, 30, 4), 1e-4f);
    expectNear(s.wideCheckpoints[i].props->size, CVector(180, 60, 4), 1e-4f);
    EXPECT_NEAR(s.wideCheckpoints[i].props->boundRadius, CVector(90, 30, 2).length(), 1e-3f);
  }
  EXPECT_EQ(s.trainCount, 0);
  EXPECT_EQ(s.treasure, nullptr);
  EXPECT_EQ(s.physicsCandidateCount, 7);

  // The lamp, the course (700-foot sides, corners cut 50 feet each way).
  EXPECT_NE(boxCast<CNonCollideFacing>(s.boxes[11]), nullptr);
  EXPECT_NE(boxCast<CNonCollide>(s.boxes[12]), nullptr);
  EXPECT_EQ(s.boxes[12]->props, s.boxes[7]->props) << "one property set per model";
  // The boat circles the lake on a closed path of six spline points.
  EXPECT_NE(boxCast<CNonCollide>(s.boxes[13]), nullptr);
  ASSERT_EQ(gObjectPaths.pathCount, 1);
  EXPECT_EQ(gObjectPaths.paths[0].object, s.boxes[13]);
  EXPECT_EQ(gObjectPaths.paths[0].pointCount, 6);
  // A circle of radius 150 measures about 942.5 feet. The path is a spline through six points and
  // only approximates it, hence the margin of 15 feet.
  EXPECT_NEAR(gObjectPaths.paths[0].totalLength, 2.0f * kPi * 150.0f, 15.0f);

  // The lamp over the fence, four corner lamps with cones, a blinking
  // beacon; on the first straight a blinking lamp over the gate and a
  // searchlight that turns its cone round.
  ASSERT_EQ(gEnvLight.count, 8);
  EXPECT_STREQ(gEnvLight.lights[0].sourceTexture.name, "LAMP.RAW");
  EXPECT_STREQ(gEnvLight.lights[0].coneTexture.name, "");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(gEnvLight.lights[i].isOn, 1);
  for (int i : {1, 2, 3, 4, 7}) EXPECT_STREQ(gEnvLight.lights[i].coneTexture.name, "LGTCONE.RAW");
  EXPECT_EQ(gEnvLight.lights[5].msOn, 250);
  EXPECT_EQ(gEnvLight.lights[5].msOff, 250);
  EXPECT_GT(gEnvLight.lights[5].headingSpinSpeed, 0.0f);
  EXPECT_EQ(gEnvLight.lights[6].msOn, 400);
  EXPECT_EQ(gEnvLight.lights[6].msOff, 400);
  EXPECT_EQ(gEnvLight.lights[6].headingSpinSpeed, 0.0f);
  EXPECT_EQ(gEnvLight.lights[7].msOff, 0);
  EXPECT_FLOAT_EQ(gEnvLight.lights[7].headingSpinSpeed, 1.2f);
  EXPECT_EQ(CCourse::courses[0].c1Count, 8) << "four straights, each with its arc";
  // Four sides of 700 feet and four corner cuts of about 70.7 feet, the diagonal of 50 by 50, add
  // up to roughly 3082.8 feet.
  EXPECT_NEAR(gTrackLength, 4.0f * 700.0f + 4.0f * std::sqrt(2.0f * 50.0f * 50.0f), 0.01f);
  EXPECT_EQ(CStadium::stadiumFlag, 0);
  EXPECT_STREQ(CStadium::stadiumModelName, "none");
  EXPECT_EQ(backdropCount, 0);

  // The display grid holds the fences, the sign and the standing barrel; the loose barrels and the boat move.
  int staticObjects = 0;
  // This loop takes column 0 of each row and the next one the remaining columns, so together they
  // visit every cell once. The objects of a cell are chained through gridNext, and three panels,
  // the sign and the standing barrel make five.
  for (auto& row : gDisplayList.grid)
    for (CBox* o = row[0]; o; o = o->gridNext) ++staticObjects;
  for (int row = 0; row < kDisplayGridSize; ++row)
    for (int column = 1; column < kDisplayGridSize; ++column)
      for (CBox* o = gDisplayList.grid[row][column]; o; o = o->gridNext) ++staticObjects;
  EXPECT_EQ(staticObjects, 5);
  EXPECT_EQ(gDisplayList.movingCount, 5) << "the loose barrels and the boat its path moves";
}

// ---------------------------------------------------------------- the sample level

TEST_F(SituationFiles, TheSampleLevelLoadsWithEveryObjectInPlace) {
  // The counter belongs to the whole program and earlier tests may have raised it, so the check is
  // made on the difference.
  const int32_t statsLoads = gStatsHookCalls.load;
  gSituation.load("sample.sit", 1);
  expectSampleLevel("sample.sit");
  EXPECT_EQ(gStatsHookCalls.load, statsLoads + 1) << "the statistics' load hook";
  // Each grid place's section is headed with its own number.
  const std::string text = sInstall->read("world/sample.sit");
  // Each search starts at the previous hit, which demands that the headings appear in ascending
  // order and not merely somewhere in the file.
  size_t at = 0;
  for (int i = 1; i <= 8; ++i) {
    const std::string header = "\nVehicle " + std::to_string(i) + " of 8 ---";
    SCOPED_TRACE(header);
    at = text.find(header, at);
    ASSERT_NE(at, std::string::npos);
  }
  // Starting one character later skips the eighth heading itself; a further hit would be a ninth
  // section.
  EXPECT_EQ(text.find("\nVehicle ", at + 1), std::string::npos) << "eight vehicle sections";
  // Its terrain: flat ground at 20 feet round the circuit, the lake's
  // bottom at 10 feet under water at 17.
  EXPECT_NEAR(gGround->groundHeight(CVector(3900, 0, 3696)), 20.0f, 1.0f / 32.0f);
  EXPECT_NEAR(gGround->groundHeight(CVector(4096, 0, 4096)), 10.0f, 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(getWaterLevel(), 17.0f);
  EXPECT_STREQ(gAltitudeFileName, "sample.raw");
  EXPECT_STREQ(gLevel.detailTexture, "DETAIL.RAW");
  // Every named loading step was shown.
  EXPECT_EQ(gLevelIndicator.stepsDone, 9);
  EXPECT_STREQ(gLevelIndicator.lastStepName, "Loading truck models");
}

TEST_F(SituationFiles, CourseArcsStandOnTheLevelsOwnTerrainOnTheFirstLoad) {
  // The course is read before the level's terrain comes in: a first load
  // after a flat start and a second load give the same arcs, each centre at
  // the height of the terrain under it (the sample circuit's 20 ft).
  courseStruct loads[2];
  // The course is copied before the next pass, since another load overwrites the static
  // CCourse::courses. Resetting the ground to height 0 in between is what makes the test sharp: an
  // arc measured too early would stand at 0 instead of 20.
  for (courseStruct& c : loads) {
    gSituation.load("sample.sit", 1);
    c = CCourse::courses[0];
    gGround->kill();
    gGround->init();  // flat ground at 0 before the next load
  }
  ASSERT_GT(loads[0].c1Count, 0);
  // Records count from 1 and the circuit alternates straight and arc, so the arcs are records 2,
  // 4, 6 and 8.
  for (int r = 2; r <= loads[0].c1Count; r += 2) {
    SCOPED_TRACE(r);
    const course& first = loads[0].records[r];
    ASSERT_EQ(first.ctype, kArcRecord);
    EXPECT_NEAR(first.cstart.y, 20.0f, 1.0f / 32.0f);
    // Exact equality is intended here: both loads do the same arithmetic on the same data, and a
    // difference would mean that something left from the earlier load had an influence.
    EXPECT_EQ(first.cstart.y, loads[1].records[r].cstart.y);
    EXPECT_EQ(first.cBank, loads[1].records[r].cBank);
    EXPECT_EQ(first.cspeed, loads[1].records[r].cspeed);
  }
}

TEST_F(SituationFiles, TheLightLevelCarriesTheSameWorldAndItsTerrain) {
  std::vector<uint8_t> raw;
  // The raw terrain supplies the reference heights, so the comparison is with the samples
  // themselves and not with another load.
  ASSERT_TRUE(readWholeFile("data", "sample.raw", raw));
  gSituation.load("sample.lte", 1);
  expectSampleLevel("sample.lte");
  // The terrain block keeps 256 steps between the lowest and highest sample.
  int low = 0xFFFF, high = 0;
  for (size_t i = 0; i < raw.size(); i += 2) {
    low = std::min<int>(low, readLE16(&raw[i]));
    high = std::max<int>(high, readLE16(&raw[i]));
  }
  // The width of one step, rounded up by adding 1 after the whole division. A range of 1000 gives
  // 1000 / 255 + 1 = 4, so a restored height may differ from its sample by at most 4.
  const int step = (high - low) / 255 + 1;
  // The first tile, an arbitrary one, the one at row 128 and column 128, and the last of the 256
  // by 256. Each sample takes two bytes, hence the doubled index into raw.
  for (int i : {0, 12345, 128 * 256 + 128, 65535}) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(gGround->tiles[i].heights[0], readLE16(&raw[size_t(i) * 2]), step);
  }
}

// What identifies one object, for comparing two loads.
struct SObjectPrint {
  // Holds strings and not pointers, because the objects are destroyed by CleanSituation::clear
  // between the two prints that are compared.
  std::string className, model, name;
  CVector position, angles, size;
  float mass;
  // The parent's number as the files count it, from 1, with 0 for an object without a parent. An
  // address would differ between the loads.
  int parent;
};

// Equal within the six significant digits that the files keep.
void expectSameObjects(const std::vector<SObjectPrint>& got, const std::vector<SObjectPrint>& want) {
  // The sizes have to agree before the loop indexes both lists with the same i; otherwise it could
  // read past the end of the shorter one.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].className, want[i].className);
    EXPECT_EQ(got[i].model, want[i].model);
    EXPECT_EQ(got[i].name, want[i].name);
    // With six significant digits a coordinate such as 4096.12 keeps two decimals, so rounding can
    // move it by 0.005. Angles and sizes are small numbers that keep more decimals, which allows
    // their tighter limits.
    expectNear(got[i].position, want[i].position, 0.01f);
    expectNear(got[i].angles, want[i].angles, 1e-5f);
    expectNear(got[i].size, want[i].size, 1e-5f);
    EXPECT_FLOAT_EQ(got[i].mass, want[i].mass);
    EXPECT_EQ(got[i].parent, want[i].parent);
  }
}

std::vector<SObjectPrint> printObjects() {
  std::vector<SObjectPrint> out;
  for (int i = 0; i < gSituation.boxCount; ++i) {
    const CBox* o = gSituation.boxes[i];
    const CLinkableBox* l = boxCast<CLinkableBox>(o);
    // A null name has to become an empty string first, since a std::string cannot be built from
    // null. boxCast gives null for an object that cannot be linked, and that case counts as having
    // no parent.
    out.push_back({o->getClassRecord()->name, o->props->staticName, o->getName() ? o->getName() : "", o->wPos,
                   o->wOrient, o->props->size, o->mass, l && l->parent ? l->parent->objectIndex + 1 : 0});
  }
  return out;
}

TEST_F(SituationFiles, ASavedLevelReadsBackWithTheSameObjects) {
  gSituation.load("sample.sit", 1);
  const std::vector<SObjectPrint> before = printObjects();
  const CVector truck = gSituation.vehicles[0].wPos;
  const int lights = gEnvLight.count;
  const float length = gTrackLength;
  // Writing also renames the situation in memory, as the next check shows, so a later error text
  // would quote the new name.
  writeSituationFile(&gSituation, "copy.sit");
  EXPECT_STREQ(gSituation.fileName, "copy.sit");
  // The file starts with the format's own label lines.
  EXPECT_EQ(sInstall->read("world/copy.sit").rfind("version\n7\nsample.lvl\nauthorName\n", 0), 0u);

  // Emptied first so that whatever is compared below must have come from copy.sit and not from the
  // load before it.
  CleanSituation::clear();
  gSituation.load("copy.sit", 1);
  expectSameObjects(printObjects(), before);
  expectNear(gSituation.vehicles[0].wPos, truck, 0.01f);
  EXPECT_EQ(gEnvLight.count, lights);
  EXPECT_FLOAT_EQ(gTrackLength, length);
  EXPECT_STREQ(gSituation.raceTrackName, "Sample Lake");
  EXPECT_STREQ(gSituationLevelLine, "sample.lvl");
}

TEST_F(SituationFiles, ASavedGameBringsBackEveryVehiclesRaceProgress) {
  gSituation.load("sample.sit", 1);
  ASSERT_GT(gSituation.vehicleCount, 0);
  // The saved game names the player's truck, which must be listed.
  if (gRace.findTruck(gRace.myTruck(0).fileName) < 0) {
    // The truck list is replaced by a single entry that carries the name which the saved game
    // refers to.
    gRace.truckCount = 1;
    gRace.trucks[0] = STruckInfo{};
    copyText(gRace.trucks[0].fileName, sizeof gRace.trucks[0].fileName, gRace.myTruck(0).fileName);
  }
  gRace.driverCount = 0;
  // Every vehicle at the end of a two-lap race: each gate's split written
  // and the gate passed through the race's own lap counter (the race type
  // held off a circuit meanwhile, so that no finish is announced).
  const int gates = std::min(int(checkpointCount), kMaxLapCheckpoints);
  ASSERT_GT(gates, 0);
  const int savedType = raceType;
  raceType = 0;
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    v.resetRaceState();
    // A different number for each vehicle, so that values restored into the wrong slot would show.
    v.segments = 10 + i;
    for (int lap = 0; lap < 2; ++lap)
      for (int c = 0; c < gates; ++c) {
        // Each split is unique by gate, lap and vehicle: gate 2 of lap 1 for vehicle 3 gets 10 + 2
        // + 0.5 + 3 = 15.5. It is stored before advanceCheckpoint is called, which then passes the
        // gate that the time belongs to.
        v.checkpointTimes[lap][c] = 10.0f + float(c) + 0.5f * float(lap) + float(i);
        advanceCheckpoint(&v);
      }
  }
  raceType = savedType;
  const int vehicles = gSituation.vehicleCount;
  // Copies of the values the lap counter produced. The vehicles themselves are overwritten by the
  // later read, so the expected numbers have to be set aside here.
  struct SHad {
    int laps, raceCheckpoint;
    float total, lap0, lap1, fastest;
  };
  std::vector<SHad> before;
  for (int i = 0; i < vehicles; ++i) {
    const CVehicle& v = gSituation.vehicles[i];
    before.push_back({v.laps, v.raceCheckpoint, v.totalracetime, v.lapTimes[0], v.lapTimes[1], v.fastestLap});
  }
  const std::string path = sInstall->path() + "/saved.sav";
  char error[512] = "";
  ASSERT_TRUE(gRace.writeSavedGame(path.c_str(), error, sizeof error)) << error;
  EXPECT_EQ(gWritingSavedGame, 0) << "the flag is the writer's alone";

  CleanSituation::clear();
  ASSERT_TRUE(gRace.readSavedGame(path.c_str(), 1, error, sizeof error)) << error;
  ASSERT_EQ(gSituation.vehicleCount, vehicles);
  for (int i = 0; i < vehicles; ++i) {
    SCOPED_TRACE(i);
    const CVehicle& v = gSituation.vehicles[i];
    const SHad& had = before[size_t(i)];
    ASSERT_EQ(had.laps, 2);
    EXPECT_EQ(v.laps, 2);
    EXPECT_EQ(v.nextcheckpoint, 0);
    EXPECT_EQ(v.segments, 10 + i);
    EXPECT_FLOAT_EQ(v.totalracetime, had.total);
    EXPECT_FLOAT_EQ(v.lapTimes[0], had.lap0);
    EXPECT_FLOAT_EQ(v.lapTimes[1], had.lap1);
    EXPECT_FLOAT_EQ(v.fastestLap, had.fastest);
    // The last gate of lap 0 has index gates - 1, so its split is 10 + (gates - 1) + i, written
    // here as 9 + gates + i. With four gates that makes 13 for vehicle 0.
    EXPECT_FLOAT_EQ(v.checkpointTimes[0][gates - 1], 9.0f + float(gates + i));
    EXPECT_FLOAT_EQ(v.checkpointTimes[1][0], 10.5f + float(i));
    // Checkpoints passed: the situation's gates a lap times the laps, plus
    // the next gate. The reader replaced the level and has not set it up,
    // so its gates are not counted yet (nothing in the game reads a saved
    // game, which would then set the level up).
    ASSERT_EQ(had.raceCheckpoint, gates * 2) << "as the lap counter left it";
    EXPECT_EQ(v.raceCheckpoint, checkpointCount * 2);
  }
  EXPECT_STREQ(gRace.savedGameName, path.c_str());
  // The name is global and the fixture does not reset it, so the test clears it for those that
  // follow.
  gRace.savedGameName[0] = 0;
}

// ---------------------------------------------------------------- versions

TEST_F(SituationFiles, TheVersionWordInAnyCaseMarksAVersionedFile) {
  // The third text shows that the word may stand anywhere in the line; the other two vary the case
  // of the letters.
  for (const char* first : {"Version", "VERSION", "sit file version"}) {
    SCOPED_TRACE(first);
    SSituationText t;
    t.first = first;
    EXPECT_EQ(read(t.text()), "");
    EXPECT_EQ(gSituation.version, 7);
    EXPECT_STREQ(gSituationLevelLine, "sample.lvl");
  }
}

TEST_F(SituationFiles, AFileWithoutAVersionLineIsVersionTwoWithThatLineAsTheLevel) {
  // An empty first makes the level name the opening line, while version still has to be 2 so that
  // text() adds the old filler lines and records.
  SSituationText t;
  t.version = 2;
  t.first = "";
  t.level = "old.lvl";
  t.boxCount = 2;
  // The first record names object 2 as its parent although the second record follows it, so the
  // link can be made only once both objects exist.
  t.blocks = legacyRecord(1, {100, 5, 200}, 2) + legacyRecord(2, {120, 5, 200}, 0);
  ASSERT_EQ(read(t.text()), "");
  EXPECT_EQ(gSituation.version, 2);
  EXPECT_STREQ(gSituationLevelLine, "old.lvl");
  // The four and eight extra lines of the race part were skipped.
  EXPECT_STREQ(gSituation.raceTrackName, "Test Track");
  EXPECT_STREQ(gSituation.trackLogo, "logo.bmp");
  EXPECT_EQ(raceType, 3);
  // The extra vehicle section went to slot 0; no vehicle is counted.
  EXPECT_EQ(gSituation.vehicleCount, 0);
  EXPECT_STREQ(gSituation.vehicles[0].props->staticName, "old.trk");
  ASSERT_EQ(gSituation.boxCount, 2);
  EXPECT_EQ(boxCast<CLinkableBox>(box(0))->parent, box(1)) << "parent numbers name the objects created";
  EXPECT_EQ(CCourse::segmentCount, 1) << "the skipped records kept the reader aligned";
  EXPECT_EQ(backdropCount, 2);
}

TEST_F(SituationFiles, VersionLinesOutsideThreeToSevenAreRefused) {
  struct Case {
    int version;
    const char* error;
  };
  const Case cases[] = {
      {2, "Corrupt sit file : test.sit"},
      {0, "Corrupt sit file : test.sit"},
      {8, "Invalid situation version: 8, current version is 7.  (You probably have an old .exe)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SSituationText t;
    // The version line is kept here, so 2 is refused: that version is recognised by having no
    // version line, and a file that states it is treated as corrupt just like one that states 0.
    t.version = c.version;
    EXPECT_EQ(read(t.text()), c.error);
  }
}

TEST_F(SituationFiles, EveryVersionFromThreeToSevenReads) {
  for (int version = 3; version <= 7; ++version) {
    SCOPED_TRACE(version);
    SSituationText t;
    t.version = version;
    t.boxCount = 1;
    t.names = "1 CCollide\n";
    // Version 7 takes a braced block together with the name list, the older versions a labelled
    // record. text() ignores names below version 7, so it can be set for all of them.
    t.blocks = version >= 7 ? collideBlock(1, "rock.smf", {1, 2, 3}, 0) : legacyRecord(1, {1, 2, 3}, 0);
    ASSERT_EQ(read(t.text()), "");
    EXPECT_EQ(gSituation.version, version);
    EXPECT_STREQ(gSituation.authorName, version >= 4 ? "An Author" : "");
    EXPECT_STREQ(gSituation.description, version >= 5 ? "A test level." : "");
    ASSERT_EQ(gSituation.boxCount, 1);
    EXPECT_STREQ(box(0)->props->staticName, "rock.smf");
    expectNear(box(0)->wPos, CVector(1, 2, 3), 1e-6f);
    EXPECT_EQ(backdropCount, 2);
  }
}

// A count below zero lists nothing: the reader goes on with the next line.
TEST_F(SituationFiles, ANegativeCountReadsNoEntriesAndTheRestOfTheFileLoads) {
  struct Case {
    int version;
    std::string from, to;
    const char* why;
  };
  // The record lines are removed along with the count, since a negative count must consume
  // nothing. If the reader still skipped seventeen lines after a -1, the course section would be
  // lost.
  const Case cases[] = {
      {7, "// boxTypeList\n1\nCCollide 3\n", "// boxTypeList\n-1\n", "type list"},
      {5, "1\n" + std::string(13, '\n') + "*** Boxes ***", "-1\n*** Boxes ***", "old vehicle records"},
      {5, "0\n1\n" + std::string(17, '\n'), "0\n-1\n", "old path records"},
      // The count after the old box records is followed by nothing: its line is not read as a number.
      {5, "0\n1\n" + std::string(17, '\n'), "none\n1\n" + std::string(17, '\n'), "the count nothing follows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SSituationText t;
    t.version = c.version;
    std::string text = t.text();
    const size_t at = text.find(c.from);
    // Guards the edit: if the composed text ever changed, the search would fail here instead of
    // the test passing on an unaltered file.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    // Cleared for each case, so that the 2 expected below cannot be left over from the case
    // before.
    backdropCount = 0;
    ASSERT_EQ(read(text), "");
    EXPECT_EQ(gSituation.version, c.version);
    EXPECT_EQ(gSituation.boxCount, 0);
    EXPECT_EQ(CCourse::segmentCount, 1) << "the course after the count was read";
    EXPECT_EQ(backdropCount, 2);
  }
}

TEST_F(SituationFiles, TheTypeListSetsTheVersionOfEachClassRead) {
  // Without CCollide in the list its blocks are of version 1: no name, no
  // collision type.
  SSituationText t;
  // The list holds one class that does not exist and leaves CCollide out. The reader has to ignore
  // the first and fall back to version 1 for the second, whose block below therefore has neither a
  // name nor a collision type.
  t.typeList = "CMissingClass 9\n";
  t.boxCount = 1;
  t.names = "1 CCollide\n";
  t.blocks =
      "{ 1 CCollide\n\t\"rock.smf\"    // staticName\n\t2,2,2    // size\n\t5,6,7    // wPos\n\t0,0,0    // wOrient\n"
      "\t0    // mass\n\t0    // priority\n\t\"\"    // soundEffectWavName\n\t\"\"    // continuousWavName\n"
      "\t0    // parent\n\t0.05    // timePerFrame\n\t1    // castShadowOnMe\n} CCollide\n";
  ASSERT_EQ(read(t.text()), "") << "an unknown class of the list is ignored";
  // Reading leaves the chosen version behind a pointer in the class record, which makes the
  // fallback to 1 visible from outside.
  EXPECT_EQ(*findBoxClass("CCollide")->versionBeingRead, 1);
  const CCollide* rock = boxCast<CCollide>(box(0));
  ASSERT_NE(rock, nullptr);
  EXPECT_STREQ(rock->name, "");
  EXPECT_EQ(rock->collisionType, 0);
  EXPECT_EQ(rock->castShadowOnMe, 1);

  // The rest of the text stays the same. One version above the supported 3 is enough for a
  // refusal, because the layout of such a block cannot be known.
  t.typeList = "CCollide 4\n";
  EXPECT_THAT(read(t.text()),
              HasSubstr("Box type CCollide is saved in format version 4, but the latest version this .EXE supports is 3!"));
}

TEST_F(SituationFiles, ObjectsExistBeforeTheirBlocksSoParentsMayComeLater) {
  SSituationText t;
  t.boxCount = 3;
  t.names = "1 CCollide\n2 CCollide\n3 CCollide\n";
  // Object 1 points ahead to object 3, which works because the name list has already created all
  // three. Object 2 asks for number 9 of 3 and ends up without a parent, not with an error.
  t.blocks = collideBlock(1, "a.smf", {1, 0, 0}, 3) + collideBlock(2, "b.smf", {2, 0, 0}, 9) +
             collideBlock(3, "c.smf", {3, 0, 0}, 0);
  ASSERT_EQ(read(t.text()), "");
  EXPECT_EQ(boxCast<CLinkableBox>(box(0))->parent, box(2));
  EXPECT_EQ(boxCast<CLinkableBox>(box(1))->parent, nullptr) << "a parent number beyond the count is no parent";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(box(i)->objectIndex, i);
}

TEST_F(SituationFiles, OptionalHeaderPartsTakeTheirDefaults) {
  // Set to values no default would give, so that the zeros expected below prove that the reader
  // writes them even when the lines are absent.
  racetime = 9.0f;
  raceStartTime = 9.0f;
  gSituation.vehicles[0].laps = 3;
  SSituationText t;
  t.racePart = false;
  t.raceClock = false;
  ASSERT_EQ(read(t.text()), "");
  EXPECT_EQ(raceType, 0);
  EXPECT_EQ(gCdTrack, 0);
  EXPECT_EQ(gAmbientSound, 0);
  EXPECT_EQ(gTrackLength, 0.0f);
  EXPECT_EQ(gWeatherMask, 0xFFFF);
  EXPECT_STREQ(gSituation.raceTrackName, "");
  EXPECT_EQ(racetime, 0.0f);
  EXPECT_EQ(raceStartTime, 0.0f);
  EXPECT_EQ(bonusLapFlag, 0);
  EXPECT_EQ(gSituation.vehicles[0].laps, 0) << "each vehicle's race state is reset";

  // Now the complete text, read on top of the defaults just checked: each value has to change to
  // what the file says.
  t = SSituationText{};
  ASSERT_EQ(read(t.text()), "");
  EXPECT_EQ(raceType, 3);
  EXPECT_EQ(gCdTrack, 4);
  EXPECT_EQ(gAmbientSound, 7);
  EXPECT_FLOAT_EQ(gTrackLength, 123.5f);
  EXPECT_EQ(gWeatherMask, 5);
  EXPECT_FLOAT_EQ(racetime, 1.5f);
  EXPECT_FLOAT_EQ(raceStartTime, 2.5f);
  EXPECT_EQ(bonusLapFlag, 1);
  EXPECT_EQ(gMainView.mode, 3);
  EXPECT_EQ(gMainView.distance, 1000);
  EXPECT_FLOAT_EQ(gMainView.zoom, 2.0f);
  // The fixture leaves the race clock and the bonus lap alone, so they are put back to zero for
  // the tests that follow.
  racetime = raceStartTime = 0.0f;
  bonusLapFlag = 0;
}

// The ambient line's track length is replaced by the course's length when the
// level is set up, so whatever number the line gives the level loads.
TEST_F(SituationFiles, TheAmbientTrackLengthGivesWayToTheCourseLength) {
  for (const char* length : {"nan", "inf", "-inf", "123.5"}) {
    SCOPED_TRACE(length);
    std::string text = SSituationText{}.text();
    const std::string ambient = "\n7,123.5,5\n";
    // Ambient sound and weather mask change together with the length, which shows that the values
    // on both sides of a "nan" or "inf" are still converted.
    text.replace(text.find(ambient), ambient.size(), std::string("\n3,") + length + ",65535\n");
    ASSERT_EQ(read(text), "");
    // read() stops after parsing, so the set-up is called directly; this is the step that measures
    // the course and replaces the length from the file.
    setupLevel(&gSituation, nullptr);
    EXPECT_EQ(gAmbientSound, 3);
    EXPECT_EQ(gWeatherMask, 65535);
    EXPECT_EQ(gTrackLength, CCourse::getLength());
    EXPECT_GT(gTrackLength, 0.0f) << "the course of the file has one arc";
  }
}

// Every value line is read as its scan reads it: text after the last value
// is ignored, and where a line that is not mandatory gives fewer values the
// others keep their defaults.
TEST_F(SituationFiles, LinesAreReadAsTheirScansReadThem) {
  struct Case {
    const char* why;
    const char* from;
    const char* to;
    // A plain function pointer is enough, since the lambdas capture nothing and look at globals
    // alone.
    void (*expect)();
  };
  const Case cases[] = {
      {"text after the version", "Version\n7\n", "Version\n7 (current)\n", [] { EXPECT_EQ(gSituation.version, 7); }},
      {"text after the race type", "Track Race Type\n3\n", "Track Race Type\n3 rally\n",
       [] { EXPECT_EQ(raceType, 3); }},
      {"text after the CD track", "@Redbook Audio Track\n4\n", "@Redbook Audio Track\n4 (lake)\n",
       [] { EXPECT_EQ(gCdTrack, 4); }},
      {"text after the ambient line", "\n7,123.5,5\n", "\n7,123.5,5 mask\n",
       [] {
         EXPECT_EQ(gAmbientSound, 7);
         EXPECT_FLOAT_EQ(gTrackLength, 123.5f);
         EXPECT_EQ(gWeatherMask, 5);
       }},
      {"text after the view line", "\n3,1000,20,30,2\n", "\n3,1000,20,30,2 chase\n",
       [] {
         EXPECT_EQ(gMainView.mode, 3);
         EXPECT_FLOAT_EQ(gMainView.zoom, 2.0f);
       }},
      {"the race time alone", "\n1.5,2.5,0\n", "\n1.5\n",
       [] {
         // With just one number on the line the start time keeps its default of 0. The bonus flag
         // still reads 1 from its own later line, so the short line did not shift the reader.
         EXPECT_FLOAT_EQ(racetime, 1.5f);
         EXPECT_EQ(raceStartTime, 0.0f);
         EXPECT_EQ(bonusLapFlag, 1);
       }},
      {"text after the race clock", "\n1.5,2.5,0\n", "\n1.5,2.5,0 drag\n",
       [] { EXPECT_FLOAT_EQ(raceStartTime, 2.5f); }},
      {"no bonus lap flag", "stageComFlag, bonusLapFlag\n0,1\n", "stageComFlag, bonusLapFlag\n0\n",
       [] { EXPECT_EQ(bonusLapFlag, 0); }},
      {"text after the vehicle count", "*** Vehicles ***\n0\n", "*** Vehicles ***\n0 trucks\n",
       [] { EXPECT_EQ(gSituation.vehicleCount, 0); }},
      {"a class without its version", "CCollide 3\n", "CCollide\n",
       [] { EXPECT_EQ(*findBoxClass("CCollide")->versionBeingRead, 1); }},
      {"text after a class's version", "CCollide 3\n", "CCollide 2 older\n",
       [] { EXPECT_EQ(*findBoxClass("CCollide")->versionBeingRead, 2); }},
      {"text after the object count", "// boxCount\n0\n", "// boxCount\n0 objects\n",
       [] { EXPECT_EQ(gSituation.boxCount, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string text = SSituationText{}.text();
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(c.from), c.to);
    // Must succeed before expect() is called; after a refused text the globals could still hold
    // the values of an earlier case.
    ASSERT_EQ(read(text), "");
    c.expect();
  }
  // A name list line may carry text after the class name.
  SSituationText t;
  t.boxCount = 1;
  t.names = "1 CCollide the rock\n";
  t.blocks = collideBlock(1, "rock.smf", {5, 6, 7}, 0);
  ASSERT_EQ(read(t.text()), "");
  EXPECT_NE(boxCast<CCollide>(box(0)), nullptr);
  racetime = raceStartTime = 0.0f;
  bonusLapFlag = 0;
}

// The stadium's lines are read as their scans read them: a value the line
// does not give keeps its default, text after the name is ignored, and a
// marker with nothing after it leaves the stadium off.
TEST_F(SituationFiles, StadiumLinesAreReadAsTheirScansReadThem) {
  struct Case {
    const char* why;
    const char* section;
    int flag, x, z, sx, sz;
    const char* name;
  };
  // A model name has no length of its own: nothing loads the stadium's model.
  const std::string longName = std::string(41, 'b') + ".smf";  // 45 characters
  // Kept in a named string because the table below stores its c_str(); a temporary would be gone
  // before the loop used the pointer.
  const std::string longSection = "!s\n1,100,120,4,6," + longName + "\n";
  // A leading "!" on the label line announces the long form with position and size; without it the
  // value line holds a flag and a name. Values that the line does not reach stay at 64, 64, 8, 10
  // and "none", as in the row with three numbers.
  const Case cases[] = {
      {"every value", "!s\n1,100,120,4,6,arena.smf\n", 1, 100, 120, 4, 6, "arena.smf"},
      {"a long model name", longSection.c_str(), 1, 100, 120, 4, 6, longName.c_str()},
      {"no name", "!s\n1,100,120,4,6\n", 1, 100, 120, 4, 6, "none"},
      {"three numbers", "!s\n1,100,120\n", 1, 100, 120, 8, 10, "none"},
      {"text after the name", "!s\n1,100,120,4,6,arena.smf the bowl\n", 1, 100, 120, 4, 6, "arena.smf"},
      {"the short form without a name", "s\n1\n", 1, 64, 64, 8, 10, "none"},
      {"no value line", "!s\n", 0, 64, 64, 8, 10, "none"},
      {"nothing after the marker", "", 0, 64, 64, 8, 10, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SSituationText t;
    // The usual tail is replaced by a course without records, so the stadium section is the last
    // thing in the text and can be cut short at will.
    t.tail = std::string("*** Course ***\nc1Count,course_direction\n0,0\n*** Stadium ***\n") + c.section;
    ASSERT_EQ(read(t.text()), "");
    EXPECT_EQ(CStadium::stadiumFlag, c.flag);
    EXPECT_EQ(CStadium::x, c.x);
    EXPECT_EQ(CStadium::z, c.z);
    EXPECT_EQ(CStadium::sx, c.sx);
    EXPECT_EQ(CStadium::sz, c.sz);
    EXPECT_STREQ(CStadium::stadiumModelName, c.name);
    // A stadium that is switched on adds a crowd sound. It is removed after each case so that the
    // sounds do not pile up over the loop.
    gSound.clearContinuousSounds();
  }
}

TEST_F(SituationFiles, MandatoryLinesThatDoNotConvertAreACorruptFile) {
  struct Case {
    void (*change)(SSituationText&);
    const char* error;
    const char* why;
  };
  // Each entry alters one part of a readable text. Counts outside the limits are refused on the
  // number itself, which is why "11" and 3001 need no sections or blocks behind them, while the
  // conversion failures share the general corrupt-file message.
  const Case cases[] = {
      {[](SSituationText& t) { t.raceType = "circuit"; }, "Corrupt sit file : test.sit", "race type"},
      {[](SSituationText& t) { t.view = "zoom\n1,2,3,4,5\n"; }, "Corrupt sit file : test.sit", "view label"},
      {[](SSituationText& t) { t.view = "viewmode\n1,2,3\n"; }, "Corrupt sit file : test.sit", "short view line"},
      {[](SSituationText& t) { t.vehicles = "-1\n"; }, "Corrupt sit file : test.sit", "negative vehicle count"},
      {[](SSituationText& t) { t.vehicles = "11\n"; }, "Too many vehicles", "eleven vehicles"},
      {[](SSituationText& t) { t.boxCount = 3001; }, "Too many boxes!!!", "3001 objects"},
      {[](SSituationText& t) { t.boxCount = -2; }, "Corrupt sit file : test.sit", "negative object count"},
      {[](SSituationText& t) { t.tail = ""; t.blocks = ""; t.boxCount = 2; t.names = "1 CCollide\n"; },
       "Corrupt sit file : test.sit", "the file ends in the name list"},
      {[](SSituationText& t) { t.boxCount = 1; t.names = "1 CVehicle\n"; }, "Unknown box class CVehicle",
       "vehicles are not world objects"},
      {[](SSituationText& t) { t.boxCount = 1; t.names = "1 CRock\n"; },
       "Can't create box of unknown class type: CRock", "an unknown class"},
      {[](SSituationText& t) { t.boxCount = 1; t.names = "1\n"; }, "Can't create box of unknown class type: ",
       "a number without its class"},
      {[](SSituationText& t) { t.boxCount = 1; t.names = "1 CLinkableBox\n"; },
       "Can't create instance of abstract type CLinkableBox", "an abstract class"},
      {[](SSituationText& t) { t.clock = "nan,2.5,0"; }, "Corrupt sit file : test.sit", "race time not a number"},
      {[](SSituationText& t) { t.clock = "1.5,-inf,0"; }, "Corrupt sit file : test.sit", "infinite start time"},
      {[](SSituationText& t) { t.vehicles = "1\n" + vehicleSection("sample.trk", NAN); },
       "Corrupt sit file : test.sit", "a vehicle at no place"},
      {[](SSituationText& t) {
         std::string second = vehicleSection("sample.trk", 5.0f);
         second.replace(second.find("wOrient\n0,0,0"), 14, "wOrient\n0,inf,0");
         t.vehicles = "2\n" + vehicleSection("sample.trk", 1.0f) + second;
       },
       "Corrupt sit file : test.sit", "a vehicle turned by infinity"},
      {[](SSituationText& t) {
         std::string section = vehicleSection("sample.trk", 5.0f);
         section.replace(section.find("p,q,r\n0,0,0"), 12, "p,q,r\n0,-nan,0");
         t.vehicles = "1\n" + section;
       },
       "Corrupt sit file : test.sit", "a vehicle spinning at no rate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SSituationText t;
    c.change(t);
    // Compared in full and not by a part, so a line number or reason slipping into the message
    // would fail the test.
    EXPECT_EQ(read(t.text()), c.error) << "the fatal text is the game's text alone";
  }
  // The file, line and reason go to the debug trace for the maintainer.
  SSituationText t;
  t.vehicles = "11\n";
  const auto [error, trace] = readTraced(t.text());
  EXPECT_EQ(error, "Too many vehicles");
  EXPECT_THAT(trace, HasSubstr("Too many vehicles (test.sit line "));
}

TEST_F(SituationFiles, ACorruptStretchTracesItsFirstLineAndReason) {
  std::string second = vehicleSection("sample.trk", 5.0f);
  second.replace(second.find("wOrient\n0,0,0"), 14, "wOrient\n0,inf,0");
  SSituationText t;
  t.vehicles = "2\n" + vehicleSection("sample.trk", 1.0f) + second;
  const auto [error, trace] = readTraced(t.text());
  EXPECT_EQ(error, "Corrupt sit file : test.sit");
  EXPECT_THAT(trace, HasSubstr("Corrupt sit file : test.sit (line 53: vehicle 2's place"));
}

// A file that ends inside a vehicle section is refused, whatever follows
// would have been.
TEST_F(SituationFiles, AFileCutInItsVehiclesIsACorruptFile) {
  SSituationText t;
  t.vehicles = "1\n" + vehicleSection("sample.trk", 5.0f);
  const std::string whole = t.text();
  const size_t vehicles = whole.find("*** Vehicles ***"), boxes = whole.find("*** Boxes ***");
  // Moves from one line start to the next, so each cut leaves whole lines. The first cut ends just
  // before the vehicles' marker and the last one lacks a single line of the section.
  for (size_t cut = vehicles; cut < boxes; cut = whole.find('\n', cut) + 1) {
    SCOPED_TRACE(cut);
    EXPECT_THAT(read(whole.substr(0, cut)), HasSubstr("Corrupt sit file : test.sit"));
  }
  // The uncut text must read; otherwise the refusals above could have had another cause.
  EXPECT_EQ(read(whole), "");
}

// Ten vehicles, the most a situation holds, all load in their slots.
TEST_F(SituationFiles, TenVehiclesLoad) {
  SSituationText t;
  t.vehicles = "10\n";
  for (int i = 0; i < 10; ++i) t.vehicles += vehicleSection("sample.trk", float(10 * i));
  ASSERT_EQ(read(t.text()), "");
  ASSERT_EQ(gSituation.vehicleCount, 10);
  for (int i = 0; i < 10; ++i) {
    // Whole numbers of this size are exact in a float and in the written text, so the comparison
    // needs no margin.
    EXPECT_EQ(gSituation.vehicles[i].wPos.x, float(10 * i)) << i;
    EXPECT_EQ(gSituation.vehicles[i].objectIndex, i);
  }
}

// The player's vehicle is the first one; in a network game the one at the
// local player's place in the network's player list.
TEST_F(SituationFiles, InANetworkGameThePlayersVehicleIsAtItsPlaceInThePlayerList) {
  SSituationText t;
  t.vehicles = "3\n";
  for (int i = 0; i < 3; ++i) t.vehicles += vehicleSection("sample.trk", float(10 * i));
  ASSERT_EQ(read(t.text()), "");
  EXPECT_EQ(gPlayerVehicle, &gSituation.vehicles[0]);
  // The third entry in the player list has the connection number that equals myConnection, so the
  // local player's place is 2, and the second read has to choose vehicle 2 from the same text.
  gNetGame.role = 2;
  gNetGame.myConnection = 1;
  gNetGame.playerCount = 3;
  for (int i = 0; i < 3; ++i) {
    gNetGame.players[i] = SNetPlayer{};
    gNetGame.players[i].state.connection = uint8_t(i == 2 ? 1 : 0);  // the third is this machine's
  }
  EXPECT_EQ(read(t.text()), "");
  EXPECT_EQ(gPlayerVehicle, &gSituation.vehicles[2]);
  // Put back by hand, because the fixture does not touch the network state. The checks in between
  // are EXPECTs, so a failure there still reaches these lines.
  gNetGame.role = 0;
  gNetGame.myConnection = -1;
  gNetGame.playerCount = 0;
}

// Each loading step shows its text through the language's message table.
TEST_F(SituationFiles, TheLoadingStepsAreTranslated) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"Loading courses", "Chargement des parcours"}});
  EXPECT_EQ(read(SSituationText{}.text()), "");
  // Loading the courses is the last step that a bare read announces, so its translated text is the
  // one that remains.
  EXPECT_STREQ(gLevelIndicator.lastStepName, "Chargement des parcours");
}

TEST_F(SituationFiles, NamesThatBecomeFileNamesMustBePlainAndAreRefusedWithTheirLine) {
  struct Case {
    void (*change)(SSituationText&);
    const char* error;
    const char* why;
  };
  const Case cases[] = {
      {[](SSituationText& t) { t.level = "..\\system\\stone.ini"; },
       "Level file name \"..\\system\\stone.ini\" is not a plain file name", "level line"},
      {[](SSituationText& t) { t.level = "levels/x.lvl"; }, "Level file name \"levels/x.lvl\" is not a plain file name",
       "level line with a folder"},
      {[](SSituationText& t) { t.vehicles = "1\n" + vehicleSection("../trk", 1); },
       "Truck file name \"../trk\" is not a plain file name", "truck name"},
      {[](SSituationText& t) {
         t.boxCount = 1;
         t.names = "1 CCollide\n";
         t.blocks = collideBlock(1, "..\\x.smf", {}, 0);
       },
       "Object 1 model name is not a plain file name: ..\\x.smf", "model name"},
      {[](SSituationText& t) {
         t.sections =
             "%%*** Environmental Lights ***\n1\nEnvironmental light 1 of 1\ntype\n0\nwPos\n1,2,3\ninitWOrient\n0,0,0\n"
             "headingSpinSpeed\n0\nsourceOrient,sourceRadius,sourceTexture\n0,1,art/lamp.raw\n"
             "coneLength,coneBaseRadius,coneRimRadius,coneTexture\n0,0,0,NULL.RAW\nintensity\n0\nmsOn,msOff\n0,0\n"
             "createsLensFlare\n0\nparent\n0\n";
       },
       "Bad light texture name: art/lamp.raw", "light texture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SSituationText t;
    c.change(t);
    const auto [error, trace] = readTraced(t.text());
    EXPECT_THAT(error, HasSubstr(c.error));
    EXPECT_THAT(error, Not(HasSubstr("test.sit line "))) << "the place goes to the debug trace";
    EXPECT_THAT(trace, HasSubstr(std::string(c.error)));
    EXPECT_THAT(trace, HasSubstr("test.sit line "));
  }
  {
    SSituationText t;
    t.level = "levels/x.lvl";
    // The label, the version number and then the level name: the third line of the text.
    EXPECT_THAT(readTraced(t.text()).second, HasSubstr("(test.sit line 3)"));
  }
  // The model name's line is the line of the block that holds it.
  SSituationText t;
  t.boxCount = 1;
  t.names = "1 CCollide\n";
  t.blocks = collideBlock(1, "../x.smf", {}, 0);
  const std::string text = t.text();
  const size_t at = text.find("../x.smf");
  // The number of line breaks before the name, plus one because lines count from 1. Working it out
  // from the text keeps the test valid if the header grows.
  const int line = int(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
  EXPECT_THAT(readTraced(text).second, HasSubstr("(test.sit line " + std::to_string(line) + ")"));
}

// The level line names the level file whatever its length: a situation
// whose level has a name of 70 characters loads that level.
TEST_F(SituationFiles, ALongLevelLineNamesTheLevelRead) {
  const std::string level = std::string(66, 'a') + ".lvl";
  ASSERT_EQ(level.size(), 70u);
  sInstall->write("levels/" + level, sInstall->read("levels/sample.lvl"));
  std::string text = sInstall->read("world/sample.sit");
  // Both line breaks belong to the search so that it matches the whole level line; the replacement
  // then starts one character later to keep the first break.
  const size_t at = text.find("\nsample.lvl\n");
  ASSERT_NE(at, std::string::npos);
  text.replace(at + 1, std::strlen("sample.lvl"), level);
  writeWorldFile("longlevel.sit", text);

  gSituation.load("longlevel.sit", 1);
  EXPECT_STREQ(gSituationLevelLine, level.c_str());
  EXPECT_EQ(gSituation.boxCount, 14) << "the sample level's objects";
  std::remove(sInstall->file("world/longlevel.sit").c_str());
  // The install is shared by the suite, so both files are taken away again.
  std::remove(sInstall->file("levels/" + level).c_str());
}

// A lights section whose count line gives no number holds no light: the
// level loads without lights and the sections after it are read.
TEST_F(SituationFiles, ALightCountThatGivesNoNumberLoadsTheLevelWithoutLights) {
  // A leftover count, so the 0 below has to be written by the reader and is not merely the
  // starting value.
  gEnvLight.count = 3;
  SSituationText t;
  t.sections = "%%*** Environmental Lights ***\nnone\n";
  ASSERT_EQ(read(t.text()), "");
  EXPECT_EQ(gEnvLight.count, 0);
  EXPECT_EQ(backdropCount, 2);
}

// A level whose path section counts -1 paths loads with no moving paths and
// reads the sections after it.
TEST_F(SituationFiles, ANegativePathCountLoadsTheLevelWithoutPaths) {
  SSituationText t;
  t.boxCount = 1;
  t.names = "1 CCollide\n";
  t.blocks = collideBlock(1, "boat.smf", {}, 0);
  // The path section belongs between the course and the stadium, so the text is inserted in front
  // of the stadium's marker.
  t.tail = std::string(kCourseAndEnd)
               .insert(std::string(kCourseAndEnd).find("*** Stadium"), "#*** Paths ***\npathCount\n-1\n");
  ASSERT_EQ(read(t.text()), "");
  EXPECT_EQ(gObjectPaths.pathCount, 0);
  EXPECT_FALSE(gObjectPaths.isPathObject(box(0)));
  EXPECT_EQ(backdropCount, 2) << "the backdrop section after the paths is read";
}

// A file that ends inside its path section loads with what the section
// gave; the values it never reached keep their start values.
TEST_F(SituationFiles, AFileCutInItsPathSectionLoadsWithThePathsItGave) {
  SSituationText t;
  t.boxCount = 1;
  t.names = "1 CCollide\n";
  t.blocks = collideBlock(1, "boat.smf", {}, 0);
  // The text stops right after the label of the first point's AIFlag. That value, the two sound
  // names and the other three points are missing, although the path announces four points.
  t.tail = std::string(kCourseAndEnd).substr(0, std::string(kCourseAndEnd).find("*** Stadium")) +
           "#*** Paths ***\npathCount\n1\nPath 1 of 1\npointCount\n4\ntype\n1\ndirection\n0\ncycles\n0\n"
           "time\n0\npauseTimeElapsed\n0\nt\n0\ntension\n0\nstopFlag\n0\ncollisionType\n0\nobject\n1\n"
           "Point 1 of 4\nwPos\n10,0,20\nwOrient\n0,0,0\nvel\n30\ntime\n0\npauseTime\n0\nsegmentFlag\n1\n"
           "orientFlag\n0\nvelFlag\n0\nfollowTerrainFlag\n0\nanimationFlag\n0\nlightFlag\n0\nAIFlag\n";
  ASSERT_EQ(read(t.text()), "");
  ASSERT_EQ(gObjectPaths.pathCount, 1);
  const objPathStruct& path = gObjectPaths.paths[0];
  EXPECT_EQ(path.pointCount, 4);
  EXPECT_EQ(path.object, box(0));
  EXPECT_EQ(path.points[0].wPos, CVector(10, 0, 20));
  EXPECT_EQ(path.points[0].vel, 30.0f);
  // The label was the last line of the text, so this 1 is the start value and not something that
  // was read.
  EXPECT_EQ(path.points[0].AIFlag, 1);
  EXPECT_STREQ(path.points[0].pointWavName, "");
  EXPECT_STREQ(path.points[0].continuousWavName, "");
  EXPECT_EQ(path.points[3].vel, 10.0f) << "a point the text never reached";
  EXPECT_EQ(path.points[3].followTerrainFlag, 1);
  EXPECT_EQ(CStadium::stadiumFlag, 0);
  EXPECT_EQ(backdropCount, 0);
}

TEST_F(SituationFiles, SurplusLightsAndPathPointsAreReadAndDropped) {
  // One more light than the 20 that are kept. The x of each light is its number, so finding 19 in
  // the last slot shows that the surplus one was dropped and did not overwrite it.
  std::string lights = "%%*** Environmental Lights ***\n21\n";
  for (int i = 0; i < 21; ++i)
    lights += "Environmental light\ntype\n1\nwPos\n" + std::to_string(i) +
              ",2,3\ninitWOrient\n0.5,0,0.25\nheadingSpinSpeed\n0\nsourceOrient,sourceRadius,sourceTexture\n"
              "1,2,LAMP.RAW\nconeLength,coneBaseRadius,coneRimRadius,coneTexture\n10,1,3,null.raw\n"
              "intensity\n50\nmsOn,msOff\n100,200\ncreatesLensFlare\n1\nparent\n1\n";
  std::string paths = "#*** Paths ***\npathCount\n21\n";
  for (int p = 0; p < 21; ++p) {
    // The first path alone has one point more than the 50 that are kept, and there are 21 paths
    // for 20 places. The reader has to read past both kinds of surplus to find the stadium.
    const int points = p == 0 ? 51 : 4;
    paths += "Path\npointCount\n" + std::to_string(points) +
             "\ntype\n1\ndirection\n0\ncycles\n0\ntime\n0\npauseTimeElapsed\n0\nt\n0\ntension\n0\nstopFlag\n0\n"
             "collisionType\n0\nobject\n1\n";
    for (int k = 0; k < points; ++k)
      paths += "Point\nwPos\n" + std::to_string(k * 10) +
               ",0,0\nwOrient\n0,0,0\nvel\n10\ntime\n0\npauseTime\n1\nsegmentFlag\n1\norientFlag\n0\nvelFlag\n0\n"
               "followTerrainFlag\n1\nanimationFlag\n0\nlightFlag\n0\nAIFlag\n1\npointWavName\nNULL.WAV\n"
               "continuousWavName\nboat.wav\n";
  }
  SSituationText t;
  t.boxCount = 1;
  t.names = "1 CCollide\n";
  t.blocks = collideBlock(1, "boat.smf", {}, 0);
  t.sections = lights;
  t.tail = std::string(kCourseAndEnd).insert(std::string(kCourseAndEnd).find("*** Stadium"), paths);
  ASSERT_EQ(read(t.text()), "");

  ASSERT_EQ(gEnvLight.count, 20);
  const envLightStruct& light = gEnvLight.lights[19];
  expectNear(light.wPos, CVector(19, 2, 3), 1e-6f);
  expectNear(light.initWOrient, CVector(0.5f, 0.25f, 0.0f), 1e-6f);  // the file gives pitch, bank, heading
  EXPECT_STREQ(light.sourceTexture.name, "LAMP.RAW");
  EXPECT_STREQ(light.coneTexture.name, "") << "NULL.RAW in any case is no texture";
  EXPECT_EQ(light.parent, box(0));
  EXPECT_EQ(light.index, 19);

  ASSERT_EQ(gObjectPaths.pathCount, 20);
  EXPECT_EQ(gObjectPaths.paths[0].pointCount, 50);
  EXPECT_EQ(gObjectPaths.paths[1].pointCount, 4);
  EXPECT_EQ(gObjectPaths.paths[0].object, box(0));
  EXPECT_STREQ(gObjectPaths.paths[1].points[0].pointWavName, "");
  EXPECT_STREQ(gObjectPaths.paths[1].points[0].continuousWavName, "boat.wav");
  // A closed path of four straight points 10 feet apart measures four
  // segments, the last one back to the first point.
  EXPECT_FLOAT_EQ(gObjectPaths.paths[1].totalLength, 10.0f + 10.0f + 10.0f + 30.0f);
  EXPECT_FLOAT_EQ(gObjectPaths.paths[1].totalPauseTime, 4.0f);
  EXPECT_EQ(CStadium::stadiumFlag, 0);
  EXPECT_EQ(backdropCount, 2) << "the reader stayed aligned after the surplus";
}

TEST_F(SituationFiles, TheStadiumAndBackdropMarkersAreReadInTurn) {
  SSituationText t;
  t.tail =
      "*** Course ***\nc1Count,course_direction\n0,0\n*** stadium ***\n"
      "!stadiumFlag,x,z,sx,sz,stadiumModelName\n1,100,120,4,6,arena.smf\n*** BACKDROP ***\n"
      "backdropType,backdropCount\n2,1\nbackdropModelName\nhills.smf\n";
  // Any weather other than 0 would do; it gives the stadium something to clear.
  gWeather.setWeather(3);
  ASSERT_EQ(read(t.text()), "");
  EXPECT_EQ(CStadium::stadiumFlag, 1);
  EXPECT_STREQ(CStadium::stadiumModelName, "arena.smf");
  EXPECT_EQ(CStadium::centreX, 100 * 8192);
  EXPECT_EQ(CStadium::centreZ, 120 * 8192);
  EXPECT_EQ(CStadium::sizeX, 4 * 8192);
  EXPECT_EQ(gWeather.type, 0) << "a stadium makes the weather clear";
  ASSERT_EQ(gSound.continuousCount, 1);
  EXPECT_STREQ(gSound.continuous[0].sampleName, "crowd.wav");
  // The crowd stands at the stadium's place in feet: cell 100 times 32 is 3200, and cell 120 gives
  // 3840 for z.
  EXPECT_FLOAT_EQ(gSound.continuous[0].position[0], 3200.0f);
  EXPECT_FLOAT_EQ(gSound.continuous[0].position[2], 3840.0f);
  EXPECT_EQ(backdropType, 0);
  EXPECT_EQ(backdropCount, 1);
  EXPECT_STREQ(backdropModelName[0], "hills.smf");

  // The short stadium line; a backdrop marker where the stadium line stands
  // is taken as that line and no backdrop is read.
  t.tail = "*** Course ***\nc1Count,course_direction\n0,0\n*** Backdrop ***\nbackdropType,backdropCount\n0,1\n";
  // The stadium's line is expected at this point, so the backdrop marker is used up in its place.
  // The lines after it then have no marker, and both features stay off.
  ASSERT_EQ(read(t.text()), "");
  EXPECT_EQ(CStadium::stadiumFlag, 0);
  EXPECT_EQ(backdropCount, 0);
  t.tail = "*** Course ***\nc1Count,course_direction\n0,0\n*** Stadium ***\nflag,name\n0,bowl.smf\n";
  ASSERT_EQ(read(t.text()), "");
  EXPECT_STREQ(CStadium::stadiumModelName, "bowl.smf");
  EXPECT_EQ(CStadium::x, 64);
  EXPECT_EQ(CStadium::sz, 10);
}

// ---------------------------------------------------------------- light levels

TEST_F(SituationFiles, ALightLevelStartsWithItsVersionAndABaseName) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"LTE 1\nsample\n", ""},
      {"LTE 2\nsample\n", "x.lte is invalid version 1"},
      {"LTE 7\nsample\n", "x.lte is invalid version 1"},
      {"LTE 0\nsample\n", "x.lte is not a valid LTE file"},
      {"TLE 1\nsample\n", "x.lte is not a valid LTE file"},
      {"LTE 1\n..\\sample\n", "is not a plain file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CInStreamMemory in;
    in.open(c.text, int32_t(std::strlen(c.text)));
    char name[256] = "", error[256] = "";
    const bool ok = tryReadLightLevelHeader(&in, "x.lte", name, sizeof name, error, sizeof error);
    // An empty error in the table stands for a header that must be accepted.
    EXPECT_EQ(ok, c.error[0] == 0);
    if (ok) {
      EXPECT_STREQ(name, "sample");
    } else {
      EXPECT_THAT(error, HasSubstr(c.error));
    }
  }
}

// ---------------------------------------------------------------- level set-up

TEST_F(SituationFiles, CheckpointCopiesFollowTheRaceObjectsSwitch) {
  // The same file is loaded twice with just the switch changed, so the difference in the count
  // comes from the switch and not from the level.
  gRace.noCheckpoints = 1;
  gSituation.load("sample.sit", 1);
  EXPECT_EQ(checkpointCount, 0);
  gRace.noCheckpoints = 0;
  gSituation.load("sample.sit", 1);
  EXPECT_EQ(checkpointCount, 4);
}

TEST_F(SituationFiles, TheFoundTreasureWaitsAtTheOriginAndTheLevelsScriptLoads) {
  SSituationText t;
  t.typeList = "CCollide 3\nCTreasure 2\n";
  // Two classes are listed, so the count has to follow; otherwise the line for CTreasure would be
  // taken for the next label.
  t.typeCount = 2;
  t.boxCount = 1;
  t.names = "1 CTreasure\n";
  t.blocks =
      "{ 1 CTreasure\n\t\"GOLD\"    // name\n\t\"\"    // staticName\n\t1,1,1    // size\n\t100,20,100    // wPos\n"
      "\t0,0,0    // wOrient\n\t0    // mass\n\t0    // priority\n\t\"\"    // soundEffectWavName\n"
      "\t\"\"    // continuousWavName\n\t0    // parent\n\t0.1    // timePerFrame\n} CTreasure\n";
  writeWorldFile("gold.sit", t.text());
  // The script is found through the situation's base name, gold. Its first line is a remark, so a
  // single command is expected from the two lines.
  sInstall->write("scripts/gold.sc", "// greets\nraise(hello, once)\n");
  // The level is a track of the list, whose index keeps its treasure.
  const int tracksBefore = gRace.trackCount;
  gRace.tracks[gRace.trackCount] = STrackInfo{};
  copyText(gRace.tracks[gRace.trackCount++].fileName, sizeof gRace.tracks[0].fileName, "gold.sit");
  gRace.setMyTreasureFound(0, "gold.sit");
  // Loads a level with gates first. The count of 0 after gold.sit is only meaningful if there were
  // four to get rid of.
  gSituation.load("sample.sit", 1);
  ASSERT_EQ(checkpointCount, 4);
  gSituation.load("gold.sit", 1);
  ASSERT_NE(gSituation.treasure, nullptr);
  // The file places it at 100,20,100; a treasure that the profile has already found is moved away
  // from there.
  EXPECT_EQ(gSituation.treasure->wPos, CVector());
  EXPECT_STREQ(gEventScript.fileName, "gold.sc");
  ASSERT_EQ(gEventScript.count, 1);
  EXPECT_STREQ(gEventScript.lines[0].command, "raise(hello, once)");
  EXPECT_EQ(checkpointCount, 0) << "no gates are left from another level";
  // Clears the found flags and shortens the track list again, so neither the profile nor the list
  // carries the treasure into later tests.
  copyText(gRace.currentProfile(0).treasure, kTreasureFlagsSize, std::string(kMaxTreasures, '0').c_str());
  gRace.trackCount = tracksBefore;
}

TEST_F(SituationFiles, OldSituationsKeyTheirBlendedModelsTexturesOnColourZero) {
  SMeshDescription mesh;
  mesh.texture = "KEY.RAW";
  mesh.transparent = 1;
  // One triangle is enough: the test concerns the texture that the model names and its blending
  // flag, not the shape.
  mesh.vertices = {{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 0, 0, 1}};
  mesh.faces = {0, 1, 2};
  sInstall->write("models/key.smf", writeMultiPartText({mesh}));
  std::string pixels(64 * 64, '\0');
  // Every third pixel gets index 5 and the rest stay 0, so the texture contains both keyed and
  // solid pixels.
  for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = 5;
  sInstall->write("art/KEY.RAW", pixels);
  sInstall->write("art/KEY.act", std::string(768, '\x40'));
  SSituationText t;
  t.version = 2;
  t.first = "";
  t.boxCount = 2;
  // A blended model and a plain one side by side, to show that the keying depends on the model and
  // is not applied to the whole level.
  t.blocks = legacyRecord(1, {10, 0, 10}, 0, "key.smf") + legacyRecord(2, {20, 0, 10}, 0, "fence.smf");
  writeWorldFile("keyed.sit", t.text());

  initTexture(64);
  gSituation.load("keyed.sit", 1);
  gSituation.loadTextures();
  EXPECT_EQ(gSituation.oldTextureMode, 0);
  const int slot = gTextureCache->find(-1, "KEY.RAW");
  ASSERT_GE(slot, 0);
  const STextureSlot& key = gTextureCache->slots[slot];
  ASSERT_NE(key.opacity, nullptr) << "a blended model's texture is keyed";
  ASSERT_NE(key.pixels, nullptr);
  int transparent = 0;
  for (int i = 0; i < key.size * key.size; ++i) {
    // Colour 0 becomes fully transparent and any other index fully opaque, with nothing in
    // between.
    ASSERT_EQ(key.opacity[i], key.pixels[i] ? 255 : 0) << i;
    transparent += key.opacity[i] == 0;
  }
  // Without a single transparent pixel the loop above would prove nothing about the keying.
  EXPECT_GT(transparent, 0);
  const int fence = gTextureCache->find(-1, "FENCE.RAW");
  ASSERT_GE(fence, 0) << "every object model's textures load";
  EXPECT_EQ(gTextureCache->slots[fence].opacity, nullptr);
  killTexture();
}

// ---------------------------------------------------------------- the arenas and the set-up's order

std::vector<std::string> gLookedUpFiles;
int recordLookUp(SFileInfo* info) {
  // Notes the path and then passes the question on to the disk look-up, so the load proceeds as it
  // would without the hook.
  gLookedUpFiles.push_back(info->name);
  return getDiskFileInfo(info);
}
// The position of the first looked-up path that ends with the name (any case); -1 when none.
int lookedUpAt(const char* name) {
  const size_t n = std::strlen(name);
  for (size_t i = 0; i < gLookedUpFiles.size(); ++i) {
    const std::string& path = gLookedUpFiles[i];
    // The length is tested first, because path.size() - n is unsigned and would wrap round for a
    // path shorter than the name.
    if (path.size() >= n && strcasecmp(path.c_str() + path.size() - n, name) == 0) return int(i);
  }
  return -1;
}

TEST_F(SituationFiles, TheParticlesStartBeforeTheWildlife) {
  gLookedUpFiles.clear();
  addGetFileInfoHook(recordLookUp);
  gSituation.load("sample.sit", 1);
  // Taken out as soon as the load is over, so later file look-ups are not recorded.
  removeGetFileInfoHook(recordLookUp);
  const int particles = lookedUpAt("ptcle1.smf"), bird = lookedUpAt("bird.smf");
  // Both must have been looked up: a missing particle model would give -1, which is less than any
  // position and would satisfy the order check.
  ASSERT_GE(particles, 0);
  ASSERT_GE(bird, 0);
  EXPECT_LT(particles, bird) << "the particle models load before the wildlife's bird";
  EXPECT_LT(lookedUpAt("ptcle2.smf"), bird);
}

// The sample level's two arenas: bomb tag and king of the hill, with the
// hill and its outer zone round the first gate.
TEST_F(SituationFiles, TheSampleArenasAreBombTagAndKingOfTheHill) {
  gSituation.load("sample_tag.sit", 1);
  EXPECT_EQ(raceType, kRaceTypeBombTag);
  EXPECT_STREQ(gSituation.raceTrackName, "Lake Bomb Tag");
  EXPECT_EQ(gSituation.vehicleCount, 8);
  EXPECT_EQ(gSituation.hillZone.object, nullptr);
  gSituation.load("sample_hill.sit", 1);
  EXPECT_EQ(raceType, kRaceTypeKing);
  EXPECT_STREQ(gSituation.raceTrackName, "Lake Hill");
  ASSERT_NE(gSituation.hillZone.object, nullptr);
  ASSERT_NE(gSituation.outerZone.object, nullptr);
  ASSERT_GE(checkpointCount, 1);
  EXPECT_NEAR(gSituation.hillZone.centre.x, gSituation.checkpoints[0].wPos.x, 1.0f);
  EXPECT_NEAR(gSituation.hillZone.centre.z, gSituation.checkpoints[0].wPos.z, 1.0f);
  EXPECT_GT(gSituation.outerZone.object->props->size.x, gSituation.hillZone.object->props->size.x);
  // Loaded directly after the hill level, so a zone that survived the change of level would be
  // found here.
  gSituation.load("sample.sit", 1);
  EXPECT_EQ(raceType, kRaceTypeCircuit);
  EXPECT_EQ(gSituation.hillZone.object, nullptr) << "the circuit has no hill";
}

// In bomb tag the level's textures take in the bomb's and the four fuse
// frames; every race the truck's cloud reflection.
TEST_F(SituationFiles, ABombTagLevelLoadsTheBombAndItsFourFuseFrames) {
  struct Case {
    const char* level;
    bool bombTag;
  };
  for (const Case& c : {Case{"sample_tag.sit", true}, Case{"sample.sit", false}}) {
    SCOPED_TRACE(c.level);
    initTexture(64);
    gSituation.load(c.level, 1);
    gSituation.vehicleCount = 0;  // this install has no truck models: the level's own textures alone
    gSituation.loadTextures();
    for (const char* fuse : {"FUSE1.RAW", "FUSE2.RAW", "FUSE3.RAW", "FUSE4.RAW"}) {
      // The pictures are on the disk for both levels. When the cache lacks them for the circuit,
      // the level did not ask for them; it was not a missing file.
      EXPECT_TRUE(std::filesystem::exists(sInstall->file(std::string("art/") + fuse))) << fuse;
      EXPECT_EQ(gTextureCache->find(-1, fuse) >= 0, c.bombTag) << fuse;
    }
    EXPECT_EQ(gTextureCache->find(-1, "BOMB.RAW") >= 0, c.bombTag);
    EXPECT_GE(gTextureCache->find(-1, "CLOUDENV.RAW"), 0);
    EXPECT_TRUE(std::filesystem::exists(sInstall->file("art/CLOUDENV.RAW")));
    CleanSituation::clear();
    killTexture();
  }
}

// A version-2 situation on the sample terrain with ground-box layers.
class GroundBoxLayers : public SituationFiles {
 protected:
  GroundBoxLayers() {
    SSituationText t;
    t.version = 2;
    t.first = "";
    // The text lists no objects, so a box that turns up after loading old.sit was made from the
    // layers.
    writeWorldFile("old.sit", t.text());
  }
  ~GroundBoxLayers() override {
    // The layers belong to the terrain that the whole suite shares. Left in place, they would give
    // ground boxes to the next test, which expects none.
    for (const char* name : {"data/sample.ra0", "data/sample.ra1", "data/sample.cl0"})
      std::remove(sInstall->file(name).c_str());
  }

  static void writeLayer(const char* name, const std::vector<uint8_t>& bytes) {
    sInstall->write(std::string("data/") + name, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(GroundBoxLayers, TilesWhoseLayersDifferBecomeGroundBoxes) {
  constexpr size_t kTiles = size_t(kGroundTiles) * kGroundTiles;
  const size_t tile = 3 * kGroundTiles + 2;  // column 2, row 3
  std::vector<uint8_t> lower(kTiles, 0), upper(kTiles, 0);
  // A single tile differs between the layers, 5 below and 8 above; the others are equal and must
  // give no box.
  lower[tile] = 5;
  upper[tile] = 8;
  writeLayer("sample.ra0", lower);
  writeLayer("sample.ra1", upper);
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit face codes" : "byte face codes");
    // Six faces a tile, in one or two bytes each. The file keeps its name in both forms and is
    // simply twice as long in the wide one.
    std::vector<uint8_t> faces(kTiles * (wide ? 12 : 6), 0);
    for (int k = 0; k < 6; ++k) {
      // The code uses both bytes: face 3 gets 0x307, which could not survive being read as a
      // single byte.
      if (wide) writeLE16(&faces[tile * 12 + size_t(k) * 2], uint16_t(0x100 * k + 7));
      else faces[tile * 6 + size_t(k)] = uint8_t(10 + k);
    }
    writeLayer("sample.cl0", faces);
    gSituation.load("old.sit", 1);
    ASSERT_EQ(gSituation.boxCount, 1);
    const CGroundBox* ground = boxCast<CGroundBox>(box(0));
    ASSERT_NE(ground, nullptr);
    // Column 2 has its middle at 2 * 32 + 16 = 80 and row 3 at 112. A layer step is 2 feet, so 5
    // and 8 stand for 10 and 16 feet: a box 6 feet high with its middle at 13.
    expectNear(ground->wPos, CVector(2 * 32 + 16, 10 + 3, 3 * 32 + 16), 1e-6f);
    expectNear(ground->props->size, CVector(32, 6, 32), 1e-6f);
    // For a ground box the name field holds binary codes instead of text, two bytes each with the
    // low byte first, so it is looked at as bytes. Entry 0 is zero, which means that a string
    // function would see an empty name.
    const auto* name = reinterpret_cast<const uint8_t*>(ground->props->staticName);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(name[1], 0);
    for (int k = 1; k <= 6; ++k) {
      const int code = wide ? 0x100 * (k - 1) + 7 : 10 + k - 1;
      // The faces count from 1 here and from 0 in the file, so the wide form's second entry,
      // 0x107, lies in bytes 4 and 5 as 7 and 1.
      EXPECT_EQ(name[2 * k] | name[2 * k + 1] << 8, code) << "face " << k;
    }
    EXPECT_EQ(gSituation.version, 2);
  }
}

TEST_F(GroundBoxLayers, WithoutTheLowerLayerThereAreNoGroundBoxes) {
  gSituation.load("old.sit", 1);
  EXPECT_EQ(gSituation.boxCount, 0);
}

using SituationFilesDeathTest = SituationFiles;
using GroundBoxLayersDeathTest = GroundBoxLayers;

TEST_F(GroundBoxLayersDeathTest, TheUpperLayerAndTheFaceCodesMustExist) {
  constexpr size_t kTiles = size_t(kGroundTiles) * kGroundTiles;
  // Once the lower layer exists the other two files are required. They are supplied one at a time,
  // so each load stops at the next one missing. EXPECT_EXIT runs the load in a child process, and
  // this process goes on.
  writeLayer("sample.ra0", std::vector<uint8_t>(kTiles, 0));
  EXPECT_EXIT(gSituation.load("old.sit", 1), ExitedWithCode(1), "Unable to read ground box layer 1");
  writeLayer("sample.ra1", std::vector<uint8_t>(kTiles, 0));
  EXPECT_EXIT(gSituation.load("old.sit", 1), ExitedWithCode(1), "Unable to read ground box texture");
}

TEST_F(SituationFilesDeathTest, ReadingErrorsStopTheProgram) {
  EXPECT_EXIT(gSituation.load("missing.sit", 1), ExitedWithCode(1), "Unable to open situation file missing.sit");
  SSituationText t;
  // The version line is still written, so the file states a version that must not be stated and is
  // refused as corrupt.
  t.version = 2;
  writeWorldFile("two.sit", t.text());
  EXPECT_EXIT(gSituation.load("two.sit", 0), ExitedWithCode(1), "Corrupt sit file : two.sit");
}

// The fatal reports of the race library name their modules: the situation
// module ("File: simobj", and while a situation is read the box module, the
// lights', the paths' and the sky's for what they refuse), the game module of the race loop, menus and
// messages ("game"), the race object's ("race"), the career series' and the
// drivers' ("series"), the event scripts' ("event"), the missions'
// ("mission"), the replays' ("demo", the replay header's wherever it is read),
// the hot laps' ("hotlap"), the showroom's, the in-race display's
// ("overlay"), the computer drivers' ("aitruck") and the track list's
// ("racetrak").
TEST_F(SituationFilesDeathTest, EachReportNamesItsModule) {
  SSituationText t;
  t.version = 2;
  writeWorldFile("two.sit", t.text());
  // Each entry gives the module, the expected text and an action that provokes it. The text is
  // matched as a pattern, hence the ".*" where the rest may vary and the escaped brackets in the
  // computer driver's message.
  expectEachReportNamesItsModule({
      {"simobj", "Unable to open situation file missing.sit", [] { gSituation.load("missing.sit", 1); }},
      {"simobj", "Corrupt sit file : two.sit.*", [] { gSituation.load("two.sit", 0); }},
      // An extended course block short of a number: the course reader's own
      // stop, as it words it.
      {"course", "CCourse::load - corrupt!",
       [] {
         SSituationText course;
         course.tail = "*** Course ***\nc1Count,course_direction\n0,0\n@ext\n1\n[Course 1]\n1,0\nx\nctype\n1\n";
         writeWorldFile("course.sit", course.text());
         gSituation.load("course.sit", 0);
       }},
      // What the box module, the lights, the paths and the backdrop refuse
      // while a situation is read is reported by that module.
      {"box", "Can't create box of unknown class type: CBoulder",
       [] {
         SSituationText boulder;
         boulder.boxCount = 1;
         boulder.names = "1 CBoulder\n";
         writeWorldFile("boulder.sit", boulder.text());
         gSituation.load("boulder.sit", 0);
       }},
      {"box", "Start of box file tag mismatch for class CCollide",
       [] {
         SSituationText tree;
         tree.boxCount = 1;
         tree.names = "1 CCollide\n";
         // Replaces the opening "{ 1 CCollide", so the block carries another class than the name
         // list promised for object 1.
         tree.blocks = collideBlock(1, "rock.smf", {}, 0).replace(0, 12, "{ 1 CTree");
         writeWorldFile("tag.sit", tree.text());
         gSituation.load("tag.sit", 0);
       }},
      {"box", "Invalid box type",
       [] {
         SSituationText old;
         old.version = 6;
         old.boxCount = 1;
         old.blocks = legacyRecord(1, {}, 0);
         old.blocks.replace(old.blocks.find("!type\n1,0"), 10, "!type\n15,0");
         writeWorldFile("old.sit", old.text());
         gSituation.load("old.sit", 0);
       }},
      {"envlgt", "Bad environmental light: .*",
       [] {
         SSituationText lights;
         lights.sections =
             "%%*** Environmental Lights ***\n1\nEnvironmental light 1 of 1\ntype\n0\nwPos\nnan,2,3\n";
         writeWorldFile("lights.sit", lights.text());
         gSituation.load("lights.sit", 0);
       }},
      {"objpath", "Bad path point: .*",
       [] {
         SSituationText paths;
         paths.tail = std::string(kCourseAndEnd)
                          .insert(std::string(kCourseAndEnd).find("*** Stadium"),
                                  "#*** Paths ***\npathCount\n1\nPath 1 of 1\npointCount\n1\ntype\n1\n"
                                  "direction\n0\ncycles\n0\ntime\n0\npauseTimeElapsed\n0\nt\n0\ntension\n0\n"
                                  "stopFlag\n0\ncollisionType\n0\nobject\n0\nPoint 1 of 1\nwPos\ninf,0,0\n");
         writeWorldFile("paths.sit", paths.text());
         gSituation.load("paths.sit", 0);
       }},
      {"sky", "Too many backdrop model names: 9 .*",
       [] {
         SSituationText backdrop;
         backdrop.tail = "*** Course ***\nc1Count,course_direction\n0,0\n*** Stadium ***\nflag,name\n0,none\n"
                         "*** Backdrop ***\nbackdropType,backdropCount\n3,9\n";
         writeWorldFile("backdrop.sit", backdrop.text());
         gSituation.load("backdrop.sit", 0);
       }},
      {"game", "triggerInGameMenu - invalid mode 13", [] { triggerInGameMenu(13); }},
      {"game", "CGameMessage::getMessage - invalid index",
       [] {
         // Emptied first, so that even index 0 lies outside the list.
         gGameMessages.clear();
         gGameMessages.getMessage(0);
       }},
      {"race", "Hell froze!", [] { tireCutDisplayName(4); }},
      {"race", "CRace::findClosestTruckColor - invalid truck index",
       [] { gRace.findClosestTruckColor(gRace.truckCount, SVehicleColor{}); }},
      {"race", "getMySeriesProgress - invalid series index",
       [] {
         // A profile has to exist before the call, so that the series index of -1 is what gets
         // refused.
         startOneDefaultProfile();
         gRace.getMySeriesProgress(0, -1);
       }},
      {"race", "CRace::scoreSeriesEvent - invalid series -1",
       [] {
         gRace.currentSeries = -1;
         gRace.scoreSeriesEvent();
       }},
      {"series", "getSeriesPoints - Invalid driver!\n", [] { getSeriesPoints(-1); }},
      {"series", "Invalid team index!",
       [] {
         gRace.teamsLoaded = 1;
         gRace.addTeamPoints(1, -1);
       }},
      {"event", "Flag name 'n+' is too long",
       [] { gEventManager.raiseFlag(std::string(32, 'n').c_str(), kFlagOnce, -1.0f); }},
      {"mission", "Invalid mission index", [] { gMissionManager.getMission(-1); }},
      {"demo", "SReplayHeader::load - Invalid version",
       [] {
         const std::string text = "version\n0\n";
         CInStreamMemory in;
         in.open(text.data(), int32_t(text.size()));
         SReplayHeader header;
         header.load(&in);
       }},
      {"demo", "SReplayHeader::load - Invalid version",
       [] {
         const std::string text = "version\n0\n";
         CInStreamMemory in;
         in.open(text.data(), int32_t(text.size()));
         gHotLap.read(&in);
       }},
      {"hotlap", "CHotLap::load - Can't open absent.hot", [] { gHotLap.load("absent.hot"); }},
      {"showroom", "CShowroom::init - Out of memory2",
       [] {
         gShowroomReady = 0;
         // Makes the allocation of a model fail by its size, which brings out the out-of-memory
         // report without using up any memory.
         gRefusedAllocationSize = sizeof(C3DModel);
         gShowroom->init();
       }},
      {"overlay", "COverlay::init - Out of memory",
       [] {
         gOverlay.needleModel = nullptr;
         gRefusedAllocationSize = sizeof(C3DModel);
         gOverlay.init();
       }},
      {"aitruck",
       "CVehicleAI::findNextCoursePoint\\(\\) - Potential infinite loop if \\(course.getPointCount\\(\\) <= 0\\)",
       [] {
         // A newly made driver has no course points, and searching among none would never come to
         // an end.
         CVehicleAI driver;
         driver.findNextCoursePoint();
       }},
      {"racetrak", "CRace::getTrackChecksum - invalid index", [] { gRace.getTrackChecksum(-1); }},
      {"racetrak", "CRace::getTrackChecksum - invalid index", [] { gRace.getTrackChecksum(gRace.trackCount); }},
      {"race", "CRace::getTruckChecksum - invalid truck index: -1", [] { gRace.getTruckChecksum(-1); }},
      {"race", "CRace::getTruckChecksum - invalid truck index: [0-9]+",
       [] { gRace.getTruckChecksum(gRace.truckCount); }},
  });
}

TEST_F(SituationFilesDeathTest, AThirtyThirdCheckpointStopsTheLevelSetUp) {
  SSituationText t;
  t.typeList = "CCheckpoint 2\n";
  // One gate more than the set-up accepts. Reading the 33 objects succeeds, since their number is
  // far below the limit for objects; the stop comes when the checkpoints are gathered.
  t.boxCount = 33;
  for (int i = 1; i <= 33; ++i) {
    // The name list and the blocks are separate sections of the file, so both are built up in one
    // pass and numbered alike.
    t.names += std::to_string(i) + " CCheckpoint\n";
    t.blocks += "{ " + std::to_string(i) +
                " CCheckpoint\n\t\"\"    // name\n\t\"\"    // staticName\n\t40,20,4    // size\n\t100,20,100    // wPos\n"
                "\t0,0,0    // wOrient\n\t0    // mass\n\t0    // priority\n\t\"\"    // soundEffectWavName\n"
                "\t\"\"    // continuousWavName\n\t0    // parent\n} CCheckpoint\n";
  }
  writeWorldFile("gates.sit", t.text());
  EXPECT_EXIT(gSituation.load("gates.sit", 1), ExitedWithCode(1), "Too many checkpoints on this sit");
}

TEST_F(SituationFilesDeathTest, ALightLevelOfALaterVersionStopsTheProgram) {
  const std::string text = "LTE 2\nsample\n";
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  COutStreamMemory packed;
  CLZWCompress codec(32768, 8);
  codec.reset();
  ASSERT_EQ(codec.process(in, packed), CCodec::kCodecDone);
  // Flushes what the codec still holds after the input has run out; without it the packed file
  // could lack its end.
  ASSERT_EQ(codec.finish(packed), CCodec::kCodecDone);
  // A light level is stored compressed, so the header is packed before it is written. The load has
  // to unpack it before it can see the version number and refuse it.
  sInstall->write("customtracks/later.lte", std::string(packed.data(), packed.data() + packed.size()));
  EXPECT_EXIT(gSituation.load("later.lte", 1), ExitedWithCode(1), "later.lte is invalid version 1");
}

}  // namespace
