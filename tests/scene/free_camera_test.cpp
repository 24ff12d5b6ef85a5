/*
 * Drives the free camera through a scripted keyboard and a fixed frame time, so each expected
 * value can be worked out by hand. The fixture swaps both globals in and puts them back. Most
 * tests set keys or camera fields, make one call to update, clamp or view the camera, and compare
 * the result with a table. The last test passes the camera on to the renderer's front end and
 * reads the transform back.
 */
#include "scene/free_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <set>

#include "foundation/system/clock.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "ui/key_state.h"
#include "support/math_expect.h"

namespace {


// A keyboard whose held and pressed keys the test chooses.
class ScriptedKeys : public CKey {
 public:
  int isDown(int code) override { return held.count(code) ? 1 : 0; }
  // Erasing the code gives 1 the first time and 0 afterwards, so one scripted press is seen by one
  // query only, while held keys stay down until the test changes them.
  int wasPressed(int code) override { return int(pressed.erase(code)); }
  std::set<int> held, pressed;
};

// A camera at its start values, the scripted keyboard in place and a frame
// of a quarter second.
class FreeCamera : public ::testing::Test {
 protected:
  FreeCamera() {
    savedKey = gKey;
    savedFrameTime = gFrameTime;
    gKey = &keys;
    // Frame time counts 65536 to the second, so this is 16384.
    gFrameTime = 65536 / 4;
    initFreeCamera(&camera);
  }
  ~FreeCamera() override {
    // The global points at a member of this fixture, so it must be put back before that member is
    // destroyed.
    gKey = savedKey;
    gFrameTime = savedFrameTime;
  }

  CKey* savedKey;
  int32_t savedFrameTime;
  ScriptedKeys keys;
  SFreeCamera camera{};
};

TEST_F(FreeCamera, StartsTwelveFeetFromTheOriginLookingAlongZ) {
  // The global camera is compared as it stands, with no init call here, beside the one the fixture
  // initialised.
  for (const SFreeCamera* c : {&gFreeCamera, &camera}) {
    EXPECT_EQ(c->distance, 12.0f);
    EXPECT_EQ(c->pitch, 0.0f);
    EXPECT_EQ(c->heading, 0.0f);
    EXPECT_EQ(c->zoom, 1.0f);
    EXPECT_EQ(c->target, CVector());
    EXPECT_EQ(c->pan[0], 0.0f);
    EXPECT_EQ(c->pan[1], 0.0f);
  }
  CVector position, angles;
  float zoom = 0.0f;
  getFreeCameraView(&camera, &position, &angles, &zoom);
  // The eye sits the start distance behind the target along z: 0 - 12 = -12. The reported zoom is
  // 18 times the camera's own, hence 18 for a zoom of 1.
  EXPECT_EQ(position, CVector(0, 0, -12));
  EXPECT_EQ(angles, CVector());
  EXPECT_EQ(zoom, 18.0f);
  getFreeCameraView(&camera, nullptr, nullptr, nullptr);  // every output may be left out
}

// One frame of a quarter second with one key held: angle step pi/4, pan
// step 12 x 0.25 = 3 ft, distance step 1.5 x 12 x 0.25 = 4.5 ft.
TEST_F(FreeCamera, HeldKeysStepTheirGroup) {
  struct Case {
    const char* name;
    std::initializer_list<int> held;
    float heading, pitch, distance, panX, panY;
  };
  const float a = kPi / 4.0f;
  // The modifiers scale the step: 3 ft of pan becomes 3 x 4 = 12 with Shift and 3 / 20 = 0.15 with
  // Alt. The distance keys give 12 - 4.5 = 7.5 and 12 + 4.5 = 16.5.
  const Case cases[] = {
      {"pad 0", {kFreeKeyPad0}, a, 0, 12, 0, 0},
      {"slash", {kFreeKeySlash}, a, 0, 12, 0, 0},
      {"pad decimal", {kFreeKeyPadDecimal}, -a, 0, 12, 0, 0},
      {"pad multiply", {kFreeKeyPadMultiply}, -a, 0, 12, 0, 0},
      {"pad minus", {kFreeKeyPadMinus}, 0, a, 12, 0, 0},
      {"pad plus", {kFreeKeyPadPlus}, 0, -a, 12, 0, 0},
      {"pad 4", {kFreeKeyPad4}, 0, 0, 12, -3, 0},
      {"pad 6", {kFreeKeyPad6}, 0, 0, 12, 3, 0},
      {"Q", {kFreeKeyQ}, 0, 0, 12, 0, 3},
      {"A", {kFreeKeyA}, 0, 0, 12, 0, -3},
      {"pad 8", {kFreeKeyPad8}, 0, 0, 7.5f, 0, 0},
      {"pad 2", {kFreeKeyPad2}, 0, 0, 16.5f, 0, 0},
      {"shift: four times", {kFreeKeyLeftShift, kFreeKeyPad6}, 0, 0, 12, 12, 0},
      {"alt: a twentieth", {kFreeKeyLeftAlt, kFreeKeyPad6}, 0, 0, 12, 0.15f, 0},
      {"alt and shift: alt wins", {kFreeKeyLeftAlt, kFreeKeyLeftShift, kFreeKeyPad6}, 0, 0, 12, 0.15f, 0},
      {"both ways cancel", {kFreeKeyPad4, kFreeKeyPad6}, 0, 0, 12, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Steps add to the camera's present values, so each case has to start afresh.
    initFreeCamera(&camera);
    keys.held = c.held;
    updateFreeCamera(&camera, kFreeCameraAll);
    EXPECT_NEAR(camera.heading, c.heading, 1e-5f);
    EXPECT_NEAR(camera.pitch, c.pitch, 1e-5f);
    EXPECT_NEAR(camera.distance, c.distance, 1e-5f);
    EXPECT_NEAR(camera.pan[0], c.panX, 1e-5f);
    EXPECT_NEAR(camera.pan[1], c.panY, 1e-5f);
    EXPECT_EQ(camera.zoom, 1.0f);
  }
}

TEST_F(FreeCamera, KeysOutsideTheMaskChangeNothing) {
  keys.held = {kFreeKeyPad0, kFreeKeyPadMinus, kFreeKeyPad6, kFreeKeyPad8};
  keys.pressed = {kFreeKeyEquals};
  // Keys of all five groups are down, but the heading and zoom bits are cleared, so only pitch,
  // pan and distance may move.
  updateFreeCamera(&camera, kFreeCameraAll & ~(kFreeCameraHeading | kFreeCameraZoom));
  EXPECT_EQ(camera.heading, 0.0f);
  EXPECT_EQ(camera.zoom, 1.0f);
  EXPECT_NEAR(camera.pitch, kPi / 4.0f, 1e-5f);
  EXPECT_NEAR(camera.pan[0], 3.0f, 1e-5f);
  EXPECT_NEAR(camera.distance, 7.5f, 1e-5f);
}

TEST_F(FreeCamera, ZoomStepsOncePerPressAndTheCentreKeyResetsTheMask) {
  keys.pressed = {kFreeKeyEquals};
  updateFreeCamera(&camera, kFreeCameraAll);
  EXPECT_FLOAT_EQ(camera.zoom, 1.0f / 1.1f);
  updateFreeCamera(&camera, kFreeCameraAll);  // the press was taken
  EXPECT_FLOAT_EQ(camera.zoom, 1.0f / 1.1f);
  keys.pressed = {kFreeKeyMinus};
  keys.held = {kFreeKeyLeftShift};
  updateFreeCamera(&camera, kFreeCameraAll);
  // Shift makes the zoom factor 1.1 x 4 = 4.4, so the zoom goes from about 0.909 to 4.
  EXPECT_FLOAT_EQ(camera.zoom, 1.0f / 1.1f * 4.4f);

  keys.held.clear();
  camera.pitch = 1.0f;
  camera.distance = 50.0f;
  keys.pressed = {kFreeKeyPad5};
  // Only pitch and zoom are in the mask, so the centre key must leave the distance at 50.
  updateFreeCamera(&camera, kFreeCameraPitch | kFreeCameraZoom);
  EXPECT_EQ(camera.pitch, 0.0f);
  EXPECT_EQ(camera.zoom, 1.0f);
  EXPECT_EQ(camera.distance, 50.0f);
}

TEST_F(FreeCamera, LimitsKeepTheCameraUsable) {
  struct Case {
    const char* name;
    float heading, pitch, distance, zoom;
    float expectHeading, expectPitch, expectDistance, expectZoom;
  };
  // The heading is corrected by a single turn: 4 becomes about -2.28, but 10 becomes about 3.72,
  // which is still above pi. Exactly pi is left alone.
  const Case cases[] = {
      {"far", 0, 0, 20000, 1, 0, 0, 10000, 1},
      {"near", 0, 0, 0.01f, 1, 0, 0, 0.1f, 1},
      {"zoom low", 0, 0, 12, 0.001f, 0, 0, 12, 0.01f},
      {"zoom high", 0, 0, 12, 500, 0, 0, 12, 100},
      {"pitch up", 0, 2, 12, 1, 0, kPi / 2, 12, 1},
      {"pitch down", 0, -2, 12, 1, 0, -kPi / 2, 12, 1},
      {"heading over", 4, 0, 12, 1, 4 - 2 * kPi, 0, 12, 1},
      {"heading under", -4, 0, 12, 1, -4 + 2 * kPi, 0, 12, 1},
      {"one correction only", 10, 0, 12, 1, 10 - 2 * kPi, 0, 12, 1},
      {"heading at pi stays", kPi, 0, 12, 1, kPi, 0, 12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera.heading = c.heading;
    camera.pitch = c.pitch;
    camera.distance = c.distance;
    camera.zoom = c.zoom;
    clampFreeCamera(&camera);
    EXPECT_NEAR(camera.heading, c.expectHeading, 1e-5f);
    EXPECT_NEAR(camera.pitch, c.expectPitch, 1e-6f);
    EXPECT_FLOAT_EQ(camera.distance, c.expectDistance);
    EXPECT_FLOAT_EQ(camera.zoom, c.expectZoom);
  }
}

TEST_F(FreeCamera, TheViewOrbitsTheTarget) {
  struct Case {
    const char* name;
    float pitch, heading, panX, panY;
    CVector position;
  };
  // At a pitch of pi/4 the 12 ft split evenly into height and setback, about 8.49 ft each, which
  // puts the eye near y 13.49 and z 91.51.
  const float d = 12.0f * std::sqrt(0.5f);
  // With heading pi/2 the camera looks along +x, so the eye is at x 102 - 12 = 90. Its right is
  // then -z, so panning 2 ft right takes z from 100 to 98.
  const Case cases[] = {
      {"turned to +x", 0, kPi / 2, 0, 0, CVector(90, 5, 100)},
      {"turned, panned right", 0, kPi / 2, 2, 0, CVector(90, 5, 98)},
      {"panned up", 0, 0, 0, 3, CVector(102, 8, 88)},
      {"looking down", kPi / 4, 0, 0, 0, CVector(102, 5 + d, 100 - d)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    initFreeCamera(&camera);
    camera.target = CVector(102, 5, 100);
    camera.pitch = c.pitch;
    camera.heading = c.heading;
    camera.pan[0] = c.panX;
    camera.pan[1] = c.panY;
    CVector position, angles;
    getFreeCameraView(&camera, &position, &angles, nullptr);
    // Panning shifts the eye but must not turn the view, so the angles are just pitch and heading,
    // with no roll.
    EXPECT_EQ(angles, CVector(c.pitch, c.heading, 0));
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(position[axis], c.position[axis], 1e-3f);
  }
}

TEST_F(FreeCamera, AppliedToTheFrontEnd) {
  // The front end's state is global: it is reset here so earlier tests can't affect the transform,
  // and again at the end so this camera doesn't reach later ones.
  mini3d::resetModuleState();
  camera.target = CVector(10, 20, 30);
  camera.zoom = 2.0f;
  applyFreeCamera(&camera);
  EXPECT_EQ(CMini3D::getCameraPosition(), CVector(10, 20, 18));
  // Zoom 2 x 18 handed over as the scaled zoom: the front end's zoom is 2,
  // the x scale of the unturned camera.
  EXPECT_FLOAT_EQ(CMini3D::currentTransform().R[0], 2.0f);
  mini3d::resetModuleState();
}

}  // namespace
