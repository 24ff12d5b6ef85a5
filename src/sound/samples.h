// Samples: the PCM audio every sound plays, loaded from WAV or MP3 files of
// the "sound" folder and held whole in a cache of 64 entries (shared by the
// sounds that play it) or streamed through a two-second ring buffer that
// belongs to one playing sound. Side files give a sample its distances,
// length and loop: "<name>.klp" (any content) loops it, "<name>.sfx" holds
// lines "refDist = 20", "minDist = 5", "maxDist = 10000", "maxVol = 4",
// "length = 44100" and "loop".
//
// Everything here runs under the sound lock. Missing files and unreadable
// data fail softly (a line in the sound log); malformed side files, unknown
// extensions and broken invariants are fatal errors.
#pragma once

#include <cstdint>

#include "foundation/io/streams.h"

class CMP3Decoder;

constexpr int kSampleNameSize = 256;
constexpr int kMaxLoopSegments = 5;
constexpr int kSampleCacheSize = 64;
constexpr int kDefaultSoftwareSampleBytes = 4194304;
constexpr int kDefaultHardwareSampleBytes = 2097152;
constexpr float kStreamSeconds = 2.0f;            // ring buffer of a stream
constexpr int32_t kStreamFileBytes = 2560000;     // larger files are streamed
constexpr int32_t kDeviceStreamBatchBytes = 15360;

// Sample kinds.
enum : uint32_t { kSamplePcm = 0, kSampleMp3 = 1, kSampleYamaha = 2, kSampleAdpcm69 = 4 };
// Play-position units.
enum : int { kPosFrames = 0, kPosSeconds = 1, kPosFraction = 2 };

// A sample's description.
struct SampleInfo {
  char name[kSampleNameSize] = {};  // under "sound"; compared without regard to case
  uint32_t kind = kSamplePcm;
  int32_t bitsPerSample = 0;
  int32_t channels = 0;
  int32_t rate = 0;
  int32_t length = -1;  // frames; -1 while unknown
  float refDist = 20.0f, minDist = 5.0f, maxDist = 10000.0f;  // reported only
  uint8_t* data = nullptr;  // system-memory data (owned by a cache entry)
  int32_t numLoopSegments = 1;
  int32_t loopEnd[kMaxLoopSegments] = {-1, -1, -1, -1, -1};
  int32_t loopTo[kMaxLoopSegments] = {-1, -1, -1, -1, -1};

  // Bytes of a number of frames, and frames of a number of bytes.
  int64_t bytesOf(int64_t frames) const;
  int64_t framesOf(int64_t bytes) const;
  // Converts a play position between units (kPosFrames, kPosSeconds, kPosFraction).
  double cvtPlaybackPos(double value, int fromType, int toType) const;
};

// A cache entry: a sample and its cache and streaming state.
struct SfxSample : SampleInfo {
  int32_t useCount = 0;      // slots playing it
  int32_t deviceSample = 0;  // the output device's sample handle, 0 in system memory
  int32_t pinned = 0;        // added by addSample: never evicted
  int32_t streamSlot = -1;   // the slot that streams it; -1 for a whole sample
  int32_t allocFrames = 0;
  int32_t allocBytes = 0;
  int32_t decodePos = 0;     // stream: frames read from the file
  int32_t nextLoadDest = 0;  // stream: the ring frame the next refill writes
  CMP3Decoder* mp3Decoder = nullptr;  // an MP3 stream's own decoder
  int32_t dataOffset = 0;    // the WAV data's byte offset in its file
  CInStreamFile wavStream;   // a WAV stream's open file
  int32_t lockStart = 0, lockFrames = 0;

  // Writable memory for a region (fatal when locked or out of range).
  void* lock(int first, int frames);
  void unlock();
  // Frees everything the entry holds; the entry becomes free.
  void freeMemory();
  // Positions a stream: the file at frame, the ring's next refill at dest.
  void seek(int frame, int dest);
  // Refills a stream to fillTo seconds ahead when less than lowWater is
  // left; 1 while it plays on, 0 when it failed (its slot is killed).
  int pollStream(float lowWater, float fillTo);
  bool isStreamed() const { return streamSlot >= 0; }
  bool isLooping() const { return numLoopSegments > 0 && loopTo[0] >= 0; }
};

// The cache.
extern SfxSample gSampleCache[kSampleCacheSize];

// Loads a sample whole into the cache; 1 when it is there (also when it was already).
int loadSample(const char* name);
// Frees every entry of that name that no sound plays (after killing its sounds when asked).
void unloadSample(const char* name, int killPlaying);
// Kills every sound that plays a sample of that name.
void killSfxBySample(const char* name);
// Kills every sound and frees every entry.
void freeAllSamples();
// Locks a region of a cached sample's memory (null with a log line when absent or locked).
void* lockSample(const char* name, int first, int frames);
void unlockSample(const char* name);
// A sample's description by name (info->name given): from the cache, or from
// its file and side files. 1 when known.
int getSampleInfo(SampleInfo* info);
// A pinned entry made from a description; the caller fills it through lockSample.
int addSample(const SampleInfo* info);
void setSampleMemoryLimits(int hardwareBytes, int softwareBytes);
// Entries in use or pinned, the others, the free ones and the budget left.
void getSampleCacheStats(int* usedCount, int* usedBytes, int* idleCount, int* idleBytes, int* freeCount,
                         int* budgetLeft);
// Refills every stream: (1.7, 1.9) s ahead from the sound thread, (1.8, 2.0) from a UI frame.
void pollStreams(int uiFrame);

// Play positions folded into the sample (fractional part for a looping one, clamped otherwise).
double wrapPlaybackPos(const SampleInfo& info, double value, int type);
double getSampleDuration(const SampleInfo& info);  // seconds; 0 without a rate
// 0 plays once, 1 loops whole, 2 exotic loop points.
int getSampleLoopKind(const SampleInfo& info);
int hasExoticLoopPoints(const SampleInfo& info);
// A device sample buffer of info.length frames (0 without a device); a device
// out of room first gets back the buffers of unused samples, one at a time.
int allocateHwSample(const SampleInfo& info);

// The parts of a load, for the tests of the file formats.
// Parses a RIFF WAVE header from the stream at base: kind, bits, channels,
// rate, length and the data's offset. 0 (with a log line) when invalid.
int parseWavHeader(CInStream* stream, int32_t base, int32_t fileSize, SampleInfo* info, int32_t* dataOffset);
// Why the WAV reader refused the last file it read ("Invalid bytes/sec
// value: ..."); empty when it took that file.
const char* lastWavRefusal();
// Applies the "klp" and "sfx" side files of the sample's name to info.
void readSampleSideFiles(SampleInfo* info);
