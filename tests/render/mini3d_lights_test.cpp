// Lights of the 3D front end: the directional and ambient terms, the
// dynamic spot lights' falloff and cone, their limit, and how both kinds of
// light follow the transform stack into an object's coordinates.
#include <gtest/gtest.h>

#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/mini3d_recording_driver.h"

namespace {

struct Rgb {
  float r, g, b;
};

class Lights : public Mini3DTest {
 protected:
  void SetUp() override {
    Mini3DTest::SetUp();
    standardView();
  }

  static Rgb lit(const CVector& position, const CVector& normal) {
    const SVertex v = {position.x, position.y, position.z, normal.x, normal.y, normal.z, 0, 0};
    float c[4];
    CMini3D::lightVertex(v, c);
    return Rgb{c[2], c[1], c[0]};
  }

  // Only the dynamic lights: no directional light and no ambient level.
  static void dynamicOnly() {
    CMini3D::setLightVector(CVector(0, 0, 0), 0.0f);
    CMini3D::setAmbientLight(0.0f);
  }
};

TEST_F(Lights, DirectionalAndAmbientTerms) {
  struct Case {
    float diffuse, ambient;
    CVector normal;
    Rgb colour;
    float expected;  // brightness before the light colour
  } cases[] = {
      {1.0f, 0.5f, {0, 1, 0}, {1, 1, 1}, 1.0f},           // facing the light: clamped to 1
      {1.0f, 0.5f, {0, -1, 0}, {1, 1, 1}, 0.5f},          // facing away: the ambient level
      {1.0f, 0.2f, {0, 0.6f, 0.8f}, {1, 1, 1}, 0.8f},     // oblique: ambient + 0.6
      {1.0f, 0.5f, {0, 1, 0}, {0.2f, 0.4f, 0.6f}, 1.0f},  // the light's colour
      {0.5f, 0.2f, {0, 0.6f, 0.8f}, {1, 1, 1}, 0.4f},     // diffuse constant scales the result
      {0.0f, 0.5f, {0, 1, 0}, {1, 1, 1}, 0.0f},           // no diffuse constant: black
  };
  for (const Case& c : cases) {
    CMini3D::setLightVector(CVector(0, -1, 0), 1.0f);
    CMini3D::setAmbientLight(c.ambient);
    CMini3D::setLightConstants(c.diffuse, 1.0f, 0.0f);
    CMini3D::setLightColor(c.colour.r, c.colour.g, c.colour.b);
    const Rgb got = lit(CVector(0, 0, 5), c.normal);
    EXPECT_NEAR(got.r, c.expected * c.colour.r, 1e-5) << c.diffuse << " " << c.ambient;
    EXPECT_NEAR(got.g, c.expected * c.colour.g, 1e-5) << c.diffuse << " " << c.ambient;
    EXPECT_NEAR(got.b, c.expected * c.colour.b, 1e-5) << c.diffuse << " " << c.ambient;
  }
}

TEST_F(Lights, AlphaIsTheOpacity) {
  CMini3D::setOpacity(0.25f);
  const SVertex v = {0, 0, 5, 0, 1, 0, 0, 0};
  float c[4];
  CMini3D::lightVertex(v, c);
  EXPECT_FLOAT_EQ(c[3], 0.25f);
}

TEST_F(Lights, LightVectorIsNormalisedTimesIntensity) {
  installDriver(kRecordState);
  CMini3D::setLightVector(CVector(0, 2, 0), 3.0f);
  EXPECT_FLOAT_EQ(mini3d::gCurrent->L[1], 3.0f);
  EXPECT_FLOAT_EQ(gRecorder.lightVector[1], 3.0f);
  EXPECT_FLOAT_EQ(gRecorder.lightVector[3], 3.0f);
  CVector direction;
  float intensity = 0;
  CMini3D::getLightVector(&direction, &intensity);
  EXPECT_FLOAT_EQ(direction.y, 1.0f);
  EXPECT_FLOAT_EQ(intensity, 3.0f);
  CMini3D::setLightVector(CVector(0, 0, 0), 5.0f);
  CMini3D::getLightVector(&direction, &intensity);
  EXPECT_EQ(direction, CVector(0, 0, 0));
  EXPECT_EQ(intensity, 0.0f);
  CMini3D::getLightVector(nullptr, nullptr);
}

// A spot light at the origin looking along +z with range 10.
TEST_F(Lights, SpotLightFallsOffWithDistanceAndAcrossTheCone) {
  dynamicOnly();
  struct Case {
    const char* what;
    float spread;
    CVector position, normal;
    float expected;
  } cases[] = {
      {"on the axis at half the range, head-on", 1, {0, 0, 5}, {0, 0, -1}, 0.5f},
      {"on the axis at a quarter of the range", 1, {0, 0, 2.5f}, {0, 0, -1}, 0.75f},
      {"half-way to the cone's edge", 1, {2.5f, 0, 5}, {0, 0, -1}, 0.25f},
      {"a narrower cone: half-way at a quarter of the width", 2, {1.25f, 0, 5}, {0, 0, -1}, 0.25f},
      {"turned to the light at 0.8", 1, {0, 0, 5}, {0, 0.6f, -0.8f}, 0.4f},
      {"beyond the range", 1, {0, 0, 12}, {0, 0, -1}, 0.0f},
      {"behind the light", 1, {0, 0, -2}, {0, 0, -1}, 0.0f},
      {"outside the cone", 1, {6, 0, 5}, {0, 0, -1}, 0.0f},
      {"outside the narrower cone", 2, {3, 0, 5}, {0, 0, -1}, 0.0f},
      {"facing away from the light", 1, {0, 0, 5}, {0, 0, 1}, 0.0f},
  };
  for (const Case& c : cases) {
    CMini3D::resetDynamicLights();
    CMini3D::addDynamicLight(CVector(0, 0, 0), CVector(0, 0, 0), 10.0f, c.spread, 1.0f, 0.5f, 0.25f);
    CMini3D::updateDynamicLights(0);
    const Rgb got = lit(c.position, c.normal);
    EXPECT_NEAR(got.r, c.expected, 1e-4) << c.what;
    EXPECT_NEAR(got.g, c.expected * 0.5f, 1e-4) << c.what;
    EXPECT_NEAR(got.b, c.expected * 0.25f, 1e-4) << c.what;
  }
}

TEST_F(Lights, SpotLightsAddUpAndClampAtOne) {
  dynamicOnly();
  for (int i = 0; i < 3; ++i) CMini3D::addDynamicLight(CVector(0, 0, 0), CVector(0, 0, 0), 10.0f, 1.0f, 1, 1, 1);
  CMini3D::updateDynamicLights(0);
  EXPECT_FLOAT_EQ(lit(CVector(0, 0, 5), CVector(0, 0, -1)).r, 1.0f);    // 3 x 0.5
  EXPECT_NEAR(lit(CVector(0, 0, 8), CVector(0, 0, -1)).r, 0.6f, 1e-4);  // 3 x 0.2
}

TEST_F(Lights, AimedAndPlacedLightsAndTheirDriverMatrix) {
  dynamicOnly();
  installDriver(kRecordState);
  // Aimed along +x (heading a quarter turn) from (1, 2, 3), spread 2.
  CMini3D::addDynamicLight(CVector(1, 2, 3), CVector(0, 1.5707964f, 0), 8.0f, 2.0f, 1, 1, 1);
  EXPECT_EQ(gRecorder.count("APIDLLaddDynamicLight"), 1);
  const float* w = gRecorder.worldToLight;
  EXPECT_NEAR(w[2], 1.0f, 1e-6);    // light z = world x
  EXPECT_NEAR(w[14], -1.0f, 1e-6);  // minus the position along the axis
  EXPECT_EQ(w[3], 0.0f);
  EXPECT_EQ(w[15], 0.0f);
  CMini3D::updateDynamicLights(0);
  EXPECT_NEAR(lit(CVector(5, 2, 3), CVector(-1, 0, 0)).r, 0.5f, 1e-4);
  EXPECT_EQ(lit(CVector(1, 2, 7), CVector(0, 0, -1)).r, 0.0f);
}

TEST_F(Lights, FiftyLightsAtMostUntilTheReset) {
  dynamicOnly();
  // Fifty lights that miss the test point, then one that would reach it.
  for (int i = 0; i < kMaxDynamicLights; ++i)
    CMini3D::addDynamicLight(CVector(100, 0, 0), CVector(0, 0, 0), 10.0f, 1.0f, 1, 1, 1);
  EXPECT_EQ(CMini3D::dynamicLightCount(), kMaxDynamicLights);
  CMini3D::addDynamicLight(CVector(0, 0, 0), CVector(0, 0, 0), 10.0f, 1.0f, 1, 1, 1);
  EXPECT_EQ(CMini3D::dynamicLightCount(), kMaxDynamicLights);
  CMini3D::updateDynamicLights(0);
  EXPECT_EQ(lit(CVector(0, 0, 5), CVector(0, 0, -1)).r, 0.0f);
  CMini3D::resetDynamicLights();
  EXPECT_EQ(CMini3D::dynamicLightCount(), 0);
  CMini3D::addDynamicLight(CVector(0, 0, 0), CVector(0, 0, 0), 10.0f, 1.0f, 1, 1, 1);
  CMini3D::updateDynamicLights(0);
  EXPECT_NEAR(lit(CVector(0, 0, 5), CVector(0, 0, -1)).r, 0.5f, 1e-4);
}

// An object turned a quarter turn and placed on the light's axis: its own
// coordinates reach the same lighting as the world point they stand for.
TEST_F(Lights, BothLightsFollowTheObjectThroughTheStack) {
  CMini3D::setCameraPosition(CVector(3, 1, -4));
  CMini3D::setCameraMatrix(CVector(0.2f, 0.4f, 0.0f));
  CMini3D::setPosition(CVector(0, 0, 0));
  CMini3D::setAmbientLight(0.0f);
  CMini3D::setLightVector(CVector(0, 0, 1), 1.0f);
  CMini3D::addDynamicLight(CVector(10, 0, 0), CVector(0, 0, 0), 20.0f, 1.0f, 0, 1, 0);
  CMini3D::pushRotation(CVector(0, 1.5707964f, 0), CVector(10, 0, 10));
  CMini3D::updateDynamicLights(0);
  // The child's +x is the world's -z: it faces both the light vector and the spot light.
  const Rgb got = lit(CVector(0, 0, 0), CVector(1, 0, 0));
  EXPECT_NEAR(got.r, 1.0f, 1e-4);                            // directional only
  EXPECT_NEAR(got.g, 1.0f, 1e-4);                            // directional plus the spot light's 0.5, clamped
  const Rgb side = lit(CVector(0, 0, 0), CVector(0, 0, 1));  // world +x: lit by neither
  EXPECT_NEAR(side.r, 0.0f, 1e-4);
  EXPECT_NEAR(side.g, 0.0f, 1e-4);
  // A child point 5 feet nearer the light along the world axis.
  const Rgb nearer = lit(CVector(5, 0, 0), CVector(1, 0, 0));
  EXPECT_NEAR(nearer.g - nearer.r, 0.0f, 1e-4);
  CMini3D::setLightVector(CVector(0, 0, 0), 0.0f);
  EXPECT_NEAR(lit(CVector(5, 0, 0), CVector(1, 0, 0)).g, 0.75f, 1e-4);
  CMini3D::popMatrix();
  // At the base again the world point itself.
  CMini3D::setLightVector(CVector(0, 0, 0), 0.0f);
  CMini3D::updateDynamicLights(0);
  EXPECT_NEAR(lit(CVector(10, 0, 5), CVector(0, 0, -1)).g, 0.75f, 1e-4);
}

TEST_F(Lights, HintEnablesOnlyTheLightsWhoseConeHoldsACornerOfTheBox) {
  dynamicOnly();
  CMini3D::addDynamicLight(CVector(0, 0, 0), CVector(0, 0, 0), 10.0f, 1.0f, 1, 1, 1);            // along +z
  CMini3D::addDynamicLight(CVector(0, 0, 0), CVector(0, 3.14159265f, 0), 10.0f, 1.0f, 1, 1, 1);  // along -z
  const CVector centre(0, 0, 5);
  CMini3D::dynamicLightHint(&centre, CMatrix(), CVector(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(mini3d::gLights.enabled[0], 1);
  EXPECT_EQ(mini3d::gLights.enabled[1], 0);
  // The cone decides, not the range: a box beyond the range on the axis counts.
  const CVector beyond(0, 0, 25);
  CMini3D::dynamicLightHint(&beyond, CMatrix(), CVector(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(mini3d::gLights.enabled[0], 1);
  EXPECT_EQ(mini3d::gLights.enabled[1], 0);
  const CVector far(0, 40, 5);
  CMini3D::dynamicLightHint(&far, CMatrix(), CVector(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(mini3d::gLights.enabled[0], 0);
  CMini3D::updateDynamicLights(0);
  EXPECT_EQ(lit(CVector(0, 0, 5), CVector(0, 0, -1)).r, 0.0f);
  CMini3D::dynamicLightHint(nullptr, CMatrix(), CVector());
  EXPECT_EQ(mini3d::gLights.enabled[0], 1);
  EXPECT_EQ(mini3d::gLights.enabled[1], 1);
}

TEST_F(Lights, DriverEntriesTheLightsUse) {
  installDriver(kRecordState);
  gDriverActive = 0;
  CMini3D::setLightColor(1, 1, 1);                  // passed on without an active driver
  CMini3D::setLightVector(CVector(1, 0, 0), 1.0f);  // only with one
  CMini3D::addDynamicLight(CVector(), CVector(), 1, 1, 1, 1, 1);
  EXPECT_EQ(gRecorder.count("APIDLLsetLightColor"), 1);
  EXPECT_EQ(gRecorder.count("APIDLLsetLightVector"), 0);
  EXPECT_EQ(gRecorder.count("APIDLLaddDynamicLight"), 0);
  gDriverActive = 1;
  CMini3D::resetDynamicLights();
  CMini3D::setLightConstants(0.7f, 0.3f, 4.0f);
  EXPECT_EQ(gRecorder.count("APIDLLresetDynamicLight"), 1);
  EXPECT_FLOAT_EQ(gRecorder.lightConstants[0], 0.7f);
  EXPECT_FLOAT_EQ(gRecorder.lightConstants[3], 1.0f);  // the opacity
}

}  // namespace
