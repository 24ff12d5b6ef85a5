// The accelerated path: a string drawn as textured quads through the OpenGL
// driver (Mesa under the offscreen video driver) lands where the software
// path puts it, within the rasterisers' tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/soft_frame_fixture.h"
#include "render/texture_cache.h"
#include "support/temp_dir.h"
#include "ui/bit_font.h"
#include "ui/font_writer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
const char kText[] = "Dunecrest 2: fonts";

// Brightness 0..255 of each pixel of a 640 x 480 frame of 0x00RRGGBB pixels.
std::vector<int> brightness(const std::vector<uint32_t>& pixels) {
  std::vector<int> out(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    out[i] = int(((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 3);
  }
  return out;
}

class AcceleratedFont : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("art/.keep", "");
    std::string error;
    ASSERT_TRUE(writeScreenFonts(dir.file("art"), "DejaVu Sans", error)) << error;
    inDir = std::make_unique<ScopedCurrentFolder>(dir.path());
  }
  void TearDown() override { inDir.reset(); }

  // The string drawn in software, white on black, into a memory frame.
  std::vector<uint32_t> drawSoftware() {
    SoftFrame f(kWidth, kHeight, 32);
    CMini3D::setOpacity(1.0f);
    CBitFont font;
    font.load("dunecrestfont.raw", 256, 256, 0);
    font.setOpacityMapped();
    CBitFont::setTrueColor(255, 255, 255);
    font.drawString(kText, 100, 200, kFontTrueColor, kFontNoShadow);
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out[size_t(y) * kWidth + x] = f.pixel(x, y) & 0xFFFFFF;
    return out;
  }

  TempDir dir;
  std::unique_ptr<ScopedCurrentFolder> inDir;
};

TEST_F(AcceleratedFont, QuadsThroughTheDriverMatchTheSoftwareGlyphs) {
  ASSERT_TRUE(plat::startWindowSystem());
  if (!gMainWindow) createGameWindow();
  ASSERT_NE(gMainWindow, nullptr);
  gAppActive = 1;  // presenting shows frames only while the program is active
  gPauseWhenInactive = 0;
  ASSERT_TRUE(plat::glAvailable()) << "no OpenGL for this video driver";
  copyText(const_cast<char*>(getProgramFolder()), 256, DC_DRIVER_FOLDER);
  copyText(rendererDLLPath, sizeof rendererDLLPath, "fwrgl.dll");
  useDirect3D = 1;
  useAGPFlag = 1;
  ASSERT_EQ(initRenderDriver(gMainWindow), 1);
  ASSERT_EQ(APIsetVideoMode(kWidth, kHeight, 32), 1);
  ASSERT_EQ(gDriverActive, 1);
  mini3d::resetModuleState();
  initTexture(16);
  CMini3D::clear();
  CMini3D::clearZBuffer();

  std::vector<uint32_t> frame;
  {
    CBitFont font;
    font.load("dunecrestfont.raw", 256, 256, 0);
    font.setOpacityMapped();
    font.setAcceleration(1);
    CBitFont::setTrueColor(255, 255, 255);
    CMini3D::setOpacity(1.0f);
    // The UI's view: the whole screen, near 1 and far 8192.
    CMini3D::setViewport(0, 0, kWidth - 1, kHeight - 1);
    CMini3D::setNearFar(1.0f, 8192.0f);
    CMini3D::setZoom(1.0f);
    CMini3D::setCameraPosition(CVector(0, 0, 0));
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    CMini3D::enableCulling(2);  // overlays are drawn whatever their winding
    CMini3D::beginScene();
    const int width = font.drawString(kText, 100, 200, kFontTrueColor, kFontNoShadow);
    EXPECT_EQ(width, font.getTextWidth(kText) + font.charSpacing);  // the pen's advance past the last glyph
    EXPECT_GT(font.vertexCount, 0) << "the quads wait for the flush";
    flushAllFonts();
    EXPECT_EQ(font.vertexCount, 0);
    CMini3D::endScene();
    CMini3D::toggle();
    int w = 0, h = 0;
    ASSERT_TRUE(plat::readGLFrame(frame, w, h));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    frame.resize(size_t(kWidth) * kHeight);
    for (uint32_t& p : frame) p &= 0xFFFFFF;
  }
  killTexture();
  mini3d::resetModuleState();
  APIrestoreVideoMode();
  APIkill();

  const std::vector<int> software = brightness(drawSoftware());
  const std::vector<int> accelerated = brightness(frame);
  // Both pictures hold the same ink in the same place. The rasterisers
  // may place a glyph half a pixel apart and filter its texels, so each
  // pixel of one picture must lie, within a band, between the least and the
  // most of its 3 x 3 neighbourhood in the other; the total ink agrees within
  // a tenth.
  const auto outside = [](const std::vector<int>& a, const std::vector<int>& b, int x, int y) {
    int low = 255, high = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int v = b[size_t(y + dy) * kWidth + x + dx];
        low = std::min(low, v);
        high = std::max(high, v);
      }
    const int v = a[size_t(y) * kWidth + x];
    return v < low - 48 || v > high + 48;
  };
  long softwareSum = 0, acceleratedSum = 0;
  int inked = 0, mismatched = 0;
  for (int y = 1; y < kHeight - 1; ++y)
    for (int x = 1; x < kWidth - 1; ++x) {
      const size_t i = size_t(y) * kWidth + x;
      softwareSum += software[i];
      acceleratedSum += accelerated[i];
      if (software[i] > 0 || accelerated[i] > 0) ++inked;
      if (outside(software, accelerated, x, y) || outside(accelerated, software, x, y)) ++mismatched;
    }
  ASSERT_GT(softwareSum, 255L * 100) << "the software path drew the text";
  EXPECT_NEAR(double(acceleratedSum), double(softwareSum), 0.1 * double(softwareSum));
  EXPECT_LE(mismatched, inked / 50) << "of " << inked << " inked pixels";
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (y < 195 || y > 240 || x < 95) {
        ASSERT_EQ(accelerated[size_t(y) * kWidth + x], 0) << "stray ink at " << x << "," << y;
      }
    }
}

}  // namespace
