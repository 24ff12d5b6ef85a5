// The views and their camera modes.
#include "scene/view.h"

#include <algorithm>
#include <cmath>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/input/control_records.h"
#include "foundation/math/fixed_point.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "world/course.h"
#include "world/race_state.h"
#include "render/mini3d.h"
#include "world/angle_helpers.h"
#include "sim/vehicle.h"
#include "world/box_properties.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/weather.h"
#include "foundation/math/vector.h"

namespace {

constexpr float kTwoThirds = 0.6666667f;
constexpr int32_t kSettleTime = 131072;  // 2 s
// Fixed-point angles run 65536 to the turn, so 16384 is a quarter turn.
constexpr int32_t kHalfTurn = 32768;
constexpr const char* kViewErrorFile = "view";  // the module the fatal reports name

// Indexed by view mode, so the order must match the mode numbers; the null entry has no name and
// makes getViewName report a fatal error.
const char* const kViewNames[19] = {"Hood",
                                    "Cockpit",
                                    "Window",
                                    "Inertia",
                                    "Sky Cam",
                                    "Chase Near",
                                    "Chase Far",
                                    "Suspension Front",
                                    "Suspension Rear",
                                    "RaceCam",
                                    "Chase Front",
                                    "Chase Left",
                                    "Chase Right",
                                    "Look Back",
                                    nullptr,
                                    "BlimpCam",
                                    "Chase Big Rear",
                                    "Eye",
                                    "Chase Big Front"};

SViewState startView() {
  SViewState view;
  initViewState(view);
  return view;
}

bool isChaseMode(int mode) {
  return mode == kViewChaseNear || mode == kViewChaseFar || mode == kViewChaseFront || mode == kViewChaseLeft ||
         mode == kViewChaseRight || mode == kViewChaseBigRear || mode == kViewChaseBigFront;
}

// Modes whose camera moves with the vehicle's own velocity.
bool takesVehicleVelocity(int mode) { return mode == kViewCockpit || (isChaseMode(mode) && mode != kViewChaseFar); }

bool replayPlaying() { return gReplayState == 1 || gReplayState == 2; }

// ---- fixed point
int32_t viewSin(int32_t angle) { return int32_t(std::sin(double(angle) * kPi / 32768.0) * 65535.0); }
int32_t viewCos(int32_t angle) { return int32_t(std::cos(double(angle) * kPi / 32768.0) * 65535.0); }
float toRadians(int32_t angle) { return float(double(angle) * kPi / 32768.0); }
int32_t toAngleUnits(float radians) { return fixedAngleFromRadians(radians); }
// Feet to 1/256 ft, cut towards zero: 7 ft becomes 1792. The clamp comes before the conversion
// because an out-of-range double has no defined int32_t value; NaN or infinity gives 0.
int32_t toFixed(float feet) {
  const double v = double(feet) * 256.0;
  return std::isfinite(v) ? int32_t(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
}

// A point of the vehicle's body axes in the world.
CVector bodyPoint(const CVehicle& v, const CVector& p) { return v.wPos + v.orientation.multiply(p); }

CVector eyePoint(const CVehicle& v) { return v.driverHead.initBPos; }

// ---- the mode updates

void interiorUpdate(SViewState& view, const CVehicle& v) {
  // These cameras are fixed to the body: bodyPoint carries the offset through the full
  // orientation, so they move with the truck's pitch and roll.
  const CVector e = eyePoint(v);
  const CVector o = v.wOrient;
  switch (view.mode) {
    case kViewHood:
      view.position = bodyPoint(v, CVector(0.0f, e.y + kTwoThirds, e.z + 2.9f));
      view.angles = o;
      break;
    case kViewCockpit:
    case kViewEye:
      view.position = bodyPoint(v, CVector(e.x, e.y + kTwoThirds, e.z));
      view.angles = o;
      break;
    case kViewWindow: {
      const float side = v.props ? v.props->minCorner.x : 0.0f;
      view.position = bodyPoint(v, CVector(side - 0.7f, e.y + 0.75f, e.z));
      view.angles = o;
      break;
    }
    case kViewLookBack:
      view.position = bodyPoint(v, CVector(0.0f, e.y + 0.75f, e.z - 12.0f));
      // Turned half round, the camera sees the body's pitch and roll with the opposite sign, hence
      // both are negated.
      view.angles = CVector(-o.x, o.y + kPi, -o.z);
      break;
    case kViewSuspensionFront:
      view.position = bodyPoint(v, CVector(-5.0f, 0.0f, 0.0f));
      view.angles = CVector(-o.x, o.y, -o.z);
      break;
    case kViewSuspensionRear:
      view.position = bodyPoint(v, CVector(-5.0f, 3.0f, 0.0f));
      view.angles = CVector(o.x, o.y + kPi, o.z);
      break;
    default:
      break;
  }
}

// A point turned about the vertical by a heading, added to the vehicle position.
CVector turnedPoint(const CVehicle& v, const CVector& p, float heading) {
  // Only the heading is applied, so the truck's pitch and roll do not swing the camera about.
  CMatrix turn;
  turn.setAngles(CVector(0.0f, heading, 0.0f));
  return v.wPos + turn.multiply(p);
}

void skyCamUpdate(SViewState& view, const CVehicle& v) {
  const float dt = gSimList.dt;
  // updateView has copied the previous camera angles into lastAngles, so the heading eases from
  // there towards the truck's.
  const float heading = smoothAngle(v.wOrient.y, 0.5f, view.lastAngles.y, dt);
  const CVector e = eyePoint(v);
  view.position = turnedPoint(v, CVector(0.0f, e.y + 100.0f, e.z - 100.0f), heading);
  view.angles = CVector(kPi / 4.0f, heading, 0.0f);
}

void inertiaUpdate(SViewState& view, const CVehicle& v) {
  const float dt = gSimList.dt;
  const float heading = smoothAngle(v.wOrient.y, 3.5f, view.lastAngles.y, dt);
  const float forward = v.simData ? v.simData->bvel.z : 0.0f;
  // Forward speed pulls the camera back: a bvel.z of 50 gives a goal of 0.5, which once reached
  // adds 40 x 0.5 = 20 ft. Reversing gives no pull.
  const float goal = forward < 0.0f ? 0.0f : forward * 0.01f;
  const float pull = smoothValue(goal, 5.0f, view.inertiaPull, dt);
  const CVector e = eyePoint(v);
  view.position = turnedPoint(v, CVector(0.0f, e.y + 5.0f, e.z - 1.0f - 40.0f * pull), heading);
  const CVector aim = v.wPos + CVector(0.0f, 5.0f, 0.0f);
  const float pitch = smoothValue(vectorToAngles(aim - view.position).x, 3.5f, view.lastAngles.x, dt);
  // Only the pitch is taken from the aim at 5 ft above the truck, and it is held to about 37
  // degrees.
  view.angles = CVector(std::min(pitch, 0.6457718f), heading, 0.0f);
  view.inertiaPull = pull;
}

// Camera point of a chase at a distance from the pivot (1/256 ft).
struct SFixedPoint {
  int32_t x, y, z;
};
// Polar to rectangular around the pivot. At heading 0 and pitch 0 the camera stands the whole
// distance behind along -z; more pitch raises it and draws it in, until at 16384 it is above the
// pivot. The heading's sine and cosine are passed in because panningChaseUpdate tries many points
// with one heading.
SFixedPoint chasePoint(const int32_t pivot[3], int32_t distance, int32_t pitch, int32_t sh, int32_t ch) {
  const int32_t sp = viewSin(pitch), cp = viewCos(pitch);
  return SFixedPoint{pivot[0] - fixedMul(fixedMul(distance, sh), cp), pivot[1] + fixedMul(distance, sp),
                     pivot[2] - fixedMul(fixedMul(distance, ch), cp)};
}

// The ground lookup takes z before x.
int32_t terrainAt(const SFixedPoint& p) { return gGround->groundHeightFixed(uint32_t(p.z), uint32_t(p.x)); }

void setPivot(SViewState& view, const CVehicle& v) {
  view.pivot[0] = toFixed(v.wPos.x);
  view.pivot[1] = toFixed(v.wPos.y);
  view.pivot[2] = toFixed(v.wPos.z);
}

// Position and angles from a fixed-point camera, plus the offset in camera axes.
void placeChase(SViewState& view, const SFixedPoint& camera, int32_t pitch, int32_t heading) {
  view.position = CVector(float(camera.x) / 256.0f, float(camera.y) / 256.0f, float(camera.z) / 256.0f);
  view.angles = CVector(toRadians(pitch), toRadians(heading), 0.0f);
  CMatrix turn;
  turn.setAngles(view.angles);
  // The offset is turned into camera axes and added last, so panningChaseUpdate's terrain tests do
  // not include it.
  view.position += turn.multiply(view.offset);
}

void plainChaseUpdate(SViewState& view, const CVehicle& v) {
  if (view.pitch < 0) view.pitch = 0;
  setPivot(view, v);
  const int32_t p = view.pitch;
  // view.heading is relative to the truck, so the camera follows its turns at once; nothing is
  // smoothed or tested against the terrain in this update.
  const int32_t h = view.heading + toAngleUnits(v.wOrient.y);
  const SFixedPoint camera = chasePoint(view.pivot, view.distance, p, viewSin(h), viewCos(h));
  view.chaseAngles[0] = p;
  view.chaseAngles[1] = 0;
  view.chaseAngles[2] = h;
  placeChase(view, camera, p, h);
}

void panningChaseUpdate(SViewState& view, const CVehicle& v) {
  if (view.pitch < 0) view.pitch = 0;
  view.lastPanHeading = view.panHeading;
  setPivot(view, v);
  // Raises the pivot by 7 ft here (1792 / 256) and by 10 ft for the far chase.
  if (view.mode == kViewChaseNear) view.pivot[1] += 1792;
  if (view.mode == kViewChaseFar) view.pivot[1] += 2560;

  const int32_t target = view.heading + toAngleUnits(v.wOrient.y);
  // The 16-bit cast takes the short way round: from 1000 to a target of 60000 the plain difference
  // is 59000, and the cast makes it -6536.
  const int32_t diff = int16_t(uint16_t(uint32_t(target - view.lastPanHeading)));
  const int64_t t = gRealFrameTime;
  // Closes the gap at four times its size per second, with time in 1/65536 s: a frame of 1/64 s is
  // 1024, and 4 x 1024 / 65536 moves a sixteenth of the way. The product is 64-bit because a large
  // gap and a long frame can pass 32 bits.
  const int32_t swing = view.lastPanHeading + int32_t((int64_t(4 * diff) * t) >> 16);
  // The front chases swing only while settling, for up to 2 s after the mode starts or until
  // within 256 units (1.4 degrees); then they stay locked to the target heading.
  if (view.mode == kViewChaseFront || view.mode == kViewChaseBigFront) {
    view.settleTime -= int32_t(t);
    if (view.settleTime > 0) {
      view.panHeading = swing;
      if (std::abs(diff) < 256) view.settleTime = 0;
    } else {
      view.settleTime = 0;
      view.panHeading = target;
    }
  } else {
    view.panHeading = swing;
  }

  const int32_t sh = viewSin(view.panHeading), ch = viewCos(view.panHeading);
  view.chaseAngles[0] = view.pitch;
  view.chaseAngles[1] = 0;
  view.chaseAngles[2] = view.panHeading;

  // Raise the pitch until the camera at the full distance clears the terrain.
  int32_t extra = 0, p = view.pitch;
  // Each try adds 512 units, so the last one tested is 31 x 512 = 15872, about 87 degrees above
  // the chosen pitch. If that is still under the terrain, the loop ends with it all the same.
  for (int test = 0; test < 32; ++test) {
    p = view.pitch + extra;
    const SFixedPoint camera = chasePoint(view.pivot, view.distance, p, sh, ch);
    if (terrainAt(camera) <= camera.y || extra >= 16384) break;
    extra += 512;
  }
  // Then move out from the pivot until the terrain is in the way.
  const int32_t step = view.distance / 32;
  // The walk starts at the pivot, where the camera stays if even the first step is under the
  // terrain. Stopping at the first blocked step keeps the camera from passing through a ridge to
  // its far side. The whole-number step loses a little: 6500 / 32 is 203, so the far end is 6496.
  SFixedPoint camera = chasePoint(view.pivot, 0, p, sh, ch);
  for (int k = 1; k <= 32; ++k) {
    const SFixedPoint next = chasePoint(view.pivot, step * k, p, sh, ch);
    if (terrainAt(next) > next.y) break;
    camera = next;
  }
  placeChase(view, camera, p, view.panHeading);
}

void clampZoom(SViewState& view, float horizontal) {
  // Zoom grows with distance to hold the truck's size on screen: 200 ft gives 20, and from 640 ft
  // on it stays at 64. The alternate shot keeps the widest, 2.
  view.zoom = gRaceCamAltShot ? 2.0f : std::clamp(horizontal / 10.0f, 2.0f, 64.0f);
}

void raceCamFallback(SViewState& view, const CVehicle& v) {
  CVector p = CCourse::centre + CVector(0.0f, 1000.0f, 0.0f);
  if (sameBoxName(gSituation.baseName, "THEHILL")) p.y += 1000.0f;
  // The angles and the zoom go by the full offset to the high point, even
  // when the camera itself is brought within 100 ft of the vehicle.
  // The offset goes the short way round the world's edge; the camera stands
  // on the vehicle's side of it.
  const CVector d = wrappedDifference(p, v.wPos);
  const float length = d.length();
  // A longer offset is shortened without changing its direction: 1000 ft is scaled by 0.1. Testing
  // for more than 100 also keeps a zero length out of the division.
  p = v.wPos + (length > 100.0f ? d * (100.0f / length) : d);
  const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
  // d points from the truck to the camera, so half a turn is added to look back at the truck.
  const int32_t heading = toAngleUnits(std::atan2(d.x, d.z)) + kHalfTurn;
  const int32_t pitch = std::clamp(toAngleUnits(std::atan2(d.y, horizontal)), -12288, 12288);
  view.angles = CVector(toRadians(pitch), toRadians(heading), 0.0f);
  view.position = p;
  clampZoom(view, horizontal);
}

void raceCamUpdate(SViewState& view, const CVehicle& v) {
  // The vehicle's course, or course 0 when that has fewer than two points.
  const int chosen = v.ap.courseToFollow >= 0 && v.ap.courseToFollow < kMaxCourses ? v.ap.courseToFollow : 0;
  const courseStruct* c = &CCourse::courses[chosen];
  if (c->c1Count < 2) c = &CCourse::courses[0];
  const int count = std::min(int(c->c1Count), kMaxCourseRecords - 1);
  if (count < 2) {
    // The mode itself is changed, so the view stays in the cockpit on later frames, and updateView
    // sees a change of mode.
    view.mode = kViewCockpit;
    interiorUpdate(view, v);
    return;
  }
  // The next straight from the vehicle's course point upward (points are
  // numbered from 1), wrapping once round the course.
  int index = v.ap.cnumber >= 1 && v.ap.cnumber <= count ? v.ap.cnumber : 1;
  int straight = -1;
  for (int n = 0; n < count; ++n) {
    if (c->records[index].ctype == kStraightRecord) {
      straight = index;
      break;
    }
    index = index >= count ? 1 : index + 1;
  }
  if (straight < 0) {  // a course without a straight: the high shot
    raceCamFallback(view, v);
    return;
  }
  // A new straight flips between the zoomed and the wide shot. Both values are globals, so the
  // main and the second view share them.
  if (straight != gRaceCamStraight) gRaceCamAltShot ^= 1;
  gRaceCamStraight = straight;

  const course& segment = c->records[straight];
  // The straight's end is taken the short way from its start, so a straight
  // across the world's edge is measured and sampled along its own length.
  const CVector s = segment.cstart, e = nextTo(segment.cend, s);
  const CVector mid = (s + e) * 0.5f;
  // A quarter of the way along by default; on a straight over 320 ft the camera moves to the
  // middle once the truck is nearer to that than to the start.
  CVector camera = s + (e - s) * 0.25f;
  // Distances and offsets to the truck go the short way round the world's edge.
  if ((e - s).length() > 320.0f &&
      wrappedDifference(v.wPos, mid).lengthSquared() < wrappedDifference(v.wPos, s).lengthSquared())
    camera = mid;

  // Ten samples from the start to nine tenths of the way; the camera stands at least 14 ft above
  // the highest, with ground below zero counted as zero.
  int32_t highest = 0;
  for (int k = 0; k < 10; ++k) {
    const CVector p = s + (e - s) * (float(k) / 10.0f);
    highest = std::max(highest, gGround->groundHeightFixed(uint32_t(toFixed(p.z)), uint32_t(toFixed(p.x))));
  }
  camera.y = std::max(camera.y, float(highest) / 256.0f + 14.0f);

  CVector d = wrappedDifference(camera, v.wPos);
  const CVector truck = camera - d;  // the truck on the camera's side of the edge
  if (gGround->lineBlocked(camera, truck)) {
    raceCamFallback(view, v);
    return;
  }
  const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
  const float limit = !bigVisFlag ? kViewFarDepth - 32.0f : gRaceCamAltShot ? gBigObjectVis * 32.0f : 576.0f;
  if (horizontal > limit) {
    // Brings the camera in along its own line to the truck: at 1152 ft with a limit of 576 the
    // offset is halved, its height included.
    camera = truck + d * (limit / horizontal);
    d = camera - truck;
  }
  const int32_t heading = toAngleUnits(std::atan2(d.x, d.z)) + kHalfTurn;
  const int32_t pitch = std::clamp(toAngleUnits(std::atan2(d.y, horizontal)), -14335, 14335);
  view.angles = CVector(toRadians(pitch), toRadians(heading), 0.0f);
  view.position = camera;
  clampZoom(view, horizontal);
}

void modeUpdate(SViewState& view, const CVehicle& v) {
  switch (view.mode) {
    case kViewHood:
    case kViewCockpit:
    case kViewEye:
    case kViewWindow:
    case kViewLookBack:
    case kViewSuspensionFront:
    case kViewSuspensionRear:
      interiorUpdate(view, v);
      break;
    case kViewInertia:
      inertiaUpdate(view, v);
      break;
    case kViewSkyCam:
      skyCamUpdate(view, v);
      break;
    case kViewRaceCam:
      raceCamUpdate(view, v);
      break;
    case kViewBlimpCam:
      view.position = v.wPos + CVector(500.0f, 500.0f, -500.0f);
      view.angles = CVector(kPi / 4.0f, -kPi / 4.0f, 0.0f);
      view.zoom = 1.0f;
      break;
    default:
      if (!isChaseMode(view.mode)) FATAL_ERROR_IN(kViewErrorFile, "Bad view mode!");
      if (gViewPan) panningChaseUpdate(view, v);
      else plainChaseUpdate(view, v);
      break;
  }
}

}  // namespace

SViewState gMainView = startView();
SViewState gSecondView = startView();
SViewState* gCurrentView = &gMainView;
CVehicle* gViewVehicle = nullptr;
int32_t gRaceCamStraight = 0;
int32_t gRaceCamAltShot = 0;

void initViewState(SViewState& view) {
  view = SViewState{};
  view.distance = 131072;
  view.mode = kViewHood;
  // No mode or vehicle has the number -1, so the first updateView finds a change and starts the
  // motion afresh.
  view.lastMode = -1;
  view.lastVehicleIndex = -1;
  view.lastOutsideMode = -1;
}

void setViewVehicle(SViewState& view, CVehicle* vehicle) {
  int index = 0;
  for (int i = 0; i < gSituation.vehicleCount; ++i)
    if (&gSituation.vehicles[i] == vehicle) {
      index = i;
      break;
    }
  view.vehicleIndex = index;
  view.vehicle = &gSituation.vehicles[index];
}

void initViewMode(SViewState& view) {
  view.offset = CVector();
  auto chase = [&view](int32_t distance, int32_t heading, int32_t pitch) {
    view.settleTime = kSettleTime;
    view.distance = distance;
    view.heading = heading;
    view.pitch = pitch;
  };
  switch (view.mode) {
    case kViewCockpit:
      if (!replayPlaying()) setViewVehicle(view, gPlayerVehicle);
      break;
    case kViewInertia:
      view.inertiaPull = 0.0f;
      break;
    case kViewChaseNear:
      // Distances are in 1/256 ft and angles in 65536ths of a turn: 6500 is about 25.4 ft, and the
      // pitch of 2048 used below is 11.25 degrees.
      chase(6500, 0, 0);
      view.offset = CVector(0.0f, 0.0f, 5.0f);
      break;
    case kViewChaseFar:
      chase(8191, 0, 2048);
      view.offset = CVector(0.0f, 0.0f, 3.0f);
      break;
    case kViewChaseFront:
    case kViewChaseBigFront:
      chase(5461, 32768, 2048);
      break;
    case kViewChaseLeft:
      chase(5461, 16384, 2048);
      break;
    case kViewChaseRight:
      chase(5461, 49152, 2048);
      break;
    case kViewChaseBigRear:
      chase(5461, 0, 2560);
      break;
    default:
      break;
  }
  // An index outside the situation's list falls back to the player's truck before updateView uses
  // it.
  if (view.vehicleIndex < 0 || view.vehicleIndex >= gSituation.vehicleCount) setViewVehicle(view, gPlayerVehicle);
  view.zoom = 1.0f;
  if (view.mode == kViewChaseNear || view.mode == kViewChaseFront || view.mode == kViewChaseLeft ||
      view.mode == kViewChaseRight)
    view.zoom = 4.0f / 3.0f;
  if (view.mode == kViewChaseBigRear || view.mode == kViewChaseBigFront) view.zoom = 8.0f / 3.0f;
  // The sticky mode of the main view takes back the pitch and heading that updateView stored,
  // overriding the defaults just set.
  if (&view == &gMainView && stickyView == view.mode) {
    view.pitch = stickyViewP;
    view.heading = stickyViewH;
  }
}

void setViewMode(SViewState& view, int mode) {
  // Out-of-range modes are turned into a valid one: negative gives look back, kViewCycleModes or
  // more gives hood.
  view.mode = mode < 0 ? kViewLookBack : mode >= kViewCycleModes ? kViewHood : mode;
  initViewMode(view);
}

void nextViewMode(SViewState& view) {
  view.mode = view.mode >= kViewCycleModes - 1 || view.mode < 0 ? 0 : view.mode + 1;
  initViewMode(view);
}

void prevViewMode(SViewState& view) {
  view.mode = view.mode <= 0 || view.mode >= kViewCycleModes ? kViewCycleModes - 1 : view.mode - 1;
  initViewMode(view);
}

int getLastOutsideMode(const SViewState& view) { return view.lastOutsideMode; }

void resetViewHistory(SViewState& view) {
  // Makes the next updateView treat the view as changed, so a jump of the camera is not taken for
  // motion.
  view.lastMode = -1;
  view.lastVehicleIndex = -1;
  view.lastOutsideMode = -1;
  view.displacement = CVector();
  view.velocity = CVector();
}

void resetViews() {
  initViewMode(gSecondView);
  initViewMode(gMainView);
}

void onViewVehicleChanged() {}

void updateView(SViewState& view, float left, float top, float right, float bottom) {
  gCurrentView = &view;
  // Saved before modeUpdate, because the smoothed modes start from the last angles and the
  // displacement below from the last position.
  view.lastPosition = view.position;
  view.lastAngles = view.angles;
  if (!isViewMode(view.mode)) FATAL_ERROR_IN(kViewErrorFile, "Bad view mode!");
  // The index is trusted (see initViewMode); one outside the list reads vehicle 0.
  const int index = view.vehicleIndex >= 0 && view.vehicleIndex < kMaxVehicles ? view.vehicleIndex : 0;
  view.vehicle = &gSituation.vehicles[index];
  if (&view == &gMainView) gViewVehicle = view.vehicle;
  const CVehicle& vehicle = *view.vehicle;

  // May change view.mode, so the tests after this see the new one.
  modeUpdate(view, vehicle);
  if (&view == &gMainView && stickyView == view.mode) {
    stickyViewP = view.pitch;
    stickyViewH = view.heading;
  }

  // Into the world, one correction each way, and at least 2 ft above the ground.
  const float w = float(gGround->width) * gGround->tileSize, d = float(gGround->depth) * gGround->tileSize;
  CVector& p = view.position;
  if (p.x < 0.0f) p.x += w;
  if (p.z < 0.0f) p.z += d;
  if (p.x > w) p.x -= w;
  if (p.z > d) p.z -= d;
  // Taken after the wrap, since the ground height has to be that of the corrected place.
  const float floor = gGround->groundHeight(p) + 2.0f;
  if (p.y < floor) p.y = floor;

  // Motion.
  bool reset = view.vehicleIndex != view.lastVehicleIndex || view.mode != view.lastMode;
  if (reset) {
    view.displacement = CVector();
  } else {
    // Across the world's edge the camera has moved the short way round.
    view.displacement = wrappedDifference(view.position, view.lastPosition);
    // A race camera that moves more than 1 ft in a frame has cut to another spot, which must not
    // count as speed.
    if (view.mode == kViewRaceCam && view.displacement.lengthSquared() > 1.0f) {
      view.displacement = CVector();
      reset = true;
    }
  }
  if (takesVehicleVelocity(view.mode)) {
    view.velocity = vehicle.simData ? vehicle.simData->wvel : CVector();
    // After a change the two positions say nothing about the motion, so the displacement is worked
    // out from the truck's velocity.
    if (reset) view.displacement = view.velocity * frameSeconds();
  } else if (reset) {
    view.velocity = CVector();
  } else if (gFrameTime > 0) {
    // gFrameTime counts 65536 to the second: moving 1 ft in 1024 of these is 64 ft/s. With a frame
    // time of 0 the previous velocity stays.
    view.velocity = view.displacement * (65536.0f / float(gFrameTime));
  }
  view.lastVehicleIndex = view.vehicleIndex;
  // Holds the last mode other than look back, interior ones included.
  if (view.mode != kViewLookBack) view.lastOutsideMode = view.mode;
  view.lastMode = view.mode;

  handViewToFrontEnd(view, left, top, right, bottom);
}

void handViewToFrontEnd(const SViewState& view, float left, float top, float right, float bottom) {
  const CVector& p = view.position;
  setFixedViewerPosition(toFixed(p.x), toFixed(p.y), toFixed(p.z));
  setFixedViewAngles(toAngleUnits(view.angles.x), toAngleUnits(view.angles.z), toAngleUnits(view.angles.y));

  // The suspension views stand close to the truck and need a near depth of 0.5; the blimp is far
  // off and can use 256. For the rest the near depth equals the zoom.
  const float nearZ = view.mode == kViewSuspensionFront || view.mode == kViewSuspensionRear ? 0.5f
                      : view.mode == kViewBlimpCam                                          ? 256.0f
                                                                                            : view.zoom;
  CMini3D::setNearFar(nearZ, kViewFarDepth);
  CMini3D::setViewport(left, top, right, bottom);
  CMini3D::setCameraPosition(view.position);
  CMini3D::setZoom(view.zoom);
  CMini3D::setCameraMatrix(view.angles);
  CMini3D::setLightColor(1.0f, 1.0f, 1.0f);
  CMini3D::setLightVector(gWeather.getLightDirection(), gWeather.getSunIntensity());
  CMini3D::setAmbientLight(gWeather.getAmbientLight());
  CMini3D::setLightConstants(1.0f, 0.0f, 1.0f);
}

const char* getViewName(int mode) {
  if (mode < 0 || mode > kViewChaseBigFront || !kViewNames[mode])
    FATAL_ERROR_IN(kViewErrorFile, "Can't get view name!");
  return translateMessage(kViewNames[mode]);
}
