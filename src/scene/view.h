// The views: the camera of each local player during a race, a replay or a
// hot-lap playback. Each view follows one vehicle of the situation in one of
// 18 camera modes (fixed to the vehicle, chase cameras on a sphere around
// it, cameras that lag its heading, a TV camera along the course, a fixed
// high camera). Once per drawn frame the race loop's frame drawing calls
// updateView, which places the camera, keeps it inside the world and above
// the ground, measures its motion and hands camera, zoom, depth range,
// viewport and the weather's light to the 3D front end.
//
// Fixed point: distances in 1/256 ft, angles in 65536 units per turn,
// sines and cosines as trunc(value x 65535). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;

// Camera modes. 0 .. 13 form the cycle of the view keys; 14 is no mode.
enum : int32_t {
  kViewHood = 0,
  kViewCockpit = 1,
  kViewWindow = 2,
  kViewInertia = 3,
  kViewSkyCam = 4,
  kViewChaseNear = 5,
  kViewChaseFar = 6,
  kViewSuspensionFront = 7,
  kViewSuspensionRear = 8,
  kViewRaceCam = 9,
  kViewChaseFront = 10,
  kViewChaseLeft = 11,
  kViewChaseRight = 12,
  kViewLookBack = 13,
  kViewBlimpCam = 15,
  kViewChaseBigRear = 16,
  kViewEye = 17,
  kViewChaseBigFront = 18,
};
constexpr int kViewCycleModes = 14;     // modes the view keys step through
// Whether a number is one of the modes above.
constexpr bool isViewMode(int mode) { return mode >= kViewHood && mode <= kViewChaseBigFront && mode != 14; }
constexpr float kViewFarDepth = 8192.0f;  // far depth given to the 3D front end

// One view (distances in 1/256 ft, angles in 65536 units per turn).
struct SViewState {
  int32_t distance;       // chase distance from the pivot
  int32_t pitch;          // the player's pitch for the mode
  int32_t heading;        // the player's heading offset from the vehicle's heading
  CVehicle* vehicle;      // the followed vehicle
  float zoom;             // zoom given to the 3D front end
  int32_t mode;           // camera mode (0 Hood)
  CVector position;       // camera position
  CVector angles;         // camera pitch, heading, bank (radians)
  CVector displacement;   // camera movement during this frame
  CVector velocity;       // camera velocity, ft/s
  CVector lastPosition;
  CVector lastAngles;
  int32_t lastMode;       // -1 none
  int32_t vehicleIndex;   // index of vehicle in the situation's vehicle list
  int32_t lastVehicleIndex;
  int32_t lastPanHeading;
  int32_t panHeading;
  int32_t settleTime;     // 1/65536 s
  CVector offset;         // camera axes, added to the chase position
  int32_t pivot[3];       // 1/256 ft
  int32_t chaseAngles[3]; // pitch, bank, heading
  float inertiaPull;
  int32_t lastOutsideMode;
};

// Distance 512 ft, mode Hood, the last-values -1, everything else zero.
void initViewState(SViewState& view);
// Follows the vehicle (its index in the situation's list; one not in the
// list gives index 0).
void setViewVehicle(SViewState& view, CVehicle* vehicle);
// The parameters of the current mode; after every change of mode or vehicle.
void initViewMode(SViewState& view);
// Stores the mode (below 0 becomes Look Back, above 13 Hood), then initViewMode.
void setViewMode(SViewState& view, int mode);
// The next / previous mode of the key cycle (13 to 0, 0 to 13), then initViewMode.
void nextViewMode(SViewState& view);
void prevViewMode(SViewState& view);
// The last mode other than Look Back (-1 none).
int getLastOutsideMode(const SViewState& view);
// The next update starts without smoothing: no last mode, vehicle or
// outside mode, no displacement, no velocity (the chase swing and the
// inertia pull are kept).
void resetViewHistory(SViewState& view);
// initViewMode of the second view, then of the main view.
void resetViews();
// Called after a view is pointed at another vehicle; nothing to do.
void onViewVehicleChanged();
// The per-frame update: places the camera for the mode and leaves the 3D
// front end set up for drawing this view in the rectangle (screen pixels).
// A mode above 18, or 14, is fatal ("Bad view mode!").
void updateView(SViewState& view, float left, float top, float right, float bottom);
// The end of updateView: the fixed-point camera copy, then camera, zoom,
// depth range, viewport and the weather's light to the 3D front end (a
// tool that places the camera itself calls it after setting position,
// angles and zoom).
void handViewToFrontEnd(const SViewState& view, float left, float top, float right, float bottom);
// The mode's translated name; 14 or a value outside 0..18 is fatal
// ("Can't get view name!").
const char* getViewName(int mode);

extern SViewState gMainView;
extern SViewState gSecondView;
extern SViewState* gCurrentView;  // the view being drawn
extern CVehicle* gViewVehicle;    // the vehicle of the main view
// RaceCam: the course point of the straight framed last, and the shot flag.
extern int32_t gRaceCamStraight;
extern int32_t gRaceCamAltShot;
