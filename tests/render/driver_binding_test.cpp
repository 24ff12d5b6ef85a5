// The driver binding over stand-in driver libraries (built beside the tests)
// placed in a temporary program folder under a known driver's name: what is
// loaded, what is refused, what the driver is asked, and the bookkeeping of
// video modes, frame locks and presents.
#include "render/driver_binding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/system/entry_point.h"
#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "support/fake_driver_log.h"
#include "support/gl_driver.h"
#include "support/temp_dir.h"
#include "gfx2d/palette_tables.h"

namespace {

// Points the entry point's program folder (a 256-byte buffer, filled at
// start-up in the game) at a folder of the test's.

bool noSlotFilled() {
  for (int slot = 0; slot < kDriverEntryCount; ++slot)
    if (driverTableSlot(gDriverTable, slot)) return false;
  return true;
}

TEST(KnownDriverFile, OnlyTheThreeDriversWithOrWithoutTheirEnding) {
  struct Case {
    const char* setting;
    const char* file;
  } cases[] = {
      {"fwrgl", "fwrgl.so"},
      {"fwrgl.dll", "fwrgl.so"},
      {"FWRGL.DLL", "fwrgl.so"},
      {"fwrgl.so", "fwrgl.so"},
      {"fwrdx8", "fwrdx8.so"},
      {"fwrdx8.dll", "fwrdx8.so"},
      {"FwrDx8Tl.Dll", "fwrdx8tl.so"},
      {"fwrdx8tl.so", "fwrdx8tl.so"},
      {"fwrd3d.dll", nullptr},
      {"fwrgl.dll.so", nullptr},
      {"fwrgl.exe", nullptr},
      {"fwrglx", nullptr},
      {"fwr", nullptr},
      {"", nullptr},
      {".\\fwrgl.dll", nullptr},
      {"../game/fwrgl.so", nullptr},
      {"/usr/lib/x86_64-linux-gnu/libGL.so.1", nullptr},
      {"libGL.so", nullptr},
  };
  for (const Case& c : cases) {
    const char* file = knownDriverFile(c.setting);
    if (c.file)
      EXPECT_STREQ(file, c.file) << c.setting;
    else
      EXPECT_EQ(file, nullptr) << c.setting;
  }
  EXPECT_EQ(knownDriverFile(nullptr), nullptr);
}

class DriverBinding : public ::testing::Test {
 protected:
  DriverBinding() : mCwd(mDir.path()) {}

  void SetUp() override {
    ASSERT_TRUE(plat::startWindowSystem());
    if (!gMainWindow) createGameWindow();
    useProgramFolder(mDir.path().c_str());
    useDirect3D = 1;
    gSelectedCard = 0;
    copyText(rendererDLLPath, sizeof rendererDLLPath, "fwrdx8.dll");
  }

  void TearDown() override {
    APIkill();
    useProgramFolder("");
  }

  // Puts a stand-in driver into the program folder under a file name.
  void install(const char* variant, const char* asFile = "fwrdx8.so") {
    // Appended piece by piece: gcc 12 warns falsely of a chain of string sums.
    std::string source = DC_FAKE_DRIVER_FOLDER;
    source += "/fake_";
    source += variant;
    source += ".so";
    std::filesystem::copy_file(source, mDir.file(asFile), std::filesystem::copy_options::overwrite_existing);
  }

  // The calls the stand-in driver logged, oldest first; emptied afterwards.
  std::vector<std::string> calls() { return takeFakeDriverCalls(mDir.path()); }

  template <typename T>
  T* driverExport(const char* name) {
    return reinterpret_cast<T*>(plat::libraryFunction(gDriverLibrary, name));
  }

  const SDriverInitBlock* driverBlock() {
    auto fn = driverExport<const SDriverInitBlock*()>("fakeDriverBlock");
    return fn ? fn() : nullptr;
  }
  const uint8_t* driverFrame() {
    auto fn = driverExport<const uint8_t*()>("fakeDriverFrame");
    return fn ? fn() : nullptr;
  }

  // Binds the stand-in with every required entry and sets a mode.
  void bindAndSetMode(int width, int height, int depth) {
    install("required_only");
    ASSERT_EQ(initRenderDriver(gMainWindow), 1);
    ASSERT_EQ(APIsetVideoMode(width, height, depth), 1);
    calls();
  }

  void expectSoftwareFallback(const char* what) {
    EXPECT_EQ(useDirect3D, 0) << what;
    EXPECT_EQ(gDriverBound, 0) << what;
    EXPECT_EQ(gDriverActive, 0) << what;
    EXPECT_EQ(gDriverLibrary, nullptr) << what;
    EXPECT_TRUE(noSlotFilled()) << what;
  }

  TempDir mDir;
  ScopedCurrentFolder mCwd;
};

TEST_F(DriverBinding, UnknownNamesAndMissingLibrariesFallBackToTheSoftwareRenderer) {
  // Libraries that exist, under names that are not a driver's, and drivers
  // whose library is not there.
  install("required_only", "evil.so");
  install("required_only", "libGL.so");
  const std::string absolute = mDir.file("evil.so");
  const char* names[] = {"evil", "evil.so", "libGL.so", absolute.c_str(), "fwrd3d.dll", "fwrgl", "fwrdx8tl.dll", ""};
  for (const char* name : names) {
    copyText(rendererDLLPath, sizeof rendererDLLPath, name);
    useDirect3D = 1;
    EXPECT_EQ(initRenderDriver(gMainWindow), 0) << name;
    expectSoftwareFallback(name);
  }
  EXPECT_TRUE(calls().empty()) << "a library that is no driver was started";

  // The game goes on: every driver call takes its no-driver answer.
  EXPECT_EQ(APIsetVideoMode(640, 480, 16), 0);
  EXPECT_EQ(APItoggle(0), 0);
  EXPECT_EQ(APIclear(), 0);
  EXPECT_EQ(APIlockFrame(), 0);
  EXPECT_EQ(APIkill(), 1);
  initVideo();
  EXPECT_EQ(setScreenResolution(320, 200, 16), 1);
  presentScreen();
  expectSoftwareFallback("after the software screen");
}

TEST_F(DriverBinding, NothingIsLoadedWithoutAnAbsoluteProgramFolder) {
  install("required_only");
  for (const char* folder : {"", "."}) {
    useProgramFolder(folder);
    useDirect3D = 1;
    EXPECT_EQ(initRenderDriver(gMainWindow), 0) << '"' << folder << '"';
    expectSoftwareFallback(folder);
  }
  EXPECT_TRUE(calls().empty());
}

TEST_F(DriverBinding, SoftwareSettingBindsNothing) {
  install("required_only");
  useDirect3D = 0;
  EXPECT_EQ(initRenderDriver(gMainWindow), 0);
  EXPECT_EQ(gDriverLibrary, nullptr);
  EXPECT_EQ(gDriverWindow, gMainWindow);  // remembered all the same
  EXPECT_TRUE(calls().empty());
}

TEST_F(DriverBinding, ALibraryWithOnlyTheRequiredEntriesBindsAndStarts) {
  install("required_only");
  copyText(rendererDLLPath, sizeof rendererDLLPath, "FWRDX8.DLL");
  ASSERT_EQ(initRenderDriver(gMainWindow), 1);
  EXPECT_EQ(useDirect3D, 1);
  EXPECT_EQ(gDriverBound, 1);
  EXPECT_EQ(gDriverActive, 0);
  EXPECT_EQ(gDriverWindow, gMainWindow);
  for (int slot = 0; slot < kDriverEntryCount; ++slot)
    EXPECT_EQ(driverTableSlot(gDriverTable, slot) != nullptr, kDriverEntries[slot].required != 0)
        << kDriverEntries[slot].name;
  EXPECT_EQ(calls(), (std::vector<std::string>{"init window", "selectCard 0"}));

  // The init block: the nine colour-format variables, the texture setting,
  // a zeroed spare word and the platform's services.
  const SDriverInitBlock* b = driverBlock();
  ASSERT_NE(b, nullptr);
  int32_t* const expected[9] = {&gRedShift,  &gRedScale,  &gRedLoss,  &gGreenShift, &gGreenScale,
                                &gGreenLoss, &gBlueShift, &gBlueScale, &gBlueLoss};
  int32_t* const given[9] = {b->redShift,  b->redScale,  b->redLoss,  b->greenShift, b->greenScale,
                             b->greenLoss, b->blueShift, b->blueScale, b->blueLoss};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(given[i], expected[i]) << "word " << i;
  EXPECT_EQ(b->useAGPFlag, &useAGPFlag);
  ASSERT_NE(b->reserved, nullptr);
  EXPECT_EQ(*b->reserved, 0);
  ASSERT_NE(b->platform, nullptr);
  EXPECT_TRUE(b->platform->glAvailable && b->platform->createGLContext && b->platform->makeGLContextCurrent &&
              b->platform->swapGLContext && b->platform->destroyGLContext && b->platform->showCursor &&
              b->platform->openFile && b->platform->errorBox && b->platform->exitProcess && b->platform->moveCursor);

  // Unloading empties every slot.
  unloadRenderDriver();
  EXPECT_EQ(gDriverBound, 0);
  EXPECT_EQ(gDriverLibrary, nullptr);
  EXPECT_TRUE(noSlotFilled());
}

TEST_F(DriverBinding, ALibraryLackingARequiredEntryIsRefusedAndTheChoiceIsSaved) {
  install("no_texture_info");
  EXPECT_EQ(initRenderDriver(gMainWindow), 0);
  expectSoftwareFallback("no APIDLLgetTextureInfo");
  EXPECT_TRUE(calls().empty()) << "a refused library was started";

  // The fallback is a setting: it is what the settings file keeps.
  std::filesystem::create_directories(mDir.file("system"));
  writeSettings();
  std::ifstream in(mDir.file("system/stone.ini"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("useDirect3D=0"), std::string::npos) << text.str();
}

// A driver that loads but does not start: the game draws in software and
// saves that choice, while the library stays loaded and bound until the next
// APIkill, which shuts it down.
TEST_F(DriverBinding, ADriverThatFailsToStartStaysBoundUntilTheNextKill) {
  install("init_fails");
  EXPECT_EQ(initRenderDriver(gMainWindow), 0);
  EXPECT_EQ(useDirect3D, 0);
  EXPECT_EQ(gDriverActive, 0);
  EXPECT_EQ(gDriverBound, 1);
  EXPECT_EQ(APIisLoaded(), 1);
  EXPECT_NE(gDriverLibrary, nullptr);
  EXPECT_FALSE(noSlotFilled());
  // No card is chosen after a failed start; a card asked for later reaches it.
  EXPECT_EQ(calls(), std::vector<std::string>{"init window"});
  EXPECT_EQ(APIselectCard(1), 1);
  EXPECT_EQ(gSelectedCard, 1);
  EXPECT_EQ(calls(), std::vector<std::string>{"selectCard 1"});

  EXPECT_EQ(APIkill(), 1);
  EXPECT_EQ(calls(), std::vector<std::string>{"kill"});
  expectSoftwareFallback("after the kill");
  // Nothing is bound again while the software renderer is chosen.
  EXPECT_EQ(APIsetVideoMode(640, 480, 16), 0);
  EXPECT_EQ(APIselectCard(2), 0);
  EXPECT_TRUE(calls().empty());
}

TEST_F(DriverBinding, SettingAModeRaisesTheDepthFillsTheColourFormatAndActivates) {
  install("required_only");
  ASSERT_EQ(initRenderDriver(gMainWindow), 1);
  ASSERT_EQ(APIkill(), 1);
  calls();
  // Nothing bound: the mode binds first, with the window given last.
  gRedShift = gGreenShift = -1;
  ASSERT_EQ(APIsetVideoMode(640, 480, 8), 1);
  EXPECT_EQ(gDriverBound, 1);
  EXPECT_EQ(gDriverActive, 1);
  EXPECT_EQ(gDriverDepth, 16);
  EXPECT_EQ(calls(), (std::vector<std::string>{"init window", "selectCard 0", "setVideoMode2 640 480 16",
                                               "setColorTable16", "lockFrame", "unlockFrame"}));
  EXPECT_EQ(gRedShift, 16);
  EXPECT_EQ(gGreenShift, 8);
  EXPECT_EQ(gBlueScale, 1);
  // The unlock after the mode keeps the frame marked as drawn into.
  EXPECT_EQ(gDriverFrameLocked, 1);

  // A mode the driver refuses leaves it inactive.
  EXPECT_EQ(APIsetVideoMode(1, 480, 16), 0);
  EXPECT_EQ(gDriverActive, 0);
  EXPECT_EQ(gDriverBound, 1);
}

TEST_F(DriverBinding, LockingLendsTheDriversFrameAndUnlockingTakesItBack) {
  bindAndSetMode(64, 32, 32);
  ASSERT_EQ(APItoggle(1), 1);
  EXPECT_EQ(gDriverFrameLocked, 0);
  calls();

  uint8_t* softwareRow = gScreenRows[0];
  gScreenBpp = 8;
  ASSERT_EQ(APIlockFrame(), 1);
  EXPECT_EQ(gDriverActive, 0);
  EXPECT_EQ(gDriverFrameLocked, 1);
  EXPECT_EQ(gScreenBpp, 32);
  EXPECT_EQ(gScreenRows[0], driverFrame());
  // Drawing calls while the frame is lent out take the game's own path.
  EXPECT_EQ(APIclear(), 0);

  ASSERT_EQ(APIunlockFrame(1), 1);
  EXPECT_EQ(gDriverActive, 1);
  EXPECT_EQ(gDriverFrameLocked, 0);
  EXPECT_EQ(gScreenBpp, 8);
  EXPECT_EQ(gScreenRows[0], softwareRow);
  EXPECT_EQ(APIunlockFrame(1), 0);  // nothing locked

  // Unlocking with 0: the next software present does not copy the frame.
  ASSERT_EQ(APIlockFrame(), 1);
  ASSERT_EQ(APIunlockFrame(0), 1);
  EXPECT_EQ(gDriverFrameLocked, 1);
  calls();
  EXPECT_EQ(APItoggle(0), 1);
  EXPECT_EQ(calls(), std::vector<std::string>{"toggle"});
  EXPECT_EQ(gDriverFrameLocked, 0);
}

TEST_F(DriverBinding, ASoftwarePresentCopiesTheSoftwareFrameIntoTheDriversFrame) {
  // The software screen first, as the game has it before the driver's mode.
  useDirect3D = 0;
  initVideo();
  ASSERT_EQ(setScreenResolution(64, 32, 32), 1);
  useDirect3D = 1;
  bindAndSetMode(64, 32, 32);
  ASSERT_EQ(APItoggle(1), 1);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64 * 4; ++x) gScreenRows[y][x] = uint8_t(x + 7 * y);
  calls();
  ASSERT_EQ(APItoggle(0), 1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"lockFrame", "unlockFrame", "toggle"}));
  const uint8_t* frame = driverFrame();
  ASSERT_NE(frame, nullptr);
  int wrong = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64 * 4; ++x) wrong += frame[y * 64 * 4 + x] != uint8_t(x + 7 * y);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(gDriverActive, 1);
  EXPECT_EQ(gDriverFrameLocked, 0);
}

TEST_F(DriverBinding, WrappersAnswerOnlyWhileBoundOrActive) {
  int32_t a = 5, b = 5, c = 5;
  // Nothing bound.
  EXPECT_EQ(APIisLoaded(), 0);
  EXPECT_EQ(APIselectCard(3), 0);
  EXPECT_EQ(APIbuildCardList(&a, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(APIgetTextureInfo(64), 0);
  EXPECT_EQ(APIbeginScene(), 0);
  EXPECT_EQ(APIendScene(), 0);
  EXPECT_EQ(APIclearZBuffer(), 0);
  EXPECT_EQ(APIrestoreVideoMode(), 0);
  EXPECT_EQ(APIgetVideoMemory(&a, &b, &c), 0);
  EXPECT_EQ(APIsetDirtyRect(0, 0, 10, 10), 1);
  EXPECT_EQ(APIkill(), 1);

  // Bound, no mode.
  install("required_only");
  ASSERT_EQ(initRenderDriver(gMainWindow), 1);
  calls();
  EXPECT_EQ(APIisLoaded(), 1);
  EXPECT_EQ(APIselectCard(2), 1);
  EXPECT_EQ(gSelectedCard, 2);
  int32_t count = 0;
  const char* names[2] = {};
  int32_t vendors[2] = {};
  EXPECT_EQ(APIbuildCardList(&count, names, nullptr, vendors, nullptr), 1);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(names[1], "Fake B");
  EXPECT_EQ(vendors[1], 0x1001);
  EXPECT_EQ(APIgetTextureInfo(64), 0);
  EXPECT_EQ(APIgetVideoMemory(&a, &b, &c), 0);  // the driver has no such entry
  EXPECT_EQ(a + b + c, 0);
  EXPECT_EQ(APItoggleWindowMode(), 0);
  EXPECT_EQ(APIisInWindowMode(), 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"selectCard 2", "buildCardList names vendorIds"}));

  // Active.
  ASSERT_EQ(APIsetVideoMode(320, 200, 32), 1);
  calls();
  EXPECT_EQ(APIgetTextureInfo(128), 4);
  EXPECT_EQ(APIclear(), 1);
  EXPECT_EQ(APIclearZBuffer(), 1);
  EXPECT_EQ(APIbeginScene(), 1);
  EXPECT_EQ(APIrestoreVideoMode(), 1);
  EXPECT_EQ(gDriverActive, 0);
  EXPECT_EQ(APIclear(), 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"getTextureInfo 128", "clear", "clearZBuffer", "restoreVideoMode"}));

  // A new binding selects the card chosen last.
  ASSERT_EQ(APIkill(), 1);
  EXPECT_EQ(calls(), std::vector<std::string>{"kill"});
  ASSERT_EQ(initRenderDriver(nullptr), 1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"init window", "selectCard 2"}));
}

TEST_F(DriverBinding, LoadingWithoutStartingResolvesTheEntriesOnly) {
  install("required_only");
  useDirect3D = 0;  // not consulted
  ASSERT_EQ(loadRenderDriver(), 1);
  EXPECT_EQ(gDriverBound, 1);
  EXPECT_NE(gDriverTable.APIDLLinit, nullptr);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(APIkill(), 1);
  EXPECT_EQ(calls(), std::vector<std::string>{"kill"});

  install("no_texture_info");
  useDirect3D = 1;
  EXPECT_EQ(loadRenderDriver(), 0);
  expectSoftwareFallback("load without getTextureInfo");
}

TEST_F(DriverBinding, ClearingTheWindowUnderADriverIsFatal) {
  // The report shuts the screen down; a child forked from a process whose
  // software rasteriser has threads running could hang there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(APIclearWindow(), ::testing::ExitedWithCode(1), "APIclearWindow called");
}

}  // namespace
