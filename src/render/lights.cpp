// Lights of the 3D front end: one directional light (kept per transform
// record, so that the pushes carry it into each object's coordinates), an
// ambient level, a light colour and up to kMaxDynamicLights spot lights,
// placed in world space once per viewport and carried into each drawn
// object's coordinates before its vertices are lit.
#include <cmath>
#include <cstring>

#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"

using namespace mini3d;

namespace {

// a x b of two row-vector 4x4 matrices.
void multiply4(const float* a, const float* b, float* out) {
  // The product is built in a local array, so out may be the same matrix as a or b. With row
  // vectors, a is applied first and b second.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
  std::memcpy(out, r, sizeof r);
}

// Whether a world point lies inside the cone of a light (-z < x < z and
// -z < y < z in light space), at any distance.
bool inCone(const SDynamicLight& light, const CVector& p) {
  // Columns 0, 1 and 2 give light-space x, y and z, with the translation in m[12] to m[14]. A
  // point behind the light fails too, as -z < x < z has no solution for z <= 0.
  const float* m = light.worldToLight;
  const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
  const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
  const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
  return -z < x && x < z && -z < y && y < z;
}

}  // namespace

void CMini3D::setLightVector(const CVector& vector, float intensity) {
  const float length = vector.length();
  // Direction and intensity share one vector: (0, 0, -2) with intensity 0.5 is stored as (0, 0,
  // -0.5), whose length is the intensity. A zero vector stores zero, so its intensity is lost.
  const float scale = length > 0.0f ? intensity / length : 0.0f;
  float* L = gCurrent->L;
  L[0] = vector.x * scale;
  L[1] = vector.y * scale;
  L[2] = vector.z * scale;
  if (driverHas(gDriverTable.APIDLLsetLightVector)) gDriverTable.APIDLLsetLightVector(L, intensity);
}

void CMini3D::getLightVector(CVector* direction, float* intensity) {
  const CVector L(gCurrent->L[0], gCurrent->L[1], gCurrent->L[2]);
  const float length = L.length();
  // Undoes the packing of setLightVector. A stored zero vector gives a zero direction and
  // intensity 0; either pointer may be null.
  if (direction) *direction = length > 0.0f ? L * (1.0f / length) : L;
  if (intensity) *intensity = length;
}

void CMini3D::setAmbientLight(float level) {
  gLights.ambient = level;
  if (driverHas(gDriverTable.APIDLLsetAmbientLight)) gDriverTable.APIDLLsetAmbientLight(level);
}

void CMini3D::setLightConstants(float diffuse, float specular, float power) {
  // lightVertex reads the diffuse constant alone; the other two are kept here and passed to the
  // driver along with the opacity.
  gLights.diffuse = diffuse;
  gLights.specular = specular;
  gLights.power = power;
  if (driverHas(gDriverTable.APIDLLsetLightConstants))
    gDriverTable.APIDLLsetLightConstants(diffuse, specular, power, opacity);
}

void CMini3D::setLightColor(float red, float green, float blue) {
  // Tints the directional and ambient part of lightVertex; dynamic lights bring their own colours.
  gLights.red = red;
  gLights.green = green;
  gLights.blue = blue;
  if (gDriverTable.APIDLLsetLightColor) gDriverTable.APIDLLsetLightColor(red, green, blue);
}

void CMini3D::enableLighting(int on) {
  // lightVertex does not test this flag, so its caller has to.
  lightingEnabled = on;
  if (gDriverTable.APIDLLenableLighting) gDriverTable.APIDLLenableLighting(on);
}

// ---------------------------------------------------------------- dynamic lights

void CMini3D::resetDynamicLights() {
  // The old records stay in place, but every loop stops at count and addDynamicLight overwrites
  // them.
  gLights.count = 0;
  if (driverHas(gDriverTable.APIDLLresetDynamicLight)) gDriverTable.APIDLLresetDynamicLight();
}

int CMini3D::dynamicLightCount() { return gLights.count; }

void CMini3D::addDynamicLight(const CVector& position, const CVector& angles, float range, float spread, float red,
                              float green, float blue) {
  // A light beyond the limit is ignored without an error.
  if (gLights.count >= kMaxDynamicLights) return;
  const int index = gLights.count;
  SDynamicLight& light = gLights.lights[index];
  light.position[0] = position.x;
  light.position[1] = position.y;
  light.position[2] = position.z;
  CMatrix rotation;
  rotation.setAngles(angles);
  float* m = light.orientation;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i * 3 + j] = rotation.m[i][j];
  // Scales the light-space x and y but not z, so a larger spread narrows the cone: with spread 2,
  // a point at depth 10 is inside while its unscaled x is within 5 of the axis. The translation
  // below uses the scaled matrix and must follow this step.
  for (int i = 0; i < 3; ++i) {
    m[i * 3] *= spread;
    m[i * 3 + 1] *= spread;
  }
  float* w = light.worldToLight;
  for (int i = 0; i < 3; ++i) {
    w[i * 4] = m[i * 3];
    w[i * 4 + 1] = m[i * 3 + 1];
    w[i * 4 + 2] = m[i * 3 + 2];
    w[i * 4 + 3] = 0.0f;
  }
  // Minus the position carried through the matrix, so the light's own position maps to (0, 0, 0).
  for (int j = 0; j < 3; ++j) w[12 + j] = -(position.x * m[j] + position.y * m[3 + j] + position.z * m[6 + j]);
  w[15] = 0.0f;
  light.range = range;
  // A range of 0 avoids the division; such a light reaches nothing, as lightVertex requires z <
  // range.
  light.inverseRange = range != 0.0f ? 1.0f / range : 0.0f;
  light.spread = spread;
  light.red = red;
  light.green = green;
  light.blue = blue;
  // A new light counts as reaching every object until dynamicLightHint decides otherwise.
  gLights.enabled[index] = 1;
  ++gLights.count;
  if (driverHas(gDriverTable.APIDLLaddDynamicLight))
    gDriverTable.APIDLLaddDynamicLight(light.worldToLight, range, red, green, blue);
}

// Chooses which lights matter for the next object by testing the eight corners of its box against
// each cone; a null position enables them all. Call it before updateDynamicLights, which refreshes
// the object-to-light matrices of enabled lights only.
void CMini3D::dynamicLightHint(const CVector* position, const CMatrix& orientation, const CVector& extents) {
  for (int i = 0; i < gLights.count; ++i) {
    if (!position) {
      gLights.enabled[i] = 1;
      continue;
    }
    bool reached = false;
    for (int corner = 0; corner < 8 && !reached; ++corner) {
      // Each bit of corner picks the sign of one axis: 5 is +x, -y, +z.
      const CVector local((corner & 1) ? extents.x : -extents.x, (corner & 2) ? extents.y : -extents.y,
                          (corner & 4) ? extents.z : -extents.z);
      reached = inCone(gLights.lights[i], *position + orientation.multiply(local));
    }
    gLights.enabled[i] = reached ? 1 : 0;
  }
  if (driverHas(gDriverTable.APIDLLdynamicLightHint)) gDriverTable.APIDLLdynamicLightHint(gLights.enabled);
}

void CMini3D::updateDynamicLights(int force) {
  const int blend = gState.multiTextureBlend;
  const bool blendNeedsWorld =
      blend == kBlendCubeReflection || blend == kBlendBumpCubeReflection || blend == kBlendGloss;
  // With nothing to light, the matrix is still built for the blends that need world positions;
  // otherwise the previous one stays as it was.
  if (gLights.count == 0 && !force && !blendNeedsWorld) return;
  float* W = gLights.objectToWorld;
  const float* T = gCurrent->T;
  // With nothing pushed there is no object rotation, and the matrix is a plain shift by the camera
  // position minus T. When the two are equal it is the identity.
  if (gStackDepth == 0) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(W, identity, sizeof identity);
    W[12] = gCamera.position.x - T[0];
    W[13] = gCamera.position.y - T[1];
    W[14] = gCamera.position.z - T[2];
  } else {
    const float* R = gCurrent->R;
    const float* inv = gCamera.inverse;
    // Rotates from object to camera space by R, then from camera to world space by the camera's
    // inverse.
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j)
        W[i * 4 + j] = R[i * 3] * inv[j] + R[i * 3 + 1] * inv[3 + j] + R[i * 3 + 2] * inv[6 + j];
      W[i * 4 + 3] = 0.0f;
    }
    // The object's origin in camera space is -T x R; back into the world.
    float c[3];
    for (int j = 0; j < 3; ++j) c[j] = -(T[0] * R[j] + T[1] * R[3 + j] + T[2] * R[6 + j]);
    for (int j = 0; j < 3; ++j) W[12 + j] = gCamera.position[j] + c[0] * inv[j] + c[1] * inv[3 + j] + c[2] * inv[6 + j];
    W[15] = 1.0f;
  }
  if (gDriverTable.APIDLLsetTransformO2W) gDriverTable.APIDLLsetTransformO2W(W);
  // Composes object to world to light, so lightVertex can work on untransformed vertices. It must
  // be redone whenever the current transform changes.
  for (int i = 0; i < gLights.count; ++i)
    if (gLights.enabled[i]) multiply4(W, gLights.lights[i].worldToLight, gLights.lights[i].objectToLight);
}

void CMini3D::lightVertex(const SVertex& vertex, float colour[4]) {
  const float k = gLights.diffuse;
  const float* L = gCurrent->L;
  float b = 0.0f;
  if (k > 0.0f) {
    // The sign is turned because L points the way the light travels: normal (0, 0, -1) and L = (0,
    // 0, 0.5) give 0.5.
    const float d = unitClamp(-(vertex.nx * L[0] + vertex.ny * L[1] + vertex.nz * L[2]));
    b = unitClamp(gLights.ambient + d);
  }
  float sr = 0.0f, sg = 0.0f, sb = 0.0f;
  for (int i = 0; i < gLights.count; ++i) {
    if (!gLights.enabled[i]) continue;
    const SDynamicLight& light = gLights.lights[i];
    const float* m = light.objectToLight;
    const float f = vertex.nx * m[2] + vertex.ny * m[6] + vertex.nz * m[10];
    // The normal must point against the light's axis. Written as a negation, the test also rejects
    // a NaN, as do those below.
    if (!(f < 0.0f)) continue;
    const float z = vertex.x * m[2] + vertex.y * m[6] + vertex.z * m[10] + m[14];
    // Keeps z positive, which the division by z further down relies on.
    if (!(z > 0.0f && z < light.range)) continue;
    const float x = vertex.x * m[0] + vertex.y * m[4] + vertex.z * m[8] + m[12];
    const float y = vertex.x * m[1] + vertex.y * m[5] + vertex.z * m[9] + m[13];
    if (!(-z < x && x < z && -z < y && y < z)) continue;
    const float rz = 1.0f / z;
    const float A = (x * rz) * (x * rz) + (y * rz) * (y * rz);
    // Narrows the square cross-section tested above to a circle: x = 6, y = 8 at z = 10 passes the
    // square test but gives A = 1 and is dropped.
    if (!(A < 1.0f)) continue;
    // Fades from axis to rim, with distance and with the facing angle. A = 0.25 at half the range,
    // with k = 1 and f = -1, gives about 0.5 x 0.5 = 0.25.
    const float w = (1.0f - approxSqrt(A)) * (1.0f - z * light.inverseRange) * (k * -f);
    sr += w * light.red;
    sg += w * light.green;
    sb += w * light.blue;
  }
  // The output order is blue, green, red, opacity.
  colour[0] = unitClamp(k * b * gLights.blue + k * sb);
  colour[1] = unitClamp(k * b * gLights.green + k * sg);
  colour[2] = unitClamp(k * b * gLights.red + k * sr);
  colour[3] = opacity;
}
