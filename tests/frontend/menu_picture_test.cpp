// Pictures of the title and the main menu over flat-coloured fixture art,
// through the game's software renderer and through the OpenGL driver, at
// 640 x 480 and at 1024 x 768 (the menus' 640 x 480 scaled to the screen):
// the backdrop under its veil and, on the title, the rim and wave overlays
// and the logo; the main menu's list and its amber selection, its heading,
// the BACK button and the profile block that the title leaves out; the
// pointer; the fade's veil half-way; and the two renderers agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "frontend/frontend_support.h"

namespace {

// The backdrop under the veil (black at 120); on the title the rim (150,
// 150, 255) at 40 and the waves (0, 0, 105) at 100 over it.
const SColour kMenuBackground = colourOver(colourFromRgb(kFixtureMainBackdrop), {0, 0, 0}, 120);
const SColour kTitleBackground = colourOver(colourOver(kMenuBackground, {150, 150, 255}, 40), {0, 0, 105}, 100);

class MenuPictures : public FrontEndBench {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (folder) stopScreen();
  }

  // The title and the main menu on one screen, the pointer at (px, py) of
  // the window, the selection at full brightness; with fadeTime the main
  // menu is taken that far into a fade.
  struct STwoPictures {
    SPicture title, menu;
  };
  STwoPictures pictures(const char* renderer, int width, int height, int px, int py, float fadeTime = 0.0f) {
    STwoPictures p;
    startScreen(width, height, renderer);
    if (HasFatalFailure()) return p;
    createSingleUI();
    gMouseX = px;
    gMouseY = py;
    p.title = screen(kStateTitle, 0.0f);
    p.menu = screen(kStateMainMenu, fadeTime);
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(folderName) + "/menu_" + (renderer ? "opengl_" : "software_") +
                               std::to_string(width) + (fadeTime > 0.0f ? "_fade" : "");
      savePicture(p.title, (name + "_title.tga").c_str());
      savePicture(p.menu, (name + "_main.tga").c_str());
    }
    return p;
  }
  // A state built at once, without the frames of its fade.
  SPicture screen(int state, float fadeTime) {
    ui().rebuildPending = 1;
    ui().changeState(state);
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    gFrameTime = 0;
    ui().update();
    ui().list.pulse = 1.0f;
    if (fadeTime > 0.0f) {
      ui().fadeTime = fadeTime;
      ui().fadeActive = 1;
    }
    return drawnPicture();
  }
};

// The title at 640 x 480: background, logo, pointer, no BACK button, no
// profile block.
void expectTitle(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  for (const auto& [x, y] : {std::pair{600, 200}, std::pair{500, 300}, std::pair{20, 300}})
    EXPECT_TRUE(nearColour(p.at(x, y), kTitleBackground, 4)) << x << "," << y;
  const SColour logo = colourOver(kTitleBackground, colourFromRgb(kFixtureLogo), 253);
  for (const auto& [x, y] : {std::pair{52, 2}, std::pair{100, 200}, std::pair{299, 240}})
    EXPECT_TRUE(nearColour(p.at(x, y), logo, 4)) << "the logo, 256 x 256 at (48, -10): " << x << "," << y;
  EXPECT_TRUE(nearColour(p.at(44, 100), kTitleBackground, 4)) << "left of the logo";
  EXPECT_TRUE(nearColour(p.at(100, 250), kTitleBackground, 4)) << "below the logo";
  // No BACK button, no profile block.
  EXPECT_TRUE(nearColour(p.at(40, 466), kTitleBackground, 4));
  for (int y = 404; y < 445; y += 2)
    for (int x = 32; x < 130; x += 2) ASSERT_TRUE(nearColour(p.at(x, y), kTitleBackground, 4)) << x << "," << y;
}

// The main menu at 640 x 480.
void expectMainMenu(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  for (const auto& [x, y] : {std::pair{600, 200}, std::pair{500, 300}, std::pair{300, 30}})
    EXPECT_TRUE(nearColour(p.at(x, y), kMenuBackground, 4)) << x << "," << y;
  // The list at (32, 80): the first row amber, the second white.
  const auto brightest = [&](int top, int bottom) {
    Rgb best{0, 0, 0};
    for (int y = top; y < bottom; ++y)
      for (int x = 32; x < 250; ++x)
        if (p.at(x, y).r + p.at(x, y).g > best.r + best.g) best = p.at(x, y);
    return best;
  };
  const Rgb amber = brightest(80, 98);
  EXPECT_NEAR(amber.r, 200, 14);
  EXPECT_NEAR(amber.g, 155, 14);
  EXPECT_NEAR(amber.b, 66, 14);
  const Rgb white = brightest(101, 118);
  EXPECT_GE(std::min({white.r, white.g, white.b}), 225);
  bool textLeftOfList = false;
  for (int y = 80; y < 300; ++y) textLeftOfList = textLeftOfList || !nearColour(p.at(28, y), kMenuBackground, 4);
  EXPECT_FALSE(textLeftOfList) << "the rows begin at x 32";
  // "Main Menu" in gold, its last column at 608.
  int lastGold = -1;
  for (int y = 30; y < 66; ++y)
    for (int x = 400; x < 640; ++x)
      if (nearColour(p.at(x, y), {171, 152, 72}, 20)) lastGold = std::max(lastGold, x);
  EXPECT_GE(lastGold, 598);
  EXPECT_LE(lastGold, 609);
  // The BACK button and the profile block.
  EXPECT_TRUE(nearColour(p.at(40, 466), {100, 100, 100}, 6)) << "the BACK button's face";
  int profileText = 0;
  for (int y = 404; y < 445; ++y)
    for (int x = 32; x < 130; ++x) profileText += p.at(x, y).r > 140 && p.at(x, y).g > 140;
  EXPECT_GT(profileText, 20) << "the profile block";
}

void expectPointer(const SPicture& p, int x, int y, int side, const SColour& background) {
  const SColour cursor = colourOver(background, colourFromRgb(kFixtureCursor), 253);
  EXPECT_TRUE(nearColour(p.at(x + 2, y + 2), cursor, 6));
  EXPECT_TRUE(nearColour(p.at(x + side - 3, y + side - 3), cursor, 6));
  EXPECT_TRUE(nearColour(p.at(x + side + 2, y + side / 2), background, 6)) << "right of the pointer";
  EXPECT_TRUE(nearColour(p.at(x + side / 2, y + side + 2), background, 6)) << "below the pointer";
}

TEST_F(MenuPictures, TitleAndMainMenuThroughBothRenderersAt640By480) {
  const STwoPictures software = pictures(nullptr, 640, 480, 400, 300);
  const STwoPictures gl = pictures("fwrgl.dll", 640, 480, 400, 300);
  ASSERT_FALSE(HasFatalFailure());
  const SPicture &title = software.title, &menu = software.menu, &titleGL = gl.title, &menuGL = gl.menu;
  expectTitle(title, "software");
  expectTitle(titleGL, "fwrgl");
  expectMainMenu(menu, "software");
  expectMainMenu(menuGL, "fwrgl");
  expectPointer(title, 400, 300, 20, kTitleBackground);
  expectPointer(menuGL, 400, 300, 20, kMenuBackground);
  for (const auto& [a, b] : {std::pair{&title, &titleGL}, std::pair{&menu, &menuGL}}) {
    const SPictureDifference d = comparePictures(*a, *b, 24, 12);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
    EXPECT_GE(d.shareClose, 0.97);
    EXPECT_GE(d.shareBlocksClose, 0.9);
  }
}

TEST_F(MenuPictures, TheFadeHalfWayVeilsTheScreenAtHalfItsStrength) {
  const SPicture p = pictures(nullptr, 640, 480, 0, 0, 0.08f).menu;
  ASSERT_FALSE(HasFatalFailure());
  // 0.08 s of 0.16: black at 127 over everything.
  const SColour veiled = colourOver(kMenuBackground, {0, 0, 0}, 127);
  for (const auto& [x, y] : {std::pair{600, 200}, std::pair{500, 300}})
    EXPECT_TRUE(nearColour(p.at(x, y), veiled, 4)) << x << "," << y;
}

TEST_F(MenuPictures, At1024By768TheMenusFillTheScreen) {
  // The window's pointer at (640, 480) is the menus' (400, 300); everything
  // is drawn 1.6 times as large, by the software renderer and by the OpenGL
  // driver alike.
  const STwoPictures software = pictures(nullptr, 1024, 768, 640, 480);
  const STwoPictures gl = pictures("fwrgl.dll", 1024, 768, 640, 480);
  ASSERT_FALSE(HasFatalFailure());
  for (const auto& [p, renderer] : {std::pair{&software, "software"}, std::pair{&gl, "fwrgl"}}) {
    SCOPED_TRACE(renderer);
    ASSERT_EQ(p->title.width, 1024);
    ASSERT_EQ(p->menu.height, 768);
    const SColour logo = colourOver(kTitleBackground, colourFromRgb(kFixtureLogo), 253);
    EXPECT_TRUE(nearColour(p->title.at(200, 300), logo, 4)) << "the logo scaled by 1.6";
    EXPECT_TRUE(nearColour(p->title.at(480, 380), logo, 4));
    EXPECT_TRUE(nearColour(p->title.at(60, 300), kTitleBackground, 4)) << "left of the logo";
    EXPECT_TRUE(nearColour(p->title.at(1000, 700), kTitleBackground, 4)) << "the backdrop reaches the corner";
    expectPointer(p->title, 640, 480, 32, kTitleBackground);
    EXPECT_TRUE(nearColour(p->menu.at(1000, 300), kMenuBackground, 4));
    EXPECT_TRUE(nearColour(p->menu.at(64, 745), {100, 100, 100}, 6)) << "the BACK button scaled";
    // The first row's text lies in its scaled row: from x 51, y 128 on.
    int rowText = 0;
    for (int y = 128; y < 156; ++y)
      for (int x = 51; x < 300; ++x) rowText += p->menu.at(x, y).r > 150;
    EXPECT_GT(rowText, 40) << "the selected row, amber, scaled";
  }
  for (const auto& [a, b] : {std::pair{&software.title, &gl.title}, std::pair{&software.menu, &gl.menu}}) {
    const SPictureDifference d = comparePictures(*a, *b, 24, 12);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
    EXPECT_GE(d.shareClose, 0.97);
    EXPECT_GE(d.shareBlocksClose, 0.9);
  }
}

}  // namespace
