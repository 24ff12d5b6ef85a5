// After a network race: the server collects every client's scores and
// hands the results to all; a client waits for them. And the race
// exchange's entries in the network game's hooks.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "game_net/race_exchange.h"
#include "net/net_messages.h"
#include "net/net_services.h"

namespace {

constexpr float kResultsFirstInterval = 0.25f;
constexpr float kResultsGrowth = 1.3f;
constexpr float kResultsMaxInterval = 2.0f;
constexpr int kResultsRecords = 8;

// Spaces out repeated sends: 0.25, 0.325, 0.4225 and so on, held at 2 seconds from the eighth step
// on.
float growResults(float interval) {
  const float next = interval * kResultsGrowth;
  return next > kResultsMaxInterval ? kResultsMaxInterval : next;
}

}  // namespace

// Blocks until the exchange is done, drawing one page frame and polling the network each round.
// The packet handlers run from that polling and change the flags and statuses the loops test, and
// they accept packets only in the states set here.
bool exchangeRaceResults(CNetGame& game) {
  const SNetGameServices& s = netServices();
  if (game.role == 0) return true;
  netRaceHooks().beginResultsPages();
  if (game.role == 2) {
    // State 7 must be set before polling: only in it does the client answer a score request with
    // records and store the results.
    game.state = 7;
    // Left set from an earlier race, this would end the wait at once.
    gResultsReceived = 0;
    while (!gResultsReceived) {
      if (!netRaceHooks().waitResultsPage()) {
        s.flushKeys();
        return false;
      }
      pollNetwork(game);
      // The game can end while polling, which shows as a changed role; without this test the loop
      // could wait for results that no longer come.
      if (game.role != 2) {
        s.flushKeys();
        return false;
      }
    }
    return true;
  }

  for (int c = 0; c < game.connectionCount; ++c) game.connections[c].resultsAcked = 0;
  for (int i = 0; i < game.playerCount; ++i) {
    SNetPlayer& p = game.players[i];
    const int c = p.state.connection;
    const bool dropped = c < game.connectionCount && game.connections[c].kind == 1;
    // -1 is settled without a score, 1 has its score, 0 is still awaited. Dropped connections are
    // settled at once so they cannot hold up the collection.
    p.scoreStatus = dropped ? -1 : c == game.myConnection ? 1 : 0;
  }
  netRaceHooks().clearComputerResults();
  game.state = 6;
  updateNetClock();
  float interval = kResultsFirstInterval;
  // Thirty seconds ago is more than any interval, so the first request goes out in the first
  // round.
  int32_t lastSent = netClockAgo(30.0f);
  for (;;) {
    bool awaited = false;
    for (int i = 0; i < game.playerCount; ++i) awaited = awaited || game.players[i].scoreStatus == 0;
    if (!awaited) break;
    if (netClockDiff(lastSent, gNetClock) > interval) {
      SNetPacket request;
      request.start(22);
      request.length = 12;
      request.put8(8, uint8_t(netRaceHooks().raceEndCode()));
      for (int c = 0; c < game.connectionCount; ++c) {
        bool wanted = false;
        for (int i = 0; i < game.playerCount; ++i)
          wanted = wanted || (game.players[i].state.connection == c && game.players[i].scoreStatus == 0);
        // Only machines with a player still awaited are asked again.
        if (wanted && c != game.myConnection) game.send(c, request);
      }
      lastSent = gNetClock;
      interval = growResults(interval);
    }
    if (!netRaceHooks().collectScoresPage()) return false;
    pollNetwork(game);
    if (game.role != 1) {
      s.flushKeys();
      return false;
    }
  }

  SNetPacket results;
  results.start(24);
  // 12 + 8 * 44 = 364; the length is the same when fewer records are filled, and the count at
  // offset 8 tells how many are.
  results.length = 364;
  int count = netRaceHooks().driverCount();
  if (count > kResultsRecords) count = kResultsRecords;
  if (count < 0) count = 0;
  results.put32(8, count);
  for (int i = 0; i < count; ++i) {
    SNetScore score;
    netRaceHooks().getScore(i, score);
    writeScoreRecord(score, results.at(12 + kNetScoreRecordSize * i, kNetScoreRecordSize));
  }
  // The server sends itself no results, so its own connection is marked here or the wait would not
  // end.
  if (game.myConnection >= 0) game.connections[game.myConnection].resultsAcked = 1;
  // Must come before the results are sent, as acknowledgements are taken only in state 7.
  game.state = 7;
  interval = kResultsFirstInterval;
  lastSent = netClockAgo(30.0f);
  for (;;) {
    bool waiting = false;
    // Dropped connections are passed over, so a client lost at this stage does not block the
    // others.
    for (int c = 0; c < game.connectionCount; ++c)
      waiting = waiting || (game.connections[c].kind != 1 && !game.connections[c].resultsAcked);
    if (!waiting) break;
    if (netClockDiff(lastSent, gNetClock) > interval) {
      for (int c = 0; c < game.connectionCount; ++c)
        if (c != game.myConnection && game.connections[c].kind != 1 && !game.connections[c].resultsAcked)
          game.send(c, results);
      lastSent = gNetClock;
      interval = growResults(interval);
    }
    if (!netRaceHooks().distributeScoresPage()) return false;
    pollNetwork(game);
    if (game.role != 1) {
      s.flushKeys();
      return false;
    }
  }
  return true;
}

void addRaceExchangeHooks(SNetGameHooks& hooks) {
  hooks.otherPacket = [](CNetGame& game, const IpAddrPort& from, SNetPacket& packet, bool, int32_t time,
                         int connection) {
    const int type = packet.type();
    if (type == 14 || type == 15 || (type >= 22 && type <= 33)) handleRaceMessage(game, from, packet, connection, time);
  };
  hooks.resetRaceTimers = resetRaceExchange;
  // Puts each send time ten seconds into the past, so no later time left from before holds a
  // vehicle's state back.
  hooks.syncStarted = [](CNetGame&) {
    for (auto& vehicle : gNextVehicleSend)
      for (int32_t& t : vehicle) t = netClockAgo(10.0f);
  };
  // The server gives its progress a new serial; a client reports to the server, whose onCheckpoint
  // raises the count and does the same.
  hooks.checkpointReached = [](CNetGame& game, int vehicle) {
    if (game.role == 1)
      raceProgressChanged(game);
    else if (game.role == 2 && game.serverConnection >= 0)
      sendCheckpointPacket(game, vehicle);
  };
}
