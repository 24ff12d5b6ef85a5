// The polyphase synthesis of the MPEG audio decoder, in single precision:
// 32 subband samples of one channel into 32 PCM samples per run.
#include <cstring>

#include "foundation/math/float4.h"
#include "sound/mp3_decoder_internal.h"

namespace mp3 {

namespace {

float gThreshold = kMP3SynthesisThreshold;

using int4 = int32_t __attribute__((vector_size(16)));

inline float4 loadAligned(const float* p) { return *reinterpret_cast<const float4*>(p); }
inline void storeAligned(float* p, float4 v) { *reinterpret_cast<float4*>(p) = v; }

// Times 32768, clipped to the 16-bit range, rounded half away from zero (a
// sum that is not a number comes out as -32768).
inline int4 pcmSamples(float4 sum) {
  float4 x = sum * splat4(32768.0f);
  x = x > splat4(-32768.0f) ? x : splat4(-32768.0f);
  x = x < splat4(32767.0f) ? x : splat4(32767.0f);
  x += x >= splat4(0.0f) ? splat4(0.5f) : splat4(-0.5f);
  return __builtin_convertvector(x, int4);
}

}  // namespace

int16_t pcmSample(float sum) {
  const int4 r = pcmSamples(splat4(sum));
  return int16_t(r[0]);
}

void synthesize(const float* samples, float* history, int32_t& ringOffset, int16_t* out, int stride) {
  const STables& t = tables();
  ringOffset = (ringOffset - 64) & 1023;
  const int offset = ringOffset;

  // Matrixing of the subbands above the threshold, the 32 distinct rows.
  float4 rows[8];
  for (int r = 0; r < 8; ++r) rows[r] = splat4(0.0f);
  const float threshold = gThreshold;
  for (int k = 0; k < 32; ++k) {
    const float s = samples[k];
    if (!(s > threshold || s < -threshold)) continue;
    const float4 sv = splat4(s);
    const float* column = t.synthesisMatrix[k];
    for (int r = 0; r < 8; ++r) rows[r] += sv * loadAligned(column + 4 * r);
  }
  alignas(16) float distinct[32];
  for (int r = 0; r < 8; ++r) storeAligned(distinct + 4 * r, rows[r]);

  // The 64 history values: rows 0-15, row 16 zero, rows 17-32 the first
  // sixteen negated in reverse, rows 33-48, rows 49-63 those repeated in reverse.
  float* v = history + offset;
  for (int i = 0; i < 16; ++i) v[i] = distinct[i];
  v[16] = 0.0f;
  for (int i = 17; i <= 32; ++i) v[i] = -distinct[32 - i];
  for (int i = 33; i <= 48; ++i) v[i] = distinct[i - 17];
  for (int i = 49; i < 64; ++i) v[i] = distinct[96 - i - 17];

  // Windowing: output j sums D[j + 64m] h[offset + j + 128m] and
  // D[j + 64m + 32] h[offset + j + 128m + 96] over m = 0..7.
  float4 sums[8];
  for (int q = 0; q < 8; ++q) sums[q] = splat4(0.0f);
  for (int m = 0; m < 8; ++m) {
    const float* d = t.window + 64 * m;
    const float* h1 = history + ((offset + 128 * m) & 1023);
    const float* h2 = history + ((offset + 128 * m + 96) & 1023);
    for (int q = 0; q < 8; ++q) {
      sums[q] += loadAligned(d + 4 * q) * loadAligned(h1 + 4 * q);
      sums[q] += loadAligned(d + 32 + 4 * q) * loadAligned(h2 + 4 * q);
    }
  }
  for (int q = 0; q < 8; ++q) {
    const int4 pcm = pcmSamples(sums[q]);
    for (int i = 0; i < 4; ++i) out[(4 * q + i) * stride] = int16_t(pcm[i]);
  }
}

}  // namespace mp3

void setMP3SynthesisThreshold(float threshold) { mp3::gThreshold = threshold; }
float mp3SynthesisThreshold() { return mp3::gThreshold; }
