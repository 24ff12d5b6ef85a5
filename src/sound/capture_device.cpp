/*
 * Records the software mixer's output on request instead of playing it. useCaptureSoundDevice
 * installs the device, setMode fixes rate and channels, and each pull then turns elapsed time into
 * frames and mixes them onto the end of samples under the sound lock. wavFile copies the recording
 * out behind a header.
 */
#include "sound/capture_device.h"

#include "foundation/io/byte_order.h"
#include "sound/mixer.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"
#include "sound/sfx.h"
#include "sound/wav_header.h"

namespace {
constexpr int kCaptureMixFrames = 512;
constexpr int64_t kCaptureClockUnits = 65536;
}  // namespace

int CCaptureSoundDevice::setMode(int bits, int outputChannels, int outputRate, int* mixFrames) {
  if ((bits != 8 && bits != 16) || outputChannels < 1 || outputChannels > kMaxOutputChannels || outputRate <= 0) return 0;
  channels = outputChannels;
  rate = outputRate;
  *mixFrames = kCaptureMixFrames;
  return 1;
}

void CCaptureSoundDevice::pull(int32_t frameTime) {
  if (rate <= 0 || channels <= 0 || frameTime <= 0) return;
  // Remainders carry over so that no time is lost: at 22050 Hz a frameTime of 1092 gives 24078600
  // units, so 367 frames, and 26888 units wait for the next pull.
  pendingUnits_ += int64_t(frameTime) * rate;
  const int frames = int(pendingUnits_ / kCaptureClockUnits);
  pendingUnits_ -= int64_t(frames) * kCaptureClockUnits;
  if (frames <= 0) return;
  const size_t first = samples.size();
  samples.resize(first + size_t(frames) * size_t(channels), 0);
  // The new frames are already zero, so returning here leaves silence of the right length.
  if (!gSoundActive.load() || gSoundDevice != this) return;
  void* outputs[kMaxOutputChannels] = {};
  for (int c = 0; c < channels; ++c) outputs[c] = samples.data() + first + size_t(c);
  lockSound();
  pollSfx(outputs, 16, channels, rate, frames, channels * int(sizeof(int16_t)));
  unlockSound();
}

std::vector<uint8_t> CCaptureSoundDevice::wavFile() const {
  std::vector<uint8_t> file = wavHeader(16, channels > 0 ? channels : 1, rate > 0 ? rate : 22050,
                                        uint32_t(samples.size() * sizeof(int16_t)));
  const size_t header = file.size();
  file.resize(header + samples.size() * sizeof(int16_t));
  for (size_t i = 0; i < samples.size(); ++i) writeLE16(file.data() + header + 2 * i, uint16_t(samples[i]));
  return file;
}

int useCaptureSoundDevice(CCaptureSoundDevice* device) {
  if (!device || !closeSoundDevice()) return 0;
  gSoundDevice = device;
  gHwMixingLevel = 0;
  return startSound();
}
