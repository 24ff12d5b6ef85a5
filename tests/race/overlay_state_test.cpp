// What the overlay's drawing leaves behind: the map pages put the overlay
// font back at its page scale of 1.1, except when a truck standing at the
// world's origin ends the contour map early; a filled rectangle leaves
// blending off.
#include <gtest/gtest.h>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/point_transform.h"
#include "foundation/system/text_format.h"
#include "race/game_menus.h"
#include "race/overlay.h"
#include "render/mini3d.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "support/fixture_art.h"
#include "ui/editor_fixture.h"
#include "ui/fonts.h"
#include "world/course.h"
#include "world/situation.h"

namespace {

class MapPageFont : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    // The contour map's picture, under the name the last race's load gave it.
    writeFlatPicture(dir.file(std::string("art/") + CCourse::mapTextureName()), 64, 0xFFFFFF);
    savedFont = gOSFont;
    gOSFont = &edFont;
    savedCount = gSituation.vehicleCount;
    gMainView.vehicle = nullptr;
  }
  void TearDown() override {
    gSituation.vehicleCount = savedCount;
    for (int i = 0; i < 2; ++i) gSituation.vehicles[i].wPos = CVector();
    gOSFont = savedFont;
    EditorBench::TearDown();
  }
  CBitFont* savedFont = nullptr;
  int savedCount = 0;
};

TEST_F(MapPageFont, AnEarlyEndOfTheContourMapSkipsTheFontScaleReset) {
  struct Case {
    const char* what;
    CVector first;  // the second truck is drawn first and stands away from the origin
    float depth;
  } cases[] = {
      {"every truck away from the origin", CVector(4000, 50, 4000), 1.1f},
      {"a truck at the origin", CVector(), 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSituation.vehicleCount = 2;
    gSituation.vehicles[0].wPos = c.first;
    gSituation.vehicles[1].wPos = CVector(4100, 50, 4100);
    edFont.setScale(2.0f);
    drawMapPage(kMenuContourMap);
    EXPECT_FLOAT_EQ(edFont.depth, c.depth);
  }
}

// The contour map's markers are turned and placed through the point
// transform, from the last truck to the first: the first truck's heading and
// position stay in it.
TEST_F(MapPageFont, TheContourMapPlacesItsMarkersThroughThePointTransform) {
  gSituation.vehicleCount = 2;
  gSituation.vehicles[0].wPos = CVector(4000, 50, 4000);
  gSituation.vehicles[0].wOrient = CVector(0, kPi / 2.0f, 0);  // facing east
  gSituation.vehicles[1].wPos = CVector(4100, 50, 4100);
  drawMapPage(kMenuContourMap);
  const CVector at = transformPointCurrent(CVector());
  EXPECT_NEAR(at.x, 4000.0f, 1e-3f);
  EXPECT_NEAR(at.z, 4000.0f, 1e-3f);
  const CVector nose = transformPointCurrent(CVector(0, 0, 44));
  EXPECT_NEAR(nose.x, 4044.0f, 1e-2f);
  EXPECT_NEAR(nose.z, 4000.0f, 1e-2f);
  gSituation.vehicles[0].wOrient = CVector();
  setPointTransform(CMatrix{}, gZeroVector);
}

// The mission page's menu lines start half a menu line below H / 2.5, the
// sum worked out in fractions and cut to a pixel only at the end.
TEST_F(MapPageFont, TheMissionMenuLinesStartHalfALineBelowTwoFifthsOfTheScreen) {
  const int32_t keptHeight = gScreenHeight, keptCount = gInGameMenuLineCount;
  edFont.charHeight[int('W')] = 12;  // menu line height 15
  copyText(gInGameMenuLines[0], sizeof gInGameMenuLines[0], "Enlarge map");
  copyText(gInGameMenuLines[1], sizeof gInGameMenuLines[1], "Back");
  gInGameMenuLineCount = 2;
  const struct {
    int height, first, second;
  } kCases[] = {
      {480, 199, 214},   // 192 + 7.5
      {1024, 417, 432},  // 409.6 + 7.5
      {768, 314, 329},   // 307.2 + 7.5
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.height);
    gScreenHeight = c.height;
    queue->drawn.clear();
    drawMapPage(kMenuMissionInfo);
    EXPECT_EQ(firstDrawn("Enlarge map").y, c.first);
    EXPECT_EQ(firstDrawn("Back").y, c.second);
  }
  gScreenHeight = keptHeight;
  gInGameMenuLineCount = keptCount;
}

// The mission page's white rules are 2 pixels high, each at its place worked
// out in fractions (the objectives panel's top is H / 1.8 + 8) and cut to a
// pixel at the end.
TEST_F(MapPageFont, TheMissionPageRulesAreTwoPixelsHighAtTheirPlaces) {
  edFont.charHeight[int('0')] = 13;  // 1.5 h = 19.5
  CMini3D::setColorARGB(0xFF000000);
  CMini3D::fillRect(0, 0, 640, 480);
  gPageFadeFlag = 0;
  gPageFadeLevel = 255;
  drawMapPage(kMenuMissionInfo);
  const struct {
    const char* what;
    int x, y;
  } kRules[] = {
      {"description, first", 300, 47},
      {"description, second: 50 + 1.5 h", 300, 69},
      {"objectives, first: T + 1", 100, 275},
      {"objectives, second: T + 4 + 1.5 h", 100, 298},
  };
  for (const auto& r : kRules) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(pixelIs(r.x, r.y - 1, 0xFFFFFF));
    EXPECT_TRUE(pixelIs(r.x, r.y, 0xFFFFFF));
    EXPECT_TRUE(pixelIs(r.x, r.y + 1, 0xFFFFFF));
    EXPECT_FALSE(pixelIs(r.x, r.y + 2, 0xFFFFFF));
  }
}

TEST_F(MapPageFont, AFilledRectangleLeavesBlendingOff) {
  for (uint32_t colour : {0xFF204060u, 0x80204060u}) {
    SCOPED_TRACE(colour);
    CMini3D::enableAlphaBlending();
    gOverlay.drawRect(10, 10, 40, 30, colour, 0.0f);
    EXPECT_EQ(CMini3D::alphaBlendingEnabled, 0);
  }
}

}  // namespace
