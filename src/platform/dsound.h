// A DirectSound-shaped output layer over SDL audio: drivers to enumerate,
// a sound object with capabilities, cooperative level and speaker
// configuration, a primary buffer whose format is the output's, secondary
// buffers (PCM, locked in one or two parts, played once or looping, with
// volume, pan and frequency), duplicates sharing their data, 3D buffers and
// a listener with deferred settings, and property sets. The layer mixes
// every playing buffer of an object into one SDL playback device.
//
// No hardware mixing exists here: the drivers (one per SDL playback device,
// the first one the primary driver without a GUID) report themselves as
// emulated. DUNECREST_DSOUND_SIMULATE lists simulated drivers instead, which
// report hardware mixing and hardware 3D buffers and are mixed by the same
// code: a comma-separated list of "emulated", "hw[:M]" (hardware mixing,
// M kilobytes of sound memory) and "hw3d:N[:M]" (hardware 3D with N
// buffers); counts run 0..1024. A description that does not parse lists no
// simulated driver and says why on standard error.
//
// Property sets are accepted and recorded; no reverb is applied. Every call
// takes the layer's lock; SDL's audio thread mixes under it too.
//
// For tests: a recording mode writes one line per call with its values and
// result; chosen calls can be made to fail with chosen codes; manual mixing
// opens no SDL device and mixes only when mixOutput is called.
#pragma once

#include <cstdint>

namespace plat::ds {

using Result = uint32_t;

// Result codes.
constexpr Result kOk = 0;
constexpr Result kErrAllocated = 0x8878000A;
constexpr Result kErrControlUnavail = 0x8878001E;
constexpr Result kErrInvalidCall = 0x88780032;
constexpr Result kErrPrioLevelNeeded = 0x88780046;
constexpr Result kErrBadFormat = 0x88780064;
constexpr Result kErrNoDriver = 0x88780078;
constexpr Result kErrAlreadyInitialized = 0x88780082;
constexpr Result kErrBufferLost = 0x88780096;
constexpr Result kErrOtherAppHasPrio = 0x887800A0;
constexpr Result kErrUninitialized = 0x887800AA;
constexpr Result kErrGeneric = 0x80004005;
constexpr Result kErrInvalidParam = 0x80070057;
constexpr Result kErrNoAggregation = 0x80040110;
constexpr Result kErrNoInterface = 0x80004002;
constexpr Result kErrOutOfMemory = 0x8007000E;
constexpr Result kErrUnsupported = 0x80004001;
inline bool failed(Result result) { return (result & 0x80000000u) != 0; }

// Buffer capabilities.
constexpr uint32_t kBufferPrimary = 0x01;
constexpr uint32_t kBufferStatic = 0x02;
constexpr uint32_t kBufferLocHardware = 0x04;
constexpr uint32_t kBufferLocSoftware = 0x08;
constexpr uint32_t kBufferCtrl3d = 0x10;
constexpr uint32_t kBufferCtrlFrequency = 0x20;
constexpr uint32_t kBufferCtrlPan = 0x40;
constexpr uint32_t kBufferCtrlVolume = 0x80;
// Object capability flags.
constexpr uint32_t kCapsEmulatedDriver = 0x20;
// Cooperative levels and speaker configurations.
constexpr uint32_t kCoopNormal = 1;
constexpr uint32_t kCoopPriority = 2;
constexpr uint32_t kCoopExclusive = 3;
constexpr uint32_t kCoopWritePrimary = 4;
constexpr uint32_t kSpeakerHeadphone = 1;
constexpr uint32_t kSpeakerMono = 2;
constexpr uint32_t kSpeakerQuad = 3;
constexpr uint32_t kSpeakerStereo = 4;
constexpr uint32_t kSpeakerSurround = 5;
// Play flags, status bits, lock flags.
constexpr uint32_t kPlayLooping = 1;
constexpr uint32_t kStatusPlaying = 1;
constexpr uint32_t kStatusBufferLost = 2;
constexpr uint32_t kStatusLooping = 4;
constexpr uint32_t kLockFromWriteCursor = 1;
constexpr uint32_t kLockEntireBuffer = 2;
// 3D: when a value takes effect, and the processing modes.
constexpr uint32_t kApplyImmediate = 0;
constexpr uint32_t kApplyDeferred = 1;
constexpr uint32_t kMode3dNormal = 0;
constexpr uint32_t kMode3dHeadRelative = 1;
constexpr uint32_t kMode3dDisable = 2;
// Limits.
constexpr int32_t kMinVolume = -10000, kMaxVolume = 0;
constexpr int32_t kMinPan = -10000, kMaxPan = 10000;
constexpr uint32_t kMinFrequency = 100, kMaxFrequency = 100000;
constexpr uint32_t kMinBufferBytes = 4, kMaxBufferBytes = 0x0FFFFFFF;
constexpr uint32_t kCapsRecordSize = 96;
constexpr uint16_t kFormatPcm = 1;

struct Guid {
  uint8_t bytes[16];
};

// The capabilities the callers read; size must be kCapsRecordSize.
struct Caps {
  uint32_t size = 0;
  uint32_t flags = 0;
  uint32_t minSecondaryRate = 0, maxSecondaryRate = 0;
  uint32_t maxHwMixingAllBuffers = 0;
  uint32_t maxHw3dAllBuffers = 0;
  uint32_t totalHwMemBytes = 0;
  uint32_t freeHwMemBytes = 0;
};

struct WaveFormat {
  uint16_t formatTag = kFormatPcm;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

struct BufferDesc {
  uint32_t flags = 0;
  uint32_t bufferBytes = 0;             // 0 for the primary buffer
  const WaveFormat* format = nullptr;   // null for the primary buffer
};

// The property sets the layer knows.
enum class PropertySetId : uint32_t { kVoiceManager = 1, kEaxReverb = 2 };

class Buffer;
class Buffer3d;
class Listener;
class PropertySet;

// The sound object of one driver.
class Device {
 public:
  virtual Result getCaps(Caps* caps) = 0;
  virtual Result setCooperativeLevel(void* window, uint32_t level) = 0;
  virtual Result setSpeakerConfig(uint32_t config) = 0;
  virtual Result getSpeakerConfig(uint32_t* config) = 0;
  virtual Result createBuffer(const BufferDesc& desc, Buffer** out) = 0;
  // A buffer that plays the original's data with its own state.
  virtual Result duplicateBuffer(Buffer* original, Buffer** out) = 0;
  virtual uint32_t release() = 0;

 protected:
  virtual ~Device() = default;
};

class Buffer {
 public:
  virtual Result setFormat(const WaveFormat& format) = 0;  // primary only
  virtual Result getFormat(WaveFormat* format) = 0;
  // Locks bytes from offset; a region that runs past the end comes back in
  // two parts (the second from the start), else the second part is null.
  virtual Result lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                      uint32_t* secondBytes, uint32_t flags) = 0;
  virtual Result unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) = 0;
  virtual Result play(uint32_t flags) = 0;
  virtual Result stop() = 0;
  virtual Result getStatus(uint32_t* status) = 0;
  virtual Result getCurrentPosition(uint32_t* play, uint32_t* write) = 0;
  virtual Result setCurrentPosition(uint32_t offset) = 0;
  virtual Result setVolume(int32_t volume) = 0;  // hundredths of a decibel, -10000..0
  virtual Result getVolume(int32_t* volume) = 0;
  virtual Result setPan(int32_t pan) = 0;        // -10000..10000
  virtual Result getPan(int32_t* pan) = 0;
  virtual Result setFrequency(uint32_t hertz) = 0;  // 100..100000, 0 the format's rate
  virtual Result getFrequency(uint32_t* hertz) = 0;
  virtual Result query3dBuffer(Buffer3d** out) = 0;  // buffers with 3D control
  virtual Result queryListener(Listener** out) = 0;  // a primary buffer with 3D control
  virtual uint32_t release() = 0;

 protected:
  virtual ~Buffer() = default;
};

class Buffer3d {
 public:
  virtual Result setPosition(float x, float y, float z, uint32_t apply) = 0;
  virtual Result setVelocity(float x, float y, float z, uint32_t apply) = 0;
  virtual Result setMinDistance(float distance, uint32_t apply) = 0;
  virtual Result setMaxDistance(float distance, uint32_t apply) = 0;
  virtual Result setMode(uint32_t mode, uint32_t apply) = 0;
  virtual Result queryPropertySet(PropertySet** out) = 0;
  virtual uint32_t release() = 0;

 protected:
  virtual ~Buffer3d() = default;
};

class Listener {
 public:
  virtual Result setPosition(float x, float y, float z, uint32_t apply) = 0;
  virtual Result setOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                uint32_t apply) = 0;
  virtual Result setVelocity(float x, float y, float z, uint32_t apply) = 0;
  virtual Result setDistanceFactor(float metresPerUnit, uint32_t apply) = 0;
  virtual Result commitDeferredSettings() = 0;
  virtual uint32_t release() = 0;

 protected:
  virtual ~Listener() = default;
};

class PropertySet {
 public:
  virtual Result set(PropertySetId set, uint32_t id, const void* data, uint32_t bytes) = 0;
  virtual uint32_t release() = 0;

 protected:
  virtual ~PropertySet() = default;
};

// Calls back for each driver (guid null for the primary driver) while the
// callback returns true.
using DriverCallback = bool (*)(const Guid* guid, const char* description, const char* module, void* context);
Result enumerateDrivers(DriverCallback callback, void* context);
// The sound object of the driver with the GUID, or of the primary driver.
Result createDevice(const Guid* guid, Device** out);

// ---------------------------------------------------------------- for tests and tools

// Writes one line per call to the file (appending); null ends the recording.
void setRecording(const char* path);
// Makes the next times calls of the named operation (as the recording names
// it, e.g. "play", "createBuffer") fail with the code; times < 0: always.
void failCall(const char* operation, Result code, int times = -1);
void clearFailures();
// Manual mixing: no SDL device is opened; mixOutput mixes frames of the
// newest object's output (in its primary format) into out.
void setManualMixing(bool manual);
void mixOutput(void* out, int frames);
// Calls made of the layer so far (every object, every thread).
uint64_t callCount();
// Reads DUNECREST_DSOUND_SIMULATE: the simulated drivers it lists (0 when
// unset or invalid); error gets the reason it was rejected, if any.
int simulatedDriverCount(const char** error = nullptr);

}  // namespace plat::ds
