// The editor toolkit's bench: the headless UI bench with an editor font whose
// texts are recorded (every character 10 pixels wide, texts 18 high), and a
// script of scripted input that drives the dialogs' own frame loops: each
// step runs when a dialog frame is about to be presented, so the input it
// posts arrives in the next frame. A dialog still running four frames after
// its script is used up is told the program is quitting (and the test fails).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "font_fixture.h"
#include "foundation/system/entry_point.h"
#include "support/temp_dir.h"
#include "ui/component.h"
#include "ui/editor_tools.h"
#include "ui/fonts.h"
#include "ui_fixture.h"

// The grey (extended) keys the dialogs read; the scan codes are the toolkit's (component.h).
constexpr int kScanShift = 42;
constexpr int kScanCtrl = 29;
constexpr int kGreyUp = kExtendedKey | kScanUp;
constexpr int kGreyDown = kExtendedKey | kScanDown;
constexpr int kGreyLeft = kExtendedKey | kScanLeft;
constexpr int kGreyRight = kExtendedKey | kScanRight;
constexpr int kGreyHome = kExtendedKey | kScanHome;
constexpr int kGreyEnd = kExtendedKey | kScanEnd;
constexpr int kGreyPageUp = kExtendedKey | kScanPageUp;
constexpr int kGreyPageDown = kExtendedKey | kScanPageDown;
constexpr int kGreyInsert = kExtendedKey | kScanInsert;
constexpr int kGreyDelete = kExtendedKey | kScanDelete;

class EditorBench : public UiBench {
 protected:
  void SetUp() override {
    // The test runs in its own folder, which holds the overlays' plain white texture.
    dir.write("art/BBWHITE.RAW", std::string(64 * 64, char(255)));
    dir.write("art/BBWHITE.ACT", std::string(768, char(255)));
    inDir = std::make_unique<ScopedCurrentFolder>(dir.path());
    UiBench::SetUp();
    detectProcessor();  // the span fillers the game's start-up chooses
    for (int c = 1; c < 256; ++c) {
      edFont.charWidth[c] = 10;
      edFont.charHeight[c] = 18;
    }
    edFont.height = 18;
    edFont.maxWidth = 10;
    edFont.maxHeight = 18;
    edFont.charSpacing = 0;
    queue = new RecordingQueue;
    edFont.setDelegate(queue);
    edFont.useDelegate = 1;
    savedFont = gEdFont;
    gEdFont = &edFont;
    gQuitRequested = 0;
    CMini3D::setViewport(0.0f, 0.0f, 640.0f, 480.0f);
    CEditorTools::setFrameHook([this] { onFrame(); });
  }

  void TearDown() override {
    CEditorTools::setFrameHook({});
    while (CEditorTools::windowCount() > 0) CEditorTools::popWindow();
    gQuitRequested = 0;
    gEdFont = savedFont;
    UiBench::TearDown();
    inDir.reset();
  }

  // One step per dialog frame.
  void then(std::function<void()> step) {
    framesAfterScript = 0;
    script.push_back(std::move(step));
  }
  // A frame with no input.
  void idle(int frames = 1) {
    for (int i = 0; i < frames; ++i) then([] {});
  }
  void press(int key) {
    then([key] { keyPress(key); });
  }
  void type(const char* text) {
    const std::string t = text;
    then([t] { typeText(t.c_str()); });
  }
  // A key held with a modifier: down together in one frame, both up in the next.
  void chord(int modifier, int key) {
    then([=] {
      keyDown(modifier);
      keyDown(key);
    });
    then([=] {
      keyUp(key);
      keyUp(modifier);
    });
  }
  // Keys typed into a dialog and the frames it takes to answer (a pick list
  // answers two frames after Enter; the next dialog clears the keyboard).
  void answer(const char* keys) {
    type(keys);
    idle(2);
  }
  // A value a prompt refuses, the key that dismisses its error box, and
  // Escape, which cancels the prompt asked again.
  void refuseAndCancel(const char* typed) {
    type(typed);
    type(" ");
    type("\x1b");
  }
  // Escape, and the frames the dialog takes to close.
  void back() {
    press(kScanEsc);
    idle(2);
  }
  // Moves a pick list's highlight down n rows and takes that row.
  void chooseRow(int n) {
    for (int i = 0; i < n; ++i) press(kGreyDown);
    answer("\r");
  }
  // Where a text (an item's first field) was drawn last: its top-left, or (-1, -1).
  std::pair<int, int> placeOf(const std::string& text) {
    std::pair<int, int> at{-1, -1};
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == text) at = {d.x, d.y};
    return at;
  }
  // The first drawing of a text since the last clear; x -1 when it was not drawn.
  RecordingQueue::Drawn firstDrawn(const std::string& text) const {
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == text) return d;
    return {text, -1, -1, 0};
  }
  // One click on the item drawn as text, over two frames.
  void clickItem(const std::string& text) {
    then([this, text] {
      const std::pair<int, int> at = placeOf(text);
      ASSERT_NE(at.first, -1) << text << " is not on the screen";
      mouseMove(at.first + 2, at.second + 2);
      mouseDown(at.first + 2, at.second + 2);
    });
    then([this, text] {
      const std::pair<int, int> at = placeOf(text);
      mouseUp(at.first + 2, at.second + 2);
    });
  }

  // A left click over two frames (down, then up), at (x, y).
  void clickAt(int x, int y) {
    then([=] {
      mouseMove(x, y);
      mouseDown(x, y);
    });
    then([=] { mouseUp(x, y); });
  }

  // Texts drawn in the editor font since the last call (or the start).
  std::vector<std::string> drawnTexts() {
    std::vector<std::string> out;
    for (const RecordingQueue::Drawn& d : queue->drawn) out.push_back(d.text);
    queue->drawn.clear();
    return out;
  }
  // A frame pixel within the software rasteriser's rounding of an RGB colour.
  bool pixelIs(int x, int y, uint32_t rgb) const {
    const uint32_t p = frame->pixel(x, y);
    for (int shift = 0; shift <= 16; shift += 8)
      if (std::abs(int((p >> shift) & 255) - int((rgb >> shift) & 255)) > 4) return false;
    return true;
  }
  bool wasDrawn(const std::string& text) {
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == text) return true;
    return false;
  }

  TempDir dir;
  std::unique_ptr<ScopedCurrentFolder> inDir;
  int frames = 0;
  bool scriptOverrun = false;
  CBitFont edFont;
  RecordingQueue* queue = nullptr;  // owned by edFont

 private:
  void onFrame() {
    ++frames;
    if (!script.empty()) {
      std::function<void()> step = std::move(script.front());
      script.pop_front();
      step();
    } else if (++framesAfterScript > 4 && !scriptOverrun) {
      scriptOverrun = true;
      gQuitRequested = 1;
      ADD_FAILURE() << "a dialog was still open after its script (frame " << frames << ")";
    }
  }

  std::deque<std::function<void()>> script;
  int framesAfterScript = 0;
  CBitFont* savedFont = nullptr;
};
