/*
 * Grows, ages and draws the wakes and spray that vehicles make in shallow water, all held in fixed
 * pools inside gRipple. An update finds the wheels running on ground below the water level, lays
 * wake quads and throws sprays, then ages both by scaled time. Drawing rebuilds the quads in one
 * vertex block and one index array shared by wakes and sprays, so a batch must be handed over
 * before the next is filled. Init has to reserve that block before anything can be drawn, and its
 * clear also ties each wake to its vehicle.
 */
#include "scene/ripple.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/texture_cache.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "scene/effect_support.h"
#include "world/situation.h"
#include "world/water.h"

CRipple gRipple;

namespace {

constexpr int kRippleBlockVertices = 8192;
constexpr int kBatchVertexLimit = 8184;
// The index limit is reached first: 682 quads make 4092 indices but only 2728 vertices.
constexpr int kBatchIndexLimit = 4088;
constexpr float kSpawnPeriod = 1.0f / 30.0f;
constexpr float kRippleTexLo = 1.0f / 64.0f, kRippleTexHi = 63.0f / 64.0f;
constexpr uint32_t kWakeGrey = 0x00DFDFDF;

SLitVertex* gRippleVertices = nullptr;
uint16_t gRippleIndices[kRippleBlockVertices / 4 * 6];
SWaterSpray* gTakenSprays[kMaxWaterSprays];
STextureRef gSprayTextures[kSprayFrames];
STextureRef gWakeTexture{kTextureRefKind, 0, "WAKE.TIF"};

// Shifts a quad's two triangles to its place in the block: first = 4 with 0, 1, 3, 0, 3, 2 gives
// 4, 5, 7, 4, 7, 6.
void quadIndices(uint16_t* out, int first, int a, int b, int c, int d, int e, int f) {
  const int v[6] = {a, b, c, d, e, f};
  for (int k = 0; k < 6; ++k) out[k] = uint16_t(first + v[k]);
}

CVector columnOf(const CMatrix& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }

float forwardSpeed(const CVehicle& v) { return v.simData ? v.simData->bvel.z : 0.0f; }

}  // namespace

// ---------------------------------------------------------------- wakes

void CWake::clear() {
  active = 0;
  next = 0;
  lastQuad = -1;
  for (SWakeQuad& q : quads) q = SWakeQuad{};
}

void CWake::extend(int bits) {
  if (!(gSimList.dt > 0.0f)) return;
  // Ending the strip only forgets the quad to join on to; quads already laid stay and fade out in
  // update.
  if (bits == 0) {
    lastQuad = -1;
    return;
  }
  if (vehicleIndex < 0 || vehicleIndex >= gSituation.vehicleCount) return;
  const CVehicle& vehicle = gSituation.vehicles[vehicleIndex];
  const float speed = forwardSpeed(vehicle);
  // 22 feet per second are 15 mph. Below 5 mph nothing is laid, but lastQuad is kept, so the strip
  // can resume if the gap is still short.
  float mph = std::fabs(speed) * 15.0f / 22.0f;
  if (mph < 5.0f) return;
  mph = std::min(mph, 88.0f);
  // k rises with the cube of the speed from 1 to 2, so the extra spreading comes mostly near the
  // cap: 44 mph gives only 1.125.
  const float f = mph / 88.0f, k = 1.0f + f * f * f;
  const CMatrix& m = vehicle.orientation;
  const propsStruct* props = vehicle.props;
  // The quad starts 2 feet inside the leading end of the body: the front when driving forward, the
  // rear in reverse.
  const float ze = props ? (speed > 0.0f ? props->maxCorner.z - 2.0f : props->minCorner.z + 2.0f) : 0.0f;

  SWakeQuad& quad = quads[next];
  SWakeEdge& back = quad.back;
  back.position = vehicle.wPos + m.multiply(CVector(0.0f, 0.0f, ze));
  back.sideX = m.m[0][0];
  back.sideZ = m.m[2][0];
  back.halfWidth = props ? props->maxCorner.x : 0.0f;
  back.spread = (5.0f + 5.0f * randomUnit()) * k;
  back.life = 2.0f;
  back.color = kWakeGrey;
  quad.front = back;
  quad.front.position = back.position + m.multiply(CVector(0.0f, 0.0f, speed * gSimList.dt));
  quad.front.spread = (5.0f + 5.0f * randomUnit()) * k;
  quad.inUse = 1;

  if (lastQuad != -1) {
    // The previous quad's front edge takes over the new back edge whole, life and spread included,
    // which closes the strip. An edge already spread to twice the vehicle's half-width, or 20 feet
    // away, is left as it is.
    SWakeEdge& joined = quads[lastQuad].front;
    // The gap is measured the short way round the world's edge.
    if (2.0f * back.halfWidth > joined.halfWidth && wrappedDifference(joined.position, back.position).length() < 20.0f)
      joined = back;
  }
  lastQuad = next;
  // The quads form a ring. At 30 spawns a second and a time scale of 1, 40 slots last 1.33
  // seconds, so a long strip overwrites its oldest quad before its 2 seconds are over.
  next = (next + 1) % kWakeQuads;
  active = 1;
}

void CWake::update(float t) {
  if (!active) return;
  active = 0;
  for (SWakeQuad& quad : quads) {
    if (!quad.inUse) continue;
    quad.front.life -= t;
    quad.back.life -= t;
    // Joining gives a front edge a fresh life, so the quad must last as long as its longer-lived
    // edge.
    if (quad.front.life <= 0.0f && quad.back.life <= 0.0f) {
      quad.inUse = 0;
      continue;
    }
    for (SWakeEdge* edge : {&quad.back, &quad.front}) {
      edge->halfWidth += edge->spread * t;
      const float life = edge->life;
      // An edge fades in from life 2.0 and fades out after 1.4: life 1.75 gives alpha 53, life 1.0
      // gives 54. Below 0.4 the second term is negative, hence the floor at zero.
      const float a = std::max(life > 1.4f ? (2.0f - life) / 0.6f : (life - 0.4f) / 1.4f, 0.0f);
      edge->color = withAlphaByte(edge->color, int(a * 128.0f));
    }
    active = 1;
  }
}

void CWake::draw() {
  if (!active || !gRippleVertices) return;
  const float height = getWaterLevel() - 0.1f;
  int n = 0;
  for (const SWakeQuad& quad : quads) {
    if (!quad.inUse) continue;
    SLitVertex* v = gRippleVertices + n * 4;
    const SWakeEdge* edges[2] = {&quad.back, &quad.front};
    // A quad across the world's edge from the camera is drawn beside it, in
    // whole: its back edge next to the camera, its front next to its back.
    const CVector backAt = nearCameraPosition(quad.back.position);
    for (int e = 0; e < 2; ++e) {
      const SWakeEdge& edge = *edges[e];
      const CVector at = e == 0 ? backAt : nextTo(edge.position, backAt);
      const float dx = edge.sideX * edge.halfWidth, dz = edge.sideZ * edge.halfWidth;
      const float tv = e == 0 ? kRippleTexHi : kRippleTexLo;
      // Vertices 0 and 1 are the two sides of the back edge, 2 and 3 those of the front, so the
      // outline runs 0, 1, 3, 2.
      v[e * 2] = SLitVertex{at.x + dx, height, at.z + dz, 0, edge.color, 0, kRippleTexLo, tv};
      v[e * 2 + 1] = SLitVertex{at.x - dx, height, at.z - dz, 0, edge.color, 0, kRippleTexHi, tv};
    }
    quadIndices(gRippleIndices + n * 6, n * 4, 0, 1, 3, 0, 3, 2);
    ++n;
  }
  if (n == 0) return;
  const CEffectAlphaRef alphaTest;
  CMini3D::setPosition(CVector());
  // Depth is tested but not written, so a wake does not hide the sprays drawn after it.
  CMini3D::setZBufferMode(kPolyDepthTest);
  CMini3D::enableCulling(2);
  CMini3D::enableAlphaBlending();
  CMini3D::selectTexture(gWakeTexture, 0);
  CMini3D::polyListD3DL(gRippleVertices, n * 4, gRippleIndices, n * 2);
  CMini3D::disableAlphaBlending();
  CMini3D::enableCulling(0);
  CMini3D::setZBufferMode(kPolyDepthTest | kPolyDepthWrite);
}

// ---------------------------------------------------------------- the ripple object

void CRipple::init() {
  if (!gRippleVertices) gRippleVertices = static_cast<SLitVertex*>(CMini3D::alloc32(kRippleBlockVertices));
  gRipple.clear();
}

void CRipple::kill() {
  CMini3D::free32(gRippleVertices);
  // The null pointer makes both draws skip and lets a later init reserve the block again.
  gRippleVertices = nullptr;
}

bool CRipple::blockHeld() { return gRippleVertices != nullptr; }

void CRipple::loadTextures() {
  for (int k = 0; k < kSprayFrames; ++k) {
    STextureRef& ref = gSprayTextures[k];
    ref = STextureRef{kTextureRefKind, 0, {}};
    formatText(ref.name, sizeof ref.name, "WTRSPT%04d.TIF", k);
    loadTexture(ref, 0);
  }
  gWakeTexture.handle = 0;
  loadTexture(gWakeTexture, 0);
}

void CRipple::clear() {
  for (SWaterSpray& s : sprays) s.inUse = 0;
  spraysAlive = 0;
  for (int k = 0; k < kMaxWakes; ++k) {
    wakes[k].clear();
    // CWake::clear leaves this index alone and its default is 0, so without the assignment all
    // wakes would follow the first vehicle.
    wakes[k].vehicleIndex = k;
  }
}

void CRipple::addSpray(const CVector& position, const CMatrix& orientation, float speed, int side, int turned) {
  SWaterSpray* spray = nullptr;
  for (SWaterSpray& s : sprays)
    if (!s.inUse) {
      spray = &s;
      break;
    }
  // With all slots taken the new spray is simply dropped.
  if (!spray) return;
  // The caller passes half the forward speed, so s is the full speed in feet per second. At 44 the
  // size is 1.5 plus a random part.
  const float s = 2.0f * speed;
  if (s > 88.0f) {
    spray->size = 5.5f + 0.5f * randomUnit();
  } else {
    const float f = s / 88.0f;
    spray->size = std::max(3.0f * f + 3.0f * f * randomUnit(), 0.5f);
  }
  const float water = getWaterLevel();
  // The centre sits half a size above the water and the sprite reaches 1.3 sizes down, so an
  // upright one has its lower edge 0.8 sizes under the surface.
  spray->position = CVector(position.x, water + spray->size * 0.5f, position.z);
  const float sign = side == 1 ? 1.0f : -1.0f;
  spray->position.x += sign * orientation.m[0][0] * spray->size;
  spray->position.z += sign * orientation.m[2][0] * spray->size;
  if (turned) {
    CMatrix turn;
    // A turn of 30 degrees about the vertical axis, mirrored by side.
    turn.m[0][0] = 0.866025f, turn.m[0][1] = 0.0f, turn.m[0][2] = 0.5f * sign;
    turn.m[1][0] = 0.0f, turn.m[1][1] = 1.0f, turn.m[1][2] = 0.0f;
    turn.m[2][0] = -0.5f * sign, turn.m[2][1] = 0.0f, turn.m[2][2] = 0.866025f;
    spray->orientation = turn * orientation;
  } else {
    spray->orientation = orientation;
  }
  spray->age = 0.0f;
  spray->frame = 0;
  spray->inUse = 1;
  spray->rate = 15.0f * (1.0f + randomUnit());
  spray->side = side;
  const int channels[3] = {getWaterRed(), getWaterGreen(), getWaterBlue()};
  uint32_t colour = 0xFF000000u;
  for (int c = 0; c < 3; ++c)
    colour |= uint32_t(float(channels[c]) + float(255 - channels[c]) * 0.9f) << (16 - 8 * c);
  spray->color = colour;
  spraysAlive = 1;
}

void CRipple::update(float dt) {
  spawnTimer -= dt;
  // At most one pass runs per call. After a long step the timer stays negative, and the following
  // calls make up the missed passes.
  if (spawnTimer < 0.0f) {
    spawnTimer += kSpawnPeriod;
    const float water = getWaterLevel();
    for (int k = 0; k < gSituation.vehicleCount && k < kMaxWakes; ++k) {
      CVehicle& vehicle = gSituation.vehicles[k];
      CWake& wake = wakes[k];
      if (!vehicle.visibleInView || vehicle.wPos.y < water - 4.0f) {
        wake.extend(0);
        continue;
      }
      // Bit b stands for wheel kWheelOrder[b], so bit 0 is wheel 1; both loops below must go
      // through this table.
      static constexpr int kWheelOrder[4] = {1, 0, 3, 2};
      int bits = 0;
      for (int b = 0; b < 4; ++b) {
        const SWheelRecord& r = vehicle.wheelRecords[kWheelOrder[b]];
        const float lowest = vehicle.wPos.y + r.offset.y - r.radius;
        // The ground lookup takes z before x.
        const float ground = groundHeightAt(vehicle.wPos.z + r.offset.z, vehicle.wPos.x + r.offset.x);
        // display[1] is the wheel's current contact, display[0] its contact
        // in the last drawn frame.
        if (lowest > ground - 0.5f && lowest < ground + 0.5f && r.display[1].y < water) bits |= 1 << b;
      }
      wake.extend(bits);
      if (bits == 0) continue;
      const float v = std::fabs(forwardSpeed(vehicle)) * 0.5f;
      if (v < 1.0f) continue;
      // Three sprays per wheel, at 0, 1/3 and 2/3 of the stretch, fill the gap a fast wheel leaves
      // between passes.
      for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) {
          if (!(bits & 1 << b)) continue;
          const int wheel = kWheelOrder[b];
          const SWheelRecord& r = vehicle.wheelRecords[wheel];
          // A wheel with no contact in the last drawn frame (its point is
          // zero) has no stretch to throw along: its wake goes on, but it
          // throws nothing rather than sprays strung towards the origin.
          if (r.display[0] == CVector()) continue;
          // From the current contact back towards the last drawn one, the
          // short way round when the wheel has just crossed the world's edge.
          const CVector p = r.display[1] + wrappedDifference(r.display[0], r.display[1]) * (float(i) / 3.0f);
          addSpray(p, vehicle.orientation, v, wheel == 0 || wheel == 2 ? 1 : 0, i % 2 == 0 ? 1 : 0);
        }
    }
  }
  const float t = dt * gSimTimeScale;
  spraysAlive = 0;
  for (SWaterSpray& s : sprays) {
    if (!s.inUse) continue;
    s.age += t * s.rate;
    // Retiring a spray at 15 keeps its frame within 0 to 14.
    if (s.age >= float(kSprayFrames)) {
      s.inUse = 0;
      continue;
    }
    s.frame = int(s.age);
    spraysAlive = 1;
  }
  for (int k = 0; k < gSituation.vehicleCount && k < kMaxWakes; ++k) wakes[k].update(t);
}

void CRipple::draw() {
  for (int k = 0; k < gSituation.vehicleCount && k < kMaxWakes; ++k) wakes[k].draw();
  if (!spraysAlive || !gRippleVertices) return;
  int taken = 0;
  for (SWaterSpray& s : sprays) {
    if (!s.inUse) continue;
    // Measured beside the camera when it stands across the world's edge.
    s.depth = CMini3D::getDepth(nearCameraPosition(s.position));
    // Clipping is switched off for this pass, so sprays at a depth of 1 or less are left out here.
    if (s.depth > 1.0f) gTakenSprays[taken++] = &s;
  }
  if (taken == 0) return;
  const int fog = CMini3D::fogEnabled;
  CMini3D::setPosition(CVector());
  CMini3D::disableClipping();
  const CEffectAlphaRef alphaTest;
  CMini3D::enableAlphaBlending();
  CMini3D::setZBufferMode(kPolyDepthTest);
  CMini3D::disableFog();
  CMini3D::enableCulling(2);
  // Grouping by frame keeps the texture changes to 15 at most; the address settles ties, so sprays
  // of one frame keep a fixed order between draws.
  std::sort(gTakenSprays, gTakenSprays + taken, [](const SWaterSpray* a, const SWaterSpray* b) {
    return a->frame != b->frame ? a->frame > b->frame : a < b;
  });
  int vertices = 0, texture = -1;
  auto flush = [&] {
    if (vertices == 0) return;
    CMini3D::polyListD3DL(gRippleVertices, vertices, gRippleIndices, vertices / 2);
    vertices = 0;
  };
  for (int k = 0; k < taken; ++k) {
    const SWaterSpray& s = *gTakenSprays[k];
    const int frame = std::clamp(s.frame, 0, kSprayFrames - 1);
    if (frame != texture) {
      // Pending quads belong to the old texture and must go out before the next is selected.
      flush();
      texture = frame;
      CMini3D::selectTexture(gSprayTextures[frame], 0);
    }
    if (vertices >= kBatchVertexLimit || vertices / 4 * 6 >= kBatchIndexLimit) flush();
    const CVector x = columnOf(s.orientation, 0) * (1.5f * s.size), y = columnOf(s.orientation, 1) * (1.3f * s.size);
    const CVector at = nearCameraPosition(s.position);
    const CVector corners[4] = {at + x + y, at - x + y, at - x - y, at + x - y};
    const int alpha = int(255.0f * (1.0f - s.age / float(kSprayFrames)));
    const float us1[4] = {kRippleTexLo, kRippleTexHi, kRippleTexHi, kRippleTexLo}, us0[4] = {kRippleTexHi, kRippleTexLo, kRippleTexLo, kRippleTexHi};
    const float* us = s.side == 1 ? us1 : us0;
    SLitVertex* v = gRippleVertices + vertices;
    for (int c = 0; c < 4; ++c) {
      // The upper corners carry the fading grey, the lower ones the water tint at alpha zero, so
      // the sprite dissolves downwards.
      const uint32_t colour = c < 2 ? withAlphaByte(kWakeGrey, alpha) : withAlphaByte(s.color, 0);
      v[c] = SLitVertex{corners[c].x, corners[c].y, corners[c].z, 0, colour, 0, us[c], c < 2 ? kRippleTexLo : kRippleTexHi};
    }
    quadIndices(gRippleIndices + vertices / 4 * 6, vertices, 0, 2, 1, 0, 3, 2);
    vertices += 4;
  }
  flush();
  CMini3D::enableCulling(0);
  CMini3D::disableAlphaBlending();
  CMini3D::setZBufferMode(kPolyDepthTest | kPolyDepthWrite);
  if (fog) CMini3D::enableFog();
}

int CRipple::spraysInUse() const {
  int n = 0;
  for (const SWaterSpray& s : sprays) n += s.inUse != 0;
  return n;
}
