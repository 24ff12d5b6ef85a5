// Pictures of the race set-up and the race results through the game's
// software renderer and through the OpenGL driver: the track's picture in
// its black frame, the best-lap table's heading in blue, the set-up rows,
// the results' gold track line and rows; and the two renderers agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/frontend_support.h"

namespace {

constexpr uint32_t kTrackPictureColour = 0x2878C8;  // the fixture track's picture

class RaceScreenPictures : public FrontEndBench {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(writeFlatPicture(sFixture->file("art/dune.tif"), 256, kTrackPictureColour)); }
  void TearDown() override {
    if (folder) stopScreen();
    std::remove(sFixture->file("art/dune.tif").c_str());
  }

  struct SPictures {
    SPicture setup, results;
  };
  SPictures pictures(const char* renderer) {
    SPictures p;
    startScreen(640, 480, renderer);
    if (HasFatalFailure()) return p;
    gResumeState = kStateMainMenu;
    createSingleUI();
    gMouseX = gMouseY = 0;
    gGameMode = kModeQuickRace;
    p.setup = screen(21, kStateMainMenu);
    // A finished race: second of three, with its times.
    gRace.driverCount = 3;
    for (int i = 0; i < 3; ++i) gRace.drivers[i] = SDriverInfo{};
    gRace.drivers[0].human = 1;
    gRace.drivers[0].localPlayer = 0;
    gRace.drivers[0].place = 2;
    gRace.drivers[0].raceTime = 185.0f;
    gRace.drivers[0].bestLap = 60.0f;
    gRace.drivers[0].lapsDone = 3;
    p.results = screen(37, 189);
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(folderName) + "/race_" + (renderer ? "opengl" : "software");
      savePicture(p.setup, (name + "_setup.tga").c_str());
      savePicture(p.results, (name + "_results.tga").c_str());
    }
    return p;
  }
  SPicture screen(int state, int from) {
    gCurrentState = from;
    ui().rebuildPending = 1;
    ui().changeState(state);
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    gFrameTime = 0;
    ui().update();
    ui().list.pulse = 1.0f;  // the selection at full brightness
    return drawnPicture();
  }
};

bool closeTo(const Rgb& p, uint32_t rgb, int tolerance) {
  return std::abs(p.r - int(rgb >> 16 & 255)) <= tolerance && std::abs(p.g - int(rgb >> 8 & 255)) <= tolerance &&
         std::abs(p.b - int(rgb & 255)) <= tolerance;
}

// Pixels in a rectangle close to a colour.
int countNear(const SPicture& p, int x1, int y1, int x2, int y2, uint32_t rgb, int tolerance) {
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) n += closeTo(p.at(x, y), rgb, tolerance);
  return n;
}

void expectSetup(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  // The track's picture, 176 x 176 at (412, 272), in a black frame from (408, 268).
  for (const auto& [x, y] : {std::pair{414, 274}, std::pair{500, 360}, std::pair{585, 446}})
    EXPECT_TRUE(closeTo(p.at(x, y), kTrackPictureColour, 8)) << x << "," << y;
  EXPECT_TRUE(closeTo(p.at(409, 300), 0x000000, 4)) << "the frame's left edge";
  EXPECT_TRUE(closeTo(p.at(450, 269), 0x000000, 4)) << "the frame's top edge";
  EXPECT_FALSE(closeTo(p.at(405, 300), 0x000000, 4)) << "outside the frame";
  // "Best Lap Times" in header blue at (32, 272).
  EXPECT_GT(countNear(p, 32, 272, 220, 272 + 24, 0x7098FE, 40), 20);
  // The five rows without records below it.
  int rowText = 0;
  for (int y = 296; y < 400; ++y)
    for (int x = 32; x < 150; ++x) rowText += p.at(x, y).r > 200 && p.at(x, y).g > 200 && p.at(x, y).b > 200;
  EXPECT_GT(rowText, 100);
  // The set-up rows from (32, 80): "Continue" selected in amber.
  EXPECT_GT(countNear(p, 32, 80, 250, 100, 0xC89B42, 30), 10);
}

void expectResults(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  // The track's name in gold, centred at 320 from y 80 + h / 2.
  EXPECT_GT(countNear(p, 240, 80, 400, 120, 0xC8B478, 30), 10);
  // Grey labels at the left, white values at the right of the rows below.
  EXPECT_GT(countNear(p, 32, 130, 200, 400, 0xC0C0C0, 20), 50);
  int values = 0;
  for (int y = 130; y < 400; ++y)
    for (int x = 450; x < 608; ++x) values += p.at(x, y).r > 230 && p.at(x, y).g > 230 && p.at(x, y).b > 230;
  EXPECT_GT(values, 100);
}

TEST_F(RaceScreenPictures, SetupAndResultsThroughBothRenderers) {
  const SPictures software = pictures(nullptr);
  const SPictures gl = pictures("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  expectSetup(software.setup, "software");
  expectSetup(gl.setup, "fwrgl");
  expectResults(software.results, "software");
  expectResults(gl.results, "fwrgl");
  for (const auto& [a, b] : {std::pair{&software.setup, &gl.setup}, std::pair{&software.results, &gl.results}}) {
    const SPictureDifference d = comparePictures(*a, *b, 24, 12);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
    EXPECT_GE(d.shareClose, 0.97);
  }
}

// A team qualifier of the career just run, first of three: the results name
// the series before the track in gold and show the cash won in white; the
// statistics and the end-of-race menu name them too.
TEST_F(RaceScreenPictures, TheCareerQualifierResultsNameTheSeriesAndShowTheCashWon) {
  for (const char* renderer : {static_cast<const char*>(nullptr), "fwrgl.dll"}) {
    const char* name = renderer ? "fwrgl" : "software";
    SCOPED_TRACE(name);
    startScreen(640, 480, renderer);
    ASSERT_FALSE(HasFatalFailure());
    gResumeState = kStateMainMenu;
    createSingleUI();
    gMouseX = gMouseY = 0;
    oneTruckList();
    gRace.setMyTruck(0, 0);
    ASSERT_EQ(gRace.giveTruck(0, 0, 0), 0);  // the career truck
    gRace.setMyTruckType(0, 1);
    gRace.setMyCurrentTruck(0, 0);
    gRace.seriesCount = 1;
    gRace.series[0] = SSeriesInfo{};
    std::strcpy(gRace.series[0].displayName, "Lake Cup");
    gRace.series[0].type = 2;
    gRace.series[0].eventCount = 1;
    gRace.series[0].events[0].purse = 10000;
    gRace.currentSeries = gCurrentSeries = 0;
    gRace.currentEvent = gCurrentSeriesEvent = 0;
    gRace.driverCount = 3;
    for (int i = 0; i < 3; ++i) gRace.drivers[i] = SDriverInfo{};
    gRace.drivers[0].human = 1;
    gRace.drivers[0].localPlayer = 0;
    gRace.drivers[0].place = 1;
    gRace.drivers[0].raceTime = 185.0f;
    gRace.drivers[0].bestLap = 60.0f;
    gRace.drivers[0].lapsDone = gRace.getLapCount();
    gGameMode = kModeCareer;
    gCareerContext = 2;
    const SPicture results = screen(37, 36);
    const SPicture statistics = screen(36, 38);
    const SPicture options = screen(38, 37);
    stopScreen();
    gGameMode = kModeQuickRace;
    gCareerContext = 0;
    gRace.seriesCount = 0;
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string base = std::string(folderName) + "/career_" + name;
      savePicture(results, (base + "_results.tga").c_str());
      savePicture(statistics, (base + "_statistics.tga").c_str());
      savePicture(options, (base + "_options.tga").c_str());
    }
    // "Lake Cup - Dune Loop" reaches further left of the centre than the
    // track's name alone (about 45 pixels each side).
    EXPECT_GT(countNear(results, 200, 64, 270, 100, 0xC8B478, 30), 10) << "the results' gold race line";
    EXPECT_GT(countNear(statistics, 200, 100, 270, 160, 0xC8B478, 30), 10) << "the statistics' race line";
    int line = 0;
    for (int y = 100; y < 160; ++y)
      for (int x = 200; x < 270; ++x) line += options.at(x, y).r > 230 && options.at(x, y).g > 230;
    EXPECT_GT(line, 10) << "the menu's white race line";
    // "Cash Won" in grey under the race line, "$3,000 of $10,000" in white at the right.
    EXPECT_GT(countNear(results, 32, 110, 200, 160, 0xC0C0C0, 20), 20);
    int cash = 0;
    for (int y = 110; y < 160; ++y)
      for (int x = 420; x < 608; ++x) cash += results.at(x, y).r > 230 && results.at(x, y).g > 230;
    EXPECT_GT(cash, 30);
  }
}

// A series event of the career just run: the first three stand on the
// podium in their face pictures (the computer drivers' "Driver Image:"
// pictures, the player's profile face), 112 pixels at (264, 120) for the
// first, 96 at (86, 136) and (450, 136) for the second and third; when the
// player did not finish, the drivers at list positions 1 to 3 stand there
// with their faces.
TEST_F(RaceScreenPictures, TheCareerPodiumShowsTheDriversFaces) {
  const uint32_t face[4] = {0xE0A040, 0x30C0A0, 0xB040D0, 0x50A0F0};  // the player, Ace, Bea, Cid
  const char* file[4] = {"profFace1.tif", "ace.tif", "bea.tif", "cid.tif"};
  for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(writeFlatPicture(sFixture->file(std::string("art/") + file[i]), 128, face[i]));
  // The middle of each podium picture: first, second, third.
  const int middle[3][2] = {{264 + 56, 120 + 56}, {86 + 48, 136 + 48}, {450 + 48, 136 + 48}};
  for (const char* renderer : {static_cast<const char*>(nullptr), "fwrgl.dll"}) {
    const char* name = renderer ? "fwrgl" : "software";
    SCOPED_TRACE(name);
    startScreen(640, 480, renderer);
    ASSERT_FALSE(HasFatalFailure());
    gResumeState = kStateMainMenu;
    createSingleUI();
    gMouseX = gMouseY = 0;
    gRace.seriesCount = 1;
    gRace.series[0] = SSeriesInfo{};
    std::strcpy(gRace.series[0].displayName, "Lake Cup");
    gRace.series[0].type = 1;
    gRace.series[0].eventCount = 2;
    gRace.currentSeries = gCurrentSeries = 0;
    gRace.currentEvent = gCurrentSeriesEvent = 0;
    gSeriesBrowseType = 1;
    gRace.driverCount = 4;
    const char* names[4] = {"Me", "Ace", "Bea", "Cid"};
    const int places[4] = {2, 3, 4, 1};  // Cid first, the player second, Ace third
    for (int i = 0; i < 4; ++i) {
      SDriverInfo& d = gRace.drivers[i];
      d = SDriverInfo{};
      std::strcpy(d.name, names[i]);
      d.place = places[i];
      d.raceTime = 100.0f + float(places[i]);
      d.lapsDone = gRace.getLapCount();
      d.rosterIndex = i == 0 ? -1 : i;
      if (i > 0) std::strcpy(d.portrait, file[i]);
    }
    gRace.drivers[0].human = 1;
    gRace.drivers[0].localPlayer = 0;
    gGameMode = kModeCareer;
    gCareerContext = 0;
    const SPicture finished = screen(37, 36);
    gRace.drivers[0].raceTime = 0.0f;
    const SPicture unfinished = screen(37, 36);
    stopScreen();
    gGameMode = kModeQuickRace;
    gRace.seriesCount = 0;
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string base = std::string(folderName) + "/podium_" + name;
      savePicture(finished, (base + "_finished.tga").c_str());
      savePicture(unfinished, (base + "_unfinished.tga").c_str());
    }
    // Finished: Cid, the player, Ace.
    const uint32_t onPodium[3] = {face[3], face[0], face[1]};
    // Not finished: list positions 1, 2, 3 (Ace, Bea, Cid).
    const uint32_t fromList[3] = {face[1], face[2], face[3]};
    for (int p = 0; p < 3; ++p) {
      SCOPED_TRACE("place " + std::to_string(p + 1));
      const int x = middle[p][0], y = middle[p][1];
      EXPECT_GT(countNear(finished, x - 20, y - 20, x + 20, y + 20, onPodium[p], 12), 1400) << "finished";
      EXPECT_GT(countNear(unfinished, x - 20, y - 20, x + 20, y + 20, fromList[p], 12), 1400) << "did not finish";
    }
  }
  for (const char* f : file) std::remove(sFixture->file(std::string("art/") + f).c_str());
}

// The lit segments of a level bar drawn at (x, y) for a font h high.
int litSegments(const SPicture& p, int x, int y, int h) {
  int lit = 0;
  for (int i = 0; i < 10; ++i) lit += closeTo(p.at(x + 6 + 12 * i, y + h / 2 - 1), 0xC8C814, 30);
  return lit;
}

// The vehicle list reached with the keys (Quick Race, Continue, Vehicle
// Selection, Class 1): below the truck's figures come "Acceleration" and
// "Handling", each rated by a level bar (segment i lit while i / 10 is at
// most the rating); the description box gives the truck file's measures,
// which are in feet, in inches.
TEST_F(RaceScreenPictures, TheVehicleListRatesAccelerationAndHandlingAndMeasuresInInches) {
  startScreen(640, 480, nullptr);
  ASSERT_FALSE(HasFatalFailure());
  STruckInfo& t = oneTruckList();
  t.length = 17.5f;
  t.width = 6.5f;
  t.height = 6.25f;
  t.wheelbase = 12.4f;
  t.frontTrack = 5.5f;
  t.rearTrack = 5.75f;
  t.acceleration = 0.55f;
  t.handling = 0.25f;
  gRace.setMyTruck(0, 0);
  gTruckClassChoice = 0;
  gResumeState = kStateMainMenu;
  ASSERT_NO_FATAL_FAILURE(openMenus());
  const struct {
    const char* row;
    int next;
  } path[] = {{"Quick Race", 21}, {"Continue", 25}, {"Vehicle Selection", 26}, {"Class 1 Vehicle (Rookie)", 27}};
  for (const auto& step : path) {
    ASSERT_GE(rowOf(step.row), 0) << step.row;
    ui().list.setSelection(rowOf(step.row));
    pressAndSettle(28);  // Enter
    ASSERT_EQ(gCurrentState, step.next) << step.row;
  }

  const SPicture picture = drawnPicture();
  if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
    savePicture(picture, (std::string(folderName) + "/vehicle_list_software.tga").c_str());
  const CColumnText& c = ui().columnText;
  ASSERT_GE(c.rowCount, 2);
  EXPECT_STREQ(c.cells[2 * (c.rowCount - 2)].text, "Acceleration");
  EXPECT_STREQ(c.cells[2 * (c.rowCount - 1)].text, "Handling");
  const int h = ui().getFontHeight();
  EXPECT_EQ(litSegments(picture, c.getColumnRight(0), c.getRowY(c.rowCount - 2), h), 6) << "acceleration 0.55";
  EXPECT_EQ(litSegments(picture, c.getColumnRight(0), c.getRowY(c.rowCount - 1), h), 3) << "handling 0.25";

  const std::string listed = ui().infoBox.text;
  for (const char* measure : {"\n\nLength\n210.0 in", "\n\nWidth\n 78.0 in", "\n\nHeight\n 75.0 in",
                              "\n\nWheelbase\n148.8 in", "\n\nFront Track\n 66.0 in", "\n\nRear Track\n 69.0 in"})
    EXPECT_NE(listed.find(measure), std::string::npos) << measure << " in" << listed;
}

}  // namespace
