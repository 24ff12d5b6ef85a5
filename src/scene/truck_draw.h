// Drawing one truck in the 3D scene: the detail levels of body and wheels by
// the truck's size on screen, the pose of the four wheels and two axles, the
// dirt and sunlight the truck keeps, and the draw passes in their fixed
// order: running gear, wheels with their dirt, driver, reflection, body,
// specular highlight, body dirt, axles, light lenses and antenna.
// A vehicle's box slots 2 and 8 are its entry into the display list and its
// draw here (box_draw.h passes them on). Main thread only; the pose below is
// module state valid for the truck being drawn.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "render/texture_cache.h"

class C3DModel;
class CVehicle;

// Wheels: 0 front right, 1 front left, 2 rear right, 3 rear left.
struct STruckPose {
  CVector wheelPosition[4];
  CVector wheelAngles[4];   // spin, steer, roll
  CVector axlePosition[2];  // front, rear
  float axleRoll[2] = {};
  float rollSin[2] = {}, rollCos[2] = {};  // front, rear; scaled at the least body detail
  C3DModel* wheelModel[2] = {};  // 0 left, 1 right
  C3DModel* runningGear = nullptr;
  C3DModel* body = nullptr;
  int32_t far = 0;           // the truck is small on screen: only the low body parts
  int32_t bodyDetailed = 0;  // the running gear is drawn
  float radius16 = 0.0f;     // projected radii (pixels) of the last detail choice
  float radius3 = 0.0f;
};
extern STruckPose gTruckPose;

// The race's environment map at reflection level 2 ("CLOUDENV.RAW") and the
// bomb's four fuse frames ("FUSE1.RAW" to "FUSE4.RAW"), loaded with the
// level's textures (the fuse only in bomb tag).
constexpr int kFuseFrames = 4;
extern STextureRef gCloudTexture;
extern STextureRef gFuseTextures[kFuseFrames];
void loadTruckReflectionTexture();
void loadTruckFuseTextures();

// Box slot 2 of a vehicle: enters it into the drawn view's display list
// unless that view watches it from its own cockpit; updates the wheel
// visuals and the helicopter camera of the player's truck.
int addVehicleToDisplayList(CVehicle& vehicle);
// In place of the display list's entry when no frame will be shown: the
// vehicle is out of view, as one the list leaves out, and the helicopter
// camera still follows the player's truck.
void markVehicleUnseen(CVehicle& vehicle);
// Box slot 8 of a vehicle: draws the truck in the current view.
void drawVehicle(CVehicle& vehicle);
// Chooses bodyDetail and wheelDetail (and the far and body-detailed flags)
// for the current camera; the truck's transform must be current.
void selectTruckDetail(CVehicle* vehicle);
// selectTruckDetail unless skipDetail, then the wheel and axle poses, the
// models and the dirt of this frame.
void prepareTruckPose(CVehicle* vehicle, int skipDetail);
// Draws the truck in the current transform from gTruckPose.
void drawTruck(CVehicle* vehicle);
// Whether the front end shows a truck (its garage and dealer display): the
// front end answers through the hook src/app registers; 0 without one.
int frontEndShowsTruck();
void setFrontEndShowsTruckHook(int (*hook)());
