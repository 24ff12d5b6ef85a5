// Pictures of the multiplayer front end over flat-coloured fixture art,
// through the game's software renderer and through the OpenGL driver, at
// 640 x 480: the top band, an icon button plain (its cell's colour over the
// face) and highlighted (the glow around it), the popup menu's panel, band
// and selection bar, a password entry whose text is masked, the message
// pane with its bar and a message, the pointer; a wait page; and the game
// list with a header band, ping and player colours and a status icon; the
// join by address with its field and buttons. The two
// renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "gfx2d/draw2d.h"
#include "multiplayer/multiplayer_pages.h"
#include "multiplayer/multiplayer_picture_support.h"
#include "multiplayer/multiplayer_support.h"
#include "multiplayer/net_race_services.h"
#include "net/net_game.h"
#include "net/net_protocol.h"
#include "net/net_search.h"
#include "net/net_services.h"
#include "render/driver_binding.h"
#include "world/situation.h"
#include "render/model.h"
#include "render/screen.h"
#include "support/gl_driver.h"
#include "support/picture.h"
#include "support/temp_dir.h"

namespace {

int brightness(const Rgb& p) { return p.r + p.g + p.b; }

const SColour kBlack = {0, 0, 0};
const SColour kBand = colourOver(kBlack, colourFromRgb(0x1E2341), 0xCC);
const SColour kPopupPanel = colourOver(kBlack, colourFromRgb(0x1E2341), 0xF2);

struct SPictures {
  SPicture ui, popup, page, list, join, room, stats;
  // The game room: the player list's corner, width and line height.
  int roomX = 0, roomY = 0, roomW = 0, roomLine = 0;
  // The statistics screen's corner.
  int statsX = 0, statsY = 0, statsW = 0, statsH = 0;
  // The join by address: the field and the two buttons on screen.
  int fieldX = 0, fieldY = 0, fieldW2 = 0, okX = 0, okY = 0, okW = 0, okH = 0, cancelX = 0;
  // The game list: the screen's corner, its line height and columns.
  int listX = 0, listY = 0, lineH = 0, pingLeft = 0, pingRight = 0, playersLeft = 0, playersRight = 0;
  int iconW = 0;
  // Where things were.
  int plainX = 0, plainY = 0, litX = 0, litY = 0;
  int popupX = 0, popupY = 0, popupW = 0, popupH = 0, selectionY = 0;
  int hiddenX = 0, hiddenY = 0, shownX = 0, shownY = 0, fieldW = 0, fieldH = 0;
  int paneY = 0;
};

// A wait page: the stage page with one player, drawn and presented, and
// the frame read back.
SPicture stagePage() {
  SPicture page;
  gNetGame.connectionCount = 1;
  gNetGame.connections[0] = SNetConnection();
  gNetGame.connections[0].syncCode = 2;
  gNetGame.players[0] = SNetPlayer();
  std::strcpy(gNetGame.players[0].state.name, "Anna");
  gNetGame.playerCount = 1;
  drawSyncStageScreen(2);
  if (gDriverActive) {
    EXPECT_TRUE(plat::readGLFrame(page.pixels, page.width, page.height));
    for (uint32_t& c : page.pixels) c &= 0xFFFFFF;
  } else {
    page = readSoftwarePicture(640, 480);
  }
  gNetGame.playerCount = gNetGame.connectionCount = 0;
  return page;
}

class MultiplayerPictures : public MultiplayerPictureScreen {
 protected:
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
    int sx = 0, sy = 0;
    shown.localToScreen(sx, sy);
    p.shownX = sx, p.shownY = sy;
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

    // The LAN game list with two games: one in its lobby with a short ping,
    // one full and racing with a long one; the selection on "<Host game>".
    u.popupMenu.hide();
    gGameMessages.clear();
    u.gotoScreen(kScreenGameList);
    gLanMode = 1;
    const struct {
      const char* host;
      int progress, players;
      float ping;
    } games[] = {{"Anna", 255, 2, 0.05f}, {"Bert", 2, 8, 0.5f}};
    for (const auto& g : games) {
      SServerSearchEntry& e = *serverSearchEntry(addServerSearchEntry());
      std::strcpy(e.info.hostName, g.host);
      e.info.laps = 5;
      e.info.progress = uint8_t(g.progress);
      e.info.players = uint8_t(g.players);
      e.info.maxPlayers = 8;
      e.ping = g.ping;
    }
    u.gameList.selection = 0;
    gWavePhase[0] = gWavePhase[1] = gWavePhase[2] = 0.0f;
    p.list = drawn();
    int lx = 0, ly = 0;
    u.gameList.localToScreen(lx, ly);
    p.listX = lx, p.listY = ly, p.lineH = u.getFontHeight();
    p.pingRight = u.gameList.pingRight;
    p.pingLeft = p.pingRight - u.getTextWidth("8888ms");
    p.playersRight = lx + u.gameList.scrollBar.x - 3;
    p.playersLeft = p.playersRight - u.getTextWidth("8/8");
    p.iconW = gMultiIcons->plain[4].width;
    gNetGame.closeServerSearch();
    gLanMode = 0;

    // The join by address with "10.0.0.1:7647" typed.
    u.gotoScreen(11);
    u.directJoin.addressField.setText("10.0.0.1:7647");
    u.directJoin.addressField.endEditing(nullptr);  // no caret
    p.join = drawn();
    u.directJoin.addressField.localToScreen(p.fieldX, p.fieldY);
    p.fieldW2 = u.directJoin.addressField.width;
    u.directJoin.okButton.localToScreen(p.okX, p.okY);
    p.okW = u.directJoin.okButton.width, p.okH = u.directJoin.okButton.height;
    int cy = 0;
    u.directJoin.cancelButton.localToScreen(p.cancelX, cy);

    roomPictures(u, p);
    destroyUI();

    p.page = stagePage();
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(folderName) + "/multiplayer_" + (driver ? "opengl" : "software");
      savePicture(p.ui, (name + ".tga").c_str());
      savePicture(p.popup, (name + "_popup.tga").c_str());
      savePicture(p.page, (name + "_page.tga").c_str());
      savePicture(p.list, (name + "_list.tga").c_str());
      savePicture(p.join, (name + "_join.tga").c_str());
      savePicture(p.room, (name + "_room.tga").c_str());
      savePicture(p.stats, (name + "_stats.tga").c_str());
    }
    return p;
  }

  // The game room with four players on three connections: two ready, one
  // whose vehicle file is unknown here (blocking problems, as the host's own
  // check finds them with class X not allowed, the first shown on the
  // information line), one receiving the track (half done); then the
  // statistics of a race of three.
  void roomPictures(CMultiplayerUI& u, SPictures& p) {
    CNetGame& g = gNetGame;
    registerNetGameServices();
    const int keptClasses = allowedVehicleClasses;
    allowedVehicleClasses = 1 | 2 | 4 | 8;
    gRace.truckCount = 1;
    gRace.trucks[0] = STruckInfo{};
    std::strcpy(gRace.trucks[0].fileName, "pickup.trk");
    std::strcpy(gRace.trucks[0].name, "Pickup");
    gRace.trucks[0].quickClass = 1;
    gRace.setMyTruckType(0, 0);
    gRace.setMyTruck(0, 0);  // this machine's player drives it
    g.role = 1;
    g.state = 3;
    g.myConnection = 0;
    g.connectionCount = 3;
    for (int c = 0; c < 3; ++c) {
      g.connections[c] = SNetConnection();
      g.connections[c].platform = 1;
      g.connections[c].ping = 0.05f;
      g.connections[c].partsChecksum = getPartsChecksum();
      g.connections[c].address.set(IpAddr{{10, 0, 0, uint8_t(c + 1)}}, 7647);
    }
    const struct {
      const char* name;
      const char* truck;
      int connection, ready;
    } players[] = {{"Tester", "pickup.trk", 0, 0},
                   {"Anna", "pickup.trk", 1, 1},
                   {"Bert", "pickup.trk", 1, 1},
                   {"Cleo", "lost.trk", 2, 0}};
    g.playerCount = 4;
    for (int i = 0; i < 4; ++i) {
      SNetPlayerState& state = g.players[i].state;
      g.players[i] = SNetPlayer();
      std::strcpy(state.name, players[i].name);
      std::strcpy(state.truckName, players[i].truck);
      state.truckChecksum = netServices().truckChecksum(netServices().findTruck(state.truckName));
      state.connection = uint8_t(players[i].connection);
      state.ready = uint8_t(players[i].ready);
      state.problems = computePlayerProblems(state);
    }
    EXPECT_EQ(g.players[0].state.problems | g.players[1].state.problems | g.players[2].state.problems, 0);
    EXPECT_EQ(g.players[3].state.problems, 2 | 1 | 0x80) << "unknown here, so of no allowed class; blocking";
    SMultiplayerNetServices services;
    services.peerTransferFraction = [](const IpAddrPort& peer) -> float { return peer.ip.bytes[3] == 3 ? 0.5f : -1.0f; };
    setMultiplayerNetServices(services);
    gLobbyMessageIndex = 0;
    gLobbyMessageTimer = kLobbyMessagePeriod;
    gLobbyPulsePhase = 32767;  // the pulse at the problem's own colour
    u.gotoScreen(kScreenGameRoom);
    gWavePhase[0] = gWavePhase[1] = gWavePhase[2] = 0.0f;
    p.room = drawn();
    u.lobby.playerList.localToScreen(p.roomX, p.roomY);
    p.roomW = u.lobby.playerList.width;
    p.roomLine = u.getFontHeight();

    // The statistics: the remote driver first, this machine's second, a
    // computer driver who did not finish third.
    const struct {
      const char* name;
      int human, remote, place, finished;
      float total;
    } drivers[] = {{"Anna", 1, 1, 1, 1, 100.5f}, {"Tester", 1, 0, 2, 1, 110.0f}, {"BotRacer 1", 0, 0, 3, 0, 0.0f}};
    gRace.driverCount = 3;
    for (int i = 0; i < 3; ++i) {
      SDriverInfo& d = gRace.drivers[i];
      std::memset(&d, 0, sizeof d);
      std::strcpy(d.name, drivers[i].name);
      d.human = drivers[i].human;
      d.remote = drivers[i].remote;
      d.place = drivers[i].place;
      d.raceTime = drivers[i].total;
      d.lapsDone = drivers[i].finished ? 1 : 0;
      CSituation::vehicles[i].finished = drivers[i].finished;
      CSituation::vehicles[i].laps = drivers[i].finished;
    }
    u.gotoScreen(kScreenStatistics);
    p.stats = drawn();
    u.statistics.localToScreen(p.statsX, p.statsY);
    p.statsW = u.statistics.width;
    p.statsH = u.statistics.height;
    for (int i = 0; i < 3; ++i) CSituation::vehicles[i].finished = CSituation::vehicles[i].laps = 0;
    gRace.driverCount = 0;
    setMultiplayerNetServices(SMultiplayerNetServices());
    g.playerCount = g.connectionCount = 0;
    g.myConnection = -1;
    g.role = g.state = 0;
    gRace.truckCount = 0;
    allowedVehicleClasses = keptClasses;
    setNetGameServices(SNetGameServices());
  }

};

void expectFrontEnd(const SPictures& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  const SPicture& s = p.ui;
  // The band across the top, under the tab bar's bottom edge less 2 (8 + 24 - 2).
  EXPECT_TRUE(nearColour(s.at(300, 20), kBand, 4));
  // Black below it (under the LAN/Internet choice's two rows, 32 to 64).
  EXPECT_TRUE(nearColour(s.at(300, 70), kBlack, 4));
  // The plain button: the cell's colour at 200 over the face.
  const SColour face = colourFromRgb(kFixtureButtonFace), cell = colourFromRgb(kFixtureIconA);
  EXPECT_TRUE(nearColour(s.at(p.plainX + 24, p.plainY + 24), colourOver(face, cell, 200), 8)) << "the plain button";
  // The highlighted one: its glow lights the screen around it; nothing around the plain one.
  EXPECT_GT(brightness(s.at(p.litX - 12, p.litY + 24)), 300) << "the glow";
  EXPECT_TRUE(nearColour(s.at(p.plainX - 12, p.plainY + 24), kBlack, 4));
  EXPECT_NE(brightness(s.at(p.litX + 24, p.litY + 24)), brightness(s.at(p.plainX + 24, p.plainY + 24)));
  // The popup's panel at its right edge (no text there) and its selection bar, bluer and brighter.
  const SPicture& q = p.popup;
  EXPECT_TRUE(nearColour(q.at(p.popupX + p.popupW - 4, p.popupY + 4), kPopupPanel, 4)) << "the popup's panel";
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
  EXPECT_TRUE(nearColour(s.at(300, p.paneY + 2), colourOver(kBlack, colourFromRgb(0x3C5587), 0xB2), 6)) << "the pane's bar";
  int text = 0;
  for (int y = p.paneY + 4; y < 472; ++y)
    for (int x = 8; x < 400; ++x) text += brightness(s.at(x, y)) > 300;
  EXPECT_GT(text, 20) << "the message";
  // The pointer: the cursor's colour at 0xF0 from (600, 440).
  EXPECT_TRUE(nearColour(s.at(605, 445), colourOver(kBlack, colourFromRgb(kFixturePointer), 0xF0), 8)) << "the pointer";
  EXPECT_TRUE(nearColour(s.at(610, 465), kBlack, 4)) << "below the 20-pixel pointer";
}

// Pixels in a box that lean to a colour: green (g well above r) or red.
int leaningPixels(const SPicture& picture, int x0, int y0, int x1, int y1, bool green) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb c = picture.at(x, y);
      n += green ? c.g > c.r + 80 && c.g > c.b + 80 : c.r > c.g + 80 && c.r > c.b + 80;
    }
  return n;
}

void expectGameList(const SPictures& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  const SPicture& s = p.list;
  const int lineH = p.lineH;
  // The band under the header line, across the whole screen.
  const int band = p.listY + lineH + lineH / 2;
  EXPECT_TRUE(nearColour(s.at(630, band), colourOver(kBlack, colourFromRgb(0x3C5587), 0xB2), 6)) << "the header's band";
  EXPECT_TRUE(nearColour(s.at(4, band), colourOver(kBlack, colourFromRgb(0x3C5587), 0xB2), 6)) << "from the left edge";
  // The list starts two lines down (header, band); rows 2 and 3 are the games.
  const int anna = p.listY + 4 * lineH, bert = anna + lineH;
  EXPECT_GT(leaningPixels(s, p.pingLeft, anna, p.pingRight + 1, anna + lineH, true), 5) << "a short ping in green";
  EXPECT_EQ(leaningPixels(s, p.pingLeft, anna, p.pingRight + 1, anna + lineH, false), 0);
  EXPECT_GT(leaningPixels(s, p.pingLeft, bert, p.pingRight + 1, bert + lineH, false), 5) << "a long ping in red";
  EXPECT_GT(leaningPixels(s, p.playersLeft, bert, p.playersRight + 1, bert + lineH, false), 5) << "full in red";
  EXPECT_EQ(leaningPixels(s, p.playersLeft, anna, p.playersRight + 1, anna + lineH, false), 0) << "room: white";
  // The status icon at the row's left edge.
  int icon = 0;
  for (int y = anna; y < anna + lineH; ++y)
    for (int x = p.listX; x < p.listX + p.iconW; ++x) icon += brightness(s.at(x, y)) > 60;
  EXPECT_GT(icon, 10) << "the status icon";
  // Below the last row: nothing.
  int below = 0;
  for (int y = bert + lineH + 2; y < bert + 3 * lineH; ++y)
    for (int x = p.listX; x < 600; ++x) below += brightness(s.at(x, y)) > 60;
  EXPECT_EQ(below, 0);
}

void expectDirectJoin(const SPictures& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  const SPicture& s = p.join;
  // The field's panel past its text, the typed address inked at its left.
  const Rgb panel = s.at(p.fieldX + p.fieldW2 - 10, p.fieldY + 8);
  EXPECT_GT(panel.b, panel.r + 20) << "the field's panel";
  int typed = 0;
  for (int y = p.fieldY; y < p.fieldY + 16; ++y)
    for (int x = p.fieldX; x < p.fieldX + 100; ++x) typed += brightness(s.at(x, y)) > 450;
  EXPECT_GT(typed, 20) << "the address";
  // Both buttons' faces, black between them.
  for (int x : {p.okX + 4, p.cancelX + 4}) {
    const Rgb face = s.at(x, p.okY + p.okH / 2);
    EXPECT_GT(brightness(face), 150) << "a button's face at " << x;
  }
  EXPECT_TRUE(nearColour(s.at((p.okX + p.okW + p.cancelX) / 2, p.okY + p.okH / 2), kBlack, 4));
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

// Pixels in a box that lean warm, as the blocking problem's (180, 115, 85).
int warmPixels(const SPicture& picture, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb c = picture.at(x, y);
      n += c.r > 120 && c.r > c.g + 40 && c.r > c.b + 60;
    }
  return n;
}

void expectGameRoom(const SPictures& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  const SPicture& s = p.room;
  const int L = p.roomX, R = p.roomX + p.roomW, top = p.roomY, h = p.roomLine;
  const SColour band = colourOver(kBlack, colourFromRgb(0x3C5587), 0xB2);
  // The information line's band and the titles' band, right of their texts.
  EXPECT_TRUE(nearColour(s.at(R - 2, top + h / 2), band, 6)) << "the information band";
  EXPECT_TRUE(nearColour(s.at(R - 2, top + h + h / 2), band, 6)) << "the titles' band";
  // The problem shown on the information line, in its warm colour.
  EXPECT_GT(warmPixels(s, L, top, L + 400, top + h), 10) << "the problem's text";
  // Rows from two lines down: Tester, Anna, Bert, Cleo.
  const int readyL = R - 60, readyR = R;
  const auto row = [&](int i) { return top + (2 + i) * h; };
  EXPECT_GT(leaningPixels(s, readyL, row(1), readyR, row(1) + h, true), 5) << "Anna's ready icon";
  int notReady = 0;  // (180, 70, 40) at 200 over the icon's cell
  for (int y = row(0); y < row(0) + h; ++y)
    for (int x = readyL; x < readyR; ++x) {
      const Rgb c = s.at(x, y);
      notReady += c.r > c.g + 40 && c.r > c.b + 60;
    }
  EXPECT_GT(notReady, 5) << "Tester is not ready";
  // Cleo's connection receives the track: the bar's grey frame and its black undone half.
  const int mid = row(3) + h / 2;
  EXPECT_TRUE(nearColour(s.at(R - 58, mid), colourFromRgb(0x808080), 10)) << "the done part";
  EXPECT_TRUE(nearColour(s.at(R - 10, mid), kBlack, 6)) << "the part to come";
  EXPECT_TRUE(nearColour(s.at(R - 3, row(3) + 1), colourFromRgb(0x808080), 10)) << "the frame's top edge";
  // Cleo's row pulses toward the problem's colour: at its peak halfway
  // between white and (180, 115, 85).
  int pulsed = 0;
  for (int y = row(3); y < row(3) + h; ++y)
    for (int x = L; x < L + 200; ++x) {
      const Rgb c = s.at(x, y);
      pulsed += c.r > 150 && c.r > c.b + 30;
    }
  EXPECT_GT(pulsed, 5) << "Cleo's row";
  EXPECT_EQ(warmPixels(s, L, row(1), L + 200, row(1) + h), 0) << "Anna's row is white";
}

void expectStatistics(const SPictures& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  const SPicture& s = p.stats;
  const int x = p.statsX, y = p.statsY, h = p.roomLine;
  EXPECT_TRUE(nearColour(s.at(x + p.statsW - 4, y + h / 2), colourOver(kBlack, colourFromRgb(0x3C5587), 0xB2), 6)) << "the header band";
  // Two finishers and the driver who did not finish: this machine's row red.
  int red = 0;
  for (int yy = y + 2 * h; yy < y + 3 * h; ++yy)
    for (int xx = x + 60; xx < x + 250; ++xx) {
      const Rgb c = s.at(xx, yy);
      red += c.r > 150 && c.g < 80 && c.b < 80;
    }
  EXPECT_GT(red, 10) << "this machine's row";
  int white = 0;
  for (int yy = y + h; yy < y + 2 * h; ++yy)
    for (int xx = x + 60; xx < x + 250; ++xx) white += brightness(s.at(xx, yy)) > 600;
  EXPECT_GT(white, 10) << "the winner's row";
  // The three buttons along the bottom: their faces, black right of them.
  for (int k = 0; k < 3; ++k)
    EXPECT_GT(brightness(s.at(x + k * kButton3DSize + 24, y + p.statsH - kButton3DSize / 2)), 100) << "button " << k;
  EXPECT_TRUE(nearColour(s.at(x + 4 * kButton3DSize, y + p.statsH - kButton3DSize / 2), kBlack, 6));
}

// The rows of a picture above a line.
SPicture topRows(const SPicture& p, int rows) {
  SPicture t;
  t.width = p.width;
  t.height = rows;
  t.pixels.assign(p.pixels.begin(), p.pixels.begin() + size_t(p.width) * size_t(rows));
  return t;
}

class WaitPagePictures : public MultiplayerPictureScreen {
 protected:
  SPicture stagePageThrough(const char* driver) {
    startScreen(driver);
    if (HasFatalFailure()) return SPicture();
    const SPicture page = stagePage();
    stopScreen();
    return page;
  }
};

#ifdef DC_DRIVER_FOLDER
// A driver that lends its frame (the Direct3D ones) has the page drawn into
// it by the software font, as without a driver: the same picture.
TEST_F(WaitPagePictures, ADriverThatLendsItsFrameShowsTheSoftwarePage) {
  const SPicture software = stagePageThrough(nullptr);
  ASSERT_FALSE(HasFatalFailure());
  for (const char* driver : {"fwrdx8.dll", "fwrdx8tl.dll"}) {
    SCOPED_TRACE(driver);
    const SPicture page = stagePageThrough(driver);
    ASSERT_FALSE(HasFatalFailure());
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(page, (std::string(folderName) + "/wait_page_" + driver + ".tga").c_str());
    ASSERT_EQ(page.width, software.width);
    ASSERT_EQ(page.height, software.height);
    int differing = 0;
    for (size_t i = 0; i < page.pixels.size(); ++i) differing += page.pixels[i] != software.pixels[i];
    EXPECT_EQ(differing, 0);
  }
}
#endif

TEST_F(MultiplayerPictures, TheFrontEndThroughBothRenderers) {
  const SPictures software = pictures(nullptr);
  ASSERT_FALSE(HasFatalFailure());
  expectFrontEnd(software, "software");
  expectWaitPage(software.page, "software");
  expectGameList(software, "software");
  expectDirectJoin(software, "software");
  expectGameRoom(software, "software");
  expectStatistics(software, "software");
#ifdef DC_DRIVER_FOLDER
  const SPictures gl = pictures("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  expectFrontEnd(gl, "fwrgl");
  expectWaitPage(gl.page, "fwrgl");
  expectGameList(gl, "fwrgl");
  expectDirectJoin(gl, "fwrgl");
  expectGameRoom(gl, "fwrgl");
  expectStatistics(gl, "fwrgl");
  // The statistics above their status line, whose glow only the driver draws.
  const SPicture softwareStats = topRows(software.stats, 400), glStats = topRows(gl.stats, 400);
  for (const auto& [a, b] : {std::pair{&software.ui, &gl.ui}, std::pair{&software.popup, &gl.popup},
                              std::pair{&software.page, &gl.page}, std::pair{&software.list, &gl.list},
                              std::pair{&software.join, &gl.join}, std::pair{&software.room, &gl.room},
                              std::pair{&softwareStats, &glStats}}) {
    const SPictureDifference d = comparePictures(*a, *b, 24, 12);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
    EXPECT_GE(d.shareClose, 0.97);
    EXPECT_GE(d.shareBlocksClose, 0.9);
  }
#endif
}

#ifdef DC_DRIVER_FOLDER
// A double-byte language (its message file names a face the system holds):
// the bitmap fonts hand their texts to the system font, which the OpenGL
// driver's frame shows as the software screen does.
class DoubleBytePictures : public MultiplayerPictureScreen {
 protected:
  void TearDown() override {
    freeMessageFile();
    gMessageFileDoubleByte = 0;
    std::memcpy(gMessageFontName, mSavedFace, sizeof mSavedFace);
  }

  // The first screen with a chat line, in a frame of its own.
  SPicture firstScreen(const char* driver) {
    startScreen(driver);
    if (HasFatalFailure()) return SPicture();
    CMultiplayerUI& u = buildUI();
    // Shift-JIS Greek and Cyrillic letters, which the face holds.
    gGameMessages.addMessage(kMessageGeneral, "Chat \x83\xBF\x83\xC0 \x84\x40\x84\x41", nullptr);
    gMouseX = 600;
    gMouseY = 440;
    u.layoutChatArea();
    u.chatArea.draw();
    const SPicture p = drawn();
    destroyUI();
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(folderName) + "/multiplayer_double_byte_" + (driver ? "opengl" : "software");
      savePicture(p, (name + ".tga").c_str());
    }
    return p;
  }

  // Light pixels (the texts over the dark band and background) in a box.
  static int lightPixels(const SPicture& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += brightness(p.at(x, y)) > 300;
    return n;
  }

  char mSavedFace[sizeof gMessageFontName] = {};
};

TEST_F(DoubleBytePictures, TheMenuAndChatTextsShowThroughTheOpenGLDriverAsInSoftware) {
  std::memcpy(mSavedFace, gMessageFontName, sizeof mSavedFace);
  {
    TempDir dir;
    dir.write("msglist.txt",
              "Dunecrest message file\n0\nDouble-byte characters\n1\nFont for double-byte text\n\"DejaVu Sans\"\n"
              "\"Internet game\", \"Internet \x83\xBF\x83\xC0\"\n");
    ScopedCurrentFolder in(dir.path());
    loadMessageFile(".\\msglist.txt");
  }
  ASSERT_EQ(gMessageFileDoubleByte, 1);
  const SPicture software = firstScreen(nullptr);
  ASSERT_FALSE(HasFatalFailure());
  const SPicture gl = firstScreen("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* what;
    int x0, y0, x1, y1;
  } boxes[] = {{"the title", 0, 0, 200, 33}, {"the menu", 0, 34, 200, 80}, {"the chat line", 0, 450, 300, 480}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.what);
    const int inSoftware = lightPixels(software, b.x0, b.y0, b.x1, b.y1);
    const int throughDriver = lightPixels(gl, b.x0, b.y0, b.x1, b.y1);
    EXPECT_GT(inSoftware, 100);
    EXPECT_GE(throughDriver, inSoftware * 9 / 10);
    EXPECT_LE(throughDriver, inSoftware * 11 / 10);
  }
}
#endif

}  // namespace
