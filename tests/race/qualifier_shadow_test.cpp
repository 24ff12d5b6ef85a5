// Truck shadows in a qualifier: a truck that takes an eliminated truck's
// place in the situation keeps its own vehicle number, and with it its own
// silhouette and its own shadow render texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "race/game_message.h"
#include "race/hot_lap.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/situation_file.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_recording_driver.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "scene/truck_shadow.h"
#include "sim/vehicle.h"
#include "support/fixture_art.h"
#include "support/temp_dir.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/weather.h"
#include "world/world_test_support.h"

namespace {

std::vector<std::string> gShadowTextures;  // names of the textures handed to the driver
std::vector<int> gTargetsBegun;            // render textures rendered into
std::vector<int> gTargetsSelected;         // render textures drawn with

int32_t recordTexture(const STextureRef* ref, int32_t, const uint32_t*, int32_t, int32_t) {
  gShadowTextures.push_back(ref ? ref->name : "");
  return 1;
}

// One vehicle section of a situation file.
std::string vehicleSection(int number, const char* truck, float x) {
  return "Vehicle " + std::to_string(number) + " of 3 ------------------------\nstaticName\n" + truck +
         "\nwPos\n" + std::to_string(x) +
         ",2,100\nbvel\n0,0,0\nwOrient\n0,0,0\np,q,r\n0,0,0\nfaxle.angle,faxle.steering_angle\n0,0\n"
         "faxle.rtire.on_gnd,faxle.ltire.on_gnd\n1,-1\nraxle.angle,raxle.steering_angle\n0,0\n"
         "raxle.rtire.on_gnd,raxle.ltire.on_gnd\n1,-1\nxm.gear\n4\nap.autopilot,ap.cnumber\n0,0\n"
         "ap.speed_control,ap.course_control,ap.lasterror\n0,0,0\n";
}

// A circuit with three trucks of three different truck files, read by the
// game's situation reader, which numbers them 0, 1 and 2.
std::string threeTruckCircuit() {
  return "Version\n7\nsample.lvl\nauthorName\nAn Author\ndetailed description\nA test level.\n"
         "!Race Track Name\nTest Track\nTrack Logo .BMP file\nlogo.bmp\nTrack Race Type\n2\n"
         "@Redbook Audio Track\n4\n!ambient sound,track length,weather mask\n7,123.5,5\n"
         "viewmode,spotd,spotp,spoth,zoom\n3,1000,20,30,2\n"
         "$racetime, raceStartTime, dragDebugTimer\n0,0,0\n"
         "controlflag, autoShift, autoStage, bothStaged, bothStagedPrev\n0,1,0,0,0\nstageComFlag, bonusLapFlag\n0,1\n"
         "*** Vehicles ***\n3\n" +
         vehicleSection(1, "ann.trk", 4000.0f) + vehicleSection(2, "bob.trk", 4100.0f) +
         vehicleSection(3, "cid.trk", 4200.0f) +
         "*** Boxes ***\n// boxTypeList\n1\nCCollide 3\n// boxCount\n0\n// Box name list\n// Box data list\n"
         "*** Course ***\nc1Count,course_direction\n1,0\n********************************************* 1\n"
         "ctype,cspeed_type\n1,1\ncstart\n0,0,0\ncend\n300,0,400\ncdec_point,cspeed,lastentry\n20,60,0\n"
         "*** Stadium ***\n!stadiumFlag,x,z,sx,sz,stadiumModelName\n0,64,64,8,10,none\n"
         "*** Backdrop ***\nbackdropType,backdropCount\n3,2\nbackdropModelName\nhills.smf\nsky.smf\n";
}

class QualifierShadows : public Mini3DTest {
 protected:
  void SetUp() override {
    Mini3DTest::SetUp();
    // The white texture the shadow render clears its target with.
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(art.file("art/BBWHITE.RAW"), 64, 0xFFFFFF));
    CMini3D::init();
    initTexture(64);
    gGround->init();
    gRace.init();
    gWeather.init();
    CleanSituation::clear();
    savedShadows = airShadowFlag;
    savedLaps = lapCount;
    savedRows = gScreenRows;
    savedRowCount = gScreenRowCount;
    rows.assign(256, nullptr);
    gScreenRows = rows.data();
    gScreenRowCount = 256;
  }
  void TearDown() override {
    gScreenRows = savedRows;
    gScreenRowCount = savedRowCount;
    airShadowFlag = savedShadows;
    lapCount = savedLaps;
    gRace.qualifier = 0;
    gLeaderFinished = 0;
    gRaceEndTimer = 0;
    raceType = 0;
    gGameMessages.clear();
    CleanSituation::clear();
    gWeather.kill();
    gGround->kill();
    killTexture();
    CMini3D::kill();
    Mini3DTest::TearDown();
  }

  // The three trucks read in, their silhouettes made as at level start, the
  // qualifier on its first lap with the player leading and the second truck
  // last.
  static void startQualifier() {
    const std::string text = threeTruckCircuit();
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    char error[256] = "";
    ASSERT_TRUE(tryReadSituation(&gSituation, &in, error, sizeof error)) << error;
    ASSERT_EQ(gSituation.vehicleCount, 3);
    cacheTruckShadows();
    lapCount = 3;
    gRace.qualifier = 1;
    gReplayState = 0;
    gLeaderFinished = 0;
    gRaceEndTimer = 0;
    gHotLap.ghostActive = 0;
    gGameMessages.clear();
    static const char* const kNames[3] = {"Ann", "Bob", "Cid"};
    static const int kPlaces[3] = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      v.control = i == 0 ? 1 : 0;
      v.localPlayer = i == 0 ? 0 : -1;
      v.place = kPlaces[i];
      copyText(v.driverName, sizeof v.driverName, kNames[i]);
      copyText(gRace.drivers[i].name, sizeof gRace.drivers[i].name, kNames[i]);
      v.visibleInView = 0;
      v.shadowDrawn = 0;
    }
    gPlayerVehicle = &gSituation.vehicles[0];
    renderTruckShadows();  // no render textures yet: only clears the refresh marks
  }

  // The camera 20 ft behind the truck, looking at it.
  static void lookAt(CVehicle& v) {
    standardView();
    CMini3D::setNearFar(1.0f, 20000.0f);
    v.drawPosition = v.wPos;
    CMini3D::setCameraPosition(v.wPos - CVector(0.0f, 0.0f, 20.0f));
  }

  TempDir art;
  ScopedCurrentFolder inArt{art.path()};
  std::vector<uint8_t*> rows;
  uint8_t** savedRows = nullptr;
  int savedRowCount = 0;
  int savedShadows = 0, savedLaps = 0;
};

// The truck in the second place of the situation casts the shadow of its own
// vehicle number: before any elimination that is 1; once the second truck is
// eliminated (the third-placed truck completing a lap), the third truck
// moves into its place keeping its number 2. Flat shadows take the
// silhouette "TRUCK<n>SH.RAW" of that number; projected shadows render into
// and draw with the render texture of that number.
TEST_F(QualifierShadows, AMovedTruckCastsTheShadowOfItsOwnNumber) {
  const struct Case {
    const char* what;
    bool eliminate;
    const char* truck;
    const char* silhouette;
    int renderTexture;
  } cases[] = {
      {"before an elimination", false, "bob.trk", "TRUCK1SH.RAW", 1},
      {"after the second truck is eliminated", true, "cid.trk", "TRUCK2SH.RAW", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    airShadowFlag = 1;
    ASSERT_NO_FATAL_FAILURE(startQualifier());
    if (c.eliminate) {
      CVehicle& third = gSituation.vehicles[2];
      third.laps = 1;
      announceRaceFinish(&third);
      ASSERT_EQ(gSituation.vehicleCount, 2) << "Bob was eliminated";
    }
    CVehicle& v = gSituation.vehicles[1];
    ASSERT_STREQ(v.props->staticName, c.truck);

    // Flat shadow.
    installDriver(kRecordPolyList | kRecordState);
    gDriverTable.APIDLLselectTextureBGRA = recordTexture;
    gDriverTable.APIDLLupdateTextureBGRA = recordTexture;
    gShadowTextures.clear();
    lookAt(v);
    drawTruckShadow(&v);
    EXPECT_EQ(v.shadowDrawn, 1);
    EXPECT_EQ(gShadowTextures, std::vector<std::string>{c.silhouette});

    // Projected shadow: drawn, marked, then rendered.
    airShadowFlag = 2;
    SDriverTable& t = gDriverTable;
    t.APIDLLbeginScene = t.APIDLLendScene = t.APIDLLclearZBuffer = []() -> int32_t { return 1; };
    gDriverTable.APIDLLbeginRenderToTexture = [](int32_t index) -> int32_t {
      gTargetsBegun.push_back(index);
      return 1;
    };
    gDriverTable.APIDLLendRenderToTexture = []() -> int32_t { return 1; };
    gDriverTable.APIDLLselectRenderTexture = [](int32_t index) -> int32_t {
      gTargetsSelected.push_back(index);
      return 1;
    };
    gTargetsBegun.clear();
    gTargetsSelected.clear();
    lookAt(v);
    drawTruckShadow(&v);
    EXPECT_EQ(v.shadowDrawn, 1);
    v.visibleInView = 1;
    markTruckShadows();
    renderTruckShadows();
    EXPECT_EQ(gTargetsBegun, std::vector<int>{c.renderTexture});
    EXPECT_EQ(gTargetsSelected, std::vector<int>{c.renderTexture});
    gDriverTable = SDriverTable{};
    gDriverActive = 0;
    gRace.qualifier = 0;
    CleanSituation::clear();
  }
}

}  // namespace
