// The rules of the scored race types, run once a frame after the world
// update: king of the hill (points for time on the hill, a fine for leaving
// both zones) and bomb tag (the holder's score grows with the fuse, the
// others' shrinks; the bomb goes off when the fuse burns down). Every
// vehicle's score is the first entry of its lap times. Bomb tag is played
// over the network: the host picks and hands on the holders. Beside them
// the treasure pick-up of every frame.
#include "race/race.h"

#include <algorithm>
#include <cmath>

#include "foundation/config/message_table.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "game_net/race_exchange.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "race/race_loop.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "world/ground.h"
#include "world/level.h"
#include "world/race_state.h"
#include "world/situation.h"

int32_t gHillZoneState[kHillSlots];
int32_t gHillPreviousZoneState[kHillSlots];
int32_t gHillSecondTimer[kHillSlots];
int32_t gHillLeaveGuard[kHillSlots];

namespace {

constexpr int32_t kRulesSecond = 65536;  // the frame clock's units
constexpr float kLeaveFine = 50.0f;
constexpr int32_t kLeaveGuardTime = 2 * kRulesSecond;
constexpr float kHillPoints = 10.0f, kOutsidePoints = -1.0f;
constexpr float kFullFuseSeconds = 35.0f, kShortestFuseSeconds = 20.0f;
constexpr int32_t kHandOverGuardTime = 5 * kRulesSecond;
constexpr float kExplosionFine = 2500.0f;

bool insideZone(const SRaceZone& zone, const CVector& position) {
  if (!zone.object || !zone.object->props) return false;
  const CVector& extent = zone.object->props->size;
  return std::fabs(position.x - zone.centre.x) < 0.5f * extent.x &&
         std::fabs(position.y - zone.centre.y) < 0.5f * extent.y &&
         std::fabs(position.z - zone.centre.z) < 0.5f * extent.z;
}

int hillSlotCount() { return std::clamp(int(gSituation.vehicleCount), 0, kHillSlots); }

float& scoreOf(CVehicle& vehicle) { return vehicle.lapTimes[0]; }

CVehicle* raceVehicle(int slot) {
  if (slot < 0 || slot >= gSituation.vehicleCount || slot >= kMaxVehicles) return nullptr;
  return &gSituation.vehicles[slot];
}

void updateKingOfTheHill() {
  const bool started = isRaceStarted() != 0;
  for (int i = 0; i < hillSlotCount(); ++i) {
    CVehicle& v = gSituation.vehicles[i];
    gHillPreviousZoneState[i] = gHillZoneState[i];
    gHillZoneState[i] = insideZone(gSituation.hillZone, v.wPos) ? 2 : insideZone(gSituation.outerZone, v.wPos) ? 1 : 0;
    if (!started) {
      gHillSecondTimer[i] = gHillLeaveGuard[i] = 0;
      continue;
    }
    if (gHillLeaveGuard[i] > 0) gHillLeaveGuard[i] = std::max(0, gHillLeaveGuard[i] - gFrameTime);
    if (gHillZoneState[i] == 0 && gHillPreviousZoneState[i] != 0 && gHillLeaveGuard[i] == 0) {
      scoreOf(v) -= kLeaveFine;
      gHillLeaveGuard[i] = kLeaveGuardTime;
    }
    gHillSecondTimer[i] += gFrameTime;
    if (gHillSecondTimer[i] >= kRulesSecond) {
      gHillSecondTimer[i] -= kRulesSecond;
      if (gHillZoneState[i] == 2) scoreOf(v) += kHillPoints;
      else if (gHillZoneState[i] == 0) scoreOf(v) += kOutsidePoints;
    }
  }
}

}  // namespace

void clearHillRules() {
  for (int i = 0; i < kHillSlots; ++i)
    gHillZoneState[i] = gHillPreviousZoneState[i] = gHillSecondTimer[i] = gHillLeaveGuard[i] = 0;
}

void CRace::updateBombTag() {
  if (!isRaceStarted()) return;
  if (bombHolder < 0) {
    if (gNetGame.role == 1) passTheBomb(gNetGame, pickBombHolder(gNetGame), -1, true);
    return;
  }
  if (bombFuse > 0) {
    bombFuse -= gFrameTime;
    if (bombFuse <= 0) {
      bombFuse = 0;
      blowTheBomb(gNetGame, bombHolder);
    }
  }
  const float seconds = float(gFrameTime) / float(kRulesSecond);
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    const float rate = i == bombHolder
                           ? 50.0f + 350.0f * (float(bombFuse) / float(kRulesSecond)) / kFullFuseSeconds
                           : -10.0f;
    scoreOf(gSituation.vehicles[i]) += rate * seconds;
  }
  bombGuard = std::max(0, bombGuard - gFrameTime);
}

void CRace::updateRaceRules() {
  if (raceType == kRaceTypeKing) updateKingOfTheHill();
  else if (raceType == kRaceTypeBombTag) updateBombTag();
}

void CRace::explodeBomb(int vehicle, int nextHolder) {
  // The slots come from a network peer: one that names no vehicle of the
  // race is left alone.
  if (CVehicle* v = raceVehicle(vehicle)) {
    scoreOf(*v) -= kExplosionFine;
    if (simDataStruct* body = v->simData) {
      const float up = 20.0f + 15.0f * unitRandom();
      const float across = -10.0f + 20.0f * unitRandom();
      const float along = -10.0f + 20.0f * unitRandom();
      body->wvel = CVector(across, up, along);
      body->bvel = v->orientation.multiplyTransposed(body->wvel);
      for (float* spin : {&body->rates.x, &body->rates.y, &body->rates.z}) *spin = -15.0f + 30.0f * unitRandom();
    }
  }
  passBomb(nextHolder, true);
}

void CRace::passBomb(int vehicle, bool newFuse) {
  if (!raceVehicle(vehicle)) return;
  if (newFuse)
    bombFuse = int32_t((kShortestFuseSeconds + (kFullFuseSeconds - kShortestFuseSeconds) * unitRandom()) *
                       float(kRulesSecond));
  if (vehicle != bombHolder) {
    bombGuard = kHandOverGuardTime;
    bombHolder = vehicle;
  }
}

void CRace::drawBombFuse() const {
  if (raceType != kRaceTypeBombTag) return;
  const int right = int(float(gScreenWidth - 1) * (float(bombFuse) / float(kRulesSecond)) / kFullFuseSeconds);
  CMini3D::setColor(0xFF0000);
  CMini3D::fillRect(0, gScreenHeight - 20, right, gScreenHeight);
}

void checkTreasurePickUp(CSituation& situation) {
  constexpr float kTreasureReach = 10.0f;
  CTreasure* treasure = situation.treasure;
  if (!treasure || !gPlayerVehicle) return;
  // The short way round: a truck just across the world's edge is beside it.
  if (wrappedDifference(gPlayerVehicle->wPos, treasure->wPos).lengthSquared() >= kTreasureReach * kTreasureReach)
    return;
  treasure->wPos = CVector();
  situation.treasure = nullptr;
  const int amount = 100 + randomNumber() % 2401;
  gRace.setMyMoney(0, gRace.getMyMoney(0) + amount);
  char text[kGameMessageSize];  // as long a translation as the message list keeps
  formatText(text, sizeof text, translateFormat("You found a treasure worth $%d!"), amount);
  gGameMessages.addMessage(1, text, nullptr);
  gRace.setMyTreasureFound(0, situation.fileName);
  pushSfxOptions();
  setNextSfxVol(2.0f);
  setNextSfxFlag(1);
  startSfx("cash1.wav");
  popSfxOptions();
}
