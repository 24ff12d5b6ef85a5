// Drawing of world objects: a model at its animation time, a ground box with
// a terrain texture on each face, any other object without a model as a
// half-transparent white box; a vehicle is drawn as its truck (truck_draw.h).
#pragma once

#include <cstdint>

#include "world/box.h"

struct SVertex;

// Box slots 2 (addToDisplayList) and 8 (draw) of every class as the world's
// box drawing hooks take them (registerSceneHooks registers them).
const SBoxDrawHooks& boxDrawHooks();

// Face codes of a ground box: the terrain texture and how it is laid on the face.
constexpr uint16_t kFaceTextureMask = 0x0FFF;  // index in the terrain's texture list
constexpr uint16_t kFaceSwapDiagonal = 0x1000;  // corner 0 with 3, 1 with 2
constexpr uint16_t kFaceSwapSides = 0x2000;     // corner 0 with 1, 3 with 2
constexpr int kFaceRotateShift = 14;            // quarter turns in bits 14 and 15

// The texture coordinates of a face's four corners (u, v each) for a face
// code, with lo and hi the inset of the texture's edges.
void faceCornerCoordinates(uint16_t faceCode, float lo, float hi, float uv[4][2]);
// Textures and draws one face of a ground box: c0 .. c3 are the indices in
// vertices of the face's corners in texture-corner order.
void drawBoxFace(const SVertex* vertices, int c0, int c1, int c2, int c3, uint16_t faceCode);
