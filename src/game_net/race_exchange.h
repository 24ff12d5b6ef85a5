// The race over the network: the race messages (GO, vehicle states, race
// progress, checkpoints, the bomb, the start countdown, scores and results,
// types 14, 15 and 22 to 33) and the per-frame exchange that sends them
// (CNetGame::updateRace, defined here). Each machine sends the vehicles it
// drives; the server keeps the authoritative progress and hands it out;
// remote vehicles are moved at once when far off, else corrected smoothly
// over half a second.
//
// A vehicle's index in the situation is its player's index in the network
// game. What the race object must answer (its results, the bomb, the end of
// its loop, the results page) comes through SNetRaceHooks, which the
// program registers.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "net/net_game.h"

class CVehicle;

constexpr int kNetSmoothedVehicles = 10;
constexpr int kNetSendConnections = 8;
constexpr int kNetScoreRecordSize = 44;

// A remote vehicle's correction being blended in (one per vehicle slot).
struct VehicleSmoothing {
  int32_t sequence = 0;     // sent so far (the sender) or the last taken (a receiver)
  CVector targetPosition;
  CVector positionCorrection;
  CVector targetAngles;
  CVector angleCorrection;
  float timeLeft = 0.0f;    // seconds of blending still to go
  float totalTime = 0.0f;
};

// One player's result as the score messages carry it (44 bytes): laps,
// race time, then nine further result values.
struct SNetScore {
  int32_t laps = 0;
  float raceTime = 0.0f;
  float values[9] = {};  // best lap, average lap, hang time, jump, top speed, average speed, brake, throttle, shortest lap
};
void writeScoreRecord(const SNetScore& score, uint8_t* out);
SNetScore readScoreRecord(const uint8_t* in);

// What the race exchange asks of the race object. Without a registration
// the race has no drivers and nothing happens.
struct SNetRaceHooks {
  int (*driverCount)() = [] { return 0; };
  void (*getScore)(int driver, SNetScore& score) = [](int, SNetScore&) {};
  void (*setScore)(int driver, const SNetScore& score) = [](int, const SNetScore&) {};
  void (*clearResult)(int driver) = [](int) {};
  // The results of the computer drivers that no player of the game stands
  // for are cleared (the server collects scores); the game's own computer
  // players keep theirs.
  void (*clearComputerResults)() = [] {};
  // A score request came while racing: the race loop ends (its state takes
  // the server's end code when it is still racing).
  void (*endRaceLoop)(int code) = [](int) {};
  // The race loop's end code (1 racing, 2 finished, ...).
  int (*raceEndCode)() = [] { return 0; };
  // The race ends in that many seconds.
  void (*setRaceEndCountdown)(float seconds) = [](float) {};
  // The results pages (each draws one frame; false when the player gives
  // up): before the exchange; the server collecting the scores (players
  // whose scoreStatus is 0) and handing out the results (connections that
  // have not acknowledged them); a client waiting for them.
  void (*beginResultsPages)() = [] {};
  bool (*collectScoresPage)() = [] { return false; };
  bool (*distributeScoresPage)() = [] { return false; };
  bool (*waitResultsPage)() = [] { return false; };
  // Bomb tag: the holder and its fuse (1/65536 s), the race object's acts.
  int (*bombHolder)() = [] { return -1; };
  int32_t (*bombFuse)() = [] { return int32_t(0); };
  void (*setBombFuse)(int32_t units) = [](int32_t) {};
  void (*explodeBomb)(int victim, int nextHolder) = [](int, int) {};
  void (*passBomb)(int to, bool newFuse) = [](int, bool) {};
};
void setNetRaceHooks(const SNetRaceHooks& hooks);
const SNetRaceHooks& netRaceHooks();

// The race exchange's entries of the network game's hooks (the race
// messages, the per-race reset, the meeting points, checkpoints): added to
// the table given.
void addRaceExchangeHooks(SNetGameHooks& hooks);

// ---------------------------------------------------------------- module state

extern int32_t gProgressSerial;
extern int32_t gLastProgressChange;
extern int32_t gNextVehicleSend[kNetSmoothedVehicles][kNetSendConnections];
extern int32_t gLastCheckpointSent[kNetSmoothedVehicles];
extern int32_t gBombPassTarget;
extern int32_t gLastBombPassSent;
extern int32_t gBlownPlayer;
extern int32_t gBlownSerial;
extern int32_t gAllFinished;
extern int32_t gLastStartSync;
extern int32_t gResultsReceived;
extern VehicleSmoothing gVehicleSmoothing[kNetSmoothedVehicles];

// The per-race values start over (leaving a game, every meeting point).
void resetRaceExchange(CNetGame& game);

// ---------------------------------------------------------------- quantising

// An angle as one byte (256 steps a turn) and back; a pedal (0..1) as a byte.
uint8_t angleToByte(float angle);
float byteToAngle(uint8_t value);
uint8_t pedalToByte(float value);

// ---------------------------------------------------------------- the operations

// The vehicle's state to every connected machine it is due to (about four a
// second each, staggered).
void checkSendVehicle(CNetGame& game, CVehicle* vehicle);
// The server's race progress changed: a new serial goes out from updateRace.
void raceProgressChanged(CNetGame& game);
void sendRaceProgressPacket(CNetGame& game, int connection);
void sendCheckpointPacket(CNetGame& game, int player);
// The bomb went off at the player (the server has the race object explode
// it, which hands it to the next holder with a new fuse) / passed between
// two players (from -1: handed out by the server; newFuse: the server
// lights a new fuse with it).
void blowTheBomb(CNetGame& game, int player);
void passTheBomb(CNetGame& game, int to, int from, bool newFuse = false);
void sendBombPass(CNetGame& game);
int pickBombHolder(CNetGame& game);
// After the race: the server collects the scores and hands out the results;
// a client waits for them. False when the player gave up or the game ended.
bool exchangeRaceResults(CNetGame& game);

// One received race message (types 14, 15, 22..33).
void handleRaceMessage(CNetGame& game, const IpAddrPort& from, SNetPacket& packet, int sender, int32_t time);

// The statistics overlay's lines (text, x 0 or 20, line number k counted
// from the bottom); drawNetStats draws them.
struct SNetStatsLine {
  char text[96];
  int x;
  int k;
};
int netStatsLines(SNetStatsLine* lines, int capacity);
void drawNetStats();
