// The sound lock, its flush of device-mixed changes, and the sound thread.
#include "sound/sound_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace {

using ::testing::ExitedWithCode;

class SoundLock : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    writeWav16("hum.wav", std::vector<int16_t>(4410, 300));
  }
  void TearDown() override {
    // The thread polls the device, so it has to end before the base fixture closes it.
    killSoundThread();
    SoundTest::TearDown();
  }
};

TEST_F(SoundLock, OnlyTheOutermostReleaseSendsTheChanges) {
  CRecordingSoundDevice& hardware = useRecordingDevice(1);
  const SfxHandle handle = startSfxAt("hum.wav", 5, 0, 0);
  ASSERT_NE(handle, 0u);
  // Forgets the calls made by the start, so the first line recorded next comes from the flush.
  hardware.calls.clear();
  lockSound();
  EXPECT_EQ(setSfxVol(handle, 0.5f), 1);  // locks and unlocks inside
  EXPECT_EQ(setSfxPosition(handle, 6, 0, 0), 1);
  EXPECT_EQ(hardware.count("setSfxPos"), 0) << "a nested release flushes nothing";
  unlockSound();
  ASSERT_EQ(hardware.count("setSfxPos"), 1);
  // Position, volume and, at level 1, the listener's changes in one call.
  const std::string& call = hardware.calls[0];
  EXPECT_EQ(call.substr(0, 10), "setSfxPos ");
  // The line reads like "setSfxPos 0 00000003": the first space from character 10 on ends the slot
  // index, and the rest is the mask in hex.
  const unsigned mask = unsigned(std::stoul(call.substr(call.find(' ', 10) + 1), nullptr, 16));
  EXPECT_EQ(mask & (kChangePosition | kChangeVolume), kChangePosition | kChangeVolume);
  // The commit has to follow the settings it puts into effect.
  EXPECT_EQ(hardware.calls.back(), "commit");
}

TEST_F(SoundLock, ADeviceMixedSoundStartedInALockedSectionBeginsAtItsEnd) {
  CRecordingSoundDevice& hardware = useRecordingDevice(2);
  lockSound();
  const SfxHandle handle = startSfxAt("hum.wav", 1, 2, 3);
  ASSERT_NE(handle, 0u);
  // The device must not be told to start before the section ends, so that settings made after the
  // start still go out along with it.
  EXPECT_EQ(hardware.count("startSfx"), 0);
  EXPECT_EQ(isSfxPlaying(handle), 1) << "a pending start counts as playing";
  setSfxListenerPos(4, 5, 6);
  unlockSound();
  EXPECT_EQ(hardware.count("startSfx"), 1);
  EXPECT_EQ(hardware.count("listener 4 5 6"), 1);
  EXPECT_EQ(gSfxSlots[handle % kMaxSfxSlots].changeFlags & kChangeStartPending, 0u);
}

// Ninety-nine nested levels are allowed and the hundredth stops the program. The marker on
// standard error shows that the first ninety-nine passed.
TEST_F(SoundLock, LockImbalanceStopsTheProgram) {
  EXPECT_EXIT(
      {
        for (int i = 0; i < 99; ++i) lockSound();
        std::fprintf(stderr, "ninety-nine held\n");
        lockSound();
      },
      ExitedWithCode(1), "ninety-nine held(.|\n)*lockSound - lock imbalance");
  EXPECT_EXIT(unlockSound(), ExitedWithCode(1), "unlockSound - sound was not locked!");
}

TEST_F(SoundLock, TheThreadRunsAtLeastEveryTwoMilliseconds) {
  CRecordingSoundDevice& device = useRecordingDevice();
  ASSERT_EQ(startSoundThread(0.001f), 1);
  // The 1 ms asked for is raised to the shortest period of 2 ms.
  EXPECT_FLOAT_EQ(soundThreadPeriod(), 0.002f);
  // Waits for at most a second, and less once three polls are in, so a slow machine does not fail
  // the test.
  for (int i = 0; i < 200 && device.polls < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(device.polls, 3) << "the thread polls the device";
  EXPECT_EQ(killSoundThread(), 1);
  const int polls = device.polls;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(device.polls, polls) << "and stops polling when killed";
}

TEST_F(SoundLock, AStepThatCannotHaveTheLockIsSkipped) {
  CRecordingSoundDevice& device = useRecordingDevice();
  ASSERT_EQ(startSoundThread(0.002f), 1);
  // With the thread ended, the only polls are those of the steps this test makes itself.
  ASSERT_EQ(killSoundThread(), 1);
  std::atomic<int> stage{0};
  // The lock nests within one thread, so another thread has to hold it for the step to be shut
  // out. The stage goes to 1 once the lock is held and to 2 when it may be released.
  std::thread holder([&] {
    lockSound();
    stage = 1;
    while (stage != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    unlockSound();
  });
  while (stage != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int before = device.polls;
  const auto start = std::chrono::steady_clock::now();
  soundThreadStep();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(device.polls, before) << "skipped";
  // The wide limit only tells giving up from waiting, since the holder would keep the lock until
  // stage 2.
  EXPECT_LT(waited, std::chrono::milliseconds(500));
  stage = 2;
  holder.join();
  // With the lock free again, the same call polls exactly once.
  soundThreadStep();
  EXPECT_EQ(device.polls, before + 1);
}

TEST_F(SoundLock, NothingIsPolledWithoutActiveOutput) {
  CRecordingSoundDevice& device = useRecordingDevice();
  stopSound();
  soundThreadStep();
  // The count can be compared with 0 because each test has a fixture, and so a device, of its own.
  EXPECT_EQ(device.polls, 0);
}

}  // namespace
