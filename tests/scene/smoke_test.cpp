#include "scene/smoke.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scene/effects_test_support.h"
#include "gfx2d/image_file.h"
#include "support/math_expect.h"

namespace {

class SmokePuffs : public EffectsScene {
 protected:
  void spawnAt(const CVector& p, uint32_t surface = 200u << 16) { spawnSmokePuff(&gSmokePuffs, p, surface); }
  static SSmokePuff& puff(int i) { return gSmokePuffs.puffs[i]; }
  const CVector ground{1000, kEffectsGround, 1000};
};

TEST_F(SmokePuffs, ASpawnTakesTheFirstFreePuffAndAFullPoolDropsIt) {
  for (int i = 0; i < kMaxSmokePuffs; ++i) spawnAt(ground);
  EXPECT_EQ(smokePuffsInUse(), kMaxSmokePuffs);
  const SSmokePuff last = puff(kMaxSmokePuffs - 1);
  spawnAt(ground + CVector(50, 0, 0));
  EXPECT_EQ(smokePuffsInUse(), kMaxSmokePuffs);
  EXPECT_EQ(puff(kMaxSmokePuffs - 1).position, last.position);
  puff(57).inUse = 0;
  spawnAt(ground + CVector(50, 0, 0));
  EXPECT_EQ(puff(57).inUse, 1);
  EXPECT_NEAR(puff(57).position.x, 1050.0f, 1.0f);
}

TEST_F(SmokePuffs, APuffIsBornSmallNearItsPointWithARateBetweenItsBounds) {
  for (int i = 0; i < 100; ++i) spawnAt(ground);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const SSmokePuff& p = puff(i);
    EXPECT_GE(p.rate, 3.2f);
    EXPECT_LE(p.rate, 12.8f);
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.size, 2.0f);
    EXPECT_FLOAT_EQ(p.position.y, kEffectsGround + 1.0f);
    EXPECT_LE(std::fabs(p.position.x - 1000.0f), 1.0f);
    EXPECT_LE(std::fabs(p.position.z - 1000.0f), 1.0f);
    // The spawn counter gives the first puff an unflipped sprite and every later one a flipped one.
    EXPECT_EQ(p.mirrored, i == 0 ? 0 : 1);
  }
  // The program's generator seeded alike gives the same puffs.
  const SSmokePuff first = puff(3);
  clearSmokePuffs();
  gSmokePuffs.spawnCounter = 0;
  seedRandomNumbers(1);
  for (int i = 0; i < 4; ++i) spawnAt(ground);
  EXPECT_EQ(puff(3).rate, first.rate);
  EXPECT_EQ(puff(3).position, first.position);
  EXPECT_EQ(puff(3).color, first.color);
}

TEST_F(SmokePuffs, APuffRisesGrowsAndDiesAtAgeSixteen) {
  spawnAt(ground);
  SSmokePuff& p = puff(0);
  p.rate = 12.8f;
  const float y = p.position.y;
  // Half a second of frame time is 0.625 s scaled: age 8.
  updateSmokePuffs(&gSmokePuffs, 0.5f);
  EXPECT_FLOAT_EQ(p.age, 8.0f);
  EXPECT_EQ(p.frame, 8);
  EXPECT_FLOAT_EQ(p.size, 30.0f * 0.25f + 2.0f);
  EXPECT_FLOAT_EQ(p.position.y, y + 3.0f * 0.625f);
  EXPECT_EQ(p.inUse, 1);
  // 1.25 s scaled in all: age 16, and the puff is gone.
  updateSmokePuffs(&gSmokePuffs, 0.5f);
  EXPECT_EQ(p.inUse, 0);
  // Ageing follows the simulation's time scale.
  spawnAt(ground);
  puff(0).rate = 4.0f;
  gSimTimeScale = 2.0f;
  updateSmokePuffs(&gSmokePuffs, 1.0f);
  EXPECT_FLOAT_EQ(puff(0).age, 8.0f);
}

TEST_F(SmokePuffs, NoPuffIsSpawnedWithTheEffectsOffInRainUnderWaterOrInAHeldReplay) {
  struct Case {
    const char* what;
    void (*set)();
  };
  const Case cases[] = {
      {"effects off", [] { smokeEffectFlag = 0; }},
      {"rain", [] { gWeather.type = kWeatherRain; }},
      {"half a foot under water", [] { setWaterLevel(kEffectsGround + 0.5f, true); }},
      {"water level at the point", [] { setWaterLevel(kEffectsGround, true); }},
      {"replay paused", [] {
         gReplayState = 1;
         gGamePaused = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.set();
    spawnAt(ground);
    EXPECT_EQ(smokePuffsInUse(), 0);
  }
  // Puffs alive when the rain starts live on.
  TearDown();
  SetUp();
  spawnAt(ground);
  gWeather.type = kWeatherRain;
  updateSmokePuffs(&gSmokePuffs, 0.01f);
  EXPECT_EQ(smokePuffsInUse(), 1);
  // Just above the water a puff rises.
  setWaterLevel(kEffectsGround - 0.5f, true);
  gWeather.type = kWeatherClear;
  spawnAt(ground);
  EXPECT_EQ(smokePuffsInUse(), 2);
}

TEST_F(SmokePuffs, ThePuffTakesItsColourFromTheGroundOrTheSurface) {
  TerrainFolder folder;
  std::filesystem::create_directories(folder.dir.file("art"));
  CImageFile picture;
  picture.setFile("art", "DT_puffs.TIF");
  ASSERT_TRUE(picture.create(4, 1, 32, 0));
  const uint32_t grass = 0xFF46782Du, soil = 0xFF96643Cu, slate = 0xFF3C4678u, grey = 0xFF646464u;
  picture.setPixel(0, 0, grass);
  picture.setPixel(1, 0, soil);
  picture.setPixel(2, 0, slate);
  picture.setPixel(3, 0, grey);
  char error[256];
  ASSERT_TRUE(picture.save(error, sizeof error)) << error;
  loadTrackImage(gGroundColor, "puffs.sit");
  ASSERT_EQ(gGroundColor->loaded, 1);

  const float sun = gWeather.getSunIntensity();
  // The dust colour from the fourth random number of the spawn.
  auto dust = [sun](uint32_t seed, int alpha) {
    seedRandomNumbers(seed);
    for (int i = 0; i < 3; ++i) randomNumber();
    const int d = randomNumber() & 127;
    const int base[3] = {255, 200, 148};
    uint32_t c = uint32_t(alpha) << 24;
    for (int k = 0; k < 3; ++k) c |= uint32_t(float(base[k] + (255 - base[k]) * d / 256) * sun) << (16 - 8 * k);
    return c;
  };
  struct Expect {
    const char* what;
    float x;
    uint32_t surface;
    uint32_t colour;
  };
  const Expect cases[] = {
      {"green grass: dust, half seen", 16, 600u << 16, dust(9, 127)},
      {"red soil: its own colour", 48, 600u << 16, (soil & 0xFFFFFF) | 230u << 24},
      {"blue slate: its own colour", 80, 600u << 16, (slate & 0xFFFFFF) | 230u << 24},
      {"grey: dust, half seen", 112, 100u << 16, dust(9, 127)},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.what);
    clearSmokePuffs();
    seedRandomNumbers(9);
    spawnAt(CVector(c.x, kEffectsGround, 10));
    EXPECT_EQ(puff(0).color, c.colour);
  }
  // Without a picture the surface decides: dusty kinds get dust, others a sunlit grey.
  gGroundColor->loaded = 0;
  for (uint32_t surface : {200u, 400u, 500u, 600u}) {
    SCOPED_TRACE(surface);
    clearSmokePuffs();
    seedRandomNumbers(9);
    spawnAt(ground, surface << 16);
    EXPECT_EQ(puff(0).color, dust(9, 230));
  }
  const uint32_t g = uint32_t(sun * 255.0f);
  for (uint32_t surface : {0u, 100u, 300u, 700u, 1300u}) {
    SCOPED_TRACE(surface);
    clearSmokePuffs();
    spawnAt(ground, surface << 16);
    EXPECT_EQ(puff(0).color, 230u << 24 | g << 16 | g << 8 | g);
  }
}

TEST_F(SmokePuffs, AtMostFourPuffsThatFillTheViewAreDrawnAndTheRestFreed) {
  loadSmokeTextures();
  for (int i = 0; i < 5; ++i) {
    spawnAt(ground);
    puff(i).position = CVector(0.1f * float(i), 0, 5);
    puff(i).size = 10.0f;
  }
  // One behind the camera plane and one in the distance that fills nothing.
  spawnAt(ground);
  puff(5).position = CVector(0, 0, 0.5f);
  spawnAt(ground);
  puff(6).position = CVector(0, 0, 300);
  drawSmokePuffs();
  EXPECT_EQ(puff(4).inUse, 0) << "the fifth that fills the view";
  for (int i : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(puff(i).inUse, 1) << i;
  EXPECT_EQ(recordedVertices(), 5 * 4);
  EXPECT_NEAR(puff(6).depth, 300.0f, 1e-3f);
}

TEST_F(SmokePuffs, PuffsAreDrawnByTextureOldestFirstInBatchesOfSixtySix) {
  loadSmokeTextures();
  for (int i = 0; i < 70; ++i) {
    spawnAt(ground);
    puff(i).position = CVector(float(i % 10) - 5.0f, 0, 200);
    puff(i).frame = 3;
    puff(i).age = 3.5f;
  }
  spawnAt(ground);
  puff(70).position = CVector(0, 0, 200);
  puff(70).frame = 9;
  puff(70).age = 9.0f;
  drawSmokePuffs();
  ASSERT_EQ(gDrawnLists.size(), 3u);
  EXPECT_EQ(gDrawnLists[0].vertexCount(), 4);   // the oldest texture first
  EXPECT_EQ(gDrawnLists[1].vertexCount(), 66 * 4);
  EXPECT_EQ(gDrawnLists[2].vertexCount(), 4 * 4);

  // One quad: top corners in the puff's colour faded by its age, bottom ones clear;
  // the sprite 1.5 times as wide as high; a flipped sprite's u runs the other way.
  const SDrawnList& old = gDrawnLists[0];
  const SSmokePuff& p = puff(70);
  const int alpha = int(float(p.color >> 24) * (1.0f - 9.0f / 16.0f));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const SLitVertex& v = old.litVertices[size_t(k)];
    EXPECT_EQ(v.color >> 24, uint32_t(k < 2 ? alpha : 0));
    EXPECT_EQ(v.color & 0xFFFFFF, p.color & 0xFFFFFF);
    EXPECT_FLOAT_EQ(v.v, k < 2 ? 0.015625f : 0.984375f);
    EXPECT_FLOAT_EQ(v.u, (k == 0 || k == 3) ? 0.984375f : 0.015625f) << "mirrored";
    EXPECT_NEAR(std::fabs(v.x - p.position.x), 1.5f * p.size, 1e-3f);
    EXPECT_NEAR(std::fabs(v.y - p.position.y), p.size, 1e-3f);
  }
  EXPECT_EQ(old.indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
}

// A puff just across the world's edge from the camera is measured and drawn
// next to the camera, the short way round, not a world behind it.
TEST_F(SmokePuffs, APuffJustAcrossTheWorldsEdgeIsDrawnNextToTheCamera) {
  loadSmokeTextures();
  const CVector camera(8180, 20, 100);
  CMini3D::setCameraPosition(camera);
  CMini3D::setCameraMatrix(CVector(0, kPi / 2.0f, 0));  // looking along +x
  CMini3D::setPosition(CVector());
  struct Case {
    const char* what;
    float x;
    float ahead;  // along +x from the camera
  };
  const Case cases[] = {
      {"across the edge", 5.0f, 17.0f},
      {"on the camera's side", 8190.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearSmokePuffs(&gSmokePuffs);
    gDrawnLists.clear();
    spawnAt(ground);
    puff(0).position = CVector(c.x, 20, 100);
    puff(0).size = 2.0f;
    puff(0).age = 0.0f;
    puff(0).frame = 0;
    drawSmokePuffs();
    EXPECT_NEAR(puff(0).depth, c.ahead, 1e-2f);
    ASSERT_EQ(gDrawnLists.size(), 1u);
    const std::vector<SLitVertex>& drawn = gDrawnLists[0].litVertices;
    ASSERT_EQ(drawn.size(), 4u);
    CVector centre;
    for (const SLitVertex& v : drawn) centre += CVector(v.x, v.y, v.z) * 0.25f;
    // The world's transform stands at the origin: the quad lies around a
    // centre 'ahead' feet in front of the camera.
    EXPECT_NEAR(centre.x - camera.x, c.ahead, 1e-2f);
    EXPECT_NEAR(centre.y - camera.y, 0.0f, 1e-2f);
    EXPECT_NEAR(centre.z - camera.z, 0.0f, 1e-2f);
  }
}

}  // namespace
