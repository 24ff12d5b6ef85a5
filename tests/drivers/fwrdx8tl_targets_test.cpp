// fwrdx8tl's render targets, optimised meshes and stencil, and the point and
// line lists longer than the driver's buffers: the device calls on simulated
// adapters, and pictures that go through a render texture, a cube map and
// the stencil.
#include "drivers/direct3d_driver_fixture.h"

namespace {

const char* const kTargetsIni =
    "[Graphics]\nrenderTextureCount=2\nrenderTextureSize=64\ncubeMapCount=1\ncubeMapSize=32\n";

// ---------------------------------------------------------------- render targets

TEST_F(Direct3DDriver, RenderTargetsAreMadeWithTheDeviceAndTurnedOffWhenTheyCannotBe) {
  setenv("DUNECREST_D3D_SIMULATE", "depth=D24S8", 1);
  mDir.write("system/render.ini", kTargetsIni);
  ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
  lines();
  ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
  EXPECT_EQ(only(lines(), {"createCubeTexture", "createTexture", "createDepthStencilSurface"}),
            (std::vector<std::string>{"createCubeTexture 32 levels 1 usage 0x1 X8R8G8B8 default",
                                      "createTexture 64x64 levels 1 usage 0x1 X8R8G8B8 default",
                                      "createTexture 64x64 levels 1 usage 0x1 X8R8G8B8 default",
                                      "createDepthStencilSurface 64x64 D24S8", "createDepthStencilSurface 32x32 D24S8"}));
  EXPECT_TRUE(gBoxesShown.empty());
  t.APIDLLkill();

  struct Case {
    const char* simulation;
    const char* box;
    bool cubes, textures;
  } cases[] = {
      {"cube=0", "[DX8 Error] No cube map support detected", false, true},
      {"fail=createTexture+1:1", "[DX8 Error] Cannot create texture render target(s)", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.simulation);
    gBoxesShown.clear();
    mDir.write("system/render.ini", kTargetsIni);
    setenv("DUNECREST_D3D_SIMULATE", c.simulation, 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    lines();
    ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
    const std::vector<std::string> l = lines();
    EXPECT_EQ(gBoxesShown, std::vector<std::string>{c.box});
    // What was made of the failed kind is let go again, and it has no depth surface.
    EXPECT_EQ(only(l, {"createDepthStencilSurface"}).size(), 1u);
    ASSERT_EQ(t.APIDLLbeginScene(), 1);
    EXPECT_EQ(t.APIDLLbeginCubeMapRender(0, 0), c.cubes ? 1 : 0);
    t.APIDLLendCubeMapRender();
    EXPECT_EQ(t.APIDLLbeginRenderToTexture(0), c.textures ? 1 : 0);
    t.APIDLLendRenderToTexture();
    t.APIDLLkill();
  }
  // A depth surface that cannot be made is fatal.
  mDir.write("system/render.ini", kTargetsIni);
  setenv("DUNECREST_D3D_SIMULATE", "fail=createDepthStencilSurface", 1);
  ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
  EXPECT_EXIT(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), ::testing::ExitedWithCode(1),
              "DirectX8 3D Driver error");
  EXPECT_NE(mDir.read("videoerr.txt").find("While trying to do this: Can't create render texture ZB"),
            std::string::npos);
}

// A driver freed and loaded again starts as a first load does: the render
// targets, settings and mesh records of the last load are gone with it, and
// a render.ini without the keys leaves the built-in counts (none).
TEST_F(Direct3DDriver, ADriverLoadedAgainKeepsNothingOfItsLastLoad) {
  start("depth=D24S8 fail=createTexture+1:1", 32, kTargetsIni);
  EXPECT_EQ(gBoxesShown, std::vector<std::string>{"[DX8 Error] Cannot create texture render target(s)"});
  ASSERT_EQ(t.APIDLLallocOptimizedMesh(4, 1, 0, 0), 1);

  ASSERT_NO_FATAL_FAILURE(reloadDriver());
  std::remove(mDir.file("system/render.ini").c_str());
  gBoxesShown.clear();
  setenv("DUNECREST_D3D_SIMULATE", "depth=D24S8", 1);
  ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
  lines();
  ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
  EXPECT_TRUE(only(lines(), {"createCubeTexture", "createTexture", "createDepthStencilSurface"}).empty());
  EXPECT_TRUE(gBoxesShown.empty());
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  EXPECT_EQ(t.APIDLLbeginCubeMapRender(0, 0), 0);
  EXPECT_EQ(t.APIDLLbeginRenderToTexture(0), 0);
  ASSERT_EQ(t.APIDLLendScene(), 1);
  EXPECT_EQ(t.APIDLLallocOptimizedMesh(4, 1, 0, 0), 1);
}

TEST_F(Direct3DDriver, CubeFacesAndRenderTexturesTakeTheTargetUntilTheirEnd) {
  start("depth=D24S8", 32, kTargetsIni);
  selectPalettised(1, "base.raw", 64, 0);
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  // Out of range: nothing happens.
  lines();
  EXPECT_EQ(t.APIDLLbeginCubeMapRender(1, 0), 0);
  EXPECT_EQ(t.APIDLLbeginCubeMapRender(-1, 0), 0);
  EXPECT_EQ(t.APIDLLbeginCubeMapRender(0, 6), 0);
  EXPECT_EQ(t.APIDLLbeginRenderToTexture(2), 0);
  EXPECT_EQ(t.APIDLLselectRenderTexture(2), 0);
  EXPECT_EQ(t.APIDLLselectCubeTexture(0, 8), 0);
  EXPECT_TRUE(lines().empty());

  // Face 0 keeps the back buffer to go back to; faces 1 to 4 end into the
  // cube map still; the end of face 5 returns.
  for (int32_t face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    ASSERT_EQ(t.APIDLLbeginCubeMapRender(0, face), 1);
    const std::vector<std::string> begun = only(lines(), {"getRenderTarget", "getDepthStencilSurface", "setRenderTarget"});
    std::vector<std::string> expected;
    if (face == 0) expected = {"getRenderTarget", "getDepthStencilSurface"};
    expected.push_back("setRenderTarget cube1/" + std::to_string(face) + "/0 depthSurface2");
    EXPECT_EQ(begun, expected);
    ASSERT_EQ(drawQuad(kPolyTextured), 1);
    ASSERT_EQ(t.APIDLLendCubeMapRender(), 1);
    const std::vector<std::string> ended = only(lines(), {"setRenderTarget", "release backBuffer", "release depthStencil"});
    if (face < 5) {
      EXPECT_TRUE(ended.empty());
    } else {
      // The device and its state hold the back buffer and its depth surface again.
      EXPECT_EQ(ended, (std::vector<std::string>{"setRenderTarget backBuffer depthStencil", "release backBuffer -> 2",
                                                 "release depthStencil -> 2"}));
    }
  }
  // A render texture: drawn into until its end.
  ASSERT_EQ(t.APIDLLbeginRenderToTexture(1), 1);
  EXPECT_EQ(only(lines(), {"setRenderTarget"}), std::vector<std::string>{"setRenderTarget texture2/0 depthSurface1"});
  ASSERT_EQ(t.APIDLLendRenderToTexture(), 1);
  EXPECT_EQ(only(lines(), {"setRenderTarget"}), std::vector<std::string>{"setRenderTarget backBuffer depthStencil"});
  // Selected as textures: the render texture into slot 0, the cube map into its slot.
  ASSERT_EQ(t.APIDLLselectRenderTexture(1), 1);
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_EQ(only(lines(), {"setTexture 0"}), std::vector<std::string>{"setTexture 0 texture2"});
  ASSERT_EQ(t.APIDLLselectCubeTexture(0, 2), 1);
  ASSERT_EQ(t.APIDLLsetMultiTextureBlend(3), 1);
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_EQ(only(lines(), {"setTexture 0"}), std::vector<std::string>{"setTexture 0 cube1"});

  // Losing the focus while a texture is drawn into gives the back buffer back and lets everything go.
  ASSERT_EQ(t.APIDLLbeginRenderToTexture(0), 1);
  lines();
  ASSERT_EQ(t.APIDLLvideoSave(), 1);
  const std::vector<std::string> l = lines();
  EXPECT_EQ(only(l, {"setRenderTarget"}), std::vector<std::string>{"setRenderTarget backBuffer depthStencil"});
  for (const char* gone : {"release cube1 -> 0", "release texture1 -> 0", "release texture2 -> 0",
                           "release depthSurface1 -> 0", "release depthSurface2 -> 0"})
    EXPECT_EQ(only(l, {gone}).size(), 1u) << gone;
  ASSERT_EQ(t.APIDLLvideoRestore(), 1);
  EXPECT_EQ(only(lines(), {"createCubeTexture", "createTexture"}).size(), 3u);
}

// ---------------------------------------------------------------- optimised meshes

TEST_F(Direct3DDriver, OptimisedMeshesKeepTheirVerticesOnTheDeviceFromFrameToFrame) {
  start("");
  selectPalettised(1, "base.raw", 64, 0);
  lines();
  EXPECT_EQ(t.APIDLLallocOptimizedMesh(4, 2, 0, 0), 0);  // only kind 1
  EXPECT_EQ(t.APIDLLallocOptimizedMesh(0, 1, 0, 0), 0);
  ASSERT_EQ(t.APIDLLallocOptimizedMesh(4, 1, 77, 0), 1);
  ASSERT_EQ(t.APIDLLallocOptimizedMesh(4, 1, 0, 1), 2);
  EXPECT_EQ(only(lines(), {"createVertexBuffer"}),
            (std::vector<std::string>{"createVertexBuffer 128 usage 0x8 format 0x112 default",
                                      "createVertexBuffer 128 usage 0x8 format 0x112 default",
                                      "createVertexBuffer 96 usage 0x8 format 0x0 default"}));
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  int32_t handle = 1, state = 0;
  ASSERT_EQ(t.APIDLLrenderOptimizedMesh(&handle, &state, kQuad, 4, kQuadIndices, 2, nullptr, kPolyTextured), 1);
  EXPECT_EQ(state, 1);
  std::vector<std::string> l = lines();
  EXPECT_EQ(only(l, {"lock vertexBuffer4", "setStreamSource", "setIndices", "drawIndexedPrimitive"}),
            (std::vector<std::string>{"lock vertexBuffer4 0 0 flags 0x800", "setStreamSource 0 vertexBuffer4 32",
                                      "setIndices indexBuffer1 0",
                                      "drawIndexedPrimitive triangleList min 0 vertices 4 start 0 count 2"}));
  // The next frame draws what the device holds.
  ASSERT_EQ(t.APIDLLrenderOptimizedMesh(&handle, &state, kQuad, 4, kQuadIndices, 2, nullptr, kPolyTextured), 1);
  l = lines();
  EXPECT_TRUE(only(l, {"lock vertexBuffer4"}).empty());
  EXPECT_EQ(only(l, {"drawIndexedPrimitive"}),
            std::vector<std::string>{"drawIndexedPrimitive triangleList min 0 vertices 4 start 6 count 2"});
  // Basis vectors go up once too; a mesh with basis vectors of a bump type reads them as stream 1.
  int32_t bump = 2, bumpState = 0;
  ASSERT_EQ(t.APIDLLsetMultiTextureBlend(1), 1);
  const SUVBasisVectors basis[4] = {};
  ASSERT_EQ(t.APIDLLrenderOptimizedMesh(&bump, &bumpState, kQuad, 4, kQuadIndices, 2, basis, kPolyTextured), 1);
  EXPECT_EQ(bumpState, 5);
  EXPECT_EQ(only(lines(), {"lock vertexBuffer", "setStreamSource 1"}),
            (std::vector<std::string>{"lock vertexBuffer5 0 0 flags 0x800", "lock vertexBuffer6 0 0 flags 0x800",
                                      "setStreamSource 1 vertexBuffer6 24"}));
  ASSERT_EQ(t.APIDLLsetMultiTextureBlend(0), 1);
  // More vertices than the mesh was made for, or indices past them: not drawn.
  std::vector<SVertex> five(5, kQuad[0]);
  EXPECT_EQ(t.APIDLLrenderOptimizedMesh(&handle, &state, five.data(), 5, kQuadIndices, 2, nullptr, kPolyTextured), 0);
  const uint16_t far[3] = {0, 1, 4};
  EXPECT_EQ(t.APIDLLrenderOptimizedMesh(&handle, &state, kQuad, 4, far, 1, nullptr, kPolyTextured), 0);
  // Handle 0: the plain polygon list.
  int32_t none = 0, noneState = 0;
  lines();
  ASSERT_EQ(t.APIDLLrenderOptimizedMesh(&none, &noneState, kQuad, 4, kQuadIndices, 2, nullptr, kPolyTextured), 1);
  EXPECT_EQ(only(lines(), {"setStreamSource 0"}), std::vector<std::string>{"setStreamSource 0 vertexBuffer1 32"});
  ASSERT_EQ(t.APIDLLendScene(), 1);

  // After a focus loss the mesh's buffer is made again and filled again,
  // whatever the caller's upload state says.
  ASSERT_EQ(t.APIDLLvideoSave(), 1);
  ASSERT_EQ(t.APIDLLvideoRestore(), 1);
  selectPalettised(1, "base.raw", 64, 0);
  lines();
  ASSERT_EQ(state, 1);
  ASSERT_EQ(t.APIDLLrenderOptimizedMesh(&handle, &state, kQuad, 4, kQuadIndices, 2, nullptr, kPolyTextured), 1);
  l = lines();
  EXPECT_EQ(only(l, {"createVertexBuffer", "lock vertexBuffer"}),
            (std::vector<std::string>{"createVertexBuffer 128 usage 0x8 format 0x112 managed",
                                      "lock vertexBuffer10 0 0 flags 0x800"}));
  EXPECT_EQ(state, 1);
  EXPECT_TRUE(only(l, {"draw"}).empty());  // outside a scene: filled, not drawn
}

TEST_F(Direct3DDriver, MeshHandlesRunFromOneTo1023AndAFreedOneIsTakenAgain) {
  start("");
  for (int32_t expected = 1; expected <= 1023; ++expected) ASSERT_EQ(t.APIDLLallocOptimizedMesh(3, 1, 0, 0), expected);
  EXPECT_EQ(t.APIDLLallocOptimizedMesh(3, 1, 0, 0), 0);
  lines();
  EXPECT_EQ(t.APIDLLfreeOptimizedMesh(5), 1);
  EXPECT_EQ(only(lines(), {"release vertexBuffer"}), std::vector<std::string>{"release vertexBuffer8 -> 0"});
  EXPECT_EQ(t.APIDLLallocOptimizedMesh(3, 1, 0, 0), 5);
  EXPECT_EQ(t.APIDLLfreeOptimizedMesh(0), 0);
  // The records survive a focus loss: their handles are not given out again.
  ASSERT_EQ(t.APIDLLvideoSave(), 1);
  ASSERT_EQ(t.APIDLLvideoRestore(), 1);
  EXPECT_EQ(t.APIDLLallocOptimizedMesh(3, 1, 0, 0), 0);
  // A handle that names no record is the caller's fault.
  for (int32_t bad : {1024, -1}) {
    SCOPED_TRACE(bad);
    EXPECT_EXIT(t.APIDLLfreeOptimizedMesh(bad), ::testing::ExitedWithCode(1), "DirectX8 3D Driver error");
    EXPECT_EQ(mDir.read("videoerr.txt"),
              "Video card error message\n\nfreeOptimizedMesh - Freeing handle : " + std::to_string(bad) + "\n");
  }
}

// ---------------------------------------------------------------- stencil

TEST_F(Direct3DDriver, StencilSwitchesSetTheStencilAndDepthStates) {
  start("depth=D24S8", 32, "[Graphics]\nuseWBuffer=1\n");
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  ASSERT_EQ(drawQuad(kPolyTextured | kPolyDepthTest | kPolyDepthWrite), 1);
  lines();
  ASSERT_EQ(t.APIDLLsetStencilEnable(1), 1);
  // Ordinary Z whatever render.ini asks.
  EXPECT_EQ(lines(), (std::vector<std::string>{"setRenderState stencilEnable 1", "setRenderState zEnable 1",
                                               "setRenderState zWriteEnable 0"}));
  struct Pass {
    int32_t type;
    std::vector<std::string> states;
  } passes[] = {
      {0, {"setRenderState stencilPass decrement", "setRenderState zFunc lessEqual"}},
      {1, {"setRenderState stencilPass increment", "setRenderState zFunc lessEqual"}},
      {2, {"setRenderState stencilPass increment", "setRenderState zFunc greaterEqual"}},
      {3, {"setRenderState stencilPass decrement", "setRenderState zFunc greaterEqual"}},
      {4, {}},
  };
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.type);
    EXPECT_EQ(t.APIDLLsetStencilPass(p.type), 1);
    EXPECT_EQ(lines(), p.states);
  }
  EXPECT_EQ(t.APIDLLsetStencilFunc(1), 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"setRenderState stencilFunc always"});
  EXPECT_EQ(t.APIDLLsetStencilFunc(0), 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"setRenderState stencilFunc lessEqual"});
  // While the stencil is on the depth bits of the flags are not applied.
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_TRUE(only(lines(), {"setRenderState z"}).empty());
  ASSERT_EQ(t.APIDLLsetStencilEnable(0), 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"setRenderState stencilEnable 0", "setRenderState zEnable 1",
                                               "setRenderState zWriteEnable 1", "setRenderState zFunc lessEqual"}));
  ASSERT_EQ(drawQuad(kPolyTextured | kPolyDepthTest | kPolyDepthWrite), 1);
  EXPECT_EQ(only(lines(), {"setRenderState z"}),
            (std::vector<std::string>{"setRenderState zEnable 2", "setRenderState zWriteEnable 1",
                                      "setRenderState zFunc lessEqual"}));
}

TEST_F(Direct3DDriver, WithoutStencilBitsTheStencilSwitchesSayNoAndChangeNothing) {
  struct Case {
    const char* simulation;
    int32_t bits;  // D32 at 32 bits, D16 at 16
  } cases[] = {{"", 32}, {"depth=D24S8,D16", 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    start(c.simulation, c.bits);
    ASSERT_EQ(t.APIDLLbeginScene(), 1);
    lines();
    EXPECT_EQ(t.APIDLLsetStencilEnable(1), 0);
    EXPECT_EQ(t.APIDLLsetStencilPass(1), 0);
    EXPECT_EQ(t.APIDLLsetStencilFunc(1), 0);
    EXPECT_TRUE(lines().empty());
    // Depth writes follow the flags as before.
    ASSERT_EQ(drawQuad(kPolyTextured | kPolyDepthTest | kPolyDepthWrite), 1);
    EXPECT_EQ(only(lines(), {"setRenderState zWriteEnable"}), std::vector<std::string>{"setRenderState zWriteEnable 1"});
    t.APIDLLkill();
  }
}

// ---------------------------------------------------------------- long lists

TEST_F(Direct3DDriver, PointAndLineListsLongerThanTheBuffersAreDrawnInPieces) {
  start("", 32, "[Graphics]\nkMaxVertexD3DTL=1024\n");
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  std::vector<SD3DTLVertex> vertices(2500);
  lines();
  ASSERT_EQ(t.APIDLLlineListD3DTL(vertices.data(), 2500, 0), 1);
  // 2499 segments: pieces of 1024 vertices, each starting at the last one's end.
  EXPECT_EQ(only(lines(), {"lock vertexBuffer3", "draw"}),
            (std::vector<std::string>{"lock vertexBuffer3 0 32768 discard flags 0x2000",
                                      "drawIndexedPrimitive lineStrip min 0 vertices 1024 start 0 count 1023",
                                      "lock vertexBuffer3 0 32768 discard flags 0x2000",
                                      "drawIndexedPrimitive lineStrip min 0 vertices 1024 start 0 count 1023",
                                      "lock vertexBuffer3 0 14528 discard flags 0x2000",
                                      "drawIndexedPrimitive lineStrip min 0 vertices 454 start 0 count 453"}));
  ASSERT_EQ(t.APIDLLdotListD3DTL(vertices.data(), 2500, 0), 1);
  EXPECT_EQ(only(lines(), {"draw"}),
            (std::vector<std::string>{"drawIndexedPrimitive pointList min 0 vertices 1024 start 0 count 1024",
                                      "drawIndexedPrimitive pointList min 0 vertices 1024 start 0 count 1024",
                                      "drawIndexedPrimitive pointList min 0 vertices 452 start 0 count 452"}));
  // The screen-vertex staging array holds 10000: a longer list is not drawn.
  std::vector<STLVertex> many(10001);
  const uint16_t triangle[3] = {0, 1, 2};
  EXPECT_EQ(t.APIDLLpolyListTL(many.data(), 10001, triangle, 1, 0), 0);
  EXPECT_EQ(t.APIDLLpolyListTL(many.data(), 10000, triangle, 1, 0), 1);
  EXPECT_EQ(only(lines(), {"draw"}).size(), 1u);
}

// ---------------------------------------------------------------- pictures

class TargetPictures : public Direct3DDriverPictures {
 protected:
  void start(const char* renderIni) {
    mHere = std::make_unique<ScopedCurrentFolder>(mDir.path());
    mDir.write("system/render.ini", renderIni);
    mode(32);
    std::vector<uint32_t> white(32 * 32, 0xFFFFFFFF);
    TextureRef ref(1, "white.raw");
    ASSERT_EQ(t().APIDLLselectTextureBGRA(ref.ref(), 32, white.data(), 0, 0), 1);
  }
  void TearDown() override {
    Direct3DDriverPictures::TearDown();
    mHere.reset();
  }
  // A rectangle of screen vertices (pixel centres x0..x1 - 1, y0..y1 - 1) in
  // one colour at depth 1 - 1/w.
  void rectangle(float x0, float y0, float x1, float y1, float r, float g, float b, uint32_t flags, float w = 2.0f) {
    auto vertex = [&](float x, float y) {
      STLVertex v = {};
      v.sx = x - 0.5f;
      v.sy = y - 0.5f;
      v.z = w;
      v.rhw = 1.0f / w;
      v.r = r;
      v.g = g;
      v.b = b;
      v.a = 1.0f;
      return v;
    };
    STLVertex q[4] = {vertex(x0, y0), vertex(x1, y0), vertex(x1, y1), vertex(x0, y1)};
    ASSERT_EQ(t().APIDLLpolyListTL(q, 4, kQuadIndices, 2, flags), 1);
  }

  TempDir mDir;
  std::unique_ptr<ScopedCurrentFolder> mHere;
};

TEST_F(TargetPictures, ARenderTextureShowsWhatWasDrawnIntoIt) {
  start("[Graphics]\nrenderTextureCount=1\nrenderTextureSize=64\n");
  ASSERT_EQ(t().APIDLLbeginScene(), 1);
  ASSERT_EQ(t().APIDLLbeginRenderToTexture(0), 1);
  APIclear();
  // The texture's top half red, its bottom right quarter green.
  rectangle(0, 0, 64, 32, 1, 0, 0, kPolyTextured);
  rectangle(32, 32, 64, 64, 0, 1, 0, kPolyTextured);
  ASSERT_EQ(t().APIDLLendRenderToTexture(), 1);
  ASSERT_EQ(t().APIDLLselectRenderTexture(0), 1);
  ASSERT_EQ(t().APIDLLsetTextureClamp(1, 1, 0), 1);
  texturedQuad(100, 100, 64, kPolyTextured);
  ASSERT_EQ(t().APIDLLendScene(), 1);
  const std::vector<uint32_t> f = present();
  EXPECT_RGB_NEAR(at(f, 110, 110), 255, 0, 0, 2);
  EXPECT_RGB_NEAR(at(f, 160, 110), 255, 0, 0, 2);
  EXPECT_RGB_NEAR(at(f, 110, 150), 0, 0, 0, 2);
  EXPECT_RGB_NEAR(at(f, 150, 150), 0, 255, 0, 2);
  // The texture's edges land on the quad's: its first and last rows and columns.
  EXPECT_RGB_NEAR(at(f, 100, 100), 255, 0, 0, 2);
  EXPECT_RGB_NEAR(at(f, 163, 163), 0, 255, 0, 2);
  EXPECT_RGB_NEAR(at(f, 99, 100), 0, 0, 0, 2);
  EXPECT_RGB_NEAR(at(f, 164, 163), 0, 0, 0, 2);
}

TEST_F(TargetPictures, ACubeMapShowsItsFacesAlongTheReflection) {
  const uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  for (bool fixedFunction : {false, true}) {
    SCOPED_TRACE(fixedFunction ? "fixed-function" : "shaders");
    start(fixedFunction ? "[Graphics]\ncubeMapCount=1\ncubeMapSize=32\nuseFixedFunctionPipe=1\n"
                        : "[Graphics]\ncubeMapCount=1\ncubeMapSize=32\nuseFixedFunctionPipe=0\n");
    ASSERT_EQ(t().APIDLLbeginScene(), 1);
    for (int32_t face = 0; face < 6; ++face) {
      ASSERT_EQ(t().APIDLLbeginCubeMapRender(0, face), 1);
      const uint32_t c = colours[face];
      rectangle(0, 0, 32, 32, float(c >> 16 & 0xFF) / 255, float(c >> 8 & 0xFF) / 255, float(c & 0xFF) / 255,
                kPolyTextured);
      ASSERT_EQ(t().APIDLLendCubeMapRender(), 1);
    }
    // A face turned to the camera: the reflection runs away from it, along
    // -z; the shaders carry it into the world by the object-to-world matrix.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float turned[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};  // -z in the world is +x
    const float light[3] = {0, 0, 1}, eye[3] = {0, 0, 0};
    t().APIDLLsetTransform(identity, 1.0f, 4.0f / 3.0f, 0, light, eye);
    t().APIDLLenableLighting(0);
    ASSERT_EQ(t().APIDLLselectCubeTexture(0, 2), 1);
    ASSERT_EQ(t().APIDLLsetMultiTextureBlend(3), 1);
    const SVertex left[4] = {{-3, 1, 5, 0, 0, -1, 0, 0}, {-1, 1, 5, 0, 0, -1, 0, 0}, {-1, -1, 5, 0, 0, -1, 0, 0},
                             {-3, -1, 5, 0, 0, -1, 0, 0}};
    const SVertex right[4] = {{1, 1, 5, 0, 0, -1, 0, 0}, {3, 1, 5, 0, 0, -1, 0, 0}, {3, -1, 5, 0, 0, -1, 0, 0},
                              {1, -1, 5, 0, 0, -1, 0, 0}};
    t().APIDLLsetTransformO2W(identity);
    ASSERT_EQ(t().APIDLLpolyList(left, 4, kQuadIndices, 2, kPolyTextured), 1);
    t().APIDLLsetTransformO2W(turned);
    ASSERT_EQ(t().APIDLLpolyList(right, 4, kQuadIndices, 2, kPolyTextured), 1);
    ASSERT_EQ(t().APIDLLendScene(), 1);
    const std::vector<uint32_t> f = present();
    const Rgb minusZ = {0xFF, 0, 0xFF}, plusX = {0xFF, 0, 0};
    EXPECT_RGB_NEAR(at(f, 192, 240), minusZ.r, minusZ.g, minusZ.b, 2);
    // The fixed-function pipeline reflects in camera space: no world turn.
    const Rgb right_ = fixedFunction ? minusZ : plusX;
    EXPECT_RGB_NEAR(at(f, 448, 240), right_.r, right_.g, right_.b, 2);
    APIrestoreVideoMode();
    APIkill();
    mHere.reset();
  }
}

TEST_F(TargetPictures, TheStencilCountsOverlappingPolygons) {
  start("[Graphics]\n");
  ASSERT_EQ(t().APIDLLbeginScene(), 1);
  APIclear();
  APIclearZBuffer();
  // Invisible polygons (source factor zero, destination one) count their
  // overlaps: three rectangles across, each overlapping the next.
  t().APIDLLsetSrcBlend(2);
  t().APIDLLsetDestBlend(1);
  ASSERT_EQ(t().APIDLLsetStencilEnable(1), 1);
  ASSERT_EQ(t().APIDLLsetStencilFunc(1), 1);
  ASSERT_EQ(t().APIDLLsetStencilPass(1), 1);
  rectangle(100, 100, 200, 200, 1, 1, 1, kBlend);
  rectangle(150, 100, 250, 200, 1, 1, 1, kBlend);
  rectangle(230, 100, 330, 200, 1, 1, 1, kBlend);
  // One decrement over all of them: only overlaps keep a count.
  ASSERT_EQ(t().APIDLLsetStencilPass(0), 1);
  rectangle(100, 100, 330, 200, 1, 1, 1, kBlend);
  // White where the count is at least the reference 1.
  t().APIDLLsetSrcBlend(1);
  t().APIDLLsetDestBlend(4);
  ASSERT_EQ(t().APIDLLsetStencilFunc(0), 1);
  rectangle(0, 0, 640, 480, 1, 1, 1, kPolyTextured);
  ASSERT_EQ(t().APIDLLsetStencilEnable(0), 1);
  ASSERT_EQ(t().APIDLLendScene(), 1);
  const std::vector<uint32_t> f = present();
  struct Spot {
    int x;
    bool white;
  } spots[] = {{120, false}, {170, true}, {199, true}, {215, false}, {240, true}, {249, true}, {300, false}, {400, false}};
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.x);
    const int v = s.white ? 255 : 0;
    EXPECT_RGB_NEAR(at(f, s.x, 150), v, v, v, 0);
  }
}

TEST_F(TargetPictures, AStencilPassOfGreaterDepthCountsWhereThePolygonIsBehind) {
  start("[Graphics]\n");
  ASSERT_EQ(t().APIDLLbeginScene(), 1);
  APIclear();
  APIclearZBuffer();
  // A near rectangle written to the depth buffer, then a farther one counted where it is hidden.
  t().APIDLLsetSrcBlend(1);
  t().APIDLLsetDestBlend(4);
  rectangle(100, 100, 200, 200, 0, 0, 1, kPolyTextured | kPolyDepthTest | kPolyDepthWrite, 2.0f);
  t().APIDLLsetSrcBlend(2);
  t().APIDLLsetDestBlend(1);
  ASSERT_EQ(t().APIDLLsetStencilEnable(1), 1);
  ASSERT_EQ(t().APIDLLsetStencilFunc(1), 1);
  ASSERT_EQ(t().APIDLLsetStencilPass(2), 1);
  rectangle(150, 150, 250, 250, 1, 1, 1, kBlend, 4.0f);
  t().APIDLLsetSrcBlend(1);
  t().APIDLLsetDestBlend(4);
  ASSERT_EQ(t().APIDLLsetStencilPass(1), 1);  // the depth test passes in front again
  ASSERT_EQ(t().APIDLLsetStencilFunc(0), 1);
  rectangle(0, 0, 640, 480, 1, 1, 1, kPolyTextured, 1.5f);
  ASSERT_EQ(t().APIDLLsetStencilEnable(0), 1);
  ASSERT_EQ(t().APIDLLendScene(), 1);
  const std::vector<uint32_t> f = present();
  EXPECT_RGB_NEAR(at(f, 175, 175), 255, 255, 255, 0);  // behind the near one: counted
  EXPECT_RGB_NEAR(at(f, 225, 225), 0, 0, 0, 0);        // in front of the cleared depth: not
  EXPECT_RGB_NEAR(at(f, 125, 125), 0, 0, 255, 0);      // the near rectangle alone
}

}  // namespace
