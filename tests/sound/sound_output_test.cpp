// Output and recording devices over a fake wave driver, the wave devices'
// buffers and formats, the conversion of captured audio and the settings.
#include "sound/sound_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/config/ini_file.h"
#include "sound/mixer.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/wave_devices.h"
#include "sound_fixtures.h"

namespace {

using ::testing::ExitedWithCode;

// Both wave devices and the recording format are process-wide, so what one test leaves open or set
// would reach the next. TearDown runs before the fixture's members are destroyed, so the devices
// close while the fake driver is still there.
class SoundOutput : public SoundTest {
 protected:
  void TearDown() override {
    closeSoundDevice();
    closeRecordingDevice();
    // Puts back 8-bit mono 11025 Hz, because the capture tests change a format that outlives the
    // fixture.
    setRecordingFormat(8, 1, 11025, 0);
    SoundTest::TearDown();
  }
  CScopedFakeWaveDriver fake;
  SFakeWaveDriver& wave = fake.driver;
};

// Nothing is added to the fake driver's lists, so there is no card and no microphone. The calls
// report this by value, not by a fatal exit: 0 for a count, a failed open or a missing handle, and
// -1 for a default device.
TEST_F(SoundOutput, WithoutSoundHardwareNothingOpensOrPlays) {
  EXPECT_EQ(getNumSoundDevices(), 0);
  EXPECT_EQ(getDefaultSoundDevice(), -1);
  EXPECT_EQ(openSoundDevice(), 0);
  EXPECT_EQ(startSound(), 0);
  EXPECT_EQ(startSfx("anything.wav"), 0u);
  EXPECT_EQ(getNumRecordingDevices(), 0);
  EXPECT_EQ(getDefaultRecordingDevice(), -1);
  EXPECT_EQ(openRecordingDevice(), 0);
}

TEST_F(SoundOutput, AtMostEightDevicesAreListedAndAnUnknownChoiceIsTheDefault) {
  // Nine cards are offered and the ninth is dropped, so index 7 is the last valid one and 8 ends
  // the program.
  for (int i = 0; i < 9; ++i) wave.playback.push_back("card " + std::to_string(i));
  EXPECT_EQ(getNumSoundDevices(), 8);
  SoundDeviceInfo info;
  getSoundDeviceInfo(7, &info);
  EXPECT_STREQ(info.name, "WavOutWrite: card 7");
  EXPECT_EQ(info.kind, 0);
  EXPECT_EQ(info.index, 7);
  EXPECT_EQ(info.hwLevel, 0);
  // EXPECT_EXIT runs its statement in a child process, so the exit and whatever the call changed
  // there leave this test's own state alone.
  EXPECT_EXIT(getSoundDeviceInfo(8, &info), ExitedWithCode(1), "getSoundDeviceInfo - invalid index");
  selectSoundDevice(5);
  EXPECT_EQ(getSelectedSoundDevice(), 5);
  selectSoundDevice(-1);
  EXPECT_EQ(getSelectedSoundDevice(), 5) << "negative keeps the selection";
  // Too large an index falls back to the default, unlike a negative one, which changes nothing;
  // the 5 chosen before is lost here.
  selectSoundDevice(99);
  EXPECT_EQ(getSelectedSoundDevice(), 0) << "the default: the first wave-out device";
  ASSERT_EQ(openSoundDevice(), 1);
  EXPECT_EXIT(selectSoundDevice(1), ExitedWithCode(1), "selectSoundDevice - device already open.");
  EXPECT_EXIT(enableHwSoundMixing(0), ExitedWithCode(1), "enableHwSoundMixing - Can't do this while the device is open.");
}

// Follows one device from opening to closing at the default 16-bit stereo 22050 Hz. Opening and
// starting are separate steps: the buffers are looked at only after startSound, and stopSound
// empties the queue before closeSoundDevice lets the driver's device go.
TEST_F(SoundOutput, TheWaveOutDeviceCutsItsLatencyIntoFourBuffers) {
  wave.playback = {"speakers"};
  ASSERT_EQ(openSoundDevice(), 1);
  SoundDevice* device = openedSoundDevice();
  EXPECT_EQ(device->getHwMixingLevel(), 0);
  // A device that mixes in software has no hardware voices: the position is -1 and both
  // allocations are refused with 0.
  EXPECT_EQ(device->getSfxPlaybackPos(&gSfxSlots[0]), -1.0);
  EXPECT_EQ(device->allocateSample(nullptr), 0);
  EXPECT_EQ(device->allocateSfx(1), 0);

  ASSERT_EQ(startSound(), 1);
  // 2756.25 / 16 is a little over 172, so the size becomes 173 x 16 = 2768 frames.
  EXPECT_EQ(getWavOutFramesPerBuffer(), 2768) << "0.5 s x 22050 / 4 = 2756.25, rounded up to 16 frames";
  EXPECT_EQ(getWavOutBufferBytes(), 2768 * 4);
  // One buffer lasts 2768 / 22050 = 0.1255 s, and the thread wakes three times in that span, so a
  // finished buffer is noticed well before the other three run out.
  EXPECT_NEAR(soundThreadPeriod(), 2768.0 / 22050 / 3, 1e-6);  // 0.0418 s
  // The mixing buffer must hold at least one whole device buffer; 4096 is the next power of two
  // above 2768.
  EXPECT_EQ(gMix.mixFrames, 4096);
  ASSERT_TRUE(wave.last());
  EXPECT_EQ(wave.last()->queue.size(), 4u);
  EXPECT_EQ(wave.calls[0], "open out 0 16/2/22050");
  // The queued size is in bytes: 2768 frames x 2 channels x 2 bytes = 11072.
  EXPECT_EQ(wave.calls[1], "queue 0 11072");

  // A played buffer is filled again and handed back by the next poll.
  killSoundThread();
  // With the sound thread ended, nothing can refill the queue between finishOne and the count, so
  // the drop from 4 to 3 is sure to be seen.
  ASSERT_TRUE(wave.finishOne());
  EXPECT_EQ(wave.last()->queue.size(), 3u);
  // poll is called by hand in place of the ended thread, with the sound lock held around it.
  lockSound();
  openedSoundDevice()->poll();
  unlockSound();
  EXPECT_EQ(wave.last()->queue.size(), 4u);
  EXPECT_EQ(wave.calls.back(), "queue 0 11072");

  EXPECT_EXIT(setSoundOutputMode(8, 1, 11025), ExitedWithCode(1), "setSoundOutputMode - can't do this while sound active!");
  EXPECT_EXIT(setMaxSwSoundLatency(1.0f), ExitedWithCode(1), "setMaxSwSoundLatency - can't do this while sound is active");
  ASSERT_EQ(stopSound(), 1);
  EXPECT_EQ(wave.last()->queue.size(), 0u) << "stopping resets the device";
  ASSERT_EQ(closeSoundDevice(), 1);
  EXPECT_EQ(wave.open.size(), 0u);
}

// Changing the mode while the device is open but not started opens the driver again with the new
// format. A refusal gives 0 and leaves no driver device open, yet a later good format works
// without another openSoundDevice.
TEST_F(SoundOutput, AWaveOutFormatThatCannotOpenIsLoggedAsAFailedOpen) {
  wave.playback = {"speakers"};
  ASSERT_EQ(openSoundDevice(), 1);
  struct Format {
    int bits, channels, rate;
  };
  // Each entry spoils one value only: 24 bits, then 0 and 9 channels, then a rate of 0.
  for (const Format f : {Format{24, 2, 22050}, Format{16, 0, 22050}, Format{16, 9, 22050}, Format{8, 1, 0}}) {
    SCOPED_TRACE(std::to_string(f.bits) + "/" + std::to_string(f.channels) + "/" + std::to_string(f.rate));
    // Starts at -1 so that the 0 checked below can only come from the call.
    int result = -1;
    const std::string log = capturedLog([&] { result = setSoundOutputMode(f.bits, f.channels, f.rate); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(log.find("SOUND: waveOutOpen failed\n"), std::string::npos) << log;
    EXPECT_EQ(wave.open.size(), 0u) << "the device stays closed";
  }
  // A usable format opens again.
  EXPECT_EQ(setSoundOutputMode(16, 2, 22050), 1);
  EXPECT_EQ(wave.open.size(), 1u);
}

TEST_F(SoundOutput, TheLatencyIsHeldToItsLimits) {
  // The limits are 0.05 s and 2 s: 0.01 is raised, 5 is lowered and 0.2 passes unchanged.
  for (auto [asked, kept] : {std::pair{0.01f, 0.05f}, {5.0f, 2.0f}, {0.2f, 0.2f}}) {
    setMaxSwSoundLatency(asked);
    EXPECT_FLOAT_EQ(getMaxSwSoundLatency(), kept) << asked;
  }
}

TEST_F(SoundOutput, MutingStopsOutputAtOnce) {
  wave.playback = {"speakers"};
  writeWav16("hum.wav", std::vector<int16_t>(2000, 100));
  ASSERT_EQ(openSoundDevice(), 1);
  ASSERT_EQ(startSound(), 1);
  const SfxHandle handle = startSfxNonPositional("hum.wav");
  ASSERT_NE(handle, 0u);
  // Muting does more than silence the output: it stops the sound system, and the handle that was
  // playing is no longer valid as a playing sound.
  setSoundMute(1);
  EXPECT_EQ(isSoundActive(), 0);
  EXPECT_EQ(isSfxPlaying(handle), 0);
  // A result of 1 is therefore no proof that sound runs; callers have to ask isSoundActive.
  EXPECT_EQ(startSound(), 1) << "muted: starting only stops";
  EXPECT_EQ(isSoundActive(), 0);
  setSoundMute(0);
  EXPECT_EQ(isSoundActive(), 0) << "unmuting restarts nothing";
  EXPECT_EQ(startSound(), 1);
  EXPECT_EQ(isSoundActive(), 1);
}

// The lowest score wins, so the 16-bit mono format is tried before the 8-bit one. The format
// opened on the driver may differ from the one asked for, and getWavInCaptureFormat reports the
// driver's.
TEST_F(SoundOutput, WaveInTakesTheNearestDeclaredFormatAndFallsBack) {
  wave.capture = {"microphone"};
  // Declared: 8-bit mono 11025 Hz (score 7 against 16/2/22050) and 16-bit mono 44100 Hz (score 4).
  wave.formats = 0x001 | 0x400;
  EXPECT_EQ(getNumRecordingDevices(), 1);
  // A second call must not append the same devices to the list again.
  EXPECT_EQ(getNumRecordingDevices(), 1) << "the count stays the same";
  ASSERT_EQ(openRecordingDevice(), 1);
  ASSERT_EQ(setRecordingFormat(16, 2, 22050, 1), 1);
  int bits, channels, rate, frames, buffers;
  getWavInCaptureFormat(&bits, &channels, &rate, &frames, &buffers);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(rate, 44100);
  // 2205 frames at 44100 Hz are 0.05 s, so the 20 buffers hold one second together.
  EXPECT_EQ(frames, 2205);
  EXPECT_EQ(buffers, 20);

  // The driver still declares this rate but refuses to open it, which is how the fallback to the
  // next score is reached.
  wave.refusedRates = {44100};
  ASSERT_EQ(setRecordingFormat(16, 2, 22050, 1), 1);
  getWavInCaptureFormat(&bits, &channels, &rate, nullptr, nullptr);
  EXPECT_EQ(bits, 8) << "the next best when the best fails to open";
  EXPECT_EQ(rate, 11025);

  wave.refusedRates = {44100, 11025};
  std::string log = capturedLog([] { EXPECT_EQ(setRecordingFormat(16, 2, 22050, 1), 0); });
  EXPECT_NE(log.find("SOUND: WavInDevice::setMode - Can't set any recording modes!"), std::string::npos) << log;
}

TEST_F(SoundOutput, ACaptureDeviceDeclaringNoFormatSaysSo) {
  wave.capture = {"microphone"};
  // The device is still counted and still opens; the lack of formats only shows when a format is
  // set.
  wave.formats = 0;
  ASSERT_EQ(getNumRecordingDevices(), 1);
  ASSERT_EQ(openRecordingDevice(), 1);
  std::string log = capturedLog([] { EXPECT_EQ(setRecordingFormat(16, 2, 22050, 1), 0); });
  EXPECT_NE(log.find("SOUND: WavInDevice::setMode - Can't set any recording modes!"), std::string::npos) << log;
}

TEST_F(SoundOutput, CaptureAt44100IsReadAt22050) {
  wave.capture = {"microphone"};
  wave.formats = 0x400;  // 16-bit mono 44100 Hz only
  ASSERT_EQ(openRecordingDevice(), 1);
  ASSERT_EQ(setRecordingFormat(16, 1, 22050, 1), 1);
  ASSERT_EQ(startRecording(), 1);
  EXPECT_EQ(isRecording(), 1);
  std::vector<int16_t> out(3000, 0);
  EXPECT_EQ(pollRecording(out.data(), 3000), 0) << "nothing until the driver filled buffer 0";
  // Buffer 0 holds the frames 1, 2, 3, ... (little-endian), buffer 1 the same.
  std::vector<uint8_t> ramp;
  // Frame i carries the value i, low byte first, so each delivered sample tells which captured
  // frame it came from. The 2205 frames make 4410 bytes.
  for (int i = 0; i < 2205; ++i) {
    ramp.push_back(uint8_t(i & 0xFF));
    ramp.push_back(uint8_t(i >> 8));
  }
  ASSERT_TRUE(wave.finishOne(ramp));
  // (2205 frames of buffer 0) x 22050 / 44100, in whole frames.
  EXPECT_EQ(pollRecording(out.data(), 3000), 1102) << "two captured frames for each delivered one";
  // Every second captured frame is taken as it is, without averaging: out[0] is 0, out[1] is 2 and
  // out[1101] is 2202.
  for (int i = 0; i < 1102; ++i) ASSERT_EQ(out[size_t(i)], int16_t(2 * i)) << i;
  // The 1102 delivered frames account for 2204 of the 2205 captured ones, and one left over is too
  // few for another.
  EXPECT_EQ(pollRecording(out.data(), 10), 0);
  ASSERT_EQ(stopRecording(), 1);
  EXPECT_EQ(isRecording(), 0);
  // Recording was stopped above, so the block starts it again inside the child process before it
  // tries the change.
  EXPECT_EXIT(
      {
        startRecording();
        setRecordingFormat(8, 1, 8000, 0);
      },
      ExitedWithCode(1), "setRecordingFormat - can't do this while recording active!");
}

TEST_F(SoundOutput, CapturedAudioIsConvertedToTheAskedFormat) {
  struct SCase {
    const char* what;
    int sourceBits, sourceChannels, sourceRate, sourceSigned;
    std::vector<uint8_t> source;
    int targetBits, targetChannels, targetRate, targetSigned;
    std::vector<uint8_t> expected;
  };
  // Going to 8 bits keeps the high byte, and a change of signedness flips the top bit: 0x1234
  // gives 0x12, then 0x92. Stereo to mono averages, (10 + 20) / 2 = 15, while mono to stereo
  // repeats the sample. Going to 16 bits puts the byte on top, so 0xFF becomes 0xFF00, or 0x7F00
  // when signed. Rates change by skipping or repeating frames.
  const SCase cases[] = {
      {"16-bit stereo to signed-mismatched 8-bit stereo", 16, 2, 22050, 1, {0x34, 0x12, 0x00, 0xF0, 0xFF, 0x7F, 0x00, 0x80},
       8, 2, 22050, 0, {0x92, 0x70, 0xFF, 0x00}},
      {"8-bit stereo to mono", 8, 2, 11025, 0, {10, 20, 255, 1}, 8, 1, 11025, 0, {15, 128}},
      {"8-bit mono to 16-bit stereo", 8, 1, 11025, 0, {0x80, 0x01}, 16, 2, 11025, 0,
       {0x00, 0x80, 0x00, 0x80, 0x00, 0x01, 0x00, 0x01}},
      {"8-bit unsigned to 16-bit signed", 8, 1, 11025, 0, {0x80, 0xFF}, 16, 1, 11025, 1, {0x00, 0x00, 0x00, 0x7F}},
      {"16-bit stereo to 8-bit mono", 16, 2, 8000, 1, {0x00, 0x40, 0x00, 0x20}, 8, 1, 8000, 1, {0x30}},
      {"16-bit stereo to 16-bit mono", 16, 2, 8000, 1, {0x00, 0x40, 0x00, 0xC0}, 16, 1, 8000, 1, {0x00, 0x00}},
      {"half the rate", 8, 1, 22050, 0, {1, 2, 3, 4, 5, 6}, 8, 1, 11025, 0, {1, 3, 5}},
      {"twice the rate", 8, 1, 11025, 0, {7, 9}, 8, 1, 22050, 0, {7, 7, 9, 9}},
      {"same format, signedness only", 8, 1, 8000, 0, {0x00, 0x80, 0xFF}, 8, 1, 8000, 1, {0x80, 0x00, 0x7F}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // No expected byte is 0xAA, so a byte the conversion fails to write shows up as a difference.
    std::vector<uint8_t> out(c.expected.size(), 0xAA);
    // The count is in target frames: 4 expected bytes of 8-bit stereo are 2 frames.
    const int frames = int(c.expected.size()) / (c.targetBits / 8 * c.targetChannels);
    // The source length is not passed, so the source must be long enough for the frames asked: 3
    // frames at half the rate read from 6.
    convertRecordedAudio(c.sourceBits, c.sourceChannels, c.sourceRate, c.sourceSigned, c.source.data(), c.targetBits,
                         c.targetChannels, c.targetRate, c.targetSigned, out.data(), frames);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(SoundOutput, TheSettingsAreWrittenAndReadBack) {
  wave.playback = {"speakers", "Headphones"};
  wave.capture = {"microphone"};
  setNumberOfSfxChannels(3);
  selectSoundDevice(1);
  setSoundOutputMode(8, 1, 11025);
  setMaxSwSoundLatency(0.25f);
  setSfxChannelVol(1, 0.75f);
  enableSfxChannel(2, 0);
  const std::string path = folder->file("stone.ini");
  {
    CIniFile ini(path.c_str(), "Sound");
    writeSoundSettings(ini);
  }
  const std::string text = folder->read("stone.ini");
  for (const char* line : {"DeviceName=WavOutWrite: Headphones", "Bits=8", "Channels=1", "Hz=11025", "AccelEnabled=2",
                           "MaxSwLatency=0.25", "Mute=0", "SfxChannel2Enabled=0", "SfxChannel1Vol=0.75"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_EQ(text.find("SfxChannel3"), std::string::npos) << "only the game's three channels";
  // A microphone is present, but this test never selects or opens it, and no name is written for
  // it.
  EXPECT_EQ(text.find("RecordingDeviceName"), std::string::npos);

  // Moves the settings away from the saved ones, so that the values checked after reading can only
  // come from the file.
  forgetSoundDeviceLists();
  resetSoundDefaults();
  setSoundOutputMode(16, 2, 22050);
  setMaxSwSoundLatency(0.5f);
  {
    CIniFile ini(path.c_str(), "Sound");
    readSoundSettings(ini);
  }
  EXPECT_EQ(getSelectedSoundDevice(), 1);
  EXPECT_EQ(getSoundBits(), 8);
  EXPECT_EQ(getSoundChannels(), 1);
  EXPECT_EQ(getSoundHz(), 11025);
  EXPECT_FLOAT_EQ(getMaxSwSoundLatency(), 0.25f);
  EXPECT_FLOAT_EQ(getSfxChannelVol(1), 0.75f);
  EXPECT_EQ(isSfxChannelEnabled(2), 0);
}

// The output device's name is matched without regard to case, the recording
// device's name exactly; a name that matches nothing keeps the selection.
TEST_F(SoundOutput, DeviceNamesInTheSettingsSelectTheirDevice) {
  wave.playback = {"speakers", "Headphones"};
  wave.capture = {"line in", "Microphone"};
  struct SCase {
    const char* key;
    const char* value;
    int selected;
  };
  const SCase cases[] = {
      {"DeviceName", "WavOutWrite: Headphones", 1},
      {"DeviceName", "wavoutwrite: HEADPHONES", 1},
      {"DeviceName", "WavOutWrite: Headphone", 0},
      {"RecordingDeviceName", "WavIn: Microphone", 1},
      {"RecordingDeviceName", "wavin: microphone", 0},
      {"RecordingDeviceName", "WavIn: MICROPHONE", 0},
  };
  const std::string path = folder->file("names.ini");
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // Selecting an output device while it is open ends the program, so both are closed before the
    // selection goes back to 0. An expected 0 then means the name matched nothing.
    closeSoundDevice();
    closeRecordingDevice();
    selectSoundDevice(0);
    selectRecordingDevice(0);
    folder->write("names.ini", std::string("[Sound]\n") + c.key + "=" + c.value + "\n");
    CIniFile ini(path.c_str(), "Sound");
    readSoundSettings(ini);
    const bool recording = std::strcmp(c.key, "RecordingDeviceName") == 0;
    // Both selections are checked each time, so a key that moved the other kind of device would be
    // noticed.
    EXPECT_EQ(recording ? getSelectedRecordingDevice() : getSelectedSoundDevice(), c.selected);
    EXPECT_EQ(recording ? getSelectedSoundDevice() : getSelectedRecordingDevice(), 0) << "the other stays";
  }
}

TEST_F(SoundOutput, UnusableSettingsLeaveTheValueAsItWas) {
  setNumberOfSfxChannels(2);
  folder->write("bad.ini",
                "[Sound]\nBits=12\nChannels=9\nHz=96000\nMaxSwLatency=nan\nSfxChannel0Vol=inf\nSfxChannel1Vol=0.5\n"
                "DeviceName=no such card\n");
  // Differs from full volume, so keeping 0.3 shows that the infinite value was skipped and not
  // replaced by a default.
  setSfxChannelVol(0, 0.3f);
  const std::string path = folder->file("bad.ini");
  const std::string log = capturedLog([&] {
    CIniFile ini(path.c_str(), "Sound");
    readSoundSettings(ini);
  });
  EXPECT_EQ(getSoundBits(), 16);
  EXPECT_EQ(getSoundChannels(), 2);
  EXPECT_EQ(getSoundHz(), 22050);
  EXPECT_FLOAT_EQ(getMaxSwSoundLatency(), 0.5f);
  EXPECT_FLOAT_EQ(getSfxChannelVol(0), 0.3f);
  EXPECT_FLOAT_EQ(getSfxChannelVol(1), 0.5f) << "a usable key still counts";
  for (const char* key : {"Bits 12", "Channels 9", "Hz 96000", "MaxSwLatency", "SfxChannel0Vol"})
    EXPECT_NE(log.find(std::string("SOUND: [Sound] ") + key), std::string::npos) << key << " in\n" << log;

  // A finite latency out of range is pulled to the limit, 0.01 to 0.05, whereas the nan above left
  // the old value in place.
  folder->write("latency.ini", "[Sound]\nMaxSwLatency=0.01\nMute=1\n");
  const std::string latency = folder->file("latency.ini");
  CIniFile ini(latency.c_str(), "Sound");
  readSoundSettings(ini);
  EXPECT_FLOAT_EQ(getMaxSwSoundLatency(), 0.05f);
  EXPECT_EQ(isSoundMuted(), 1);
}

}  // namespace
