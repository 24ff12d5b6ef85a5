// The DirectSound output device over the platform's DirectSound layer:
// the driver list, creation and levels, the format and the mix buffer of
// software mixing, the listener and environment, the error texts, and the
// hardware samples and sounds of levels 1 and 2. The layer records every
// call and mixes only when asked (no SDL device), and its simulated drivers
// stand for hardware ones.
#include "sound/dsound_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dsound.h"
#include "sound/mixer.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace ds = plat::ds;

namespace {

int dsCountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string dsFloatWord(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", bits);
  return text;
}

class DirectSound : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ds::setManualMixing(true);
    ds::setRecording(folder->file("calls.txt").c_str());
  }
  void TearDown() override {
    closeSoundDevice();
    enableHwSoundMixing(2);
    ds::clearFailures();
    ds::setRecording(nullptr);
    ds::setManualMixing(false);
    unsetenv("DUNECREST_DSOUND_SIMULATE");
    forgetSoundDeviceLists();
    SoundTest::TearDown();
  }
  // Lists the drivers of the description (null: the SDL devices).
  void simulate(const char* description) {
    closeSoundDevice();
    if (description)
      setenv("DUNECREST_DSOUND_SIMULATE", description, 1);
    else
      unsetenv("DUNECREST_DSOUND_SIMULATE");
    forgetSoundDeviceLists();
  }
  // Opens the first DirectSound device of the list.
  SoundDevice* openDirectSound(const char* description, int accel = 2) {
    simulate(description);
    enableHwSoundMixing(accel);
    for (int i = 0; i < getNumSoundDevices(); ++i) {
      SoundDeviceInfo info;
      getSoundDeviceInfo(i, &info);
      if (info.kind != 1) continue;
      selectSoundDevice(i);
      EXPECT_EQ(openSoundDevice(), 1);
      return openedSoundDevice();
    }
    ADD_FAILURE() << "no DirectSound device listed";
    return nullptr;
  }
  std::string calls() { return folder->read("calls.txt"); }
  void forgetCalls() { folder->write("calls.txt", ""); }
};

// ---------------------------------------------------------------- driver list and creation

TEST_F(DirectSound, TheDriverListStopsAtTwelve) {
  simulate("hw,hw,hw,hw,hw,hw,hw,hw,hw,hw,hw,hw,hw3d:4");
  SoundDeviceInfo info;
  ASSERT_EQ(getDirectSoundDeviceInfo(11, &info), 1);
  EXPECT_EQ(getDirectSoundDeviceInfo(12, &info), 0);
  EXPECT_EQ(getDirectSoundDeviceInfo(-1, &info), 0);
  EXPECT_EQ(getDirectSoundState().driverCount, 12);
  ASSERT_EQ(getDirectSoundDeviceInfo(0, &info), 1);
  EXPECT_STREQ(info.name, "DirectSound: Simulated hardware mixing driver 1");
  EXPECT_EQ(info.kind, 1);
  EXPECT_EQ(info.index, 0);
  EXPECT_EQ(info.hwLevel, 1);
  EXPECT_EQ(info.isDefaultDriver, 1);
  EXPECT_EQ(info.emulated, 0);
  ASSERT_EQ(getDirectSoundDeviceInfo(5, &info), 1);
  EXPECT_EQ(info.isDefaultDriver, 0);
  EXPECT_EQ(info.index, 5);
}

TEST_F(DirectSound, SdlDevicesAreEmulatedDriversAndWaveOutStaysTheDefault) {
  simulate(nullptr);
  SoundDeviceInfo info;
  ASSERT_EQ(getDirectSoundDeviceInfo(0, &info), 1);
  EXPECT_EQ(std::string(info.name).rfind("DirectSound: ", 0), 0u) << info.name;
  EXPECT_EQ(info.emulated, 1);
  EXPECT_EQ(info.hwLevel, 0);
  EXPECT_EQ(info.isDefaultDriver, 1);
  const int def = getDefaultSoundDevice();
  ASSERT_GE(def, 0);
  getSoundDeviceInfo(def, &info);
  EXPECT_EQ(info.kind, 0) << "wave-out is the default beside emulated drivers";
  ASSERT_NE(openDirectSound(nullptr), nullptr);
  EXPECT_EQ(getHwSoundMixingLevel(), 0);
}

TEST_F(DirectSound, RamLinesAndForcedSoftwareSamplesFollowTheLastHardwareDriver) {
  struct Case {
    const char* drivers;
    int forced;
    const char* lastLine;
  };
  const Case cases[] = {
      {"hw:64,hw", 1, "SOUND: No onboard RAM detected.  Forcing samples to load in system memory.\n"},
      {"hw,hw3d:8:64,emulated", 0,
       "SOUND: Onboard RAM detected.  Samples will be loaded into available onboard memory.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drivers);
    simulate(c.drivers);
    const std::string log = capturedLog([] { getDirectSoundDeviceInfo(0, nullptr); });
    EXPECT_EQ(getDirectSoundState().forceSoftwareSamples, c.forced);
    const size_t at = log.rfind("SOUND: ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at), c.lastLine);
    EXPECT_EQ(dsCountOf(log, "onboard RAM detected") + dsCountOf(log, "Onboard RAM detected"), 2);
  }
}

TEST_F(DirectSound, LevelsFollowTheDriverTheSettingAndTheListener) {
  struct Case {
    const char* drivers;
    int accel;
    int level;
  };
  const Case cases[] = {
      {"emulated", 2, 0}, {"hw", 2, 1}, {"hw", 0, 0}, {"hw3d:8", 2, 2}, {"hw3d:8", 1, 1}, {"hw3d:8", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drivers << " AccelEnabled " << c.accel);
    ASSERT_NE(openDirectSound(c.drivers, c.accel), nullptr);
    EXPECT_EQ(getHwSoundMixingLevel(), c.level);
    EXPECT_EQ(getDirectSoundState().hasListener, c.level == 2 ? 1 : 0) << "level 2 exactly with a listener";
    closeSoundDevice();
  }
}

TEST_F(DirectSound, ThePrimaryBufferIsRetriedWithout3dControl) {
  simulate("hw3d:8");
  ds::failCall("createBuffer", ds::kErrControlUnavail, 1);
  SoundDevice* created = nullptr;
  std::string log = capturedLog([&] { created = createDirectSoundDevice(0); });
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(dsCountOf(log, "SOUND: DirectSux: Unable to Create the primary buffer.  (DSERR_CONTROLUNAVAIL: The control "
                         "-- volume, pan, and so on -- requested by the caller is not available.)"),
            1)
      << log;
  const std::string recorded = calls();
  EXPECT_NE(recorded.find("createBuffer flags=0x11 bytes=0 -> buffer-1 = 0x8878001e"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("createBuffer flags=0x1 bytes=0 -> buffer0 = 0x00000000"), std::string::npos) << recorded;
  EXPECT_EQ(getDirectSoundState().hasListener, 0) << "no 3D control, no listener";
  created->close();
  ds::failCall("createBuffer", ds::kErrOutOfMemory, 2);
  log = capturedLog([] { EXPECT_EQ(createDirectSoundDevice(0), nullptr); });
  EXPECT_EQ(dsCountOf(log, "Unable to Create the primary buffer"), 2);
  EXPECT_EQ(getDirectSoundState().open, 0) << "a failed creation closes the device";
}

// ---------------------------------------------------------------- format and software mixing

TEST_F(DirectSound, SetModeSetsSpeakersAndReadsTheFormatBack) {
  SoundDevice* device = openDirectSound("emulated");
  ASSERT_NE(device, nullptr);
  struct Case {
    int channels;
    const char* speakers;  // null: no speaker call
    int formatChannels;
  };
  const Case cases[] = {{1, "setSpeakerConfig 2 ", 1}, {2, "setSpeakerConfig 4 ", 2}, {3, "setSpeakerConfig 5 ", 2},
                        {0, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    forgetCalls();
    int mixFrames = -1;
    const int result = device->setMode(16, c.channels, 22050, &mixFrames);
    const std::string recorded = calls();
    if (c.speakers) {
      EXPECT_NE(recorded.find(c.speakers), std::string::npos) << recorded;
    } else {
      EXPECT_EQ(recorded.find("setSpeakerConfig"), std::string::npos) << recorded;
    }
    if (c.formatChannels > 0) {
      ASSERT_EQ(result, 1);
      EXPECT_NE(recorded.find("setFormat 1/" + std::to_string(c.formatChannels) + "/22050/16 = 0x00000000"),
                std::string::npos)
          << recorded;
      EXPECT_EQ(getDirectSoundState().channels, c.formatChannels);
      EXPECT_EQ(getSoundChannels(), c.formatChannels) << "the mixer makes what the buffer holds";
      EXPECT_EQ(mixFrames, 1392);
      EXPECT_EQ(getDirectSoundState().hasPropertySet, 1);
    } else {
      EXPECT_EQ(result, 0) << "no channels is no format";
      EXPECT_EQ(getDirectSoundState().hasMixBuffer, 0) << "the failure releases the mix buffer";
    }
  }
}

TEST_F(DirectSound, SegmentsAreAnEighthOfTheLatencyRoundedUpToSixteenFrames) {
  SoundDevice* device = openDirectSound("emulated");
  ASSERT_NE(device, nullptr);
  struct Case {
    float latency;
    int rate, frames;
  };
  const Case cases[] = {{0.5f, 22050, 1392}, {0.5f, 44100, 2768}, {0.05f, 22050, 144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latency << " s at " << c.rate);
    setMaxSwSoundLatency(c.latency);
    int mixFrames = 0;
    ASSERT_EQ(device->setMode(16, 2, c.rate, &mixFrames), 1);
    EXPECT_EQ(mixFrames, c.frames);
    EXPECT_EQ(getDirectSoundState().segmentBytes, c.frames * 4);
    EXPECT_EQ(getDirectSoundState().hasMixBuffer, 1);
  }
}

TEST_F(DirectSound, HardwareLevelsHaveNoMixBuffer) {
  for (const char* drivers : {"hw", "hw3d:8"}) {
    SCOPED_TRACE(drivers);
    SoundDevice* device = openDirectSound(drivers);
    ASSERT_NE(device, nullptr);
    int mixFrames = -1;
    ASSERT_EQ(device->setMode(16, 2, 22050, &mixFrames), 1);
    EXPECT_EQ(mixFrames, 0);
    EXPECT_EQ(getDirectSoundState().hasMixBuffer, 0);
    closeSoundDevice();
  }
}

TEST_F(DirectSound, PollKeepsTheMixBufferSevenToEightSegmentsAhead) {
  ASSERT_NE(openDirectSound("emulated"), nullptr);
  ASSERT_EQ(startSound(), 1);
  const SDirectSoundState state = getDirectSoundState();
  ASSERT_EQ(state.framesPerSegment, 1392);
  EXPECT_EQ(state.nextSegment, 0) << "all 8 filled at the start";
  const std::string lockLine = "lock 0 " + std::to_string(state.segmentBytes) + " ";
  EXPECT_EQ(dsCountOf(calls(), lockLine), 1);
  std::vector<int16_t> out(size_t(state.framesPerSegment) * 2 * 8);
  struct Step {
    double segments;  // played before the poll
    int next;
  };
  const Step steps[] = {{1.5, 1}, {6.0, 7}, {1.0, 0}, {0.25, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.segments);
    ds::mixOutput(out.data(), int(s.segments * state.framesPerSegment));
    lockSound();
    openedSoundDevice()->poll();
    EXPECT_EQ(getDirectSoundState().nextSegment, s.next);
    unlockSound();
  }
  const std::string recorded = calls();
  EXPECT_EQ(dsCountOf(recorded, ".lock "), 8 + 1 + 6 + 1) << "every segment filled once as it was played";
  EXPECT_NE(recorded.find(".play 1 = 0x00000000"), std::string::npos) << "the mix buffer loops";
}

// ---------------------------------------------------------------- listener, environment, errors

TEST_F(DirectSound, ListenerValuesAreDeferredAndTheDistanceFactorIsInMetres) {
  SoundDevice* device = openDirectSound("hw3d:8");
  ASSERT_NE(device, nullptr);
  forgetCalls();
  device->setDistanceFactor(1.0f);
  device->setListenerPosition(1, 2, 3);
  device->setListenerOrientation(1, 0, 0, 0, 1, 0, 0, 0, 1);
  device->commit3dSettings();
  const std::string recorded = calls();
  EXPECT_NE(recorded.find("listener.setDistanceFactor 0.3048 immediate"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("listener.setPosition 1 2 3 deferred"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("listener.setOrientation 0 0 1 0 1 0 deferred"), std::string::npos)
      << "front is the third vector, top the second: " << recorded;
  EXPECT_NE(recorded.find("listener.commitDeferredSettings = 0x00000000"), std::string::npos) << recorded;
}

// Every change flush ends by committing the listener's deferred settings,
// also one in which nothing moved.
TEST_F(DirectSound, EveryChangeFlushEndsWithACommit) {
  ASSERT_NE(openDirectSound("hw3d:8"), nullptr);
  ASSERT_EQ(getHwSoundMixingLevel(), 2);
  lockSound();
  unlockSound();
  forgetCalls();
  for (int flush = 0; flush < 3; ++flush) {
    lockSound();
    lockSound();
    unlockSound();  // not the outermost: no flush
    unlockSound();
  }
  const std::string recorded = calls();
  EXPECT_EQ(dsCountOf(recorded, "listener.commitDeferredSettings = 0x00000000"), 3) << recorded;
  EXPECT_EQ(dsCountOf(recorded, "listener.set"), 0) << "nothing moved, nothing else is sent: " << recorded;
}

TEST_F(DirectSound, TheEnvironmentIsTheReverbRecordAfterEnvironmentZero) {
  SoundDevice* device = openDirectSound("emulated");
  ASSERT_NE(device, nullptr);
  int mixFrames = 0;
  ASSERT_EQ(device->setMode(16, 2, 22050, &mixFrames), 1);
  const std::string voice = calls();
  EXPECT_NE(voice.find("propertySet.set voice-manager 0 {0x00000001}"), std::string::npos) << voice;
  forgetCalls();
  SoundEnvironment environment;
  environment.values[0] = 0.5f;
  environment.values[1] = 1.49f;
  environment.values[2] = 0.25f;
  device->setEnvironment(environment);
  const std::string expected = "propertySet.set eax-reverb 0 {0x00000000 " + dsFloatWord(0.5f) + " " + dsFloatWord(1.49f) +
                               " " + dsFloatWord(0.25f) + "}";
  EXPECT_NE(calls().find(expected), std::string::npos) << calls();
}

TEST_F(DirectSound, EveryResultHasItsText) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {0, "DS_OK: The request completed successfully."},
      {0x8878000A, "DSERR_ALLOCATED: The request failed because resources, such as a priority level, were already in use by another caller."},
      {0x88780082, "DSERR_ALREADYINITIALIZED: The object is already initialized."},
      {0x88780064, "DSERR_BADFORMAT: The specified wave format is not supported."},
      {0x88780096, "DSERR_BUFFERLOST: The buffer memory has been lost and must be restored."},
      {0x8878001E, "DSERR_CONTROLUNAVAIL: The control -- volume, pan, and so on -- requested by the caller is not available."},
      {0x80004005, "DSERR_GENERIC: An undetermined error occurred inside the DirectSound\xae subsystem."},
      {0x88780032, "DSERR_INVALIDCALL: This function is not valid for the current state of this object."},
      {0x80070057, "DSERR_INVALIDPARAM: An invalid parameter was passed to the returning function."},
      {0x80040110, "DSERR_NOAGGREGATION: The object does not support aggregation."},
      {0x88780078, "DSERR_NODRIVER: No sound driver is available for use."},
      {0x80004002, "DSERR_NOINTERFACE: The requested interface is not available."},
      {0x887800A0, "DSERR_OTHERAPPHASPRIO: Another application has a higher priority level, preventing this call from succeeding"},
      {0x8007000E, "DSERR_OUTOFMEMORY: The DirectSound subsystem could not allocate sufficient memory to complete the caller\x92s request."},
      {0x88780046, "DSERR_PRIOLEVELNEEDED: The caller does not have the priority level required for the function to succeed."},
      {0x887800AA, "DSERR_UNINITIALIZED: DirectSound has not been initialized correctly."},
      {0x80004001, "DSERR_UNSUPPORTED: The function called is not supported at this time."},
      {0x88780001, "DSERR_ELIFINO: Unknown error status code."},
      {1, "DSERR_ELIFINO: Unknown error status code."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(dsErrorText(c.code), c.text);
  }
  EXPECT_NE(std::string(dsErrorText(0x80004005)).find('\xae'), std::string::npos);
  EXPECT_EQ(std::string(dsErrorText(0x80004005)).find("\xc2\xae"), std::string::npos) << "Windows-1252, not UTF-8";
  EXPECT_EQ(checkDsResult(0, "do nothing"), 1);
  const std::string log = capturedLog([] { EXPECT_EQ(checkDsResult(0x80070057, "do it"), 0); });
  EXPECT_EQ(log, "SOUND: DirectSux: Unable to do it.  (DSERR_INVALIDPARAM: An invalid parameter was passed to the "
                 "returning function.)\n");
}

// ---------------------------------------------------------------- hardware samples and sounds

TEST(DirectSoundConversions, GainToVolumeAndFrequencyClamp) {
  struct GainCase {
    float gain;
    int32_t volume;
  };
  const GainCase gains[] = {{0.5f, -603}, {0.1f, -2001}, {0.0f, -10000}, {-1.0f, -10000},
                            {1.0f, 0},    {3.0f, 0},     {1e-6f, -10000}};
  for (const GainCase& c : gains) {
    SCOPED_TRACE(c.gain);
    EXPECT_EQ(gainToDsVolume(c.gain), c.volume);
  }
  struct FrequencyCase {
    float hertz;
    int32_t value;
  };
  const FrequencyCase frequencies[] = {{22050.9f, 22050}, {50.0f, 100}, {250000.0f, 100000}, {-5.0f, 100}};
  for (const FrequencyCase& c : frequencies) {
    SCOPED_TRACE(c.hertz);
    EXPECT_EQ(clampDsFrequency(c.hertz), c.value);
  }
}

// A device at a hardware level with one sample of 100 frames of 16-bit mono.
class DirectSoundHw : public DirectSound {
 protected:
  void open(const char* drivers) {
    device = openDirectSound(drivers);
    ASSERT_NE(device, nullptr);
    info.bitsPerSample = 16;
    info.channels = 1;
    info.rate = 22050;
    info.length = 100;
    sample.bitsPerSample = 16;
    sample.channels = 1;
    sample.rate = 22050;
    sample.length = sample.allocFrames = 100;
    sampleHandle = device->allocateSample(&info);
    ASSERT_NE(sampleHandle, 0);
    lockSound();
  }
  void TearDown() override {
    if (soundIsLocked()) unlockSound();
    DirectSound::TearDown();
  }
  // A slot playing the sample on a new sound.
  SfxSlot& slotOnNewSound(int index = 0) {
    SfxSlot& slot = slots[index];
    slot.sample = &sample;
    slot.deviceHandle = device->allocateSfx(sampleHandle);
    EXPECT_NE(slot.deviceHandle, 0);
    return slot;
  }

  SoundDevice* device = nullptr;
  SampleInfo info;
  SfxSample sample;
  int sampleHandle = 0;
  SfxSlot slots[4];
};

TEST_F(DirectSoundHw, LevelOneSendsTheLoudestChannelAsVolumeAndTheirRatioAsPan) {
  open("hw");
  SfxSlot& slot = slotOnNewSound();
  struct Case {
    float left, right;
    const char* volume;
    const char* pan;
  };
  const Case cases[] = {
      {0.25f, 1.0f, "setVolume 0 ", "setPan 1204 "},
      {0.0f, 0.5f, "setVolume -603 ", "setPan 10000 "},
      {0.5f, 0.5f, "setVolume -603 ", "setPan 0 "},
      {1.0f, 0.25f, "setVolume 0 ", "setPan -1205 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
    slot.channelVolume[0] = c.left;
    slot.channelVolume[1] = c.right;
    forgetCalls();
    EXPECT_EQ(device->setSfxPos(&slot, 0xFFFFFFFFu), 1);
    const std::string recorded = calls();
    EXPECT_NE(recorded.find(c.volume), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(c.pan), std::string::npos) << recorded;
  }
}

TEST_F(DirectSoundHw, ValuesWithinOneOfTheLastSentAreNotSentAgain) {
  open("hw");
  SfxSlot& slot = slotOnNewSound();
  slot.channelVolume[0] = slot.channelVolume[1] = 0.5f;  // -603
  ASSERT_EQ(device->setSfxPos(&slot, 0xFFFFFFFFu), 1);
  struct Case {
    float gain;
    bool sent;
  };
  // -604 is within 1 of -603; -606 is not.
  const Case cases[] = {{0.4995f, false}, {0.4985f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    slot.channelVolume[0] = slot.channelVolume[1] = c.gain;
    forgetCalls();
    slot.changeFlags = kChangeVolume | kChangeStartPending;
    EXPECT_EQ(device->setSfxPos(&slot, kChangeVolume), 1);
    EXPECT_EQ(calls().find("setVolume") != std::string::npos, c.sent) << calls();
    EXPECT_EQ(slot.changeFlags, uint32_t(kChangeStartPending)) << "the mask's bits are done, start pending stays";
  }
}

TEST_F(DirectSoundHw, ThirtySoundsAtMostAndSixtyFourSamples) {
  open("hw");
  for (int i = 1; i < kHwSampleEntries; ++i) ASSERT_NE(device->allocateSample(&info), 0) << i;
  std::string log = capturedLog([&] { EXPECT_EQ(device->allocateSample(&info), 0); });
  EXPECT_EQ(log, "") << "a full sample table is not an error";
  for (int i = 0; i < kHwSfxEntries; ++i) ASSERT_EQ(device->allocateSfx(sampleHandle), i + 1);
  log = capturedLog([&] { EXPECT_EQ(device->allocateSfx(sampleHandle), 0); });
  EXPECT_EQ(log, "DirectSoundDevice::allocateSfx - no free buffers\n");
}

TEST_F(DirectSoundHw, TheFirstSoundPlaysTheSampleBufferTheOthersDuplicates) {
  open("hw");
  const int a = device->allocateSfx(sampleHandle);
  const int b = device->allocateSfx(sampleHandle);
  const int c = device->allocateSfx(sampleHandle);
  int own[3], prev = 0, next = 0, s = 0;
  getHwSfxLinks(a, &s, nullptr, nullptr, &own[0]);
  getHwSfxLinks(b, nullptr, nullptr, nullptr, &own[1]);
  getHwSfxLinks(c, nullptr, &prev, &next, &own[2]);
  EXPECT_EQ(s, sampleHandle);
  EXPECT_EQ(own[0], 1);
  EXPECT_EQ(own[1], 0);
  EXPECT_EQ(own[2], 0);
  EXPECT_EQ(getHwSampleFirstSfx(sampleHandle), c) << "new sounds go to the head";
  EXPECT_EQ(prev, 0);
  EXPECT_EQ(next, b);
  EXPECT_EQ(dsCountOf(calls(), "duplicateBuffer"), 2);
  forgetCalls();
  ASSERT_EQ(freeHwSfx(a), 1);
  EXPECT_EQ(dsCountOf(calls(), ".release -> 0"), 0) << "the sample's own buffer stays";
  getHwSfxLinks(b, nullptr, nullptr, &next, nullptr);
  EXPECT_EQ(next, 0) << "unlinked from the list";
  const int d = device->allocateSfx(sampleHandle);
  EXPECT_EQ(d, a) << "the first free entry";
  getHwSfxLinks(d, nullptr, nullptr, nullptr, &own[0]);
  EXPECT_EQ(own[0], 1) << "takes the sample's own buffer again";
  forgetCalls();
  ASSERT_EQ(freeHwSfx(b), 1);
  EXPECT_EQ(dsCountOf(calls(), ".release -> 0"), 1) << "a duplicate is released";
}

TEST_F(DirectSoundHw, KillingAFreedSoundLogsAndChangesNothing) {
  open("hw");
  SfxSlot& slot = slotOnNewSound();
  const int handle = slot.deviceHandle;
  device->killSfx(&slot);
  EXPECT_EQ(isValidHwSfx(handle), 0);
  SfxSlot& other = slotOnNewSound(1);
  EXPECT_EQ(other.deviceHandle, handle);
  slot.deviceHandle = handle + 1;  // a handle no sound holds
  const std::string log = capturedLog([&] { device->killSfx(&slot); });
  EXPECT_EQ(log, "SOUND: DirectSoundDevice::killSfx - handle wasn't valid, call ignored\n");
  EXPECT_EQ(isValidHwSfx(handle), 1);
}

TEST_F(DirectSoundHw, LockingTheLastFramesClearsTheLastThirtyTwoBytes) {
  open("hw");
  uint8_t* all = static_cast<uint8_t*>(device->lockSample(sampleHandle, 0, 100));
  ASSERT_NE(all, nullptr);
  std::memset(all, 0xFF, 200 - 32);  // the last 32 bytes were cleared by this lock
  device->unlockSample(sampleHandle, 0, 100);
  all = static_cast<uint8_t*>(device->lockSample(sampleHandle, 0, 84));
  ASSERT_NE(all, nullptr);
  std::memset(all, 0xFF, 168);
  device->unlockSample(sampleHandle, 0, 84);
  uint8_t* last = static_cast<uint8_t*>(device->lockSample(sampleHandle, 90, 10));
  ASSERT_NE(last, nullptr);
  for (int i = -12; i < 20; ++i) EXPECT_EQ(last[i], 0) << "byte " << 180 + i;
  EXPECT_EQ(last[-13], 0xFF) << "byte 167 is before the last 32";
  EXPECT_EXIT(device->lockSample(sampleHandle, 0, 1), testing::ExitedWithCode(1),
              "DirectSoundDevice::lockSample - already locked!");
  device->unlockSample(sampleHandle, 0, 0);
  EXPECT_EQ(device->lockSample(99, 0, 1), nullptr);
  EXPECT_EQ(device->lockSample(sampleHandle, 100, 1), nullptr) << "nothing past the end";
  EXPECT_EXIT(device->unlockSample(65, 0, 0), testing::ExitedWithCode(1),
              "DirectSoundDevice::unlockSample - Can't unlock invalid handle: 65");
}

TEST_F(DirectSoundHw, ABadFormatPlayIsRetriedAtTheBuffersOwnRate) {
  open("hw");
  SfxSlot& slot = slotOnNewSound();
  slot.channelVolume[0] = slot.channelVolume[1] = 0.5f;
  slot.effectiveFrequency = 2.0f;
  slot.options.frequency = 2.0f;
  ds::failCall("play", ds::kErrBadFormat, 1);
  forgetCalls();
  const std::string log = capturedLog([&] { EXPECT_EQ(device->startSfx(&slot), 1); });
  const std::string recorded = calls();
  const char* order[] = {"setVolume -603 ",      "setFrequency 44100 ", "play 0 = 0x88780064", "setFrequency 0 ",
                         "setVolume -10000 ",    "play 0 = 0x00000000", "setCurrentPosition 0 ",
                         "setVolume -603 "};
  size_t at = 0;
  for (const char* step : order) {
    SCOPED_TRACE(step);
    const size_t found = recorded.find(step, at);
    ASSERT_NE(found, std::string::npos) << recorded;
    at = found + 1;
  }
  EXPECT_EQ(dsCountOf(recorded, "setFrequency 44100"), 1) << "the same frequency is not sent again";
  EXPECT_EQ(log, "") << "the retry worked";
  EXPECT_EQ(device->getSfxStatus(&slot), 1);
  ds::failCall("play", ds::kErrGeneric, 1);
  const std::string failed = capturedLog([&] { EXPECT_EQ(device->startSfx(&slot), 0); });
  EXPECT_NE(failed.find("Unable to Play hardware sfx secondary buffer"), std::string::npos) << failed;
}

TEST_F(DirectSoundHw, LevelTwoHandsPositionsAndDistancesToTheBuffer) {
  open("hw3d:8");
  ASSERT_EQ(getHwSoundMixingLevel(), 2);
  SfxSlot& slot = slotOnNewSound();
  slot.options.position[0] = 100;
  slot.options.refDist = 20;
  slot.options.maxDist = 1000;
  slot.options.volume = 0.5f;
  setSfxChannelVol(0, 0.5f);
  forgetCalls();
  ASSERT_EQ(device->setSfxPos(&slot, 0xFFFFFFFFu), 1);
  std::string recorded = calls();
  for (const char* line : {"3d.setPosition 100 0 0 deferred", "setVolume -603 ", "3d.setMode 0 deferred",
                           "3d.setMinDistance 10 deferred", "3d.setMaxDistance 500 deferred"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(recorded.find(line), std::string::npos) << recorded;
  }
  // Non-positional: no 3D processing, the channel volume is a gain.
  slot.options.flags = kSfxNonPositional;
  forgetCalls();
  ASSERT_EQ(device->setSfxPos(&slot, 0xFFFFFFFFu), 1);
  recorded = calls();
  EXPECT_NE(recorded.find("setVolume -1205 "), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("3d.setMode 2 deferred"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("3d.setMinDistance 20 deferred"), std::string::npos) << recorded;
  setSfxChannelVol(0, 1.0f);
}

// The whole way at level 1: a sample loaded into a buffer of its own, a
// sound to the right started, and the layer's mix louder on the right.
TEST_F(DirectSound, ASoundAtLevelOnePlaysFromItsOwnBufferPannedToItsSide) {
  std::vector<int16_t> tone(2205);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(i % 20 < 10 ? 12000 : -12000);
  writeWav16("square.wav", tone);
  ASSERT_NE(openDirectSound("hw"), nullptr);
  ASSERT_EQ(getHwSoundMixingLevel(), 1);
  ASSERT_EQ(startSound(), 1);
  ASSERT_NE(startSfxAt("square.wav", 10, 0, 0), 0u);  // the unlock sends and starts it
  const std::string recorded = calls();
  EXPECT_NE(recorded.find("createBuffer flags=0xe8 bytes=4410 format=1/1/22050/16"), std::string::npos)
      << "frequency, pan and volume control, in software memory: " << recorded;
  std::vector<int16_t> out(2 * 1000);
  ds::mixOutput(out.data(), 1000);
  double left = 0, right = 0;
  for (size_t i = 0; i < out.size(); i += 2) {
    left += std::abs(out[i]);
    right += std::abs(out[i + 1]);
  }
  EXPECT_GT(left, 0.0);
  // The ears are a foot apart: 20 / 9.5 against 20 / 10.5, held to 1 by DirectSound's volume.
  EXPECT_GT(right, left * 1.05);
  EXPECT_NEAR(right / 1000.0, 12000.0, 10.0) << "the louder side whole";
}

}  // namespace
