// The game room's player list on a made-up game (the network game's tables
// filled directly, the players' problems by the host's own check): the
// problems and their texts, colours and limit, the four-second cycle of the
// information line, the rows (names, vehicles, classes, pings, platform
// icons, the transfer bar, team colours, the pulse) and the status icons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "multiplayer/multiplayer_lobby.h"
#include "multiplayer/multiplayer_support.h"
#include "multiplayer/net_race_services.h"
#include "net/net_game.h"
#include "net/net_services.h"
#include "net/net_protocol.h"
#include "support/scoped_message_table.h"
#include "ui/base_ui.h"
#include "world/weather.h"

namespace {

class MultiplayerPlayerList : public MultiplayerBench {
 protected:
  void SetUp() override {
    MultiplayerBench::SetUp();
    registerNetGameServices();  // the host's problem check asks the race object
    keptClasses = allowedVehicleClasses;
    buildUI(0);
    gRace.truckCount = 1;
    gRace.trucks[0] = STruckInfo{};
    std::strcpy(gRace.trucks[0].fileName, "pickup.trk");
    std::strcpy(gRace.trucks[0].name, "Pickup");
    gRace.trucks[0].quickClass = 2;
    gRace.setMyTruckType(0, 0);
    gRace.setMyTruck(0, 0);
    std::strcpy(gServerTrackName, "valley.sit");
    gTeamMode = 0;
    gLobbyMessageTimer = kLobbyMessagePeriod;
    gLobbyMessageIndex = 0;
    gLobbyPulsePhase = 0;
    // This machine hosts: connection 0 with "Tester", connection 1 with
    // "Visitor" and "Guest", connection 2 with "Far".
    CNetGame& g = gNetGame;
    g.role = 1;
    g.state = 3;
    g.myConnection = 0;
    g.connectionCount = 3;
    for (int c = 0; c < 3; ++c) {
      g.connections[c] = SNetConnection();
      g.connections[c].platform = 1;
      g.connections[c].address.set(IpAddr{{10, 0, 0, uint8_t(c + 1)}}, 7647);
    }
    g.connections[1].ping = 0.0456f;
    g.connections[2].ping = -1.0f;
    g.connections[2].platform = 3;
    const struct {
      const char* name;
      const char* truck;
      int connection, local;
    } players[] = {{"Tester", "pickup.trk", 0, 0}, {"Visitor", "pickup.trk", 1, 0},
                   {"Guest", "odd.trk", 1, 1},     {"Far", "pickup.trk", 2, 0}};
    g.playerCount = 0;
    for (const auto& p : players) {
      SNetPlayer& record = g.players[g.playerCount++];
      record = SNetPlayer();
      std::strcpy(record.state.name, p.name);
      std::strcpy(record.state.truckName, p.truck);
      record.state.connection = uint8_t(p.connection);
      record.state.localIndex = uint8_t(p.local);
    }
  }
  void TearDown() override {
    gNetGame.playerCount = 0;
    gNetGame.connectionCount = 0;
    gNetGame.myConnection = -1;
    gNetGame.role = 0;
    gNetGame.state = 0;
    gServerTrackName[0] = 0;
    gTeamMode = 0;
    gRace.truckCount = 0;
    for (SNetLocalChoice& c : gLocalChoices) c = SNetLocalChoice();
    allowedVehicleClasses = keptClasses;
    setNetGameServices(SNetGameServices());
    MultiplayerBench::TearDown();
  }
  int keptClasses = 0;
  int problems(SLobbyProblem* out) { return collectLobbyProblems(out); }
  // The player list shown 640 x 200 at y 240, its information line on the
  // problems, the frame clock stopped.
  CMultiplayerPlayerArea& shownPlayerArea() {
    gLobbyMessageIndex = kLobbyProblems;
    gFrameTime = 0;
    CMultiplayerPlayerArea& area = ui().lobby.playerList;
    area.visible = 1;
    area.setBounds(0, 240, 640, 200);
    return area;
  }
};

// The players' problems as the host computes them (computePlayerProblems):
// Guest's vehicle file is unknown here, Far's machine has other parts files.
// Whether they block the start follows the allowed classes: every problem
// blocks unless class X (16) is allowed, then every one is a warning.
TEST_F(MultiplayerPlayerList, ProblemTextsColoursAndWhomTheyConcern) {
  const struct {
    const char* what;
    int classes;
    int warning;         // of the players' problems
    uint32_t farColour;  // Far's row once its connection has the track
  } settings[] = {{"classes 1, 2, 3 and C: the problems block", 1 | 2 | 4 | 8, 0, 0xB47355u},
                  {"class X allowed too: the problems are warnings", 31, 1, 0x5A821Eu}};
  for (const auto& s : settings) {
    SCOPED_TRACE(s.what);
    allowedVehicleClasses = s.classes;
    for (int c = 0; c < 3; ++c) {
      gNetGame.connections[c].trackStatus = 0;
      gNetGame.connections[c].partsChecksum = getPartsChecksum();
    }
    gNetGame.connections[2].partsChecksum = getPartsChecksum() + 1;
    for (int i = 0; i < gNetGame.playerCount; ++i) {
      SNetPlayerState& player = gNetGame.players[i].state;
      const int truck = netServices().findTruck(player.truckName);
      if (truck >= 0) player.truckChecksum = netServices().truckChecksum(truck);
      player.problems = computePlayerProblems(player);
    }
    ASSERT_EQ(gNetGame.players[0].state.problems, 0);
    ASSERT_EQ(gNetGame.players[1].state.problems, 0);
    gNetGame.connections[1].trackStatus = 1;
    gNetGame.connections[2].trackStatus = 3;
    SLobbyProblem p[kLobbyProblems];
    const int n = problems(p);
    ASSERT_EQ(n, 5);
    const struct {
      const char* text;
      int warning, player, connection;
    } expected[] = {{"Visitor & Guest: Missing track file valley.sit", 0, -1, 1},
                    {"Far: Cannot play with tracks of this type", 0, -1, 2},
                    {"Guest: Unknown vehicle file 'odd.trk'", s.warning, 2, -1},
                    {"Guest: Vehicle not allowed", s.warning, 2, -1},
                    {"Far: Vehicle performance files have been modified", s.warning, 3, -1}};
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      EXPECT_STREQ(p[i].text, expected[i].text);
      EXPECT_EQ(p[i].warning, expected[i].warning);
      EXPECT_EQ(p[i].player, expected[i].player);
      EXPECT_EQ(p[i].connection, expected[i].connection);
    }
    // Rows: a blocking problem is (180, 115, 85), a warning (90, 130, 30).
    SLobbyRowLook look;
    describeLobbyRow(0, p, n, -1, look);
    EXPECT_EQ(look.colour, 0xFFFFFFu);
    describeLobbyRow(1, p, n, -1, look);
    EXPECT_EQ(look.colour, 0xB47355u) << "its connection lacks the track";
    describeLobbyRow(3, p, n, -1, look);
    EXPECT_EQ(look.colour, 0xB47355u) << "a blocking problem ends the search";
    gNetGame.connections[2].trackStatus = 0;
    const int m = problems(p);
    describeLobbyRow(3, p, m, -1, look);
    EXPECT_EQ(look.colour, s.farColour);
  }

  // A client sees only its own connection's track problem.
  SLobbyProblem p[kLobbyProblems];
  gNetGame.role = 2;
  gNetGame.connections[0].trackStatus = 2;
  ASSERT_EQ(problems(p), 1);
  EXPECT_STREQ(p[0].text, "Your copy of valley.sit is different than the server's copy");
  EXPECT_EQ(p[0].connection, 0);
  // The track it cannot play with: a text without fields, shown as its
  // translation gives it, a per cent sign and all.
  const ScopedMessageTable table(
      std::vector<SMessagePair>{{"You cannot play with the track the host has selected", "Piste 100% injouable %n"}});
  gNetGame.connections[0].trackStatus = 3;
  ASSERT_EQ(problems(p), 1);
  EXPECT_STREQ(p[0].text, "Piste 100% injouable %n");
  EXPECT_EQ(p[0].warning, 0);
  EXPECT_EQ(p[0].connection, 0);
}

// Nine problems as the host's check finds them: only class 1 is allowed, so
// every pickup (class 2) is not; Visitor's and Far's copies of it differ from
// this machine's, Far's machine has other parts files, Guest's vehicle file is
// unknown here and Visitor's machine lacks the track.
TEST_F(MultiplayerPlayerList, ANinthProblemIsDropped) {
  allowedVehicleClasses = 1;
  for (int c = 0; c < 3; ++c) gNetGame.connections[c].partsChecksum = getPartsChecksum();
  gNetGame.connections[2].partsChecksum = getPartsChecksum() + 1;
  gNetGame.connections[1].trackStatus = 1;
  const int32_t mine = netServices().truckChecksum(0);
  const int32_t checksums[4] = {mine, mine + 1, 0, mine + 1};
  for (int i = 0; i < 4; ++i) {
    SNetPlayerState& player = gNetGame.players[i].state;
    player.truckChecksum = checksums[i];
    player.problems = computePlayerProblems(player);
  }
  SLobbyProblem p[kLobbyProblems];
  EXPECT_EQ(problems(p), kLobbyProblems);
  EXPECT_STREQ(p[0].text, "Visitor & Guest: Missing track file valley.sit");
  EXPECT_STREQ(p[1].text, "Tester: Vehicle not allowed");
  EXPECT_STREQ(p[4].text, "Guest: Unknown vehicle file 'odd.trk'");
  EXPECT_STREQ(p[6].text, "Far: Copy of pickup.trk is different than yours");
  EXPECT_STREQ(p[7].text, "Far: Vehicle not allowed") << "Far's third, the ninth problem, is dropped";
}

TEST_F(MultiplayerPlayerList, TwoProblemsTakeFourSecondsEachThenTheInformationLine) {
  const int32_t second = 65536;
  // Frames of a quarter second: the shown index after every fourth frame
  // over 13 seconds. The timer of 4 s moves on once it drops below zero,
  // in the frame after it reached zero.
  std::string shown;
  for (int frame = 0; frame < 52; ++frame) {
    stepLobbyMessage(second / 4, 2);
    if (frame % 4 == 3) shown += char('0' + gLobbyMessageIndex);
  }
  // Index 2 is the information line.
  EXPECT_EQ(shown, "0000111122220");
  // Without problems the line stays.
  gLobbyMessageIndex = 0;
  for (int frame = 0; frame < 40; ++frame) stepLobbyMessage(second / 4, 0);
  EXPECT_EQ(gLobbyMessageIndex, 0);
  // Problems that go away while a later one is shown: the index past the
  // list shows the information line until the period ends, and then the
  // list starts again.
  gLobbyMessageIndex = 0;
  gLobbyMessageTimer = 4 * second;
  for (int frame = 0; frame < 36; ++frame) stepLobbyMessage(second / 4, 3);
  ASSERT_EQ(gLobbyMessageIndex, 2) << "the third of three problems";
  stepLobbyMessage(second / 4, 1);
  EXPECT_EQ(gLobbyMessageIndex, 2) << "past the one problem left: the information line";
  for (int frame = 0; frame < 16; ++frame) stepLobbyMessage(second / 4, 1);
  EXPECT_EQ(gLobbyMessageIndex, 0) << "the period ended: the list from its start";
}

TEST_F(MultiplayerPlayerList, RowsShowNamesVehiclesClassesPingsAndPlatforms) {
  SLobbyRowLook look;
  describeLobbyRow(0, nullptr, 0, -1, look);
  EXPECT_STREQ(look.name, "Tester") << "the local player's profile name";
  EXPECT_STREQ(look.vehicle, "Pickup");
  EXPECT_STREQ(look.classText, "2");
  EXPECT_STREQ(look.ping, "Local");
  EXPECT_EQ(look.platformIcon, 14);
  describeLobbyRow(1, nullptr, 0, -1, look);
  EXPECT_STREQ(look.ping, "45ms");
  // The round trip in whole milliseconds, cut, however long it is.
  const struct {
    float seconds;
    const char* text;
  } longPings[] = {{0.9999f, "999ms"}, {1.5f, "1500ms"}, {1000.0f, "1000000ms"}, {1500.0f, "1500000ms"},
                   {0.0004f, "0ms"},   {-0.0f, "0ms"}};
  for (const auto& p : longPings) {
    gNetGame.connections[1].ping = p.seconds;
    describeLobbyRow(1, nullptr, 0, -1, look);
    EXPECT_STREQ(look.ping, p.text) << p.seconds;
  }
  gNetGame.connections[1].ping = 0.0456f;
  describeLobbyRow(2, nullptr, 0, -1, look);
  EXPECT_STREQ(look.vehicle, "odd.trk") << "an unknown vehicle file shows the file name";
  EXPECT_STREQ(look.classText, "");
  describeLobbyRow(3, nullptr, 0, -1, look);
  EXPECT_STREQ(look.ping, "?");
  EXPECT_EQ(look.platformIcon, 15);
  // Pings that are not numbers and platforms nobody knows.
  for (const float ping : {std::nanf(""), -0.5f, INFINITY}) {
    gNetGame.connections[2].ping = ping;
    describeLobbyRow(3, nullptr, 0, -1, look);
    EXPECT_STREQ(look.ping, "?") << ping;
  }
  gNetGame.connections[2].platform = 9;
  describeLobbyRow(3, nullptr, 0, -1, look);
  EXPECT_EQ(look.platformIcon, -1);
  // A record on a connection outside the table: no ping and no icon.
  gNetGame.players[3].state.connection = 40;
  describeLobbyRow(3, nullptr, 0, -1, look);
  EXPECT_STREQ(look.ping, "");
  EXPECT_EQ(look.statusIcon, 0);
  int icon = 0;
  uint32_t argb = 0;
  EXPECT_FALSE(playerStatusIcon(3, icon, argb));
  // Class texts.
  char text[8];
  const struct {
    int mask;
    const char* text;
  } classes[] = {{1, "1"}, {2, "2"}, {4, "3"}, {8, "C"}, {16, "X"}, {3, ""}, {0, ""}};
  for (const auto& c : classes) EXPECT_STREQ(vehicleClassText(c.mask, text, sizeof text), c.text) << c.mask;
}

// A row keeps its ping and class texts whole however long their
// translation: the local player's "Local", a remote player's ping and its
// unknown mark, and the class marks of a stock and a custom vehicle.
TEST_F(MultiplayerPlayerList, ALongTranslationOfAPingOrAClassIsShownWhole) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"Local", "Spieler an diesem Rechner hier"},
                                                           {"%dms", "%d Millisekunden bis zur Antwort"},
                                                           {"?", "noch keine Antwort gemessen"},
                                                           {"2", "Klasse zwei"},
                                                           {"X", "Eigenbau"}});
  gNetGame.players[1].state.truckType = 2;  // Visitor drives a custom vehicle
  const struct {
    int player;
    const char* ping;
    const char* classText;
  } rows[] = {{0, "Spieler an diesem Rechner hier", "Klasse zwei"},
              {1, "45 Millisekunden bis zur Antwort", "Eigenbau"},
              {3, "noch keine Antwort gemessen", "Klasse zwei"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.player);
    SLobbyRowLook look;
    describeLobbyRow(r.player, nullptr, 0, -1, look);
    EXPECT_STREQ(look.ping, r.ping);
    EXPECT_STREQ(look.classText, r.classText);
  }
}

// Every text of the list passes through the message table: the ping column
// (its format and its unknown mark), the class marks and the formats of the
// information line.
TEST_F(MultiplayerPlayerList, PingsClassMarksAndTheInformationLineAreTranslated) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"?", "inconnu"},
                                                           {"%dms", "%d ms"},
                                                           {"%.0fms", "%.0f ms"},
                                                           {"1", "I"},
                                                           {"2", "II"},
                                                           {"3", "III"},
                                                           {"X", "libre"},
                                                           {"%s  %s", "%s / %s"},
                                                           {"%s  %d %s  %s  %s", "%s, %d %s, %s, %s"}});
  const struct {
    int player;
    float ping;
    const char* text;
  } pings[] = {{1, 0.0456f, "45 ms"}, {1, 3.0e6f, "3000000000 ms"}, {3, -1.0f, "inconnu"}};
  for (const auto& p : pings) {
    SCOPED_TRACE(p.text);
    gNetGame.connections[gNetGame.players[p.player].state.connection].ping = p.ping;
    SLobbyRowLook look;
    describeLobbyRow(p.player, nullptr, 0, -1, look);
    EXPECT_STREQ(look.ping, p.text);
  }
  const struct {
    int mask;
    const char* text;
  } classes[] = {{1, "I"}, {2, "II"}, {4, "III"}, {16, "libre"}};
  for (const auto& c : classes) {
    char text[8];
    EXPECT_STREQ(vehicleClassText(c.mask, text, sizeof text), c.text) << c.mask;
  }

  // The information line, drawn past the problems.
  gRace.trackCount = 1;
  gRace.tracks[0] = STrackInfo();
  std::strcpy(gRace.tracks[0].fileName, "valley.sit");
  std::strcpy(gRace.tracks[0].displayName, "Valley");
  gRace.tracks[0].raceType = 2;
  gRace.currentTrackIndex = -1;
  gRace.setCurrentTrack(0);
  const int laps = gRace.getLapCount();
  gRace.setLapCount(3);
  gWeather.type = 0;
  gWeather.timeOfDay = 0;
  CMultiplayerPlayerArea& area = shownPlayerArea();
  RecordingQueue* queue = recordScreenTexts();
  area.draw();
  const std::string track = std::string("Valley, 3 laps, ") + getWeatherName(0) + ", " + getTimeOfDayName(0);
  EXPECT_NE(queue->coloured(track), nullptr) << track;
  char date[64];
  CBaseUI::formatDate(date, sizeof date);
  bool clock = false;
  for (const RecordingQueue::Drawn& d : queue->drawn) {
    const size_t at = d.text.find(" / ");
    clock = clock || (at != std::string::npos && d.text.substr(at + 3) == date);
  }
  EXPECT_TRUE(clock) << "the time and the date, joined by the translated format";
  gRace.setLapCount(laps);
  gRace.currentTrackIndex = -1;
  gRace.trackCount = 0;
}

// The information line's right-hand text, the time and the date joined by
// two blanks, keeps a long translation of "AM"/"PM" or of the month whole,
// with the day and the four-digit year at its end.
TEST_F(MultiplayerPlayerList, ALongTranslationOfTheTimeOrTheMonthKeepsTheWholeDate) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const struct {
    std::string halfDay;  // the translation of "AM" and "PM", "" for none
    std::string month;    // the translation of every month, "" for none
  } cases[] = {
      {"Nachmittags oder vormittags, je nach Stunde des Tages, hier", ""},
      {"", "Der Monat, in dem dieses Spiel gerade eben gespielt wird, hier"},
      {std::string(100, 'a'), std::string(100, 'o')},  // both, within the text queue's 255
  };
  CMultiplayerPlayerArea& area = shownPlayerArea();
  int L = 0, top = 0;
  area.localToScreen(L, top);
  const int R = L + area.width;
  RecordingQueue* queue = recordScreenTexts();
  // Today's date as the line writes it, with the month's name given.
  const auto today = [](const std::string& month) {
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[2048];
    std::snprintf(text, sizeof text, "%s %2d %d",
                  month.empty() ? kMonths[local.tm_mon] : month.c_str(), local.tm_mday, local.tm_year + 1900);
    return std::string(text);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.halfDay.substr(0, 20) + "|" + c.month.substr(0, 20));
    std::vector<SMessagePair> messages;
    if (!c.halfDay.empty()) messages.insert(messages.end(), {{"AM", c.halfDay}, {"PM", c.halfDay}});
    if (!c.month.empty())
      for (const char* m : kMonths) messages.push_back({m, c.month});
    const ScopedMessageTable table(messages);
    const std::string before = today(c.month);
    queue->drawn.clear();
    area.draw();
    const std::string after = today(c.month);
    const RecordingQueue::Drawn* line = nullptr;
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if ((d.colour & 0xFFFFFF) != 0 && d.y == top && d.x == R - 4 - int(d.text.size()) * 10 + 1) line = &d;
    ASSERT_NE(line, nullptr) << "a text right-aligned at the band's right edge";
    // "h:mm:ss" on the 12-hour clock, the half of the day, two blanks, the date.
    int hour = 0, minute = 0, second = 0, used = 0;
    ASSERT_EQ(std::sscanf(line->text.c_str(), "%d:%d:%d %n", &hour, &minute, &second, &used), 3) << line->text;
    EXPECT_TRUE(hour >= 1 && hour <= 12) << hour;
    const std::string rest = line->text.substr(size_t(used));
    bool whole = false;
    for (const std::string& half : c.halfDay.empty() ? std::vector<std::string>{"AM", "PM"}
                                                     : std::vector<std::string>{c.halfDay})
      for (const std::string& date : {before, after}) whole = whole || rest == half + "  " + date;
    EXPECT_TRUE(whole) << rest.substr(rest.size() > 80 ? rest.size() - 80 : 0);
  }
}

// The column titles are drawn with the drop shadow, the players' names
// without, also when a translation leaves the last title ("Ready") empty.
TEST_F(MultiplayerPlayerList, OnlyTheTitlesHaveTheDropShadow) {
  CMultiplayerPlayerArea& area = shownPlayerArea();
  RecordingQueue* queue = recordScreenTexts();
  for (const char* ready : {"Ready", ""}) {
    SCOPED_TRACE(testing::Message() << "\"Ready\" shown as \"" << ready << "\"");
    const ScopedMessageTable table(std::vector<SMessagePair>{{"Ready", ready}});
    queue->drawn.clear();
    area.draw();
    std::vector<RecordingQueue::Drawn> driver, tester;
    for (const RecordingQueue::Drawn& d : queue->drawn) {
      if (d.text == "Driver") driver.push_back(d);
      if (d.text == "Tester") tester.push_back(d);
    }
    ASSERT_EQ(driver.size(), 2u) << "the title and its shadow";
    EXPECT_EQ(driver[0].colour & 0xFFFFFF, 0u);
    EXPECT_EQ(driver[0].x, driver[1].x + 2);
    ASSERT_EQ(tester.size(), 1u) << "the first player's name, once";
    EXPECT_NE(tester[0].colour & 0xFFFFFF, 0u);
  }
}

// A career vehicle's class letter is the first letter of "Career" as the
// loaded language shows it; a two-byte letter is shown whole.
TEST_F(MultiplayerPlayerList, ACareerVehiclesClassLetterIsTheTranslatedWordsFirstLetter) {
  const struct {
    const char* career;
    int doubleByte;
    const char* letter;
  } cases[] = {{"Karriere", 0, "K"}, {"\x83J\x83\x8A\x83" "A", 1, "\x83J"}, {"\xB6\xD8\xB1", 1, "\xB6"}};
  ASSERT_EQ(gRace.giveTruck(0, 0, -1), 0);  // the local player drives a career vehicle
  const int slot = gRace.currentProfile(0).careerCount - 1;
  gRace.setMyTruckType(0, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    const ScopedMessageTable table(std::vector<SMessagePair>{{"Career", c.career}});
    gMessageFileDoubleByte = c.doubleByte;
    SLobbyRowLook look;
    describeLobbyRow(0, nullptr, 0, -1, look);
    EXPECT_STREQ(look.classText, c.letter);
    char text[8];
    EXPECT_STREQ(vehicleClassText(8, text, sizeof text), c.letter);
  }
  gRace.setMyTruckType(0, 0);
  gRace.sellTruck(0, slot);
}

TEST_F(MultiplayerPlayerList, TransferBarTeamGreyAndThePulse) {
  SMultiplayerNetServices services;
  services.peerTransferFraction = [](const IpAddrPort& peer) -> float {
    return peer.ip.bytes[3] == 2 ? 0.0f : -1.0f;
  };
  setMultiplayerNetServices(services);
  SLobbyRowLook look;
  describeLobbyRow(1, nullptr, 0, -1, look);
  EXPECT_EQ(look.transferFraction, 0.0f) << "a bar also at 0 %";
  describeLobbyRow(3, nullptr, 0, -1, look);
  EXPECT_LT(look.transferFraction, 0.0f);

  gTeamMode = 1;
  gNetGame.players[1].state.team = 0;
  gNetGame.players[3].state.team = 1;
  describeLobbyRow(1, nullptr, 0, -1, look);
  EXPECT_EQ(look.colour, 0x808080u);
  describeLobbyRow(3, nullptr, 0, -1, look);
  EXPECT_EQ(look.colour, 0xFFFFFFu);

  // The pulse: white at phase 0, halfway to the colour at 0.5 s, white at 1 s.
  const uint32_t blocking = 0xB47355u;
  EXPECT_EQ(lobbyPulseColour(blocking, 0), 0xFFFFFFu);
  // At 0.25 s: t = 16384, each channel (c * t + 255 * (65535 - t)) / 65535.
  const auto channel = [](uint32_t c, uint32_t t) { return (c * t + 255u * (65535u - t)) / 65535u; };
  const uint32_t quarter = channel(180, 16384) << 16 | channel(115, 16384) << 8 | channel(85, 16384);
  EXPECT_EQ(lobbyPulseColour(blocking, 16384), quarter);
  EXPECT_EQ(lobbyPulseColour(blocking, 49152), channel(180, 16383) << 16 | channel(115, 16383) << 8 | channel(85, 16383))
      << "0.75 s mirrors 0.25 s";
  // The row of the problem shown pulses; the others do not.
  SLobbyProblem p[kLobbyProblems];
  gNetGame.connections[1].trackStatus = 1;
  const int n = problems(p);
  describeLobbyRow(2, p, n, 0, look);
  EXPECT_TRUE(look.pulse);
  describeLobbyRow(0, p, n, 0, look);
  EXPECT_FALSE(look.pulse);
  describeLobbyRow(2, p, n, -1, look);
  EXPECT_FALSE(look.pulse) << "the information line is shown";
}

TEST_F(MultiplayerPlayerList, StatusIconsAndTheBlinkOfTheOwnIcon) {
  int icon = 0;
  uint32_t argb = 0;
  // Not ready, ready, a track problem.
  gNetGame.players[1].state.ready = 1;
  ASSERT_TRUE(playerStatusIcon(1, icon, argb));
  EXPECT_EQ(icon, 6);
  EXPECT_EQ(argb, 0xC81EB41Eu);
  ASSERT_TRUE(playerStatusIcon(3, icon, argb));
  EXPECT_EQ(icon, 8);
  EXPECT_EQ(argb, 0xC8B44628u);
  gNetGame.connections[2].trackStatus = 1;
  ASSERT_TRUE(playerStatusIcon(3, icon, argb));
  EXPECT_EQ(icon, 7);
  EXPECT_EQ(argb, 0xC8AAAA1Eu);
  gNetGame.connections[2].trackStatus = 0;
  // This machine joined after the start: players still racing show icon 8.
  gNetGame.connections[0].kind = 2;
  gNetGame.connections[2].kind = 2;
  ASSERT_TRUE(playerStatusIcon(3, icon, argb));
  EXPECT_EQ(icon, 8);
  ASSERT_TRUE(playerStatusIcon(1, icon, argb));
  EXPECT_EQ(icon, 9);
  gNetGame.connections[0].kind = gNetGame.connections[2].kind = 0;
  // Everyone else ready: the own icon is hidden while clock bit 19 is set.
  for (int i = 1; i < 4; ++i) gNetGame.players[i].state.ready = 1;
  now = ((now >> 20) + 1) << 20 | 0x80000;  // bit 19 set
  advanceTicksTo(now);
  ASSERT_NE(uint32_t(getTicks()) & 0x80000u, 0u);
  EXPECT_FALSE(playerStatusIcon(0, icon, argb));
  now = ((now >> 20) + 1) << 20;  // bit 19 clear
  advanceTicksTo(now);
  ASSERT_EQ(uint32_t(getTicks()) & 0x80000u, 0u);
  EXPECT_TRUE(playerStatusIcon(0, icon, argb));
  EXPECT_EQ(icon, 8);
}

}  // namespace
