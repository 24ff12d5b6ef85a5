// The list-menu base (selection by keys and pointer, the scroll bar, the
// geometry) on a stand-in list screen, and the connection screens: the
// LAN/Internet choice, the connecting wait, the master-server fallback, the
// join by typed address and the disconnected screen.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "multiplayer/multiplayer_support.h"
#include "multiplayer/net_race_services.h"
#include "net/net_search.h"
#include "support/scoped_message_table.h"

namespace {

// A list screen whose rows may be made unselectable; it counts what the
// base asks of it.
class CStandInListScreen : public CMultiplayerMenuScreen {
 public:
  void drawItem(int index, int) override { drawn.push_back(index); }
  void activateItem() override { activated.push_back(selection); }
  void back() override { ++backs; }
  bool isSelectable(int index) const override {
    return index < 0 || index >= int(selectable.size()) || selectable[size_t(index)];
  }
  std::vector<bool> selectable;
  std::vector<int> drawn;
  std::vector<int> activated;
  int backs = 0;
};

class MultiplayerMenuList : public MultiplayerBench {
 protected:
  // Font lines are 16 pixels: a 160-pixel screen shows 10 rows.
  static constexpr int kLine = 16;

  void SetUp() override {
    MultiplayerBench::SetUp();
    buildUI();
  }
  void TearDown() override {
    ui().remove(&list);
    MultiplayerBench::TearDown();
  }
  // The stand-in on the UI, focused, with `rows` rows on a screen `lines` rows high.
  void show(int rows, int lines = 10, int header = 0, int footer = 0) {
    ASSERT_EQ(ui().getFontHeight(), kLine);
    if (list.getParent() != &ui()) ui().add(&list);
    ui().setFocus(&list);
    list.visible = 1;
    list.setBounds(40, 30, 400, lines * kLine);
    list.rowCount = rows;
    list.headerRows = header;
    list.footerRows = footer;
    list.layout();
  }
  static SKeyEvent down(int code) {
    SKeyEvent e{};
    e.type = kKeyDown;
    e.code = code;
    return e;
  }
  // A pointer event over the list at a point local to it.
  SMouseEvent pointer(int kind, int lx, int ly, int button = 0, int clicks = 0) {
    SMouseEvent e;
    initMouseEvent(e, &list, kind, 0, button, list.x + lx, list.y + ly, clicks);
    return e;
  }

  CStandInListScreen list;
};

TEST_F(MultiplayerMenuList, WithoutRowsTheSelectionIsZeroAndEnterStillActivates) {
  show(0);
  EXPECT_EQ(list.selection, 0);
  EXPECT_EQ(list.onKey(down(kScanEnter)), 1);
  ASSERT_EQ(list.activated.size(), 1u);
  EXPECT_EQ(list.activated[0], 0);
  list.draw();
  EXPECT_TRUE(list.drawn.empty());
}

TEST_F(MultiplayerMenuList, ArrowsHomeAndEndSkipRowsThatCannotBeSelected) {
  list.selectable = {false, true, false, true, true, false};
  show(6);
  EXPECT_EQ(list.selection, 1) << "the first selectable row";
  struct Step {
    int key;
    int expected;
  };
  const Step steps[] = {{kScanDown, 3}, {kScanDown, 4}, {kScanDown, 4}, {kScanUp, 3},
                        {kScanUp, 1},   {kScanUp, 1},   {kScanEnd, 4},  {kScanHome, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    // Movement keys travel on to the parent.
    EXPECT_EQ(list.onKey(down(s.key)), 0);
    EXPECT_EQ(list.selection, s.expected);
  }
  EXPECT_TRUE(list.activated.empty());
  EXPECT_EQ(list.onKey(down(kScanEsc)), 1);
  EXPECT_EQ(list.backs, 1);
  // Key releases and keys without the focus are not handled.
  SKeyEvent up = down(kScanEnter);
  up.type = kKeyUp;
  EXPECT_EQ(list.onKey(up), 0);
  ui().setFocus(nullptr);
  EXPECT_EQ(list.onKey(down(kScanEnter)), 0);
  EXPECT_TRUE(list.activated.empty());
}

TEST_F(MultiplayerMenuList, WhenNothingIsSelectableHomeGivesRowZeroAndEndTheLast) {
  list.selectable = {false, false, false, false};
  show(4);
  list.selection = 2;
  list.onKey(down(kScanDown));
  EXPECT_EQ(list.selection, 2);
  list.onKey(down(kScanUp));
  EXPECT_EQ(list.selection, 2);
  list.onKey(down(kScanHome));
  EXPECT_EQ(list.selection, 0);
  list.onKey(down(kScanEnd));
  EXPECT_EQ(list.selection, 3);
}

TEST_F(MultiplayerMenuList, TheScrollBarFollowsTheSelectionAndShowsOnlyWhenRowsAreHidden) {
  show(25, 10);
  EXPECT_EQ(list.visibleRowCount(), 10);
  EXPECT_EQ(list.scrollBar.total, 25);
  // Along the right edge, two thirds of a line wide, as high as the list.
  EXPECT_EQ(list.scrollBar.x, 400 - 2 * kLine / 3);
  EXPECT_EQ(list.scrollBar.width, 2 * kLine / 3);
  EXPECT_EQ(list.scrollBar.height, 10 * kLine);
  EXPECT_FALSE(list.scrollBar.showArrows);
  list.onKey(down(kScanEnd));
  EXPECT_EQ(list.selection, 24);
  EXPECT_EQ(list.firstVisibleRow(), 15);
  list.draw();
  EXPECT_TRUE(list.scrollBar.visible);
  ASSERT_EQ(list.drawn.size(), 10u);
  EXPECT_EQ(list.drawn.front(), 15);
  EXPECT_EQ(list.drawn.back(), 24);
  // The scroll bar moved back to the top pulls the selection into view.
  list.scrollBar.setPosition(0);
  list.onChildMessage(SComponentMessage{&list.scrollBar, kMsgPositionChanged});
  EXPECT_EQ(list.selection, 9);
  EXPECT_EQ(list.firstVisibleRow(), 0);
  // All rows visible: no scroll bar.
  list.drawn.clear();
  show(4, 10);
  list.draw();
  EXPECT_FALSE(list.scrollBar.visible);
  EXPECT_EQ(list.drawn.size(), 4u);
}

TEST_F(MultiplayerMenuList, HeaderAndDetailLinesTakeRowsFromTheList) {
  show(30, 12, 2, 3);
  // Header 2 + separator 1 above, details 3 + separator 1 below.
  EXPECT_EQ(list.visibleRowCount(), 12 - 3 - 4);
  EXPECT_EQ(list.scrollBar.y, 3 * kLine);
  // A click on a header line selects and activates nothing; one on the
  // first list row does.
  list.onMouse(pointer(kMouseClick, 20, 1 * kLine + 2, kMouseLeft, 1));
  EXPECT_TRUE(list.activated.empty());
  list.onMouse(pointer(kMouseClick, 20, 3 * kLine + 2, kMouseLeft, 1));
  ASSERT_EQ(list.activated.size(), 1u);
  EXPECT_EQ(list.activated[0], 0);
}

TEST_F(MultiplayerMenuList, ThePointerSelectsAndASingleClickActivates) {
  list.selectable = {true, true, false, true, true};
  show(5);
  list.onMouse(pointer(kMouseMove, 20, 3 * kLine + 4));
  EXPECT_EQ(list.selection, 3);
  list.onMouse(pointer(kMouseMove, 20, 2 * kLine + 4));
  EXPECT_EQ(list.selection, 3) << "an unselectable row keeps the selection";
  list.onMouse(pointer(kMouseClick, 20, 1 * kLine + 4, kMouseLeft, 2));
  EXPECT_TRUE(list.activated.empty()) << "a double click does not activate";
  list.onMouse(pointer(kMouseClick, 20, 2 * kLine + 4, kMouseLeft, 1));
  EXPECT_TRUE(list.activated.empty()) << "an unselectable row does not activate";
  list.onMouse(pointer(kMouseClick, 20, 7 * kLine + 4, kMouseLeft, 1));
  EXPECT_TRUE(list.activated.empty()) << "below the last row";
  list.onMouse(pointer(kMouseClick, 420, 1 * kLine + 4, kMouseLeft, 1));
  EXPECT_TRUE(list.activated.empty()) << "beside the screen";
  list.onMouse(pointer(kMouseClick, 20, 1 * kLine + 4, kMouseLeft, 1));
  ASSERT_EQ(list.activated.size(), 1u);
  EXPECT_EQ(list.activated[0], 1);
  // Events meant for the scroll bar stay with it.
  SMouseEvent aimed = pointer(kMouseClick, 20, 4 * kLine + 4, kMouseLeft, 1);
  aimed.target = &list.scrollBar;
  list.onMouse(aimed);
  EXPECT_EQ(list.activated.size(), 1u);
}

TEST_F(MultiplayerMenuList, DraggingMovesTheSelectionPastTheRowInTheDragsDirection) {
  list.selectable = {true, true, false, true, true, true};
  show(6);
  list.selection = 0;
  // Down over row 2 (unselectable): on to row 3.
  list.onMouse(pointer(kMouseDrag, 20, 2 * kLine + 4, kMouseLeft));
  EXPECT_EQ(list.selection, 3);
  // Up over row 1: on to row 0.
  list.onMouse(pointer(kMouseDrag, 20, 1 * kLine + 4, kMouseLeft));
  EXPECT_EQ(list.selection, 0);
  // Below the last row: the last row; above the list: row 0.
  list.onMouse(pointer(kMouseDrag, 20, 9 * kLine + 4, kMouseLeft));
  EXPECT_EQ(list.selection, 5);
  list.onMouse(pointer(kMouseDrag, 20, -3 * kLine, kMouseLeft));
  EXPECT_EQ(list.selection, 0);
  EXPECT_TRUE(list.activated.empty());
}

// ---------------------------------------------------------------- the connection screens

class MultiplayerConnection : public MultiplayerBench {
 protected:
  // A LAN search opened here binds a port of the system's choosing.
  void SetUp() override {
    MultiplayerBench::SetUp();
    savedLanPort = lanPortNumber;
    lanPortNumber = 0;
  }
  void TearDown() override {
    destroyUI();
    gNetGame.closeServerSearch();
    gNetGame.goOffline();
    lanPortNumber = savedLanPort;
    MultiplayerBench::TearDown();
  }
  int savedLanPort = 0;

  static std::string lastPosted() {
    const int n = gGameMessages.getCount();
    return n > 0 ? gGameMessages.getMessage(n - 1)->text : "";
  }
  static uint32_t lastPostedType() {
    const int n = gGameMessages.getCount();
    return n > 0 ? gGameMessages.getMessage(n - 1)->type : 0;
  }
  static SKeyEvent down(int code) {
    SKeyEvent e{};
    e.type = kKeyDown;
    e.code = code;
    return e;
  }
};

// The port is read as ":%d" reads it and the address as a dotted address:
// the text after a number is passed over.
TEST_F(MultiplayerConnection, DirectJoinAddressesAreReadAsTheirScansReadThem) {
  struct Case {
    const char* text;
    bool accepted;
    const char* address;  // as formatted, when accepted
  };
  const Case cases[] = {
      {"1.2.3.4", true, "1.2.3.4:7647"},
      {"10.0.0.200:1", true, "10.0.0.200:1"},
      {"255.255.255.255:65535", true, "255.255.255.255:65535"},
      {"1.2.3.4:0", false, nullptr},
      {"1.2.3.4:65536", false, nullptr},
      {"1.2.3.4:", false, nullptr},
      {"1.2.3.4:99999999999", false, nullptr},
      {"300.1.1.1", false, nullptr},
      {"1.2.3.256:80", false, nullptr},
      {"1.2.3", false, nullptr},
      {"1.2.3.4:80:81", true, "1.2.3.4:80"},
      {"1.2.3.4:80.5", true, "1.2.3.4:80"},
      {"1.2.3.4:000080", true, "1.2.3.4:80"},
      {"1.2.3.4:4294967376", false, nullptr},  // never wrapped round to 80
      {"1.2.3.4.5", true, "1.2.3.4:7647"},
      {"0001.2.3.4:80", true, "1.2.3.4:80"},
      {"1..3.4", false, nullptr},
      {"", false, nullptr},
      {":7647", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IpAddrPort address;
    address.port = 9;
    EXPECT_EQ(parseDirectJoinAddress(c.text, address), c.accepted);
    if (c.accepted) {
      char text[kIpPortTextSize];
      formatIpPort(address, text, sizeof text);
      EXPECT_STREQ(text, c.address);
    } else {
      EXPECT_EQ(address.port, 9) << "unchanged";
    }
  }
  IpAddrPort untouched;
  EXPECT_FALSE(parseDirectJoinAddress(nullptr, untouched));
}

TEST_F(MultiplayerConnection, TheDirectJoinScreenTakesDigitsDotsAndAColonAndRefusesABadAddress) {
  CMultiplayerUI& u = buildUI(11);
  CDirectIpJoinScreen& s = u.directJoin;
  EXPECT_TRUE(s.addressField.hasFocus());
  typeText("a1.2-3.4:5x6789012345678901234");
  runFrame();
  EXPECT_STREQ(s.addressField.getFieldText(), "1.23.4:56789012345678") << "21 characters at most";
  // Geometry: the label at a quarter across and a fifth down, the field and
  // the hint below it, the buttons a line below the hint.
  const int lineH = u.getFontHeight();
  EXPECT_EQ(s.addressLabel.x, s.width / 4);
  EXPECT_EQ(s.addressLabel.y, s.height / 5);
  EXPECT_EQ(s.addressField.y, s.addressLabel.y + lineH);
  EXPECT_EQ(s.hintLabel.y, s.addressField.y + lineH);
  EXPECT_EQ(s.okButton.y, s.hintLabel.y + 2 * lineH);
  EXPECT_EQ(s.okButton.x, s.addressField.x);
  EXPECT_EQ(s.cancelButton.x + s.cancelButton.width, s.addressField.x + s.addressField.width);
  EXPECT_STREQ(s.hintLabel.getText(), "xxx.xxx.xxx.xxx:port");

  for (const char* typed : {"1.2.3.4:0", "1.2.3.4:65536", "1.2.3.4:", "300.1.1.1"}) {
    SCOPED_TRACE(typed);
    s.addressField.setText(typed);
    s.join();
    EXPECT_TRUE(u.popupMenu.visible);
    EXPECT_STREQ(u.popupMenu.getText(), "Enter a valid IP:port, please");
    EXPECT_EQ(u.currentScreen, 11);
    EXPECT_EQ(gNetGame.role, 0);
    u.closePopupMenuQuietly();
  }
  // Cancel leads to the game list.
  s.onChildMessage(SComponentMessage{&s.cancelButton, kMsgActivated});
  EXPECT_EQ(u.currentScreen, kScreenGameList);
}

// The address screen is built with the front end, before it is first shown,
// and an entry keeps what was typed there before.
TEST_F(MultiplayerConnection, TheDirectJoinScreenIsBuiltWithTheFrontEndAndKeepsItsTextAcrossEntries) {
  CMultiplayerUI& u = buildUI(0);
  ASSERT_NE(u.currentScreen, 11);
  CDirectIpJoinScreen& s = u.directJoin;
  ASSERT_EQ(s.getChildCount(), 5);
  EXPECT_EQ(s.getChild(0), &s.addressLabel);
  EXPECT_EQ(s.getChild(1), &s.addressField);
  EXPECT_EQ(s.getChild(2), &s.hintLabel);
  EXPECT_EQ(s.getChild(3), &s.okButton);
  EXPECT_EQ(s.getChild(4), &s.cancelButton);
  EXPECT_EQ(s.addressLabel.x, s.width / 4);
  EXPECT_EQ(s.addressLabel.y, s.height / 5);
  EXPECT_STREQ(s.addressLabel.getText(), "Enter IP address to join:");

  u.gotoScreen(11);
  EXPECT_TRUE(s.addressField.hasFocus());
  typeText("10.0.0.1");
  runFrame();
  u.gotoScreen(kScreenGameList);
  u.gotoScreen(11);
  EXPECT_EQ(s.getChildCount(), 5);
  EXPECT_TRUE(s.addressField.hasFocus());
  EXPECT_STREQ(s.addressField.getFieldText(), "10.0.0.1");
}

// The address screen joins without leaving a game first: the game list
// offers it only while the player is in none (its rows are empty in a game),
// and a join begun inside a game is the network game's own fatal stop.
using MultiplayerConnectionDeathTest = MultiplayerConnection;
TEST_F(MultiplayerConnectionDeathTest, AnAddressTypedWhileInAGameMeetsTheNetworkGamesStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CMultiplayerUI& u = buildUI(11);
  CDirectIpJoinScreen& s = u.directJoin;
  s.addressField.setText("127.0.0.1:7647");
  EXPECT_EXIT(
      {
        gNetGame.role = 1;
        s.join();
      },
      testing::ExitedWithCode(1), testing::HasSubstr("CNetGame::beginJoinGame - already in a game!"));
}

TEST_F(MultiplayerConnection, TheLanInternetChoiceLeadsOnAndEscAsksToLeaveAfterClearingLanMode) {
  CMultiplayerUI& u = buildUI();
  CLanInternetSelect& s = u.lanInternet;
  EXPECT_EQ(s.rowCount, 2);
  EXPECT_EQ(s.selection, 0);
  gLanMode = 1;
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(gLanMode, 0) << "cleared before the question";
  EXPECT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Exit multiplayer?");
  u.closePopupMenuQuietly();
  u.setFocus(&s);
  // Down, then Enter (given straight to the screen, so that no frame
  // searches the network): the LAN game list.
  keyPress(kScanDown | kExtendedKey);
  runFrame();
  EXPECT_EQ(s.selection, 1);
  EXPECT_EQ(s.onKey(down(kScanEnter)), 1);
  EXPECT_EQ(gLanMode, 1);
  EXPECT_EQ(u.currentScreen, kScreenGameList);
  gNetGame.closeServerSearch();
  gNetGame.goOffline();
  // Entering again starts on the first row: the Internet game connects.
  u.gotoScreen(kScreenLanInternet);
  EXPECT_EQ(s.selection, 0);
  EXPECT_EQ(s.onKey(down(kScanEnter)), 1);
  EXPECT_EQ(gLanMode, 0);
  EXPECT_EQ(gNetGame.linkState, 1);
  EXPECT_EQ(u.currentScreen, kScreenConnecting);
}

// Started as a server from the command line: once connected the machine
// hosts and stays in its game room, whether or not the master list named a
// chat server.
TEST_F(MultiplayerConnection, ACommandLineHostStaysInItsGameRoomOnceConnected) {
  for (const int chatServers : {1, 0}) {
    SCOPED_TRACE(chatServers);
    ASSERT_TRUE(gUdpSocket.createUdp());
    ASSERT_TRUE(gUdpSocket.bind(0));
    ASSERT_TRUE(gUdpSocket.setNonBlocking(0));
    IpAddrPort local;
    ASSERT_TRUE(gUdpSocket.getLocalAddress(local));
    gLocalAddr.set(IpAddr{{127, 0, 0, 1}}, local.port);
    CMultiplayerUI& u = buildUI();
    u.gotoScreen(kScreenConnecting);
    gNetGame.startMode = 1;
    gNetGame.linkState = 2;  // the master list is in
    gNetGame.chatServerCount = chatServers;
    u.connectResult = 0;
    runFrame();
    EXPECT_EQ(u.connectResult, 5);
    EXPECT_EQ(u.currentScreen, kScreenGameRoom);
    EXPECT_EQ(gNetGame.role, 1);
    EXPECT_EQ(gNetGame.state, 3);
    destroyUI();
    gNetGame.leaveGame(false);
    gNetGame.goOffline();
    gNetGame.startMode = 0;
    gNetGame.chatServerCount = 0;
    gUdpSocket.close();
  }
  gLocalAddr = IpAddrPort{IpAddr{}, 7647};
}

TEST_F(MultiplayerConnection, EscWhileConnectingGoesOfflineBackToTheChoice) {
  CMultiplayerUI& u = buildUI();
  u.connectToInternet();
  ASSERT_EQ(u.currentScreen, kScreenConnecting);
  ASSERT_EQ(gNetGame.linkState, 1);
  SKeyEvent other = down(kScanEnter);
  EXPECT_EQ(u.connecting.onKey(other), 0);
  EXPECT_EQ(u.connecting.onKey(down(kScanEsc)), 1);
  EXPECT_EQ(lastPosted(), "Connection canceled.");
  EXPECT_EQ(lastPostedType(), uint32_t(kMessageGeneral));
  EXPECT_EQ(gNetGame.linkState, 0);
  EXPECT_EQ(u.currentScreen, kScreenLanInternet);
}

// Both status lines of the connecting screen are shown in the player's
// language, the master list's own download status as well.
TEST_F(MultiplayerConnection, TheConnectingScreensStatusLinesAreTranslated) {
  const ScopedMessageTable table({{"Contacting the master server...", "Contact du serveur maitre..."},
                                  {"Receiving /list.txt...", "Reception de /list.txt..."}});
  const SNetGameHooks saved = netGameHooks();
  SNetGameHooks hooks = saved;
  hooks.masterStatusText = [](char* text, size_t size) { copyText(text, size, "Receiving /list.txt..."); };
  setNetGameHooks(hooks);
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI();
  u.connectToInternet();
  ASSERT_EQ(u.currentScreen, kScreenConnecting);
  gNetGame.connectStep = 5;  // fetching the master list
  queue->drawn.clear();
  u.connecting.draw();
  std::vector<std::string> texts;
  for (const RecordingQueue::Drawn& d : queue->drawn) texts.push_back(d.text);
  setNetGameHooks(saved);
  const auto shown = [&](const char* text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
  EXPECT_TRUE(shown("Contact du serveur maitre..."));
  EXPECT_TRUE(shown("Reception de /list.txt...")) << "the download's status line";
  EXPECT_FALSE(shown("Receiving /list.txt..."));
}

// The same line reached the program's way: its own network services, a
// master list address whose server takes the request and never answers, and
// the connecting screen drawn while the list is being received.
TEST_F(MultiplayerConnection, TheMasterDownloadsOwnStatusIsShownTranslatedWhileTheListIsComing) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  const ScopedMessageTable table(std::vector<SMessagePair>{{"Receiving /dunecrest2-backend.txt...", "Reception de la liste..."}});
  const SNetGameHooks savedHooks = netGameHooks();
  registerNetGameServices();
  setenv("DUNECREST_MASTER_URL", url.c_str(), 1);
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI();
  u.connectToInternet();
  // Frames until the request is out and the answer awaited.
  char detail[256] = "";
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    runFrame();
    if (u.currentScreen != kScreenConnecting) break;
    char status[256];
    gNetGame.getConnectStatusText(status, sizeof status, detail, sizeof detail);
    if (std::strncmp(detail, "Receiving", 9) == 0) break;
  }
  queue->drawn.clear();
  u.connecting.draw();
  std::vector<std::string> texts;
  for (const RecordingQueue::Drawn& d : queue->drawn) texts.push_back(d.text);
  gNetGame.goOffline();
  unsetenv("DUNECREST_MASTER_URL");
  setNetGameHooks(savedHooks);
  ::close(listener);
  ASSERT_EQ(u.currentScreen, kScreenConnecting);
  ASSERT_STREQ(detail, "Receiving /dunecrest2-backend.txt...");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Reception de la liste..."), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Receiving /dunecrest2-backend.txt..."), texts.end());
}

TEST_F(MultiplayerConnection, TheNoMasterServerRowsAndTheDisconnectedScreen) {
  CMultiplayerUI& u = buildUI();
  CNoMasterServerScreen& n = u.noMasterServer;
  EXPECT_EQ(n.rowCount, 4);
  EXPECT_EQ(n.selection, 0);
  // "Back to main menu" asks whether to leave.
  n.selection = 2;
  n.activateItem();
  EXPECT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Exit multiplayer?");
  u.closePopupMenuQuietly();
  // "Continue anyway" without a game: the game room falls back to the game list.
  n.selection = 1;
  n.activateItem();
  EXPECT_EQ(u.currentScreen, kScreenGameList);
  // "Try again" connects.
  n.selection = 0;
  n.activateItem();
  EXPECT_EQ(u.currentScreen, kScreenConnecting);
  gNetGame.goOffline();

  CDisconnectedScreen& d = u.disconnected;
  EXPECT_EQ(d.rowCount, 2);
  EXPECT_EQ(d.selection, 0);
  u.gotoScreen(kScreenDisconnected);
  // Esc leaves at once, without a question.
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(u.currentScreen, kScreenLeave);
  EXPECT_FALSE(u.popupMenu.visible);
  u.gotoScreen(kScreenDisconnected);
  d.selection = 1;
  d.activateItem();
  EXPECT_EQ(u.currentScreen, kScreenLeave);
  u.gotoScreen(kScreenDisconnected);
  d.selection = 0;
  d.activateItem();
  EXPECT_EQ(u.currentScreen, kScreenConnecting);
}

TEST_F(MultiplayerConnection, TheHiddenConnectScreenOffersTroubleshootingOnlyAfterAFailure) {
  CMultiplayerUI& u = buildUI();
  EXPECT_EQ(u.connectOrConfigure.rowCount, 3);
  u.connectResult = 2;
  u.connectOrConfigure.setup();
  EXPECT_EQ(u.connectOrConfigure.rowCount, 4);
  u.connectOrConfigure.selection = 1;
  u.connectOrConfigure.activateItem();
  EXPECT_EQ(u.currentScreen, 2);
  EXPECT_FALSE(u.configureIsp.visible) << "screen 2 is never shown";
  u.configureIsp.onChildMessage(SComponentMessage{&u.configureIsp.okButton, kMsgActivated});
  EXPECT_EQ(u.currentScreen, 1);
  EXPECT_FALSE(u.connectOrConfigure.visible);
}

// ---------------------------------------------------------------- the game list

class MultiplayerGameList : public MultiplayerConnection {
 protected:
  void TearDown() override {
    gNetGame.chatClientCount = 0;
    gNetGame.role = 0;
    MultiplayerConnection::TearDown();
  }
  // A LAN game found by the search, in its lobby (progress byte 255).
  static SServerSearchEntry& addLanGame(const char* host, int players = 2, int maxPlayers = 8) {
    const int index = addServerSearchEntry();
    SServerSearchEntry& e = *serverSearchEntry(index);
    std::strncpy(e.info.hostName, host, sizeof e.info.hostName - 1);
    e.info.laps = 5;
    e.info.progress = 255;
    e.info.players = uint8_t(players);
    e.info.maxPlayers = uint8_t(maxPlayers);
    e.address.set(IpAddr{{10, 0, 0, uint8_t(index + 1)}}, 7647);
    e.ping = 0.05f;
    return e;
  }
  static SNetChatClient& addChatUser(const char* nick, int hostIndex) {
    SNetChatClient& c = gNetGame.chatClients[gNetGame.chatClientCount];
    c = SNetChatClient();
    std::strncpy(c.nick, nick, sizeof c.nick - 1);
    std::strncpy(c.name, nick, sizeof c.name - 1);
    c.hostIndex = hostIndex;
    c.raceProgress = -1;
    ++gNetGame.chatClientCount;
    return c;
  }
  static std::vector<int> rowsOf(const CJoinGameDetailsScreen& s) {
    return std::vector<int>(s.rows, s.rows + s.rowCount);
  }
};

TEST_F(MultiplayerGameList, TheRowsFollowTheSearchOrTheChatRoomAndAreEmptyInAGame) {
  CMultiplayerUI& u = buildUI(kScreenGameList);
  CJoinGameDetailsScreen& s = u.gameList;
  EXPECT_EQ(s.headerRows, 1);
  // No chat users hosting: the two rows of their own.
  EXPECT_EQ(rowsOf(s), (std::vector<int>{kGameListHostRow, kGameListDirectJoinRow}));
  addChatUser("Alpha", 0);
  addChatUser("Guest", 0);  // joined Alpha's game
  addChatUser("Gamma", 2);
  addChatUser("Idle", -1);
  s.buildRows();
  EXPECT_EQ(rowsOf(s), (std::vector<int>{-1, -2, 0, 2}));
  // On a LAN the search answers count instead.
  gLanMode = 1;
  s.buildRows();
  EXPECT_EQ(rowsOf(s), (std::vector<int>{-1, -2}));
  addLanGame("Hostess");
  addLanGame("Other");
  s.selection = 3;
  s.buildRows();
  EXPECT_EQ(rowsOf(s), (std::vector<int>{-1, -2, 0, 1}));
  EXPECT_EQ(s.selection, 3);
  // A game gone: the selection is kept within the list.
  removeServerSearchEntry(1);
  s.buildRows();
  EXPECT_EQ(s.selection, 2);
  // Hosting or joined: nothing to choose.
  gNetGame.role = 1;
  s.buildRows();
  EXPECT_EQ(s.rowCount, 0);
  EXPECT_EQ(s.selection, 0);
}

TEST_F(MultiplayerGameList, TheListStopsAt210Rows) {
  CMultiplayerUI& u = buildUI(kScreenGameList);
  gLanMode = 1;
  for (int i = 0; i < 230; ++i) addLanGame("Crowd");
  u.gameList.buildRows();
  ASSERT_EQ(u.gameList.rowCount, kGameListRows);
  EXPECT_EQ(u.gameList.rows[2], 0);
  EXPECT_EQ(u.gameList.rows[kGameListRows - 1], 207);
}

TEST_F(MultiplayerGameList, AGameRowShowsLapsPingFlagsAndPlayers) {
  struct Case {
    const char* what;
    int currentLap, lapCount, raceType, teamMode, password, players, maxPlayers;
    float ping;
    int statusIcon;
    const char* laps;
    const char* pingText;
    uint32_t pingColour;
    std::vector<int> flags;
    const char* playersText;
    uint32_t playersColour;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"lobby", -1, 5, 2, 0, 0, 2, 8, 0.05f, 4, "5", "50ms", 0x1EE61E, {}, "2/8", 0xFFFFFF},
      {"racing", 3, 5, 2, 0, 0, 2, 8, 0.199f, 5, "3/5", "199ms", 0x1EE61E, {}, "2/8", 0xFFFFFF},
      {"ping 0.2", -1, 5, 2, 0, 0, 2, 8, 0.2f, 4, "5", "200ms", 0x14B414, {}, "2/8", 0xFFFFFF},
      {"ping 0.3", -1, 5, 2, 0, 0, 2, 8, 0.3f, 4, "5", "300ms", 0xA0A01E, {}, "2/8", 0xFFFFFF},
      {"ping 0.4", -1, 5, 2, 0, 0, 2, 8, 0.4f, 4, "5", "400ms", 0xB41E1E, {}, "2/8", 0xFFFFFF},
      {"unmeasured", -1, 5, 2, 0, 0, 2, 8, -1.0f, 4, "5", "??ms", 0x8C1414, {}, "2/8", 0xFFFFFF},
      {"not a number", -1, 5, 2, 0, 0, 2, 8, nan, 4, "5", "??ms", 0x8C1414, {}, "2/8", 0xFFFFFF},
      {"a very late answer is shown whole", -1, 5, 2, 0, 0, 2, 8, 150.0f, 4, "5", "150000ms", 0xB41E1E, {}, "2/8",
       0xFFFFFF},
      {"full", -1, 5, 2, 0, 0, 8, 8, 0.05f, 4, "5", "50ms", 0x1EE61E, {}, "8/8", 0xB41E1E},
      {"king of the hill, team, password", -1, 10, 4, 1, 1, 1, 4, 0.05f, 4, "10", "50ms", 0x1EE61E, {0, 2, 1},
       "1/4", 0xFFFFFF},
      {"bomb tag", -1, 3, 5, 0, 0, 1, 4, 0.05f, 4, "3", "50ms", 0x1EE61E, {3}, "1/4", 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SGameListEntry game;
    game.currentLap = c.currentLap;
    game.lapCount = c.lapCount;
    game.raceType = c.raceType;
    game.teamMode = c.teamMode;
    game.passwordSet = c.password;
    game.players = c.players;
    game.maxPlayers = c.maxPlayers;
    game.ping = c.ping;
    SGameRowLook look;
    describeGameRow(game, look);
    EXPECT_EQ(look.statusIcon, c.statusIcon);
    EXPECT_STREQ(look.laps, c.laps);
    EXPECT_STREQ(look.ping, c.pingText);
    EXPECT_EQ(look.pingColour, c.pingColour);
    EXPECT_EQ(std::vector<int>(look.flags, look.flags + look.flagCount), c.flags);
    EXPECT_STREQ(look.players, c.playersText);
    EXPECT_EQ(look.playersColour, c.playersColour);
  }
}

TEST_F(MultiplayerGameList, ThePingTextsAreTranslated) {
  const ScopedMessageTable table({{"??ms", "?? ms!"}, {"%dms", "%d millis"}, {"%.0fms", "%.0f millis"}});
  // A round trip too long for an int has its own format.
  const struct {
    float ping;
    const char* text;
  } cases[] = {{-1.0f, "?? ms!"}, {0.25f, "250 millis"}, {0.05f, "50 millis"}, {3.0e6f, "3000000000 millis"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SGameListEntry game;
    game.ping = c.ping;
    SGameRowLook look;
    describeGameRow(game, look);
    EXPECT_STREQ(look.ping, c.text);
  }
}

// The laps and players columns are formats of the message table too.
TEST_F(MultiplayerGameList, TheLapAndPlayerCountsAreTranslatedFormats) {
  const ScopedMessageTable table({{"%d/%d", "%d sur %d"}, {"%d", "%d tours"}});
  SGameListEntry game;
  game.currentLap = 2;
  game.lapCount = 5;
  game.players = 3;
  game.maxPlayers = 8;
  SGameRowLook look;
  describeGameRow(game, look);
  EXPECT_STREQ(look.laps, "2 sur 5");
  EXPECT_STREQ(look.players, "3 sur 8");
  game.currentLap = -1;  // waiting in the lobby
  describeGameRow(game, look);
  EXPECT_STREQ(look.laps, "5 tours");
}

TEST_F(MultiplayerGameList, GamesAreReadFromSearchAnswersAndChatAdverts) {
  buildUI(kScreenGameList);
  gLanMode = 1;
  SServerSearchEntry& lan = addLanGame("");
  std::memset(lan.info.hostName, 'H', sizeof lan.info.hostName);  // no end in the field
  std::strcpy(lan.info.trackName, "dunes.sit");
  lan.info.progress = 2;
  SGameListEntry game;
  ASSERT_TRUE(CJoinGameDetailsScreen::gameOfRow(0, game));
  EXPECT_EQ(std::string(game.name), std::string(sizeof game.name - 1, 'H'));
  EXPECT_STREQ(game.track, "dunes.sit");
  EXPECT_EQ(game.currentLap, 2);
  EXPECT_EQ(game.lapCount, 5);
  EXPECT_EQ(game.address, lan.address);
  EXPECT_STREQ(game.nick, "");
  EXPECT_FALSE(CJoinGameDetailsScreen::gameOfRow(1, game));
  EXPECT_FALSE(CJoinGameDetailsScreen::gameOfRow(kGameListHostRow, game));

  gLanMode = 0;
  SNetChatClient& c = addChatUser("Racer", 0);
  std::memset(c.name, 'N', sizeof c.name);
  c.raceLength = 7;
  c.playerCount = 3;
  c.maxPlayers = 6;
  c.ping = 0.25f;
  ASSERT_TRUE(CJoinGameDetailsScreen::gameOfRow(0, game));
  EXPECT_EQ(std::string(game.name), std::string(sizeof c.name, 'N'));
  EXPECT_STREQ(game.nick, "Racer");
  EXPECT_EQ(game.currentLap, -1);
  EXPECT_EQ(game.lapCount, 7);
  EXPECT_EQ(game.players, 3);
  EXPECT_FLOAT_EQ(game.ping, 0.25f);
  EXPECT_FALSE(CJoinGameDetailsScreen::gameOfRow(1, game));
}

TEST_F(MultiplayerGameList, TheTrackColumnNamesKnownTracksAndShowsTheFileOfOthers) {
  const int savedCount = gRace.trackCount;
  gRace.trackCount = 1;
  const STrackInfo saved = gRace.tracks[0];
  std::strcpy(gRace.tracks[0].fileName, "dunes.sit");
  std::strcpy(gRace.tracks[0].displayName, "The Dunes");
  EXPECT_STREQ(gameListTrackName("dunes.sit"), "The Dunes");
  EXPECT_STREQ(gameListTrackName("faraway.sit"), "faraway.sit");
  EXPECT_STREQ(gameListTrackName(""), "");
  gRace.tracks[0] = saved;
  gRace.trackCount = savedCount;
}

TEST_F(MultiplayerGameList, EscAsksToLeaveOnALanAndGoesToTheChatRoomOnTheInternet) {
  SMultiplayerNetServices services;
  services.isChatConnected = [] { return true; };
  services.getChatRoomName = [] { return "Lobby"; };
  setMultiplayerNetServices(services);
  CMultiplayerUI& u = buildUI(kScreenGameList);
  u.gameList.back();
  EXPECT_EQ(u.currentScreen, kScreenChatRoom);
  EXPECT_FALSE(u.popupMenu.visible);
  u.gotoScreen(kScreenGameList);
  gLanMode = 1;
  keyPress(kScanEsc);
  runFrame();
  EXPECT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Exit multiplayer?");
  EXPECT_EQ(u.currentScreen, kScreenGameList);
}

// The LAN search runs while the game list is shown: leaving the list closes
// it, so that it neither broadcasts nor takes answers; coming back opens a
// new one.
TEST_F(MultiplayerGameList, LeavingTheListOnALanClosesItsSearch) {
  gLanMode = 1;
  CMultiplayerUI& u = buildUI(kScreenGameList);
  ASSERT_EQ(gNetGame.getServerSearchKind(), kLanGame);
  runFrame();
  EXPECT_GT(gNetStats[kStatPacketsSent], 0) << "the list's frame broadcasts the search";
  for (int screen : {11, 24}) {
    SCOPED_TRACE(screen);
    u.gotoScreen(kScreenGameList);
    ASSERT_EQ(gNetGame.getServerSearchKind(), kLanGame);
    addLanGame("Alpha");
    u.gotoScreen(screen);
    EXPECT_EQ(gNetGame.getServerSearchKind(), 0);
    EXPECT_EQ(gNetGame.getServerSearchCount(), 0);
    // Past the broadcast interval (the network clock moves 2 s a reading at most).
    const int32_t sent = gNetStats[kStatPacketsSent];
    for (int i = 0; i < 4; ++i) runFrame(2.0);
    gNetGame.updateServerSearch();
    EXPECT_EQ(gNetStats[kStatPacketsSent], sent) << "no search request leaves after the list";
  }
  // A screen change that stays on the list keeps its search.
  u.gotoScreen(kScreenGameList);
  addLanGame("Beta");
  u.gotoScreen(kScreenGameList);
  EXPECT_EQ(gNetGame.getServerSearchKind(), kLanGame);
  EXPECT_EQ(gNetGame.getServerSearchCount(), 1);
}

TEST_F(MultiplayerGameList, TheDirectJoinRowOpensTheAddressScreen) {
  CMultiplayerUI& u = buildUI(kScreenGameList);
  u.setFocus(&u.gameList);
  keyPress(kScanDown | kExtendedKey);
  keyPress(kScanEnter);
  runFrame();
  EXPECT_EQ(u.currentScreen, 11);
}

}  // namespace
