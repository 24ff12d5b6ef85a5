// Pictures of the chat screens over flat-coloured fixture art, through the
// game's software renderer and through the OpenGL driver, at 640 x 480: the
// presence prompt with its logo and the tab bar (the current tab lit), the
// chat servers with their ping colours, the message of the day, the room
// list, and the chat room with its user list (separator, ping meters, the
// presence logo of a buddy, the name colours). The two renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/config/settings.h"
#include "gfx2d/draw2d.h"
#include "multiplayer/multiplayer_client_list.h"
#include "multiplayer/multiplayer_picture_support.h"
#include "multiplayer/multiplayer_support.h"
#include "net/net_chat_rooms.h"
#include "net/net_irc.h"
#include "render/driver_binding.h"
#include "render/model.h"
#include "render/screen.h"
#include "support/gl_driver.h"
#include "support/picture.h"

namespace chatpictures {

const SColour kChatBlack = {0, 0, 0};

struct SChatPictures {
  SPicture prompt, servers, motd, rooms, room;
  int tabY = 0, tabH = 0, tabLeft[4] = {}, tabRight[4] = {};
  int listX = 0, listY = 0, lineH = 0, pingX = 0;
  int paneX = 0, paneY = 0, paneRight = 0, wWidth = 0;
  int rowY[4] = {};
  int motdLeft = 0, motdTop = 0, motdRight = 0, motdBottom = 0;
};

class ChatPictures : public MultiplayerPictureScreen {
 protected:
  SChatPictures pictures(const char* driver) {
    SChatPictures p;
    startScreen(driver);
    if (HasFatalFailure()) return p;
    SMultiplayerNetServices services;
    services.isChatConnected = [] { return true; };
    services.getChatRoomName = [] { return "Dunes"; };
    services.getChatRoomTopic = [] { return "Sand"; };
    services.getMyChatClientIndex = [] { return 0; };
    setMultiplayerNetServices(services);
    CMultiplayerUI& u = buildUI(0);
    p.lineH = u.getFontHeight();

    // Screen 5 and the tab bar ("GSpy" current).
    u.gotoScreen(kScreenGameSpyPrompt);
    u.helpWindow.hide();
    gWavePhase[0] = gWavePhase[1] = gWavePhase[2] = 0.0f;
    p.prompt = drawn();
    int tx = 0;
    u.tabBar.localToScreen(tx, p.tabY);
    p.tabH = u.tabBar.height;
    for (int i = 0; i < 4; ++i) p.tabLeft[i] = u.tabBar.tabs[i].left, p.tabRight[i] = u.tabBar.tabs[i].right;

    // Screen 12: three servers, 0.5 s, 1.5 s and one not yet answered.
    const struct {
      const char* name;
      float ping;
      bool answered;
    } servers[] = {{"Fast", 0.5f, true}, {"Slow", 1.5f, true}, {"Far", -1.0f, false}};
    gNetGame.chatServerCount = 0;
    for (const auto& s : servers) {
      SNetChatServer& e = gNetGame.chatServers[gNetGame.chatServerCount++];
      e = SNetChatServer();
      std::strcpy(e.displayName, s.name);
      e.address.set(10, 0, 0, 1);
      e.ping = s.ping;
      e.reportedValue = 12;
      e.publicAddress.port = s.answered ? 7000 : 0;
    }
    u.gotoScreen(kScreenChatServers);
    u.helpWindow.hide();
    u.chatServers.selection = 2;
    p.servers = drawn();
    u.chatServers.localToScreen(p.listX, p.listY);
    p.pingX = u.chatServers.pingX;

    // Screen 14: three lines of the day.
    resetChatModule();
    char line[128];
    for (const char* text : {"Welcome to the test chat server.", "<b>Be kind</b> to each other.", "Drive fast."}) {
      std::snprintf(line, sizeof line, ":irc.test 372 Tester :- %s", text);
      handleIrcLine(gNetGame, line);
    }
    u.gotoScreen(14);
    p.motd = drawn();
    p.motdLeft = u.motd.textLeft, p.motdTop = u.motd.textTop, p.motdRight = u.motd.textRight;
    p.motdBottom = u.motd.textBottom;
    resetChatModule();

    // Screen 15 without rooms: the two command rows.
    u.gotoScreen(kScreenChatRooms);
    u.helpWindow.hide();
    p.rooms = drawn();

    // Screen 18: me (a buddy logo of my own), a user at 0.1 s, one at 0.4 s and an administrator.
    gNetGame.chatClientCount = 0;
    const struct {
      const char* name;
      uint8_t flags;
      float ping;
      int profile;
    } users[] = {{"Me", kChatUserMe, 0.0f, 7}, {"Quick", 0, 0.1f, 0}, {"Laggy", 0, 0.4f, 0}, {"Boss", kChatUserAdmin, -1.0f, 0}};
    for (const auto& s : users) {
      SNetChatClient& c = gNetGame.chatClients[gNetGame.chatClientCount++];
      c = SNetChatClient{};
      std::strcpy(c.nick, s.name);
      std::strcpy(c.name, s.name);
      c.flags = s.flags;
      c.ping = s.ping;
      c.profileId = s.profile;
      c.hostIndex = -1;
    }
    gMyChatClient = 0;
    gNetGame.chatClientListFormat = 2;
    u.gotoScreen(kScreenChatRoom);
    u.helpWindow.hide();
    u.chatRoom.userList.selection = 3;
    p.room = drawn();
    CClientListPane& list = u.chatRoom.userList;
    list.localToScreen(p.paneX, p.paneY);
    int bx = list.scrollBar.x, by = 0;
    list.localToScreen(bx, by);
    p.paneRight = bx - 1;
    p.wWidth = u.getTextWidth("WW");
    for (int i = 0; i < 4; ++i) p.rowY[i] = p.paneY + p.lineH + list.rows[i].y - list.scrollBar.position;
    gNetGame.chatClientCount = 0;
    gNetGame.chatServerCount = 0;
    gMyChatClient = -1;
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(folderName) + "/chat_" + (driver ? "opengl" : "software");
      savePicture(p.prompt, (name + "_prompt.tga").c_str());
      savePicture(p.servers, (name + "_servers.tga").c_str());
      savePicture(p.motd, (name + "_motd.tga").c_str());
      savePicture(p.rooms, (name + "_rooms.tga").c_str());
      savePicture(p.room, (name + "_room.tga").c_str());
    }
    return p;
  }
};

void expectChatPictures(const SChatPictures& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  const int lineH = p.lineH;
  // The tab bar on screen 5 over the top band: "GSpy" (2) current, the others enabled, at 0xC8.
  const SColour band = colourOver(kChatBlack, colourFromRgb(0x1E2341), 0xCC);
  const int tabMid = p.tabY + 3;
  EXPECT_TRUE(nearColour(p.prompt.at(p.tabLeft[2] + 2, tabMid), colourOver(band, colourFromRgb(0x3C3C96), 0xC8), 6));
  EXPECT_TRUE(nearColour(p.prompt.at(p.tabLeft[0] + 2, tabMid), colourOver(band, colourFromRgb(0x232D5A), 0xC8), 6));
  EXPECT_TRUE(nearColour(p.prompt.at(p.tabRight[0] + 2, tabMid), band, 4)) << "the gap between tabs";
  // The presence logo (grey fixture texture tinted 0xC800AA32) at (536, tab bar height + 8), 64 square.
  const SColour logo = colourOver(kChatBlack, {0, 170 * 128 / 255.0, 50 * 128 / 255.0}, 0xC8);
  const int logoTop = p.tabH + 8;
  EXPECT_GT(countNearColour(p.prompt, 640 - 104 + 8, logoTop + 20, 640 - 104 + 56, logoTop + 56, logo, 8), 40 * 30);

  // Servers: 500ms in (20, 180, 20), 1500ms in (160, 160, 30), "Contacting..." in grey.
  const int rowTop = p.listY + 2 * lineH;
  EXPECT_GT(countNearColour(p.servers, p.pingX, rowTop, p.pingX + 80, rowTop + lineH, {20, 180, 20}, 30), 10);
  EXPECT_GT(countNearColour(p.servers, p.pingX, rowTop + lineH, p.pingX + 80, rowTop + 2 * lineH, {160, 160, 30}, 30), 10);
  EXPECT_GT(countNearColour(p.servers, p.pingX, rowTop + 2 * lineH, p.pingX + 120, rowTop + 3 * lineH, {128, 128, 128}, 30),
            10);
  EXPECT_EQ(countNearColour(p.servers, p.pingX, rowTop, p.pingX + 80, rowTop + lineH, {160, 160, 30}, 20), 0);

  // The message of the day: white text inside its rectangle, none beside it.
  EXPECT_GT(countNearColour(p.motd, p.motdLeft, p.motdTop, p.motdRight, p.motdTop + 3 * lineH, {255, 255, 255}, 60), 30);
  EXPECT_EQ(countNearColour(p.motd, p.motdLeft, p.motdTop + 6 * lineH, p.motdRight, p.motdBottom - 4 * lineH,
                      {255, 255, 255}, 60), 0);

  // The room list's two command rows: white text on rows 0 and 1, nothing on row 2.
  const int roomTop = p.listY + 2 * lineH;
  EXPECT_GT(countNearColour(p.rooms, p.listX, roomTop, p.listX + 200, roomTop + lineH, {255, 255, 255}, 60), 20);
  EXPECT_GT(countNearColour(p.rooms, p.listX, roomTop + lineH, p.listX + 200, roomTop + 2 * lineH, {255, 255, 255}, 60), 20);
  EXPECT_EQ(countNearColour(p.rooms, p.listX, roomTop + 2 * lineH, p.listX + 200, roomTop + 3 * lineH, {255, 255, 255}, 60), 0);

  // The user list (users first): the separator above the first row, four bright
  // green segments for 0.1 s, three for 0.4 s... two (amber) for 0.4 s, my name yellow.
  const SPicture& s = p.room;
  EXPECT_TRUE(nearColour(s.at(p.paneX + 60, p.rowY[0] - 3), colourOver(kChatBlack, colourFromRgb(0x3C5587), 0xB2), 6));
  const int meterY = p.rowY[1] + lineH / 2;
  EXPECT_GT(countNearColour(s, p.paneX, meterY, p.paneX + p.wWidth, meterY + 1, {0x32, 0xFF, 0x33}, 6), 4);
  EXPECT_GT(countNearColour(s, p.paneX, p.rowY[2] + lineH / 2, p.paneX + p.wWidth, p.rowY[2] + lineH / 2 + 1,
                      {0xFF, 0xCC, 0x00}, 6), 1);
  EXPECT_GT(countNearColour(s, p.paneX, p.rowY[2] + lineH / 2, p.paneX + p.wWidth, p.rowY[2] + lineH / 2 + 1,
                      {0x40, 0x40, 0x40}, 6), 1) << "unlit segments";
  EXPECT_EQ(countNearColour(s, p.paneX, p.rowY[3] + lineH / 2, p.paneX + p.wWidth, p.rowY[3] + lineH / 2 + 1,
                      {0x64, 0x64, 0x64}, 6), 0) << "no meter for an administrator";
  EXPECT_GT(countNearColour(s, p.paneX + p.wWidth, p.rowY[0], p.paneX + p.wWidth + 40, p.rowY[0] + lineH, {255, 255, 80}, 60),
            10) << "my name";
  // My presence logo at the row's right, tinted 0xF00AE650 over the grey texture.
  const SColour mine = colourOver(kChatBlack, {10 * 128 / 255.0, 230 * 128 / 255.0, 80 * 128 / 255.0}, 0xF0);
  EXPECT_GT(countNearColour(s, p.paneRight - lineH, p.rowY[0] + 4, p.paneRight - 3, p.rowY[0] + lineH - 2, mine, 10), 20);
}

TEST_F(ChatPictures, TheChatScreensThroughBothRenderers) {
  const SChatPictures software = pictures(nullptr);
  ASSERT_FALSE(HasFatalFailure());
  expectChatPictures(software, "software");
#ifdef DC_DRIVER_FOLDER
  const SChatPictures gl = pictures("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  expectChatPictures(gl, "fwrgl");
  for (const auto& [a, b] : {std::pair{&software.prompt, &gl.prompt}, std::pair{&software.servers, &gl.servers},
                              std::pair{&software.motd, &gl.motd}, std::pair{&software.rooms, &gl.rooms},
                              std::pair{&software.room, &gl.room}}) {
    const SPictureDifference d = comparePictures(*a, *b, 24, 12);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
    EXPECT_GE(d.shareClose, 0.97);
    EXPECT_GE(d.shareBlocksClose, 0.9);
  }
#endif
}

}  // namespace chatpictures
