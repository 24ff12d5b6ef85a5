// Pictures of the multiplayer front end over flat-coloured fixture art,
// through the game's software renderer and through the OpenGL driver, at
// 640 x 480: the top band, an icon button plain (its cell's colour over the
// face) and highlighted (the glow around it), the popup menu's panel, band
// and selection bar, a password entry whose text is masked, the message
// pane with its bar and a message, the pointer; and a wait page. The two
// renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/config/settings.h"
#include "gfx2d/draw2d.h"
#include "multiplayer/multiplayer_pages.h"
#include "multiplayer/multiplayer_support.h"
#include "render/driver_binding.h"
#include "render/model.h"
#include "render/screen.h"
#include "support/gl_driver.h"
#include "support/picture.h"

namespace {

struct Colour {
  double r, g, b;
};
Colour over(Colour b, Colour c, double a) {
  const double t = a / 255.0;
  return {b.r * (1 - t) + c.r * t, b.g * (1 - t) + c.g * t, b.b * (1 - t) + c.b * t};
}
Colour fromArgb(uint32_t c) { return {double(c >> 16 & 255), double(c >> 8 & 255), double(c & 255)}; }
bool near(const Rgb& p, Colour c, int tolerance) {
  return std::abs(p.r - int(c.r + 0.5)) <= tolerance && std::abs(p.g - int(c.g + 0.5)) <= tolerance &&
         std::abs(p.b - int(c.b + 0.5)) <= tolerance;
}
int brightness(const Rgb& p) { return p.r + p.g + p.b; }

const Colour kBlack = {0, 0, 0};
const Colour kBand = over(kBlack, fromArgb(0x1E2341), 0xCC);
const Colour kPopupPanel = over(kBlack, fromArgb(0x1E2341), 0xF2);

struct SPictures {
  SPicture ui, popup, page;
  // Where things were.
  int plainX = 0, plainY = 0, litX = 0, litY = 0;
  int popupX = 0, popupY = 0, popupW = 0, popupH = 0, selectionY = 0;
  int hiddenX = 0, hiddenY = 0, shownX = 0, shownY = 0, fieldW = 0, fieldH = 0;
  int paneY = 0;
};

class MultiplayerPictures : public MultiplayerBench {
 protected:
  void SetUp() override {}
  void TearDown() override {}

  void startScreen(const char* driver) {
    folder = std::make_unique<ScopedCurrentFolder>(sFixture->path());
    ASSERT_NO_FATAL_FAILURE(openTestWindow());
    plat::Message drained;
    while (plat::peekMessage(drained)) {
    }
    driverName = driver;
    detectProcessor();
    gDriverTable = SDriverTable{};
    gScreenBpp = 32;
    init2d();  // the screen at 640 x 480 x 32 and the palette
    ASSERT_EQ(gScreenWidth, 640);
#ifdef DC_DRIVER_FOLDER
    if (driver) {
      ASSERT_NO_FATAL_FAILURE(loadTestDriver(driver));
      gScreenWidth = 640;
      gScreenHeight = 480;
      ASSERT_EQ(APIsetVideoMode(640, 480, 32), 1);
      CMini3D::enableAcceleration();
      ASSERT_EQ(gDriverActive, 1);
    }
#else
    ASSERT_EQ(driver, nullptr);
#endif
    mini3d::resetModuleState();
    initTexture(256);
    CMini3D::init();
    clearWindowsMessageHooks();
    clearKeyTables();
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    initFonts();
    initDesktop();
    prepareRace();
    gNetGame.role = 0;
    gGameMessages.clear();
    setMultiplayerNetServices(SMultiplayerNetServices());
    resetMultiplayerTutorials();
    gFrameTime = 0;
  }

  void stopScreen() {
    destroyUI();
    gDesktop.removeAll();
    setModalComponent(nullptr);
    freeFonts();
    clearWindowsMessageHooks();
    holdTicks(false);
    clearKeyTables();
    killTexture();
    CMini3D::kill();
    mini3d::resetModuleState();
    if (driverName) {
      CMini3D::disableAcceleration();
      APIkill();
      useDirect3D = 0;
    }
    kill2d();
    gDriverTable = SDriverTable{};
    gDriverBound = 0;
    gDriverActive = 0;
    gFrameTime = 0;
    folder.reset();
  }

  SPicture drawn() {
    CMini3D::beginScene();
    CMini3D::clear();
    CMini3D::clearZBuffer();
    CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
    gDesktop.draw();
    gMultiUI->flushText();
    CMini3D::endScene();
    return gDriverActive ? presentAndReadDriverPicture(640, 480) : readSoftwarePicture(640, 480);
  }

  SPictures pictures(const char* driver) {
    SPictures p;
    startScreen(driver);
    if (HasFatalFailure()) return p;
    CMultiplayerUI& u = buildUI();
    // Two icon buttons on the LAN/Internet screen: "Yes" plain and highlighted.
    CButton3D plain, lit;
    plain.setEntry(&gMultiIcons->entries[3]);
    lit.setEntry(&gMultiIcons->entries[3]);
    lit.highlighted = 1;
    u.lanInternet.add(&plain);
    u.lanInternet.add(&lit);
    plain.setBounds(480, 20, kButton3DSize, kButton3DSize);
    lit.setBounds(560, 20, kButton3DSize, kButton3DSize);
    p.plainX = 8 + 480, p.plainY = 32 + 20, p.litX = 8 + 560, p.litY = 32 + 20;
    gGameMessages.addMessage(kMessageGeneral, "Welcome to the sample install", nullptr);
    gMouseX = 600;
    gMouseY = 440;
    u.layoutChatArea();
    u.chatArea.draw();  // the pane takes the message
    p.paneY = u.chatArea.y;

    // The password entry masks "secret"; a second field shows "******" as typed.
    u.openTextEntry("Room password", "Enter room password:", "secret", 12, 1, 5, kEditHidden);
    CTextField3D shown;
    shown.setTextAndLimit("******", 13);
    u.lanInternet.add(&shown);
    shown.setBounds(400, 256, u.textEntry.field.width, u.textEntry.field.height);
    int fx = 0, fy = 0;
    u.textEntry.field.localToScreen(fx, fy);
    p.hiddenX = fx, p.hiddenY = fy;
    p.shownX = 8 + 400, p.shownY = 32 + 256;
    p.fieldW = u.textEntry.field.width;
    p.fieldH = u.textEntry.field.height;
    u.textEntry.field.endEditing(nullptr);  // no caret
    u.textEntry.field.requestFocus();
    p.ui = drawn();
    u.textEntry.hide();

    // The exit question over the screen.
    u.confirmExit();
    u.popupMenu.requestFocus();
    gWavePhase[0] = gWavePhase[1] = gWavePhase[2] = 0.0f;
    p.popup = drawn();
    p.popupX = u.popupMenu.x, p.popupY = u.popupMenu.y, p.popupW = u.popupMenu.width, p.popupH = u.popupMenu.height;
    p.selectionY = p.popupY + u.popupMenu.padY + u.getSmallFontHeight() + u.getFontHeight();

    u.lanInternet.remove(&plain);
    u.lanInternet.remove(&lit);
    u.lanInternet.remove(&shown);
    destroyUI();

    // A wait page: the stage page with one player.
    gNetGame.connectionCount = 1;
    gNetGame.connections[0] = SNetConnection();
    gNetGame.connections[0].syncCode = 2;
    gNetGame.players[0] = SNetPlayer();
    std::strcpy(gNetGame.players[0].state.name, "Anna");
    gNetGame.playerCount = 1;
    drawSyncStageScreen(2);  // drawn and presented
    if (gDriverActive) {
      EXPECT_TRUE(plat::readGLFrame(p.page.pixels, p.page.width, p.page.height));
      for (uint32_t& c : p.page.pixels) c &= 0xFFFFFF;
    } else {
      p.page = readSoftwarePicture(640, 480);
    }
    gNetGame.playerCount = gNetGame.connectionCount = 0;
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(folderName) + "/multiplayer_" + (driver ? "opengl" : "software");
      savePicture(p.ui, (name + ".tga").c_str());
      savePicture(p.popup, (name + "_popup.tga").c_str());
      savePicture(p.page, (name + "_page.tga").c_str());
    }
    return p;
  }

  const char* driverName = nullptr;
};

void expectFrontEnd(const SPictures& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  const SPicture& s = p.ui;
  // The band across the top, under the tab bar's bottom edge less 2 (8 + 24 - 2).
  EXPECT_TRUE(near(s.at(300, 20), kBand, 4));
  // Black below it (under the LAN/Internet choice's two rows, 32 to 64).
  EXPECT_TRUE(near(s.at(300, 70), kBlack, 4));
  // The plain button: the cell's colour at 200 over the face.
  const Colour face = fromArgb(kFixtureButtonFace), cell = fromArgb(kFixtureIconA);
  EXPECT_TRUE(near(s.at(p.plainX + 24, p.plainY + 24), over(face, cell, 200), 8)) << "the plain button";
  // The highlighted one: its glow lights the screen around it; nothing around the plain one.
  EXPECT_GT(brightness(s.at(p.litX - 12, p.litY + 24)), 300) << "the glow";
  EXPECT_TRUE(near(s.at(p.plainX - 12, p.plainY + 24), kBlack, 4));
  EXPECT_NE(brightness(s.at(p.litX + 24, p.litY + 24)), brightness(s.at(p.plainX + 24, p.plainY + 24)));
  // The popup's panel at its right edge (no text there) and its selection bar, bluer and brighter.
  const SPicture& q = p.popup;
  EXPECT_TRUE(near(q.at(p.popupX + p.popupW - 4, p.popupY + 4), kPopupPanel, 4)) << "the popup's panel";
  const Rgb bar = q.at(p.popupX + p.popupW - 4, p.selectionY + 4);
  EXPECT_GT(bar.b, kPopupPanel.b + 20) << "the selection bar";
  EXPECT_GT(brightness(bar), brightness(q.at(p.popupX + p.popupW - 4, p.popupY + 4)) + 40);
  // The masked entry shows what "******" shows.
  int differing = 0, inked = 0;
  for (int y = 0; y < p.fieldH; ++y)
    for (int x = 0; x < p.fieldW; ++x) {
      const Rgb a = s.at(p.hiddenX + x, p.hiddenY + y), b = s.at(p.shownX + x, p.shownY + y);
      differing += std::abs(a.r - b.r) > 40;
      inked += brightness(b) > 400;
    }
  EXPECT_GT(inked, 10) << "the stars are drawn";
  EXPECT_LT(differing, 8) << "the entry shows stars, not its text";
  // The pane: its bar along the top and the message's text below it.
  EXPECT_TRUE(near(s.at(300, p.paneY + 2), over(kBlack, fromArgb(0x3C5587), 0xB2), 6)) << "the pane's bar";
  int text = 0;
  for (int y = p.paneY + 4; y < 472; ++y)
    for (int x = 8; x < 400; ++x) text += brightness(s.at(x, y)) > 300;
  EXPECT_GT(text, 20) << "the message";
  // The pointer: the cursor's colour at 0xF0 from (600, 440).
  EXPECT_TRUE(near(s.at(605, 445), over(kBlack, fromArgb(kFixturePointer), 0xF0), 8)) << "the pointer";
  EXPECT_TRUE(near(s.at(610, 465), kBlack, 4)) << "below the 20-pixel pointer";
}

void expectWaitPage(const SPicture& page, const char* renderer) {
  SCOPED_TRACE(renderer);
  // "Syncing stage 2." at (128, 120), the player's line below, black elsewhere.
  int ink = 0, elsewhere = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool lines = y >= 120 && y < 120 + 4 * 24 && x >= 128 && x < 520;
      (lines ? ink : elsewhere) += brightness(page.at(x, y)) > 300;
    }
  EXPECT_GT(ink, 30);
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(MultiplayerPictures, TheFrontEndThroughBothRenderers) {
  const SPictures software = pictures(nullptr);
  ASSERT_FALSE(HasFatalFailure());
  expectFrontEnd(software, "software");
  expectWaitPage(software.page, "software");
#ifdef DC_DRIVER_FOLDER
  const SPictures gl = pictures("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  expectFrontEnd(gl, "fwrgl");
  expectWaitPage(gl.page, "fwrgl");
  for (const auto& [a, b] : {std::pair{&software.ui, &gl.ui}, std::pair{&software.popup, &gl.popup},
                              std::pair{&software.page, &gl.page}}) {
    const SPictureDifference d = comparePictures(*a, *b, 24, 12);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
    EXPECT_GE(d.shareClose, 0.97);
    EXPECT_GE(d.shareBlocksClose, 0.9);
  }
#endif
}

}  // namespace
