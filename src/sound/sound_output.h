// The management side of the sound system: the output and recording devices
// that exist and the one chosen, opening and closing them, the output format
// and the software latency, hardware mixing, starting and stopping sound
// output, the full shutdown, the reset to defaults, the conversion of
// captured audio, and the [Sound] settings.
//
// Output goes closed -> open -> active -> inactive -> closed; the format and
// latency change only while output is inactive, the device and the hardware
// mixing switch only while the device is closed. Recording follows the same
// pattern. Everything here runs on the main thread.
#pragma once

#include "sound/sound_device.h"

class CIniFile;

constexpr int kMaxListedSoundDevices = 8;
constexpr float kMinSwLatency = 0.05f, kMaxSwLatency = 2.0f;

// ---------------------------------------------------------------- output devices and output

int getNumSoundDevices();  // listed once (at most 8: wave-out, then DirectSound)
void getSoundDeviceInfo(int index, SoundDeviceInfo* out);
int getDefaultSoundDevice();  // -1 without devices
// Selects a device (negative: the current one); an invalid index selects the default.
void selectSoundDevice(int index);
int getSelectedSoundDevice();
int openSoundDevice();
int closeSoundDevice();
int isSoundDeviceOpen();
SoundDevice* openedSoundDevice();
int getHwSoundMixingLevel();
int isHwSoundMixingEnabled();
void enableHwSoundMixing(int level);
void setSoundEnvironment(const SoundEnvironment& environment);
int setSoundOutputMode(int bits, int channels, int rate);
void getSoundOutputMode(int* bits, int* channels, int* rate);
int getSoundBits();
int getSoundChannels();
int getSoundHz();
void setSoundBits(int bits);
void setSoundChannels(int channels);
void setSoundHz(int rate);
float getMaxSwSoundLatency();
void setMaxSwSoundLatency(float seconds);  // held to 0.05..2.0
int isSoundActive();
int startSound();
int stopSound();
void shutdownSound();
void resetSoundDefaults();

// ---------------------------------------------------------------- recording

int getNumRecordingDevices();
void getRecordingDeviceInfo(int index, RecordingDeviceInfo* out);
int getDefaultRecordingDevice();
void selectRecordingDevice(int index);
int getSelectedRecordingDevice();
int openRecordingDevice();
int closeRecordingDevice();
int isRecordingDeviceOpen();
int isRecording();
int setRecordingFormat(int bits, int channels, int rate, int signedSamples);
void getRecordingFormat(int* bits, int* channels, int* rate, int* signedSamples);
int startRecording();
int pollRecording(void* output, int frames);  // frames delivered, -1 when not recording
int stopRecording();
// Converts frames of captured audio between formats (rate by nearest earlier
// frame, mono and stereo, 8 and 16 bits, signedness by the top bit).
void convertRecordedAudio(int sourceBits, int sourceChannels, int sourceRate, int sourceSigned,
                          const void* source, int targetBits, int targetChannels, int targetRate,
                          int targetSigned, void* target, int frames);

// ---------------------------------------------------------------- settings

// The [Sound] keys, through an INI positioned at the section.
void readSoundSettings(CIniFile& ini);
void writeSoundSettings(CIniFile& ini);

// Forgets the listed devices, so that the next call lists them again (a
// tool or test that changes the audio driver).
void forgetSoundDeviceLists();
