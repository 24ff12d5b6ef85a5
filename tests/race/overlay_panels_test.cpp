// The overlay's full-screen panels: the starting grid's slots and band, and
// the heading of the individual-bests table, with the in-race font's texts
// recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "race/overlay.h"
#include "sim/vehicle.h"
#include "ui/editor_fixture.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// The recording font as the in-race font: every character 10 wide, lines 18 high.
class OverlayPanels : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    savedFont = gOSFont;
    gOSFont = &edFont;
    gOverlay.lineHeight = 18;
    gOverlay.charWidth = 10;
    gOverlay.gridClock = 1.5f;  // the middle of the three seconds: fully shown
    gOverlay.gridClockTotal = 3.0f;
  }
  void TearDown() override {
    gOSFont = savedFont;
    gOverlay.setWhite();
    EditorBench::TearDown();
  }

  CBitFont* savedFont = nullptr;
  CleanSituation clean;
};

TEST_F(OverlayPanels, StartingGridFillsEightSlotsInFourColumns) {
  gSituation.vehicleCount = 3;
  const char* names[] = {"Ann", "Bob", "Cyd"};
  for (int i = 0; i < 3; ++i) std::strcpy(gSituation.vehicles[i].driverName, names[i]);
  gOverlay.drawStartingGrid();
  const RecordingQueue::Drawn title = firstDrawn("Starting Grid");
  ASSERT_NE(title.x, -1);
  EXPECT_EQ(title.x, 32);
  // Slot n's number, its driver two characters to the right; odd slots a line above even ones.
  const struct {
    int slot;
    const char* driver;
    int column;
  } kSlots[] = {{1, "Ann", 32}, {2, "Bob", 32}, {3, "Cyd", 172}, {5, "Cyd", 312}, {7, "Cyd", 452}, {8, "Cyd", 452}};
  const RecordingQueue::Drawn first = firstDrawn("1");
  for (const auto& s : kSlots) {
    SCOPED_TRACE(s.slot);
    const RecordingQueue::Drawn number = firstDrawn(std::to_string(s.slot));
    ASSERT_NE(number.x, -1);
    EXPECT_EQ(number.x, s.column);
    EXPECT_EQ(number.y, first.y + (s.slot % 2 == 0 ? 18 : 0));
    EXPECT_GT(number.y, title.y);
  }
  int cyd = 0;
  for (const RecordingQueue::Drawn& d : queue->drawn) {
    if (d.text != "Cyd") continue;
    ++cyd;
    EXPECT_TRUE(d.x == 172 + 20 || d.x == 312 + 20 || d.x == 452 + 20) << d.x;
  }
  EXPECT_EQ(cyd, 6) << "slots 3 to 8 show the last vehicle's driver";
  EXPECT_EQ(firstDrawn("Ann").x, 32 + 20);
  // The band is black where no text lies, at full opacity in the middle of the clock.
  EXPECT_TRUE(pixelIs(600, 478, 0x000000));
}

TEST_F(OverlayPanels, BestsHeading) {
  gOverlay.drawIndividualBestsHeader();
  const RecordingQueue::Drawn title = firstDrawn("Individual Bests");
  EXPECT_EQ(title.x, 32);
  EXPECT_EQ(title.y, 32);
  const struct {
    const char* text;
    int x;
  } kColumns[] = {{"Statistic", 32}, {"Driver", 202}, {"Value", 372}};
  for (const auto& c : kColumns) {
    SCOPED_TRACE(c.text);
    const RecordingQueue::Drawn d = firstDrawn(c.text);
    EXPECT_EQ(d.x, c.x);
    EXPECT_EQ(d.y, 32 + 18);
  }
}

}  // namespace
