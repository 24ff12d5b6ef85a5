// Fixtures of the collision tests: collision boxes with their corners in the
// box order of the ray test, trucks with a body box, tyres and weights, and
// body models for the truck-against-truck test.
#pragma once

#include <memory>

#include "render/simple_model.h"
#include "sim/sim_data.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/situation.h"
#include "world/world_test_support.h"

// Points 1..8 of a scrape list: the corners of the box lo..hi in the order
// x-y-z+, x+y-z+, x-y+z+, x+y+z+, x-y+z-, x+y+z-, x-y-z-, x+y-z-.
inline void setBoxCorners(CVector* points, const CVector& lo, const CVector& hi) {
  points[1] = {lo.x, lo.y, hi.z};
  points[2] = {hi.x, lo.y, hi.z};
  points[3] = {lo.x, hi.y, hi.z};
  points[4] = {hi.x, hi.y, hi.z};
  points[5] = {lo.x, hi.y, lo.z};
  points[6] = {hi.x, hi.y, lo.z};
  points[7] = {lo.x, lo.y, lo.z};
  points[8] = {hi.x, lo.y, lo.z};
}

inline float reachOf(const CVector& lo, const CVector& hi) {
  const CVector far(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.y), std::fabs(hi.y)),
                    std::max(std::fabs(lo.z), std::fabs(hi.z)));
  return far.length();
}

// A world object with the box lo..hi (its own axes) as corners, size and
// reach. A positive mass makes it dynamic with a simulation record of its
// own; otherwise it is static on the shared idle record.
inline CBox* addCrate(const CVector& position, const CVector& lo, const CVector& hi, float mass) {
  CBox* box = addBox<CCollide>("CCollide", position, reachOf(lo, hi));
  box->mass = mass;
  box->isDynamic = mass > 0.0f ? 1 : 0;
  box->props->size = hi - lo;
  setBoxCorners(box->props->scrapePoints, lo, hi);
  box->orientation.setAngles(box->wOrient);
  if (mass > 0.0f) box->simData = gBoxProperties.allocSimData(0);
  return box;
}

// A truck of the situation: a body box 6 ft wide, 3 high (y -0.5..2.5) and 12
// long, points 9..12 at the front top and rear bottom corners, four tyres of
// radius 1 and width 0.8 at (+-2.5, -0.5, +-4) at rest, a reach of 8 ft and
// the given weight in slugs (dry weight; its mass field the same).
inline CVehicle& addTruck(int slot, const CVector& position, float massSlugs) {
  CVehicle& v = gSituation.vehicles[slot];
  // The vehicle copy takes only the box part: the rest is set here.
  v = CVehicle();
  v.ownProps.soundEffectWavName[0] = 0;
  for (CVector& p : v.ownScrapePoints) p = CVector();
  for (tireStruct& t : v.tire) t = tireStruct();
  v.faxle = v.raxle = axleStruct();
  v.fuel = fuelStruct();
  v.resetRaceState();
  v.setCourseLevel(0);
  v.aiAccel = v.aiDecel = 0.0f;
  v.heliTimer = 0.0f;
  v.control = 0;
  v.bodyLow = nullptr;
  v.simData->wvel = v.simData->bvel = v.simData->rates = CVector();
  v.simData->extForce = v.simData->extTorque = CVector();
  if (gSituation.vehicleCount <= slot) gSituation.vehicleCount = slot + 1;
  v.wPos = position;
  v.orientation = CMatrix();
  v.props->boundRadius = 8.0f;
  v.props->size = CVector(6, 3, 12);
  setBoxCorners(v.ownScrapePoints, CVector(-3, -0.5f, -6), CVector(3, 2.5f, 6));
  v.ownScrapePoints[9] = CVector(-3, 1, 6);
  v.ownScrapePoints[10] = CVector(3, 1, 6);
  v.ownScrapePoints[11] = CVector(-3, -0.5f, -6);
  v.ownScrapePoints[12] = CVector(3, -0.5f, -6);
  v.mass = massSlugs;
  v.dry_weight = massSlugs * 32.174f;
  for (int w = 0; w < 4; ++w) {
    tireStruct& t = v.tire[w];
    t.static_bpos = CVector(w & 1 ? 2.5f : -2.5f, -0.5f, w < 2 ? 4.0f : -4.0f);
    t.bpos = t.static_bpos;
    t.ipos = t.static_bpos;
    t.last_ipos = position + t.ipos;
    t.radius = 1.0f;
    t.width = 0.8f;
  }
  for (simDataScrape& record : v.ownContacts) record.height = kNoContactHeight;
  return v;
}

// A closed box lo..hi of 12 triangles whose front faces look out.
inline std::unique_ptr<CSimpleModel> boxBody(const CVector& lo, const CVector& hi) {
  auto model = std::make_unique<CSimpleModel>();
  model->resize(8, 1, 12);
  SVertex* v = model->getVertexList(0);
  for (int i = 0; i < 8; ++i)
    v[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 0, 0, 0, 0, 0};
  // Each face as two triangles, counter-clockwise seen from outside.
  static const uint16_t kFaces[36] = {0, 2, 3, 0, 3, 1,   // z-
                                      4, 5, 7, 4, 7, 6,   // z+
                                      0, 4, 6, 0, 6, 2,   // x-
                                      1, 3, 7, 1, 7, 5,   // x+
                                      0, 1, 5, 0, 5, 4,   // y-
                                      2, 6, 7, 2, 7, 3};  // y+
  for (int i = 0; i < 36; ++i) model->faces[i] = kFaces[i];
  model->geometryChanged();
  return model;
}
