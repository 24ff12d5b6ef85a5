// A level on screen without a race: the level viewer's and the picture
// tests' way to see the world. It opens the window and the chosen renderer
// (the software renderer, or a renderer driver from the install folder),
// loads a level from the install folder with its textures, trees, water and
// weather, points the main view at a vehicle in a camera mode (or places
// the camera itself), draws frames of the world and reads them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/vector.h"

struct SLevelViewOptions {
  std::string situation = "sample.sit";  // in "world" (".lte" in "customtracks")
  std::string renderer;                  // "" the software renderer, else a driver ("fwrgl.dll")
  int mode = 5;                          // camera mode 0..18 but 14 (5 Chase Near), set as it is
  int vehicle = -1;                      // followed vehicle, -1 the player's
  bool placeVehicle = false;             // put the followed vehicle at (x, z) on the ground, facing heading
  float vehicleX = 0.0f, vehicleZ = 0.0f, vehicleHeading = 0.0f;
  bool placeCamera = false;              // the camera at position with angles (pitch, heading, bank; radians)
  CVector cameraPosition, cameraAngles;
  int weather = 0;                       // 0 Clear .. 3 Rain
  int timeOfDay = 0;                     // 0 Midday, 1 Dusk
  bool mirror = false;                   // the followed vehicle's rear-view mirror over the frame
  float birdSeconds = 0.0f;              // the flocks are stepped this long (1/30 s steps) before the frame
  // A scripted run: each frame moves the followed vehicle on along the line
  // from (runFrom x, z) to (runTo x, z) on the ground, sliding on all four
  // wheels, so the effects it leaves (dust, debris, tread marks, a wake
  // through water) show; runSeconds of 60 frames each take it to the end.
  bool scriptedRun = false;
  CVector runFrom, runTo;
  float runSeconds = 0.0f;
  // The showroom instead of the level: 0 the garage, 1 the mirror floor
  // (-1 none). The first vehicle stands at the world origin and each frame
  // turns the showroom camera on by one frame's time.
  int showroom = -1;
};

// Frames a scripted run takes (0 without one).
int scriptedRunFrames(const SLevelViewOptions& options);

// Everything up and the level loaded, run from the install folder (the
// current folder). False with the reason when the renderer cannot start.
bool openLevelView(const SLevelViewOptions& options, std::string& error);
// One frame of the world: the scripted run's step and the effects, the view
// update, then the scene (and the mirror).
void drawLevelViewFrame(const SLevelViewOptions& options);
// The first vehicle at the world origin and the showroom loaded with a scene
// (0 the garage, 1 the mirror floor); openLevelView does it for options.showroom.
void enterLevelViewShowroom(int scene);
// Steps the flocks for the given time in steps of 1/30 s.
void stepLevelViewBirds(float seconds);
// The frame just drawn as 0xAARRGGBB pixels, top row first (presents it
// when a driver draws).
bool readLevelViewFrame(std::vector<uint32_t>& pixels, int& width, int& height);
// Writes pixels as a picture (its kind by the extension: ".tga", ".tif").
bool saveLevelViewFrame(const char* path, const std::vector<uint32_t>& pixels, int width, int height,
                        std::string& error);
// Frees the level and closes the renderer.
void closeLevelView();
