// The game's sound object: the start, stop and frame update of a race's
// sounds over the race-sound hooks, the race music by location (file or
// CD), and the menu music.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cd_drive.h"
#include "foundation/system/random_number.h"
#include "sound/cd_player.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace {

// What the race-sound hooks were asked, and what they answer.
struct SFakeRace {
  // The first three members are the answers given to the sound object, and a test changes them to
  // steer it. The others count calls. A locked counter rises only when the hook runs with the
  // sound lock held, so comparing it with its plain counter shows whether the calls were made
  // under the lock.
  int running = 1;
  int heard = 1;
  std::string level = "alaska2";
  int preloads = 0, starts = 0, updates = 0, endFrames = 0, stops = 0;
  int lockedStarts = 0, lockedUpdates = 0, lockedEndFrames = 0;
};
// The hook lambdas capture nothing, so they reach the current test's fake race through this
// pointer. It is valid only between SetUp and TearDown.
SFakeRace* gFakeRace = nullptr;

class GameSoundObject : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    gFakeRace = &race;
    SRaceSoundHooks hooks;
    hooks.raceRunning = [] { return gFakeRace->running; };
    // The returned text belongs to the fake's string and holds only until level is next assigned.
    hooks.levelName = [] { return gFakeRace->level.c_str(); };
    hooks.preload = [] { ++gFakeRace->preloads; };
    hooks.startRace = [] {
      ++gFakeRace->starts;
      if (soundLockDepth() > 0) ++gFakeRace->lockedStarts;
    };
    hooks.vehicleHeard = [] { return gFakeRace->heard; };
    hooks.updateRace = [] {
      ++gFakeRace->updates;
      if (soundLockDepth() > 0) ++gFakeRace->lockedUpdates;
    };
    hooks.endFrame = [] {
      ++gFakeRace->endFrames;
      if (soundLockDepth() > 0) ++gFakeRace->lockedEndFrames;
    };
    hooks.stopRace = [] { ++gFakeRace->stops; };
    setRaceSoundHooks(hooks);
    setNumberOfSfxChannels(kGameSfxChannels);
    resetSoundDefaults();
    resetMusicState();
    useRecordingDevice();
    // Every track number the music can draw gets a file, so a failed start in these tests is never
    // due to a missing one. Track 14, which one test asks for on purpose, has none.
    for (int track = 1; track <= kRaceMusicTracks; ++track)
      writeWav16("track" + std::to_string(track) + ".wav", std::vector<int16_t>(2048, 1000));
    writeWav16("ui-09.wav", std::vector<int16_t>(2048, 500));
    writeWav16("ui-1.wav", std::vector<int16_t>(2048, 500));
  }
  void TearDown() override {
    while (soundLockDepth() > 0) unlockSound();
    killAllSfx();
    resetMusicState();
    // The hooks are replaced before the pointer is cleared; a hook called in between would
    // otherwise go through a null pointer.
    setRaceSoundHooks(SRaceSoundHooks{});
    gFakeRace = nullptr;
    SoundTest::TearDown();
  }
  // The sound object and the CD player are global, so whatever one test leaves in them would show
  // up in the next.
  static void resetMusicState() {
    gSound.started = 0;
    gSound.raceMusicTrack = 0;
    gSound.raceMusicHandle = 0;
    gSound.menuMusicOn = 0;
    gSound.menuMusicHandle = 0;
    // Starting from CD mode makes a switch to files visible: cdMode turns 0 only when a race track
    // is started from a file.
    gSound.cdMode = 1;
    std::snprintf(gSound.menuMusicFile, sizeof gSound.menuMusicFile, "ui-09.wav");
    gCdPlayer->reset();
  }
  // The file, channel, volume and flags of a playing sound.
  static SfxOptions optionsOf(SfxHandle handle) {
    SfxOptions options;
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(getSfxOptions(handle, &options), 1);
    return options;
  }
  SFakeRace race;
};

TEST_F(GameSoundObject, StartingARaceHoldsTheEffectsVolumeToAFifth) {
  // The two pairs show a cap and not a fixed setting: 0.5 comes down to 0.2, while 0.15 is already
  // below that and stays.
  for (auto [before, after] : {std::pair{0.5f, 0.2f}, {0.15f, 0.15f}}) {
    SCOPED_TRACE(before);
    setSfxChannelVol(0, before);
    gSound.start();
    EXPECT_FLOAT_EQ(getSfxChannelVol(0), after);
    EXPECT_EQ(gSound.started, 1);
  }
}

TEST_F(GameSoundObject, StartPreloadsThenStartsTheRaceUnderTheLock) {
  gSound.start();
  EXPECT_EQ(race.stops, 1) << "stop runs first";
  EXPECT_EQ(race.preloads, 1);
  EXPECT_EQ(race.starts, 1);
  EXPECT_EQ(race.lockedStarts, 1);
  EXPECT_EQ(soundLockDepth(), 0);
  gSound.update();
  EXPECT_EQ(race.updates, 1);
  EXPECT_EQ(race.lockedUpdates, 1);
  EXPECT_EQ(race.endFrames, 1);
  EXPECT_EQ(race.lockedEndFrames, 0) << "the previous-frame values come after the unlock";
  gSound.stop();
  EXPECT_EQ(gSound.started, 0);
  gSound.update();
  // The count is still the 1 from the update before the stop, so this update did not call the
  // hook.
  EXPECT_EQ(race.updates, 1) << "stopped";
}

TEST_F(GameSoundObject, AStartThatCannotRunLeavesTheUpdateIdle) {
  struct Case {
    const char* what;
    int running, enabled;
  } cases[] = {{"the race is not running", 0, 1}, {"the effects channel is off", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning a fresh value clears the counters but keeps the object's address, so gFakeRace
    // still points to it.
    race = SFakeRace{};
    race.running = c.running;
    enableSfxChannel(0, c.enabled);
    gSound.start();
    EXPECT_EQ(gSound.started, 0);
    EXPECT_EQ(race.starts, 0);
    // The race runs again before the update, so in the first case only the failed start can keep
    // the update idle.
    race.running = 1;
    gSound.update();
    EXPECT_EQ(race.updates, 0);
    enableSfxChannel(0, 1);
  }
}

TEST_F(GameSoundObject, WithTheEffectsSilentNothingOfTheRaceIsServiced) {
  struct Case {
    const char* what;
    float volume;
    int enabled;
    int heard;
  } cases[] = {{"effects volume 0", 0.0f, 1, 1}, {"effects channel off", 0.2f, 0, 1}, {"no vehicle record", 0.2f, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSound.start();
    gSound.startRaceMusic();
    ASSERT_NE(gSound.raceMusicHandle, 0u);
    // The music is killed behind the sound object's back. An update that serviced the race would
    // start it again, so its staying silent shows that the update gave up early.
    killSfx(gSound.raceMusicHandle);
    race.updates = 0;
    race.heard = c.heard;
    // The volume is set after start, which may itself lower it.
    setSfxChannelVol(0, c.volume);
    enableSfxChannel(0, c.enabled);
    gSound.update();
    EXPECT_EQ(race.updates, 0);
    EXPECT_EQ(isSfxPlaying(gSound.raceMusicHandle), 0) << "the music is not restarted";
    race.heard = 1;
    setSfxChannelVol(0, 0.2f);
    enableSfxChannel(0, 1);
  }
  // With all three conditions restored the same dead music comes back, which shows that they alone
  // held it back.
  gSound.update();
  EXPECT_EQ(isSfxPlaying(gSound.raceMusicHandle), 1) << "restarted once the effects sound again";
}

TEST_F(GameSoundObject, RaceMusicFollowsTheLocation) {
  struct Case {
    const char* level;
    // Several levels may share a track: the first three names all lead to track 10.
    int track;
  } cases[] = {{"alaska2", 10}, {"THERIVEx", 10}, {"river1", 10}, {"Yukon", 1}, {"zona51", 7},
               {"SKULLISLAND", 12}, {"elnorte", 11}, {"shtbaja", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    race.level = c.level;
    gSound.startRaceMusic();
    EXPECT_EQ(gSound.raceMusicTrack, c.track);
    EXPECT_EQ(gSound.raceMusicFile, "track" + std::to_string(c.track) + ".wav");
    ASSERT_EQ(isSfxPlaying(gSound.raceMusicHandle), 1);
    const SfxOptions options = optionsOf(gSound.raceMusicHandle);
    EXPECT_EQ(options.channel, 1);
    EXPECT_FLOAT_EQ(options.volume, 2.0f);
    EXPECT_EQ(options.flags & (kSfxNonPositional | kSfxLoop), kSfxNonPositional | kSfxLoop);
    // The reset left cdMode at 1, so the 0 comes from playing the file.
    EXPECT_EQ(gSound.cdMode, 0);
  }
}

TEST_F(GameSoundObject, AnUnlistedLevelPlaysOneOfTheTracksFromTwoToThirteen) {
  race.level = "mylevel";
  bool seen[15] = {};
  // The fixed seed makes the run repeatable. If the 12 tracks are drawn evenly, 300 draws miss a
  // given one with a chance of (11/12)^300, about 5 in 10^12.
  seedRandomNumbers(7);
  for (int i = 0; i < 300; ++i) {
    gSound.startRaceMusic();
    const int track = gSound.raceMusicTrack;
    ASSERT_GE(track, 2) << "track 1 is only ever a listed location's";
    // Both range checks are ASSERTs, since track is used as an index into seen right after them.
    ASSERT_LE(track, 13);
    seen[track] = true;
    EXPECT_EQ(isSfxPlaying(gSound.raceMusicHandle), 1) << "every drawn track exists";
  }
  for (int track = 2; track <= 13; ++track) EXPECT_TRUE(seen[track]) << track;
}

TEST_F(GameSoundObject, WithoutMusicVolumeNoRaceMusicPlays) {
  setSfxChannelVol(1, 0.0f);
  gSound.start();
  gSound.startRaceMusic();
  EXPECT_EQ(gSound.raceMusicHandle, 0u);
  EXPECT_EQ(gSound.cdMode, 1) << "nothing got past the checks";
  // A track is set by hand so that resuming and updating have something to play, leaving the
  // volume as the only obstacle.
  gSound.raceMusicTrack = 3;
  gSound.resumeRaceMusic();
  gSound.updateRaceMusic();
  EXPECT_EQ(gSound.raceMusicHandle, 0u);
}

TEST_F(GameSoundObject, TheMenuAndASecondStartRestartTheMusicFile) {
  gSound.startRaceMusic();
  const SfxHandle first = gSound.raceMusicHandle;
  ASSERT_EQ(isSfxPlaying(first), 1);
  gSound.pauseRaceMusic();
  EXPECT_EQ(isSfxPlaying(first), 0);
  EXPECT_EQ(gSound.raceMusicTrack, 10) << "the track stays for the resume";
  gSound.resumeRaceMusic();
  const SfxHandle resumed = gSound.raceMusicHandle;
  ASSERT_EQ(isSfxPlaying(resumed), 1);
  // Resuming starts a new sound instead of continuing the old one, hence the new handle and the
  // position of 0.
  EXPECT_NE(resumed, first);
  EXPECT_EQ(getSfxPlayPos(resumed, 0), 0.0) << "from its beginning";
  gSound.startRaceMusic();
  EXPECT_EQ(isSfxPlaying(resumed), 0) << "the second start stops the first";
  EXPECT_EQ(isSfxPlaying(gSound.raceMusicHandle), 1);
  gSound.stopRaceMusic();
  // Unlike the pause above, a stop also forgets the track, so there is nothing left to resume.
  EXPECT_EQ(gSound.raceMusicTrack, 0);
  EXPECT_EQ(isSfxPlaying(gSound.raceMusicHandle), 0);
}

TEST_F(GameSoundObject, AMissingTrackLeavesNoMusic) {
  gSound.raceMusicTrack = 0;
  gSound.playRaceMusicTrack(14);
  EXPECT_EQ(gSound.raceMusicHandle, 0u);
  // The track number is recorded even though nothing could be started; only the handle shows the
  // failure.
  EXPECT_EQ(gSound.raceMusicTrack, 14);
}

TEST_F(GameSoundObject, InCdModeTheDriveFollowsTheMusicVolumeAndReplaysTheTrack) {
  CScopedCdDrive cd;
  cd.drive.tracks = {{0, 100000, true}, {100000, 100000, true}};
  gSound.start();
  // The track is set directly because startRaceMusic would pick a file and leave CD mode.
  gSound.raceMusicTrack = 2;
  ASSERT_EQ(gCdPlayer->play(2, 0.0f), 1);
  setSfxChannelVol(1, 0.5f);
  gSound.update();
  ASSERT_EQ(cd.drive.volumeSets.size(), 1u);
  // Half of 65535 is 32767.5, and the fraction is dropped.
  EXPECT_EQ(cd.drive.volumeSets[0], 32767u);
  cd.drive.finishPlay(1);
  // The end of the play arrives as a posted message, so it has to be delivered before the update
  // can notice that the track is over.
  deliverPostedMessages();
  // With the list emptied, the play command found below can only come from the update.
  cd.drive.commands.clear();
  gSound.update();
  ASSERT_FALSE(cd.drive.commands.empty());
  // Track 2 starts at 100000 and is 100000 long, so it ends at 200000; the play command stops 2000
  // short of that.
  EXPECT_EQ(cd.drive.commands.back(), "play 100000-198000 " + std::to_string(gCdPlayer->deviceId)) << "replayed";
  gSound.pauseRaceMusic();
  EXPECT_EQ(gCdPlayer->isPaused, 1);
  gSound.resumeRaceMusic();
  EXPECT_EQ(gCdPlayer->isPlaying, 1);
  gSound.stopRaceMusic();
  EXPECT_EQ(gCdPlayer->isOpen, 0) << "stopping in CD mode closes the player";
}

TEST_F(GameSoundObject, MenuMusic) {
  startMenuBGM();
  const SfxHandle first = gSound.menuMusicHandle;
  ASSERT_EQ(isSfxPlaying(first), 1);
  const SfxOptions options = optionsOf(first);
  EXPECT_EQ(options.channel, 1);
  EXPECT_EQ(options.flags & (kSfxNonPositional | kSfxLoop), kSfxNonPositional | kSfxLoop);
  gSound.changeMenuBGM(nullptr);
  EXPECT_EQ(isSfxPlaying(first), 1) << "a null name keeps the music";
  startMenuBGM();
  EXPECT_EQ(isSfxPlaying(first), 0) << "restarted";
  ASSERT_EQ(isSfxPlaying(gSound.menuMusicHandle), 1);
  killSfx(gSound.menuMusicHandle);
  gSound.resumeMenuBGM();
  // The music was killed but never stopped, so it still counts as on and the resume brings it
  // back. After stopMenuBGM below, the same call does nothing.
  EXPECT_EQ(isSfxPlaying(gSound.menuMusicHandle), 1) << "restarts on its own";
  gSound.changeMenuBGM("ui-1.wav");
  EXPECT_STREQ(gSound.menuMusic(), "ui-1.wav");
  EXPECT_EQ(isSfxPlaying(gSound.menuMusicHandle), 1);
  stopMenuBGM();
  EXPECT_FALSE(gSound.isMenuMusicOn());
  EXPECT_EQ(isSfxPlaying(gSound.menuMusicHandle), 0);
  gSound.resumeMenuBGM();
  EXPECT_EQ(isSfxPlaying(gSound.menuMusicHandle), 0) << "stopped music stays stopped";
}

}  // namespace
