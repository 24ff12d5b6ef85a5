/*
 * Turns a truck's definition and its chosen parts into a vehicle ready to drive, with physics
 * values, visible parts, collision box and scrape points. setupTruck fixes the order, because each
 * stage feeds the next: the definition names the models, parts may replace the tire names before
 * the wheels are fetched, and the wheel models set the radii from which the sizes are computed.
 * The vehicle carries the results from stage to stage. The tuning setters then recompute single
 * properties from values prepared here, such as axle pivots, suspension travel and weight.
 */
#include "sim/truck_setup.h"
#include "sim/truck_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/math/spline.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/model_3d.h"
#include "render/simple_model.h"
#include "sim/parts_catalogue.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "render/binary_model.h"
#include "world/box_properties.h"
#include "world/model_manager.h"
#include "world/visual_setup.h"
#include "world/water.h"
#include "foundation/math/vector.h"

namespace {

constexpr float kHorsepowerDivisor = 5252.0f;

// An index such as -1, or one past the catalogue, gives null, which the callers skip. The array
// size is checked besides the count, so an oversized count cannot lead outside the array.
const SPartInfo* partAt(const int* list, int k) {
  const int index = list[k];
  return index >= 0 && index < gPartsCatalogue.partCount && index < kMaxParts ? &gPartsCatalogue.parts[index]
                                                                               : nullptr;
}

// The inches of lift of a lift kit code, 0 for another code.
int liftOf(const char* code) {
  // The drop kit is the one code with a negative result; applyParts reads the sign as the
  // direction and the size as inches.
  if (sameBoxName(code, "DropKit")) return -4;
  // Each candidate name is built and compared whole, so 6LiftKit gives 6 while an unlisted size
  // such as 5LiftKit gives 0.
  for (int inches : {2, 4, 6, 8, 10, 12, 14}) {
    char name[16];
    std::snprintf(name, sizeof name, "%dLiftKit", inches);
    if (sameBoxName(code, name)) return inches;
  }
  return 0;
}

int springTravelOf(const char* code) {
  for (int inches : {12, 18, 24, 30, 36}) {
    char name[24];
    std::snprintf(name, sizeof name, "%dRaceSprings", inches);
    if (sameBoxName(code, name)) return inches;
  }
  return 0;
}

const char* tirePrefixOf(const char* code) {
  struct STire {
    const char* codes[3];
    const char* prefix;
  };
  // The prefix begins a wheel model name, which applyParts completes with a detail size and a
  // side. Several codes of one tire size share a wheel, and null fills the unused places. A code
  // without a match leaves the truck's own tires in place.
  static const STire kTires[] = {
      {{"31Tire", "31RaceTire", "SS31Tire"}, "31x10_"}, {{"33Tire", "33RaceTire", "SS33Tire"}, "33x12_"},
      {{"35Tire", "35RaceTire", "SS35Tire"}, "35x12_"}, {{"37Tire", "37RaceTire", "SS37Tire"}, "37x12_"},
      {{"38Tire", "SS38Tire", nullptr}, "38x15_"},      {{"44Tire", nullptr, nullptr}, "44x15_"},
  };
  for (const STire& tire : kTires)
    for (const char* c : tire.codes)
      if (c && sameBoxName(code, c)) return tire.prefix;
  return nullptr;
}

}  // namespace

// Most effects are added to the truck's current values, so a second call on the same truck would
// apply them again; setupTruck reloads the definition first. One pass sums the modifiers, a second
// handles parts known by their code, and the engine peaks are brought in line last.
void CVehicle::applyParts(const int* list, int count) {
  if (gPartsCatalogue.partCount <= 0 || count < 1 || !list) return;
  float aero = 0.0f, brake = 0.0f, cg = 0.0f, tireCf = 0.0f, torque = 0.0f, weightFraction = 0.0f, weightPounds = 0.0f;
  for (int k = 0; k < count; ++k) {
    const SPartInfo* p = partAt(list, k);
    if (!p) continue;
    aero += p->aeroMod;
    brake += p->brakeMod;
    cg += p->cgMod;
    tireCf += p->tireCfMod;
    torque += p->torqueMod;
    // One field carries two units: a value from -1 to 1 is a fraction of the truck's weight and
    // anything else is pounds. So 0.1 adds ten percent, while 150 adds 150 pounds.
    if (p->weightMod >= -1.0f && p->weightMod <= 1.0f) weightFraction += p->weightMod;
    else weightPounds += p->weightMod;
  }
  // The sums are clamped, not the single parts, so together they can at most take a value down to
  // zero. Torque can at most triple, at a modifier of 2.
  aero = std::clamp(aero, -1.0f, 1.0f);
  brake = std::clamp(brake, -1.0f, 1.0f);
  weightFraction = std::clamp(weightFraction, -1.0f, 1.0f);
  torque = std::clamp(torque, -1.0f, 2.0f);
  (void)cg;
  (void)tireCf;

  CD += CD * aero;
  max_brake_force_pct += max_brake_force_pct * brake;
  tireCfModifier = 0.0f;
  // Grip restarts from origCF and not from the current CF, so repeated calls do not pile up.
  for (tireStruct& t : wheels()) t.CF = t.initCF = t.origCF * (1.0f + tireCfModifier);
  bool flat = true;
  for (int k = 0; k < eng.torqueTableCount && k < kTorqueTableSize; ++k) {
    eng.torqueTable[k] += eng.torqueTable[k] * torque;
    // Entry 0 is already scaled when the others are compared with it, so the test sees new values
    // throughout.
    flat &= std::fabs(eng.torqueTable[k] - eng.torqueTable[0]) <= 0.001f;
  }
  // The fraction covers the truck with both axles, but the change goes wholly into dry_weight:
  // 4000 dry, two axles of 500, a fraction of 0.1 and 200 pounds give 500 + 4000 + 200 = 4700.
  dry_weight = (dry_weight + faxle.axleWeight + raxle.axleWeight) * weightFraction + dry_weight + weightPounds;

  int lift = 0, travel = 0;
  const char* tirePrefix = nullptr;
  // For lift, spring travel, tires and winch the last matching part in the list wins.
  for (int k = 0; k < count; ++k) {
    const SPartInfo* p = partAt(list, k);
    if (!p) continue;
    const char* code = p->code;
    // The snorkel's (1, 1, 1) is a mark, not a place: its positive y tells placeSnorkel to measure
    // the real position from the model.
    if (sameBoxName(code, "Supercharger")) eng.aspiration = 2;
    else if (sameBoxName(code, "Turbocharger")) eng.aspiration = 1;
    else if (sameBoxName(code, "RaceTransferCase")) drive_type = drive_type == 0 ? 1 : drive_type;
    else if (sameBoxName(code, "TractionControlSystem")) tractionControlFlag = 1;
    else if (sameBoxName(code, "FrontLSD")) faxle.slipDiffType = 2;
    else if (sameBoxName(code, "RearLSD")) raxle.slipDiffType = 2;
    else if (sameBoxName(code, "Snorkel")) snorkelPos = CVector(1.0f, 1.0f, 1.0f);
    else if (sameBoxName(code, "DrivingLights")) drivingLights = 1;
    else if (sameBoxName(code, "FogLights")) fogLights = 1;
    else if (sameBoxName(code, "HighDrivingLights")) highDrivingLights = 1;
    else if (sameBoxName(code, "Skidplates")) skidplates = 1;
    else if (sameBoxName(code, "Bushguard")) bushguard = 1;
    else if (sameBoxName(code, "Antenna")) antenna = 1;
    if (const int l = liftOf(code)) lift = l;
    if (const int t = springTravelOf(code)) travel = t;
    if (const char* prefix = tirePrefixOf(code)) tirePrefix = prefix;
    for (int w = 1; w <= 12; ++w) {
      char name[12];
      std::snprintf(name, sizeof name, "Winch%d", w);
      // Winch types count from 0, so Winch1 stores 0 and Winch12 stores 11.
      if (sameBoxName(code, name)) winchType = w - 1;
    }
  }
  // A lift kit lowers the wheels (the body stands higher); a drop kit raises
  // them by as much (the body stands lower).
  if (lift != 0) {
    // Inches become feet: 6LiftKit moves the wheels down 0.5, and the drop kit's -4 moves them up
    // 0.33. The axle pivots then follow the wheels.
    const float by = float(std::abs(lift)) / 12.0f;
    for (tireStruct& t : wheels()) t.static_bpos.y += lift > 0 ? -by : by;
    faxle.pivotY = faxle.rtire.static_bpos.y;
    raxle.pivotY = raxle.rtire.static_bpos.y;
  }
  if (travel > 0) faxle.maxcompr = raxle.maxcompr = float(travel) / 12.0f;
  if (tirePrefix) {
    static const char* const kSizes[3] = {"08", "12", "16"};
    // For the prefix 33x12_ level 2 becomes 33x12_16l.smf on the left and 33x12_16r.smf on the
    // right. The wheel models must be fetched after this.
    for (int level = 0; level < kTruckDetailLevels; ++level) {
      std::snprintf(tireModelNameL[level], sizeof tireModelNameL[level], "%s%sl.smf", tirePrefix, kSizes[level]);
      std::snprintf(tireModelNameR[level], sizeof tireModelNameR[level], "%s%sr.smf", tirePrefix, kSizes[level]);
    }
    tireModelScale = 1.0f;
  }
  // This is the full beam angle in degrees. Driving lights make it 90, and fog lights and high
  // driving lights add 5 each, so all three give 100.
  float beam = 80.0f;
  if (drivingLights) {
    beam = 90.0f;
    headlightRange += 25.0f;
    headlightBrightness += 0.5f;
  }
  for (int extra : {fogLights, highDrivingLights})
    if (extra) {
      beam += 5.0f;
      headlightRange += 25.0f;
      headlightBrightness += 0.5f;
    }
  // The value is the cotangent of half the angle: 80 degrees gives about 1.19 and 90 gives 1, so a
  // wider beam has a smaller number.
  headlightBeam = 1.0f / std::tan(beam * 0.5f * kPi / 180.0f);

  // Peaks are searched for only when torque was added, and a found peak replaces the stated one
  // only if it is higher.
  if (torque > 0.0f) {
    float bestTorque = -99999.9f, bestPower = -99999.9f;
    int torqueRpm = 0, powerRpm = 0;
    const int n = std::clamp(eng.torqueTableCount, 0, kTorqueTableSize);
    if (flat) {
      // A table of no values gives no torque value: the slots past the
      // table may hold an earlier truck's.
      if (n > 0) bestTorque = eng.torqueTable[0];
      // A flat table has no peak to locate, so the stated rpm values stay and power grows by the
      // torque factor: 200 with a modifier of 0.25 becomes 250.
      torqueRpm = int(eng.maxTorqueRPM);
      bestPower = eng.maxHP * (1.0f + torque);
      powerRpm = int(eng.maxHPRPM);
    } else if (n > 3) {
      // Each window of four table entries is sampled in ten steps of 50 rpm, so j = 2 and i = 3
      // stand for 1650 rpm. Stopping at n - 4 keeps j + 3 inside the table.
      for (int j = 0; j <= n - 4; ++j)
        for (int i = 0; i < 10; ++i) {
          const int rpm = 500 * (j + 1) + 50 * i;
          const SSplineWeights w = computeSplineWeights(float(i) / 10.0f, 0.0f);
          const float value = splineFloat(w, eng.torqueTable[j], eng.torqueTable[j + 1], eng.torqueTable[j + 2],
                                          eng.torqueTable[j + 3]);
          if (value > bestTorque) bestTorque = value, torqueRpm = rpm;
          const float power = float(rpm) * value / kHorsepowerDivisor;
          if (power > bestPower) bestPower = power, powerRpm = rpm;
        }
    }
    if (bestTorque > eng.maxTorque) eng.maxTorque = bestTorque, eng.maxTorqueRPM = float(torqueRpm);
    if (bestPower > eng.maxHP) eng.maxHP = bestPower, eng.maxHPRPM = float(powerRpm);
  }
}

void showPartModels(CVehicle* v, const int* list, int count) {
  if (!v || !list) return;
  // Parts are only switched on here, so this must follow getTruckModel, whose visibility pass
  // would hide them again.
  for (int level = 0; level < kTruckDetailLevels; ++level) {
    C3DModel* m = v->truckModels[level];
    if (!m) continue;
    for (int k = 0; k < count; ++k) {
      const SPartInfo* p = partAt(list, k);
      for (int i = 0; p && i < p->modelCount && i < kMaxPartModels; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "%s%s", getTruckPartName(p->models[i]), level == 0 ? "L" : "");
        const int part = m->findPart(name);
        if (part >= 0) m->visible[part] = 1;
      }
    }
  }
}

void addPartFogLights(CVehicle* v, const int* list, int count) {
  // The lamps are measured on level 2, so the models must be loaded by now. Each call appends
  // lights, so a second one would add the same lamps twice.
  if (!v || !list || !v->truckModels[2]) return;
  for (int k = 0; k < count; ++k) {
    const SPartInfo* p = partAt(list, k);
    for (int i = 0; p && i < p->modelCount && i < kMaxPartModels; ++i) {
      const char* name = getTruckPartName(p->models[i]);
      if (containsNoCase(name, "FOG")) addFogLight(v, name);
    }
  }
}

void updateAxlePivots(CVehicle* v) {
  // The right wheel stands for its axle. setSuspension divides by the distance between the two
  // pivots, so they must be set before any tuning.
  v->faxle.pivotZ = v->faxle.rtire.static_bpos.z;
  v->raxle.pivotZ = v->raxle.rtire.static_bpos.z;
}

void placeSnorkel(CVehicle* v) {
  const CVector* s = v->ownScrapePoints;
  if (v->snorkelPos.y > 0.0f) {
    const C3DModel* m = v->truckModels[2];
    const int index = m ? m->findPart("SNORKEL") : -1;
    const CSimpleModel* part = index >= 0 ? m->parts[index] : nullptr;
    const SVertex* vertices = part ? const_cast<CSimpleModel*>(part)->getVertexList(0) : nullptr;
    if (vertices && part->vertexCount > 0) {
      // The intake goes to the corner of the part's extents with the largest x and y and the
      // smallest z, which need not be one of its vertices.
      CVector top(vertices[0].x, vertices[0].y, vertices[0].z);
      for (int i = 1; i < part->vertexCount; ++i) {
        top.x = std::max(top.x, vertices[i].x);
        top.y = std::max(top.y, vertices[i].y);
        top.z = std::min(top.z, vertices[i].z);
      }
      v->snorkelPos = top;
    }
    return;
  }
  // Without a snorkel the intake lies midway between the two upper front points, at height 2.8 and
  // 2.8 behind them.
  v->snorkelPos = (s[3] + s[4]) * 0.5f;
  v->snorkelPos.y = 2.8f;
  v->snorkelPos.z -= 2.8f;
}

float getSnorkelDepth(const CVehicle* v) {
  const CVector intake = v->wPos + v->orientation.multiply(v->snorkelPos);
  // The result is positive while the intake is above the water: a height of 5 over water at 3
  // gives 2. A negative value means it is submerged.
  return intake.y - getWaterLevel();
}

void fitVehicleToModels(CVehicle* v) {
  if (v->truckVersion == 1) generateScrapePoints(v, 1);
  placeSnorkel(v);
  // The left wheel model of level 2 sets the size of all wheels, with the larger of its y and z
  // extents as the diameter. This must precede the size queries below, which read radius and
  // width. Without a model the earlier sizes stay.
  if (const C3DModel* tire = v->wheelModelL[2]; tire && tire->partCount > 0) {
    const CVector size = tire->getBoundsSize();
    for (tireStruct& t : v->wheels()) {
      t.radius = 0.5f * std::max(size.y, size.z);
      t.width = size.x;
    }
  }
  v->skidWidth = v->faxle.rtire.width;
  const float length = getTruckLength(v), width = getTruckWidth(v), height = getTruckHeight(v);
  // Mind the two orders: modelSize holds length, width, height, while props->size follows the x, y
  // and z axes.
  v->modelSize = CVector(length, width, height);
  v->props->size = CVector(width, height, length);
  CVector lo, hi;
  if (const C3DModel* m = getTruckModel(v, 2)) m->getBoundingBox(lo, hi);
  const CVector extent = hi - lo;
  // Only a zero is filled in, so dimensions that were already set are kept.
  if (v->truckLength == 0.0f) v->truckLength = extent.z;
  if (v->truckWidth == 0.0f) v->truckWidth = extent.x;
  if (v->truckHeight == 0.0f) v->truckHeight = height;
  v->props->maxCorner = CVector(width * 0.5f, extent.y, length * 0.5f);
  // The bottom is lowered until the box spans the full height including the wheels: a height of
  // 6.5 and a body extent of 5 give y from -1.5 to 5.
  v->props->minCorner = CVector(-width * 0.5f, -(height - extent.y), -length * 0.5f);
  v->props->boundRadius = v->props->maxCorner.length() + 0.5f;
  // This reaches from the wheel centre to the edge of the tread: width 1 and radius 1.2 give 1.3.
  for (tireStruct& t : v->wheels()) t.crashradius = std::sqrt(t.width * t.width * 0.25f + t.radius * t.radius);

  if (sameBoxName(v->props->staticName, "AMT.TRK")) return;
  CVector* s = v->ownScrapePoints;
  const tireStruct& rf = v->faxle.rtire;
  const tireStruct& rr = v->raxle.rtire;
  // Odd points lie left and even ones right, 1 to 4 at the front and 9 to 12 at the rear. The
  // sides reach at least to the outer tire face. Point 2 is read before the loops overwrite it.
  const float side = std::max(s[2].x, rf.static_bpos.x + rf.width * 0.5f);
  for (int p : {1, 3, 9, 11}) s[p].x = -side;
  for (int p : {2, 4, 10, 12}) s[p].x = side;
  for (int p : {1, 2, 11, 12}) s[p].y -= 0.5f;
  // The front is pulled back to half a foot behind the tire's leading edge if it lies beyond that:
  // point 2 at z = 7, a wheel at 5 and a radius of 1.5 give 6. The rear mirrors this, and the roof
  // points 5 to 8 stay.
  const float front = std::min(s[2].z, rf.static_bpos.z + rf.radius - 0.5f);
  const float rear = std::max(s[12].z, rr.static_bpos.z - rr.radius + 0.5f);
  for (int p = 1; p <= 4; ++p) s[p].z = front;
  for (int p = 9; p <= 12; ++p) s[p].z = rear;
}

// ---------------------------------------------------------------- tuning

void CVehicle::setTireCut(int cut) {
  for (tireStruct& t : wheels()) t.tireCut = cut;
}

void CVehicle::setTransferGear(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // A t of 0 gives 1.75 times the stock ratio, 0.5 leaves it as it is and 1 gives a quarter of it.
  xm.final_drive = xm.finalDriveStock * ((1.0f - t) * 1.5f + 0.25f);
  xm.finalRatio = xm.final_drive * xm.axle_ratio * xm.xfrLowRatio;
}

void CVehicle::setSuspension(float s) {
  const float a = std::clamp(1.0f - s, 0.0f, 1.0f);
  const float m = std::min(faxle.maxcompr, raxle.maxcompr);
  // The compression d runs from 0.7 of the travel at s = 0 to 0.3 at s = 1, so a higher s means
  // stiffer springs.
  const float d = 0.5f * m - 0.4f * m * (0.5f - a);
  const float w = dry_weight + faxle.axleWeight + raxle.axleWeight;
  const float span = faxle.pivotZ - raxle.pivotZ;
  if (d == 0.0f || span == 0.0f) return;  // no travel or no wheelbase: the rates stay
  // An axle's load share is the lever arm to the other axle over the wheelbase, halved for each
  // side. Pivots at 5 and -5, cgPos.z at 1 and a weight of 5000 put 2000 on the rear, so d = 0.5
  // gives a rate of 2000.
  raxle.spring_rate = (faxle.pivotZ - cgPos.z) / span * w * 0.5f / d;
  faxle.spring_rate = -(raxle.pivotZ - cgPos.z) / span * w * 0.5f / d;
  // A centre of gravity outside the wheelbase makes one rate negative, and the lower bound keeps
  // that out of the square root.
  for (axleStruct* axle : {&faxle, &raxle}) axle->damping_cf = std::sqrt(std::max(axle->spring_rate, 0.0f)) * 3.5f;
}

void CVehicle::setSprings(float s) {
  setSuspension(s);
  const float a = std::clamp(1.0f - s, 0.0f, 1.0f);
  const float m = std::min(faxle.maxcompr, raxle.maxcompr);
  // The first two terms repeat d from setSuspension, so softer springs raise the centre of
  // gravity: with a travel of 1, s = 0 puts it 0.4 higher than s = 1.
  cgPos.y = 0.5f * m - 0.4f * m * (0.5f - a) + faxle.rtire.static_bpos.y + cgModifier.y + 0.25f;
}

void CVehicle::setShocks(float) {}
void CVehicle::setSuspensionTravel(float) {}
void CVehicle::setAutoShift(int flag) { ap.autoShift = flag; }

void CVehicle::setHandling(float h) {
  h = std::clamp(h, 0.0f, 1.0f);
  for (int w = 0; w < 4; ++w) {
    tireStruct& t = wheel(w);
    t.CF = t.origCF * (1.0f + tireCfModifier);
    if (w >= 2) {
      t.initCF = t.CF;
    } else {
      // Wheels 0 and 1 gain up to 75 percent grip, so h = 0.4 gives a factor of 1.3, while wheels
      // 2 and 3 keep the base value.
      t.CF *= 1.0f + 0.75f * h;
      t.initCF = t.CF;
    }
  }
}

void CVehicle::setBrakeBalance(float b) { brakeBalance = std::clamp(b, 0.0f, 1.0f); }

void CVehicle::setTorqueSplit(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // The two shares add up to 1: t = 0 drives the front axle alone and t = 1 the rear alone.
  faxle.torque_pct = 1.0f - t;
  raxle.torque_pct = t;
}

// ---------------------------------------------------------------- the truck's set-up for the race

CVehicle* setupTruck(CVehicle* vehicle, const int* partList, int partCount) {
  vehicle->isDynamic = 1;
  if (!vehicle->props->staticName[0]) FATAL_ERROR_IN(kVisualErrorFile, "No .TRK filename!");
  // Defaults and cleared visuals come before the definition, since either would wipe out what the
  // file has just set.
  vehicle->setDefaults();
  clearTruckVisuals(vehicle);
  vehicle->loadDefinition();
  // The axles are fitted to the track here, before the parts are applied. That order holds because
  // a lift changes only the height of the wheels.
  getTruckModel(vehicle, 2);
  if (partCount <= 0 || !partList) {
    partList = vehicle->stockPartList;
    partCount = vehicle->numStockParts;
  }
  showPartModels(vehicle, partList, partCount);
  vehicle->applyParts(partList, partCount);
  addPartFogLights(vehicle, partList, partCount);
  for (int level = kTruckDetailLevels - 1; level >= 0; --level) {
    vehicle->wheelModelL[level] = getWheelModel(vehicle->tireModelNameL[level]);
    vehicle->wheelModelR[level] = getWheelModel(vehicle->tireModelNameR[level]);
  }
  // Cleared first, so a truck without an axle model does not keep the pointer of the slot's
  // previous truck.
  vehicle->axleModel = nullptr;
  if (vehicle->truckVersion <= 2 && vehicle->axleModelName[0])
    vehicle->axleModel = getRunningGearModel(vehicle->axleModelName);
  copyText(vehicle->shockTexture.name, sizeof vehicle->shockTexture.name, vehicle->shockTextureName);
  copyText(vehicle->barTexture.name, sizeof vehicle->barTexture.name, vehicle->barTextureName);
  updateAxlePivots(vehicle);
  fitVehicleToModels(vehicle);
  // Sorts the final list of lights without moving the lenses, which another placeLightLenses would
  // shift a second time.
  assignLightRoles(vehicle);
  vehicle->orientation.setAngles(vehicle->wOrient);
  for (axleStruct* axle : {&vehicle->faxle, &vehicle->raxle}) {
    axle->angleCos = 1.0f;
    axle->angleSin = 0.0f;
  }
  vehicle->appliedDamageCode = 1;
  vehicle->damageRefresh = 1;
  // 0 and 1 leave the models as the truck file made them.
  if (vehicle->damageCode != 0 && vehicle->damageCode != 1) refreshTruckDamage(vehicle);
  vehicle->driverHead.setDefaults();
  vehicle->driverHead.bPos = vehicle->driverHead.initBPos;
  vehicle->driverHead.angles = CVector();
  vehicle->whipAntenna.setDefaults();
  vehicle->props->model = nullptr;
  vehicle->sunFactor = 1.0f;
  vehicle->glossFactor = 1.0f;
  return vehicle;
}

// ---------------------------------------------------------------- scrape points of version-1 trucks

namespace {

C3DModel* detailedBody(CVehicle* vehicle) {
  if (!vehicle) FATAL_ERROR_IN(kVisualErrorFile, "Null CVehicle pointer!");
  return getTruckModel(vehicle, kTruckDetailLevels - 1);
}

}  // namespace

void getBodyBoundingPoints(CVehicle* vehicle, CVector* out9) {
  C3DModel* body = detailedBody(vehicle);
  if (!out9) FATAL_ERROR_IN(kVisualErrorFile, "Null CVector pointer!");
  CVector lo, hi;
  if (body) body->getBoundingBox(lo, hi);
  out9[0] = (lo + hi) * 0.5f;
  // Callers rely on this order by index: out9[1] and [2] are the lower front, [3] and [4] the
  // upper front, [5] and [6] the upper rear, [7] and [8] the lower rear, with the smaller x first.
  const CVector corners[8] = {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z},
                              {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}};
  for (int i = 0; i < 8; ++i) out9[1 + i] = corners[i];
}

void getDefaultScrapePoints(CVehicle* vehicle, CVector* out13) {
  if (!out13) FATAL_ERROR_IN(kVisualErrorFile, "Null CVector pointer!");
  CVector box[9];
  getBodyBoundingPoints(vehicle, box);
  const float minX = box[7].x, maxX = box[8].x, maxY = box[3].y, minZ = box[7].z, maxZ = box[1].z;
  // Heights of a template truck outline 6.34 ft wide and 16 ft long: its
  // front corner at 2.33 ft, roof front at 2 ft and roof rear at -1.33 ft
  // along the truck, each moved a little outward.
  const float frontHeight = 2.33f + 1.0f, roofFront = 2.0f + 0.5f, roofRear = -1.33f - 0.5f;
  // Points 0, 1, 2, 11 and 12 stay zero, because generateScrapePoints places them without a
  // target.
  for (int i = 0; i < 13; ++i) out13[i] = CVector();
  out13[3] = CVector(minX - 1.0f, frontHeight, maxZ + 1.0f);
  out13[4] = CVector(maxX + 1.0f, frontHeight, maxZ + 1.0f);
  out13[5] = CVector(minX, maxY + 2.0f, roofFront);
  out13[6] = CVector(maxX, maxY + 2.0f, roofFront);
  out13[7] = CVector(minX, maxY + 2.0f, roofRear);
  out13[8] = CVector(maxX, maxY + 2.0f, roofRear);
  out13[9] = CVector(minX - 1.0f, maxY + 1.0f, minZ - 1.0f);
  out13[10] = CVector(maxX + 1.0f, maxY + 1.0f, minZ - 1.0f);
}

CVector nearestBodyVertex(CVehicle* vehicle, const CVector& point) {
  C3DModel* body = detailedBody(vehicle);
  CVector best;
  // The best vertex and its distance are handed on from part to part, so the search covers the
  // whole body, hidden parts included.
  float bestDistance = 100000.0f;
  if (body)
    for (int i = 0; i < body->partCount; ++i)
      if (body->parts[i]) body->parts[i]->findNearestVertex(point, best, bestDistance);
  return best;
}

void generateScrapePoints(CVehicle* vehicle, int) {
  CVector box[9], targets[13];
  getBodyBoundingPoints(vehicle, box);
  getDefaultScrapePoints(vehicle, targets);
  const float minX = box[7].x, maxX = box[8].x, maxY = box[3].y, minZ = box[7].z, maxZ = box[1].z;
  CVector n[13];
  // The targets mostly lie outside the body box, which draws the search towards its outer
  // vertices.
  for (int k = 3; k <= 10; ++k) n[k] = nearestBodyVertex(vehicle, targets[k]);
  CVector* p = vehicle->props->scrapePoints;
  p[0] = CVector();
  p[1] = CVector(minX, 0.5f, maxZ);
  p[2] = CVector(maxX, 0.5f, maxZ);
  // Corner points take only their height from the vertex found and x and z from the box. The roof
  // points below do the reverse, with the height from the box.
  p[3] = CVector(minX, n[3].y, maxZ);
  p[4] = CVector(maxX, n[4].y, maxZ);
  p[5] = CVector(n[5].x, maxY, n[5].z);
  p[6] = CVector(n[6].x, maxY, n[6].z);
  p[7] = CVector(n[7].x, maxY, n[7].z);
  p[8] = CVector(n[8].x, maxY, n[8].z);
  p[9] = CVector(minX, n[9].y, minZ);
  p[10] = CVector(maxX, n[10].y, minZ);
  p[11] = CVector(minX, 0.5f, minZ);
  p[12] = CVector(maxX, 0.5f, minZ);
  // Enforces the left and right numbering that fitVehicleToModels depends on: point 5 at x = 0.2
  // stops the program, while 0 passes on either side.
  for (int i = 1; i <= 12; ++i)
    if ((i & 1) ? p[i].x > 0.0f : p[i].x < 0.0f)
      FATAL_ERROR_IN(kVisualErrorFile, "Bad scrape point detected on : %s", vehicle->props->staticName);
}
