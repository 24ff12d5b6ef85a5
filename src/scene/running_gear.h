// The parts of a truck between its body and its wheels that the truck's own
// models do not hold: suspension arms, shock absorbers, leaf springs, 4-link
// bars, frame blocks over the axles and the drive shafts. Struts are flat
// ribbons turned to the camera and boxes are built from a template, every
// frame, from a few dozen points that follow the axles' roll; each pass is
// one polygon list from a static batch. The drive shafts are one shared model
// stretched and turned between the frame and each axle.
//
// Everything runs inside the truck's transform: x across (to the truck's
// right), y up, z along the truck; feet and radians. Main thread only.
#pragma once

#include "world/model_manager.h"  // getRunningGearModel

#include <cstdint>

#include "foundation/math/vector.h"

class C3DModel;
class CVehicle;
struct SVertex;
struct axleStruct;

constexpr int kRunningGearPoints = 96;
constexpr int kRunningGearVertices = 304;  // the batch
constexpr int kRunningGearIndices = 336;   // room for the largest pass
constexpr int kRunningGearBoxVertices = 24;

// Start-up / shutdown: the batch and the box template from the front end's
// vertex pool, the template's normals and the texture coordinate sets.
void initRunningGearVisuals();
void freeRunningGearVisuals();
// Once the trucks in play are set up: their strut and bar textures, their
// axle models and the drive-shaft model.
void loadRunningGearModels();

// The point array of the first form (arms, shocks, leaf springs) and of the
// second form (4-link bars and paired shocks), from each axle's pose
// position A (y its centre height, z its right wheel's z) and the cosine and
// sine of its roll.
void buildRunningGearPoints(CVehicle* vehicle, const CVector& frontA, float frontC, float frontS,
                            const CVector& rearA, float rearC, float rearS);
void buildRunningGearPointsV2(CVehicle* vehicle, const CVector& frontA, float frontC, float frontS,
                              const CVector& rearA, float rearC, float rearS);
// The struts and springs of each form (after its builder).
void drawRunningGear(CVehicle* vehicle);
void drawRunningGearV2(CVehicle* vehicle);
// Frame blocks over independent axles and the race-truck block.
void drawAxleBoxes(CVehicle* vehicle, const CVector& frontA, const CVector& rearA);
// A drive shaft from the frame to the axle: side +1 front (wheel 0), -1 rear (wheel 2).
void drawDriveShaft(CVehicle* vehicle, const axleStruct* axle, int side);

// Batch builders: a pass empties the batch, adds, then draws it.
void addStrut(int i, int j);
void addQuad(int a, int b, int c, int d);
void addBox(const CVector& centre);

// The module's scratch, for the tests and the truck draw.
struct SRunningGearState {
  CVector points[kRunningGearPoints];
  SVertex* batch = nullptr;     // kRunningGearVertices
  SVertex* boxTemplate = nullptr;  // kRunningGearBoxVertices
  uint16_t indices[kRunningGearIndices] = {};
  int vertexCount = 0;
  int indexCount = 0;
  float halfWidth = 0.0f;  // of the next strut
  int mode = 0;            // 0 .. 3: which component of the camera offset is dropped
  float uv[4][2] = {};     // the current texture coordinate set
  CVector normal;          // of every strut vertex
  float uvSets[6][4][2] = {};
  C3DModel* driveShaft = nullptr;  // shared by every truck; none until loaded
};
extern SRunningGearState gRunningGear;

// Approximate square root of q from its bit pattern (exact at 1).
float approximateLength(float q);
