// Helpers of the 3D front end's special drawing facilities (rendering into a
// driver render texture or cube-map face, optimised meshes, the stencil
// switches, the projected shadow texture and memory targets; the operations
// themselves are CMini3D members, declared in mini3d.h): the state and steps
// the draw lists share with them.
#pragma once

#include <cstdint>

#include "drivers/common/driver_interface.h"

// ---- render textures and cube maps
// Set while a cube-map face is being rendered.
extern int32_t gCubeMapRendering;

// ---- projected shadow texture
// The matrix CMini3D::setShadowProjection stored last (the identity until then).
const float* getShadowProjection();
// General inverse of a 4 x 4 matrix by cofactors; false (out untouched) when
// the determinant is 0 or the result is not finite.
bool invertMatrix4(const float* in, float* out);
// The projected texture coordinates of work vertices in the current object's
// camera space: (u, v, projective w) = c x inverse(object-to-camera) x the
// shadow projection.
void generateProjectedTexture(STLVertex* work, int count);

// ---- memory targets (black silhouettes, set by CMini3D::beginMemoryTarget32 and 8)
// Draws the triangles as silhouettes into the memory target (1), or nothing (0).
int memoryTargetPolyList(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount);
// The same for pre-transformed vertices, whose screen positions are the
// bitmap's own pixels (the target's viewport is not scaled).
int memoryTargetPolyListTL(const SD3DTLVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount);
