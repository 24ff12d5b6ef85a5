#include "scene/scrub.h"

#include <gtest/gtest.h>

#include <vector>

#include "scene/effects_test_support.h"
#include "render/texture_list.h"
#include "sim/vehicle.h"
#include "scene/ground_draw_internal.h"
#include "world/vegetation.h"
#include "scene/view.h"

namespace {

using ::testing::ExitedWithCode;

constexpr int kTileX = 40, kTileZ = 50;  // the scrub tile, 1280..1312 x 1600..1632

class Scrub : public EffectsScene {
 protected:
  void SetUp() override {
    EffectsScene::SetUp();
    resetTreeSettings();
    gDenseScrub = 0;
    gTextureList.count = 5;
    for (int i = 0; i < 4; ++i) gTextureList.scrubTypes[i] = uint8_t(i);
    gTextureList.scrubTypes[4] = 3;
    gMainView = SViewState{};
    gCurrentView = &gMainView;
    gMainView.mode = 5;
    level(3);
    listTile(kTileX, kTileZ);
    // The camera 40 feet south of the tile, a little above, looking north and down.
    CMini3D::setCameraPosition(CVector(kTileX * 32 + 16, kEffectsGround + 15, kTileZ * 32 - 40));
    CMini3D::setCameraMatrix(CVector(0.3f, 0, 0));
    CMini3D::setPosition(CVector());
  }
  void TearDown() override {
    gDenseScrub = 0;
    gTextureList.count = 0;
    gTerrainFrame.tilesListed = 0;
    gCurrentView = nullptr;
    resetTreeSettings();
    EffectsScene::TearDown();
  }
  static void level(int v) { gGround->tileAt(kTileX, kTileZ).texture = uint16_t(v); }
  // Puts a tile in the terrain draw's list and cache, as the terrain draw leaves it.
  static void listTile(int tx, int tz) {
    const int slot = (tz & 31) * 32 + (tx & 31);
    gTerrainFrame.tilesListed = 1;
    gTileList[0] = uint32_t(gGround->tileAt(tx, tz).texture) << 16 | uint32_t(tz) << 8 | uint32_t(tx);
    gGroundCaches.tileKeys[slot] = tx + tz * 256;
    gGroundCaches.scrubKeys[slot] = -1;
    *static_cast<SVertex*>(gGroundCaches.tileVertices[slot]) = SVertex{float(tx * 32), kEffectsGround, float(tz * 32), 0, 1, 0, 0, 0};
  }
  static int slotOf(int tx, int tz) { return (tz & 31) * 32 + (tx & 31); }
  static int quadsDrawn() {
    int n = 0;
    for (const SDrawnList& l : gDrawnLists) n += l.vertexCount() / 4;
    return n;
  }
  // Every point of the tile made kind 0 of the given size.
  static void uniformPoints(float size, int tx = kTileX) {
    for (int p = 0; p < kScrubPoints; ++p) {
      SScrubPoint& s = gScrubTable[(kTileZ & 7) * 256 + (tx & 7) * 32 + p];
      s.kind = 0;
      s.size = size;
    }
  }
};

TEST_F(Scrub, TheStartTablesComeFromTheGeneratorSeededWith873) {
  initScrubTable();
  seedRandomNumbers(873);
  std::vector<SScrubPoint> expected(kScrubTableSize);
  for (int p = 0; p < 32; ++p)
    for (int j = 0; j < 8; ++j)
      for (int m = 0; m < 8; ++m) {
        SScrubPoint& s = expected[size_t(p + 32 * m + 256 * j)];
        s.x = float(randomNumber()) * 32.0f / 32767.0f;
        s.z = float(randomNumber()) * 32.0f / 32767.0f;
        s.size = 2.0f + float(randomNumber()) * 2.0f / 32767.0f;
        s.kind = randomNumber() & 3;
      }
  for (int i : {0, 1, 31, 32, 255, 256, 1000, 2047}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gScrubTable[i].x, expected[size_t(i)].x);
    EXPECT_EQ(gScrubTable[i].z, expected[size_t(i)].z);
    EXPECT_EQ(gScrubTable[i].size, expected[size_t(i)].size);
    EXPECT_EQ(gScrubTable[i].kind, expected[size_t(i)].kind);
  }
  // After the tables the generator is seeded with the number it gave just
  // before them, so what a run draws next depends on where it stood.
  for (uint32_t seed : {1u, 4242u}) {
    SCOPED_TRACE(seed);
    seedRandomNumbers(seed);
    seedRandomNumbers(uint32_t(randomNumber()));
    const int after[3] = {randomNumber(), randomNumber(), randomNumber()};
    seedRandomNumbers(seed);
    initScrubTable();
    for (int n : after) EXPECT_EQ(randomNumber(), n);
  }
  // A tree set-up draws new kinds and sizes within the kinds' bounds and keeps the offsets.
  const float lo[4] = {1, 2, 3, 4}, hi[4] = {1.5f, 2.5f, 3.5f, 4.5f};
  for (int k = 0; k < 4; ++k) {
    gTreeSettings.vegMinSize[k] = lo[k];
    gTreeSettings.vegMaxSize[k] = hi[k];
  }
  redrawScrubKinds();
  for (int i = 0; i < kScrubTableSize; ++i) {
    const SScrubPoint& s = gScrubTable[i];
    ASSERT_GE(s.kind, 0);
    ASSERT_LE(s.kind, 3);
    ASSERT_GE(s.size, lo[s.kind]);
    ASSERT_LE(s.size, hi[s.kind]);
    ASSERT_EQ(s.x, expected[size_t(i)].x);
  }
}

TEST_F(Scrub, ATileShowsTwoFourOrEightPointsAndFourTimesAsManyWhenDense) {
  struct Case {
    int level, dense, points;
  };
  const Case cases[] = {{1, 0, 2}, {2, 0, 4}, {3, 0, 8}, {1, 1, 8}, {2, 1, 16}, {3, 1, 32}, {0, 0, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << (c.dense ? ", dense" : ""));
    gDrawnLists.clear();
    gDenseScrub = c.dense;
    level(c.level);
    listTile(kTileX, kTileZ);
    uniformPoints(0.5f);
    gGround->drawScrub();
    EXPECT_EQ(scrubPointCount(std::max(c.level, 1)), c.level ? c.points : (c.dense ? 8 : 2));
    EXPECT_EQ(quadsDrawn(), c.points);
  }
}

// The quads go out through the terrain draw's block of 500 vertices: a batch
// is sent once it holds more than 496, what is left at the end.
TEST_F(Scrub, QuadsAreSentInBatchesThatFillTheBlock) {
  gDenseScrub = 1;
  uniformPoints(0.5f);
  gTerrainFrame.tilesListed = 4;  // the tile's 32 points four times over
  for (int i = 1; i < 4; ++i) gTileList[i] = gTileList[0];
  gGround->drawScrub();
  ASSERT_EQ(quadsDrawn(), 128);
  ASSERT_EQ(gDrawnLists.size(), 2u);
  EXPECT_EQ(gDrawnLists[0].vertexCount(), 500);
  EXPECT_EQ(gDrawnLists[1].vertexCount(), 12);
}

// The scrub is drawn with alpha reference 245 and leaves it there for the
// draws that follow it (the ripples, the rain), whatever it was before.
TEST_F(Scrub, TheScrubLeavesTheAlphaReferenceAt245) {
  uniformPoints(0.5f);
  for (int before : {0, 128, 245}) {
    SCOPED_TRACE(before);
    gDrawnLists.clear();
    CMini3D::setAlphaRef(before);
    gGround->drawScrub();
    ASSERT_EQ(quadsDrawn(), 8);
    EXPECT_EQ(CMini3D::getAlphaRef(), 245);
  }
}

// The scrub switches alpha blending on for its quads and leaves it on,
// whether a tile showed scrub or none did.
TEST_F(Scrub, TheScrubLeavesAlphaBlendingOn) {
  uniformPoints(0.5f);
  struct Case {
    int level, quads;
  } cases[] = {{3, 8}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    level(c.level);
    listTile(kTileX, kTileZ);
    gDrawnLists.clear();
    CMini3D::disableAlphaBlending();
    gGround->drawScrub();
    ASSERT_EQ(quadsDrawn(), c.quads);
    EXPECT_EQ(CMini3D::alphaBlendingEnabled, 1);
  }
  CMini3D::disableAlphaBlending();
}

TEST_F(Scrub, TheBiasLiftsTheQuadAndCrushingPressesItDown) {
  struct Case {
    float bias, size, drawn, crushed;  // heights above the ground
  };
  const Case cases[] = {{0.0f, 3.0f, 0.0f, 0.0f}, {-1.0f, 3.0f, 1.5f, -0.75f}, {1.0f, 2.0f, -1.0f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bias " << c.bias << ", size " << c.size);
    gDrawnLists.clear();
    gTreeSettings.vegBias[0] = c.bias;
    listTile(kTileX, kTileZ);
    uniformPoints(c.size);
    gGround->drawScrub();
    ASSERT_EQ(quadsDrawn(), 8);
    const SLitVertex* v = gDrawnLists[0].litVertices.data();
    // The quad's centre: half of it above and half below the point, size each way.
    EXPECT_NEAR((v[0].y + v[2].y) / 2.0f, kEffectsGround + c.drawn, 1e-3f);
    // Size along the camera's up axis, which the camera's pitch of 0.3 tilts.
    EXPECT_NEAR(v[0].y - v[2].y, 2.0f * c.size * std::cos(0.3f), 1e-3f);
    EXPECT_EQ(v[0].color, 0xFF3F3F3Fu) << "grey of 0.25";

    // A truck over the whole tile presses every point down, wherever the world
    // puts it: a truck's own position is not brought back into the world when
    // it drives across the edge, so one that has crossed x = 8192 once stands
    // 8192 feet on, and one just short of x = 0 is over the last tile of the row.
    struct Place {
      const char* name;
      int tileX;
      float x;
    };
    const Place places[] = {{"in the world", kTileX, kTileX * 32 + 16.0f},
                            {"driven once across the world's edge", kTileX, kTileX * 32 + 16.0f + 8192.0f},
                            {"just short of x = 0", 255, -16.0f}};
    for (const Place& at : places) {
      SCOPED_TRACE(at.name);
      gGround->tileAt(at.tileX, kTileZ).texture = 3;
      listTile(at.tileX, kTileZ);
      uniformPoints(c.size, at.tileX);
      CMini3D::setCameraPosition(CVector(at.tileX * 32 + 16, kEffectsGround + 15, kTileZ * 32 - 40));
      gGround->drawScrub();
      const int slot = slotOf(at.tileX, kTileZ);
      for (int p = 0; p < 8; ++p) ASSERT_NEAR(gScrubHeights[slot][p], kEffectsGround + c.drawn, 1e-4f);
      gSituation.vehicleCount = 1;
      CVehicle& truck = gSituation.vehicles[0];
      truck.wPos = CVector(at.x, kEffectsGround + 1, kTileZ * 32 + 16);
      truck.props->minCorner = CVector(-17, -3, -17);
      truck.props->maxCorner = CVector(17, 3, 17);
      gGround->crushVegetation();
      for (int p = 0; p < 8; ++p) EXPECT_NEAR(gScrubHeights[slot][p], kEffectsGround + c.crushed, 1e-4f) << p;
      gSituation.vehicleCount = 0;
    }
  }
}

TEST_F(Scrub, CrushingTouchesOnlyThePointsInsideAVehicleAndEndsAtAVehicleOnAnUncachedTile) {
  gTreeSettings.vegBias[0] = -1.0f;
  uniformPoints(2.0f);
  gGround->drawScrub();
  const int slot = slotOf(kTileX, kTileZ);
  gSituation.vehicleCount = 3;
  // Vehicle 0 covers the western half of the scrub tile; vehicle 1 stands on a
  // tile whose scrub was never drawn, which ends the pass, so vehicle 2, over
  // the whole tile, presses nothing this frame.
  CVehicle& half = gSituation.vehicles[0];
  half.wPos = CVector(kTileX * 32 + 8, kEffectsGround + 1, kTileZ * 32 + 16);
  half.props->minCorner = CVector(-8, -3, -17);
  half.props->maxCorner = CVector(8, 3, 17);
  gSituation.vehicles[1].wPos = CVector(100, kEffectsGround + 1, 100);
  CVehicle& whole = gSituation.vehicles[2];
  whole.wPos = CVector(kTileX * 32 + 16, kEffectsGround + 1, kTileZ * 32 + 16);
  whole.props->minCorner = CVector(-17, -3, -17);
  whole.props->maxCorner = CVector(17, 3, 17);
  gGround->crushVegetation();
  for (int p = 0; p < 8; ++p) {
    SCOPED_TRACE(p);
    const SScrubPoint& s = scrubPoint(kTileX, kTileZ, p);
    EXPECT_NEAR(gScrubHeights[slot][p], kEffectsGround + (s.x <= 16.0f ? -0.5f : 1.0f), 1e-4f);
  }
  // From the cockpit the watched truck presses nothing.
  listTile(kTileX, kTileZ);
  gGround->drawScrub();
  gSituation.vehicleCount = 1;
  gSituation.vehicles[0] = gSituation.vehicles[2];
  gMainView.mode = kViewCockpit;
  gMainView.vehicle = &gSituation.vehicles[0];
  gGround->crushVegetation();
  for (int p = 0; p < 8; ++p) EXPECT_NEAR(gScrubHeights[slot][p], kEffectsGround + 1.0f, 1e-4f);
  gMainView.vehicle = nullptr;
  gSituation.vehicleCount = 0;
}

// A slot keeps the heights of every point of its tile, so the dense-scrub
// cheat turned on while the tile is cached shows its extra points on the
// ground and not at what the slot held for an earlier tile.
TEST_F(Scrub, TheDenseCheatTurnedOnLaterFindsTheExtraPointsOnTheGround) {
  const int slot = slotOf(kTileX, kTileZ);
  for (float& h : gScrubHeights[slot]) h = kEffectsGround + 500.0f;  // an earlier tile's heights
  gTreeSettings.vegBias[0] = -1.0f;
  uniformPoints(2.0f);
  level(1);
  listTile(kTileX, kTileZ);
  gGround->drawScrub();
  ASSERT_EQ(quadsDrawn(), 2);
  gDrawnLists.clear();
  gDenseScrub = 1;
  gGround->drawScrub();
  ASSERT_EQ(quadsDrawn(), 8);
  for (int p = 0; p < 8; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(gScrubHeights[slot][p], kEffectsGround + 1.0f, 1e-4f);
    const SLitVertex* v = gDrawnLists[0].litVertices.data() + 4 * p;
    EXPECT_NEAR((v[0].y + v[2].y) / 2.0f, kEffectsGround + 1.0f, 1e-3f);
  }
}

// Two listed tiles of a row 32 tiles apart share one mesh slot and one scrub
// slot; the terrain draw leaves the later one's mesh there. Both show their
// scrub, each on its own tile and its own ground: the slot's heights are
// taken again for each tile. Near the world's edge a tile drawn across it
// takes its scrub along, whichever mesh the slot holds.
TEST_F(Scrub, TilesSharingACacheSlotBothShowTheirOwnScrub) {
  struct Case {
    int cameraTileX, westX, eastX;
    float westShift;  // where the western tile is drawn, from its place in the world
  };
  const Case cases[] = {{kTileX, kTileX - 16, kTileX + 16, 0.0f}, {10, 250, 26, -8192.0f}};
  const int tz = kTileZ + 4;
  const float westGround = kEffectsGround, eastGround = kEffectsGround + 3.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera over tile " << c.cameraTileX);
    ASSERT_EQ(slotOf(c.westX, tz), slotOf(c.eastX, tz));
    gGround->cameraTileX = c.cameraTileX;
    gGround->cameraTileZ = kTileZ;
    gGround->visibleTilesX = gGround->visibleTilesZ = 23;
    CMini3D::setCameraPosition(CVector(c.cameraTileX * 32 + 16, kEffectsGround + 15, kTileZ * 32 - 40));
    CMini3D::setPosition(CVector());
    gGround->tileAt(c.westX, tz).texture = 1;
    gGround->tileAt(c.eastX, tz).texture = 1;
    // The eastern tile's ground raised by 3 feet at all the samples its points read.
    for (int dx = 0; dx < 2; ++dx)
      for (int dz = 0; dz < 2; ++dz)
        for (uint16_t& h : gGround->tileAt(c.eastX + dx, tz + dz).heights) h = uint16_t(eastGround * 32.0f);
    listTile(c.westX, tz);
    listTile(c.eastX, tz);  // the mesh drawn last holds the slot
    gTerrainFrame.tilesListed = 2;
    gTileList[0] = 1u << 16 | uint32_t(tz) << 8 | uint32_t(c.westX);
    gTileList[1] = 1u << 16 | uint32_t(tz) << 8 | uint32_t(c.eastX);
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(frame);
      gDrawnLists.clear();
      gGround->drawScrub();
      ASSERT_EQ(recordedVertices(), 16);
      std::vector<SLitVertex> v;
      for (const SDrawnList& l : gDrawnLists) v.insert(v.end(), l.litVertices.begin(), l.litVertices.end());
      for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        const bool west = q < 2;
        const int tx = west ? c.westX : c.eastX;
        const SScrubPoint& s = scrubPoint(tx, tz, q & 1);
        const SLitVertex* quad = v.data() + 4 * q;
        EXPECT_NEAR((quad[0].x + quad[2].x) / 2.0f, float(tx * 32) + s.x + (west ? c.westShift : 0.0f), 1e-3f);
        EXPECT_NEAR((quad[0].z + quad[2].z) / 2.0f, float(tz * 32) + s.z, 1e-3f);
        EXPECT_NEAR((quad[0].y + quad[2].y) / 2.0f, west ? westGround : eastGround, 1e-3f);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(quad[k].color, 0xFF3F3F3Fu);
      }
    }
  }
  gGround->cameraTileX = gGround->cameraTileZ = 0;
  gGround->visibleTilesX = gGround->visibleTilesZ = 20;
}

TEST_F(Scrub, PointsUnderWaterAndViewsFromTheBlimpShowNone) {
  uniformPoints(0.5f);
  setWaterLevel(kEffectsGround + 0.5f, true);
  gGround->drawScrub();
  EXPECT_EQ(quadsDrawn(), 0);
  setWaterLevel(kEffectsGround - 0.5f, true);
  listTile(kTileX, kTileZ);
  gGround->drawScrub();
  EXPECT_EQ(quadsDrawn(), 8);
  gDrawnLists.clear();
  gMainView.mode = kViewBlimpCam;
  gGround->drawScrub();
  EXPECT_EQ(quadsDrawn(), 0);
}

TEST_F(Scrub, FarTilesAreSkippedAndAnImpossibleLevelEndsTheProgram) {
  CMini3D::setCameraPosition(CVector(kTileX * 32 + 16, kEffectsGround + 15, kTileZ * 32 - 3000));
  CMini3D::setPosition(CVector());
  uniformPoints(0.5f);
  gGround->drawScrub();
  EXPECT_EQ(quadsDrawn(), 0) << "scrub of under two pixels";
  gTextureList.scrubTypes[4] = 4;
  level(4);
  listTile(kTileX, kTileZ);
  EXPECT_EXIT(gGround->drawScrub(), ExitedWithCode(1), "Bad scrub type : 4 on tile : 40,50,43228");
}

}  // namespace
