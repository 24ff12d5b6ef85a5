/*
 * Turns the playing sounds into blocks of output samples. An output request goes through pollSfx,
 * which has nextMixingBuffer mix another block whenever the last one is used up, then converts the
 * floats to 8 or 16 bits. For each block, compute() works out a slot's rate, per-ear delay and
 * volume, and mix() then adds the slot's resampled data to the delay lines in gMix. Sounds played
 * by a device buffer are refreshed by SfxSlot::pollSfx instead, on a timer. The mixing entry
 * points stop with a fatal error unless the sound lock is held, and allocMixBuffers must have run
 * before pollSfx produces output.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_log.h"

// Once a block is mixed, pendingFrames and readPos add up to mixFrames: readPos is where the
// frames not yet handed out begin in the delay lines, pendingFrames how many are left.
SMixState gMix;

namespace {

double distanceBetween(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Copies a float[3] or double[3] source into a value when any component
// differs; true when it changed.
template <typename T>
bool followSource(int32_t mode, const void* source, T* value) {
  // Without a source, or with a mode other than the two pointer modes, the value stays as it was
  // set.
  if (!source || (mode != kSourceFloat && mode != kSourceDouble)) return false;
  T read[3];
  for (int i = 0; i < 3; ++i)
    read[i] = mode == kSourceFloat ? T(static_cast<const float*>(source)[i]) : T(static_cast<const double*>(source)[i]);
  // The comparison is made after conversion to T, so a double source followed by a float value
  // counts as changed only if the stored float would differ.
  if (read[0] == value[0] && read[1] == value[1] && read[2] == value[2]) return false;
  std::memcpy(value, read, sizeof read);
  return true;
}

int outputChannels() { return std::clamp(gOutputChannels, 1, kMaxOutputChannels); }

}  // namespace

void setEarPositions() {
  // Depends on gCurrentListener, so it must run again after that index changes. With any channel
  // count but two, the ears all sit at the listener itself.
  const SSoundListener& listener = gListeners[gCurrentListener];
  const int channels = outputChannels();
  for (int i = 0; i < kMaxOutputChannels; ++i)
    for (int k = 0; k < 3; ++k) gMix.ear[i][k] = listener.position[k];
  if (channels == 2) {
    // The half distance between the ears is divided into world units here; the first three
    // orientation values are the axis from ear 0 to ear 1.
    const double r = kEarHalfDistance * double(gInvDistanceFactor);
    for (int k = 0; k < 3; ++k) {
      gMix.ear[0][k] = listener.position[k] - listener.orientation[k] * r;
      gMix.ear[1][k] = listener.position[k] + listener.orientation[k] * r;
    }
  }
}

float attenuationGain(float distance, float refDist, float minDist, float maxDist) {
  // Inverse-distance falloff: with refDist 10, a distance of 40 gives 0.25. Past maxDist the gain
  // stops falling and stays at refDist / maxDist instead of reaching zero. The near cutoff returns
  // kMaxGain and also keeps a distance of 0 from dividing by zero.
  float d = std::max(distance, minDist);
  d = std::min(d, maxDist);
  return d <= 0.05f * refDist ? kMaxGain : refDist / d;
}

// ---------------------------------------------------------------- computing a sound

int SfxSlot::compute(float dt) {
  // Returns 1 when the slot's rate, delays and volumes are up to date, 0 when there is no sample
  // or the slot was killed here. A dt of 0 refreshes the values without advancing a fade.
  if (!soundIsLocked()) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::compute - must be locked!");
  if (!sample) return 0;
  const bool trace = debug == 1;
  if (trace) debugPrintf("SFXDBG: sample = %s\n", sample->name);
  // A negative start position marks a sound that has played out; mix() leaves one behind when a
  // loop segment has a negative target.
  if (!inUse() || options.startPosition < 0) {
    debugPrintf("Killing %s in compute()\n", sample->name);
    kill();
    return 0;
  }

  if (dt > 0 && fadeTime >= 0) {
    if (fadeTime > dt) {
      // Taking dt / fadeTime of what is left, while fadeTime shrinks too, makes a straight line:
      // from 1 to 0 over 1 s in steps of 0.25 s the volume goes 0.75, 0.5, 0.25.
      options.volume += (fadeTarget - options.volume) * dt / fadeTime;
      fadeTime -= dt;
    } else {
      if (fadeKill != 0) {
        kill();
        return 0;
      }
      options.volume = fadeTarget;
    }
    changeFlags |= kChangeVolume;
  }

  if (followSource(options.positionMode, options.positionSource, options.position)) changeFlags |= kChangePosition;
  if (followSource(options.velocityMode, options.velocitySource, options.velocity)) changeFlags |= kChangeVelocity;

  // Each sound is heard by its nearest listener. With several listeners the ears therefore have to
  // be placed again for each slot; with one, the caller has placed them already.
  gCurrentListener = findNearestListener(options.position[0], options.position[1], options.position[2]);
  if (gListenerCount > 1) setEarPositions();
  const SSoundListener& listener = gListeners[gCurrentListener];
  const bool positional = !(options.flags & kSfxNonPositional);

  // A delay of -1 asks for the travel time of the sound from its position to the listener. The
  // result replaces the -1, so it is worked out once and not followed as the sound moves.
  if (options.delay == -1.0f) {
    if (trace) debugPrintf("  auto computing delay...\n");
    options.delay = positional
                        ? float(distanceBetween(options.position, listener.position) * gDistanceFactor / kSpeedOfSound)
                        : 0.0f;
  }
  if (trace) debugPrintf("  delayRemaining = %7.2fs\n", double(options.delay));
  effectiveFrequency = options.frequency;
  if (trace) debugPrintf("  freq = %5.2f\n", double(effectiveFrequency));
  if (dt == 0) setEarPositions();

  const int channels = outputChannels();
  if (positional) {
    double d[3], v[3];
    for (int k = 0; k < 3; ++k) {
      // d points from the listener to the sound and v is the listener's velocity relative to it,
      // so a positive radial speed means the two are closing in and the pitch rises. Closing at a
      // tenth of kSpeedOfSound gives a factor of 1.1 before clamping.
      d[k] = options.position[k] - listener.position[k];
      v[k] = double(listener.velocity[k]) - double(options.velocity[k]);
    }
    const double distToEar = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // At zero distance there is no direction to project on, so the whole relative speed counts as
    // closing speed.
    const double radial = distToEar > 0 ? (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / distToEar
                                        : std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (trace) debugPrintf("  distToEar = %7.2fs\n", distToEar);
    const double doppler = (radial * gDistanceFactor + kSpeedOfSound) / kSpeedOfSound;
    if (trace) debugPrintf("  doppler = %5.2f\n", doppler);
    const double clamped = std::clamp(doppler, double(kMinDoppler), double(kMaxDoppler));
    if (trace) debugPrintf("  doppler (clamped) = %5.2f\n", clamped);
    effectiveFrequency = float(effectiveFrequency * clamped);
  } else if (trace) {
    debugPrintf("  non spatialized\n");
  }

  for (int i = 0; i < channels; ++i) distance[i] = float(distanceBetween(options.position, gMix.ear[i]));

  if (!soundIsLocked()) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::kill - must be locked!");
  // Delays between the ears are made only by the software mixer, for positional sounds on two or
  // more channels; a sound with a device handle gets none.
  if (channels < 2) {
    delayFrames[0] = 0;
  } else if (!positional || deviceHandle || gHwMixingLevel.load() >= 1) {
    for (int i = 0; i < channels; ++i) delayFrames[i] = 0;
  } else {
    int32_t least = 0;
    for (int i = 0; i < channels; ++i) {
      const double frames = double(distance[i]) * gDistanceFactor * gOutputRate / kSpeedOfSound;
      // The cap is applied while the value is still a double, because converting an out-of-range
      // double to int32_t is undefined.
      delayFrames[i] = std::max(0, int32_t(std::min(frames, 2147483647.0)));
      least = i == 0 ? delayFrames[i] : std::min(least, delayFrames[i]);
    }
    // Only the difference between the ears matters, so the nearer one gets 0: travel times of 1300
    // and 1326 frames become delays of 0 and 26.
    for (int i = 0; i < channels; ++i) delayFrames[i] = std::min(delayFrames[i] - least, int32_t(gMix.mixFrames));
  }

  // The mask keeps the channel number inside gChannelVolume whatever value the options hold.
  const float base = gChannelVolume[options.channel & (kMaxSfxChannels - 1)] * options.volume;
  if (trace) debugPrintf("  vol = %5.2f\n", double(base));
  for (int i = 0; i < channels; ++i) {
    channelVolume[i] = positional ? base * attenuationGain(distance[i], options.refDist, options.minDist, options.maxDist)
                                  : base;
    if (trace) debugPrintf("  channelVol[%d] = %5.2f\n", i, double(channelVolume[i]) * double(1 << (gOutputBits - 1)));
  }
  // This is a multiplier on the sample's own rate, not hertz; mix() builds its step from it. The
  // limits apply to non-positional sounds as well.
  effectiveFrequency = std::clamp(effectiveFrequency, kMinEffectiveFrequency, kMaxEffectiveFrequency);
  if (trace) debugPrintf("  effFreq = %5.2f\n", double(effectiveFrequency));
  return 1;
}

// ---------------------------------------------------------------- mixing a sound

void SfxSlot::mix(const SMixTarget& target) {
  // Adds to the target and never clears it, so the caller must supply lines that are already
  // zeroed or hold tails of earlier blocks. It uses the volumes and delays left by compute(),
  // which has to run first.
  if (!soundIsLocked()) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::mix - must be locked!");
  if (!inUse()) return;
  const int frames = target.frames;
  const int channels = std::min(target.channels, kMaxOutputChannels);
  if (frames <= 0 || channels <= 0) return;

  // A silent sound still goes through the loop below, so it keeps its place in time and can end
  // while unheard.
  bool silent = true;
  if (sample)
    for (int i = 0; i < channels; ++i)
      if (channelVolume[i] > kSilentVolume) silent = false;

  float* write[kMaxOutputChannels] = {};
  bool stretched[kMaxOutputChannels] = {};
  for (int i = 0; i < channels; ++i) {
    // A negative applied delay means none has been used yet. Then, or while silent, the new delay
    // can be taken at once since there is no audible seam to hide.
    if (silent || appliedDelayFrames[i] < 0) appliedDelayFrames[i] = delayFrames[i];
    appliedDelayFrames[i] = std::min(appliedDelayFrames[i], frames - 1);
    // A difference of one frame is ignored and the old delay kept. From two frames on, the block
    // is mixed aside into scratch, which must be cleared because the mixing adds to it.
    stretched[i] = std::abs(appliedDelayFrames[i] - delayFrames[i]) >= 2 && gMix.scratch[i] && gMix.mixFrames >= frames;
    if (stretched[i]) {
      write[i] = gMix.scratch[i];
      std::memset(write[i], 0, sizeof(float) * size_t(frames));
    } else {
      write[i] = target.channel[i] + appliedDelayFrames[i];
    }
  }
  if (!sample) return;

  const int bits = sample->bitsPerSample;
  // Brings integer samples to the range -1 to 1: 16-bit data is multiplied by 1/32768.
  const float scale = bits > 0 ? 1.0f / float(1 << (bits - 1)) : 0.0f;
  float gain[kMaxOutputChannels];
  for (int i = 0; i < channels; ++i) gain[i] = channelVolume[i] * scale;

  int remaining = frames;
  int idleRounds = 0;
  while (remaining > 0 && inUse() && sample) {
    if (options.startPosition < 0) {
      kill();
      break;
    }
    SfxSample& s = *sample;
    // Source frames per output frame: a 22050 Hz sample on a 44100 Hz target at frequency 1 steps
    // by 0.5. The test below is written so that a NaN stops the loop too.
    const double step = double(s.rate) / double(target.rate) * double(effectiveFrequency);
    if (!(step > 0)) break;
    int n = remaining;
    bool segmentEnd = false, wraps = false;
    const int segment = std::clamp(loopSegment, 0, kMaxLoopSegments - 1);
    if (s.length > 0) {
      // Each round stops at whichever comes first: the end of the block, of the loop segment or of
      // the sample's buffer. With the play position at 90, a segment end of 100 and a step of 3,
      // three frames are mixed before the jump.
      const double toSegment = std::max(0.0, std::floor((s.loopEnd[segment] - options.startPosition) / step));
      if (toSegment < n) {
        n = int(toSegment);
        segmentEnd = true;
      }
    }
    // The read position moves here; updatePlaybackPos takes it over at the
    // end of the round and steps the play position by the distance moved.
    double position = bufferPosition;
    double toBuffer = std::floor((s.allocFrames - position) / step);
    if (toBuffer < 1) {
      position = std::max(0.0, position - s.allocFrames);
      toBuffer = std::floor((s.allocFrames - position) / step);
    }
    // The buffer runs out before the segment does, so the segment end is dropped for this round
    // and found again in a later one.
    if (toBuffer < n) {
      n = std::max(0, int(toBuffer));
      segmentEnd = false;
      wraps = true;
    } else if (toBuffer == n) {
      wraps = true;
    }

    if (silent || !s.data) {
      position += n * step;
    } else if (bits == 16 && channels == 2) {
      // The common case: a 32.32 fixed-point index into 16-bit data.
      uint32_t stepWhole, startWhole;
      int32_t stepFraction, startFraction;
      splitFixedPoint(step, &stepWhole, &stepFraction);
      splitFixedPoint(position, &startWhole, &startFraction);
      // The fraction is cast to unsigned before joining; as a negative int32_t it would be
      // sign-extended over the whole part. A step of 1.5 becomes 0x180000000.
      const uint64_t advance = uint64_t(stepWhole) << 32 | uint32_t(stepFraction);
      uint64_t index = uint64_t(startWhole) << 32 | uint32_t(startFraction);
      const int16_t* data = reinterpret_cast<const int16_t*>(s.data);
      plat::mixResampled16Stereo(data, s.channels, s.allocFrames - 1, index, advance, n, write[0], write[1], gain[0],
                                 gain[1]);
      position += n * step;
    } else {
      position = plat::mixResampledFrames(s.data, bits, s.channels, s.allocFrames - 1, position, step, n, write, gain,
                                          channels);
    }
    if (wraps) position = 0;
    if (position >= s.allocFrames) position -= s.allocFrames;
    // Must come before the segment jump, which overwrites the play position that this call has
    // just moved.
    updatePlaybackPos(position);
    if (segmentEnd) {
      // Segments are played in turn and start over after the last: with three, 0, 1, 2, 0. A
      // negative target makes the next round kill the sound.
      options.startPosition = s.loopTo[segment];
      loopSegment = s.numLoopSegments > 0 ? (segment + 1) % s.numLoopSegments : 0;
    }
    for (int i = 0; i < channels; ++i) write[i] += n;
    remaining -= n;
    // A sample too short for one step makes no progress: leave it for this block.
    if (n > 0)
      idleRounds = 0;
    else if (++idleRounds > 2)
      break;
  }

  // A changed delay: the block mixed aside is stretched or squeezed over the
  // frames between the old delay and the new one, so no frame is lost.
  const int lineFrames = target.lineFrames > 0 ? target.lineFrames : 2 * frames;
  for (int i = 0; i < channels; ++i) {
    if (!stretched[i]) continue;
    // With 512 frames and a delay going from 10 to 30, 532 frames are written from frame 10 on,
    // ending at 542, just where the next block starts at delay 30. The applied delay is at most
    // frames - 1, so the length is at least 1.
    int length = frames + delayFrames[i] - appliedDelayFrames[i];
    length = std::min(length, lineFrames - appliedDelayFrames[i]);
    float* line = target.channel[i] + appliedDelayFrames[i];
    const float* scratch = gMix.scratch[i];
    for (int k = 0; k < length; ++k) line[k] += scratch[int64_t(k) * frames / length];
    appliedDelayFrames[i] = delayFrames[i];
  }
}

// ---------------------------------------------------------------- blocks and output

void allocMixBuffers(int frames, int numBlocks) {
  // The block size is rounded up to a power of two, so 600 frames become 1024; callers should read
  // gMix.mixFrames rather than assume the size they asked for.
  freeMixBuffers();
  int size = 1;
  while (size < frames) size *= 2;
  gMix.mixFrames = size;
  gMix.numBlocks = numBlocks;
  const int channels = outputChannels();
  for (int c = 0; c < channels; ++c) {
    // The first block of a line is the one sent out and the later ones hold the tails of delayed
    // sounds. A delay can carry a sound almost a full block further, so lines with delays need at
    // least two blocks.
    gMix.delayLine[c] = static_cast<float*>(std::calloc(size_t(size) * size_t(numBlocks), sizeof(float)));
    gMix.scratch[c] = static_cast<float*>(std::calloc(size_t(size), sizeof(float)));
    gMix.analysisReal[c] = static_cast<float*>(std::calloc(size_t(size), sizeof(float)));
    gMix.analysisImag[c] = static_cast<float*>(std::calloc(size_t(size), sizeof(float)));
    if (!gMix.delayLine[c] || !gMix.scratch[c] || !gMix.analysisReal[c] || !gMix.analysisImag[c])
      FATAL_ERROR_IN(kSoundMainModule, "allocMixBuffers - out of memory");
  }
}

void freeMixBuffers() {
  // Covers kMaxOutputChannels rather than the current count, so buffers are not lost when the
  // channel count has changed since they were allocated. Repeated calls are harmless, as the
  // pointers are cleared.
  for (int c = 0; c < kMaxOutputChannels; ++c) {
    std::free(gMix.delayLine[c]);
    std::free(gMix.scratch[c]);
    std::free(gMix.analysisReal[c]);
    std::free(gMix.analysisImag[c]);
    gMix.delayLine[c] = gMix.scratch[c] = gMix.analysisReal[c] = gMix.analysisImag[c] = nullptr;
  }
  gMix.mixFrames = gMix.numBlocks = gMix.pendingFrames = gMix.readPos = 0;
}

int nextMixingBuffer() {
  if (!soundIsLocked()) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::kill - must be locked!");
  // Shifting the lines would throw away frames not yet handed out, so the previous block must be
  // used up.
  if (gMix.pendingFrames) FATAL_ERROR_IN(kSoundMainModule, "nextMixingBuffer - shouldn't have any data pending!");
  const int frames = gMix.mixFrames;
  const int channels = outputChannels();
  for (int c = 0; c < channels; ++c) {
    float* line = gMix.delayLine[c];
    if (!line) continue;
    // Moves the tails left by the previous block to the front, where the new block is added to
    // them, and clears the block freed at the end. The ranges overlap, hence memmove.
    std::memmove(line, line + frames, sizeof(float) * size_t(frames) * size_t(gMix.numBlocks - 1));
    std::memset(line + size_t(frames) * size_t(gMix.numBlocks - 1), 0, sizeof(float) * size_t(frames));
  }
  const float dt = float(frames) / float(gOutputRate);
  // Fades advance by the length of the block, about 0.023 s for 1024 frames at 44100 Hz. The
  // result of compute() can be ignored because mix() skips slots no longer in use.
  for (SfxSlot& slot : gSfxSlots) slot.compute(dt);
  SMixTarget target;
  for (int c = 0; c < channels; ++c) target.channel[c] = gMix.delayLine[c];
  target.frames = frames;
  target.channels = channels;
  target.rate = gOutputRate;
  target.lineFrames = frames * gMix.numBlocks;
  for (SfxSlot& slot : gSfxSlots) slot.mix(target);
  gMix.pendingFrames = frames;
  gMix.readPos = 0;
  ++gMix.blockCounter;
  return frames;
}

void pollSfx(void* const* outputs, int bits, int channels, int rate, int frames, int stride) {
  if (!soundIsLocked()) FATAL_ERROR_IN(kSoundMainModule, "pollSfx - must be locked!");
  // A request whose format differs from the current output is dropped and its buffers are left
  // untouched.
  if (channels < 1 || channels > kMaxOutputChannels || bits != gOutputBits || channels != gOutputChannels ||
      rate != gOutputRate || gMix.mixFrames <= 0)
    return;
  for (int c = 0; c < channels; ++c)
    if (!gMix.delayLine[c]) return;
  setEarPositions();
  uint8_t* out[kMaxOutputChannels];
  for (int c = 0; c < channels; ++c) out[c] = static_cast<uint8_t*>(outputs[c]);
  // Requests need not match the block size: 700 frames with blocks of 512 take 512 and then 188,
  // and the other 324 stay pending for the next call.
  while (frames > 0) {
    if (gMix.pendingFrames == 0) nextMixingBuffer();
    const int n = std::min(frames, gMix.pendingFrames);
    for (int c = 0; c < channels; ++c) {
      convertMixBufToOutput(gMix.delayLine[c] + gMix.readPos, out[c], bits, n, stride);
      // The stride is in bytes from one frame to the next within a channel, so interleaved 16-bit
      // stereo uses 4, with the second output pointer 2 bytes after the first.
      out[c] += ptrdiff_t(n) * stride;
    }
    gMix.pendingFrames -= n;
    gMix.readPos += n;
    frames -= n;
  }
}

// Values at or beyond -1 and 1 are clipped instead of wrapping round. 16-bit output stays within
// -32767 to 32767; 8-bit output is unsigned around 128, so 0 gives 128 and 0.5 gives 192.
void convertMixBufToOutput(const float* source, void* output, int bits, int frames, int stride) {
  uint8_t* out = static_cast<uint8_t*>(output);
  if (bits == 16) {
    for (int i = 0; i < frames; ++i, out += stride) {
      const float v = source[i];
      const int16_t value = v <= -1.0f ? int16_t(-32767) : v >= 1.0f ? int16_t(32767) : int16_t(std::lround(v * 32766.0f));
      std::memcpy(out, &value, 2);
    }
  } else if (bits == 8) {
    for (int i = 0; i < frames; ++i, out += stride) {
      const float v = source[i];
      *out = v <= -1.0f ? 0 : v >= 1.0f ? 255 : uint8_t(std::lround(v * 127.0f + 128.0f));
    }
  } else {
    FATAL_ERROR_IN(kSoundMainModule, "convertMixBufToOutput - invalid bits: %d", bits);
  }
}

void generateSilence(void* buffer, int bits, int frames) {
  // Writes one value per frame, so for interleaved channels the caller has to count the samples of
  // all of them.
  if (bits == 8)
    std::memset(buffer, 128, size_t(frames));
  else if (bits == 16)
    std::memset(buffer, 0, size_t(frames) * 2);
  else
    FATAL_ERROR_IN(kSoundMainModule, "generateSilence - invalid bit depth!");
}

// ---------------------------------------------------------------- positions

void SfxSlot::seek() {
  if (!sample) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::seek - no sample?!");
  double position = sample->cvtPlaybackPos(options.startPosition, options.startPositionType, kPosFrames);
  // The position is stored back in frames, so its type has to change with it, or a second seek
  // would convert it again.
  options.startPositionType = kPosFrames;
  position = wrapPlaybackPos(*sample, position, kPosFrames);
  options.startPosition = position;
  if (!sample->isStreamed()) {
    bufferPosition = position;
  } else {
    // A streamed sample's buffer does not hold the sound from its start, so the read position is
    // taken from where the sample loads next, after its own seek.
    sample->seek(int(position), 0);
    bufferPosition = sample->nextLoadDest;
  }
}

void SfxSlot::updatePlaybackPos(double newBufferPosition) {
  // Keeps two positions in step: bufferPosition, where data is read in the sample's buffer, and
  // options.startPosition, the place in the whole sound. They can differ for streamed samples, so
  // the play position moves by the distance read.
  if (!sample) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::updatePlaybackPos - no samplePtr");
  const int32_t allocFrames = sample->allocFrames;
  if (newBufferPosition < 0 || newBufferPosition > allocFrames)
    FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::updatePlaybackPos - invalid buffer position");
  double step = newBufferPosition - bufferPosition;
  // A smaller new position means the reading went round the buffer's end: from 98 to 0 in a buffer
  // of 100 is a step of 2.
  if (step < 0) step += allocFrames;
  if (step > allocFrames + 0.001)
    FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::updatePlaybackPos - stepped too much: %f-%f=%f, sample=%d (%s)",
                   newBufferPosition, bufferPosition, step, allocFrames, sample->name);
  double& play = options.startPosition;
  // When both positions agree, copying the new one avoids the rounding that repeated additions
  // would build up.
  if (play == bufferPosition && newBufferPosition >= bufferPosition)
    play = newBufferPosition;
  else
    play += step;
  if (play < 0) play = 0;
  const int32_t length = sample->length;
  if (length >= 0 && play >= length) {
    // Whole lengths are taken off for a looping sound, so 250 in a length of 100 becomes 50; any
    // other sound is held at its end.
    if (sample->isLooping() && length > 0)
      play -= std::floor(play / length) * length;
    else
      play = length;
  }
  bufferPosition = newBufferPosition;
}

int readHwPlaybackPos(SfxSlot* slot) {
  SoundDevice* device = gSoundDevice;
  if (!slot || !slot->deviceHandle || !device || !slot->sample) return 0;
  // A negative position is the device's sign of failure; the slot then keeps its last known
  // position.
  const double position = device->getSfxPlaybackPos(slot);
  if (position < 0) {
    soundLog("Error polling hw playback pos %s\n", slot->sample->name);
    return 0;
  }
  slot->updatePlaybackPos(position);
  return 1;
}

int SfxSlot::pollHwHandle() {
  // Passes on the device's status while it is nonzero. A zero status means the buffer has stopped,
  // and the slot is killed, as it also is when no device is left.
  if (!deviceHandle) return 0;
  if (SoundDevice* device = gSoundDevice) {
    if (!sample) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::pollHwHandle - no sample?");
    if (const int status = device->getSfxStatus(this)) return status;
    if (sample->isLooping()) soundLog("Killing looped sfx %s, which died??\n", sample->name);
  }
  kill();
  return 0;
}

void SfxSlot::pollSfx() {
  if (!soundIsLocked()) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::pollSfx - must be locked!");
  const int32_t now = getTicks();
  // Unsigned subtraction gives the right difference even when the tick counter passes the int32_t
  // limit. A negative result counts as due, so a clock set back cannot stall the refresh.
  const int32_t elapsed = int32_t(uint32_t(now) - uint32_t(gMix.lastHwRefresh));
  if (elapsed >= 0 && elapsed < kHwRefreshTicks) return;
  gMix.lastHwRefresh = now;
  if (gListenerCount < 2) setEarPositions();
  // At level 0 the fades are advanced by nextMixingBuffer, so dt is 0 here to keep them from
  // running twice. The cap of 0.25 s keeps a fade from leaping ahead after a long pause.
  const float dt = gHwMixingLevel.load() >= 1
                       ? std::clamp(float(std::max(elapsed, 0)) / float(kTicksPerSecond), 0.0f, 0.25f)
                       : 0.0f;
  // A slot that compute() has just killed returns 0 and is not polled.
  for (SfxSlot& slot : gSfxSlots)
    if (slot.compute(dt)) slot.pollHwHandle();
}
