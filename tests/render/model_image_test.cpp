// Models drawn through the game's own software renderer: a detail model
// shows its far or near parts by projected size, and an animated model
// between two frames is drawn where the blend of the frames puts it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model_3d.h"
#include "render/model_test_support.h"
#include "render/screen.h"
#include "render/software_screen_fixture.h"
#include "render/texture_cache.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

uint32_t pixelAt(int x, int y) { return reinterpret_cast<const uint32_t*>(gScreenRows[y])[x] & 0xFFFFFF; }

// Where a point at camera depth z lands on the 640 x 480 screen (zoom 1).
int screenX(float x, float z) { return int(x * 320.0f / z + 320.0f); }

void expectColourNear(uint32_t actual, uint32_t expected, const char* what) {
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(int(actual >> shift & 0xFF), int(expected >> shift & 0xFF), 4) << what << " " << std::hex << actual;
}

void makeTexture(const char* name, uint32_t colour) {
  STextureRef ref = {kTextureRefKind, 0, ""};
  copyText(ref.name, sizeof ref.name, name);
  uint32_t* texels = new uint32_t[32 * 32];
  for (int i = 0; i < 32 * 32; ++i) texels[i] = colour;
  createTextureBgra(ref, 32, texels, 0);
}

// The software screen as the start-up makes it (640 x 480 x 32), with a red
// and a green texture.
class ModelPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::startWindowSystem());
    if (!gMainWindow) createGameWindow();
    ASSERT_NE(gMainWindow, nullptr);
    gAppActive = 1;
    gPauseWhenInactive = 0;
    startSoftwareScreen();
    initModelVertexPool();
    makeTexture("RED.RAW", 0xFFFF0000);
    makeTexture("GREEN.RAW", 0xFF00FF00);
  }
  void TearDown() override {
    killModelVertexPool();
    killTexture();
    mini3d::resetModuleState();
    kill2d();
  }

  // Clears the frame and draws the model with its origin at (0, 0, z).
  static void draw(C3DModel& model, float z, float frame) {
    CMini3D::setNearFar(1.0f, 1600.0f);
    CMini3D::setViewport(0, 0, kWidth - 1, kHeight - 1);
    CMini3D::setZoom(1.0f);
    CMini3D::setCameraPosition(CVector(0, 0, 0));
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    CMini3D::enableCulling(2);
    CMini3D::setZBufferMode(0xC0);
    CMini3D::setAmbientLight(1.0f);
    CMini3D::beginScene();
    CMini3D::clear();
    CMini3D::clearZBuffer();
    CMini3D::setPosition(CVector(0, 0, z));
    model.render(frame);
    CMini3D::endScene();
  }
};

TEST_F(ModelPicture, DetailModelShowsItsFarPartsWhenLargeAndItsNearPartsWhenSmall) {
  SMeshDescription nearPart = quadMesh("OPAQUEL", 2.0f);
  nearPart.texture = "RED.RAW";
  SMeshDescription farPart = quadMesh("OPAQUE", 2.0f);
  farPart.texture = "GREEN.RAW";
  ModelFolder folder;
  folder.write("sign.mod", writeMultiPartText({nearPart, farPart}, 4, 50.0f));
  C3DModel model;
  model.load("sign.mod");
  ASSERT_EQ(model.detailSwitch, 1);
  const uint32_t background = [] {
    CMini3D::clear();
    return pixelAt(5, 5);
  }();

  // A height of 2 at depth 5 spans 96 lines of 480: above the threshold.
  draw(model, 5.0f, 0.0f);
  expectColourNear(pixelAt(320, 240), 0x00FF00, "large: far part");
  expectColourNear(pixelAt(screenX(0.8f, 5.0f), 240), 0x00FF00, "large: inside the edge");
  EXPECT_EQ(pixelAt(screenX(1.2f, 5.0f), 240), background) << "large: outside the edge";
  EXPECT_EQ(model.visible[0], 0);
  EXPECT_EQ(model.visible[1], 1);

  // At depth 20 it spans 24 lines: the near parts are drawn.
  draw(model, 20.0f, 0.0f);
  expectColourNear(pixelAt(320, 240), 0xFF0000, "small: near part");
  EXPECT_EQ(pixelAt(screenX(1.2f, 20.0f), 240), background) << "small: outside the edge";
}

TEST_F(ModelPicture, AnimatedModelIsDrawnAtTheBlendOfItsFrames) {
  SMeshDescription mesh = quadMesh("BOX", 1.0f);
  mesh.texture = "GREEN.RAW";
  mesh.frames = 2;
  std::vector<SVertex> second = mesh.vertices;
  for (SVertex& v : mesh.vertices) v.x -= 2.0f;
  for (SVertex& v : second) v.x += 2.0f;
  mesh.vertices.insert(mesh.vertices.end(), second.begin(), second.end());
  ModelFolder folder;
  folder.write("slide.mod", writeMultiPartText({mesh}));
  C3DModel model;
  model.load("slide.mod");
  const uint32_t background = [] {
    CMini3D::clear();
    return pixelAt(5, 5);
  }();
  const struct {
    float frame;
    float centre;  // x of the quad's centre
  } cases[] = {{0.0f, -2.0f}, {1.0f, 2.0f}, {0.5f, 0.0f}, {0.75f, 1.0f}, {1.5f, 0.0f}, {-1.0f, -2.0f}, {2.5f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    draw(model, 8.0f, c.frame);
    expectColourNear(pixelAt(screenX(c.centre, 8.0f), 240), 0x00FF00, "centre");
    for (float other : {-2.0f, 0.0f, 2.0f})
      if (other < c.centre - 1.0f || other > c.centre + 1.0f) {
        EXPECT_EQ(pixelAt(screenX(other, 8.0f), 240), background) << "empty at " << other;
      }
  }
}

}  // namespace
