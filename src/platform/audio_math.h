// The arithmetic that the sound system's software mixer and the platform's
// DirectSound-shaped mixing share: volumes in hundredths of a decibel and
// the linear gains they stand for, the pan law, and the resampling loops
// that add a PCM sample, stepped by a fixed-point rate, into float channels.
// One copy of each, used by both mixers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace plat {

// Hundredths of a decibel per neper: 2000 / ln 10.
constexpr float kHundredthsDbPerNeper = 868.589f;
constexpr int32_t kSilentHundredthsDb = -10000;
constexpr int32_t kFullPan = 10000;

// A linear gain as hundredths of a decibel: 0 or less gives -10000, 1 or
// more 0, otherwise floor(ln(gain) x 868.589) held to -10000..0.
inline int32_t gainToHundredthsDb(float gain) {
  if (!(gain > 0.0f)) return kSilentHundredthsDb;
  if (gain >= 1.0f) return 0;
  const double value = std::floor(double(std::log(gain)) * double(kHundredthsDbPerNeper));
  return int32_t(std::clamp(value, double(kSilentHundredthsDb), 0.0));
}

// Hundredths of a decibel (-10000..0) as a linear gain; -10000 is silence.
inline float hundredthsDbToGain(int32_t value) {
  if (value <= kSilentHundredthsDb) return 0.0f;
  if (value >= 0) return 1.0f;
  return float(std::exp(double(value) / double(kHundredthsDbPerNeper)));
}

// The pan (-10000 left .. 10000 right, hundredths of a decibel taken off the
// other side) that two channel gains stand for: 0 when equal; the quieter
// side at 0 or less gives the full pan.
inline int32_t gainsToPan(float left, float right) {
  if (left < right) {
    if (left <= 0.0f) return kFullPan;
    return int32_t(std::clamp(std::floor(std::log(double(right) / double(left)) * double(kHundredthsDbPerNeper)),
                              0.0, double(kFullPan)));
  }
  if (left > right) {
    if (right <= 0.0f) return -kFullPan;
    return int32_t(std::clamp(std::floor(std::log(double(left) / double(right)) * -double(kHundredthsDbPerNeper)),
                              -double(kFullPan), 0.0));
  }
  return 0;
}

// The left and right gains of a pan: the side panned away from is
// attenuated by the pan's hundredths of a decibel, the other stays whole.
inline void panToGains(int32_t pan, float* left, float* right) {
  *left = pan > 0 ? hundredthsDbToGain(-pan) : 1.0f;
  *right = pan < 0 ? hundredthsDbToGain(pan) : 1.0f;
}

// A non-negative position split into its whole part and a 32-bit fraction.
inline void splitFixedPoint(double value, uint32_t* integerPart, int32_t* fraction) {
  const double whole = std::floor(value);
  *integerPart = uint32_t(int64_t(whole));
  *fraction = int32_t(uint32_t(std::min((value - whole) * 4294967296.0, 4294967295.0)));
}

// A sample value as a signed number at its own depth (8-bit samples are
// unsigned around 128); 0 for depths neither mixer plays.
inline float pcmSampleValue(const uint8_t* data, int bits, int64_t index) {
  if (bits == 16) {
    int16_t v;
    std::memcpy(&v, data + index * 2, 2);
    return float(v);
  }
  if (bits == 8) return float(int(data[index]) - 128);
  return 0.0f;
}

// Adds n frames of 16-bit mono or stereo data into two float channels, the
// read index a 32.32 fixed-point frame number advancing by step each frame
// and held to lastFrame; left[k] and right[k] get the frame times their
// gains (a mono sample feeds both). Returns the index after the last frame.
inline uint64_t mixResampled16Stereo(const int16_t* data, int sampleChannels, int64_t lastFrame, uint64_t index,
                                     uint64_t step, int n, float* left, float* right, float gainLeft,
                                     float gainRight) {
  if (sampleChannels == 1) {
    for (int k = 0; k < n; ++k) {
      const float v = float(data[std::min<int64_t>(int64_t(index >> 32), lastFrame)]);
      left[k] += v * gainLeft;
      right[k] += v * gainRight;
      index += step;
    }
  } else {
    for (int k = 0; k < n; ++k) {
      const int64_t at = std::min<int64_t>(int64_t(index >> 32), lastFrame) * sampleChannels;
      left[k] += float(data[at]) * gainLeft;
      right[k] += float(data[at + 1]) * gainRight;
      index += step;
    }
  }
  return index;
}

// Adds n frames of 8- or 16-bit data of any channel count into channels
// output channels (even outputs take the sample's first channel, odd ones
// its second, or the first of a mono sample), stepping a double position
// held to lastFrame. Returns the position after the last frame.
inline double mixResampledFrames(const uint8_t* data, int bits, int sampleChannels, int64_t lastFrame,
                                 double position, double step, int n, float* const* out, const float* gains,
                                 int channels) {
  for (int k = 0; k < n; ++k) {
    const int64_t frame = std::min<int64_t>(int64_t(position), lastFrame) * sampleChannels;
    const float first = pcmSampleValue(data, bits, frame);
    const float second = sampleChannels > 1 ? pcmSampleValue(data, bits, frame + 1) : first;
    for (int i = 0; i < channels; ++i) out[i][k] += ((i & 1) ? second : first) * gains[i];
    position += step;
  }
  return position;
}

}  // namespace plat
