// Fuzz target for the crash pass: the input describes a sim list of up to
// 100 entries, the most crash detection takes (box objects, static or
// dynamic, and up to ten trucks with a body model) with positions near one
// place or anywhere, box sizes, masses,
// velocities and orientations, each value either small and scaled or the
// input's raw float bits (NaN, infinities, huge values); then crash
// detection and response run. Nothing may crash, the crash array must be
// empty afterwards, the shared idle record must take nothing, and an object
// whose values were all finite must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../tests/sim/truck_fixture.h"
#include "app/game_hooks.h"
#include "render/simple_model.h"
#include "sim/crash.h"
#include "world/sim_data.h"
#include "sim/sim_work.h"
#include "world/box.h"
#include "world/situation.h"

namespace {

// An entry takes at most one pooled box, so a pool as large as the sim list cannot run out within
// one input.
constexpr int kPoolBoxes = kMaxSimObjects;
const CVector kCentre(4000, 100, 4000);

// Reads past the end give zero, so an entry cut short is completed with zeros instead of being
// dropped.
struct SInput {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool empty() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  // Assembles the bits lowest byte first whatever the host's byte order: 00 00 80 3F gives 1.0.
  float raw() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t(byte()) << (8 * i);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // A raw float, or a signed byte times the scale.
  float value(bool isRaw, float scale) { return isRaw ? raw() : float(int8_t(byte())) * scale; }
  // The declarators are evaluated left to right, so x, y and z always take their bytes in that
  // order: three bytes when scaled, twelve when raw.
  CVector vector(bool isRaw, float scale) {
    const float x = value(isRaw, scale), y = value(isRaw, scale), z = value(isRaw, scale);
    return {x, y, z};
  }
};

struct SPool {
  CBox* boxes[kPoolBoxes];
  std::unique_ptr<CSimpleModel> body;
};

// Built on the first call and kept for the whole process. The boxes carry their state from one
// input to the next, so each field that matters is set again per entry.
SPool& pool() {
  static SPool p = [] {
    setenv("DUNECREST_MESSAGES", "stderr", 0);
    registerGameLibraryHooks();
    SPool made;
    for (CBox*& box : made.boxes) {
      box = createBox("CCollide", 0);
      box->setName(nullptr);
    }
    // A 12-triangle box body for every truck.
    made.body = boxBody(CVector(-2, -1, -5), CVector(2, 1.5f, 5));
    return made;
  }();
  return p;
}

// The first `records` contact records are checked along with the position and the summed force and
// torque.
bool finiteObject(const CBox& o, int records) {
  if (!isFinite(o.wPos)) return false;
  const simDataStruct* s = o.simData;
  if (!isFinite(s->extForce) || !isFinite(s->extTorque)) return false;
  for (int i = 0; i < records; ++i)
    if (!std::isfinite(s->contactPoints[i].height) || !isFinite(s->contactPoints[i].normal)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 8192) return 0;
  SPool& p = pool();
  SInput in{data, size};
  const uint8_t step = in.byte();
  // A byte of 20 gives a step of 0.01 and 255 gives 0.1275; zero tests a step in which no time
  // passes.
  gSimList.dt = step == 0 ? 0.0f : float(step) / 2000.0f;
  gPlayerVehicle = nullptr;
  gSituation.vehicleCount = 0;
  gSimList.count = 0;
  gBoxProperties.resetPool();
  bool finite[kMaxSimObjects];
  int boxes = 0;
  while (!in.empty() && gSimList.count < kCrashRows) {
    const uint8_t flags = in.byte();
    // Kind 1 is a dynamic box, 2 a truck, 0 and 3 static boxes. Flags 0x26, for example, is a
    // truck with raw position and raw motion.
    const int kind = flags & 3;
    const bool rawPlace = flags & 4, rawSize = flags & 8, rawMass = flags & 16, rawMotion = flags & 32;
    const CVector offset = in.vector(rawPlace, 0.25f);
    const CVector half = in.vector(rawSize, 0.05f);
    const float mass = in.value(rawMass, 1.0f);
    const CVector velocity = in.vector(rawMotion, 0.5f);
    const CVector angles(float(in.byte()) * 0.0245437f, float(in.byte()) * 0.0245437f, float(in.byte()) * 0.0245437f);
    // A scaled offset stays within -32 to 31.75 of the centre on each axis, which keeps objects
    // close enough to meet; a raw one is used as the position itself.
    const CVector place = rawPlace ? offset : kCentre + offset;
    const CVector extent(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z));

    CBox* object;
    int entryKind = kSimKindObject;
    // Once the vehicles are used up, a truck entry becomes a static box.
    if (kind == 2 && gSituation.vehicleCount < kMaxVehicles) {
      CVehicle& v = gSituation.vehicles[gSituation.vehicleCount++];
      for (CVector& point : v.ownScrapePoints) point = CVector();
      setBoxCorners(v.ownScrapePoints, -extent, extent);
      // Needs the corners set just above: 9 and 10 lie halfway from the origin to corners 1 and 2,
      // while 11 and 12 duplicate corners 7 and 8.
      v.ownScrapePoints[9] = v.ownScrapePoints[1] * 0.5f;
      v.ownScrapePoints[10] = v.ownScrapePoints[2] * 0.5f;
      v.ownScrapePoints[11] = v.ownScrapePoints[7];
      v.ownScrapePoints[12] = v.ownScrapePoints[8];
      for (int w = 0; w < 4; ++w) {
        tireStruct& t = v.wheel(w);
        t = tireStruct();
        t.static_bpos = t.bpos = t.ipos = CVector(w & 1 ? extent.x : -extent.x, -extent.y, w < 2 ? extent.z : -extent.z);
        // The wheel's previous place is one step back along the velocity.
        t.last_ipos = place + t.ipos - velocity * gSimList.dt;
        t.radius = extent.y;
        t.width = extent.x * 0.3f;
      }
      v.dry_weight = mass * 32.174f;
      v.heliTimer = (flags & 64) ? 1.0f : 0.0f;
      v.control = (flags & 128) ? 3 : 1;
      // Every truck borrows the same body; the pool keeps ownership.
      v.lowBodyPart = p.body.get();
      for (simDataScrape& record : v.ownContacts) record = simDataScrape();
      if (gSituation.vehicleCount == 1) gPlayerVehicle = &v;
      object = &v;
      entryKind = kSimKindVehicle;
    } else {
      object = p.boxes[boxes++];
      setBoxCorners(object->props->scrapePoints, -extent, extent);
      // All static boxes share the idle record, so motion is written below only to records that
      // are not it.
      object->simData = kind == 1 ? gBoxProperties.allocSimData(0) : gBoxProperties.idleRecord();
      object->isDynamic = kind == 1 ? 1 : 0;
      for (int i = 1; i <= 8; ++i) object->simData->contactPoints[i] = simDataScrape();
      // Clears the name a previous input may have left in this box.
      object->props->soundEffectWavName[0] = 0;
      if (flags & 64) std::strcpy(object->props->soundEffectWavName, "hit.wav");
    }
    object->wPos = place;
    object->wOrient = angles;
    object->orientation.setAngles(angles);
    object->mass = mass;
    object->props->size = extent * 2.0f;
    object->props->boundRadius = extent.length();
    simDataStruct& s = *object->simData;
    if (&s != gBoxProperties.idleRecord()) {
      s.wvel = s.bvel = velocity;
      s.rates = velocity * 0.1f;
      s.extForce = s.extTorque = CVector();
    }
    // Finite components are not enough: a half size of 1e20 overflows when squared, making the
    // length infinite, so such an object is exempt from the final check.
    finite[gSimList.count] = isFinite(place) && isFinite(half) && std::isfinite(mass) && isFinite(velocity) &&
                             std::isfinite(extent.length()) && std::isfinite(object->props->boundRadius);
    gSimList.entries[gSimList.count++] = {entryKind, object};
  }

  // Detection has to come first, since the response works through the crash array and must leave
  // it empty.
  detectCrashes();
  resolveCrashes();

  for (const auto& row : gCrashArray)
    for (uint16_t entry : row)
      if (entry != 0) std::abort();
  const simDataStruct& idle = *gBoxProperties.idleRecord();
  if (!(idle.extForce == CVector()) || !(idle.extTorque == CVector())) std::abort();
  for (int i = 0; i < gSimList.count; ++i) {
    const SSimEntry& e = gSimList.entries[i];
    if (finite[i] && !finiteObject(*e.object, e.kind == kSimKindVehicle ? kVehicleContactCount : kBoxContactCount))
      std::abort();
  }
  return 0;
}
