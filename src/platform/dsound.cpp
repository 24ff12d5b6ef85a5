// The DirectSound-shaped layer: drivers, objects, buffers, 3D and listener
// state, and the mixing of every playing buffer into an SDL playback device.
// One mutex guards all of it; SDL's audio thread takes it to mix.
#include "platform/dsound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_math.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace plat::ds {

namespace {

// Emulates a DirectSound-style API in software: drivers are listed, a device is created from one,
// the device makes buffers, and buffers hand out 3D, listener and property-set objects. Each child
// object holds a reference on its owner, so a device outlives its last buffer. Playing buffers are
// resampled and summed by CDevice::mix, which runs from the SDL callback or from mixOutput. All
// state sits behind gLayerLock, but SDL outputs are opened and closed with the lock free, because
// the callback takes it too. Operations first ask for an injected failure, then check their
// arguments, then act and write a line to the recording.
constexpr int kMaxSimulatedCount = 1024;
constexpr double kSpeedOfSoundMetres = 343.3;
// Bounds on the speed change that Doppler may cause, so extreme velocities play a sound at no less
// than a quarter and no more than four times its rate.
constexpr float kMinDopplerRatio = 0.25f, kMaxDopplerRatio = 4.0f;
constexpr float kFarEarLoss = 0.5f;  // the gain a sound fully to one side loses at the other ear

// Must not be held across openAudioOutput or closeAudioOutput: the audio callback waits for it,
// and a close that waits for a running callback would then never return.
std::recursive_mutex gLayerLock;
using Guard = std::lock_guard<std::recursive_mutex>;

// ---------------------------------------------------------------- recording and failures

FILE* gRecordFile = nullptr;
// A result to return in place of running an operation. A positive times counts down to removal; a
// negative one stays until it is cleared.
struct SInjectedFailure {
  Result code;
  int times;
};
// Keyed by the operation name that the methods pass to injected. Listener operations carry a
// "listener." prefix, which keeps them apart from the 3D buffer operations of the same name.
std::map<std::string, SInjectedFailure> gFailures;
// While set, updateOutput opens no SDL device and reports success, so buffers work on a machine
// without audio and the caller pulls the sound through mixOutput.
bool gManualMixing = false;

void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Counts calls of record, whether or not a recording is open. It is atomic because callCount reads
// it without taking the lock.
std::atomic<uint64_t> gCalls{0};

// Callers hold gLayerLock, which keeps the file from being closed or interleaved mid-line. A line
// longer than the local array is cut off rather than overflowing it.
void record(const char* format, ...) {
  ++gCalls;
  if (!gRecordFile) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, gRecordFile);
  std::fputc('\n', gRecordFile);
  // Flushed line by line so that the recording is complete up to the last call if the process
  // dies.
  std::fflush(gRecordFile);
}

// The injected failure of an operation, or kOk.
Result injected(const char* operation) {
  auto found = gFailures.find(operation);
  if (found == gFailures.end()) return kOk;
  // Copied first, because the erase below invalidates the iterator. With times 2, the first call
  // lowers it to 1, the second reaches 0 and erases the entry, and the third call goes through.
  const Result code = found->second.code;
  if (found->second.times > 0 && --found->second.times == 0) gFailures.erase(found);
  return code;
}

// ---------------------------------------------------------------- drivers

struct SDriver {
  // Set on one entry, the first listed. createDevice picks it for a null GUID, and
  // enumerateDrivers passes null instead of its GUID.
  bool primary = false;  // listed without a GUID
  Guid guid{};
  std::string description;
  int sdlDevice = -1;    // -1 the default device
  bool emulated = true;
  // This and the memory size only feed getCaps. The mixing is done in software whatever the driver
  // claims to have.
  uint32_t hw3dBuffers = 0;
  uint32_t hwMemBytes = 0;
};

// Parses one count of a simulated driver; false when it is not 0..1024.
bool parseCount(const std::string& text, uint32_t* out) {
  // At most four digits means the value cannot pass 9999, so the arithmetic below cannot overflow.
  // Leading zeros are accepted: "0012" gives 12. On failure the output keeps its old value.
  if (text.empty() || text.size() > 4) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint32_t(c - '0');
  }
  if (value > kMaxSimulatedCount) return false;
  *out = value;
  return true;
}

// Strips spaces and tabs from both ends; a blank text gives an empty string.
std::string trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
  return text.substr(a, b - a);
}

// The simulated drivers of a description; false with the reason when any
// entry does not parse.
bool parseSimulation(const char* text, std::vector<SDriver>& out, std::string& error) {
  out.clear();
  std::string all = text;
  size_t start = 0;
  // The comparison is <= so that an empty piece after a trailing comma is still looked at.
  // "emulated," yields "emulated" and then "", and the empty word is refused as an unknown driver,
  // which fails the whole list.
  while (start <= all.size()) {
    size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    const std::string entry = trimmed(all.substr(start, comma - start));
    start = comma + 1;
    std::vector<std::string> parts;
    size_t from = 0;
    // Splits the entry at its colons, keeping empty pieces. "hw3d:32:512" becomes "hw3d", "32" and
    // "512", while "hw:" becomes "hw" and "", whose empty count parseCount refuses.
    for (;;) {
      const size_t colon = entry.find(':', from);
      parts.push_back(entry.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
      if (colon == std::string::npos) break;
      from = colon + 1;
    }
    SDriver driver;
    const std::string& word = parts[0];
    uint32_t memoryKb = 0;
    bool ok = true;
    if (word == "emulated" && parts.size() == 1) {
      driver.emulated = true;
    } else if (word == "hw" && parts.size() <= 2) {
      driver.emulated = false;
      ok = parts.size() < 2 || parseCount(parts[1], &memoryKb);
    } else if (word == "hw3d" && parts.size() >= 2 && parts.size() <= 3) {
      driver.emulated = false;
      ok = parseCount(parts[1], &driver.hw3dBuffers) && (parts.size() < 3 || parseCount(parts[2], &memoryKb));
    } else {
      error = "unknown driver \"" + entry + "\" (emulated, hw[:M] or hw3d:N[:M])";
      // One bad entry discards the entries already parsed, so a caller sees either the full list
      // or none of it.
      out.clear();
      return false;
    }
    if (!ok) {
      error = "count out of range 0-1024 in \"" + entry + "\"";
      out.clear();
      return false;
    }
    // Counts are given in kilobytes, so 512 becomes 524288 bytes. The limit of 1024 keeps the
    // product at 1 MiB or less, well inside 32 bits.
    driver.hwMemBytes = memoryKb * 1024;
    const int number = int(out.size()) + 1;
    char description[128];
    if (driver.emulated)
      std::snprintf(description, sizeof description, "Simulated emulated driver %d", number);
    else if (driver.hw3dBuffers > 0)
      std::snprintf(description, sizeof description, "Simulated hardware 3D driver %d (%u buffers)", number,
                    driver.hw3dBuffers);
    else
      std::snprintf(description, sizeof description, "Simulated hardware mixing driver %d", number);
    driver.description = description;
    out.push_back(driver);
    // The last entry ends at the end of the text and not at a comma. Stopping here keeps the loop
    // from reading one more, empty entry.
    if (comma == all.size()) break;
  }
  return true;
}

// Builds a GUID that is the same on every run for the same number, so a program can store it and
// find the driver again. The number goes in low byte first: 300 puts 0x2C in byte 12 and 0x01 in
// byte 13. Byte 8 keeps simulated and real drivers from matching each other.
Guid guidOf(int number, bool simulated) {
  Guid guid{};
  const char tag[] = "dcsound";
  std::memcpy(guid.bytes, tag, 7);
  guid.bytes[8] = simulated ? 1 : 0;
  guid.bytes[12] = uint8_t(number & 0xFF);
  guid.bytes[13] = uint8_t((number >> 8) & 0xFF);
  return guid;
}

// The drivers as they are now: the simulated ones when the variable lists
// any, else one per SDL playback device.
std::vector<SDriver> currentDrivers() {
  std::vector<SDriver> drivers;
  const char* simulate = std::getenv("DUNECREST_DSOUND_SIMULATE");
  if (simulate && *simulate) {
    std::string error;
    if (!parseSimulation(simulate, drivers, error)) {
      // A malformed list gives no drivers at all instead of falling back to the real devices, so a
      // mistyped simulation does not silently play through the machine's hardware.
      std::fprintf(stderr, "DUNECREST_DSOUND_SIMULATE: %s; no simulated driver listed\n", error.c_str());
      return {};
    }
    for (size_t i = 0; i < drivers.size(); ++i) {
      drivers[i].primary = i == 0;
      drivers[i].guid = guidOf(int(i), true);
    }
    return drivers;
  }
  const int count = audioDeviceCount(false);
  for (int i = 0; i < count; ++i) {
    SDriver driver;
    // A device without a readable name is skipped, but the GUID and sdlDevice still use the index
    // i, so the remaining drivers keep pointing at the right device.
    if (!audioDeviceName(false, i, driver.description)) continue;
    // The list is still empty for the first device that has a name, so a skipped device 0 passes
    // the primary role on to the next one.
    driver.primary = drivers.empty();
    driver.guid = guidOf(i, false);
    driver.sdlDevice = i;
    drivers.push_back(driver);
  }
  return drivers;
}

// ---------------------------------------------------------------- the objects

// Drops a reference of an object that holds one on its owner: the last one
// runs onLast and deletes the object under the lock, then drops the owner's.
template <typename Self, typename Owner, typename OnLast>
uint32_t releaseHeld(Self* self, uint32_t& refs, Owner* owner, const std::string& name, OnLast onLast) {
  // Kept in a local because refs is a member of the object that may be deleted below; name
  // likewise belongs to the caller and not to the object.
  uint32_t left;
  {
    Guard guard(gLayerLock);
    left = --refs;
    record("%s.release -> %u", name.c_str(), left);
    if (left == 0) {
      onLast();
      delete self;
    }
  }
  // Done after the lock is dropped, because the owner chain can end in CDevice::release, which
  // closes the SDL output and must not hold the lock then.
  if (left == 0) owner->release();
  return left;
}

// Applies a change to the parameters: a deferred one to the pending copy,
// taken from the current ones by the first deferred change; an immediate one
// to the current ones and, while deferred changes wait, to the pending copy
// as well, so that the commit does not bring back the old value.
template <typename Params, typename Change>
void changeParams(uint32_t apply, Params& current, Params& pending, bool& deferred, Change change) {
  if (apply == kApplyDeferred) {
    if (!deferred) pending = current;
    deferred = true;
    change(pending);
    return;
  }
  change(current);
  if (deferred) change(pending);
}

class CDevice;
class CBuffer;

// The 3D state of one buffer. The defaults play at full gain up to distance 1 and keep fading out
// to a limit so large that it is practically never reached.
struct S3dParams {
  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  float minDistance = 1.0f;
  float maxDistance = 1.0e9f;
  uint32_t mode = kMode3dNormal;
};

// Listener state, kept in the device and not in the CListener object, so it survives the release
// of a listener. By default the listener looks along +z with +y up, which puts +x on its right.
struct SListenerParams {
  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  float front[3] = {0, 0, 1};
  float top[3] = {0, 1, 0};
  float distanceFactor = 1.0f;
};

// Accepts only PCM whose derived fields agree with the basic ones: 16-bit stereo at 22050 Hz must
// have blockAlign 4 and avgBytesPerSec 88200. The limit of 8 channels matches the fixed arrays of
// the mixer, and the nonzero blockAlign lets later code divide by it.
bool validFormat(const WaveFormat& f) {
  return f.formatTag == kFormatPcm && (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.channels >= 1 &&
         f.channels <= 8 && f.samplesPerSec >= kMinFrequency && f.samplesPerSec <= kMaxFrequency &&
         f.blockAlign == f.channels * f.bitsPerSample / 8 && f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

const char* nameOfApply(uint32_t apply) { return apply == kApplyDeferred ? "deferred" : "immediate"; }

// Owns the output and the state shared by its buffers. Its reference count covers the caller's
// reference and one for each live buffer, so mBuffers and mPrimary are plain pointers that a
// buffer removes itself from on its last release.
class CDevice final : public Device {
 public:
  CDevice(const SDriver& driver, int number) : mDriver(driver), mNumber(number) {}
  Result getCaps(Caps* caps) override;
  Result setCooperativeLevel(void* window, uint32_t level) override;
  Result setSpeakerConfig(uint32_t config) override;
  Result getSpeakerConfig(uint32_t* config) override;
  Result createBuffer(const BufferDesc& desc, Buffer** out) override;
  Result duplicateBuffer(Buffer* original, Buffer** out) override;
  uint32_t release() override;

  // Takes no lock itself; it is called from code that already holds gLayerLock, as are the other
  // addRef methods here.
  void addRef() { ++mRefs; }
  void forget(CBuffer* buffer) { mBuffers.erase(std::remove(mBuffers.begin(), mBuffers.end(), buffer), mBuffers.end()); }
  void adopt(CBuffer* buffer) { mBuffers.push_back(buffer); }
  // Opens or reopens the SDL device in the output format; called without
  // the lock. False when no SDL device could be opened.
  bool updateOutput();
  void mix(uint8_t* out, int frames);
  void commit();

  SDriver mDriver;
  int mNumber;
  uint32_t mRefs = 1;
  // Stored for getSpeakerConfig only; the mixer does not look at it.
  uint32_t mSpeakers = kSpeakerStereo;
  // Decides whether CBuffer::setFormat may change the output format.
  uint32_t mCoopLevel = 0;
  // The format asked for by the program, 16-bit stereo at 22050 Hz until setFormat changes it.
  // mOutputFormat is the one the SDL device was last opened with, and updateOutput brings the two
  // together.
  WaveFormat mFormat{kFormatPcm, 2, 22050, 22050 * 4, 4, 16};
  CBuffer* mPrimary = nullptr;
  std::vector<CBuffer*> mBuffers;  // every live buffer but the primary
  // Without a listener the mixer ignores 3D positions and plays 3D buffers like ordinary ones.
  bool mHasListener = false;
  SListenerParams mListener, mListenerPending;
  bool mListenerDeferred = false;
  // Zero means that no SDL device is open.
  uint32_t mOutputId = 0;
  WaveFormat mOutputFormat{};
  // Scratch space for mix, kept as a member so that its memory is reused from one block to the
  // next.
  std::vector<float> mAccumulator;
  int mNextBufferNumber = 1;
};

// A primary buffer stands for the output and has no sample data; the others hold samples and a
// play position. Creating one takes a reference on the device, which releaseHeld gives back after
// the last release.
class CBuffer final : public Buffer {
 public:
  CBuffer(CDevice* device, uint32_t flags, int number) : mDevice(device), mFlags(flags), mNumber(number) {
    device->addRef();
  }
  Result setFormat(const WaveFormat& format) override;
  Result getFormat(WaveFormat* format) override;
  Result lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
              uint32_t* secondBytes, uint32_t flags) override;
  Result unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override;
  Result play(uint32_t flags) override;
  Result stop() override;
  Result getStatus(uint32_t* status) override;
  Result getCurrentPosition(uint32_t* play, uint32_t* write) override;
  Result setCurrentPosition(uint32_t offset) override;
  Result setVolume(int32_t volume) override;
  Result getVolume(int32_t* volume) override;
  Result setPan(int32_t pan) override;
  Result getPan(int32_t* pan) override;
  Result setFrequency(uint32_t hertz) override;
  Result getFrequency(uint32_t* hertz) override;
  Result query3dBuffer(Buffer3d** out) override;
  Result queryListener(Listener** out) override;
  uint32_t release() override;

  void addRef() { ++mRefs; }
  bool primary() const { return mFlags & kBufferPrimary; }
  uint32_t bytes() const { return mData ? uint32_t(mData->size()) : 0; }
  // A trailing part of a frame is not counted: 10 bytes with a blockAlign of 4 are 2 frames.
  uint32_t frames() const { return mFormat.blockAlign ? bytes() / mFormat.blockAlign : 0; }
  // Adds frames of output at the device's format into per-channel accumulators.
  void mixInto(float* const* channels, int outChannels, int outRate, int frames);
  Result check(const char* operation, uint32_t control);
  // Sets or reads an int32 control the buffer was created with.
  Result setControl(const char* operation, uint32_t control, int32_t value, int32_t least, int32_t most,
                    int32_t* field);
  Result getControl(const char* operation, uint32_t control, int32_t value, int32_t* out);

  CDevice* mDevice;
  uint32_t mFlags;
  int mNumber;
  uint32_t mRefs = 1;
  WaveFormat mFormat{};
  // Shared between a buffer and its duplicates, so samples written through one are heard from the
  // others, and the memory lasts until the last of them is gone.
  std::shared_ptr<std::vector<uint8_t>> mData;
  bool mPlaying = false, mLooping = false;
  // Holds a fraction because resampling rarely advances by whole frames. Dropping the fraction
  // between blocks would make the pitch drift and the joins audible.
  double mPosition = 0;  // play position in frames
  int32_t mVolume = 0, mPan = 0;
  uint32_t mFrequency = 0;  // 0: the format's rate
  bool mLocked = false;
  void* mLockFirst = nullptr;
  void* mLockSecond = nullptr;
  uint32_t mLockFirstBytes = 0, mLockSecondBytes = 0;
  S3dParams m3d, m3dPending;
  bool m3dDeferred = false;
};

// A handle onto the 3D state inside CBuffer. Several handles to one buffer change the same state,
// and releasing them does not reset it.
class CBuffer3d final : public Buffer3d {
 public:
  explicit CBuffer3d(CBuffer* buffer) : mBuffer(buffer) { buffer->addRef(); }
  Result setPosition(float x, float y, float z, uint32_t apply) override;
  Result setVelocity(float x, float y, float z, uint32_t apply) override;
  Result setMinDistance(float distance, uint32_t apply) override;
  Result setMaxDistance(float distance, uint32_t apply) override;
  Result setMode(uint32_t mode, uint32_t apply) override;
  Result queryPropertySet(PropertySet** out) override;
  uint32_t release() override;
  void addRef() { ++mRefs; }
  // Applies a change to the buffer's 3D parameters in the apply mode.
  template <typename Change>
  void change(uint32_t apply, Change change) {
    changeParams(apply, mBuffer->m3d, mBuffer->m3dPending, mBuffer->m3dDeferred, change);
  }
  CBuffer* mBuffer;
  uint32_t mRefs = 1;
};

// A handle onto the listener state of the device, reached through the primary buffer it keeps
// alive.
class CListener final : public Listener {
 public:
  explicit CListener(CBuffer* primary) : mPrimary(primary) { primary->addRef(); }
  Result setPosition(float x, float y, float z, uint32_t apply) override;
  Result setOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                        uint32_t apply) override;
  Result setVelocity(float x, float y, float z, uint32_t apply) override;
  Result setDistanceFactor(float metresPerUnit, uint32_t apply) override;
  Result commitDeferredSettings() override;
  uint32_t release() override;
  // Applies a change to the listener's parameters in the apply mode.
  template <typename Change>
  void change(uint32_t apply, Change change) {
    CDevice* d = mPrimary->mDevice;
    changeParams(apply, d->mListener, d->mListenerPending, d->mListenerDeferred, change);
  }
  CBuffer* mPrimary;
  uint32_t mRefs = 1;
};

class CPropertySet final : public PropertySet {
 public:
  explicit CPropertySet(CBuffer3d* owner) : mOwner(owner) { owner->addRef(); }
  Result set(PropertySetId set, uint32_t id, const void* data, uint32_t bytes) override;
  uint32_t release() override;
  CBuffer3d* mOwner;
  uint32_t mRefs = 1;
};

// Plain pointers: a device is added by createDevice and taken out by its last release. The order
// matters because mixOutput uses the newest one.
std::vector<CDevice*> gDevices;  // live objects, oldest first

// ---------------------------------------------------------------- object

Result CDevice::getCaps(Caps* caps) {
  Guard guard(gLayerLock);
  Result result = injected("getCaps");
  // The caller must fill in the record's size before the call; any other size is refused before a
  // field is written.
  if (!result && (!caps || caps->size != kCapsRecordSize)) result = kErrInvalidParam;
  if (!result) {
    caps->flags = mDriver.emulated ? kCapsEmulatedDriver : 0;
    caps->minSecondaryRate = kMinFrequency;
    caps->maxSecondaryRate = kMaxFrequency;
    caps->maxHwMixingAllBuffers = mDriver.emulated ? 0 : 64;
    caps->maxHw3dAllBuffers = mDriver.hw3dBuffers;
    caps->totalHwMemBytes = mDriver.hwMemBytes;
    // Always equal to the total, since creating buffers takes nothing from the simulated memory.
    caps->freeHwMemBytes = mDriver.hwMemBytes;
    record("device%d.getCaps flags=0x%x hw3d=%u hwmem=%u = 0x%08x", mNumber, caps->flags, caps->maxHw3dAllBuffers,
           caps->totalHwMemBytes, result);
  } else {
    record("device%d.getCaps = 0x%08x", mNumber, result);
  }
  return result;
}

Result CDevice::setCooperativeLevel(void* window, uint32_t level) {
  Guard guard(gLayerLock);
  Result result = injected("setCooperativeLevel");
  if (!result && (level < kCoopNormal || level > kCoopWritePrimary)) result = kErrInvalidParam;
  if (!result) mCoopLevel = level;
  // The window is only noted as present or absent; it has no effect on the sound.
  record("device%d.setCooperativeLevel %s %u = 0x%08x", mNumber, window ? "window" : "none", level, result);
  return result;
}

Result CDevice::setSpeakerConfig(uint32_t config) {
  Guard guard(gLayerLock);
  Result result = injected("setSpeakerConfig");
  // Only the low byte is checked, and the value is stored whole, so whatever the caller puts in
  // the higher bits comes back from getSpeakerConfig.
  if (!result && (config & 0xFF) > kSpeakerSurround) result = kErrInvalidParam;
  if (!result) mSpeakers = config;
  record("device%d.setSpeakerConfig %u = 0x%08x", mNumber, config, result);
  return result;
}

Result CDevice::getSpeakerConfig(uint32_t* config) {
  Guard guard(gLayerLock);
  Result result = injected("getSpeakerConfig");
  if (!result && !config) result = kErrInvalidParam;
  if (!result) *config = mSpeakers;
  record("device%d.getSpeakerConfig = 0x%08x", mNumber, result);
  return result;
}

// Runs in two stages: checks and construction under the lock, then opening the output without it.
// The recorded line is written between them, so it shows the result before the output was tried.
Result CDevice::createBuffer(const BufferDesc& desc, Buffer** out) {
  Result result;
  {
    Guard guard(gLayerLock);
    if (out) *out = nullptr;
    result = injected("createBuffer");
    const bool primary = desc.flags & kBufferPrimary;
    if (!result && !out) result = kErrInvalidParam;
    // The primary buffer takes its format from the device and has no memory of its own, so a size
    // or a format for it is an error. Other buffers need both.
    if (!result && primary && (desc.bufferBytes != 0 || desc.format)) result = kErrInvalidParam;
    if (!result && primary && (desc.flags & (kBufferCtrlFrequency | kBufferStatic))) result = kErrInvalidParam;
    if (!result && !primary) {
      if (!desc.format || desc.bufferBytes < kMinBufferBytes || desc.bufferBytes > kMaxBufferBytes)
        result = kErrInvalidParam;
      else if (!validFormat(*desc.format))
        result = kErrBadFormat;
      else if ((desc.flags & kBufferCtrl3d) && (desc.flags & kBufferCtrlPan))
        result = kErrInvalidParam;
      else if ((desc.flags & kBufferLocHardware) && (desc.flags & kBufferLocSoftware))
        result = kErrInvalidParam;
    }
    if (!result && primary && mPrimary) {
      // The primary buffer exists once; asking again gives it again.
      mPrimary->addRef();
      *out = mPrimary;
    } else if (!result) {
      // The primary is always number 0 in the recording and the others count up from 1; -1 there
      // stands for no buffer.
      CBuffer* buffer = new CBuffer(this, desc.flags, primary ? 0 : mNextBufferNumber++);
      if (primary) {
        buffer->mFormat = mFormat;
        mPrimary = buffer;
      } else {
        buffer->mFormat = *desc.format;
        // Filled with silence, so playing before the first lock makes no noise. Unsigned 8-bit
        // samples rest at 0x80, signed 16-bit ones at 0.
        buffer->mData = std::make_shared<std::vector<uint8_t>>(desc.bufferBytes, uint8_t(desc.format->bitsPerSample == 8 ? 0x80 : 0));
        adopt(buffer);
      }
      *out = buffer;
    }
    if (desc.format)
      record("device%d.createBuffer flags=0x%x bytes=%u format=%u/%u/%u/%u -> buffer%d = 0x%08x", mNumber, desc.flags,
             desc.bufferBytes, desc.format->formatTag, desc.format->channels, desc.format->samplesPerSec,
             desc.format->bitsPerSample, out && *out ? static_cast<CBuffer*>(*out)->mNumber : -1, result);
    else
      record("device%d.createBuffer flags=0x%x bytes=%u -> buffer%d = 0x%08x", mNumber, desc.flags, desc.bufferBytes,
             out && *out ? static_cast<CBuffer*>(*out)->mNumber : -1, result);
  }
  // Only the primary opens the output here; a device with just secondary buffers opens it on the
  // first play. The release gives back the reference taken above, so it deletes a new primary but
  // leaves an earlier one alive for its other holders.
  if (!result && (desc.flags & kBufferPrimary) && !updateOutput()) {
    // No playback device to mix into: the driver is taken.
    (*out)->release();
    *out = nullptr;
    result = kErrAllocated;
  }
  return result;
}

// Makes a second voice over the same samples. The copy takes the current volume, pan, frequency
// and 3D state, but starts stopped at position 0, unlocked and with no deferred changes waiting. A
// buffer of another device is refused because the copy's reference would go to the wrong owner.
Result CDevice::duplicateBuffer(Buffer* original, Buffer** out) {
  Guard guard(gLayerLock);
  if (out) *out = nullptr;
  Result result = injected("duplicateBuffer");
  CBuffer* source = static_cast<CBuffer*>(original);
  if (!result && (!source || !out || source->mDevice != this)) result = kErrInvalidParam;
  if (!result && source->primary()) result = kErrInvalidCall;
  if (!result) {
    CBuffer* copy = new CBuffer(this, source->mFlags, mNextBufferNumber++);
    copy->mFormat = source->mFormat;
    copy->mData = source->mData;
    copy->mVolume = source->mVolume;
    copy->mPan = source->mPan;
    copy->mFrequency = source->mFrequency;
    copy->m3d = source->m3d;
    adopt(copy);
    *out = copy;
  }
  record("device%d.duplicateBuffer buffer%d -> buffer%d = 0x%08x", mNumber, source ? source->mNumber : -1,
         out && *out ? static_cast<CBuffer*>(*out)->mNumber : -1, result);
  return result;
}

uint32_t CDevice::release() {
  uint32_t id = 0;
  uint32_t left;
  {
    Guard guard(gLayerLock);
    left = --mRefs;
    record("device%d.release -> %u", mNumber, left);
    if (left == 0) {
      // Under the lock the id is taken out and the device leaves gDevices, so mixOutput can no
      // longer reach it.
      id = mOutputId;
      mOutputId = 0;
      gDevices.erase(std::remove(gDevices.begin(), gDevices.end(), this), gDevices.end());
    }
  }
  if (left == 0) {
    // The output is closed before the delete because the SDL callback was given this pointer, and
    // after the lock is released because that callback needs the lock.
    closeAudioOutput(id);
    delete this;
  }
  return left;
}

// Swaps the output in steps: take the old id under the lock, close it unlocked, store the new
// format, open unlocked, then store the new id. A failure leaves mOutputId at 0, so the next call
// tries again.
bool CDevice::updateOutput() {
  uint32_t oldId = 0;
  WaveFormat format;
  {
    Guard guard(gLayerLock);
    if (gManualMixing) return true;
    format = mFormat;
    // An open output in the right format is kept, so calling this on every play costs only a
    // comparison and does not interrupt the sound.
    if (mOutputId && std::memcmp(&format, &mOutputFormat, sizeof format) == 0) return true;
    oldId = mOutputId;
    mOutputId = 0;
  }
  closeAudioOutput(oldId);
  auto fill = [](void* user, uint8_t* stream, int bytes) {
    CDevice* device = static_cast<CDevice*>(user);
    Guard guard(gLayerLock);
    // Bytes are turned into whole frames of the open format: 4096 bytes of 16-bit stereo are 1024
    // frames. The zero check guards the division.
    const int frameBytes = device->mOutputFormat.blockAlign;
    if (frameBytes > 0) device->mix(stream, bytes / frameBytes);
  };
  {
    // The format is set before the device can call back.
    Guard guard(gLayerLock);
    mOutputFormat = format;
  }
  const uint32_t id = openAudioOutput(mDriver.sdlDevice, format.bitsPerSample, format.channels,
                                      int(format.samplesPerSec), fill, this);
  Guard guard(gLayerLock);
  mOutputId = id;
  record("device%d.output %u/%u/%u %s", mNumber, format.channels, format.samplesPerSec, format.bitsPerSample,
         id ? "open" : "failed");
  return id != 0;
}

// Makes the pending listener and 3D settings current together. The caller holds the lock, so a
// mixed block sees either none or all of them. Clearing the flags makes the next deferred change
// start from a fresh copy of the current state.
void CDevice::commit() {
  if (mListenerDeferred) mListener = mListenerPending;
  mListenerDeferred = false;
  for (CBuffer* buffer : mBuffers) {
    if (buffer->m3dDeferred) buffer->m3d = buffer->m3dPending;
    buffer->m3dDeferred = false;
  }
}

// ---------------------------------------------------------------- mixing

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Needs the lock held by the caller. Sums the playing buffers into float accumulators and converts
// to the output format only at the end, so loud sums clip once instead of at each addition.
void CDevice::mix(uint8_t* out, int frames) {
  // With manual mixing no device is opened and mOutputFormat is not brought up to date, so the
  // requested format is used. Before the first output the stored format has zero channels and the
  // call returns without writing.
  const WaveFormat& format = gManualMixing ? mFormat : mOutputFormat;
  const int channels = format.channels;
  const int bits = format.bitsPerSample;
  if (frames <= 0 || channels <= 0) return;
  mAccumulator.assign(size_t(frames) * size_t(channels), 0.0f);
  float* lines[8] = {};
  // The accumulator is laid out channel by channel: with 512 frames, channel 1 starts at index
  // 512. The samples are interleaved only when they are written out.
  for (int c = 0; c < channels && c < 8; ++c) lines[c] = mAccumulator.data() + size_t(c) * size_t(frames);
  for (CBuffer* buffer : mBuffers)
    if (buffer->mPlaying) buffer->mixInto(lines, std::min(channels, 8), int(format.samplesPerSec), frames);
  // The accumulators hold 16-bit sample units.
  for (int k = 0; k < frames; ++k) {
    for (int c = 0; c < channels; ++c) {
      const float v = c < 8 ? lines[c][k] : 0.0f;
      if (bits == 16) {
        // Clamped before the conversion, because a sum such as 40000 does not fit in 16 bits and
        // would otherwise wrap to a negative value.
        const int16_t value = int16_t(std::lround(std::clamp(v, -32768.0f, 32767.0f)));
        std::memcpy(out, &value, 2);
        out += 2;
      } else {
        *out++ = uint8_t(std::lround(std::clamp(v / 256.0f + 128.0f, 0.0f, 255.0f)));
      }
    }
  }
}

// Works in two parts: first the gains and the playback speed from the volume, pan and 3D state,
// then a loop that resamples and adds the data in runs ending at the end of the buffer. It moves
// mPosition, and ends playback for a buffer that does not loop.
void CBuffer::mixInto(float* const* lines, int outChannels, int outRate, int frames) {
  const uint32_t length = this->frames();
  if (!mData || length == 0 || outRate <= 0) return;
  const CDevice& device = *mDevice;
  float gains[8];
  const float volume = hundredthsDbToGain(mVolume);
  float left = 1.0f, right = 1.0f;
  double doppler = 1.0;
  const bool spatial = (mFlags & kBufferCtrl3d) && device.mHasListener && m3d.mode != kMode3dDisable;
  if (spatial) {
    const SListenerParams& l = device.mListener;
    float d[3];
    // From the listener to the sound. A head-relative position is already measured from the
    // listener, so nothing is subtracted.
    for (int k = 0; k < 3; ++k) d[k] = m3d.mode == kMode3dHeadRelative ? m3d.position[k] : m3d.position[k] - l.position[k];
    const float distance = std::sqrt(dot3(d, d));
    // Keeps the divisor above zero for tiny distances. The upper clamp bound below is raised to
    // minD as well, since std::clamp needs its bounds in order even when the maximum was set below
    // the minimum.
    const float minD = std::max(m3d.minDistance, 1.0e-6f);
    const float held = std::clamp(distance, minD, std::max(m3d.maxDistance, minD));
    // Inverse-distance fading: with minimum 2 and distance 8 the gain is 0.25. Nearer than the
    // minimum it stays 1, and past the maximum it stops falling.
    const float gain = minD / held;
    left = right = gain;
    // A sound exactly at the listener has no direction, so it stays centred and gets no Doppler
    // shift, and the divisions by distance are skipped.
    if (distance > 0) {
      // The direction in the listener's frame: right is top x front.
      const float* f = l.front;
      const float* t = l.top;
      // With the default front (0,0,1) and top (0,1,0) this gives (1,0,0), so +x is heard on the
      // right. It need not have unit length; the division by rl below takes care of that.
      float r[3] = {t[1] * f[2] - t[2] * f[1], t[2] * f[0] - t[0] * f[2], t[0] * f[1] - t[1] * f[0]};
      const float rl = std::sqrt(dot3(r, r));
      // Stays 0, the centre, when top and front are parallel or top is zero, because there is then
      // no right direction to measure against.
      float side = 0.0f;
      if (m3d.mode == kMode3dHeadRelative)
        side = d[0] / distance;
      else if (rl > 0)
        side = dot3(d, r) / (rl * distance);
      // Rounding can push the quotient slightly past 1.
      side = std::clamp(side, -1.0f, 1.0f);
      // side runs from -1 on the left to 1 on the right. At 1 the left ear drops to half; at -0.6
      // the right ear gets 1 - 0.5 * 0.6 = 0.7 of the gain.
      if (side > 0) left *= 1.0f - kFarEarLoss * side;
      if (side < 0) right *= 1.0f + kFarEarLoss * side;
      // Doppler from the speeds along the line between them, in metres per second.
      const double m = double(l.distanceFactor);
      // d points from the listener to the source, so a positive value here means the listener
      // approaches, and a positive sourceAway means the source recedes. A source receding at 34.33
      // m/s past a still listener gives 343.3 / 377.63, about 0.91 of the speed.
      const double listenerToward = double(dot3(l.velocity, d)) / distance * m;
      const double sourceAway = double(dot3(m3d.velocity, d)) / distance * m;
      const double denominator = kSpeedOfSoundMetres + sourceAway;
      // Keeps the ratio from dividing by zero or turning negative when the source approaches at
      // about the speed of sound or faster.
      if (denominator > 1.0)
        doppler = std::clamp((kSpeedOfSoundMetres + listenerToward) / denominator, double(kMinDopplerRatio),
                             double(kMaxDopplerRatio));
    }
  } else if (outChannels >= 2) {
    panToGains(mPan, &left, &right);
  }
  // Even output channels take the left gain and odd ones the right, so outputs with more than two
  // channels repeat the stereo pair.
  for (int c = 0; c < outChannels; ++c) gains[c] = volume * (outChannels >= 2 ? ((c & 1) ? right : left) : 1.0f);
  // 8-bit data is scaled into 16-bit units.
  if (mFormat.bitsPerSample == 8)
    for (int c = 0; c < outChannels; ++c) gains[c] *= 256.0f;
  const uint32_t rate = mFrequency ? mFrequency : mFormat.samplesPerSec;
  // Source frames advanced per output frame: 11025 Hz data into a 22050 Hz output gives 0.5, and a
  // Doppler ratio of 2 raises that to 1.
  const double step = double(rate) / double(outRate) * doppler;
  if (!(step > 0)) return;
  const uint8_t* data = mData->data();
  float* write[8];
  for (int c = 0; c < outChannels; ++c) write[c] = lines[c];
  int remaining = frames;
  while (remaining > 0 && mPlaying) {
    // setCurrentPosition can land here through a partial last frame: with 10 bytes and a
    // blockAlign of 4, offset 8 is accepted and becomes frame 2, which equals the length.
    if (mPosition >= length) mPosition = 0;
    // The number of output frames until the position reaches the end. With length 100, position 99
    // and step 0.5 that is 2. At least 1 is taken, so the loop always moves forward.
    int n = int(std::min<double>(remaining, std::ceil((double(length) - mPosition) / step)));
    n = std::max(n, 1);
    if (mFormat.bitsPerSample == 16 && outChannels == 2) {
      // The common case of 16-bit data into stereo uses 32.32 fixed point. The fraction comes back
      // signed, so it is cast to uint32_t before the widening; otherwise a fraction of a half or
      // more would sign-extend over the whole part.
      uint32_t stepWhole, startWhole;
      int32_t stepFraction, startFraction;
      splitFixedPoint(step, &stepWhole, &stepFraction);
      splitFixedPoint(mPosition, &startWhole, &startFraction);
      mixResampled16Stereo(reinterpret_cast<const int16_t*>(data), mFormat.channels, int64_t(length) - 1,
                           uint64_t(startWhole) << 32 | uint32_t(startFraction),
                           uint64_t(stepWhole) << 32 | uint32_t(stepFraction), n, write[0], write[1], gains[0],
                           gains[1]);
      mPosition += n * step;
    } else {
      mPosition = mixResampledFrames(data, mFormat.bitsPerSample, mFormat.channels, int64_t(length) - 1, mPosition,
                                     step, n, write, gains, outChannels);
    }
    for (int c = 0; c < outChannels; ++c) write[c] += n;
    remaining -= n;
    // A looping buffer keeps what it overshot, so position 100.5 of 100 continues at 0.5 without a
    // skip in timing. One that does not loop stops and rewinds, and the rest of the block gets
    // nothing from it.
    if (mPosition >= length) {
      if (mLooping) {
        mPosition = std::fmod(mPosition, double(length));
      } else {
        mPlaying = false;
        mPosition = 0;
      }
    }
  }
}

// ---------------------------------------------------------------- buffer

Result CBuffer::check(const char* operation, uint32_t control) {
  if (Result r = injected(operation)) return r;
  if (control && !(mFlags & control)) return kErrControlUnavail;
  return kOk;
}

Result CBuffer::setFormat(const WaveFormat& format) {
  Result result;
  {
    Guard guard(gLayerLock);
    result = injected("setFormat");
    if (!result && !primary()) result = kErrInvalidCall;
    // Only a program that has asked for at least priority level may change the format of the
    // output.
    if (!result && mDevice->mCoopLevel < kCoopPriority) result = kErrPrioLevelNeeded;
    if (!result && !validFormat(format)) result = kErrBadFormat;
    if (!result) {
      mFormat = format;
      // The device's copy is the one updateOutput opens with, so it must be set before the call
      // below.
      mDevice->mFormat = format;
    }
    record("buffer%d.setFormat %u/%u/%u/%u = 0x%08x", mNumber, format.formatTag, format.channels, format.samplesPerSec,
           format.bitsPerSample, result);
  }
  // Called outside the guarded block because it closes and opens the SDL device.
  if (!result && !mDevice->updateOutput()) result = kErrAllocated;
  return result;
}

Result CBuffer::getFormat(WaveFormat* format) {
  Guard guard(gLayerLock);
  Result result = injected("getFormat");
  if (!result && !format) result = kErrInvalidParam;
  if (!result) *format = primary() ? mDevice->mFormat : mFormat;
  record("buffer%d.getFormat = 0x%08x", mNumber, result);
  return result;
}

// Hands out pointers into the sample data. The range may run past the end and continue at the
// start: in a buffer of 100 bytes, offset 80 and 50 bytes give a first part of 20 at offset 80 and
// a second part of 30 at offset 0. One lock can be open at a time.
Result CBuffer::lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                     uint32_t* secondBytes, uint32_t flags) {
  Guard guard(gLayerLock);
  Result result = injected("lock");
  const uint32_t size = this->bytes();
  if (flags & kLockEntireBuffer) {
    offset = 0;
    bytes = size;
  }
  if (!result && (primary() || !first || !firstBytes)) result = primary() ? kErrInvalidCall : kErrInvalidParam;
  if (!result && (offset >= size || bytes == 0 || bytes > size)) result = kErrInvalidParam;
  if (!result && mLocked) result = kErrInvalidCall;
  if (!result) {
    uint8_t* data = mData->data();
    const uint32_t head = std::min(bytes, size - offset);
    const uint32_t tail = bytes - head;
    // A range that wraps needs somewhere to put its second part; refusing it is better than
    // silently giving less than was asked for.
    if (tail > 0 && !second) {
      result = kErrInvalidParam;
    } else {
      *first = data + offset;
      *firstBytes = head;
      if (second) *second = tail ? data : nullptr;
      if (secondBytes) *secondBytes = tail;
      mLocked = true;
      mLockFirst = *first;
      mLockFirstBytes = head;
      mLockSecond = tail ? data : nullptr;
      mLockSecondBytes = tail;
    }
  }
  // On failure the outputs are cleared, so a caller that ignores the result does not write through
  // an old pointer.
  if (result) {
    if (first) *first = nullptr;
    if (firstBytes) *firstBytes = 0;
    if (second) *second = nullptr;
    if (secondBytes) *secondBytes = 0;
  }
  record("buffer%d.lock %u %u flags=%u -> %u+%u = 0x%08x", mNumber, offset, bytes, flags, mLocked ? mLockFirstBytes : 0,
         mLocked ? mLockSecondBytes : 0, result);
  return result;
}

Result CBuffer::unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
  Guard guard(gLayerLock);
  Result result = injected("unlock");
  // The pointers must be the ones lock gave, including a null second one when the range did not
  // wrap. The sizes may be smaller, for a caller that wrote less than it locked.
  if (!result && (!mLocked || first != mLockFirst || firstBytes > mLockFirstBytes || second != mLockSecond ||
                  secondBytes > mLockSecondBytes))
    result = kErrInvalidParam;
  if (!result) mLocked = false;
  record("buffer%d.unlock %u+%u = 0x%08x", mNumber, firstBytes, secondBytes, result);
  return result;
}

Result CBuffer::play(uint32_t flags) {
  Result result;
  {
    Guard guard(gLayerLock);
    result = injected("play");
    if (!result) {
      mPlaying = true;
      // The primary has no end to reach, so it reports itself as looping whatever the flags say.
      mLooping = (flags & kPlayLooping) || primary();
    }
    record("buffer%d.play %u = 0x%08x", mNumber, flags, result);
  }
  // Opens the output if none is open yet. The result is ignored, so play succeeds without a
  // working device and a later play tries again.
  if (!result) mDevice->updateOutput();
  return result;
}

Result CBuffer::stop() {
  Guard guard(gLayerLock);
  Result result = injected("stop");
  if (!result) mPlaying = false;
  record("buffer%d.stop = 0x%08x", mNumber, result);
  return result;
}

Result CBuffer::getStatus(uint32_t* status) {
  Guard guard(gLayerLock);
  Result result = injected("getStatus");
  if (!result && !status) result = kErrInvalidParam;
  // Looping is reported only while playing, although mLooping keeps its value after a stop.
  if (!result) *status = (mPlaying ? kStatusPlaying : 0) | (mPlaying && mLooping ? kStatusLooping : 0);
  record("buffer%d.getStatus -> %u = 0x%08x", mNumber, !result ? *status : 0, result);
  return result;
}

Result CBuffer::getCurrentPosition(uint32_t* play, uint32_t* write) {
  Guard guard(gLayerLock);
  Result result = injected("getCurrentPosition");
  if (!result && primary()) result = kErrInvalidCall;
  uint32_t at = 0;
  if (!result) {
    // The fraction is dropped before scaling, so the offset falls on a frame: position 10.7 with a
    // blockAlign of 4 reports 40. Both cursors are the same, since data is read directly at mixing
    // time.
    at = uint32_t(mPosition) * mFormat.blockAlign;
    if (play) *play = at;
    if (write) *write = at;
  }
  record("buffer%d.getCurrentPosition -> %u = 0x%08x", mNumber, at, result);
  return result;
}

Result CBuffer::setCurrentPosition(uint32_t offset) {
  Guard guard(gLayerLock);
  Result result = injected("setCurrentPosition");
  if (!result && primary()) result = kErrInvalidCall;
  // The primary was refused above; for the others the offset must lie inside the data, so an
  // offset equal to the size is an error.
  if (!result && offset >= bytes()) result = kErrInvalidParam;
  // Integer division rounds down to a whole frame: offset 10 with a blockAlign of 4 becomes frame
  // 2, which reads back as 8.
  if (!result) mPosition = double(offset / mFormat.blockAlign);
  record("buffer%d.setCurrentPosition %u = 0x%08x", mNumber, offset, result);
  return result;
}

Result CBuffer::setControl(const char* operation, uint32_t control, int32_t value, int32_t least, int32_t most,
                           int32_t* field) {
  Guard guard(gLayerLock);
  Result result = check(operation, control);
  // An out-of-range value is refused and not clamped, and the old setting stays.
  if (!result && (value < least || value > most)) result = kErrInvalidParam;
  if (!result) *field = value;
  record("buffer%d.%s %d = 0x%08x", mNumber, operation, value, result);
  return result;
}

Result CBuffer::getControl(const char* operation, uint32_t control, int32_t value, int32_t* out) {
  Guard guard(gLayerLock);
  Result result = check(operation, control);
  if (!result && !out) result = kErrInvalidParam;
  if (!result) *out = value;
  record("buffer%d.%s = 0x%08x", mNumber, operation, result);
  return result;
}

Result CBuffer::setVolume(int32_t volume) {
  return setControl("setVolume", kBufferCtrlVolume, volume, kMinVolume, kMaxVolume, &mVolume);
}

Result CBuffer::getVolume(int32_t* volume) { return getControl("getVolume", kBufferCtrlVolume, mVolume, volume); }

Result CBuffer::setPan(int32_t pan) { return setControl("setPan", kBufferCtrlPan, pan, kMinPan, kMaxPan, &mPan); }

Result CBuffer::getPan(int32_t* pan) { return getControl("getPan", kBufferCtrlPan, mPan, pan); }

Result CBuffer::setFrequency(uint32_t hertz) {
  Guard guard(gLayerLock);
  Result result = check("setFrequency", kBufferCtrlFrequency);
  if (!result && primary()) result = kErrInvalidCall;
  // Zero is allowed outside the range: it returns the buffer to the rate of its format.
  // getFrequency then reports that rate and not 0.
  if (!result && hertz != 0 && (hertz < kMinFrequency || hertz > kMaxFrequency)) result = kErrInvalidParam;
  if (!result) mFrequency = hertz;
  record("buffer%d.setFrequency %u = 0x%08x", mNumber, hertz, result);
  return result;
}

Result CBuffer::getFrequency(uint32_t* hertz) {
  Guard guard(gLayerLock);
  Result result = check("getFrequency", kBufferCtrlFrequency);
  if (!result && !hertz) result = kErrInvalidParam;
  if (!result) *hertz = mFrequency ? mFrequency : mFormat.samplesPerSec;
  record("buffer%d.getFrequency = 0x%08x", mNumber, result);
  return result;
}

Result CBuffer::query3dBuffer(Buffer3d** out) {
  Guard guard(gLayerLock);
  if (out) *out = nullptr;
  Result result = injected("query3dBuffer");
  if (!result && !out) result = kErrInvalidParam;
  // Asking for an interface that the buffer was not created for gives kErrNoInterface: 3D belongs
  // to secondary buffers with the 3D flag, the listener to a primary with it.
  if (!result && (primary() || !(mFlags & kBufferCtrl3d))) result = kErrNoInterface;
  if (!result) *out = new CBuffer3d(this);
  record("buffer%d.query3dBuffer = 0x%08x", mNumber, result);
  return result;
}

Result CBuffer::queryListener(Listener** out) {
  Guard guard(gLayerLock);
  if (out) *out = nullptr;
  Result result = injected("queryListener");
  if (!result && !out) result = kErrInvalidParam;
  if (!result && (!primary() || !(mFlags & kBufferCtrl3d))) result = kErrNoInterface;
  if (!result) {
    *out = new CListener(this);
    // From here on the mixer places 3D buffers in space.
    mDevice->mHasListener = true;
  }
  record("buffer%d.queryListener = 0x%08x", mNumber, result);
  return result;
}

// The last release takes the buffer out of the device's books under the same lock as the delete,
// so the mixer cannot meet a pointer to a deleted buffer.
uint32_t CBuffer::release() {
  return releaseHeld(this, mRefs, mDevice, "buffer" + std::to_string(mNumber), [this] {
    if (primary())
      mDevice->mPrimary = nullptr;
    else
      mDevice->forget(this);
  });
}

// ---------------------------------------------------------------- 3D buffer, listener, property set

// Sets a vector of 3D state: the injected failure, finite values, then the
// field of the object's parameters in the apply mode. owner names the object
// in the recording.
template <typename Object, typename Params>
Result setVector(const char* owner, const char* operation, float x, float y, float z, uint32_t apply, Object* object,
                 float (Params::*field)[3]) {
  Guard guard(gLayerLock);
  Result result = injected(operation);
  // A NaN or infinity would spread through the distance and gain sums into the shared accumulator
  // and spoil the other sounds too.
  if (!result && !(std::isfinite(x) && std::isfinite(y) && std::isfinite(z))) result = kErrInvalidParam;
  if (!result)
    object->change(apply, [&](Params& p) {
      float* v = p.*field;
      v[0] = x, v[1] = y, v[2] = z;
    });
  // The failure name may have a prefix that owner already supplies. "listener.setPosition" is cut
  // to "setPosition", so the recording does not show the prefix twice.
  const char* dot = std::strrchr(operation, '.');
  record("%s.%s %g %g %g %s = 0x%08x", owner, dot ? dot + 1 : operation, double(x), double(y), double(z),
         nameOfApply(apply), result);
  return result;
}

std::string bufferName(const CBuffer* buffer) { return "buffer" + std::to_string(buffer->mNumber) + ".3d"; }

Result CBuffer3d::setPosition(float x, float y, float z, uint32_t apply) {
  return setVector(bufferName(mBuffer).c_str(), "setPosition", x, y, z, apply, this, &S3dParams::position);
}

Result CBuffer3d::setVelocity(float x, float y, float z, uint32_t apply) {
  return setVector(bufferName(mBuffer).c_str(), "setVelocity", x, y, z, apply, this, &S3dParams::velocity);
}

Result CBuffer3d::setMinDistance(float distance, uint32_t apply) {
  Guard guard(gLayerLock);
  Result result = injected("setMinDistance");
  // Written as a negated condition so that NaN, for which every comparison is false, is refused
  // along with zero and negative values.
  if (!result && !(distance > 0 && std::isfinite(distance))) result = kErrInvalidParam;
  if (!result) change(apply, [&](S3dParams& p) { p.minDistance = distance; });
  record("buffer%d.3d.setMinDistance %g %s = 0x%08x", mBuffer->mNumber, double(distance), nameOfApply(apply), result);
  return result;
}

Result CBuffer3d::setMaxDistance(float distance, uint32_t apply) {
  Guard guard(gLayerLock);
  Result result = injected("setMaxDistance");
  if (!result && !(distance > 0 && std::isfinite(distance))) result = kErrInvalidParam;
  if (!result) change(apply, [&](S3dParams& p) { p.maxDistance = distance; });
  record("buffer%d.3d.setMaxDistance %g %s = 0x%08x", mBuffer->mNumber, double(distance), nameOfApply(apply), result);
  return result;
}

Result CBuffer3d::setMode(uint32_t mode, uint32_t apply) {
  Guard guard(gLayerLock);
  Result result = injected("setMode");
  if (!result && mode > kMode3dDisable) result = kErrInvalidParam;
  if (!result) change(apply, [&](S3dParams& p) { p.mode = mode; });
  record("buffer%d.3d.setMode %u %s = 0x%08x", mBuffer->mNumber, mode, nameOfApply(apply), result);
  return result;
}

Result CBuffer3d::queryPropertySet(PropertySet** out) {
  Guard guard(gLayerLock);
  if (out) *out = nullptr;
  Result result = injected("queryPropertySet");
  if (!result && !out) result = kErrInvalidParam;
  if (!result) *out = new CPropertySet(this);
  record("buffer%d.3d.queryPropertySet = 0x%08x", mBuffer->mNumber, result);
  return result;
}

// The name is built before the call, while this object still keeps the buffer alive.
uint32_t CBuffer3d::release() {
  return releaseHeld(this, mRefs, mBuffer, bufferName(mBuffer), [] {});
}

Result CListener::setPosition(float x, float y, float z, uint32_t apply) {
  return setVector("listener", "listener.setPosition", x, y, z, apply, this, &SListenerParams::position);
}

Result CListener::setOrientation(float fx, float fy, float fz, float tx, float ty, float tz, uint32_t apply) {
  Guard guard(gLayerLock);
  Result result = injected("listener.setOrientation");
  const float values[6] = {fx, fy, fz, tx, ty, tz};
  for (float v : values)
    if (!result && !std::isfinite(v)) result = kErrInvalidParam;
  // A zero front has no direction and is refused. A zero or parallel top is accepted; the mixer
  // then plays the sound centred.
  if (!result && (fx == 0 && fy == 0 && fz == 0)) result = kErrInvalidParam;
  if (!result)
    change(apply, [&](SListenerParams& p) {
      p.front[0] = fx, p.front[1] = fy, p.front[2] = fz;
      p.top[0] = tx, p.top[1] = ty, p.top[2] = tz;
    });
  record("listener.setOrientation %g %g %g %g %g %g %s = 0x%08x", double(fx), double(fy), double(fz), double(tx),
         double(ty), double(tz), nameOfApply(apply), result);
  return result;
}

Result CListener::setVelocity(float x, float y, float z, uint32_t apply) {
  return setVector("listener", "listener.setVelocity", x, y, z, apply, this, &SListenerParams::velocity);
}

// Scales velocities to metres per second for the Doppler shift. The distance fading does not use
// it, as it works on a ratio of distances in the same unit.
Result CListener::setDistanceFactor(float metresPerUnit, uint32_t apply) {
  Guard guard(gLayerLock);
  Result result = injected("listener.setDistanceFactor");
  if (!result && !(metresPerUnit > 0 && std::isfinite(metresPerUnit))) result = kErrInvalidParam;
  if (!result) change(apply, [&](SListenerParams& p) { p.distanceFactor = metresPerUnit; });
  record("listener.setDistanceFactor %g %s = 0x%08x", double(metresPerUnit), nameOfApply(apply), result);
  return result;
}

Result CListener::commitDeferredSettings() {
  Guard guard(gLayerLock);
  Result result = injected("listener.commitDeferredSettings");
  if (!result) mPrimary->mDevice->commit();
  record("listener.commitDeferredSettings = 0x%08x", result);
  return result;
}

uint32_t CListener::release() {
  // Once the listener is gone, 3D buffers are mixed without position until queryListener is called
  // again.
  return releaseHeld(this, mRefs, mPrimary, "listener", [this] { mPrimary->mDevice->mHasListener = false; });
}


// Checks the data and writes it to the recording as 32-bit words; it changes nothing in the
// mixing. The data must be whole words, at most 64 of them.
Result CPropertySet::set(PropertySetId set, uint32_t id, const void* data, uint32_t bytes) {
  Guard guard(gLayerLock);
  Result result = injected("propertySet.set");
  if (!result && (!data || bytes == 0 || bytes % 4 != 0 || bytes > 256)) result = kErrInvalidParam;
  char words[256] = "";
  if (!result) {
    size_t used = 0;
    for (uint32_t i = 0; i < bytes / 4; ++i) {
      uint32_t word;
      // Copied out because the caller's data need not be aligned for a 32-bit read.
      std::memcpy(&word, static_cast<const uint8_t*>(data) + i * 4, 4);
      used += size_t(std::snprintf(words + used, sizeof words - used, i ? " 0x%08x" : "0x%08x", word));
      // snprintf returns the length it wanted, so used can pass the array's size. 23 words take
      // 252 characters; the 24th is cut off, and going on would make the remaining size wrap
      // around.
      if (used >= sizeof words) break;
    }
  }
  record("propertySet.set %s %u {%s} = 0x%08x", set == PropertySetId::kEaxReverb ? "eax-reverb" : "voice-manager", id,
         words, result);
  return result;
}

uint32_t CPropertySet::release() {
  return releaseHeld(this, mRefs, mOwner, "propertySet", [] {});
}

int gNextDeviceNumber = 1;

}  // namespace

// ---------------------------------------------------------------- entry points

Result enumerateDrivers(DriverCallback callback, void* context) {
  if (!callback) return kErrInvalidParam;
  // Gathered before the lock is taken, so a slow device query does not hold up the audio thread.
  std::vector<SDriver> drivers = currentDrivers();
  {
    Guard guard(gLayerLock);
    if (Result r = injected("enumerateDrivers")) {
      record("enumerateDrivers = 0x%08x", r);
      return r;
    }
    record("enumerateDrivers -> %zu", drivers.size());
  }
  // Runs without the lock for the same reason. The callback stops the listing by returning false,
  // and the GUID and name it gets live only until this function returns.
  for (const SDriver& driver : drivers)
    if (!callback(driver.primary ? nullptr : &driver.guid, driver.description.c_str(), "dcsound", context)) break;
  return kOk;
}

// A null GUID asks for the primary driver, which can also be chosen by its own GUID. No SDL device
// is opened yet; that waits for a primary buffer or the first play. The caller owns the one
// reference.
Result createDevice(const Guid* guid, Device** out) {
  if (!out) return kErrInvalidParam;
  *out = nullptr;
  std::vector<SDriver> drivers = currentDrivers();
  Guard guard(gLayerLock);
  Result result = injected("createDevice");
  const SDriver* found = nullptr;
  for (const SDriver& driver : drivers)
    if (guid ? std::memcmp(driver.guid.bytes, guid->bytes, 16) == 0 : driver.primary) found = &driver;
  if (!result && !found) result = kErrNoDriver;
  if (!result) {
    CDevice* device = new CDevice(*found, gNextDeviceNumber++);
    gDevices.push_back(device);
    *out = device;
  }
  record("createDevice %s -> device%d = 0x%08x", found ? found->description.c_str() : "?",
         *out ? static_cast<CDevice*>(*out)->mNumber : -1, result);
  return result;
}

void setRecording(const char* path) {
  Guard guard(gLayerLock);
  if (gRecordFile) std::fclose(gRecordFile);
  // Opened for appending, so earlier recordings in the file are kept. A null path or a failed open
  // leaves recording off.
  gRecordFile = path ? std::fopen(path, "a") : nullptr;
}

// A times of 0 cancels the failure, a positive one fails that many calls, and a negative one fails
// calls until it is cancelled. A new setting replaces the earlier one for the same operation.
void failCall(const char* operation, Result code, int times) {
  Guard guard(gLayerLock);
  if (!operation) return;
  if (times == 0)
    gFailures.erase(operation);
  else
    gFailures[operation] = {code, times};
}

void clearFailures() {
  Guard guard(gLayerLock);
  gFailures.clear();
}

// Set this before the first primary buffer or play: it stops outputs from being opened but does
// not close one that is already open.
void setManualMixing(bool manual) {
  Guard guard(gLayerLock);
  gManualMixing = manual;
}

// Writes the next frames of the newest device, interleaved, so out must have room for frames times
// the blockAlign of its format. With no device it is left untouched.
void mixOutput(void* out, int frames) {
  Guard guard(gLayerLock);
  if (gDevices.empty() || !out) return;
  gDevices.back()->mix(static_cast<uint8_t*>(out), frames);
}

uint64_t callCount() { return gCalls.load(); }

int simulatedDriverCount(const char** error) {
  // Static so that the pointer handed out stays valid after the return; it holds until the next
  // call.
  static std::string lastError;
  std::vector<SDriver> drivers;
  lastError.clear();
  const char* simulate = std::getenv("DUNECREST_DSOUND_SIMULATE");
  // An unset or empty variable gives 0 with no error, which lets a caller tell it apart from a
  // list that does not parse.
  if (simulate && *simulate && !parseSimulation(simulate, drivers, lastError)) drivers.clear();
  if (error) *error = lastError.empty() ? nullptr : lastError.c_str();
  return int(drivers.size());
}

}  // namespace plat::ds
