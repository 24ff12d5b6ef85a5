/*
 * Turns keyboard state into an orbit around a target point and hands the resulting view to the 3D
 * front end. Each update scales its steps by the frame time, changes the chosen groups, applies a
 * reset if asked, then clamps. The view is derived from the stored state on request, so applying
 * the camera without an update shows it unmoved.
 */
#include "scene/free_camera.h"

#include <algorithm>

#include "foundation/math/dir_matrix.h"
#include "foundation/system/clock.h"
#include "render/mini3d.h"
#include "ui/key_state.h"
#include "foundation/math/vector.h"

namespace {

constexpr float kZoomScale = 18.0f;  // the front end's scaled zoom divides by it

// The home pitch and heading the camera starts with.
float gStartPitch = 0.0f;
float gStartHeading = 0.0f;

SFreeCamera makeFreeCamera() {
  SFreeCamera camera{};
  initFreeCamera(&camera);
  return camera;
}

// Without a key object, every key reads as up, so an update then only clamps.
int held(int code) { return gKey ? gKey->isDown(code) : 0; }
int pressed(int code) { return gKey ? gKey->wasPressed(code) : 0; }

}  // namespace

// The start angles above are constant-initialised, so they are set before this initialiser reads
// them.
SFreeCamera gFreeCamera = makeFreeCamera();

void initFreeCamera(SFreeCamera* camera) {
  camera->homeDistance = 12.0f;
  camera->homeZoom = 1.0f;
  camera->homePitch = gStartPitch;
  camera->homeHeading = gStartHeading;
  camera->homePan[0] = camera->homePan[1] = 0.0f;
  // No reset group covers the target, so later resets leave it where it is.
  camera->target = CVector();
  resetFreeCamera(camera, kFreeCameraAll);
}

void resetFreeCamera(SFreeCamera* camera, int groups) {
  if (groups & kFreeCameraPitch) camera->pitch = camera->homePitch;
  if (groups & kFreeCameraHeading) camera->heading = camera->homeHeading;
  if (groups & kFreeCameraDistance) camera->distance = camera->homeDistance;
  if (groups & kFreeCameraPan) {
    camera->pan[0] = camera->homePan[0];
    camera->pan[1] = camera->homePan[1];
  }
  if (groups & kFreeCameraZoom) camera->zoom = camera->homeZoom;
}

void updateFreeCamera(SFreeCamera* camera, int groups) {
  // Left Alt wins when both modifiers are held.
  const float k = held(kFreeKeyLeftAlt) ? 0.05f : held(kFreeKeyLeftShift) ? 4.0f : 1.0f;
  const float t = frameSeconds();
  // Half a turn per second at normal speed, two full turns with Left Shift.
  const float angleStep = kPi * t * k;
  // Panning scales with distance: 12 feet away it moves 12 feet per second. The floor of 1 keeps
  // it moving close up.
  const float panStep = std::max(camera->distance, 1.0f) * t * k;
  const float distanceStep = std::max(1.5f * camera->distance, 1.0f) * t * k;
  const float zoomFactor = 1.1f * k;

  if (groups & kFreeCameraHeading) {
    if (held(kFreeKeyPad0) || held(kFreeKeySlash)) camera->heading += angleStep;
    if (held(kFreeKeyPadDecimal) || held(kFreeKeyPadMultiply)) camera->heading -= angleStep;
  }
  if (groups & kFreeCameraPitch) {
    if (held(kFreeKeyPadMinus)) camera->pitch += angleStep;
    if (held(kFreeKeyPadPlus)) camera->pitch -= angleStep;
  }
  if (groups & kFreeCameraPan) {
    if (held(kFreeKeyPad4)) camera->pan[0] -= panStep;
    if (held(kFreeKeyPad6)) camera->pan[0] += panStep;
    if (held(kFreeKeyQ)) camera->pan[1] += panStep;
    if (held(kFreeKeyA)) camera->pan[1] -= panStep;
  }
  if (groups & kFreeCameraDistance) {
    if (held(kFreeKeyPad8)) camera->distance -= distanceStep;
    if (held(kFreeKeyPad2)) camera->distance += distanceStep;
  }
  if (groups & kFreeCameraZoom) {
    if (pressed(kFreeKeyEquals)) camera->zoom /= zoomFactor;
    if (pressed(kFreeKeyMinus)) camera->zoom *= zoomFactor;
  }
  // Comes after the moves, so it overrides them in the same frame, but only for the groups in the
  // mask.
  if (pressed(kFreeKeyPad5)) resetFreeCamera(camera, groups);
  clampFreeCamera(camera);
}

void clampFreeCamera(SFreeCamera* camera) {
  // One wrap is enough while a frame turns the heading by at most a full turn: 3.2 becomes about
  // -3.08.
  if (camera->heading > kPi)
    camera->heading -= 2.0f * kPi;
  else if (camera->heading < -kPi)
    camera->heading += 2.0f * kPi;
  camera->pitch = std::clamp(camera->pitch, -kPi / 2.0f, kPi / 2.0f);
  camera->distance = std::clamp(camera->distance, 0.1f, 10000.0f);
  camera->zoom = std::clamp(camera->zoom, 0.01f, 100.0f);
}

void getFreeCameraView(const SFreeCamera* camera, CVector* position, CVector* angles, float* zoom) {
  const CVector a(camera->pitch, camera->heading, 0.0f);
  if (angles) *angles = a;
  if (position) {
    CMatrix m;
    // The pan shifts the camera but not its angles, so a panned view no longer centres on the
    // target.
    m.setAngles(a);
    *position = camera->target + m.multiply(CVector(camera->pan[0], camera->pan[1], -camera->distance));
  }
  if (zoom) *zoom = camera->zoom * kZoomScale;
}

void applyFreeCamera(const SFreeCamera* camera) {
  CVector position, angles;
  float zoom = 0.0f;
  getFreeCameraView(camera, &position, &angles, &zoom);
  CMini3D::setZoomScaled(zoom);
  CMini3D::setCameraPosition(position);
  CMini3D::setCameraMatrix(angles);
}
