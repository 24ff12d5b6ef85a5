// The wave-out and wave-in devices: an output device that always mixes in
// software, passing four buffers through the wave driver in turn, and a
// capture device with twenty buffers of a twentieth of a second each in the
// declared format nearest to the one asked for. Both reach the hardware
// through a wave driver (the platform's SDL audio, or a test's own).
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "sound/sound_device.h"

constexpr int kWavOutBuffers = 4;
constexpr int kWavOutPlaces = 8;
constexpr int kWavInPlaces = 20;
constexpr int kWavInFormatCount = 12;

// A capture format a driver may declare.
struct WavInFormat {
  uint32_t flag;
  int bits;
  int channels;
  int rate;
};
extern const WavInFormat kWavInFormats[kWavInFormatCount];

// What the wave devices ask of the audio driver (the platform's wave calls).
struct SWaveDriver {
  int (*deviceCount)(bool capture);
  bool (*deviceName)(bool capture, int index, std::string& out);  // the capabilities
  uint32_t (*inputFormats)(int device);
  plat::WaveHandle (*open)(bool capture, int device, int bits, int channels, int rate);
  bool (*prepare)(plat::WaveHandle wave, plat::WaveHeader* header);
  bool (*unprepare)(plat::WaveHandle wave, plat::WaveHeader* header);
  bool (*queue)(plat::WaveHandle wave, plat::WaveHeader* header);
  bool (*start)(plat::WaveHandle wave);
  bool (*reset)(plat::WaveHandle wave);
  bool (*close)(plat::WaveHandle wave);
};
// The driver in use; null restores the platform's.
void setWaveDriver(const SWaveDriver* driver);
const SWaveDriver& waveDriver();

// Bytes of one buffer of each device.
int getWavOutBufferBytes();
int getWavInBufferBytes();
// The wave-out device's frames per buffer, and the wave-in device's chosen format.
int getWavOutFramesPerBuffer();
void getWavInCaptureFormat(int* bits, int* channels, int* rate, int* framesPerBuffer, int* bufferCount);
