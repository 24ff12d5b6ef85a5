// Fixed-point vertex lighting of the legacy renderer: the brightness of a
// vertex from its normal in 16.16, ambient plus diffuse from one directional
// light (the fixed-point module's light vector, gFixedLight), with an
// optional highlight toward the eye, as a shade index 256 + level / 16.
// A normal facing the light has n . L < 0. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/math/fixed_point.h"

// Ambient level, limited to 0 .. 0xFFFF (0x8000 at start).
void setAmbient(int32_t level);
int32_t getAmbient();
// The light's direction (stored as gFixedLight).
void setLightVector(int32_t x, int32_t y, int32_t z);
// Highlight on (the start) or off.
void setSpecular(int on);
// Factors on the lit level and on the highlight (1.0 each at start).
void setLightScales(int32_t diffuse, int32_t specular);

// The shade index of a normal: ambient plus diffuse, then the highlight or
// the diffuse scale; level / 16 + 256.
int32_t lightVertex(int32_t nx, int32_t ny, int32_t nz);
int32_t lightVertex(const SFixedVector& normal);
// The same stored as the vertex's intensity (its red word).
void lightVertex(SFixedVertex& vertex, const SFixedVector& normal);
// Ambient plus diffuse alone: 256 for a negative level, else min(level, 0xFFFF) / 16 + 256.
int32_t lightVertexDiffuse(int32_t nx, int32_t ny, int32_t nz);
