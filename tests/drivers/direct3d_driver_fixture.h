// What the Direct3D drivers' tests share: texture references as the game
// lays them out, reading the device layer's recording, a driver library
// loaded on simulated adapters with a stand-in platform (Direct3DDriver),
// and a driver bound through the game's own loading path drawing with
// OpenGL (Direct3DDriverPictures).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drivers/common/driver_interface.h"
#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "support/temp_dir.h"

// A texture reference as the game lays it out: kind, cache handle, name.
struct TextureRef {
  alignas(4) uint8_t bytes[72] = {};
  TextureRef(int32_t handle, const char* name) {
    const int32_t kind = 13;
    std::memcpy(bytes, &kind, 4);
    std::memcpy(bytes + kTextureRefHandleOffset, &handle, 4);
    copyText(reinterpret_cast<char*>(bytes + kTextureRefNameOffset), kTextureRefNameSize, name);
  }
  const STextureRef* ref() const { return reinterpret_cast<const STextureRef*>(bytes); }
};

inline bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Recorded lines without the lengths of shader programs ("(3 elements, 812
// characters)" reads "(3 elements)").
inline std::vector<std::string> withoutProgramLengths(std::vector<std::string> lines) {
  for (std::string& l : lines) {
    const size_t open = l.find('(');
    const size_t words = l.find(" characters)");
    if (open == std::string::npos || words == std::string::npos || words < open) continue;
    const size_t comma = l.rfind(", ", words);
    const size_t from = comma != std::string::npos && comma > open ? comma : open + 1;
    l.erase(from, words + std::strlen(" characters") - from);
  }
  return lines;
}

// The lines of a recording that start with one of the prefixes, in order.
inline std::vector<std::string> only(const std::vector<std::string>& lines, std::initializer_list<const char*> prefixes) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    for (const char* p : prefixes)
      if (startsWith(l, p)) {
        out.push_back(l);
        break;
      }
  return out;
}

// A quad of untransformed vertices facing the camera, for draws whose picture is not looked at.
inline const SVertex kQuad[4] = {{-1, 1, 5, 0, 0, -1, 0, 0}, {1, 1, 5, 0, 0, -1, 1, 0}, {1, -1, 5, 0, 0, -1, 1, 1},
                          {-1, -1, 5, 0, 0, -1, 0, 1}};
inline const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// The boxes the driver showed, as "[title] text".
inline std::vector<std::string> gBoxesShown;
inline void standInErrorBox(const char* text, const char* title) {
  gBoxesShown.push_back(std::string("[") + title + "] " + text);
  std::fprintf(stderr, "[%s] %s\n", title, text);
}
// What the driver did with the pointer, as "move x,y" and "show n".
inline std::vector<std::string> gCursorCalls;
inline void standInShowCursor(int32_t show) { gCursorCalls.push_back("show " + std::to_string(show)); }
inline void standInMoveCursor(int32_t x, int32_t y) {
  gCursorCalls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
}
inline void standInExit(int32_t code) { plat::exitProcess(code); }
inline const SDriverPlatform kStandInPlatform = {nullptr,         nullptr,          nullptr,       nullptr,    nullptr,
                                          standInShowCursor, plat::openFile, standInErrorBox, standInExit,
                                          standInMoveCursor};

class Direct3DDriver : public ::testing::Test {
 protected:
  // The library under test, in the game folder.
  virtual const char* driverFile() const { return "fwrdx8tl.so"; }

  void SetUp() override {
    gBoxesShown.clear();
    gCursorCalls.clear();
    ASSERT_NO_FATAL_FAILURE(loadDriver());
    mRecord = mDir.file("calls.txt");
    setenv("DUNECREST_D3D_RECORD", mRecord.c_str(), 1);
    mHere = std::make_unique<ScopedCurrentFolder>(mDir.path());
    mBlock.redShift = &mColour[0];
    mBlock.redScale = &mColour[1];
    mBlock.redLoss = &mColour[2];
    mBlock.greenShift = &mColour[3];
    mBlock.greenScale = &mColour[4];
    mBlock.greenLoss = &mColour[5];
    mBlock.blueShift = &mColour[6];
    mBlock.blueScale = &mColour[7];
    mBlock.blueLoss = &mColour[8];
    mBlock.useAGPFlag = &mUseAGP;
    mBlock.platform = &kStandInPlatform;
    for (size_t i = 0; i < mRows.size(); ++i) mRows[i] = mRowStore + i;
  }

  void TearDown() override {
    if (t.APIDLLkill) t.APIDLLkill();
    mHere.reset();
    unsetenv("DUNECREST_D3D_RECORD");
    unsetenv("DUNECREST_D3D_SIMULATE");
    plat::freeLibrary(mLibrary);
  }

  // Loads the library and resolves its entries, as the game binds a driver.
  void loadDriver() {
    mLibrary = plat::loadLibrary((std::string(DC_DRIVER_FOLDER) + "/" + driverFile()).c_str());
    ASSERT_NE(mLibrary, nullptr);
    for (int slot = 0; slot < kDriverEntryCount; ++slot)
      setDriverTableSlot(t, slot, plat::libraryFunction(mLibrary, kDriverEntries[slot].name));
  }

  // Kills the driver and frees its library, then loads it again: what the
  // game does when the renderer changes and changes back.
  void reloadDriver() {
    t.APIDLLkill();
    plat::freeLibrary(mLibrary);
    t = {};
    loadDriver();
  }

  // Starts the driver on simulated adapters and sets a 640 x 480 mode.
  void start(const char* simulation, int32_t bitsPerPixel = 32, const char* renderIni = nullptr) {
    setenv("DUNECREST_D3D_SIMULATE", simulation, 1);
    if (renderIni) mDir.write("system/render.ini", renderIni);
    ASSERT_EQ(t.APIDLLinit(&mWindow, &mBlock), 1);
    ASSERT_EQ(t.APIDLLsetVideoMode2(640, 480, bitsPerPixel, mRows.data()), 1);
    lines();
  }

  // The lines recorded since the last call.
  std::vector<std::string> lines() {
    std::ifstream in(mRecord);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    std::vector<std::string> fresh(all.begin() + long(std::min(mSeen, all.size())), all.end());
    mSeen = all.size();
    return fresh;
  }

  int32_t drawQuad(uint32_t flags) { return t.APIDLLpolyList(kQuad, 4, kQuadIndices, 2, flags); }

  // Selects a palettised picture of one palette entry.
  void selectPalettised(int32_t handle, const char* name, int32_t size, int32_t slot, bool withOpacity = false) {
    std::vector<uint8_t> indices(size_t(size) * size_t(size), 1), palette(768, 0x40), opacity(indices.size(), 0x80);
    TextureRef ref(handle, name);
    ASSERT_EQ(t.APIDLLselectTexture(ref.ref(), size, indices.data(), palette.data(), withOpacity ? opacity.data() : nullptr,
                                    slot),
              1);
  }

  SDriverTable t = {};
  TempDir mDir;
  std::string mRecord;
  size_t mSeen = 0;
  std::unique_ptr<ScopedCurrentFolder> mHere;
  void* mLibrary = nullptr;
  int mWindow = 0;
  SDriverInitBlock mBlock = {};
  int32_t mColour[9] = {};
  int32_t mUseAGP = 1;
  uint8_t mRowStore[2048] = {};
  std::vector<uint8_t*> mRows = std::vector<uint8_t*>(1440);
};

inline void useDriverFolder(const char* folder) { copyText(const_cast<char*>(getProgramFolder()), 256, folder); }

struct Rgb {
  int r, g, b;
};

class Direct3DDriverPictures : public ::testing::Test {
 protected:
  // The renderer setting naming the driver under test.
  virtual const char* rendererName() const { return "fwrdx8tl"; }

  void SetUp() override {
    unsetenv("DUNECREST_D3D_SIMULATE");
    unsetenv("DUNECREST_D3D_RECORD");
    ASSERT_TRUE(plat::startWindowSystem());
    if (!gMainWindow) createGameWindow();
    ASSERT_TRUE(plat::glAvailable()) << "no OpenGL for this video driver";
    useDriverFolder(DC_DRIVER_FOLDER);
    copyText(rendererDLLPath, sizeof rendererDLLPath, rendererName());
    useDirect3D = 1;
    useAGPFlag = 1;
  }
  void TearDown() override {
    APIrestoreVideoMode();
    APIkill();
    useAGPFlag = 1;
  }

  void mode(int32_t bits) {
    ASSERT_EQ(initRenderDriver(gMainWindow), 1);
    ASSERT_EQ(APIsetVideoMode(640, 480, bits), 1);
    ASSERT_EQ(gDriverActive, 1);
    if (t().APIDLLsetViewport) t().APIDLLsetViewport(0, 0, 640, 480, 1.0f, 100.0f);
    t().APIDLLenableCulling(2);
    t().APIDLLsetSrcBlend(0);
    t().APIDLLsetDestBlend(0);
  }

  SDriverTable& t() { return gDriverTable; }

  // A texel-for-texel quad of screen vertices with its top left at (x, y).
  void texturedQuad(float x, float y, float size, uint32_t flags) {
    auto vertex = [](float sx, float sy, float u, float v) {
      STLVertex w = {};
      w.sx = sx;
      w.sy = sy;
      w.z = 2.0f;
      w.rhw = 0.5f;
      w.u = u;
      w.v = v;
      w.r = w.g = w.b = w.a = 1.0f;
      return w;
    };
    // Half a pixel up and left: every pixel centre meets a texel centre.
    STLVertex q[4] = {vertex(x - 0.5f, y - 0.5f, 0, 0), vertex(x + size - 0.5f, y - 0.5f, 1, 0),
                            vertex(x + size - 0.5f, y + size - 0.5f, 1, 1), vertex(x - 0.5f, y + size - 0.5f, 0, 1)};
    ASSERT_EQ(t().APIDLLpolyListTL(q, 4, kQuadIndices, 2, flags), 1);
  }

  std::vector<uint32_t> present() {
    EXPECT_EQ(APItoggle(1), 1);
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    EXPECT_TRUE(plat::readGLFrame(frame, w, h));
    EXPECT_EQ(w, 640);
    return frame;
  }

  static Rgb at(const std::vector<uint32_t>& f, int x, int y) {
    const uint32_t p = f[size_t(y) * 640 + size_t(x)];
    return Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
  }
};

#define EXPECT_RGB_NEAR(actual, er, eg, eb, tolerance) \
  do {                                                 \
    const Rgb c_ = (actual);                           \
    EXPECT_NEAR(c_.r, er, tolerance) << #actual;       \
    EXPECT_NEAR(c_.g, eg, tolerance) << #actual;       \
    EXPECT_NEAR(c_.b, eb, tolerance) << #actual;       \
  } while (0)

constexpr uint32_t kBlend = kPolyTextured | kPolyAlphaBlend | kPolySourceAlpha;

