// The in-race display drawn over the sample race, through the game's
// software renderer and through the OpenGL driver, at 640 x 480 and
// 1024 x 768: one second into the race the start countdown's band runs
// across the bottom; ten seconds in, the timing panel (yellow labels from
// x 16), the analogue cluster centred at (140, 395) x height / 480 and the
// finder arrow over the scene; a finished player's view shows no display.
// The race runs on a scripted clock of quarter-second frames, only as far
// as the moment pictured. A second race pauses under scripted Esc presses,
// shows the contour map and is left through "Quit" and "Yes".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/random_number.h"
#include "gfx2d/draw2d.h"
#include "platform/platform.h"
#include "race/game_message.h"
#include "race/game_frame.h"
#include "race/game_menus.h"
#include "race/key_bindings.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/sample_race.h"
#include "race/track_list.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "sim/simulation.h"
#include "support/gl_driver.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "ui/fonts.h"
#include "scene/view.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

constexpr int32_t kQuarterSecondTicks = 1179648 / 4;
constexpr int kEnterScanCode = 0x1C;

struct SDisplayPictures {
  SPicture countdown;  // 1 s into the race
  SPicture panel;      // 10 s into the race
  SPicture finished;   // the same frame with the player's truck finished
};

class RaceDisplayPicture : public SampleInstallSuite {
 protected:
  // The race starts as in a fresh program, whatever the suites before left:
  // three laps, the first random numbers.
  RaceDisplayPicture() : inDir(sInstall->path()) {
    lapCount = 3;
    seedRandomNumbers(1);
  }
  ~RaceDisplayPicture() override {
    setRaceTickSource(nullptr);
    gQuitRequested = 0;
    gFrameTime = 0;
    clearKeyTables();
  }

  static void startDisplay(const char* driver, int width, int height) {
    ASSERT_NO_FATAL_FAILURE(startRaceScreen(driver, width, height));
    initFonts();
    gOverlay.init();
  }

  static void stopDisplay(const char* driver) {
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
  }

  static SPicture readFrame(const char* driver, int width, int height) {
    return driver ? presentAndReadDriverPicture(width, height) : readSoftwarePicture(width, height);
  }

  // The frame at this moment drawn again without moving on, and read back.
  static SPicture pausedFrame(const char* driver, int width, int height) {
    const int32_t frameTime = gFrameTime;
    gFrameTime = 0;
    drawGameFrame(0.0f);
    gFrameTime = frameTime;
    return readFrame(driver, width, height);
  }

  static SDisplayPictures racePictures(const char* driver, int width, int height) {
    SDisplayPictures pictures;
    startDisplay(driver, width, height);
    if (::testing::Test::HasFatalFailure()) return pictures;
    gScript = SClockScript{};
    gScript.step = kQuarterSecondTicks;
    gScript.act = [&](int read) {
      if (read == 1) {
        setViewMode(gMainView, kViewChaseNear);
        return;
      }
      if (pictures.countdown.pixels.empty() && gRaceClock >= 65536) {
        pictures.countdown = pausedFrame(driver, width, height);
      } else if (pictures.panel.pixels.empty() && gRaceClock >= 10 * 65536) {
        pictures.panel = pausedFrame(driver, width, height);
        gPlayerVehicle->finished = 1;
        pictures.finished = pausedFrame(driver, width, height);
        gQuitRequested = 1;
      }
    };
    runScriptedSampleRace();
    gQuitRequested = 0;
    stopDisplay(driver);
    return pictures;
  }

  ScopedCurrentFolder inDir;
  CleanSituation clean;
};

bool yellow(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b < 90; }
bool white(const Rgb& c) { return c.r > 215 && c.g > 215 && c.b > 215; }
bool black(const Rgb& c) { return c.r < 12 && c.g < 12 && c.b < 12; }
// The cluster's dial face: near black over the scene.
bool dialFace(const Rgb& c) { return std::max({c.r, c.g, c.b}) < 70; }
// The needles' orange.
bool needle(const Rgb& c) { return c.r > 190 && c.g > 50 && c.g < 150 && c.b < 90; }
// The finder arrow, red or green.
bool arrow(const Rgb& c) {
  return (c.r > 70 && c.r > c.g + 50 && c.r > c.b + 50) || (c.g > 70 && c.g > c.r + 50 && c.g > c.b + 50);
}
// The arrow drawn with lighting off shows its texture's own colour, the sample
// install's green (32, 208, 64) or red (224, 36, 24), unshaded in every renderer.
bool nearArrowChannel(int value, int wanted) { return std::abs(value - wanted) <= 16; }
bool unlitArrow(const Rgb& c) {
  const auto is = [&](int r, int g, int b) {
    return nearArrowChannel(c.r, r) && nearArrowChannel(c.g, g) && nearArrowChannel(c.b, b);
  };
  return is(32, 208, 64) || is(224, 36, 24);
}

// The line of the open in-game menu that starts so; -1 when none does.
int lineOf(const char* start) {
  for (int i = 0; i < gInGameMenuLineCount; ++i)
    if (std::strncmp(gInGameMenuLines[i], start, std::strlen(start)) == 0) return i;
  return -1;
}

template <typename Test>
int countIn(const SPicture& p, int left, int top, int right, int bottom, Test test) {
  int hits = 0;
  for (int y = std::max(top, 0); y <= std::min(bottom, p.height - 1); ++y)
    for (int x = std::max(left, 0); x <= std::min(right, p.width - 1); ++x) hits += test(p.at(x, y));
  return hits;
}

void savePictures(const SDisplayPictures& p, const std::string& name) {
  const char* folder = std::getenv("DC_PICTURE_FOLDER");
  if (!folder) return;
  savePicture(p.countdown, (std::string(folder) + "/" + name + "_countdown.tga").c_str());
  savePicture(p.panel, (std::string(folder) + "/" + name + "_panel.tga").c_str());
  savePicture(p.finished, (std::string(folder) + "/" + name + "_finished.tga").c_str());
}

void expectDisplay(const SDisplayPictures& pictures, int width, int height, const char* renderer) {
  SCOPED_TRACE(testing::Message() << renderer << " " << width << "x" << height);
  ASSERT_EQ(pictures.countdown.pixels.size(), size_t(width) * size_t(height));
  ASSERT_EQ(pictures.panel.pixels.size(), size_t(width) * size_t(height));
  const float f = float(height) / 480.0f;

  // The countdown: a black band across the bottom with white text in its middle.
  const SPicture& c = pictures.countdown;
  for (int x : {2, width / 8, width - 3}) EXPECT_TRUE(black(c.at(x, height - 3))) << "band at " << x;
  EXPECT_GT(countIn(c, width / 2 - 120, height - 40, width / 2 + 120, height - 1, white), 40) << "its text";
  EXPECT_EQ(countIn(c, 0, height - 40, 30, height - 1, white), 0) << "the text is centred";

  // The timing panel: yellow labels from x 16 in the top-left corner.
  const SPicture& p = pictures.panel;
  EXPECT_GT(countIn(p, 16, 16, 60, 110, yellow), 40) << "the labels";
  EXPECT_EQ(countIn(p, 0, 16, 15, 110, yellow), 0) << "nothing left of x 16";
  EXPECT_GT(countIn(p, 90, 16, 150, 110, white), 40) << "the values";
  // The analogue cluster centred at (140, 395) x height / 480: the speedometer's
  // dial round (84, 395) and the needles.
  const int cx = int(84.0f * f), cy = int(395.0f * f), r = int(30.0f * f);
  EXPECT_GT(countIn(p, cx - r, cy - r, cx + r, cy - r / 3, dialFace) * 100 / ((2 * r + 1) * (2 * r / 3 + 1)), 50)
      << "the dial face";
  EXPECT_GT(countIn(p, int(5.0f * f), int(315.0f * f), int(220.0f * f), int(475.0f * f), needle), 20) << "the needles";
  // The finder arrow over the middle of the top half.
  const int arrowPixels = countIn(p, width / 2 - width / 8, 0, width / 2 + width / 8, height / 3, arrow);
  EXPECT_GT(arrowPixels, 30) << "the finder arrow";
  EXPECT_GT(countIn(p, width / 2 - width / 8, 0, width / 2 + width / 8, height / 3, unlitArrow), arrowPixels * 9 / 10)
      << "the finder arrow unlit, of " << arrowPixels << " pixels";

  // A finished player's view: no panel, no cluster, no arrow.
  const SPicture& done = pictures.finished;
  EXPECT_EQ(countIn(done, 16, 16, 60, 110, yellow), 0);
  EXPECT_LT(countIn(done, int(5.0f * f), int(315.0f * f), int(220.0f * f), int(475.0f * f), needle), 5);
}

void expectAgreement(const SPicture& software, const SPicture& gl) {
  // As the race frame's picture test: the renderers agree on the whole and
  // block by block, not pixel by pixel.
  const SPictureDifference d = comparePictures(software, gl, 40, 32);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 14.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.88);
  EXPECT_GE(d.shareBlocksClose, 0.95);
}

TEST_F(RaceDisplayPicture, SoftwareAndOpenGLDrawTheDisplayAt640x480And1024x768) {
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {1024, 768}};
  for (const auto& size : sizes) {
    // Both races run the same: the random bumps of the ground start over.
    seedRandomNumbers(1);
    const SDisplayPictures software = racePictures(nullptr, size.width, size.height);
    seedRandomNumbers(1);
    ASSERT_FALSE(HasFatalFailure());
    const SDisplayPictures gl = racePictures("fwrgl.dll", size.width, size.height);
    ASSERT_FALSE(HasFatalFailure());
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    savePictures(software, "display_software_" + name);
    savePictures(gl, "display_opengl_" + name);
    expectDisplay(software, size.width, size.height, "software");
    expectDisplay(gl, size.width, size.height, "fwrgl");
    SCOPED_TRACE(name);
    // At one second both races stand on the grid: the whole frames agree.
    // Ten seconds in, the camera of the two runs need not stand alike (the
    // sun's glare may lie behind the panel in one): the panel's labels agree.
    expectAgreement(software.countdown, gl.countdown);
    const int a = countIn(software.panel, 16, 16, 70, 105, yellow), b = countIn(gl.panel, 16, 16, 70, 105, yellow);
    EXPECT_LT(std::abs(a - b), std::max(a, b) / 4 + 10) << "the panel's labels: " << a << " and " << b << " pixels";
  }
}

// A sample race under scripted keys: Esc pauses it (race time stands), the
// contour map shows the trucks' markers and its text, Esc goes back to the
// pause menu, and "Quit", "Yes" end the race with code 3.
TEST_F(RaceDisplayPicture, EscPausesShowsTheContourMapAndQuitYesLeaves) {
  constexpr int kWidth = 640, kHeight = 480;
  startDisplay(nullptr, kWidth, kHeight);
  ASSERT_FALSE(HasFatalFailure());
  SPicture map;
  float pausedClock = -1.0f;
  int32_t pausedRaceClock = -1;
  bool stood = true;
  gScript = SClockScript{};
  gScript.step = kQuarterSecondTicks;
  gScript.act = [&](int read) {
    // Read n follows frame n - 1.
    switch (read) {
      case 1: setViewMode(gMainView, kViewChaseNear); break;
      case 6: gKeyDown[keyEscape] = 1; break;  // frame 6 opens the pause menu
      case 8:
        EXPECT_EQ(gInGameMenuMode, kMenuPause);
        pausedClock = racetime;
        pausedRaceClock = gRaceClock;
        gInGameMenuSelection = lineOf("Show Contour Map");
        gKeyDown[kEnterScanCode] = 1;
        break;
      case 12:
        EXPECT_EQ(gInGameMenuMode, kMenuContourMap);
        map = pausedFrame(nullptr, kWidth, kHeight);
        gKeyDown[keyEscape] = 1;
        break;
      case 13:
        EXPECT_EQ(gInGameMenuMode, kMenuPause);
        gInGameMenuSelection = lineOf("Quit");
        gKeyDown[kEnterScanCode] = 1;
        break;
      case 14:
        EXPECT_EQ(gInGameMenuMode, kMenuQuitQuestion);
        gInGameMenuSelection = lineOf("Yes");
        gKeyDown[kEnterScanCode] = 1;
        break;
      case 30: gQuitRequested = 1; break;  // the race should have ended long before
      default: break;
    }
    if (read > 8 && read < 15) stood = stood && racetime == pausedClock && gRaceClock == pausedRaceClock;
  };
  runScriptedSampleRace();
  const int reads = gScript.reads;
  gQuitRequested = 0;
  stopDisplay(nullptr);

  EXPECT_EQ(gRaceEndCode, kRaceLeft);
  EXPECT_LE(reads, 16) << "Yes ended the race at once";
  EXPECT_GT(pausedClock, 0.0f);
  EXPECT_TRUE(stood) << "race time stands while the menus are open";
  if (const char* folder = std::getenv("DC_PICTURE_FOLDER"))
    savePicture(map, (std::string(folder) + "/contour_map.tga").c_str());
  ASSERT_EQ(map.pixels.size(), size_t(kWidth) * kHeight);
  // The markers: the followed truck pulses green, the other is slot 1's green.
  auto markerGreen = [](const Rgb& c) { return c.g > c.r + 80 && c.g > c.b + 80; };
  EXPECT_GT(countIn(map, 68, 48, kWidth - 68, kHeight - 72, markerGreen), 10);
  // The level's map picture ("_M_sample.tif") fills its area: the grass
  // round the circuit at the top; the text sits under it on the right.
  const Rgb top = map.at(kWidth / 2, 60);
  EXPECT_TRUE(top.g > top.r + 25 && top.g > top.b + 25) << int(top.r) << "," << int(top.g) << "," << int(top.b);
  EXPECT_GT(countIn(map, kWidth - 330, kHeight - 70, kWidth - 76, kHeight - 54, white), 40);
  EXPECT_EQ(countIn(map, kWidth - 74, kHeight - 70, kWidth - 1, kHeight - 54, white), 0) << "right end at W - 76";
}

}  // namespace

// A race starts each view in its mode's own parameters, not in the view line
// the level's situation file left (the sample level's reads mode 5, distance
// 6500, pitch and heading 0, zoom 1): the player's last view as chosen, and in
// the sticky mode the sticky angles, which the first update keeps.
TEST_F(RaceDisplayPicture, ARaceStartsEachViewInItsModesOwnParameters) {
  const int savedSticky = stickyView, savedP = stickyViewP, savedH = stickyViewH;
  const struct {
    const char* what;
    int sticky, lastView;
    int distance, pitch, heading;
    CVector offset;
    float zoom;
  } cases[] = {
      {"Chase Far, the sticky mode", kViewChaseFar, kViewChaseFar, 8191, 4000, 60000, CVector(0, 0, 3), 1.0f},
      {"Chase Front", kViewHood, kViewChaseFront, 5461, 2048, 32768, CVector(), 4.0f / 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(startDisplay(nullptr, 640, 480));
    stickyView = c.sticky;
    stickyViewP = 4000;
    stickyViewH = 60000;
    SProfile& profile = gRace.currentProfile(0);
    const SProfile savedProfile = profile;
    gRace.setMyView(0, c.lastView, -1);
    SViewState seen{};
    int stickyP = 0, stickyH = 0;
    gScript = SClockScript{};
    gScript.step = kQuarterSecondTicks;
    gScript.act = [&](int read) {
      if (read != 1) return;
      seen = gMainView;  // placed once before the first frame
      stickyP = stickyViewP;
      stickyH = stickyViewH;
      gQuitRequested = 1;
    };
    runScriptedSampleRace();
    gQuitRequested = 0;
    profile = savedProfile;
    stopDisplay(nullptr);
    EXPECT_EQ(seen.mode, c.lastView);
    EXPECT_EQ(seen.distance, c.distance);
    EXPECT_EQ(seen.pitch, c.pitch);
    EXPECT_EQ(seen.heading, c.heading);
    EXPECT_EQ(seen.offset, c.offset);
    EXPECT_FLOAT_EQ(seen.zoom, c.zoom);
    EXPECT_EQ(stickyP, 4000) << "the sticky angles survive the first update";
    EXPECT_EQ(stickyH, 60000);
  }
  stickyView = savedSticky;
  stickyViewP = savedP;
  stickyViewH = savedH;
}

// The menus over the race read in light text on their dark boxes through
// both renderers, with the palette the start-up loads ("art\vga.act") and
// after the loading pictures the race shows while its level loads: the
// pause menu ("Game Paused", the views and the toggles) and the quit
// question. Text pixels are the light ones the menu brings: light in the
// frame with the menu, not in the same frame without it.
TEST_F(RaceDisplayPicture, ThePauseMenuAndTheQuitQuestionReadInLightText) {
  constexpr int kWidth = 640, kHeight = 480;
  uint8_t startPalette[256][3];
  std::memcpy(startPalette, gPalette, sizeof gPalette);
  auto light = [](const Rgb& c) { return std::min({c.r, c.g, c.b}) >= 190; };
  for (const char* driver : {static_cast<const char*>(nullptr), "fwrgl.dll"}) {
    const char* renderer = driver ? "fwrgl" : "software";
    SCOPED_TRACE(renderer);
    // The screen and its palette as the start-up leaves them.
    ASSERT_NO_FATAL_FAILURE(openTestWindow());
    init2d();
    startDisplay(driver, kWidth, kHeight);
    ASSERT_FALSE(HasFatalFailure());
    // The frame with the open menu and the same frame without it.
    auto menuFrames = [&](SPicture& with, SPicture& without) {
      with = pausedFrame(driver, kWidth, kHeight);
      const int mode = gInGameMenuMode;
      gInGameMenuMode = kMenuNone;
      without = pausedFrame(driver, kWidth, kHeight);
      gInGameMenuMode = mode;
    };
    SPicture pause, pauseBehind, quit, quitBehind;
    // The open menu pictured, then its line chosen with Enter.
    auto pictureAndChoose = [&](int mode, SPicture& with, SPicture& without, const char* line) {
      EXPECT_EQ(gInGameMenuMode, mode);
      menuFrames(with, without);
      gInGameMenuSelection = lineOf(line);
      gKeyDown[kEnterScanCode] = 1;
    };
    gScript = SClockScript{};
    gScript.step = kQuarterSecondTicks;
    gScript.act = [&](int read) {
      if (read == 6) gKeyDown[keyEscape] = 1;
      if (read == 8) pictureAndChoose(kMenuPause, pause, pauseBehind, "Quit");
      if (read == 9) pictureAndChoose(kMenuQuitQuestion, quit, quitBehind, "Yes");
      if (read == 30) gQuitRequested = 1;
    };
    runScriptedSampleRace();
    gQuitRequested = 0;
    stopDisplay(driver);
    if (const char* folder = std::getenv("DC_PICTURE_FOLDER")) {
      savePicture(pause, (std::string(folder) + "/pause_menu_" + renderer + ".tga").c_str());
      savePicture(quit, (std::string(folder) + "/quit_question_" + renderer + ".tga").c_str());
    }
    ASSERT_EQ(pause.pixels.size(), size_t(kWidth) * kHeight);
    ASSERT_EQ(quit.pixels.size(), size_t(kWidth) * kHeight);
    const struct {
      const char* page;
      const SPicture &with, &without;
      int least;  // text pixels: "Game Paused" and its eleven lines, or the question, "No" and "Yes"
    } pages[] = {{"pause menu", pause, pauseBehind, 800}, {"quit question", quit, quitBehind, 150}};
    for (const auto& page : pages) {
      int text = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) text += light(page.with.at(x, y)) && !light(page.without.at(x, y));
      EXPECT_GE(text, page.least) << page.page;
    }
  }
  std::memcpy(gPalette, startPalette, sizeof gPalette);
}
