/*
 * Lists, selects, opens and runs one output device and one recording device, and exchanges the
 * sound settings with an INI section. Output goes through fixed stages: a listing fills the device
 * table, selection stores an index into it, opening creates the device from that record, and
 * starting hands it the format and listener before it runs. Closing stops first and gives up when
 * a stage fails. Ordinary failures return 0, while calls made at the wrong stage, such as
 * selecting with a device open, are fatal.
 */
#include "sound/sound_output.h"

#include <cmath>
#include <cstring>

#include "foundation/config/ini_file.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "sound/dsound_device.h"
#include "sound/mixer.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_log.h"

SoundDevice* gSoundDevice = nullptr;
std::atomic<int> gHwMixingLevel{0};
std::atomic<int> gSoundActive{0};
constinit int gOutputBits = 16;
constinit int gOutputChannels = 2;
constinit int gOutputRate = 22050;

namespace {

constinit SoundDeviceInfo gDevices[kMaxListedSoundDevices] = {};
// A count of -1 means not listed yet; 0 is a finished listing that found nothing and is not
// repeated.
constinit int gDeviceCount = -1;
// An index into gDevices, or -1 for no choice yet, in which case selectSoundDevice falls back to
// the default device.
constinit int gSelectedDevice = -1;
// The level the settings ask for; what the open device really offers is kept apart in
// gHwMixingLevel.
constinit int gHwMixingAllowed = 2;
constinit float gMaxSwLatency = 0.5f;
constinit SoundEnvironment gEnvironment;

constinit RecordingDeviceInfo gRecordingDevices[kMaxListedSoundDevices] = {};
constinit int gRecordingDeviceCount = -1;
constinit int gSelectedRecordingDevice = -1;
RecordingDevice* gRecordingDevice = nullptr;
constinit int gRecordingActive = 0;
constinit int gRecordingBits = 8;
constinit int gRecordingChannels = 1;
constinit int gRecordingRate = 11025;
constinit int gRecordingSigned = 0;

// Set while shutdownSound runs, so that a call arriving from inside the shutdown returns at once.
constinit bool gShuttingDown = false;

// A null or empty wanted name matches nothing, so the selection then stays as it was.
bool sameName(const char* a, const char* b) { return a && b && a[0] && sameSampleName(a, b); }

}  // namespace

// ---------------------------------------------------------------- output devices

int getNumSoundDevices() {
  if (gDeviceCount < 0) {
    // Nothing is held during the listing itself; the pair creates the mutex if need be and waits
    // until any other holder has let go.
    lockSound();
    unlockSound();
    int count = 0;
    // The count is also the place to write and grows only after a record was filled, while i
    // restarts for each family: after three wave-out devices, DirectSound device 0 would go to
    // entry 3.
    for (int i = 0; count < kMaxListedSoundDevices && getWavOutDeviceInfo(i, &gDevices[count]); ++i) ++count;
    for (int i = 0; count < kMaxListedSoundDevices && getDirectSoundDeviceInfo(i, &gDevices[count]); ++i) ++count;
    gDeviceCount = count;
  }
  return gDeviceCount;
}

void getSoundDeviceInfo(int index, SoundDeviceInfo* out) {
  if (index < 0 || index >= getNumSoundDevices())
    FATAL_ERROR_IN(kSoundMainModule, "getSoundDeviceInfo - invalid index");
  if (out) *out = gDevices[index];
}

// Returns an index into gDevices, or -1 when the list is empty. The last return serves a list in
// which no test matched, for example one holding only emulated DirectSound drivers without
// hardware mixing.
int getDefaultSoundDevice() {
  const int count = getNumSoundDevices();
  if (count <= 0) return -1;
  auto first = [count](auto test) {
    for (int i = 0; i < count; ++i)
      if (test(gDevices[i])) return i;
    return -1;
  };
  // The order is the preference: hardware 3D, hardware mixing, the primary driver, another driver
  // that is not emulated, then wave-out. With wave-out devices alone the first four give -1 and
  // the fifth gives 0.
  const int choices[] = {
      first([](const SoundDeviceInfo& d) { return d.hwLevel >= 2; }),
      first([](const SoundDeviceInfo& d) { return d.hwLevel >= 1; }),
      first([](const SoundDeviceInfo& d) { return d.kind == 1 && d.isDefaultDriver && !d.emulated; }),
      first([](const SoundDeviceInfo& d) { return d.kind == 1 && !d.emulated; }),
      first([](const SoundDeviceInfo& d) { return d.kind == 0; }),
  };
  for (int choice : choices)
    if (choice >= 0) return choice;
  return 0;
}

void selectSoundDevice(int index) {
  if (gSoundDevice) FATAL_ERROR_IN(kSoundMainModule, "selectSoundDevice - device already open.");
  const int count = getNumSoundDevices();
  // A negative index keeps the present choice, which is checked against the list again. With three
  // devices, 5 leads to the default, and -1 with device 1 selected stays at 1.
  const int wanted = index < 0 ? gSelectedDevice : index;
  gSelectedDevice = wanted >= 0 && wanted < count ? wanted : getDefaultSoundDevice();
}

int getSelectedSoundDevice() { return gSelectedDevice; }

int openSoundDevice() {
  if (!closeSoundDevice()) return 0;
  // Selecting again after the close turns a missing or outdated choice into the default device; it
  // stays negative only when no device is listed.
  selectSoundDevice(gSelectedDevice);
  if (gSelectedDevice < 0) return 0;
  const SoundDeviceInfo& info = gDevices[gSelectedDevice];
  SoundDevice* device = nullptr;
  if (info.kind == 0)
    device = createWavOutDevice(info.index);
  else if (info.kind == 1)
    device = createDirectSoundDevice(info.index);
  if (!device) return 0;
  gSoundDevice = device;
  // flushSoundChanges reads this level to decide whether the device needs slot and listener
  // changes at all.
  gHwMixingLevel = device->getHwMixingLevel();
  return 1;
}

int closeSoundDevice() {
  if (!stopSound()) return 0;
  lockSound();
  // The samples go while the device object still exists, because device sample buffers can only be
  // given back through it.
  for (SfxSample& entry : gSampleCache) entry.freeMemory();
  unlockSound();
  // When the close fails the pointer stays set, so the device still counts as open and the close
  // can be tried again.
  if (gSoundDevice && !gSoundDevice->close()) return 0;
  gHwMixingLevel = 0;
  gSoundDevice = nullptr;
  return 1;
}

int isSoundDeviceOpen() { return gSoundDevice ? 1 : 0; }
SoundDevice* openedSoundDevice() { return gSoundDevice; }
int getHwSoundMixingLevel() { return gHwMixingLevel.load(); }
int isHwSoundMixingEnabled() { return gHwMixingAllowed; }

void enableHwSoundMixing(int level) {
  if (gSoundDevice) FATAL_ERROR_IN(kSoundMainModule, "enableHwSoundMixing - Can't do this while the device is open.");
  gHwMixingAllowed = level;
}

void setSoundEnvironment(const SoundEnvironment& environment) {
  // The copy is kept for startSound, which hands it to a device opened later.
  gEnvironment = environment;
  if (gSoundDevice) gSoundDevice->setEnvironment(environment);
}

// ---------------------------------------------------------------- output format and latency

int setSoundOutputMode(int bits, int channels, int rate) {
  if (gSoundActive.load()) FATAL_ERROR_IN(kSoundMainModule, "setSoundOutputMode - can't do this while sound active!");
  // The format is stored before the device is asked, so without a device the call succeeds and
  // startSound passes the values on later.
  gOutputBits = bits;
  gOutputChannels = channels;
  gOutputRate = rate;
  if (!gSoundDevice) return 1;
  int mixFrames = 0;
  if (!gSoundDevice->setMode(bits, channels, rate, &mixFrames)) return 0;
  // A device that mixes nothing in software reports 0 frames or less and gets no mix buffers.
  if (mixFrames > 0) allocMixBuffers(mixFrames, kMixBlocks);
  return 1;
}

void getSoundOutputMode(int* bits, int* channels, int* rate) {
  if (bits) *bits = gOutputBits;
  if (channels) *channels = gOutputChannels;
  if (rate) *rate = gOutputRate;
}

int getSoundBits() { return gOutputBits; }
int getSoundChannels() { return gOutputChannels; }
int getSoundHz() { return gOutputRate; }
void setSoundBits(int bits) { setSoundOutputMode(bits, gOutputChannels, gOutputRate); }
void setSoundChannels(int channels) { setSoundOutputMode(gOutputBits, channels, gOutputRate); }
void setSoundHz(int rate) { setSoundOutputMode(gOutputBits, gOutputChannels, rate); }

float getMaxSwSoundLatency() { return gMaxSwLatency; }

void setMaxSwSoundLatency(float seconds) {
  if (gSoundActive.load())
    FATAL_ERROR_IN(kSoundMainModule, "setMaxSwSoundLatency - can't do this while sound is active");
  gMaxSwLatency = seconds < kMinSwLatency ? kMinSwLatency : seconds > kMaxSwLatency ? kMaxSwLatency : seconds;
}

// ---------------------------------------------------------------- starting and stopping output

int isSoundActive() { return gSoundActive.load(); }

int startSound() {
  SoundDevice* device = gSoundDevice;
  if (!device) return 0;
  // While muted, starting means stopping: a result of 1 then says that output has stopped, not
  // that it runs.
  if (isSoundMuted()) return stopSound();
  if (gSoundActive.load()) return 1;
  lockSound();
  // The format is sent again although it may be unchanged: it may have been set before the device
  // was opened, and stopSound freed the mix buffers that this call allocates. It must come before
  // gSoundActive is set, since it is fatal afterwards.
  if (!setSoundOutputMode(gOutputBits, gOutputChannels, gOutputRate)) {
    unlockSound();
    return 0;
  }
  // Cleared so that no remains of earlier sound are played; each line holds mixFrames times
  // numBlocks floats.
  for (int c = 0; c < kMaxOutputChannels; ++c)
    if (gMix.delayLine[c]) std::memset(gMix.delayLine[c], 0, sizeof(float) * size_t(gMix.mixFrames) * size_t(gMix.numBlocks));
  gMix.pendingFrames = 0;
  gMix.readPos = 0;
  // The whole listener is sent here because flushSoundChanges passes on changes only, and none to
  // a device without hardware mixing.
  const SSoundListener& listener = gListeners[gCurrentListener];
  const float* o = listener.orientation;
  device->setListenerPosition(listener.position[0], listener.position[1], listener.position[2]);
  device->setListenerOrientation(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
  device->setListenerVelocity(listener.velocity[0], listener.velocity[1], listener.velocity[2]);
  device->setDistanceFactor(gDistanceFactor);
  device->setEnvironment(gEnvironment);
  gMix.lastHwRefresh = getTicks();
  const int started = device->start() ? 1 : 0;
  // Set last, under the lock: soundThreadStep does nothing until then, so a thread begun by
  // start() cannot poll a device that is half set up.
  if (started) gSoundActive = 1;
  unlockSound();
  return started;
}

int stopSound() {
  killAllSfx();
  // A device that will not stop leaves output marked active and the mix buffers allocated, since
  // it may still be using them.
  if (gSoundDevice && !gSoundDevice->stop()) return 0;
  gSoundActive = 0;
  freeMixBuffers();
  return 1;
}

void shutdownSound() {
  if (gShuttingDown) return;
  gShuttingDown = true;
  // Results are ignored here, so one device that fails does not keep the other, or the samples,
  // from being released.
  stopSound();
  closeSoundDevice();
  stopRecording();
  closeRecordingDevice();
  freeAllSamples();
  gShuttingDown = false;
}

void resetSoundDefaults() {
  for (int i = 0; i < kMaxSfxChannels; ++i) {
    gChannelVolume[i] = 1.0f;
    gChannelEnabled[i] = 1;
  }
  gDistanceFactor = 1.0f;
  gInvDistanceFactor = 1.0f;
  // Only the current listener returns to the origin, at rest and with the unit orientation; the
  // others keep their values.
  gListeners[gCurrentListener] = SSoundListener();
  // The defaults are chosen here once the devices are listed; before that
  // (the game object's construction) opening the device chooses them.
  if (gDeviceCount >= 0) selectSoundDevice(gSelectedDevice);
  if (gRecordingDeviceCount >= 0) selectRecordingDevice(gSelectedRecordingDevice);
}

// The selections go with the lists, because an index could name a different device after the next
// listing.
void forgetSoundDeviceLists() {
  forgetDirectSoundDrivers();
  gDeviceCount = -1;
  gSelectedDevice = -1;
  gRecordingDeviceCount = -1;
  gSelectedRecordingDevice = -1;
}

// ---------------------------------------------------------------- recording

int getNumRecordingDevices() {
  if (gRecordingDeviceCount < 0) {
    lockSound();
    unlockSound();
    int count = 0;
    for (int i = 0; count < kMaxListedSoundDevices && getWavInDeviceInfo(i, &gRecordingDevices[count]); ++i) ++count;
    gRecordingDeviceCount = count;
  }
  return gRecordingDeviceCount;
}

void getRecordingDeviceInfo(int index, RecordingDeviceInfo* out) {
  if (index < 0 || index >= getNumRecordingDevices())
    FATAL_ERROR_IN(kSoundMainModule, "getRecordingDeviceInfo - invalid index");
  if (out) *out = gRecordingDevices[index];
}

int getDefaultRecordingDevice() {
  const int count = getNumRecordingDevices();
  if (count <= 0) return -1;
  for (int i = 0; i < count; ++i)
    if (gRecordingDevices[i].kind == 1) return i;
  for (int i = 0; i < count; ++i)
    if (gRecordingDevices[i].kind == 0) return i;
  return 0;
}

void selectRecordingDevice(int index) {
  if (gRecordingDevice) FATAL_ERROR_IN(kSoundMainModule, "selectRecordingDevice - device already open.");
  const int count = getNumRecordingDevices();
  const int wanted = index < 0 ? gSelectedRecordingDevice : index;
  gSelectedRecordingDevice = wanted >= 0 && wanted < count ? wanted : getDefaultRecordingDevice();
}

int getSelectedRecordingDevice() { return gSelectedRecordingDevice; }

int openRecordingDevice() {
  if (!closeRecordingDevice()) return 0;
  selectRecordingDevice(gSelectedRecordingDevice);
  if (gSelectedRecordingDevice < 0) return 0;
  const RecordingDeviceInfo& info = gRecordingDevices[gSelectedRecordingDevice];
  // A record of another kind creates nothing, and the open then returns 0.
  if (info.kind == 0) gRecordingDevice = createWavInDevice(info.index);
  return gRecordingDevice ? 1 : 0;
}

int closeRecordingDevice() {
  if (!stopRecording()) return 0;
  // The device must have stopped before it is closed; if either step fails it stays open.
  if (gRecordingDevice && !gRecordingDevice->close()) return 0;
  gRecordingDevice = nullptr;
  return 1;
}

int isRecordingDeviceOpen() { return gRecordingDevice ? 1 : 0; }
int isRecording() { return gRecordingDevice && gRecordingActive ? 1 : 0; }

int setRecordingFormat(int bits, int channels, int rate, int signedSamples) {
  if (isRecording()) FATAL_ERROR_IN(kSoundMainModule, "setRecordingFormat - can't do this while recording active!");
  gRecordingBits = bits;
  gRecordingChannels = channels;
  gRecordingRate = rate;
  gRecordingSigned = signedSamples ? 1 : 0;
  // Without a device the format is only remembered; startRecording sends it once one is open.
  if (!gRecordingDevice) return 1;
  return gRecordingDevice->setMode(bits, channels, rate, gRecordingSigned) ? 1 : 0;
}

void getRecordingFormat(int* bits, int* channels, int* rate, int* signedSamples) {
  if (bits) *bits = gRecordingBits;
  if (channels) *channels = gRecordingChannels;
  if (rate) *rate = gRecordingRate;
  if (signedSamples) *signedSamples = gRecordingSigned;
}

int startRecording() {
  if (!gRecordingDevice) return 0;
  if (gRecordingActive) return 1;
  lockSound();
  // This has to precede gRecordingActive, because setting the format while recording is fatal.
  int started = setRecordingFormat(gRecordingBits, gRecordingChannels, gRecordingRate, gRecordingSigned);
  if (started) started = gRecordingDevice->start() ? 1 : 0;
  if (started) gRecordingActive = 1;
  unlockSound();
  return started;
}

int pollRecording(void* output, int frames) {
  lockSound();
  // The result -1 means not recording or a failed poll, as opposed to 0 for no frames delivered.
  const int delivered = isRecording() ? gRecordingDevice->poll(output, frames) : -1;
  unlockSound();
  return delivered;
}

int stopRecording() {
  lockSound();
  // Without a device this succeeds, which lets closeRecordingDevice and openRecordingDevice run
  // when nothing was open.
  if (gRecordingDevice && !gRecordingDevice->stop()) {
    unlockSound();
    return 0;
  }
  gRecordingActive = 0;
  unlockSound();
  return 1;
}

// Converts depth, rate and channel count first, then signedness in place on the target. The frames
// argument counts target frames, so the source must hold enough for the rate: 100 target frames at
// half the source rate read up to source frame 198. Arguments it cannot handle leave the target
// untouched.
void convertRecordedAudio(int sourceBits, int sourceChannels, int sourceRate, int sourceSigned, const void* source,
                          int targetBits, int targetChannels, int targetRate, int targetSigned, void* target,
                          int frames) {
  if (frames <= 0 || !source || !target) return;
  const bool knownDepths = (sourceBits == 8 || sourceBits == 16) && (targetBits == 8 || targetBits == 16);
  if (!knownDepths || sourceChannels < 1 || targetChannels < 1 || sourceRate <= 0 || targetRate <= 0) return;
  const uint8_t* in = static_cast<const uint8_t*>(source);
  uint8_t* out = static_cast<uint8_t*>(target);
  if (sourceRate != targetRate || sourceBits != targetBits || sourceChannels != targetChannels) {
    const float ratio = float(sourceRate) / float(targetRate);
    const int sourceBytes = sourceBits / 8, targetBytes = targetBits / 8;
    // Reads channel c of a source frame at its own depth.
    auto read8 = [&](int64_t frame, int c) { return int(in[frame * sourceChannels + c]); };
    auto read16 = [&](int64_t frame, int c) {
      int16_t v;
      std::memcpy(&v, in + (frame * sourceChannels + c) * 2, 2);
      return int(v);
    };
    for (int i = 0; i < frames; ++i) {
      // Takes the source frame at or before the wanted time, without interpolation. From 22050 to
      // 11025 Hz the ratio is 2 and target frame 3 reads frame 6; the other way it is 0.5 and
      // target frames 2 and 3 both read frame 1.
      const int64_t frame = int64_t(float(i) * ratio);
      for (int c = 0; c < targetChannels; ++c) {
        // Surplus target channels reuse the source's in turn, so mono fills both sides of stereo;
        // only stereo to mono is averaged.
        const int from = c % sourceChannels;
        const bool mix = sourceChannels == 2 && targetChannels == 1;
        int value;
        // Each factor joins the averaging with the change of depth. Mixing 8-bit 100 and 50 to 16
        // bits gives 150 * 128 = 19200, which is their mean 75 times 256; the shift by 9 likewise
        // halves and then divides by 256.
        if (sourceBytes == 1 && targetBytes == 1)
          value = mix ? (read8(frame, 0) + read8(frame, 1)) >> 1 : read8(frame, from);
        else if (sourceBytes == 1)
          value = mix ? (read8(frame, 0) + read8(frame, 1)) * 128 : read8(frame, from) * 256;
        else if (targetBytes == 1)
          value = mix ? (read16(frame, 0) + read16(frame, 1)) >> 9 : read16(frame, from) >> 8;
        else
          value = mix ? (read16(frame, 0) + read16(frame, 1)) >> 1 : read16(frame, from);
        uint8_t* place = out + (int64_t(i) * targetChannels + c) * targetBytes;
        if (targetBytes == 1) {
          *place = uint8_t(value);
        } else {
          // Going through uint16_t keeps the bit pattern of values above 32767. Unsigned 8-bit 200
          // becomes 51200, and if the target is signed the flip below turns that into 18432, which
          // is (200 - 128) * 256.
          const int16_t v = int16_t(uint16_t(value));
          std::memcpy(place, &v, 2);
        }
      }
    }
  } else if (source != target) {
    // Reached only when rate, depth and channels all agree; memmove allows the two buffers to
    // overlap.
    std::memmove(out, in, size_t(frames) * size_t(sourceChannels) * size_t(sourceBits / 8));
  }
  if ((sourceSigned != 0) != (targetSigned != 0)) {
    const int64_t samples = int64_t(frames) * targetChannels;
    const int step = targetBits / 8;
    // Flipping the top bit moves the midpoint between 128 and 0 for 8 bits. In a 16-bit sample
    // that bit is in the second byte, hence step - 1.
    for (int64_t s = 0; s < samples; ++s) out[s * step + (step - 1)] ^= 0x80;
  }
}

// ---------------------------------------------------------------- settings

void readSoundSettings(CIniFile& ini) {
  char name[kSoundDeviceNameSize] = "";
  ini.getString("DeviceName", name, sizeof name);
  // The device has to be closed before the selection and the hardware mixing level below are set,
  // as both are fatal with one open.
  closeSoundDevice();
  for (int i = 0; i < getNumSoundDevices(); ++i)
    if (sameName(name, gDevices[i].name)) {
      selectSoundDevice(i);
      break;
    }

  char recordingName[kSoundDeviceNameSize] = "";
  ini.getString("RecordingDeviceName", recordingName, sizeof recordingName);
  closeRecordingDevice();
  // The recording device's name must match exactly (the output device's in any case).
  for (int i = 0; i < getNumRecordingDevices(); ++i)
    if (recordingName[0] && std::strcmp(recordingName, gRecordingDevices[i].name) == 0) {
      selectRecordingDevice(i);
      break;
    }

  int accel = gHwMixingAllowed;
  ini.getInt("AccelEnabled", accel);
  enableHwSoundMixing(accel);

  float latency = gMaxSwLatency;
  ini.getFloat("MaxSwLatency", latency);
  // The clamp in setMaxSwSoundLatency would let a NaN through, since both of its comparisons are
  // false for one.
  if (std::isfinite(latency))
    setMaxSwSoundLatency(latency);
  else
    soundLog("[Sound] MaxSwLatency is not a number: kept %g", double(gMaxSwLatency));

  int bits = gOutputBits, channels = gOutputChannels, rate = gOutputRate;
  ini.getInt("Bits", bits);
  ini.getInt("Channels", channels);
  ini.getInt("Hz", rate);
  // Each format value is checked by itself, so one bad entry does not cost the others: with 16
  // bits in use, Bits 12 and Hz 44100 give 16 bits at 44100 Hz.
  if (bits != 8 && bits != 16) {
    soundLog("[Sound] Bits %d is not 8 or 16: kept %d", bits, gOutputBits);
    bits = gOutputBits;
  }
  if (channels < 1 || channels > kMaxOutputChannels) {
    soundLog("[Sound] Channels %d is not 1 to 8: kept %d", channels, gOutputChannels);
    channels = gOutputChannels;
  }
  if (rate < 8000 || rate > 48000) {
    soundLog("[Sound] Hz %d is not 8000 to 48000: kept %d", rate, gOutputRate);
    rate = gOutputRate;
  }
  setSoundOutputMode(bits, channels, rate);

  int mute = isSoundMuted();
  ini.getInt("Mute", mute);
  setSoundMute(mute);

  char key[64];
  for (int c = 0; c < getNumberOfSfxChannels(); ++c) {
    int enabled = gChannelEnabled[c];
    formatText(key, sizeof key, "SfxChannel%dEnabled", c);
    ini.getInt(key, enabled);
    enableSfxChannel(c, enabled);
    float volume = gChannelVolume[c];
    formatText(key, sizeof key, "SfxChannel%dVol", c);
    ini.getFloat(key, volume);
    if (std::isfinite(volume))
      setSfxChannelVol(c, volume);
    else
      soundLog("[Sound] %s is not a number: kept %g", key, double(gChannelVolume[c]));
  }
}

void writeSoundSettings(CIniFile& ini) {
  // The count is tested directly, not through getNumSoundDevices, so saving never sets off a
  // device listing.
  const bool listed = gDeviceCount >= 0 && gSelectedDevice >= 0 && gSelectedDevice < gDeviceCount;
  ini.setString("DeviceName", listed ? gDevices[gSelectedDevice].name : "");
  ini.setInt("Bits", gOutputBits);
  ini.setInt("Channels", gOutputChannels);
  ini.setInt("Hz", gOutputRate);
  ini.setInt("AccelEnabled", gHwMixingAllowed);
  ini.setFloat("MaxSwLatency", gMaxSwLatency);
  ini.setInt("Mute", isSoundMuted());
  char key[64];
  for (int c = 0; c < getNumberOfSfxChannels(); ++c) {
    formatText(key, sizeof key, "SfxChannel%dEnabled", c);
    ini.setInt(key, gChannelEnabled[c]);
    formatText(key, sizeof key, "SfxChannel%dVol", c);
    ini.setFloat(key, gChannelVolume[c]);
  }
}
