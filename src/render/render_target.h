// Special drawing facilities of the 3D front end: rendering into a driver
// render texture or cube-map face, optimised meshes kept by the driver with
// their texture-space basis vectors, the stencil switches, the projected
// shadow texture's world-to-light projection, and memory targets, in which
// black silhouettes are drawn into a caller's bitmap without any driver.
#pragma once

#include <cstdint>

#include "drivers/common/driver_interface.h"
#include "foundation/math/vector.h"

// ---- render textures and cube maps
// The driver's result; 0 when the driver cannot render to a texture (the
// OpenGL driver has no entry for it, and no driver may be bound), and the
// caller then skips the effect. The shadow and reflection settings that ask
// for render textures are kept when the player changes renderer, so a driver
// without them must not end the program at the next race.
int beginRenderToTexture(int index);
void endRenderToTexture();
int selectRenderTexture(int index);  // the driver's result or 0
// Set while a cube-map face is being rendered.
extern int32_t gCubeMapRendering;
void beginCubeMapRender(int cube, int face);
void endCubeMapRender();
void selectCubeTexture(int cube, int slot);

// ---- optimised meshes
// Draws through the driver's mesh (handle and upload state owned by the
// caller), through CMini3D::polyList when the handle is 0 or the driver has
// no meshes, or into the memory target while one is set.
int renderOptimizedMesh(int32_t* handle, int32_t* uploadState, const SVertex* vertices, int vertexCount,
                        const uint16_t* indices, int triangleCount, const SUVBasisVectors* basis);
// Per-vertex texture-space U and V directions, perpendicular to each
// vertex normal; the vertex count (0 for no output).
int computeUVBasisVectors(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                          SUVBasisVectors* basis);
// The unit U and V directions of one triangle.
void triangleBasis(CVector* u, CVector* v, const SVertex& a, const SVertex& b, const SVertex& c);

// ---- stencil
// Each returns the driver's answer: 0 when there is no stencil to use (no
// driver with stencil entries, or a depth format without stencil bits).
int setStencilEnable(int on);
int setStencilPass(int type);
int setStencilFunc(int function);

// ---- projected shadow texture
// Stores the current object's object-to-world matrix times worldToLight
// (4 x 4, row vectors) and passes it to the driver.
void setShadowProjection(const float* worldToLight, float nearZ, float farZ);
const float* getShadowProjection();
// General inverse of a 4 x 4 matrix by cofactors; false (out untouched) when
// the determinant is 0 or the result is not finite.
bool invertMatrix4(const float* in, float* out);
// The projected texture coordinates of work vertices in the current object's
// camera space: (u, v, projective w) = c x inverse(object-to-camera) x the
// shadow projection.
void generateProjectedTexture(STLVertex* work, int count);

// ---- memory targets (black silhouettes into width x height pixels)
// 1 when set: the viewport becomes the bitmap and the screen's rows point
// into it; 0 when the bitmap does not fit the row table or a target is set.
int beginMemoryTarget32(int width, int height, uint32_t* pixels, int orthographic);
int beginMemoryTarget8(int width, int height, uint8_t* pixels, int orthographic);
// Puts the screen's rows back; the caller sets its viewport again.
void endMemoryTarget();
// Draws the triangles as silhouettes into the memory target (1), or nothing (0).
int memoryTargetPolyList(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount);
// The same for pre-transformed vertices, whose screen positions are the
// bitmap's own pixels (the target's viewport is not scaled).
int memoryTargetPolyListTL(const SD3DTLVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount);
