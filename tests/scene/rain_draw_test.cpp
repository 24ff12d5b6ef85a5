#include <gtest/gtest.h>

#include <cmath>

#include "scene/effects_test_support.h"
#include "scene/view.h"
#include "world/weather.h"
#include "support/math_expect.h"

namespace {

class RainDraw : public EffectsScene {
 protected:
  void SetUp() override {
    EffectsScene::SetUp();
    savedView = gMainView;
    gWeather.type = kWeatherRain;
    gWeather.init();
  }
  void TearDown() override {
    gWeather.kill();
    gWeather.type = kWeatherClear;
    gMainView = savedView;
    EffectsScene::TearDown();
  }
  SViewState savedView{};
};

// Rain falls around a camera standing just before the world's edge; the
// camera then crosses it (or stays) and the drops and splashes are drawn.
TEST_F(RainDraw, DropsJustAcrossTheWorldsEdgeAreDrawnNextToTheCamera) {
  struct Case {
    const char* what;
    float cameraX;     // where the camera stands when the rain is drawn
    float waterLevel;  // a level above the ground turns the landings into rings on the water
    bool landed;       // the drops are drawn as splashes
  };
  const Case cases[] = {
      {"falling drops, the camera across the edge", 2, 0, false},
      {"falling drops, the camera where the rain started", 8190, 0, false},
      {"splashes on the ground, the camera across the edge", 2, 0, true},
      {"rings on the water, the camera across the edge", 2, kEffectsGround + 10.0f, true},
      {"rings on the water, the camera where the rain started", 8190, kEffectsGround + 10.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setWaterLevel(c.waterLevel, true);
    gMainView.position = CVector(8190, kEffectsGround + 20.0f, 100);
    gMainView.velocity = CVector();
    gWeather.loadTextures();
    // Every drop lands, then each is born again within 200 ft of the
    // camera in x and z, 67 to 100 ft over the ground (or water).
    gWeather.updatePrecipitation(2.0f);
    gWeather.updatePrecipitation(0.01f);
    if (c.landed) gWeather.updatePrecipitation(2.0f);
    for (int i = 0; i < kRainDrops; ++i) ASSERT_EQ(gWeather.drop(i).state, c.landed ? (c.waterLevel > 0 ? 2 : 1) : 0);

    const CVector camera(c.cameraX, kEffectsGround + 20.0f, 100);
    gMainView.position = camera;
    CMini3D::setCameraPosition(camera);
    CMini3D::setCameraMatrix(CVector(0, kPi / 2.0f, 0));
    CMini3D::setPosition(CVector());
    gDrawnLists.clear();
    gWeather.drawPrecipitation();
    ASSERT_EQ(gDrawnLists.size(), 1u);
    ASSERT_EQ(gDrawnLists[0].vertexCount(), 4 * kRainDrops);
    int far = 0;
    for (const SLitVertex& v : gDrawnLists[0].litVertices)
      far += std::fabs(v.x - camera.x) > 205.0f || std::fabs(v.z - camera.z) > 205.0f;
    EXPECT_EQ(far, 0);
  }
  setWaterLevel(0.0f, true);
}

}  // namespace
