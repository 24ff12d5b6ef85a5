// The DirectSound output device: the drivers the platform's DirectSound
// layer lists, and one device over the driver opened. At hardware mixing
// level 0 it owns a looping mix buffer of 8 segments that the software mixer
// fills; at level 1 every cached sample lives in a buffer of its own and
// every playing sound plays that buffer or a duplicate with the volume, pan
// and frequency the mixer worked out; at level 2 the buffers are 3D buffers
// placed around a listener. getDirectSoundDeviceInfo and
// createDirectSoundDevice are declared in sound_device.h.
#pragma once

#include <cstdint>

constexpr int kMaxDirectSoundDrivers = 12;
constexpr int kDsMixSegments = 8;
constexpr int kHwSampleEntries = 64;  // handles 1..64
constexpr int kHwSfxEntries = 30;     // handles 1..30
constexpr float kFeetToMetres = 0.3048f;

// The text of a DirectSound result code (Windows-1252 bytes).
const char* dsErrorText(uint32_t result);
// Logs "DirectSux: Unable to <operation>.  (<text>)" for a failing result
// and returns 0; 1 for success.
int checkDsResult(uint32_t result, const char* operation);
// Gets the property-set interface through a temporary 3D buffer, as setMode does.
int createPropertySet();
// Fills the next segment of the mix buffer from the software mixer; 0 on failure.
int fillMixSegment();

// Hundredths of a decibel of a gain, and a playback rate held to 100..100000 Hz.
int32_t gainToDsVolume(float gain);
int32_t clampDsFrequency(float hertz);
// Frees a sound entry (stops its buffer, unlinks it from its sample's
// sounds, releases a duplicate); 1 unless stopping failed.
int freeHwSfx(int handle);
// Whether a sample or sound handle names a live entry.
int isValidHwSample(int handle);
int isValidHwSfx(int handle);

// Drops the driver list, so the next getDirectSoundDeviceInfo builds it again.
void forgetDirectSoundDrivers();
// Lists no DirectSound driver while disabled (tests that bring their own wave driver).
void enableDirectSoundDrivers(bool enabled);

// What the device holds, for tests and tools.
struct SDirectSoundState {
  int driverCount;        // -1 before the list is built
  int forceSoftwareSamples;
  int open;               // a DirectSound object exists
  int hasListener, hasMixBuffer, hasPropertySet;
  int bits, rate, channels;
  int framesPerSegment, segmentBytes, nextSegment;
};
SDirectSoundState getDirectSoundState();
// A sample entry's first sound and a sound entry's neighbours and sample (0 when free).
int getHwSampleFirstSfx(int handle);
void getHwSfxLinks(int handle, int* sample, int* prevSfx, int* nextSfx, int* ownsSampleBuffer);
