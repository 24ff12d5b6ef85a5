// The lobby's settings between the machines: the server raises a serial on
// every change and sends the settings until each client acknowledges it; a
// client applies them, tells its player what changed and checks that the
// server holds its own players rightly. Also the settings' accessors, the
// game password and the local players joining and quitting.
#include <strings.h>

#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/io/codecs.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net/net_garage.h"
#include "net/net_protocol.h"
#include "net/net_services.h"

// The server raises this on each change and a client takes it over from the settings it applies; a
// connection whose settingsAcked differs from it still needs them.
int32_t gSettingsSerial = 0;
int32_t gTeamMode = 0;
// Set together with gTeamMode from the received team mode: 0 gives 0 and 0, 1 gives team mode
// alone, 2 gives both.
int32_t gServerTeams = 0;
char gServerTrackName[kNetTruckNameSize] = "";
// 1 while the track named by the server is not in the local track list; the current track then
// stays as it was and does not count as usable.
int32_t gMissingServerTrack = 0;
int32_t gServerTrackChecksum = 0;
int32_t gDistributedMaxPlayers = kNetMaxPlayersPerGame;
// Set when the client sends its state, cleared once received settings agree with this machine's
// own players.
int32_t gStateUnconfirmed = 0;
SNetLocalChoice gLocalChoices[kNetMaxLocalPlayers];

namespace {

// Changes together with its check value below, which is 0 exactly when no password is set.
char gGamePassword[kGamePasswordChars + 1] = "";
int32_t gGamePasswordCheckValue = 0;

// A nested call returns at once, so one outer call raises the serial a single time.
bool gInSettingsChange = false;  // gameSettingsChanged is running

// Bot trucks: draws that must avoid a truck another player drives, and the
// most draws made for one bot.
constexpr int kDistinctTruckDraws = 428;
// The counter is raised before it is tested, so draws 1 to 427 pass over trucks driven by others,
// while draws 428 to 1070 take whatever comes up.
constexpr int kMaxTruckDraws = 1070;

// The wait before a resend is twice the ping, held between the two limits below.
constexpr float kSettingsResendPerPing = 2.0f;
constexpr float kSettingsResendMin = 0.2f;
constexpr float kSettingsResendMax = 5.0f;


// Whether another player than `self` drives the truck.
bool truckDrivenByOther(const CNetGame& game, int self, const char* fileName) {
  // File names are compared without regard to case, and bots count as drivers too.
  for (int i = 0; i < game.playerCount; ++i)
    if (i != self && strcasecmp(game.players[i].state.truckName, fileName) == 0) return true;
  return false;
}

// Draws random trucks until the bot's state shows no problems. A bot that starts without problems
// keeps its truck, and when the draws run out it keeps the last one tried. An empty truck list
// changes nothing, which also keeps the modulo below from dividing by zero.
void giveBotUsableTruck(CNetGame& game, int index) {
  const SNetGameServices& s = netServices();
  SNetPlayerState& bot = game.players[index].state;
  const int trucks = s.truckCount();
  if (trucks <= 0) return;
  uint8_t problems = computePlayerProblems(bot);
  for (int draws = 0; problems != 0 && draws < kMaxTruckDraws;) {
    const int truck = randomNumber() % trucks;
    ++draws;
    const char* file = s.truckFileName(truck);
    // The draw has already been counted, so skipping here cannot make the loop endless even if
    // others drive every truck.
    if (draws < kDistinctTruckDraws && truckDrivenByOther(game, index, file)) continue;
    copyText(bot.truckName, sizeof bot.truckName, file);
    bot.truckChecksum = s.truckChecksum(truck);
    bot.truckType = 0;
    // The check looks at the whole state, so name, checksum and type must all be set before it is
    // repeated.
    problems = computePlayerProblems(bot);
  }
}

// Swaps neighbours until a pass makes no swap. Equal players are left in place, which lets the
// passes end. Player indices may change, so an index taken before the sort must be looked up
// again.
void sortPlayers(CNetGame& game) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < game.playerCount; ++i)
      if (playerCmpFunc(game.players[i].state, game.players[i + 1].state) > 0) {
        const SNetPlayer keep = game.players[i];
        game.players[i] = game.players[i + 1];
        game.players[i + 1] = keep;
        swapped = true;
      }
  }
}

// Gives the index of the address in the block, or -1. The second bound keeps the search inside the
// fixed array whatever count the block claims.
int findAddressEntry(const SNetGameSettings& block, const IpAddrPort& address) {
  for (int i = 0; i < block.connectionCount && i < kMaxNetConnections; ++i)
    if (block.connections[i].address == address) return i;
  return -1;
}

// The connection table in the order of a received list: a known address keeps
// its record (and its chat delivery marks), a new one starts afresh. Each
// takes its kind from the list, and with the full settings also its track
// status, platform and most players.
void rebuildConnections(CNetGame& game, const SNetAddressEntry* list, int count, bool kindOnly) {
  // The table is overwritten in place, so the old records are copied first; otherwise a record
  // moving to a higher index could be lost before it is read. The count indexes fixed arrays
  // directly and must not exceed kMaxNetConnections.
  SNetConnection old[kMaxNetConnections];
  const int oldCount = game.connectionCount;
  for (int i = 0; i < oldCount; ++i) old[i] = game.connections[i];
  int from[kMaxNetConnections];
  for (int i = 0; i < count; ++i) {
    // Maps each new index to its old one. With old addresses A, B, C and a list A, C, D, the map
    // becomes 0, 2, -1.
    from[i] = -1;
    for (int k = 0; k < oldCount; ++k)
      if (old[k].address == list[i].address) from[i] = k;
    SNetConnection& c = game.connections[i];
    if (from[i] >= 0) {
      c = old[from[i]];
    } else {
      // A new connection counts as just heard from, but its send times lie in the past so that
      // nothing waits on them. The acknowledged serial is one behind, which marks the settings as
      // still owed.
      c = SNetConnection();
      c.ping = -1.0f;
      c.maxPlayers = kNetMaxPlayersPerGame;
      c.lastReceived = gNetClock;
      c.lastPingSent = c.lastPingReply = c.lastSettingsSent = c.lastStateSent = netClockAgo(30.0f);
      c.settingsAcked = gSettingsSerial - 1;
    }
    c.address = list[i].address;
    c.kind = list[i].kind;
    // The late settings pass kindOnly as true, so a known connection keeps these three values and
    // a new one keeps its defaults.
    if (!kindOnly) {
      c.trackStatus = list[i].trackStatus;
      c.platform = list[i].platform;
      c.maxPlayers = list[i].maxPlayers;
    }
  }
  for (int i = count; i < kMaxNetConnections; ++i) game.connections[i] = SNetConnection();
  game.connectionCount = count;
  // Each waiting chat line has delivery marks indexed by connection, so they must move by the same
  // map as the records. A new connection or unused slot is marked delivered, so older lines are
  // not owed to it.
  for (int line = 0; line < gChatOutCount; ++line) {
    SChatOut& out = gChatOut[line];
    // Gathered separately because entries may trade places: writing straight into the line could
    // overwrite a mark that a later index still has to read.
    uint8_t delivered[kMaxNetConnections];
    int32_t lastSent[kMaxNetConnections];
    for (int i = 0; i < kMaxNetConnections; ++i) {
      const bool kept = i < count && from[i] >= 0;
      delivered[i] = kept ? out.delivered[from[i]] : 1;
      lastSent[i] = kept ? out.lastSent[from[i]] : 0;
    }
    std::memcpy(out.delivered, delivered, sizeof delivered);
    std::memcpy(out.lastSent, lastSent, sizeof lastSent);
  }
}

}  // namespace

// Both hooks are optional, and each is tested before its call. The chat status goes first, then
// the presence.
void notifyChatAndPresence(CNetGame& game, bool forceStatus) {
  if (netGameHooks().chatStatusChanged) netGameHooks().chatStatusChanged(game, forceStatus);
  if (netGameHooks().publishPresence) netGameHooks().publishPresence(game);
}

int32_t gamePasswordCheck(const char* text) {
  // Null and empty text both mean no password and give 0.
  if (!text || !text[0]) return 0;
  CCrc crc;
  crc.addStringNoCase(text);
  // 0 stands for "no password": a password never checks as none.
  return crc.value == 0 ? 1 : int32_t(crc.value);
}

int32_t currentGamePasswordCheck() { return gGamePasswordCheckValue; }

// ---------------------------------------------------------------- the server

void CNetGame::gameSettingsChanged() {
  // Server: raises the serial, refreshes its own players and the bots in the lobby, then
  // recomputes the problems and announces the result. Role 0 just rebuilds the local player list.
  // A client must not come here, since its settings arrive from the server.
  if (gInSettingsChange) return;
  gInSettingsChange = true;
  const SNetGameServices& s = netServices();
  if (role == 1) {
    ++gSettingsSerial;
    // The server sends no settings to itself, so its own connection is marked up to date at once.
    if (myConnection >= 0 && myConnection < connectionCount) connections[myConnection].settingsAcked = gSettingsSerial;
    // Far in the past: the resend rule sends the settings at the next update.
    const int32_t past = int32_t(uint32_t(netClockAgo(120.0f)) - uint32_t(randomNumber()));
    // The time was computed in unsigned arithmetic, where wrapping round is well defined; a signed
    // subtraction could overflow.
    for (int i = 0; i < connectionCount; ++i)
      if (i != myConnection) connections[i].lastSettingsSent = past;
    if (state == 3) {
      for (int i = 0; i < playerCount; ++i) {
        SNetPlayerState& p = players[i].state;
        // Remote players and bots are not described by this machine's profiles. An index beyond
        // the local players has no profile to read from.
        if (p.connection != myConnection || p.isBot || p.localIndex >= s.localPlayerCount()) continue;
        // The refill writes the whole record, so the grid slot is carried across it.
        const uint8_t grid = p.gridSlot;
        getLocalNetPlayerState(p, p.localIndex);
        p.gridSlot = grid;
      }
      const int locals = s.localPlayerCount();
      for (int l = 0; l < locals && l < kNetMaxLocalPlayers; ++l) {
        // Local players not yet in the list are added. If the game is full, a bot must give way
        // first; if none can be kicked, that player stays out until a later pass.
        if (findPlayer(myConnection, l) >= 0) continue;
        if (getConnectionsMaxPlayers() > playerCount || kickLastBot()) {
          SNetPlayerState state;
          getLocalNetPlayerState(state, l);
          addPlayer(state);
        }
      }
      // Comes after the local players are refreshed and added, so that the bots avoid the trucks
      // those players drive now.
      for (int i = 0; i < playerCount; ++i)
        if (players[i].state.isBot) giveBotUsableTruck(*this, i);
      // Runs last among the list changes, since refreshed names, trucks and new players can all
      // alter the order.
      sortPlayers(*this);
    }
    const int track = s.currentTrack();
    copyText(gServerTrackName, sizeof gServerTrackName, track >= 0 ? s.trackFileName(track) : "");
    gDistributedMaxPlayers = getMaxPlayers();
    for (int i = 0; i < playerCount; ++i) {
      SNetPlayerState& p = players[i].state;
      // Bots show no problems to the clients, whatever their truck draws ended with; other players
      // are checked against the settings as they stand now.
      p.problems = p.isBot ? 0 : computePlayerProblems(p);
    }
    if (gGameKind == kLanGame && netGameHooks().sendServerInfo)
      netGameHooks().sendServerInfo(*this, gBroadcastDest, 0);
  } else if (role == 0) {
    buildLocalPlayerList();
  } else {
    // The guard is dropped before the error is raised, because the line after the branches may not
    // be reached; a guard left set would block later calls.
    gInSettingsChange = false;
    FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::gameSettingsChanged - invalid mode");
  }
  // Dropped before the hooks run, so a hook that changes a setting gets a full pass of its own.
  gInSettingsChange = false;
  notifyChatAndPresence(*this);
}

void CNetGame::sendGameSettingsPacket(int connection) {
  if (role != 1) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::sendGameSettingsPacket - should only call this in server mode");
  // The server's own connection is refused too: it is marked up to date without any packet.
  if (connection < 0 || connection >= connectionCount || connection == myConnection)
    FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::sendGameSettingsPacket - invalid connection index");
  SNetConnection& c = connections[connection];
  if (c.kind == 1) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::sendGameSettingsPacket - destination has disconnected");
  SNetPacket packet;
  COutStreamMemory stream;
  // Before the race, and for a late joiner at any time, the full settings go out. A connection
  // that launched gets the late form, which updates names and the connection and player lists
  // without touching its track or race settings.
  if (state < 4 || c.kind == 2) {
    SNetGameSettings block;
    getGameSettings(block);
    openStreamPacket(packet, kNetGameSettingsStream, stream);
    writeGameSettingsStream(stream, block);
    netLog("  sending full game settings packet to cxn %d", connection);
  } else {
    SNetLateSettings late;
    fillLateSettings(late);
    openStreamPacket(packet, kNetLateSettingsStream, stream);
    writeLateSettingsStream(stream, late);
    netLog("  sending late settings packet to cxn %d", connection);
  }
  finishStreamPacket(packet, stream);
  send(connection, packet);
  // Restarts the resend wait. The packet may be lost, so the connection stays unacknowledged and
  // is sent to again later.
  c.lastSettingsSent = gNetClock;
}

void CNetGame::resendRaceSettings() {
  if (role != 1) return;
  for (int i = 0; i < connectionCount; ++i) {
    const SNetConnection& c = connections[i];
    // Skips this machine, disconnected connections, which sendGameSettingsPacket refuses, and
    // those that already hold the current serial.
    if (i == myConnection || c.kind == 1 || c.settingsAcked == gSettingsSerial) continue;
    float wait = c.ping * kSettingsResendPerPing;
    // A ping of 0.05 gives 0.1, raised to 0.2; 0.4 gives 0.8; 4 gives 8, cut to 5. The -1 of a
    // connection without a measured ping also ends at 0.2.
    wait = wait < kSettingsResendMin ? kSettingsResendMin : wait > kSettingsResendMax ? kSettingsResendMax : wait;
    if (netClockDiff(c.lastSettingsSent, gNetClock) > wait) sendGameSettingsPacket(i);
  }
}

// ---------------------------------------------------------------- the client

bool CNetGame::applyNewGameSettings(const SNetGameSettings& block, bool showChanges) {
  if (role != 2 || state != 3) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::applyNewGameSettings - should only call this in client lobby mode");
  const SNetGameServices& s = netServices();
  // The checks down to the comparison of the two indices change nothing, so a refused block leaves
  // the old settings whole. The player count is tested first, before the validity check is given
  // the block.
  if (block.playerCount > kMaxNetPlayers || !isValidGameSettings(block)) return false;
  if (myConnection < 0 || myConnection >= connectionCount || serverConnection < 0 ||
      serverConnection >= connectionCount)
    return false;
  // Positions may differ between the old table and the new list, so both machines are found again
  // by address.
  const int mine = findAddressEntry(block, connections[myConnection].address);
  if (mine < 0) {
    netLog("applyNewGameSettings - I'm not in the server's new list");
    return false;
  }
  const int server = findAddressEntry(block, connections[serverConnection].address);
  if (server < 0) {
    netLog("applyNewGameSettings - The server is not in the server's new list");
    return false;
  }
  if (mine == server) {
    netLog("applyNewGameSettings - the server's list names me as the server");
    return false;
  }

  char oldTrackName[kNetTruckNameSize];
  // The old values are kept before anything is overwritten; the messages, the ready flags and the
  // team check below all depend on the difference.
  copyText(oldTrackName, sizeof oldTrackName, gServerTrackName);
  const int oldLaps = s.lapCount(), oldWeather = s.weather(), oldTime = s.timeOfDay();
  const int oldTeamMode = gTeamMode, oldServerTeams = gServerTeams;

  copyText(gServerTrackName, sizeof gServerTrackName, block.trackName);
  const int track = s.findTrack(gServerTrackName);
  if (track >= 0) {
    s.setCurrentTrack(track);
    gMissingServerTrack = 0;
  } else {
    gMissingServerTrack = 1;
  }
  gServerTrackChecksum = block.trackChecksum;
  s.setLapCount(block.laps);
  s.setWeather(block.weather);
  s.setTimeOfDay(block.timeOfDay);
  gDistributedMaxPlayers = block.maxPlayers;
  vehicleCollisions = block.vehicleCollisions;
  allowedVehicleClasses = block.allowedVehicleClasses;
  gTeamMode = block.teamMode != 0;
  gServerTeams = block.teamMode == 2;

  // Collects the changes that withdraw a player's ready state. It is set even when showChanges is
  // false and no message appears.
  bool visibleChange = false;
  char text[kNetChatTextSize];
  if (strcmp(oldTrackName, gServerTrackName) != 0) {
    visibleChange = true;
    if (showChanges) {
      // Without the track there is no display name to look up, so the name sent by the server is
      // shown instead.
      formatText(text, sizeof text, translateFormat("Track changed to %s"), track >= 0 ? s.trackDisplayName(track) : block.trackName);
      s.postMessage(128, text, nullptr);
      if (track < 0)
        s.postMessage(2, translateMessage("You don't have this track"), nullptr);
      else if (s.trackChecksum(track) != block.trackChecksum)
        s.postMessage(2, translateMessage("Your copy of this track does not match the server's copy"), nullptr);
    }
  }
  // A new lap count is announced but does not set visibleChange, so players who are ready stay
  // ready.
  if (showChanges && block.laps != oldLaps) {
    formatText(text, sizeof text,
               s.isTimeLimitedRaceType(s.raceType()) ? translateFormat("Time limit changed to %d minutes")
                                                      : translateFormat("Lap count changed to %d"),
               int(block.laps));
    s.postMessage(128, text, nullptr);
  }
  if (block.weather != oldWeather) {
    visibleChange = true;
    if (showChanges) {
      formatText(text, sizeof text, translateFormat("Weather changed to %s"), s.weatherName(block.weather));
      s.postMessage(128, text, nullptr);
    }
  }
  if (block.timeOfDay != oldTime) {
    visibleChange = true;
    if (showChanges) {
      formatText(text, sizeof text, translateFormat("Time of day changed to %s"), s.timeOfDayName(block.timeOfDay));
      s.postMessage(128, text, nullptr);
    }
  }
  // Switching team mode on also tells who controls the teams. The other branch reports a change of
  // control while team mode stays on, so one change is not announced twice.
  if (gTeamMode != oldTeamMode) {
    visibleChange = true;
    if (showChanges && gTeamMode) {
      s.postMessage(128, translateMessage("Team mode is now ON"), nullptr);
      s.postMessage(128, gServerTeams ? translateMessage("Server controlled teams are ON") : translateMessage("Server controlled teams are OFF"),
                    nullptr);
    } else if (showChanges) {
      s.postMessage(128, translateMessage("Team mode is now OFF"), nullptr);
    }
  } else if (gTeamMode && gServerTeams != oldServerTeams) {
    visibleChange = true;
    if (showChanges)
      s.postMessage(128,
                    gServerTeams ? translateMessage("Server controlled teams are now ON") : translateMessage("Server controlled teams are now OFF"),
                    nullptr);
  }

  // The players of the block refer to connections by their position in its list, so the table
  // takes that order before they are stored. The two own indices follow below.
  rebuildConnections(*this, block.connections, block.connectionCount, false);
  for (int i = 0; i < block.playerCount; ++i) players[i].state = block.players[i];
  for (int i = block.playerCount; i < kMaxNetPlayers; ++i) players[i] = SNetPlayer();
  playerCount = block.playerCount;
  myConnection = mine;
  serverConnection = server;

  // This machine's players as the server holds them.
  const int locals = s.localPlayerCount();
  const int current = s.currentTrack();
  // Usable means the server's track was found and the checksums agree; a file of the same name
  // with other content does not count.
  const bool trackUsable =
      current >= 0 && !gMissingServerTrack && s.trackChecksum(current) == gServerTrackChecksum;
  bool mismatch = false;
  int counted = 0;
  for (int i = 0; i < playerCount; ++i) {
    const SNetPlayerState& p = players[i].state;
    if (p.connection != myConnection || p.isBot) continue;
    // Counts the players the server lists for this machine, including surplus ones, for comparison
    // with the real number after the loop.
    ++counted;
    const int l = p.localIndex;
    if (l >= locals || l >= kNetMaxLocalPlayers) {
      netLog("Server has more players for this connection than are connected!");
      mismatch = true;
      continue;
    }
    SNetLocalChoice& choice = gLocalChoices[l];
    if (strcmp(p.name, s.localPlayerName(l)) != 0) {
      netLog("Server has my name wrong");
      mismatch = true;
    }
    // A late joiner cannot be ready, and its truck and team are not compared.
    if (isLateJoiner()) {
      choice.ready = 0;
    } else {
      const int truck = s.localPlayerTruck(l);
      // A player without a truck matches an empty name.
      if (strcasecmp(p.truckName, truck >= 0 ? s.truckFileName(truck) : "") != 0) {
        netLog("Server has my truck wrong");
        mismatch = true;
      }
      if (!trackUsable) choice.ready = 0;
      if (p.team != choice.team) {
        // The local choice is defended when team mode was already on and players pick their own
        // teams. Otherwise the server's team is adopted: if team mode has just come on, team 2
        // from the server replaces a local 1 without a mismatch.
        if (gTeamMode && oldTeamMode && !gServerTeams) {
          netLog("Server has my team wrong");
          mismatch = true;
        } else {
          choice.team = p.team;
        }
      }
      // The player has to agree again after a visible change. If the server still lists the player
      // as ready, the next comparison finds it and causes a resend.
      if (visibleChange) choice.ready = 0;
    }
    if (p.ready != (choice.ready ? 1 : 0)) {
      netLog("Server has my ready state wrong");
      mismatch = true;
    }
    // Only the state came with the settings, so the garage of an own player is filled from this
    // machine.
    fillLocalGarage(*this, i);
  }
  if (block.connections[mine].trackStatus != computeTrackStatus(*this)) {
    netLog("Server has my donthavetrack wrong");
    mismatch = true;
  }
  // A wrong number counts as a mismatch even if each listed player agrees: with two local players
  // and one listed, the state is reported again.
  if (counted == locals) {
    if (!mismatch) {
      gStateUnconfirmed = 0;
    } else {
      netLog("Server had some information wrong - resending my settings without acking old settings");
      localSettingsChanged();
    }
  } else {
    netLog("Server has my localplayercount wrong");
    netLog("Server had some information wrong - resending my settings without acking old settings");
    localSettingsChanged();
  }
  // Stored after a mismatch as well: the settings have been applied, and correcting the server's
  // view of this machine is separate from acknowledging them.
  gSettingsSerial = block.serial;
  connections[myConnection].settingsAcked = block.serial;
  return true;
}

bool CNetGame::applyLateGameSettings(const SNetLateSettings& late) {
  if (role != 2 || state == 3)
    FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::applyLateGameSettings - should only call this in client mode, not in the lobby");
  if (late.playerCount > kMaxNetPlayers || !isValidLateSettings(late)) return false;
  // The connections that launched the race come first, the late joiners after.
  int launched = 0;
  while (launched < connectionCount && connections[launched].kind != 2) ++launched;
  // With four connections and late joiners at 2 and 3, launched is 2. A late joiner at 2 followed
  // by a launched connection at 3 is refused.
  for (int i = launched; i < connectionCount; ++i)
    if (connections[i].kind != 2) {
      netLog("late joiners not all at the end of the connnection list");
      return false;
    }
  if (serverConnection < 0 || serverConnection >= launched) {
    netLog("server connection not in launch connection list");
    return false;
  }
  if (myConnection < 0 || myConnection >= launched) {
    netLog("local connection not in launch connection list");
    return false;
  }
  // Launched connections stay listed even after they disconnect, because players refer to them by
  // index during the race.
  if (late.connectionCount < launched) {
    netLog("late setting connection count fewer than launch count!");
    return false;
  }
  for (int i = 0; i < launched; ++i) {
    if (late.connections[i].kind == 2) {
      netLog("late setting has connection marked late join that launched");
      return false;
    }
    // The address of a connection already marked as disconnected is not compared.
    if (connections[i].kind != 1 && !(late.connections[i].address == connections[i].address)) {
      netLog("late setting connection address mismatch");
      return false;
    }
  }
  if (late.playerCount < playerCount) {
    netLog("late setting player count fewer than launch count!");
    return false;
  }
  // Players already known must keep their slot, connection and local index. With four here and six
  // in the list, the first four must match and slots 4 and 5 are new.
  for (int i = 0; i < playerCount; ++i) {
    const SNetPlayerState& p = players[i].state;
    if (late.players[i].connection != p.connection || late.players[i].localIndex != p.localIndex ||
        late.players[i].connection >= launched) {
      netLog("late setting player mismatch");
      return false;
    }
  }
  // Reached after all checks have passed, so a refused packet changes nothing.
  rebuildConnections(*this, late.connections, late.connectionCount, true);
  for (int i = 0; i < late.playerCount; ++i) {
    SNetPlayerState& p = players[i].state;
    // A new slot is cleared before it is filled; the reference above still points to the same
    // array element. A known player keeps truck, team and the rest.
    if (i >= playerCount) players[i] = SNetPlayer();
    copyText(p.name, sizeof p.name, late.players[i].name);
    p.connection = late.players[i].connection;
    p.localIndex = late.players[i].localIndex;
  }
  // Raised after the loop, which needs the old count to tell new slots from known ones.
  playerCount = late.playerCount;
  gSettingsSerial = late.serial;
  connections[myConnection].settingsAcked = late.serial;
  netLog("applyLateGameSettings %d ok", late.serial);
  return true;
}

void CNetGame::sendMyStateChanged() {
  if (role != 2 || state != 3) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::sendMyStateChanged - should only call this in client lobby mode");
  // Without a valid server or own connection there is nobody to report to, and the call quietly
  // does nothing.
  if (serverConnection < 0 || serverConnection >= connectionCount || myConnection < 0) return;
  SNetClientState mine;
  mine.trackStatus = uint8_t(computeTrackStatus(*this));
  const int locals = netServices().localPlayerCount();
  // The record has room for kNetMaxLocalPlayers, so any further local players are left out.
  mine.playerCount = locals < kNetMaxLocalPlayers ? locals : kNetMaxLocalPlayers;
  for (int l = 0; l < mine.playerCount; ++l) getLocalNetPlayerState(mine.players[l], l);
  SNetPacket packet;
  COutStreamMemory stream;
  openStreamPacket(packet, kNetClientStateStream, stream);
  writeClientStateStream(stream, mine);
  finishStreamPacket(packet, stream);
  send(serverConnection, packet);
  connections[myConnection].lastStateSent = gNetClock;
  // Stays set until applyNewGameSettings finds that the server's view agrees.
  gStateUnconfirmed = 1;
}

bool CNetGame::isLateJoiner() const {
  // The index is tested first, as myConnection may be negative before a connection exists.
  return myConnection >= 0 && myConnection < connectionCount && connections[myConnection].kind == 2;
}

// ---------------------------------------------------------------- local players

void CNetGame::localPlayerJoin(int profile) {
  // The caller must have made sure of a free place; a full game is a fatal error here, not a
  // refusal.
  if (!canAddHuman()) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::localPlayerJoin - can't add a human!");
  if (state == 1) return;
  const SNetGameServices& s = netServices();
  s.addLocalPlayer(profile);
  const int locals = s.localPlayerCount();
  char text[kNetChatTextSize];
  // The name is read from the last local player, which relies on new players being added at the
  // end.
  formatText(text, sizeof text, translateFormat("%s joined the game"), locals > 0 ? s.localPlayerName(locals - 1) : "");
  addChatOut(-2, text, -1, 512);
}

void CNetGame::localPlayerQuit(int local) {
  const SNetGameServices& s = netServices();
  if (local < 0 || local >= s.localPlayerCount()) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::localPlayerQuit - invalid index!");
  if (state > 3) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::localPlayerQuit - Can't do this once we get in the game!");
  if (state == 1) return;
  char text[kNetChatTextSize];
  // The text is built while the player still exists, since the name cannot be read by this index
  // after the removal.
  formatText(text, sizeof text, translateFormat("%s left the game"), s.localPlayerName(local));
  addChatOut(-2, text, -1, 1024);
  if (role == 1) {
    // The server's list entry is found by local index, so it has to go before removeLocalPlayer
    // can shift the indices.
    const int player = findPlayer(myConnection, local);
    if (player < 0) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::localPlayerQuit - can't find player to remove from local list");
    removePlayer(player);
  }
  s.removeLocalPlayer(local);
}

// ---------------------------------------------------------------- settings

void CNetGame::setVehicleCollisions(int value) {
  // Any non-zero value counts as 1, so going from 1 to 5 is no change and sends nothing.
  const int v = value ? 1 : 0;
  if (v == vehicleCollisions) return;
  vehicleCollisions = v;
  localSettingsChanged();
}

int CNetGame::getAllowedVehicleClasses() const { return allowedVehicleClasses; }

void CNetGame::setAllowedVehicleClasses(int bits) {
  // Bit 16 stands for all classes and sets every lower bit: 16 becomes 31, while 5 stays 5 and 40
  // is cut to 8.
  const int v = (bits & 16) ? 31 : (bits & 31);
  if (v == allowedVehicleClasses) return;
  allowedVehicleClasses = v;
  // On a client the value is stored without an announcement, as gameSettingsChanged would end in
  // its fatal error.
  if (role != 2) gameSettingsChanged();
}

int CNetGame::getAllowLateJoin() const { return allowLateJoin; }
void CNetGame::setAllowLateJoin(int value) { allowLateJoin = value; }
const char* CNetGame::getServerTrackName() const { return gServerTrackName; }

void CNetGame::setGamePassword(const char* text) {
  if (!text || !text[0]) {
    gGamePassword[0] = 0;
    gGamePasswordCheckValue = 0;
  } else {
    copyText(gGamePassword, sizeof gGamePassword, text);
    // Computed from the stored copy, not the argument, so the two agree even if a long text was
    // shortened.
    gGamePasswordCheckValue = gamePasswordCheck(gGamePassword);
  }
  // The serial is not raised, so a new password alone sends no settings to the clients.
  notifyChatAndPresence(*this);
}

const char* CNetGame::getGamePassword() const { return gGamePassword; }
