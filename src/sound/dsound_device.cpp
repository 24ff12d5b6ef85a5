/*
 * Drives DirectSound in one of two ways. At mixing level 0 the software mixer fills segments of a
 * looping buffer: start fills the whole ring, then poll refills what the play cursor has passed.
 * At level 1 or 2 samples live in buffers of their own, and the device starts, positions and stops
 * one buffer per sound. Expected order is createDirectSoundDevice, setMode, start, then samples
 * and sounds; close undoes it. The state is held in file-level variables and two handle tables,
 * where a sample entry heads a linked list of the sounds that use it.
 */
#include "sound/dsound_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "platform/audio_math.h"
#include "platform/dsound.h"
#include "sound/mixer.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound_device.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_log.h"
#include "sound/sound_output.h"

namespace ds = plat::ds;

namespace {

struct DirectSoundDriver {
  int32_t isDefaultDriver = 0;
  ds::Guid guid{};
  char description[256] = {};
  int32_t emulated = 0;
  // 0 for an emulated driver, 1 for hardware mixing, 2 when the driver also has hardware 3D
  // buffers.
  int32_t hwLevel = 0;
};

DirectSoundDriver gDsDrivers[kMaxDirectSoundDrivers];
// -1 means the drivers have not been enumerated yet; 0 means enumeration found none.
int gDsDriverCount = -1;
bool gDsDriversEnabled = true;
// Set while enumerating, from the reported onboard memory; allocateSample then asks for buffers in
// system memory.
int gForceSoftwareSamples = 0;

// These interfaces are owned here and released in close. A null gMixBuffer means there is no
// software mixing ring, and a null gDsListener means sounds get no 3D buffer.
ds::Device* gDsObject = nullptr;
ds::Buffer* gPrimaryBuffer = nullptr;
ds::Buffer* gMixBuffer = nullptr;
ds::Listener* gDsListener = nullptr;
ds::PropertySet* gPropertySet = nullptr;
// The format the primary buffer really took, which may differ from the one setMode asked for.
int gDsBits = 16, gDsRate = 22050, gDsChannels = 2;
int gFramesPerSegment = 0;
int gSegmentBytes = 0;
// The ring segment to be written next, from 0 to kDsMixSegments - 1.
int gNextSegment = 0;

// One loaded sample. A null buffer marks the entry as free.
struct HwSampleBuffer {
  ds::Buffer* buffer = nullptr;
  // Head of the list of sounds on this sample, linked through prevSfx and nextSfx; 0 when there
  // are none.
  int32_t firstSfx = 0;
  // Bytes per frame times 256, so that fractions survive: 16-bit stereo gives 1024, and a 4-bit
  // mono frame would give 128, half a byte.
  int32_t bytesPerFrame256 = 0;
  int32_t bufferBytes = 0;
  // Start of the current lock, null when unlocked; unlockSample must hand back exactly this
  // pointer.
  void* lockPointer = nullptr;
  int32_t lockBytes = 0;
};

// One sound. Its buffer is either the sample's own, borrowed, or a duplicate this entry must
// release; null marks the entry as free.
struct HwSfxBuffer {
  ds::Buffer* buffer = nullptr;
  ds::Buffer3d* buffer3d = nullptr;
  int32_t sample = 0;
  int32_t prevSfx = 0, nextSfx = 0;
  // Values last sent to the buffer, so that setSfxPos can drop changes too small to matter.
  int32_t lastVolume = 0, lastPan = 0, lastFrequency = -1, lastMode = -1;
};

// Handles start at 1 because 0 means none; the extra entry 0 is never handed out.
HwSampleBuffer gHwSamples[kHwSampleEntries + 1];
HwSfxBuffer gHwSfx[kHwSfxEntries + 1];

// Clears the pointer as well, so releasing twice does no harm and the null tests elsewhere stay
// correct.
template <typename T>
void releaseInterface(T*& p) {
  if (p) p->release();
  p = nullptr;
}

// Logs a failing call; true when it succeeded.
bool dsOk(ds::Result result, const char* operation) { return checkDsResult(result, operation) != 0; }

// Holds no data of its own: everything is in the variables above, so there can be just this one
// instance, opened on one driver at a time.
class DirectSoundDevice final : public SoundDevice {
 public:
  int close() override;
  int start() override;
  int stop() override;
  int setMode(int bits, int channels, int rate, int* mixFrames) override;
  void poll() override;
  int getHwMixingLevel() override;
  void commit3dSettings() override;
  void setListenerPosition(double x, double y, double z) override;
  void setListenerOrientation(float rightX, float rightY, float rightZ, float upX, float upY, float upZ, float frontX,
                              float frontY, float frontZ) override;
  void setListenerVelocity(float x, float y, float z) override;
  void setDistanceFactor(float factor) override;
  void setEnvironment(const SoundEnvironment& environment) override;
  int allocateSample(const SampleInfo* info) override;
  void freeSample(int handle) override;
  void* lockSample(int handle, int firstFrame, int frames) override;
  void unlockSample(int handle, int, int) override;
  int allocateSfx(int sampleHandle) override;
  int setSfxPos(SfxSlot* slot, uint32_t mask) override;
  double getSfxPlaybackPos(SfxSlot* slot) override;
  int startSfx(SfxSlot* slot) override;
  void killSfx(SfxSlot* slot) override;
  int getSfxStatus(SfxSlot* slot) override;
} gDirectSoundDevice;

// ---------------------------------------------------------------- driver list

bool directSoundEnumCallback(const ds::Guid* guid, const char* description, const char*, void*) {
  // Returning false ends the enumeration when the table is full; a driver that cannot be used
  // returns true instead, so the following ones are still tried.
  if (gDsDriverCount >= kMaxDirectSoundDrivers) return false;
  ds::Device* object = nullptr;
  if (!dsOk(ds::createDevice(guid, &object), "create DirectSound object") || !object) return true;
  ds::Caps caps;
  // DirectSound requires the record's size to be filled in before the query.
  caps.size = ds::kCapsRecordSize;
  const bool haveCaps = dsOk(object->getCaps(&caps), "Querry DirectSound capabilities");
  // The object was needed only to ask for the capabilities; createDirectSoundDevice creates its
  // own.
  object->release();
  if (!haveCaps) return true;
  DirectSoundDriver& driver = gDsDrivers[gDsDriverCount];
  // Entries may hold data of an earlier enumeration, so start from defaults.
  driver = DirectSoundDriver();
  // The default driver is reported with a null identifier.
  driver.isDefaultDriver = guid ? 0 : 1;
  if (guid) driver.guid = *guid;
  if (caps.flags & ds::kCapsEmulatedDriver) {
    driver.emulated = 1;
    driver.hwLevel = 0;
  } else {
    driver.emulated = 0;
    driver.hwLevel = caps.maxHw3dAllBuffers > 0 ? 2 : 1;
    if (caps.totalHwMemBytes > 0) {
      debugPrint("SOUND: Onboard RAM detected.  Samples will be loaded into available onboard memory.\n");
      gForceSoftwareSamples = 0;
    } else {
      debugPrint("SOUND: No onboard RAM detected.  Forcing samples to load in system memory.\n");
      gForceSoftwareSamples = 1;
    }
  }
  formatText(driver.description, sizeof driver.description, "%s", description ? description : "");
  // Counted only after the entry is complete, so skipped drivers leave no gap in the indexes.
  ++gDsDriverCount;
  return true;
}

// Frame size and byte rate follow from the other values: 2 channels, 22050 Hz and 16 bits give a
// blockAlign of 4 and 88200 bytes per second.
ds::WaveFormat pcmFormat(int channels, int rate, int bits) {
  ds::WaveFormat format;
  format.formatTag = ds::kFormatPcm;
  format.channels = uint16_t(channels);
  format.samplesPerSec = uint32_t(rate);
  format.bitsPerSample = uint16_t(bits);
  format.blockAlign = uint16_t(bits / 8 * channels);
  format.avgBytesPerSec = uint32_t(rate) * format.blockAlign;
  return format;
}

// ---------------------------------------------------------------- device: creation, format, software mixing

int DirectSoundDevice::close() {
  // Stopping first frees the sounds, some of which borrow a sample's buffer, before the samples
  // themselves are released.
  const int result = stop();
  for (int handle = 0; handle <= kHwSampleEntries; ++handle) freeSample(handle);
  releaseInterface(gDsListener);
  releaseInterface(gMixBuffer);
  releaseInterface(gPropertySet);
  releaseInterface(gPrimaryBuffer);
  // Released last, as the other interfaces were obtained from this object.
  releaseInterface(gDsObject);
  return result;
}

// The level in effect: 2 with a listener, 1 when hardware mixing is enabled on a driver that is
// not emulated, otherwise 0.
int DirectSoundDevice::getHwMixingLevel() {
  if (!gDsObject) return 0;
  if (gDsListener) return 2;
  if (isHwSoundMixingEnabled() < 1) return 0;
  ds::Caps caps;
  caps.size = ds::kCapsRecordSize;
  if (!dsOk(gDsObject->getCaps(&caps), "Querry DirectSound capabilities")) return 0;
  // An emulated driver mixes nothing itself.
  return (caps.flags & ds::kCapsEmulatedDriver) ? 0 : 1;
}

// Sets the output format and, for software mixing, creates the ring. mixFrames receives the
// segment length, or 0 when the hardware mixes; it may be null.
int DirectSoundDevice::setMode(int bits, int channels, int rate, int* mixFrames) {
  releaseInterface(gPropertySet);
  // A failed mode change also drops the ring, so start and poll cannot go on with a buffer of the
  // old format.
  auto failure = [] {
    releaseInterface(gMixBuffer);
    return 0;
  };
  if (!gDsObject || !gPrimaryBuffer) return failure();
  if (channels > 0) {
    const uint32_t config = channels == 1 ? ds::kSpeakerMono : channels == 2 ? ds::kSpeakerStereo : ds::kSpeakerSurround;
    // Order matters: the speaker configuration has been picked from the full count, and only then
    // is the format cut to 2 channels.
    if (channels >= 3) channels = 2;
    if (!dsOk(gDsObject->setSpeakerConfig(config), "set speaker config")) return failure();
  }
  const ds::WaveFormat wanted = pcmFormat(channels, rate, bits);
  if (!dsOk(gPrimaryBuffer->setFormat(wanted), "Set Primary buffer format")) return failure();
  // The driver may settle on another format than the wanted one, so the rest of the setup works
  // from what it reports.
  ds::WaveFormat actual;
  if (!dsOk(gPrimaryBuffer->getFormat(&actual), "Get Primary buffer format")) return failure();
  gDsBits = actual.bitsPerSample;
  gDsRate = int(actual.samplesPerSec);
  gDsChannels = actual.channels;
  // The software mixer produces what the buffers hold (3 or more channels
  // play as surround from a 2-channel format).
  gOutputBits = gDsBits;
  gOutputRate = gDsRate;
  gOutputChannels = gDsChannels;

  createPropertySet();
  if (gPropertySet) {
    const uint32_t automatic = 1;
    gPropertySet->set(ds::PropertySetId::kVoiceManager, 0, &automatic, sizeof automatic);
  }
  // The hardware plays each sound from its own buffer, so no mixing ring is created.
  if (getHwSoundMixingLevel() >= 1) {
    if (mixFrames) *mixFrames = 0;
    return 1;
  }
  // The allowed latency is shared out over the ring's segments.
  gFramesPerSegment = int(double(getMaxSwSoundLatency()) * gDsRate / kDsMixSegments);
  // Rounded up to a multiple of 16 frames: 551 becomes 560.
  gFramesPerSegment = (gFramesPerSegment + 15) / 16 * 16;
  // 560 frames of 16-bit stereo make 2240 bytes.
  gSegmentBytes = gDsBits / 8 * gFramesPerSegment * gDsChannels;
  releaseInterface(gMixBuffer);
  ds::BufferDesc desc;
  desc.flags = 0;
  // The ring is a whole number of segments, so locking one segment never wraps past the end.
  desc.bufferBytes = uint32_t(kDsMixSegments * gSegmentBytes);
  desc.format = &actual;
  if (!dsOk(gDsObject->createBuffer(desc, &gMixBuffer), "Create the secondary buffer")) return failure();
  if (mixFrames) *mixFrames = gFramesPerSegment;
  return 1;
}

int DirectSoundDevice::start() {
  // Thread period used when there is no ring to keep filled.
  float period = 0.1f;
  if (gMixBuffer) {
    // Half the playing time of a segment, so the thread looks at least about twice per segment:
    // 560 frames at 22050 Hz give roughly 0.0127.
    period = float(double(gFramesPerSegment) / gDsRate * 0.5);
    gSegmentBytes = gDsBits / 8 * gFramesPerSegment * gDsChannels;
    gNextSegment = 0;
    // Filling the whole ring brings gNextSegment back to 0, the segment that plays first, so the
    // first poll finds nothing to do until the cursor moves on.
    for (int i = 0; i < kDsMixSegments; ++i)
      if (!fillMixSegment()) {
        stop();
        return 0;
      }
  }
  if (!startSoundThread(period)) {
    stop();
    return 0;
  }
  if (gMixBuffer) {
    // The ring starts at the position where the filling began, and loops until stop.
    if (!dsOk(gMixBuffer->setCurrentPosition(0), "Position secondary buffer to 0") ||
        !dsOk(gMixBuffer->play(ds::kPlayLooping), "Play the secondary buffer")) {
      stop();
      return 0;
    }
  }
  return 1;
}

// Called repeatedly to keep sound going: updates the sounds in hardware mode, otherwise refills
// the segments already played.
void DirectSoundDevice::poll() {
  if (getHwSoundMixingLevel() >= 1) {
    SfxSlot::pollSfx();
    return;
  }
  if (!gMixBuffer || gSegmentBytes <= 0) return;
  uint32_t cursor = 0, write = 0;
  if (!dsOk(gMixBuffer->getCurrentPosition(&cursor, &write), "Get position of secondary buffer")) return;
  // With 2240-byte segments a cursor at 5000 is in segment 2. The clamp keeps the index within the
  // ring; the loop below would never end on a value gNextSegment cannot reach.
  const int playing = std::clamp(int(cursor / uint32_t(gSegmentBytes)), 0, kDsMixSegments - 1);
  // Writes up to but not into the segment being played. When a segment cannot be locked,
  // gNextSegment stays put and a later poll tries it again.
  while (gNextSegment != playing)
    if (!fillMixSegment()) return;
}

int DirectSoundDevice::stop() {
  // A failure is remembered but does not cut the shutdown short; the remaining steps still run.
  int result = 1;
  if (gMixBuffer && !dsOk(gMixBuffer->stop(), "Stop secondary sound buffer")) result = 0;
  if (gPrimaryBuffer && !dsOk(gPrimaryBuffer->stop(), "Stop primary sound buffer")) result = 0;
  // The sound entries are freed under the sound lock, which is given up before the thread is
  // ended, so that a thread waiting for it can finish.
  lockSound();
  for (int handle = 0; handle <= kHwSfxEntries; ++handle) {
    if (!freeHwSfx(handle)) result = 0;
  }
  unlockSound();
  if (!killSoundThread()) result = 0;
  return result;
}

void DirectSoundDevice::commit3dSettings() {
  // Position, orientation, velocity and the 3D settings of sounds are sent as deferred; they take
  // effect together here, which avoids a half-updated scene.
  if (gDsListener) dsOk(gDsListener->commitDeferredSettings(), "Commit hardware sfx 3d buffer settings");
}

void DirectSoundDevice::setListenerPosition(double x, double y, double z) {
  if (gDsListener)
    dsOk(gDsListener->setPosition(float(x), float(y), float(z), ds::kApplyDeferred), "Set listener position");
}

void DirectSoundDevice::setListenerOrientation(float, float, float, float upX, float upY, float upZ, float frontX,
                                               float frontY, float frontZ) {
  // The right vector is not passed on, since DirectSound takes only front and up, in that order.
  if (gDsListener)
    dsOk(gDsListener->setOrientation(frontX, frontY, frontZ, upX, upY, upZ, ds::kApplyDeferred),
         "Set listener orientation");
}

void DirectSoundDevice::setListenerVelocity(float x, float y, float z) {
  if (gDsListener) dsOk(gDsListener->setVelocity(x, y, z, ds::kApplyDeferred), "Set listener velocity");
}

void DirectSoundDevice::setDistanceFactor(float factor) {
  // Applied at once, unlike the other listener settings. DirectSound expects metres per unit,
  // hence the conversion from feet.
  if (gDsListener)
    dsOk(gDsListener->setDistanceFactor(factor * kFeetToMetres, ds::kApplyImmediate), "Set listener distance factor");
}

void DirectSoundDevice::setEnvironment(const SoundEnvironment& environment) {
  // Without a property set there is no reverb to control, and the call does nothing.
  if (!gPropertySet) return;
  // Environment, volume, decay time and damping.
  uint8_t record[16] = {};
  // The first four bytes stay zero; the three values go to offsets 4, 8 and 12.
  for (int i = 0; i < 3; ++i) std::memcpy(record + 4 + 4 * i, &environment.values[i], 4);
  gPropertySet->set(ds::PropertySetId::kEaxReverb, 0, record, sizeof record);
}

}  // namespace

// ---------------------------------------------------------------- functions of the device

const char* dsErrorText(uint32_t result) {
  // Returns constant strings that the caller must not free; unlisted codes share the default text.
  switch (result) {
    case 0: return "DS_OK: The request completed successfully.";
    case 0x8878000A: return "DSERR_ALLOCATED: The request failed because resources, such as a priority level, were already in use by another caller.";
    case 0x88780082: return "DSERR_ALREADYINITIALIZED: The object is already initialized.";
    case 0x88780064: return "DSERR_BADFORMAT: The specified wave format is not supported.";
    case 0x88780096: return "DSERR_BUFFERLOST: The buffer memory has been lost and must be restored.";
    case 0x8878001E: return "DSERR_CONTROLUNAVAIL: The control -- volume, pan, and so on -- requested by the caller is not available.";
    case 0x80004005: return "DSERR_GENERIC: An undetermined error occurred inside the DirectSound\xae subsystem.";
    case 0x88780032: return "DSERR_INVALIDCALL: This function is not valid for the current state of this object.";
    case 0x80070057: return "DSERR_INVALIDPARAM: An invalid parameter was passed to the returning function.";
    case 0x80040110: return "DSERR_NOAGGREGATION: The object does not support aggregation.";
    case 0x88780078: return "DSERR_NODRIVER: No sound driver is available for use.";
    case 0x80004002: return "DSERR_NOINTERFACE: The requested interface is not available.";
    case 0x887800A0: return "DSERR_OTHERAPPHASPRIO: Another application has a higher priority level, preventing this call from succeeding";
    case 0x8007000E: return "DSERR_OUTOFMEMORY: The DirectSound subsystem could not allocate sufficient memory to complete the caller\x92s request.";
    case 0x88780046: return "DSERR_PRIOLEVELNEEDED: The caller does not have the priority level required for the function to succeed.";
    case 0x887800AA: return "DSERR_UNINITIALIZED: DirectSound has not been initialized correctly.";
    case 0x80004001: return "DSERR_UNSUPPORTED: The function called is not supported at this time.";
    default: return "DSERR_ELIFINO: Unknown error status code.";
  }
}

int checkDsResult(uint32_t result, const char* operation) {
  // Codes that do not count as failures yield 1 without being logged.
  if (!ds::failed(result)) return 1;
  char line[400];
  formatText(line, sizeof line, "DirectSux: Unable to %s.  (%s)", operation, dsErrorText(result));
  // The finished line goes through "%s" so that a percent sign in it is not read as a format.
  soundLog("%s", line);
  return 0;
}

// Property sets are reached only through a 3D buffer, so a small temporary one is created, queried
// and released again. Returns 0 when there is no device or no support.
int createPropertySet() {
  releaseInterface(gPropertySet);
  if (!gDsObject) return 0;
  const ds::WaveFormat format = pcmFormat(1, 22050, 16);
  ds::BufferDesc desc;
  desc.flags = ds::kBufferStatic | ds::kBufferCtrl3d;
  desc.bufferBytes = 1024;
  desc.format = &format;
  ds::Buffer* temporary = nullptr;
  if (!dsOk(gDsObject->createBuffer(desc, &temporary), "Create temp secondary buffer for property set creation"))
    return 0;
  ds::Buffer3d* temporary3d = nullptr;
  // These queries are compared directly and not passed to dsOk, so a driver without support causes
  // no log entry.
  if (temporary->query3dBuffer(&temporary3d) == ds::kOk && temporary3d) {
    ds::PropertySet* set = nullptr;
    if (temporary3d->queryPropertySet(&set) == ds::kOk) gPropertySet = set;
    temporary3d->release();
  }
  temporary->release();
  return gPropertySet ? 1 : 0;
}

// Mixes one segment into the ring at gNextSegment and moves on to the next. Returns 0 when there
// is no ring or when locking or unlocking fails.
int fillMixSegment() {
  if (!gMixBuffer) return 0;
  void* first = nullptr;
  void* second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  if (!dsOk(gMixBuffer->lock(uint32_t(gNextSegment * gSegmentBytes), uint32_t(gSegmentBytes), &first, &firstBytes,
                             &second, &secondBytes, 0),
            "Lock secondary buffer"))
    return 0;
  // The mixer needs one contiguous piece of full length; anything else is given back unmixed, and
  // gNextSegment is not advanced.
  if (second || firstBytes != uint32_t(gSegmentBytes)) {
    gMixBuffer->unlock(first, firstBytes, second, secondBytes);
    return 0;
  }
  void* outputs[kMaxOutputChannels] = {};
  // Channels are interleaved, so each output starts one sample further on: in 16-bit stereo the
  // second channel begins at byte 2 and both advance by 4 bytes per frame.
  for (int c = 0; c < gDsChannels && c < kMaxOutputChannels; ++c)
    outputs[c] = static_cast<uint8_t*>(first) + c * gDsBits / 8;
  pollSfx(outputs, gDsBits, gDsChannels, gDsRate, gFramesPerSegment, gDsBits / 8 * gDsChannels);
  // Wraps from the last segment to 0.
  gNextSegment = (gNextSegment + 1) % kDsMixSegments;
  if (!dsOk(gMixBuffer->unlock(first, firstBytes, second, secondBytes), "Unlock secondary buffer")) return 0;
  return 1;
}

// Enumerates the drivers on first use and describes one of them. A null out only asks whether the
// index exists; 0 ends a caller's walk through the indexes.
int getDirectSoundDeviceInfo(int index, SoundDeviceInfo* out) {
  if (!gDsDriversEnabled) return 0;
  if (gDsDriverCount < 0) {
    // Must be 0 before enumerating, because the callback uses the count as the index of the entry
    // it fills.
    gDsDriverCount = 0;
    ds::enumerateDrivers(directSoundEnumCallback, nullptr);
  }
  if (index < 0 || index >= gDsDriverCount) return 0;
  if (out) {
    const DirectSoundDriver& driver = gDsDrivers[index];
    formatText(out->name, sizeof out->name, "DirectSound: %s", driver.description);
    out->kind = 1;
    out->index = index;
    out->hwLevel = driver.hwLevel;
    out->reserved = 0;
    out->isDefaultDriver = driver.isDefaultDriver;
    out->emulated = driver.emulated;
  }
  return 1;
}

// Opens the driver at index as the one device; null on failure. The caller still has to set a mode
// before starting it.
SoundDevice* createDirectSoundDevice(int index) {
  // The interfaces of the earlier opening share the same variables and must be gone before new
  // ones are stored.
  if (!gDirectSoundDevice.close()) return nullptr;
  SoundDeviceInfo info;
  // This call also makes sure the list is filled, so gDsDrivers[index] below is a valid entry.
  if (!getDirectSoundDeviceInfo(index, &info)) return nullptr;
  const DirectSoundDriver& driver = gDsDrivers[index];
  // The default driver is opened with a null identifier, the same way it was enumerated.
  bool ok = dsOk(ds::createDevice(driver.isDefaultDriver ? nullptr : &driver.guid, &gDsObject), "create DirectSound object");
  ok = ok && dsOk(gDsObject->setCooperativeLevel(gMainWindow, ds::kCoopPriority), "Set cooperative level");
  if (ok) {
    ds::BufferDesc desc;
    // A primary buffer with 3D control is needed to obtain a listener; when the driver refuses it,
    // a plain one is accepted.
    desc.flags = ds::kBufferPrimary | ds::kBufferCtrl3d;
    if (!dsOk(gDsObject->createBuffer(desc, &gPrimaryBuffer), "Create the primary buffer")) {
      desc.flags = ds::kBufferPrimary;
      ok = dsOk(gDsObject->createBuffer(desc, &gPrimaryBuffer), "Create the primary buffer");
    }
  }
  if (!ok) {
    // Releases whatever had been created before the failing step.
    gDirectSoundDevice.close();
    return nullptr;
  }
  // Without a listener the device runs at level 1.
  if (isHwSoundMixingEnabled() >= 2 && driver.hwLevel == 2) gPrimaryBuffer->queryListener(&gDsListener);
  return &gDirectSoundDevice;
}

// The next getDirectSoundDeviceInfo enumerates again.
void forgetDirectSoundDrivers() { gDsDriverCount = -1; }

void enableDirectSoundDrivers(bool enabled) {
  gDsDriversEnabled = enabled;
  gDsDriverCount = -1;
}

// Copies the current state without taking the sound lock; interfaces are reported only as present
// or not.
SDirectSoundState getDirectSoundState() {
  SDirectSoundState state;
  state.driverCount = gDsDriverCount;
  state.forceSoftwareSamples = gForceSoftwareSamples;
  state.open = gDsObject ? 1 : 0;
  state.hasListener = gDsListener ? 1 : 0;
  state.hasMixBuffer = gMixBuffer ? 1 : 0;
  state.hasPropertySet = gPropertySet ? 1 : 0;
  state.bits = gDsBits;
  state.rate = gDsRate;
  state.channels = gDsChannels;
  state.framesPerSegment = gFramesPerSegment;
  state.segmentBytes = gSegmentBytes;
  state.nextSegment = gNextSegment;
  return state;
}

// ---------------------------------------------------------------- hardware samples and sounds

int32_t gainToDsVolume(float gain) { return plat::gainToHundredthsDb(gain); }

int32_t clampDsFrequency(float hertz) {
  // NaN would pass through the clamp unchanged, and its conversion to an integer is undefined.
  if (!(hertz == hertz)) return int32_t(ds::kMinFrequency);
  const double value = std::trunc(double(hertz));
  // Clamped while still a double, so a huge value cannot overflow the integer.
  return int32_t(std::clamp(value, double(ds::kMinFrequency), double(ds::kMaxFrequency)));
}

// A handle is valid only while its entry holds a buffer and a frame size; lockSample relies on
// both.
int isValidHwSample(int handle) {
  return handle >= 1 && handle <= kHwSampleEntries && gHwSamples[handle].buffer &&
                 gHwSamples[handle].bytesPerFrame256 >= 1
             ? 1
             : 0;
}

int isValidHwSfx(int handle) { return handle >= 1 && handle <= kHwSfxEntries && gHwSfx[handle].buffer ? 1 : 0; }

int getHwSampleFirstSfx(int handle) {
  return handle >= 0 && handle <= kHwSampleEntries ? gHwSamples[handle].firstSfx : 0;
}

// Reports a sound's list links. Each output pointer may be null, and a handle out of range gives
// zeros.
void getHwSfxLinks(int handle, int* sample, int* prevSfx, int* nextSfx, int* ownsSampleBuffer) {
  const bool valid = handle >= 0 && handle <= kHwSfxEntries;
  const HwSfxBuffer* e = valid ? &gHwSfx[handle] : nullptr;
  if (sample) *sample = e ? e->sample : 0;
  if (prevSfx) *prevSfx = e ? e->prevSfx : 0;
  if (nextSfx) *nextSfx = e ? e->nextSfx : 0;
  // Tells a sound that borrows the sample's own buffer from one that plays a duplicate.
  if (ownsSampleBuffer)
    *ownsSampleBuffer = e && e->buffer && e->sample >= 1 && e->sample <= kHwSampleEntries &&
                                e->buffer == gHwSamples[e->sample].buffer
                            ? 1
                            : 0;
}

// Frees a sound entry; 1 unless stopping its buffer failed.
int freeHwSfx(int handle) {
  if (handle < 0 || handle > kHwSfxEntries) return 0;
  HwSfxBuffer& e = gHwSfx[handle];
  int result = 1;
  if (e.buffer) {
    if (!dsOk(e.buffer->stop(), "Stop hardware sfx secondary buffer")) result = 0;
    releaseInterface(e.buffer3d);
    const bool sampleValid = e.sample >= 1 && e.sample <= kHwSampleEntries;
    // Unlinks the entry: the neighbours are joined, or the sample's list head moves on when this
    // was the first sound.
    if (e.nextSfx >= 1 && e.nextSfx <= kHwSfxEntries) gHwSfx[e.nextSfx].prevSfx = e.prevSfx;
    if (e.prevSfx >= 1 && e.prevSfx <= kHwSfxEntries)
      gHwSfx[e.prevSfx].nextSfx = e.nextSfx;
    else if (sampleValid)
      gHwSamples[e.sample].firstSfx = e.nextSfx;
    // Only a duplicate is released. The sample's own buffer belongs to the sample entry and
    // remains available for the next sound.
    if (!(sampleValid && e.buffer == gHwSamples[e.sample].buffer)) e.buffer->release();
  }
  e.buffer = nullptr;
  e.sample = 0;
  e.prevSfx = e.nextSfx = 0;
  return result;
}

namespace {

int DirectSoundDevice::allocateSample(const SampleInfo* info) {
  if (!gDsObject || !info) return 0;
  int handle = 0;
  // Takes the lowest free handle; 0 is returned when the table is full.
  for (int h = 1; h <= kHwSampleEntries && !handle; ++h)
    if (!gHwSamples[h].buffer) handle = h;
  if (!handle) return 0;
  ds::BufferDesc desc;
  desc.flags = ds::kBufferCtrlFrequency | ds::kBufferCtrlVolume;
  if (gForceSoftwareSamples) desc.flags |= ds::kBufferLocSoftware;
  // DirectSound does not allow 3D and pan control on the same buffer, so the listener decides
  // which one the sample gets.
  desc.flags |= gDsListener ? ds::kBufferCtrl3d : ds::kBufferCtrlPan;
  ds::WaveFormat format;
  int64_t bytes;
  if (info->kind == kSampleYamaha) {
    format.formatTag = 0x0020;
    format.channels = uint16_t(info->channels);
    format.samplesPerSec = uint32_t(info->rate);
    format.bitsPerSample = 4;
    format.blockAlign = uint16_t(info->channels * info->bitsPerSample / 16);
    format.avgBytesPerSec = uint32_t(info->rate) * format.blockAlign;
    // Two 4-bit samples share a byte: 1000 mono frames take 500 bytes.
    bytes = int64_t(info->length) * info->channels / 2;
  } else {
    format = pcmFormat(info->channels, info->rate, info->bitsPerSample);
    bytes = int64_t(info->length) * format.blockAlign;
  }
  // Computed in 64 bits and limited, so a negative or oversized length cannot wrap around.
  desc.bufferBytes = uint32_t(std::clamp<int64_t>(bytes, 0, int64_t(UINT32_MAX)));
  desc.format = &format;
  ds::Buffer* buffer = nullptr;
  if (!dsOk(gDsObject->createBuffer(desc, &buffer), "Create secondary buffer") || !buffer) {
    soundLog("DirectSoundDevice::allocateSample - access failed\n");
    return 0;
  }
  HwSampleBuffer& e = gHwSamples[handle];
  e.buffer = buffer;
  e.bytesPerFrame256 = info->bitsPerSample * 256 * info->channels / 8;
  e.bufferBytes = int32_t(desc.bufferBytes);
  e.lockPointer = nullptr;
  e.lockBytes = 0;
  return handle;
}

// Releases the sample's buffer and clears its sizes. Sounds on the sample must be freed before, as
// one that borrows this buffer would keep a released pointer; close ensures this through stop.
void DirectSoundDevice::freeSample(int handle) {
  if (handle < 0 || handle > kHwSampleEntries) return;
  HwSampleBuffer& e = gHwSamples[handle];
  releaseInterface(e.buffer);
  e.bytesPerFrame256 = e.bufferBytes = e.lockBytes = 0;
  e.lockPointer = nullptr;
}

void* DirectSoundDevice::lockSample(int handle, int firstFrame, int frames) {
  if (handle < 1 || handle > kHwSampleEntries) return nullptr;
  HwSampleBuffer& e = gHwSamples[handle];
  if (!e.buffer || e.bytesPerFrame256 < 1) return nullptr;
  // An entry remembers a single lock, so each lock must be undone by unlockSample before the next.
  if (e.lockPointer) FATAL_ERROR_IN(kDirectSoundModule, "DirectSoundDevice::lockSample - already locked!");
  // Byte offset of the first frame: frame 100 of 16-bit mono is 100 * 512 / 256 = 200.
  const int64_t start = int64_t(firstFrame) * e.bytesPerFrame256 / 256;
  // Nothing outside the buffer is handed out.
  if (firstFrame < 0 || frames < 0 || start + int64_t(frames) * e.bytesPerFrame256 / 256 > e.bufferBytes ||
      start >= e.bufferBytes)
    return nullptr;
  // Locks begin on a 32-byte boundary: a start of 200 gives 192, and the returned pointer is then
  // 8 bytes into the lock.
  const int64_t lockStart = start / 32 * 32;
  int64_t length = (int64_t(frames) * e.bytesPerFrame256 / 256 + 31) / 32 * 32;
  // Rounding up must not carry the lock beyond the buffer.
  length = std::min(length, int64_t(e.bufferBytes) - lockStart);
  // A lock that reaches the buffer's last 32 bytes takes them all, so they
  // can be cleared within it.
  const bool reachesEnd = lockStart + length >= e.bufferBytes - 32;
  if (reachesEnd) length = int64_t(e.bufferBytes) - lockStart;
  void* first = nullptr;
  void* second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  if (lockStart < 0 || length <= 0 ||
      !dsOk(e.buffer->lock(uint32_t(lockStart), uint32_t(length), &first, &firstBytes, &second, &secondBytes, 0),
            "Lock hw sample buffer"))
    return nullptr;
  // Kept for unlockSample: DirectSound wants the pointer it returned, not the adjusted one given
  // to the caller.
  e.lockPointer = first;
  e.lockBytes = int32_t(firstBytes);
  // Clears the tail only when the lock came back in one piece. It happens before the caller
  // writes, so data the caller puts there survives.
  if (reachesEnd && int64_t(firstBytes) == length) {
    // In a 2000-byte buffer this starts at 1968; for a buffer under 32 bytes the maximum keeps it
    // from going negative.
    const int64_t from = std::max<int64_t>(e.bufferBytes - 32, lockStart);
    std::memset(static_cast<uint8_t*>(first) + (from - lockStart), 0, size_t(e.bufferBytes - from));
  }
  return static_cast<uint8_t*>(first) + (start - lockStart);
}

// The frame arguments are ignored, as the entry remembers what was locked. An invalid handle is
// fatal, while an unlocked sample is simply left alone.
void DirectSoundDevice::unlockSample(int handle, int, int) {
  if (handle < 1 || handle > kHwSampleEntries || !gHwSamples[handle].buffer || gHwSamples[handle].bytesPerFrame256 < 1)
    FATAL_ERROR_IN(kDirectSoundModule, "DirectSoundDevice::unlockSample - Can't unlock invalid handle: %d", handle);
  HwSampleBuffer& e = gHwSamples[handle];
  if (!e.lockPointer) return;
  dsOk(e.buffer->unlock(e.lockPointer, uint32_t(e.lockBytes), nullptr, 0), "Unlock hw sample buffer");
  e.lockPointer = nullptr;
}

// Gives a sound its own playable buffer on a loaded sample and returns its handle, or 0 when no
// entry or buffer can be had. An invalid sample handle is fatal.
int DirectSoundDevice::allocateSfx(int sampleHandle) {
  if (!isValidHwSample(sampleHandle))
    FATAL_ERROR_IN(kDirectSoundModule, "DirectSoundDevice::allocateSfx - Invalid sample handle: %d", sampleHandle);
  if (!gDsObject) FATAL_ERROR_IN(kDirectSoundModule, "DirectSoundDevice::allocateSfx - dSound not allocated?");
  int handle = 0;
  for (int h = 1; h <= kHwSfxEntries && !handle; ++h)
    if (!gHwSfx[h].buffer) handle = h;
  if (!handle) {
    soundConsolePrint("DirectSoundDevice::allocateSfx - no free buffers\n");
    return 0;
  }
  HwSampleBuffer& sample = gHwSamples[sampleHandle];
  HwSfxBuffer& e = gHwSfx[handle];
  bool ownTaken = false;
  // The sample's own buffer can serve one sound at a time; look whether a listed sound has it
  // already.
  for (int s = sample.firstSfx; s >= 1 && s <= kHwSfxEntries && !ownTaken; s = gHwSfx[s].nextSfx)
    if (gHwSfx[s].buffer == sample.buffer) ownTaken = true;
  if (ownTaken) {
    ds::Buffer* copy = nullptr;
    // A duplicate has its own play position and settings but shares the sample data, so nothing
    // needs to be loaded again.
    if (!dsOk(gDsObject->duplicateBuffer(sample.buffer, &copy), "Duplicate sound buffer") || !copy) return 0;
    e.buffer = copy;
  } else {
    e.buffer = sample.buffer;
  }
  // Inserted at the head of the sample's list. This has to precede the 3D query, because freeHwSfx
  // undoes a failure there through these links.
  e.sample = sampleHandle;
  e.prevSfx = 0;
  e.nextSfx = sample.firstSfx;
  if (sample.firstSfx >= 1 && sample.firstSfx <= kHwSfxEntries) gHwSfx[sample.firstSfx].prevSfx = handle;
  sample.firstSfx = handle;
  if (gDsListener) {
    if (!dsOk(e.buffer->query3dBuffer(&e.buffer3d), "get DirectSound3DBuffer interface from sfx secondary buffer")) {
      freeHwSfx(handle);
      return 0;
    }
  }
  // The entry may have served another sound; startSfx sends the full set of values anyway.
  e.lastVolume = 0;
  e.lastPan = 0;
  e.lastFrequency = -1;
  e.lastMode = -1;
  return handle;
}

// Whether a value goes out: a full update, or more than 1 away from the last sent.
bool goesOut(bool full, int32_t value, int32_t last) { return full || std::abs(int64_t(value) - int64_t(last)) > 1; }

// Sends the settings selected by mask to the sound's buffer; 0xFFFFFFFF sends everything, whether
// changed or not. Returns 0 if any call failed, but still tries the rest.
int DirectSoundDevice::setSfxPos(SfxSlot* slot, uint32_t mask) {
  const int handle = slot ? slot->deviceHandle : 0;
  if (!isValidHwSfx(handle)) FATAL_ERROR_IN(kDirectSoundModule, "DirectSoundDevice::setSfxPos - invalid handle");
  HwSfxBuffer& e = gHwSfx[handle];
  const bool full = mask == 0xFFFFFFFFu;
  const int rate = slot->sample ? slot->sample->rate : 0;
  const int bytesPerFrame256 = gHwSamples[e.sample].bytesPerFrame256;
  bool ok = true;
  auto check = [&ok](ds::Result result, const char* operation) {
    if (!dsOk(result, operation)) ok = false;
  };
  const bool positional = !(slot->options.flags & kSfxNonPositional);
  // With a 3D buffer DirectSound works out distance and direction itself; without one, the volumes
  // already computed per channel in the slot are turned into volume and pan.
  if (e.buffer3d) {
    float gain = 1.0f, minDistance = slot->options.refDist, maxDistance = slot->options.maxDist;
    if (mask & (0x8 | 0x80)) {
      const float c = getSfxChannelVol(slot->options.channel & (kMaxSfxChannels - 1));
      if (positional && c > 0) {
        // For a positional sound the channel volume shrinks the distances instead of the gain: at
        // 0.5, distances of 10 and 100 become 5 and 50.
        minDistance *= c;
        maxDistance *= c;
      } else {
        // Non-positional sounds, and a channel volume of 0, scale the gain instead.
        gain = c;
      }
    }
    if (mask & 0x2)
      check(e.buffer3d->setPosition(float(slot->options.position[0]), float(slot->options.position[1]),
                                    float(slot->options.position[2]), ds::kApplyDeferred),
            "Set hardware sfx 3d buffer position");
    if (mask & 0x4)
      check(e.buffer3d->setVelocity(slot->options.velocity[0], slot->options.velocity[1], slot->options.velocity[2],
                                    ds::kApplyDeferred),
            "Set hardware sfx 3d buffer velocity");
    if (mask & 0x8) {
      const int32_t volume = gainToDsVolume(slot->options.volume * gain);
      if (goesOut(full, volume, e.lastVolume))
        check(e.buffer->setVolume(volume), "Set hardware sfx secondary buffer volume"), e.lastVolume = volume;
    }
    if ((mask & 0x10) && rate > 0) {
      // A 22050 Hz sample at frequency 1.5 plays at 33075.
      const int32_t frequency = clampDsFrequency(float(rate) * slot->options.frequency);
      if (goesOut(full, frequency, e.lastFrequency))
        check(e.buffer->setFrequency(uint32_t(frequency)), "Set hardware sfx secondary buffer frequency"),
            e.lastFrequency = frequency;
    }
    if (mask & 0x40) {
      const int32_t mode = positional ? int32_t(ds::kMode3dNormal) : int32_t(ds::kMode3dDisable);
      // The mode must match exactly, so the tolerance of goesOut does not apply here.
      if (full || mode != e.lastMode)
        check(e.buffer3d->setMode(uint32_t(mode), ds::kApplyDeferred), "Set hardware sfx 3d buffer mode"),
            e.lastMode = mode;
    }
    if (mask & 0x80) {
      check(e.buffer3d->setMinDistance(minDistance, ds::kApplyDeferred), "Set hardware sfx 3d buffer minimum distance");
      check(e.buffer3d->setMaxDistance(maxDistance, ds::kApplyDeferred), "Set hardware sfx 3d buffer maximum distance");
    }
  } else {
    // Position, volume, mode and distances end up in the same channel volumes, so a change to any
    // of them resends volume and pan.
    if (mask & (0x2 | 0x8 | 0x40 | 0x80)) {
      const int n = std::clamp(getSoundChannels(), 1, kMaxOutputChannels);
      float loud = slot->channelVolume[0];
      // The loudest channel sets the buffer volume; the balance between the two is left to the
      // pan.
      for (int i = 1; i < n; ++i) loud = std::max(loud, slot->channelVolume[i]);
      const int32_t volume = gainToDsVolume(loud);
      // Pan exists only for two outputs, and a silent sound is centred.
      const int32_t pan = n == 2 && loud > 0 ? plat::gainsToPan(slot->channelVolume[0], slot->channelVolume[1]) : 0;
      if (goesOut(full, volume, e.lastVolume))
        check(e.buffer->setVolume(volume), "Set hardware sfx secondary buffer volume"), e.lastVolume = volume;
      if (goesOut(full, pan, e.lastPan))
        check(e.buffer->setPan(pan), "Set hardware sfx secondary buffer pan"), e.lastPan = pan;
    }
    if ((mask & (0x2 | 0x4 | 0x10 | 0x80)) && rate > 0) {
      // Uses effectiveFrequency, where the 3D path uses the plain option, so changes of position
      // and velocity also lead here.
      const int32_t frequency = clampDsFrequency(float(rate) * slot->effectiveFrequency);
      if (goesOut(full, frequency, e.lastFrequency))
        check(e.buffer->setFrequency(uint32_t(frequency)), "Set hardware sfx secondary buffer frequency"),
            e.lastFrequency = frequency;
    }
  }
  if (mask & 0x100) {
    // Frames to bytes: position 100 in 16-bit mono is byte 200. Negative positions become 0.
    const int64_t bytes = int64_t(slot->bufferPosition) * bytesPerFrame256 / 256;
    check(e.buffer->setCurrentPosition(uint32_t(std::max<int64_t>(bytes, 0))),
          "Set hardware sfx secondary buffer playback position");
  }
  // Clears the flags just handled but keeps kChangeStartPending, even under a full mask; only a
  // successful startSfx clears that one.
  slot->changeFlags &= ~mask | kChangeStartPending;
  if (!ok) soundLog("DirectSoundDevice::setSfxOpt - failed\n");
  return ok ? 1 : 0;
}

// Play position in frames, or -1 when the slot has no sample or the cursor cannot be read.
double DirectSoundDevice::getSfxPlaybackPos(SfxSlot* slot) {
  const int handle = slot ? slot->deviceHandle : 0;
  if (!isValidHwSfx(handle))
    FATAL_ERROR_IN(kDirectSoundModule, "DirectSoundDevice::getSfxPlaybackPos - invalid handle");
  const SfxSample* sample = slot->sample;
  if (!sample) return -1.0;
  uint32_t play = 0, write = 0;
  if (!dsOk(gHwSfx[handle].buffer->getCurrentPosition(&play, &write),
            "Get playback cursor of hardware sfx secondary buffer"))
    return -1.0;
  const int bitsPerFrame = sample->channels * sample->bitsPerSample;
  // Cursor bytes to frames: 2000 bytes of 16-bit stereo are 16000 bits at 32 per frame, so 500.
  return bitsPerFrame > 0 ? double(play) * 8.0 / bitsPerFrame : -1.0;
}

int DirectSoundDevice::startSfx(SfxSlot* slot) {
  const int handle = slot ? slot->deviceHandle : 0;
  if (!isValidHwSfx(handle))
    FATAL_ERROR_IN(kDirectSoundModule, "DirectSoundDevice::startSfx - invalid handle: %d", handle);
  // A full update comes first, as the buffer may still carry the settings and position of an
  // earlier sound.
  if (!setSfxPos(slot, 0xFFFFFFFFu)) return 0;
  const SfxSample* sample = slot->sample;
  if (!sample) FATAL_ERROR_IN(kDirectSoundModule, "DirectSoundDevice::startSfx - no sample??");
  // A buffer can only loop as a whole, so several loop segments, or a loop back to anywhere but
  // the start, cannot be played here.
  if (sample->numLoopSegments > 1 || (sample->numLoopSegments <= 1 && sample->loopTo[0] > 0))
    FATAL_ERROR_IN(kDirectSoundModule,
                   "DirectSoundDevice::startSfx - exotic jump sequences not allowed for hardware mixed sounds");
  // Loops when the single segment returns to frame 0, when the allocated length differs from the
  // sample's, or when the slot asks for it.
  const bool loops = (sample->numLoopSegments == 1 && sample->loopTo[0] >= 0) ||
                     sample->allocFrames != sample->length || (slot->options.flags & kSfxLoop);
  HwSfxBuffer& e = gHwSfx[handle];
  const ds::Result played = e.buffer->play(loops ? ds::kPlayLooping : 0);
  if (played == ds::kErrBadFormat) {
    // The format was refused at the current rate, so play is tried again with frequency 0, which
    // selects the buffer's original rate. The minimum volume keeps this attempt inaudible.
    if (!dsOk(e.buffer->setFrequency(0), "Set frequency hardware sfx secondary buffer")) return 0;
    if (!dsOk(e.buffer->setVolume(ds::kMinVolume), "Set volume hardware sfx secondary buffer")) return 0;
    if (!dsOk(e.buffer->play(loops ? ds::kPlayLooping : 0), "Play hardware sfx secondary buffer")) return 0;
    if (e.lastFrequency != -1 && e.lastFrequency != sample->rate) {
      const int32_t frequency = clampDsFrequency(float(sample->rate) * slot->options.frequency);
      if (frequency != e.lastFrequency && frequency != e.lastFrequency + 1)
        dsOk(e.buffer->setFrequency(uint32_t(frequency)), "Set hardware sfx secondary buffer frequency");
      e.lastFrequency = frequency;
    }
    // Rewinds before the volume comes back, so the sound is heard from its beginning.
    if (!dsOk(e.buffer->setCurrentPosition(0), "Set hardware sfx secondary buffer playback position")) return 0;
    if (!dsOk(e.buffer->setVolume(e.lastVolume), "Set hardware sfx secondary buffer volume")) return 0;
  } else if (!dsOk(played, "Play hardware sfx secondary buffer")) {
    return 0;
  }
  slot->changeFlags &= ~uint32_t(kChangeStartPending);
  return 1;
}

// Stops and frees the slot's entry. An invalid handle is only logged here, and the slot's
// deviceHandle is left for the caller to clear.
void DirectSoundDevice::killSfx(SfxSlot* slot) {
  const int handle = slot ? slot->deviceHandle : 0;
  if (!isValidHwSfx(handle)) {
    soundLog("DirectSoundDevice::killSfx - handle wasn't valid, call ignored");
    return;
  }
  freeHwSfx(handle);
}

// 1 while the buffer plays; an invalid handle or a failed query counts as not playing.
int DirectSoundDevice::getSfxStatus(SfxSlot* slot) {
  const int handle = slot ? slot->deviceHandle : 0;
  if (!isValidHwSfx(handle)) return 0;
  uint32_t status = 0;
  if (!dsOk(gHwSfx[handle].buffer->getStatus(&status), "Get active sfx secondary buffer status")) return 0;
  return (status & ds::kStatusPlaying) ? 1 : 0;
}

}  // namespace
