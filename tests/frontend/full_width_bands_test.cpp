// The separator bands of the career's list screens and the controller
// tables span the screen's full width as every per-state screen takes it:
// from the left margin to 640 less the margin, never from edge to edge. The
// bands are taken as the renderer driver is handed them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/frontend_support.h"

namespace {

// A 4-pixel band of the screens' two band colours (alpha 0xC0), its left and right.
struct SDrawnBand {
  float left, right, top;
};
std::vector<SDrawnBand> gDrawnBands;

int32_t recordDrawnBand(const SD3DTLVertex* v, int32_t count, const uint16_t*, int32_t, uint32_t) {
  if (count != 4 || (v[0].diffuse >> 24) != 0xC0) return 1;
  float left = v[0].sx, right = v[0].sx, top = v[0].sy, bottom = v[0].sy;
  for (int i = 1; i < 4; ++i) {
    left = std::min(left, v[i].sx);
    right = std::max(right, v[i].sx);
    top = std::min(top, v[i].sy);
    bottom = std::max(bottom, v[i].sy);
  }
  if (bottom - top == 4.0f) gDrawnBands.push_back({left, right, top});
  return 1;
}

class FullWidthBands : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    gDriverTable.APIDLLpolyListD3DTL = recordDrawnBand;
    gResumeState = kStateMainMenu;
    createSingleUI();
    gShowroom->active = 0;  // no truck files here
    gMouseX = gMouseY = 0;
    gGameMode = kModeCareer;
    gSeriesBrowseType = 1;
    gRace.seriesCount = 1;
    SSeriesInfo& s = gRace.series[0];
    s = SSeriesInfo{};
    std::strcpy(s.displayName, "Lake Cup");
    std::strcpy(s.fileName, "lakecup.ini");
    s.type = 1;
    s.purse = 20000;
    s.eventCount = 2;
    s.events[0].track = s.events[1].track = 0;
    gCurrentSeries = gCurrentSeriesEvent = 0;
    gRace.driverCount = 4;
    for (int i = 0; i < 4; ++i) {
      gRace.drivers[i] = SDriverInfo{};
      std::snprintf(gRace.drivers[i].name, sizeof gRace.drivers[i].name, "Driver %d", i);
      gRace.drivers[i].points = 10 - i;
    }
    oneTruckList();
    gRace.setMyTruck(0, 0);
  }
  void TearDown() override {
    gRace.seriesCount = 0;
    gRace.driverCount = 0;
    gRace.teamCount = 0;
    gGameMode = kModeQuickRace;
    FrontEndBench::TearDown();
  }
  // The bands of a screen built from `from`, drawn once.
  std::vector<SDrawnBand> bandsOf(int from, int state) {
    gCurrentState = from;
    ui().rebuildPending = 1;
    ui().changeState(state);
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    gFrameTime = 0;
    ui().update();
    gDrawnBands.clear();
    CMini3D::beginScene();
    CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
    gDesktop.draw();
    gBaseUI->flushText();
    CMini3D::endScene();
    return gDrawnBands;
  }
};

TEST_F(FullWidthBands, TheSeriesScreensAndControllerTablesBandFromMarginToMargin) {
  const int m = ui().leftMargin;
  ASSERT_GT(m, 0);
  const struct {
    int from, state;
    int bands;  // full-width bands at least
  } screens[] = {
      {98, 101, 3},   // the series list: under the headers, round the status line
      {101, 102, 2},  // the requirements
      {101, 103, 3},  // the event selection
      {38, 110, 4},   // the series statistics: one under each of the four standings
      {120, 121, 1},  {120, 123, 1}, {120, 125, 1}, {128, 130, 1},  // the controller tables
      {50, 64, 1},    // the career statistics
      {98, 208, 2},   // the racing teams
  };
  for (const auto& s : screens) {
    SCOPED_TRACE("state " + std::to_string(s.state));
    const std::vector<SDrawnBand> bands = bandsOf(s.from, s.state);
    ASSERT_EQ(gCurrentState, s.state);
    int wide = 0;
    for (const SDrawnBand& b : bands) {
      if (b.left == 128.0f && b.right == 512.0f) continue;  // a headline band
      SCOPED_TRACE("the band at y " + std::to_string(b.top));
      EXPECT_EQ(b.left, float(m));
      EXPECT_EQ(b.right, float(640 - m));
      ++wide;
    }
    EXPECT_GE(wide, s.bands);
  }
}

// The band under a table's headers: one main-font line below y 74, and the
// binding tables and the career statistics leave 4 more pixels above it.
TEST_F(FullWidthBands, TheHeaderBandStandsOneLineBelowTheHeaders) {
  const int h = ui().getFontHeight();
  ASSERT_GT(h, 0);
  const struct {
    int from, state;
    int top;
  } screens[] = {
      {120, 121, 74 + h + 4}, {120, 123, 74 + h + 4}, {120, 125, 74 + h + 4},  // the binding tables
      {128, 130, 74 + h},                                                     // the sensitivity table
      {50, 64, 74 + h + 4},                                                   // the career statistics
  };
  for (const auto& s : screens) {
    SCOPED_TRACE("state " + std::to_string(s.state));
    const std::vector<SDrawnBand> bands = bandsOf(s.from, s.state);
    ASSERT_EQ(gCurrentState, s.state);
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().top, float(s.top));
  }
}

// The vehicle summary bands its set-up rows above and after; the vehicle
// data stand under the vehicle list with no band at all.
TEST_F(FullWidthBands, TheVehicleSummaryBandsItsSetUpAndTheVehicleDataHaveNone) {
  const int m = ui().leftMargin;
  gGameMode = kModeQuickRace;
  gTruckClassChoice = 1;
  const struct {
    int from, state;
    int bands;
  } screens[] = {{21, 25, 2}, {26, 27, 0}};
  for (const auto& s : screens) {
    SCOPED_TRACE("state " + std::to_string(s.state));
    const std::vector<SDrawnBand> bands = bandsOf(s.from, s.state);
    ASSERT_EQ(gCurrentState, s.state);
    if (s.state == 27) {
      ASSERT_GT(ui().columnText.rowCount, 0) << "the vehicle data are drawn";
    }
    int wide = 0;
    for (const SDrawnBand& b : bands)
      if (b.left == float(m) && b.right == float(640 - m)) ++wide;
    EXPECT_EQ(wide, s.bands);
  }
}

}  // namespace
