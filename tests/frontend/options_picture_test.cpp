// Pictures of the options menu and the sound screen over flat-coloured
// fixture art, through the game's software renderer and through the OpenGL
// driver at 640 x 480: the options backdrop under its veil, the list at
// (32, 80) with its amber selection, the two headings, the sound rows' value
// texts in the name column and the volume sliders beside their rows; and
// the two renderers agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "frontend/frontend_support.h"
#include "sound/sound_output.h"

namespace {

// BG_OPTIONS.tif is the fixture's fourth backdrop: 0x402010 + 3 x 0x081008.
constexpr uint32_t kOptionsBackdrop = 0x402010 + 3 * 0x081008;
const SColour kOptionsBackground = colourOver(colourFromRgb(kOptionsBackdrop), {0, 0, 0}, 120);

// Pixels in the box that are not the backdrop.
int drawnPixels(const SPicture& p, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) n += !nearColour(p.at(x, y), kOptionsBackground, 6);
  return n;
}

// The two screens and where the sound list put its rows.
struct SPictures {
  SPicture menu, sound;
  int nameColumn = 0;                 // the sound list's name column, x on the screen
  int rowTop[3] = {}, rowHeight = 0;  // the sound list's first rows
};

class OptionsPictures : public FrontEndBench {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (folder) stopScreen();
  }

  SPictures pictures(const char* renderer) {
    SPictures p;
    startScreen(640, 480, renderer);
    if (HasFatalFailure()) return p;
    createSingleUI();
    gMouseX = 620;
    gMouseY = 460;
    gCurrentState = kStateMainMenu;
    p.menu = screen(112);
    gCurrentState = 112;
    p.sound = screen(114);
    p.nameColumn = ui().list.getNameColumnX();
    p.rowHeight = ui().list.rowHeight;
    for (int r = 0; r < 3; ++r) p.rowTop[r] = ui().list.getRowY(r);
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(folderName) + "/options_" + (renderer ? "opengl" : "software");
      savePicture(p.menu, (name + "_menu.tga").c_str());
      savePicture(p.sound, (name + "_sound.tga").c_str());
    }
    return p;
  }
  SPicture screen(int state) {
    ui().rebuildPending = 1;
    ui().changeState(state);
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    gFrameTime = 0;
    ui().update();
    ui().list.pulse = 1.0f;
    return drawnPicture();
  }
};

void expectOptionsFrame(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  for (const auto& [x, y] : {std::pair{600, 250}, std::pair{500, 400}, std::pair{300, 20}})
    EXPECT_TRUE(nearColour(p.at(x, y), kOptionsBackground, 4)) << x << "," << y;
  // "Options" in gold at the top right, the screen's title in grey at the top left.
  int gold = 0, grey = 0;
  for (int y = 30; y < 66; ++y)
    for (int x = 0; x < 640; ++x) {
      if (x > 400 && nearColour(p.at(x, y), {171, 152, 72}, 24)) ++gold;
      if (x < 240 && nearColour(p.at(x, y), {130, 130, 130}, 16)) ++grey;
    }
  EXPECT_GT(gold, 15);
  EXPECT_GT(grey, 15);
  EXPECT_TRUE(nearColour(p.at(40, 466), {100, 100, 100}, 6)) << "the BACK button's face";
}

// The brightest pixel of a band of rows at the list's left.
Rgb brightestIn(const SPicture& p, int top, int bottom, int x1, int x2) {
  Rgb best{0, 0, 0};
  for (int y = top; y < bottom; ++y)
    for (int x = x1; x < x2; ++x)
      if (p.at(x, y).r + p.at(x, y).g > best.r + best.g) best = p.at(x, y);
  return best;
}

void expectOptionsMenu(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  expectOptionsFrame(p, renderer);
  const Rgb amber = brightestIn(p, 80, 94, 32, 200);
  EXPECT_NEAR(amber.r, 200, 14);
  EXPECT_NEAR(amber.g, 155, 14);
  EXPECT_NEAR(amber.b, 66, 14);
  EXPECT_EQ(drawnPixels(p, 20, 80, 31, 200), 0) << "the rows begin at x 32";
  EXPECT_GT(drawnPixels(p, 32, 80, 200, 160), 100) << "five rows of the small font";
  EXPECT_EQ(drawnPixels(p, 260, 80, 560, 300), 0) << "no value column";
}

void expectSoundScreen(const SPicture& p, const SPictures& layout, const char* renderer) {
  SCOPED_TRACE(renderer);
  expectOptionsFrame(p, renderer);
  const int h = layout.rowHeight, x = layout.nameColumn;
  ASSERT_GT(h, 0);
  ASSERT_GT(x, 100);
  // "Mute" selected in amber; its value "No" in the name column, amber too.
  const Rgb title = brightestIn(p, layout.rowTop[0], layout.rowTop[0] + h, 32, x - 8);
  EXPECT_NEAR(title.r, 200, 14);
  EXPECT_NEAR(title.g, 155, 14);
  const Rgb valueText = brightestIn(p, layout.rowTop[0], layout.rowTop[0] + h, x, x + 60);
  EXPECT_NEAR(valueText.r, 200, 14);
  EXPECT_NEAR(valueText.g, 155, 14);
  EXPECT_EQ(drawnPixels(p, x + 60, layout.rowTop[0], 600, layout.rowTop[0] + h - 2), 0) << "a short value";
  // The effects slider fills the name column of its row.
  EXPECT_GT(drawnPixels(p, x + 60, layout.rowTop[1], 600, layout.rowTop[1] + h), 60) << "the effects slider";
}

TEST_F(OptionsPictures, TheOptionsMenuAndTheSoundScreenThroughBothRenderers) {
  const int savedMute = isSoundMuted();
  setSoundMute(0);
  const SPictures software = pictures(nullptr);
  const SPictures gl = pictures("fwrgl.dll");
  setSoundMute(savedMute);
  ASSERT_FALSE(HasFatalFailure());
  expectOptionsMenu(software.menu, "software");
  expectOptionsMenu(gl.menu, "fwrgl");
  expectSoundScreen(software.sound, software, "software");
  expectSoundScreen(gl.sound, gl, "fwrgl");
  for (const auto& [a, b] : {std::pair{&software.menu, &gl.menu}, std::pair{&software.sound, &gl.sound}}) {
    const SPictureDifference d = comparePictures(*a, *b, 24, 12);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
    EXPECT_GE(d.shareClose, 0.97);
    EXPECT_GE(d.shareBlocksClose, 0.9);
  }
}

}  // namespace
