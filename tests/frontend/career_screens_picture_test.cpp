// Pictures of the career menu and the series list through the game's
// software renderer and the OpenGL driver: the career menu's four rows at the
// left under its title; the series list's blue column headers at y 74 (the
// purse ending at 560), its full-width bands (margin to margin) and the
// white status line centred on 320; the two renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/career_screens.h"
#include "frontend/frontend_support.h"

namespace {

class CareerPicture : public FrontEndBench {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (folder) stopScreen();
    gRace.seriesCount = 0;
  }
  // A screen built from `from` and drawn once.
  SPicture picture(const char* renderer, int from, int state, const char* name) {
    startScreen(640, 480, renderer);
    if (HasFatalFailure()) return {};
    gResumeState = kStateMainMenu;
    createSingleUI();
    gMouseX = gMouseY = 0;
    gGameMode = kModeCareer;
    gSeriesBrowseType = 1;
    gRace.seriesCount = 1;
    SSeriesInfo& s = gRace.series[0];
    s = SSeriesInfo{};
    std::strcpy(s.displayName, "Lake Cup");
    s.type = 1;
    s.purse = 20000;
    s.eventCount = 2;
    s.events[0].track = s.events[1].track = 0;
    gCurrentState = from;
    ui().rebuildPending = 1;
    ui().changeState(state);
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    gFrameTime = 0;
    ui().update();
    fontHeight = ui().getFontHeight();
    SPicture p = drawnPicture();
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(p, (std::string(folderName) + "/" + name + "_" + (renderer ? "opengl" : "software") + ".tga").c_str());
    return p;
  }
  int fontHeight = 0;
};

int countCareerPixels(const SPicture& p, int x0, int y0, int x1, int y1, bool (*match)(const Rgb&)) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += match(p.at(x, y));
  return n;
}
bool careerBlue(const Rgb& c) { return c.b > 200 && c.r < 150 && c.g > 110 && c.g < 190; }
bool careerBright(const Rgb& c) { return c.r > 150 && c.g > 130 && c.b > 40; }
bool careerWhite(const Rgb& c) { return c.r > 220 && c.g > 220 && c.b > 220; }
bool bandBlue(const Rgb& c) { return c.b > 40 && c.b > 3 * c.r && c.b > 3 * c.g; }

void expectCareerMenu(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  // Four rows from the top left; nothing of them right of the middle.
  EXPECT_GT(countCareerPixels(p, 32, 80, 200, 170, careerBright), 150);
  EXPECT_EQ(countCareerPixels(p, 320, 80, 600, 170, careerWhite), 0);
}

void expectSeriesList(const SPicture& p, int h, const char* renderer) {
  SCOPED_TRACE(renderer);
  // The headers: "Name" at the left margin, "Progress" ending at 465, "Purse" at 560.
  EXPECT_GT(countCareerPixels(p, 32, 74, 80, 74 + h, careerBlue), 20);
  EXPECT_GT(countCareerPixels(p, 380, 74, 466, 74 + h, careerBlue), 20);
  EXPECT_GT(countCareerPixels(p, 500, 74, 561, 74 + h, careerBlue), 20);
  EXPECT_EQ(countCareerPixels(p, 562, 74, 640, 74 + h, careerBlue), 0);
  // Full-width bands under the headers and round the status line: from the
  // margin (32) to 640 less it, none in the margins.
  for (int y : {74 + h + 5, 232 + h + 5}) {
    SCOPED_TRACE(y);
    EXPECT_GT(countCareerPixels(p, 32, y, 608, y + 2, bandBlue), 1100);
    EXPECT_EQ(countCareerPixels(p, 0, y, 31, y + 2, bandBlue), 0);
    EXPECT_EQ(countCareerPixels(p, 609, y, 640, y + 2, bandBlue), 0);
  }
  // The status line, white and centred on 320, between its bands.
  const int top = 232 + h + h / 2, bottom = top + h;
  const int left = countCareerPixels(p, 100, top, 320, bottom, careerWhite);
  const int right = countCareerPixels(p, 320, top, 540, bottom, careerWhite);
  EXPECT_GT(left, 30);
  EXPECT_GT(right, 30);
  EXPECT_LT(std::abs(left - right), (left + right) / 3) << "about as much left as right of the centre";
}

TEST_F(CareerPicture, CareerMenuThroughBothRenderers) {
  const SPicture software = picture(nullptr, kStateMainMenu, 48, "career_menu");
  const SPicture gl = picture("fwrgl.dll", kStateMainMenu, 48, "career_menu");
  ASSERT_FALSE(HasFatalFailure());
  expectCareerMenu(software, "software");
  expectCareerMenu(gl, "fwrgl");
  const SPictureDifference d = comparePictures(software, gl, 24, 12);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.97);
}

TEST_F(CareerPicture, SeriesListThroughBothRenderers) {
  const SPicture software = picture(nullptr, 98, 101, "series_list");
  const SPicture gl = picture("fwrgl.dll", 98, 101, "series_list");
  ASSERT_FALSE(HasFatalFailure());
  const int h = fontHeight;
  ASSERT_GT(h, 0);
  expectSeriesList(software, h, "software");
  expectSeriesList(gl, h, "fwrgl");
  const SPictureDifference d = comparePictures(software, gl, 24, 12);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.97);
}

}  // namespace
