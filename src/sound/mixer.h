// The software mixer and the 3D sound: each playing sound is computed
// (position sources, fades, nearest listener, doppler, per-ear distances,
// delays and volumes) and, when the output device mixes nothing itself,
// resampled into blocks of floats, one delay line per output channel, which
// are converted to the device's 8- or 16-bit format on demand. Everything
// here runs under the sound lock.
#pragma once

#include <cstdint>

#include "platform/audio_math.h"

struct SfxSlot;

constexpr float kEarHalfDistance = 0.5f;        // feet
constexpr float kMinDoppler = 0.25f, kMaxDoppler = 4.0f;
constexpr float kMinEffectiveFrequency = 1.0f / 20.0f, kMaxEffectiveFrequency = 20.0f;
constexpr float kMaxGain = 20.0f;
constexpr float kSilentVolume = 1.0f / 128.0f;  // at or below on every channel: silent
constexpr int32_t kHwRefreshTicks = 117964;     // a tenth of a second of getTicks
constexpr int kMixBlocks = 4;

// The mix buffers and the output state of the software mixer.
struct SMixState {
  int mixFrames = 0;  // frames per block, a power of two
  int numBlocks = 0;
  float* delayLine[8] = {};  // numBlocks x mixFrames each; block 0 is output next
  float* scratch[8] = {};
  float* analysisReal[8] = {};
  float* analysisImag[8] = {};
  int pendingFrames = 0;  // frames of block 0 not yet converted
  int readPos = 0;        // the next frame of block 0 to convert
  uint32_t blockCounter = 0;
  double ear[8][3] = {};  // each output channel's ear position
  int32_t lastHwRefresh = 0;  // getTicks of the last refresh of device-mixed sounds
};
extern SMixState gMix;

// Sets the ear positions from the current listener: with two output
// channels half a foot to either side along its right vector, else at it.
void setEarPositions();
// Produces the next block: moves the delay lines on, computes and mixes every
// slot. Returns the block's frames.
int nextMixingBuffer();
// Fills the device's channel pointers with frames of converted output, each
// pointer advancing by stride bytes a frame.
void pollSfx(void* const* outputs, int bits, int channels, int rate, int frames, int stride);
void convertMixBufToOutput(const float* source, void* output, int bits, int frames, int stride);
void generateSilence(void* buffer, int bits, int frames);
void allocMixBuffers(int frames, int numBlocks);
void freeMixBuffers();
// Reads a device-mixed slot's play cursor; 0 when it cannot be read.
int readHwPlaybackPos(SfxSlot* slot);
// The gain law: full gain 20 within 0.05 x refDist, else refDist / distance.
float attenuationGain(float distance, float refDist, float minDist, float maxDist);
using plat::splitFixedPoint;
