// The hot maths operations against plain float code doing the same work:
// transforming points, multiplying transforms and matrices, quaternion
// slerp, the approximate square roots, and the fixed-point vertex transform.
// Each iteration runs over a batch of inputs; items/s is per operation.
// After the table, each operation's speed as a fraction of its plain float
// counterpart's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_ratios.h"
#include "foundation/math/dir_matrix.h"
#include "foundation/math/fixed_point.h"
#include "foundation/math/quaternion.h"
#include "foundation/math/vector.h"
#include "foundation/math/xform.h"

namespace {

// This must stay a power of two, because the benchmarks wrap their indices with & (kBatch - 1)
// instead of a remainder. With 1024 the mask is 1023, so i = 1023 pairs with (1023 + 1) & 1023 = 0
// and no index leaves the vectors.
constexpr int kBatch = 1024;

// Deterministic inputs (a small linear congruential generator).
struct Inputs {
  // The vectors all end up kBatch long. Entry i of xforms, matrices and quaternions comes from the
  // same three angles, and xforms[i] also takes points[i].
  std::vector<CVector> points;
  std::vector<CXform> xforms;
  std::vector<CMatrix> matrices;
  std::vector<CQuaternion> quaternions;
  std::vector<float> positives;
  std::vector<SFixedVector> fixedPoints;

  // The seed is fixed, so each operation and its plain counterpart read the same numbers on every
  // run.
  Inputs() {
    uint32_t seed = 12345;
    auto next = [&seed] {
      // The unsigned product wraps modulo 2^32, which is the generator's modulus.
      seed = seed * 1664525u + 1013904223u;
      // Dropping the low 8 bits leaves 24, which a float holds exactly. The largest result is
      // therefore (2^24 - 1) / 2^24 and never rounds up to 1.
      return float(seed >> 8) / float(1 << 24);  // [0, 1)
    };
    for (int i = 0; i < kBatch; ++i) {
      points.push_back({next() * 200 - 100, next() * 200 - 100, next() * 200 - 100});
      const CVector angles(next() * 3 - 1.5f, next() * 6 - 3, next() * 6 - 3);
      xforms.push_back(xformFromAngles(points.back(), angles));
      CMatrix m;
      m.setAngles(angles);
      matrices.push_back(m);
      quaternions.push_back(quaternionFromAngles(angles));
      // The offset keeps the input above zero, so 1 / sqrt stays finite: at 0.001 it is about
      // 31.6.
      positives.push_back(next() * 1000 + 0.001f);
      // The third component starts at 100, so no point has zero or negative depth before it is
      // rotated.
      fixedPoints.push_back({int32_t(next() * 20000 - 10000), int32_t(next() * 20000 - 10000),
                             int32_t(next() * 20000 + 100)});
    }
  }
};

// The batch is built on the first call and shared read-only afterwards. The benchmarks call this
// ahead of their timed loops, so generating the inputs is not measured.
const Inputs& inputs() {
  static const Inputs in;
  return in;
}

// ---------------------------------------------------------------- plain float code

void plainTransform(const float* m, const float* p, float* __restrict out) {
  // m is three rows of four floats with the translation in the fourth column. A row of 1 0 0 5
  // takes the point (2, 3, 4) to 2 + 5 = 7. out must not overlap m or p, as __restrict promises
  // the compiler.
  for (int i = 0; i < 3; ++i)
    out[i] = m[4 * i] * p[0] + m[4 * i + 1] * p[1] + m[4 * i + 2] * p[2] + m[4 * i + 3];
}

// a first, then b (same order as multiplyXforms).
void plainProduct(const float* a, const float* b, float* __restrict out) {
  // The missing fourth row of a counts as 0 0 0 1, so only column 3 picks up b's own translation.
  // If a moves x by 5 and b moves it by 2 without rotating, out[3] = 1 * 5 + 2 = 7.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      out[4 * i + j] = b[4 * i] * a[j] + b[4 * i + 1] * a[4 + j] + b[4 * i + 2] * a[8 + j] +
                       (j == 3 ? b[4 * i + 3] : 0.0f);
}

// Here a is the left factor, rows of a against columns of b, whereas plainProduct puts b on the
// left.
void plainMatrixProduct(const float* a, const float* b, float* __restrict out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

// The textbook slerp: acos of the dot product, renormalised linear blend when close.
void plainSlerp(const float* a, const float* b, float t, float* __restrict out) {
  // For unit quaternions this is the cosine of the angle between them as 4D vectors.
  float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  float sign = 1.0f;
  // q and -q are the same rotation, so a negative cosine means the other sign of b is nearer. With
  // c = -0.8 the blend runs over the arc for 0.8, and wb is negated at the end.
  if (c < 0) {
    c = -c;
    sign = -1.0f;
  }
  float wa, wb;
  // Near c = 1 the sine of theta goes to zero and the division below would blow up. This branch
  // also catches a c rounded slightly above 1, for which acos gives NaN.
  if (c > 0.9995f) {
    wa = 1 - t;
    wb = t;
  } else {
    const float theta = std::acos(c);
    const float s = 1.0f / std::sin(theta);
    // At t = 0 the weights are 1 and 0. At c = 0.5 and t = 0.5 theta is 60 degrees and both are
    // sin 30 / sin 60, about 0.577.
    wa = std::sin((1 - t) * theta) * s;
    wb = std::sin(t * theta) * s;
  }
  wb *= sign;
  for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * b[i];
}

// ---------------------------------------------------------------- transform a point

void BM_TransformPoint(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      // 7 is odd and so shares no factor with 1024: each pass uses every transform once, but out
      // of sequence. For example, i = 200 takes transform 1400 & 1023 = 376.
      CVector r = transformPoint(in.points[i], in.xforms[(i * 7) & (kBatch - 1)]);
      // Without this the compiler could drop the unused result and the work behind it.
      benchmark::DoNotOptimize(r);
    }
  // One iteration is a whole batch, so the count is multiplied to give a rate per operation.
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TransformPoint);

void BM_TransformPointPlainFloat(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      float r[3];
      // This reads the matrix as 12 consecutive floats and the point as three starting at x, so it
      // depends on that member layout.
      plainTransform(&in.xforms[(i * 7) & (kBatch - 1)].m[0][0], &in.points[i].x, r);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TransformPointPlainFloat);

// ---------------------------------------------------------------- products

void BM_MultiplyXforms(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      CXform r = multiplyXforms(in.xforms[i], in.xforms[(i + 1) & (kBatch - 1)]);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MultiplyXforms);

void BM_MultiplyXformsPlainFloat(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      float r[12];
      plainProduct(&in.xforms[i].m[0][0], &in.xforms[(i + 1) & (kBatch - 1)].m[0][0], r);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MultiplyXformsPlainFloat);

void BM_MatrixProduct(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      CMatrix r = in.matrices[i] * in.matrices[(i + 1) & (kBatch - 1)];
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MatrixProduct);

void BM_MatrixProductPlainFloat(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      float r[9];
      // The nine matrix floats must lie together without padding for this pointer to work.
      plainMatrixProduct(&in.matrices[i].m[0][0], &in.matrices[(i + 1) & (kBatch - 1)].m[0][0], r);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MatrixProductPlainFloat);

// ---------------------------------------------------------------- slerp

void BM_SlerpQuaternions(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      // The blend factor steps through 16 values from 0.03 to 15 / 16 + 0.03 = 0.9675, so it never
      // reaches either end.
      CQuaternion r = slerpQuaternions(in.quaternions[i], in.quaternions[(i + 1) & (kBatch - 1)],
                                       float(i & 15) * (1.0f / 16) + 0.03f);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SlerpQuaternions);

void BM_SlerpPlainFloat(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      float r[4];
      // The four components are read as an array starting at w. plainSlerp treats them alike, so
      // their order does not matter as long as they are adjacent.
      plainSlerp(&in.quaternions[i].w, &in.quaternions[(i + 1) & (kBatch - 1)].w,
                 float(i & 15) * (1.0f / 16) + 0.03f, r);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SlerpPlainFloat);

// ---------------------------------------------------------------- square roots

void BM_ApproxSqrt(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      float r = approxSqrt(in.positives[i]);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ApproxSqrt);

void BM_SqrtPlainFloat(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      float r = std::sqrt(in.positives[i]);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SqrtPlainFloat);

void BM_ApproxInvSqrt(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      float r = approxInvSqrt(in.positives[i]);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ApproxInvSqrt);

void BM_InvSqrtPlainFloat(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      float r = 1.0f / std::sqrt(in.positives[i]);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_InvSqrtPlainFloat);

// ---------------------------------------------------------------- fixed point

void BM_FixedTransformVertex(benchmark::State& state) {
  const Inputs& in = inputs();
  // The angles are set once, outside the timed loop, so only the per-vertex work is measured.
  setFixedViewAngles(0x0800, 0x1234, 0x0100);
  SFixedVertex v;
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      transformVertexFixed(v, in.fixedPoints[i]);
      benchmark::DoNotOptimize(v);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FixedTransformVertex);

void BM_FloatTransformProjectPlain(benchmark::State& state) {
  // The float counterpart: rotate, then divide by depth for the screen position.
  const Inputs& in = inputs();
  // One matrix serves the whole batch, as one set of view angles does in the fixed-point
  // benchmark. The two rotations differ, so the pair compares cost and not results.
  const CMatrix& m = in.matrices[0];
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) {
      // The integer to float conversion is inside the loop and counts towards the reference's
      // time.
      const CVector p(float(in.fixedPoints[i].x), float(in.fixedPoints[i].y),
                      float(in.fixedPoints[i].z));
      const CVector c = m.multiply(p);
      // The centre is (320, 240). x / z of -1 and 1 land on 1 and 639, and the negative factor
      // puts positive y higher up: y / z = 1 gives 1.
      float r[2] = {c.x * 319.0f / c.z + 320.0f, c.y * -239.0f / c.z + 240.0f};
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FloatTransformProjectPlain);

}  // namespace

// Each pair names the measured benchmark first and its reference second. The names are strings the
// compiler does not check against the functions, so renaming a benchmark means changing it here
// too.
DC_BENCHMARK_MAIN_WITH_REFERENCES({"BM_TransformPoint", "BM_TransformPointPlainFloat"},
                                  {"BM_MultiplyXforms", "BM_MultiplyXformsPlainFloat"},
                                  {"BM_MatrixProduct", "BM_MatrixProductPlainFloat"},
                                  {"BM_SlerpQuaternions", "BM_SlerpPlainFloat"},
                                  {"BM_ApproxSqrt", "BM_SqrtPlainFloat"},
                                  {"BM_ApproxInvSqrt", "BM_InvSqrtPlainFloat"},
                                  {"BM_FixedTransformVertex", "BM_FloatTransformProjectPlain"})
