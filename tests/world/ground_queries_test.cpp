#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "render/texture_list.h"
#include "support/math_expect.h"
#include "world/ground.h"
#include "world/water.h"
#include "world_test_support.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

class GroundQueries : public ::testing::Test {
 protected:
  // init resets the water to its default level; these tests start dry.
  GroundQueries() {
    gGround->init();
    setWaterLevel(0.0f, true);
  }
  ~GroundQueries() override {
    setWaterLevel(0.0f, true);
    gTextureList.count = 0;
    gGround->kill();
  }
  static void ramp(int version = 1) {
    setCorners([](int x, int) { return 1024 + 64 * x; }, version);
  }
  static void flat(int raw) {
    setCorners([raw](int, int) { return raw; }, 1);
  }
  // Sets the sample (column c, row r) of the 1024 x 1024 grid.
  static void setSample(int c, int r, int raw) { gGround->tileAt(c / 4, r / 4).heights[(r % 4) * 4 + c % 4] = uint16_t(raw); }

  CleanSituation clean;
};

TEST_F(GroundQueries, ARampRisesOneFootInSixteen) {
  for (int version : {1, 3}) {
    SCOPED_TRACE(version);
    ramp(version);
    for (float x : {32.0f, 33.0f, 100.5f, 1000.25f, 4095.75f, 8000.0f, 8127.0f})
      for (float z : {0.0f, 3.0f, 4.5f, 2047.0f, 8191.5f}) {
        SCOPED_TRACE(testing::Message() << x << "," << z);
        EXPECT_FLOAT_EQ(gGround->groundHeight(CVector(x, 999, z)), 32.0f + x / 16.0f);
        EXPECT_FLOAT_EQ(gGround->groundHeight(CVector(x + 8192.0f, 0, z - 8192.0f)), 32.0f + x / 16.0f);
        // The fixed form drops fractions of a raw step (8 fixed units).
        EXPECT_NEAR(gGround->groundHeightFixed(uint32_t(z * 256.0f), uint32_t(x * 256.0f)), 8192 + 16 * x, 8);
        expectNear(gGround->groundNormal(CVector(x, 0, z)), CVector(-16, 256, 0) / std::sqrt(16.0f * 16 + 256 * 256),
                   1e-6f);
      }
  }
  // Far outside the world the same tiles are read.
  ramp();
  EXPECT_FLOAT_EQ(gGround->groundHeight(CVector(100.0f + 8192.0f * 1000.0f, 0, -8192.0f * 999.0f)),
                  gGround->groundHeight(CVector(100, 0, 0)));
  EXPECT_FLOAT_EQ(gGround->groundHeight(CVector(-1, 0, 5)), gGround->groundHeight(CVector(8191, 0, 5)));
  // More than one world out the point is still the one it wraps to (a single
  // step of 8192 would leave -8200 at -8 and read the cell of x = 24 instead).
  EXPECT_FLOAT_EQ(gGround->groundHeight(CVector(-8200, 0, 5)), gGround->groundHeight(CVector(8184, 0, 5)));
  EXPECT_FLOAT_EQ(gGround->groundHeight(CVector(-16360, 0, 5)), gGround->groundHeight(CVector(24, 0, 5)));
  EXPECT_FLOAT_EQ(gGround->groundHeight(CVector(8192, 0, 0)), 32.0f);  // word 0 of tile (0, 0) / 32
  // Fixed-point positions wrap by their masks.
  EXPECT_EQ(gGround->groundHeightFixed(0xFFFFFFFFu & (5u << 8), (100u << 8) + (2048u << 10)),
            gGround->groundHeightFixed(5u << 8, 100u << 8));
}

TEST_F(GroundQueries, TheCheckerboardDiagonalDecidesTheCellCentre) {
  flat(0);
  // One corner of a cell raised by 10 feet (320 raw): on cells whose indices
  // have the same parity the diagonal runs to that corner, so the centre
  // rises by half of it; on the others the diagonal runs past it.
  struct Case {
    int cellX, cellZ;
    float centre;
  };
  const Case cases[] = {{0, 0, 5.0f}, {1, 1, 5.0f}, {6, 2, 5.0f}, {1, 0, 0.0f}, {0, 1, 0.0f}, {3, 6, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.cellX << "," << c.cellZ);
    flat(0);
    setSample(c.cellX + 1, c.cellZ + 1, 320);
    const CVector centre(8.0f * c.cellX + 4.0f, 0, 8.0f * c.cellZ + 4.0f);
    EXPECT_FLOAT_EQ(gGround->groundHeight(centre), c.centre);
    EXPECT_EQ(gGround->groundHeightFixed(uint32_t(centre.z * 256), uint32_t(centre.x * 256)), int32_t(c.centre * 256));
  }
}

TEST_F(GroundQueries, FourTrianglesMeetAlongTheirEdges) {
  // Corners of cell (0, 0) (same parity) and cell (1, 0) (other parity).
  flat(0);
  setSample(0, 0, 100);
  setSample(1, 0, 420);
  setSample(0, 1, 260);
  setSample(1, 1, 900);
  setSample(2, 0, 30);
  setSample(2, 1, 610);
  auto raw = [](float x, float z) { return gGround->groundHeight(CVector(x, 0, z)) * 32.0f; };
  // The diagonal of cell (0, 0) from (0, 0) to (1, 1): both triangles give h00 + (h11 - h00) t.
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) EXPECT_NEAR(raw(8 * t, 8 * t), 100 + 800 * t, 1e-3f) << t;
  // The diagonal of cell (1, 0) from (2, 0) to (1, 1): h10 + (h01 - h10) t.
  for (float t : {0.25f, 0.5f, 0.75f}) EXPECT_NEAR(raw(16 - 8 * t, 8 * t), 30 + (900 - 30) * t, 1e-3f) << t;
  // Inside each triangle the formula of its corners.
  EXPECT_NEAR(raw(6, 2), 100 + 320 * 0.75f + 480 * 0.25f, 1e-3f);   // same parity, fx > fz
  EXPECT_NEAR(raw(2, 6), 100 + 160 * 0.75f + 640 * 0.25f, 1e-3f);   // same parity, fx <= fz
  EXPECT_NEAR(raw(10, 2), 30 + 390 * 0.75f + (900 - 420) * 0.25f, 1e-3f);  // other parity, near triangle
  EXPECT_NEAR(raw(14, 6), 30 + (900 - 610) * 0.25f + (610 - 30) * 0.75f, 1e-3f);  // other, far triangle
  // Normals: (x, 256, z) of each triangle, normalised.
  struct Case {
    CVector at, raw;
  };
  const Case cases[] = {
      {{6, 0, 2}, {100 - 420, 256, 420 - 900}},   // h00 - h10, h10 - h11
      {{2, 0, 6}, {260 - 900, 256, 100 - 260}},   // h01 - h11, h00 - h01
      {{10, 0, 2}, {420 - 30, 256, 420 - 900}},   // h00 - h10, h00 - h01 of cell (1, 0)
      {{14, 0, 6}, {900 - 610, 256, 30 - 610}},   // h01 - h11, h10 - h11 of cell (1, 0)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.z);
    expectNear(gGround->groundNormal(c.at), c.raw / c.raw.length(), 1e-6f);
  }
}

TEST_F(GroundQueries, FixedPointHeightsFollowTheFloatHeights) {
  setCorners([](int x, int z) { return int(20000 + 10000 * std::sin(x * 0.1) * std::cos(z * 0.13)); }, 3);
  for (int i = 0; i < 500; ++i) {
    const float x = float((i * 7723) % 819200) / 100.0f;
    const float z = float((i * 3571) % 819200) / 100.0f;
    const int32_t fixed = gGround->groundHeightFixed(uint32_t(z * 256.0f), uint32_t(x * 256.0f));
    EXPECT_NEAR(float(fixed) / 256.0f, gGround->groundHeight(CVector(x, 0, z)), 0.1f) << x << "," << z;
  }
}

TEST_F(GroundQueries, PositionsWrapIntoTheWorldWhateverTheyAre) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {0, 0},         {8191.5f, 8191.5f}, {8192, 0},           {-0.5f, 8191.5f},        {-8192, 0},
      {20000, 3616},  {-20000, 4576},     {1e9f, 2560}, {NAN, 0}, {kInf, 0}, {-kInf, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const CVector w = gGround->wrapPosition(CVector(c.in, 7, c.in));
    EXPECT_FLOAT_EQ(w.x, c.out);
    EXPECT_FLOAT_EQ(w.z, c.out);
    EXPECT_EQ(w.y, 7.0f);
    EXPECT_GE(w.x, 0.0f);
    EXPECT_LT(w.x, 8192.0f);
  }
  // Every query reads a valid tile at such points.
  flat(640);
  for (const Case& c : cases) {
    const CVector p(c.in, 0, -c.in);
    EXPECT_FLOAT_EQ(gGround->groundHeight(p), 20.0f);
    expectNear(gGround->groundNormal(p), CVector(0, 1, 0), 0);
    gGround->getSurfaceType(p);
    gGround->vegetationLevel(p);
    gGround->lineBlocked(p, CVector());
  }
}

TEST_F(GroundQueries, SurfaceCodesPackGripVariantAndClass) {
  const int codes[] = {302, 150, 200, 500, 400, 600, 700, 900, 0, 800, 1000, 1100, 1200, 1300, 1399, 1450};
  gTextureList.count = int32_t(std::size(codes));
  for (int i = 0; i < gTextureList.count; ++i) {
    gTextureList.surfaceTypes[i] = codes[i];
    gTextureList.scrubTypes[i] = uint8_t(i % 4);
    gGround->tileAt(i, 3).texture = uint16_t(i | 0x3000);  // orientation flags of an old situation
  }
  struct Case {
    int code;
    uint32_t grip;
  };
  const Case cases[] = {{302, 1},  {150, 10}, {200, 13}, {500, 13}, {400, 5},   {600, 5},   {700, 5},  {900, 5},
                        {0, 0},    {800, 0},  {1000, 0}, {1100, 0}, {1200, 0},  {1300, 0},  {1399, 0}, {1450, 0}};
  for (int i = 0; i < gTextureList.count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.code);
    const CVector p(32.0f * i + 5.0f, 50, 100);  // tile (i, 3)
    EXPECT_EQ(gGround->getSurfaceType(p), c.code);
    const uint32_t variant = uint32_t(c.code % 100) / 2;
    EXPECT_EQ(gGround->surfaceProperties(p), c.grip | variant << 8 | uint32_t(c.code - c.code % 100) << 16);
    EXPECT_EQ(gGround->vegetationLevel(p), i % 4);
  }
  EXPECT_EQ(gGround->surfaceProperties(CVector(5, 50, 100)), 1u | 1u << 8 | 300u << 16);   // code 302
  EXPECT_EQ(gGround->surfaceProperties(CVector(37, 50, 100)), 10u | 25u << 8 | 100u << 16);  // code 150

  // At or below the water surface the water code; a level of 0 is no water.
  EXPECT_EQ(gGround->getSurfaceType(CVector(5, 0, 100)), 302);
  setWaterLevel(50.0f, true);
  EXPECT_EQ(gGround->getSurfaceType(CVector(5, 50, 100)), kWaterSurfaceCode);
  EXPECT_EQ(gGround->getSurfaceType(CVector(5, 50.01f, 100)), 302);
  EXPECT_EQ(gGround->surfaceProperties(CVector(5, 10, 100)), 1300u << 16);
  EXPECT_EQ(gGround->vegetationLevel(CVector(5, 10, 100)), 0);  // water is not considered
  EXPECT_EQ(gGround->vegetationLevel(CVector(37, 10, 100)), 1);
  // A tile whose index is beyond the list reads as code 0.
  gGround->tileAt(0, 3).texture = 999;
  EXPECT_EQ(gGround->getSurfaceType(CVector(5, 60, 100)), 0);
}

// Just outside the world's low edge a point lies on the last tile, the one its
// height comes from, not on the first tile beside it.
TEST_F(GroundQueries, APointBeyondTheLowEdgeReadsTheTileItLiesOn) {
  gTextureList.count = 3;
  const int codes[3] = {100, 200, 300};
  for (int i = 0; i < 3; ++i) {
    gTextureList.surfaceTypes[i] = codes[i];
    gTextureList.scrubTypes[i] = uint8_t(i + 1);
  }
  for (int x = 0; x < 256; ++x)
    for (int z = 0; z < 256; ++z) gGround->tileAt(x, z).texture = 0;
  gGround->tileAt(255, 3).texture = 1;  // x 8160..8192
  gGround->tileAt(254, 3).texture = 2;  // x 8128..8160
  gGround->tileAt(3, 255).texture = 2;  // z 8160..8192
  struct Case {
    float x, z;
    int code, level;
  };
  const Case cases[] = {{-10.0f, 100.0f, 200, 2},   {-31.5f, 100.0f, 200, 2}, {-40.0f, 100.0f, 300, 3},
                        {8181.0f, 100.0f, 200, 2},  {10.0f, 100.0f, 100, 1},  {100.0f, -1.0f, 300, 3},
                        {-10.0f + 8192.0f * 3, 100.0f, 200, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
    EXPECT_EQ(gGround->getSurfaceType(CVector(c.x, 50, c.z)), c.code);
    EXPECT_EQ(gGround->vegetationLevel(CVector(c.x, 50, c.z)), c.level);
  }
}

TEST_F(GroundQueries, LinesOfSightSampleEveryFourFeet) {
  flat(320);  // 10 feet
  // A ridge 50 feet high across x 64..96.
  for (int c = 8; c <= 12; ++c)
    for (int r = 0; r < kHeightCells; ++r) setSample(c, r, 1600);
  struct Case {
    CVector from, to;
    int blocked;
    const char* why;
  };
  const Case cases[] = {
      {{0, 20, 0}, {200, 20, 0}, 1, "across the ridge"},
      {{0, 80, 0}, {200, 80, 0}, 0, "above the ridge"},
      {{0, 20, 0}, {60, 20, 0}, 0, "before the ridge"},
      {{120, 10, 0}, {200, 10, 30}, 0, "lying exactly on the ground"},
      {{120, 9.99f, 0}, {200, 9.99f, 30}, 1, "a hair under the ground"},
      {{0, 100, 0}, {40, 5, 0}, 0, "the end point below the ground is not tested"},
      {{200, 5, 0}, {203.9f, 5, 0}, 0, "less than four feet apart"},
      {{200, 5, 0}, {205, 5, 1}, 0, "one sample: the end, not tested"},
      {{200, 5, 0}, {210, 5, 0}, 1, "two samples: the middle is under ground"},
      {{NAN, 5, 0}, {210, 5, 0}, 0, "not a number"},
      {{0, 5, 0}, {1e30f, 5, 0}, 1, "endless, cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(gGround->lineBlocked(c.from, c.to), c.blocked);
  }
}

TEST_F(GroundQueries, ShadowBitsByHeightCell) {
  std::memset(gGroundShadowMap, 0, sizeof gGroundShadowMap);
  gGroundShadowMap[3 * 128 + 2] = 1 << 5;  // cell (21, 3)
  CCollisionBox box(1);
  struct Case {
    CVector position;
    int shadow;
  };
  const Case cases[] = {{{168, 0, 24}, 1}, {{175.9f, 0, 31.9f}, 1}, {{176, 0, 24}, 0}, {{168, 0, 32}, 0},
                        {{168 - 8192, 0, 24 + 8192}, 1}, {{NAN, 0, 24}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.z);
    box.wPos = c.position;
    EXPECT_EQ(gGround->isInShadow(&box), c.shadow);
  }
  gGroundShadowMap[3 * 128 + 2] = 0;
}

TEST_F(GroundQueries, ComplexObjectsRaiseTheGroundUnderThem) {
  flat(320);  // 10 feet
  auto model = squareModel(4.0f, 3.0f);  // a platform 3 feet above its origin
  auto place = [&](const CVector& p, const CVector& angles) {
    auto* o = addBox<CCollide>("CCollide", p, 6.0f);
    o->props->model = model.get();
    o->collisionType = 2;
    o->wOrient = angles;
    o->orientation.setAngles(angles);
    return o;
  };
  place(CVector(100, 10, 100), CVector());
  CCollide* tilted = place(CVector(300, 10, 300), CVector(0, 0, 0.2f));
  place(CVector(8191, 10, 600), CVector());
  gSituation.buildCollisionGrid();
  struct Case {
    CVector at;
    float height;
    bool onObject;
    const char* why;
  };
  const Case cases[] = {
      {{101, 12, 100}, 13.0f, true, "on the platform"},
      {{101, 8.5f, 100}, 13.0f, true, "just under it: the ray starts 5 feet up"},
      {{101, 20, 100}, 10.0f, false, "too high above for the 10-foot ray"},
      {{106, 12, 100}, 10.0f, false, "beside it"},
      {{1, 12, 600}, 13.0f, true, "across the edge of the world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CVector normal;
    float height = 0;
    gGround->groundHeightAndNormal(c.at, &normal, &height, 1);
    EXPECT_NEAR(height, c.height, 1e-4f);
    expectNear(normal, CVector(0, 1, 0), 1e-6f);
    gGround->groundHeightAndNormal(c.at, &normal, &height, 0);
    EXPECT_FLOAT_EQ(height, 10.0f);
  }
  CVector normal;
  float height = 0;
  gGround->groundHeightAndNormal(CVector(300, 12, 300), &normal, &height, 1);
  EXPECT_NEAR(height, 10.0f + 3.0f / std::cos(0.2f), 1e-4f);  // the vertical meets the tilted top
  expectNear(normal, tilted->orientation.multiply(CVector(0, 1, 0)), 1e-5f);
}

TEST(WorldWrap, DifferencesAreTakenTheShortWayRound) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float difference, offset;
  };
  const Case cases[] = {
      {10, 10},          {-10, -10},       {-0.001f, -0.001f}, {8190, -2},  {-8190, 2},
      {4095, 4095},      {4096, -4096},    {-4096, -4096},     {4097, -4095}, {16385, 1},
      {-24575, 1},       {nan, 0},         {1e30f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difference);
    const float offset = nearestOffset(c.difference);
    EXPECT_GE(offset, -4096.0f);
    EXPECT_LT(offset, 4096.0f);
    if (c.difference != 1e30f) {
      EXPECT_FLOAT_EQ(offset, c.offset);
    }
  }
  EXPECT_EQ(wrappedDifference(CVector(1, 50, 8191), CVector(8191, 20, 3)), CVector(2, 30, -4));
}

}  // namespace
