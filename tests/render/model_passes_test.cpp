// The extra drawing passes of simple and multi-part models against a
// recording driver: the environment map, the projected texture, the plain
// redraw, the stencil shadow volume, drawing with the caller's faces, and
// the visibility of a model's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/mini3d_recording_driver.h"
#include "render/model_3d.h"
#include "render/model_test_support.h"
#include "render/simple_model.h"
#include "render/texture_cache.h"
#include "support/fixture_art.h"
#include "support/temp_dir.h"

namespace {

class ModelPasses : public Mini3DTest {
 protected:
  void SetUp() override {
    Mini3DTest::SetUp();
    standardView();
  }
  // A quad facing the camera (normals along -z) at depth z, made of two triangles.
  static void makeQuad(CSimpleModel& model, float z, int shiny = 1) {
    model.resize(4, 1, 2);
    const SVertex v[4] = {{-1, 1, z, 0, 0, -1, 0, 0}, {1, 1, z, 0, 0, -1, 1, 0}, {1, -1, z, 0, 0, -1, 1, 1},
                          {-1, -1, z, 0, 0, -1, 0, 1}};
    std::copy(v, v + 4, model.vertices);
    const uint16_t f[6] = {0, 1, 2, 0, 2, 3};
    std::copy(f, f + 6, model.faces);
    model.setMaterial(1, 1, 32, 0, shiny);
    model.geometryChanged();
  }
  static const SVertex* drawnVertices() { return static_cast<const SVertex*>(gRecorder.lastListVertices); }
};

TEST_F(ModelPasses, TheShadowVolumeIsAClosedPrismPerLitTriangleDrawnWithOppositeCounts) {
  installDriver(kRecordPolyList | kRecordState | kRecordStencil);
  CSimpleModel model;
  makeQuad(model, 5.0f);
  // The light shines along +z onto the quad's front (its normals point back at it).
  EXPECT_EQ(model.shadowVolume(CVector(0, 0, 2), 0, 10.0f), 2);
  EXPECT_EQ(gRecorder.lastListVertexCount, 12);  // two prisms of six corners
  EXPECT_EQ(gRecorder.lastListTriangles, 16);    // each two caps and three sides of two triangles
  const SVertex* v = drawnVertices();
  for (int prism = 0; prism < 2; ++prism)
    for (int i = 0; i < 3; ++i) {
      const SVertex& cap = v[prism * 6 + i];
      const SVertex& far = v[prism * 6 + 3 + i];
      EXPECT_FLOAT_EQ(cap.z, 5.0f);
      EXPECT_FLOAT_EQ(far.z, 15.0f);  // pushed 10 along the unit light direction
      EXPECT_FLOAT_EQ(far.x, cap.x);
    }
  // Counted up with one culling mode, down with the other, then put back.
  std::vector<std::string> stencil;
  for (const std::string& call : gRecorder.calls)
    if (call.rfind("APIDLLsetStencil", 0) == 0 || call == "APIDLLpolyList" || call == "APIDLLenableCulling")
      stencil.push_back(call);
  const std::vector<std::string> expected = {"APIDLLsetStencilEnable(1)", "APIDLLsetStencilFunc(1)",
                                             "APIDLLenableCulling",       "APIDLLsetStencilPass(1)",
                                             "APIDLLpolyList",            "APIDLLenableCulling",
                                             "APIDLLsetStencilPass(0)",   "APIDLLpolyList",
                                             "APIDLLsetStencilEnable(0)", "APIDLLenableCulling"};
  EXPECT_EQ(stencil, expected);
  EXPECT_EQ(CMini3D::cullingMode, 0);

  // A point light between the camera and the quad pushes each corner away from itself.
  gRecorder.calls.clear();
  EXPECT_EQ(model.shadowVolume(CVector(0, 0, 0), 1, 5.0f), 2);
  const SVertex& corner = drawnVertices()[0];
  const SVertex& pushed = drawnVertices()[3];
  const CVector away = CVector(corner.x, corner.y, corner.z) * (5.0f / CVector(corner.x, corner.y, corner.z).length());
  EXPECT_NEAR(pushed.x, corner.x + away.x, 1e-4f);
  EXPECT_NEAR(pushed.z, corner.z + away.z, 1e-4f);

  // Lit from behind, nothing faces the light.
  gRecorder.calls.clear();
  EXPECT_EQ(model.shadowVolume(CVector(0, 0, -1), 0, 10.0f), 0);
  EXPECT_EQ(gRecorder.count("APIDLLpolyList"), 0);
}

TEST_F(ModelPasses, TheEnvironmentMapTakesItsCoordinatesFromTheCameraSpaceNormals) {
  installDriver(kRecordPolyList);
  CSimpleModel model;
  makeQuad(model, 5.0f);
  model.vertices[1].nx = 1.0f, model.vertices[1].nz = 0.0f;  // one normal turned to the right
  model.vertices[2].ny = 1.0f, model.vertices[2].nz = 0.0f;  // one turned up
  model.envMap();
  ASSERT_EQ(gRecorder.count("APIDLLpolyList"), 1);
  const SVertex* v = drawnVertices();
  EXPECT_NEAR(v[0].u, 0.5f, 1e-5f);
  EXPECT_NEAR(v[0].v, 0.5f, 1e-5f);
  EXPECT_NEAR(v[1].u, 1.0f, 1e-5f);
  EXPECT_NEAR(v[2].v, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(model.vertices[1].u, 1.0f);  // the model's own coordinates stay

  CSimpleModel dull;
  makeQuad(dull, 5.0f, 0);
  gRecorder.calls.clear();
  dull.envMap();
  dull.projectedTexture();
  dull.redrawShiny();
  EXPECT_EQ(gRecorder.count("APIDLLpolyList"), 0);
}

TEST_F(ModelPasses, TheProjectedTexturePassAddsTheFlagForOneDrawAndTheRedrawDrawsAsItIs) {
  installDriver(kRecordPolyList);
  CSimpleModel model;
  makeQuad(model, 5.0f);
  model.projectedTexture();
  EXPECT_EQ(gRecorder.lastFlags & kPolyProjectedTexture, uint32_t(kPolyProjectedTexture));
  EXPECT_EQ(CMini3D::polygonFlags() & kPolyProjectedTexture, 0u);
  model.redrawShiny();
  EXPECT_EQ(gRecorder.count("APIDLLpolyList"), 2);
  EXPECT_EQ(gRecorder.lastListVertices, model.vertices);
  EXPECT_EQ(gRecorder.lastListTriangles, 2);
  // Drawing with the caller's faces: only the second triangle.
  const uint16_t second[3] = {0, 2, 3};
  EXPECT_EQ(model.renderFaces(second, 1), 7);
  EXPECT_EQ(gRecorder.lastListTriangles, 1);
}

TEST_F(ModelPasses, BoundsAreOutsidePartlyInsideOrInsideTheView) {
  CSimpleModel model;
  makeQuad(model, 5.0f);
  EXPECT_EQ(model.boundsVisibility(), 2);
  model.translate(CVector(0, 0, -20));  // behind the camera
  EXPECT_EQ(model.boundsVisibility(), 0);
  model.translate(CVector(5.0f, 0, 20));  // across the right side of the view
  EXPECT_EQ(model.boundsVisibility(), 1);
  model.translate(CVector(0, 0, 3000));  // beyond the fog end
  EXPECT_EQ(model.boundsVisibility(), 0);
}

TEST_F(ModelPasses, SelectingTexturesPutsBothInTheCache) {
  TempDir dir;
  for (const char* name : {"art/BASE.RAW", "art/GLOSS.RAW"})
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file(name), 64, 0x808080));
  ScopedCurrentFolder here(dir.path());
  initTexture(16);
  CSimpleModel model;
  makeQuad(model, 5.0f);
  model.setTextureName("BASE.RAW");
  model.setSecondTextureName("GLOSS.RAW");
  EXPECT_TRUE(model.hasSecondTexture());
  installDriver(kRecordState);
  model.material.diffuse = 0.5f;
  model.selectTextures();
  EXPECT_EQ(isTextureCached(model.material.texture), 1);
  EXPECT_EQ(isTextureCached(model.material.secondTexture), 1);
  EXPECT_FLOAT_EQ(gRecorder.lightConstants[0], 0.5f);
  model.material.texture.handle = 3;
  model.clearTextureHandle();
  EXPECT_EQ(model.material.texture.handle, 0);
  killTexture();
}

// The passes' reciprocal square root: the float whose bits are 0x5F400000
// minus half of the argument's bits, with no refinement.
float passInverseRoot(float x) {
  int32_t bits = 0;
  std::memcpy(&bits, &x, 4);
  const int32_t result = 0x5F400000 - (bits >> 1);
  float out = 0;
  std::memcpy(&out, &result, 4);
  return out;
}
CVector passUnit(const CVector& v) { return v * passInverseRoot(dot(v, v)); }

TEST_F(ModelPasses, TheGlossPassReflectsTheEyeRayOffEachNormal) {
  installDriver(kRecordPolyList);
  CSimpleModel model;
  makeQuad(model, 5.0f);
  model.vertices[1].nx = 0.6f, model.vertices[1].nz = -0.8f;
  model.glossMap();
  ASSERT_EQ(gRecorder.count("APIDLLpolyList"), 1);
  const SVertex* v = drawnVertices();
  ASSERT_NE(v, model.vertices);
  // The camera sits at the origin looking along +z: the eye is (0, 0, 0) and
  // the transform's first two rows are the x and y axes.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const SVertex& in = model.vertices[i];
    const CVector n(in.nx, in.ny, in.nz);
    const CVector d = passUnit(CVector(in.x, in.y, in.z));
    const CVector r = n * (2.0f * dot(d, n)) - d;
    EXPECT_NEAR(v[i].u, 1.0f - 0.5f * (r.x + 1.0f), 1e-5f);
    EXPECT_NEAR(v[i].v, 1.0f - 0.5f * (1.0f - r.y), 1e-5f);
    EXPECT_FLOAT_EQ(v[i].x, in.x);
  }
  EXPECT_FLOAT_EQ(model.vertices[0].u, 0.0f);  // the model's own coordinates stay
}

TEST_F(ModelPasses, TheHighlightPassGreysVerticesByTheHalfVector) {
  installDriver(kRecordPolyList);
  CSimpleModel model;
  makeQuad(model, 5.0f);
  // Corners off the view axis so that the half vector leans away from the normal.
  const CVector corners[4] = {{-3, 2, 4}, {2.5f, 1.5f, 5}, {3, -2.2f, 6}, {-1.7f, -2.9f, 5}};
  for (int i = 0; i < 4; ++i)
    model.vertices[i].x = corners[i].x, model.vertices[i].y = corners[i].y, model.vertices[i].z = corners[i].z;
  model.geometryChanged();
  CMini3D::setLightVector(CVector(0, 0, 1), 1.0f);  // shining along the view, onto the quad's back
  model.highlight();
  ASSERT_EQ(gRecorder.count("APIDLLpolyListD3DL"), 1);
  const SLitVertex* lit = static_cast<const SLitVertex*>(gRecorder.lastListVertices);
  const float strength = 63.0f * (1.0f - CMini3D::fogFactor(CVector(0, 0, 0)));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CVector h = passUnit(CVector(0, 0, 1) + passUnit(corners[i]));
    const float c = -h.z;  // the normal is (0, 0, -1)
    const uint32_t g = uint32_t(std::lround(strength * std::pow(std::fabs(c), 6.0f)));
    EXPECT_EQ(lit[i].color, 0xFF000000u | g | g << 8 | g << 16);
    EXPECT_FLOAT_EQ(lit[i].u, 0.5f);
    EXPECT_FLOAT_EQ(lit[i].v, 0.5f);
    EXPECT_FLOAT_EQ(lit[i].x, corners[i].x);
  }

  // Lit from the front, the light is behind every vertex: an all-black pass.
  CMini3D::setLightVector(CVector(0, 0, -1), 1.0f);
  model.highlight();
  ASSERT_EQ(gRecorder.count("APIDLLpolyListD3DL"), 2);
  lit = static_cast<const SLitVertex*>(gRecorder.lastListVertices);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lit[i].color, 0xFF000000u);

  // Too faint a light, or a dull material, draws nothing.
  CMini3D::setLightVector(CVector(0, 0, 1), 0.0005f);
  model.highlight();
  CMini3D::setLightVector(CVector(0, 0, 1), 1.0f);
  CSimpleModel dull;
  makeQuad(dull, 5.0f, 0);
  dull.highlight();
  dull.glossMap();
  EXPECT_EQ(gRecorder.count("APIDLLpolyListD3DL"), 2);
  EXPECT_EQ(gRecorder.count("APIDLLpolyList"), 0);
}

TEST_F(ModelPasses, AMultiPartModelRunsThePassesOverItsVisibleParts) {
  installDriver(kRecordPolyList | kRecordStencil);
  C3DModel model;
  model.addPart("A");
  model.addPart("B");
  model.addPart("C");
  for (int i = 0; i < 3; ++i) makeQuad(*model.parts[i], 5.0f + float(i));
  model.visible[2] = 0;
  EXPECT_EQ(model.shadowVolume(CVector(0, 0, 1), 0, 4.0f), 4);
  gRecorder.calls.clear();
  model.envMap();
  model.redrawShiny();
  model.projectedTexture();
  EXPECT_EQ(gRecorder.count("APIDLLpolyList"), 6);
}

}  // namespace
