// Four floats worked on at once, for the few small products that compilers
// do not turn into vector code by themselves (a 3x4 or 3x3 product is too
// short for their vectorisers to find the row form). Each operation is the
// ordinary single-precision one, element by element, so code written with
// it gives exactly the results of the scalar code it stands for when it
// keeps that code's order of operations.
#pragma once

#include <cstring>

using float4 = float __attribute__((vector_size(16)));

inline float4 splat4(float x) { return float4{x, x, x, x}; }
inline float4 load4(const float* p) {
  float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Three floats, the fourth lane zero.
inline float4 load3(const float* p) { return float4{p[0], p[1], p[2], 0.0f}; }
inline void store4(float* p, float4 v) { std::memcpy(p, &v, sizeof v); }
