// The instant replay after a finished race, drawn through the game's
// software renderer and through the OpenGL driver at 640 x 480: the viewer's
// row of eleven 32-pixel buttons from (256, 26) in the black band over the
// picture, each grey with white edges, the selected one (play) framed in
// yellow. The race runs on a scripted clock of quarter-second frames; the
// viewer's first frame is pictured and the viewer left with Escape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/random_number.h"
#include "gfx2d/draw2d.h"
#include "race/game_message.h"
#include "race/game_frame.h"
#include "race/key_bindings.h"
#include "race/overlay.h"
#include "race/race_loop.h"
#include "race/replay.h"
#include "race/replay_viewer.h"
#include "race/sample_race.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "sim/vehicle.h"
#include "support/picture.h"
#include "ui/fonts.h"
#include "ui/key_state.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

constexpr int32_t kReplayPictureStep = 1179648 / 4;  // a quarter second of the tick count

class ReplayPicture : public SampleInstallSuite {
 protected:
  ReplayPicture() : inDir(sInstall->path()) {}
  ~ReplayPicture() override {
    setRaceTickSource(nullptr);
    gQuitRequested = 0;
    gFrameTime = 0;
  }

  // The viewer's first frame after a race that the player finished.
  static SPicture viewerPicture(const char* driver, int width = 640, int height = 480) {
    SPicture picture;
    startRaceScreen(driver, width, height);
    if (::testing::Test::HasFatalFailure()) return picture;
    initFonts();
    gOverlay.init();
    vcrSelection = 6;
    gScript = SClockScript{};
    gScript.step = kReplayPictureStep;
    bool viewed = false;
    gScript.act = [&](int read) {
      if (gVcrActive) {
        if (!viewed) {
          viewed = true;
          const int32_t frameTime = gFrameTime;
          gFrameTime = 0;
          drawGameFrame(0.0f);
          gFrameTime = frameTime;
          picture = driver ? presentAndReadDriverPicture(width, height) : readSoftwarePicture(width, height);
        }
        gKey->press(keyEscape);
        return;
      }
      if (read == 8) {
        gPlayerVehicle->finished = 1;
        gRaceEndTimer = 1;
      }
    };
    runScriptedSampleRace();
    gQuitRequested = 0;
    gOverlay.kill();
    freeFonts();
    gGameMessages.setDisplay(0, 0, nullptr, 0);  // the race's messages were drawn with the fonts just freed
    stopRaceWorld();
    if (driver) {
      CMini3D::disableAcceleration();
      APIkill();
      useDirect3D = 0;
    }
    kill2d();
    return picture;
  }

  ScopedCurrentFolder inDir;
  CleanSituation clean;
};

bool buttonGrey(const Rgb& c) {
  return c.r > 50 && c.r < 130 && std::abs(c.r - c.g) < 16 && std::abs(c.g - c.b) < 16;
}
bool buttonWhite(const Rgb& c) { return c.r > 150 && c.g > 150 && c.b > 150; }  // filtered white
bool frameYellow(const Rgb& c) { return c.r > 200 && c.g > 170 && c.b < 90; }
// Yellow, or yellow blended half with white by a filtered edge.
bool yellowTinged(const Rgb& c) { return c.r > 200 && c.g > 170 && c.b < c.r - 60; }

template <typename Test>
int countPixels(const SPicture& p, int left, int top, int right, int bottom, Test test) {
  int hits = 0;
  for (int y = std::max(top, 0); y <= std::min(bottom, p.height - 1); ++y)
    for (int x = std::max(left, 0); x <= std::min(right, p.width - 1); ++x) hits += test(p.at(x, y));
  return hits;
}

// Both renderers take each row of a button a little below its middle, and
// the OpenGL driver filters its columns too, so a button's outer rows and
// columns show some of the sheet's neighbouring texels: the highlight, under
// picture 8 (button 9) and left of picture 13 (button 8), must not tinge
// them. The selected button (6) wears the highlight.
void expectUntingedEdges(const SPicture& p, int width, int height) {
  const SVcrPanelLayout l = vcrPanelLayout(width, height);
  const int last = l.size - 1;
  for (int i = 0; i < kVcrButtons; ++i) {
    if (i == 6) continue;
    SCOPED_TRACE(i);
    const int x = l.x0 + i * l.size, y = l.y0;
    EXPECT_LT(countPixels(p, x + 1, y, x + last, y, yellowTinged), 2) << "top row";
    EXPECT_LT(countPixels(p, x + 1, y + last, x + last, y + last, yellowTinged), 2) << "bottom row";
    EXPECT_LT(countPixels(p, x, y + 1, x, y + last, yellowTinged), 2) << "left column";
    EXPECT_LT(countPixels(p, x + last, y + 1, x + last, y + last, yellowTinged), 2) << "right column";
  }
}

void expectButtonRow(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 480);
  const SVcrPanelLayout l = vcrPanelLayout(640, 480);
  ASSERT_EQ(l.x0, 256);
  ASSERT_EQ(l.y0, 26);
  for (int i = 0; i < kVcrButtons; ++i) {
    SCOPED_TRACE(i);
    const int x = l.x0 + i * l.size, y = l.y0;
    // The button's grey face and its white bars or edges.
    EXPECT_GT(countPixels(p, x + 3, y + 3, x + 28, y + 28, buttonGrey), 150);
    EXPECT_GT(countPixels(p, x, y, x + 31, y + 31, buttonWhite), 30);
    // Only the selected button is framed in yellow.
    // (inside the square's outer pixel: a filtered edge may pick up a line of the next picture in the sheet)
    const int yellow = countPixels(p, x + 1, y + 1, x + 30, y + 30, frameYellow);
    if (i == 6) {
      EXPECT_GT(yellow, 40);
    } else {
      EXPECT_LT(yellow, 8);
    }
  }
  expectUntingedEdges(p, 640, 480);
  // No button face left of the row or below it.
  EXPECT_LT(countPixels(p, 150, l.y0, l.x0 - 2, l.y0 + 31, buttonGrey), 20);
  EXPECT_LT(countPixels(p, l.x0, l.y0 + 34, 639, l.y0 + 36, buttonGrey), 20);
}

// Every button's white bars whole: the sheet's picture n has n % 5 + 1 bars,
// each two texels wide, 16 texels tall (pictures 5 to 11 but 13 only their
// upper 8), drawn texel for pixel. Each row of a button's face crosses
// either no bar or all of them, each a run of two white pixels (three where
// a filtered edge lies between two pixels), and the bars stand as tall as in
// the sheet. A filtered picture may blur each end of the bars into one row
// (`blurredEnds`) that is neither.
void expectWholeBars(const SPicture& p, const char* renderer, int blurredEnds) {
  SCOPED_TRACE(renderer);
  static const int kButtonPictures[kVcrButtons] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 8, 9};
  const SVcrPanelLayout l = vcrPanelLayout(640, 480);
  for (int i = 0; i < kVcrButtons; ++i) {
    const int picture = kButtonPictures[i];
    const int bars = picture % 5 + 1, height = picture >= 5 && picture != 13 ? 8 : 16;
    const int x0 = l.x0 + i * l.size, y0 = l.y0;
    int barRows = 0, brokenRows = 0;
    for (int y = y0 + 3; y <= y0 + 28; ++y) {
      int runs = 0, badRuns = 0;
      for (int x = x0 + 3; x <= x0 + 28;) {
        if (!buttonWhite(p.at(x, y))) {
          ++x;
          continue;
        }
        int width = 0;
        while (x <= x0 + 28 && buttonWhite(p.at(x, y))) ++x, ++width;
        ++runs;
        badRuns += width < 2 || width > 3;
      }
      if (runs == bars && badRuns == 0)
        ++barRows;
      else if (runs != 0 && ++brokenRows > blurredEnds)
        ADD_FAILURE() << "button " << i << " row " << y - y0 << ": " << runs << " runs of white (" << badRuns
                      << " not two pixels wide) where " << bars << " bars stand";
    }
    EXPECT_GE(barRows, height - blurredEnds) << "button " << i;
    EXPECT_LE(barRows, height) << "button " << i;
  }
}

TEST_F(ReplayPicture, TheButtonRowThroughTheSoftwareRendererAndOpenGL) {
  seedRandomNumbers(1);
  const SPicture software = viewerPicture(nullptr);
  ASSERT_FALSE(HasFatalFailure());
  seedRandomNumbers(1);
  const SPicture gl = viewerPicture("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  if (const char* folder = std::getenv("DC_PICTURE_FOLDER")) {
    savePicture(software, (std::string(folder) + "/replay_buttons_software.tga").c_str());
    savePicture(gl, (std::string(folder) + "/replay_buttons_opengl.tga").c_str());
  }
  expectButtonRow(software, "software");
  expectButtonRow(gl, "fwrgl");
  expectWholeBars(software, "software", 0);
  expectWholeBars(gl, "fwrgl", 2);
}

// On a screen under 480 rows the buttons are 16 pixels, the sheet drawn at
// half size: the selected button is framed in yellow, and no other button's
// edge takes the highlight's yellow through either renderer.
TEST_F(ReplayPicture, TheSmallButtonRowKeepsItsEdgesWhite) {
  constexpr int kWidth = 400, kHeight = 300;
  const SVcrPanelLayout l = vcrPanelLayout(kWidth, kHeight);
  ASSERT_EQ(l.size, 16);
  for (const char* driver : {static_cast<const char*>(nullptr), "fwrgl.dll"}) {
    const char* renderer = driver ? "fwrgl" : "software";
    SCOPED_TRACE(renderer);
    seedRandomNumbers(1);
    const SPicture p = viewerPicture(driver, kWidth, kHeight);
    ASSERT_FALSE(HasFatalFailure());
    if (const char* folder = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(p, (std::string(folder) + "/replay_buttons_small_" + renderer + ".tga").c_str());
    const int x = l.x0 + 6 * l.size;
    EXPECT_GT(countPixels(p, x, l.y0, x + 15, l.y0 + 15, yellowTinged), 12) << "the highlight";
    EXPECT_GT(countPixels(p, l.x0, l.y0, l.x0 + 15, l.y0 + 15, buttonGrey), 40) << "button 0";
    expectUntingedEdges(p, kWidth, kHeight);
  }
}

}  // namespace
