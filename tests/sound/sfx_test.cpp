// The sound system's interface: handles and slots, the option stack,
// channels, listeners and the diagnostics.
#include "sound/sfx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sound/mixer.h"
#include "sound/samples.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace {

using ::testing::ExitedWithCode;

// Each test gets a sample of 2205 frames, which is 0.1 s at the default 22050 Hz, and output
// through the recording device at hardware mixing level 0. The base SetUp has to come first
// because it makes the temporary folder that the WAV file is written into.
class SfxInterface : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    writeWav16("beep.wav", std::vector<int16_t>(2205, 1000));
    useRecordingDevice();
  }
  // A test that returns early from a locked section leaves the lock held, so every level is
  // released before the base fixture closes the device.
  void TearDown() override {
    while (soundLockDepth() > 0) unlockSound();
    SoundTest::TearDown();
  }
  SfxHandle startNonPositional(const char* name) {
    // The flag is set on a pushed level and dropped by the pop, so it does not leak into the
    // sounds a test starts afterwards.
    pushSfxOptions();
    setNextSfxFlag(kSfxNonPositional);
    const SfxHandle handle = startSfx(name);
    popSfxOptions();
    return handle;
  }
};

TEST_F(SfxInterface, AHandleHoldsTheSlotAndTheSerial) {
  // The serial is advanced before it is used, so the value 1 makes the next sound get 2. The
  // handle is the serial shifted left by six bits plus the slot: serial 2 in slot 0 gives 128,
  // serial 3 in slot 1 gives 193.
  gSfxSerial = 1;
  const SfxHandle first = startNonPositional("beep.wav");
  EXPECT_EQ(first, (2u << 6) | 0u) << "the first sound after start-up gets serial 2 in slot 0";
  const SfxHandle second = startNonPositional("beep.wav");
  EXPECT_EQ(second, (3u << 6) | 1u);
  EXPECT_EQ(lastStartedSfx().handle, second);
  EXPECT_STREQ(lastStartedSfx().name, "beep.wav");
}

TEST_F(SfxInterface, TheSixtyFifthSoundGetsNoneUntilOneIsKilled) {
  std::vector<SfxHandle> handles;
  for (int i = 0; i < kMaxSfxSlots; ++i) handles.push_back(startNonPositional("beep.wav"));
  for (SfxHandle h : handles) EXPECT_NE(h, 0u);
  EXPECT_EQ(getNumActiveSfx(), kMaxSfxSlots);
  // With every slot taken a start answers 0 and does not push out a playing sound.
  EXPECT_EQ(startNonPositional("beep.wav"), 0u);
  EXPECT_EQ(killSfx(handles[17]), 1);
  // Slot 17 is the only free one now, so the search has to find it wherever it begins.
  const SfxHandle again = startNonPositional("beep.wav");
  EXPECT_NE(again, 0u);
  EXPECT_EQ(again % kMaxSfxSlots, 17u) << "the freed slot is taken";
}

// The old and the new handle share a slot and differ only in the serial, so each call has to
// compare the serial and not just look up the slot.
TEST_F(SfxInterface, AStaleHandleDoesNothingAfterItsSlotIsReused) {
  const SfxHandle old = startNonPositional("beep.wav");
  ASSERT_EQ(killSfx(old), 1);
  const SfxHandle reused = startNonPositional("beep.wav");
  ASSERT_EQ(reused % kMaxSfxSlots, old % kMaxSfxSlots);
  EXPECT_EQ(isSfxPlaying(old), 0);
  EXPECT_EQ(setSfxVol(old, 0.1f), 0);
  EXPECT_EQ(setSfxFreq(old, 2.0f), 0);
  EXPECT_EQ(fadeSfx(old, 0, 1, 1), 0);
  // The failure answer is -1.0 because 0 is a valid play position.
  EXPECT_EQ(getSfxPlayPos(old, kPosFrames), -1.0);
  EXPECT_EQ(killSfx(old), 0);
  EXPECT_EQ(isSfxPlaying(reused), 1) << "the stale handle left the new sound alone";
  EXPECT_FLOAT_EQ(gSfxSlots[reused % kMaxSfxSlots].options.volume, 1.0f);
  // The four values split into serial and slot as follows: 0 is the "no sound" answer, 63 is
  // serial 0 in slot 63, 0x3FFFFFC0 is serial 0xFFFFFF in slot 0, and 0xFFFFFFFF is a serial wider
  // than 24 bits in slot 63.
  for (SfxHandle bad : {0u, 63u, 0x3FFFFFC0u, 0xFFFFFFFFu}) EXPECT_EQ(isSfxPlaying(bad), 0) << bad;
}

TEST_F(SfxInterface, SerialsRunFromOneToFFFFFE) {
  // One short of the last serial, so the first start gets 0xFFFFFE and the second has to wrap.
  gSfxSerial = 0xFFFFFD;
  const SfxHandle last = startNonPositional("beep.wav");
  EXPECT_EQ(last >> 6, 0xFFFFFEu);
  const SfxHandle wrapped = startNonPositional("beep.wav");
  // Serial 0 has to be skipped because in slot 0 it would make the handle 0, which means that no
  // sound was started.
  EXPECT_EQ(wrapped >> 6, 1u) << "the serial after 0xFFFFFE is 1, never 0 or 0xFFFFFF";
  EXPECT_EQ(isSfxPlaying(last), 1);
  EXPECT_EQ(isSfxPlaying(wrapped), 1);
}

TEST_F(SfxInterface, ADisabledChannelRefusesNewSoundsAndStopsItsOwn) {
  pushSfxOptions();
  // The pushed level stays in force until the pop below, so both starts in between ask for channel
  // 1.
  setNextSfxChannel(1);
  const SfxHandle playing = startSfx("beep.wav");
  EXPECT_NE(playing, 0u);
  enableSfxChannel(1, 0);
  EXPECT_EQ(isSfxPlaying(playing), 0) << "disabling a channel kills its sounds";
  EXPECT_EQ(startSfx("beep.wav"), 0u);
  // The request's options are recorded even though the start was refused.
  EXPECT_EQ(lastStartedSfx().options.channel, 1);
  popSfxOptions();
  EXPECT_NE(startNonPositional("beep.wav"), 0u) << "channel 0 still plays";
}

TEST_F(SfxInterface, NothingStartsWithoutOutputOrWithoutAName) {
  EXPECT_EQ(startSfx(""), 0u);
  EXPECT_EQ(startSfx(nullptr), 0u);
  const std::string log = capturedLog([] { EXPECT_EQ(startSfx("missing.wav"), 0u); });
  EXPECT_NE(log.find("SOUND: startSfx - can't get sample missing.wav"), std::string::npos) << log;
  // Once output has stopped, even a sample that exists is refused.
  stopSound();
  EXPECT_EQ(startSfx("beep.wav"), 0u);
  EXPECT_STREQ(lastStartedSfx().name, "beep.wav") << "the request is still recorded";
  EXPECT_EQ(lastStartedSfx().handle, 0u);
}

// How often a text occurs in a log.
size_t occurrences(const std::string& log, const std::string& text) {
  size_t count = 0;
  // The search resumes one character after the last match began, so overlapping matches count too:
  // "aa" occurs twice in "aaa".
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

TEST_F(SfxInterface, ASampleThatCannotBeHadIsReportedOnce) {
  const std::string line = "SOUND: startSfx - can't get sample absent.wav\n";
  std::string log = capturedLog([this] {
    // Five rounds with two spellings make ten failed requests for the one sample, and they may
    // write only one line between them.
    for (int frame = 0; frame < 5; ++frame) {
      EXPECT_EQ(startNonPositional("absent.wav"), 0u);
      EXPECT_EQ(startNonPositional("ABSENT.WAV"), 0u) << "the same sample in another letter case";
      EXPECT_EQ(startNonPositional("other.wav"), 0u);
    }
  });
  EXPECT_EQ(occurrences(log, line), 1u) << log;
  EXPECT_EQ(occurrences(log, "can't get sample other.wav"), 1u) << log;
  // Once had, a later failure is news again.
  writeWav16("absent.wav", std::vector<int16_t>(220, 500));
  const SfxHandle had = startNonPositional("absent.wav");
  EXPECT_NE(had, 0u);
  killSfx(had);
  // The cached copy has to go along with the file, or the next start would be served from memory
  // and would not fail. The sound is killed first so that nothing is still using the sample.
  unloadSample("absent.wav", 1);
  std::remove((folder->path() + "/sound/absent.wav").c_str());
  log = capturedLog([this] {
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(startNonPositional("absent.wav"), 0u);
  });
  EXPECT_EQ(occurrences(log, line), 1u) << log;
  // Freeing the cache forgets what was missing.
  freeAllSamples();
  log = capturedLog([this] { EXPECT_EQ(startNonPositional("absent.wav"), 0u); });
  EXPECT_EQ(occurrences(log, line), 1u) << log;
}

// The loop setting is kept in the cached sample and not in the slot, so a later start without the
// flag loops as well.
TEST_F(SfxInterface, TheLoopFlagMakesTheCachedSampleLoopForLaterStarts) {
  pushSfxOptions();
  setNextSfxFlag(kSfxNonPositional | kSfxLoop);
  const SfxHandle looped = startSfx("beep.wav");
  popSfxOptions();
  killSfx(looped);
  const SfxHandle later = startNonPositional("beep.wav");
  ASSERT_NE(later, 0u);
  const SfxSample* sample = gSfxSlots[later % kMaxSfxSlots].sample;
  EXPECT_EQ(sample->loopTo[0], 0);
  // Mixing far past the sample's end (0.1 s) leaves it playing.
  lockSound();
  // Forty buffers of 256 frames are 10240 frames, more than four times the sample's 2205. Clearing
  // pendingFrames after each buffer marks it as used up, since the test has no output loop to do
  // so.
  for (int i = 0; i < 40; ++i) nextMixingBuffer(), gMix.pendingFrames = 0;
  unlockSound();
  EXPECT_EQ(isSfxPlaying(later), 1);
}

TEST_F(SfxInterface, ThePushedLevelCopiesTheOneBelowAndThePopDiscardsIt) {
  setNextSfxVol(0.25f);
  pushSfxOptions();
  // A start that fails for want of the sample still records its options, so this test needs no
  // file to read them back.
  startSfx("nothing-here.wav");
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, 0.25f) << "the new level starts as a copy";
  setNextSfxVol(2.0f);
  setNextSfxFreq(1.5f);
  startSfx("nothing-here.wav");
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, 2.0f);
  EXPECT_FLOAT_EQ(lastStartedSfx().options.frequency, 1.5f);
  popSfxOptions();
  startSfx("nothing-here.wav");
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, 0.25f);
  EXPECT_FLOAT_EQ(lastStartedSfx().options.frequency, 1.0f);
  // This volume was set on the base level, which no pop discards, so it is put back by hand.
  setNextSfxVol(1.0f);
}

// EXPECT_EXIT runs each call in a child process, so the exit and any change to the option stack
// stay there and each case begins from the same state.
TEST_F(SfxInterface, MisuseStopsTheProgramWithTheFunctionsText) {
  struct SCase {
    // A lambda without captures converts to this plain function pointer, so the cases cannot use
    // the fixture's members.
    void (*call)();
    const char* text;
  };
  const SCase cases[] = {
      // Seven pushes fit beside the base level; the eighth does not.
      {[] {
         for (int i = 0; i < 7; ++i) pushSfxOptions();
         // The marker shows that the first seven pushes succeeded, so the exit must come from the
         // eighth.
         std::fprintf(stderr, "seven pushes\n");
         pushSfxOptions();
       },
       "seven pushes.*pushSfxOptions - stack full"},
      {[] { popSfxOptions(); }, "popSfxOptions - stack empty"},
      {[] { setNextSfxChannel(32); }, "setNextSfxChannel - invalid channel index: 32"},
      {[] { setSfxChannelVol(-1, 1.0f); }, "setSfxChannelVol - invalid channel index: -1"},
      {[] { getSfxChannelVol(40); }, "getSfxChannelVol - invalid channel index: 40"},
      {[] { enableSfxChannel(32, 1); }, "enableSfxChannel - invalid channel index: 32"},
      {[] { isSfxChannelEnabled(-2); }, "isSfxChannelEnabled - invalid channel index: -2"},
      {[] { setNumberOfSfxChannels(33); }, "setNumberOfSfxChannels - too many!"},
      {[] { setNextSfxUserData(2, 0); }, "setNextSfxUserData - invalid user data index: 2"},
      {[] { setSfxUserData(64, -1, 0); }, "setSfxUserData - invalid user data index: -1"},
      {[] { gSfxSlots[0].kill(); }, "SfxSlot::kill - must be locked!"},
  };
  for (const SCase& c : cases) {
    // The trace names the failing case, since all of them share one assertion.
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(c.call(), ExitedWithCode(1), c.text);
  }
}

TEST_F(SfxInterface, ComputingASoundNearTheSecondListenerLeavesItCurrent) {
  setNumListeners(2);
  selectListener(1);
  setSfxListenerPos(100, 0, 0);
  // Listener 0 is made current again so that the change to 1 seen below can only come from
  // starting the sound.
  selectListener(0);
  EXPECT_EQ(findNearestListener(99, 0, 0), 1);
  EXPECT_EQ(findNearestListener(50, 0, 0), 0) << "a tie goes to the lower index";
  // The sound is 1 unit from listener 1 and 99 from listener 0, so computing it selects listener
  // 1, and that selection stays.
  const SfxHandle handle = startSfxAt("beep.wav", 99, 0, 0);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(gCurrentListener, 1);
  // The current index has to fall back to 0 here, as listener 1 no longer exists.
  setNumListeners(1);
  EXPECT_EQ(gCurrentListener, 0);
  EXPECT_EQ(findNearestListener(99, 0, 0), 0) << "one listener: always listener 0";
  // The point is exactly 5 from the origin (3, 4, 5), so the range includes its own limit.
  EXPECT_EQ(isWithinListenerRange(3, 4, 0, 5.0f), 1);
  EXPECT_EQ(isWithinListenerRange(3, 4, 0, 4.9f), 0);
}

// The fade lasts 0.01 s, about 220 frames, so it ends within the first buffer. Both buffers
// together are 512 frames, well short of the sample's 2205, so it is the fade that frees the slot
// and not the end of the sample.
TEST_F(SfxInterface, AFadeWithKillFreesTheSlotAtItsEnd) {
  const SfxHandle handle = startNonPositional("beep.wav");
  ASSERT_EQ(fadeSfx(handle, 0.0f, 0.01f, 1), 1);
  lockSound();
  nextMixingBuffer();  // 256 frames: longer than the fade
  gMix.pendingFrames = 0;
  nextMixingBuffer();
  gMix.pendingFrames = 0;
  unlockSound();
  EXPECT_EQ(isSfxPlaying(handle), 0);
}

TEST_F(SfxInterface, TheOptionsAreFormattedItemByItem) {
  SfxOptions options;
  options.channel = 3;
  options.position[0] = 1;
  options.position[1] = 2.5;
  options.position[2] = -3;
  options.volume = 0.5f;
  options.frequency = 2.0f;
  char text[256];
  // The mask picks the items to print, and 0x3F turns on all six.
  formatSfxOptions(text, sizeof text, "sfx:", &options, 0x3F);
  EXPECT_STREQ(text, "sfx: channel=3 pos=1,2.5,-3 vel=0,0,0 vol=0.5 freq=2 delay=-1");
  float followed[3] = {};
  options.positionSource = followed;
  options.positionMode = kSourceFloat;
  // Bit 0x2 alone picks the position. With a followed source the pointer is printed in place of
  // the coordinates, and as its value varies from run to run only the start of the text is
  // compared. Without a prefix the text begins with the separating space.
  formatSfxOptions(text, sizeof text, nullptr, &options, 0x2);
  EXPECT_EQ(std::string(text).rfind(" posPtrFloat=", 0), 0u) << text;
  // A buffer of 12 holds 11 characters and the terminator, so the text is cut off there.
  formatSfxOptions(text, 12, "prefix", &options, 0x3F);
  EXPECT_EQ(std::strlen(text), 11u) << "the text stays within its buffer";
}

TEST_F(SfxInterface, TheSlotDumpListsEachPlayingSound) {
  const SfxHandle a = startNonPositional("beep.wav");
  startNonPositional("beep.wav");
  killSfx(a);
  char text[512];
  dumpSfxSlots(text, sizeof text);
  // Slot 0 was killed and is left out. The position is still 0.0 because nothing has been mixed.
  EXPECT_STREQ(text, "sfx slot 1: beep.wav, pos     0.0/ 2205.0\n");
  EXPECT_EQ(getFirstSfx() % kMaxSfxSlots, 1u);
  // A handle of 0 ends the walk.
  EXPECT_EQ(getNextSfx(getFirstSfx()), 0u);
}

TEST_F(SfxInterface, ADeviceMixedSoundEndsWhenTheDeviceSaysSo) {
  // SetUp opened the device at level 0, so it has to be closed before it can be opened again at
  // level 1.
  closeSoundDevice();
  CRecordingSoundDevice& hardware = useRecordingDevice(1);
  const SfxHandle handle = startNonPositional("beep.wav");
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(hardware.count("allocateSfx"), 1);
  EXPECT_EQ(hardware.count("startSfx"), 1) << "started by the flush of the outer unlock";
  EXPECT_EQ(isSfxPlaying(handle), 1);
  hardware.status = 0;
  // The query itself asks the device, finds the sound finished and kills the slot, which is why
  // the kill is recorded by the next line.
  EXPECT_EQ(isSfxPlaying(handle), 0);
  EXPECT_EQ(hardware.count("killSfx"), 1);
}

// A device-mixed sound whose new rate or followed position the device
// refuses ends at that call, even inside a frame's locked section.
TEST_F(SfxInterface, ASoundTheDeviceCannotChangeEndsAtOnce) {
  closeSoundDevice();
  CRecordingSoundDevice& hardware = useRecordingDevice(1);
  // Static storage lets the captureless lambda below use the array, and keeps it alive for as long
  // as a sound may follow it.
  static const double kFollowed[3] = {10.0, 0.0, 0.0};
  struct SCase {
    const char* what;
    int (*change)(SfxHandle);
  };
  const SCase cases[] = {
      {"setSfxFreq", [](SfxHandle h) { return setSfxFreq(h, 2.0f); }},
      {"setSfxPositionPtrDouble", [](SfxHandle h) { return setSfxPositionPtrDouble(h, kFollowed); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The device has to accept the position while the sound starts; only the later change is
    // refused.
    hardware.sfxPosAnswer = 1;
    const SfxHandle handle = startSfx("beep.wav");
    ASSERT_NE(handle, 0u);
    // The recorded calls add up over the cases, so each case compares with the count before its
    // own change.
    const int kills = hardware.count("killSfx");
    hardware.sfxPosAnswer = 0;
    // Holding the lock keeps back the flush at the outer release, so a kill seen before the unlock
    // must come from the changing call itself.
    lockSound();
    // The answer is still 1 because the handle was valid when the call was made, although the
    // sound ends during it.
    EXPECT_EQ(c.change(handle), 1);
    EXPECT_EQ(isSfxPlaying(handle), 0);
    EXPECT_EQ(hardware.count("killSfx"), kills + 1);
    unlockSound();
  }
}

}  // namespace
