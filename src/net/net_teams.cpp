// The lobby rules that shape a race: red and blue teams, and the order of
// the starting grid (by the last race's places, reversed, or at random).
#include <algorithm>

#include "foundation/config/message_table.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "net/net_protocol.h"
#include "net/net_services.h"

// ---------------------------------------------------------------- teams

const char* teamName(int team) { return translateMessage(team == 1 ? "Blue" : "Red"); }

// The value is 0 or 1, since setTeamMode reduces what it is given before storing it.
int CNetGame::getTeamMode() const { return gTeamMode; }

// Turning the mode on deals new teams, which pickRandomTeams allows only in the lobby (state 3).
// Turning it off leaves the players' team values as they were. An unchanged value returns early,
// so it neither deals again nor announces anything.
void CNetGame::setTeamMode(int on) {
  if (role != 1) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::setTeamMode - can only do this if server");
  const int value = on ? 1 : 0;
  if (value == gTeamMode) return;
  gTeamMode = value;
  // The mode must already be stored here, because pickRandomTeams treats an inactive team mode as
  // fatal.
  if (gTeamMode) pickRandomTeams();
  localSettingsChanged();
}

void CNetGame::pickRandomTeams() {
  if (role != 1) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::pickRandomTeams - not the server!");
  if (state != 3) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::pickRandomTeams - not in the lobby!");
  if (!gTeamMode) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::pickRandomTeams - teams not active!");
  // Teams alternate by index, so their sizes differ by at most one: five players get 0, 1, 0, 1,
  // 0, three against two.
  for (int i = 0; i < playerCount; ++i) players[i].state.team = uint8_t(i & 1);
  // Swapping only moves the dealt values around, so the team sizes from the loop above survive the
  // shuffle. With no players the body does not run and nothing is divided by zero.
  for (int i = 0; i < playerCount; ++i) std::swap(players[i].state.team, players[randomNumber() % playerCount].state.team);
  // The dealt teams are copied back into the choices of this machine's own human players, so that
  // choice and player table agree. Bots have no local choice to update.
  for (int i = 0; i < playerCount; ++i) {
    const SNetPlayerState& p = players[i].state;
    if (p.connection == myConnection && !p.isBot && p.localIndex < kNetMaxLocalPlayers)
      gLocalChoices[p.localIndex].team = p.team;
  }
}

// A client changes only its local choice here and announces it; the player table is not touched.
void CNetGame::setMyTeam(int local, int team) {
  if (role != 2) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::setMyTeam - only a client should call this function");
  if (gServerTeams) FATAL_ERROR_IN(kNetGameErrorFile, "CNetwork::setMyTeam - server controls the teams!");
  if (local < 0 || local >= kNetMaxLocalPlayers) return;
  const int value = team ? 1 : 0;
  if (gLocalChoices[local].team == value) return;
  gLocalChoices[local].team = value;
  localSettingsChanged();
}

void CNetGame::setServerControlledTeams(int on) {
  if (role != 1) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::setServerControlledTeams - can't do this unless we are the server");
  if (!gTeamMode) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::setServerControlledTeams - can't do this unless team mode is active");
  const int value = on ? 1 : 0;
  if (value == gServerTeams) return;
  gServerTeams = value;
  localSettingsChanged();
}

// There are two routes. The server's own human players are changed through their local choice,
// while bots and players of other connections are written straight into the player table.
void CNetGame::setPlayerTeam(int player, int team) {
  if (role != 1) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::setPlayerTeam - must be the server to do this");
  if (player < 0 || player >= playerCount) return;
  const int value = team ? 1 : 0;
  const SNetPlayerState& p = players[player].state;
  if (p.connection == myConnection && !p.isBot) {
    if (p.localIndex < kNetMaxLocalPlayers) gLocalChoices[p.localIndex].team = value;
  } else {
    // The check sits in this branch alone, so the server's own players can change team even when
    // the server does not control the teams.
    if (!gServerTeams) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::setPlayerTeam - server is not in control of teams");
    players[player].state.team = uint8_t(value);
  }
  localSettingsChanged();
}

// ---------------------------------------------------------------- the grid

const char* gridOrderName(int rule) {
  switch (rule) {
    case 0: return translateMessage("Finish position");
    case 1: return translateMessage("Inverted finish position");
    case 2: return translateMessage("Random");
    default: return "???";
  }
}

// The rule is stored in any role or state, but slots are recomputed and announced only by the
// server in the lobby.
void CNetGame::setGridOrder(int rule) {
  if (rule == gridOrder) return;
  gridOrder = rule;
  if (role == 1 && state == 3) {
    computeGridOrder(*this);
    gameSettingsChanged();
  }
}

// Builds a list of player indices in starting order, then turns it round into a slot for each
// player.
void computeGridOrder(CNetGame& game) {
  netLog("computeGridOrder");
  const int count = game.playerCount;
  int order[kMaxNetPlayers];
  int place[kMaxNetPlayers];
  for (int i = 0; i < count; ++i) {
    order[i] = i;
    const int driver = game.players[i].driverIndex;
    place[i] = driver >= 0 ? netServices().driverPlace(driver) : -1;
    // A place of 0 or less means the same as having no driver: the player is unplaced.
    if (place[i] <= 0) place[i] = -1;
  }
  if (game.gridOrder == 0 || game.gridOrder == 1) {
    const bool inverted = game.gridOrder == 1;
    // Unplaced players go last under both rules, and ties keep player order. Places 3, none, 1, 2
    // give the order 2, 3, 0, 1, or 0, 3, 2, 1 when inverted.
    std::stable_sort(order, order + count, [&](int a, int b) {
      // Two unplaced players compare false both ways, which the sort needs to treat them as equal.
      if (place[a] < 0 || place[b] < 0) return place[a] >= 0 && place[b] < 0;
      return inverted ? place[a] > place[b] : place[a] < place[b];
    });
  } else {
    for (int i = 0; i < count; ++i) std::swap(order[i], order[randomNumber() % count]);
  }
  // order[k] is the player in slot k, so for the order 2, 3, 0, 1 player 0 gets slot 2.
  for (int k = 0; k < count; ++k) game.players[order[k]].state.gridSlot = uint8_t(k);
  // Slots must be a permutation of 0 to count - 1: each below count and no two alike. The first
  // violation ends both loops.
  bool sound = true;
  for (int i = 0; i < count && sound; ++i) {
    sound = game.players[i].state.gridSlot < count;
    for (int j = 0; j < i && sound; ++j) sound = game.players[j].state.gridSlot != game.players[i].state.gridSlot;
  }
  if (sound) return;
  debugPrintf("gridOrdering: %d\n", game.gridOrder);
  for (int i = 0; i < count; ++i)
    debugPrintf("player %d: grid %d, place %d\n", i, game.players[i].state.gridSlot, place[i]);
  FATAL_ERROR_IN(kNetGameErrorFile, "Bad grid order.");
}
