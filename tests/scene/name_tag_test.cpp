#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/draw_recorder.h"
#include "scene/truck_extras.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// What the overlay was asked to print for a tag.
struct SPrintedTag {
  std::string text;
  float x, y, opacity;
};
std::vector<SPrintedTag> gPrintedTags;
int gTagFlushes = 0;

constexpr int kTagTextWidth = 40;
constexpr int kTagLineHeight = 12;

// The camera at the origin looking along +z; truck 0 driven by the computer
// with its origin 6 ft below the axis, so that its tag point lies on the
// axis at the truck's z; the main view watches it from the hood.
class NameTagTest : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    savedText = gNameTagText;
    savedView = gCurrentView;
    savedMain = gMainView;
    gNameTagText = SNameTagText{[](const char*) { return kTagTextWidth; }, [] { return kTagLineHeight; },
                                [](const char* text, float x, float y, float opacity) {
                                  gPrintedTags.push_back({text, x, y, opacity});
                                },
                                [] { ++gTagFlushes; }};
    gPrintedTags.clear();
    gTagFlushes = 0;
    gSituation.vehicleCount = 1;
    CVehicle& t = truck();
    t.control = 0;
    std::snprintf(t.driverName, sizeof t.driverName, "%s", "Rusty");
    gCurrentView = &gMainView;
    gMainView.vehicle = &t;
    gMainView.mode = kViewHood;
  }
  void TearDown() override {
    gNameTagText = savedText;
    gMainView = savedMain;
    gCurrentView = savedView;
    WorldDrawTest::TearDown();
  }
  static CVehicle& truck() { return gSituation.vehicles[0]; }

  SNameTagText savedText{};
  SViewState* savedView = nullptr;
  SViewState savedMain{};
  CleanSituation situation;
};

TEST_F(NameTagTest, ATagIsSkippedForTheLocalPlayerTheCockpitTargetAndFarOrHiddenTrucks) {
  CVehicle other;
  struct Case {
    const char* what;
    float z;
    int control;
    int mode;
    bool watchesIt;
    bool drawn;
  } cases[] = {
      {"computer truck ahead", 100.0f, 0, kViewHood, true, true},
      {"local player's truck", 100.0f, 1, kViewHood, false, false},
      {"watched from the cockpit", 100.0f, 0, kViewCockpit, true, false},
      {"another truck's cockpit", 100.0f, 0, kViewCockpit, false, true},
      {"just inside 384 ft", 383.0f, 0, kViewHood, true, true},
      {"at 384 ft", 384.0f, 0, kViewHood, true, false},
      {"behind the camera", -100.0f, 0, kViewHood, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    truck().wPos = CVector(0.0f, -6.0f, c.z);
    truck().control = c.control;
    gMainView.mode = c.mode;
    gMainView.vehicle = c.watchesIt ? &truck() : &other;
    gPrintedTags.clear();
    drawVehicleNameTag(&truck());
    ASSERT_EQ(gPrintedTags.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_EQ(gPrintedTags[0].text, "Rusty");
    EXPECT_FLOAT_EQ(gPrintedTags[0].opacity, 0.75f);
  }
}

// The box is the name's width + 8 by the line height + 4, standing on the
// projected point and centred on it across; the name is handed over centred
// on the point, its middle half the box's height above it.
TEST_F(NameTagTest, TheBoxStandsOnTheTagPointAndHoldsTheNameInItsMiddle) {
  truck().wPos = CVector(0.0f, -6.0f, 100.0f);
  float left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(nameTagPlacement(&truck(), left, top, right, bottom));
  EXPECT_FLOAT_EQ(right - left, float(kTagTextWidth + 8));
  EXPECT_FLOAT_EQ(bottom - top, float(kTagLineHeight + 4));
  EXPECT_NEAR((left + right) / 2.0f, 320.0f, 1.0f) << "the point on the view axis projects to the middle";
  drawVehicleNameTag(&truck());
  ASSERT_EQ(gPrintedTags.size(), 1u);
  EXPECT_FLOAT_EQ(gPrintedTags[0].x, (left + right) / 2.0f) << "centred on the projected point";
  EXPECT_FLOAT_EQ(gPrintedTags[0].y, bottom - float(kTagLineHeight + 4) / 2.0f) << "half the box above the point";
  EXPECT_EQ(gTagFlushes, 1);
}

// A tag point beyond a side of the view (a truck near the top of the
// picture, or half off its side) still places the box on its projection,
// off the picture, so that the part reaching into the picture shows. The
// projection is linear across the view: a point 20 times as far off the
// axis projects 20 times as far from the middle as one inside the view.
TEST_F(NameTagTest, ATagPointBeyondASideOfTheViewStillPlacesItsBox) {
  struct Case {
    const char* what;
    CVector offAxis;  // of the tag point, 20 ft ahead
  } cases[] = {
      {"above the top", CVector(0.0f, 40.0f, 0.0f)},
      {"beyond the left side", CVector(-40.0f, 0.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float left = 0, top = 0, right = 0, bottom = 0;
    truck().wPos = CVector(0.0f, -6.0f, 20.0f);
    ASSERT_TRUE(nameTagPlacement(&truck(), left, top, right, bottom)) << "the point on the view axis";
    const float middleX = (left + right) / 2.0f, middleY = bottom;
    truck().wPos = CVector(c.offAxis.x / 20.0f, c.offAxis.y / 20.0f - 6.0f, 20.0f);
    ASSERT_TRUE(nameTagPlacement(&truck(), left, top, right, bottom)) << "a point well inside the view";
    const float insideX = (left + right) / 2.0f, insideY = bottom;
    truck().wPos = CVector(c.offAxis.x, c.offAxis.y - 6.0f, 20.0f);
    ASSERT_TRUE(nameTagPlacement(&truck(), left, top, right, bottom));
    EXPECT_NEAR((left + right) / 2.0f, middleX + (insideX - middleX) * 20.0f, 0.01f);
    EXPECT_NEAR(bottom, middleY + (insideY - middleY) * 20.0f, 0.01f);
    EXPECT_TRUE(c.offAxis.y > 0 ? bottom < 0.0f : right < 0.0f) << "off the picture";
    EXPECT_FLOAT_EQ(right - left, float(kTagTextWidth + 8));
    EXPECT_FLOAT_EQ(bottom - top, float(kTagLineHeight + 4));
    gPrintedTags.clear();
    drawVehicleNameTag(&truck());
    EXPECT_EQ(gPrintedTags.size(), 1u);
  }
}

// Screen-space lists handed to the driver: the tag's box is one.
struct SDrawnTLList {
  std::vector<SD3DTLVertex> vertices;
  uint32_t flags;
};
std::vector<SDrawnTLList> gTLLists;
int32_t recordTLList(const SD3DTLVertex* v, int32_t n, const uint16_t*, int32_t, uint32_t flags) {
  gTLLists.push_back({std::vector<SD3DTLVertex>(v, v + n), flags});
  return 1;
}

// The box is black at half opacity over the scene, whatever blending state
// the passes before the tags left; that state is kept afterwards.
TEST_F(NameTagTest, TheBoxIsHalfTransparentBlackOverTheScene) {
  gDriverTable.APIDLLpolyListD3DTL = recordTLList;
  truck().wPos = CVector(0.0f, -6.0f, 100.0f);
  float left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(nameTagPlacement(&truck(), left, top, right, bottom));
  for (const bool blendingBefore : {false, true}) {
    SCOPED_TRACE(blendingBefore ? "blending on before" : "blending off before");
    if (blendingBefore) CMini3D::enableAlphaBlending();
    else CMini3D::disableAlphaBlending();
    gTLLists.clear();
    drawVehicleNameTag(&truck());
    ASSERT_EQ(gTLLists.size(), 1u);
    const SDrawnTLList& box = gTLLists[0];
    EXPECT_NE(box.flags & kPolyAlphaBlend, 0u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const SD3DTLVertex& v : box.vertices) {
      EXPECT_EQ(v.diffuse, 0x80000000u);
      minX = std::min(minX, v.sx), maxX = std::max(maxX, v.sx);
      minY = std::min(minY, v.sy), maxY = std::max(maxY, v.sy);
    }
    EXPECT_FLOAT_EQ(maxX - minX, float(kTagTextWidth + 8));
    EXPECT_FLOAT_EQ(maxY - minY, float(kTagLineHeight + 4));
    EXPECT_EQ(CMini3D::alphaBlendingEnabled, blendingBefore ? 1 : 0);
  }
}

// A truck a world width away is the truck beside the camera: its tag stands
// over it, as the truck itself is drawn there, whichever side of the world's
// edge its position lies.
TEST_F(NameTagTest, ATruckAcrossTheWorldsEdgeHasItsTagOverIt) {
  float left = 0, top = 0, right = 0, bottom = 0;
  truck().wPos = CVector(0.0f, -6.0f, 20.0f);
  ASSERT_TRUE(nameTagPlacement(&truck(), left, top, right, bottom));
  const float near[4] = {left, top, right, bottom};
  for (const CVector& shift : {CVector(0, 0, kWorldSize), CVector(0, 0, -kWorldSize), CVector(kWorldSize, 0, 0),
                               CVector(-kWorldSize, 0, kWorldSize)}) {
    SCOPED_TRACE(testing::Message() << shift.x << ", " << shift.z);
    truck().wPos = CVector(0.0f, -6.0f, 20.0f) + shift;
    ASSERT_TRUE(nameTagPlacement(&truck(), left, top, right, bottom));
    EXPECT_NEAR(left, near[0], 0.01f);
    EXPECT_NEAR(top, near[1], 0.01f);
    EXPECT_NEAR(right, near[2], 0.01f);
    EXPECT_NEAR(bottom, near[3], 0.01f);
  }
}

}  // namespace
