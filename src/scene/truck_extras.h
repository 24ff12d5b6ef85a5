// The smaller passes of a truck's draw: the light lenses lit in their
// lights' colours, the driver figure with its steering and gear-shift
// animation and the helmet, the whip antenna, the driver-name tag over
// other drivers' trucks and a debug outline of the scrape points. The lens,
// driver and antenna passes draw in the truck's frame that drawVehicle
// sets up; the name tag in screen space. Main thread only.
#pragma once

#include <cstdint>

#include "drivers/common/driver_interface.h"
#include "foundation/math/vector.h"

class CSimpleModel;
class CVehicle;

constexpr int kVisualVertexCount = 200;  // vertices of the shared visual block
constexpr int kVisualIndexCount = 600;   // triangle indices beside them

// Lens roles, indices into CVehicle::lightRole.
enum : int {
  kLensBrakeCentre = 0,
  kLensBrakeLeft,
  kLensBrakeRight,
  kLensHeadLeft,
  kLensHeadRight,
  kLensReverseLeft,
  kLensReverseRight,
};

// The vertex block that lenses and the antenna are collected into: the
// vertices are the 3D front end's pool block that initVisuals (mirror.h)
// reserves; null outside initVisuals .. killVisuals.
struct SVisualVertices {
  SLitVertex* vertices = nullptr;
  uint16_t indices[kVisualIndexCount];
  int vertexCount = 0;
  int indexCount = 0;
};
extern SVisualVertices gVisualVertices;

// The driver animation shared by all trucks.
struct SDriverAnimation {
  int32_t lastGear = 0;
  int32_t shiftForward = 0;
  int32_t shiftBack = 0;
  float shiftTimer = 0.0f;  // seconds
};
extern SDriverAnimation gDriverAnimation;

// The overlay's text for the name tags (the in-race display registers it):
// width of a text, line height, and drawing a text centred on x with its
// middle at y, in white at an opacity. Null: the tag's box alone.
struct SNameTagText {
  int (*textWidth)(const char* text);
  int (*lineHeight)();
  void (*draw)(const char* text, float x, float y, float opacity);
  void (*flush)();
};
extern SNameTagText gNameTagText;

// Passes of drawTruck.
void drawTruckLights(CVehicle* vehicle);
void drawDriver(CVehicle* vehicle);
void drawDriverHelmet(CVehicle* vehicle);
void drawWhipAntenna(CVehicle* vehicle);
// Appends one lens part (frame 0, moved by offset, in the colour) to
// gVisualVertices; false when the part or colour is missing, the part is
// empty, or the block has no room for it (then nothing is appended).
bool addLightLens(const CSimpleModel* part, const uint32_t* colour, const CVector& offset);
// The arm frame for a steering angle: 0 straight, 18 full one way, 37 the other.
float steeringFrame(float steeringAngle);
// A gear change seen by the driver figure (manual gearboxes).
void noteGearChange(int gear);
// The driver-name tag of one truck in screen space.
void drawVehicleNameTag(CVehicle* vehicle);
// The name tags of every vehicle of the situation (the race frame calls it
// while the names are switched on).
void updateAllTruckVisuals();
// The scrape points as a debug outline; nothing calls it.
void drawOutline(CVehicle& vehicle);
// Where the name tag goes: false when it is not drawn; else the box's
// corners in pixels.
bool nameTagPlacement(const CVehicle* vehicle, float& left, float& top, float& right, float& bottom);
// Loads the driver figure models (through the object model cache) and their textures.
void loadDriverFigureModels();
