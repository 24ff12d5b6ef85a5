// The course minimap: where its disc goes on the screen, which trucks get a
// marker and where, the map turning with the truck or keeping north up, the
// own marker's pulse, when nothing is drawn. (The minimap in a frame drawn
// by each renderer: race_frame_picture_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "drivers/common/driver_interface.h"
#include "foundation/config/settings.h"
#include "foundation/math/dir_matrix.h"
#include "foundation/math/point_transform.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "platform/platform.h"
#include "race/course_minimap.h"
#include "race/game_frame.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/sample_race.h"
#include "race/track_list.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/screen.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "support/fixture_art.h"
#include "support/gl_driver.h"
#include "support/picture.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "world/course.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// A 640 x 480 screen with the renderer that draws nothing, the map's vertex
// block, one local player with the map on; the player's truck in slot 0
// (followed by the main view), two more trucks; the map's pictures (the
// map under the name the last race's load gave it, the compass, white) in
// the folder it runs in.
class Minimap : public ::testing::Test {
 protected:
  Minimap() : inDir(dir.path()) {
    for (const char* name : {CCourse::mapTextureName(), "COMPASS.TIF", "BBWHITE.RAW"})
      writeFlatPicture(dir.file(std::string("art/") + name), 64, 0x808080);
    openTestWindow();
    gScreenBpp = 32;
    initVideo();
    EXPECT_EQ(setScreenResolution(640, 480, 32), 1);
    startRaceWorld();
    drawNoFrames();
    savedRotate = gMapRotateFlag;
    gMapRotateFlag = 0;
    raceType = 2;
    gRace.severalLocalPlayers = 0;
    gMinimap = SMinimapState{};
    gSituation.vehicleCount = 3;
    for (int i = 0; i < 3; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      v.localPlayer = i == 0 ? 0 : -1;
      v.finished = 0;
      v.wPos = CVector(4000.0f, 20.0f, 4000.0f);
      v.wOrient = CVector();
    }
    gMainView.vehicle = &gSituation.vehicles[0];
  }
  ~Minimap() override {
    gMapRotateFlag = savedRotate;
    gMainView.vehicle = nullptr;
    raceType = 0;
    stopRaceWorld();
    leaveUndrawnFrames();
    kill2d();
  }
  static const SD3DTLVertex* markers() { return static_cast<const SD3DTLVertex*>(CCourse::mapVertexBlock()); }
  // Where a marker's truck stands: halfway between its nose (point 1) and
  // the middle of its tail (points 0 and 2).
  static CVector markerCentre(int marker) {
    const SD3DTLVertex* v = markers() + 3 * marker;
    return CVector((v[0].sx + v[2].sx) / 4.0f + v[1].sx / 2.0f, (v[0].sy + v[2].sy) / 4.0f + v[1].sy / 2.0f, 0.0f);
  }

  TempDir dir;
  ScopedCurrentFolder inDir;
  CleanSituation clean;
  int savedRotate = 0;
};

TEST_F(Minimap, TheDiscSitsInTheTopRightCorner) {
  CCourse::drawMap(0);
  ASSERT_EQ(gMinimap.drawn, 1);
  EXPECT_FLOAT_EQ(gMinimap.radius, 60.0f);
  EXPECT_FLOAT_EQ(gMinimap.centreX, 572.0f);
  EXPECT_FLOAT_EQ(gMinimap.centreY, 68.0f);
  EXPECT_EQ(gMinimap.discVertexCount, 33);
  // The map picture spans the world: the truck at 4000 ft sits at 4000 / 8192 of it.
  EXPECT_FLOAT_EQ(gMinimap.discU, 4000.0f / 8192.0f);
  EXPECT_FLOAT_EQ(gMinimap.discV, 4000.0f / 8192.0f);
}

TEST_F(Minimap, TrucksNearByGetMarkersButNoneAtTheOrigin) {
  gSituation.vehicles[1].wPos = CVector();                          // never placed
  gSituation.vehicles[2].wPos = CVector(4000.0f + 320.0f, 20.0f, 4000.0f);  // 20 map units east
  CCourse::drawMap(0);
  ASSERT_EQ(gMinimap.drawn, 1);
  EXPECT_EQ(gMinimap.triangleCount, 2);
  EXPECT_EQ(gMinimap.vertexCount, 6);
  // From the last truck to the first: slot 2's marker, then the player's.
  EXPECT_EQ(markers()[0].diffuse, 0xFFFF0000u);  // slot 2 is red
  EXPECT_NEAR(markerCentre(0).x, 572.0f + 20.0f, 0.01f);
  // Beyond the disc's edge (r - 3 map units) a truck has no marker.
  gSituation.vehicles[2].wPos = CVector(4000.0f + 16.0f * 58.0f, 20.0f, 4000.0f);
  CCourse::drawMap(0);
  EXPECT_EQ(gMinimap.triangleCount, 1);
}

// Each marker's shape is turned and placed through the point transform, the
// player's truck last: its heading and its map position (1/16 of its feet).
TEST_F(Minimap, TheMarkersArePlacedThroughThePointTransform) {
  gSituation.vehicles[0].wOrient.y = kPi / 2.0f;  // facing east
  CCourse::drawMap(0);
  ASSERT_EQ(gMinimap.triangleCount, 3);
  const CVector at = transformPointCurrent(CVector());
  EXPECT_NEAR(at.x, 250.0f, 1e-3f);
  EXPECT_NEAR(at.z, 250.0f, 1e-3f);
  const CVector nose = transformPointCurrent(CVector(0, 0, 4));
  EXPECT_NEAR(nose.x, 254.0f, 1e-3f);
  EXPECT_NEAR(nose.z, 250.0f, 1e-3f);
  setPointTransform(CMatrix{}, gZeroVector);
}

TEST_F(Minimap, NorthIsUpUnlessTheMapTurnsWithTheTruck) {
  CVehicle& truck = gSituation.vehicles[0];
  truck.wOrient.y = kPi / 2.0f;                                      // facing east
  gSituation.vehicles[1].wPos = CVector(4000.0f, 20.0f, 4000.0f + 320.0f);  // 20 map units north
  gSituation.vehicles[2].wPos = CVector();
  struct Case {
    int rotate;
    float dx, dy;  // where the northern truck's marker lies from the centre
  } const cases[] = {{0, 0.0f, -20.0f}, {1, -20.0f, 0.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rotate);
    gMapRotateFlag = k.rotate;
    CCourse::drawMap(0);
    ASSERT_EQ(gMinimap.triangleCount, 2);
    const CVector c = markerCentre(0);  // slot 1's
    EXPECT_NEAR(c.x - 572.0f, k.dx, 0.01f);
    EXPECT_NEAR(c.y - 68.0f, k.dy, 0.01f);
  }
}

TEST_F(Minimap, TheOwnMarkerPulsesBetween128And255InStepsOf8) {
  gSituation.vehicles[1].wPos = gSituation.vehicles[2].wPos = CVector();
  int expected = 255, step = -8;
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(frame);
    CCourse::drawMap(0);
    ASSERT_EQ(gMinimap.triangleCount, 1);
    const uint32_t colour = markers()[0].diffuse;
    EXPECT_EQ(colour, 0xFF000000u | uint32_t(expected / 2) << 16 | uint32_t(expected) << 8 | uint32_t(expected / 2));
    expected += step;
    if (expected < 128) expected = 128, step = 8;
    if (expected > 255) expected = 255, step = -8;
  }
}

// After the compass frame the depth buffer is back to read and write and
// blending stays on, as the frame was drawn.
TEST_F(Minimap, TheCompassFrameLeavesBlendingOnAndTheDepthBufferReadAndWrite) {
  CMini3D::disableAlphaBlending();
  CMini3D::setZBufferMode(0);
  CCourse::drawMap(0);
  ASSERT_EQ(gMinimap.drawn, 1);
  EXPECT_EQ(CMini3D::alphaBlendingEnabled, 1);
  EXPECT_EQ(mini3d::gState.depthBits, 0xC0u);
}

TEST_F(Minimap, NothingIsDrawnWhereThePlayerHasNoMap) {
  struct Case {
    const char* what;
    std::function<void()> set;
  } const cases[] = {
      {"king of the hill", [] { raceType = 4; }},
      {"bomb tag", [] { raceType = 5; }},
      {"an arena race", [] { raceType = 1; }},
      {"several local players", [] { gRace.severalLocalPlayers = 1; }},
      {"the view follows another truck", [] { gMainView.vehicle = &gSituation.vehicles[1]; }},
      {"the truck has finished", [] { gSituation.vehicles[0].finished = 1; }},
      {"no local player's truck", [] { gSituation.vehicles[0].localPlayer = -1; }},
      {"the map is off", [] { gRace.setMyMap(0, 0); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.set();
    gMinimap.drawn = 1;
    CCourse::drawMap(0);
    EXPECT_EQ(gMinimap.drawn, 0);
    raceType = 2;
    gRace.severalLocalPlayers = 0;
    gMainView.vehicle = &gSituation.vehicles[0];
    gSituation.vehicles[0].finished = 0;
    gSituation.vehicles[0].localPlayer = 0;
    gRace.setMyMap(0, 1);
  }
  CCourse::drawMap(0);
  EXPECT_EQ(gMinimap.drawn, 1);
}

}  // namespace
