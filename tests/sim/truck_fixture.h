// Collision fixtures shared by the simulation tests, the crash benchmark and
// the crash fuzz target (no test framework here): collision box corners in
// the ray test's order, a standard truck, and a box-shaped body model.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/simple_model.h"
#include "world/sim_data.h"
#include "sim/sim_work.h"
#include "sim/vehicle.h"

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

// The reach of the box lo..hi from its origin.
inline float reachOf(const CVector& lo, const CVector& hi) {
  const CVector far(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.y), std::fabs(hi.y)),
                    std::max(std::fabs(lo.z), std::fabs(hi.z)));
  return far.length();
}

// The standard truck at a position: a body box 6 ft wide, 3 high (y
// -0.5..2.5) and 12 long, points 9..12 at the front top and rear bottom
// corners, four tyres of radius 1 and width 0.8 at (+-2.5, -0.5, +-4) at
// rest, a reach of 8 ft, the given mass in slugs (also as its dry weight),
// standing still with no pending force and no contact.
inline void setUpTruck(CVehicle& v, const CVector& position, float massSlugs) {
  v.wPos = position;
  v.orientation = CMatrix();
  v.props->boundRadius = 8.0f;
  v.props->size = CVector(6, 3, 12);
  for (CVector& p : v.ownScrapePoints) p = CVector();
  setBoxCorners(v.ownScrapePoints, CVector(-3, -0.5f, -6), CVector(3, 2.5f, 6));
  v.ownScrapePoints[9] = CVector(-3, 1, 6);
  v.ownScrapePoints[10] = CVector(3, 1, 6);
  v.ownScrapePoints[11] = CVector(-3, -0.5f, -6);
  v.ownScrapePoints[12] = CVector(3, -0.5f, -6);
  v.mass = massSlugs;
  v.dry_weight = massSlugs * kGravity;
  for (int w = 0; w < 4; ++w) {
    tireStruct& t = v.wheel(w);
    t = tireStruct();
    t.static_bpos = CVector(w & 1 ? 2.5f : -2.5f, -0.5f, w < 2 ? 4.0f : -4.0f);
    t.bpos = t.ipos = t.static_bpos;
    t.last_ipos = position + t.ipos;
    t.radius = 1.0f;
    t.width = 0.8f;
  }
  simDataStruct& s = *v.simData;
  s.wvel = s.bvel = s.rates = s.extForce = s.extTorque = CVector();
  for (simDataScrape& record : v.ownContacts) record.height = kNoContactHeight;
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
