// The fixed-point module draws into the 2D layer's screen once they are
// connected: its 3D windows are the layer's clip windows.
#include <gtest/gtest.h>

#include "foundation/math/fixed_point.h"
#include "gfx2d/draw2d.h"
#include "render/screen.h"

namespace {

TEST(FixedScreen, WindowsOpenThroughTheTwoDLayer) {
  const int32_t width = gScreenWidth, height = gScreenHeight;
  gScreenWidth = 640;
  gScreenHeight = 480;
  setViewport(0, 0, 639, 479);
  connectFixedScreen();

  push3DWindow(100, 50, 200, 100);
  EXPECT_EQ(gClipLeft, 100);
  EXPECT_EQ(gClipTop, 50);
  EXPECT_EQ(gClipRight, 299);
  EXPECT_EQ(gClipBottom, 149);
  EXPECT_EQ(gProjScaleX, 99 << 16);
  EXPECT_EQ(gProjCentreX, 200 << 16);

  // A point straight ahead lands on the window's centre.
  gFixedEye = {};
  const int32_t identity[9] = {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kFixedOne};
  for (int i = 0; i < 9; ++i) gFixedViewMatrix[i] = identity[i];
  SFixedVertex v;
  transformVertexFixed(v, {0, 0, 10 * kFixedOne});
  EXPECT_EQ(v.screenX, 200 << 16);
  EXPECT_EQ(v.screenY, 100 << 16);

  pop3DWindow();
  EXPECT_EQ(gClipLeft, 0);
  EXPECT_EQ(gClipRight, 639);
  gScreenWidth = width;
  gScreenHeight = height;
}

}  // namespace
