// The sound hardware as the sound system sees it: an output device that
// takes the software mixer's output or mixes sounds itself (hardware mixing),
// a recording device, the list entries the options screens show, and the
// functions that list and open the devices of each family.
//
// Every operation is called under the sound lock (sound_lock.h), from the
// main thread or the sound thread, except the creation functions, close,
// setDistanceFactor and setMode outside startSound.
#pragma once

#include <cstdint>

struct SampleInfo;
struct SfxSlot;

constexpr int kSoundDeviceNameSize = 256;

// One listed output device.
struct SoundDeviceInfo {
  char name[kSoundDeviceNameSize];  // "WavOutWrite: " and the device's name, or "DirectSound: %s"
  int32_t kind;                     // 0 wave-out, 1 DirectSound
  int32_t index;                    // the device within its kind, for the creation function
  int32_t hwLevel;                  // 0 none, 1 hardware mixing, 2 hardware 3D
  int32_t reserved;                 // written 0
  int32_t isDefaultDriver;          // DirectSound: the system's primary driver
  int32_t emulated;                 // DirectSound: an emulated driver
};

// One listed recording device.
struct RecordingDeviceInfo {
  char name[kSoundDeviceNameSize];  // "WavIn: " and the device's name
  int32_t kind;                     // 0 wave-in
  int32_t index;
};

// The environment values handed to an output device unchanged.
struct SoundEnvironment {
  float values[3] = {0, 0, 0};
};

// An output device. The base class gives the defaults of the operations a
// device does not offer: no hardware mixing, no device samples or sounds.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  virtual int close() = 0;  // non-zero when closed
  virtual int start() = 0;  // non-zero when output runs
  virtual int stop() = 0;   // non-zero when output stopped
  // Takes the output format; writes the frames per software mix block it
  // wants (0 or less: it mixes nothing in software). 0 rejects the mode.
  virtual int setMode(int bits, int channels, int rate, int* mixFrames) = 0;
  // Feeds the device (runs the software mixer, or refreshes hardware sounds).
  virtual void poll() = 0;
  virtual int getHwMixingLevel() { return 0; }
  virtual void commit3dSettings() {}
  virtual void setListenerPosition(double, double, double) {}
  virtual void setListenerOrientation(float, float, float, float, float, float, float, float, float) {}
  virtual void setListenerVelocity(float, float, float) {}
  virtual void setDistanceFactor(float) {}
  virtual void setEnvironment(const SoundEnvironment&) {}
  // A device sample buffer of info->length frames; 0 when there is no room.
  virtual int allocateSample(const SampleInfo*) { return 0; }
  virtual void freeSample(int) {}
  virtual void* lockSample(int, int, int) { return nullptr; }
  virtual void unlockSample(int, int, int) {}
  // A playable sound on a device sample; 0 on failure.
  virtual int allocateSfx(int) { return 0; }
  // Applies the slot's parameters named by the mask; 0 on failure.
  virtual int setSfxPos(SfxSlot*, uint32_t) { return 0; }
  // The play cursor in frames within the device buffer; negative on failure.
  virtual double getSfxPlaybackPos(SfxSlot*) { return -1.0; }
  virtual int startSfx(SfxSlot*) { return 0; }
  virtual void killSfx(SfxSlot*) {}
  virtual int getSfxStatus(SfxSlot*) { return 0; }  // non-zero while it plays
};

// A capture device.
class RecordingDevice {
 public:
  virtual ~RecordingDevice() = default;
  virtual int close() = 0;
  virtual int start() = 0;
  virtual int stop() = 0;
  // The format in which poll must deliver; non-zero when accepted.
  virtual int setMode(int bits, int channels, int rate, int signedSamples) = 0;
  // Frames delivered into output in that format, -1 on failure.
  virtual int poll(void* output, int frames) = 0;
};

// The device families: 1 and a filled record while the index names a device.
int getWavOutDeviceInfo(int index, SoundDeviceInfo* out);
int getDirectSoundDeviceInfo(int index, SoundDeviceInfo* out);  // the platform layer's drivers
int getWavInDeviceInfo(int index, RecordingDeviceInfo* out);
// The opened device of a family, or null.
SoundDevice* createWavOutDevice(int index);
SoundDevice* createDirectSoundDevice(int index);
RecordingDevice* createWavInDevice(int index);
