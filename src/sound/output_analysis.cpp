/*
 * Turns the mixer's current block of a channel into a level or a band strength. The level is a
 * plain scan of the delay line under the sound lock. The spectrum transforms the same delay line
 * into the analysis buffers of gMix and sums magnitudes over the band's bins; a record of the
 * block counter lets several bands of one block share a single transform. The transform itself
 * puts its input in bit-reversed order and then runs the butterflies in place.
 */
#include "sound/output_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sound/mixer.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"

namespace {

// The block counter each channel was last transformed at (0: never).
uint32_t gTransformedAt[kMaxOutputChannels] = {};
// Needed beside the counter because 0 can also be a real counter value.
bool gTransformed[kMaxOutputChannels] = {};

// The exponent rounded up: 8 gives 3, and so do 5, 6 and 7.
int log2Size(int count) {
  int n = 0;
  while ((1 << n) < count) ++n;
  return n;
}

// Mirrors the lowest bits of value: 3 in four bits (0011) becomes 12 (1100).
unsigned reverseBits(unsigned value, int bits) {
  unsigned out = 0;
  for (int i = 0; i < bits; ++i) {
    out = (out << 1) | (value & 1);
    value >>= 1;
  }
  return out;
}

// The in-place butterflies over data already in bit-reversed order.
void butterflies(float* re, float* im, int count) {
  // Each pass joins pairs of finished transforms of half a block into one of a whole block. count
  // has to be a power of two; for 1 there is nothing to do.
  for (int block = 2; block <= count; block *= 2) {
    const int half = block / 2;
    // The minus sign makes this the forward transform.
    const double angle = -std::acos(-1.0) / half;
    const double twoCos = 2.0 * std::cos(angle);
    for (int start = 0; start < count; start += block) {
      // Twiddles w_k = e^(i k angle) by the recurrence w_k = 2cos(angle) w_(k-1) - w_(k-2).
      double cosPrev = std::cos(-angle), sinPrev = std::sin(-angle);
      double cosCur = 1.0, sinCur = 0.0;
      for (int k = 0; k < half; ++k) {
        const int a = start + k, b = a + half;
        // Both parts of the product are taken before re[b] is overwritten, since each of them
        // needs the old pair.
        const double tr = cosCur * re[b] - sinCur * im[b];
        const double ti = cosCur * im[b] + sinCur * re[b];
        re[b] = float(re[a] - tr);
        im[b] = float(im[a] - ti);
        re[a] = float(re[a] + tr);
        im[a] = float(im[a] + ti);
        const double cosNext = twoCos * cosCur - cosPrev;
        const double sinNext = twoCos * sinCur - sinPrev;
        cosPrev = cosCur;
        sinPrev = sinCur;
        cosCur = cosNext;
        sinCur = sinNext;
      }
    }
  }
}

bool powerOfTwo(int count) { return count > 0 && (count & (count - 1)) == 0; }

}  // namespace

// The outputs must not share memory with the inputs: values are scattered to bit-reversed places
// while later inputs are still unread. A null real gives an all-zero spectrum.
void fftComplex(const float* real, const int* imag, float* outReal, float* outImag, int count) {
  if (!outReal || !outImag || count <= 0) return;
  if (!real) {
    std::fill(outReal, outReal + count, 0.0f);
    std::fill(outImag, outImag + count, 0.0f);
    return;
  }
  const int bits = log2Size(count);
  if (powerOfTwo(count)) {
    for (int i = 0; i < count; ++i) {
      const unsigned j = reverseBits(unsigned(i), bits);
      outReal[j] = real[i];
      outImag[j] = imag ? float(imag[i]) : 0.0f;
    }
    butterflies(outReal, outImag, count);
    return;
  }
  // Any other count is rounded up to a power of two: the input is padded
  // with zeros and the first count values of the spectrum are given.
  const int size = 1 << bits;
  // Work space is needed because the padded transform is longer than the caller's arrays: a count
  // of 6 runs as 8, and only bins 0-5 are handed back.
  std::vector<float> re(size_t(size), 0.0f), im(size_t(size), 0.0f);
  for (int i = 0; i < count; ++i) {
    const unsigned j = reverseBits(unsigned(i), bits);
    re[j] = real[i];
    im[j] = imag ? float(imag[i]) : 0.0f;
  }
  butterflies(re.data(), im.data(), size);
  std::copy(re.begin(), re.begin() + count, outReal);
  std::copy(im.begin(), im.begin() + count, outImag);
}

void fftReal(const float* input, int count, float* outReal, float* outImag) {
  fftComplex(input, nullptr, outReal, outImag, count);
}

// The outputs are cleared first, so a bad channel or a mixer without buffers leaves 0 in them.
void getSfxChannelLevel(int channel, float* peak, float* average) {
  if (peak) *peak = 0.0f;
  if (average) *average = 0.0f;
  lockSound();
  if (channel >= 0 && channel < kMaxOutputChannels && gMix.delayLine[channel] && gMix.mixFrames > 0) {
    const float* block = gMix.delayLine[channel];
    float top = 0.0f;
    double sum = 0.0;
    for (int i = 0; i < gMix.mixFrames; ++i) {
      const float v = std::fabs(block[i]);
      top = std::max(top, v);
      sum += v;
    }
    // The mix may go beyond full scale, so the results are capped rather than the single samples.
    if (peak) *peak = std::min(top, 1.0f);
    if (average) *average = std::min(float(sum / gMix.mixFrames), 1.0f);
  }
  unlockSound();
}

float getSfxChannelSpectrum(int channel, float loHz, float hiHz) {
  if (channel < 0 || channel >= kMaxOutputChannels) return 0.0f;
  const int frames = gMix.mixFrames;
  float* re = gMix.analysisReal[channel];
  float* im = gMix.analysisImag[channel];
  if (!gMix.delayLine[channel] || !re || !im || frames <= 0 || gOutputRate <= 0) return 0.0f;
  // Only NaN differs from itself. It has to be stopped here, because converting it to int further
  // down is undefined.
  if (!(loHz == loHz) || !(hiHz == hiHz)) return 0.0f;
  const uint32_t counter = gMix.blockCounter;
  // Transforms again only once the block counter has moved on.
  if (!gTransformed[channel] || gTransformedAt[channel] != counter) {
    fftReal(gMix.delayLine[channel], frames, re, im);
    gTransformed[channel] = true;
    gTransformedAt[channel] = counter;
  }
  // The spectrum of real input mirrors itself, so only frames / 2 + 1 bins carry information.
  const int bins = frames / 2 + 1;
  // The band's bins: its hertz scaled by bins / rate.
  const double scale = double(bins) / double(gOutputRate);
  // Clamped while still a double, since a huge frequency would not fit an int. The limits -1 and
  // bins still let the next test see a band that lies outside.
  int first = int(std::clamp(std::trunc(double(loHz) * scale), -1.0, double(bins)));
  int last = int(std::clamp(std::trunc(double(hiHz) * scale), -1.0, double(bins)));
  if (first >= bins || last <= 0) return 0.0f;
  last = std::min(last, bins);
  first = std::max(first, 0);
  int count = last - first;
  // A band narrower than one bin, or one given upside down, is still measured, by the single bin
  // at first.
  if (count < 1) {
    count = 1;
    if (last >= bins) first = frames / 2;
  }
  double sum = 0.0;
  for (int k = first; k < first + count && k < bins; ++k) sum += std::sqrt(double(re[k]) * re[k] + double(im[k]) * im[k]);
  // The mean magnitude is divided by the bin count before the root is taken.
  return float(std::sqrt(sum / count / bins) * 2.0);
}
