// Pictures of the file transfer screen (24) with two transfers, the running
// one selected, and of the online indicator small in the corner and large
// in the upper middle, through the game's software renderer and through
// the OpenGL driver, at 640 x 480: the names and status texts in their
// columns, the selection band, the selected transfer's description and
// progress line below the list; the indicator's picture stretched over its
// rectangle. The two renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_picture_support.h"
#include "support/picture.h"

namespace transferpictures {

const SColour kTransferWhite = {255, 255, 255};

std::vector<SMultiTransferInfo> gShownTransfers;

struct STransferPicture {
  SPicture screen;
  SPicture cornerIndicator;
  SPicture largeIndicator;
  int listX = 0, listY = 0, lineH = 0, statusX = 0, detailsTop = 0;
};

class TransferPictures : public MultiplayerPictureScreen {
 protected:
  SPicture indicatorPicture(COnlineIndicator& indicator) {
    CMini3D::beginScene();
    CMini3D::clear();
    CMini3D::clearZBuffer();
    CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
    indicator.draw();
    CMini3D::endScene();
    return gDriverActive ? presentAndReadDriverPicture(640, 480) : readSoftwarePicture(640, 480);
  }

  STransferPicture picture(const char* driver) {
    STransferPicture p;
    startScreen(driver);
    if (HasFatalFailure()) return p;
    SMultiTransferInfo running;
    running.id = 7;
    running.state = 3;
    running.direction = 3;
    running.size = 40960;
    running.done = 20480;
    running.elapsed = 12.0f;
    running.secondsLeft = 12.0f;
    copyText(running.fileName, sizeof running.fileName, "dunes.lte");
    copyText(running.text, sizeof running.text, "Receiving dunes.lte from tracks.example.");
    SMultiTransferInfo asking;
    asking.id = 8;
    asking.state = 1;
    asking.direction = 2;
    copyText(asking.fileName, sizeof asking.fileName, "mesa.lte");
    copyText(asking.text, sizeof asking.text, "Requesting mesa.lte from Host.");
    gShownTransfers = {running, asking};
    SMultiplayerNetServices services;
    services.isChatConnected = [] { return true; };
    services.getChatRoomName = [] { return "Dunes"; };
    services.getTrackTransferCount = [] { return int(gShownTransfers.size()); };
    services.getTrackTransferInfo = [](int index, SMultiTransferInfo& info) {
      if (index < 0 || index >= int(gShownTransfers.size())) return false;
      info = gShownTransfers[size_t(index)];
      return true;
    };
    setMultiplayerNetServices(services);
    CMultiplayerUI& u = buildUI(0);
    u.gotoScreen(kScreenChatRoom);
    u.gotoScreen(24);
    u.helpWindow.hide();
    u.fileTransfers.selection = 0;
    gWavePhase[0] = gWavePhase[1] = gWavePhase[2] = 0.0f;
    p.screen = drawn();
    p.lineH = u.getFontHeight();
    u.fileTransfers.localToScreen(p.listX, p.listY);
    p.statusX = u.fileTransfers.statusX;
    p.detailsTop = p.listY + u.fileTransfers.height - p.lineH * 2;

    // The indicator alone, held (no frame time): small while offline,
    // large while connecting.
    gFrameTime = 0;
    gNetGame.linkState = 0;
    COnlineIndicator& indicator = u.onlineIndicator;
    indicator.lastState = 0;
    indicator.zoom = 0.0f;
    p.cornerIndicator = indicatorPicture(indicator);
    gNetGame.linkState = 1;
    gOnlineAnimPhase = 0.0f;
    indicator.zoom = 1.0f;
    p.largeIndicator = indicatorPicture(indicator);
    gNetGame.linkState = 0;

    stopScreen();
    gShownTransfers.clear();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string suffix = std::string("_") + (driver ? "opengl" : "software") + ".tga";
      savePicture(p.screen, (std::string(folderName) + "/transfers" + suffix).c_str());
      savePicture(p.cornerIndicator, (std::string(folderName) + "/indicator_small" + suffix).c_str());
      savePicture(p.largeIndicator, (std::string(folderName) + "/indicator_large" + suffix).c_str());
    }
    return p;
  }
};

void expectTransferPicture(const STransferPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  const SPicture& s = p.screen;
  const int lineH = p.lineH;
  const auto rowTop = [&](int row) { return p.listY + row * lineH; };
  const auto whiteIn = [&](int x1, int y1, int x2, int y2) {
    return countNearColour(s, x1, y1, x2, y2, kTransferWhite, 60);
  };
  // Each transfer's name at the left and its status in the status column.
  for (int row : {0, 1}) {
    EXPECT_GT(whiteIn(p.listX, rowTop(row), p.listX + 70, rowTop(row) + lineH), 20) << row;
    EXPECT_GT(whiteIn(p.statusX, rowTop(row), p.statusX + 90, rowTop(row) + lineH), 20) << row;
    EXPECT_EQ(whiteIn(p.listX + 120, rowTop(row) + 2, p.statusX - 4, rowTop(row) + lineH - 2), 0)
        << "nothing between the columns " << row;
  }
  EXPECT_EQ(whiteIn(p.listX, rowTop(2) + 6, 630, rowTop(2) + lineH), 0) << "no third row";
  // The selection band lights the first row across the screen, not the second.
  const auto lit = [&](int row) {
    int n = 0;
    for (int y = rowTop(row) + 2; y < rowTop(row) + lineH - 2; ++y)
      for (int x = 560; x < 620; ++x) {
        const Rgb c = s.at(x, y);
        if (c.b > 60 && c.b > c.r + 20) ++n;
      }
    return n;
  };
  EXPECT_GT(lit(0), 60 * (lineH - 4) / 2);
  EXPECT_EQ(lit(1), 0);
  // The description, and below it the progress line, which is longer.
  EXPECT_GT(whiteIn(p.listX, p.detailsTop, p.listX + 200, p.detailsTop + lineH), 40);
  EXPECT_GT(whiteIn(p.listX + 300, p.detailsTop + lineH, p.listX + 420, p.detailsTop + 2 * lineH), 20);
  EXPECT_EQ(whiteIn(p.listX + 360, p.detailsTop, 630, p.detailsTop + lineH), 0) << "the description is shorter";

  // The indicator (within a pixel of its rectangle, as every sprite is
  // placed): the fixture's "icond.RAW" (0xC8C814) at alpha 0xC8 over black.
  const SColour icon = colourOver({0, 0, 0}, {200, 200, 20}, 0xC8);
  const auto iconIn = [&](const SPicture& picture, int x1, int y1, int x2, int y2) {
    return countNearColour(picture, x1, y1, x2, y2, icon, 10);
  };
  // Small: the 32 x 32 square from (600, 8) to (632, 40).
  EXPECT_EQ(iconIn(p.cornerIndicator, 602, 10, 630, 38), 28 * 28);
  EXPECT_EQ(iconIn(p.cornerIndicator, 0, 0, 640, 480), iconIn(p.cornerIndicator, 599, 7, 633, 41));
  EXPECT_GE(iconIn(p.cornerIndicator, 0, 0, 640, 480), 31 * 31);
  EXPECT_LE(iconIn(p.cornerIndicator, 0, 0, 640, 480), 33 * 33);
  // Large: 80 pixels square from x 280, its top at 133.3.
  EXPECT_EQ(iconIn(p.largeIndicator, 282, 136, 358, 211), 76 * 75);
  EXPECT_EQ(iconIn(p.largeIndicator, 0, 0, 640, 480), iconIn(p.largeIndicator, 279, 132, 361, 215));
  EXPECT_GE(iconIn(p.largeIndicator, 0, 0, 640, 480), 79 * 79);
  EXPECT_LE(iconIn(p.largeIndicator, 0, 0, 640, 480), 81 * 81);
}

TEST_F(TransferPictures, TheFileTransferScreenAndTheIndicatorThroughBothRenderers) {
  const STransferPicture software = picture(nullptr);
  ASSERT_FALSE(HasFatalFailure());
  expectTransferPicture(software, "software");
#ifdef DC_DRIVER_FOLDER
  const STransferPicture gl = picture("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  expectTransferPicture(gl, "fwrgl");
  for (const auto& [a, b] :
       {std::pair{&software.screen, &gl.screen}, std::pair{&software.cornerIndicator, &gl.cornerIndicator},
        std::pair{&software.largeIndicator, &gl.largeIndicator}}) {
    const SPictureDifference d = comparePictures(*a, *b, 24, 12);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
    EXPECT_GE(d.shareClose, 0.97);
    EXPECT_GE(d.shareBlocksClose, 0.9);
  }
#endif
}

}  // namespace transferpictures
