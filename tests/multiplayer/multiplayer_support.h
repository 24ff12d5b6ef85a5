// The multiplayer UI bench: a 640 x 480 software frame, the main window
// (its queue carries the scripted input), the desktop, an on-screen font of
// metrics only (8 pixels a character, 16 high), the small font and the
// front end's textures from a fixture folder written once per suite, a
// local player, a held clock, and the multiplayer UI object built and set
// up as multiplayerGame builds it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "gfx2d/draw2d.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "race/race.h"
#include "support/fixture_art.h"
#include "support/temp_dir.h"
#include "ui/font_fixture.h"
#include "ui/fonts.h"
#include "ui/ui_fixture.h"

// The flat colours of the fixture's textures (0xRRGGBB).
constexpr uint32_t kFixtureIconA = 0xC83214;
constexpr uint32_t kFixtureButtonFace = 0x2850A0;
constexpr uint32_t kFixturePointer = 0xFF00FF;

// Writes what the multiplayer UI reads into a folder.
inline void writeMultiplayerFixture(const TempDir& dir) {
  dir.write("art/.keep", "");
  std::string error;
  ASSERT_TRUE(writeScreenFonts(dir.file("art"), "DejaVu Sans", error)) << error;
  ASSERT_NO_FATAL_FAILURE(writeSmallFont(dir.file("art")));
  ASSERT_TRUE(writeDefaultPalette(dir.file("art").c_str(), "vga.act"));
  dir.write("art/BBWHITE.RAW", std::string(64 * 64, char(255)));
  dir.write("art/BBWHITE.ACT", std::string(768, char(255)));
  const struct {
    const char* name;
    int side;
    uint32_t colour;
  } pictures[] = {{"icona.RAW", 256, kFixtureIconA}, {"iconb.RAW", 256, 0x14C832}, {"iconc.RAW", 256, 0x3214C8},
                  {"icond.RAW", 256, 0xC8C814},      {"button3.RAW", 128, kFixtureButtonFace},
                  {"cursor.RAW", 64, kFixturePointer}, {"gspy128.RAW", 128, 0x808080},
                  {"lback.raw", 256, 0xFFFFFF},      {"lfront.raw", 256, 0xFFFFFF}};
  for (const auto& p : pictures)
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file(std::string("art/") + p.name), p.side, p.colour));
  for (const char* name : {"multiui_laninternetselect.txt", "multiui_laninternetselect_tutorial.txt",
                           "multiui_joinGameDetails.txt", "multiui_gameroom.txt", "multiui_gameroom_tutorial.txt"})
    dir.write(std::string("help/") + name, std::string("Help for ") + name + "\n");
}

class MultiplayerBench : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sFixture = new TempDir;
    writeMultiplayerFixture(*sFixture);
  }
  static void TearDownTestSuite() {
    delete sFixture;
    sFixture = nullptr;
  }

  void SetUp() override {
    folder = std::make_unique<ScopedCurrentFolder>(sFixture->path());
    openTestWindow();
    plat::Message drained;
    while (plat::peekMessage(drained)) {
    }
    frame = std::make_unique<SoftFrame>(640, 480, 32);
    mini3d::resetModuleState();
    initTexture(64);
    CMini3D::init();
    CMini3D::enableCulling(2);
    clearWindowsMessageHooks();
    clearKeyTables();
    CKey::overrideToggles(0, 0);
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    now = 0;
    initDesktop();
    makeFixedFont(screenFont, 8, 16);
    savedOSFont = gOSFont;
    gOSFont = &screenFont;
    prepareRace();
    gNetGame.goOffline();
    gNetGame.role = 0;
    gNetGame.startMode = 0;
    gNetGame.postEnterLeaveMessages = 1;
    gGameMessages.clear();
    setMultiplayerNetServices(SMultiplayerNetServices());
    resetMultiplayerTutorials();
    gLanMode = 0;
    gMouseX = gMouseY = 0;
    resetFrameTimer();
    gFrameTime = 0;
  }

  void TearDown() override {
    destroyUI();
    gDesktop.removeAll();
    setModalComponent(nullptr);
    setMultiplayerNetServices(SMultiplayerNetServices());
    gNetGame.goOffline();
    gNetGame.role = 0;
    gNetGame.startMode = 0;
    gOSFont = savedOSFont;
    clearWindowsMessageHooks();
    CKey::overrideToggles(-1, -1);
    holdTicks(false);
    clearKeyTables();
    CMini3D::kill();
    killTexture();
    mini3d::resetModuleState();
    frame.reset();
    gFrameTime = 0;
    folder.reset();
  }

  // One local player whose profile has its name chosen, tutorials off.
  static void prepareRace() {
    gRace.profileCount = 1;
    gRace.initProfileRecord(1, gRace.profiles[0]);
    std::strcpy(gRace.profiles[0].name, "Tester");
    gRace.profiles[0].nameIsDefault = 0;
    gRace.profiles[0].networkTutorialsOn = 0;
    gRace.localPlayerCount = 1;
    gRace.localPlayerProfile = 0;
  }

  // The UI object built and set up, as multiplayerGame does (without the
  // change of resolution), on screen 4.
  CMultiplayerUI& buildUI(int screen = kScreenLanInternet) {
    gMultiUI = new CMultiplayerUI;
    gMultiUI->setup();
    if (screen) gMultiUI->gotoScreen(screen);
    return *gMultiUI;
  }
  void destroyUI() {
    if (!gMultiUI) return;
    gDesktop.removeAll();
    gMultiUI->reset();
    delete gMultiUI;
    gMultiUI = nullptr;
  }
  CMultiplayerUI& ui() { return *gMultiUI; }

  void advance(double seconds) {
    now += uint64_t(seconds * kTicksPerSecond + 0.5);
    advanceTicksTo(now);
  }
  // One UI frame taking `seconds` of clock: the posted input arrives in it.
  void runFrame(double seconds = 0.04) {
    advance(seconds);
    gMultiUI->runFrame();
  }

  static void post(uint32_t message, uintptr_t first, intptr_t second) {
    plat::postMessage(gMainWindow, message, first, second);
  }
  static intptr_t keyParam(int key) {
    return intptr_t(1 | (key & 0xFF) << 16 | (key & kExtendedKey ? 1 << 24 : 0));
  }
  static void keyDown(int key) { post(plat::kMsgKeyDown, 0, keyParam(key)); }
  static void keyUp(int key) { post(plat::kMsgKeyUp, 0, keyParam(key) | intptr_t(3) << 30); }
  static void keyPress(int key) {
    keyDown(key);
    keyUp(key);
  }
  static void typeChar(int c) { post(plat::kMsgChar, uintptr_t(c & 0xFF), 1); }
  static void typeText(const char* text) {
    for (const char* p = text; *p; ++p) typeChar(uint8_t(*p));
  }
  static intptr_t point(int x, int y) { return intptr_t(uint32_t(y) << 16 | uint32_t(x)); }
  static void click(int x, int y) {
    post(plat::kMsgMouseMove, 0, point(x, y));
    post(plat::kMsgLButtonDown, 0, point(x, y));
    post(plat::kMsgLButtonUp, 0, point(x, y));
  }

  // From now on the screen font's texts are recorded, at 10 pixels a
  // character; its lines stay 16 pixels high. The font owns the recorder.
  RecordingQueue* recordScreenTexts() {
    RecordingQueue* queue = new RecordingQueue;
    screenFont.setDelegate(queue);
    screenFont.useDelegate = 1;
    return queue;
  }
  // One frame, in which `text` must be drawn centred across `screen` with its
  // line one line above the screen's bottom.
  void expectCentredOneLineAboveTheBottom(RecordingQueue& queue, const CComponent& screen, const std::string& text) {
    queue.drawn.clear();
    runFrame();
    const RecordingQueue::Drawn* shown = queue.coloured(text);
    ASSERT_NE(shown, nullptr) << text;
    int sx = 0, sy = 0;
    screen.localToScreen(sx, sy);
    EXPECT_EQ(shown->y, sy + screen.height - 16);
    EXPECT_EQ(shown->x, sx + screen.width / 2 - int(text.size()) * 10 / 2);
  }

  inline static TempDir* sFixture = nullptr;
  std::unique_ptr<ScopedCurrentFolder> folder;
  std::unique_ptr<SoftFrame> frame;
  CBitFont screenFont;
  CBitFont* savedOSFont = nullptr;
  uint64_t now = 0;
};
