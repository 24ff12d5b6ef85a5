/*
 * Turns tyre and body contact into short-lived visual debris, held in fixed pools. For one vehicle
 * at a time, throwLeaves checks the tyres against the ground and passes those that are due through
 * emit to spawnParticle, or straight to throwLeaf. CParticleManager::update then advances both
 * pools, and draw packs the visible particles into one batch before drawLeaves reuses the same
 * vertex and index storage. CParticleManager::initialize must run before any of this has an
 * effect, and kill must come before another initialize, which reports a fatal error if a model or
 * the vertex block is still held.
 */
#include "scene/particle.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/config/settings.h"
#include "foundation/math/dir_matrix.h"
#include "foundation/math/point_transform.h"
#include "foundation/math/vector.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/simple_model.h"
#include "render/texture_cache.h"
#include "scene/effect_support.h"
#include "scene/smoke.h"
#include "sim/sim_hooks.h"
#include "sim/vehicle.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/weather.h"

namespace {

constexpr float kDegree = kPi / 180.0f;
// One fifteenth of a second: at 60 calls a second, about one call in four gets past the timer in
// throwLeaves.
constexpr float kThrowPeriod = 0.0666667f;
constexpr int kThrowSfxEvent = 0;  // the vehicle sound event of a throw
constexpr int kTyreOrder[4] = {1, 0, 3, 2};  // front left, front right, rear left, rear right
constexpr const char* kModelNames[2] = {"ptcle1.smf", "ptcle2.smf"};
// The corners lie one unit from the centre on both axes, so a leaf's size is half the width of its
// quad.
constexpr CVector kLeafCorners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};

CParticleManager gParticleManager;
STextureRef gCompositeTexture{kTextureRefKind, 0, "PTCLCOMP.TIF"};
// Scratch indices shared by CParticleManager::draw and drawLeaves, each of which fills them from
// the start.
uint16_t gParticleIndices[kParticleIndices];

// The tyre touches something: the contact code marks it while it is on the ground.
bool tyreInContact(CVehicle& vehicle, int wheel) { return vehicle.wheel(wheel).on_gnd != 0; }
// The tyre's current ground contact point, written by every simulation step.
CVector tyreGroundPoint(const CVehicle& vehicle, int wheel) { return vehicle.wheelRecords[wheel].display[1]; }

}  // namespace

CParticleManager* gParticles = &gParticleManager;
float gParticleThrowTimer = 0.0f;

// The count is written even when the result is -1. Class 600 gives kind 2 for one random number in
// seven and kind 0 otherwise; an unlisted class falls back to kind 0 with a count of 3.
int particleKindFor(int surfaceClass, int* count) {
  *count = 3;
  switch (surfaceClass) {
    case 100: return -1;
    case 700: return 1;
    case 600: return randomNumber() % 7 == 0 ? 2 : 0;
    case 500: *count = 5; return 3;
    case 400: *count = 5; return 4;
    case 900: *count = 5; return 5;
    default: return 0;
  }
}

// ---------------------------------------------------------------- one particle

void CParticle::reset() { *this = CParticle{}; }

// Both random values are drawn before the switch, one for gravity and one for size: kind 1 with r2
// = 0.5 gets size 0.3 + 0.6 * 0.5 = 0.6. The u and v set here are offsets that draw adds to the
// texture coordinates, so they choose a region of the composite texture.
void CParticle::setKind(int k) {
  kind = k;
  const float r1 = randomUnit(), r2 = randomUnit();
  switch (k) {
    case 1: gravity = 0.9f + r1; size = 0.3f + 0.6f * r2; u = v = 0.5f; break;
    case 2: gravity = 0.6f + r1; size = 0.3f + 0.6f * r2; u = v = 0.5f; break;
    case 3: gravity = 0.5f + r1; size = 0.25f + 0.55f * r2; u = v = 0.5f; break;
    case 4: gravity = 0.7f + r1; size = 0.15f + 0.35f * r2; u = v = 0.0f; break;
    case 5:
      gravity = 0.35f + r1;
      size = 0.2f + 0.2f * r2;
      u = randomNumber() & 1 ? 0.15625f : 0.0f;
      v = float(randomNumber() % 4) * 0.25f;
      break;
    default: gravity = 0.6f + r1; size = 0.3f + 0.6f * r2; u = v = 0.0f; break;
  }
}

void CParticle::update(float seconds) {
  age += seconds;
  // Landing is noticed one call late: move clamps the height to the ground, and the next update
  // finds the two equal and stops the particle for good.
  if (state == 1 && position.y <= groundHeight) {
    state = 2;
    position.y = groundHeight;
    return;
  }
  if (state == 0) state = 1;
  move(seconds);
}

void CParticle::move(float seconds) {
  // The position is worked out afresh from the start point and the total age, so it doesn't depend
  // on how the time was cut into steps. With gravity 1 and age 0.5 the drop is 16 * 0.25 = 4
  // units. Only the angles build up step by step.
  position = start + velocity * age;
  position.y -= 16.0f * gravity * age * age;
  groundHeight = gGround->groundHeight(gGround->wrapPosition(position));
  // This clamp also sets up the landing test in update, which compares the height with the
  // groundHeight stored here.
  position.y = std::max(position.y, groundHeight);
  angles += angularVelocity * seconds;
}

// ---------------------------------------------------------------- the manager

CParticleManager::CParticleManager() = default;
CParticleManager::~CParticleManager() { kill(); }

void CParticleManager::initialize() {
  for (CParticle& p : particles) p.reset();
  nextParticle = 0;
  for (SParticleVehicle& record : vehicles) record = SParticleVehicle{};
  vehicleCount = 0;
  initialised = 1;
  // Each check reports the module's own line for it.
  static constexpr int kHeldLine[2] = {503, 514}, kAllocLine[2] = {508, 519}, kVerticesHeldLine = 525;
  for (int i = 0; i < 2; ++i) {
    if (models[i])
      FATAL_ERROR_AT(kParticleErrorFile, kHeldLine[i], "CParticleManager::initialize - Memory is fragmented");
    // The nothrow form yields null on failure, which is what lets the next line report it.
    models[i] = new (std::nothrow) C3DModel;
    if (!models[i]) FATAL_ERROR_AT(kParticleErrorFile, kAllocLine[i], "CParticleManager::initialize - Out of memory");
    models[i]->load(kModelNames[i]);
  }
  if (vertices)
    FATAL_ERROR_AT(kParticleErrorFile, kVerticesHeldLine, "CParticleManager::initialize - Memory is fragmented");
  vertices = CMini3D::alloc32(kParticleVertices);
}

void CParticleManager::loadTextures() {
  if (models[0]) models[0]->loadTextures();
  gCompositeTexture.handle = 0;
  loadTexture(gCompositeTexture, 0);
}

void CParticleManager::kill() {
  // Each pointer is cleared after its delete, so a second kill, such as the one from the
  // destructor, deletes nothing twice and initialize finds the slots empty.
  for (C3DModel*& model : models) {
    delete model;
    model = nullptr;
  }
  nextParticle = 0;
  CMini3D::free32(vertices);
  // A null block makes draw and drawLeaves return before they write any vertex.
  vertices = nullptr;
  // The particles refer to the models just freed.
  for (CParticle& p : particles) p.model = nullptr;
}

// Records are handed out in order of first use and kept until initialize clears them. The search
// also covers unused records, whose vehicle is null, so the argument must not be null; throwLeaves
// returns before this for a null vehicle.
SParticleVehicle* CParticleManager::getVehicleRecord(const CVehicle* vehicle) {
  for (SParticleVehicle& record : vehicles)
    if (record.vehicle == vehicle) return &record;
  if (vehicleCount >= kParticleVehicles) return nullptr;
  SParticleVehicle& record = vehicles[vehicleCount++];
  record = SParticleVehicle{};
  record.vehicle = vehicle;
  return &record;
}

void CParticleManager::spawnParticle(float seconds, int kind, const CVector& position, const CVector& velocity) {
  // The ring has no free list: the 301st particle overwrites the first, whether that one is still
  // flying or has landed.
  CParticle& p = particles[nextParticle];
  // The reset must come before setKind and the assignments below, because it wipes every field,
  // including the age and state of the slot's last particle.
  p.reset();
  p.setKind(kind);
  p.start = position;
  p.velocity = velocity;
  p.angularVelocity = CVector(randomUnit() * kPi * spinRate, randomUnit() * kPi * spinRate,
                              randomUnit() * kPi * spinRate);
  if (kind == 5) {
    p.color = 0xFFFFFFFFu;
  } else {
    uint32_t c = gGroundColor ? gGroundColor->getColor(position) : 0;
    // A ground colour of zero counts as no colour and is replaced by a brown of red 80, green 55,
    // blue 0.
    if (c == 0) c = 80u << 16 | 55u << 8;
    // Masking with 64 leaves 0 or 64, so the shade is 192 or 256, meaning three quarters or full
    // brightness. Red 80 becomes 80 * 192 / 256 = 60 or stays 80.
    const uint32_t shade = 192u + uint32_t(randomNumber() & 64);
    const uint32_t red = (c >> 16 & 255) * shade / 256, green = (c >> 8 & 255) * shade / 256,
                   blue = (c & 255) * shade / 256;
    p.color = 0xFF000000u | red << 16 | green << 8 | blue;
  }
  p.model = models[randomNumber() & 1 ? 1 : 0];
  p.groundHeight = gGround->groundHeight(gGround->wrapPosition(position));
  p.start.y = std::max(p.start.y, p.groundHeight);
  // This first step takes the particle from state 0 to flying and ages it by the given seconds, so
  // particles of one throw can start at different points of their flight.
  p.update(seconds);
  nextParticle = (nextParticle + 1) % kMaxParticles;
}

// A due result draws a new random interval but leaves the accumulator alone; emit zeroes it, and
// only if it really throws. A tyre that emit turns away therefore keeps its waiting time. The
// slide test uses the same emitter, so a spin throw also restarts the wait for a slide.
int CParticleManager::wheelSpinDue(float seconds, int wheel, const CVehicle& vehicle, SWheelEmitter& emitter) {
  const tireStruct& tyre = const_cast<CVehicle&>(vehicle).wheel(wheel);
  emitter.accumulator += seconds;
  if (std::fabs(tyre.rotationrate) > 3.0f && tyre.slipRatio != 0.0f && emitter.accumulator > emitter.interval) {
    emitter.interval = randomUnit() * 0.2f;
    return 1;
  }
  return 0;
}

int CParticleManager::wheelSlideDue(float seconds, int wheel, const CVehicle& vehicle, SWheelEmitter& emitter) {
  const tireStruct& tyre = const_cast<CVehicle&>(vehicle).wheel(wheel);
  emitter.accumulator += seconds;
  if (std::fabs(tyre.bvel.x) > 10.0f && emitter.accumulator > emitter.interval) {
    emitter.interval = randomUnit() * 0.2f;
    return 1;
  }
  return 0;
}

void CParticleManager::emitWheelSpin(float t, CVehicle& vehicle, int wheel, SWheelEmitter& emitter) {
  emit(t, vehicle, wheel, emitter, true);
}

void CParticleManager::emitWheelSlide(float t, CVehicle& vehicle, int wheel, SWheelEmitter& emitter) {
  emit(t, vehicle, wheel, emitter, false);
}

// Spin throws debris along the vehicle's length with a strength that follows the slip ratio, while
// slide throws it sideways at full strength. Every early return leaves the accumulator as it was.
void CParticleManager::emit(float t, CVehicle& vehicle, int wheel, SWheelEmitter& emitter, bool spin) {
  const tireStruct& tyre = vehicle.wheel(wheel);
  const CVector ground = tyreGroundPoint(vehicle, wheel);
  // A water level of exactly 0 switches the water test off; otherwise a contact point at or below
  // the level throws nothing.
  const float water = getWaterLevel();
  // A tyre with no contact point (cleared while the helicopter lifts the truck) has none to throw from.
  if (ground == CVector() || (water != 0.0f && water >= ground.y) || !tyreInContact(vehicle, wheel)) return;
  // The surface class is the high 16 bits of the terrain type, so 700 << 16 gives class 700.
  const int surfaceClass = int(tyre.terrainType >> 16);
  int count = 0;
  const int kind = particleKindFor(surfaceClass, &count);
  if (kind < 0) return;
  // With emitCount at 3, a count of 5 gives n = 4.5, and the loop below runs for i = 0 to 4,
  // making five particles. Other kinds make three.
  const float n = count == 5 ? 1.5f * emitCount : emitCount;
  // A slip ratio of 20 gives 0.6, and the factor stays at 1 from about 33.3 upwards. It scales
  // both the launch angle and the speed.
  const float f = spin ? std::min(3.0f * tyre.slipRatio / 100.0f, 1.0f) : 1.0f;
  // Spread back along the way from the point it stood on when last drawn
  // (none when it was off the ground then), the short way round when the
  // tyre crossed the world's edge since.
  const CVector from = tyre.oldpos == CVector() ? ground : tyre.oldpos;
  const CVector step = wrappedDifference(from, ground) * (1.0f / n);
  // Particle i is spawned with an age of i * dt and moved i steps from the contact point, which
  // spreads the throw over the frame instead of bunching it at one spot.
  const float dt = t / n;
  if (gWeather.type != kWeatherRain && surfaceClass != 400 && surfaceClass != 900)
    spawnSmokePuff(&gSmokePuffs, ground, tyre.terrainType);
  const float steering = vehicle.axleOf(wheel).steering_angle;
  for (int i = 0; float(i) < n; ++i) {
    float e = randomUnit() * maxLaunchAngle * (spin ? f : 1.0f);
    // Mirroring the angle, for example 60 to 120 degrees, changes the sign of its cosine and keeps
    // its sine. Spin debris then flies towards positive z instead of negative z, still upwards; a
    // slide uses only the sine and is unaffected.
    if (tyre.gvel.z < 0.0f) e = 180.0f - e;
    e *= kDegree;
    CVector direction;
    float speed;
    if (spin) {
      const float yaw = (randomUnit() * 20.0f - 10.0f) * kDegree - steering;
      direction = CVector(std::sin(yaw), std::sin(e), -std::cos(e));
      speed = randomUnit() * maxLaunchSpeed * f;
    } else {
      const float side = tyre.slip_angle < 0.0f ? -1.0f : 1.0f;
      direction = CVector(side, std::sin(e), 0.0f);
      speed = randomUnit() * maxLaunchSpeed;
    }
    CVector velocity = vehicle.orientation.multiply(direction * speed);
    // On a tilted or overturned body the rotated direction can point down or level, so the
    // particle is given a small upward speed instead.
    if (velocity.y <= 0.0f) velocity.y = 0.1f;
    CVector position = ground + step * float(i);
    position.x += randomUnit() * 0.5f - 0.25f;
    position.z += randomUnit() * 0.5f - 0.25f;
    spawnParticle(float(i) * dt, kind, position, velocity);
  }
  emitter.accumulator = 0.0f;
}

void CParticleManager::throwLeaves(float seconds, CVehicle* vehicle) {
  if (!gWorldActive || !vehicle) return;
  gParticleThrowTimer += seconds;
  if (gParticleThrowTimer < kThrowPeriod) return;
  // Subtracting the period instead of zeroing the timer carries the remainder over. The period is
  // spent before the checks below, so time doesn't pile up while effects are off or the vehicle is
  // out of view.
  gParticleThrowTimer -= kThrowPeriod;
  if (!smokeEffectFlag || replayHeld() || !initialised || !vehicle->visibleInView) return;
  SParticleVehicle* record = getVehicleRecord(vehicle);
  if (!record) return;
  const float t = seconds * 1.25f;
  const bool autumn = sameTextNoCase(gSituation.baseName, "AUTUMN");
  const float water = getWaterLevel();
  const float forward = vehicle->simData ? vehicle->simData->bvel.z : 0.0f;
  for (int k = 0; k < 4; ++k) {
    const int wheel = kTyreOrder[k];
    const tireStruct& tyre = vehicle->wheel(wheel);
    // The emitters are indexed by k, the order of the record, and not by the vehicle's wheel
    // number: k = 0 is wheel 1.
    SWheelEmitter& emitter = record->tyres[k];
    const CVector p = vehicle->wPos + tyre.ipos;
    const float contact = p.y - tyre.radius;
    const float g = groundHeightAt(p.z, p.x);
    // Only a tyre whose lowest point is within half a unit of the ground, above or below, goes on
    // to throw anything.
    if (!(contact > g - 0.5f && contact < g + 0.5f)) continue;
    if (wheelSpinDue(t, wheel, *vehicle, emitter)) emitWheelSpin(t, *vehicle, wheel, emitter);
    if (wheelSlideDue(t, wheel, *vehicle, emitter)) emitWheelSlide(t, *vehicle, wheel, emitter);
    if (autumn && forward > 15.0f) {
      CVector q = p;
      q.x += k == 0 || k == 3 ? 0.5f : -0.5f;
      // Leaves need the bottom of the tyre to be above the water level; each tyre that passes asks
      // for four of them.
      if (water < q.y - tyre.radius) {
        // The world speed through the effects' fast square root.
        const float speed = vehicle->simData ? vehicle->simData->wvel.approxLength() : 0.0f;
        for (int n = 0; n < 4; ++n) throwLeaf(&leaves, q, kLeafKind, speed);
      }
    }
  }
  // The throw is an event of the vehicle's sounds.
  vehicleSfxEvent(vehicle, kThrowSfxEvent);
  // Tumble dust where the body touched the ground.
  if (!vehicle->simData || !vehicle->props || !vehicle->props->scrapePoints) return;
  const CVector& rates = vehicle->simData->rates;
  // Only the x and z rates count, so turning about the y axis alone raises no dust. Rates of 0.8
  // and 0.8 give about 1.13 and pass.
  if (std::sqrt(rates.x * rates.x + rates.z * rates.z) <= 1.0f) return;
  // The points the body contact pushed out of the ground, as its list of
  // indices names them (the list keeps the first four).
  const int listed = int(sizeof vehicle->bodyContactIndex / sizeof vehicle->bodyContactIndex[0]);
  const int count = std::min({vehicle->simData->groundContacts, 5, listed});
  for (int k = 0; k < count; ++k) {
    const int i = vehicle->bodyContactIndex[k];
    // Index 0 and anything outside the contact table are skipped before scrapePoints is read.
    if (i < 1 || i >= kVehicleContactCount) continue;
    CVector point = vehicle->wPos + vehicle->orientation.multiply(vehicle->props->scrapePoints[i]);
    point.y = gGround->groundHeight(point);
    spawnSmokePuff(&gSmokePuffs, point, 700u << 16);
  }
}

// Landed particles are not updated again; they stay where they fell until the ring reuses their
// slot.
void CParticleManager::update(float seconds) {
  if (!initialised) return;
  for (CParticle& p : particles)
    if (p.state != 2) p.update(seconds);
  updateLeaves(&leaves, seconds);
}

void CParticleManager::draw() {
  if (!initialised || !vertices) return;
  const CEffectAlphaRef alphaTest;
  // The vertices below are already in world coordinates, so the object position is set to zero to
  // avoid shifting them.
  CMini3D::setPosition(CVector());
  SLitVertex* out = static_cast<SLitVertex*>(vertices);
  int vertexCount = 0, indexCount = 0;
  const float* m = CMini3D::getTransform();
  // These two columns of the transform are the camera's right and up axes, and the kind 5 quads
  // are built along them so that they always face the viewer.
  const CVector c1(m[0], m[4], m[8]), c2(m[1], m[5], m[9]);
  for (const CParticle& p : particles) {
    if (p.state == 0) continue;  // a slot never used
    // Kinds 3 and 5 vanish on landing, while the others stay visible on the ground.
    if (p.state == 2 && (p.kind == 3 || p.kind == 5)) continue;
    // Drawn beside the camera when it stands across the world's edge.
    const CVector at = nearCameraPosition(p.position);
    if (!CMini3D::isSphereVisible(at, 0.5f)) continue;
    if (p.kind == 5) {
      // A particle that doesn't fit is skipped without ending the loop, since a later one with
      // fewer vertices may still fit.
      if (vertexCount + 4 > kParticleVertices || indexCount + 6 > kParticleIndices) continue;
      const float s = p.size;
      const CVector corners[4] = {at + (c1 + c2) * s, at + (c2 - c1) * s, at - (c1 + c2) * s, at + (c1 - c2) * s};
      // The kind's offsets move this cell to one of eight places, two across and four down. With u
      // = 0.15625 and v = 0.75 it spans 0.859375 to 0.984375 across and 0.78125 to 1.0 down.
      const float us[4] = {0.828125f, 0.703125f, 0.703125f, 0.828125f}, vs[4] = {0.03125f, 0.03125f, 0.25f, 0.25f};
      for (int i = 0; i < 4; ++i)
        out[vertexCount + i] = SLitVertex{corners[i].x, corners[i].y, corners[i].z, 0, p.color, 0, p.u + us[i],
                                          p.v + vs[i]};
      const uint16_t b = uint16_t(vertexCount);
      const uint16_t quad[6] = {b, uint16_t(b + 2), uint16_t(b + 1), b, uint16_t(b + 3), uint16_t(b + 2)};
      std::copy(quad, quad + 6, gParticleIndices + indexCount);
      vertexCount += 4;
      indexCount += 6;
      continue;
    }
    // A slot that spawnParticle never filled leaves state 0 at its first update, so its null model
    // is what keeps it from being drawn.
    if (!p.model || p.model->partCount < 1 || !p.model->parts[0]) continue;
    const CSimpleModel& part = *p.model->parts[0];
    if (vertexCount + part.vertexCount > kParticleVertices || indexCount + part.faceCount * 3 > kParticleIndices)
      continue;
    // The particle's turn and size with its position become the point transform.
    CMatrix r;
    r.setAngles(p.angles);
    // The point transform is shared state that transformPointCurrent reads, so it must be set for
    // each particle before its vertices are converted.
    setPointTransform(r.scaled(p.size), at);
    const SVertex* source = part.vertices;
    for (int i = 0; i < part.vertexCount; ++i) {
      const CVector at = transformPointCurrent(CVector(source[i].x, source[i].y, source[i].z));
      // The model's own coordinates are squeezed into part of the composite texture: with offsets
      // of 0.5, the range 0 to 1 becomes 0.5 to 0.84375 in u and 0.5 to 1.0 in v.
      out[vertexCount + i] = SLitVertex{at.x, at.y, at.z, 0, p.color, 0, source[i].u * 0.34375f + p.u,
                                        source[i].v * 0.5f + p.v};
    }
    // Face indices count from the model's first vertex, so they are moved up by the number of
    // vertices already in the batch.
    for (int i = 0; i < part.faceCount * 3; ++i) gParticleIndices[indexCount + i] = uint16_t(part.faces[i] + vertexCount);
    vertexCount += part.vertexCount;
    indexCount += part.faceCount * 3;
  }
  if (vertexCount > 0 && indexCount > 0) {
    CMini3D::selectTexture(gCompositeTexture, 0);
    CMini3D::enableAlphaBlending();
    CMini3D::polyListD3DL(out, vertexCount, gParticleIndices, indexCount / 3);
    CMini3D::disableAlphaBlending();
  }
  // This comes last because drawLeaves overwrites the vertices and indices of the batch just
  // submitted.
  drawLeaves(&leaves);
}

// ---------------------------------------------------------------- leaves

void throwLeaf(SLeafList* list, const CVector& position, int kind, float speed) {
  if (replayHeld() || kind > kLeafKind) return;
  SLeaf* leaf = nullptr;
  // The first free slot is taken; when all 100 are in use the new leaf is dropped, and no older
  // one is replaced.
  for (SLeaf& l : list->leaves)
    if (l.kind == 0) {
      leaf = &l;
      break;
    }
  if (!leaf) return;
  leaf->position = position;
  leaf->drift = CVector(randomUnit() - 0.5f, 0.0f, randomUnit() - 0.5f);
  leaf->angularVelocity = CVector((randomUnit() * 120.0f - 60.0f) * kDegree, (randomUnit() * 120.0f - 60.0f) * kDegree,
                                  (randomUnit() * 120.0f - 60.0f) * kDegree);
  leaf->angles = leaf->angularVelocity;
  leaf->fallSpeed = randomUnit() * 5.0f + 3.0f;
  leaf->size = randomUnit() * 0.36f + 0.04f;
  leaf->kind = kind;
  leaf->v = randomNumber() & 1 ? 0.5f : 0.0f;
  // The second column is used only with v = 0, so a leaf gets one of three pictures.
  leaf->u = leaf->v == 0.0f && (randomNumber() & 1) ? 0.3125f : 0.0f;
  if (kind == kLeafKind) {
    leaf->color = randomNumber() & 1 ? 0xFFFFA800u : 0xFFFF5000u;
    // The rise lies between 0.03 and 0.2 times the speed, capped at 10. At speed 40 with a random
    // value of 0.5 it is 1.2 + 0.5 * 6.8 = 4.6 units.
    const float rise = std::min(0.03f * speed + randomUnit() * (0.2f * speed - 0.03f * speed), 10.0f);
    // updateLeaves subtracts fallSpeed from the height, so the negative value sends the leaf up
    // until it reaches its peak.
    leaf->fallSpeed = -leaf->fallSpeed;
    leaf->peak = position.y + rise;
  }
  list->count += 1;
}

void updateLeaves(SLeafList* list, float seconds) {
  if (list->count == 0) return;
  for (SLeaf& leaf : list->leaves) {
    if (leaf.kind == 0) continue;
    leaf.position.y -= leaf.fallSpeed * seconds;
    if (leaf.kind == kLeafKind) {
      leaf.position += leaf.drift * seconds;
      if (leaf.position.y >= leaf.peak) leaf.fallSpeed = -leaf.fallSpeed;
    }
    // Touching the ground frees the slot at once. The count must drop with it, because
    // updateLeaves and drawLeaves both return early when it is zero.
    if (gGround->groundHeight(leaf.position) >= leaf.position.y) {
      leaf.kind = 0;
      list->count -= 1;
    } else {
      leaf.angles += leaf.angularVelocity * seconds;
    }
  }
}

void drawLeaves(SLeafList* list) {
  if (list->count == 0 || replayHeld() || !gParticles->vertices) return;
  // No capacity check is needed: 100 leaves take at most 400 vertices and 600 indices, well within
  // the pool's 1500 and 5400.
  SLitVertex* out = static_cast<SLitVertex*>(gParticles->vertices);
  int n = 0;
  for (const SLeaf& leaf : list->leaves) {
    if (leaf.kind == 0) continue;
    CMatrix r;
    r.setAngles(leaf.angles);
    setPointTransform(r, nearCameraPosition(leaf.position));
    const float us[4] = {leaf.u, leaf.u + 0.3125f, leaf.u + 0.3125f, leaf.u};
    const float vs[4] = {leaf.v + 0.03125f, leaf.v + 0.03125f, leaf.v + 0.484375f, leaf.v + 0.484375f};
    for (int i = 0; i < 4; ++i) {
      // The drift is added before the rotation, so the leaf swings around its position as it turns
      // instead of spinning on the spot.
      const CVector at = transformPointCurrent(kLeafCorners[i] * leaf.size + leaf.drift);
      out[n * 4 + i] = SLitVertex{at.x, at.y, at.z, 0, leaf.color, 0, us[i], vs[i]};
    }
    const uint16_t b = uint16_t(n * 4);
    const uint16_t quad[6] = {b, uint16_t(b + 2), uint16_t(b + 1), b, uint16_t(b + 3), uint16_t(b + 2)};
    std::copy(quad, quad + 6, gParticleIndices + n * 6);
    ++n;
  }
  if (n == 0) return;
  const CEffectAlphaRef alphaTest;
  // The fog state is remembered because fog is turned off for the leaves and must come back only
  // if it was on.
  const int fog = CMini3D::fogEnabled;
  CMini3D::setPosition(CVector());
  CMini3D::disableFog();
  CMini3D::enableAlphaBlending();
  CMini3D::selectTexture(gCompositeTexture, 0);
  // Leaves are tested against the scene's depth but don't write their own, so a blended leaf can't
  // hide what is drawn behind it later. Depth writing is turned back on after the batch.
  CMini3D::setZBufferMode(kPolyDepthTest);
  CMini3D::enableCulling(2);
  CMini3D::polyListD3DL(out, n * 4, gParticleIndices, n * 2);
  CMini3D::setZBufferMode(kPolyDepthTest | kPolyDepthWrite);
  CMini3D::enableCulling(0);
  CMini3D::disableAlphaBlending();
  if (fog) CMini3D::enableFog();
}
