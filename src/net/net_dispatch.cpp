// The handler of every received message of the game protocol: the sender is
// looked up among the connections, then each type checks the sender, this
// machine's role and the game's state before it acts. Strangers and packets
// out of place are answered with a disconnect of reason 1 ("get lost") where
// the type says so and otherwise ignored; nothing a packet carries stops the
// program.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net/net_master.h"
#include "net/net_garage.h"
#include "net/net_irc.h"
#include "net/net_presence.h"
#include "net/net_protocol.h"
#include "net/net_search.h"
#include "net/track_transfer.h"
#include "net/net_services.h"

namespace {

// handleGamePacket is the one entrance: it looks up the sender, notes the time of arrival and
// passes the packet by type to the handlers above it. A join runs from onJoinRequest on the server
// to onJoinAccept on the client; after that, onGameSettings and onSettingsAck keep both sides on
// the same settings, with serials telling new blocks from repeats. Sync codes work alike and only
// rise. Packets can arrive twice, late or out of order, so the handlers compare against stored
// state before changing it. Stream variants are unpacked and sent through the same entrance again.
// netProtocolHooks ties these functions to the game.
constexpr int32_t kPingReplyJitter = 8191;  // units taken off a ping reply's time (0..8190)
constexpr int32_t kMostPeerPlayers = 255;   // a connection record keeps one byte of it


void getLost(CNetGame& game, const IpAddrPort& to) { sendDisconnectPacket(game, to, kDisconnectRejected); }

void replyValue(CNetGame& game, const IpAddrPort& to, uint8_t type, int32_t value) {
  SNetPacket packet;
  buildValuePacket(packet, type, value);
  sendNetPacket(game, to, packet);
}

bool fromMyServer(const CNetGame& game, int sender) {
  // The test for a negative sender matters: serverConnection is -1 without a server, and a
  // stranger's -1 would otherwise match it.
  return game.role == 2 && sender >= 0 && sender == game.serverConnection;
}

void refuseJoin(CNetGame& game, const IpAddrPort& to, int32_t reason, int32_t value) {
  SNetPacket packet;
  buildJoinRefusal(packet, reason, value);
  sendNetPacket(game, to, packet);
}

int teamForNewPlayer(const CNetGame& game) {
  int teams[2] = {0, 0};
  // Masking with 1 keeps the index within the two counters whatever the team field holds. Computer
  // players count too.
  for (int i = 0; i < game.playerCount; ++i) ++teams[game.players[i].state.team & 1];
  return teams[0] > teams[1] ? 1 : 0;
}

// ---------------------------------------------------------------- the server's messages

void onClientState(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, bool fromWire, int sender) {
  SNetClientState client = readClientState(packet);
  if (fromWire && client.playerCount > kNetMaxLocalPlayers) client.playerCount = 255;
  if (game.role != 1 || sender < 0 || game.connections[sender].kind == 1 || client.playerCount < 1 ||
      client.playerCount > kNetMaxLocalPlayers) {
    netLog("  invalid myStateChanged sender - get lost");
    getLost(game, from);
    return;
  }
  // Once the lobby is left, only a late joiner of kind 2 may still change its players; others are
  // ignored without an answer.
  if (game.state != 3 && game.connections[sender].kind != 2) return;
  game.connections[sender].trackStatus = client.trackStatus;
  for (int l = 0; l < client.playerCount; ++l) {
    SNetPlayerState state = client.players[l];
    // Entry l has to describe local player l, because it is looked up and stored under that
    // number. The return follows at once, since the disconnect may have given the sender's index
    // to another connection.
    if (state.localIndex != l) {
      netLog("Received invalid packet, booting player");
      game.disconnectClientConnection(sender, kDisconnectRejected, translateFormat("%s disconnected due to a network error."));
      return;
    }
    // The server decides who it drives: a client's player is never a computer player.
    state.isBot = 0;
    // Taken from the lookup of the address, so a packet cannot speak for another connection.
    state.connection = uint8_t(sender);
    int index = game.findPlayer(sender, l);
    if (index < 0) {
      if (!game.hasFreeSlot()) return;
      // hasFreeSlot counts humans only, so the list may still be full of computer players. With a
      // limit of 8, 6 humans and 2 computer players, one computer player goes and the human takes
      // the eighth place.
      if (game.state == 3 && game.playerCount >= game.getConnectionsMaxPlayers() && !game.kickLastBot()) return;
      index = game.addPlayer(state);
    }
    SNetPlayerState& kept = game.players[index].state;
    // Grid slot and, with gServerTeams, the team belong to the server. They are set aside here
    // because the whole state is overwritten below.
    const uint8_t grid = kept.gridSlot;
    const uint8_t team = kept.team;
    kept = state;
    kept.gridSlot = grid;
    if (gTeamMode && gServerTeams) kept.team = team;
    kept.connection = uint8_t(sender);
  }
  // Players numbered at or above the reported count have left: a count of 1 removes local player 1
  // and keeps 0. The loop runs downwards because removePlayer shifts later entries into the gap.
  for (int i = game.playerCount - 1; i >= 0; --i) {
    const SNetPlayerState& p = game.players[i].state;
    if (p.connection != sender || p.isBot || p.localIndex < client.playerCount) continue;
    char text[kNetChatTextSize];
    // The text is made before the removal, because p refers to the array entry that removePlayer
    // overwrites.
    formatText(text, sizeof text, translateFormat("%s left the game."), p.name);
    game.removePlayer(i);
    game.addChatOut(-2, text, -1, 1024);
  }
  game.gameSettingsChanged();
}

void onJoinRequest(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, bool fromWire, int sender) {
  SNetJoinRequest request = readJoinRequest(packet);
  if (fromWire && request.protocol == kNetProtocolNumber && request.playerCount > kNetMaxLocalPlayers)
    request.playerCount = -1;
  netLog("Received join request from %s", request.players[0].name);
  // The protocol is compared before the player count, so a machine with another protocol is told
  // why it is refused, while a bad count gets no answer.
  if (request.protocol != kNetProtocolNumber) {
    netLog("Refuse join request, protocol differences: they are %d, I am %d", request.protocol, kNetProtocolNumber);
    refuseJoin(game, from, kJoinWrongProtocol, 0);
    return;
  }
  if (request.playerCount < 1 || request.playerCount > kNetMaxLocalPlayers) return;
  if (game.role != 1) {
    // Silence instead of a refusal, because a refusal makes onJoinRefused end the sender's
    // attempt.
    if (game.commandLineMode == 1) {
      netLog("Pending to host, ignoring packet for now");
      return;
    }
    netLog("Refuse join request, not a server");
    refuseJoin(game, from, kJoinNotServer, 0);
    return;
  }
  if (!allowLateJoin && game.state != 3) {
    netLog("Refuse join request, late join not allowed");
    refuseJoin(game, from, kJoinLateNotAllowed, 0);
    return;
  }
  // A request from this machine's own address is nobody's.
  if (game.myConnection >= 0 && game.connections[game.myConnection].address == from) return;
  // The server learns its own address as the client sees it, unless another
  // machine of the game has that address.
  if (game.myConnection >= 0 && game.connections[game.myConnection].address.ip == gAnyAddr &&
      !(request.server == from) && game.findConnection(request.server) < 0)
    game.connections[game.myConnection].address = request.server;

  // A request above 255 players counts as 255: the connection keeps one byte.
  const int requestMax = request.maxPlayers > kMostPeerPlayers ? kMostPeerPlayers : request.maxPlayers;
  bool repeat = false;
  if (sender >= 0) {
    // A dropped connection of kind 1 keeps its record for the running game, and its player comes
    // back as a newcomer. If the old address stayed, addConnection would find it and stop the
    // program as a duplicate.
    if (game.connections[sender].kind == 1) {
      game.connections[sender].address.ip = gAnyAddr;  // the old entry no longer matches
      sender = -1;
    } else {
      // A known sender asking again is not added twice; it skips the checks and just gets the
      // accept packet once more, which covers one that was lost.
      repeat = true;
    }
  }
  if (!repeat) {
    const int32_t password = currentGamePasswordCheck();
    if (password != 0 && request.passwordCheck != password) {
      netLog("Refuse join request, incorrect password");
      // The check value goes back with the refusal, so the client can tell whether it concerns the
      // password it is using now.
      refuseJoin(game, from, kJoinWrongPassword, request.passwordCheck);
      return;
    }
    // Players on dropped connections do not count, so their places are open to newcomers.
    int humans = 0;
    for (int i = 0; i < game.playerCount; ++i) {
      const SNetPlayerState& p = game.players[i].state;
      if (!p.isBot && p.connection < game.connectionCount && game.connections[p.connection].kind != 1) ++humans;
    }
    const int capacity = game.getEffectiveMaxPlayers();
    const int room = requestMax < capacity ? requestMax : capacity;
    // With 3 humans, 2 players asking and a requested limit of 4, room is 4 and below 5, so the
    // request is refused. The test on connectionCount keeps addConnection from stopping the
    // program on a full array.
    if (game.connectionCount >= kMaxNetConnections || room < humans + request.playerCount) {
      netLog("Refuse join request, can't add any more players");
      refuseJoin(game, from, kJoinNoRoom, 0);
      return;
    }
    if (game.state == 3) {
      // Removes computer players until the newcomers fit. With a limit of 8, 5 humans, 3 computer
      // players and 2 joining, 8 is below 2 + 8; after two removals 8 equals 2 + 6 and the loop
      // ends.
      for (;;) {
        const int connectionsMax = game.getConnectionsMaxPlayers();
        const int fit = requestMax < connectionsMax ? requestMax : connectionsMax;
        if (fit >= request.playerCount + game.playerCount) break;
        if (!game.kickLastBot()) FATAL_ERROR_IN(kNetGameErrorFile, "Can't make room for human player !?");
      }
    }
    // Queued before addConnection on purpose: that marks the lines already waiting as delivered to
    // the new connection, so the newcomer is not sent the news of its own arrival.
    for (int l = 0; l < request.playerCount; ++l) {
      char text[kNetChatTextSize];
      formatText(text, sizeof text, translateFormat("%s joined the game"), request.players[l].name);
      game.addChatOut(-2, text, -1, 512);
    }
    sender = game.addConnection(from, request.platform, requestMax < 0 ? 0 : requestMax, request.partsChecksum);
    for (int l = 0; l < request.playerCount; ++l) {
      SNetPlayerState state = request.players[l];
      state.connection = uint8_t(sender);
      state.localIndex = uint8_t(l);
      state.isBot = 0;
      // Chosen anew for each player, after the previous one was added. At 2 against 2, two players
      // from one machine go to team 0 and then team 1.
      if (gTeamMode) state.team = uint8_t(teamForNewPlayer(game));
      game.addPlayer(state);
    }
    game.gameSettingsChanged();
  }
  // Kind 2 lets onClientState accept this client outside the lobby and makes a disconnect remove
  // its record at once.
  if (game.state == 3) {
    game.connections[sender].kind = 0;
  } else {
    game.connections[sender].kind = 2;
    netLog("Joined late");
  }
  netLog("Sending accept packet");
  SNetGameSettings block;
  // Taken after the players were added, so the block already lists the newcomer.
  getGameSettings(block);
  int index = -1;
  // Tells the client which entry of the block is its own; onJoinAccept reads its outside address
  // from there. It stays -1 if the address is not in the block.
  for (int i = 0; i < block.connectionCount; ++i)
    if (block.connections[i].address == from) index = i;
  SNetPacket accept;
  buildJoinAccept(accept, index, block);
  sendNetPacket(game, from, accept);
}

void onSyncReply(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  const int32_t code = packet.i32(8);
  netLog("rx sync reply %d", code);
  if (game.role != 1 || sender < 0) {
    netLog("  invalid sender - get lost");
    getLost(game, from);
    return;
  }
  SNetConnection& c = game.connections[sender];
  netLog("  from connection %d, which was at sync code %d", sender, c.syncCode);
  // Codes only rise, and only in state 4, so a late or repeated reply cannot set a connection
  // back.
  if (game.state == 4 && code > c.syncCode) {
    netLog("  sync point from %d to %d", c.syncCode, code);
    c.syncCode = code;
  }
}

void onSettingsAck(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  if (game.role != 1 || sender < 0) {
    netLog("  invalid gamesettings ack - get lost");
    getLost(game, from);
    return;
  }
  SNetConnection& c = game.connections[sender];
  if (c.kind == 1) return;
  const int32_t serial = packet.i32(8);
  // Keeps the highest serial: with 7 acknowledged, a delayed 6 changes nothing.
  if (serial > c.settingsAcked) c.settingsAcked = serial;
}

// ---------------------------------------------------------------- the client's messages

void onGameSettings(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  if (!fromMyServer(game, sender)) {
    netLog("RX game settings packet from someone other than the server");
    getLost(game, from);
    return;
  }
  if (game.state != 3) {
    netLog("RX game settings packet while not in lobby - ignoring");
    return;
  }
  const SNetGameSettings block = readGameSettings(packet.at(8, kNetGameSettingsSize));
  if (!isValidGameSettings(block)) return;
  // Only a newer block is applied, and one that cannot be applied is not acknowledged. An old or
  // repeated block still gets an answer below, since the earlier acknowledgement may have been
  // lost.
  if (block.serial > gSettingsSerial && !game.applyNewGameSettings(block, true)) return;
  if (gStateUnconfirmed) return;
  SNetPacket ack;
  // Names the serial this machine now holds, which need not be the one in the packet.
  buildValuePacket(ack, kNetSettingsAck, gSettingsSerial);
  game.send(game.serverConnection, ack);
}

void onJoinAccept(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  netLog("Received join accept packet");
  if (!fromMyServer(game, sender) || game.myConnection < 0) {
    netLog("  invalid sender - get lost");
    getLost(game, from);
    return;
  }
  // A repeated accept finds state 3 or later and is ignored, so the lobby is not entered twice.
  if (game.state != 1) return;
  const int32_t index = packet.i32(8);
  const SNetGameSettings block = readGameSettings(packet.at(12, kNetGameSettingsSize));
  // Checked before gJoinResult and the state change, so an invalid block leaves the join still
  // waiting.
  if (!isValidGameSettings(block)) return;
  gJoinResult = 1;
  game.state = 3;
  game.enterLobby();
  if (index >= 0 && index < block.connectionCount) {
    // This machine as the server sees it, unless that is another connection's address.
    const IpAddrPort seen = block.connections[index].address;
    const int known = game.findConnection(seen);
    // Keeps the addresses in the list distinct, which findConnection needs to name one sender for
    // each address.
    if (known < 0 || known == game.myConnection) game.connections[game.myConnection].address = seen;
  }
  game.applyNewGameSettings(block, false);
  notifyChatAndPresence(game, true);
}

void onJoinRefused(CNetGame& game, const SNetPacket& packet, int sender) {
  netLog("Received join refuse packet");
  if (game.state != 1 || sender < 0 || sender != game.serverConnection) return;
  const int32_t reason = packet.i32(8);
  // Reason 1 (and no reason at all) refuses nothing.
  if (reason <= kDisconnectRejected) return;
  // A refusal that echoes another password check belongs to an earlier attempt and is ignored.
  if (reason == kJoinWrongPassword && packet.i32(12) != currentGamePasswordCheck()) return;
  gJoinResult = reason;
  game.state = 0;
}

void onSyncRequest(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  const int32_t code = packet.i32(8);
  const int mine = game.myConnection >= 0 && game.myConnection < game.connectionCount
                       ? game.connections[game.myConnection].syncCode
                       : 0;
  netLog("rx sync request %d.  Currently my sync is %d, I've acked %d", code, mine, gSyncRequestAcked);
  if (!fromMyServer(game, sender)) {
    netLog("Sending disconnect request, invalid sync");
    getLost(game, from);
    return;
  }
  // Code 1 in the lobby moves this client out of it, without a reply. A later request finds state
  // 4 and is answered below.
  if (game.state == 3 && code == 1) {
    game.state = 4;
    return;
  }
  if (code > gSyncRequestAcked) {
    netLog("  Updating syncRequestAcked from %d to %d", gSyncRequestAcked, code);
    gSyncRequestAcked = code;
  }
  netLog("  tx ack with my sync point, %d.  syncRequestAcked = %d", mine, gSyncRequestAcked);
  SNetPacket reply;
  // Reports the point this machine has reached, not the one asked for; onSyncReply on the server
  // takes it only if it is higher than before.
  buildValuePacket(reply, kNetSyncReply, mine);
  game.send(game.serverConnection, reply);
}

void onLateSettings(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  if (!fromMyServer(game, sender)) {
    netLog("RX late game settings packet from someone other than the server");
    getLost(game, from);
    return;
  }
  // The counterpart of the test in onGameSettings: one kind of block is for the lobby, the other
  // for the time after it.
  if (game.state == 3) {
    netLog("RX late game settings packet while in lobby - ignoring");
    return;
  }
  const SNetLateSettings late = readLateSettings(packet.at(8, kNetLateSettingsSize));
  if (!isValidLateSettings(late)) return;
  // The same rule as in onGameSettings: repeats are acknowledged again, and a block that fails to
  // apply is not.
  if (late.serial > gSettingsSerial && !game.applyLateGameSettings(late)) return;
  SNetPacket ack;
  buildValuePacket(ack, kNetSettingsAck, gSettingsSerial);
  game.send(game.serverConnection, ack);
}

// ---------------------------------------------------------------- either side

void onPingReply(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender, int32_t time) {
  const int32_t echoed = packet.i32(8);
  // The echoed value is this machine's own clock at sending, so the difference to the time of
  // arrival is the round trip.
  const float ping = netClockDiff(echoed, time);
  if (sender >= 0) {
    SNetConnection& c = game.connections[sender];
    // Drops a reply to a request sent no later than the last noted reply: echoed 1000 against 1200
    // gives -200. Subtracting as unsigned keeps the comparison right when the clock wraps. While
    // the ping is unknown, any reply is taken.
    const bool stale = c.ping >= 0.0f && int32_t(uint32_t(echoed) - uint32_t(c.lastPingReply)) <= 0;
    if (!stale) {
      c.ping = ping;
      // Setting the time back by a random amount makes the next request due a little earlier, by a
      // different amount for each reply, so requests to several peers drift apart.
      c.lastPingReply = int32_t(uint32_t(time) - uint32_t(randomNumber() % kPingReplyJitter));
    }
  }
  // Runs for strangers too, since a server found by the search need not be a connection.
  serverSearchPingReplied(from, ping, time);
  if (netGameHooks().pingReplied) netGameHooks().pingReplied(game, from, ping, time);
}

void onChatLine(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  const SNetChatLine line = readChatLine(packet);
  // Acknowledged before any test, even for strangers and repeats. Without it, a sender whose
  // earlier acknowledgement was lost would not learn that the line arrived.
  replyValue(game, from, kNetChatAck, line.id);
  if (sender < 0 || game.connections[sender].kind == 1) return;
  // A line sent again carries the same id, so the history of address and id keeps it from being
  // shown twice.
  if (checkChatHistory(from, line.id)) return;
  netServices().postMessage(uint32_t(line.kind), line.text, line.sender[0] ? line.sender : nullptr);
}

void onChatAck(CNetGame& game, const SNetPacket& packet, int sender) {
  if (game.role == 0 || sender < 0) return;
  const int32_t id = packet.i32(8);
  // The mark is kept per connection, so the line can still be resent to those that have not
  // confirmed it.
  for (int i = 0; i < gChatOutCount; ++i)
    if (gChatOut[i].id == id) gChatOut[i].delivered[sender] = 1;
}

void onDisconnect(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  const int32_t reason = packet.i32(8);
  // Only a kick or a departure is answered. An acknowledgement gets no answer, so two machines
  // cannot go on replying to each other.
  if (reason == kDisconnectKicked || reason == kDisconnectLeaving) {
    SNetPacket answer;
    buildValuePacket(answer, kNetDisconnect, kDisconnectAcknowledged);
    sendNetPacket(game, from, answer);
  }
  // Any disconnect message from a kicked address shows that it knows, so the repeated notices
  // stop. An address not on the list gives -1, which removeKick ignores.
  removeKick(findKick(from));
  if (game.role == 1 && sender >= 0) {
    const char* message = reason == kDisconnectLeaving       ? translateFormat("%s left the game.")
                          : reason == kDisconnectAcknowledged ? nullptr
                                                              : translateFormat("%s disconnected due to a network error.");
    // Reason -1, because the other side has already gone: no notice and no retries. An
    // acknowledgement also comes without a chat line.
    game.disconnectClientConnection(sender, -1, message);
  } else if (fromMyServer(game, sender)) {
    // An acknowledgement only answers this machine's own message, so gKickText keeps what it
    // holds.
    if (reason != kDisconnectAcknowledged) {
      const char* text = reason == kDisconnectKicked    ? translateMessage("You have been kicked from the game")
                         : reason == kDisconnectLeaving ? translateMessage("The server has terminated the game")
                                                        : translateMessage("You have been disconnected due to a network error");
      copyText(gKickText, sizeof gKickText, text);
    }
    game.leaveGame(false);
  }
}

}  // namespace

// fromWire is true for a packet as it was received and false for one unpacked from a stream
// message, whose length is not checked against the wire format. The time of arrival is passed
// along, so pings are measured against it.
void handleGamePacket(CNetGame& game, const IpAddrPort& from, SNetPacket& packet, bool fromWire, int32_t time) {
  // A packet never comes from this machine's own connection: such a sender is a stranger.
  int sender = game.findConnection(from);
  if (sender == game.myConnection) sender = -1;
  // Any packet from a known address counts as a sign of life, before its type or content is looked
  // at. checkConnections measures silence from here.
  if (sender >= 0) game.connections[sender].lastReceived = time;
  const uint8_t type = packet.type();
  switch (type) {
    case kNetClientState:
      onClientState(game, from, packet, fromWire, sender);
      return;
    case kNetJoinRequest:
      onJoinRequest(game, from, packet, fromWire, sender);
      return;
    case kNetGameSettings:
      onGameSettings(game, from, packet, sender);
      return;
    case kNetJoinAccept:
      onJoinAccept(game, from, packet, sender);
      return;
    case kNetJoinRefused:
      onJoinRefused(game, packet, sender);
      return;
    case kNetPingRequest:
      // Answered for anyone, stranger or not, unlike kNetGamePing below. The value goes back
      // untouched, as it is the asker's own clock.
      replyValue(game, from, kNetPingReply, packet.i32(8));
      return;
    case kNetPingReply:
      onPingReply(game, from, packet, sender, time);
      return;
    case kNetChatLine:
      onChatLine(game, from, packet, sender);
      return;
    case kNetChatAck:
      onChatAck(game, packet, sender);
      return;
    case kNetSyncRequest:
      onSyncRequest(game, from, packet, sender);
      return;
    case kNetSyncReply:
      onSyncReply(game, from, packet, sender);
      return;
    case kNetSettingsAck:
      onSettingsAck(game, from, packet, sender);
      return;
    case kNetDisconnect:
      onDisconnect(game, from, packet, sender);
      return;
    case kNetLateSettings:
      onLateSettings(game, from, packet, sender);
      return;
    case kNetGamePing:
      if (sender < 0) {
        netLog("  invalid game ping request - get lost");
        getLost(game, from);
        return;
      }
      replyValue(game, from, kNetPingReply, packet.i32(8));
      return;
    case kNetClientStateStream:
    case kNetGameSettingsStream:
    case kNetLateSettingsStream:
    case kNetChatStream: {
      SNetPacket raw;
      // The unpacked message takes the same path with the same sender and time, so both forms obey
      // the same checks. One that cannot be unpacked is dropped.
      if (rawFromStreamPacket(packet, raw)) handleGamePacket(game, from, raw, false, time);
      return;
    }
    case 48:
      // Only the wire form has a fixed least length; a shorter one is dropped before its fields
      // are read.
      if (fromWire && packet.length < kNetGarageLength) return;
      handleGaragePacket(game, from, packet, fromWire, time, sender);
      return;
    case kGarageStreamType:
    case 50:
    case 51:
      handleGaragePacket(game, from, packet, fromWire, time, sender);
      return;
    case kNetReservedNotice:
      if (sender >= 0 && netGameHooks().reservedNotice) netGameHooks().reservedNotice(game, sender);
      return;
    case kNetServerSearch:
      receiveServerSearch(game, from, packet);
      return;
    case kNetServerInfo:
      receiveServerInfo(game, from, packet, time);
      return;
    case kNetServerClosing:
      receiveServerClosing(game, from);
      return;
    case kNetChatServerAnswer:
      receiveChatServerAnswer(game, from, packet, time);
      return;
    case kNetTrackOffer:
    case 37:
    case 38:
    case 39:
      ignoreTransferPacket(packet);
      return;
    case kNetTrackRequest:
      // Hooks may be unset, so each is tested before the call and the packet is ignored without
      // one.
      if (netGameHooks().receiveTrackTransferRequest) netGameHooks().receiveTrackTransferRequest(game, packet, from);
      return;
    case 0:
    case 16:
    case 17:
    case kNetChatServerPing:
      return;
    default:
      // Types above the protocol's last are dropped here, so the hook sees only numbers within the
      // range that have no case of their own.
      if (type > kNetLastMessageType) return;
      if (netGameHooks().otherPacket) netGameHooks().otherPacket(game, from, packet, fromWire, time, sender);
      return;
  }
}

// Fills the table through which the game reaches this protocol. Entries not set here or by the two
// add functions keep their defaults, so code using an optional hook has to test it.
SNetGameHooks netProtocolHooks() {
  SNetGameHooks hooks;
  hooks.checkConnections = [](CNetGame& game) { game.checkConnections(); };
  hooks.handlePacket = handleGamePacket;
  hooks.resendChatOut = [](CNetGame& game) { game.resendChatOut(); };
  hooks.sendServerInfo = [](CNetGame& game, const IpAddrPort& to, int32_t echo) { game.sendServerInfo(to, echo); };
  hooks.stopServerSearch = [](CNetGame& game) { game.closeServerSearch(); };
  hooks.stopMasterDownload = stopMasterDownload;
  hooks.masterStatusText = masterStatusText;
  hooks.updateTrackTransfers = updateTrackTransfers;
  hooks.cancelTrackTransfers = cancelAllTrackTransfers;
  hooks.trackTransferRunning = trackTransferRunning;
  hooks.receiveTrackTransferRequest = receiveTrackTransferRequest;
  // Clears both directions: the received ids that checkChatHistory compares with, and the lines
  // still waiting to be delivered.
  hooks.clearChat = [](CNetGame&) {
    clearChatHistory();
    clearChatOut();
  };
  addChatHooks(hooks);
  addPresenceHooks(hooks);
  return hooks;
}
