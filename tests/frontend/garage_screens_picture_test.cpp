// Pictures of the garage and the dealer through the game's software renderer
// and the OpenGL driver: the vehicle statistics table (blue labels left of
// the centre, white values right of it, from y 256) and the model list with
// the make's logo at the left margin, y 48; the two renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/frontend_support.h"
#include "frontend/garage_screens.h"

namespace {

class GaragePicture : public FrontEndBench {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (folder) stopScreen();
  }
  // A screen built from `from` and drawn once.
  SPicture picture(const char* renderer, int from, int state, const char* name) {
    startScreen(640, 480, renderer);
    if (HasFatalFailure()) return {};
    gResumeState = kStateMainMenu;
    createSingleUI();
    gMouseX = gMouseY = 0;
    gGameMode = kModeCareer;
    gCareerContext = 1;
    gRace.truckCount = 1;
    gRace.trucks[0] = STruckInfo{};
    std::strcpy(gRace.trucks[0].fileName, "ram.trk");
    std::strcpy(gRace.trucks[0].name, "Ram");
    gRace.trucks[0].make = 16;
    gRace.trucks[0].truckClass = 5;
    gRace.trucks[0].quickClass = 1;
    gRace.trucks[0].price = 21000;
    gRace.trucks[0].colourCount = 1;
    ui().chosenMake = 16;
    // The statistics read the current truck's record.
    gRace.setMyTruckType(0, 1);
    gRace.giveTruck(0, 0, 0);
    gRace.setMyCurrentTruck(0, 0);
    STruckInfo& owned = ui().ownedTrucks[0];
    owned = gRace.trucks[0];
    owned.engineType = 9;
    owned.maxHP = 250.0f;
    owned.maxHPRPM = 4800.0f;
    owned.maxTorque = 300.0f;
    owned.maxTorqueRPM = 3200.0f;
    owned.weight = 5000;
    if (state == 62) {
      // The build refreshes the records from the truck files, which this
      // fixture has none of: the screen is set as its build leaves it.
      gCurrentState = ui().state = ui().requestedState = 62;
      gUIBackdrop = kBackdropShowroomNew;
      ui().list.visible = 0;
      ui().columnText.visible = 1;
    } else {
      gCurrentState = from;
      ui().rebuildPending = 1;
      ui().changeState(state);
    }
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

int countPixels(const SPicture& p, int x0, int y0, int x1, int y1, bool (*match)(const Rgb&)) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += match(p.at(x, y));
  return n;
}
bool garageBlue(const Rgb& c) { return c.b > 200 && c.r < 150 && c.g > 110 && c.g < 190; }
bool garageWhite(const Rgb& c) { return c.r > 220 && c.g > 220 && c.b > 220; }

void expectStatistics(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  // Six rows from y 256: labels in blue left of 320, values in white right of it.
  EXPECT_GT(countPixels(p, 100, 256, 320, 420, garageBlue), 200);
  EXPECT_EQ(countPixels(p, 330, 256, 600, 420, garageBlue), 0);
  EXPECT_GT(countPixels(p, 320, 256, 560, 420, garageWhite), 200);
  EXPECT_EQ(countPixels(p, 0, 256, 90, 420, garageWhite), 0) << "nothing at the left edge";
}

TEST_F(GaragePicture, VehicleStatisticsThroughBothRenderers) {
  const SPicture software = picture(nullptr, 50, 62, "vehicle_statistics");
  const SPicture gl = picture("fwrgl.dll", 50, 62, "vehicle_statistics");
  ASSERT_FALSE(HasFatalFailure());
  expectStatistics(software, "software");
  expectStatistics(gl, "fwrgl");
  const SPictureDifference d = comparePictures(software, gl, 24, 12);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.97);
}

TEST_F(GaragePicture, DealerModelsWithTheMakeLogoThroughBothRenderers) {
  const SPicture software = picture(nullptr, 72, 75, "dealer_models");
  const SPicture gl = picture("fwrgl.dll", 72, 75, "dealer_models");
  ASSERT_FALSE(HasFatalFailure());
  for (const SPicture* p : {&software, &gl}) {
    // The fixture's logo sheet is flat grey: the Jeep rectangle (102 x 34) at (32, 48).
    const Rgb inside = p->at(32 + 50, 48 + 17), outside = p->at(32 + 130, 48 + 17);
    EXPECT_NEAR(inside.r, 0x80, 12);
    EXPECT_NEAR(inside.g, 0x80, 12);
    EXPECT_FALSE(std::abs(outside.r - inside.r) < 4 && std::abs(outside.b - inside.b) < 4) << "beyond its width";
  }
  const SPictureDifference d = comparePictures(software, gl, 24, 12);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.97);
}

}  // namespace
