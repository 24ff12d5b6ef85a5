// Fixtures of the sound system's tests: a recording output device, a fake
// wave driver, WAV files written into a temporary "sound" folder, and a base
// fixture that leaves the sound system as it found it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sound/sound_device.h"
#include "sound/wave_devices.h"
#include "support/temp_dir.h"

// An output device that records what the sound system asks of it.
class CRecordingSoundDevice : public SoundDevice {
 public:
  int hwLevel = 0;
  int mixFrames = 256;   // what setMode asks for
  int status = 1;        // getSfxStatus's answer
  int sfxPosAnswer = 1;  // setSfxPos's answer
  int nextHandle = 1;
  std::vector<std::string> calls;
  int polls = 0;

  int close() override;
  int start() override;
  int stop() override;
  int setMode(int bits, int channels, int rate, int* frames) override;
  void poll() override { ++polls; }
  int getHwMixingLevel() override { return hwLevel; }
  void commit3dSettings() override { calls.push_back("commit"); }
  void setListenerPosition(double x, double y, double z) override;
  int allocateSample(const SampleInfo* info) override;
  void* lockSample(int handle, int first, int frames) override;
  int allocateSfx(int sample) override;
  int setSfxPos(SfxSlot* slot, uint32_t mask) override;
  int startSfx(SfxSlot* slot) override;
  void killSfx(SfxSlot* slot) override;
  int getSfxStatus(SfxSlot*) override {
    ++statusQueries;
    return status;
  }
  int statusQueries = 0;  // getSfxStatus calls
  // The calls recorded that begin with the text.
  int count(const std::string& prefix) const;

  std::vector<std::vector<uint8_t>> samples;  // device sample memory by handle - 1
};

// A wave driver of the test's own: it lists the devices it is given, opens
// every format it declares unless told to refuse it, and plays or fills a
// queued buffer only when the test says so.
struct SFakeWaveDriver {
  std::vector<std::string> playback;
  std::vector<std::string> capture;
  uint32_t formats = 0xFFF;
  std::vector<int> refusedRates;  // capture opens at these rates fail
  std::vector<std::string> calls;
  struct SWave {
    bool capture;
    int bits, channels, rate;
    std::vector<plat::WaveHeader*> queue;
  };
  std::vector<std::unique_ptr<SWave>> open;

  // Marks the first queued buffer of the last device opened done (a
  // capture buffer filled with the bytes given, repeated).
  bool finishOne(const std::vector<uint8_t>& fill = {});
  SWave* last() { return open.empty() ? nullptr : open.back().get(); }
};
// Installs the fake wave driver for the object's lifetime.
class CScopedFakeWaveDriver {
 public:
  CScopedFakeWaveDriver();
  ~CScopedFakeWaveDriver();
  SFakeWaveDriver& driver;
};

// PCM data and WAV files.
std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples);
std::vector<uint8_t> wavFile(int bits, int channels, int rate, const std::vector<uint8_t>& data);

// The base fixture: a temporary install folder with a "sound" folder as the
// working folder, and every part of the sound system put back afterwards.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file into the "sound" folder.
  void writeSound(const std::string& name, const std::vector<uint8_t>& bytes);
  void writeSoundText(const std::string& name, const std::string& text);
  // A 16-bit mono WAV of the samples at the rate.
  void writeWav16(const std::string& name, const std::vector<int16_t>& samples, int rate = 22050, int channels = 1);
  // Opens the recording device as the output device and starts output.
  CRecordingSoundDevice& useRecordingDevice(int hwLevel = 0, int mixFrames = 256);

  std::unique_ptr<TempDir> folder;
  std::unique_ptr<ScopedCurrentFolder> working;
  CRecordingSoundDevice device;
};

// The text written to standard error while the action runs.
template <typename Action>
std::string capturedLog(Action action) {
  ::testing::internal::CaptureStderr();
  action();
  return ::testing::internal::GetCapturedStderr();
}
