/*
 * Plays CD audio tracks through a replaceable table of drive calls. CCdPlayer keeps open, playing
 * and paused flags beside the device: play opens on demand, starts or resumes, and checkNotify
 * clears the playing flag once the end notification arrives. A failed command that goes through
 * reportError resets the whole player, so the next play starts by opening again. The free
 * functions at the end keep their own device and flag, and address the disc by track and time
 * instead of milliseconds.
 */
#include "sound/cd_player.h"

#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "sound/sound_log.h"

namespace {

const SCdDriver kPlatformCdDriver = {
    plat::mciOpenCdAudio, plat::mciCloseAll, plat::mciClose, plat::mciSetTimeFormat, plat::mciStatus,
    plat::mciPlay,        plat::mciPause,    plat::mciStop,  plat::mciErrorText,     plat::setCdLineVolume,
};
// Must be ready before gCdPlayerObject is constructed, because the constructor's reset already
// calls closeAll through it.
const SCdDriver* gCdDriver = &kPlatformCdDriver;

constexpr int kCdPlayEndMarginMs = 2000;
constexpr int kCdFramesPerSecond = 75;

CCdPlayer gCdPlayerObject;

// The object-less functions' own device.
int32_t gCdAudioOpen = 0;
uint32_t gCdAudioDevice = 0;

// A track/minute/second/frame position as the media calls pack it.
uint32_t packTmsf(int track, int minutes, int seconds, int frames) {
  // One byte each, track lowest: track 3 at 1:05 and frame 30 packs to 0x1E050103.
  return uint32_t(track & 0xFF) | uint32_t(minutes & 0xFF) << 8 | uint32_t(seconds & 0xFF) << 16 |
         uint32_t(frames & 0xFF) << 24;
}

}  // namespace

CCdPlayer* gCdPlayer = &gCdPlayerObject;

void setCdDriver(const SCdDriver* driver) { gCdDriver = driver ? driver : &kPlatformCdDriver; }
const SCdDriver& cdDriver() { return *gCdDriver; }

CCdPlayer::CCdPlayer() { reset(); }

void CCdPlayer::reset() {
  gCdDriver->closeAll();
  isOpen = 0;
  isPaused = 0;
  isPlaying = 0;
  volume = 0.0f;
  track = 0;
  fromMs = 0;
  toMs = 0;
}

void CCdPlayer::reportError(const char* operation, uint32_t error) {
  char reason[256] = {};
  // The text is fetched before reset, which closes the devices.
  gCdDriver->errorText(error, reason, sizeof reason);
  char text[640];
  formatText(text, sizeof text, "Redbook Audio error while trying to %s.\n Error: %s\n", operation, reason);
  debugPrint(text);
  reset();
}

int CCdPlayer::open() {
  if (isOpen) return 1;
  uint32_t device = 0;
  if (uint32_t error = gCdDriver->open(&device)) {
    reportError("open", error);
    return 0;
  }
  deviceId = device;
  setTimeFormat();
  isOpen = 1;
  return 1;
}

int CCdPlayer::setTimeFormat() {
  if (uint32_t error = gCdDriver->setTimeFormat(deviceId, plat::kMciTimeMilliseconds)) {
    reportError("setTimeFormat", error);
    return 0;
  }
  return 1;
}

int CCdPlayer::getTrackLength(int trackNumber) {
  uint32_t value = 0;
  gCdDriver->status(deviceId, plat::kMciStatusLength, trackNumber, &value);
  return int(value);
}

int CCdPlayer::getTrackStart(int trackNumber) {
  uint32_t value = 0;
  gCdDriver->status(deviceId, plat::kMciStatusPosition, trackNumber, &value);
  return int(value);
}

int CCdPlayer::isAudioTrack(int trackNumber) {
  uint32_t value = 0;
  // A failed query counts as no media, and so does a zero answer.
  if (gCdDriver->status(deviceId, plat::kMciStatusMediaPresent, 0, &value) || !value) return 0;
  value = 0;
  if (gCdDriver->status(deviceId, plat::kMciCdaStatusTypeTrack, trackNumber, &value)) return 0;
  return value == plat::kMciCdaTrackAudio ? 1 : 0;
}

int CCdPlayer::play(int trackNumber, float seconds) {
  if (!open()) return 0;
  if (isPlaying) return 1;
  // Track 0 means the last track started; with none started yet there is nothing to play.
  if (trackNumber == 0) trackNumber = track;
  if (trackNumber == 0) return 0;
  if (!isAudioTrack(trackNumber)) {
    debugPrint("Cannot play background music.  Either there is no cd present or no audio track was found.\n");
    return 0;
  }
  uint32_t error;
  if (isPaused) {
    // Null positions continue from where the pause left the drive, so trackNumber and seconds have
    // no effect on a resume.
    error = gCdDriver->play(deviceId, nullptr, nullptr, true, gMainWindow);
  } else {
    const int start = getTrackStart(trackNumber);
    fromMs = start + int(seconds * 1000.0f);
    // For a track starting at 120000 ms and lasting 200000 ms, seconds = 5 plays from 125000 to
    // 318000.
    toMs = start + getTrackLength(trackNumber) - kCdPlayEndMarginMs;
    const uint32_t from = uint32_t(fromMs), to = uint32_t(toMs);
    error = gCdDriver->play(deviceId, &from, &to, true, gMainWindow);
  }
  if (error) {
    reportError("play", error);
    return 0;
  }
  isPlaying = 1;
  isPaused = 0;
  track = trackNumber;
  return 1;
}

int CCdPlayer::pause() {
  if (!isPlaying) return 0;
  if (uint32_t error = gCdDriver->pause(deviceId)) {
    reportError("pause", error);
    return 0;
  }
  isPaused = 1;
  isPlaying = 0;
  return 1;
}

int CCdPlayer::stop() {
  if (!isPlaying) return 1;
  if (uint32_t error = gCdDriver->stop(deviceId)) {
    reportError("stop", error);
    return 0;
  }
  isPaused = 0;
  isPlaying = 0;
  return 1;
}

int CCdPlayer::close() {
  if (!isOpen) return 1;
  // The result of this stop is not checked; the device is closed either way.
  if (isPlaying) stop();
  if (uint32_t error = gCdDriver->close(deviceId)) {
    reportError("close", error);
    return 0;
  }
  isOpen = 0;
  return 1;
}

int CCdPlayer::setVolume(float newVolume) {
  if (newVolume == volume) return 0;
  char text[96];
  formatText(text, sizeof text, "Setting cd audio volume to: %f\n", double(newVolume));
  debugPrint(text);
  static const char* const kFailures[] = {
      "",
      "Couldn't open the mixer.  Another application may be using it (e.g. Window's volume control).\n",
      "Couldn't get the mixer line.\n",
      "Couldn't get the control.\n",
      "Couldn't set the current volume.\n",
  };
  // Clamping keeps the product within 16 bits: 0.5 becomes 32767 and anything from 1 up becomes
  // 65535.
  const float clamped = newVolume < 0.0f ? 0.0f : newVolume > 1.0f ? 1.0f : newVolume;
  const int result = gCdDriver->setLineVolume(uint32_t(clamped * 65535.0f));
  if (result != 0) {
    debugPrint(result > 0 && result < 5 ? kFailures[result] : kFailures[4]);
    return 0;
  }
  // The unclamped request is stored, so asking for 1.5 twice is recognised as unchanged the second
  // time.
  volume = newVolume;
  return 1;
}

int CCdPlayer::checkNotify() {
  if (!isPlaying) return 1;
  // A notification for another device is left pending and not consumed.
  if (!MciNotification.pending || uint32_t(MciNotification.deviceId) != deviceId) return 0;
  MciNotification.pending = 0;
  // Code 1 alone ends the play; another code is consumed but leaves isPlaying set.
  if (MciNotification.code != 1) return 0;
  isPlaying = 0;
  debugPrint("Done.\n");
  return 1;
}

// ---------------------------------------------------------------- without the player

int openCdAudio() {
  if (gCdAudioOpen) return 1;
  uint32_t device = 0;
  if (gCdDriver->open(&device)) {
    soundLog("Error opening CD device");
    return 0;
  }
  if (gCdDriver->setTimeFormat(device, plat::kMciTimeTmsf)) {
    soundLog("Error setting CD time format");
    return 0;
  }
  gCdAudioDevice = device;
  gCdAudioOpen = 1;
  return 1;
}

int playCdAudio(int trackNumber, float seconds) {
  if (!gCdAudioOpen && !openCdAudio()) return 0;
  const int whole = seconds > 0.0f ? int(seconds) : 0;
  // The fraction of a second becomes disc frames, 75 to the second: 65.5 s is 1 minute, 5 seconds
  // and 37 frames.
  const int frames = seconds > 0.0f ? int((seconds - float(whole)) * kCdFramesPerSecond) : 0;
  const uint32_t from = packTmsf(trackNumber, whole / 60, whole % 60, frames);
  // The end is the start of the following track.
  const uint32_t to = packTmsf(trackNumber + 1, 0, 0, 0);
  if (gCdDriver->play(gCdAudioDevice, &from, &to, false, nullptr) == 0) return 1;
  // When the bounded play is refused, as it can be on the last track with no following one, play
  // on without an end position.
  if (gCdDriver->play(gCdAudioDevice, &from, nullptr, true, nullptr) == 0) return 1;
  soundLog("Error starting CD playback");
  return 0;
}

int stopCdAudio() {
  if (!gCdAudioOpen) return 1;
  if (gCdDriver->stop(gCdAudioDevice)) {
    soundLog("Error stopping CD device");
    return 0;
  }
  return 1;
}
