// The lobby between a server and its clients: settings changes raise the
// serial and reach the clients, which apply them, tell the player, check
// their own players and acknowledge; the start of a race; the handlers'
// refusal of strangers and of packets out of place.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "net_protocol_support.h"

namespace {

using nettest::NetProtocolTest;
using nettest::ScriptedPeer;
using nettest::SReceived;

// Unpacks a settings packet from its stream form into the raw layout and reads the block there. It
// starts at byte 8, not at 12 as in a join accept, because no client index comes before it. The
// check is an EXPECT since gtest's ASSERT macros cannot be used in a function that returns a
// value.
SNetGameSettings settingsOf(const SReceived& r) {
  SNetPacket raw;
  EXPECT_TRUE(rawFromStreamPacket(r.packet, raw));
  return readGameSettings(raw.at(8, kNetGameSettingsSize));
}

// The tests here use two ways to let time pass. poll() lets packets in and handles them; lobby()
// also runs lobby frames, which send settings and decide on the start, and it returns 5 when the
// race starts and 4 while the lobby goes on.
class LobbyServer : public NetProtocolTest {};

TEST_F(LobbyServer, TwoChangesInOneFrameRaiseTheSerialTwiceAndOnlyTheLatestSettingsGoOut) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  // The serial is read after the client was accepted, so that only the two changes below are
  // counted.
  const int32_t before = gSettingsSerial;
  nettest::fake().laps = 5;
  gNetGame.localSettingsChanged();
  nettest::fake().current = 1;
  gNetGame.localSettingsChanged();
  EXPECT_EQ(gSettingsSerial, before + 2);
  lobby(0.05);
  client.collect();
  std::vector<SReceived> sent = client.take(kNetGameSettingsStream);
  // Each change raises the serial at once, but the sending waits for the lobby frame, which writes
  // the settings as they stand then. One block therefore carries both the five laps and the new
  // track.
  ASSERT_EQ(sent.size(), 1u);
  const SNetGameSettings block = settingsOf(sent[0]);
  EXPECT_EQ(block.serial, before + 2);
  EXPECT_EQ(block.laps, 5);
  EXPECT_STREQ(block.trackName, "canyon.sit");
  // Unacknowledged, the settings go again (at least 0.2 s later); acknowledged, never.
  lobby(0.3);
  client.collect();
  EXPECT_EQ(client.take(kNetGameSettingsStream).size(), 1u);
  client.sendValue(kNetSettingsAck, before + 2);
  // Two seconds would hold many repeats at the earlier pace, so an empty result shows that the
  // acknowledgement ended them.
  lobby(2.0);
  client.collect();
  EXPECT_TRUE(client.take(kNetGameSettingsStream).empty());
  EXPECT_EQ(gNetGame.connections[1].settingsAcked, before + 2);
}

TEST_F(LobbyServer, KingOfTheHillAndBombTagDealARandomGridAndTellTheClients) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  gNetGame.setVehicleCollisions(1);
  gNetGame.setGridOrder(0);
  for (int type : {4, 5}) {
    SCOPED_TRACE(type);
    gNetGame.setGridOrder(0);
    // Only the race type is changed, without a call to localSettingsChanged(); the lobby frame has
    // to notice by itself that this type needs another grid.
    nettest::fake().raceType = type;
    const int32_t before = gSettingsSerial;
    lobby(0.05);
    EXPECT_EQ(gNetGame.gridOrder, 2);
    EXPECT_EQ(gSettingsSerial, before + 1) << "a new grid is a change of the settings";
    // Further frames find grid order 2 already set and leave the serial alone. If each frame
    // raised it, no client could ever hold the latest settings and the race would not start.
    lobby(0.05);
    EXPECT_EQ(gSettingsSerial, before + 1) << "once only";
  }
}

TEST_F(LobbyServer, AChunkFromAClientCountsAsHearingFromIt) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  ASSERT_EQ(gNetGame.findConnection(client.address()), 1);
  // The first of two chunks of a big packet: nothing to hand on yet.
  SNetPacket chunk;
  chunk.length = kChunkHeaderSize + 4;
  chunk.setType(kChunkType);
  chunk.put32(8, 77);
  chunk.put16(12, 0);
  chunk.put16(14, 4);
  // A time well past the last one, which no earlier packet can have left there.
  const int32_t time = gNetGame.connections[1].lastReceived + 12345;
  // The chunk is handed straight to the dispatcher with a chosen time instead of going over the
  // loopback, so the stored time can be compared exactly.
  dispatchNetPacket(gNetGame, client.address(), chunk, true, time);
  EXPECT_EQ(gNetGame.connections[1].lastReceived, time);
}

// Each case first puts everything in order for a server and one client, then breaks one condition
// and runs lobby frames. The race must start, result 5, only if nothing that matters was broken.
TEST_F(LobbyServer, TheRaceStartsOnlyWhenEveryHumanIsReadyHasTheTrackAndHoldsTheLatestSettings) {
  struct Case {
    const char* what;
    std::function<void()> change;
    int result;
  };
  // The case with a serial beyond the server's still starts the race: the acknowledged serial has
  // to be at least the current one, not equal to it.
  const Case cases[] = {
      {"everything in order", [] {}, 5},
      {"the client is not ready", [] { gNetGame.players[1].state.ready = 0; }, 4},
      {"the client lacks the track", [] { gNetGame.connections[1].trackStatus = 1; }, 4},
      {"the client holds older settings", [] { gNetGame.connections[1].settingsAcked = gSettingsSerial - 1; }, 4},
      {"the client acknowledged beyond the serial", [] { gNetGame.connections[1].settingsAcked = gSettingsSerial + 1; }, 5},
      {"the server's player is not ready", [] { gNetGame.players[0].state.ready = 0; }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gNetGame.leaveGame(false);
    host();
    gNetGame.setPlayerReady(0, true);
    ASSERT_TRUE(gNetGame.isPlayerReady(0));
    ScriptedPeer client(game);
    acceptClient(client);
    gNetGame.players[1].state.ready = 1;
    // Set by hand and last, after the joining is done, because changes to the player list can
    // raise the serial and leave an earlier value behind.
    gNetGame.connections[1].settingsAcked = gSettingsSerial;
    c.change();
    // Cleared so that a count left by an earlier case cannot pass for this one's. A start sets it
    // to the number of players, here two; without a start it stays 0.
    gNetGame.garageSyncCount = 0;
    EXPECT_EQ(lobby(0.05), c.result);
    EXPECT_EQ(gNetGame.garageSyncCount, c.result == 5 ? gNetGame.playerCount : 0);
  }
  // Alone with a bot, the server never starts.
  gNetGame.leaveGame(false);
  host();
  gNetGame.setPlayerReady(0, true);
  gNetGame.addBot("BotRacer 1");
  // Here every player is ready, the bot included, so readiness alone would let the race begin.
  // What is lacking is a second human.
  EXPECT_EQ(lobby(0.05), 4);
  EXPECT_EQ(gNetGame.players[1].state.ready, 1) << "a bot is always ready";
}

TEST_F(LobbyServer, AClientStateUpdatesItsPlayersAndAWrongLocalNumberDropsTheClient) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  SNetClientState state;
  state.trackStatus = 2;
  state.playerCount = 1;
  state.players[0] = nettest::peerPlayer("Renamed", "hauler.trk", 0x300);
  state.players[0].ready = 1;
  client.sendStream(kNetClientStateStream, [&](COutStream& s) { writeClientStateStream(s, state); });
  // The state has been sent but is not handled before poll(), so this is still the serial from
  // before the change.
  const int32_t before = gSettingsSerial;
  poll(0.05);
  EXPECT_STREQ(gNetGame.players[1].state.name, "Renamed");
  EXPECT_STREQ(gNetGame.players[1].state.truckName, "hauler.trk");
  EXPECT_EQ(gNetGame.connections[1].trackStatus, 2);
  // Name, truck and track status changed together in one packet, and that counts as a single
  // change of the settings.
  EXPECT_EQ(gSettingsSerial, before + 1);

  // A client numbers its own players from 0 in the order it lists them. The first one now claims
  // number 1, which the server answers by dropping the whole client, not by skipping the player.
  state.players[0].localIndex = 1;
  client.sendStream(kNetClientStateStream, [&](COutStream& s) { writeClientStateStream(s, state); });
  poll(0.05);
  // In the lobby the entry leaves the list, so only the server remains. During a race a dropped
  // entry keeps its place, as the join tests show.
  EXPECT_EQ(gNetGame.connectionCount, 1) << "the client is dropped";
  EXPECT_EQ(nettest::fake().postedCount("Renamed disconnected due to a network error."), 1);
  client.collect();
  const std::vector<SReceived> notices = client.take(kNetDisconnect);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices[0].packet.i32(8), kDisconnectRejected);
}

// Checks the problem bits for a truck whose checksum differs from the server's copy. The mismatch
// gives 0x04 in both cases; 0x80 is added only while some class is shut out, and with it the
// player cannot be ready.
TEST_F(LobbyServer, APlayerWhoseTruckDiffersCannotBeReadyUnlessEveryClassIsAllowed) {
  struct Case {
    int allowed;
    uint8_t problems;
  };
  // Bit n-1 stands for class n: 7 allows classes 1 to 3, and 31 sets all five bits.
  for (const Case c : {Case{7, 0x84}, Case{31, 0x04}}) {
    SCOPED_TRACE(c.allowed);
    allowedVehicleClasses = c.allowed;
    gNetGame.leaveGame(false);
    host();
    ScriptedPeer client(game);
    SNetPacket request = joinRequest(game);
    // Overwrites the checksum in the first player record, 52 bytes into the record that starts at
    // byte 40.
    request.put32(40 + 52, 0x999);  // the client's copy of ranger.trk checks otherwise
    client.send(request);
    poll(0.3);
    ASSERT_EQ(gNetGame.playerCount, 2);
    EXPECT_EQ(gNetGame.players[1].state.problems, c.problems);
  }
  // This machine's own player with such a problem is blocked from being ready.
  allowedVehicleClasses = 7;
  gNetGame.leaveGame(false);
  // The player's state takes its checksum when the game is hosted. The copy is changed before
  // host() and put back after it, so the stored 0x101 no longer agrees with the truck's 0x100.
  nettest::fake().trucks[0].checksum = 0x101;
  host();
  nettest::fake().trucks[0].checksum = 0x100;
  // No lobby frame runs here, so the problems are worked out by a direct call before the ready
  // choice is tried.
  gNetGame.players[0].state.problems = computePlayerProblems(gNetGame.players[0].state);
  EXPECT_EQ(gNetGame.players[0].state.problems, 0x84);
  gNetGame.setPlayerReady(0, true);
  EXPECT_FALSE(gNetGame.isPlayerReady(0)) << "a blocked player's ready choice is stored as false";
}

TEST_F(LobbyServer, ABotGetsAnAllowedTruckThatNobodyElseDrives) {
  // Class 1 is shut out and the host takes the class 2 truck, so the hauler is the only choice
  // left for the bot.
  allowedVehicleClasses = 2 | 4;  // classes 2 and 3
  nettest::fake().localTrucks = {1};  // the server's player drives the class-2 truck
  host();
  // Ten rounds, so that a pick that was right only by luck would hardly get through. The bot is
  // removed each time, which frees its truck and puts the next bot at index 1 again.
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE(trial);
    gNetGame.addBot("BotRacer 1");
    ASSERT_EQ(gNetGame.playerCount, 2);
    EXPECT_STREQ(gNetGame.players[1].state.truckName, "hauler.trk");
    EXPECT_EQ(gNetGame.players[1].state.problems, 0);
    gNetGame.removePlayer(1);
  }
  EXPECT_EQ(nettest::fake().postedCount("Added BotRacer 1"), 10);
}

// Follows one lobby frame that has two things to do: a join request to answer and a computer
// player to remove. The request is handled first, so the accept still lists three players, and the
// settings sent afterwards must correct that to two.
TEST_F(LobbyServer, ATrackWithoutACourseTakesTheComputerPlayersOutAndEveryClientLearnsIt) {
  host();
  gNetGame.addBot("BotRacer 1");
  // The host picks the track without a course; a join request waits.
  nettest::fake().current = 1;
  gNetGame.localSettingsChanged();
  ScriptedPeer client(game);
  client.send(joinRequest(game));
  // Adding the bot posted a notice with its name; without clearing it, the check for silence below
  // would fail.
  nettest::fake().posted.clear();
  lobby(0.05);
  ASSERT_EQ(gNetGame.playerCount, 2);
  EXPECT_STREQ(gNetGame.players[1].state.name, "Visitor");
  EXPECT_EQ(nettest::fake().postedCount("BotRacer 1"), 0) << "taken out without a word";
  poll(0.3);  // the accept's second chunk
  client.collect();
  const std::vector<SReceived> accepts = client.take(kNetJoinAccept);
  ASSERT_EQ(accepts.size(), 1u);
  const SNetGameSettings accepted = readGameSettings(accepts[0].packet.at(12, kNetGameSettingsSize));
  EXPECT_EQ(accepted.playerCount, 3) << "accepted before the lobby frame took the computer player out";
  // The settings that follow carry a higher serial, so that the client applies them.
  const std::vector<SReceived> sent = client.take(kNetGameSettingsStream);
  ASSERT_FALSE(sent.empty());
  const SNetGameSettings latest = settingsOf(sent.back());
  // With an equal serial the client would take the block for one it already has and go on showing
  // the computer player.
  EXPECT_GT(latest.serial, accepted.serial);
  EXPECT_EQ(latest.playerCount, 2);
}

TEST_F(LobbyServer, DuringARaceOnlyTheStateOfAClientThatJoinedLateIsTaken) {
  host();
  ScriptedPeer launched(game);
  acceptClient(launched, "Launched");
  // The state is switched between the two joins, and that alone makes the difference: the first
  // client was there before the race, while the second gets kind 2.
  gNetGame.state = 5;  // the race runs
  ScriptedPeer late(game);
  acceptClient(late, "Late");
  ASSERT_EQ(gNetGame.connectionCount, 3);
  ASSERT_EQ(gNetGame.connections[2].kind, 2);
  struct Case {
    ScriptedPeer* peer;
    const char* name;
    const char* truck;
  };
  // Each sends its player in the hauler; only the late joiner's choice is taken.
  for (const Case& c : {Case{&launched, "Launched", "ranger.trk"}, Case{&late, "Late", "hauler.trk"}}) {
    SCOPED_TRACE(c.name);
    SNetClientState state;
    state.playerCount = 1;
    state.players[0] = nettest::peerPlayer(c.name, "hauler.trk", 0x300);
    c.peer->sendStream(kNetClientStateStream, [&](COutStream& s) { writeClientStateStream(s, state); });
    poll(0.05);
    // The player is looked up by connection and local number, so the check does not depend on its
    // place in the list.
    const int player = gNetGame.findPlayer(gNetGame.findConnection(c.peer->address()), 0);
    ASSERT_GE(player, 0);
    // The first client's truck is already in the race, so its packet changes nothing and it keeps
    // the ranger it joined with.
    EXPECT_STREQ(gNetGame.players[player].state.truckName, c.truck);
  }
}

// A client may bring a second player after it has joined. Host and visitor already make two, so a
// limit of 8 lets the third in and a limit of 2 does not; the visitor itself stays in both cases.
TEST_F(LobbyServer, AClientsSecondPlayerJoinsOnlyWhenTheGameHasRoomForIt) {
  struct Case {
    int maxPlayers;
    int players;
  };
  for (const Case c : {Case{8, 3}, Case{2, 2}}) {
    SCOPED_TRACE(c.maxPlayers);
    gNetGame.leaveGame(false);
    host();
    ScriptedPeer client(game);
    acceptClient(client);
    // The limit is lowered only after the client is in, so that it decides about the second player
    // and not about the join.
    gNetGame.setMaxPlayers(c.maxPlayers);
    SNetClientState state;
    state.playerCount = 2;
    state.players[0] = nettest::peerPlayer("Visitor", "ranger.trk", 0x200);
    state.players[1] = nettest::peerPlayer("Second", "pickup.trk", 0x100, 1);
    client.sendStream(kNetClientStateStream, [&](COutStream& s) { writeClientStateStream(s, state); });
    poll(0.05);
    EXPECT_EQ(gNetGame.playerCount, c.players);
    // Connection 1 with local number 1 is the second player; a negative result means that it was
    // not added.
    EXPECT_EQ(gNetGame.findPlayer(1, 1) >= 0, c.players == 3);
  }
}

TEST_F(LobbyServer, BackInTheLobbyAfterARaceNobodyIsReady) {
  host();
  gNetGame.setPlayerReady(0, true);
  ScriptedPeer client(game);
  acceptClient(client);
  SNetClientState state;
  state.playerCount = 1;
  state.players[0] = nettest::peerPlayer("Visitor", "ranger.trk", 0x200);
  state.players[0].ready = 1;
  client.sendStream(kNetClientStateStream, [&](COutStream& s) { writeClientStateStream(s, state); });
  poll(0.05);
  ASSERT_EQ(gNetGame.players[0].state.ready, 1);
  ASSERT_EQ(gNetGame.players[1].state.ready, 1);
  gNetGame.state = 5;  // the race ran
  gNetGame.enterLobby();
  EXPECT_EQ(gNetGame.players[0].state.ready, 0);
  EXPECT_EQ(gNetGame.players[1].state.ready, 0);
  // The host's ready choice is kept apart from the flag in the player list, so both have to be
  // cleared.
  EXPECT_FALSE(gNetGame.isPlayerReady(0)) << "the host chooses again";
  // Result 4 shows what the clearing is for: with the old flags in place, the first lobby frame
  // could start another race straight away.
  EXPECT_EQ(lobby(0.05), 4);
}

TEST_F(LobbyServer, SyncRepliesCountOnlyWhileTheMachinesMeetAndNeverGoBack) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  client.sendValue(kNetSyncReply, 3);
  poll(0.05);
  // The same reply that counts a few lines below is passed over here, because the state is still
  // that of the lobby.
  EXPECT_EQ(gNetGame.connections[1].syncCode, 0) << "in the lobby";
  gNetGame.state = 4;  // the machines meet before a race
  client.sendValue(kNetSyncReply, 3);
  poll(0.05);
  EXPECT_EQ(gNetGame.connections[1].syncCode, 3);
  // Replies can arrive out of order, so the server keeps the highest code it has seen; 2 after 3
  // changes nothing.
  client.sendValue(kNetSyncReply, 2);
  poll(0.05);
  EXPECT_EQ(gNetGame.connections[1].syncCode, 3) << "an older reply";
}

// The host drives a class 1 pickup, and each case allows other classes. The switch goes to another
// truck of the same model in the highest class allowed; where the model has none, the truck stays
// and nothing is posted.
TEST_F(LobbyServer, ATruckOfAClassNotAllowedBecomesTheHighestAllowedClassOfItsModel) {
  struct Case {
    int allowed;
    int truck;           // the local player's truck after a lobby frame
    const char* notice;  // what the player is told, "" nothing
  };
  const Case cases[] = {
      {2 | 4, 3, "Hostess: Class 1 vehicle not allowed, changing to Class 3"},
      {2, 4, "Hostess: Class 1 vehicle not allowed, changing to Class 2"},
      {1, 0, ""},  // allowed as it is
      {8, 0, ""},  // only career trucks: nothing to change to
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    gNetGame.leaveGame(false);
    nettest::SFakeGame& g = nettest::fake();
    // Two more models of the pickup, the class-3 one listed first.
    g.trucks.resize(3);
    g.trucks.push_back({"pickup3.trk", "Pickup", 3, 0x130});
    g.trucks.push_back({"pickup2.trk", "Pickup", 2, 0x120});
    g.localTrucks = {0};
    g.posted.clear();
    allowedVehicleClasses = c.allowed;
    host();
    lobby(0.1);
    EXPECT_EQ(g.localTrucks[0], c.truck);
    // Several frames run in that tenth of a second, yet the notice comes once: after the switch
    // the truck is allowed and there is nothing more to change.
    EXPECT_EQ(g.postedCount("vehicle not allowed"), c.notice[0] ? 1 : 0);
    if (c.notice[0]) {
      EXPECT_EQ(g.postedCount(c.notice), 1);
    }
    EXPECT_STREQ(gNetGame.players[0].state.truckName, g.trucks[size_t(c.truck)].file.c_str());
  }
}

// Back in the lobby after a race nobody is ready again but the computer
// player, which is always ready: every settings block that goes out to the
// client from then on says so, as the server's own list does.
TEST_F(LobbyServer, AfterARaceEveryClientSeesTheComputerPlayerReadyAndTheHumansNot) {
  nettest::fake().current = 0;  // valley.sit: computer drivers have a course there
  host();
  gNetGame.addBot("BotRacer 1");
  ScriptedPeer client(game);
  acceptClient(client);
  ASSERT_EQ(gNetGame.playerCount, 3);
  gNetGame.setPlayerReady(0, true);
  // Sets every flag straight in the list, as it stands when a race starts, so that enterLobby()
  // has something to clear for the humans and to keep for the bot.
  for (int i = 0; i < gNetGame.playerCount; ++i) gNetGame.players[i].state.ready = 1;
  gNetGame.state = 5;  // racing

  gNetGame.enterLobby();
  lobby(0.6);
  client.collect();
  const std::vector<SReceived> sent = client.take(kNetGameSettingsStream);
  ASSERT_FALSE(sent.empty());
  // All blocks are looked at, not only the last, since a client may apply any of them and would
  // show a wrong flag until the next one came.
  for (size_t k = 0; k < sent.size(); ++k) {
    SCOPED_TRACE("settings block " + std::to_string(k + 1));
    const SNetGameSettings block = settingsOf(sent[k]);
    ASSERT_EQ(block.playerCount, 3);
    for (int i = 0; i < block.playerCount; ++i) {
      SCOPED_TRACE(block.players[i].name);
      // One comparison covers both kinds of player: 1 and 1 for the computer player, 0 and 0 for a
      // human.
      EXPECT_EQ(block.players[i].ready, block.players[i].isBot);
    }
  }
  for (int i = 0; i < gNetGame.playerCount; ++i) {
    SCOPED_TRACE(gNetGame.players[i].state.name);
    EXPECT_EQ(gNetGame.players[i].state.ready, gNetGame.players[i].state.isBot) << "the server's list";
  }
}

// ---------------------------------------------------------------- the client's side

class LobbyClient : public NetProtocolTest {};

// A client back in the lobby after a race keeps the server's computer
// player ready, as the server's list has it, and its humans not.
TEST_F(LobbyClient, AfterARaceTheServersComputerPlayerStaysReady) {
  ScriptedPeer server(game);
  // joinPeer() returns the block the scripted server accepted with. The client tests alter this
  // copy, raise its serial above 1 and send it back as the server's new settings.
  SNetGameSettings block = joinPeer(server);
  block.serial = 2;
  block.playerCount = 3;
  // The last argument is the local number. A machine's own players have 0 or 1, so 255 cannot be
  // mistaken for one of them.
  block.players[2] = nettest::peerPlayer("BotRacer 1", "ranger.trk", 0x200, 255);
  block.players[2].isBot = 1;
  block.players[2].ready = 1;
  block.players[0].ready = 1;
  server.sendStream(kNetGameSettingsStream, [&](COutStream& s) { writeGameSettingsStream(s, block); });
  lobby(0.05);
  ASSERT_EQ(gNetGame.playerCount, 3);
  ASSERT_EQ(gNetGame.players[2].state.ready, 1);
  gNetGame.state = 5;  // racing

  gNetGame.enterLobby();
  for (int i = 0; i < gNetGame.playerCount; ++i) {
    SCOPED_TRACE(gNetGame.players[i].state.name);
    EXPECT_EQ(gNetGame.players[i].state.ready, gNetGame.players[i].state.isBot);
  }
}

TEST_F(LobbyClient, ATrackItLacksIsReportedAndBlocksReadyAndTheSettingsAreAcknowledged) {
  ScriptedPeer server(game);
  SNetGameSettings block = joinPeer(server);
  block.serial = 2;
  std::strcpy(block.trackName, "missing.sit");
  // The client acknowledges only a block that describes it rightly. If the server still listed
  // another track status here, the client would send its state again in place of the
  // acknowledgement expected below.
  block.connections[1].trackStatus = 1;  // as this machine will report it
  server.sendStream(kNetGameSettingsStream, [&](COutStream& s) { writeGameSettingsStream(s, block); });
  EXPECT_EQ(lobby(0.05), 4);
  EXPECT_EQ(nettest::fake().postedCount("Track changed to missing.sit"), 1);
  EXPECT_EQ(nettest::fake().postedCount("You don't have this track"), 1);
  for (const nettest::SPosted& p : nettest::fake().posted) {
    if (p.text == "Track changed to missing.sit") {
      EXPECT_EQ(p.type, 128u);
    }
    if (p.text == "You don't have this track") {
      EXPECT_EQ(p.type, 2u);
    }
  }
  EXPECT_EQ(gMissingServerTrack, 1);
  EXPECT_EQ(computeTrackStatus(gNetGame), 1);
  server.collect();
  std::vector<SReceived> acks = server.take(kNetSettingsAck);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].packet.i32(8), 2);
  // The missing track turns the choice into false. Nothing about the player has changed then, so a
  // whole second of frames brings no state packet.
  gNetGame.setPlayerReady(0, true);
  EXPECT_FALSE(gNetGame.isPlayerReady(0));
  lobby(1.0);
  server.collect();
  EXPECT_TRUE(server.take(kNetClientStateStream).empty()) << "a blocked ready sends nothing";
}

// A full game that holds none of this machine's players takes its local
// players back, but the race object keeps the one it cannot be without.
TEST_F(LobbyClient, AFullGameWithoutThisMachinesPlayersKeepsItsFirstLocalPlayer) {
  ScriptedPeer server(game);
  SNetGameSettings block = joinPeer(server);
  // This machine now has two local players, neither of whom is in the server's list. With all
  // eight places taken, "Second" is withdrawn and "Hostess" stays.
  nettest::fake().localNames.push_back("Second");
  nettest::fake().localTrucks.push_back(0);
  block.serial = 2;
  // Eight players of four other machines, two each (what one machine can
  // bring), this machine listed without any.
  ScriptedPeer third(game), fourth(game), fifth(game);
  const ScriptedPeer* others[3] = {&third, &fourth, &fifth};
  block.connectionCount = 5;
  for (int c = 2; c < 5; ++c) {
    // Copying the server's entry fills the remaining fields with valid values; each entry then
    // gets the address of a peer of its own, so that no two are alike.
    block.connections[c] = block.connections[0];
    block.connections[c].address = others[c - 2]->address();
  }
  const int machines[4] = {0, 2, 3, 4};
  block.playerCount = 8;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "Guest" + std::to_string(i);
    // Dividing the index by two gives the machine and the remainder gives the local number:
    // players 0 and 1 belong to connection 0, players 2 and 3 to connection 2, and 6 and 7 to
    // connection 4. Connection 1, this machine, never comes up.
    block.players[i] = nettest::peerPlayer(name.c_str(), "hauler.trk", 0x300, i % kNetMaxLocalPlayers);
    block.players[i].connection = uint8_t(machines[i / kNetMaxLocalPlayers]);
  }
  server.sendStream(kNetGameSettingsStream, [&](COutStream& s) { writeGameSettingsStream(s, block); });
  lobby(0.05);
  EXPECT_FALSE(gNetGame.hasFreeSlot());
  EXPECT_EQ(nettest::fake().localNames, std::vector<std::string>{"Hostess"});
}

TEST_F(LobbyClient, OnlyTheLatestOfTwoSettingsIsAppliedAndBothAcknowledgementsCarryIt) {
  ScriptedPeer server(game);
  SNetGameSettings block = joinPeer(server);
  SNetGameSettings newer = block, older = block;
  newer.serial = 7;
  newer.laps = 7;
  older.serial = 6;
  older.laps = 6;
  // The newer block is sent first, so a client that simply applied whatever came last would end up
  // with six laps.
  server.sendStream(kNetGameSettingsStream, [&](COutStream& s) { writeGameSettingsStream(s, newer); });
  server.sendStream(kNetGameSettingsStream, [&](COutStream& s) { writeGameSettingsStream(s, older); });
  lobby(0.05);
  EXPECT_EQ(nettest::fake().laps, 7);
  EXPECT_EQ(gSettingsSerial, 7);
  EXPECT_EQ(nettest::fake().postedCount("Lap count changed to 7"), 1);
  server.collect();
  const std::vector<SReceived> acks = server.take(kNetSettingsAck);
  // Each block that arrives is answered, but the acknowledgement names the serial the client
  // holds, so the older block is answered with 7 as well.
  ASSERT_EQ(acks.size(), 2u);
  for (const SReceived& ack : acks) EXPECT_EQ(ack.packet.i32(8), 7);
}

TEST_F(LobbyClient, AServerHoldingTheWrongTeamGetsTheStateAgainAndNoAcknowledgement) {
  ScriptedPeer server(game);
  SNetGameSettings block = joinPeer(server);
  block.serial = 2;
  block.teamMode = 1;  // teams on, the players choose
  server.sendStream(kNetGameSettingsStream, [&](COutStream& s) { writeGameSettingsStream(s, block); });
  lobby(0.05);
  EXPECT_EQ(nettest::fake().postedCount("Team mode is now ON"), 1);
  EXPECT_EQ(nettest::fake().postedCount("Server controlled teams are OFF"), 1);
  server.collect();
  EXPECT_EQ(server.take(kNetSettingsAck).size(), 1u);
  // Drops what the first exchange left, so that the checks below concern only the block with
  // serial 3.
  server.clear();

  // The choice is made on this machine alone, so the next block from the server contradicts it.
  gLocalChoices[0].team = 1;  // the player picks the other team
  block.serial = 3;           // the server still lists team 0
  server.sendStream(kNetGameSettingsStream, [&](COutStream& s) { writeGameSettingsStream(s, block); });
  lobby(0.5);
  server.collect();
  // The missing acknowledgement holds the race back: the server starts only when each client has
  // acknowledged the latest serial, so it cannot start with a wrong team in its list.
  EXPECT_TRUE(server.take(kNetSettingsAck).empty());
  std::vector<SReceived> states = server.take(kNetClientStateStream);
  ASSERT_FALSE(states.empty());
  SNetPacket raw;
  ASSERT_TRUE(rawFromStreamPacket(states[0].packet, raw));
  const SNetClientState state = readClientState(raw);
  EXPECT_EQ(state.playerCount, 1);
  EXPECT_EQ(state.players[0].team, 1);
  // The mark stays set until a block from the server shows the player as this machine has it.
  EXPECT_EQ(gStateUnconfirmed, 1);
}

TEST_F(LobbyClient, TheFirstSyncRequestStartsTheRaceAndLaterOnesAreAnswered) {
  ScriptedPeer server(game);
  joinPeer(server);
  server.sendValue(kNetSyncRequest, 1);
  // The request takes the client out of the lobby: the result is 5, the state becomes 4, and the
  // sync count is that of the two players in the game.
  EXPECT_EQ(lobby(0.05), 5);
  EXPECT_EQ(gNetGame.state, 4);
  EXPECT_EQ(gNetGame.garageSyncCount, 2);
  server.collect();
  EXPECT_TRUE(server.take(kNetSyncReply).empty()) << "the first request is not answered";
  server.sendValue(kNetSyncRequest, 2);
  poll(0.05);
  server.collect();
  const std::vector<SReceived> replies = server.take(kNetSyncReply);
  ASSERT_EQ(replies.size(), 1u);
  // The reply does not repeat the number asked for. It tells how far this machine has come, which
  // is still 0, while the number of the request is kept in gSyncRequestAcked.
  EXPECT_EQ(replies[0].packet.i32(8), 0) << "this machine's own sync point";
  EXPECT_EQ(gSyncRequestAcked, 2);
  // Past the lobby a request for the first point is answered like any other.
  server.sendValue(kNetSyncRequest, 1);
  poll(0.05);
  server.collect();
  EXPECT_EQ(server.take(kNetSyncReply).size(), 1u);
  EXPECT_EQ(gNetGame.state, 4);
}

// Sends blocks with one field out of range each and checks that nothing of them is applied or
// acknowledged: the serial stays 1 and the laps stay 3.
TEST_F(LobbyClient, ASettingsRecordBreakingTheStreamRulesIsIgnored) {
  ScriptedPeer server(game);
  SNetGameSettings valid = joinPeer(server);
  struct Case {
    const char* what;
    std::function<void(SNetGameSettings&)> change;
  };
  const Case cases[] = {
      {"nine players", [](SNetGameSettings& b) { b.playerCount = 9; }},
      {"sixteen connections", [](SNetGameSettings& b) { b.connectionCount = 16; }},
      {"255 connections", [](SNetGameSettings& b) { b.connectionCount = 255; }},
      {"a player on an unlisted connection", [](SNetGameSettings& b) { b.players[1].connection = 5; }},
      {"no laps", [](SNetGameSettings& b) { b.laps = 0; }},
      {"race type 9", [](SNetGameSettings& b) { b.raceType = 9; }},
      {"weather 7", [](SNetGameSettings& b) { b.weather = 7; }},
      {"time of day 3", [](SNetGameSettings& b) { b.timeOfDay = 3; }},
      {"team mode 5", [](SNetGameSettings& b) { b.teamMode = 5; }},
  };
  int32_t serial = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SNetGameSettings block = valid;
    // Every block has a higher serial than anything before it, 11 to 19, so it cannot be passed
    // over merely for being old.
    block.serial = ++serial;
    // Differs from the three laps in force, so that a block applied by mistake would show. The
    // case's own change comes after it and may overwrite it.
    block.laps = 9;
    c.change(block);
    SNetPacket raw;
    buildGameSettingsPacket(raw, block);
    server.send(raw);
    lobby(0.05);
    EXPECT_EQ(gSettingsSerial, 1);
    EXPECT_EQ(nettest::fake().laps, 3);
    server.collect();
    EXPECT_TRUE(server.take(kNetSettingsAck).empty());
  }
  // The counterpart to the table: the same kind of raw packet with an unchanged block is accepted,
  // so the earlier ones were ignored for their contents and not for the way they were sent.
  valid.serial = 40;
  SNetPacket raw;
  buildGameSettingsPacket(raw, valid);
  server.send(raw);
  lobby(0.05);
  EXPECT_EQ(gSettingsSerial, 40) << "a sound record is taken";
}

// ---------------------------------------------------------------- strangers

TEST_F(NetProtocolTest, StrangersAndPacketsOutOfPlaceAreToldToGetLost) {
  struct Case {
    const char* what;
    bool asServer;
    uint8_t type;
  };
  const Case cases[] = {
      {"a client state to a client", false, kNetClientState},
      {"settings from a stranger", false, kNetGameSettings},
      {"an accept from a stranger", false, kNetJoinAccept},
      {"a sync request from a stranger", false, kNetSyncRequest},
      {"late settings from a stranger", false, kNetLateSettings},
      {"a client state from a stranger", true, kNetClientState},
      {"a sync reply from a stranger", true, kNetSyncReply},
      {"an acknowledgement from a stranger", true, kNetSettingsAck},
      {"a game ping from a stranger", true, kNetGamePing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gNetGame.leaveGame(false);
    ScriptedPeer server(game);
    if (c.asServer)
      host();
    else
      joinPeer(server);
    // Taken after the game is set up, since a server alone and a client that has joined start from
    // different counts.
    const int connections = gNetGame.connectionCount, players = gNetGame.playerCount;
    ScriptedPeer stranger(game);
    SNetPacket packet;
    packet.start(c.type);
    // Long enough for the kinds in the table, even an accept with its 756 bytes, so that the
    // answer depends on the sender and not on a packet cut short.
    packet.length = 760;
    packet.put8(9, 1);  // one player in a client state
    stranger.send(packet);
    poll(0.2);
    stranger.collect();
    const std::vector<SReceived> notices = stranger.take(kNetDisconnect);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].packet.i32(8), kDisconnectRejected);
    EXPECT_EQ(gNetGame.connectionCount, connections);
    EXPECT_EQ(gNetGame.playerCount, players);
  }
}

}  // namespace
