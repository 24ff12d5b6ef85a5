#include "sim/wheels.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/random_number.h"
#include "sim/ground_pass.h"
#include "world/sim_data.h"
#include "sim/sim_work.h"
#include "sim/vehicle.h"
#include "world/ground.h"

namespace {

constexpr float kProbeLowering = 0.95f;  // a probe point is lowered by this part of its allowance
constexpr float kBumpStopShare = 0.25f;  // of the approach along the ground a bottomed tyre takes out
constexpr float kInchesPerFoot = 12.0f;
constexpr float kBumpMinSpeed = 2.0f;    // ft/s forward below which no surface is rough
constexpr float kBumpFastSpeed = 50.0f;  // ft/s from which the bump has a fixed length
constexpr float kBumpSlowLength = 7.5f;
constexpr float kBumpSlowRate = 0.3912f;
constexpr float kBumpFastRate = 0.1956f;
constexpr float kBumpFastLength = 2.0f;
constexpr float kBumpLevelStep = 0.04f;  // inches per level and random tenth
// A tyre slides sideways once its slip angle, measured from its rolling line
// either way, reaches the top of the cornering curve (the coefficient is 1.0
// from there); it spins while its slip ratio is above 0.
constexpr float kSlideAngle = 0.3491f;
constexpr float kSpinRateShare = 0.3f;  // rad/s of spin per point of slip ratio

// How rough each surface type is: a bump level, its factor and the chance in
// per cent that a step meets a bump. Other types are smooth.
struct SRoughness {
  int surfaceType;
  int level;
  float factor;
  int chance;
};
constexpr SRoughness kRoughness[] = {
    {200, 3, 0.6f, 40}, {400, 2, 0.4f, 20}, {500, 4, 0.5f, 20},  {600, 2, 0.6f, 20},
    {700, 5, 0.6f, 20}, {800, 4, 0.6f, 20}, {1100, 3, 0.6f, 20}, {1200, 7, 0.6f, 20},
};

const SRoughness* roughnessOf(int surfaceType) {
  for (const SRoughness& r : kRoughness)
    if (r.surfaceType == surfaceType) return &r;
  return nullptr;
}

// The side of the tyre edge each wheel's probe takes: the contact probes
// alternate from +1, the wheel contact pass from -1.
constexpr float kProbeSide[4] = {1.0f, -1.0f, 1.0f, -1.0f};
constexpr float kContactSide[4] = {-1.0f, 1.0f, -1.0f, 1.0f};

void setAngle(axleStruct& axle, float angle) {
  axle.angle = angle;
  axle.angleCos = std::cos(angle);
  axle.angleSin = std::sin(angle);
}

float largestCompr(const axleStruct& axle) { return std::max(axle.rtire.compr, axle.ltire.compr); }

}  // namespace

void CVehicle::updateWheelGeometry() {
  updateWheel(*this, faxle, faxle.rtire);
  updateWheel(*this, faxle, faxle.ltire);
  updateWheel(*this, raxle, raxle.rtire);
  updateWheel(*this, raxle, raxle.ltire);
}

void updateWheel(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre) {
  // The motion step left the body position from before the move in
  // last_ipos; the offset of the last refresh completes the wheel's place.
  tyre.last_ipos += tyre.ipos;
  const float x = tyre.static_bpos.x;
  tyre.bpos = CVector(x * axle.angleCos, x * axle.angleSin + axle.pivotY, tyre.static_bpos.z);
  tyre.ipos = vehicle.orientation.multiply(tyre.bpos);
  const CVector contact(tyre.bpos.x + tyre.radius * axle.angleSin, tyre.bpos.y - tyre.radius * axle.angleCos,
                        tyre.bpos.z);
  const simDataStruct& s = *vehicle.simData;
  // A tyre on the ground does not follow the body's roll and pitch.
  const CVector rates = tyre.on_gnd ? CVector(0.0f, s.rates.y, 0.0f) : s.rates;
  tyre.bvel = pointVelocity(s.bvel, contact, rates);
}

void updateContactProbes(CVehicle& vehicle) {
  gSimOrient = vehicle.orientation;
  CVector* scrape = vehicle.props->scrapePoints;
  for (int i = 0; i < 4; ++i) {
    tireStruct& t = vehicle.wheel(i);
    const axleStruct& axle = vehicle.axleOf(i);
    t.compr = kNoContactHeight;
    t.swingradius = 0.0f;
    // One edge of the tyre, lowered for a sloped ground as the ground probe
    // lowers its point.
    const float half = kProbeSide[i] * t.width * 0.5f;
    const CVector edge = t.bpos + CVector(axle.angleCos * half, axle.angleSin * half, 0.0f);
    const float allowance = t.radius * std::max(std::fabs(std::sin(t.longang)), std::fabs(std::sin(t.latang)));
    scrape[kFirstWheelRecord + i] = edge - CVector(0.0f, kProbeLowering * allowance, 0.0f);
  }
  simDataScrape* records = vehicle.simData->contactPoints;
  for (int r = 1; r < kVehicleContactCount; ++r) {
    records[r].height = kNoContactHeight;
    records[r].point = scrape[r];
  }
  for (int i = 0; i < 4; ++i) {
    simDataScrape& record = records[kFirstWheelRecord + i];
    gSimVecA = record.point;
    gSimTmp = 0.0f;
    groundProbe(vehicle.wPos, 1);
    record.height = gSimTmp * gSimVecB.y;
    record.normal = gSimVecB;
    record.surfaceDepth = gSimImmersion;
    tireStruct& t = vehicle.wheel(i);
    t.work[0] = gSimGroundPoint;
    t.terrainType = gSimSurfaceCode;
  }
}

void updateWheelRecords(CVehicle& vehicle) {
  const bool lifted = vehicle.heliTimer > 0.0f;
  for (int i = 0; i < 4; ++i) {
    const tireStruct& t = vehicle.wheel(i);
    const axleStruct& axle = vehicle.axleOf(i);
    SWheelRecord& record = vehicle.wheelRecords[i];
    record.offset = t.ipos;
    record.radius = t.radius;
    const bool onGround = !lifted && t.on_gnd != 0;
    record.inUse = onGround ? 1 : 0;
    const float angle = std::fabs(t.slip_angle);
    const bool sliding = std::min(angle, kPi - angle) >= kSlideAngle;
    const bool spinning = t.slipRatio > 0.0f;
    record.skidding = onGround && (sliding || spinning) ? 1 : 0;
    // The skid value: how fast the tread rubs over the ground, ft/s (at least 1).
    const float slide = sliding ? t.gvel.x : 0.0f;
    const float spin = spinning ? kSpinRateShare * t.slipRatio * t.radius : 0.0f;
    record.skid = record.skidding ? std::max(1.0f, std::sqrt(slide * slide + spin * spin)) : 0.0f;
    // The ground contact at the tyre's inner edge: from there the tread's
    // width lies outward under the tyre.
    const float half = kContactSide[i] * t.width * 0.5f;
    const CVector contact(t.bpos.x + axle.angleCos * half + t.radius * axle.angleSin,
                          t.bpos.y + axle.angleSin * half - t.radius * axle.angleCos, t.bpos.z);
    record.display[1] = vehicle.wPos + vehicle.orientation.multiply(contact);
  }
}

void levelAxles(CVehicle& vehicle) {
  for (axleStruct* axle : {&vehicle.faxle, &vehicle.raxle}) {
    setAngle(*axle, 0.0f);
    axle->pivotY = axle->rtire.static_bpos.y;
  }
}

bool allWheelsOnGround(const CVehicle& vehicle) {
  for (const tireStruct& t : vehicle.wheels())
    if (!t.on_gnd) return false;
  return true;
}

float penetrationAlongUp(float depth, const CVector& n, const CVector& up) {
  if (depth == 0.0f) return 0.0f;
  const CVector w = n * (depth * n.y);
  const float along = dot(w, up);
  // Ground that runs along the up axis (or no normal at all) holds nothing up.
  if (!(along != 0.0f) || !std::isfinite(along)) return kNoContactHeight;
  float d = w.lengthSquared() / along;
  if (depth < 0.0f && d / depth < 0.0f) d = -d;
  return d;
}

float bumpEnvelope(float amplitude, float s, float speed) {
  if (speed < kBumpFastSpeed) {
    const float t = kBumpSlowLength / speed;
    if (s < t) return amplitude * (1.0f - std::exp(-kBumpSlowRate * s / t));
    return amplitude * std::exp(-kBumpSlowRate * (s - t) / t);
  }
  if (s < kBumpFastLength) return amplitude * (1.0f - std::exp(-kBumpFastRate * s));
  return amplitude * std::exp(-kBumpFastRate * (s - kBumpFastLength));
}

float roughSurfaceBump(tireStruct& tyre, uint32_t surfaceCode, float forwardSpeed, float dt) {
  const SRoughness* rough = roughnessOf(int(surfaceCode >> 16));
  if (!rough || rough->level == 0) return 0.0f;
  if (randomNumber() % 100 >= rough->chance) return 0.0f;
  if (!(forwardSpeed > kBumpMinSpeed)) return 0.0f;
  const float speed = std::fabs(forwardSpeed);
  tyre.tileDepthCount = dt * speed;
  const float level = float(rough->level);
  const float amplitude = level * rough->factor + level * kBumpLevelStep * float(randomNumber() % 10);
  return bumpEnvelope(amplitude, tyre.tileDepthCount, speed);
}

float solveAxle(CVehicle& vehicle, axleStruct& axle, float lift) {
  tireStruct& right = axle.rtire;
  tireStruct& left = axle.ltire;
  const float previousRight = right.compression, previousLeft = left.compression;
  right.damping_velocity = previousRight;
  left.damping_velocity = previousLeft;
  // The body already rose by what the other axle could not take.
  right.compr -= lift;
  left.compr -= lift;

  const float sR = right.swingradius, sL = left.swingradius;
  const bool touching = right.compr > 0.0f || left.compr > 0.0f;
  if (touching) {
    // Roll the axle so that both tyres meet the ground, or the one that does.
    float target = axle.angle;
    if (right.compr + left.compr > 0.0f) {
      if (sR + sL > 0.0f) target = std::atan((right.compr - left.compr) / (sR + sL));
    } else if (right.compr > 0.0f) {
      if (sR > 0.0f) target = std::atan(right.compr / sR);
    } else if (sL > 0.0f) {
      target = std::atan(-left.compr / sL);
    }
    target = std::clamp(target, -axle.maxangle, axle.maxangle);
    const float d = std::sin(axle.angle) - std::sin(target);
    setAngle(axle, target);
    right.compr += sR * d;
    left.compr -= sL * d;
  }
  const float restY = right.static_bpos.y;
  right.compression = right.spring_arm * axle.angleSin + (axle.pivotY - restY);
  left.compression = left.spring_arm * axle.angleSin + (axle.pivotY - restY);

  // A spring at the end of its travel: the excess lowers the axle centre and
  // is left for the body to rise by.
  for (auto [full, other] : {std::pair{&right, &left}, std::pair{&left, &right}}) {
    if (!(full->compression > axle.maxcompr)) continue;
    const float excess = full->compression - axle.maxcompr;
    full->compression = axle.maxcompr;
    axle.pivotY -= excess;
    other->compression -= excess;
    if (right.compr > 0.0f || left.compr > 0.0f) {
      right.compr += excess;
      left.compr += excess;
    }
  }
  if (axle.pivotY < restY) {
    const float raise = restY - axle.pivotY;
    axle.pivotY = restY;
    right.compression += raise;
    left.compression += raise;
    right.compr -= raise;
    left.compr -= raise;
  }

  // The deeper tyre lifts the axle as far as the springs reach; the rest
  // lifts the body along that tyre's ground.
  float carried = 0.0f;
  tireStruct& deeper = right.compr >= left.compr ? right : left;
  const float depth = deeper.compr;
  if (depth > 0.0f) {
    // A spring the raise to the rest height pushed past its travel leaves a
    // negative travel: the axle goes back down to the end of it.
    const float travel = std::min(axle.maxcompr - right.compression, axle.maxcompr - left.compression);
    const float rise = std::min(depth, travel);
    right.compression += rise;
    left.compression += rise;
    axle.pivotY += rise;
    carried = depth - rise;
    if (carried > 0.0f) {
      const CVector& n = deeper.surfnormal;
      const CVector up = vehicle.orientation.multiply(CVector(0.0f, 1.0f, 0.0f));
      const float amount = carried * dot(n, up);
      vehicle.wPos += n * amount;
      simDataScrape* records = vehicle.simData->contactPoints;
      for (int r = 1; r < kVehicleContactCount; ++r) records[r].height -= amount;
      right.htUnderSurf -= amount;
      left.htUnderSurf -= amount;
    }
  }

  const float dt = gSimList.dt;
  for (tireStruct* t : {&right, &left}) {
    if (t->compression < 0.0f) t->compression = 0.0f;
    t->damping_velocity = dt > 0.0f ? (t->damping_velocity - t->compression) / dt : 0.0f;
    const CVector raised = vehicle.orientation.multiply(CVector(0.0f, t->compression, 0.0f));
    t->htUnderSurf -= dot(raised, t->surfnormal);
  }
  return carried;
}

void bumpStop(CVehicle& vehicle) {
  simDataStruct& s = *vehicle.simData;
  const CMatrix& m = vehicle.orientation;
  const CVector velocity = m.multiply(s.bvel);
  CVector taken;
  for (int i = 0; i < 4; ++i) {
    const tireStruct& t = vehicle.wheel(i);
    if (t.compression < vehicle.axleOf(i).maxcompr) continue;
    const float approach = dot(velocity, t.surfnormal);
    if (approach < 0.0f) taken += t.surfnormal * (kBumpStopShare * approach);
  }
  if (taken == CVector()) return;
  s.bvel += m.multiplyTransposed(-taken);
  s.wvel = m.multiply(s.bvel);
}

void wheelContact(CVehicle& vehicle) {
  const CMatrix& m = vehicle.orientation;
  gSimOrient = m;
  const CVector up = m.multiply(CVector(0.0f, 1.0f, 0.0f));
  const float dt = gSimList.dt;
  for (int i = 0; i < 4; ++i) {
    tireStruct& t = vehicle.wheel(i);
    if (t.noacflag != 0) continue;
    if (t.compr < 0.0f) t.on_gnd = 0;
    const float side = kContactSide[i];
    const float edgeX = t.static_bpos.x + side * t.width * 0.5f;
    const CVector probe(edgeX, t.static_bpos.y, t.static_bpos.z);
    const CVector world = vehicle.wPos + m.multiply(probe);
    const float bump =
        roughSurfaceBump(t, gGround->surfaceProperties(CVector(world.x, 10000.0f, world.z)), t.bvel.z, dt);
    gSimVecA = probe;
    gSimTmp = t.radius;
    groundProbe(vehicle.wPos, 1);
    t.htUnderSurf = gSimImmersion;
    const CVector n = gSimVecB;
    const float d = penetrationAlongUp(gSimTmp + bump / kInchesPerFoot, n, up);
    if (d > t.compr) {
      t.compr = d;
      if (d > 0.0f) {
        t.surfnormal = n;
        t.on_gnd = int(side);
      }
      t.swingradius = std::sqrt(t.radius * t.radius + edgeX * edgeX);
    }
  }
  const bool frontFirst = largestCompr(vehicle.faxle) >= largestCompr(vehicle.raxle);
  axleStruct& first = frontFirst ? vehicle.faxle : vehicle.raxle;
  axleStruct& second = frontFirst ? vehicle.raxle : vehicle.faxle;
  solveAxle(vehicle, second, solveAxle(vehicle, first, 0.0f));
  bumpStop(vehicle);
}
