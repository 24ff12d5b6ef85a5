/*
 * Holds the fixed cache of samples and brings WAV and MP3 files into it, either whole or as
 * streams. A whole load parses the header, applies the side files, allocates memory and fills it;
 * a stream gets a ring buffer instead, which pollStreams keeps topped up ahead of the play
 * position. Entries that are in use, pinned or locked are passed over when room is needed, while
 * idle ones may be dropped. Public calls that touch the cache mostly take the sound lock
 * themselves and call one another while holding it, so that lock has to nest.
 */
#include "sound/samples.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/io/byte_order.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "sound/mixer.h"
#include "sound/mp3_decoder.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_log.h"

// An entry with an empty name is not found by any lookup. The same name may stand in several
// entries, since each playing stream has its own.
SfxSample gSampleCache[kSampleCacheSize];

namespace {

constexpr const char* kSoundFolder = "sound";
constexpr int kSideFileLineSize = 300;
constexpr uint32_t kMaxSampleRate = 1000000;

// Index of the entry taken last. Searches start just after it, so reuse goes round the cache and
// reaches the newest entry last.
int gCacheCursor = 0;
// Limits the bytes held in system memory; device buffers do not count against it.
int gSoftwareBudget = kDefaultSoftwareSampleBytes;
int gHardwareBudget = kDefaultHardwareSampleBytes;  // kept beside the other; nothing reads it
// Created at the first MP3 load and then kept, opened and closed again for each file.
CMP3Decoder* gLoadDecoder = nullptr;  // whole loads of MP3 samples
CMP3Decoder* gInfoDecoder = nullptr;  // getSampleInfo of MP3 samples
std::vector<uint8_t> gStaging;        // a device stream's refill before it is copied in

// The extension of a name without its dot ("wav").
std::string extensionOf(const char* name) {
  std::string extension;
  splitPath(name, nullptr, nullptr, nullptr, &extension);
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  return extension;
}

bool isMp3Name(const char* name) { return sameSampleName(extensionOf(name).c_str(), "mp3"); }

// Empty unless the latest header check refused the file.
char gLastWavRefusal[128] = "";

// Returns 0 so that parseWavHeader can log, record and refuse in a single statement.
int invalidWav(const char* text) {
  soundLog("WAV file is invalid: %s\n", text);
  copyText(gLastWavRefusal, sizeof gLastWavRefusal, text);
  return 0;
}

// A read the header needs runs past the end of the file: refused without a
// log line, the reason kept for whoever asks why.
int cutWav(int64_t end) {
  formatText(gLastWavRefusal, sizeof gLastWavRefusal, "File ends before offset %08Xh", unsigned(end));
  return 0;
}

// A sound file of no bytes: there is no header to read.
void noteEmptySoundFile(const char* name) {
  if (sameSampleName(extensionOf(name).c_str(), "wav"))
    copyText(gLastWavRefusal, sizeof gLastWavRefusal, "File is empty");
}

SfxSample* findCached(const char* name) {
  for (SfxSample& entry : gSampleCache)
    if (entry.name[0] && sameSampleName(entry.name, name)) return &entry;
  return nullptr;
}

// The next entry after the cursor that nothing uses, pins or locks, freed
// for reuse; the cursor moves to it.
SfxSample* takeFreeEntry() {
  // Counting from 1 up to the cache size makes the cursor's own entry the last candidate. An idle
  // entry is taken even when it holds a loaded sample, which is then dropped.
  for (int i = 1; i <= kSampleCacheSize; ++i) {
    const int index = (gCacheCursor + i) % kSampleCacheSize;
    SfxSample& entry = gSampleCache[index];
    if (entry.useCount == 0 && !entry.pinned && entry.lockFrames == 0) {
      gCacheCursor = index;
      entry.freeMemory();
      return &entry;
    }
  }
  return nullptr;
}

// Sample memory for an entry whose fields are set: system memory without
// hardware mixing, else a device buffer.
bool allocateSampleMemory(SfxSample& sample) {
  SoundDevice* device = gSoundDevice;
  // The old memory goes first, and both handles are cleared. The entry then no longer counts in
  // the budget, nor can enforceSampleBudget or allocateHwSample pick it as something to free while
  // it is being set up.
  if (sample.deviceSample && device) device->freeSample(sample.deviceSample);
  sample.deviceSample = 0;
  std::free(sample.data);
  sample.data = nullptr;
  if (sample.kind == kSampleYamaha) {
    soundLog("tried to use Yamaha WAV on non-CE platform.");
    return false;
  }
  if (gHwMixingLevel.load() == 0) {
    enforceSampleBudget(sample.allocBytes);
    // Never a block of 0 bytes: the entry's memory exists even when empty.
    sample.data = static_cast<uint8_t*>(std::malloc(size_t(std::max(sample.allocBytes, 1))));
    return sample.data != nullptr;
  }
  SampleInfo request = sample;
  // The device is asked for the buffer's size, which for a stream is the ring and not the length
  // of the file.
  request.length = sample.allocFrames;
  sample.deviceSample = allocateHwSample(request);
  return sample.deviceSample != 0;
}

// Sets the sizes of a sample of frames frames; false when they do not fit.
bool setAllocation(SfxSample& sample, int64_t frames) {
  // Worked out in 64 bits and refused above INT32_MAX, because the sizes are kept as 32-bit
  // fields.
  const int64_t bytes = sample.bytesOf(frames);
  if (frames < 0 || frames > INT32_MAX || bytes > INT32_MAX) {
    soundLog("Sample %s is too large (%lld frames)", sample.name, static_cast<long long>(frames));
    return false;
  }
  sample.allocFrames = int32_t(frames);
  sample.allocBytes = int32_t(bytes);
  return true;
}

void setWholeFields(SfxSample& sample) {
  sample.useCount = 0;
  sample.deviceSample = 0;
  sample.pinned = 0;
  sample.streamSlot = -1;
  // With both positions at the end, nothing of the sample counts as still to be loaded.
  sample.decodePos = sample.nextLoadDest = sample.length;
}

// A stream that failed: its slot is killed, which frees the stream.
int failStream(SfxSample& sample) {
  const int slot = sample.streamSlot;
  // The slot is killed only while it still plays this sample; it may have moved on to another one.
  if (slot >= 0 && gSfxSlots[slot].sample == &sample) gSfxSlots[slot].kill();
  // freeMemory is fatal for a sample in use, hence the test.
  if (sample.useCount == 0) sample.freeMemory();
  return 0;
}

// The length a stream found at its end (shorter than a side file said, or
// not known before): no loop segment runs past it.
void learnLength(SfxSample& sample, int32_t length) {
  sample.length = length;
  for (int i = 0; i < sample.numLoopSegments && i < kMaxLoopSegments; ++i)
    if (sample.loopEnd[i] < 0 || sample.loopEnd[i] > length) sample.loopEnd[i] = length;
}

// Loads a sample whole into a free entry.
SfxSample* loadWhole(const char* name) {
  gLastWavRefusal[0] = '\0';
  if (SfxSample* cached = findCached(name)) return cached;
  SfxSample* entry = takeFreeEntry();
  if (!entry) return nullptr;
  const int32_t fileSize = getFileSize(kSoundFolder, name);
  if (fileSize == 0) noteEmptySoundFile(name);
  if (fileSize <= 0) return nullptr;
  SfxSample& s = *entry;
  // The name is set before the load because the side files are found through it. If the load
  // fails, freeMemory clears it again.
  copyText(s.name, sizeof s.name, name);
  const std::string extension = extensionOf(name);
  bool loaded = false;

  if (sameSampleName(extension.c_str(), "wav")) {
    CInStreamFile file;
    if (!file.openInDir(kSoundFolder, name, true)) FATAL_ERROR_IN(kSoundMainModule, "Can't open %s", name);
    int32_t dataOffset = 0;
    if (parseWavHeader(&file, 0, file.size(), &s, &dataOffset)) {
      // Runs after the header is parsed, since the first loop segment ends at the length found
      // there.
      readSampleSideFiles(&s);
      setWholeFields(s);
      if (setAllocation(s, s.length) && allocateSampleMemory(s)) {
        void* data = s.lock(0, s.length);
        if (!data) {
          soundLog("Failed to lock sample %s\n", name);
        } else {
          const int32_t bytes = int32_t(s.bytesOf(s.length));
          // Parsing has moved the stream around, so the read starts with a seek to the sound data.
          if (file.seek(dataOffset, 0) && file.read(data, bytes) == bytes)
            loaded = true;
          else
            soundLog("Error reading file data for %s\n", name);
          s.unlock();
        }
      }
    }
  } else if (sameSampleName(extension.c_str(), "mp3")) {
    if (!gLoadDecoder) gLoadDecoder = new CMP3Decoder;
    gLoadDecoder->open(name);
    s.kind = kSampleMp3;
    s.bitsPerSample = 16;
    s.channels = gLoadDecoder->channels;
    s.rate = gLoadDecoder->rate;
    // Unknown for now. A whole load has to size its memory before decoding, so the length must
    // come from a "length =" line in the side file.
    s.length = -1;
    readSampleSideFiles(&s);
    if (s.length < 0) FATAL_ERROR_IN(kSoundMainModule, "Don't know length of sample %s", name);
    setWholeFields(s);
    if (setAllocation(s, s.length) && allocateSampleMemory(s)) {
      void* data = s.lock(0, s.length);
      if (!data) {
        soundLog("Failed to lock sample %s\n", name);
      } else {
        // Fewer frames than promised make the load fail, rather than leave a tail of unset memory.
        if (gLoadDecoder->read(static_cast<int16_t*>(data), s.length) < s.length)
          soundLog("Error decoding file data from %s\n", name);
        else
          loaded = true;
        s.unlock();
      }
    }
    gLoadDecoder->close();
  } else {
    FATAL_ERROR_IN(kSoundMainModule, "Unknown sample file format extension: %s", extension.c_str());
  }

  // Frees the entry and clears its name, so that findCached cannot return a half-filled sample
  // later.
  if (!loaded) {
    s.freeMemory();
    return nullptr;
  }
  debugPrintf("SOUND: Loaded sample %s\n", name);
  return &s;
}

// Reads count bytes at an offset; false when the stream cannot give them.
bool readAt(CInStream* stream, int64_t offset, uint8_t* out, int32_t count) {
  // seek takes a 32-bit offset, so larger ones are refused instead of being cut short.
  if (offset < 0 || offset > INT32_MAX) return false;
  if (!stream->seek(int32_t(offset), 0)) return false;
  return stream->read(out, count) == count;
}

// Strips a side-file line: comment, then white space at both ends.
void trimSideFileLine(char* line) {
  // The comment goes first, so that the spaces in front of it are trimmed as well: "  loop  // x"
  // becomes "loop".
  if (char* comment = std::strstr(line, "//")) *comment = 0;
  size_t end = std::strlen(line);
  while (end > 0 && std::isspace(static_cast<unsigned char>(line[end - 1]))) line[--end] = 0;
  size_t start = 0;
  while (line[start] && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
  // Source and destination overlap, which calls for memmove; the + 1 carries the terminating zero
  // along.
  if (start) std::memmove(line, line + start, end - start + 1);
}

}  // namespace

// Compares without regard to case. A null name matches nothing, not even another null.
bool sameSampleName(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // The loop ends when either name does, so this holds only if both ended together: "step" and
  // "step2" differ.
  return *a == *b;
}

// ---------------------------------------------------------------- SampleInfo

int64_t SampleInfo::bytesOf(int64_t frames) const {
  // Rounds up to whole bytes, which matters for 4-bit samples: 3 mono frames are 12 bits and take
  // 2 bytes.
  return (frames * int64_t(bitsPerSample) * int64_t(channels) + 7) / 8;
}

// Rounds down to whole frames, and gives 0 while the format is not set.
int64_t SampleInfo::framesOf(int64_t bytes) const {
  const int64_t bitsPerFrame = int64_t(channels) * int64_t(bitsPerSample);
  return bitsPerFrame > 0 ? bytes * 8 / bitsPerFrame : 0;
}

// Converts by way of frames. At a rate of 22050 and a length of 44100 frames, 1 second is frame
// 22050 or the fraction 0.5. Only fractions need a known length; without one they are a fatal
// error.
double SampleInfo::cvtPlaybackPos(double value, int fromType, int toType) const {
  if (fromType == toType) return value;
  auto checkType = [](int type) {
    if (type < kPosFrames || type > kPosFraction)
      FATAL_ERROR_IN(kSoundMainModule, "SampleInfo::cvtPlaybackPos - Invalid input sample pos type");
  };
  auto checkLength = [this]() {
    if (length < 1)
      FATAL_ERROR_IN(kSoundMainModule,
                     "SampleInfo::cvtPlaybackPos - can't use relative sample position when length of %s is not known.",
                     name);
  };
  checkType(fromType);
  checkType(toType);
  double frames = value;
  if (fromType == kPosSeconds) frames = value * rate;
  if (fromType == kPosFraction) {
    checkLength();
    frames = value * length;
  }
  if (toType == kPosSeconds) return frames / rate;
  if (toType == kPosFraction) {
    checkLength();
    return frames / length;
  }
  return frames;
}

double wrapPlaybackPos(const SampleInfo& info, double value, int type) {
  // A sample whose length is not known yet (a stream of an MP3 file that
  // no side file describes) cannot be folded: the position stands.
  if (info.length < 1 && type != kPosFraction) return value < 0 ? 0 : value;
  double relative = info.cvtPlaybackPos(value, type, kPosFraction);
  // A looping sample is folded into 0-1, so -0.25 becomes 0.75 and 1.25 becomes 0.25. One that
  // does not loop stops at either end.
  if (info.numLoopSegments > 0 && info.loopTo[0] >= 0)
    relative -= std::floor(relative);
  else
    relative = std::clamp(relative, 0.0, 1.0);
  return info.cvtPlaybackPos(relative, kPosFraction, type);
}

double getSampleDuration(const SampleInfo& info) { return info.rate > 0 ? double(info.length) / info.rate : 0.0; }

// 0 is a sample played once, 1 one that repeats as a whole, and 2 anything else: more than one
// segment, a segment that ends early or a return to a frame other than 0.
int getSampleLoopKind(const SampleInfo& info) {
  if (info.numLoopSegments == 1 && info.loopEnd[0] == info.length) {
    if (info.loopTo[0] < 0) return 0;
    if (info.loopTo[0] == 0) return 1;
  }
  return 2;
}

int hasExoticLoopPoints(const SampleInfo& info) { return getSampleLoopKind(info) == 2; }

// ---------------------------------------------------------------- WAV files and side files

const char* lastWavRefusal() { return gLastWavRefusal; }

// Walks the chunks of a WAV image that starts at base in the stream. It returns 1 with the format
// in info and the absolute position of the sound in dataOffset, or 0 with the reason recorded.
// After a refusal info may be partly filled, and the stream's position is not restored in either
// case, so callers seek before reading sound.
int parseWavHeader(CInStream* stream, int32_t base, int32_t fileSize, SampleInfo* info, int32_t* dataOffset) {
  gLastWavRefusal[0] = '\0';
  uint8_t header[12];
  if (!readAt(stream, base, header, 12)) return cutWav(12);
  if (std::memcmp(header, "RIFF", 4) != 0) return invalidWav("\"RIFF\" ID not found at offset 00000000h");
  if (std::memcmp(header + 8, "WAVE", 4) != 0) return invalidWav("\"WAVE\" ID not found at offset 00000008h");
  // The size field leaves out the eight bytes of the RIFF head itself.
  const int64_t riffEnd = int64_t(readLE32(header + 4)) + 8;
  // Offsets in the walk count from base, and so does this end.
  const int64_t fileEnd = int64_t(fileSize) - base;

  bool haveFormat = false;
  uint32_t rate = 0;
  int64_t offset = 12;
  for (;;) {
    if (offset >= riffEnd)
      return invalidWav(haveFormat ? "No \"data\" chunk found" : "Required \"fmt\" chunk not found");
    uint8_t chunk[8];
    if (!readAt(stream, base + offset, chunk, 8)) return cutWav(offset + 8);
    const uint32_t size = readLE32(chunk + 4);
    if (!haveFormat) {
      // Without the format the size of a frame is unknown, so the sound cannot come first.
      if (std::memcmp(chunk, "data", 4) == 0) return invalidWav("\"data\" chunk preceeds \"fmt\" chunk");
      if (std::memcmp(chunk, "fmt", 3) == 0) {
        // Ten bytes are read: tag, channels, rate and the low half of the bytes per second.
        if (size < 10) return invalidWav("File contains invalid \"fmt\" chunk");
        uint8_t format[10];
        if (!readAt(stream, base + offset + 8, format, 10)) return cutWav(offset + 18);
        const uint16_t tag = readLE16(format);
        const uint16_t channels = readLE16(format + 2);
        rate = readLE32(format + 4);
        const uint16_t bytesPerSecond = readLE16(format + 8);
        // The format's own bits per sample, where the chunk holds them (0: not given).
        uint8_t bitsField[2] = {0, 0};
        // Bits per sample sit at byte 14 of the chunk, so they exist only when it holds at least
        // 16 bytes.
        if (size >= 16 && !readAt(stream, base + offset + 8 + 14, bitsField, 2)) return cutWav(offset + 24);
        const uint16_t bits = readLE16(bitsField);
        char text[96];
        if (tag == 1)
          info->kind = kSamplePcm;
        else if (tag == 0x20)
          info->kind = kSampleYamaha;
        else if (tag == 0x69)
          info->kind = kSampleAdpcm69;
        else {
          formatText(text, sizeof text, "Invalid \"fmt\" chunk tag: %04X", tag);
          return invalidWav(text);
        }
        if (channels != 1 && channels != 2) {
          formatText(text, sizeof text, "Invalid number of channels: %u  (must be 1 or 2)", channels);
          return invalidWav(text);
        }
        if (rate == 0 || rate > kMaxSampleRate) {
          formatText(text, sizeof text, "Invalid sample rate: %u", rate);
          return invalidWav(text);
        }
        if (info->kind == kSamplePcm) {
          // The depth whose bytes per second the field holds (its low 16
          // bits). At some rates, 32768 Hz in stereo among them, both depths
          // give the same low 16 bits: the format's bits per sample decide.
          const bool fits8 = uint16_t(channels * rate) == bytesPerSecond;
          // Compared modulo 65536, like the field: 44100 Hz stereo gives 88200, seen as 22664, for
          // 8 bits and 176400, seen as 45328, for 16 bits.
          const bool fits16 = uint16_t(2 * channels * rate) == bytesPerSecond;
          if (fits8 && fits16 && (bits == 8 || bits == 16))
            info->bitsPerSample = bits;
          else if (fits8)
            info->bitsPerSample = 8;
          else if (fits16)
            info->bitsPerSample = 16;
          else {
            formatText(text, sizeof text, "Invalid bytes/sec value: %u (%04Xh)", bytesPerSecond, bytesPerSecond);
            return invalidWav(text);
          }
        } else {
          // Both other kinds pack a sample into four bits.
          info->bitsPerSample = 4;
        }
        info->channels = channels;
        haveFormat = true;
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      const int64_t start = offset + 8;
      if (start + int64_t(size) > fileEnd) return invalidWav("\"data\" chunk runs past the end of the file");
      // A block of 400 bytes in 16-bit stereo holds 400 * 8 / 32 = 100 frames. The 64-bit product
      // cannot overflow for a 32-bit size.
      const int64_t frames = int64_t(size) * 8 / (int64_t(info->bitsPerSample) * info->channels);
      if (frames < 1) return invalidWav("\"data\" chunk holds no sound");
      // Rate and length are stored only once the sound data has been accepted.
      info->rate = int32_t(rate);
      info->length = int32_t(frames);
      *dataOffset = int32_t(base + start);
      return 1;
    }
    // The next chunk; a chunk of odd size is followed by its pad byte.
    offset += 8 + int64_t(size) + (size & 1);
  }
}

// Sets the loop and distance defaults, then lets the files beside the sample change them. The name
// and the length (-1 if unknown) have to be set beforehand. A line it does not understand is
// fatal.
void readSampleSideFiles(SampleInfo* info) {
  info->numLoopSegments = 1;
  // In loopTo, -1 means no return to an earlier frame; in loopEnd it means an end still to be
  // filled in.
  for (int i = 0; i < kMaxLoopSegments; ++i) info->loopEnd[i] = info->loopTo[i] = -1;
  info->loopEnd[0] = info->length;
  info->refDist = 20.0f * gInvDistanceFactor;
  info->minDist = 5.0f * gInvDistanceFactor;
  info->maxDist = 10000.0f * gInvDistanceFactor;

  std::string base;
  splitPath(info->name, nullptr, nullptr, &base, nullptr);
  char loopFile[kSampleNameSize];
  makePath(loopFile, nullptr, nullptr, base.c_str(), "klp");
  // Only the presence of a .klp file that is not empty counts; its contents are not read.
  if (getFileSize(kSoundFolder, loopFile) > 0) info->loopTo[0] = 0;

  char sfxFile[kSampleNameSize];
  makePath(sfxFile, nullptr, nullptr, base.c_str(), "sfx");
  CInStreamFile file;
  // The .sfx file is optional; without it the defaults stand.
  if (file.openInDir(kSoundFolder, sfxFile, false)) {
    char line[kSideFileLineSize + 1];
    int lineNumber = 0, refLine = 0, minLine = 0;
    while (streamReadLine(&file, line, sizeof line) >= 0) {
      ++lineNumber;
      trimSideFileLine(line);
      if (!line[0]) continue;
      float value = 0;
      int count = 0;
      // The blank in the pattern matches any amount of white space, even none, so "refDist=12" and
      // "refDist = 12" both work.
      if (std::sscanf(line, "refDist =%f", &value) == 1) {
        if (refLine)
          FATAL_ERROR_IN(kSoundMainModule, "Reference distance specified in %s on line %d, then again on line %d",
                         sfxFile, refLine, lineNumber);
        if (value < 0.1f)
          FATAL_ERROR_IN(kSoundMainModule, "Reference volume distance %g is too small in %s line %d!", value, sfxFile,
                         lineNumber);
        info->refDist = value;
        refLine = lineNumber;
        // A reference distance also moves the minimum to a quarter of it, 40 giving 10, unless a
        // line before it has set the minimum. A later minDist line still replaces this value,
        // since minLine stays 0.
        if (!minLine) info->minDist = value / 4.0f;
      } else if (std::sscanf(line, "minDist =%f", &value) == 1) {
        if (minLine)
          FATAL_ERROR_IN(kSoundMainModule, "Minimum distance specified in %s on line %d, then again on line %d",
                         sfxFile, minLine, lineNumber);
        if (value < 0.1f)
          FATAL_ERROR_IN(kSoundMainModule, "Reference volume distance %g is too small in %s line %d!", value, sfxFile,
                         lineNumber);
        info->minDist = value;
        minLine = lineNumber;
      } else if (std::sscanf(line, "maxDist =%f", &value) == 1) {
        info->maxDist = value;
      } else if (std::sscanf(line, "maxVol =%f", &value) == 1) {
        // maxVol is another way to give the minimum distance, worked out from the reference
        // distance, which therefore has to come first.
        if (!refLine)
          FATAL_ERROR_IN(kSoundMainModule, "%s specified maxVol on line %d without first specifying reference distance",
                         sfxFile, lineNumber);
        if (minLine)
          FATAL_ERROR_IN(kSoundMainModule, "Minimum distance specified in %s on line %d, then again on line %d",
                         sfxFile, minLine, lineNumber);
        if (value < 0.001f)
          FATAL_ERROR_IN(kSoundMainModule, "maxVol %g is too small in %s line %d!", value, sfxFile, lineNumber);
        // With a reference distance of 40, a maxVol of 4 gives a minimum of 10. Setting minLine
        // makes a later minDist line an error.
        info->minDist = info->refDist / value;
        minLine = lineNumber;
      } else if (std::sscanf(line, "length =%d", &count) == 1) {
        // WAV files bring their own length, so this line serves only formats without one. A second
        // such line is refused too, because the first has set the length.
        if (info->length >= 0)
          FATAL_ERROR_IN(kSoundMainModule, "Length for %s already known, then specified again in %s line %d",
                         info->name, sfxFile, lineNumber);
        if (count < 1) FATAL_ERROR_IN(kSoundMainModule, "Invalid length %d in %s line %d", count, sfxFile, lineNumber);
        info->length = count;
      } else if (sameSampleName(line, "loop")) {
        info->loopTo[0] = 0;
      } else {
        FATAL_ERROR_IN(kSoundMainModule, "Error parsing %s line %d: %s", sfxFile, lineNumber, line);
      }
    }
    file.close();
  }
  // Done last, because a length line may have come after the defaults were set. If the length is
  // still unknown the ends stay at -1, and learnLength fills them in when a stream reaches its
  // end.
  for (int i = 0; i < info->numLoopSegments; ++i)
    if (info->loopEnd[i] < 0) info->loopEnd[i] = info->length;
}

// ---------------------------------------------------------------- cache entries

void* SfxSample::lock(int first, int frames) {
  // lockFrames doubles as the mark of a lock, so only one region can be locked at a time and a
  // lock of 0 frames leaves no mark.
  if (lockFrames) FATAL_ERROR_IN(kSoundMainModule, "SfxSample::lock - already locked!");
  // The sum is taken in 64 bits so that a large first cannot wrap round and pass the test.
  if (first < 0 || frames < 0 || int64_t(first) + frames > allocFrames)
    FATAL_ERROR_IN(kSoundMainModule, "SfxSample::lock - invalid region");
  void* memory = nullptr;
  if (deviceSample) {
    if (gSoundDevice) memory = gSoundDevice->lockSample(deviceSample, first, frames);
  } else {
    if (!data) FATAL_ERROR_IN(kSoundMainModule, "SfxSample::lock - nothing allocated!");
    memory = data + bytesOf(first);
  }
  // A device that refuses the lock leaves the entry unlocked, and the caller gets null.
  if (memory) {
    lockStart = first;
    lockFrames = frames;
  }
  return memory;
}

void SfxSample::unlock() {
  // Returns quietly without a lock, which lets freeMemory call it in any state.
  if (!lockFrames) return;
  if (deviceSample && gSoundDevice) gSoundDevice->unlockSample(deviceSample, lockStart, lockFrames);
  lockStart = lockFrames = 0;
}

// Gives back all that the entry owns and clears its name. Sounds that play it have to be killed
// first. The lock is released before the device buffer it belongs to; format and length fields
// keep their old values.
void SfxSample::freeMemory() {
  if (useCount > 0) FATAL_ERROR_IN(kSoundMainModule, "SfxSample::freeMemory - freeing sample in use!");
  unlock();
  std::free(data);
  data = nullptr;
  if (deviceSample && gSoundDevice) gSoundDevice->freeSample(deviceSample);
  deviceSample = 0;
  delete mp3Decoder;
  mp3Decoder = nullptr;
  wavStream.close();
  name[0] = 0;
  pinned = 0;
  allocFrames = 0;
  allocBytes = 0;
  streamSlot = -1;
}

// Sets where reading goes on in the sound (frame) and where the next frames land in the buffer
// (dest). The two are independent, which is what lets a loop go on in the middle of the ring.
void SfxSample::seek(int frame, int dest) {
  if (!isStreamed()) FATAL_ERROR_IN(kSoundMainModule, "SfxSample::seek - '%s' isn't streamed!", name);
  // Folds the frame for a looping sample and otherwise limits it to the known length.
  decodePos = std::max(0, int(wrapPlaybackPos(*this, frame, kPosFrames)));
  if (dest < 0 || dest >= allocFrames) FATAL_ERROR_IN(kSoundMainModule, "SfxSample::seek - invalid destPtr");
  nextLoadDest = dest;
  if (mp3Decoder) {
    if (!mp3Decoder->seek(decodePos)) FATAL_ERROR_IN(kSoundMainModule, "Error seeking %s to %d", name, decodePos);
  } else if (wavStream.isOpen()) {
    wavStream.seek(int32_t(std::min<int64_t>(dataOffset + bytesOf(decodePos), INT32_MAX)), 0);
  } else {
    FATAL_ERROR_IN(kSoundMainModule, "SfxSample::seek - no MP3 and no wavFile for sample '%s'", name);
  }
}

// Tops up the ring buffer of a stream. Nothing happens while at least lowWater seconds lie ahead
// of the play position; below that it fills up to fillTo seconds. Returns 1 when all is well or
// there is nothing to do, and 0 after failStream has ended the stream.
int SfxSample::pollStream(float lowWater, float fillTo) {
  if (!soundIsLocked()) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::pollStream - must be locked!");
  if (!isStreamed()) return 1;
  SfxSlot& slot = gSfxSlots[streamSlot];
  if (!slot.inUse() || slot.sample != this)
    FATAL_ERROR_IN(kSoundMainModule, "SfxSample::pollStream - my sfx isn't active with me!");
  if (!gSoundDevice) {
    soundLog("SfxSample::pollStream - no sound device?\n");
    return failStream(*this);
  }
  if (numLoopSegments > 1)
    FATAL_ERROR_IN(kSoundMainModule, "SfxSample::pollStream - cannot stream sample with exotic loop points: %s", name);
  if (slot.deviceHandle) {
    if (!readHwPlaybackPos(&slot)) {
      soundLog("SfxSample::pollStream - error querrying hw playback position\n");
      return failStream(*this);
    }
    // A sound that does not loop and starts at or beyond its known end has nothing to play, and
    // takes the same way out as a failure.
    if (!isLooping() && length >= 0 && slot.options.startPosition >= length) return failStream(*this);
  }

  // Distance in the ring from the play position to the next write. In a ring of 1000 frames,
  // writing at 100 while playing at 900 gives -800, that is 200 ahead.
  int64_t ahead = int64_t(nextLoadDest) - int64_t(slot.bufferPosition);
  if (ahead < 0) ahead += allocFrames;
  if (ahead >= std::min<int64_t>(allocFrames, int64_t(rate * double(lowWater)))) return 1;
  // At most allocFrames - 1 frames may lie ahead: a full ring would put the write position on the
  // play position, which looks the same as an empty one.
  int64_t want = std::min<int64_t>(allocFrames - 1, int64_t(rate * double(fillTo))) - ahead;
  // Device refills go in batches of limited size, which also bounds the staging buffer.
  const int64_t batch = deviceSample ? framesOf(kDeviceStreamBatchBytes) : INT32_MAX;

  while (want >= 1) {
    if (nextLoadDest < 0 || nextLoadDest >= allocFrames)
      FATAL_ERROR_IN(kSoundMainModule, "nextLoadSampleDest = %d, allocLength = %d", nextLoadDest, allocFrames);
    // A piece never runs over the end of the ring; the rest follows in the next pass from 0.
    int32_t n = int32_t(std::min({int64_t(allocFrames - nextLoadDest), want, batch}));
    bool silence = false;
    // Stops a piece at the known end, so that bytes after the sound in a WAV file are not read as
    // sound.
    if (length >= 0 && decodePos < length) n = std::min(n, length - decodePos);
    if (length >= 0 && decodePos >= length) {
      if (isLooping() && length > 0 && length != allocFrames) {
        // Only the reading position goes back to 0. The write position stays, so the loop's start
        // lands directly behind its end.
        seek(0, nextLoadDest);
        continue;
      }
      // In system memory nothing more is written after the end. A device buffer gets silence
      // instead, since old sound left in the ring could be heard again.
      if (!deviceSample) return 1;
      silence = true;
    }

    uint8_t* target = nullptr;
    if (deviceSample) {
      // File reading and decoding go into the staging buffer, so the device buffer is locked only
      // for the copy.
      gStaging.resize(size_t(bytesOf(n)));
      target = gStaging.data();
    } else {
      target = static_cast<uint8_t*>(lock(nextLoadDest, n));
      if (!target) {
        soundLog("Error locking %s while streaming\n", name);
        return failStream(*this);
      }
    }
    int32_t filled = n;
    if (silence) {
      generateSilence(target, bitsPerSample, n);
    } else if (mp3Decoder) {
      const int read = mp3Decoder->read(reinterpret_cast<int16_t*>(target), n);
      if (read > n) FATAL_ERROR_IN(kSoundMainModule, "MP3 decoded more than batch: r = %d, batch = %d", read, n);
      // A short read means the end has been reached. The length becomes known here, and the next
      // pass takes the branch for a finished sample, so even a read of 0 frames cannot keep the
      // loop spinning.
      if (read < n) learnLength(*this, decodePos + read);
      filled = read;
    } else {
      const int32_t bytes = int32_t(bytesOf(n));
      // Unlike MP3, a WAV stream took its length from the header, so a short read is an error. The
      // lock is released before the stream is ended.
      if (wavStream.read(target, bytes) != bytes) {
        unlock();
        soundLog("Error reading %s while streaming\n", name);
        return failStream(*this);
      }
    }
    if (deviceSample) {
      if (filled > 0) {
        void* memory = lock(nextLoadDest, filled);
        if (!memory) {
          soundLog("Error locking %s while streaming\n", name);
          return failStream(*this);
        }
        std::memcpy(memory, target, size_t(bytesOf(filled)));
        unlock();
      }
    } else {
      unlock();
    }
    // Silence moves decodePos on too, so it may stand beyond length.
    decodePos += filled;
    nextLoadDest += filled;
    if (nextLoadDest >= allocFrames) nextLoadDest = 0;
    want -= filled;
  }
  return 1;
}

// ---------------------------------------------------------------- finding and opening samples

void enforceSampleBudget(int64_t adding) {
  int64_t total = 0;
  for (const SfxSample& entry : gSampleCache)
    if (entry.data) total += entry.allocBytes;
  int index = gCacheCursor;
  for (int looked = 0; total + adding > gSoftwareBudget && looked < kSampleCacheSize; ++looked) {
    index = (index + 1) % kSampleCacheSize;
    SfxSample& entry = gSampleCache[index];
    if (entry.data && entry.allocFrames > 0 && entry.useCount == 0 && !entry.pinned && entry.lockFrames == 0) {
      total -= entry.allocBytes;
      entry.freeMemory();
    }
  }
}

// Opens a sample as a stream of its own for one slot, with a ring buffer in place of the whole
// sound. Returns null when no entry is free, the file cannot be used or memory is refused. The
// buffer is still empty on return; pollStream fills it.
SfxSample* openSampleStream(const char* name, int slot) {
  SfxSample* entry = takeFreeEntry();
  if (!entry) return nullptr;
  SfxSample& s = *entry;
  if (!isMp3Name(name)) {
    if (!s.wavStream.openInDir(kSoundFolder, name, true)) return nullptr;
    copyText(s.name, sizeof s.name, name);
    // The WAV image begins where the opened stream stands, which need not be 0. The variable goes
    // in as that base and comes back as the position of the sound.
    int32_t dataOffset = s.wavStream.tell();
    if (!parseWavHeader(&s.wavStream, dataOffset, s.wavStream.size(), &s, &dataOffset)) {
      s.freeMemory();
      return nullptr;
    }
    s.dataOffset = dataOffset;
  } else {
    if (getFileSize(kSoundFolder, name) <= 0) return nullptr;
    s.mp3Decoder = new (std::nothrow) CMP3Decoder;
    if (!s.mp3Decoder) FATAL_ERROR_IN(kSoundMainModule, "Out of memory.");
    s.mp3Decoder->open(name);
    copyText(s.name, sizeof s.name, name);
    s.kind = kSampleMp3;
    s.bitsPerSample = 16;
    s.channels = s.mp3Decoder->channels;
    s.rate = s.mp3Decoder->rate;
    // Stays unknown unless a side file gives it; the stream then learns it at its end.
    s.length = -1;
  }
  readSampleSideFiles(&s);
  s.useCount = 0;
  s.deviceSample = 0;
  s.pinned = 0;
  s.decodePos = 0;
  s.nextLoadDest = 0;
  s.streamSlot = slot;
  // The ring holds kStreamSeconds of sound at the sample's rate. Less than one frame is refused,
  // because seek needs a valid place to write to.
  if (!setAllocation(s, int64_t(s.rate * double(kStreamSeconds))) || s.allocFrames < 1 || !allocateSampleMemory(s)) {
    s.freeMemory();
    return nullptr;
  }
  // Comes last, as it checks the destination against the allocated size and needs an open decoder
  // or file.
  s.seek(0, 0);
  return &s;
}

SfxSample* findOrLoadSample(const char* name, int slot) {
  if (SfxSample* cached = findCached(name)) {
    // A whole sample can be shared by many sounds. A stream has a single play position, so another
    // sound of that name opens its own.
    if (!cached->isStreamed()) return cached;
    return openSampleStream(name, slot);
  }
  // Large files and all MP3 files are streamed, unless loadSample has already put them whole into
  // the cache.
  if (getFileSize(kSoundFolder, name) > kStreamFileBytes || isMp3Name(name)) return openSampleStream(name, slot);
  return loadWhole(name);
}

// ---------------------------------------------------------------- the calls

int loadSample(const char* name) {
  if (!name || !name[0]) return 0;
  lockSound();
  SfxSample* sample = loadWhole(name);
  unlockSound();
  return sample ? 1 : 0;
}

// Frees each idle entry of that name, pinned ones included. Without killPlaying, entries still in
// use stay as they are.
void unloadSample(const char* name, int killPlaying) {
  if (!name) return;
  lockSound();
  if (killPlaying) killSfxBySample(name);
  for (SfxSample& entry : gSampleCache)
    if (entry.name[0] && entry.useCount == 0 && sameSampleName(entry.name, name)) entry.freeMemory();
  unlockSound();
}

void killSfxBySample(const char* name) {
  if (!name) return;
  lockSound();
  for (SfxSlot& slot : gSfxSlots)
    if (slot.sample && sameSampleName(slot.sample->name, name)) slot.kill();
  unlockSound();
}

namespace {

// The samples that could not be had since the cache was last freed: a sound
// that asks for one again (the menu music, every frame) is not reported again.
std::vector<std::string> gMissingSamples;

std::vector<std::string>::iterator findMissingSample(const char* name) {
  return std::find_if(gMissingSamples.begin(), gMissingSamples.end(),
                      [name](const std::string& missing) { return sameSampleName(missing.c_str(), name); });
}

}  // namespace

// True only the first time a name is noted, so the caller can report it once. forgetMissingSample
// makes the name count as new again.
bool noteMissingSample(const char* name) {
  if (findMissingSample(name) != gMissingSamples.end()) return false;
  gMissingSamples.emplace_back(name);
  return true;
}

void forgetMissingSample(const char* name) {
  if (gMissingSamples.empty()) return;
  const auto found = findMissingSample(name);
  if (found != gMissingSamples.end()) gMissingSamples.erase(found);
}

void freeAllSamples() {
  lockSound();
  // Sounds have to stop first, because freeMemory is fatal for a sample in use.
  killAllSfx();
  for (SfxSample& entry : gSampleCache) entry.freeMemory();
  gMissingSamples.clear();
  unlockSound();
}

// The memory stays usable after the sound lock is released: the entry's lockFrames keeps
// takeFreeEntry, enforceSampleBudget and allocateHwSample away from it until unlockSample. A
// missing or already locked sample gives null, while a region outside the sample is fatal.
void* lockSample(const char* name, int first, int frames) {
  lockSound();
  void* memory = nullptr;
  SfxSample* entry = name ? findCached(name) : nullptr;
  if (!entry)
    soundLog("lockSample(%s) - sample not in the cache", name ? name : "");
  else if (entry->lockFrames)
    soundLog("lockSample(%s) - already locked", name);
  else
    memory = entry->lock(first, frames);
  unlockSound();
  return memory;
}

void unlockSample(const char* name) {
  lockSound();
  if (SfxSample* entry = name ? findCached(name) : nullptr) entry->unlock();
  unlockSound();
}

// Fills info for the sample named in it, from the cache if possible and otherwise from the file's
// header and side files, without loading the sound.
int getSampleInfo(SampleInfo* info) {
  if (!info) return 0;
  lockSound();
  // A cached stream whose length is still unknown does not answer; the file is looked at instead.
  if (SfxSample* entry = findCached(info->name); entry && entry->length > 0) {
    *info = *entry;
    unlockSound();
    return 1;
  }
  unlockSound();
  const int32_t size = getFileSize(kSoundFolder, info->name);
  if (size <= 0) return 0;
  const std::string extension = extensionOf(info->name);
  if (sameSampleName(extension.c_str(), "wav")) {
    CInStreamFile file;
    int32_t dataOffset = 0;
    if (!file.openInDir(kSoundFolder, info->name, true) || !parseWavHeader(&file, 0, file.size(), info, &dataOffset))
      return 0;
  } else if (sameSampleName(extension.c_str(), "mp3")) {
    if (!gInfoDecoder) gInfoDecoder = new CMP3Decoder;
    gInfoDecoder->open(info->name);
    info->kind = kSampleMp3;
    info->bitsPerSample = 16;
    info->channels = gInfoDecoder->channels;
    info->rate = gInfoDecoder->rate;
    info->length = -1;
    gInfoDecoder->close();
  } else {
    FATAL_ERROR_IN(kSoundMainModule, "Unknown sample file format extension: %s", extension.c_str());
  }
  readSampleSideFiles(info);
  // For an MP3 file this means that its side file has to give a length.
  if (info->length <= 0) FATAL_ERROR_IN(kSoundMainModule, "getSampleInfo - can't determine length for %s", info->name);
  return 1;
}

// Creates a sample from a description rather than a file. Memory is reserved but nothing is
// written to it here; lockSample gives access to it by name.
int addSample(const SampleInfo* info) {
  if (!info) return 0;
  lockSound();
  // Frees idle entries of the same name and kills the sounds playing it, so that lookups find the
  // new one.
  unloadSample(info->name, 1);
  SfxSample* entry = takeFreeEntry();
  if (!entry) {
    unlockSound();
    return 0;
  }
  SfxSample& s = *entry;
  static_cast<SampleInfo&>(s) = *info;
  // The copied pointer belongs to the caller's description. It has to be cleared, or
  // allocateSampleMemory would free it; setWholeFields does the same for the device handle.
  s.data = nullptr;
  setWholeFields(s);
  // Pinned, so that the searches for room pass over it while no sound uses it.
  s.pinned = 1;
  if (!setAllocation(s, std::max(s.length, 0)) || !allocateSampleMemory(s)) {
    s.pinned = 0;
    s.freeMemory();
    unlockSound();
    return 0;
  }
  unlockSound();
  return 1;
}

void setSampleMemoryLimits(int hardwareBytes, int softwareBytes) {
  lockSound();
  gHardwareBudget = hardwareBytes;
  gSoftwareBudget = softwareBytes;
  // A lower limit takes effect at once, not at the next load.
  enforceSampleBudget(0);
  unlockSound();
}

// Pinned samples count as used even when silent, and entries without memory as free. Any output
// may be null. budgetLeft looks at system memory only and stops at 0 when the budget is exceeded.
void getSampleCacheStats(int* usedCount, int* usedBytes, int* idleCount, int* idleBytes, int* freeCount,
                         int* budgetLeft) {
  int used = 0, idle = 0;
  int64_t usedTotal = 0, idleTotal = 0, systemTotal = 0;
  for (const SfxSample& entry : gSampleCache) {
    if (entry.allocFrames <= 0) continue;
    if (entry.useCount > 0 || entry.pinned) {
      ++used;
      usedTotal += entry.allocBytes;
    } else {
      ++idle;
      idleTotal += entry.allocBytes;
    }
    if (entry.data) systemTotal += entry.allocBytes;
  }
  if (usedCount) *usedCount = used;
  if (usedBytes) *usedBytes = int(usedTotal);
  if (idleCount) *idleCount = idle;
  if (idleBytes) *idleBytes = int(idleTotal);
  if (freeCount) *freeCount = kSampleCacheSize - used - idle;
  if (budgetLeft) *budgetLeft = int(std::max<int64_t>(0, gSoftwareBudget - systemTotal));
}

// A refill starts when less than 1.7 seconds lie ahead and goes up to 1.9, or 1.8 and 2.0 for
// uiFrame. The gap between the marks makes refills come in pieces of about 0.2 seconds or more
// instead of a few frames each call. At 22050 Hz the higher marks are about 39690 and 44100
// frames.
void pollStreams(int uiFrame) {
  lockSound();
  const float lowWater = uiFrame ? 1.8f : 1.7f;
  const float fillTo = uiFrame ? 2.0f : 1.9f;
  for (SfxSample& entry : gSampleCache) entry.pollStream(lowWater, fillTo);
  unlockSound();
}

int allocateHwSample(const SampleInfo& info) {
  SoundDevice* device = gSoundDevice;
  if (!device) return 0;
  SampleInfo request = info;
  // The copy carries no data pointer, so the device sees a request for room only.
  request.data = nullptr;
  // A device out of room gets back the buffer of a sample nothing plays,
  // pins or locks, one at a time, until it has room or none is left.
  for (;;) {
    if (const int handle = device->allocateSample(&request)) return handle;
    SfxSample* victim = nullptr;
    for (int i = 1; i <= kSampleCacheSize && !victim; ++i) {
      SfxSample& entry = gSampleCache[(gCacheCursor + i) % kSampleCacheSize];
      // An entry still waiting for its own buffer has no device handle and so cannot be chosen
      // here.
      if (entry.deviceSample && entry.useCount == 0 && !entry.pinned && entry.lockFrames == 0) victim = &entry;
    }
    if (!victim) {
      soundLog("allocateHwSample - failed\n");
      return 0;
    }
    // Each round gives up one device buffer, so the loop ends after as many rounds as there are
    // idle ones.
    victim->freeMemory();
  }
}
