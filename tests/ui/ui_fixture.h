// The headless UI bench: a 640 x 480 software frame, the main window (its
// message queue carries the scripted input), the desktop with its message
// hook, a base UI whose fonts measure every character 5 pixels wide (6 with
// the spacing) and 10 high, a clock that moves only when the test says so,
// and scripted key and mouse input posted as the window's own messages and
// delivered by the next UI frame, as in the game.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "platform/platform.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/soft_frame_fixture.h"
#include "render/texture_cache.h"
#include "support/gl_driver.h"
#include "support/temp_dir.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"
#include "ui/desktop.h"
#include "ui/key_state.h"
#include "ui/tooltips.h"
#include "ui/ui_services.h"

// A font with metrics only: every character 5 pixels wide, 10 high, no glyphs.
inline void makeFixedFont(CBitFont& font, int charWidth = 5, int height = 10) {
  for (int c = 1; c < 256; ++c) font.charWidth[c] = charWidth;
  font.height = height;
  font.charSpacing = 1;
}

// The white texture the 3D front end fills its rectangles with, as the
// install's art folder holds it.
inline void writeWhiteTexture(const TempDir& dir) {
  dir.write("art/BBWHITE.RAW", std::string(64 * 64, char(255)));
  dir.write("art/BBWHITE.ACT", std::string(768, char(255)));
}

// Scan codes of the extended (grey) keys carry this bit in a key message.
constexpr int kExtendedKey = 0x100;

class UiBench : public ::testing::Test {
 protected:
  void SetUp() override {
    openTestWindow();
    plat::Message drained;
    while (plat::peekMessage(drained)) {
    }
    frame = std::make_unique<SoftFrame>(640, 480, 32);
    mini3d::resetModuleState();
    initTexture(16);
    CMini3D::init();
    CMini3D::enableCulling(2);
    clearWindowsMessageHooks();
    clearKeyTables();
    clearTypedKeys();  // characters an earlier test typed and nothing read
    CKey::overrideToggles(0, 0);
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    now = 0;
    initDesktop();
    gToolTips.reset();
    makeFixedFont(mainFont);
    ui = std::make_unique<CBaseUI>();
    ui->mainFont = &mainFont;
    ui->setBounds(0, 0, 640, 480);
    gDesktop.add(ui.get());
    resetFrameTimer();
    gFrameTime = 0;
  }

  void TearDown() override {
    gDesktop.removeAll();
    ui.reset();
    setModalComponent(nullptr);
    gToolTips.reset();
    setUiServices(SUiServices());
    clearWindowsMessageHooks();
    CKey::overrideToggles(-1, -1);
    holdTicks(false);
    clearKeyTables();
    CMini3D::kill();
    killTexture();
    mini3d::resetModuleState();
    frame.reset();
  }

  // Moves the held clock on.
  void advance(double seconds) {
    now += uint64_t(seconds * kTicksPerSecond + 0.5);
    advanceTicksTo(now);
  }

  // One UI frame, taking `seconds` of clock time: the posted input arrives in it.
  void runFrame(double seconds = 0.0) {
    advance(seconds);
    ui->runFrame();
  }

  static void post(uint32_t message, uintptr_t first, intptr_t second) {
    plat::postMessage(gMainWindow, message, first, second);
  }
  static intptr_t keyParam(int key) { return intptr_t(1 | (key & 0xFF) << 16 | (key & kExtendedKey ? 1 << 24 : 0)); }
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
  static void mouseMove(int x, int y) { post(plat::kMsgMouseMove, 0, point(x, y)); }
  static void mouseDown(int x, int y, int button = kMouseLeft) {
    post(button == kMouseLeft ? plat::kMsgLButtonDown : button == kMouseRight ? plat::kMsgRButtonDown
                                                                                : plat::kMsgMButtonDown,
         0, point(x, y));
  }
  static void mouseUp(int x, int y, int button = kMouseLeft) {
    post(button == kMouseLeft ? plat::kMsgLButtonUp : button == kMouseRight ? plat::kMsgRButtonUp
                                                                              : plat::kMsgMButtonUp,
         0, point(x, y));
  }
  static void click(int x, int y, int button = kMouseLeft) {
    mouseMove(x, y);
    mouseDown(x, y, button);
    mouseUp(x, y, button);
  }

  // The install folder the bench runs in, the white texture in its art (a
  // test's own folder, made after it, takes its place).
  struct SBenchInstall {
    SBenchInstall() { writeWhiteTexture(dir); }
    TempDir dir;
  } install;
  ScopedCurrentFolder inInstall{install.dir.path()};
  std::unique_ptr<SoftFrame> frame;
  CBitFont mainFont;
  std::unique_ptr<CBaseUI> ui;
  uint64_t now = 0;
};
