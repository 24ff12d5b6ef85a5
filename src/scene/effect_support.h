// Small helpers the scene's effects share: the program's random numbers as
// the effects use them, the camera's axes and camera-space points, positions
// next to the camera, and the replay state that holds effects back.
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/system/random_number.h"
#include "world/race_state.h"
#include "render/mini3d.h"
#include "world/ground.h"

// A fresh random number divided by 32767: 0..1.
inline float randomUnit() { return float(randomNumber()) / float(kRandomNumberMax); }

// While a replay is played back and held (paused or wound back), no new
// puffs, sprays or leaves start.
inline bool replayHeld() { return gReplayEffectsHeld != 0 || (gReplayState != 0 && gGamePaused != 0); }

// The camera's right and up axes from its pitch and heading (bank left out).
inline void cameraRightUp(CVector* right, CVector* up) {
  const CVector a = CMini3D::getCameraAngles();
  CMatrix m;
  m.setAngles(CVector(a.x, a.y, 0.0f));
  *right = CVector(m.m[0][0], m.m[1][0], m.m[2][0]);
  *up = CVector(m.m[0][1], m.m[1][1], m.m[2][1]);
}

// A point of the current object in camera space (x right, y up, z depth),
// the projection's scales included, so the view's sides are x = +-z, y = +-z.
inline CVector cameraSpace(const CVector& p) {
  const SViewTransform& t = CMini3D::currentTransform();
  const CVector d(p.x - t.T[0], p.y - t.T[1], p.z - t.T[2]);
  return {d.x * t.R[0] + d.y * t.R[3] + d.z * t.R[6], d.x * t.R[1] + d.y * t.R[4] + d.z * t.R[7],
          d.x * t.R[2] + d.y * t.R[5] + d.z * t.R[8]};
}

// A world position brought next to the camera across the world's edge.
inline CVector nearCameraPosition(const CVector& position) {
  return nextTo(position, CMini3D::getCameraPosition());
}

// The alpha test passes every fragment while an effect draws its faded,
// blended quads (the tree pass leaves the reference high), and takes back
// its earlier reference afterwards.
class CEffectAlphaRef {
 public:
  CEffectAlphaRef() : mSaved(CMini3D::getAlphaRef()) { CMini3D::setAlphaRef(0); }
  ~CEffectAlphaRef() { CMini3D::setAlphaRef(mSaved); }
  CEffectAlphaRef(const CEffectAlphaRef&) = delete;
  CEffectAlphaRef& operator=(const CEffectAlphaRef&) = delete;

 private:
  int mSaved;
};

// The colour with its alpha byte replaced.
inline uint32_t withAlphaByte(uint32_t color, int alpha) {
  return (color & 0x00FFFFFFu) | uint32_t(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha) << 24;
}
