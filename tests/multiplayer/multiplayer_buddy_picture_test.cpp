// A picture of the presence community screen (22) with three buddies of the
// scripted presence kit (online, playing this game, offline), through the
// game's software renderer and through the OpenGL driver, at 640 x 480: the
// command rows and the heading in white, each buddy's status icon tinted by
// its status, its nick and status text, the details of the selected buddy
// below the list, and the presence logo; and the World Ranking page that
// nothing shows, drawn alone. The two renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "multiplayer/multiplayer_picture_support.h"
#include "multiplayer/multiplayer_presence_support.h"
#include "support/picture.h"

namespace buddypictures {

// The fixture's "icond.RAW" (0xC8C814) tinted by a status's colour, drawn at alpha 0xC8 over black.
SColour tintedIcon(double tint) {
  return colourOver({0, 0, 0}, {200 * tint / 255.0, 200 * tint / 255.0, 20 * tint / 255.0}, 0xC8);
}
const SColour kBuddyWhite = {255, 255, 255};

struct SBuddyPicture {
  SPicture screen;
  SPicture ranking;  // the World Ranking page at the community screen's place, alone
  int listX = 0, listY = 0, lineH = 0, nameX = 0, detailsTop = 0, tabH = 0;
};

class BuddyPictures : public MultiplayerPictureScreen {
 protected:
  SBuddyPicture picture(const char* driver) {
    SBuddyPicture p;
    startScreen(driver);
    if (HasFatalFailure()) return p;
    SMultiplayerNetServices services;
    services.isChatConnected = [] { return true; };
    services.getChatRoomName = [] { return "Dunes"; };
    setMultiplayerNetServices(services);
    ScriptedPresenceKit kit;
    installScriptedPresence(kit);
    logInScriptedPresence();
    const SScriptedBuddy buddies[] = {
        {1, "", ""}, {2, "Racing at the dunes", "dunecrest://10.0.0.9/?type=game"}, {0, "", ""}};
    if (!HasFatalFailure()) addScriptedBuddies(kit, buddies, 3);
    CMultiplayerUI& u = buildUI(0);
    u.gotoScreen(kScreenChatRoom);
    u.gotoScreen(kScreenBuddies);
    u.helpWindow.hide();
    u.buddies.buildRows();
    u.buddies.selection = 6;  // the buddy playing this game
    gWavePhase[0] = gWavePhase[1] = gWavePhase[2] = 0.0f;
    p.screen = drawn();
    p.lineH = u.getFontHeight();
    u.buddies.localToScreen(p.listX, p.listY);
    p.nameX = p.listX + u.getTextWidth("WW");
    p.detailsTop = p.listY + u.buddies.height - p.lineH * 2;
    p.tabH = u.tabBar.height;
    CMini3D::beginScene();
    CMini3D::clear();
    CMini3D::clearZBuffer();
    CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
    drawWorldRankingPage(u.buddies);
    u.flushText();
    CMini3D::endScene();
    p.ranking = gDriverActive ? presentAndReadDriverPicture(640, 480) : readSoftwarePicture(640, 480);
    stopScreen();
    removeScriptedPresence();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(p.screen,
                  (std::string(folderName) + "/buddies_" + (driver ? "opengl" : "software") + ".tga").c_str());
    return p;
  }
};

void expectBuddyPicture(const SBuddyPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  const SPicture& s = p.screen;
  const int lineH = p.lineH;
  // Rows: edit, log off, blank, heading, blank, then the three buddies.
  const auto rowTop = [&](int row) { return p.listY + row * lineH; };
  for (int row : {0, 1, 3})
    EXPECT_GT(countNearColour(s, p.listX, rowTop(row), p.listX + 160, rowTop(row) + lineH, kBuddyWhite, 60), 20) << row;
  // (the blank rows below the descenders of the row above)
  for (int row : {2, 4})
    EXPECT_EQ(countNearColour(s, p.listX, rowTop(row) + 6, p.listX + 160, rowTop(row) + lineH, kBuddyWhite, 60), 0) << row;
  // The icons: online in the full tint, offline greyed (0x64), 17 pixels square at the row's left.
  const auto iconPixels = [&](int row, double tint) {
    const int top = rowTop(row) + (lineH - 17) / 2;
    return countNearColour(s, p.listX + 2, top + 2, p.listX + 15, top + 15, tintedIcon(tint), 8);
  };
  EXPECT_GT(iconPixels(5, 255), 120);
  EXPECT_EQ(iconPixels(5, 100), 0);
  EXPECT_GT(iconPixels(7, 100), 120);
  EXPECT_EQ(iconPixels(7, 255), 0);
  // Each buddy's nick beside its icon and its status text from the middle.
  for (int row : {5, 6, 7}) {
    EXPECT_GT(countNearColour(s, p.nameX, rowTop(row), p.nameX + 60, rowTop(row) + lineH, kBuddyWhite, 60), 10) << row;
    EXPECT_GT(countNearColour(s, 320, rowTop(row), 420, rowTop(row) + lineH, kBuddyWhite, 60), 10) << row;
  }
  EXPECT_EQ(countNearColour(s, p.listX, rowTop(8) + 6, 600, rowTop(8) + lineH, kBuddyWhite, 60), 0) << "nothing after the list";
  // The selected buddy's status and location below the list.
  EXPECT_GT(countNearColour(s, p.listX, p.detailsTop, p.listX + 150, p.detailsTop + lineH, kBuddyWhite, 60), 20);
  EXPECT_GT(countNearColour(s, p.listX, p.detailsTop + lineH, p.listX + 200, p.detailsTop + 2 * lineH, kBuddyWhite, 60),
            20);
  // The World Ranking page: its yellow heading at the component's place and
  // "Under Construction" seven lines below it, nothing between.
  const SColour yellow = {255, 255, 0};
  const auto yellowIn = [&](int line) {
    return countNearColour(p.ranking, p.listX, p.listY + line * lineH, p.listX + 200, p.listY + (line + 1) * lineH, yellow,
                      60);
  };
  EXPECT_GT(yellowIn(0), 20);
  EXPECT_GT(yellowIn(7), 20);
  for (int line : {2, 4, 9}) EXPECT_EQ(yellowIn(line), 0) << line;
  EXPECT_EQ(countNearColour(p.ranking, 0, 0, 640, 480, kBuddyWhite, 60), 0);
  // The presence logo (grey fixture texture tinted 0xC800AA32) at (536, tab bar height + 8).
  const SColour logo = colourOver({0, 0, 0}, {0, 170 * 128 / 255.0, 50 * 128 / 255.0}, 0xC8);
  EXPECT_GT(countNearColour(s, 640 - 104 + 8, p.tabH + 8 + 20, 640 - 104 + 56, p.tabH + 8 + 56, logo, 8), 40 * 30);
}

TEST_F(BuddyPictures, TheCommunityScreenThroughBothRenderers) {
  const SBuddyPicture software = picture(nullptr);
  ASSERT_FALSE(HasFatalFailure());
  expectBuddyPicture(software, "software");
#ifdef DC_DRIVER_FOLDER
  const SBuddyPicture gl = picture("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  expectBuddyPicture(gl, "fwrgl");
  const SPictureDifference d = comparePictures(software.screen, gl.screen, 24, 12);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.97);
  EXPECT_GE(d.shareBlocksClose, 0.9);
#endif
}

}  // namespace buddypictures
