// An output device that plays nothing in real time: each frame the caller
// pulls the frame's time worth of the software mixer's output, which is kept
// as 16-bit PCM and given back as a WAV file. The sound of a scripted race
// is then the same on every run and every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_device.h"

class CCaptureSoundDevice : public SoundDevice {
 public:
  int close() override { return 1; }
  int start() override { return 1; }
  int stop() override { return 1; }
  // Takes 8- or 16-bit output; always records 16-bit.
  int setMode(int bits, int channels, int rate, int* mixFrames) override;
  void poll() override {}  // nothing plays by itself

  // Mixes frameTime (1/65536 s) worth of frames at the output rate into the
  // recording; silence while sound output is off.
  void pull(int32_t frameTime);
  // The recording as a WAV file.
  std::vector<uint8_t> wavFile() const;

  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved

 private:
  int64_t pendingUnits_ = 0;  // frame time not yet turned into whole frames, in 1/65536 s x rate
};

// Makes the device the sound system's output in place of the opened one
// (closed first) and starts output; 0 when output does not start.
int useCaptureSoundDevice(CCaptureSoundDevice* device);
