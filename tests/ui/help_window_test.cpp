// The help window: its layout inside the owner screen, the scroll bar in
// hundredths of a pixel driven by the held arrow and page keys, and the ways
// out (OK, Esc through OK's hot key, and the tutorial button, which also
// switches tutorials off). The bench's main font is 5 x 10 pixels; the small
// font used for the title is 7 x 20.
#include <gtest/gtest.h>

#include <string>

#include "foundation/system/input_state.h"
#include "support/temp_dir.h"
#include "ui/popup.h"
#include "ui_fixture.h"

namespace {

int gTutorialsPlayer = -1;
int gTutorialsValue = -1;

class HelpWindow : public UiBench {
 protected:
  void SetUp() override {
    UiBench::SetUp();
    writeWhiteTexture(dir);
    ui->smallFont = new CBitFont;  // owned by the base UI, freed with it
    makeFixedFont(*ui->smallFont, 7, 20);
    SUiServices services;
    services.setTutorialsOn = [](int player, int value) {
      gTutorialsPlayer = player;
      gTutorialsValue = value;
    };
    setUiServices(services);
    gTutorialsPlayer = gTutorialsValue = -1;
    ui->add(&help);
    // Sixty lines of one word each: the last starts at row 590, so the
    // page is 620 pixels high.
    std::string text = "<tutorial>";
    for (int i = 0; i < 60; ++i) text += "line<br>\n";
    dir.write("help/long.txt", text);
    dir.write("help/short.txt", "<title=Keys>Steer with the wheel.\n");
  }
  void TearDown() override {
    for (int code : {72, 73, 80, 81}) gKeyDown[code] = 0;
    help.hide();
    ui->remove(&help);
    UiBench::TearDown();
  }
  // One help-window update with the given keys (scan codes, 0 for none) held over a frame of `seconds`.
  void scrollFor(const int (&keys)[2], double seconds) {
    for (int code : keys)
      if (code) gKeyDown[code] = 1;
    gFrameTime = int32_t(seconds * 65536.0);
    help.update();
    for (int code : keys)
      if (code) gKeyDown[code] = 0;
  }

  TempDir dir;
  ScopedCurrentFolder in{dir.path()};
  CPopupHelpWindow help;
};

TEST_F(HelpWindow, OpeningLaysTheWindowOutInsideItsOwner) {
  help.open("long.txt");
  // 7/8 x 5/6 of the 640 x 480 owner, centred across and a third down.
  EXPECT_EQ(help.width, 560);
  EXPECT_EQ(help.height, 400);
  EXPECT_EQ(help.x, 40);
  EXPECT_EQ(help.y, 26);
  // OK: 4 x 3/2 font heights, 20 pixels in from the bottom right corner, Esc as hot key.
  EXPECT_EQ(help.okButton.x, 500);
  EXPECT_EQ(help.okButton.y, 365);
  EXPECT_EQ(help.okButton.width, 40);
  EXPECT_EQ(help.okButton.height, 15);
  EXPECT_STREQ(help.okButton.label, "OK");
  EXPECT_EQ(help.okButton.hotKey, 1);
  // The text panel in screen coordinates.
  EXPECT_EQ(help.panelLeft, 60);
  EXPECT_EQ(help.panelRight, 570);
  EXPECT_EQ(help.panelTop, 26 + 30 + 20);
  EXPECT_EQ(help.panelBottom, 26 + 365 - 20);
  // The tutorial button: two thirds of the width at OK's row, shown for a tutorial page.
  EXPECT_EQ(help.tutorialButton.x, 20);
  EXPECT_EQ(help.tutorialButton.y, 365);
  EXPECT_EQ(help.tutorialButton.width, 373);
  EXPECT_EQ(help.tutorialButton.height, 15);
  EXPECT_STREQ(help.tutorialButton.label, "Don't show any more tutorials");
  EXPECT_EQ(help.tutorialButton.visible, 1);
  // The scroll bar right of the panel, in hundredths of a pixel, without arrows.
  EXPECT_EQ(help.scrollBar.x, 540);
  EXPECT_EQ(help.scrollBar.y, 40);
  EXPECT_EQ(help.scrollBar.width, 10);
  EXPECT_EQ(help.scrollBar.height, 315);
  EXPECT_EQ(help.scrollBar.showArrows, 0);
  EXPECT_EQ(help.scrollBar.position, 0);
  EXPECT_EQ(help.scrollBar.total, 62000);
  EXPECT_EQ(help.scrollBar.page, 29500);
  // Shown modal, with the focus on OK.
  EXPECT_EQ(help.visible, 1);
  EXPECT_EQ(getModalComponent(), &help);
  EXPECT_EQ(getFocusComponent(), &help.okButton);

  help.open("short.txt");
  EXPECT_STREQ(help.page.title, "Keys");
  EXPECT_EQ(help.tutorialButton.visible, 0);
  EXPECT_EQ(help.scrollBar.total, 3000);
}

TEST_F(HelpWindow, HeldKeysScrollAHundredPixelsASecondPerUnit) {
  help.open("long.txt");
  struct SCase {
    const char* keys;
    int codes[2];
    double seconds;
    int position;  // hundredths of a pixel, from 10000
  };
  const SCase cases[] = {
      {"Down", {80, 0}, 0.5, 15000},
      {"Up", {72, 0}, 0.25, 7500},
      {"Page Down", {81, 0}, 0.25, 20000},
      {"Page Up", {73, 0}, 0.125, 5000},
      {"Down and Page Down", {80, 81}, 0.25, 22500},
      {"Up and Down", {72, 80}, 0.5, 10000},
      {"nothing", {0, 0}, 1.0, 10000},
      // Past either end the bar holds the position inside its range.
      {"Page Down long", {81, 0}, 1.0, 32500},
      {"Page Up long", {73, 0}, 1.0, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.keys);
    help.scrollBar.setPosition(10000);
    scrollFor(c.codes, c.seconds);
    EXPECT_EQ(help.scrollBar.position, c.position);
  }
}

TEST_F(HelpWindow, EscClosesThroughOkAndTheTutorialButtonSwitchesTutorialsOff) {
  help.open("long.txt");
  keyPress(1);
  runFrame(0.05);  // Esc presses OK, whose flash starts
  EXPECT_EQ(help.visible, 1);
  runFrame(0.2);
  runFrame(0.0);  // the flash ends: OK reports, the window hides
  EXPECT_EQ(help.visible, 0);
  EXPECT_EQ(getModalComponent(), &gDesktop);
  EXPECT_EQ(help.page.itemCount, 0);
  EXPECT_EQ(gTutorialsPlayer, -1);

  help.open("long.txt");
  const SComponentMessage message = {&help.tutorialButton, kMsgActivated};
  help.onChildMessage(message);
  EXPECT_EQ(gTutorialsPlayer, 0);
  EXPECT_EQ(gTutorialsValue, 0);
  EXPECT_EQ(help.visible, 0);
}

}  // namespace
