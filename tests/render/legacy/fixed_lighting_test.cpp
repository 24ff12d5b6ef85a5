#include "render/legacy/fixed_lighting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace {

// The start state of the lighting and a view without an eye offset.
class FixedLighting : public ::testing::Test {
 protected:
  void SetUp() override {
    setAmbient(0x8000);
    setSpecular(1);
    setLightScales(kFixedOne, kFixedOne);
    setLightVector(0, 0, 0);
    savedEye = gFixedEye;
    gFixedEye = {};
  }
  void TearDown() override {
    setLightVector(0, 0, 0);
    setSpecular(1);
    gFixedEye = savedEye;
  }
  SFixedVector savedEye;
};

TEST_F(FixedLighting, AmbientIsKeptWithinItsRange) {
  const struct {
    int32_t given, kept;
  } cases[] = {{-5, 0}, {0, 0}, {0x1234, 0x1234}, {0xFFFF, 0xFFFF}, {0x10000, 0xFFFF}, {0x7FFFFFFF, 0xFFFF}};
  for (const auto& c : cases) {
    setAmbient(c.given);
    EXPECT_EQ(getAmbient(), c.kept) << c.given;
  }
}

TEST_F(FixedLighting, ANormalFacingAwayFromTheLightGetsTheAmbientLevel) {
  setSpecular(0);
  setLightVector(0, 0, kFixedOne);
  for (SFixedVector n : {SFixedVector{0, 0, kFixedOne}, SFixedVector{kFixedOne, 0, 0}, SFixedVector{0, 46341, 46341}}) {
    EXPECT_EQ(lightVertex(n), 0x8000 / 16 + 256);  // 2304
    EXPECT_EQ(lightVertexDiffuse(n.x, n.y, n.z), 2304);
  }
}

TEST_F(FixedLighting, ANormalFacingTheLightIsFullyLit) {
  setSpecular(0);
  setLightVector(0, 0, kFixedOne);
  // g = 0xFFFF: 0x8000 + 0xFFFF x 0x7FFF >> 16 = 0xFFFE.
  EXPECT_EQ(lightVertex(0, 0, -kFixedOne), 0xFFFE / 16 + 256);
  // The diffuse scale multiplies the lit level.
  setLightScales(kFixedOne / 2, kFixedOne);
  EXPECT_EQ(lightVertex(0, 0, -kFixedOne), 0x7FFF / 16 + 256);
  // A dark ambient and half a light.
  setLightScales(kFixedOne, kFixedOne);
  setAmbient(0);
  EXPECT_EQ(lightVertex(0, 0, -kFixedOne / 2), 0x7FFF / 16 + 256);  // 0x8000 x 0xFFFF >> 16
}

TEST_F(FixedLighting, TheDiffuseFormTreatsANegativeLevelAsBlack) {
  setLightVector(0, 0, kFixedOne);
  setAmbient(0);
  EXPECT_EQ(lightVertexDiffuse(0, 0, -kFixedOne), 0xFFFF / 16 + 256);  // min(h, 0xFFFF)
  EXPECT_EQ(lightVertexDiffuse(0, 0, kFixedOne), 256);
}

// The eye offset whose unit vector (normalizeToFixed) has the given z and no x.
SFixedVector eyeWithUnitZ(int32_t z) {
  for (int32_t y = 1; y < 65536; ++y) {
    const SFixedVector eye = {0, y, 60000};
    if (normalizeToFixed(eye).z == z) return eye;
  }
  ADD_FAILURE() << "no eye with unit z " << z;
  return {};
}

TEST_F(FixedLighting, TheHighlightStartsAbove48000) {
  // The light along -z onto a normal along +z reflects to r = (0, 0, -1),
  // so c = -(r . E) is the z of the eye's unit vector.
  setLightVector(0, 0, -kFixedOne);
  const int32_t lit = 0xFFFE;  // ambient 0x8000 plus the full diffuse part
  gFixedEye = eyeWithUnitZ(48000);
  EXPECT_EQ(lightVertex(0, 0, kFixedOne), lit / 16 + 256);
  gFixedEye = eyeWithUnitZ(48001);
  int32_t h = 48001;
  for (int i = 0; i < 5; ++i) h = fixedMul(h, h);  // (48001 / 65536) to the 32nd
  EXPECT_GT(h, 0);
  EXPECT_LT(h, 16);
  EXPECT_EQ(lightVertex(0, 0, kFixedOne), (lit + h) / 16 + 256);
  // Looking straight down the reflection: c is 65535 (0xFFFF).
  gFixedEye = {0, 0, 5000};
  int32_t full = 0xFFFF;
  for (int i = 0; i < 5; ++i) full = fixedMul(full, full);
  EXPECT_EQ(lightVertex(0, 0, kFixedOne), (lit + full) / 16 + 256);
  // With the highlight scaled away only the diffuse scale remains.
  setLightScales(kFixedOne / 2, 0);
  EXPECT_EQ(lightVertex(0, 0, kFixedOne), fixedMul(lit, kFixedOne / 2) / 16 + 256);
}

TEST_F(FixedLighting, TheResultCanBeStoredAsAVertexIntensity) {
  setSpecular(0);
  setLightVector(0, 0, kFixedOne);
  SFixedVertex v;
  lightVertex(v, SFixedVector{0, 0, -kFixedOne});
  EXPECT_EQ(v.red, 0xFFFE / 16 + 256);
}

// The same lighting in floating point: unit vectors, levels 0 .. 1. c is
// the highlight's cosine (negative when there is none).
double floatShade(const SFixedVector& nf, const SFixedVector& lf, const SFixedVector& ef, bool specular,
                  double ambient, double* highlightCosine = nullptr) {
  auto unit = [](const SFixedVector& v) {
    return std::array<double, 3>{v.x / 65536.0, v.y / 65536.0, v.z / 65536.0};
  };
  const auto n = unit(nf), l = unit(lf);
  const double d = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
  double level = std::clamp(ambient + std::clamp(-d, 0.0, 1.0) * (1.0 - ambient), 0.0, 1.0);
  double c = -1;
  if (specular) {
    const double len = std::sqrt(double(ef.x) * ef.x + double(ef.y) * ef.y + double(ef.z) * ef.z);
    const std::array<double, 3> e = {ef.x / len, ef.y / len, ef.z / len};
    c = 0;
    for (int k = 0; k < 3; ++k) c -= (2 * d * n[k] - l[k]) * e[k];
    if (c >= 0) {
      c = std::min(c, 1.0);
      level += c * 65536.0 > 48000.0 ? std::pow(c, 32) : 0.0;
    }
  }
  if (highlightCosine) *highlightCosine = c;
  return std::floor(level * 65536.0 / 16.0) + 256.0;
}

TEST_F(FixedLighting, MatchesFloatingPointLightingWithinOneUnit) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<int32_t> coordinate(-30000, 30000);
  auto randomUnit = [&] {
    SFixedVector v;
    do v = {coordinate(random), coordinate(random), coordinate(random)};
    while (v == SFixedVector{});
    return normalizeToFixed(v);
  };
  int highlighted = 0;
  for (int i = 0; i < 20000; ++i) {
    const SFixedVector n = randomUnit(), l = randomUnit(), eye = randomUnit();
    const int32_t ambient = std::uniform_int_distribution<int32_t>(0, 0xFFFF)(random);
    SCOPED_TRACE(testing::Message() << "case " << i);
    setAmbient(ambient);
    setLightVector(l.x, l.y, l.z);
    gFixedEye = eye;
    setSpecular(0);
    EXPECT_LE(std::fabs(lightVertex(n) - floatShade(n, l, eye, false, ambient / 65536.0)), 1.0);
    setSpecular(1);
    double c = 0;
    const double want = floatShade(n, l, eye, true, ambient / 65536.0, &c);
    // Within one unit wherever no highlight is added. The highlight is c to
    // the 32nd power by five truncating squarings of a 16.16 c that is itself
    // a few units of 1/65536 off (three truncated products, the doubled
    // reflection and the eye vector of length 65535): its slope 32 c^31 and
    // the squarings' own truncations (up to 31 units) add to the allowance.
    double allowed = 1.0;
    if (c * 65536.0 > 47990.0) {
      ++highlighted;
      allowed += (32.0 * std::pow(std::min(c, 1.0), 31) * 8.0 + 31.0) / 16.0;
    }
    EXPECT_LE(std::fabs(lightVertex(n) - want), allowed) << "c " << c;
  }
  EXPECT_GT(highlighted, 500);
}

}  // namespace
