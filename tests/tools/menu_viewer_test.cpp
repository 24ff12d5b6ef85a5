// The menu viewer as a program: the menus' sample data written by their
// makers, then the title and, after Enter, the main menu pictured through
// the software renderer and the OpenGL driver respectively; and the career
// garage with a truck bought, through both; a quick race's loading screen
// and a saved replay played from the Replay menu, through both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "gfx2d/image_file.h"
#include "support/run_tool.h"
#include "support/sample_menus.h"
#include "support/temp_dir.h"

namespace {

class MenuViewer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    const std::string game = sInstall->file("game");
    const SRun run = runTool("make_sample_install", quoted(game));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string menus = writeSampleMenus(game);
    ASSERT_EQ(menus, "");
    // A named profile, so that the menus open on the title.
    sInstall->write("game/system/stone.ini", sInstall->read("game/system/stone.ini") +
                                                 "[Players]\nprofileCount=1\ncurrentProfile=0\n[Profile_0]\nname=Tester\n");
    const std::string copy = "cp " + quoted(std::string(DC_DRIVER_FOLDER) + "/fwrgl.so") + " " + quoted(game);
    ASSERT_EQ(std::system(copy.c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
  }

  static SRun view(const std::string& options, const std::string& name, CImageFile& picture) {
    const SRun run = runTool("menu_viewer", options + " " + quoted(sInstall->file("game")) + " " +
                                                quoted(sInstall->file(name)));
    if (run.exitCode == 0) {
      picture.setPath(sInstall->file(name).c_str());
      char error[256] = "";
      EXPECT_TRUE(picture.load(error, sizeof error)) << error;
    }
    return run;
  }

  inline static TempDir* sInstall = nullptr;
};

// Pixels of the main menu's gold heading ("Main Menu", ending at x 608) in the band above y 64.
int goldPixels(const CImageFile& picture) {
  int n = 0;
  for (int y = 30; y < 66; ++y)
    for (int x = 450; x < 640; ++x) {
      const uint32_t p = picture.getPixel(x, y);
      const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
      n += std::abs(r - 171) < 30 && std::abs(g - 152) < 30 && std::abs(b - 72) < 30;
    }
  return n;
}

TEST_F(MenuViewer, PicturesTheTitleAndAfterEnterTheMainMenu) {
  CImageFile title, menuGL;
  SRun run = view("", "title.tga", title);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("(state 10)"), std::string::npos) << run.output;
  run = view("--renderer fwrgl --keys Enter", "menu_gl.tga", menuGL);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("(state 20)"), std::string::npos) << run.output;
  ASSERT_EQ(title.width, 640);
  ASSERT_EQ(menuGL.height, 480);
  EXPECT_EQ(goldPixels(title), 0) << "no heading on the title";
  EXPECT_GT(goldPixels(menuGL), 10);
}

// At 1024 x 768 the menus' 640 x 480 overlay is scaled by 1.6: the main
// menu's backdrop picture still reaches the screen's first and last columns
// in both renderers (its last row is left, as at 640 x 480, by both).
TEST_F(MenuViewer, AtTenTwentyFourBySevenSixtyEightTheBackdropReachesBothSidesOfTheScreen) {
  for (const char* renderer : {"software", "fwrgl"}) {
    SCOPED_TRACE(renderer);
    CImageFile menu;
    const SRun run = view(std::string("--renderer ") + renderer + " --size 1024x768 --keys Enter", "menu_1024.tga", menu);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(menu.width, 1024);
    ASSERT_EQ(menu.height, 768);
    for (int x : {0, 1, 1022, 1023}) {
      int black = 0;
      for (int y = 0; y < 767; ++y) black += (menu.getPixel(x, y) & 0xFFFFFF) == 0;
      EXPECT_LT(black, 40) << "black pixels in column " << x;
    }
  }
}

TEST_F(MenuViewer, RefusesUnknownKeysAndRenderers) {
  CImageFile unused;
  EXPECT_EQ(view("--keys Enter,Jump", "x.tga", unused).exitCode, 2);
  EXPECT_EQ(view("--renderer glide", "x.tga", unused).exitCode, 2);
  EXPECT_EQ(view("--size 10x10", "x.tga", unused).exitCode, 2);
}

// ---------------------------------------------------------------- the career garage

// An install with the sample trucks and no profile: the game makes its
// default one, with the career's starting money.
class CareerGarage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    const std::string game = sInstall->file("game");
    SRun run = runTool("make_sample_install", quoted(game));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(writeSampleMenus(game), "");
    run = runTool("make_sample_truck", quoted(game));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string copy = "cp " + quoted(std::string(DC_DRIVER_FOLDER) + "/fwrgl.so") + " " + quoted(game);
    ASSERT_EQ(std::system(copy.c_str()), 0);
    sSettings = new std::string(sInstall->read("game/system/stone.ini"));
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
    delete sSettings;
    sSettings = nullptr;
  }

  // The garage (state 50, "Home") after the sample hauler is bought, through
  // a renderer, with the trucks' shadows on or off.
  static void garage(const char* renderer, bool shadows, CImageFile& picture) {
    std::string settings = *sSettings;
    if (!shadows) settings = "[Graphics]\nairShadowFlag=0\n" + settings;
    sInstall->write("game/system/stone.ini", settings);
    // Past the first pages and the title to the main menu; Career; Shopping,
    // Buy Vehicle, the hauler's make and model; Purchase Vehicle, Yes, Ok;
    // back to the career's menu and into its Garage.
    const char* keys =
        "Enter,Enter,Enter,Down,Down,Down,Enter,Down,Enter,Enter,Enter,Enter,Enter,Enter,Enter,Esc,Up,Enter";
    const std::string name = std::string("garage_") + renderer + (shadows ? "" : "_unshadowed") + ".tga";
    const SRun run = runTool("menu_viewer", std::string("--renderer ") + renderer + " --keys " + keys + " " +
                                                quoted(sInstall->file("game")) + " " + quoted(sInstall->file(name)));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_NE(run.output.find("(state 50)"), std::string::npos) << run.output;
    picture.setPath(sInstall->file(name).c_str());
    char error[256] = "";
    ASSERT_TRUE(picture.load(error, sizeof error)) << error;
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
  }

  inline static TempDir* sInstall = nullptr;
  inline static std::string* sSettings = nullptr;
};

double grey(const CImageFile& p, int x, int y) {
  const uint32_t c = p.getPixel(x, y);
  return double((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) / 3.0;
}

// The spread (standard deviation) of the grey levels of a rectangle.
double greySpread(const CImageFile& p, int x0, int y0, int x1, int y1) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) sum += grey(p, x, y), squares += grey(p, x, y) * grey(p, x, y);
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// The garage floor shows its marble through both renderers, and the truck's
// shadow, its outline seen from above laid straight down on the floor,
// darkens the same pixels in both: along the truck's lower side, not on
// the floor in front of it.
TEST_F(CareerGarage, TheFloorsMarbleAndTheTrucksShadowUnderItThroughBothRenderers) {
  CImageFile software, softwareBare, gl, glBare;
  ASSERT_NO_FATAL_FAILURE(garage("software", true, software));
  ASSERT_NO_FATAL_FAILURE(garage("software", false, softwareBare));
  ASSERT_NO_FATAL_FAILURE(garage("fwrgl", true, gl));
  ASSERT_NO_FATAL_FAILURE(garage("fwrgl", false, glBare));
  for (const CImageFile* p : {&software, &gl}) {
    SCOPED_TRACE(p == &software ? "software" : "fwrgl");
    EXPECT_GE(greySpread(*p, 0, 300, 110, 400), 3.0) << "the floor left of the truck";
  }
  // The shadow: pixels darker by a fifth than without it.
  int inSoftware = 0, inGl = 0, inBoth = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool a = grey(software, x, y) < 0.8 * grey(softwareBare, x, y) - 2;
      const bool b = grey(gl, x, y) < 0.8 * grey(glBare, x, y) - 2;
      inSoftware += a, inGl += b, inBoth += a && b;
    }
  EXPECT_GT(inGl, 2000) << "shadowed pixels through fwrgl";
  EXPECT_GT(inSoftware, 2000) << "shadowed pixels through software";
  EXPECT_GE(inBoth * 10, inGl * 7) << "of fwrgl's shadow, software shadows " << inBoth << " of " << inGl;
  EXPECT_GE(inBoth * 10, inSoftware * 7) << "of software's shadow, fwrgl shadows " << inBoth << " of " << inSoftware;
}

// ---------------------------------------------------------------- races and replays from the menus

// The whole sample install, the menus' data and a replay saved after a race.
class MenuViewerRace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("DUNECREST_DEBUG_LOG", "/dev/null", 1);
    sInstall = new TempDir;
    const std::string game = sInstall->file("game");
    for (const char* tool : {"make_sample_install", "make_sample_level", "make_sample_truck", "make_sample_race",
                             "make_ai_course"}) {
      const SRun run = runTool(tool, quoted(game));
      ASSERT_EQ(run.exitCode, 0) << tool << ": " << run.output;
    }
    ASSERT_EQ(writeSampleMenus(game), "");
    // A named profile, so that the menus open on the title.
    sInstall->write("game/system/stone.ini", sInstall->read("game/system/stone.ini") +
                                                 "[Players]\nprofileCount=1\ncurrentProfile=0\n[Profile_0]\nname=Tester\n");
    const std::string copy = "cp " + quoted(std::string(DC_DRIVER_FOLDER) + "/fwrgl.so") + " " + quoted(game);
    ASSERT_EQ(std::system(copy.c_str()), 0);
    const SRun run = runTool("run_race", quoted(game) + " --seconds 5 --replay-out race.rpl");
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
    unsetenv("DUNECREST_DEBUG_LOG");
  }
  static void view(const std::string& options, const std::string& name, CImageFile& picture) {
    const SRun run = runTool("menu_viewer", options + " " + quoted(sInstall->file("game")) + " " +
                                                quoted(sInstall->file(name)));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    picture.setPath(sInstall->file(name).c_str());
    char error[256] = "";
    ASSERT_TRUE(picture.load(error, sizeof error)) << error;
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
  }
  inline static TempDir* sInstall = nullptr;
};

// The loading screen of a quick race started from the menus: the bar lies
// from column 34 along row 440, 8 rows high, with a black row over and
// under it, through the software renderer (amber over the picture) and
// through the OpenGL driver (dark blue on black) alike.
TEST_F(MenuViewerRace, TheLoadingBarCoversTheSameRowsThroughBothRenderers) {
  const auto amber = [](uint32_t p) { return (p >> 16 & 255) > 200 && (p >> 8 & 255) > 100 && (p & 255) < 80; };
  const auto blue = [](uint32_t p) { return (p >> 16 & 255) < 40 && (p >> 8 & 255) < 40 && (p & 255) > 90; };
  for (const char* renderer : {"software", "fwrgl"}) {
    SCOPED_TRACE(renderer);
    CImageFile loading;
    // Main menu, Quick Race, its set-up and the pre-race menu's Go Race.
    ASSERT_NO_FATAL_FAILURE(view(std::string("--renderer ") + renderer + " --race 1 --loading --keys Enter,Enter,Enter,Enter",
                                 std::string("loading_") + renderer + ".tga", loading));
    const bool software = std::string(renderer) == "software";
    const auto bar = [&](int x, int y) { return software ? amber(loading.getPixel(x, y)) : blue(loading.getPixel(x, y)); };
    int last = 33;
    while (last + 1 < 604 && bar(last + 1, 444)) ++last;
    EXPECT_GT(last, 34 + 570 / 2) << "past half the steps";
    for (int x : {34, (34 + last) / 2, last}) {
      SCOPED_TRACE(x);
      for (int y = 440; y < 448; ++y) EXPECT_TRUE(bar(x, y)) << y;
      EXPECT_EQ(loading.getPixel(x, 439) & 0xFFFFFF, 0u);
      EXPECT_EQ(loading.getPixel(x, 448) & 0xFFFFFF, 0u);
    }
    EXPECT_FALSE(bar(33, 444));
  }
}

// A replay saved after a race and played from the Replay menu: the viewer's
// eleven buttons from (256, 26), the selected one (play, button 6) framed in
// yellow; no other button's edge takes the highlight's yellow, through
// either renderer (button 8 lies right of the highlight in the button sheet).
TEST_F(MenuViewerRace, TheReplayButtonsFromTheReplayMenuKeepTheirEdgesWhite) {
  const auto tinged = [](uint32_t p) {
    const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
    return r > 200 && g > 170 && b < r - 60;
  };
  for (const char* renderer : {"software", "fwrgl"}) {
    SCOPED_TRACE(renderer);
    CImageFile viewer;
    // Main menu, Replay, the saved replay.
    ASSERT_NO_FATAL_FAILURE(view(std::string("--renderer ") + renderer +
                                     " --race 2 --race-frame 60 --keys Enter,Down,Down,Down,Down,Down,Enter,Enter",
                                 std::string("replay_") + renderer + ".tga", viewer));
    int frame = 0;
    for (int x = 448; x < 480; ++x) frame += tinged(viewer.getPixel(x, 56));
    EXPECT_GT(frame, 20) << "the highlight's bottom edge";
    for (int button = 0; button < 11; ++button) {
      if (button == 6) continue;
      SCOPED_TRACE(button);
      const int x0 = 256 + 32 * button, y0 = 26;
      int edges = 0;
      for (int i = 1; i < 31; ++i)
        edges += tinged(viewer.getPixel(x0, y0 + i)) + tinged(viewer.getPixel(x0 + 31, y0 + i)) +
                 tinged(viewer.getPixel(x0 + i, y0)) + tinged(viewer.getPixel(x0 + i, y0 + 31));
      EXPECT_LT(edges, 2);
    }
  }
}

}  // namespace
