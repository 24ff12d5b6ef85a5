// fwrdx8, the Direct3D driver for cards without hardware transform and
// lighting, built from fwrdx8tl's sources: a software-processing device, no
// shaders, no render targets, pre-transformed vertices only.
#include "drivers/direct3d_driver_fixture.h"

namespace {

class SoftwareVertexDriver : public Direct3DDriver {
 protected:
  const char* driverFile() const override { return "fwrdx8.so"; }
};

TEST_F(SoftwareVertexDriver, MakesASoftwareProcessingDeviceWithoutShadersOrRenderTargets) {
  // A card without transform and lighting; render.ini asks for targets and a W-buffer.
  setenv("DUNECREST_D3D_SIMULATE", "tnl=0", 1);
  mDir.write("system/render.ini",
             "[Graphics]\nrenderTextureCount=2\ncubeMapCount=1\nuseWBuffer=1\nkMaxVertex=2000\nkMaxVertexDX8L=3000\n");
  ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
  lines();
  ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
  const std::vector<std::string> l = lines();
  const std::vector<std::string> made = only(l, {"createDevice"});
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(startsWith(made[0], "createDevice 0 type 1 flags 0x22 ")) << made[0];
  EXPECT_TRUE(only(l, {"createVertexShader", "createPixelShader", "createCubeTexture", "createTexture",
                       "createDepthStencilSurface", "setMaterial", "setLight"})
                  .empty());
  // The buffers of untransformed and pre-lit vertices are made all the same.
  EXPECT_EQ(only(l, {"createVertexBuffer", "createIndexBuffer"}),
            (std::vector<std::string>{"createVertexBuffer 64000 usage 0x208 format 0x112 default",
                                      "createVertexBuffer 72000 usage 0x208 format 0x142 default",
                                      "createVertexBuffer 320000 usage 0x208 format 0x1C4 default",
                                      "createIndexBuffer 60000 usage 0x208 index16 default"}));
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  EXPECT_EQ(t.APIDLLbeginCubeMapRender(0, 0), 0);
  EXPECT_EQ(t.APIDLLbeginRenderToTexture(0), 0);
  EXPECT_EQ(t.APIDLLselectRenderTexture(0), 0);
  EXPECT_EQ(t.APIDLLselectCubeTexture(0, 0), 0);

  // Screen vertices: the transformed format and the fixed-function pixel
  // pipeline; an ordinary Z-buffer whatever render.ini says; no texture
  // coordinates generated for projected textures.
  selectPalettised(1, "base.raw", 64, 0);
  lines();
  STLVertex screen[3] = {};
  ASSERT_EQ(t.APIDLLpolyListTL(screen, 3, kQuadIndices, 1,
                               kPolyTextured | kPolyDepthTest | kPolyDepthWrite | kPolyProjectedTexture),
            1);
  const std::vector<std::string> drawn = lines();
  EXPECT_EQ(only(drawn, {"setVertexShader", "setPixelShader"}),
            (std::vector<std::string>{"setVertexShader 0x1C4", "setPixelShader 0x0"}));
  EXPECT_EQ(only(drawn, {"setRenderState zEnable"}), std::vector<std::string>{"setRenderState zEnable 1"});
  EXPECT_TRUE(only(drawn, {"setTextureStageState 0 textureTransformFlags", "setTextureStageState 0 texCoordIndex"})
                  .empty());
  // Fog states without shader constants.
  ASSERT_EQ(t.APIDLLsetFog(1, 0, 0, 10, 20), 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"setRenderState fogColor 0x00FF0000", "setRenderState fogStart 10",
                                               "setRenderState fogEnd 20", "setRenderState fogDensity 0"}));
  ASSERT_EQ(t.APIDLLpolyListTL(screen, 3, kQuadIndices, 1, kPolyTextured), 1);
  EXPECT_TRUE(only(lines(), {"setVertexShaderConstant"}).empty());
}

TEST_F(SoftwareVertexDriver, WithTheFixedFunctionPipeNoPixelShaderIsSet) {
  start("", 32, "[Graphics]\nuseFixedFunctionPipe=1\n");
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  SD3DTLVertex points[3] = {};
  ASSERT_EQ(t.APIDLLlineListD3DTL(points, 3, 0), 1);
  EXPECT_EQ(only(lines(), {"setVertexShader", "setPixelShader"}), std::vector<std::string>{"setVertexShader 0x1C4"});
}

TEST_F(SoftwareVertexDriver, ACardThatRefusesSoftwareProcessingEndsTheProgram) {
  setenv("DUNECREST_D3D_SIMULATE", "fail=createDevice:1", 1);
  ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
  // One attempt only.
  EXPECT_EXIT(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), ::testing::ExitedWithCode(1),
              "DirectX8 3D Driver error");
  EXPECT_EQ(mDir.read("videoerr.txt"),
            "Video card error message\n\nUnable to create software vertex processing device.  If you see this "
            "message, you need an updated video driver from your video card manufacturer.\n");
}

}  // namespace
