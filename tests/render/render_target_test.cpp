// Render textures, cube maps, optimised meshes, stencil, the shadow
// projection and black silhouettes in memory targets.
#include "render/render_target.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/mini3d.h"
#include "render/mini3d_recording_driver.h"
#include "render/screen.h"

namespace {

using RenderTarget = Mini3DTest;
using RenderTargetDeathTest = Mini3DTest;

struct SCalls {
  int begin = 0, end = 0, select = 0, cubeBegin = 0, cubeEnd = 0, cubeSelect = 0, mesh = 0;
  int stencil[3] = {-1, -1, -1};
  uint32_t meshFlags = 0;
  int32_t meshHandle = 0;
  float w2l[16] = {};
  float nearZ = 0, farZ = 0;
};
SCalls gCalls;

void installTargetEntries() {
  SDriverTable& t = gDriverTable;
  t.APIDLLbeginRenderToTexture = [](int32_t index) -> int32_t { return ++gCalls.begin, index + 100; };
  t.APIDLLendRenderToTexture = []() -> int32_t { return ++gCalls.end, 1; };
  t.APIDLLselectRenderTexture = [](int32_t index) -> int32_t { return ++gCalls.select, index + 200; };
  t.APIDLLbeginCubeMapRender = [](int32_t, int32_t) -> int32_t { return ++gCalls.cubeBegin, 1; };
  t.APIDLLendCubeMapRender = []() -> int32_t { return ++gCalls.cubeEnd, 1; };
  t.APIDLLselectCubeTexture = [](int32_t, int32_t) -> int32_t { return ++gCalls.cubeSelect, 1; };
  t.APIDLLsetStencilEnable = [](int32_t v) -> int32_t { return gCalls.stencil[0] = v, 1; };
  t.APIDLLsetStencilPass = [](int32_t v) -> int32_t { return gCalls.stencil[1] = v, 1; };
  t.APIDLLsetStencilFunc = [](int32_t v) -> int32_t { return gCalls.stencil[2] = v, 1; };
  t.APIDLLrenderOptimizedMesh = [](int32_t* handle, int32_t*, const SVertex*, int32_t, const uint16_t*, int32_t,
                                   const SUVBasisVectors*, uint32_t flags) -> int32_t {
    ++gCalls.mesh;
    gCalls.meshFlags = flags;
    gCalls.meshHandle = *handle;
    return 55;
  };
  t.APIDLLsetTransformW2L = [](const float* m, float n, float f) -> int32_t {
    std::memcpy(gCalls.w2l, m, sizeof gCalls.w2l);
    gCalls.nearZ = n, gCalls.farZ = f;
    return 1;
  };
}

TEST_F(RenderTarget, RenderTexturesAskTheDriverAndFailWithoutIt) {
  gCalls = {};
  EXPECT_EQ(CMini3D::beginRenderToTexture(3), 0);  // no driver: the caller skips the effect
  EXPECT_EQ(CMini3D::selectRenderTexture(3), 0);
  CMini3D::endRenderToTexture();
  CMini3D::beginCubeMapRender(1, 2);
  EXPECT_EQ(gCubeMapRendering, 1);  // set even without a driver
  CMini3D::endCubeMapRender();
  EXPECT_EQ(gCubeMapRendering, 0);

  installTargetEntries();
  EXPECT_EQ(CMini3D::beginRenderToTexture(3), 103);
  EXPECT_EQ(CMini3D::selectRenderTexture(4), 204);
  CMini3D::endRenderToTexture();
  CMini3D::beginCubeMapRender(1, 2);
  CMini3D::selectCubeTexture(1, 0);
  EXPECT_EQ(gCubeMapRendering, 1);
  CMini3D::endCubeMapRender();
  EXPECT_EQ(gCubeMapRendering, 0);
  EXPECT_EQ(gCalls.begin + gCalls.end + gCalls.select, 3);
  EXPECT_EQ(gCalls.cubeBegin + gCalls.cubeEnd + gCalls.cubeSelect, 3);
}

TEST_F(RenderTarget, StencilSwitchesReachTheDriverWhetherItsFrameIsActiveOrNot) {
  gCalls = {};
  installTargetEntries();
  for (const int32_t active : {1, 0}) {
    SCOPED_TRACE(active ? "active driver" : "bound driver, frame not active");
    gDriverActive = active;
    gCalls.stencil[0] = gCalls.stencil[1] = gCalls.stencil[2] = -1;
    EXPECT_EQ(CMini3D::setStencilEnable(1), 1);
    EXPECT_EQ(CMini3D::setStencilPass(2), 1);
    EXPECT_EQ(CMini3D::setStencilFunc(3), 1);
    EXPECT_EQ(gCalls.stencil[0], 1);
    EXPECT_EQ(gCalls.stencil[1], 2);
    EXPECT_EQ(gCalls.stencil[2], 3);
  }
  // A driver without stencil bits says so; without the entries nothing is called.
  gDriverTable.APIDLLsetStencilEnable = [](int32_t) -> int32_t { return 0; };
  EXPECT_EQ(CMini3D::setStencilEnable(1), 0);
  gDriverTable.APIDLLsetStencilPass = nullptr;
  gDriverTable.APIDLLsetStencilFunc = nullptr;
  EXPECT_EQ(CMini3D::setStencilPass(0), 0);
  EXPECT_EQ(CMini3D::setStencilFunc(0), 0);
  EXPECT_EQ(gCalls.stencil[1], 2);
  EXPECT_EQ(gCalls.stencil[2], 3);
}

TEST_F(RenderTarget, OptimisedMeshesFallBackToThePolygonList) {
  gCalls = {};
  standardView();
  installDriver(kRecordPolyList);
  installTargetEntries();
  const SVertex v[3] = {{0, 0, 5, 0, 0, -1, 0, 0}, {1, 0, 5, 0, 0, -1, 1, 0}, {0, 1, 5, 0, 0, -1, 0, 1}};
  const uint16_t idx[3] = {0, 1, 2};
  int32_t handle = 0, upload = 0;
  EXPECT_EQ(CMini3D::renderOptimizedMesh(&handle, &upload, v, 3, idx, 1, nullptr), gRecorder.listResult);
  EXPECT_EQ(gRecorder.count("APIDLLpolyList"), 1);
  EXPECT_EQ(gRecorder.lastListVertices, v);
  EXPECT_EQ(gCalls.mesh, 0);

  handle = 9;
  CMini3D::statTriangles = 0;
  EXPECT_EQ(CMini3D::renderOptimizedMesh(&handle, &upload, v, 3, idx, 1, nullptr), 55);
  EXPECT_EQ(gCalls.mesh, 1);
  EXPECT_EQ(gCalls.meshHandle, 9);
  EXPECT_EQ(gCalls.meshFlags, CMini3D::polygonFlags());
  EXPECT_EQ(CMini3D::statTriangles, 1);

  gDriverTable.APIDLLrenderOptimizedMesh = nullptr;
  CMini3D::renderOptimizedMesh(&handle, &upload, v, 3, idx, 1, nullptr);
  EXPECT_EQ(gRecorder.count("APIDLLpolyList"), 2);
}

TEST_F(RenderTarget, ShadowProjectionIsObjectToWorldTimesWorldToLight) {
  gCalls = {};
  standardView();
  installDriver(kRecordState);
  installTargetEntries();
  CMini3D::setPosition(CVector(2, 3, 4));  // the object's origin in the world
  float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
  CMini3D::setShadowProjection(scale, 0.5f, 90.0f);
  const float* m = getShadowProjection();
  EXPECT_FLOAT_EQ(m[0], 2.0f);
  EXPECT_FLOAT_EQ(m[12], 2 * 2 + 1.0f);  // origin (2, 3, 4) x 2 + 1
  EXPECT_FLOAT_EQ(m[13], 3 * 2 + 1.0f);
  EXPECT_FLOAT_EQ(m[14], 4 * 2 + 1.0f);
  EXPECT_EQ(0, std::memcmp(gCalls.w2l, m, sizeof gCalls.w2l));
  EXPECT_FLOAT_EQ(gCalls.farZ, 90.0f);

  // A bound driver whose frame is not active still receives the projection.
  gDriverActive = 0;
  std::memset(gCalls.w2l, 0, sizeof gCalls.w2l);
  gCalls.farZ = 0.0f;
  CMini3D::setShadowProjection(scale, 0.5f, 70.0f);
  EXPECT_EQ(0, std::memcmp(gCalls.w2l, getShadowProjection(), sizeof gCalls.w2l));
  EXPECT_FLOAT_EQ(gCalls.nearZ, 0.5f);
  EXPECT_FLOAT_EQ(gCalls.farZ, 70.0f);
}

TEST(UVBasis, DirectionsFollowTheTextureAndStandPerpendicularToTheNormal) {
  // A quad in the x-y plane, facing -z; u grows along x, v along -y.
  const SVertex v[4] = {{0, 0, 0, 0, 0, -1, 0, 1}, {2, 0, 0, 0, 0, -1, 1, 1}, {2, 2, 0, 0, 0, -1, 1, 0},
                        {0, 2, 0, 0, 0, -1, 0, 0}};
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  SUVBasisVectors basis[4];
  EXPECT_EQ(CMini3D::computeUVBasisVectors(v, 4, idx, 2, basis), 4);
  for (const SUVBasisVectors& b : basis) {
    EXPECT_NEAR(b.uDirection[0], 1.0f, 1e-5f);
    EXPECT_NEAR(b.uDirection[1], 0.0f, 1e-5f);
    EXPECT_NEAR(b.vDirection[1], -1.0f, 1e-5f);
    EXPECT_NEAR(b.vDirection[2], 0.0f, 1e-5f);
  }
  CVector u, w;
  CMini3D::triangleBasis(&u, &w, v[0], v[1], v[2]);
  EXPECT_NEAR(u.x, 1.0f, 1e-6f);
  EXPECT_NEAR(w.y, -1.0f, 1e-6f);
  // A triangle whose texture is one point has no directions.
  const SVertex flat[3] = {{0, 0, 0, 0, 0, 1, 0.5f, 0.5f}, {1, 0, 0, 0, 0, 1, 0.5f, 0.5f}, {0, 1, 0, 0, 0, 1, 0.5f, 0.5f}};
  CMini3D::triangleBasis(&u, &w, flat[0], flat[1], flat[2]);
  EXPECT_EQ(u, CVector(0, 0, 0));
  EXPECT_EQ(CMini3D::computeUVBasisVectors(v, 4, idx, 2, nullptr), 0);
}

TEST(ShadowProjection, TheCofactorInverseUndoesAMatrixAndRefusesASingularOne) {
  const float m[16] = {2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 7, 1};
  float inverse[16];
  ASSERT_TRUE(invertMatrix4(m, inverse));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += m[i * 4 + k] * inverse[k * 4 + j];
      EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;
    }
  float singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 0, 1};  // rows 0 and 1 in proportion
  float untouched[16] = {9};
  EXPECT_FALSE(invertMatrix4(singular, untouched));
  EXPECT_EQ(untouched[0], 9.0f);
}

// An 8 x 8 bitmap of a known colour for the silhouette tests.
class MemoryTarget : public Mini3DTest {
 protected:
  static constexpr uint32_t kPaper = 0x80402010u;
  void SetUp() override {
    Mini3DTest::SetUp();
    bitmap.assign(64, kPaper);
    savedRows.assign(gScreenRows, gScreenRows + 8);
  }
  void TearDown() override {
    CMini3D::endMemoryTarget();
    Mini3DTest::TearDown();
  }
  // Triangles given in screen pixels (orthographic view at the bitmap's centre).
  void draw(const std::vector<std::array<float, 2>>& corners, const std::vector<uint16_t>& indices) {
    CMini3D::setCameraPosition(CVector(0, 0, 0));
    CMini3D::setZoom(1.0f);
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    CMini3D::setPosition(CVector(0, 0, 0));
    const float cx = mini3d::gViewport.centreX, cy = mini3d::gViewport.centreY;
    const float sx = mini3d::gCamera.scaleX, sy = mini3d::gCamera.scaleY;
    std::vector<SVertex> v;
    for (const auto& c : corners) v.push_back(SVertex{(c[0] - cx) / sx, (cy - c[1]) / sy, 5, 0, 0, 0, 0, 0});
    CMini3D::enableCulling(kCullNone);
    EXPECT_EQ(memoryTargetPolyList(v.data(), int(v.size()), indices.data(), int(indices.size() / 3)), 1);
  }
  void drawRect(float x0, float y0, float x1, float y1) {
    draw({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {0, 1, 2, 0, 2, 3});
  }
  std::vector<uint32_t> bitmap;
  std::vector<uint8_t*> savedRows;
};

TEST_F(MemoryTarget, SpansTurnBlackAndOnlyTheirEdgePixelsAreScaled) {
  ASSERT_EQ(CMini3D::beginMemoryTarget32(8, 8, bitmap.data(), 1), 1);
  EXPECT_EQ(gScreenRows[3], reinterpret_cast<uint8_t*>(bitmap.data() + 24));
  // Left edge x = 2, right edge x = 6 - y / 2; each row takes its edges' x at
  // the row's bottom (y = row + 1), half a pixel on in fixed point.
  draw({{2, 0}, {6, 0}, {2, 8}}, {0, 1, 2});
  auto shaded = [](int k) {
    return uint32_t(0x80 * 255 / 256) << 24 | uint32_t(0x40 * k / 256) << 16 | uint32_t(0x20 * k / 256) << 8 |
           uint32_t(0x10 * k / 256);
  };
  for (int y = 0; y < 8; ++y) {
    const int s = 640;                           // 2.5 in 24.8
    const int e = int((6.0f - y * 0.5f) * 256);  // the right edge in 24.8: 6 - (y + 1) / 2 + 0.5
    for (int x = 0; x < 8; ++x) {
      uint32_t expected = kPaper;
      if (y < 7) {  // row 7 is the viewport's bottom row
        if (x >= (s >> 8) && x < (e >> 8))
          expected = 0xFF000000u;
        else if (x == (s >> 8) - 1)
          expected = shaded(s & 255);
        else if (x == (e >> 8) && x < 7)
          expected = shaded(255 - (e & 255));
      }
      EXPECT_EQ(bitmap[y * 8 + x], expected) << x << "," << y;
    }
  }
  CMini3D::endMemoryTarget();
  for (int y = 0; y < 8; ++y) EXPECT_EQ(gScreenRows[y], savedRows[y]);
  EXPECT_EQ(CMini3D::memoryTargetActive, 0);
}

TEST_F(MemoryTarget, ASpanOfNoWidthStillScalesThePixelsAtItsEdge) {
  ASSERT_EQ(CMini3D::beginMemoryTarget32(8, 8, bitmap.data(), 1), 1);
  // Three corners on one vertical line at x = 3.25: each row's span starts and
  // ends at 3.75 in 24.8 (960), so nothing turns black, but pixel 2 is scaled
  // by 192 / 256 and pixel 3 by (255 - 192) / 256.
  draw({{3.25f, 0}, {3.25f, 4}, {3.25f, 8}}, {0, 1, 2});
  auto shaded = [](int k) {
    return uint32_t(0x80 * 255 / 256) << 24 | uint32_t(0x40 * k / 256) << 16 | uint32_t(0x20 * k / 256) << 8 |
           uint32_t(0x10 * k / 256);
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t expected = kPaper;
      if (y < 7 && x == 2) expected = shaded(192);
      if (y < 7 && x == 3) expected = shaded(63);
      EXPECT_EQ(bitmap[y * 8 + x], expected) << x << "," << y;
    }
}

TEST_F(MemoryTarget, RowsRunFromTheTruncatedTopToTheTruncatedBottomAsInTheRasteriser) {
  // A rectangle from y 1.5 to 4.5 covers rows 1, 2 and 3 (truncated, the last
  // row excluded); its sides at x 2 and 5 fill pixels 2 to 4.
  std::vector<uint8_t> bytes(64, 9);
  ASSERT_EQ(CMini3D::beginMemoryTarget8(8, 8, bytes.data(), 1), 1);
  drawRect(2.0f, 1.5f, 5.0f, 4.5f);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(bytes[y * 8 + x], y >= 1 && y <= 3 && x >= 2 && x < 5 ? 0 : 9) << x << "," << y;
}

TEST_F(MemoryTarget, TheFrontEndsTriangleListsDrawIntoTheTarget) {
  ASSERT_EQ(CMini3D::beginMemoryTarget32(8, 8, bitmap.data(), 1), 1);
  CMini3D::setCameraPosition(CVector(0, 0, 0));
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  CMini3D::setPosition(CVector(0, 0, 0));
  CMini3D::enableCulling(kCullNone);
  const float cx = mini3d::gViewport.centreX, cy = mini3d::gViewport.centreY;
  const float sx = mini3d::gCamera.scaleX, sy = mini3d::gCamera.scaleY;
  auto at = [&](float x, float y) { return CVector((x - cx) / sx, (cy - y) / sy, 5); };
  const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
  // A plain list covering the left half, a pre-lit list covering the right half.
  const CVector left[4] = {at(0, 0), at(4, 0), at(4, 7), at(0, 7)};
  SVertex plain[4];
  for (int i = 0; i < 4; ++i) plain[i] = SVertex{left[i].x, left[i].y, left[i].z, 0, 0, 0, 0, 0};
  EXPECT_EQ(CMini3D::polyList(plain, 4, idx, 2), 1);
  const CVector right[4] = {at(4, 0), at(8, 0), at(8, 7), at(4, 7)};
  SLitVertex lit[4];
  for (int i = 0; i < 4; ++i) lit[i] = SLitVertex{right[i].x, right[i].y, right[i].z, 0, 0xFFFFFFFFu, 0, 0, 0};
  EXPECT_EQ(CMini3D::polyListD3DL(lit, 4, idx, 2), 1);
  // Inside both halves the paper turned black (shared edges may scale the
  // opacity of a pixel already drawn).
  for (int x : {1, 6}) {
    EXPECT_EQ(bitmap[2 * 8 + x] & 0x00FFFFFFu, 0u) << x;
    EXPECT_GE(bitmap[2 * 8 + x] >> 24, 0xF0u) << x;
  }
}

TEST_F(MemoryTarget, RowsOutsideTheViewportAndNearVerticesDrawNothing) {
  ASSERT_EQ(CMini3D::beginMemoryTarget32(8, 8, bitmap.data(), 1), 1);
  EXPECT_EQ(CMini3D::beginMemoryTarget32(8, 8, bitmap.data(), 1), 0);  // one target at a time
  CMini3D::setViewport(0, 2, 7, 5);
  drawRect(-10.0f, -10.0f, 20.0f, 20.0f);
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(bitmap[y * 8], y >= 2 && y < 5 ? 0xFF000000u : kPaper) << y;
  CMini3D::endMemoryTarget();

  // Perspective with a vertex at depth 1: nothing.
  bitmap.assign(64, kPaper);
  ASSERT_EQ(CMini3D::beginMemoryTarget32(8, 8, bitmap.data(), 0), 1);
  const SVertex v[3] = {{0, 0, 1, 0, 0, 0, 0, 0}, {5, 0, 10, 0, 0, 0, 0, 0}, {0, 5, 10, 0, 0, 0, 0, 0}};
  const uint16_t idx[3] = {0, 1, 2};
  EXPECT_EQ(memoryTargetPolyList(v, 3, idx, 1), 0);
  const uint16_t bad[3] = {0, 1, 7};
  EXPECT_EQ(memoryTargetPolyList(v + 1, 2, bad, 1), 1);  // an index past the vertices is skipped
  for (uint32_t p : bitmap) EXPECT_EQ(p, kPaper);
}

TEST_F(MemoryTarget, EightBitTargetsClearTheirSpans) {
  std::vector<uint8_t> bytes(64, 9);
  ASSERT_EQ(CMini3D::beginMemoryTarget8(8, 8, bytes.data(), 1), 1);
  drawRect(2.0f, 2.0f, 5.0f, 4.0f);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(bytes[y * 8 + x], (y == 2 || y == 3) && x >= 2 && x < 5 ? 0 : 9) << x << "," << y;
}

TEST_F(MemoryTarget, PreTransformedListsDrawSilhouettesInTheTargetsOwnPixels) {
  // Overlay rectangles in bitmap pixels; the second runs far past the bitmap.
  CMini3D::enableCulling(kCullNone);
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  auto rect = [](float x0, float y0, float x1, float y1) {
    return std::array<SD3DTLVertex, 4>{SD3DTLVertex{x0, y0, 3, 1.0f / 3, 0xFFFFFFFF, 0, 0.5f, 0.5f},
                                       SD3DTLVertex{x1, y0, 3, 1.0f / 3, 0xFFFFFFFF, 0, 0.5f, 0.5f},
                                       SD3DTLVertex{x1, y1, 3, 1.0f / 3, 0xFFFFFFFF, 0, 0.5f, 0.5f},
                                       SD3DTLVertex{x0, y1, 3, 1.0f / 3, 0xFFFFFFFF, 0, 0.5f, 0.5f}};
  };
  // An 8-bit target in a block of its own: nothing beyond its 64 bytes is touched.
  std::vector<uint8_t> bytes(64, 9);
  ASSERT_EQ(CMini3D::beginMemoryTarget8(8, 8, bytes.data(), 1), 1);
  const auto small = rect(2, 2, 5, 4);
  EXPECT_EQ(CMini3D::polyListD3DTL(small.data(), 4, idx, 2), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(bytes[y * 8 + x], (y == 2 || y == 3) && x >= 2 && x < 5 ? 0 : 9) << x << "," << y;
  const auto large = rect(-50, -50, 400, 300);
  EXPECT_EQ(CMini3D::polyListD3DTL(large.data(), 4, idx, 2), 1);
  for (int y = 0; y < 7; ++y) EXPECT_EQ(bytes[y * 8], 0) << y;  // row 7 is the viewport's bottom
  CMini3D::endMemoryTarget();

  // A 32-bit target: black silhouette pixels, the paper at the edges scaled.
  ASSERT_EQ(CMini3D::beginMemoryTarget32(8, 8, bitmap.data(), 1), 1);
  const auto square = rect(2, 2, 5, 4);
  EXPECT_EQ(CMini3D::polyListD3DTL(square.data(), 4, idx, 2), 1);
  auto shaded = [](int k) {
    return uint32_t(0x80 * 255 / 256) << 24 | uint32_t(0x40 * k / 256) << 16 | uint32_t(0x20 * k / 256) << 8 |
           uint32_t(0x10 * k / 256);
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Edges at 2.5 and 5.5 in 24.8: black from 2 to 4 (the shared diagonal
      // may scale the alpha of a pixel already black), pixels 1 and 5 scaled
      // by 128 and 127. In row 3 the first triangle ends in a span of no
      // width at 5.5, which scales pixel 5 by 127 once more.
      const uint32_t p = bitmap[y * 8 + x];
      if ((y == 2 || y == 3) && x >= 2 && x < 5) {
        EXPECT_EQ(p & 0x00FFFFFFu, 0u) << x << "," << y;
        EXPECT_GE(p >> 24, 0xFEu) << x << "," << y;
      } else {
        uint32_t expected = (y == 2 || y == 3) && x == 1 ? shaded(128) : (y == 2 || y == 3) && x == 5 ? shaded(127) : kPaper;
        if (y == 3 && x == 5) {
          const uint32_t once = expected;
          expected = uint32_t((once >> 24) * 255 / 256) << 24 | uint32_t((once >> 16 & 0xFF) * 127 / 256) << 16 |
                     uint32_t((once >> 8 & 0xFF) * 127 / 256) << 8 | uint32_t((once & 0xFF) * 127 / 256);
        }
        EXPECT_EQ(p, expected) << x << "," << y;
      }
    }
}

TEST_F(RenderTargetDeathTest, TooManyVerticesInAMemoryTargetIsFatal) {
  std::vector<uint32_t> bitmap(16);
  ASSERT_EQ(CMini3D::beginMemoryTarget32(4, 4, bitmap.data(), 1), 1);
  std::vector<SVertex> v(kMaxListVertices + 1);
  const uint16_t idx[3] = {0, 1, 2};
  EXPECT_EXIT(memoryTargetPolyList(v.data(), int(v.size()), idx, 1), ::testing::ExitedWithCode(1),
              "CMini3D::polyList - Too many verticies : 10001");
  CMini3D::endMemoryTarget();
}

}  // namespace
