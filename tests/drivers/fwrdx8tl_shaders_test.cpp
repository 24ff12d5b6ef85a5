// fwrdx8tl's vertex and pixel shaders: which pair each draw uses, the
// constant registers sent (and only when they change), the shaders made and
// deleted with the device's resources, and pictures of a known scene drawn
// with the shaders and with the fixed-function pipeline.
#include <array>
#include <cmath>
#include <map>
#include <sstream>

#include "drivers/direct3d_driver_fixture.h"

namespace {

// Handles of the device layer: vertex shaders from 0x10000 in the order made, the pixel shaders after them.
enum VertexShader { dirlight, texgen, cubic, prelit, pretex, vbump, vbmpspec, vbmpcube, vbumpgen, vbmpspgn, alphafog, vgloss, shdwbkfc };
enum PixelShader { decal, decalkil, bump, bumpspec, pbmpcube, pbmpspgn, detail, pgloss };
uint32_t handleOf(VertexShader s) { return 0x10000u + uint32_t(s); }
uint32_t handleOf(PixelShader s) { return 0x1000Du + uint32_t(s); }

// The registers of the constant lines recorded ("first register, then four
// values per register"), the last value of each.
using Registers = std::map<int, std::array<float, 4>>;
Registers constants(const std::vector<std::string>& lines, const char* prefix) {
  Registers out;
  for (const std::string& l : lines) {
    if (!startsWith(l, prefix)) continue;
    std::istringstream in(l.substr(std::strlen(prefix)));
    int reg = 0;
    in >> reg;
    for (std::array<float, 4> v = {}; in >> v[0] >> v[1] >> v[2] >> v[3]; ++reg) out[reg] = v;
  }
  return out;
}

#define EXPECT_REGISTER(registers, reg, x, y, z, w)                         \
  do {                                                                     \
    ASSERT_EQ((registers).count(reg), 1u) << "register " << (reg);          \
    const std::array<float, 4> r_ = (registers).at(reg);                   \
    const float want_[4] = {float(x), float(y), float(z), float(w)};       \
    for (int i_ = 0; i_ < 4; ++i_)                                         \
      EXPECT_NEAR(r_[size_t(i_)], want_[i_], 1e-4f) << "register " << (reg) << "[" << i_ << "]"; \
  } while (0)

// The last vertex and pixel shader a run of lines set.
std::pair<std::string, std::string> pairSet(const std::vector<std::string>& lines) {
  std::string vertex, pixel;
  for (const std::string& l : lines) {
    if (startsWith(l, "setVertexShader ")) vertex = l.substr(16);
    if (startsWith(l, "setPixelShader ")) pixel = l.substr(15);
  }
  return {vertex, pixel};
}

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

const SUVBasisVectors kQuadBasis[4] = {{{1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}},
                                       {{1, 0, 0}, {0, -1, 0}}};
const SLitVertex kLitQuad[4] = {{-1, 1, 5, 0, 0xFF4080C0, 0, 0, 0}, {1, 1, 5, 0, 0xFF4080C0, 0, 1, 0},
                                {1, -1, 5, 0, 0xFF4080C0, 0, 1, 1}, {-1, -1, 5, 0, 0xFF4080C0, 0, 0, 1}};

TEST_F(Direct3DDriver, EachDrawTakesTheShaderPairOfItsKindBlendTypeAndProjection) {
  start("");
  selectPalettised(1, "base.raw", 64, 0);
  selectPalettised(2, "second.raw", 64, 1);
  selectPalettised(3, "third.raw", 64, 2);
  const int32_t mesh = t.APIDLLallocOptimizedMesh(4, 1, 0, 1);
  ASSERT_EQ(mesh, 1);
  int32_t handle = mesh, state = 0;
  enum Kind { list, preLit, optimized };
  struct Case {
    Kind kind;
    int32_t type;
    bool projected;
    VertexShader vertex;
    PixelShader pixel;
  } cases[] = {
      {list, 0, false, dirlight, decal},      {list, 0, true, texgen, decal},       {list, 1, false, dirlight, decal},
      {list, 2, false, dirlight, decal},      {list, 3, false, cubic, decal},       {list, 4, false, dirlight, decal},
      {list, 5, false, alphafog, decal},      {list, 6, false, dirlight, detail},   {list, 6, true, texgen, detail},
      {list, 7, false, dirlight, decal},      {list, 8, false, shdwbkfc, decalkil}, {list, 9, false, dirlight, decal},
      {preLit, 0, false, prelit, decal},      {preLit, 0, true, pretex, decalkil},  {preLit, 1, false, prelit, bump},
      {preLit, 2, false, prelit, bumpspec},   {preLit, 3, false, prelit, decal},    {preLit, 6, false, prelit, decal},
      {preLit, 8, false, pretex, decalkil},   {optimized, 0, false, dirlight, decal}, {optimized, 0, true, texgen, decalkil},
      {optimized, 1, false, vbump, bump},     {optimized, 1, true, vbumpgen, bump}, {optimized, 2, false, vbmpspec, bumpspec},
      {optimized, 2, true, vbmpspgn, pbmpspgn}, {optimized, 3, false, cubic, decal}, {optimized, 4, false, vbmpcube, pbmpcube},
      {optimized, 5, false, alphafog, decal}, {optimized, 6, false, dirlight, detail}, {optimized, 7, false, vgloss, pgloss},
      {optimized, 8, false, shdwbkfc, decalkil},
  };
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " type " << c.type << (c.projected ? " projected" : ""));
    t.APIDLLsetMultiTextureBlend(c.type);
    const uint32_t flags = kPolyTextured | (c.projected ? kPolyProjectedTexture : 0u);
    lines();
    if (c.kind == list) {
      ASSERT_EQ(drawQuad(flags), 1);
    } else if (c.kind == preLit) {
      ASSERT_EQ(t.APIDLLpolyListD3DL(kLitQuad, 4, kQuadIndices, 2, flags), 1);
    } else {
      ASSERT_EQ(t.APIDLLrenderOptimizedMesh(&handle, &state, kQuad, 4, kQuadIndices, 2, kQuadBasis, flags), 1);
    }
    EXPECT_EQ(pairSet(lines()), std::make_pair(hex(handleOf(c.vertex)), hex(handleOf(c.pixel))));
  }
  // Screen vertices: the transformed format with the decal pixel shader.
  t.APIDLLsetMultiTextureBlend(0);
  STLVertex screen[3] = {};
  ASSERT_EQ(t.APIDLLpolyListTL(screen, 3, kQuadIndices, 1, kPolyTextured), 1);
  EXPECT_EQ(pairSet(lines()), std::make_pair(std::string("0x1C4"), hex(handleOf(decal))));
  SD3DTLVertex points[2] = {};
  ASSERT_EQ(t.APIDLLdotListD3DTL(points, 2, 0), 1);
  EXPECT_EQ(pairSet(lines()), std::make_pair(std::string("0x1C4"), hex(handleOf(decal))));
}

TEST_F(Direct3DDriver, WithoutShadersEachDrawTakesItsVertexFormatAndNoPixelShader) {
  start("shaders=0");
  selectPalettised(1, "base.raw", 64, 0);
  selectPalettised(2, "bump.raw", 64, 1);
  selectPalettised(1, "base.raw", 64, 0);  // held: back in slot 0, which the upload took
  // No basis buffer without shaders: a bump mesh draws plain and leaves the type plain.
  const int32_t mesh = t.APIDLLallocOptimizedMesh(4, 1, 0, 1);
  int32_t handle = mesh, state = 0;
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  lines();
  for (int32_t type : {0, 3, 5, 8}) {
    SCOPED_TRACE(type);
    t.APIDLLsetMultiTextureBlend(type);
    ASSERT_EQ(drawQuad(kPolyTextured | kPolyProjectedTexture), 1);
    ASSERT_EQ(t.APIDLLpolyListD3DL(kLitQuad, 4, kQuadIndices, 2, kPolyTextured), 1);
    EXPECT_EQ(only(lines(), {"setVertexShader", "setPixelShader"}),
              (std::vector<std::string>{"setVertexShader 0x112", "setVertexShader 0x142"}));
  }
  t.APIDLLsetMultiTextureBlend(4);
  ASSERT_EQ(t.APIDLLrenderOptimizedMesh(&handle, &state, kQuad, 4, kQuadIndices, 2, kQuadBasis, kPolyTextured), 1);
  const std::vector<std::string> l = lines();
  EXPECT_EQ(only(l, {"setVertexShader", "setPixelShader", "setStreamSource 1"}),
            std::vector<std::string>{"setVertexShader 0x112"});
  EXPECT_EQ(only(l, {"setTexture 0"}), std::vector<std::string>{"setTexture 0 texture1"});  // stage 0 as type 0
  EXPECT_TRUE(only(l, {"createVertexBuffer"}).empty());
  STLVertex screen[3] = {};
  EXPECT_EQ(t.APIDLLpolyListTL(screen, 3, kQuadIndices, 1, 0), 1);  // the type is plain now
}

// Before the game's first light constants the material alpha, the fourth
// of c5, is 0; the light constants' alpha then takes its place.
TEST_F(Direct3DDriver, TheMaterialAlphaIsZeroUntilTheLightConstantsGiveOne) {
  start("");
  selectPalettised(1, "base.raw", 64, 0);
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  lines();
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  Registers c = constants(lines(), "setVertexShaderConstant ");
  EXPECT_REGISTER(c, 5, 0, 1, 0.5f, 0);
  ASSERT_EQ(t.APIDLLsetLightConstants(1.0f, 0.0f, 0.0f, 0.5f), 1);
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  c = constants(lines(), "setVertexShaderConstant ");
  EXPECT_REGISTER(c, 5, 0, 1, 0.5f, 0.5f);
}

TEST_F(Direct3DDriver, ShaderConstantsFollowTransformLightAndFogAndOnlyChangesAreSent) {
  start("");
  ASSERT_EQ(t.APIDLLsetViewport(0, 0, 640, 480, 2.0f, 102.0f), 1);
  ASSERT_EQ(t.APIDLLsetFog(0.5f, 0.25f, 1.0f, 10.0f, 30.0f), 1);
  ASSERT_EQ(t.APIDLLsetLightColor(1.0f, 0.5f, 0.25f), 1);
  ASSERT_EQ(t.APIDLLsetLightVector(nullptr, 2.0f), 1);
  ASSERT_EQ(t.APIDLLsetAmbientLight(0.5f), 1);
  ASSERT_EQ(t.APIDLLsetLightConstants(1.0f, 0.0f, 0.0f, 0.75f), 1);
  const float toWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
  ASSERT_EQ(t.APIDLLsetTransformO2W(toWorld), 1);
  // A quarter turn about z and a move: M. The light travels along +z.
  const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
  const float light[3] = {0, 0, 2}, eye[3] = {1, 2, 3};
  ASSERT_EQ(t.APIDLLsetTransform(m, 1.5f, 2.0f, 0, light, eye), 1);
  selectPalettised(1, "base.raw", 64, 0);
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  lines();
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  Registers c = constants(lines(), "setVertexShaderConstant ");
  // c0..c3: the columns of M times the projection (a, 0, 0, 0), (0, b, 0, 0), (0, 0, Q, 1), (0, 0, -near Q, 0).
  const float q = 102.0f / 100.0f;
  EXPECT_REGISTER(c, 0, 0, -1.5f, 0, 4.5f);
  EXPECT_REGISTER(c, 1, 2, 0, 0, 8);
  EXPECT_REGISTER(c, 2, 0, 0, q, 5 * q - 2 * q);
  EXPECT_REGISTER(c, 3, 0, 0, 1, 5);
  EXPECT_REGISTER(c, 4, 0, 0, -1, 0);  // toward the light
  EXPECT_REGISTER(c, 5, 0, 1, 0.5f, 0.75f);
  // Fog start 10 and 1 / (30 - 10), as they were given.
  EXPECT_REGISTER(c, 6, 10, 1.0f / 20, 0, 0);
  EXPECT_REGISTER(c, 7, 0.5f, 0.25f, 0.125f, 0);  // ambient: colour times level
  EXPECT_REGISTER(c, 8, 2, 1, 0.5f, 0);           // diffuse: colour times intensity
  EXPECT_REGISTER(c, 9, 1, 2, 3, 0);
  EXPECT_REGISTER(c, 10, 0.5f, 0.25f, 1, 0);
  EXPECT_REGISTER(c, 12, 1, 0, 0, 7);
  EXPECT_REGISTER(c, 13, 0, 1, 0, 8);
  EXPECT_REGISTER(c, 14, 0, 0, 1, 9);
  EXPECT_EQ(c.count(11), 0u);
  EXPECT_EQ(c.count(15), 0u);  // only with projected coordinates

  // Nothing changed: nothing is sent.
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_TRUE(only(lines(), {"setVertexShaderConstant", "setPixelShaderConstant"}).empty());
  // The light's colour, vector and switch do not mark the constants: they
  // reach the device with the next upload that something else asks for.
  ASSERT_EQ(t.APIDLLsetLightColor(0.5f, 0.5f, 0.5f), 1);
  ASSERT_EQ(t.APIDLLsetLightVector(nullptr, 1.0f), 1);
  ASSERT_EQ(t.APIDLLenableLighting(0), 1);
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_TRUE(only(lines(), {"setVertexShaderConstant"}).empty());
  // The transform marks them. Lighting off: no light direction, white
  // ambient, no diffuse; the rest is as it was.
  ASSERT_EQ(t.APIDLLsetTransform(m, 1.5f, 2.0f, 0, light, eye), 1);
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  c = constants(lines(), "setVertexShaderConstant ");
  EXPECT_EQ(c.size(), 3u);
  EXPECT_REGISTER(c, 4, 0, 0, 0, 0);
  EXPECT_REGISTER(c, 7, 1, 1, 1, 0);
  EXPECT_REGISTER(c, 8, 0, 0, 0, 0);
  // Another blend type: the pixel shaders' ambient colour and gloss level.
  ASSERT_EQ(t.APIDLLsetGloss(0.3f), 1);
  t.APIDLLsetMultiTextureBlend(6);
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  c = constants(lines(), "setPixelShaderConstant ");
  EXPECT_REGISTER(c, 0, 1, 1, 1, 0);
  EXPECT_REGISTER(c, 1, 0, 0, 0, 0.3f);
  // The light projection reaches c15..c18 with the first projected draw,
  // even when a plain draw came between.
  const float w2l[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_EQ(t.APIDLLsetTransformW2L(w2l, 0.0f, 10.0f), 1);
  t.APIDLLsetMultiTextureBlend(0);
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_EQ(constants(lines(), "setVertexShaderConstant ").count(15), 0u);
  ASSERT_EQ(drawQuad(kPolyTextured | kPolyProjectedTexture), 1);
  c = constants(lines(), "setVertexShaderConstant ");
  // The identity times the bias (0.5, 0, 0, 0), (0, -0.5, 0, 0), (0.5, 0.5, 1, 1), (0, 0, 0, 1), by columns.
  EXPECT_REGISTER(c, 15, 0.5f, 0, 0.5f, 0);
  EXPECT_REGISTER(c, 16, 0, -0.5f, 0.5f, 0);
  EXPECT_REGISTER(c, 17, 0, 0, 1, 0);
  EXPECT_REGISTER(c, 18, 0, 0, 1, 1);
}

TEST_F(Direct3DDriver, ShadersAreMadeWithTheDeviceResourcesAndTheirFailuresReported) {
  start("");
  lines();
  ASSERT_EQ(t.APIDLLvideoSave(), 1);
  std::vector<std::string> l = lines();
  EXPECT_EQ(only(l, {"deleteVertexShader"}).size(), 13u);
  EXPECT_EQ(only(l, {"deletePixelShader"}).size(), 8u);
  ASSERT_EQ(t.APIDLLvideoRestore(), 1);
  l = lines();
  EXPECT_EQ(only(l, {"createVertexShader"}).size(), 13u);
  EXPECT_EQ(only(l, {"createPixelShader"}).size(), 8u);
  t.APIDLLkill();

  struct Case {
    const char* simulation;
    const char* step;
  } cases[] = {
      {"fail=createVertexShader+3", "Create pre-lit shader"},
      {"fail=createVertexShader+6", "Create bump spec vertex shader"},
      {"fail=createVertexShader+9", "Create bump spec tex gen vertex shader"},
      {"fail=createVertexShader+12", "Create projected shadow backface culling vertex shader"},
      {"fail=createPixelShader+1", "Create decal pixel shader with texkill"},
      {"fail=createPixelShader+3", "Create bump spec pixel shader"},
      {"fail=createPixelShader+5", "Create bump spec gen pixel shader"},
      {"fail=setVertexShaderConstant", "Set vertex shader constants"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    setenv("DUNECREST_D3D_SIMULATE", c.simulation, 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    EXPECT_EXIT(
        {
          t.APIDLLsetVideoMode2(640, 480, 32, mRows.data());
          t.APIDLLbeginScene();
          drawQuad(kPolyTextured);
        },
        ::testing::ExitedWithCode(1), "DirectX8 3D Driver error");
    EXPECT_NE(mDir.read("videoerr.txt").find(std::string("While trying to do this: ") + c.step), std::string::npos)
        << mDir.read("videoerr.txt");
    t.APIDLLkill();
  }
}

// ---------------------------------------------------------------- pictures

// A known scene in camera space (the object-to-camera matrix is the
// identity), lit by a white light travelling along (0.8, 0, 0.6) with
// ambient 0.2: a face turned to the camera gets 0.2 + 0.6 = 0.8.
class ShaderPictures : public Direct3DDriverPictures {
 protected:
  // fixedFunction: render.ini's useFixedFunctionPipe.
  void start(bool fixedFunction) {
    mHere = std::make_unique<ScopedCurrentFolder>(mDir.path());
    mDir.write("system/render.ini", fixedFunction ? "[Graphics]\nuseFixedFunctionPipe=1\n"
                                                  : "[Graphics]\nuseFixedFunctionPipe=0\n");
    mode(32);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float light[3] = {0.8f, 0.0f, 0.6f}, eye[3] = {0, 0, 0};
    t().APIDLLsetLightColor(1, 1, 1);
    t().APIDLLsetLightVector(nullptr, 1.0f);
    t().APIDLLsetAmbientLight(0.2f);
    t().APIDLLsetLightConstants(1.0f, 0.0f, 0.0f, 1.0f);
    t().APIDLLsetTransformO2W(identity);
    t().APIDLLsetTransform(identity, 1.0f, 4.0f / 3.0f, 0, light, eye);
    t().APIDLLsetFog(0.0f, 0.0f, 1.0f, 10.0f, 30.0f);
  }
  void stop() {
    APIrestoreVideoMode();
    APIkill();
    mHere.reset();
  }

  // A picture of one colour in a slot (stored with alpha: no packing loss).
  void solid(int32_t handle, const char* name, uint32_t colour, int32_t slot) {
    std::vector<uint32_t> pixels(32 * 32, colour);
    TextureRef ref(handle, name);
    ASSERT_EQ(t().APIDLLselectTextureBGRA(ref.ref(), 32, pixels.data(), 1, slot), 1);
  }

  // A face turned to the camera at depth z, from (x0, y0) to (x1, y1).
  static std::array<SVertex, 4> face(float x0, float y0, float x1, float y1, float z) {
    return {SVertex{x0, y1, z, 0, 0, -1, 0, 0}, SVertex{x1, y1, z, 0, 0, -1, 1, 0}, SVertex{x1, y0, z, 0, 0, -1, 1, 1},
            SVertex{x0, y0, z, 0, 0, -1, 0, 1}};
  }

  // Where a camera-space point lands on the 640 x 480 screen.
  static std::pair<int, int> pixel(float x, float y, float z) {
    return {int(320.0f + 320.0f * x / z), int(240.0f - 320.0f * y / z)};
  }

  void drawMesh(int32_t handle, const std::array<SVertex, 4>& v) {
    int32_t h = handle, state = 0;
    ASSERT_EQ(t().APIDLLrenderOptimizedMesh(&h, &state, v.data(), 4, kQuadIndices, 2, kQuadBasis, kPolyTextured), 1);
  }

  // Draws the scene and returns the picture.
  std::vector<uint32_t> scene() {
    APIclear();
    EXPECT_EQ(t().APIDLLbeginScene(), 1);
    t().APIDLLsetMultiTextureBlend(0);
    solid(1, "white.raw", 0xFFFFFFFF, 0);
    // The lit face, and one farther away in fog.
    auto lit = face(-3, 1, -1, 2.5f, 5);
    EXPECT_EQ(t().APIDLLpolyList(lit.data(), 4, kQuadIndices, 2, kPolyTextured), 1);
    auto fogged = face(-18, 2, -14, 6, 20);
    EXPECT_EQ(t().APIDLLpolyList(fogged.data(), 4, kQuadIndices, 2, kPolyTextured | kPolyFog), 1);
    // Pre-lit vertices of their own colour.
    SLitVertex preLit[4];
    const std::array<SVertex, 4> where = face(1, 1, 3, 2.5f, 5);
    for (int i = 0; i < 4; ++i) preLit[i] = SLitVertex{where[size_t(i)].x, where[size_t(i)].y, 5, 0, 0xFF4080C0, 0,
                                                       where[size_t(i)].u, where[size_t(i)].v};
    EXPECT_EQ(t().APIDLLpolyListD3DL(preLit, 4, kQuadIndices, 2, kPolyTextured), 1);
    // Detail: the base times the detail texture.
    // An upload lands in slot 0 too: the base is selected again after each
    // picture uploaded for another slot.
    solid(2, "detail.raw", 0xFF80FF40, 1);
    solid(1, "white.raw", 0xFFFFFFFF, 0);
    t().APIDLLsetMultiTextureBlend(6);
    auto detailed = face(-0.75f, 1, 0.75f, 2.5f, 5);
    EXPECT_EQ(t().APIDLLpolyList(detailed.data(), 4, kQuadIndices, 2, kPolyTextured), 1);
    // Optimised meshes on a coloured base: gloss, and bump maps flat and tilted toward +x.
    solid(3, "base.raw", 0xFFC8A078, 0);
    const int32_t gloss = t().APIDLLallocOptimizedMesh(4, 1, 0, 0);
    const int32_t flat = t().APIDLLallocOptimizedMesh(4, 1, 0, 1);
    const int32_t tilted = t().APIDLLallocOptimizedMesh(4, 1, 0, 1);
    t().APIDLLsetMultiTextureBlend(7);
    solid(4, "shine.raw", 0xFF000000, 1);
    solid(5, "sky.raw", 0xFF0000FF, 2);
    solid(3, "base.raw", 0xFFC8A078, 0);
    drawMesh(gloss, face(-3, -2.5f, -1, -1, 5));
    solid(6, "flat.raw", 0xFF8080FF, 1);
    solid(3, "base.raw", 0xFFC8A078, 0);
    t().APIDLLsetMultiTextureBlend(1);
    drawMesh(flat, face(1, -2.5f, 3, -1, 5));
    solid(7, "tilted.raw", 0xFFA080F0, 1);
    solid(3, "base.raw", 0xFFC8A078, 0);
    t().APIDLLsetMultiTextureBlend(1);
    drawMesh(tilted, face(-0.75f, -2.5f, 0.75f, -1, 5));
    EXPECT_EQ(t().APIDLLendScene(), 1);
    for (int32_t h : {gloss, flat, tilted}) t().APIDLLfreeOptimizedMesh(h);
    return present();
  }

  TempDir mDir;
  std::unique_ptr<ScopedCurrentFolder> mHere;
};

TEST_F(ShaderPictures, TheShadersDrawTheSceneAsTheFixedFunctionPipelineDoes) {
  start(false);
  const std::vector<uint32_t> shaders = scene();
  stop();
  start(true);
  const std::vector<uint32_t> fixed = scene();
  stop();
  const float base[3] = {200, 160, 120};
  struct Spot {
    const char* what;
    float x, y, z;
    Rgb colour;
    bool both;  // the fixed-function pipeline draws it the same
  } spots[] = {
      {"directional light", -2, 1.75f, 5, {204, 204, 204}, true},
      // The fixed-function pipeline fogs by the camera depth (20: half way
      // from 10 to 30); the shaders by the third clip coordinate,
      // Q (20 - near) = 19.19 with Q = 100 / 99: 0.46 of the fog.
      {"fog, shaders", -16, 4, 20, {110, 110, 228}, false},
      {"pre-lit", 2, 1.75f, 5, {0x40, 0x80, 0xC0}, true},
      {"gloss", -2, -1.75f, 5, {int(base[0] * 0.8f), int(base[1] * 0.8f), int(base[2] * 0.8f)}, true},
      // Flat normal map: the light's 0.6 plus the ambient 0.2, on the base.
      {"bump, flat", 2, -1.75f, 5, {int(base[0] * 0.8f), int(base[1] * 0.8f), int(base[2] * 0.8f)}, true},
      // Normal (0.2549, 0.0039, 0.8824) from the texel (160, 128, 240); the
      // light in the face's frame (-0.8, 0, 0.6): 0.3255, plus 0.2.
      {"bump, tilted", 0, -1.75f, 5, {int(base[0] * 0.5255f), int(base[1] * 0.5255f), int(base[2] * 0.5255f)}, false},
      // White times (128, 255, 64) times 0.8.
      {"detail", 0, 1.75f, 5, {102, 204, 51}, false},
  };
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.what);
    const auto p = pixel(s.x, s.y, s.z);
    EXPECT_RGB_NEAR(at(shaders, p.first, p.second), s.colour.r, s.colour.g, s.colour.b, 3);
    if (s.both) {
      EXPECT_RGB_NEAR(at(fixed, p.first, p.second), s.colour.r, s.colour.g, s.colour.b, 3);
    }
  }
  {
    SCOPED_TRACE("fog, fixed-function");
    const auto p = pixel(-16, 4, 20);
    EXPECT_RGB_NEAR(at(fixed, p.first, p.second), 102, 102, 230, 3);
  }
  // Without pixel shaders nothing combines the detail texture: the stages
  // of the plain draw before it stay, white base times the light.
  const auto p = pixel(0, 1.75f, 5);
  EXPECT_RGB_NEAR(at(fixed, p.first, p.second), 204, 204, 204, 3);
  // Off the faces both stay clear.
  EXPECT_RGB_NEAR(at(shaders, 320, 240), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(at(fixed, 320, 240), 0, 0, 0, 0);
}

}  // namespace
