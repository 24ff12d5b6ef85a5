// The rear-view mirror: a small framed inset at the top of a local player's
// screen area that shows the scene behind the player's vehicle, mirrored
// left to right, with a reduced scene (the nearby terrain, trees, world
// objects, water, environment lights and the sky). One mirror object holds
// an on/off flag for each of the two local players; mirrors are available
// only while the settings key rearViewFlag is set. The frame drawing calls
// drawMirrors once per frame after the views' scenes.
//
// The module also reserves the shared visual vertex block of the truck
// lights, driver and antenna passes (truck_extras.h). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;

constexpr int kMirrorHalfWidth = 111;  // pixels each side of the screen's centre
constexpr int kMirrorTop = 40;         // top of player 0's mirror
constexpr int kMirrorHeight = 57;      // 42 in split screen
constexpr int kMirrorSplitHeight = 42;
constexpr float kMirrorObjectVis = 10.0f;  // gBigObjectVis while a mirror draws

class CMirror {
 public:
  // Turns player 0's (player 0) or player 1's (any other value) mirror on,
  // only while rearViewFlag is set.
  void enable(int player);
  // Turns it off, whatever rearViewFlag holds.
  void disable(int player);
  // The player's flag while rearViewFlag is set, else 0.
  int isEnabled(int player) const;

  int32_t player0On = 0;
  int32_t player1On = 0;
};

extern CMirror* gMirror;  // the one mirror object

// The inset of a player in screen pixels (inclusive) on a screen of width x height.
struct SMirrorRect {
  int left, top, right, bottom;
};
SMirrorRect mirrorRectangle(int player, int width, int height, int splitScreen);

// Draws the enabled mirrors of this frame: nothing without rearViewFlag
// and bigVisFlag or while a replay or hot lap plays back; the vehicles'
// drawn-this-frame flags are kept as the main scene left them.
void drawMirrors(CMirror* mirror);
// Draws one player's mirror: the black frame, then (when the player has a
// vehicle) the mirrored scene behind it; every setting it changes is restored.
void drawMirror(CMirror* mirror, int player);
// The mirror camera of a vehicle: the eye at its head position, looking
// back along its body, the image mirrored about the camera's up axis (its
// right axis negated); the viewport is the rectangle shrunk by one pixel.
// Culling is switched on. undoMirrorCamera negates the axis back and turns
// culling off.
void setMirrorCamera(const CVehicle& vehicle, const SMirrorRect& rect);
void undoMirrorCamera();

// The visual vertex block: reserved at start-up, returned at shutdown.
void initVisuals();
void killVisuals();
