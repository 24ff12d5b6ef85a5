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

  // Matrixing of the subbands above the threshold, the 32 distinct rows
  // (eight sums of four, held apart so that they stay in registers).
  float4 r0 = splat4(0.0f), r1 = r0, r2 = r0, r3 = r0, r4 = r0, r5 = r0, r6 = r0, r7 = r0;
  const float threshold = gThreshold;
  for (int k = 0; k < 32; ++k) {
    const float s = samples[k];
    if (!(s > threshold || s < -threshold)) continue;
    const float4 sv = splat4(s);
    const float* column = t.synthesisMatrix[k];
    r0 += sv * loadAligned(column);
    r1 += sv * loadAligned(column + 4);
    r2 += sv * loadAligned(column + 8);
    r3 += sv * loadAligned(column + 12);
    r4 += sv * loadAligned(column + 16);
    r5 += sv * loadAligned(column + 20);
    r6 += sv * loadAligned(column + 24);
    r7 += sv * loadAligned(column + 28);
  }
  alignas(16) float distinct[32];
  storeAligned(distinct, r0);
  storeAligned(distinct + 4, r1);
  storeAligned(distinct + 8, r2);
  storeAligned(distinct + 12, r3);
  storeAligned(distinct + 16, r4);
  storeAligned(distinct + 20, r5);
  storeAligned(distinct + 24, r6);
  storeAligned(distinct + 28, r7);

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
  float4 s0 = splat4(0.0f), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
  for (int m = 0; m < 8; ++m) {
    const float* d = t.window + 64 * m;
    const float* h1 = history + ((offset + 128 * m) & 1023);
    const float* h2 = history + ((offset + 128 * m + 96) & 1023);
    s0 += loadAligned(d) * loadAligned(h1);
    s1 += loadAligned(d + 4) * loadAligned(h1 + 4);
    s2 += loadAligned(d + 8) * loadAligned(h1 + 8);
    s3 += loadAligned(d + 12) * loadAligned(h1 + 12);
    s4 += loadAligned(d + 16) * loadAligned(h1 + 16);
    s5 += loadAligned(d + 20) * loadAligned(h1 + 20);
    s6 += loadAligned(d + 24) * loadAligned(h1 + 24);
    s7 += loadAligned(d + 28) * loadAligned(h1 + 28);
    s0 += loadAligned(d + 32) * loadAligned(h2);
    s1 += loadAligned(d + 36) * loadAligned(h2 + 4);
    s2 += loadAligned(d + 40) * loadAligned(h2 + 8);
    s3 += loadAligned(d + 44) * loadAligned(h2 + 12);
    s4 += loadAligned(d + 48) * loadAligned(h2 + 16);
    s5 += loadAligned(d + 52) * loadAligned(h2 + 20);
    s6 += loadAligned(d + 56) * loadAligned(h2 + 24);
    s7 += loadAligned(d + 60) * loadAligned(h2 + 28);
  }
  const float4 sums[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  for (int q = 0; q < 8; ++q) {
    const int4 pcm = pcmSamples(sums[q]);
    for (int i = 0; i < 4; ++i) out[(4 * q + i) * stride] = int16_t(pcm[i]);
  }
}

}  // namespace mp3

void setMP3SynthesisThreshold(float threshold) { mp3::gThreshold = threshold; }
float mp3SynthesisThreshold() { return mp3::gThreshold; }
