// The replay recorder and its playback.
#include "race/replay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/math/quaternion.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/hot_lap.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "scene/skid.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/object_path.h"
#include "world/sim_data.h"
#include "world/situation.h"
#include "world/water.h"

// Samples the poses and controls of moving objects and vehicles into a ring of entries while a
// race runs, and plays them back by blending between samples. record() runs per frame: sample()
// stamps a time, recordVehicle() or recordObject() fills the entry, and advance() moves the ring
// pointer. Before playback, startRecording() sorts the ring by time and marks where each sample
// instant begins; playbackStep() needs those marks. Times are fixed point, 65536 to the second.
int32_t gReplayRecording = 0;
int32_t gReplayWrapped = 0;

namespace {

constexpr int32_t kReplayGhostControl = 3;  // a vehicle control value: the hot-lap ghost

// The slot of a vehicle among the situation's vehicles, -1 when it is not one of them.
int replayVehicleSlot(const CVehicle* vehicle) {
  // Entries store this slot instead of a pointer, and playback uses it to index the vehicles
  // again.
  if (!vehicle) return -1;
  const CVehicle* first = &gSituation.vehicles[0];
  if (vehicle < first || vehicle >= first + gSituation.vehicleCount) return -1;
  return int(vehicle - first);
}

bool isReplayTrain(CBox* object) { return boxCast<CTrain>(object) != nullptr; }

void stillObject(CBox* object) {
  // Velocities live in simData, so an object without it has nothing to clear.
  if (!object->simData) return;
  object->simData->wvel = CVector();
  object->simData->bvel = CVector();
  object->simData->rates = CVector();
}

}  // namespace

uint8_t encodeReplayControl(float value) {
  // The test is negated because NaN fails every comparison and so lands on -1, which encodes as 0.
  if (!(value >= -1.0f)) value = -1.0f;  // NaN too
  if (value > 1.0f) value = 1.0f;
  // The cast truncates toward zero: -1 gives 0, 0 gives 127, 1 gives 254, and 0.5 gives 63 + 127 =
  // 190, which decodes to about 0.496.
  return uint8_t(int(value * 127.0f) + 127);
}

float decodeReplayControl(uint8_t byte) { return float(int(byte) - 127) / 127.0f; }

// ---------------------------------------------------------------- recording

void CReplay::startRecording(const STrackInfo*) {
  // With playback on, the index must exist before the first playbackStep(), which does nothing
  // while markCount is 0.
  if (gReplayState != 0) {
    playbackPosition = 0;
    buildTimeIndex();
    gVcrMode = kVcrPlay;
    restoreStartLocations();
  }
  if (!gReplayRecording) return;
  demoRecordPtr = demoRecordCount = markCount = sampleTimer = 0;
  gReplayWrapped = 0;
  time = 0;
  length = 0.0f;
  firstSampleTime = 0;
  entryVersion = kReplayVersion;
  copyText(demoLevel, sizeof demoLevel, gSituation.fileName);
  // The name is cut at its first dot and gets .sit instead. The length test leaves room for four
  // characters and the terminator; a name too long for that stays without an extension.
  if (char* dot = std::strchr(demoLevel, '.')) {
    *dot = 0;
    if (std::strlen(demoLevel) + 4 < sizeof demoLevel) std::strcat(demoLevel, ".sit");
  }
  const int count = std::min<int>(gSituation.boxCount, kReplayStartLocations);
  startCount = count;
  // Start poses are kept by box index, the same number recordObject() stores, so advance() can
  // update them later.
  for (int i = 0; i < count; ++i) {
    const CBox* object = gSituation.boxes[i];
    if (!object) continue;
    startPositions[i] = object->wPos;
    startOrientations[i] = object->wOrient;
  }
}

void CReplay::record() {
  if (!gRaceRunning || gNetGame.isActive()) return;
  // The recording is the one local player's: the count stops the program
  // unless there is exactly one.
  gRace.getLocalPlayerCount();
  if (gReplayRecording) {
    time += gFrameTime;
    sample();
  }
  if (gReplayState != 0) playbackStep();
}

void CReplay::stop() {
  // This must come before the flags are cleared, since the test reads them. A playback session
  // does not keep the table.
  if (gReplayRecording && gReplayState == 0) keepVehicleTable();
  gReplayRecording = 0;
  gReplayState = 0;
}

void CReplay::sample() {
  // While the hot-lap ghost is active only the player's vehicle is sampled, at its own interval.
  if (gHotLap.ghostActive) {
    sampleTimer += gFrameTime;
    if (sampleTimer < kHotLapSampleTicks) return;
    sampleTimer -= kHotLapSampleTicks;
    entries[demoRecordPtr].time = time;
    recordVehicle(gPlayerVehicle);
    return;
  }
  sampleTimer += gFrameTime;
  if (sampleTimer < kReplaySampleTicks) return;
  // Subtracting the interval instead of zeroing the timer carries the remainder over, so the
  // average rate holds when frame times don't divide it evenly.
  sampleTimer -= kReplaySampleTicks;
  for (int i = 0; i < gSimList.count; ++i) {
    const SSimEntry& e = gSimList.entries[i];
    // The recorders don't set the time, so it is stamped before each call. Entries of one sample
    // share the same value, which is how markSampleInstants() groups them.
    entries[demoRecordPtr].time = time;
    if (e.kind == kSimKindVehicle) recordVehicle(static_cast<CVehicle*>(e.object));
    else if (e.kind == kSimKindObject && !gObjectPaths.isPathObject(e.object)) recordObject(e.object);
  }
  for (int i = 0; i < gSituation.trainCount && i < kMaxTrains; ++i) {
    entries[demoRecordPtr].time = time;
    recordObject(gSituation.trains[i]);
  }
  for (int i = 0; i < gObjectPaths.pathCount; ++i) {
    if (!gObjectPaths.paths[i].object) continue;
    entries[demoRecordPtr].time = time;
    recordObject(gObjectPaths.paths[i].object);
  }
}

void CReplay::recordObject(CBox* object) {
  if (!object) return;
  if (!gObjectPaths.isPathObject(object) && !object->isDynamic && !isReplayTrain(object)) return;
  const int number = object->objectIndex;
  // Playback finds the object by this number alone, so it must lead back to this very object and
  // also fit the start location arrays.
  if (number < 0 || number >= gSituation.boxCount || number >= kReplayStartLocations ||
      gSituation.boxes[number] != object)
    return;
  SReplayEntry& e = entries[demoRecordPtr];
  e.kind = 1;
  e.position = object->wPos;
  e.orientation = object->wOrient;
  e.index = number;
  advance();
}

void CReplay::recordVehicle(CVehicle* vehicle) {
  // The ghost is never recorded, nor is a vehicle that isn't dynamic.
  if (!vehicle || !vehicle->isDynamic || vehicle->control == kReplayGhostControl) return;
  const int slot = replayVehicleSlot(vehicle);
  if (slot < 0) return;
  SReplayEntry& e = entries[demoRecordPtr];
  e.kind = 0;
  e.position = vehicle->wPos;
  e.orientation = vehicle->wOrient;
  e.index = slot;
  e.steering = encodeReplayControl(vehicle->faxle.steering_angle);
  e.throttle = encodeReplayControl(vehicle->eng.Throttle);
  e.frontBrake = encodeReplayControl(vehicle->faxle.brake_pct);
  e.rearBrake = encodeReplayControl(vehicle->raxle.brake_pct);
  e.courseNumber = uint8_t(vehicle->ap.cnumber & 0xFF);
  e.gear = uint8_t(vehicle->xm.gear & 0xFF);
  float dirt = vehicle->dirtiness;
  if (!(dirt >= 0.0f)) dirt = 0.0f;
  if (dirt > 1.0f) dirt = 1.0f;
  // Dirtiness is stored in 255 steps: 0.5 becomes 127 and plays back as about 0.498.
  e.dirtiness = uint8_t(int(dirt * 255.0f));
  advance();
}

// Once the ring has wrapped, the pointer rests on the oldest entry, the next to be overwritten.
// Its pose is saved as the object's start pose, so the start locations move along with the
// beginning of what the ring still holds. Vehicle entries are left out because their index is a
// vehicle slot, not a box index.
void CReplay::advance() {
  if (++demoRecordPtr >= kReplayEntries) {
    demoRecordPtr = 0;
    gReplayWrapped = 1;
  }
  if (demoRecordCount < kReplayEntries) ++demoRecordCount;
  if (gReplayWrapped) {
    const SReplayEntry& oldest = entries[demoRecordPtr];
    if (oldest.kind == 1 && oldest.index >= 0 && oldest.index < kReplayStartLocations) {
      startPositions[oldest.index] = oldest.position;
      startOrientations[oldest.index] = oldest.orientation;
    }
  }
}

// ---------------------------------------------------------------- the time index

namespace {

// Needs entries sorted by time. Each distinct time gets one mark holding the index of its first
// entry, then times are made relative to the first. Entry times 65536, 65536, 98304 give marks {0,
// 0} and {2, 32768} and a length of 0.5 seconds.
void markSampleInstants(CReplay& r) {
  r.markCount = 0;
  r.length = 0.0f;
  r.firstSampleTime = 0;
  const int n = std::clamp(r.demoRecordCount, 0, kReplayEntries);
  if (n <= 0) return;
  r.marks[0] = {0, r.entries[0].time};
  r.markCount = 1;
  for (int i = 1; i < n; ++i)
    if (r.entries[i].time != r.entries[i - 1].time) r.marks[r.markCount++] = {i, r.entries[i].time};
  // Kept in its own field because the loop below turns marks[0].time into 0 on its first pass.
  r.firstSampleTime = r.marks[0].time;
  for (int m = 0; m < r.markCount; ++m) r.marks[m].time -= r.firstSampleTime;
  r.length = float(r.marks[r.markCount - 1].time) * (1.0f / 65536.0f);
}

}  // namespace

void CReplay::buildTimeIndex() {
  // The order among equal times is free: a stable sort keeps the ring's order.
  const int n = std::clamp(demoRecordCount, 0, kReplayEntries);
  // Sorting in place unrolls a wrapped ring, so entry 0 becomes the oldest.
  std::stable_sort(entries, entries + n, [](const SReplayEntry& a, const SReplayEntry& b) { return a.time < b.time; });
  markSampleInstants(*this);
}

// Builds the same marks with a quadratic exchange sort. Unlike the stable sort it can reorder
// equal times: 2a, 2b, 1 becomes 1, 2b, 2a.
void CReplay::buildTimeIndexByExchange() {
  const int n = std::clamp(demoRecordCount, 0, kReplayEntries);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (entries[j].time < entries[i].time) std::swap(entries[i], entries[j]);
  markSampleInstants(*this);
}

void CReplay::restoreStartLocations() {
  const int count = std::min<int>(gSituation.boxCount, kReplayStartLocations);
  for (int i = 0; i < count; ++i) {
    CBox* object = gSituation.boxes[i];
    if (!object) continue;
    object->wPos = startPositions[i];
    object->wOrient = startOrientations[i];
    stillObject(object);
    // The matrix is separate from the angles and has to be rebuilt whenever they change.
    object->orientation.setAngles(object->wOrient);
  }
}

// ---------------------------------------------------------------- playback

void CReplay::rewind() {
  // Position 0 also makes the next playbackStep() restore the start locations.
  playbackPosition = 0;
  gSkid.clear();
}

void CReplay::setPosition(float seconds) {
  playbackPosition = int32_t(seconds * 65536.0f);
  gVcrMode = kVcrPause;
}

void CReplay::playbackStep() {
  if (markCount <= 0) return;
  const int32_t p = playbackPosition;
  // Finds the mark a at or before the position. The search stops at the third mark from the end; a
  // position at or past it finds nothing and playback starts over. With six marks, reaching
  // marks[3] rewinds.
  int a = -1;
  for (int i = 1; i <= markCount - 3; ++i)
    if (p < marks[i].time) {
      a = i - 1;
      break;
    }
  if (a < 0 || p == 0) {
    playbackPosition = 0;
    gSkid.clear();
    restoreStartLocations();
    a = 0;
  }
  // The modulo matters only for one or two marks, where it keeps b and c inside the table.
  const int b = (a + 1) % markCount;
  const int c = (a + 2) % markCount;
  const int32_t span = marks[b].time - marks[a].time;
  // Reads playbackPosition, not p, because the rewind above may have reset it. Marks at 32768 and
  // 65536 with position 49152 give t = 0.5.
  const float t = span != 0 ? float(playbackPosition - marks[a].time) / float(span) : 0.0f;
  const int n = std::min(demoRecordCount, kReplayEntries);
  const int groupEnd = b > a ? marks[b].entry : n;
  const int nextStart = marks[b].entry;
  const int nextEnd = c > b ? marks[c].entry : n;
  for (int i = marks[a].entry; i < groupEnd; ++i) {
    const SReplayEntry& A = entries[i];
    const SReplayEntry* B = nullptr;
    // Neighbouring samples can hold different objects in a different order, so the partner is
    // searched by kind and index. An entry without one holds its own pose.
    for (int j = nextStart; j < nextEnd; ++j)
      if (entries[j].kind == A.kind && entries[j].index == A.index) {
        B = &entries[j];
        break;
      }
    if (B) applyEntries(A, *B, t);
    else applyEntries(A, A, 0.0f);
  }
  const int count = std::min<int>(gSituation.boxCount, kReplayStartLocations);
  for (int i = 0; i < count; ++i) {
    CBox* object = gSituation.boxes[i];
    if (!object) continue;
    if (object->mass != 0.0f) object->isDynamic = 0;
    stillObject(object);
  }
}

void CReplay::applyEntries(const SReplayEntry& a, const SReplayEntry& b, float t) {
  // Positions blend linearly. Angles go through quaternions, since blending them directly would
  // turn the long way round where they wrap.
  const CVector position = a.position + (b.position - a.position) * t;
  const CVector angles =
      quaternionToAngles(slerpQuaternions(quaternionFromAngles(a.orientation), quaternionFromAngles(b.orientation), t));
  if (a.kind == 1) {
    if (a.index < 0 || a.index >= gSituation.boxCount) return;
    CBox* object = gSituation.boxes[a.index];
    if (!object) return;
    object->wPos = position;
    object->wOrient = angles;
    object->orientation.setAngles(angles);
    return;
  }
  if (a.index < 0 || a.index >= gSituation.vehicleCount) return;
  CVehicle& v = gSituation.vehicles[a.index];
  // Turns a change per frame into a change per second: a frame time of 16384 gives k = 4, so
  // moving 2 units means a speed of 8.
  const float k = gFrameTime != 0 ? 65536.0f / float(gFrameTime) : 0.0f;
  if (v.simData) {
    // Must run before wPos is overwritten, as the velocity comes from the step out of the old
    // pose. At position 0 it is zero, so the jump back to the start doesn't show up as speed.
    const CVector velocity = playbackPosition == 0 ? CVector() : (position - v.wPos) * k;
    const CVector oldBodyVelocity = v.simData->bvel;
    v.simData->wvel = velocity;
    v.simData->bvel = v.orientation.multiplyTransposed(velocity);
    v.simData->bacc = (v.simData->bvel - oldBodyVelocity) * k;
  }
  v.wPos = position;
  v.wOrient = angles;
  v.orientation.setAngles(angles);
  // Gear, course number and dirtiness come from the earlier entry unblended; only the pedals and
  // steering are interpolated.
  v.xm.gear = a.gear;
  v.faxle.steering_angle = decodeReplayControl(a.steering) * (1.0f - t) + decodeReplayControl(b.steering) * t;
  v.eng.Throttle = decodeReplayControl(a.throttle) * (1.0f - t) + decodeReplayControl(b.throttle) * t;
  v.faxle.brake_pct = decodeReplayControl(a.frontBrake) * (1.0f - t) + decodeReplayControl(b.frontBrake) * t;
  v.raxle.brake_pct = decodeReplayControl(a.rearBrake) * (1.0f - t) + decodeReplayControl(b.rearBrake) * t;
  v.ap.cnumber = a.courseNumber;
  v.damageCode = 0;
  v.dirtiness = entryVersion >= 7 ? float(a.dirtiness) / 255.0f : v.startDirtiness;
}

// Walks back from the newest entry to the latest pose of this vehicle that passes all tests.
// Returns 0 and leaves the outputs untouched if there is none.
int CReplay::findRecoveryPosition(const CVehicle* vehicle, CVector& position, CVector& angles) const {
  const int slot = replayVehicleSlot(vehicle);
  if (slot < 0 || demoRecordCount <= 0) return 0;
  // The entry at stop is not examined: with the pointer at 5 and no wrap, the walk reads 4, 3, 2,
  // 1.
  const int stop = gReplayWrapped ? (demoRecordPtr + 1) % kReplayEntries : 0;
  int i = demoRecordPtr;
  const float water = getWaterLevel();
  for (int walked = 0; walked < kReplayEntries; ++walked) {
    i = i == 0 ? kReplayEntries - 1 : i - 1;
    if (i == stop) break;
    const SReplayEntry& e = entries[i];
    if (e.kind != 0 || e.index != slot) continue;
    const float dx = e.position.x - vehicle->wPos.x, dz = e.position.z - vehicle->wPos.z;
    // Compares squared horizontal distance, so the pose must lie more than 100 units away.
    if (!(dx * dx + dz * dz > 100.0f * 100.0f)) continue;
    CMatrix m;
    m.setAngles(e.orientation);
    // m[1][1] is the cosine of the tilt from upright, so 0.9 allows roughly 26 degrees.
    if (!(m.m[1][1] > 0.9f)) continue;
    // groundHeightAt() takes z before x.
    const float above = e.position.y - groundHeightAt(e.position.z, e.position.x);
    if (!(above > 0.0f && above < 10.0f)) continue;
    if (!(e.position.y > water)) continue;
    position = e.position;
    angles = e.orientation;
    return 1;
  }
  return 0;
}
