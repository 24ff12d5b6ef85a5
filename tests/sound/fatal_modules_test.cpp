// The modules the sound system's fatal reports name: the interface, samples,
// mixer, lock and output ("sndmain"), the DirectSound device ("snddx"), the
// MP3 decoder ("mp3") and the game's sound object ("trucksfx"). Each case
// raises one report and reads the file line under its text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dsound.h"
#include "sound/dsound_device.h"
#include "sound/mixer.h"
#include "sound/mp3_decoder.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace {

using ::testing::ExitedWithCode;

// The literal text as a pattern of the death test's regular expressions.
std::string literalPattern(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    // An escaped character keeps its literal meaning, so "Can't open empty.mp3" becomes "Can't
    // open empty\.mp3" and the dot no longer matches any character. The backslash is in the set
    // too, and one pass over the text means nothing gets escaped twice.
    if (std::strchr("\\^$.|?*+()[]{}", c)) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The fixture lays out the files that the loading cases trip over. EXPECT_EXIT runs each raise in
// a child process, so the slots, samples and locks that a case leaves in disorder never reach the
// next case.
class SoundModuleDeathTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ds::setManualMixing(true);
    writeWav16("beep.wav", std::vector<int16_t>(2205, 1000));
    writeSoundText("twice.sfx", "refDist = 10\nrefDist = 12\n");
    writeSoundText("odd.sfx", "wobble = 3\n");
    // The two broken MP3 files fail at different stages: the empty one gives "Can't open", while
    // the one that has bytes but no audio gets as far as "Error preparing to decode".
    writeSound("empty.mp3", {});
    writeSoundText("noise.mp3", "no audio here");
    writeSoundText("beep.xyz", "not a sound");
  }
  void TearDown() override {
    while (soundLockDepth() > 0) unlockSound();
    closeSoundDevice();
    // enableHwSoundMixing is itself fatal while a device is open, as one of the cases shows, so
    // the device has to be closed before this.
    enableHwSoundMixing(2);
    ds::setManualMixing(false);
    unsetenv("DUNECREST_DSOUND_SIMULATE");
    // The lists are forgotten after the variable is gone, so that a list made with the simulated
    // device does not carry over into later tests.
    forgetSoundDeviceLists();
    SoundTest::TearDown();
  }
};

// A DirectSound device with hardware 3D mixing, opened through the output list.
SoundDevice* openHardwareDirectSound() {
  setenv("DUNECREST_DSOUND_SIMULATE", "hw3d:4", 1);
  forgetSoundDeviceLists();
  // The level must be set before the device opens, because changing it afterwards raises a fatal
  // report.
  enableHwSoundMixing(2);
  for (int i = 0; i < getNumSoundDevices(); ++i) {
    SoundDeviceInfo info;
    getSoundDeviceInfo(i, &info);
    if (info.kind != 1) continue;
    selectSoundDevice(i);
    // A DirectSound entry that fails to open is not the end: the loop goes on to the next entry of
    // the list.
    if (openSoundDevice()) return openedSoundDevice();
  }
  std::fprintf(stderr, "no DirectSound device\n");
  // Exit code 2 differs from the 1 that a fatal report gives, so a case that finds no device fails
  // instead of passing for a report.
  std::exit(2);
}

// Kills slot 0 under the lock while it plays the sample "x" with that use
// count, streamed for that slot (-1: cached whole).
void killSlotPlaying(SfxSample& sample, int useCount, int streamSlot) {
  // Without the lock, kill would stop at its "must be locked!" report and never reach the checks
  // on the sample.
  lockSound();
  std::strcpy(sample.name, "x");
  sample.useCount = useCount;
  sample.streamSlot = streamSlot;
  gSfxSlots[0].sample = &sample;
  // The slot killed is always 0, and each caller breaks one rule: a use count of 0 is out of
  // balance, a count of 2 is too many for a sample streamed for slot 0, and a stream slot of 5
  // does not match slot 0.
  gSfxSlots[0].kill();
}

TEST_F(SoundModuleDeathTest, EveryFatalReportNamesItsModule) {
  // Static storage lets the lambdas below use both objects without a capture.
  static SfxSample sample;
  static SampleInfo info;
  struct SCase {
    const char* report;
    const char* module;
    std::function<void()> raise;
  };
  const SCase cases[] = {
      // The sound interface.
      {"setNextSfxChannel - invalid channel index: 32", "sndmain", [] { setNextSfxChannel(32); }},
      {"pushSfxOptions - stack full", "sndmain",
       [] {
         // One of these pushes overflows the stack, and the report ends the process there.
         for (int i = 0; i < 8; ++i) pushSfxOptions();
       }},
      {"popSfxOptions - stack empty", "sndmain", [] { popSfxOptions(); }},
      {"setNextSfxUserData - invalid user data index: 2", "sndmain", [] { setNextSfxUserData(2, 0); }},
      {"setSfxUserData - invalid user data index: -1", "sndmain", [] { setSfxUserData(64, -1, 0); }},
      {"setNumberOfSfxChannels - too many!", "sndmain", [] { setNumberOfSfxChannels(33); }},
      {"selectListener - invalid listener index: 2", "sndmain", [] { selectListener(2); }},
      {"SfxSlot::kill - must be locked!", "sndmain", [] { gSfxSlots[0].kill(); }},
      {"SfxSlot::kill - ref count out of balance!", "sndmain", [] { killSlotPlaying(sample, 0, -1); }},
      {"refCount for streaming Sfx x > 1", "sndmain", [] { killSlotPlaying(sample, 2, 0); }},
      {"streaming sample sfx index mismatch on x", "sndmain", [] { killSlotPlaying(sample, 1, 5); }},
      // The mixer.
      {"SfxSlot::compute - must be locked!", "sndmain", [] { gSfxSlots[0].compute(0); }},
      {"SfxSlot::mix - must be locked!", "sndmain", [] { gSfxSlots[0].mix(SMixTarget{}); }},
      {"SfxSlot::kill - must be locked!", "sndmain", [] { nextMixingBuffer(); }},
      {"nextMixingBuffer - shouldn't have any data pending!", "sndmain",
       [] {
         // The lock comes first because an unlocked nextMixingBuffer stops at the kill report, as
         // the case above expects.
         lockSound();
         // No device is opened in this case, so the mixing buffers are allocated by hand.
         allocMixBuffers(256, kMixBlocks);
         nextMixingBuffer();
         // The first call leaves a mixed block that nobody consumes, and the second call finds it
         // still pending.
         nextMixingBuffer();
       }},
      {"pollSfx - must be locked!", "sndmain", [] { pollSfx(nullptr, 16, 2, 22050, 1, 4); }},
      {"convertMixBufToOutput - invalid bits: 12", "sndmain",
       [] {
         // One real value and one real output give the conversion valid pointers, so the depth of
         // 12 is the only thing wrong with the call.
         float source = 0;
         int16_t output = 0;
         convertMixBufToOutput(&source, &output, 12, 1, 2);
       }},
      {"generateSilence - invalid bit depth!", "sndmain",
       [] {
         int16_t output = 0;
         generateSilence(&output, 12, 1);
       }},
      {"SfxSlot::seek - no sample?!", "sndmain", [] { gSfxSlots[0].seek(); }},
      {"SfxSlot::updatePlaybackPos - no samplePtr", "sndmain", [] { gSfxSlots[0].updatePlaybackPos(0); }},
      {"SfxSlot::updatePlaybackPos - invalid buffer position", "sndmain",
       [] {
         sample.allocFrames = 100;
         // With a sample set, the check of the previous case passes, and position 101 then lies
         // beyond the 100 allocated frames.
         gSfxSlots[0].sample = &sample;
         gSfxSlots[0].updatePlaybackPos(101);
       }},
      {"SfxSlot::pollHwHandle - no sample?", "sndmain",
       [] {
         // The device is static so that the global pointer to it stays valid after the lambda's
         // own scope.
         static CRecordingSoundDevice device;
         gSoundDevice = &device;
         // A device handle without a sample is the contradiction that this report is about.
         gSfxSlots[0].deviceHandle = 1;
         gSfxSlots[0].pollHwHandle();
       }},
      {"SfxSlot::pollSfx - must be locked!", "sndmain", [] { SfxSlot::pollSfx(); }},
      // The samples.
      {"Reference distance specified in twice.sfx on line 1, then again on line 2", "sndmain",
       [] {
         // Only twice.sfx exists on disk: the reader finds the side file from the sample's name by
         // swapping the extension.
         std::strcpy(info.name, "twice.mp3");
         readSampleSideFiles(&info);
       }},
      {"Error parsing odd.sfx line 1: wobble = 3", "sndmain",
       [] {
         std::strcpy(info.name, "odd.mp3");
         readSampleSideFiles(&info);
       }},
      {"Unknown sample file format extension: xyz", "sndmain", [] { loadSample("beep.xyz"); }},
      {"Unknown sample file format extension: xyz", "sndmain",
       [] {
         // This is the same report as in the case above, reached by asking for the sample's
         // information instead of loading it.
         std::strcpy(info.name, "beep.xyz");
         getSampleInfo(&info);
       }},
      {"SampleInfo::cvtPlaybackPos - Invalid input sample pos type", "sndmain",
       [] { info.cvtPlaybackPos(1, kPosFrames, 3); }},
      {"SfxSample::lock - invalid region", "sndmain", [] { gSampleCache[0].lock(-1, 1); }},
      {"SfxSample::lock - nothing allocated!", "sndmain", [] { gSampleCache[0].lock(0, 0); }},
      {"SfxSample::freeMemory - freeing sample in use!", "sndmain",
       [] {
         sample.useCount = 1;
         sample.freeMemory();
       }},
      {"SfxSample::seek - 'x' isn't streamed!", "sndmain",
       [] {
         std::strcpy(sample.name, "x");
         sample.seek(0, 0);
       }},
      {"SfxSlot::pollStream - must be locked!", "sndmain", [] { sample.pollStream(1.7f, 1.9f); }},
      // The lock and the output.
      {"unlockSound - sound was not locked!", "sndmain", [] { unlockSound(); }},
      {"lockSound - lock imbalance?", "sndmain",
       [] {
         // Nested locks are allowed up to a limit, so the loop takes far more than it releases
         // until the imbalance is noticed.
         for (int i = 0; i < 100; ++i) lockSound();
       }},
      {"getSoundDeviceInfo - invalid index", "sndmain",
       [] {
         SoundDeviceInfo device;
         getSoundDeviceInfo(-1, &device);
       }},
      {"getRecordingDeviceInfo - invalid index", "sndmain",
       [] {
         RecordingDeviceInfo device;
         getRecordingDeviceInfo(-1, &device);
       }},
      {"selectSoundDevice - device already open.", "sndmain",
       [] {
         openHardwareDirectSound();
         selectSoundDevice(0);
       }},
      {"enableHwSoundMixing - Can't do this while the device is open.", "sndmain",
       [] {
         openHardwareDirectSound();
         enableHwSoundMixing(0);
       }},
      {"setSoundOutputMode - can't do this while sound active!", "sndmain",
       [] {
         // The flag is set directly, which is enough for the check and saves opening a device.
         gSoundActive = 1;
         setSoundOutputMode(8, 1, 11025);
       }},
      {"setMaxSwSoundLatency - can't do this while sound is active", "sndmain",
       [] {
         gSoundActive = 1;
         setMaxSwSoundLatency(1.0f);
       }},
      // The DirectSound device.
      {"DirectSoundDevice::unlockSample - Can't unlock invalid handle: 65", "snddx",
       [] { openHardwareDirectSound()->unlockSample(65, 0, 0); }},
      {"DirectSoundDevice::allocateSfx - Invalid sample handle: 0", "snddx",
       [] { openHardwareDirectSound()->allocateSfx(0); }},
      {"DirectSoundDevice::setSfxPos - invalid handle", "snddx",
       [] { openHardwareDirectSound()->setSfxPos(&gSfxSlots[0], ~0u); }},
      {"DirectSoundDevice::getSfxPlaybackPos - invalid handle", "snddx",
       [] { openHardwareDirectSound()->getSfxPlaybackPos(&gSfxSlots[0]); }},
      {"DirectSoundDevice::startSfx - invalid handle: 0", "snddx",
       [] { openHardwareDirectSound()->startSfx(&gSfxSlots[0]); }},
      {"DirectSoundDevice::lockSample - already locked!", "snddx",
       [] {
         SoundDevice* device = openHardwareDirectSound();
         SampleInfo format;
         format.bitsPerSample = 16;
         format.channels = 1;
         format.rate = 22050;
         format.length = 100;
         // The format has to be filled in first so that the device can hand out a usable handle;
         // the invalid-handle reports would otherwise come before the lock is tested.
         const int handle = device->allocateSample(&format);
         device->lockSample(handle, 0, 1);
         // The first lock is still held, so the second one on the same sample raises the report.
         device->lockSample(handle, 0, 1);
       }},
      // The MP3 decoder.
      {"Can't open empty.mp3", "mp3",
       [] {
         CMP3Decoder decoder;
         decoder.open("empty.mp3");
       }},
      {"Error preparing to decode noise.mp3", "mp3",
       [] {
         CMP3Decoder decoder;
         decoder.open("noise.mp3");
       }},
      // The game's sound object.
      {"Sound error: Continuous sounds must have a valid position!", "trucksfx",
       [] { gSound.addContinuousSound("machine.wav", nullptr, nullptr, 1, 1, 60, 1); }},
      {"Sound error: Intermitent sounds must have a valid position!", "trucksfx",
       [] { gSound.addIntermittentSound("bark.wav", nullptr, nullptr, 1, 2, 1, 1, 60, 1); }},
      {"Sound error: Triggered sounds must have a valid position!", "trucksfx",
       [] { gSound.playTriggeredSound("bang.wav", nullptr, nullptr, 1, 1, 60); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.report);
    // The child must exit with code 1 and print the report, a blank line, the module and a line
    // number. The number is matched as any digits, so edits that move the reporting code do not
    // break the test.
    EXPECT_EXIT(c.raise(), ExitedWithCode(1), literalPattern(c.report) + "\n\nFile: " + c.module + "\nLine: [0-9]+");
  }
}

}  // namespace
