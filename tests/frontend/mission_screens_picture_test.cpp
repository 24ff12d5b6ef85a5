// Pictures of two mission screens through the game's software renderer and
// through the OpenGL driver: the briefing (the map of the mission's track
// in its gold frame at the left, "Objective" and the first objective at the
// right) and the Mission Results in the middle of the cash count (the gold
// bands at the right, the count's two columns under them); the two
// renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/frontend_support.h"
#include "frontend/mission_screens.h"
#include "race/mission.h"

namespace {

constexpr uint32_t kFixtureMap = 0x2060E0;  // "Skull1_m.tif"

class MissionPicture : public FrontEndBench {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (folder) stopScreen();
    gMissionManager = CMissionManager();
  }

  void prepare(const char* renderer) {
    writeFlatPicture(sFixture->file("art/Skull1_m.tif"), 64, kFixtureMap);
    startScreen(640, 480, renderer);
    if (HasFatalFailure()) return;
    gRace.trackCount = 2;
    gRace.tracks[1] = STrackInfo{};
    std::strcpy(gRace.tracks[1].fileName, "Skull1.sit");
    std::strcpy(gRace.tracks[1].displayName, "Skull1");
    gRace.tracks[1].raceType = 6;
    gRace.setMyMoney(0, 1000);
    gMissionManager = CMissionManager();
    gMissionManager.missionCount = 1;
    SMissionInfo& m = gMissionManager.missions[0];
    std::strcpy(m.fileName, "plane.msn");
    m.track = 1;
    m.initiallyUnlocked = 1;
    std::strcpy(m.title, "Plane Salvage");
    std::strcpy(m.description, "Tow the plane back.");
    m.objectiveCount = 1;
    std::strcpy(m.objectives[0].text, "Find the plane.");
    m.objectives[0].shown = 1;
    gResumeState = kStateMainMenu;
    createSingleUI();
    gMouseX = gMouseY = 0;
    gGameMode = kModeCareer;
    gCareerContext = 3;
    gCurrentMission = 0;
  }
  void settleScreen() {
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    gFrameTime = 0;
    ui().update();  // the list takes its place
  }
  SPicture finish(const char* name, const char* renderer) {
    SPicture p = drawnPicture();
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(p,
                  (std::string(folderName) + "/" + name + "_" + (renderer ? "opengl" : "software") + ".tga").c_str());
    return p;
  }

  SPicture briefing(const char* renderer) {
    prepare(renderer);
    if (HasFatalFailure()) return {};
    buildFrom(206, 201);
    settleScreen();
    return finish("mission_briefing", renderer);
  }

  SPicture resultsMidCount(const char* renderer) {
    prepare(renderer);
    if (HasFatalFailure()) return {};
    gMissionManager.missions[0].objectives[0].completed = 1;
    gMissionManager.setCurrentMission(0);
    gMissionManager.rewardMoney = 22000;
    buildFrom(203, 204);
    choose("Save Results");
    // 2.5 s of the count: D = 2.45455, so the reward is about half counted.
    for (int i = 0; i < 50; ++i) {
      gFrameTime = 3277;  // 0.05 s
      drawMissionResultsScreen(ui());
    }
    settleScreen();
    ui().drawnFrames = 1;  // not the menu object's first frame: the header keeps the counted money
    return finish("mission_results", renderer);
  }
};

bool goldish(const Rgb& c) { return c.r > c.b + 20 && c.g > c.b + 10; }
bool nearRgb(const Rgb& p, uint32_t rgb, int tolerance) {
  return std::abs(p.r - int(rgb >> 16 & 255)) <= tolerance && std::abs(p.g - int(rgb >> 8 & 255)) <= tolerance &&
         std::abs(p.b - int(rgb & 255)) <= tolerance;
}
int brightPixels(const SPicture& p, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) n += p.at(x, y).r > 180 && p.at(x, y).g > 180 && p.at(x, y).b > 140;
  return n;
}

void expectBriefing(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  // The map whole at (64, 145), 128 x 128; its frame from (58, 140) to (196, 277).
  for (const auto& [x, y] : {std::pair{70, 150}, std::pair{128, 209}, std::pair{186, 268}})
    EXPECT_TRUE(nearRgb(p.at(x, y), kFixtureMap, 12)) << x << "," << y;
  // The frame: gold (200, 180, 120) at the wave bar's still brightness 90 / 255.
  constexpr uint32_t kFrame = 0x463F2A;
  for (const auto& [x, y] : {std::pair{60, 200}, std::pair{128, 142}, std::pair{194, 200}, std::pair{128, 275}})
    EXPECT_TRUE(nearRgb(p.at(x, y), kFrame, 6)) << x << "," << y;
  for (const auto& [x, y] : {std::pair{40, 200}, std::pair{128, 130}, std::pair{210, 200}, std::pair{128, 285}})
    EXPECT_FALSE(nearRgb(p.at(x, y), kFrame, 6)) << x << "," << y;
  // "Objective" centred on 448 below y 80, the objective's text below it.
  EXPECT_GT(brightPixels(p, 400, 80, 500, 120), 30);
  EXPECT_GT(brightPixels(p, 320, 110, 600, 180), 30);
  EXPECT_EQ(brightPixels(p, 200, 80, 300, 180), 0) << "nothing between the map and the right column";
}

void expectResults(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  // The first gold band from (320, 72) to (608, 76), nothing of it left of 320.
  EXPECT_TRUE(goldish(p.at(400, 74)));
  EXPECT_TRUE(goldish(p.at(600, 74)));
  EXPECT_FALSE(goldish(p.at(300, 74)));
  // The count's labels at the left margin and its values right-aligned
  // before m + w + 32, on three lines from y 288.
  EXPECT_GT(brightPixels(p, 32, 288, 200, 330), 30);
  EXPECT_GT(brightPixels(p, 200, 288, 400, 330), 30);
}

TEST_F(MissionPicture, BriefingThroughBothRenderers) {
  const SPicture software = briefing(nullptr);
  const SPicture gl = briefing("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  expectBriefing(software, "software");
  expectBriefing(gl, "fwrgl");
  const SPictureDifference d = comparePictures(software, gl, 24, 12);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.97);
}

TEST_F(MissionPicture, ResultsMidCountThroughBothRenderers) {
  const SPicture software = resultsMidCount(nullptr);
  const SPicture gl = resultsMidCount("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  expectResults(software, "software");
  expectResults(gl, "fwrgl");
  const SPictureDifference d = comparePictures(software, gl, 24, 12);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.97);
}

}  // namespace
