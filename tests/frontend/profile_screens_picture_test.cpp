// A picture of the profile name entry through the game's software renderer
// and through the OpenGL driver: the profiles' backdrop under its veil, the
// prompt in white above, the field's translucent blue panel at (220, 200),
// the typed name in it; and the two renderers agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/frontend_support.h"

namespace {

class NameEntryPicture : public FrontEndBench {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (folder) stopScreen();
  }
  SPicture picture(const char* renderer) {
    startScreen(640, 480, renderer);
    if (HasFatalFailure()) return {};
    gResumeState = kStateMainMenu;
    createSingleUI();
    gMouseX = gMouseY = 0;
    gGameMode = kModeProfiles;
    gCurrentState = 136;
    ui().rebuildPending = 1;
    ui().changeState(148);
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    // The name typed so far, the caret hidden at the end.
    ui().textField.setText("WWWW");
    ui().textField.anchor = ui().textField.cursor;
    ui().textField.blink = 0x8000;
    gFrameTime = 0;
    ui().update();
    ui().textField.blink = 0x8000;
    SPicture p = drawnPicture();
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(p, (std::string(folderName) + "/name_entry_" + (renderer ? "opengl" : "software") + ".tga").c_str());
    return p;
  }
};

// The colour of a layer c at opacity a (0..255) over b.
Rgb blend(Rgb b, int cr, int cg, int cb, int a) {
  const auto mix = [a](int under, int layer) { return (under * (255 - a) + layer * a + 127) / 255; };
  return {mix(b.r, cr), mix(b.g, cg), mix(b.b, cb)};
}
bool nearColour(const Rgb& p, const Rgb& c, int tolerance) {
  return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance;
}

void expectNameEntry(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  // The backdrop beside the field; the panel (50, 81, 129) at 165 over it
  // right of the typed name.
  const Rgb backdrop = p.at(180, 300);
  EXPECT_TRUE(nearColour(p.at(600, 300), backdrop, 4)) << "a flat backdrop";
  const Rgb panel = blend(backdrop, 50, 81, 129, 165);
  for (const auto& [x, y] : {std::pair{380, 204}, std::pair{410, 212}, std::pair{330, 206}})
    EXPECT_TRUE(nearColour(p.at(x, y), panel, 10)) << x << "," << y;
  EXPECT_FALSE(nearColour(p.at(216, 206), panel, 10)) << "left of the field";
  EXPECT_FALSE(nearColour(p.at(424, 206), panel, 10)) << "right of the field";
  // The typed name in white at the field's left.
  int name = 0;
  for (int y = 200; y < 220; ++y)
    for (int x = 220; x < 300; ++x) name += p.at(x, y).r > 220 && p.at(x, y).g > 220 && p.at(x, y).b > 220;
  EXPECT_GT(name, 20);
  // The prompt in white from y 80, centred: nothing of it at the margins.
  int prompt = 0, margins = 0;
  for (int y = 80; y < 100; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool white = p.at(x, y).r > 220 && p.at(x, y).g > 220 && p.at(x, y).b > 220;
      (x >= 32 && x < 608 ? prompt : margins) += white;
    }
  EXPECT_GT(prompt, 40);
  EXPECT_EQ(margins, 0);
}

TEST_F(NameEntryPicture, ThroughBothRenderers) {
  const SPicture software = picture(nullptr);
  const SPicture gl = picture("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  expectNameEntry(software, "software");
  expectNameEntry(gl, "fwrgl");
  const SPictureDifference d = comparePictures(software, gl, 24, 12);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.97);
}

}  // namespace
