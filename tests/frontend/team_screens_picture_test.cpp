// Pictures of the team selection through the game's software renderer and
// the OpenGL driver: the selected team's picture in its 160-pixel cell at
// (96, 250), at 80 pixels when the fade-in starts and filling the cell when
// it ends; the make logo under "Invitation" at (364 + (160 - width) / 2,
// 325) fading from alpha 15 to 230; a team outside the ten pictures shows
// the whole logo sheet; the two renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/math/vector.h"
#include "frontend/frontend_support.h"
#include "frontend/team_screens.h"

namespace {

constexpr uint32_t kLakesidePicture = 0x2060E0;  // TM_LAKE.tif, the first team's picture
constexpr int kChevroletMake = 5;                // its logo: texels (1, 199) to (242, 224)

class TeamPicture : public FrontEndBench {
 protected:
  static void SetUpTestSuite() {
    FrontEndBench::SetUpTestSuite();
    const char* name = teamPictureName(0);
    ASSERT_NE(name, nullptr);
    writeFlatPicture(sFixture->file(std::string("art/") + name), 64, kLakesidePicture);
  }
  void SetUp() override {}
  void TearDown() override {
    if (folder) stopScreen();
    gRace.teamCount = 0;
  }
  // The team list with `row` selected, drawn once at the fade-in's phase.
  SPicture picture(const char* renderer, int row, float phase, const char* name, int make = kChevroletMake) {
    startScreen(640, 480, renderer);
    if (HasFatalFailure()) return {};
    gResumeState = kStateMainMenu;
    createSingleUI();
    gMouseX = gMouseY = 0;
    gGameMode = kModeCareer;
    // Team 0 is none; twelve teams follow, all of one make.
    gRace.teamCount = 13;
    for (int i = 0; i < gRace.teamCount; ++i) {
      gRace.teams[i] = STeamInfo{};
      std::snprintf(gRace.teams[i].name, sizeof gRace.teams[i].name, "Team %d", i);
      gRace.teams[i].make = make;
    }
    gCurrentState = 98;
    ui().rebuildPending = 1;
    ui().changeState(208);
    ui().list.setSelection(row);
    ui().fadeRow = float(row);
    ui().fadeAngle = phase;
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    gFrameTime = 0;
    ui().update();
    SPicture p = drawnPicture();
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(p, (std::string(folderName) + "/" + name + "_" + (renderer ? "opengl" : "software") + ".tga").c_str());
    return p;
  }
};

bool near(const Rgb& c, uint32_t rgb, int tolerance) {
  return std::abs(c.r - int(rgb >> 16 & 255)) <= tolerance && std::abs(c.g - int(rgb >> 8 & 255)) <= tolerance &&
         std::abs(c.b - int(rgb & 255)) <= tolerance;
}
int countNear(const SPicture& p, int x0, int y0, int x1, int y1, uint32_t rgb) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += near(p.at(x, y), rgb, 12);
  return n;
}
int brightness(const Rgb& c) { return c.r + c.g + c.b; }

void expectAgreement(const SPicture& software, const SPicture& gl) {
  const SPictureDifference d = comparePictures(software, gl, 24, 12);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.97);
}

TEST_F(TeamPicture, ThePictureGrowsAndTheLogoFadesInThroughBothRenderers) {
  const float start = kPi / 6.0f + 0.001f, end = kPi / 2.0f;
  const SPicture softwareStart = picture(nullptr, 0, start, "team_selection_start");
  const SPicture softwareEnd = picture(nullptr, 0, end, "team_selection");
  const SPicture glEnd = picture("fwrgl.dll", 0, end, "team_selection");
  ASSERT_FALSE(HasFatalFailure());

  // At the start the picture is 80 pixels in the middle of the cell: (136, 290) to (216, 370).
  EXPECT_GT(countNear(softwareStart, 140, 294, 212, 366, kLakesidePicture), 72 * 72 * 9 / 10);
  EXPECT_EQ(countNear(softwareStart, 96, 250, 132, 286, kLakesidePicture), 0) << "the cell's corner is empty";
  // At the end it fills the 160-pixel cell from (96, 250).
  for (const SPicture* p : {&softwareEnd, &glEnd}) {
    EXPECT_GT(countNear(*p, 100, 254, 252, 406, kLakesidePicture), 152 * 152 * 9 / 10);
    EXPECT_EQ(countNear(*p, 260, 254, 300, 406, kLakesidePicture), 0) << "nothing beyond the cell";
  }

  // The logo (241 x 25 texels of the grey sheet) from x 324, y 325: alpha 15 at the start, 230 at the end.
  int brighter = 0;
  for (int x = 330; x < 560; x += 10) {
    const Rgb before = softwareStart.at(x, 337), after = softwareEnd.at(x, 337);
    EXPECT_NEAR(after.r, 0x80, 40) << x;
    brighter += std::abs(brightness(after) - 3 * 0x80) < std::abs(brightness(before) - 3 * 0x80);
  }
  EXPECT_GE(brighter, 20) << "the logo comes out of the backdrop";
  expectAgreement(softwareEnd, glEnd);
}

TEST_F(TeamPicture, ATeamBeyondTheTenPicturesShowsTheWholeSheetAndAnUnknownMakeNoLogo) {
  // Row 10 is team 11, picture index 10: the fixture's flat grey logo sheet fills the cell.
  // The teams' make 3 has no rectangle in the logo table: nothing under "Invitation".
  const SPicture software = picture(nullptr, 10, kPi / 2.0f, "team_selection_sheet", 3);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(countNear(software, 100, 254, 252, 406, 0x808080), 152 * 152 * 9 / 10);
  EXPECT_EQ(countNear(software, 100, 254, 252, 406, kLakesidePicture), 0);
  // The same screen with the Chevrolet make: its logo is all that differs, over (324, 325) to (565, 350).
  const SPicture withLogo = picture(nullptr, 10, kPi / 2.0f, "team_selection_sheet_logo");
  int changed = 0, changedElsewhere = 0;
  for (int y = 300; y < 380; ++y)
    for (int x = 300; x < 600; ++x) {
      const bool differs = std::abs(brightness(withLogo.at(x, y)) - brightness(software.at(x, y))) > 60;
      // One pixel round the rectangle for the rasterisers' edges.
      (x >= 323 && x <= 565 && y >= 324 && y <= 350 ? changed : changedElsewhere) += differs;
    }
  EXPECT_GT(changed, 241 * 25 * 9 / 10);
  EXPECT_EQ(changedElsewhere, 0);
}

}  // namespace
