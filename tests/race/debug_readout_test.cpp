// The two debug read-outs of the race frame: the counts they show come from
// the 3D front end's draw statistics, the terrain, the lights, the display
// list and the model caches; the surface under the truck is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "race/scene_textures.h"
#include "render/mini3d.h"
#include "render/texture_list.h"
#include "scene/display_list.h"
#include "scene/view.h"
#include "sim/tyres.h"
#include "sim/vehicle.h"
#include "ui/editor_fixture.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/model_manager.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

class DebugReadouts : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    savedFont = gOSFont;
    gOSFont = &edFont;
    // A grey ramp, so that each glyph's pixels show on the frame.
    std::memcpy(savedPalette, gPalette, sizeof gPalette);
    for (int i = 0; i < 256; ++i) gPalette[i][0] = gPalette[i][1] = gPalette[i][2] = uint8_t(i);
    rebuildPixelLookupTables();
    gGround->init();
    savedTextures = gTextureList.count;
    savedSurface = gTextureList.surfaceTypes[0];
    gTextureList.count = 1;
    gTextureList.surfaceTypes[0] = 700;  // every tile: texture 0, gravel
    gSituation.vehicleCount = 1;
    gSituation.vehicles[0].wPos = CVector(100.0f, 1000.0f, 200.0f);  // above any water
    gMainView.vehicle = &gSituation.vehicles[0];
    createModelCaches();
    clearFrameRateHistory();
  }
  void TearDown() override {
    CMini3D::statTriangles = CMini3D::statListDraws = CMini3D::statVertices = 0;
    gGround->optionFlag = 0;
    gEnvLight.count = 0;
    gDisplayList.count = 0;
    gTyreForceDebugMode = 0;
    gTextureList.count = savedTextures;
    gTextureList.surfaceTypes[0] = savedSurface;
    gMainView.vehicle = nullptr;
    if (gObjectModels) gObjectModels->releaseAll();
    gGround->kill();
    gOSFont = savedFont;
    std::memcpy(gPalette, savedPalette, sizeof gPalette);
    rebuildPixelLookupTables();
    clearFrameRateHistory();
    EditorBench::TearDown();
  }
  // The frame's pixels in the rectangle [x0, x1) x [y, y + 11).
  std::vector<uint32_t> band(int x0, int x1, int y) const {
    std::vector<uint32_t> out;
    for (int row = y; row < y + 11; ++row)
      for (int x = x0; x < x1; ++x) out.push_back(frame->pixel(x, row));
    return out;
  }
  static constexpr uint32_t kUntouched = 0x00ABCDEF;
  void clearFrame() {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) std::memcpy(gScreenRows[y] + size_t(x) * 4, &kUntouched, 4);
  }
  // Whether the read-out drew exactly this text in the built-in font at (x, y)
  // (left-aligned) or ending at x (right-aligned): the same pixels as the
  // text drawn there alone.
  ::testing::AssertionResult drewText(const std::string& text, int x, int y, bool right = false) {
    const int width = textWidth(text.c_str());
    const int x0 = right ? x - width + 2 : x;  // as drawTextRight places it
    const std::vector<uint32_t> drawn = band(x0, x0 + width, y);
    clearFrame();
    if (right) drawTextRight(text.c_str(), x, y);
    else drawText(text.c_str(), x, y);
    const std::vector<uint32_t> alone = band(x0, x0 + width, y);
    clearFrame();
    drawSecondDebugReadout();
    // The text alone leaves no pixel of its band untouched and shows its glyphs.
    const bool whole = std::find(alone.begin(), alone.end(), kUntouched) == alone.end();
    const bool glyphs = std::count(alone.begin(), alone.end(), alone.front()) < std::ptrdiff_t(alone.size());
    if (!whole || !glyphs) return ::testing::AssertionFailure() << "\"" << text << "\" drew no glyphs";
    if (drawn == alone) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" is not what was drawn at " << x << ", " << y;
  }

  CBitFont* savedFont = nullptr;
  uint8_t savedPalette[256][3] = {};
  int savedTextures = 0;
  int32_t savedSurface = 0;
  CleanSituation clean;
};

TEST_F(DebugReadouts, ShowTheFramesCountsAndTheWorldsNumbers) {
  CMini3D::statTriangles = 1234;
  CMini3D::statListDraws = 56;
  CMini3D::statVertices = 789;
  gGround->optionFlag = 1;
  gGround->maxVisibleTiles = 40;
  gGround->midRadius = 10;
  gGround->setVisibleTiles(24);
  gEnvLight.count = 3;
  gDisplayList.count = 17;
  gObjectModels->reserve("rock.bin");
  gObjectModels->reserve("hut.bin");
  gTyreForceDebugMode = 2;
  clearFrame();
  drawSecondDebugReadout();
  const int bottom = gClipBottom, right = gClipRight;
  ASSERT_EQ(gClipLeft, 0);
  ASSERT_EQ(gClipTop, 0);

  // The first read-out: triangles / list draws of the frame.
  const RecordingQueue::Drawn counts = firstDrawn(" 1234/56 ");
  EXPECT_EQ(counts.x, 0);
  EXPECT_NE(counts.y, -1) << "the frame's counts are drawn";

  EXPECT_TRUE(drewText("Mode : Slew  Spline : Off  Max : 40  Med : 10  Vis : 24  Poly : 1234  Vertex : 789 ", 0,
                       bottom - 11));
  EXPECT_TRUE(
      drewText("Sector : 003,006  X Z Y Loc : 100.00 200.00 1000.00  GHeight : 0.00  GType : Gravel ", 0, 0));
  // The counts against their limits, from bottom - 132 one line down each.
  EXPECT_TRUE(drewText(" lightCount : 0003 / 0020", right - 1, bottom - 132 + 4 * 11, true));
  EXPECT_TRUE(drewText(" displayCount : 0017 / 0400", right - 1, bottom - 132 + 6 * 11, true));
  EXPECT_TRUE(drewText(" sceneryModels : 0002 / 0128", right - 1, bottom - 132 + 7 * 11, true));
  EXPECT_TRUE(drewText("Tire force : 2", 0, bottom - 44));

  gGround->optionFlag = 0;
  gTextureList.surfaceTypes[0] = 1400;
  clearFrame();
  drawSecondDebugReadout();
  EXPECT_TRUE(drewText("Mode : Slew  Spline : On  Max : 40  Med : 10  Vis : 24  Poly : 1234  Vertex : 789 ", 0,
                       bottom - 11));
  EXPECT_TRUE(
      drewText("Sector : 003,006  X Z Y Loc : 100.00 200.00 1000.00  GHeight : 0.00  GType : Train track ", 0, 0));
}

TEST(SurfaceTypeNames, EachHundredNamesItsSurface) {
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {{0, "Default"},   {100, "Cement"}, {250, "Dirt"},  {300, "Water (Not used)"},
                        {700, "Gravel"},  {1200, "Rock"},  {1300, "Water2 (Not used)"},
                        {1400, "Train track"}, {1499, "Train track"}, {1500, ""}, {1599, ""},
                        {1600, ""},  {-100, ""}};
  for (const Case& c : cases) EXPECT_STREQ(surfaceTypeName(c.code), c.name) << c.code;
}

}  // namespace
