/*
 * Tests the text gauge line and the legacy renderer's check for a running race. The fixture seats
 * one local player, with dashboard 2, in a moving truck and registers the game's hooks. The gauge
 * tests swap in a font of solid blocks, draw into an 8-bit software frame and judge the line by
 * the rows that carry ink.
 */
#include "app/game_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx2d/cockpit_utils.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "render/legacy/legacy_renderer.h"
#include "render/soft_frame_fixture.h"
#include "sim/vehicle.h"
#include "support/temp_dir.h"
#include "ui/bit_font.h"
#include "ui/font_writer.h"
#include "ui/fonts.h"
#include "world/situation.h"

namespace {

// The local player with a dashboard setting, driving a truck.
class EngineHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = gRace;
    gRace.profileCount = 1;
    gRace.localPlayerCount = 1;
    gRace.localPlayerProfile = 0;
    gRace.profiles[0].dash = 2;
    truck.eng.rpm = 2500.0f;
    truck.simData->bvel.z = 44.0f;
    truck.xm.gear = 4;
    gPlayerVehicle = &truck;
    registerGameHooks();
  }
  // The player's vehicle points at a member of this fixture, so it is cleared before that truck is
  // destroyed.
  void TearDown() override {
    gPlayerVehicle = nullptr;
    raceLoopActive = 0;
    gRace = saved;
  }
  // Counts rows holding at least one pixel of colour 7, not the pixels themselves, so the result
  // does not depend on how long the printed text is.
  int inkedRows(const SoftFrame& frame) const {
    int rows = 0;
    for (int y = 0; y < frame.height; ++y) {
      bool inked = false;
      for (int x = 0; x < frame.width; ++x) inked = inked || frame.pixel(x, y) == 7;
      rows += inked;
    }
    return rows;
  }

  // Loads into `font` an on-screen font whose every character is a solid
  // block of kBlockRows rows.
  static constexpr int kBlockRows = 5;
  // Solid glyphs make a printed line ink exactly kBlockRows rows whatever it says. Each cell is 3
  // wide and holds 3 x 5 = 15 coverage bytes at full strength.
  void loadBlockFont(CBitFont& font) {
    TempDir dir;
    dir.write("art/.keep", "");
    std::vector<SFontGlyphCell> cells(94);
    for (SFontGlyphCell& c : cells) {
      c.width = 3;
      c.coverage.assign(3 * kBlockRows, 255);
    }
    SFontLayout layout;
    layout.width = 128;
    layout.height = 64;
    layout.cellHeight = kBlockRows;
    SFontImage image;
    std::string error;
    ASSERT_TRUE(layoutFont(layout, cells, image, error)) << error;
    ASSERT_TRUE(writeFontFiles(dir.file("art"), "BLOCKS.RAW", layout, image, SFontFileOptions(), error)) << error;
    ScopedCurrentFolder in(dir.path());
    font.load("BLOCKS.RAW", layout.width, layout.height, 0);
  }

  CRace saved;
  CVehicle truck;
};

TEST_F(EngineHooks, TheGaugeLineReadsThePlayersTruckAndDashboard) {
  CBitFont font;
  loadBlockFont(font);
  // A failed ASSERT inside the helper leaves only the helper, so the test has to stop itself here.
  if (HasFatalFailure()) return;
  CBitFont* savedFont = gOSFont;
  gOSFont = &font;
  SoftFrame frame(320, 200, 8);
  frame.fill(0);
  drawTextGauges();
  EXPECT_EQ(inkedRows(frame), kBlockRows) << "the text dashboard prints its line";
  // The frame is wiped before each further draw; otherwise ink from the first line would still be
  // counted.
  frame.fill(0);
  gRace.profiles[0].dash = 1;
  drawTextGauges();
  EXPECT_EQ(inkedRows(frame), 0) << "another dashboard prints nothing";
  gRace.profiles[0].dash = 2;
  gPlayerVehicle = nullptr;
  drawTextGauges();
  EXPECT_EQ(inkedRows(frame), 0) << "no truck, no line";
  // The font is a local of this test, so the global pointer must be put back before it goes out of
  // scope. The EXPECT checks above do not return early, so this line is reached even when they
  // fail.
  gOSFont = savedFont;
}

// The gauge line is printed in the on-screen bitmap font, two font heights
// above the bottom of the screen.
TEST_F(EngineHooks, TheGaugeLineIsPrintedInTheOnScreenFont) {
  CBitFont font;
  loadBlockFont(font);
  if (HasFatalFailure()) return;
  const int height = font.getHeight();
  ASSERT_GT(height, 0);
  // The expected position is measured in font heights, so a font as tall as the built-in one could
  // not show which of the two was used.
  ASSERT_NE(2 * height, 22) << "the font must differ from the built-in one";
  CBitFont* savedFont = gOSFont;
  gOSFont = &font;

  SoftFrame frame(320, 200, 8);
  frame.fill(0);
  drawTextGauges();
  gOSFont = savedFont;
  int top = -1, bottom = -1;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.pixel(x, y) != 0) {
        EXPECT_EQ(frame.pixel(x, y), 7u) << x << ", " << y;
        if (top < 0) top = y;
        bottom = y;
      }
  // With a height of 5 the line would start at row 190 and have to end above row 195.
  EXPECT_EQ(top, 200 - 2 * height) << "the line's top is two font heights above the bottom";
  EXPECT_LT(bottom, 200 - height);
}

TEST_F(EngineHooks, TheLegacyRendererRefusesOriginRecordsDuringARace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  uint8_t origin[20] = {1};
  // The same record must first pass outside a race, which shows that the exit below comes from the
  // flag and not from the data.
  renderModelStream(origin, sizeof origin);
  // The statement runs in a child process, so the flag it raises there does not reach this one.
  EXPECT_EXIT((raceLoopActive = 1, renderModelStream(origin, sizeof origin)), ::testing::ExitedWithCode(1),
              "DON'T FREAKING USE OLD CODE!");
}

}  // namespace
