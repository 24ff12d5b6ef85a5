// Joining a game: the server's answers to join requests (accepts, repeats,
// refusals) and the client's requests, their spacing and the refusals it
// takes, each against a scripted peer on the loopback.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "net_protocol_support.h"

namespace {

using nettest::NetProtocolTest;
using nettest::ScriptedPeer;
using nettest::SReceived;

// The empty fixture only gives the server-side tests a suite name; the shared support header
// brings the helpers. A test hosts, lets a ScriptedPeer send a hand-made request, polls so that
// the server can answer, then collects the peer's packets and takes them out by type.
class JoinServer : public NetProtocolTest {};

TEST_F(JoinServer, AnAcceptComesInTwoChunksAndARepeatIsAcceptedAgainWithoutASecondConnection) {
  host();
  ScriptedPeer peer(game);
  peer.send(joinRequest(game));
  poll(0.3);
  peer.collect();
  std::vector<SReceived> accepts = peer.take(kNetJoinAccept);
  ASSERT_EQ(accepts.size(), 1u);
  // 756 bytes less the length word: 512 in the first chunk, 240 in the second.
  EXPECT_EQ(accepts[0].chunkSizes, (std::vector<int>{512, 240}));
  // The peer hands the packet over put together again, so this is the length of the whole accept
  // and not of a chunk.
  EXPECT_EQ(accepts[0].packet.length, kNetJoinAcceptLength);
  EXPECT_EQ(accepts[0].packet.i32(8), 1) << "the client's index in the block's list";
  // The settings block follows the index at byte 8. Entry 0 of its connections is the server
  // itself, which is why the first client gets index 1 and the list holds two.
  const SNetGameSettings block = readGameSettings(accepts[0].packet.at(12, kNetGameSettingsSize));
  ASSERT_EQ(block.connectionCount, 2);
  EXPECT_EQ(block.connections[1].address, peer.address());
  ASSERT_EQ(block.playerCount, 2);
  EXPECT_STREQ(block.players[0].name, "Hostess");
  EXPECT_STREQ(block.players[1].name, "Visitor");
  EXPECT_EQ(block.players[1].connection, 1);
  EXPECT_STREQ(block.trackName, "valley.sit");
  EXPECT_EQ(gNetGame.connectionCount, 2);
  EXPECT_EQ(gNetGame.playerCount, 2);
  EXPECT_EQ(nettest::fake().postedCount("Visitor joined the game"), 1);

  // A client repeats its request until an accept reaches it, so the server must answer again. It
  // has to know the address from the first time: the counts stay at two and the notice is not
  // posted once more.
  peer.send(joinRequest(game));
  poll(0.3);
  peer.collect();
  EXPECT_EQ(peer.take(kNetJoinAccept).size(), 1u) << "a repeat gets a fresh accept";
  EXPECT_EQ(gNetGame.connectionCount, 2);
  EXPECT_EQ(gNetGame.playerCount, 2);
  EXPECT_EQ(nettest::fake().postedCount("Visitor joined the game"), 1);
}

TEST_F(JoinServer, TheAddressOfADroppedConnectionJoinsAnew) {
  host();
  ScriptedPeer peer(game);
  acceptClient(peer);
  // The race runs and the client's machine is gone; its player stays.
  gNetGame.state = 5;
  // The drop is played by hand: the entry changes its kind but keeps its place, because players
  // name their connection by its index in this list.
  gNetGame.connections[1].kind = 1;
  peer.send(joinRequest(game));
  poll(0.3);
  peer.collect();
  ASSERT_EQ(peer.take(kNetJoinAccept).size(), 1u);
  // Server, dropped entry and new entry make three. The old entry gives up its address, so a
  // search by address can only find the new one.
  ASSERT_EQ(gNetGame.connectionCount, 3);
  EXPECT_EQ(gNetGame.connections[1].address.ip, gAnyAddr) << "the dropped entry no longer matches";
  EXPECT_EQ(gNetGame.connections[1].kind, 1);
  EXPECT_EQ(gNetGame.connections[2].address, peer.address());
  EXPECT_EQ(gNetGame.connections[2].kind, 2) << "a join during the race is a late join";
}

TEST_F(JoinServer, AJoinDuringARaceIsAcceptedWithTheHumanPlayersOnly) {
  host();
  gNetGame.addBot("BotRacer 1");
  ScriptedPeer first(game);
  acceptClient(first, "First");
  ASSERT_EQ(gNetGame.playerCount, 3);
  gNetGame.state = 5;  // the race runs
  ScriptedPeer late(game);
  late.send(joinRequest(game, "Late"));
  poll(0.3);
  late.collect();
  const std::vector<SReceived> accepts = late.take(kNetJoinAccept);
  ASSERT_EQ(accepts.size(), 1u);
  const SNetGameSettings block = readGameSettings(accepts[0].packet.at(12, kNetGameSettingsSize));
  // The server's own list has four players: Hostess, the computer player, First and Late. The
  // block leaves the computer player out and closes the gap, so First stands at index 1 although
  // it joined after the bot.
  ASSERT_EQ(block.playerCount, 3);
  EXPECT_STREQ(block.players[0].name, "Hostess");
  EXPECT_STREQ(block.players[1].name, "First");
  EXPECT_STREQ(block.players[2].name, "Late");
  EXPECT_EQ(gNetGame.playerCount, 4) << "the computer player still races";
}

// Runs a table of requests that must each bring exactly one refusal, with the right reason and no
// accept. Every case hosts a new game, since gNetGame and allowLateJoin are globals that keep what
// the case before it set.
TEST_F(JoinServer, JoinRequestsAreRefusedForTheirReasons) {
  struct Case {
    const char* what;
    std::function<void(NetProtocolTest&)> setUp;
    std::function<SNetPacket(const IpAddrPort&)> request;
    int reason;  // 0: no answer
    int value;
  };
  // Worked out once and used twice: the request carries it, and the refusal must send the same
  // value back.
  const int32_t wrongPassword = gamePasswordCheck("guess");
  const Case cases[] = {
      {"protocol 18", [](NetProtocolTest&) {},
       [](const IpAddrPort& g) { return joinRequest(g, "Visitor", 8, 0, 18); }, kJoinWrongProtocol, 0},
      {"wrong password", [](NetProtocolTest&) { gNetGame.setGamePassword("secret"); },
       [=](const IpAddrPort& g) { return joinRequest(g, "Visitor", 8, wrongPassword); }, kJoinWrongPassword,
       wrongPassword},
      {"late join off", [](NetProtocolTest&) {
         allowLateJoin = 0;
         gNetGame.state = 5;
       },
       [](const IpAddrPort& g) { return joinRequest(g); }, kJoinLateNotAllowed, 0},
      {"the game is full", [](NetProtocolTest&) { gNetGame.setMaxPlayers(2); },
       [](const IpAddrPort& g) {
         SNetPacket p = joinRequest(g);
         p.put32(36, 2);  // two players
         // Player records start at byte 40 and take 64 bytes each, so the second one begins at
         // 104. With the host's own player these two would make three, one more than the limit of
         // two set for this case.
         writePlayerState(nettest::peerPlayer("Second", "pickup.trk", 0x100, 1), p.at(40 + 64, 64));
         return p;
       },
       kJoinNoRoom, 0},
      {"the client allows one player", [](NetProtocolTest&) {},
       [](const IpAddrPort& g) { return joinRequest(g, "Visitor", 1); }, kJoinNoRoom, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gNetGame.leaveGame(false);
    gNetGame.setGamePassword(nullptr);
    gNetGame.setMaxPlayers(8);
    allowLateJoin = 1;
    host();
    // The case's change comes after the resets and host(), so it has the last word on the
    // password, limit and state that the request meets.
    c.setUp(*this);
    ScriptedPeer peer(game);
    peer.send(c.request(game));
    poll(0.2);
    peer.collect();
    const std::vector<SReceived> refusals = peer.take(kNetJoinRefused);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].packet.length, kNetJoinRefusedLength);
    EXPECT_EQ(refusals[0].packet.i32(8), c.reason);
    // Only this reason has its value checked: the client compares the echo with its own password
    // value before it believes the refusal.
    if (c.reason == kJoinWrongPassword) {
      EXPECT_EQ(refusals[0].packet.i32(12), c.value);
    }
    EXPECT_EQ(refusals[0].packet.i32(16), 19) << "the server's protocol";
    EXPECT_TRUE(peer.take(kNetJoinAccept).empty());
    // A refused peer must leave no entry behind; the one that remains is the server's own.
    EXPECT_EQ(gNetGame.connectionCount, 1);
  }
}

TEST_F(JoinServer, AMachineWithoutAGameRefusesUnlessItIsAboutToHostFromTheCommandLine) {
  // Nothing is hosted in either round. Mode 0 answers with kJoinNotServer; mode 1 stays silent, so
  // the client is not turned away and its next repeat can still find a running server.
  for (const int commandLine : {0, 1}) {
    SCOPED_TRACE(commandLine);
    gNetGame.commandLineMode = commandLine;
    ScriptedPeer peer(game);
    peer.send(joinRequest(game));
    poll(0.2);
    peer.collect();
    const std::vector<SReceived> refusals = peer.take(kNetJoinRefused);
    if (commandLine) {
      EXPECT_TRUE(refusals.empty()) << "a pending server ignores the request";
    } else {
      ASSERT_EQ(refusals.size(), 1u);
      EXPECT_EQ(refusals[0].packet.i32(8), kJoinNotServer);
    }
    // The list holds one entry even without a hosted game, so one means that nobody was added.
    EXPECT_EQ(gNetGame.connectionCount, 1);
  }
}

TEST_F(JoinServer, ThreeBotsMakeRoomForAClientThatAllowsTwoPlayers) {
  host();
  for (int i = 0; i < 3; ++i) {
    char name[32];
    makeBotName(gNetGame, name, sizeof name);
    gNetGame.addBot(name);
  }
  ASSERT_EQ(gNetGame.playerCount, 4);
  EXPECT_STREQ(gNetGame.players[3].state.name, "BotRacer 3");
  ScriptedPeer peer(game);
  // The client's limit of two counts for the whole game. Host, three bots and the visitor would be
  // five, so all three bots have to go before the visitor fits.
  peer.send(joinRequest(game, "Visitor", 2));
  poll(0.3);
  peer.collect();
  ASSERT_EQ(peer.take(kNetJoinAccept).size(), 1u);
  ASSERT_EQ(gNetGame.playerCount, 2);
  EXPECT_STREQ(gNetGame.players[0].state.name, "Hostess");
  EXPECT_STREQ(gNetGame.players[1].state.name, "Visitor");
  // postedCount finds a part of the text, so this one prefix counts the notices for all three
  // numbered bots.
  EXPECT_EQ(nettest::fake().postedCount("Removed BotRacer"), 3);
}

TEST_F(JoinServer, AClientsPlayerIsNeverAComputerPlayerAndAHugePlayerLimitIsKeptAs255) {
  host();
  ScriptedPeer peer(game);
  // 256 is the smallest limit that would turn into 0 if it were cut down to a byte, so it tells
  // clamping from truncation.
  SNetPacket request = joinRequest(game, "Visitor", 256);
  request.put8(40 + 60, 1);  // isBot of the first player
  peer.send(request);
  poll(0.3);
  peer.collect();
  ASSERT_EQ(peer.take(kNetJoinAccept).size(), 1u);
  ASSERT_EQ(gNetGame.connectionCount, 2);
  EXPECT_EQ(gNetGame.connections[1].maxPlayers, 255);
  ASSERT_EQ(gNetGame.playerCount, 2);
  EXPECT_EQ(gNetGame.players[1].state.isBot, 0);
  EXPECT_EQ(gNetGame.players[1].state.ready, 0);
  // The state packet cannot make it one either.
  SNetClientState state;
  state.playerCount = 1;
  state.players[0] = nettest::peerPlayer("Visitor", "ranger.trk", 0x200);
  state.players[0].isBot = 1;
  state.players[0].ready = 1;
  peer.sendStream(kNetClientStateStream, [&](COutStream& s) { writeClientStateStream(s, state); });
  poll(0.1);
  EXPECT_EQ(gNetGame.players[1].state.isBot, 0);
  // The ready flag came in the same packet as the bot flag. That it arrived shows the state was
  // applied and only isBot was put aside.
  EXPECT_EQ(gNetGame.players[1].state.ready, 1);
  // Back in the lobby after a race, the server keeps the client.
  gNetGame.enterLobby();
  EXPECT_EQ(gNetGame.connectionCount, 2);
}

// ---------------------------------------------------------------- the client's side

class JoinClient : public NetProtocolTest {};

// Runs the join loop on a simulated clock, 12000 frames of 2 ms or 24 seconds, and notes the time
// of each request. The gaps grow 0.325, 0.4225, 0.549 and so on; the tenth is about 3.45 and the
// next ones stay at 4. The thirteenth request falls near 21.9 seconds, so at least twelve are
// certain.
TEST_F(JoinClient, RequestsGoAtOnceThenFurtherApartByThreeTenthsUpToFourSeconds) {
  ScriptedPeer server(game);
  char message[256];
  ASSERT_TRUE(gNetGame.beginJoinGame(server.address(), message, sizeof message, nullptr)) << message;
  EXPECT_EQ(gNetGame.role, 2);
  EXPECT_EQ(gNetGame.state, 1);
  std::vector<double> times;
  const double step = 0.002;
  double now = 0;
  for (int frame = 0; frame < 12000; ++frame) {
    EXPECT_EQ(gNetGame.updateJoinGame(message, sizeof message), 0);
    server.collect();
    for (const SReceived& r : server.take(kNetJoinRequest)) {
      times.push_back(now);
      const SNetJoinRequest request = readJoinRequest(r.packet);
      EXPECT_EQ(request.protocol, 19);
      EXPECT_EQ(request.playerCount, 1);
      EXPECT_STREQ(request.players[0].name, "Hostess");
      EXPECT_EQ(request.server, server.address());
    }
    clock.addSeconds(step);
    now += step;
  }
  ASSERT_GE(times.size(), 12u);
  EXPECT_EQ(times[0], 0.0) << "the first request goes at once";
  double interval = 0.25;
  for (size_t i = 1; i < times.size(); ++i) {
    interval = std::min(interval * 1.3, 4.0);
    SCOPED_TRACE(i);
    // A request can only go out on a frame, so a gap may run over its interval by up to one step
    // but must not fall short of it. The 1e-6 takes up the rounding of the summed times.
    EXPECT_GT(times[i] - times[i - 1], interval - 1e-6);
    EXPECT_LE(times[i] - times[i - 1], interval + step + 1e-6);
  }
}

TEST_F(JoinClient, APasswordRefusalCountsOnlyWhenItEchoesThisClientsValue) {
  gNetGame.setGamePassword("letmein");
  ScriptedPeer server(game);
  char message[256];
  ASSERT_TRUE(gNetGame.beginJoinGame(server.address(), message, sizeof message, nullptr));
  EXPECT_EQ(gNetGame.updateJoinGame(message, sizeof message), 0);
  server.collect();
  const std::vector<SReceived> requests = server.take(kNetJoinRequest);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].packet.i32(24), gamePasswordCheck("LETMEIN")) << "the check value ignores letter case";
  SNetPacket refusal;
  // This refusal has the right reason but answers some other password. Were it believed, the
  // client would give up although its own password had not been judged.
  buildJoinRefusal(refusal, kJoinWrongPassword, gamePasswordCheck("other"));
  server.send(refusal);
  clock.addSeconds(0.01);
  EXPECT_EQ(gNetGame.updateJoinGame(message, sizeof message), 0) << "a refusal for another password is ignored";
  buildJoinRefusal(refusal, kJoinWrongPassword, gamePasswordCheck("letmein"));
  server.send(refusal);
  clock.addSeconds(0.01);
  EXPECT_EQ(gNetGame.updateJoinGame(message, sizeof message), kJoinWrongPassword);
  // A refusal that counts ends the attempt: role and state return to 0, and the update returns the
  // reason in place of 0.
  EXPECT_EQ(gNetGame.role, 0);
  EXPECT_EQ(gNetGame.state, 0);
}

TEST_F(JoinClient, AnAcceptPutsTheClientInTheLobbyWithTheServersSettings) {
  ScriptedPeer server(game);
  joinPeer(server);
  EXPECT_EQ(gNetGame.role, 2);
  EXPECT_EQ(gNetGame.state, 3);
  EXPECT_EQ(gNetGame.serverConnection, 0);
  EXPECT_EQ(gNetGame.myConnection, 1);
  EXPECT_EQ(gNetGame.playerCount, 2);
  // The accept brings serial 1. The client tests in the lobby build on this: a block with serial 2
  // is the first that counts as newer.
  EXPECT_EQ(gSettingsSerial, 1);
  EXPECT_EQ(gStateUnconfirmed, 0) << "the server holds this machine's player rightly";
  EXPECT_STREQ(gServerTrackName, "valley.sit");
  EXPECT_EQ(gMissingServerTrack, 0);
  EXPECT_EQ(nettest::fake().postedCount("Track changed"), 0) << "the accept shows no changes";
}

TEST_F(JoinClient, TheChatStatusGoesAtOnceWhenAcceptedAndWaitsItsSecondOnOtherChanges) {
  nettest::recordChatStatus();
  ScriptedPeer server(game);
  joinPeer(server);
  const std::vector<bool>& calls = nettest::chatStatusCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(calls.back()) << "accepted into a game: the status is announced at once";
  // Empties the record so that the next check sees only the settings change. The reference taken
  // above names the same list, so it must be read before this line.
  nettest::chatStatusCalls().clear();
  gNetGame.setGamePassword("secret");
  EXPECT_EQ(nettest::chatStatusCalls(), std::vector<bool>{false}) << "a settings change waits its second";
}

}  // namespace
