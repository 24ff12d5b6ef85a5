// The truck showroom: loading and freeing it once, the scene choice, the
// camera's orbit in each scene and across leaving and re-entering the front
// end, the dirt the player's truck wears in the garage, and what is drawn
// without the truck. (The two scenes on screen in both renderers:
// tests/tools/level_viewer_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "gfx2d/draw2d.h"
#include "race/one_profile.h"
#include "race/race.h"
#include "race/sample_race.h"
#include "race/showroom.h"
#include "render/mini3d.h"
#include "render/model_writer.h"
#include "render/screen.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "support/fixture_art.h"
#include "support/gl_driver.h"
#include "support/math_expect.h"
#include "support/temp_dir.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

constexpr int32_t kOneSecond = 65536;
constexpr int kGarageTriangles = 3;  // the fixture's garage: three triangles

// A garage of three triangles in "models", with its texture, the floor's
// marble and the gloss of the truck's paint in "art".
void writeFixtureGarage(const TempDir& dir) {
  for (const char* name : {"art/BBWHITE.RAW", "art/MARBFLR.RAW", "art/GLOSS2.RAW"})
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file(name), 64, 0x808080));
  SMeshDescription mesh;
  mesh.vertices = {{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 0, 0, 1}, {1, 0, 1, 0, 1, 0, 1, 1}};
  mesh.faces = {0, 1, 2, 1, 3, 2, 0, 2, 1};
  dir.write("models/.keep", "");
  ASSERT_TRUE(writeModelFile(dir.file("models/garage.smf"), writeMultiPartText({mesh})));
}

// A 640 x 480 screen with the renderer that draws nothing, the showroom's
// garage in the current folder, one default profile whose current truck is
// the truck list's "Hauler" (slot 1), and that truck's model in vehicle slot 0.
class Showroom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sFolder = new TempDir;
    writeFixtureGarage(*sFolder);
  }
  static void TearDownTestSuite() {
    delete sFolder;
    sFolder = nullptr;
  }

  Showroom() : inFolder(sFolder->path()) {
    openTestWindow();
    gScreenBpp = 32;
    initVideo();
    EXPECT_EQ(setScreenResolution(640, 480, 32), 1);
    startRaceWorld();
    drawNoFrames();
    startOneDefaultProfile();
    gRace.truckCount = 2;
    std::snprintf(gRace.trucks[0].name, sizeof gRace.trucks[0].name, "Runner");
    std::snprintf(gRace.trucks[0].fileName, sizeof gRace.trucks[0].fileName, "runner.trk");
    std::snprintf(gRace.trucks[1].name, sizeof gRace.trucks[1].name, "Hauler");
    std::snprintf(gRace.trucks[1].fileName, sizeof gRace.trucks[1].fileName, "hauler.trk");
    gRace.setMyTruck(0, 1);
    gSituation.vehicleCount = 1;
    std::snprintf(vehicle().truckModel, sizeof vehicle().truckModel, "HAULER");
    gShowroomAngle = 0.0f;
    savedShadows = airShadowFlag;
    airShadowFlag = 0;
  }
  ~Showroom() override {
    gShowroom->kill();
    gShowroom->scene = 0;
    gShowroomAngle = 0.0f;
    gFrameTime = 0;
    airShadowFlag = savedShadows;
    clearProfilesAndTrucks();
    stopRaceWorld();
    leaveUndrawnFrames();
    kill2d();
  }

  static CVehicle& vehicle() { return gSituation.vehicles[0]; }
  // One frame of the front end with the truck hidden, after frameTime.
  static void frame(int32_t frameTime) {
    gFrameTime = frameTime;
    gShowroom->setShowTruck(0);
    gShowroom->drawFrame();
  }
  static void setTyreDirt(float dirt) {
    for (int w = 0; w < 4; ++w) vehicle().wheel(w).tireDirt = dirt;
  }

  inline static TempDir* sFolder = nullptr;
  ScopedCurrentFolder inFolder;
  CleanSituation clean;
  int savedShadows = 0;
};

TEST_F(Showroom, InitLoadsOnceAndKillWithoutInitDoesNothing) {
  gShowroom->kill();  // not loaded: nothing happens
  EXPECT_EQ(gShowroomReady, 0);
  EXPECT_EQ(gShowroom->active, 0);
  gMainView.mode = 0;
  vehicle().visibleInView = 0;
  gShowroom->showTruck = 0;
  ASSERT_EQ(gShowroom->init(), 1);
  EXPECT_EQ(gShowroom->active, 1);
  EXPECT_EQ(gShowroom->showTruck, 1);
  EXPECT_EQ(gMainView.mode, 9) << "Race Cam, written directly";
  EXPECT_EQ(vehicle().visibleInView, 1);
  ASSERT_NE(gGarageModel, nullptr);
  C3DModel* garage = gGarageModel;
  gShowroom->showTruck = 0;
  EXPECT_EQ(gShowroom->init(), 0) << "a second init changes nothing";
  EXPECT_EQ(gGarageModel, garage);
  EXPECT_EQ(gShowroom->showTruck, 0);
  gShowroom->kill();
  EXPECT_EQ(gShowroom->active, 0);
  EXPECT_EQ(gGarageModel, nullptr);
  EXPECT_EQ(gShowroomReady, 0);
  gShowroom->active = 1;  // the front end's backdrop switch
  gShowroom->kill();      // no longer loaded: the flag stays as the front end left it
  EXPECT_EQ(gShowroom->active, 1);
  gShowroom->active = 0;
}

TEST_F(Showroom, SceneChoiceZeroIsTheGarageAnythingElseTheMirrorFloor) {
  const struct {
    int value, scene;
  } kCases[] = {{0, 1}, {1, 0}, {2, 0}, {-1, 0}, {0, 1}, {7, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    gShowroom->setScene(c.value);
    EXPECT_EQ(gShowroom->scene, c.scene);
  }
}

// One turn in 8 s over the mirror floor and in 32 s in the garage; the
// camera stays 20 ft from the truck, 7.5 ft up, facing it and looking down
// at atan 0.275.
TEST_F(Showroom, CameraCirclesInEightOrThirtyTwoSeconds) {
  ASSERT_EQ(gShowroom->init(), 1);
  const struct {
    int scene;
    float turnSeconds;
  } kScenes[] = {{0, 8.0f}, {1, 32.0f}};
  for (const auto& s : kScenes) {
    SCOPED_TRACE(s.scene);
    gShowroom->scene = s.scene;
    gShowroomAngle = 0.0f;
    frame(kOneSecond);
    const float a = 2.0f * kPi / s.turnSeconds;
    EXPECT_NEAR(gShowroomAngle, a, 1e-5f);
    expectNear(gShowroom->cameraPos, CVector(-20.0f * std::sin(a), 7.5f, -20.0f * std::cos(a)), 1e-4f);
    expectNear(gShowroom->cameraAngles, CVector(std::atan(0.275f), a, 0.0f), 1e-5f);
    EXPECT_EQ(gShowroom->cameraZoom, 28.0f);
    // A frame time of 0 leaves the angle.
    frame(0);
    EXPECT_NEAR(gShowroomAngle, a, 1e-5f);
    // The rest of the turn in quarter seconds brings it back round to the start.
    for (int i = 4; i < int(s.turnSeconds * 4.0f); ++i) frame(kOneSecond / 4);
    EXPECT_TRUE(gShowroomAngle < 1e-3f || gShowroomAngle > 2.0f * kPi - 1e-3f) << gShowroomAngle;
    EXPECT_GE(gShowroomAngle, 0.0f);
    EXPECT_LT(gShowroomAngle, 2.0f * kPi);
  }
}

TEST_F(Showroom, OrbitGoesOnAfterTheFrontEndIsLeftAndEnteredAgain) {
  ASSERT_EQ(gShowroom->init(), 1);
  gShowroom->scene = 0;
  frame(kOneSecond);
  frame(kOneSecond);
  gShowroom->kill();
  ASSERT_EQ(gShowroom->init(), 1);
  EXPECT_EQ(gShowroom->scene, 0) << "the scene survives too";
  frame(kOneSecond);
  EXPECT_NEAR(gShowroomAngle, 3.0f * kPi / 4.0f, 1e-5f);
}

// In the garage the player's current truck wears its dirt, the tyres twice
// as much (at most fully dirty); another model, or the mirror floor, keeps
// the vehicle's dirt as it was.
TEST_F(Showroom, GarageDirtsThePlayersOwnTruck) {
  ASSERT_EQ(gShowroom->init(), 1);
  const struct {
    const char* what;
    int scene;
    const char* model;
    float dirt;
    float bodyAfter, tyresAfter;
  } kCases[] = {
      {"own truck, 0.3", 1, "HAULER", 0.3f, 0.3f, 0.6f},
      {"own truck, 0.7", 1, "hauler", 0.7f, 0.7f, 1.0f},
      {"own truck, clean", 1, "Hauler", 0.0f, 0.0f, 0.0f},
      {"another model", 1, "Runner", 0.7f, 0.05f, 0.1f},
      {"mirror floor", 0, "Hauler", 0.7f, 0.05f, 0.1f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    gShowroom->scene = c.scene;
    std::snprintf(vehicle().truckModel, sizeof vehicle().truckModel, "%s", c.model);
    gRace.setMyDirtiness(0, c.dirt);
    vehicle().dirtiness = 0.05f;
    setTyreDirt(0.1f);
    frame(kOneSecond / 60);
    EXPECT_FLOAT_EQ(vehicle().dirtiness, c.bodyAfter);
    for (int w = 0; w < 4; ++w) EXPECT_FLOAT_EQ(vehicle().wheel(w).tireDirt, c.tyresAfter) << "tyre " << w;
  }
}

// A career begun with nothing bought: the player's truck type is career and
// he owns no career truck. The garage draws, and the dirt stays as it was.
TEST_F(Showroom, GarageOfAPlayerWithoutATruckOfHisTypeDraws) {
  ASSERT_EQ(gShowroom->init(), 1);
  gRace.setMyTruckType(0, 1);
  ASSERT_EQ(gRace.getMyTruckCount(0, 3), 0);
  gShowroom->scene = 1;
  vehicle().dirtiness = 0.05f;
  setTyreDirt(0.1f);
  frame(kOneSecond / 60);
  EXPECT_FLOAT_EQ(vehicle().dirtiness, 0.05f);
  for (int w = 0; w < 4; ++w) EXPECT_FLOAT_EQ(vehicle().wheel(w).tireDirt, 0.1f) << "tyre " << w;
}

// Without the truck the mirror floor draws its two triangles and the garage
// its model, nothing else.
TEST_F(Showroom, WithoutTheTruckOnlyTheFloorOrTheGarageIsDrawn) {
  ASSERT_EQ(gShowroom->init(), 1);
  const struct {
    int scene, triangles;
  } kCases[] = {{0, 2}, {1, kGarageTriangles}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.scene);
    gShowroom->scene = c.scene;
    CMini3D::statTriangles = 0;
    frame(kOneSecond / 60);
    EXPECT_EQ(CMini3D::statTriangles, c.triangles);
  }
}

}  // namespace
