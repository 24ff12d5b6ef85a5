// The game room's command panel on a hosted game (the real network game on a
// loopback socket, the race object's services): the leave question, the
// chat groups, readiness following the network game, the race statistics
// command, the sorted track list, the vehicle and game set-up pages, the
// allowed-class masks, and what a client may reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/files/pod_manager.h"
#include "foundation/system/text_format.h"
#include "game_net/race_exchange.h"
#include "multiplayer/multiplayer_lobby.h"
#include "multiplayer/multiplayer_support.h"
#include "multiplayer/net_race_services.h"
#include "net/net_chat_safety.h"
#include "net/net_protocol.h"
#include "net/net_protocol_support.h"
#include "race/category_names.h"
#include "sim/crash.h"
#include "sim/parts_catalogue.h"
#include "sim/simulation.h"
#include "sim/truck_fixture.h"
#include "sim/vehicle.h"
#include "support/run_tool.h"
#include "support/scoped_message_table.h"
#include "world/level.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

class MultiplayerLobby : public MultiplayerBench {
 protected:
  void SetUp() override {
    MultiplayerBench::SetUp();
    registerNetGameServices();
    savedCatalogueCount = gPartsCatalogue.partCount;
    savedLaps = gRace.getLapCount();
    fillRace();
    for (SNetLocalChoice& c : gLocalChoices) c = SNetLocalChoice();
    gNetGame.leaveGame(false);
    gNetGame.setMaxPlayers(8);
    ASSERT_TRUE(gUdpSocket.createUdp());
    ASSERT_TRUE(gUdpSocket.bind(0));
    ASSERT_TRUE(gUdpSocket.setNonBlocking(0));
    IpAddrPort local;
    ASSERT_TRUE(gUdpSocket.getLocalAddress(local));
    gLocalAddr.set(nettest::loopback(), local.port);
    gNetGame.linkState = 2;
    gLanMode = 1;
    char message[256] = "";
    ASSERT_TRUE(gNetGame.host(2, message, sizeof message)) << message;
    ASSERT_EQ(gNetGame.state, 3);
    buildUI(kScreenGameRoom);
    ASSERT_EQ(ui().currentScreen, kScreenGameRoom);
  }
  void TearDown() override {
    destroyUI();
    gNetGame.leaveGame(false);
    gNetGame.linkState = 0;
    gLanMode = 0;
    gUdpSocket.close();
    gLocalAddr = IpAddrPort{IpAddr{}, 7647};
    setNetGameHooks(SNetGameHooks());
    setNetGameServices(SNetGameServices());
    gPartsCatalogue.partCount = savedCatalogueCount;
    gRace.trackCount = 0;
    gRace.truckCount = 0;
    gRace.currentTrackIndex = -1;
    gRace.setLapCount(savedLaps);
    gRace.startLapCount = 0;
    gWeather.type = 0;
    gWeather.timeOfDay = 0;
    MultiplayerBench::TearDown();
  }

  // Three circuit tracks whose names differ by case and length, a mission,
  // a rally and a king of the hill track; trucks of classes 1 and 3 and a
  // custom one; the player drives the class 1 truck.
  void fillRace() {
    const struct {
      const char* file;
      const char* name;
      int type;
    } tracks[] = {{"b.sit", "abc", 2},   {"m.sit", "Mission", 6}, {"a.sit", "Abc", 2},
                  {"c.sit", "abcd", 2},  {"r.sit", "Rally", 3},   {"k.sit", "Hill", 4}};
    gRace.trackCount = 0;
    for (const auto& t : tracks) {
      STrackInfo& info = gRace.tracks[gRace.trackCount++];
      info = STrackInfo();
      std::strcpy(info.fileName, t.file);
      std::strcpy(info.displayName, t.name);
      info.raceType = t.type;
      info.aiAllowed = 1;
    }
    gRace.currentTrackIndex = -1;
    gRace.setCurrentTrack(0);
    const struct {
      const char* file;
      const char* name;
      int raceClass, custom, vehicleClass;
    } trucks[] = {{"pickup.trk", "Pickup", 1, 0, 1}, {"hauler.trk", "Hauler", 3, 0, 5}, {"mine.trk", "Mine", 0, 1, 0}};
    gRace.truckCount = 0;
    for (const auto& t : trucks) {
      STruckInfo& info = gRace.trucks[gRace.truckCount++];
      info = STruckInfo{};
      std::strcpy(info.fileName, t.file);
      std::strcpy(info.name, t.name);
      info.quickClass = t.raceClass;
      info.custom = t.custom;
      info.truckClass = t.vehicleClass;
      info.colourCount = 1;
      std::strcpy(info.colours[0].name, "Red");
      info.colours[0].rgb[0] = 255.0f;
    }
    // The class 1 truck carries a brake bias controller.
    gPartsCatalogue.partCount = 1;
    std::strcpy(gPartsCatalogue.parts[0].code, "BrakeBiasController");
    gRace.trucks[0].stockPartCount = 1;
    gRace.trucks[0].stockParts[0] = 0;
    gRace.setMyTruckType(0, 0);
    gRace.setMyTruck(0, 0);
    gRace.setLapCount(3);
  }

  CMultiplayerPlayerBar& panel() { return ui().lobby.panels[0]; }
  std::vector<int> icons() {
    std::vector<int> out;
    for (int i = 0; i < kLobbyButtons; ++i)
      if (panel().buttonIcon(i) >= 0) out.push_back(panel().buttonIcon(i));
    return out;
  }
  int buttonOf(int icon) {
    for (int i = 0; i < kLobbyButtons; ++i)
      if (panel().buttonIcon(i) == icon) return i;
    return -1;
  }
  const CButton3D* button(int icon) {
    const int i = buttonOf(icon);
    return i >= 0 ? &panel().buttons[i] : nullptr;
  }
  std::string label(int icon) {
    const CButton3D* b = button(icon);
    return b ? b->getLabel() : "(no button)";
  }
  // Goes to a page as the panel does and builds it.
  void openPage(int page, int row = -1) {
    panel().openSettingPopup(page, row);
    panel().buildPage();
  }
  void press(int icon) {
    const int i = buttonOf(icon);
    ASSERT_GE(i, 0) << "icon " << icon << " on page " << panel().page;
    panel().handleCommand(i);
    panel().buildPage();
  }
  // A key, and frames until the panel has acted on it and drawn its page again.
  void key(int code) {
    keyPress(code);
    runFrame();
    runFrame(0.2);
    runFrame();
  }
  // Opens a popup page: its first and last entries read so.
  void expectPopupEnds(int page, const std::string& first, const std::string& last) {
    SCOPED_TRACE(page);
    openPage(page);
    const std::vector<std::string> texts = popupTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), first);
    EXPECT_EQ(texts.back(), last);
    panel().hidePopup();
  }
  std::vector<std::string> popupTexts() {
    std::vector<std::string> out;
    for (int i = 0; i < panel().popup->getCount(); ++i) out.push_back(panel().popup->getEntryText(i));
    return out;
  }

  int savedCatalogueCount = 0;
  int savedLaps = 3;
};

TEST_F(MultiplayerLobby, EscOnTheMainPageAsksToLeaveWithNoSelectedAndYesLeaves) {
  runFrame();
  ASSERT_EQ(panel().page, 1);
  EXPECT_EQ(icons(), (std::vector<int>{1, 5, 6, 64, 8, 9, 10, 40})) << "the host's first panel";
  key(kScanEsc);
  EXPECT_EQ(panel().page, 0);
  EXPECT_EQ(icons(), (std::vector<int>{3, 4}));
  EXPECT_EQ(panel().selectedButton, 1) << "\"No\" is selected";
  EXPECT_EQ(panel().title.prefix, std::string("Disconnect from game"));
  EXPECT_EQ(panel().title.text, std::string("No"));
  // "No" goes back to the main page with the first button selected.
  key(kScanEnter);
  EXPECT_EQ(panel().page, 1);
  EXPECT_EQ(panel().selectedButton, 0);
  // "Yes" leaves the game for the chat room, which a LAN player does not
  // have: the game list takes its place.
  key(kScanEsc);
  press(3);
  EXPECT_EQ(gNetGame.role, 0);
  EXPECT_EQ(ui().currentScreen, kScreenGameList);
  EXPECT_EQ(panel().page, 1);
}

TEST_F(MultiplayerLobby, OnlyAClientsChatGroupsOfferRequests) {
  for (const int role : {1, 2}) {
    SCOPED_TRACE(role);
    gNetGame.role = role;
    openPage(3, 0);
    EXPECT_TRUE(panel().popup->visible);
    const std::vector<std::string> texts = popupTexts();
    const bool requests = std::find(texts.begin(), texts.end(), "Requests") != texts.end();
    EXPECT_EQ(requests, role == 2);
    EXPECT_EQ(texts.size(), role == 2 ? 7u : 6u);
    panel().hidePopup();
  }
  gNetGame.role = 1;
}

TEST_F(MultiplayerLobby, AChosenPhraseIsQueuedAsThePlayersChat) {
  openPage(3, 0);
  panel().popup->result = 5;  // Greets
  panel().buildPage();
  ASSERT_EQ(panel().page, 5);
  ASSERT_TRUE(panel().popup->visible);
  ASSERT_GT(gChatPhraseGroups[1].count, 0);
  const int before = int(gChatOutCount);
  panel().popup->result = 0;
  panel().buildPage();
  EXPECT_EQ(int(gChatOutCount), before + 1);
  EXPECT_STREQ(gChatOut[gChatOutCount - 1].text, gChatPhraseGroups[1].phrase[0]);
  EXPECT_EQ(panel().page, 1) << "back to the main page";
  EXPECT_EQ(panel().selectedButton, 2);
  EXPECT_FALSE(panel().popup->visible);
  // An empty phrase sends nothing.
  panel().sendChatPhrase("");
  panel().sendChatPhrase(nullptr);
  EXPECT_EQ(int(gChatOutCount), before + 1);
}

// A client whose host lists none of this machine's players: the host's one
// player is named in place of this machine's.
void joinAHostThatListsNoneOfThisMachinesPlayers() {
  SNetGameSettings block;
  getGameSettings(block);
  ASSERT_EQ(block.connectionCount, 1);
  ASSERT_EQ(block.playerCount, 1);
  // The host's list: this machine and the host, whose one player is named
  // in place of this machine's.
  IpAddrPort hostAddress;
  hostAddress.set(nettest::loopback(), 9);
  block.connections[1] = block.connections[0];
  block.connections[1].address = hostAddress;
  block.connectionCount = 2;
  block.players[0].connection = 1;
  std::strcpy(block.players[0].name, "Host");
  block.serial = 1000;
  gNetGame.role = 2;
  gNetGame.connections[1] = SNetConnection();
  gNetGame.connections[1].address = hostAddress;
  gNetGame.connectionCount = 2;
  gNetGame.serverConnection = 1;
  gNetGame.applyNewGameSettings(block, false);
  ASSERT_EQ(gNetGame.playerCount, 1);
  ASSERT_EQ(gNetGame.findPlayer(gNetGame.myConnection, 0), -1);
}

// A host's settings that list this machine's connection but none of its
// players leave the panel's player without a record: a chosen phrase still
// goes out, under this machine's name.
TEST_F(MultiplayerLobby, APhraseIsQueuedEvenWhenTheHostListsNoneOfThisMachinesPlayers) {
  ASSERT_NO_FATAL_FAILURE(joinAHostThatListsNoneOfThisMachinesPlayers());
  openPage(3, 0);
  panel().popup->result = 4;  // General
  panel().buildPage();
  ASSERT_EQ(panel().page, 4);
  const int before = int(gChatOutCount);
  panel().popup->result = 0;
  panel().buildPage();
  ASSERT_EQ(int(gChatOutCount), before + 1);
  const SChatOut& line = gChatOut[gChatOutCount - 1];
  EXPECT_STREQ(line.text, "This game rocks!");
  EXPECT_EQ(line.messageType, 64);
  EXPECT_STREQ(line.sender, "") << "this machine's name: it has no player listed";
  EXPECT_EQ(panel().page, 1) << "back to the main page";
}

// A line typed in the game room or the statistics goes out under this
// machine's name when the host lists none of its players.
TEST_F(MultiplayerLobby, ATypedLineIsQueuedEvenWhenTheHostListsNoneOfThisMachinesPlayers) {
  ASSERT_NO_FATAL_FAILURE(joinAHostThatListsNoneOfThisMachinesPlayers());
  // No frame runs: the host at the made-up address would be given up.
  for (int screen : {kScreenGameRoom, kScreenStatistics}) {
    SCOPED_TRACE(screen);
    ui().gotoScreen(screen);
    ASSERT_EQ(ui().currentScreen, screen);
    ASSERT_TRUE(ui().chatLine.enabled);
    ui().chatLine.setText("hi");  // as typed into the line
    clearChatFloodHistory();      // no line of this machine's in the last half second
    const int before = int(gChatOutCount);
    EXPECT_EQ(ui().onKey(SKeyEvent{kKeyDown, kScanEnter, 0, 0}), 1);
    ASSERT_EQ(int(gChatOutCount), before + 1);
    const SChatOut& line = gChatOut[gChatOutCount - 1];
    EXPECT_STREQ(line.text, "hi");
    EXPECT_EQ(line.messageType, 64);
    EXPECT_STREQ(line.sender, "") << "this machine's name: it has no player listed";
    EXPECT_EQ(ui().chatLine.length, 0) << "the line is emptied once sent";
  }
}

TEST_F(MultiplayerLobby, TheChatLineIsUsableAndFocused) {
  runFrame();
  EXPECT_EQ(ui().currentScreen, kScreenGameRoom);
  EXPECT_EQ(ui().chatLine.enabled, 1);
  EXPECT_TRUE(ui().chatLine.hasFocus());
}

TEST_F(MultiplayerLobby, RaceStatisticsIsOffUntilARaceWasRun) {
  gRace.startLapCount = 0;
  panel().buildPage();
  ASSERT_NE(button(40), nullptr);
  EXPECT_FALSE(button(40)->enabled);
  gRace.startLapCount = 3;
  panel().buildPage();
  EXPECT_TRUE(button(40)->enabled);
  press(40);
  EXPECT_EQ(ui().currentScreen, kScreenStatistics);
}

TEST_F(MultiplayerLobby, ReadinessFromTheNetworkGameMovesBetweenPagesOneAndTwo) {
  panel().buildPage();
  ASSERT_EQ(panel().page, 1);
  press(5);
  EXPECT_TRUE(gNetGame.isPlayerReady(0));
  EXPECT_EQ(panel().page, 2);
  EXPECT_EQ(icons(), (std::vector<int>{63, 6}));
  // Made not ready elsewhere: back to page 1 with "Ready to race" selected.
  gNetGame.setPlayerReady(0, false);
  panel().buildPage();
  EXPECT_EQ(panel().page, 1);
  EXPECT_EQ(panel().selectedButton, 1);
  EXPECT_EQ(buttonOf(5), 1);
  // Made ready elsewhere: page 2 with the first button.
  gNetGame.setPlayerReady(0, true);
  panel().buildPage();
  EXPECT_EQ(panel().page, 2);
  EXPECT_EQ(panel().selectedButton, 0);
  // Esc on page 2 clears the readiness.
  panel().back();
  EXPECT_FALSE(gNetGame.isPlayerReady(0));
  EXPECT_EQ(panel().page, 1);
}

// The button lit is the one selected when the frame's page is built: a
// selection past the page's last button lights nothing that frame and is
// then held on the last button, lit from the next frame.
TEST_F(MultiplayerLobby, ASelectionPastThePagesButtonsLightsTheLastOneFromTheNextFrame) {
  runFrame();
  ASSERT_EQ(panel().page, 1);
  ASSERT_EQ(icons().size(), 8u);
  auto lit = [&] {
    std::vector<int> out;
    for (int i = 0; i < kLobbyButtons; ++i)
      if (panel().buttons[i].visible && panel().buttons[i].highlighted) out.push_back(i);
    return out;
  };
  panel().selectedButton = 12;
  panel().buildPage();
  EXPECT_EQ(panel().selectedButton, 7);
  EXPECT_EQ(lit(), std::vector<int>{});
  EXPECT_EQ(panel().title.text, std::string(panel().buttons[7].getLabel()));
  panel().buildPage();
  EXPECT_EQ(lit(), std::vector<int>{7});
  // A page change restarts the frame's work: the new page's selection is lit.
  key(kScanEsc);
  EXPECT_EQ(panel().page, 0);
  EXPECT_EQ(lit(), std::vector<int>{1}) << "\"No\" is selected";
}

TEST_F(MultiplayerLobby, TrackListSortsByBytesAndLeavesMissionsOut) {
  buildLobbyTrackList();
  ASSERT_EQ(gLobbyTrackCount, 5);
  std::vector<std::string> names;
  for (int i = 0; i < gLobbyTrackCount; ++i) names.push_back(gLobbyTrackNames[i]);
  EXPECT_EQ(names, (std::vector<std::string>{"Abc", "Hill", "Rally", "abc", "abcd"}));
  EXPECT_EQ(gLobbyTrackIndex[0], 2);
  EXPECT_EQ(gLobbyTrackIndex[3], 0);
  // A mission as the current track gives way to the first track listed
  // (in the race object's order).
  gRace.setCurrentTrack(1);
  buildLobbyTrackList();
  EXPECT_EQ(gRace.getCurrentTrack(), 0);
}

TEST_F(MultiplayerLobby, VehicleSetupShowsTuningAsWholeNumbers) {
  gRace.setMyBrakeBalance(0, 0.3f);
  gRace.setMyHandling(0, 0.125f);
  openPage(16, 1);
  EXPECT_EQ(label(11), "Vehicle: Pickup");
  EXPECT_EQ(label(12), "Vehicle color: Red");
  EXPECT_EQ(label(15), "Brake Balance: F70/30R");
  EXPECT_TRUE(button(15)->enabled);
  EXPECT_EQ(label(17), "Handling Balance: 13");
  EXPECT_EQ(label(13), "Suspension: Cannot modify");
  EXPECT_FALSE(button(13)->enabled);
  EXPECT_EQ(label(16), "Torque Split: Cannot modify");
  // The slider page writes through on each step.
  press(15);
  ASSERT_EQ(panel().page, 23);
  EXPECT_TRUE(panel().slider.visible);
  EXPECT_FLOAT_EQ(panel().slider.value, 30.0f);
  EXPECT_STREQ(panel().slider.valueText, "70/30");
  key(kScanRight);
  EXPECT_NEAR(gRace.getMyBrakeBalance(0), 0.35f, 1e-5f);
  key(kScanEsc);
  EXPECT_EQ(panel().page, 16);
  EXPECT_EQ(panel().selectedButton, 7);
}

// The slider keeps room for each end label as wide as "WWWW" in the font
// the labels are drawn in, the main font, so the bar starts clear of them.
TEST_F(MultiplayerLobby, TheSliderKeepsMainFontRoomForItsEndLabels) {
  openPage(16, 1);
  press(15);
  ASSERT_EQ(panel().page, 23);
  const int room = gBaseUI->getTextWidth("WWWW");
  ASSERT_NE(room, gBaseUI->getSmallTextWidth("WWWW")) << "the fonts must differ to tell them apart";
  EXPECT_EQ(panel().slider.labelWidth, room);
}

TEST_F(MultiplayerLobby, VehicleClassesShowWhyTheyCannotBeChosen) {
  gNetGame.setAllowedVehicleClasses(1 | 2 | 8);
  openPage(17, 1);
  EXPECT_EQ(label(18), std::string(raceClassName(1)));
  EXPECT_TRUE(button(18)->enabled);
  EXPECT_EQ(label(19), std::string(raceClassName(2)) + " (You do not have one)");
  EXPECT_FALSE(button(19)->enabled);
  EXPECT_EQ(label(20), std::string(raceClassName(3)) + " (Not allowed)");
  EXPECT_FALSE(button(20)->enabled);
  EXPECT_EQ(label(21), std::string(truckSourceName(1)) + " (You do not have one)");
  EXPECT_EQ(label(22), std::string(truckSourceName(2)) + " (Not allowed)");
  // Class 1 lists its truck; choosing it sets a stock truck.
  press(18);
  ASSERT_EQ(panel().page, 18);
  EXPECT_EQ(popupTexts(), (std::vector<std::string>{"Pickup"}));
  panel().popup->result = 0;
  panel().buildPage();
  EXPECT_EQ(gRace.getMyTruck(0, -1, 3), 0);
  EXPECT_EQ(panel().page, 16);
  // An empty list goes back without a popup.
  panel().vehicleClassFilter = 2;
  panel().openSettingPopup(18, -1);
  EXPECT_EQ(panel().page, 16);
  EXPECT_FALSE(panel().popup->visible);
  // listTrucksOfClass: custom trucks by bit 16, others by race class.
  int out[kMaxTrucks];
  EXPECT_EQ(listTrucksOfClass(16, out), 1);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(listTrucksOfClass(1 | 4, out), 2);
  EXPECT_EQ(out[1], 1);
}

// The custom vehicle class is the truck file's class text, whatever its
// model; the trucks are listed the way the race object fills its list.
TEST_F(MultiplayerLobby, TrucksOfTheCustomVehicleClassAreListedUnderCustomWhateverTheirModel) {
  const struct {
    const char* model;
    const char* vehicleClass;
    int raceClass;
  } files[] = {{"Ranger", "Custom", 2}, {"Custom", "Standard SUV", 1}};
  static CVehicle vehicle;
  gRace.truckCount = 0;
  for (const auto& f : files) {
    vehicle.setName("test.trk");
    vehicle.setDefaults();
    copyText(vehicle.truckName, sizeof vehicle.truckName, "Mine");
    copyText(vehicle.truckModel, sizeof vehicle.truckModel, f.model);
    copyText(vehicle.truckClass, sizeof vehicle.truckClass, f.vehicleClass);
    vehicle.truckQuickClass = f.raceClass;
    gRace.fillTruckInfo(gRace.trucks[gRace.truckCount++], vehicle);
  }
  const struct {
    int mask;
    std::vector<int> trucks;
  } cases[] = {{16, {0}}, {2, {}}, {1, {1}}, {1 | 2 | 4 | 16, {0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    int out[kMaxTrucks];
    const int n = listTrucksOfClass(c.mask, out);
    EXPECT_EQ(std::vector<int>(out, out + n), c.trucks);
  }
}

TEST_F(MultiplayerLobby, CommonGameSetupFollowsTheRaceType) {
  struct Case {
    int track;
    int lapsIcon;  // -1 none
    const char* label;
    bool gridAndCollisions;
  };
  const Case cases[] = {{0, 34, "Number of laps: 3", true},
                        {4, -1, "", true},
                        {5, 35, "Race time: 3 minutes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    gRace.setCurrentTrack(c.track);
    gRace.setLapCount(3);
    openPage(26, 1);
    EXPECT_EQ(buttonOf(34) >= 0 ? 34 : buttonOf(35) >= 0 ? 35 : -1, c.lapsIcon);
    if (c.lapsIcon >= 0) EXPECT_EQ(label(c.lapsIcon), c.label);
    else EXPECT_EQ(gRace.getLapCount(), 1) << "a rally runs one lap";
    EXPECT_EQ(label(47), "Weather: " + std::string(getWeatherName(0)));
    openPage(32, 1);
    EXPECT_EQ(bool(button(59)->enabled), c.gridAndCollisions);
    EXPECT_EQ(bool(button(43)->enabled), c.gridAndCollisions);
    if (c.lapsIcon == 35) {
      openPage(30);
      EXPECT_EQ(popupTexts().front(), "1 minutes");
      EXPECT_EQ(popupTexts().back(), "20 minutes");
      panel().hidePopup();
    }
  }
}

TEST_F(MultiplayerLobby, TheTrackPopupListsTheSortedTracksFromTheFirst) {
  gRace.setCurrentTrack(3);  // "abcd", last of the sorted list
  buildLobbyTrackList();
  openPage(26, 1);
  press(31);
  ASSERT_EQ(panel().page, 27);
  ASSERT_TRUE(panel().popup->visible);
  EXPECT_STREQ(panel().popup->getText(), "Select Track");
  EXPECT_EQ(popupTexts(), (std::vector<std::string>{"Abc", "Hill", "Rally", "abc", "abcd"}));
  for (int i = 0; i < panel().popup->getCount(); ++i) EXPECT_EQ(panel().popup->getEntryValue(i), i);
  EXPECT_EQ(panel().popup->selection, 0);
}

// A screen change hides the room's popups; the page whose question was open
// goes on waiting for it (its title, no buttons) until Esc takes it back.
TEST_F(MultiplayerLobby, AHiddenTrackPopupKeepsItsPageWaitingUntilEsc) {
  runFrame();
  openPage(26, 1);
  press(31);
  ASSERT_EQ(panel().page, 27);
  ASSERT_TRUE(panel().popup->visible);
  // The refresh the room gets after one of the UI's own dialogs is answered.
  ui().gotoScreen(ui().currentScreen);
  ASSERT_FALSE(panel().popup->visible);
  for (int i = 0; i < 3; ++i) runFrame();
  EXPECT_EQ(panel().page, 27) << "still waiting";
  EXPECT_TRUE(icons().empty()) << "no buttons while waiting";
  EXPECT_TRUE(panel().title.visible);
  EXPECT_STREQ(panel().title.prefix, "Select track");
  key(kScanEsc);
  EXPECT_EQ(panel().page, 26);
}

// The panel's title and slider are plain components, created focusable; its
// icon buttons are not. The panel's own keys still work from the game room.
TEST_F(MultiplayerLobby, ThePanelsChildrenKeepTheirFocusRulesAndThePanelItsKeys) {
  runFrame();
  EXPECT_EQ(panel().title.focusable, 1);
  EXPECT_EQ(panel().slider.focusable, 1);
  for (const CButton3D& b : panel().buttons) ASSERT_EQ(b.focusable, 0);
  ASSERT_EQ(panel().page, 1);
  const int before = panel().selectedButton;
  key(kScanRight);
  EXPECT_EQ(panel().selectedButton, before + 1);
  key(kScanLeft);
  EXPECT_EQ(panel().selectedButton, before);
  key(kScanEsc);
  EXPECT_EQ(panel().page, 0);
}

TEST_F(MultiplayerLobby, TrucksPassThroughEachOtherOnceTheGameSetupTurnsCollisionsOff) {
  // Two trucks of the hosted game, the faster one's front 0.5 ft into the
  // slower one's back: whether the crash pass moves the faster one out.
  const auto body = boxBody(CVector(-2, -1, -4), CVector(2, 1.5f, 4));
  const auto slow = std::make_unique<CVehicle>();
  const auto fast = std::make_unique<CVehicle>();
  const CVector fastAt(1000, 100, 990.5f);
  const auto collide = [&] {
    setUpTruck(*slow, CVector(1000, 100, 1000), 100.0f);
    setUpTruck(*fast, fastAt, 10.0f);
    slow->props->boundRadius = 5.0f;
    slow->lowBodyPart = fast->lowBodyPart = body.get();
    fast->simData->wvel = CVector(0, 0, 30);
    gSimList.entries[0] = {kSimKindVehicle, slow.get()};
    gSimList.entries[1] = {kSimKindVehicle, fast.get()};
    gSimList.count = 2;
    gSimList.dt = 0.05f;
    crashResponse(1, 0);
    gSimList.count = 0;
    return fast->wPos != fastAt;
  };
  gRace.setCurrentTrack(0);
  openPage(32, 1);
  ASSERT_GE(buttonOf(43), 0) << "collisions are on in a new game";
  EXPECT_TRUE(collide());
  press(43);
  EXPECT_EQ(gNetGame.getVehicleCollisions(), 0);
  ASSERT_GE(buttonOf(44), 0);
  EXPECT_FALSE(collide());
  press(44);
  EXPECT_TRUE(collide());
}

TEST_F(MultiplayerLobby, MaximumPlayersNeverBelowTheHumansOrTwo) {
  openPage(35);
  const std::vector<std::string> texts = popupTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "2") << "one human: from 2";
  EXPECT_EQ(texts.back(), "8");
  panel().popup->result = 4;
  panel().buildPage();
  EXPECT_EQ(gNetGame.getMaxPlayers(), 4);
  EXPECT_EQ(panel().page, 32);
  EXPECT_EQ(panel().selectedButton, 3);
}

// The numbers the set-up pages show pass through the message table as
// formats: the laps and the maximum players of their popups, and the
// tuning sliders' values.
TEST_F(MultiplayerLobby, TheSetupPagesNumberFormatsAreTranslated) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"%d", "n%d"}, {"%d/%d", "%d|%d"}});
  gRace.setMyBrakeBalance(0, 0.3f);
  gRace.setMyHandling(0, 0.4f);
  const struct {
    int page;
    const char* first;
    const char* last;
  } popups[] = {{30, "n1", "n20"}, {35, "n2", "n8"}};
  for (const auto& p : popups) expectPopupEnds(p.page, p.first, p.last);
  const struct {
    int icon, page;
    const char* value;
  } sliders[] = {{15, 23, "70|30"}, {17, 25, "n40"}};
  for (const auto& s : sliders) {
    SCOPED_TRACE(s.page);
    openPage(16, 1);
    press(s.icon);
    ASSERT_EQ(panel().page, s.page);
    EXPECT_STREQ(panel().slider.valueText, s.value);
  }
}

// A popup entry keeps a long translation of its number format whole: the
// race durations of a time-limited track and the maximum players.
TEST_F(MultiplayerLobby, ALongTranslationOfAPopupsNumberFormatIsShownWhole) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"%d minutes", "%d minutes of racing against the clock"},
                                                           {"%d", "%d human players at most"}});
  gRace.setCurrentTrack(5);  // Hill: king of the hill, a time-limited race type
  const struct {
    int page;
    const char* first;
    const char* last;
  } popups[] = {{30, "1 minutes of racing against the clock", "20 minutes of racing against the clock"},
                {35, "2 human players at most", "8 human players at most"}};
  for (const auto& p : popups) expectPopupEnds(p.page, p.first, p.last);
}

TEST_F(MultiplayerLobby, AllowedClassMasks) {
  struct Case {
    int icon, before, after;
  };
  const Case cases[] = {{84, 31, 30}, {85, 6, 1},   {87, 9, 10}, {89, 11, 12}, {90, 15, 7},
                        {91, 7, 15},  {92, 31, 12}, {93, 1, 17}, {86, 2, 0},   {88, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    EXPECT_EQ(CMultiplayerPlayerBar::classMaskAfter(c.icon, c.before), c.after);
  }
  // With custom vehicles allowed the four others are shown disabled.
  gNetGame.setAllowedVehicleClasses(31);
  openPage(36, 1);
  EXPECT_EQ(icons(), (std::vector<int>{78, 84, 86, 88, 90, 92}));
  for (const int icon : {84, 86, 88, 90}) EXPECT_FALSE(button(icon)->enabled) << icon;
  press(92);
  EXPECT_EQ(gNetGame.getAllowedVehicleClasses(), 12);
  EXPECT_EQ(icons(), (std::vector<int>{78, 85, 87, 88, 90, 93}));
  // From nothing allowed, class 1 alone.
  gNetGame.setAllowedVehicleClasses(0);
  panel().buildPage();
  press(85);
  EXPECT_EQ(gNetGame.getAllowedVehicleClasses(), 1);
}

TEST_F(MultiplayerLobby, AClientNeverReachesTheGameSetup) {
  gNetGame.role = 2;
  panel().buildPage();
  EXPECT_EQ(buttonOf(9), -1);
  EXPECT_EQ(buttonOf(10), -1);
  for (int page = 26; page <= 36; ++page) {
    SCOPED_TRACE(page);
    panel().page = page;
    panel().buildPage();
    EXPECT_EQ(panel().page, 1);
  }
  gNetGame.role = 1;
}

TEST_F(MultiplayerLobby, GamePasswordIsAskedHidden) {
  openPage(32, 1);
  press(72);
  EXPECT_EQ(panel().page, 34);
  EXPECT_EQ(ui().textEntryKind, 8);
  EXPECT_TRUE(ui().textEntry.visible);
  EXPECT_EQ(ui().textEntry.field.editMode, kEditHidden);
  EXPECT_EQ(ui().textEntry.field.limit, 11 + 1) << "11 characters";
}

// The host's entry holds the current game password, selected: a key
// replaces it, End first keeps it to add to; hidden either way, and OK
// stores the whole as the game password.
TEST_F(MultiplayerLobby, TheHostEditsTheCurrentGamePassword) {
  const struct {
    bool endFirst;
    const char* stored;
  } cases[] = {{false, "d"}, {true, "abcd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    gNetGame.setGamePassword("abc");
    openPage(32, 1);
    press(72);
    ASSERT_TRUE(ui().textEntry.visible);
    EXPECT_STREQ(ui().textEntry.field.getFieldText(), "abc");
    if (c.endFirst) keyPress(kScanEnd);
    typeText("d");
    runFrame();
    EXPECT_EQ(ui().textEntry.field.editMode, kEditHidden);
    keyPress(kScanEnter);
    for (int i = 0; i < 50 && ui().textEntry.visible; ++i) runFrame(0.06);
    EXPECT_FALSE(ui().textEntry.visible);
    EXPECT_STREQ(gNetGame.getGamePassword(), c.stored);
  }
}

// After a one-lap race the host hands every machine the results of its race
// object. The game room's computer player is driven on the host, which
// answers for it: it keeps the place and time its truck made. A computer
// driver that no player of the game stands for is driven on each machine
// apart, and nobody answers for it: its result is cleared. The results are
// ranked once, after the exchange: the race record gets the host player's
// place of the exchanged results, and only that one.
TEST_F(MultiplayerLobby, TheHostsResultsKeepItsComputerPlayersPlaceAndTime) {
  openPage(26, 1);
  press(36);  // "Add AI Bot"
  ASSERT_EQ(gNetGame.playerCount, 2);
  ASSERT_EQ(gNetGame.players[1].state.isBot, 1);
  const int32_t savedRaceType = raceType;
  raceType = 2;
  gRace.setLapCount(1);
  gNetGame.state = 5;
  gRace.addNetworkGamePlayers();
  ASSERT_EQ(gRace.driverCount, 2);
  const int host = gNetGame.players[0].driverIndex, bot = gNetGame.players[1].driverIndex;
  ASSERT_TRUE(host >= 0 && bot >= 0 && host != bot);
  ASSERT_EQ(gRace.drivers[bot].human, 0);
  ASSERT_EQ(gRace.drivers[bot].remote, 0);
  const int stray = 2;
  gRace.drivers[stray] = gRace.drivers[bot];
  copyText(gRace.drivers[stray].name, sizeof gRace.drivers[stray].name, "Stray");
  gRace.driverCount = 3;

  // Every truck finished its lap: the stray computer driver first, then the
  // game room's computer player, then the host's own player.
  float lapTime[3] = {};
  lapTime[stray] = 44.0f;
  lapTime[bot] = 45.15f;
  lapTime[host] = 45.86f;
  for (int n = 0; n < 3; ++n) {
    CVehicle& v = CSituation::vehicles[n];
    v.laps = 1;
    v.finished = 1;
    v.lapTimes[0] = v.fastestLap = lapTime[n];
  }
  // The race before this one ended in fifth place.
  const int32_t savedRecord = gRace.raceRecord;
  gRace.raceRecord = 0;
  gRace.recordRaceResult(5);
  gRace.collectResults();

  const struct {
    const char* who;
    int driver, place, laps;
    float time;
  } rows[] = {{"the computer player", bot, 1, 1, 45.15f},
              {"the host's player", host, 2, 1, 45.86f},
              {"the stray computer driver", stray, 3, 0, 0.0f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.who);
    const SDriverInfo& d = gRace.drivers[r.driver];
    EXPECT_EQ(d.place, r.place);
    EXPECT_EQ(d.lapsDone, r.laps);
    EXPECT_FLOAT_EQ(d.raceTime, r.time);
  }
  EXPECT_EQ(gRace.getRaceResult(1), 2) << "the host's player came second";
  EXPECT_EQ(gRace.getRaceResult(2), 5) << "the race before";
  EXPECT_EQ(gRace.getRaceResult(3), 0);

  for (int n = 0; n < 3; ++n) {
    CVehicle& v = CSituation::vehicles[n];
    v.laps = v.finished = 0;
    v.lapTimes[0] = v.fastestLap = 0.0f;
  }
  gRace.driverCount = 0;
  gRace.raceRecord = savedRecord;
  raceType = savedRaceType;
}

// Bomb tag on the host of a real game, with the answers the game registers
// for the network layer: the first frame of the running race hands the bomb
// to one of the game's two players with a new fuse and the hand-over guard.
TEST_F(MultiplayerLobby, TheHostsFirstBombTagFrameHandsTheBombToAPlayer) {
  openPage(26, 1);
  press(36);  // "Add AI Bot"
  ASSERT_EQ(gNetGame.playerCount, 2);
  ASSERT_EQ(gNetGame.role, 1);
  const int32_t savedRaceType = raceType;
  raceType = kRaceTypeBombTag;
  gSituation.vehicleCount = 2;
  gRace.bombHolder = -1;
  gRace.bombFuse = gRace.bombGuard = 0;
  gFrameTime = 65536 / 60;
  raceStartTime = 1.0f;  // the race clock runs
  gRace.updateRaceRules();
  EXPECT_TRUE(gRace.bombHolder == 0 || gRace.bombHolder == 1) << gRace.bombHolder;
  EXPECT_GE(gRace.bombFuse, 20 * 65536);
  EXPECT_LE(gRace.bombFuse, 35 * 65536);
  EXPECT_EQ(gRace.bombGuard, 5 * 65536);
  raceStartTime = 0.0f;
  gFrameTime = 0;
  gRace.bombHolder = -1;
  gRace.bombFuse = gRace.bombGuard = 0;
  gSituation.vehicleCount = 0;
  raceType = savedRaceType;
}

using MultiplayerLobbyDeathTest = MultiplayerLobby;

// The time-of-day page's buttons after Back stand for midday, dusk, night
// and pitch black in turn. The page shows the first two; the weather takes
// neither of the others and stops the game with its report.
TEST_F(MultiplayerLobbyDeathTest, TheTimeOfDayButtonsStandForMiddayDuskNightAndPitchBlack) {
  openPage(29, 1);
  EXPECT_EQ(icons(), (std::vector<int>{78, 54, 55}));
  for (const int button : {2, 1}) {
    SCOPED_TRACE(button);
    openPage(29, 1);
    panel().handleCommand(button);
    EXPECT_EQ(gWeather.timeOfDay, button - 1);
    EXPECT_EQ(panel().page, 26) << "back to the game set-up";
  }
  for (const int button : {3, 4}) {
    SCOPED_TRACE(button);
    openPage(29, 1);
    EXPECT_EXIT(panel().handleCommand(button), ::testing::ExitedWithCode(1), "Night is no longer supported.");
  }
}

// ---------------------------------------------------------------- on the sample install

// The game room over the track list as the game fills it when it starts:
// the sample install's archives mounted as the game mounts them, then its
// world tracks listed. The sample circuit has a computer drivers' course
// file (ai\class1\ai_11sample.txt); the king of the hill and bomb tag
// arenas have none.
class MultiplayerLobbyOnTheSampleInstall : public MultiplayerLobby {
 protected:
  static void SetUpTestSuite() {
    MultiplayerLobby::SetUpTestSuite();
    sInstall = new TempDir;
    for (const char* tool :
         {"make_sample_install", "make_sample_level", "make_sample_truck", "make_sample_race", "make_ai_course"}) {
      const SRun run = runTool(tool, quoted(sInstall->path()));
      ASSERT_EQ(run.exitCode, 0) << tool << " failed: " << run.output;
    }
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
    MultiplayerLobby::TearDownTestSuite();
  }
  void SetUp() override {
    MultiplayerLobby::SetUp();
    ScopedCurrentFolder inInstall(sInstall->path());
    std::string error;
    ASSERT_TRUE(gTruckPod.mountAll(error)) << error;
    // The game looks in its archives first, then on disk.
    addGetFileInfoHook(getArchiveFileInfo);
    addGetFileInfoHook(getDiskFileInfo);
    gRace.loadWorldTracks();
    removeGetFileInfoHook(getDiskFileInfo);
    removeGetFileInfoHook(getArchiveFileInfo);
    gTruckPod.close();
  }
  static int bots() {
    int n = 0;
    for (int i = 0; i < gNetGame.playerCount; ++i) n += gNetGame.players[i].state.isBot ? 1 : 0;
    return n;
  }
  inline static TempDir* sInstall = nullptr;
};

// On the sample circuit the host's "Add AI Bot" is offered and adds a
// computer player that the lobby keeps; on an arena it is drawn disabled,
// and choosing an arena drops the computer player already in the game.
TEST_F(MultiplayerLobbyOnTheSampleInstall, TheHostAddsAComputerPlayerOnTheCircuitWithACourseFileOnly) {
  const int circuit = gRace.findTrack("sample.sit");
  const int hill = gRace.findTrack("sample_hill.sit");
  const int tag = gRace.findTrack("sample_tag.sit");
  ASSERT_GE(circuit, 0);
  ASSERT_GE(hill, 0);
  ASSERT_GE(tag, 0);
  EXPECT_EQ(gRace.tracks[circuit].aiAllowed, 1) << "circuit with a course file";
  EXPECT_EQ(gRace.tracks[hill].aiAllowed, 0) << "king of the hill";
  EXPECT_EQ(gRace.tracks[tag].aiAllowed, 0) << "bomb tag";

  for (const int arena : {hill, tag}) {
    SCOPED_TRACE(gRace.tracks[arena].fileName);
    gRace.setCurrentTrack(circuit);
    openPage(26, 1);
    ASSERT_NE(button(36), nullptr);
    EXPECT_TRUE(button(36)->enabled) << "\"Add AI Bot\" on the sample circuit";
    press(36);
    ASSERT_EQ(bots(), 1);
    EXPECT_STREQ(gNetGame.players[gNetGame.playerCount - 1].state.name, "BotRacer 1");
    runFrame();
    runFrame();
    EXPECT_EQ(bots(), 1) << "the lobby keeps it on the circuit";

    gRace.setCurrentTrack(arena);
    runFrame();
    EXPECT_EQ(bots(), 0) << "dropped on a track without course files";
    openPage(26, 1);
    ASSERT_NE(button(36), nullptr);
    EXPECT_FALSE(button(36)->enabled);
    press(36);
    EXPECT_EQ(bots(), 0);
  }
}

}  // namespace
