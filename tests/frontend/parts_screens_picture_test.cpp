// Pictures of the part screens through the game's software renderer and the
// OpenGL driver: the shop's parts list with its rows and the description
// box under them, and the install question whose five part names rise
// through the box at y 180 between the header and the answers; the two
// renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/frontend_support.h"
#include "frontend/garage_screens.h"
#include "frontend/parts_screens.h"
#include "sim/parts_catalogue.h"

namespace {

class PartsPicture : public FrontEndBench {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (folder) stopScreen();
    gPartsCatalogue.clear();
  }
  // Six suspension parts (the first clashes with the five others), their
  // descriptions long enough to show in the box.
  static void makeCatalogue() {
    gPartsCatalogue.clear();
    const char* codes[] = {"LOWER", "S1", "S2", "S3", "S4", "S5"};
    const char* names[] = {"Lowering kit", "Shock one", "Shock two", "Shock three", "Shock four", "Shock five"};
    gPartsCatalogue.partCount = 6;
    for (int i = 0; i < 6; ++i) {
      SPartInfo& p = gPartsCatalogue.parts[i];
      std::strcpy(p.code, codes[i]);
      std::strcpy(p.name, names[i]);
      p.category = 9;
      p.price = 100 * (i + 1);
      p.description = "A part for the picture, described at some length.";
    }
    parseIncompatibleParts(gPartsCatalogue, gPartsCatalogue.parts[0], "S1 S2 S3 S4 S5", "LOWER");
  }
  // A screen built from `from` and drawn once (the box's text risen by `scroll`).
  SPicture picture(const char* renderer, int from, int state, float scroll, const char* name) {
    startScreen(640, 480, renderer);
    if (HasFatalFailure()) return {};
    gResumeState = kStateMainMenu;
    createSingleUI();
    gShowroom->active = 0;  // no truck files here
    gMouseX = gMouseY = 0;
    gGameMode = kModeCareer;
    gCareerContext = 1;
    makeCatalogue();
    gRace.truckCount = 1;
    gRace.trucks[0] = STruckInfo{};
    std::strcpy(gRace.trucks[0].fileName, "runner.trk");
    std::strcpy(gRace.trucks[0].name, "Runner");
    gRace.trucks[0].colourCount = 1;
    gRace.setMyTruckType(0, 1);
    gRace.giveTruck(0, 0, 0);
    gRace.setMyCurrentTruck(0, 0);
    // The five shocks installed; the lowering kit on the shelf for the
    // question, not owned in the shop.
    SProfileTruck& t = gRace.myTruck(0);
    t.partCount = 0;
    for (int i = state == 79 ? 1 : 0; i < 6; ++i) {
      t.parts[t.partCount][0] = i;
      t.parts[t.partCount][1] = i == 0 ? 0 : 1;
      ++t.partCount;
    }
    gRace.setMyMoney(0, 50000);
    ui().selectedPartCategory = 9;
    ui().chosenPart = 0;
    ui().chosenPartSlot = 0;
    gCurrentState = from;
    ui().rebuildPending = 1;
    ui().changeState(state);
    ui().list.setSelection(state == 79 ? 0 : 1);
    // The fixture has no truck files to show: the menu picture stands behind.
    gUIBackdrop = kBackdropPicture;
    ui().showingTruck = 0;
    ui().infoBox.scroll = scroll;
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    gFrameTime = 0;
    // Two frames: the list lays itself out again after the first drawing.
    for (int frame = 0; frame < 2; ++frame) {
      ui().update();
      ui().infoBox.scroll = scroll;
      ui().list.descriptionBox.scroll = scroll;
      drawnPicture();
    }
    SPicture p = drawnPicture();
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(p, (std::string(folderName) + "/" + name + "_" + (renderer ? "opengl" : "software") + ".tga").c_str());
    return p;
  }
};

int countPartPixels(const SPicture& p, int x0, int y0, int x1, int y1, bool (*match)(const Rgb&)) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += match(p.at(x, y));
  return n;
}
bool partsWhite(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool partsLight(const Rgb& c) { return c.r > 100 && c.g > 100 && c.b > 100; }  // white or the grey of shelf rows

void expectAgreement(const SPicture& software, const SPicture& gl) {
  const SPictureDifference d = comparePictures(software, gl, 24, 12);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.97);
}

TEST_F(PartsPicture, TheShopsPartsListThroughBothRenderers) {
  // The description risen 40 pixels into its box.
  const SPicture software = picture(nullptr, 77, 79, 40.0f, "shop_parts");
  const SPicture gl = picture("fwrgl.dll", 77, 79, 40.0f, "shop_parts");
  ASSERT_FALSE(HasFatalFailure());
  for (const SPicture* p : {&software, &gl}) {
    SCOPED_TRACE(p == &software ? "software" : "fwrgl");
    // Six rows at the left margin over the description box, which starts at
    // y 288; "Own" or the price at the right edge.
    EXPECT_GT(countPartPixels(*p, 32, 80, 320, 288, partsLight), 300);
    EXPECT_GT(countPartPixels(*p, 540, 80, 610, 288, partsLight), 100);
    EXPECT_EQ(countPartPixels(*p, 0, 80, 30, 288, partsLight), 0) << "nothing left of the margin";
    EXPECT_GT(countPartPixels(*p, 32, 288, 608, 400, partsWhite), 50) << "the description";
    EXPECT_EQ(countPartPixels(*p, 32, 220, 608, 288, partsLight), 0) << "nothing between the rows and the box";
  }
  expectAgreement(software, gl);
}

TEST_F(PartsPicture, TheConflictQuestionScrollsItsNamesThroughBothRenderers) {
  // The names risen two lines into the box.
  const SPicture software = picture(nullptr, 57, 59, 40.0f, "conflict_question");
  const SPicture gl = picture("fwrgl.dll", 57, 59, 40.0f, "conflict_question");
  ASSERT_FALSE(HasFatalFailure());
  for (const SPicture* p : {&software, &gl}) {
    SCOPED_TRACE(p == &software ? "software" : "fwrgl");
    // Names in the box, centred on x 320, between y 180 and its bottom.
    EXPECT_GT(countPartPixels(*p, 200, 180, 440, 280, partsWhite), 100);
    EXPECT_EQ(countPartPixels(*p, 0, 180, 60, 280, partsWhite), 0) << "left of the box";
    EXPECT_EQ(countPartPixels(*p, 580, 180, 640, 280, partsWhite), 0) << "right of the box";
  }
  expectAgreement(software, gl);
}

}  // namespace
