// The LAN server search and the messages around it on loopback: two games
// cannot share one port on one machine, so the broadcast destination is a
// scripted peer, and scripted servers answer as a host would. The held clock
// times the broadcasts, direct requests, pings and removals.
#include "net/net_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "net_protocol_support.h"

namespace nettest {
namespace {

// Gives almost each field a value of its own, so a record written or read with fields swapped
// shows up. The platform is not set here and keeps its default. A longer track name is cut to the
// field by the size passed to copyText.
SServerInfo sampleInfo(const char* track) {
  SServerInfo info;
  copyText(info.hostName, sizeof info.hostName, "Far Host");
  copyText(info.trackName, sizeof info.trackName, track);
  info.raceType = 3;
  info.laps = 5;
  info.progress = 2;
  info.players = 2;
  info.maxPlayers = 6;
  info.teamMode = 1;
  info.hasPassword = 1;
  return info;
}

// Offsets count from the record's start, which is 4 bytes before the wire's first byte. The echo
// hands a search request's clock value back, from which the searcher works out the ping; an echo
// of 0 gives no ping.
SNetPacket serverInfoPacket(int32_t echo, const SServerInfo& info) {
  SNetPacket packet;
  packet.start(kNetServerInfo);
  packet.length = kNetServerInfoLength;
  packet.put32(8, echo);
  writeServerInfo(info, packet.at(12, kServerInfoSize));
  return packet;
}

// A chat server's answer: the echo, the address and port this machine was
// seen at (port and value big-endian on the wire).
SNetPacket chatAnswer(int32_t echo, const IpAddrPort& seen, uint32_t value) {
  // The echo goes through put32 like the game's own values, while the port and value are laid out
  // by hand, high byte first: port 0x1F90 becomes the bytes 1F 90.
  SNetPacket packet;
  packet.start(kNetChatServerAnswer);
  packet.length = kNetChatServerAnswerLength;
  packet.put32(8, echo);
  std::memcpy(packet.at(12, 4), seen.ip.bytes, 4);
  uint8_t* port = packet.at(16, 2);
  port[0] = uint8_t(seen.port >> 8);
  port[1] = uint8_t(seen.port);
  uint8_t* v = packet.at(20, 4);
  v[0] = uint8_t(value >> 24);
  v[1] = uint8_t(value >> 16);
  v[2] = uint8_t(value >> 8);
  v[3] = uint8_t(value);
  return packet;
}

TEST(ServerInfoRecord, WritesFieldsAtTheirOffsets) {
  SServerInfo info = sampleInfo("a-long-track-name-that-does-not-fit.sit");
  uint8_t bytes[kServerInfoSize];
  writeServerInfo(info, bytes);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "Far Host");
  // The host name fills bytes 0 to 47, so the track name starts at 48. Its 39 characters are cut
  // to 31 plus the end mark: "a-long-track-name-that-does-not".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 48)), std::string("a-long-track-name-that-does-not-fit.sit").substr(0, 31));
  // The single-byte fields follow the two texts from byte 80 on. The leading 1 is the platform,
  // which sampleInfo leaves at its default.
  const uint8_t tail[8] = {1, 3, 5, 2, 2, 6, 1, 1};
  EXPECT_EQ(std::memcmp(bytes + 80, tail, 8), 0);
  // Texts without their end stay within their fields.
  std::memset(bytes, 'x', 80);
  // Both text fields are now full of x with no end mark, so the reader has to stop at 47 and 31
  // characters by itself. The bytes from 80 on were not overwritten, which is why maxPlayers still
  // reads 6.
  const SServerInfo read = readServerInfo(bytes);
  EXPECT_EQ(std::string(read.hostName), std::string(47, 'x'));
  EXPECT_EQ(std::string(read.trackName), std::string(31, 'x'));
  EXPECT_EQ(read.maxPlayers, 6);
}

// Drives the search by the held clock alone. A test opens the search on a peer standing in for the
// LAN, then runs frames that move the clock, update the search and collect what each peer was
// sent.
class ServerSearchTest : public NetProtocolTest {
 protected:
  void SetUp() override {
    NetProtocolTest::SetUp();
    // The base fixture leaves the link up at 2. Starting from 0 makes open() prove that opening a
    // search brings the link up itself.
    gNetGame.linkState = 0;
  }
  void TearDown() override {
    // Runs before the base class closes the socket, and also after tests that never opened a
    // search.
    gNetGame.closeServerSearch();
    NetProtocolTest::TearDown();
  }

  // Opens a LAN search whose broadcasts go to the peer.
  void open(ScriptedPeer& broadcasts) {
    char message[256];
    ASSERT_TRUE(gNetGame.openServerSearch(kLanGame, message, sizeof message)) << message;
    EXPECT_EQ(gNetGame.getServerSearchKind(), 1);
    EXPECT_EQ(gGameKind, kLanGame);
    EXPECT_EQ(gNetGame.linkState, 2);
    // Set after opening, so the first broadcast the peer can see is the one sent by the first
    // update.
    gBroadcastDest = broadcasts.address();
  }
  // Search frames of `step` seconds; each peer's datagrams are taken with
  // the time since the search opened.
  void frames(double seconds, std::vector<ScriptedPeer*> peers, double step = 0.05) {
    // The small margin keeps rounding in the summed steps from adding a frame. Unlike poll(), the
    // step is not shortened to fit, so a shorter span than one step still moves the clock by a
    // full step.
    for (double t = 0; t < seconds - 1e-9; t += step) {
      clock.addSeconds(step);
      gNetGame.updateServerSearch();
      plat::sleepMilliseconds(0);
      // The stamp is the clock's own reading, so a test that needs elapsed time notes the clock
      // first and subtracts it.
      for (ScriptedPeer* p : peers) p->collect(clock.now);
    }
  }
  static double seconds(uint64_t ticks) { return double(ticks) / double(kTicksPerSecond); }
  // Takes the records out of the inbox, so a second call for the same type returns just what came
  // in between.
  static std::vector<double> timesOf(ScriptedPeer& peer, uint8_t type) {
    std::vector<double> times;
    for (const SReceived& r : peer.take(type)) times.push_back(seconds(r.ticks));
    return times;
  }
};

TEST_F(ServerSearchTest, BroadcastsAtOnceThenAfterFourAndAHalfThenEveryFiveSeconds) {
  ScriptedPeer lan(game);
  open(lan);
  const double opened = seconds(clock.now);
  // Stops at 19 seconds because the next broadcast is due at 19.5, which leaves exactly four.
  frames(19.0, {&lan});
  const std::vector<SReceived> requests = lan.take(kNetServerSearch);
  ASSERT_EQ(requests.size(), 4u);
  const double expected[] = {0.0, 4.5, 9.5, 14.5};
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].packet.length, kNetServerSearchLength);
    EXPECT_NE(requests[i].packet.i32(8), 0);  // the network clock
    const double at = seconds(requests[i].ticks) - opened;
    EXPECT_GE(at, expected[i]);
    // Lateness adds up, since each wait starts from the broadcast before: the fourth may come
    // between 14.5 and 14.94 seconds.
    EXPECT_LE(at, expected[i] + 0.11 * double(i + 1));  // a frame late at most, each
  }
}

TEST_F(ServerSearchTest, ServerAnsweringBroadcastsStaysWithoutDirectRequests) {
  ScriptedPeer lan(game);
  ScriptedPeer server(game);
  open(lan);
  for (int second = 0; second < 40; ++second) {
    frames(1.0, {&lan, &server});
    // The request reached the broadcast peer, but the answer leaves from the server's own socket,
    // and the sender's address is what gets listed.
    for (const SReceived& r : lan.take(kNetServerSearch)) server.send(serverInfoPacket(r.packet.i32(8), sampleInfo("valley.sit")));
  }
  EXPECT_EQ(gNetGame.getServerSearchCount(), 1);
  // Broadcasts come at most about five seconds apart and each is answered, so the server is never
  // silent for the ten seconds that start direct requests.
  EXPECT_TRUE(server.take(kNetServerSearch).empty());
  EXPECT_TRUE(server.take(kNetPingRequest).empty());
  SServerSearchInfo info;
  gNetGame.getServerSearchInfo(0, info);
  EXPECT_EQ(info.address, server.address());
  EXPECT_GE(info.ping, 0.0f);
  // Answers go out at the end of a one-second batch and are read in the next frame, so a request
  // sent early in the batch measures about one second.
  EXPECT_LT(info.ping, 1.1f);
  EXPECT_STREQ(info.info.hostName, "Far Host");
  EXPECT_STREQ(info.info.trackName, "valley.sit");
  EXPECT_EQ(info.info.maxPlayers, 6);
}

TEST_F(ServerSearchTest, SilentServerGetsRequestsAndPingsFromSecondTenAndGoesAfterTwenty) {
  ScriptedPeer lan(game);
  ScriptedPeer server(game);
  open(lan);
  frames(0.05, {&lan});
  const std::vector<SReceived> first = lan.take(kNetServerSearch);
  ASSERT_EQ(first.size(), 1u);
  server.send(serverInfoPacket(first[0].packet.i32(8), sampleInfo("valley.sit")));
  frames(0.05, {&lan, &server});
  ASSERT_EQ(gNetGame.getServerSearchCount(), 1);
  // The frame just run read the server's single answer, so its silence is counted from here.
  const double answered = seconds(clock.now);
  // At 19.85 seconds of silence the server is still listed; the 0.3 seconds after that pass the
  // limit of 20 and remove it.
  frames(19.85, {&lan, &server});
  EXPECT_EQ(gNetGame.getServerSearchCount(), 1);
  frames(0.3, {&lan, &server});
  EXPECT_EQ(gNetGame.getServerSearchCount(), 0);

  for (uint8_t type : {uint8_t(kNetServerSearch), uint8_t(kNetPingRequest)}) {
    SCOPED_TRACE(int(type));
    // Reads the server's inbox rather than the LAN peer's, so broadcasts do not count. Requests
    // and pings each have to start between 10 and 12.2 seconds, keep more than 2 seconds apart and
    // end with the removal.
    const std::vector<double> times = timesOf(server, type);
    ASSERT_GE(times.size(), 3u);
    EXPECT_GT(times.front() - answered, 10.0);
    EXPECT_LT(times.front() - answered, 12.2);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i] - times[i - 1], 2.0);
    EXPECT_LE(times.back() - answered, 20.1);
  }
}

TEST_F(ServerSearchTest, AnswersUpdateOneEntryAndPingRepliesSetItsPing) {
  ScriptedPeer lan(game);
  ScriptedPeer server(game);
  open(lan);
  frames(0.05, {&lan});
  // An echo of 0 (a settings change) adds the server without a ping.
  server.send(serverInfoPacket(0, sampleInfo("valley.sit")));
  frames(0.05, {&lan, &server});
  ASSERT_EQ(gNetGame.getServerSearchCount(), 1);
  SServerSearchInfo info;
  gNetGame.getServerSearchInfo(0, info);
  // A ping of -1 means not yet known.
  EXPECT_FLOAT_EQ(info.ping, -1.0f);
  // Unknown ping: the server is pinged, and its reply gives the round trip.
  std::vector<SReceived> pings = server.take(kNetPingRequest);
  ASSERT_EQ(pings.size(), 1u);
  // The reply is read one frame later, so the round trip is 0.25 + 0.05 = 0.30 seconds.
  clock.addSeconds(0.25);
  server.sendValue(kNetPingReply, pings[0].packet.i32(8));
  frames(0.05, {&lan, &server});
  gNetGame.getServerSearchInfo(0, info);
  EXPECT_NEAR(info.ping, 0.30f, 0.01f);

  // The sender is already listed, so its entry is overwritten. This echo is the current clock, and
  // the one frame until it is read replaces the ping of 0.30 with 0.05.
  server.send(serverInfoPacket(gNetClock, sampleInfo("canyon.sit")));
  frames(0.05, {&lan, &server});
  ASSERT_EQ(gNetGame.getServerSearchCount(), 1);
  gNetGame.getServerSearchInfo(0, info);
  EXPECT_STREQ(info.info.trackName, "canyon.sit");
  EXPECT_NEAR(info.ping, 0.05f, 0.01f);

  // A closing notice from another address changes nothing; the server's own removes it.
  ScriptedPeer other(game);
  // The notice names no server, so the same packet serves both senders and the address it comes
  // from decides which entry goes.
  SNetPacket closing;
  closing.start(kNetServerClosing);
  closing.length = kNetServerClosingLength;
  other.send(closing);
  frames(0.05, {&lan});
  EXPECT_EQ(gNetGame.getServerSearchCount(), 1);
  server.send(closing);
  frames(0.05, {&lan});
  EXPECT_EQ(gNetGame.getServerSearchCount(), 0);
}

TEST_F(ServerSearchTest, AnswersOutsideASearchAndShortAnswersAreIgnored) {
  ScriptedPeer server(game);
  server.send(serverInfoPacket(1, sampleInfo("valley.sit")));
  poll(0.1);
  EXPECT_EQ(gNetGame.getServerSearchCount(), 0);
  ScriptedPeer lan(game);
  open(lan);
  SNetPacket shortAnswer = serverInfoPacket(1, sampleInfo("valley.sit"));
  // The server's info starts at offset 12, so a length of 60 leaves 48 bytes of it: the host name
  // field and nothing after.
  shortAnswer.length = 60;
  server.send(shortAnswer);
  frames(0.1, {&lan});
  EXPECT_EQ(gNetGame.getServerSearchCount(), 0);
  gNetGame.closeServerSearch();
  EXPECT_EQ(gNetGame.getServerSearchKind(), 0);
  server.send(serverInfoPacket(1, sampleInfo("valley.sit")));
  poll(0.1);
  EXPECT_EQ(gNetGame.getServerSearchCount(), 0);
}

TEST_F(ServerSearchTest, ListStopsAtItsCap) {
  ScriptedPeer lan(game);
  open(lan);
  const SNetPacket answer = serverInfoPacket(0, sampleInfo("valley.sit"));
  // Runs one step past the cap, each time with a new address: i = 300 gives 10.0.1.44. The handler
  // is called directly because loopback peers could not send from such addresses.
  for (int i = 0; i <= kMaxServerSearchEntries; ++i) {
    IpAddrPort from;
    from.set(IpAddr{{10, 0, uint8_t(i >> 8), uint8_t(i)}}, 7647);
    receiveServerInfo(gNetGame, from, answer, gNetClock);
  }
  EXPECT_EQ(gNetGame.getServerSearchCount(), kMaxServerSearchEntries);
  // A listed server still updates its entry.
  IpAddrPort first;
  first.set(IpAddr{{10, 0, 0, 0}}, 7647);
  // This is the address of i = 0, the first one listed. A full list refuses new servers but must
  // still find and update those it holds.
  receiveServerInfo(gNetGame, first, serverInfoPacket(0, sampleInfo("canyon.sit")), gNetClock);
  SServerSearchInfo info;
  gNetGame.getServerSearchInfo(0, info);
  EXPECT_STREQ(info.info.trackName, "canyon.sit");
}

TEST_F(ServerSearchTest, MisuseIsFatal) {
  // EXPECT_EXIT runs its statement in a child process, so the fatal exit leaves this process and
  // its search as they were.
  EXPECT_EXIT(gNetGame.refreshServerSearch(), testing::ExitedWithCode(1),
              "CNetGame::refreshServerSearch - search is not open");
  ScriptedPeer lan(game);
  open(lan);
  receiveServerInfo(gNetGame, lan.address(), serverInfoPacket(0, sampleInfo("valley.sit")), gNetClock);
  ASSERT_EQ(gNetGame.getServerSearchCount(), 1);
  SServerSearchInfo info;
  // With one entry, 1 is the first index past the end and -1 the nearest below the start.
  EXPECT_EXIT(gNetGame.getServerSearchInfo(1, info), testing::ExitedWithCode(1),
              "CNetGame::getServerSearchInfo - invalid index!");
  EXPECT_EXIT(gNetGame.getServerSearchInfo(-1, info), testing::ExitedWithCode(1),
              "CNetGame::getServerSearchInfo - invalid index!");
  serverSearchEntry(0)->source = 2;
  EXPECT_EXIT(gNetGame.updateServerSearch(), testing::ExitedWithCode(1), "Invalid server search source!");
  // Puts the entry back in order before TearDown closes the search.
  serverSearchEntry(0)->source = 1;
}

TEST_F(ServerSearchTest, RefreshBroadcastsAtOnce) {
  ScriptedPeer lan(game);
  open(lan);
  frames(1.0, {&lan});
  ASSERT_EQ(lan.take(kNetServerSearch).size(), 1u);
  gNetGame.refreshServerSearch();
  // No frame runs between the refresh and this collect, and the opening broadcast was already
  // taken, so the record found can come from the refresh alone.
  lan.collect();
  EXPECT_EQ(lan.take(kNetServerSearch).size(), 1u);
}

// ---------------------------------------------------------------- the server's side

TEST_F(ServerSearchTest, LanHostAnswersSearchesAndBroadcastsItsChanges) {
  ScriptedPeer lan(game);
  gBroadcastDest = lan.address();
  host();
  gBroadcastDest = lan.address();  // hosting brought the socket up again
  // Drops whatever hosting itself has broadcast to the peer.
  lan.clear();
  ScriptedPeer searcher(game);
  searcher.sendValue(kNetServerSearch, 0x12345);
  poll(0.1);
  searcher.collect();
  std::vector<SReceived> answers = searcher.take(kNetServerInfo);
  ASSERT_EQ(answers.size(), 1u);
  const SNetPacket& a = answers[0].packet;
  EXPECT_EQ(a.length, kNetServerInfoLength);
  // The host returns the searcher's value unchanged, since it means something just to the
  // searcher's clock.
  EXPECT_EQ(a.i32(8), 0x12345);
  const SServerInfo info = readServerInfo(a.at(12, kServerInfoSize));
  EXPECT_STREQ(info.hostName, "Hostess");
  EXPECT_STREQ(info.trackName, "valley.sit");
  EXPECT_EQ(info.platform, 1);
  EXPECT_EQ(info.raceType, 2);
  EXPECT_EQ(info.laps, 3);
  EXPECT_EQ(info.progress, 255);  // -1: still in the lobby
  EXPECT_EQ(info.players, 1);
  EXPECT_EQ(info.maxPlayers, 8);
  EXPECT_EQ(info.teamMode, 0);
  EXPECT_EQ(info.hasPassword, 0);

  // A settings change goes to the whole LAN with an echo of 0.
  gNetGame.setGamePassword("secret");
  gNetGame.gameSettingsChanged();
  lan.collect();
  answers = lan.take(kNetServerInfo);
  // More than one broadcast is accepted, as long as the last one carries the new password flag.
  ASSERT_GE(answers.size(), 1u);
  EXPECT_EQ(answers.back().packet.i32(8), 0);
  EXPECT_EQ(readServerInfo(answers.back().packet.at(12, kServerInfoSize)).hasPassword, 1);
}

// The answer counts the humans still in the game: those of a dropped
// machine stay in the race but no longer count, a late joiner does (it takes
// a slot, as a join's room check counts it), and bots never do.
TEST_F(ServerSearchTest, ServerInfoCountsTheHumansStillInTheGame) {
  host();
  struct Case {
    uint8_t kind;  // of the second machine's connection
    bool bot;      // the server also runs a bot
    int players;
  };
  // The host's own player counts in each row. The visitor adds one for kinds 0 and 2 but none for
  // kind 1, and the bot adds none: the last row lists three players and counts one.
  const Case cases[] = {{0, false, 2}, {1, false, 1}, {2, false, 2}, {0, true, 2}, {1, true, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(k.kind) << (k.bot ? ", with a bot" : ""));
    ScriptedPeer peer(game);
    const int c = gNetGame.addConnection(peer.address(), 1, 8, getPartsChecksum());
    SNetPlayerState visitor = peerPlayer("Visitor", "ranger.trk", 0x200);
    // Ties the player to the machine just added. The count looks at the kind of a player's
    // connection, and removing the connection later takes the player along.
    visitor.connection = uint8_t(c);
    gNetGame.addPlayer(visitor);
    if (k.bot) gNetGame.addBot("BotRacer 1");
    gNetGame.connections[c].kind = k.kind;
    SServerInfo info;
    getServerInfo(gNetGame, info);
    EXPECT_EQ(info.players, k.players);
    EXPECT_EQ(gNetGame.playerCount, k.bot ? 3 : 2) << "the players themselves stay listed";
    // Back to an ordinary connection before removal, so each row is undone the same way and the
    // next starts with the host's player alone.
    gNetGame.connections[c].kind = 0;
    gNetGame.removeConnection(c);
    if (k.bot) gNetGame.kickLastBot();
    ASSERT_EQ(gNetGame.playerCount, 1);
  }
}

// The receive buffer is cleared before each datagram, so a search request
// cut short reads its missing clock bytes as 0 and is answered all the same.
TEST_F(ServerSearchTest, LanHostAnswersSearchesCutShortWithTheBytesThatCame) {
  ScriptedPeer lan(game);
  gBroadcastDest = lan.address();
  host();
  gBroadcastDest = lan.address();
  struct SCase {
    int wireBytes;  // of the 8 a search request carries
    int32_t echo;
  };
  // The clock takes wire bytes 4 to 7, low byte first: 78 56 34 12. Six bytes on the wire
  // therefore bring 78 56, read as 0x5678, and a request of four or fewer brings no clock at all.
  const SCase cases[] = {{1, 0}, {4, 0}, {6, 0x5678}, {7, 0x345678}, {8, 0x12345678}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.wireBytes);
    ScriptedPeer searcher(game);
    SNetPacket request;
    buildValuePacket(request, kNetServerSearch, 0x12345678);
    // ScriptedPeer::send puts length - 4 bytes on the wire, so adding 4 sends exactly the wanted
    // number.
    request.length = 4 + c.wireBytes;
    searcher.send(request);
    poll(0.1);
    searcher.collect();
    const std::vector<SReceived> answers = searcher.take(kNetServerInfo);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].packet.length, kNetServerInfoLength);
    EXPECT_EQ(answers[0].packet.i32(8), c.echo);
    EXPECT_STREQ(readServerInfo(answers[0].packet.at(12, kServerInfoSize)).hostName, "Hostess");
  }
}

TEST_F(ServerSearchTest, OnlyALanServerAnswersSearches) {
  // The fixture neither hosts nor joins here, so a search request must go unanswered.
  ScriptedPeer searcher(game);
  searcher.sendValue(kNetServerSearch, 7);
  poll(0.1);
  searcher.collect();
  EXPECT_TRUE(searcher.take(kNetServerInfo).empty());
}

TEST_F(ServerSearchTest, RaceProgressOfLapsAndMinutes) {
  struct Case {
    const char* name;
    int state, raceType, laps, highestLap;
    float limit, remaining;
    int progress;
  };
  // Lap races report the highest lap, held to the lap count, so lap 7 of 3 gives 3. Race type 4 is
  // time limited and reports whole minutes driven: 600 - 430 = 170 seconds gives 2. A progress of
  // -1 means there is none to show.
  const Case cases[] = {
      {"lobby", 3, 2, 3, 1, 0, 0, -1},
      {"racing, lap 2", 5, 2, 3, 2, 0, 0, 2},
      {"kept within the laps", 5, 2, 3, 7, 0, 0, 3},
      {"no laps", 5, 2, 0, 1, 0, 0, -1},
      {"time limit: whole minutes", 5, 4, 10, 0, 600, 430, 2},
      {"time limit: not begun", 4, 4, 10, 0, 600, 600, 0},
  };
  // Static, so the service lambdas below can read the current row without capturing anything.
  static const Case* current = nullptr;
  SNetGameServices s = fakeServices();
  s.raceTimeLimit = [] { return current->limit; };
  s.raceTimeRemaining = [] { return current->remaining; };
  s.highestLapReached = [] { return current->highestLap; };
  setNetGameServices(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    current = &c;
    gNetGame.state = c.state;
    fake().raceType = c.raceType;
    fake().laps = c.laps;
    // -5 is no valid result, so a value left unwritten fails the checks.
    int laps = -5, progress = -5;
    getRaceProgressInfo(laps, progress);
    EXPECT_EQ(laps, c.laps);
    EXPECT_EQ(progress, c.progress);
  }
  // The state was written directly and no race was entered, so it is put back before TearDown
  // leaves the game.
  gNetGame.state = 0;
}

// ---------------------------------------------------------------- chat-server answers

class ChatServerAnswerTest : public NetProtocolTest {
 protected:
  void SetUp() override {
    NetProtocolTest::SetUp();
    // The first accepted answer fixes the public address, so one left over from another test would
    // hide this test's answer.
    gPublicAddr = IpAddrPort();
    gNetGame.chatServerCount = 3;
    for (int i = 0; i < 3; ++i) {
      gNetGame.chatServers[i] = SNetChatServer();
      gNetGame.chatServers[i].address = loopback();
    }
    // Servers 0 and 1 share the loopback address the scripted peer sends from; this one differs,
    // to show that an answer does not spill over to it.
    gNetGame.chatServers[2].address = IpAddr{{10, 1, 2, 3}};
  }
  void TearDown() override {
    gNetGame.chatServerCount = 0;
    gPublicAddr = IpAddrPort();
    NetProtocolTest::TearDown();
  }
};

TEST_F(ChatServerAnswerTest, ServersAtTheSendersAddressShareTheAnswer) {
  ScriptedPeer chat(game);
  IpAddrPort seen;
  seen.set(IpAddr{{203, 0, 113, 9}}, 0x1F90);  // 8080
  // Noted before the clock moves: 0.5 seconds here plus the 0.05 of the poll make the expected
  // ping of 0.55.
  const int32_t pinged = gNetClock;
  clock.addSeconds(0.5);
  chat.send(chatAnswer(pinged, seen, 0x01020304u));
  poll(0.05);
  // Servers are matched by IP address without the port, so one answer fills both loopback entries.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const SNetChatServer& s = gNetGame.chatServers[i];
    EXPECT_NEAR(s.ping, 0.55f, 0.01f);
    EXPECT_EQ(s.publicAddress, seen);
    EXPECT_EQ(s.reportedValue, 0x01020304);
    EXPECT_EQ(s.lastReply, gNetClock);
  }
  EXPECT_FLOAT_EQ(gNetGame.chatServers[2].ping, -1.0f);
  EXPECT_EQ(gPublicAddr, seen);
  EXPECT_EQ(getMyAddress(), seen);

  // A later answer reporting another port keeps the first address.
  IpAddrPort other = seen;
  other.port = 9999;
  // The server's own entry follows the newest answer, while the public address stays as first
  // learned.
  chat.send(chatAnswer(gNetClock, other, 5));
  poll(0.05);
  EXPECT_EQ(gPublicAddr, seen);
  EXPECT_EQ(gNetGame.chatServers[0].publicAddress, other);
}

TEST_F(ChatServerAnswerTest, OnlyAListedChatServerSetsThePublicAddress) {
  IpAddrPort seen;
  seen.set(IpAddr{{198, 51, 100, 7}}, 4000);
  IpAddrPort stranger;
  stranger.set(IpAddr{{192, 0, 2, 1}}, 27900);
  SNetPacket answer = chatAnswer(1, seen, 0);
  // Called directly, because a loopback peer cannot send from an address that is not on the list.
  receiveChatServerAnswer(gNetGame, stranger, answer, gNetClock);
  EXPECT_EQ(gPublicAddr.port, 0);
  // A short answer is dropped.
  IpAddrPort listed;
  listed.set(IpAddr{{10, 1, 2, 3}}, 27900);
  // The value starts at offset 20, so this cuts off just that: echo, address and port are all
  // there, yet the answer is refused whole.
  answer.length = 20;
  receiveChatServerAnswer(gNetGame, listed, answer, gNetClock);
  EXPECT_EQ(gPublicAddr.port, 0);
  answer.length = kNetChatServerAnswerLength;
  // The same packet at its full length is taken, so the length alone made the difference.
  receiveChatServerAnswer(gNetGame, listed, answer, gNetClock);
  EXPECT_EQ(gPublicAddr, seen);
  EXPECT_EQ(gNetGame.chatServers[2].publicAddress, seen);
}

// ---------------------------------------------------------------- transfer messages

struct STransferRequestSeen {
  int calls = 0;
  IpAddrPort from;
  int32_t id = 0;
};
// One shared record, because the hook lambda captures nothing. The test resets it first, so
// earlier calls are not counted.
STransferRequestSeen& transferSeen() {
  static STransferRequestSeen seen;
  return seen;
}

class TransferMessageTest : public NetProtocolTest {};

TEST_F(TransferMessageTest, RequestGoesToItsHookAndOffersAreIgnored) {
  transferSeen() = STransferRequestSeen();
  // Starts from the protocol's own hooks and replaces a single one, so the other handlers stay in
  // place.
  SNetGameHooks hooks = netProtocolHooks();
  hooks.receiveTrackTransferRequest = [](CNetGame&, const SNetPacket& packet, const IpAddrPort& from) {
    ++transferSeen().calls;
    transferSeen().from = from;
    transferSeen().id = packet.i32(8);
  };
  setNetGameHooks(hooks);
  ScriptedPeer peer(game);
  SNetPacket request;
  request.start(kNetTrackRequest);
  request.length = 32;
  request.put32(8, 77);
  peer.send(request);
  // These types go out right after the request and are read in the same poll. They must neither
  // reach the hook, whose count stays at 1, nor draw any reply.
  for (uint8_t type : {uint8_t(36), uint8_t(37), uint8_t(38), uint8_t(39), uint8_t(34)}) {
    SNetPacket other;
    other.start(type);
    other.length = 76;
    peer.send(other);
  }
  poll(0.1);
  EXPECT_EQ(transferSeen().calls, 1);
  EXPECT_EQ(transferSeen().from, peer.address());
  EXPECT_EQ(transferSeen().id, 77);
  peer.collect();
  EXPECT_TRUE(peer.inbox.empty());  // nobody is told to get lost
}

}  // namespace
}  // namespace nettest
