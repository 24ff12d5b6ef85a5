// fwrdx8tl, the Direct3D driver with hardware transform and lighting, loaded
// from the game folder. Its calls of the device are checked on simulated
// adapters through the device layer's recording (DUNECREST_D3D_SIMULATE and
// DUNECREST_D3D_RECORD); its pictures are checked bound through the game's
// own loading path and drawing with OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "drivers/direct3d_driver_fixture.h"
#include "render/screen.h"

namespace {

// The names the software-vertex build leaves out of the hardware build's:
// lights, transforms and the lists of untransformed vertices, the texture
// handles, clipping, gloss, the lighting switch, dynamic lights, pixels,
// optimised meshes and stencil.
const char* const kHardwareOnly[] = {
    "APIDLLsetViewport",         "APIDLLsetLightConstants",     "APIDLLsetLightVector",     "APIDLLsetAmbientLight",
    "APIDLLsetLightColor",       "APIDLLsetTransform",          "APIDLLsetTransformW2L",    "APIDLLsetTransformO2W",
    "APIDLLpolyList",            "APIDLLpolyListD3DL",          "APIDLLgetTextureHandle",   "APIDLLselectTextureByHandle",
    "APIDLLenableClipping",      "APIDLLresetDynamicLight",     "APIDLLaddDynamicLight",    "APIDLLdynamicLightHint",
    "APIDLLenableLighting",      "APIDLLdrawPixels",            "APIDLLallocOptimizedMesh", "APIDLLfreeOptimizedMesh",
    "APIDLLrenderOptimizedMesh", "APIDLLsetStencilEnable",      "APIDLLsetStencilPass",     "APIDLLsetStencilFunc",
    "APIDLLsetGloss"};
// Exported by no driver.
const char* const kNoDriver[] = {"APIDLLisInWindowMode",         "APIDLLtoggleWindowMode", "APIDLLlockFrameForScreenshot",
                                 "APIDLLsetDirtyRect",           "APIDLLpolyListD3DTL",    "APIDLLdotListD3DL",
                                 "APIDLLlineListD3DL"};

// The test asks both builds for the names in kDriverEntries and compares what it finds with a rule
// built from two lists: kNoDriver rules a name out of both libraries, kHardwareOnly out of the
// software-vertex one. A name newly added to the table is therefore expected in both builds until
// one of the lists carries it.
TEST(Direct3DDriverExports, EachBuildExportsItsEntries) {
  struct Case {
    const char* library;
    bool hardware;
    // The totals check the lists from another side: 64 - 39 = 25, the length of kHardwareOnly. An
    // entry added to both builds raises both numbers by one, an entry of the hardware build raises
    // the first alone and also needs a place in kHardwareOnly.
    int count;
  } cases[] = {{"fwrdx8tl.so", true, 64}, {"fwrdx8.so", false, 39}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    // The test goes on with a loaded library or not at all, since the name lookups below need its
    // handle.
    void* library = plat::loadLibrary((std::string(DC_DRIVER_FOLDER) + "/" + c.library).c_str());
    ASSERT_NE(library, nullptr);
    int exported = 0;
    for (const SDriverEntryInfo& e : kDriverEntries) {
      // The flag starts true and a match can only clear it. Whole names are compared, so
      // APIDLLpolyList in kHardwareOnly does not rule out APIDLLpolyListTL, which both builds draw
      // with.
      bool expected = true;
      for (const char* name : kNoDriver) expected = expected && std::strcmp(name, e.name) != 0;
      if (!c.hardware)
        for (const char* name : kHardwareOnly) expected = expected && std::strcmp(name, e.name) != 0;
      const bool found = plat::libraryFunction(library, e.name) != nullptr;
      // An EXPECT rather than an ASSERT: one run names all the entries that differ, and the loop
      // still reaches the total and the release of the library.
      EXPECT_EQ(found, expected) << e.name;
      exported += found ? 1 : 0;
    }
    // The total counts names of the table alone; a symbol the library exports beyond
    // kDriverEntries does not show here.
    EXPECT_EQ(exported, c.count);
    plat::freeLibrary(library);
  }
}

// ---------------------------------------------------------------- on simulated adapters

TEST_F(Direct3DDriver, StartsOnlyWithAnAdapterAndListsTheCardsKeepingBogusOnesInPlace) {
  // No simulation and no OpenGL from the platform: nothing to start on.
  EXPECT_EQ(t.APIDLLinit(&mWindow, &mBlock), 0);
  // The block that was just refused is handed to the next init unchanged, so a failed start must
  // leave it fit for another try.
  setenv("DUNECREST_D3D_SIMULATE", "adapters=3 bogus=1", 1);
  ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
  int32_t count = 0;
  // The call is given no array length, so the arrays must be at least as long as the simulated
  // adapter list: 16 slots for 3 adapters.
  const char* names[16] = {};
  const char* descriptions[16] = {};
  int32_t vendors[16] = {}, devices[16] = {};
  ASSERT_EQ(t.APIDLLbuildCardList(&count, names, descriptions, vendors, devices), 1);
  // The bogus adapter is counted. Dropping it would move adapter 2 to index 1, and the index the
  // game passes to APIDLLselectCard would no longer be the adapter's own number.
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(names[0], "simulated0.drv");
  EXPECT_STREQ(descriptions[0], "Simulated adapter 0");
  EXPECT_STREQ(names[1], "BOGUS ENTRY");
  EXPECT_STREQ(descriptions[1], "BOGUS ENTRY");
  // A bogus entry has both ids zeroed along with the two placeholder texts, while its neighbour at
  // index 2 keeps its own ids.
  EXPECT_EQ(vendors[1], 0);
  EXPECT_EQ(devices[1], 0);
  EXPECT_STREQ(descriptions[2], "Simulated adapter 2");
  EXPECT_EQ(vendors[2], 0x1002);
  EXPECT_EQ(devices[2], 0x2002);
  // The selected card is the one the device is made on.
  ASSERT_EQ(t.APIDLLselectCard(2), 1);
  // This call is made for its effect: lines() hands over what was recorded so far and starts
  // afresh, so the next call returns the mode's set-up without the calls of init and the card
  // list.
  lines();
  ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 16, mRows.data()), 1);
  const std::vector<std::string> made = only(lines(), {"createDevice"});
  ASSERT_EQ(made.size(), 1u);
  // The first number of the line is the adapter. The space after it belongs to the check: without
  // it, an adapter 20 would pass as well.
  EXPECT_TRUE(startsWith(made[0], "createDevice 2 ")) << made[0];
}

// The recorded set-up is compared line by line with a list built here, so the order counts as much
// as the calls: device, shaders, viewport, staging surfaces, buffers, known state, then the
// cleared frames. Moving a step in the driver means moving its lines here.
TEST_F(Direct3DDriver, VideoModeSetUpMakesTheDeviceAndItsResourcesInOrder) {
  setenv("DUNECREST_D3D_SIMULATE", "", 1);
  ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
  lines();
  ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
  // The lengths of the shader programs are taken out of the lines, so editing a shader's code
  // leaves this test alone; adding or removing a shader does not.
  const std::vector<std::string> all = withoutProgramLengths(lines());
  // The mode search goes through the adapter's modes by index. Index 3 is the first with both the
  // size and the 32 bits asked for, and no index 4 is asked for after it. The depth format is
  // tested next, before the device that uses it is made.
  std::vector<std::string> expected = {
      "createDirect3D8 120 -> 1 adapters (simulated)",
      "getDeviceCaps 0 type 1",
      "enumAdapterModes 0 0",  // 640 x 480 at 16 bits
      "enumAdapterModes 0 1",  // 800 x 600
      "enumAdapterModes 0 2",  // 1024 x 768
      "enumAdapterModes 0 3",  // 640 x 480 at 32 bits
      "checkDeviceFormat 0 display X8R8G8B8 usage 0x2 type 1 D32 -> 0x00000000",
      "createDevice 0 type 1 flags 0x42 640x480 X8R8G8B8 buffers 2 swap 2 fullScreen depth D32 flags 0x1 refresh 60 "
      "interval 0x80000000",
  };
  // The 13 vertex shaders (two pre-lit ones and five bump ones among them) and the 8 pixel shaders.
  const int declared[13] = {3, 3, 3, 3, 3, 5, 5, 5, 5, 5, 3, 3, 3};
  char line[64];
  // A creation leaves two lines in the recording, the call with its element count and the handle
  // it returned, so the list grows by 26 lines here.
  for (int i = 0; i < 13; ++i) {
    std::snprintf(line, sizeof line, "createVertexShader (%d elements)", declared[i]);
    expected.push_back(line);
    std::snprintf(line, sizeof line, "-> 0x%X", 0x10000 + i);
    expected.push_back(line);
  }
  for (int i = 0; i < 8; ++i) {
    expected.push_back("createPixelShader ()");
    // Both kinds of shader draw their handles from one counter. The vertex shaders take 0x10000 to
    // 0x1000C, so the first pixel shader gets 0x10000 + 13 = 0x1000D and the last 0x10014. One
    // more vertex shader shifts all the pixel shader handles.
    std::snprintf(line, sizeof line, "-> 0x%X", 0x1000D + i);
    expected.push_back(line);
  }
  expected.push_back("setViewport 0 0 640 480 0 1");
  // Eleven sides from 1 to 1024, with two staging surfaces per side: the A8R8G8B8 one has the odd
  // number 2i + 1, the R5G6B5 one the even number 2i + 2. Side 64 is i = 6 and so has surfaces 13
  // and 14; the texture tests below name surfaces by this numbering.
  for (int i = 0; i <= 10; ++i) {
    const int side = 1 << i;
    expected.push_back("createImageSurface " + std::to_string(side) + "x" + std::to_string(side) + " A8R8G8B8");
    expected.push_back("-> surface" + std::to_string(2 * i + 1));
    expected.push_back("createImageSurface " + std::to_string(side) + "x" + std::to_string(side) + " R5G6B5");
    expected.push_back("-> surface" + std::to_string(2 * i + 2));
  }
  // The buffer sizes are a count times a record: 10000 vertices of 32, 24 and 32 bytes, and 10000
  // times three 16-bit indices. The known state is set between a beginScene and an endScene of its
  // own. alphaTestEnable 0 stands twice because it is recorded twice; the comparison needs both.
  for (const char* l : {"createVertexBuffer 320000 usage 0x208 format 0x112 default", "-> vertexBuffer1",
                        "createVertexBuffer 240000 usage 0x208 format 0x142 default", "-> vertexBuffer2",
                        "createVertexBuffer 320000 usage 0x208 format 0x1C4 default", "-> vertexBuffer3",
                        "createIndexBuffer 60000 usage 0x208 index16 default", "-> indexBuffer1", "beginScene",
                        "setRenderState fillMode solid", "setRenderState shadeMode gouraud",
                        "setRenderState alphaTestEnable 0", "setRenderState lastPixel 0", "setRenderState srcBlend one",
                        "setRenderState destBlend invSrcAlpha", "setRenderState cullMode none",
                        "setRenderState ditherEnable 1", "setRenderState alphaBlendEnable 0",
                        "setRenderState fogEnable 0", "setRenderState fogColor 0x00000000",
                        "setRenderState specularEnable 0", "setRenderState zVisible 0", "setRenderState zEnable 0",
                        "setRenderState zWriteEnable 0", "setRenderState zFunc always", "setRenderState alphaRef 0",
                        "setRenderState alphaFunc greater", "setRenderState alphaTestEnable 0",
                        "setRenderState clipping 1", "setRenderState lighting 0", "setRenderState stencilZFail keep",
                        "setRenderState stencilFail keep", "setRenderState stencilRef 1",
                        "setRenderState stencilMask 0xFFFFFFFF", "setRenderState stencilWriteMask 0xFFFFFFFF",
                        "endScene"})
    expected.push_back(l);
  // Without this stop, a set-up that ended early would send the iterators below past the end of
  // the recording.
  ASSERT_GE(all.size(), expected.size());
  // The expected lines are compared with the front of the recording alone; what follows them is
  // looked at separately, by kind of call.
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + long(expected.size())), expected);
  // Then three cleared frames shown; with shaders the light and material
  // reach the device as constants only.
  const std::vector<std::string> rest(all.begin() + long(expected.size()), all.end());
  // The filter drops the other calls between the frames, so the check holds the order clear,
  // present, three times over, and not what else a frame sends.
  const std::vector<std::string> frames = only(rest, {"clear", "present"});
  EXPECT_EQ(frames, (std::vector<std::string>{"clear target 0x00000000 1 0 (0 rectangles)", "present",
                                              "clear target 0x00000000 1 0 (0 rectangles)", "present",
                                              "clear target 0x00000000 1 0 (0 rectangles)", "present"}));
  EXPECT_TRUE(only(rest, {"setMaterial", "setLight", "lightEnable"}).empty());
  // The device is given up here because the cases below start the same block again from init.
  t.APIDLLkill();

  // Without shaders (the card has none, or render.ini says so): no shader
  // is made, and the stored material and light go to the device.
  struct FixedFunction {
    const char* simulation;
    // A null leaves the folder without a render.ini. That case has to come first: the file the
    // second case writes stays in mDir and would reach any case after it.
    const char* renderIni;
  } fixedCases[] = {{"shaders=0", nullptr}, {"", "[Graphics]\nuseFixedFunctionPipe=1\n"}};
  for (const FixedFunction& f : fixedCases) {
    SCOPED_TRACE(f.simulation);
    setenv("DUNECREST_D3D_SIMULATE", f.simulation, 1);
    if (f.renderIni) mDir.write("system/render.ini", f.renderIni);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    // The recording is emptied after init, so that the counts below belong to the setting of the
    // mode.
    lines();
    ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
    const std::vector<std::string> setUp = lines();
    // The two ways to the fixed-function pipeline, a card without shaders and the player's switch,
    // have to end the same: no shader of either kind is created even where the card could run it.
    EXPECT_TRUE(only(setUp, {"createVertexShader", "createPixelShader"}).empty());
    EXPECT_EQ(only(setUp, {"setMaterial"}).size(), 1u);
    // The full line is light 0 switched on. Counting exactly one of it, and one material, also
    // catches a set-up that sends them twice.
    EXPECT_EQ(only(setUp, {"lightEnable 0 1"}).size(), 1u);
    t.APIDLLkill();
  }
}

// Setting a mode puts the pointer on the frame's last pixel, then hides it;
// leaving the mode shows it again.
TEST_F(Direct3DDriver, SettingAModeMovesThePointerToTheLastPixelAndHidesIt) {
  // The target is the last pixel, not the size: 640 x 480 gives 639,479 and 800 x 600 gives
  // 799,599.
  struct Case {
    int32_t width, height;
    const char* move;
  } cases[] = {{640, 480, "move 639,479"}, {800, 600, "move 799,599"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    setenv("DUNECREST_D3D_SIMULATE", "", 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    // Calls made by init are forgotten here, so the whole list can be compared below.
    gCursorCalls.clear();
    ASSERT_EQ(t.APIDLLsetVideoMode2(c.width, c.height, 32, mRows.data()), 1);
    // Comparing the complete list fixes the order too: the pointer is moved first and hidden
    // second, and nothing else touches it while the mode is set.
    EXPECT_EQ(gCursorCalls, (std::vector<std::string>{c.move, "show 0"}));
    ASSERT_EQ(t.APIDLLrestoreVideoMode(), 1);
    // The last call alone is checked, so leaving the mode may do other things with the pointer as
    // long as it ends up visible.
    EXPECT_EQ(gCursorCalls.back(), "show 1");
    t.APIDLLkill();
  }
}

// Each case describes an adapter and a request, and names either a part of the made device's line
// or the report the program ends with. Both paths share the start; the failing ones leave the loop
// early, as there is no device to look at.
TEST_F(Direct3DDriver, ModesDepthFormatsAndDeviceCreationFollowTheAdapter) {
  // The cases cover the choices of the set-up. At 32 bits D32 gives way to D24S8, while D24X8
  // alone is refused. At 16 bits the depth is D16. When the first device creation fails, a second
  // try with one back buffer instead of two succeeds. A window is made as 0x0 with its own swap
  // value, and works at 16 bits even if the adapter lists no 16-bit mode.
  struct Case {
    const char* simulation;
    const char* renderIni;
    int32_t bits;
    const char* device;    // what the made device's line contains; null: the program ends
    const char* failure;   // the report when it ends
  } cases[] = {
      {"depth=D24S8,D16", nullptr, 32, "640x480 X8R8G8B8 buffers 2 swap 2 fullScreen depth D24S8", nullptr},
      {"depth=D32,D16", nullptr, 16, "640x480 R5G6B5 buffers 2 swap 2 fullScreen depth D16", nullptr},
      {"", "[Graphics]\nwindowMode=1\n", 32, "0x0 X8R8G8B8 buffers 1 swap 3 windowed depth D32", nullptr},
      {"modes=800x600x32", "[Graphics]\nwindowMode=1\n", 16, "0x0 R5G6B5 buffers 1 swap 3 windowed depth D16",
       nullptr},
      {"fail=createDevice:1", nullptr, 32, "640x480 X8R8G8B8 buffers 1 swap 2", nullptr},
      {"modes=800x600x32,640x480x16", nullptr, 32, nullptr, "Can't find valid video mode"},
      {"depth=D24X8", nullptr, 32, nullptr, "Can't find a Z buffer format"},
      {"fail=createDevice", nullptr, 32, nullptr,
       "Cannot create hardware vertex processing device.  Please check with your hardware manufacturer to make sure "
       "that your video card indeed has hardware vertex processing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.simulation << " / " << (c.renderIni ? c.renderIni : "no render.ini") << " / "
                                    << c.bits);
    TempDir dir;
    // The case's folder becomes the current one, so the driver reads this case's render.ini and
    // leaves its videoerr.txt here, apart from the reports of other cases.
    ScopedCurrentFolder here(dir.path());
    // A key render.ini leaves out keeps the value read last: each case says which it wants.
    dir.write("system/render.ini", c.renderIni ? c.renderIni : "[Graphics]\nwindowMode=0\n");
    setenv("DUNECREST_D3D_SIMULATE", c.simulation, 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    lines();
    if (!c.device) {
      // EXPECT_EXIT runs the call in a child process. The exit ends the child, the test's own
      // process does not get the mode set, and the report can be read afterwards because it is a
      // file.
      EXPECT_EXIT(t.APIDLLsetVideoMode2(640, 480, c.bits, mRows.data()), ::testing::ExitedWithCode(1),
                  "DirectX8 3D Driver error");
      EXPECT_EQ(dir.read("videoerr.txt"), std::string("Video card error message\n\n") + c.failure + "\n");
      continue;
    }
    ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, c.bits, mRows.data()), 1);
    const std::vector<std::string> all = lines();
    // A refused first try leaves its createDevice line in the recording as well.
    const std::vector<std::string> made = only(all, {"createDevice"});
    ASSERT_FALSE(made.empty());
    // The last line is the device in use: in the retry case the first says buffers 2 and the last
    // buffers 1. The text is searched for inside the line, as the adapter number and creation
    // flags stand before it.
    EXPECT_NE(made.back().find(c.device), std::string::npos) << made.back();
    // A window takes the display's mode without looking through the modes.
    if (c.renderIni) {
      // In this table a case with a render.ini is a windowed case, so the pointer serves as the
      // test for a window. A full-screen case with its own render.ini would need another way to
      // tell them apart.
      EXPECT_TRUE(only(all, {"enumAdapterModes"}).empty());
      EXPECT_EQ(only(all, {"adapterDisplayMode"}).size(), 1u);
    }
    // At 16 bits the depth format is never asked about.
    if (c.bits == 16) {
      // A 16-bit mode takes D16 as it is; the 32-bit formats are the ones the adapter is asked
      // about.
      EXPECT_TRUE(only(all, {"checkDeviceFormat"}).empty());
    }
    t.APIDLLkill();
  }
}

// A buffer's size in bytes shows the count that survived the clamping. kMaxVertex and
// kMaxVertexD3DTL count records of 32 bytes, kMaxVertexDX8L records of 24, and kMaxIndex groups of
// three 16-bit indices, 6 bytes. So 2000 gives 64000, 5 gives 120, and 999999999 is cut to 262144
// x 32 = 8388608.
TEST_F(Direct3DDriver, RenderIniSizesAndCountsAreClampedToWhatTheDriverCanUse) {
  struct Case {
    const char* renderIni;
    // These are in the order of creation: untransformed, pre-lit and screen vertices, then
    // indices. The space at the end of a text keeps 120 from matching 1200. Zero and negative
    // counts come out as one record, 32 or 6 bytes; a count of 1 for the screen vertices is raised
    // to two, 64 bytes.
    const char* buffers[4];
  } cases[] = {
      {nullptr,
       {"createVertexBuffer 320000 ", "createVertexBuffer 240000 ", "createVertexBuffer 320000 ",
        "createIndexBuffer 60000 "}},
      // A small buffer is kept as the player set it; none is empty, and a
      // line strip's smallest piece is two screen vertices.
      {"[Graphics]\nkMaxVertex=2000\nkMaxVertexDX8L=5\nkMaxVertexD3DTL=999999999\nkMaxIndex=-3\n",
       {"createVertexBuffer 64000 ", "createVertexBuffer 120 ", "createVertexBuffer 8388608 ",
        "createIndexBuffer 6 "}},
      {"[Graphics]\nkMaxVertex=0\nkMaxVertexDX8L=100\nkMaxVertexD3DTL=1\nkMaxIndex=1000\n",
       {"createVertexBuffer 32 ", "createVertexBuffer 2400 ", "createVertexBuffer 64 ",
        "createIndexBuffer 6000 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renderIni ? c.renderIni : "no render.ini");
    TempDir dir;
    ScopedCurrentFolder here(dir.path());
    // The case without a file is the first for a reason: a key that is left out keeps the value
    // read last, so after the other cases it would no longer show the built-in sizes.
    if (c.renderIni) dir.write("system/render.ini", c.renderIni);
    setenv("DUNECREST_D3D_SIMULATE", "", 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    lines();
    ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
    const std::vector<std::string> made = only(lines(), {"createVertexBuffer", "createIndexBuffer"});
    // The four comparisons below index this list, so a missing buffer has to stop the case here.
    ASSERT_EQ(made.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(startsWith(made[size_t(i)], c.buffers[i])) << made[size_t(i)];
    t.APIDLLkill();
  }
  // The mip chain: at most as many levels as the side has; 0 levels asks
  // the device for the whole chain.
  struct Mips {
    // Side 256 can be halved down to 1 in nine levels, 256, 128, 64 and so on to 1, so a request
    // for 40 is cut to 9. The 0 is passed on as it stands. mipMapFlag=256 is there to let a
    // texture of this side have levels at all.
    const char* renderIni;
    const char* texture;
  } mips[] = {{"[Graphics]\nmipLevelCount=40\n[Textures]\nmipMapFlag=256\n", "createTexture 256x256 levels 9 "},
              {"[Graphics]\nmipLevelCount=0\n[Textures]\nmipMapFlag=256\n", "createTexture 256x256 levels 0 "}};
  for (const Mips& m : mips) {
    SCOPED_TRACE(m.renderIni);
    TempDir dir;
    ScopedCurrentFolder here(dir.path());
    dir.write("system/render.ini", m.renderIni);
    setenv("DUNECREST_D3D_SIMULATE", "", 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
    // The recording is emptied after the mode is set, so the texture found below is the one the
    // select makes.
    lines();
    selectPalettised(3, "rock.raw", 256, 0);
    const std::vector<std::string> made = only(lines(), {"createTexture"});
    // One texture is made however many levels it has; the levels are part of that one call.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(startsWith(made[0], m.texture)) << made[0];
    t.APIDLLkill();
  }
}

// render.ini values the driver can use are taken as written: only 1 in
// vertexIndexFormat passes the buffer position as the least index; a render
// texture or cube map takes the side asked for, power of two or not; a mip
// level count of 0 gives a texture the whole chain, every level uploaded.
TEST_F(Direct3DDriver, RenderIniValuesAreTakenAsWritten) {
  struct Case {
    const char* renderIni;
    // The text covers the second draw only. The first quad starts at vertex 0, where the least
    // index is 0 under either rule; the second starts at vertex 4, behind the first quad's four,
    // so 4 or 0 tells the two rules apart.
    const char* secondDraw;
  } formats[] = {{"[Graphics]\nvertexIndexFormat=1\n", "drawIndexedPrimitive triangleList min 4 vertices 4"},
                 {"[Graphics]\nvertexIndexFormat=2\n", "drawIndexedPrimitive triangleList min 0 vertices 4"},
                 {"[Graphics]\nvertexIndexFormat=-1\n", "drawIndexedPrimitive triangleList min 0 vertices 4"},
                 {"", "drawIndexedPrimitive triangleList min 0 vertices 4"}};
  for (const Case& c : formats) {
    SCOPED_TRACE(c.renderIni);
    TempDir dir;
    ScopedCurrentFolder here(dir.path());
    dir.write("system/render.ini", c.renderIni);
    setenv("DUNECREST_D3D_SIMULATE", "", 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
    // The draws need an open scene: outside one, drawQuad answers 0 and nothing is recorded.
    ASSERT_EQ(t.APIDLLbeginScene(), 1);
    lines();
    ASSERT_EQ(drawQuad(0), 1);
    ASSERT_EQ(drawQuad(0), 1);
    const std::vector<std::string> draws = only(lines(), {"drawIndexedPrimitive"});
    ASSERT_EQ(draws.size(), 2u);
    // The line is cut before its start index, which belongs to the index buffer's filling and not
    // to the rule under test.
    EXPECT_EQ(draws[1].substr(0, draws[1].find(" start ")), c.secondDraw);
    t.APIDLLendScene();
    t.APIDLLkill();
  }

  {
    // Neither side is a power of two, 100 for the render texture and 48 for the cube map, so
    // rounding up or down would show in the recorded size.
    TempDir dir;
    ScopedCurrentFolder here(dir.path());
    dir.write("system/render.ini",
              "[Graphics]\nrenderTextureCount=1\nrenderTextureSize=100\ncubeMapCount=1\ncubeMapSize=48\n");
    setenv("DUNECREST_D3D_SIMULATE", "", 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    lines();
    ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
    const std::vector<std::string> made =
        only(lines(), {"createCubeTexture", "createTexture", "createDepthStencilSurface"});
    std::vector<std::string> sides;
    // This keeps the first two words of a line: the inner find gives the first space, the outer
    // one the next space after it. So a line beginning "createTexture 100x100 levels" becomes
    // "createTexture 100x100", without the format and usage.
    for (const std::string& m : made) sides.push_back(m.substr(0, m.find(' ', m.find(' ') + 1)));
    // The two sides are looked for anywhere in the list, so the order in which the targets are
    // made, and other surfaces made beside them, do not matter here.
    EXPECT_NE(std::find(sides.begin(), sides.end(), "createCubeTexture 48"), sides.end()) << testing::PrintToString(made);
    EXPECT_NE(std::find(sides.begin(), sides.end(), "createTexture 100x100"), sides.end()) << testing::PrintToString(made);
    t.APIDLLkill();
  }
}

// Direct3D 8 refuses to reset a device while resources in the default pool are alive. The test
// follows that rule through both halves: all references dropped at the loss of focus, then a reset
// with nothing left over and the set-up made anew.
TEST_F(Direct3DDriver, FocusLossReleasesEveryResourceAndTheReturnMakesThemAgain) {
  // Without shaders the material and the light go to the device as calls of their own, which lets
  // the second half count them.
  start("shaders=0");
  selectPalettised(1, "a.raw", 64, 0);
  // The second texture has an opacity plane and sits in slot 1, so both staging formats, two slots
  // and two cache entries are in use when the focus is lost.
  selectPalettised(2, "b.raw", 32, 1, true);
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  ASSERT_EQ(drawQuad(kPolyTextured | kPolyDepthTest | kPolyDepthWrite), 1);
  ASSERT_EQ(t.APIDLLendScene(), 1);
  lines();
  ASSERT_EQ(t.APIDLLvideoSave(), 1);
  // The device lets go of what it holds, then every staging surface, texture
  // and buffer drops its last reference.
  int gone = 0;
  // A resource is gone when its release line ends in a count of 0. Releases that leave references
  // are not counted, and a count of 10 does not pass either, as the last four characters would
  // then be "> 10".
  for (const std::string& l : only(lines(), {"release"})) gone += l.substr(l.size() - 4) == "-> 0" ? 1 : 0;
  // The sum is 22 staging surfaces, two for each of 11 sides, 2 textures, and 4 buffers, three for
  // vertices and one for indices.
  EXPECT_EQ(gone, 22 + 2 + 4);
  // The cache entry is emptied together with its texture, so the texture of side 64 is no longer
  // counted.
  EXPECT_EQ(t.APIDLLgetTextureInfo(64), 0);

  ASSERT_EQ(t.APIDLLvideoRestore(), 1);
  const std::vector<std::string> back = lines();
  ASSERT_FALSE(back.empty());
  // The reset is the first call of the return. Its own count of default-pool resources alive has
  // to be 0, which depends on the releases made in APIDLLvideoSave.
  EXPECT_EQ(back[0], "reset 640x480 X8R8G8B8 buffers 2 fullScreen depth D32 (0 default-pool resources alive)");
  // The driver's own resources come back without the game's help. The textures do not: their
  // pictures belong to the game, which has to select them again.
  EXPECT_EQ(only(back, {"createImageSurface"}).size(), 22u);
  EXPECT_EQ(only(back, {"createVertexBuffer", "createIndexBuffer"}).size(), 4u);
  EXPECT_EQ(only(back, {"setMaterial"}).size(), 1u);
  EXPECT_EQ(only(back, {"setLight "}).size(), 1u);
  // The game selects its textures again; drawing goes on.
  selectPalettised(1, "a.raw", 64, 0);
  // The same name, side and slot as before the loss makes a new texture, because the entry no
  // longer holds one.
  EXPECT_EQ(only(lines(), {"createTexture"}).size(), 1u);
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  EXPECT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_EQ(only(lines(), {"drawIndexedPrimitive"}).size(), 1u);
}

// While the frame is locked, the game's row table points into the back buffer; unlocking puts the
// old pointers back. The test follows the table through a lock, a second lock, an unlock and one
// unlock too many.
TEST_F(Direct3DDriver, TheLockedFrameLendsItsRowsToTheGame) {
  start("");
  // A copy of the row pointers, not of the pixels: it is compared with the table after each
  // unlock.
  std::vector<uint8_t*> saved = mRows;
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  lines();
  ASSERT_EQ(t.APIDLLlockFrame(), 1);
  // Direct3D wants the scene closed before the game writes to the back buffer, so the open scene
  // is ended first. The target is then fetched and locked, in that order.
  EXPECT_EQ(only(lines(), {"endScene", "getRenderTarget", "lockRect"}),
            (std::vector<std::string>{"endScene", "getRenderTarget", "lockRect backBuffer flags 0x800"}));
  // Rows of a 640-pixel frame at 32 bits lie 640 x 4 = 2560 bytes apart. The rising addresses also
  // show that row 0 is the top one.
  for (int y = 1; y < 480; ++y) ASSERT_EQ(mRows[size_t(y)] - mRows[size_t(y - 1)], 640 * 4) << y;
  EXPECT_EQ(mRows[480], saved[480]);  // only the mode's rows
  ASSERT_EQ(t.APIDLLlockFrame(), 1);
  // Locking a locked frame answers 1 without going to the device. Locks are not counted: the one
  // unlock that follows ends both.
  EXPECT_TRUE(only(lines(), {"lockRect"}).empty());
  ASSERT_EQ(t.APIDLLunlockFrame(), 1);
  // The device holds the back buffer as its target: one reference is left.
  EXPECT_EQ(only(lines(), {"unlockRect", "release"}),
            (std::vector<std::string>{"unlockRect backBuffer", "release backBuffer -> 2"}));
  EXPECT_EQ(mRows, saved);
  // With nothing locked, an unlock answers 0 and leaves the row table alone, so a surplus call
  // cannot put stale pointers into it.
  EXPECT_EQ(t.APIDLLunlockFrame(), 0);
  EXPECT_EQ(mRows, saved);
  t.APIDLLkill();

  // A refused lock lends nothing.
  start("fail=lockRect");
  // The row table is to be changed after the lock has succeeded. A refusal therefore leaves the
  // game's own rows in place, and the unlock that follows finds nothing to undo.
  EXPECT_EQ(t.APIDLLlockFrame(), 0);
  EXPECT_EQ(mRows, saved);
  EXPECT_EQ(t.APIDLLunlockFrame(), 0);
}

// A 256-entry palette of byte triples is turned into 16-bit pixels, and mColour receives the
// numbers that describe the packing. The mode decides both, so the test runs once at 16 and once
// at 32 bits.
TEST_F(Direct3DDriver, TheColourTableFollowsTheModesPixels) {
  std::vector<uint8_t> palette(768, 0);
  const uint8_t white[3] = {255, 255, 255}, dim[3] = {8, 4, 8}, mixed[3] = {0x12, 0x34, 0x56};
  // Entry n of the palette starts at byte 3n, so these go to entries 1, 2 and 3, and entry 0 stays
  // black.
  std::memcpy(&palette[3], white, 3);
  std::memcpy(&palette[6], dim, 3);
  std::memcpy(&palette[9], mixed, 3);
  uint16_t table[256] = {};
  start("", 16);
  ASSERT_EQ(t.APIDLLsetColorTable16(palette.data(), table), 1);
  // The nine numbers are three per colour, red first: the shift to the left, the divisor, and the
  // divisor as a power of two. Red in 5-6-5 is shifted by 11 and divided by 8 = 2^3; green is
  // shifted by 5 and divided by 4 = 2^2.
  EXPECT_EQ(std::vector<int32_t>(mColour, mColour + 9), (std::vector<int32_t>{11, 8, 3, 5, 4, 2, 0, 8, 3}));
  EXPECT_EQ(table[1], 0xFFFF);
  // The values 8, 4 and 8 are the smallest that survive the division, one step in each field: 1 <<
  // 11 | 1 << 5 | 1 = 0x0821.
  EXPECT_EQ(table[2], 0x0821);
  // In numbers: 0x12 / 8 = 2, 0x34 / 4 = 13 and 0x56 / 8 = 10, which pack to 0x11AA.
  EXPECT_EQ(table[3], (0x12 / 8) << 11 | (0x34 / 4) << 5 | 0x56 / 8);
  t.APIDLLkill();
  start("", 32);
  ASSERT_EQ(t.APIDLLsetColorTable16(palette.data(), table), 1);
  // At 32 bits the colours keep all 8 bits, so the divisors are 1 and the shifts 16, 8 and 0.
  EXPECT_EQ(std::vector<int32_t>(mColour, mColour + 9), (std::vector<int32_t>{16, 1, 0, 8, 1, 0, 0, 1, 0}));
  // The table's elements have 16 bits whatever the mode, so 0x123456 leaves 0x3456 and the red
  // byte is lost.
  EXPECT_EQ(table[3], uint16_t(0x123456));  // cut to 16 bits
}

TEST_F(Direct3DDriver, VideoMemoryIsTheTextureMemoryMeasuredAtSetUp) {
  start("texmem=12345678");
  // The two results start at 7 so that the zeros expected below prove they were written and not
  // just left.
  int32_t total = 0, second = 7, third = 7;
  // One missing pointer makes the whole call answer 0; the total is then checked after the
  // complete call only.
  EXPECT_EQ(t.APIDLLgetVideoMemory(&total, nullptr, &third), 0);
  ASSERT_EQ(t.APIDLLgetVideoMemory(&total, &second, &third), 1);
  EXPECT_EQ(total, 12345678);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 0);
}

// ---------------------------------------------------------------- textures

TEST_F(Direct3DDriver, ATextureIsUploadedOnlyWhenItsEntryDoesNotHoldIt) {
  // A new device gives its textures numbers from 1, which the expected lines below count on.
  start("");
  selectPalettised(5, "Rock.raw", 64, 0);
  // Without an opacity plane the format is R5G6B5. The picture is written into the staging surface
  // of its side, number 14 for 64, and copied from there to level 0. The reference taken for that
  // level is then dropped, which leaves the one held by the cache.
  EXPECT_EQ(lines(), (std::vector<std::string>{"createTexture 64x64 levels 1 usage 0x0 R5G6B5 default", "-> texture1",
                                               "lockRect surface14 flags 0x800", "unlockRect surface14",
                                               "getSurfaceLevel texture1 0", "copyRects surface14 -> texture1/0 (0 rectangles)",
                                               "release texture1 -> 1"}));
  // The handle reported is the one of the reference that was selected, 5, and not the number of
  // the device's texture.
  EXPECT_EQ(t.APIDLLgetTextureHandle(), 5);
  // The name is compared without regard to case, and another slot is no reason to upload: the
  // entry is the same whatever slot it is put in.
  selectPalettised(5, "ROCK.RAW", 64, 1);  // held: nothing goes to the device
  EXPECT_TRUE(lines().empty());
  // Another side, an opacity plane, another name: the entry is made again.
  selectPalettised(5, "rock.raw", 128, 0);
  std::vector<std::string> l = lines();
  // The old texture is released before the new one is made, so the two do not need memory at the
  // same time.
  EXPECT_EQ(l[0], "release texture1 -> 0");
  EXPECT_EQ(only(l, {"createTexture"}), std::vector<std::string>{"createTexture 128x128 levels 1 usage 0x0 R5G6B5 default"});
  // An opacity plane needs 8 bits of alpha, so the same name and side now call for A8R8G8B8, and
  // the R5G6B5 texture cannot be kept.
  selectPalettised(5, "rock.raw", 128, 0, true);
  EXPECT_EQ(only(lines(), {"createTexture"}),
            std::vector<std::string>{"createTexture 128x128 levels 1 usage 0x0 A8R8G8B8 default"});
  selectPalettised(5, "sand.raw", 128, 0, true);
  EXPECT_EQ(only(lines(), {"createTexture"}).size(), 1u);
  // An update uploads again into the same texture.
  std::vector<uint32_t> pixels(128 * 128, 0x80FFFFFF);
  TextureRef sand(5, "sand.raw");
  ASSERT_EQ(t.APIDLLupdateTextureBGRA(sand.ref(), 128, pixels.data(), 1, 0), 1);
  l = lines();
  EXPECT_TRUE(only(l, {"createTexture"}).empty());
  // The fourth texture made in this test is the one for sand.raw, after 64, 128 and 128 with
  // opacity. Surface 15 is the A8R8G8B8 one of side 128. An update thus keeps the texture and
  // replaces its pixels.
  EXPECT_EQ(only(l, {"copyRects"}), std::vector<std::string>{"copyRects surface15 -> texture4/0 (0 rectangles)"});

  // Counting and emptying the cache.
  selectPalettised(6, "a.raw", 64, 0);
  selectPalettised(7, "b.raw", 64, 0);
  selectPalettised(8, "c.raw", 64, 0);
  // The count goes by side: handles 6, 7 and 8 hold side 64, handle 5 holds side 128.
  EXPECT_EQ(t.APIDLLgetTextureInfo(64), 3);
  EXPECT_EQ(t.APIDLLgetTextureInfo(128), 1);
  lines();
  ASSERT_EQ(t.APIDLLresetTextureCache(), 1);
  l = lines();
  // Emptying the cache also clears the four stages of the device, which would otherwise go on
  // holding textures the cache has given up.
  EXPECT_EQ(only(l, {"setTexture"}), (std::vector<std::string>{"setTexture 0 none", "setTexture 1 none",
                                                                "setTexture 2 none", "setTexture 3 none"}));
  // Four releases for the four entries counted above, three of side 64 and one of side 128.
  EXPECT_EQ(only(l, {"release texture"}).size(), 4u);
  EXPECT_EQ(t.APIDLLgetTextureInfo(64), 0);
  // References without an entry are refused.
  std::vector<uint8_t> indices(64 * 64, 0), palette(768, 0);
  // Both handles lie outside the cache, one on each side of it. The picture and palette passed
  // with them are complete, so the handle is the reason for the refusal.
  for (int32_t handle : {-1, 4096}) {
    TextureRef bad(handle, "bad.raw");
    EXPECT_EQ(t.APIDLLselectTexture(bad.ref(), 64, indices.data(), palette.data(), nullptr, 0), 0);
  }
  // The refusal comes before any call of the device, so no half-made texture is left behind.
  EXPECT_TRUE(lines().empty());
}

TEST_F(Direct3DDriver, MipChainsAndHalfSizeTexturesTakeTheirLevelsFromTheStagingSurfaces) {
  // mipMapFlag is tested bit by bit against the side the game asks for: 256 gives levels to side
  // 256 and not to 128, 65535 to all the sides here. With useAGP 0 the texture has half the side.
  // The last case shows the order: bit 64 matches the side asked for, although the texture made is
  // 32 x 32, whose six levels cap the 11 wanted.
  struct Case {
    int32_t mipMapFlag, mipLevelCount, useAGP, size;
    const char* texture;
    // The surface numbers follow from the side, 2i + 2 for R5G6B5 with side 2^i. Side 256 is i =
    // 8, surface 18; the next level, 128, takes surface 16, and so on down to surface 2 for the
    // level of one texel.
    std::vector<std::string> copies;  // staging surface -> level, largest first
  } cases[] = {
      {0, 3, 1, 256, "createTexture 256x256 levels 1", {"surface18 -> texture1/0"}},
      {0, 3, 0, 256, "createTexture 128x128 levels 1", {"surface16 -> texture1/0"}},
      {256, 3, 1, 256, "createTexture 256x256 levels 3",
       {"surface18 -> texture1/0", "surface16 -> texture1/1", "surface14 -> texture1/2"}},
      {256, 3, 1, 128, "createTexture 128x128 levels 1", {"surface16 -> texture1/0"}},
      // The setup list's mipMapFlag for this driver (every size) with the
      // built-in level count, at both texture details.
      {65535, 3, 1, 256, "createTexture 256x256 levels 3",
       {"surface18 -> texture1/0", "surface16 -> texture1/1", "surface14 -> texture1/2"}},
      {65535, 3, 0, 256, "createTexture 128x128 levels 3",
       {"surface16 -> texture1/0", "surface14 -> texture1/1", "surface12 -> texture1/2"}},
      {64, 11, 0, 64, "createTexture 32x32 levels 6",
       {"surface12 -> texture1/0", "surface10 -> texture1/1", "surface8 -> texture1/2", "surface6 -> texture1/3",
        "surface4 -> texture1/4", "surface2 -> texture1/5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mipMapFlag " << c.mipMapFlag << " levels " << c.mipLevelCount << " agp "
                                    << c.useAGP << " size " << c.size);
    TempDir dir;
    ScopedCurrentFolder here(dir.path());
    dir.write("system/render.ini", "[Graphics]\nmipLevelCount=" + std::to_string(c.mipLevelCount) +
                                       "\n[Textures]\nmipMapFlag=" + std::to_string(c.mipMapFlag) + "\n");
    mUseAGP = c.useAGP;
    setenv("DUNECREST_D3D_SIMULATE", "", 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
    lines();
    selectPalettised(1, "pic.raw", c.size, 0);
    const std::vector<std::string> l = lines();
    ASSERT_FALSE(l.empty());
    EXPECT_TRUE(startsWith(l[0], c.texture)) << l[0];
    std::vector<std::string> copies;
    for (const std::string& line : only(l, {"copyRects "}))
      copies.push_back(line.substr(10, line.find(" (") - 10));
    EXPECT_EQ(copies, c.copies);
    t.APIDLLkill();
  }
}

TEST_F(Direct3DDriver, TexturesBadForTheCacheEndTheProgramWithTheirReport) {
  // Side 48 is no power of two. Side 2048 is one but lies above 1024, the largest staging surface.
  // The third case has a good side and too little memory: 64 x 64 texels of 2 bytes are 8192 bytes
  // against 1000.
  struct Case {
    const char* simulation;
    int32_t size;
    const char* report;
  } cases[] = {
      {"", 48, "Unknown texture size : 48"},
      {"", 2048, "Unknown texture size : 2048"},
      {"texmem=1000", 64, "Out of texture memory.  Please lower the texture detail, resolution, or bit depth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    start(c.simulation);
    // The picture has its full size even for the sides that are refused, so the driver has real
    // memory behind the pointers whenever it looks at them.
    std::vector<uint8_t> indices(size_t(c.size) * size_t(c.size), 0), palette(768, 0);
    TextureRef ref(1, "pic.raw");
    // The select ends a child process, so the kill below still finds the driver as start left it.
    EXPECT_EXIT(t.APIDLLselectTexture(ref.ref(), c.size, indices.data(), palette.data(), nullptr, 0),
                ::testing::ExitedWithCode(1), "DirectX8 3D Driver error");
    EXPECT_EQ(mDir.read("videoerr.txt"), std::string("Video card error message\n\n") + c.report + "\n");
    t.APIDLLkill();
  }
  // The side is checked when a picture is uploaded: a select without one
  // makes the texture of any power-of-two side and answers 1.
  start("");
  TextureRef ref(2, "big.raw");
  // With no picture there is nothing to pass through a staging surface, and the limit of 1024 does
  // not apply: the texture is made empty at 2048.
  EXPECT_EQ(t.APIDLLselectTexture(ref.ref(), 2048, nullptr, nullptr, nullptr, 0), 1);
  const std::vector<std::string> made = only(lines(), {"createTexture"});
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(startsWith(made[0], "createTexture 2048x2048 levels 1 ")) << made[0];
}

// The game names one slot per select, but uploading puts the texture into slot 0 too. Drawings
// that rely on slot 0 after an upload to another slot get the uploaded texture, and the test fixes
// this for a select and for an update.
TEST_F(Direct3DDriver, AnUploadAlsoPutsItsTextureIntoSlotZero) {
  start("");
  selectPalettised(1, "base.raw", 64, 0);    // texture1 in slot 0
  selectPalettised(2, "detail.raw", 32, 1);  // texture2, uploaded: in slot 1 and in slot 0
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  lines();
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  // The plain blend type draws with slot 0 alone, so its texture shows which of the two selects
  // left its mark there.
  EXPECT_EQ(only(lines(), {"setTexture 0"}), std::vector<std::string>{"setTexture 0 texture2"});
  // A select that finds its texture held uploads nothing: only its slot changes.
  selectPalettised(1, "base.raw", 64, 0);
  // This select names slot 1 and finds its texture held, so slot 0 keeps what the line before put
  // there.
  selectPalettised(2, "detail.raw", 32, 1);
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_EQ(only(lines(), {"setTexture 0"}), std::vector<std::string>{"setTexture 0 texture1"});
  // An update uploads again, so slot 0 takes it too.
  std::vector<uint8_t> indices(32 * 32, 1), palette(768, 0x40);
  TextureRef ref(2, "detail.raw");
  // The handle and side are those already held. The new pixels go into the same texture2, and the
  // upload alone moves it into slot 0.
  ASSERT_EQ(t.APIDLLupdateTexture(ref.ref(), 32, indices.data(), palette.data(), nullptr, 1), 1);
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_EQ(only(lines(), {"setTexture 0"}), std::vector<std::string>{"setTexture 0 texture2"});
}

// ---------------------------------------------------------------- render states

TEST_F(Direct3DDriver, EachBlendTypeBindsItsSlotsAndSetsItsStages) {
  // From a new device (whose stage states are the device's defaults), a
  // textured draw with slots 0, 1 and 2 holding texture1, texture2 and
  // texture3. States equal to what the device holds are not sent.
  const std::vector<std::string> filters0 = {"setTextureStageState 0 magFilter linear",
                                             "setTextureStageState 0 minFilter linear",
                                             "setTextureStageState 0 mipFilter linear"};
  // The three filters are sent when a stage first gets a texture, because a new Direct3D device
  // does not start with linear filtering. Stages without a texture get none.
  auto filters = [](int stage) {
    const std::string s = "setTextureStageState " + std::to_string(stage);
    return std::vector<std::string>{s + " magFilter linear", s + " minFilter linear", s + " mipFilter linear"};
  };
  // The expected lists are put together from pieces in the order of sending: texture and filters
  // stage by stage, then the stage operations.
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // The part of a plain textured draw that differs from the device's defaults: colour and alpha
  // both multiplied by the vertex colour. The colour operation of stage 0 is modulate by default
  // and so does not appear.
  const std::vector<std::string> plainOps = {"setTextureStageState 0 colorArg2 diffuse",
                                             "setTextureStageState 0 alphaOp modulate",
                                             "setTextureStageState 0 alphaArg2 diffuse"};
  // For the bump types stage 0 takes the dot product of the texture and the vertex colour, which
  // here carries a direction; the alpha comes from the vertex and not from the bump texture.
  const std::vector<std::string> bumpStage0 = {"setTextureStageState 0 colorOp dotProduct3",
                                               "setTextureStageState 0 colorArg2 diffuse",
                                               "setTextureStageState 0 alphaArg1 diffuse"};
  // The cases show which slot feeds which stage. Types 1, 2 and 4 take stage 0 from slot 1 and
  // type 3 from slot 2; the others from slot 0. Type 1 puts the base texture on stage 2 and uses
  // stage 1, without a texture, to add the texture factor. Types 4, 6, 7 and 8 send no operations
  // here.
  struct Case {
    int32_t type;
    std::vector<std::string> expected;
  } cases[] = {
      {0, join({{"setTexture 0 texture1"}, filters(0), {"setTexture 1 none", "setTexture 2 none", "setTexture 3 none"},
                plainOps})},
      {1, join({{"setTexture 0 texture2"}, filters(0), {"setTexture 1 none", "setTexture 2 texture1"}, filters(2),
                {"setTexture 3 none"}, bumpStage0,
                {"setTextureStageState 1 colorOp add", "setTextureStageState 1 colorArg1 current",
                 "setTextureStageState 1 colorArg2 tFactor", "setTextureStageState 1 alphaOp selectArg1",
                 "setTextureStageState 1 alphaArg1 current", "setTextureStageState 1 texCoordIndex set 0",
                 "setTextureStageState 2 colorOp modulate", "setTextureStageState 2 alphaOp modulate",
                 "setTextureStageState 2 texCoordIndex set 0"}})},
      {2, join({{"setTexture 0 texture2"}, filters(0), {"setTexture 1 none", "setTexture 2 none", "setTexture 3 none"},
                bumpStage0})},
      {3, join({{"setTexture 0 texture3"}, filters(0), {"setTexture 1 none", "setTexture 2 none", "setTexture 3 none"},
                {"setTextureStageState 0 colorOp selectArg1", "setTextureStageState 0 textureTransformFlags count3",
                 "setTextureStageState 0 texCoordIndex cameraSpaceReflectionVector 0"}})},
      {4, join({{"setTexture 0 texture2"}, filters(0), {"setTexture 1 none", "setTexture 2 none", "setTexture 3 texture3"},
                filters(3)})},
      {5, join({{"setTexture 0 texture1"}, filters(0), {"setTexture 1 none", "setTexture 2 none", "setTexture 3 none"},
                plainOps})},
      {6, join({{"setTexture 0 texture1"}, filters(0), {"setTexture 1 texture2"}, filters(1),
                {"setTexture 2 none", "setTexture 3 none"}})},
      {7, join({{"setTexture 0 texture1"}, filters(0), {"setTexture 1 texture2"}, filters(1), {"setTexture 2 texture3"},
                filters(2), {"setTexture 3 none"}})},
      {8, join({{"setTexture 0 texture1"}, filters(0), {"setTexture 1 none", "setTexture 2 none", "setTexture 3 none"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blend type " << c.type);
    // A new device for each type: the lists hold only what differs from the defaults, so states
    // left by the type before would shorten them.
    start("");
    // The order of these selects gives the textures their numbers: handles 1, 2 and 3 become
    // texture1, texture2 and texture3.
    selectPalettised(1, "base.raw", 64, 0);
    selectPalettised(2, "second.raw", 64, 1);
    selectPalettised(3, "third.raw", 64, 2);
    selectPalettised(1, "base.raw", 64, 0);  // held: back in slot 0, which the uploads took
    EXPECT_EQ(t.APIDLLsetMultiTextureBlend(c.type), 1);
    ASSERT_EQ(t.APIDLLbeginScene(), 1);
    // The recording is emptied after the scene has begun, so the check sees the draw and not the
    // selects before it.
    lines();
    ASSERT_EQ(drawQuad(kPolyTextured), 1);
    const std::vector<std::string> l = lines();
    // The text setTexture also lets the setTextureStageState lines through, so bindings and stage
    // states are compared as one sequence.
    EXPECT_EQ(only(l, {"setTexture"}), c.expected);
    if (c.type == 1) {
      // Type 1 alone adds tFactor in a stage, so the constant has to reach the device with the
      // draw.
      EXPECT_EQ(only(l, {"setRenderState textureFactor"}).size(), 1u);
    }
    t.APIDLLkill();
  }
}

// The driver remembers the set-up it last sent and compares before a draw. The steps change one
// input at a time, the clamp, then the projection bit, then the texture bit, with unchanged draws
// in between to show that nothing is repeated.
TEST_F(Direct3DDriver, StagesAreSentAgainOnlyWhenTheirSetUpChanges) {
  start("shaders=0");
  selectPalettised(1, "base.raw", 64, 0);
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  // The first draw sends the full set-up and is thrown away with the next lines(), so the
  // following draw starts from known stages.
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  lines();
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_TRUE(only(lines(), {"setTexture"}).empty());
  // A clamp change binds all four stages again.
  ASSERT_EQ(t.APIDLLsetTextureClamp(1, 1, 0), 1);
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  // The clamp states go to stage 0 alone, the one with a texture, although all four stages are
  // bound again. The filters are not repeated, as the device already holds them.
  EXPECT_EQ(only(lines(), {"setTexture"}),
            (std::vector<std::string>{"setTexture 0 texture1", "setTextureStageState 0 addressU clamp",
                                      "setTextureStageState 0 addressV clamp", "setTexture 1 none", "setTexture 2 none",
                                      "setTexture 3 none"}));
  ASSERT_EQ(t.APIDLLsetTextureClamp(1, 1, 0), 1);  // the same pair changes nothing
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_TRUE(only(lines(), {"setTexture"}).empty());
  // The projected-coordinates bit alone: the stages and the coordinate generation.
  ASSERT_EQ(drawQuad(kPolyTextured | kPolyProjectedTexture), 1);
  // The clamp states are missing here because they have not changed since. The new states make the
  // coordinates come from the position in camera space, with the division by the last one.
  EXPECT_EQ(only(lines(), {"setTexture"}),
            (std::vector<std::string>{"setTexture 0 texture1", "setTexture 1 none", "setTexture 2 none",
                                      "setTexture 3 none", "setTextureStageState 0 textureTransformFlags count3|projected",
                                      "setTextureStageState 0 texCoordIndex cameraSpacePosition 0"}));
  // An untextured draw turns stage 0 off.
  ASSERT_EQ(drawQuad(kPolyProjectedTexture), 1);
  EXPECT_EQ(only(lines(), {"setTextureStageState 0 colorOp"}),
            std::vector<std::string>{"setTextureStageState 0 colorOp disable"});
}

// Each case goes from one set of flags to another and lists the states the change sends. A case
// from a set to itself gives an empty list, which shows that the driver compares the flags with
// those of the last draw.
TEST_F(Direct3DDriver, PolygonFlagBitsBecomeRenderStatesWhenTheyChange) {
  struct Case {
    // The first draw, with from, brings the device into the starting state; its calls are dropped
    // before the draw with to. Writing depth without testing it still needs zEnable 1, because
    // Direct3D writes no depth while zEnable is off; the test is then made harmless with zFunc
    // always. Alpha blending switches the alpha test along with it.
    uint32_t from, to;
    std::vector<std::string> states;  // beyond the blend factors sent with every draw
  } cases[] = {
      {kPolyTextured, kPolyTextured, {}},
      {kPolyTextured, kPolyTextured | kPolyAlphaBlend,
       {"setRenderState alphaBlendEnable 1", "setRenderState alphaTestEnable 1"}},
      {kPolyTextured | kPolyAlphaBlend, kPolyTextured,
       {"setRenderState alphaBlendEnable 0", "setRenderState alphaTestEnable 0"}},
      {kPolyTextured, kPolyTextured | kPolyFog,
       {"setRenderState fogEnable 1", "setRenderState fogVertexMode linear", "setRenderState fogTableMode none"}},
      {kPolyTextured, kPolyTextured | kPolyDepthTest | kPolyDepthWrite,
       {"setRenderState zEnable 1", "setRenderState zWriteEnable 1", "setRenderState zFunc lessEqual"}},
      {kPolyTextured, kPolyTextured | kPolyDepthTest,
       {"setRenderState zEnable 1", "setRenderState zWriteEnable 0", "setRenderState zFunc lessEqual"}},
      {kPolyTextured, kPolyTextured | kPolyDepthWrite,
       {"setRenderState zEnable 1", "setRenderState zWriteEnable 1", "setRenderState zFunc always"}},
      {kPolyTextured | kPolyDepthTest, kPolyTextured,
       {"setRenderState zEnable 0", "setRenderState zWriteEnable 0", "setRenderState zFunc always"}},
  };
  start("shaders=0");
  selectPalettised(1, "base.raw", 64, 0);
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.from << " -> " << c.to);
    ASSERT_EQ(drawQuad(c.from), 1);
    lines();
    ASSERT_EQ(drawQuad(c.to), 1);
    std::vector<std::string> states;
    // The states sent with every triangle draw would appear in each case, changed or not, and are
    // left out here; they are checked by themselves after the loop.
    for (const std::string& l : only(lines(), {"setRenderState"}))
      if (!startsWith(l, "setRenderState srcBlend") && !startsWith(l, "setRenderState destBlend") &&
          !startsWith(l, "setRenderState cullMode") && !startsWith(l, "setRenderState lighting"))
        states.push_back(l);
    EXPECT_EQ(states, c.states);
  }
  // Every triangle draw sends the blend factors, the cull mode and the lighting switch.
  ASSERT_EQ(t.APIDLLsetSrcBlend(1), 1);
  ASSERT_EQ(t.APIDLLsetDestBlend(2), 1);
  ASSERT_EQ(t.APIDLLenableCulling(1), 1);
  ASSERT_EQ(t.APIDLLenableLighting(0), 1);
  // The flags are those of the last state in the loop, so no flag state is sent and the four lines
  // below are the whole list. The numbers map as 1 to one and 2 to srcColor for the factors, and 1
  // to clockwise for culling.
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_EQ(only(lines(), {"setRenderState"}),
            (std::vector<std::string>{"setRenderState srcBlend one", "setRenderState destBlend srcColor",
                                      "setRenderState cullMode clockwise", "setRenderState lighting 0"}));
  t.APIDLLkill();
  // W-buffering when render.ini asks for it.
  start("", 32, "[Graphics]\nuseWBuffer=1\n");
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  ASSERT_EQ(drawQuad(kPolyDepthTest | kPolyDepthWrite), 1);
  // In Direct3D a zEnable of 2 asks for a w-buffer where 1 asks for a z-buffer; the other depth
  // states are chosen by the flags as before.
  EXPECT_EQ(only(lines(), {"setRenderState zEnable"}), std::vector<std::string>{"setRenderState zEnable 2"});
}

TEST_F(Direct3DDriver, FogViewportAndAlphaReferenceGoToTheDevice) {
  start("");
  // The colours lie partly outside 0 to 1 on purpose: 1.5 is cut to 0xFF, -0.2 to 0, and 0.5
  // becomes 127.5, truncated to 0x7F.
  ASSERT_EQ(t.APIDLLsetFog(1.5f, -0.2f, 0.5f, 10.0f, 30.0f), 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"setRenderState fogColor 0x00FF007F", "setRenderState fogStart 10",
                                               "setRenderState fogEnd 30", "setRenderState fogDensity 0"}));
  // The third and fourth numbers are the right and bottom edges, not sizes: 330 - 10 = 320 wide
  // and 260 - 20 = 240 high, with the fractions dropped. The near and far distances do not go into
  // the device's depth range, which stays 0 to 1.
  ASSERT_EQ(t.APIDLLsetViewport(10.7f, 20.2f, 330.9f, 260.5f, 2.0f, 500.0f), 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"setViewport 10 20 320 240 0 1"});
  // Both edges fall on pixel 10, so the width is 0. The call answers 0 and sends nothing, which
  // leaves the earlier viewport in force.
  EXPECT_EQ(t.APIDLLsetViewport(10.0f, 20.0f, 10.5f, 260.0f, 2.0f, 500.0f), 0);  // no width
  EXPECT_TRUE(lines().empty());
  ASSERT_EQ(t.APIDLLsetAlphaRef(77), 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"setRenderState alphaRef 77"});
}

// The answer tells the game whether the card can do the type, and is not a refusal: the type is
// stored either way. On a card without the dot product types 0 and 3 answer 1, the rest 0.
TEST_F(Direct3DDriver, MultiTextureBlendAnswersByTheDotProductAndKeepsTheType) {
  start("dot3=0");
  for (int32_t type = 0; type <= 8; ++type)
    EXPECT_EQ(t.APIDLLsetMultiTextureBlend(type), type == 0 || type == 3 ? 1 : 0) << type;
  selectPalettised(1, "base.raw", 64, 0);
  selectPalettised(2, "bump.raw", 64, 1);
  // The loop above ended with type 8, so the type is set again; the answer 0 is what makes the
  // draw below worth checking.
  EXPECT_EQ(t.APIDLLsetMultiTextureBlend(1), 0);
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  lines();
  ASSERT_EQ(drawQuad(kPolyTextured), 1);
  EXPECT_EQ(only(lines(), {"setTextureStageState 0 colorOp"}),
            std::vector<std::string>{"setTextureStageState 0 colorOp dotProduct3"});
}

// One call of APIDLLsetTransform sends the world matrix, an identity view, the projection if it
// has changed, and the light. The test checks each part and the two kinds of projection.
TEST_F(Direct3DDriver, TransformsBuildTheProjectionAndCarryTheLight) {
  start("shaders=0");
  // The near and far distances of the projection come from here, 2 and 502, so the viewport has to
  // be set before the transform.
  ASSERT_EQ(t.APIDLLsetViewport(0, 0, 640, 480, 2.0f, 502.0f), 1);
  lines();
  // A quarter turn about z: x goes to y.
  const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
  const float light[3] = {2, 0, 0};
  const float eye[3] = {0, 0, 0};
  ASSERT_EQ(t.APIDLLsetTransform(m, 1.5f, 2.0f, 0, light, eye), 1);
  // The depth scale is far / (far - near) = 502 / 500 = 1.004, and the offset is -near times that,
  // -2.008. A point at depth 2 then gives 0 and one at 502 gives 502, which the division by w
  // turns into 1.
  const float q = 502.0f / 500.0f;
  char projection[256];
  std::snprintf(projection, sizeof projection, "setTransform projection 1.5 0 0 0 0 2 0 0 0 0 %g 1 0 0 %g 0", double(q),
                double(-2.0f * q));
  std::vector<std::string> l = lines();
  EXPECT_EQ(only(l, {"setTransform"}),
            (std::vector<std::string>{"setTransform world 0 1 0 0 -1 0 0 0 0 0 1 0 3 4 5 1",
                                      "setTransform view 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", projection}));
  // The light: L normalised, carried into camera space by the matrix.
  const std::vector<std::string> lights = only(l, {"setLight "});
  // The light is sent once per transform, so the first line is the whole answer.
  ASSERT_EQ(lights.size(), 1u);
  // The light (2, 0, 0) becomes (1, 0, 0) and the quarter turn makes it (0, 1, 0). The matrix also
  // moves by (3, 4, 5), which must not touch a direction.
  EXPECT_NE(lights[0].find("direction 0 1 0"), std::string::npos) << lights[0];
  // Unchanged scales: no projection; another kind: built at once, orthographic.
  ASSERT_EQ(t.APIDLLsetTransform(m, 1.5f, 2.0f, 0, light, eye), 1);
  EXPECT_TRUE(only(lines(), {"setTransform projection"}).empty());
  // The two kinds differ in the last column: 1 and 0 in the perspective matrix, which puts the
  // depth into w, against 0 and 1 here, where w stays 1.
  ASSERT_EQ(t.APIDLLsetTransform(m, 1.5f, 2.0f, 1, light, eye), 1);
  std::snprintf(projection, sizeof projection, "setTransform projection 1.5 0 0 0 0 2 0 0 0 0 %g 0 0 0 %g 1", double(q),
                double(-2.0f * q));
  EXPECT_EQ(only(lines(), {"setTransform projection"}), std::vector<std::string>{projection});
  // No light direction: the device light points along x.
  const float none[3] = {0, 0, 0};
  // A direction of length 0 cannot be normalised. The replacement is (1, 0, 0) in camera space: if
  // it went through the matrix as a real light does, it would come out as (0, 1, 0).
  ASSERT_EQ(t.APIDLLsetTransform(m, 1.5f, 2.0f, 1, none, eye), 1);
  const std::vector<std::string> unlit = only(lines(), {"setLight "});
  ASSERT_EQ(unlit.size(), 1u);
  EXPECT_NE(unlit[0].find("direction 1 0 0"), std::string::npos) << unlit[0];
}

// Colour and intensity are stored until a later call sends the light, while the ambient call and
// the material go out at once. The order of the calls below therefore matters.
TEST_F(Direct3DDriver, LightColourIntensityAmbientAndMaterial) {
  start("shaders=0");
  ASSERT_EQ(t.APIDLLsetLightColor(1.0f, 0.5f, 0.25f), 1);
  // A null vector is accepted here and the intensity is still taken, as the doubled diffuse colour
  // below shows.
  ASSERT_EQ(t.APIDLLsetLightVector(nullptr, 2.0f), 1);
  EXPECT_TRUE(lines().empty());  // stored only
  ASSERT_EQ(t.APIDLLsetAmbientLight(0.5f), 1);
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 2u);
  // The diffuse colour is the light's times the intensity, 1, 0.5, 0.25 times 2; the ambient one
  // is the same colour times 0.5. The intensity does not enter the ambient part.
  EXPECT_TRUE(startsWith(l[0], "setLight 0 type 3 diffuse 2 1 0.5 1 specular 0 0 0 0 ambient 0.5 0.25 0.125 0.5 "))
      << l[0];
  EXPECT_EQ(l[1], "lightEnable 0 1");
  ASSERT_EQ(t.APIDLLsetLightConstants(0.75f, 0.5f, 8.0f, 0.25f), 1);
  // The four arguments are diffuse, specular, power and alpha in that order. The ambient colour
  // stays at 1, so the ambient light arrives unscaled, and the alpha 0.25 is repeated in three of
  // the colours.
  EXPECT_EQ(lines(), std::vector<std::string>{"setMaterial diffuse 0.75 0.75 0.75 0.25 ambient 1 1 1 0.25 specular 0.5 "
                                              "0.5 0.5 0.25 emissive 0 0 0 0 power 8"});
  ASSERT_EQ(t.APIDLLsetGloss(0.3f), 1);
  // The gloss is stored like the colour was, so it must not cause a material or light to be sent.
  EXPECT_TRUE(lines().empty());
}

TEST_F(Direct3DDriver, TheLightProjectionBecomesStageZerosTextureTransform) {
  start("shaders=0");
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float light[3] = {0, 0, 1};
  // The camera matrix has to be set first, because the texture transform goes from camera space
  // back to world space before it enters the light's. With both matrices the identity, what is
  // left is the projection and the bias.
  ASSERT_EQ(t.APIDLLsetTransform(identity, 1.0f, 1.0f, 0, light, nullptr), 1);
  lines();
  // The distances 1 and 101 are the light's own near and far, independent of the viewport's.
  ASSERT_EQ(t.APIDLLsetTransformW2L(identity, 1.0f, 101.0f), 1);
  // The bias: (0.5, 0, 0, 0), (0, -0.5, 0, 0), (0.5, 0.5, Q, 1), (0, 0, -near Q, 1), Q = 101 / 100.
  char expected[256];
  std::snprintf(expected, sizeof expected, "setTransform texture0 0.5 0 0 0 0 -0.5 0 0 0.5 0.5 %g 1 0 0 %g 1",
                double(101.0f / 100.0f), double(-1.0f * (101.0f / 100.0f)));
  EXPECT_EQ(lines(), std::vector<std::string>{expected});
  // A camera matrix without an inverse is not tested for: the texture
  // transform is still set, from what the inversion gives.
  const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  // The third row is all zeros, so the determinant is 0 and no inverse exists.
  ASSERT_EQ(t.APIDLLsetTransform(flat, 1.0f, 1.0f, 0, light, nullptr), 1);
  lines();
  ASSERT_EQ(t.APIDLLsetTransformW2L(identity, 1.0f, 101.0f), 1);
  const std::vector<std::string> singular = lines();
  ASSERT_EQ(singular.size(), 1u);
  // Only the start of the line is checked, since the numbers of a failed inversion are not fixed;
  // what counts is that the call answers 1 and sends one transform.
  EXPECT_TRUE(startsWith(singular[0], "setTransform texture0 ")) << singular[0];
}

// ---------------------------------------------------------------- drawing

TEST_F(Direct3DDriver, PolygonListsFillTheBuffersAndStartAgainWhenABatchDoesNotFit) {
  // The small buffer makes the limit easy to reach: 1000 + 24 vertices fill the 1024 exactly, and
  // a single one more has to start again.
  start("", 32, "[Graphics]\nkMaxVertex=1024\n");
  selectPalettised(1, "base.raw", 64, 0);
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  // One vertex more than the buffer holds, so that the last call of the test has real memory
  // behind its count.
  std::vector<SVertex> vertices(1025, kQuad[0]);
  lines();
  ASSERT_EQ(t.APIDLLpolyList(vertices.data(), 1000, kQuadIndices, 2, kPolyTextured), 1);
  ASSERT_EQ(t.APIDLLpolyList(vertices.data(), 24, kQuadIndices, 2, kPolyTextured), 1);  // exactly fills
  // The indices are checked before a buffer is locked: this refusal leaves no line in the list
  // below and does not move the filling position.
  ASSERT_EQ(t.APIDLLpolyList(vertices.data(), 1, kQuadIndices, 1, kPolyTextured), 0);   // index 2 is no vertex
  const uint16_t one[3] = {0, 0, 0};
  ASSERT_EQ(t.APIDLLpolyList(vertices.data(), 1, one, 1, kPolyTextured), 1);  // starts again
  // A discard lock hands out fresh memory, a noOverwrite lock promises to leave alone what the
  // device may still be reading. The vertices go 0, 32000, then 0 again. The index buffer has its
  // own position and runs on, 0, 12, 24 bytes, so its last lock is not a discard. setIndices
  // carries the position of the first vertex, 1000 for the second batch, so the indices can stay
  // as the game gave them.
  EXPECT_EQ(only(lines(), {"lock vertexBuffer1", "lock indexBuffer1", "setIndices", "drawIndexedPrimitive"}),
            (std::vector<std::string>{
                "lock vertexBuffer1 0 32000 discard flags 0x2000", "lock indexBuffer1 0 12 discard flags 0x2000",
                "setIndices indexBuffer1 0", "drawIndexedPrimitive triangleList min 0 vertices 1000 start 0 count 2",
                "lock vertexBuffer1 32000 768 noOverwrite flags 0x1000",
                "lock indexBuffer1 12 12 noOverwrite flags 0x1000", "setIndices indexBuffer1 1000",
                "drawIndexedPrimitive triangleList min 0 vertices 24 start 6 count 2",
                "lock vertexBuffer1 0 32 discard flags 0x2000", "lock indexBuffer1 24 6 noOverwrite flags 0x1000",
                "setIndices indexBuffer1 0", "drawIndexedPrimitive triangleList min 0 vertices 1 start 12 count 1"}));
  // A batch larger than the whole buffer cannot be helped by starting again, so the program ends
  // in place of a cut-off drawing.
  EXPECT_EXIT(t.APIDLLpolyList(vertices.data(), 1025, one, 1, kPolyTextured),
              ::testing::ExitedWithCode(1), "Too many vertices!");
}

// Three vertices of 24 bytes would need 72 bytes, but 96 are locked: one record stays free in
// front. The base index given to setIndices skips it, 1 for the first list and 4 + 1 = 5 for the
// second.
TEST_F(Direct3DDriver, PreLitListsLeaveOneRecordBeforeTheirVertices) {
  start("shaders=0");
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  const SLitVertex v[3] = {{0, 0, 5, 0, 0xFFFF0000, 0, 0, 0}, {1, 0, 5, 0, 0xFFFF0000, 0, 1, 0},
                           {0, 1, 5, 0, 0xFFFF0000, 0, 0, 1}};
  const uint16_t idx[3] = {0, 1, 2};
  lines();
  ASSERT_EQ(t.APIDLLpolyListD3DL(v, 3, idx, 1, 0), 1);
  ASSERT_EQ(t.APIDLLpolyListD3DL(v, 3, idx, 1, 0), 1);
  // The free record is taken anew by each list, so the position moves on by 4 records, 96 bytes,
  // per call. The shader set is the vertex format 0x142, the one this buffer was made with.
  EXPECT_EQ(only(lines(), {"lock vertexBuffer2", "setStreamSource", "setIndices", "setVertexShader",
                           "setRenderState lighting"}),
            (std::vector<std::string>{"setRenderState lighting 0", "lock vertexBuffer2 0 96 discard flags 0x2000",
                                      "setStreamSource 0 vertexBuffer2 24", "setIndices indexBuffer1 1",
                                      "setVertexShader 0x142", "setRenderState lighting 0",
                                      "lock vertexBuffer2 96 96 noOverwrite flags 0x1000",
                                      "setStreamSource 0 vertexBuffer2 24", "setIndices indexBuffer1 5",
                                      "setVertexShader 0x142"}));
}

// The pre-lit and the pre-transformed lists turn the device's lighting off
// with shaders as without; the untransformed list sets the lighting switch
// only without shaders (the vertex shaders light for themselves).
TEST_F(Direct3DDriver, PreLitAndTransformedListsTurnLightingOffInEveryMode) {
  const SLitVertex lit[3] = {{0, 0, 5, 0, 0xFFFF0000, 0, 0, 0}, {1, 0, 5, 0, 0xFFFF0000, 0, 1, 0},
                             {0, 1, 5, 0, 0xFFFF0000, 0, 0, 1}};
  STLVertex screen[3] = {};
  // The other fields may stay zero, as the test looks at the states and not at a picture.
  for (STLVertex& v : screen) v.rhw = 1.0f;
  const uint16_t idx[3] = {0, 1, 2};
  struct Case {
    const char* simulation;
    const char* draw;
    // An empty list here is a statement of its own: with shaders the untransformed draw must not
    // touch the lighting switch, while the other two kinds must send it in both modes.
    std::vector<std::string> expected;
  } cases[] = {
      {"", "pre-lit", {"setRenderState lighting 0"}},
      {"", "transformed", {"setRenderState lighting 0"}},
      {"", "untransformed", {}},
      {"shaders=0", "pre-lit", {"setRenderState lighting 0"}},
      {"shaders=0", "transformed", {"setRenderState lighting 0"}},
      {"shaders=0", "untransformed", {"setRenderState lighting 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.simulation << "\" " << c.draw);
    start(c.simulation);
    ASSERT_EQ(t.APIDLLbeginScene(), 1);
    lines();
    // Made a string so that == compares the text; between two char pointers it would compare
    // addresses.
    const std::string draw = c.draw;
    if (draw == "pre-lit") {
      ASSERT_EQ(t.APIDLLpolyListD3DL(lit, 3, idx, 1, kPolyTextured), 1);
    } else if (draw == "transformed") {
      ASSERT_EQ(t.APIDLLpolyListTL(screen, 3, idx, 1, kPolyTextured), 1);
    } else {
      ASSERT_EQ(drawQuad(kPolyTextured), 1);
    }
    EXPECT_EQ(only(lines(), {"setRenderState lighting"}), c.expected);
    ASSERT_EQ(t.APIDLLendScene(), 1);
    t.APIDLLkill();
  }
}

// A list of no triangles (or no points) still sets the polygon flags' states
// and answers 1; it draws nothing.
TEST_F(Direct3DDriver, EmptyListsSetTheirFlagsAndDrawNothing) {
  start("");
  const SLitVertex lit[3] = {};
  STLVertex screen[3] = {};
  SD3DTLVertex points[3] = {};
  const uint16_t idx[3] = {0, 1, 2};
  // The five entries share the rule but not the signature; the lambdas reduce them to the polygon
  // flags. They hold references to the arrays above and to t, and are called within this test
  // only.
  struct Case {
    const char* entry;
    std::function<int32_t(uint32_t)> draw;
  } cases[] = {
      {"polyList", [&](uint32_t f) { return t.APIDLLpolyList(kQuad, 4, kQuadIndices, 0, f); }},
      {"polyListD3DL", [&](uint32_t f) { return t.APIDLLpolyListD3DL(lit, 3, idx, 0, f); }},
      {"polyListTL", [&](uint32_t f) { return t.APIDLLpolyListTL(screen, 3, idx, 0, f); }},
      {"dotListD3DTL", [&](uint32_t f) { return t.APIDLLdotListD3DTL(points, 0, f); }},
      {"lineListD3DTL", [&](uint32_t f) { return t.APIDLLlineListD3DTL(points, 0, f); }},
  };
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  uint32_t flags = 0;
  // A normal draw with flags 0 first, so that the driver has a last set of flags to compare the
  // first empty list with.
  ASSERT_EQ(drawQuad(flags), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The bit is flipped for every case, giving 1, 0, 1, 0, 1. If it kept its value, the state
    // would not be sent and a list that ignored its flags could not be told from one that applied
    // them.
    flags ^= kPolyAlphaBlend;
    lines();
    EXPECT_EQ(c.draw(flags), 1);
    // Kept in a variable, because lines() empties the recording and two checks need the same
    // lines.
    const std::vector<std::string> recorded = lines();
    EXPECT_EQ(only(recorded, {"setRenderState alphaBlendEnable"}),
              std::vector<std::string>{std::string("setRenderState alphaBlendEnable ") +
                                       (flags & kPolyAlphaBlend ? "1" : "0")});
    EXPECT_TRUE(only(recorded, {"draw"}).empty()) << testing::PrintToString(recorded);
  }
}

// The triangle list of screen vertices goes straight from the caller's memory, while points and
// lines pass through the driver's buffers. Both use the vertex format 0x1C4.
TEST_F(Direct3DDriver, TransformedPointAndLineListsDrawThroughTheScreenVertexFormat) {
  start("");
  STLVertex tl[3] = {};
  const uint16_t idx[3] = {0, 1, 2};
  EXPECT_EQ(t.APIDLLpolyListTL(tl, 3, idx, 1, 0), 0);  // outside a scene
  ASSERT_EQ(t.APIDLLbeginScene(), 1);
  ASSERT_EQ(t.APIDLLsetMultiTextureBlend(3), 1);
  lines();
  // The refusal comes before the device is touched; the type has to be set back to 0 before the
  // same list is drawn.
  EXPECT_EQ(t.APIDLLpolyListTL(tl, 3, idx, 1, 0), 0);  // only the plain blend type
  EXPECT_TRUE(lines().empty());
  ASSERT_EQ(t.APIDLLsetMultiTextureBlend(0), 1);
  ASSERT_EQ(t.APIDLLpolyListTL(tl, 3, idx, 1, 0), 1);
  EXPECT_EQ(only(lines(), {"setVertexShader", "draw"}),
            (std::vector<std::string>{"setVertexShader 0x1C4",
                                      "drawIndexedPrimitiveUP triangleList min 0 vertices 3 count 1 index16 stride 32"}));
  SD3DTLVertex points[4] = {};
  ASSERT_EQ(t.APIDLLlineListD3DTL(points, 4, 0), 1);
  ASSERT_EQ(t.APIDLLdotListD3DTL(points, 4, 0), 1);
  // Four vertices of 32 bytes take 128 bytes and four 16-bit indices 8. The same four give three
  // segments as a line strip and four points. Both lists start at the front of the buffers with a
  // discard, unlike the triangle lists, which go on behind one another.
  EXPECT_EQ(only(lines(), {"lock", "draw"}),
            (std::vector<std::string>{"lock vertexBuffer3 0 128 discard flags 0x2000",
                                      "lock indexBuffer1 0 8 discard flags 0x2000",
                                      "drawIndexedPrimitive lineStrip min 0 vertices 4 start 0 count 3",
                                      "lock vertexBuffer3 0 128 discard flags 0x2000",
                                      "lock indexBuffer1 0 8 discard flags 0x2000",
                                      "drawIndexedPrimitive pointList min 0 vertices 4 start 0 count 4"}));
  ASSERT_EQ(t.APIDLLendScene(), 1);
  // The second end finds no open scene and answers 0, as the draw after it does.
  EXPECT_EQ(t.APIDLLendScene(), 0);
  EXPECT_EQ(drawQuad(0), 0);  // outside a scene nothing is drawn
  EXPECT_TRUE(only(lines(), {"draw"}).empty());
}

// ---------------------------------------------------------------- errors

TEST_F(Direct3DDriver, FailedDeviceCallsReportTheDirectXErrorAndEndTheProgram) {
  // Names the driver call that should hit the simulated failure; the switch below makes it.
  enum Entry { kClear, kPresent, kFocusReturn, kMaterial };
  struct Case {
    // The number after the plus lets that many calls succeed, so the set-up gets through and the
    // call under test is the first to fail: the fourth clear, the fourth present, the second
    // material. The hexadecimal number after the at sign is the result the device gives back, and
    // it returns as the code in the report.
    const char* simulation;  // the set-up clears and presents three times and sets the material once
    Entry entry;
    const char* report;
  } cases[] = {
      {"fail=clear+3", kClear,
       "DirectX error\nCode: 8876086C\nDescription: The method call is invalid. For example, a method's parameter may "
       "have an invalid value.\nWhile trying to do this: Clear failed"},
      {"fail=present+3@12345678", kPresent,
       "DirectX error\nCode: 12345678\nDescription: D3DERR_ELIFINO: An unknown error code was returned.\nWhile trying "
       "to do this: Can't present the back buffer"},
      {"fail=reset@88760869", kFocusReturn,
       "DirectX error\nCode: 88760869\nDescription: The device cannot be reset.\nWhile trying to do this: Can't reset "
       "the device"},
      {"shaders=0 fail=setMaterial+1@8876017C", kMaterial,
       "DirectX error\nCode: 8876017C\nDescription: Direct3D does not have enough display memory to perform the "
       "operation.\nWhile trying to do this: Can't set material"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.simulation);
    // This has to succeed in the test's own process: a failure during the set-up would end the
    // program before EXPECT_EXIT could catch it.
    start(c.simulation);
    EXPECT_EXIT(
        {
          switch (c.entry) {
            case kClear: t.APIDLLclear(); break;
            case kPresent: t.APIDLLtoggle(); break;
            case kFocusReturn:
              // The reset belongs to the return of the focus, so the loss has to come first to
              // give up the resources.
              t.APIDLLvideoSave();
              t.APIDLLvideoRestore();
              break;
            case kMaterial: t.APIDLLsetLightConstants(1, 1, 0, 1); break;
          }
        },
        ::testing::ExitedWithCode(1), "\\[DirectX8 3D Driver error\\] DirectX error");
    // The child's error output is checked by its beginning; the full text, with code, description
    // and the action that failed, is read from the file it left.
    EXPECT_EQ(mDir.read("videoerr.txt"), std::string("Video card error message\n\n") + c.report + "\n");
    t.APIDLLkill();
  }
  // A device that cannot be put in its known state: its scene is refused,
  // or the scene's end fails.
  for (const char* simulation : {"fail=beginScene", "fail=endScene"}) {
    SCOPED_TRACE(simulation);
    setenv("DUNECREST_D3D_SIMULATE", simulation, 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    EXPECT_EXIT(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), ::testing::ExitedWithCode(1),
                "Unable to put D3D in a known state");
    t.APIDLLkill();
  }
}

// The device calls of a mode's set-up whose results are not tested: the
// card's capabilities, the first viewport and each state of the known state.
// A refusal of one of them leaves the mode set and drawing.
TEST_F(Direct3DDriver, RefusedCapabilitiesViewportOrRenderStatesLeaveTheModeSet) {
  // The cases are the counterpart of the fatal ones above: the same kind of refusal, but in calls
  // whose failure costs no more than a setting.
  struct Case {
    const char* simulation;
    // Tells which pipeline the mode must end up with. It is checked by the number of vertex
    // shaders made, 13 or none.
    bool shaders;  // the device draws with shaders
  } cases[] = {
      // No capabilities: a card without shaders, drawn with the fixed-function pipeline.
      {"fail=getDeviceCaps", false},
      {"fail=setViewport:1", true},
      {"fail=setRenderState+2:5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.simulation);
    setenv("DUNECREST_D3D_SIMULATE", c.simulation, 1);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    lines();
    EXPECT_EQ(t.APIDLLsetVideoMode2(640, 480, 32, mRows.data()), 1);
    std::vector<std::string> setUp = lines();
    EXPECT_EQ(only(setUp, {"createVertexShader"}).size(), c.shaders ? 13u : 0u);
    // Three frames presented show that the set-up ran to its end and did not stop at the refused
    // call.
    EXPECT_EQ(only(setUp, {"present"}).size(), 3u);
    // No report may have been written: a message with the program still running would be as wrong
    // as an exit.
    EXPECT_TRUE(mDir.read("videoerr.txt").empty());
    ASSERT_EQ(t.APIDLLbeginScene(), 1);
    // A draw that reaches the device shows more than the mode's answer of 1: the buffers, the
    // states and the scene all have to be in order for it.
    EXPECT_EQ(drawQuad(kPolyTextured), 1);
    EXPECT_EQ(only(lines(), {"drawIndexedPrimitive"}).size(), 1u);
    ASSERT_EQ(t.APIDLLendScene(), 1);
    t.APIDLLkill();
  }
}

// ---------------------------------------------------------------- pictures, through the game's loading path

TEST_F(Direct3DDriverPictures, AlphaTexturesArePackedForTheModesDepth) {
  // A picture of one colour is uploaded, blended over black and read back, so the result is the
  // texel's colour times its stored alpha. Losses in packing show as a different colour.
  struct Case {
    int32_t bits;
    uint32_t texel;
    int32_t hasAlpha;
    Rgb expected;  // over black, blended by the stored alpha
  } cases[] = {
      // A8R8G8B8: unchanged.
      {32, 0x80FF8040, 1, {0xFF * 0x80 / 255, 0x80 * 0x80 / 255, 0x40 * 0x80 / 255}},
      // A4R4G4B4: 0x8F84, read back as 0x88, 0xFF, 0x88, 0x44.
      {16, 0x80FF8040, 1, {0xFF * 0x88 / 255, 0x88 * 0x88 / 255, 0x44 * 0x88 / 255}},
      // R5G6B5 without alpha: 31, 34, 8 of 31, 63, 31.
      {32, 0x00FF8844, 0, {255, 34 * 255 / 63, 8 * 255 / 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, texel 0x" << std::hex << c.texel);
    // The mode comes first in each case, because the texture format is chosen from the mode's
    // depth when the picture is uploaded.
    mode(c.bits);
    std::vector<uint32_t> pixels(32 * 32, c.texel);
    TextureRef ref(3, "pack.raw");
    ASSERT_EQ(t().APIDLLselectTextureBGRA(ref.ref(), 32, pixels.data(), c.hasAlpha, 0), 1);
    APIclear();
    ASSERT_EQ(t().APIDLLbeginScene(), 1);
    texturedQuad(100, 100, 32, kBlend);
    ASSERT_EQ(t().APIDLLendScene(), 1);
    const int tolerance = c.bits == 16 ? 9 : 2;  // a 16-bit frame keeps 5 or 6 bits of each
    // The quad covers pixels 100 to 131, so 116 lies in its middle, away from the edges.
    EXPECT_RGB_NEAR(at(present(), 116, 116), c.expected.r, c.expected.g, c.expected.b, tolerance);
    APIrestoreVideoMode();
    APIkill();
  }
}

// Two grounds of white are drawn, then the same indexed picture over each, once without and once
// with an opacity plane. Index 0 is black, and the test makes sure that black is not taken for a
// transparent colour.
TEST_F(Direct3DDriverPictures, PalettisedPicturesWithoutOpacityKeepBlackOpaque) {
  mode(32);
  std::vector<uint8_t> palette(768, 0);  // entry 0 black
  palette[3] = 0x20;
  palette[4] = 0x40;
  palette[5] = 0x80;
  // The left half of the picture keeps index 0, the right half gets index 1, so one quad shows
  // both the black and the coloured entry.
  std::vector<uint8_t> indices(32 * 32, 0), transparent(32 * 32, 0);
  for (int x = 16; x < 32; ++x)
    for (int y = 0; y < 32; ++y) indices[size_t(y) * 32 + size_t(x)] = 1;
  ASSERT_EQ(t().APIDLLbeginScene(), 1);
  // A white ground to blend over.
  std::vector<uint32_t> white(32 * 32, 0xFFFFFFFF);
  TextureRef whiteRef(1, "white.raw");
  ASSERT_EQ(t().APIDLLselectTextureBGRA(whiteRef.ref(), 32, white.data(), 0, 0), 1);
  texturedQuad(100, 100, 32, kPolyTextured);
  texturedQuad(200, 100, 32, kPolyTextured);
  // Without an opacity plane black stays black; with one of zeros nothing shows.
  TextureRef plain(2, "plain.raw");
  // The null stands for the missing opacity plane. The quad is still drawn with blending on, so it
  // is the texture's alpha that has to be full.
  ASSERT_EQ(t().APIDLLselectTexture(plain.ref(), 32, indices.data(), palette.data(), nullptr, 0), 1);
  texturedQuad(100, 100, 32, kBlend);
  TextureRef glass(3, "glass.raw");
  // The same indices and palette with an opacity of 0 everywhere: this quad must leave the ground
  // as it was, in both halves.
  ASSERT_EQ(t().APIDLLselectTexture(glass.ref(), 32, indices.data(), palette.data(), transparent.data(), 0), 1);
  texturedQuad(200, 100, 32, kBlend);
  ASSERT_EQ(t().APIDLLendScene(), 1);
  const std::vector<uint32_t> f = present();
  // Pixel 104 is in the left half of the first quad and 124 in the right; 204 and 224 are the same
  // places in the second.
  EXPECT_RGB_NEAR(at(f, 104, 116), 0, 0, 0, 2);
  EXPECT_RGB_NEAR(at(f, 124, 116), 0x20, 0x40, 0x80, 8);  // through 5-6-5
  EXPECT_RGB_NEAR(at(f, 204, 116), 255, 255, 255, 2);
  EXPECT_RGB_NEAR(at(f, 224, 116), 255, 255, 255, 2);
}

TEST_F(Direct3DDriverPictures, HalfSizeTexturesAverageEachTwoByTwoBlock) {
  // Set before the mode so that the textures are made at half their side, 32 for a picture of 64.
  useAGPFlag = 0;
  mode(32);
  // Blocks of four texels a b / c d whose halvings truncate.
  const uint32_t a = 0xFF113355, b = 0xFF557799, c = 0xFF99BBDD, d = 0xFFDDFF11;
  std::vector<uint32_t> pixels(64 * 64);
  // Every 2 x 2 block holds the same four colours, so all the texels of the halved texture are
  // equal and the sampled pixel does not depend on exact placing.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) pixels[size_t(y) * 64 + size_t(x)] = y % 2 ? (x % 2 ? d : c) : (x % 2 ? b : a);
  // The driver's arithmetic repeated: each value is halved first, so that sums stay within 8 bits,
  // then pairs are added, halved and added. For red: 17, 85, 153, 221 become 8, 42, 76, 110, then
  // (76 + 110) / 2 + (8 + 42) / 2 = 93 + 25 = 118, where the exact mean is 119.
  auto average = [](uint32_t p, uint32_t q, uint32_t r, uint32_t s, int shift) {
    auto half = [shift](uint32_t w) { return int(w >> shift & 0xFF) / 2; };
    return (half(r) + half(s)) / 2 + (half(p) + half(q)) / 2;
  };
  TextureRef ref(4, "blocks.raw");
  // Passed as having alpha, the picture is kept at 8 bits per channel; in 5-6-5 the tolerance of 1
  // below could not be held.
  ASSERT_EQ(t().APIDLLselectTextureBGRA(ref.ref(), 64, pixels.data(), 1, 0), 1);
  ASSERT_EQ(t().APIDLLbeginScene(), 1);
  texturedQuad(100, 100, 32, kPolyTextured);  // the 32 x 32 texture, texel for pixel
  ASSERT_EQ(t().APIDLLendScene(), 1);
  EXPECT_RGB_NEAR(at(present(), 110, 110), average(a, b, c, d, 16), average(a, b, c, d, 8), average(a, b, c, d, 0), 1);
}

TEST_F(Direct3DDriverPictures, TheGamesDrawingInTheLockedFrameIsShownWhereItWasDrawn) {
  for (int32_t bits : {32, 16}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    mode(bits);
    APIclear();
    // From here until the unlock, gScreenRows points into the frame, so the rows have to be read
    // after the lock and not kept from before it.
    ASSERT_EQ(APIlockFrame(), 1);
    // The game draws through its row table, top row first.
    if (bits == 32) {
      // Ten red pixels in row 0 and one green pixel in row 7 are enough to find a frame that is
      // flipped, shifted or has the wrong row length.
      uint32_t* top = reinterpret_cast<uint32_t*>(gScreenRows[0]);
      for (int x = 0; x < 10; ++x) top[x] = 0x00FF0000;
      reinterpret_cast<uint32_t*>(gScreenRows[7])[100] = 0x0000FF00;
    } else {
      // In a 5-6-5 frame 0xF800 is full red and 0x07E0 full green, the same two colours as above
      // in the smaller pixels.
      uint16_t* top = reinterpret_cast<uint16_t*>(gScreenRows[0]);
      for (int x = 0; x < 10; ++x) top[x] = 0xF800;
      reinterpret_cast<uint16_t*>(gScreenRows[7])[100] = 0x07E0;
    }
    ASSERT_EQ(APIunlockFrame(1), 1);
    const std::vector<uint32_t> f = present();
    EXPECT_RGB_NEAR(at(f, 5, 0), 255, 0, 0, 4);
    EXPECT_RGB_NEAR(at(f, 100, 7), 0, 255, 0, 4);
    // Row 1 must be black: with a wrong distance between the rows, the red of row 0 could show
    // here.
    EXPECT_RGB_NEAR(at(f, 5, 1), 0, 0, 0, 0);
    // Row 472 is 479 - 7, the place where the green pixel would turn up if the frame were shown
    // upside down.
    EXPECT_RGB_NEAR(at(f, 100, 472), 0, 0, 0, 0);
    APIrestoreVideoMode();
    APIkill();
  }
}

}  // namespace
