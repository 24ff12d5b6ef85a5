// The CD player over a simulated drive: where a track plays from and to,
// pause, stop, resume, the end of a play through the window procedure's
// media notification, the CD line's volume, failures that close every
// device, and the object-less functions.
#include "sound/cd_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cd_drive.h"
#include "foundation/system/entry_point.h"
#include "sound_fixtures.h"
#include "support/fresh_run.h"

namespace {

// Track 1 is data, tracks 2 and 3 are audio. The player is a global shared by the tests, so its
// state is reset around each of them.
class CdPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    cd.drive.tracks = {{0, 600000, false}, {600000, 200000, true}, {800000, 90000, true}};
    gCdPlayer->reset();
    gCdPlayer->deviceId = 0;
    // Cleared last, so that commands sent by the reset do not count as the test's own.
    cd.drive.commands.clear();
  }
  // Runs before the fixture's members are destroyed, so the reset still finds the simulated drive
  // installed.
  void TearDown() override { gCdPlayer->reset(); }
  bool sent(const std::string& command) const {
    const auto& list = cd.drive.commands;
    return std::find(list.begin(), list.end(), command) != list.end();
  }
  CScopedCdDrive cd;
  CCdPlayer& player = *gCdPlayer;
};

// Track 2 starts at 600000 ms and lasts 200000 ms: 1.5 s in is 601500, and 2000 ms before its end
// at 800000 is 798000.
TEST_F(CdPlayer, PlaysATrackFromTheTimeGivenToTwoSecondsBeforeItsEnd) {
  ASSERT_EQ(player.play(2, 1.5f), 1);
  EXPECT_EQ(player.fromMs, 601500);
  EXPECT_EQ(player.toMs, 798000);
  const std::string device = std::to_string(player.deviceId);
  EXPECT_TRUE(sent("time ms " + device)) << "milliseconds are the player's time format";
  EXPECT_TRUE(sent("play 601500-798000 " + device));
  EXPECT_EQ(player.isPlaying, 1);
  EXPECT_EQ(player.track, 2);
  cd.drive.commands.clear();
  // The result is 1 although track 3 was asked for; track still reads 2 because the running play
  // wins.
  EXPECT_EQ(player.play(3, 0.0f), 1) << "already playing";
  EXPECT_TRUE(cd.drive.commands.empty()) << "a running play is left alone";
  EXPECT_EQ(player.track, 2);
}

TEST_F(CdPlayer, TrackZeroIsTheLastTrackPlayed) {
  EXPECT_EQ(player.play(0, 0.0f), 0) << "no track was played before";
  ASSERT_EQ(player.play(3, 0.0f), 1);
  // finishPlay only posts the message. It has to be delivered to the window procedure before
  // checkNotify can see it, so these three calls keep this order.
  cd.drive.finishPlay(1);
  deliverPostedMessages();
  ASSERT_EQ(player.checkNotify(), 1);
  EXPECT_EQ(player.isPlaying, 0);
  EXPECT_EQ(player.isOpen, 1) << "the device stays open after the end";
  cd.drive.commands.clear();
  ASSERT_EQ(player.play(0, 0.0f), 1);
  // Track 3 runs from 800000 to 890000 ms, less the 2000 ms at the end.
  EXPECT_TRUE(sent("play 800000-888000 " + std::to_string(player.deviceId))) << "replayed from its start";
}

// With nothing playing, pause reports 0 while stop and checkNotify report 1, and none of them
// reaches the drive.
TEST_F(CdPlayer, PauseStopAndCheckNotifyWhileIdle) {
  EXPECT_EQ(player.pause(), 0);
  EXPECT_EQ(player.stop(), 1);
  EXPECT_EQ(player.checkNotify(), 1);
  EXPECT_TRUE(cd.drive.commands.empty());
}

TEST_F(CdPlayer, APausedTrackResumesWithoutPositions) {
  ASSERT_EQ(player.play(2, 0.0f), 1);
  ASSERT_EQ(player.pause(), 1);
  EXPECT_EQ(player.isPaused, 1);
  EXPECT_EQ(player.isPlaying, 0);
  cd.drive.commands.clear();
  ASSERT_EQ(player.play(0, 0.0f), 1);
  // A resume gives neither from nor to, so the drive records the bare command with its device.
  EXPECT_EQ(cd.drive.commands.back(), "play " + std::to_string(player.deviceId));
  EXPECT_EQ(player.isPaused, 0);
  EXPECT_EQ(player.isPlaying, 1);
}

TEST_F(CdPlayer, OnlyASuccessfulNotificationOfItsOwnDeviceEndsThePlay) {
  ASSERT_EQ(player.play(2, 0.0f), 1);
  EXPECT_EQ(player.checkNotify(), 0) << "nothing pending";
  MciNotification = SMciNotification{1, 1, int32_t(player.deviceId + 1)};
  EXPECT_EQ(player.checkNotify(), 0) << "another device";
  EXPECT_EQ(MciNotification.pending, 1) << "another device's notification stays";
  // The notices are posted by hand because finishPlay clears the drive's outstanding play: after
  // one call the later codes, and the successful end below, would never be posted.
  for (int code : {2, 4, 8}) {
    SCOPED_TRACE(code);
    plat::postMessage(gMainWindow, plat::kMsgMediaNotify, uintptr_t(code), intptr_t(player.deviceId));
    deliverPostedMessages();
    EXPECT_EQ(player.checkNotify(), 0);
    EXPECT_EQ(MciNotification.pending, 0) << "taken";
    EXPECT_EQ(player.isPlaying, 1);
  }
  cd.drive.finishPlay(1);
  deliverPostedMessages();
  EXPECT_EQ(player.checkNotify(), 1);
  EXPECT_EQ(player.isPlaying, 0);
}

// Two causes share one message: track 1 exists but is data, and track 2 is audio but the disc is
// gone.
TEST_F(CdPlayer, MissingMediaOrADataTrackDoNotPlay) {
  const std::string text = "Cannot play background music.  Either there is no cd present or no audio track was found.";
  std::string log = capturedLog([&] { EXPECT_EQ(player.play(1, 0.0f), 0); });
  EXPECT_NE(log.find(text), std::string::npos) << log;
  cd.drive.media = false;
  log = capturedLog([&] { EXPECT_EQ(player.play(2, 0.0f), 0); });
  EXPECT_NE(log.find(text), std::string::npos) << log;
  EXPECT_EQ(player.isPlaying, 0);
}

// The volume scales to 65535 with the fraction dropped: 0.5 gives 32767.5, which reaches the line
// as 32767.
TEST_F(CdPlayer, TheVolumeIsSetOncePerValue) {
  ASSERT_EQ(player.setVolume(0.5f), 1);
  EXPECT_EQ(player.setVolume(0.5f), 0) << "unchanged";
  ASSERT_EQ(cd.drive.volumeSets.size(), 1u);
  EXPECT_EQ(cd.drive.volumeSets[0], 32767u);
  ASSERT_EQ(player.setVolume(1.0f), 1);
  EXPECT_EQ(cd.drive.volumeSets.back(), 65535u);
  cd.drive.mixer = false;
  const std::string log = capturedLog([&] { EXPECT_EQ(player.setVolume(0.25f), 0); });
  EXPECT_NE(log.find("Couldn't get the mixer line."), std::string::npos) << log;
  EXPECT_FLOAT_EQ(player.volume, 1.0f) << "a failure keeps the remembered volume";
}

TEST_F(CdPlayer, AFailingCommandClosesEveryDevice) {
  struct Case {
    const char* command;
    int (*act)(CCdPlayer&);
  } cases[] = {
      {"play", [](CCdPlayer& p) { return p.play(2, 0.0f); }},
      {"pause", [](CCdPlayer& p) { return p.pause(); }},
      {"stop", [](CCdPlayer& p) { return p.stop(); }},
      {"close", [](CCdPlayer& p) { return p.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    cd.drive.failing.clear();
    // Each case needs a state in which its command is really sent. A running play would return 1
    // without a command, so that case only opens the device; pause, stop and close need a track
    // playing.
    if (std::string(c.command) != "play") ASSERT_EQ(player.play(2, 0.0f), 1);
    else ASSERT_EQ(player.open(), 1);
    // Opened through the driver, so the player does not know this device. Only closing all
    // devices, not just the player's own, empties the list checked below.
    uint32_t other = 0;
    ASSERT_EQ(cdDriver().open(&other), 0u) << "a second device of the program";
    // Set only now, since the preparation above would fail otherwise. In the close case the stop
    // sent first still succeeds, as only the named command fails.
    cd.drive.failing = c.command;
    const std::string log = capturedLog([&] { EXPECT_EQ(c.act(player), 0); });
    EXPECT_NE(log.find(std::string("Redbook Audio error while trying to ") + c.command + ".\n Error: simulated failure"),
              std::string::npos)
        << log;
    EXPECT_TRUE(cd.drive.openDevices.empty()) << "every device closed";
    EXPECT_EQ(player.isOpen, 0);
    EXPECT_EQ(player.isPlaying, 0);
    EXPECT_EQ(player.track, 0);
  }
}

TEST_F(CdPlayer, AClosedPlayerStopsFirst) {
  ASSERT_EQ(player.play(2, 0.0f), 1);
  const std::string device = std::to_string(player.deviceId);
  ASSERT_EQ(player.close(), 1);
  // The last but one command: the stop has to come before the close.
  EXPECT_EQ(cd.drive.commands.end()[-2], "stop " + device);
  EXPECT_EQ(cd.drive.commands.back(), "close " + device);
  EXPECT_EQ(player.isOpen, 0);
  EXPECT_EQ(player.close(), 1) << "already closed";
}

TEST_F(CdPlayer, WithoutADriveOpeningFails) {
  setCdDriver(nullptr);
  const std::string log = capturedLog([&] { EXPECT_EQ(player.play(2, 0.0f), 0); });
  // The message names open although play was called, because play opens the device first.
  EXPECT_NE(log.find("Redbook Audio error while trying to open.\n Error: no CD audio device"), std::string::npos)
      << log;
  EXPECT_EQ(player.isOpen, 0);
  EXPECT_EQ(player.setVolume(0.5f), 0) << "no CD line in the mixer";
}

// The object-less functions keep their device open for the rest of the run:
// the test opens it first in a run of its own.
TEST_F(CdPlayer, TheObjectLessFunctionsUseTracksMinutesSecondsAndFrames) {
  inFreshRun([this] {
    ASSERT_EQ(stopCdAudio(), 1) << "not open";
    // 61.5 s is 1 min 1 s and half a second; at 75 frames a second that is 37.5, cut to 37. Track,
    // minute, second and frame take one byte each from the lowest up, so from is 620822786.
    ASSERT_EQ(playCdAudio(2, 61.5f), 1);
    EXPECT_TRUE(sent("time tmsf " + std::to_string(cd.drive.openDevices.back())));
    // track 2 at 1 min 1 s and 37 frames, up to the start of track 3
    const uint32_t from = 2u | 1u << 8 | 1u << 16 | 37u << 24, to = 3u;
    EXPECT_EQ(cd.drive.commands.back(), "play " + std::to_string(from) + "-" + std::to_string(to) + " " +
                                            std::to_string(cd.drive.openDevices.back()));
    ASSERT_EQ(stopCdAudio(), 1);
    // Unlike the first stop, made before any device was open, this one still reaches the drive
    // although play has already stopped, so the scripted failure shows.
    cd.drive.failing = "stop";
    const std::string log = capturedLog([&] { EXPECT_EQ(stopCdAudio(), 0); });
    EXPECT_NE(log.find("Error stopping CD device"), std::string::npos) << log;
  });
}

}  // namespace
