/*
 * Plays mixed sound and captures audio through sets of driver buffers, reaching the driver through
 * a replaceable table of functions. Each direction has one static device object with its state in
 * a global, used in the order create, setMode, start, poll, stop, close. Output poll refills
 * buffers the driver has finished; input poll walks its buffers as a ring, queues them again and
 * converts their frames to the requested format. Failure paths lean on stop and close, which
 * accept a device that is only partly set up.
 */
#include "sound/wave_devices.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "sound/mixer.h"
#include "sound/sfx.h"
#include "sound/sound_lock.h"
#include "sound/sound_log.h"
#include "sound/sound_output.h"

// The order settles ties, as setMode keeps the first of equal scores. Asked for 8-bit mono at
// 22050 without flag 0x010, 16-bit mono at 22050 beats 8-bit mono at 44100, both scoring 1.
const WavInFormat kWavInFormats[kWavInFormatCount] = {
    {0x001, 8, 1, 11025},  {0x004, 16, 1, 11025}, {0x002, 8, 2, 11025},  {0x008, 16, 2, 11025},
    {0x010, 8, 1, 22050},  {0x040, 16, 1, 22050}, {0x020, 8, 2, 22050},  {0x080, 16, 2, 22050},
    {0x100, 8, 1, 44100},  {0x400, 16, 1, 44100}, {0x200, 8, 2, 44100},  {0x800, 16, 2, 44100},
};

namespace {

// Filled by position, so the entries must follow the member order of SWaveDriver.
const SWaveDriver kPlatformWaveDriver = {
    plat::audioDeviceCount, plat::audioDeviceName, plat::waveInFormats, plat::openWave, plat::prepareWave,
    plat::unprepareWave,    plat::queueWave,       plat::startWave,     plat::resetWave, plat::closeWave,
};
const SWaveDriver* gWaveDriver = &kPlatformWaveDriver;

// One buffer: its data block and its header, each allocated on its own.
struct SWaveBuffer {
  uint8_t* data = nullptr;
  plat::WaveHeader* header = nullptr;
};

// Clears a header for a new pass through the driver.
void clearHeader(plat::WaveHeader& header, uint8_t* data, int number, int bytes) {
  header.data = data;
  header.length = uint32_t(bytes);
  header.bytesRecorded = 0;
  header.user = uintptr_t(number);
  header.flags.store(0);
}

// On failure the blocks already obtained stay in place, and the caller releases them through
// close.
bool allocateBuffers(SWaveBuffer* buffers, int count, int bytes) {
  for (int i = 0; i < count; ++i) {
    // At least one byte, because malloc may return null for zero, which would count as a failure.
    buffers[i].data = static_cast<uint8_t*>(std::malloc(size_t(std::max(bytes, 1))));
    buffers[i].header = new (std::nothrow) plat::WaveHeader;
    if (!buffers[i].data || !buffers[i].header) return false;
  }
  return true;
}

// Frees the blocks, or (when the driver may still hold them) only forgets them.
void releaseBuffers(SWaveBuffer* buffers, int places, bool free) {
  for (int i = 0; i < places; ++i) {
    if (free) {
      std::free(buffers[i].data);
      delete buffers[i].header;
    }
    buffers[i] = SWaveBuffer();
  }
}

// ---------------------------------------------------------------- wave-out

struct SWavOutState {
  int device = -1;  // -1 the system's default device
  plat::WaveHandle handle = nullptr;
  SWaveBuffer buffers[kWavOutPlaces];
  int bits = 16, channels = 2, rate = 22050;
  int framesPerBuffer = 0;
  int bufferCount = kWavOutBuffers;
  int bufferBytes() const { return bits / 8 * framesPerBuffer * channels; }
} gOut;

class WavOutDevice final : public SoundDevice {
 public:
  int close() override;
  int start() override;
  int stop() override;
  int setMode(int bits, int channels, int rate, int* mixFrames) override;
  void poll() override;
} gWavOutDevice;

// Mixes new sound into buffer i and queues it, giving up at the first step that fails. On the
// first pass the header was never prepared, so the driver's unprepare must succeed on that too.
int sendWavOutBuffer(int i) {
  SWaveBuffer& buffer = gOut.buffers[i];
  if (!buffer.data || !buffer.header) return 0;
  if (!gWaveDriver->unprepare(gOut.handle, buffer.header)) {
    soundLog("waveOutUnprepareHeader failed!");
    return 0;
  }
  void* outputs[kMaxOutputChannels] = {};
  // Samples are interleaved: in 16-bit stereo the channels start at bytes 0 and 2 and advance by
  // 4.
  for (int c = 0; c < gOut.channels; ++c) outputs[c] = buffer.data + c * gOut.bits / 8;
  pollSfx(outputs, gOut.bits, gOut.channels, gOut.rate, gOut.framesPerBuffer, gOut.bits / 8 * gOut.channels);
  buffer.header->length = uint32_t(gOut.bufferBytes());
  if (!gWaveDriver->prepare(gOut.handle, buffer.header)) {
    soundLog("waveOutPrepareHeader failed!");
    return 0;
  }
  if (!gWaveDriver->queue(gOut.handle, buffer.header)) {
    soundLog("waveOutWrite failed!");
    return 0;
  }
  return 1;
}

int WavOutDevice::setMode(int bits, int channels, int rate, int* mixFrames) {
  if (!close()) return 0;
  if (channels < 1 || channels > kMaxOutputChannels || rate <= 0 || (bits != 8 && bits != 16)) {
    // No wave-out device opens such a format.
    soundLog("waveOutOpen failed");
    return 0;
  }
  gOut.bits = bits;
  gOut.channels = channels;
  gOut.rate = rate;
  gOut.bufferCount = kWavOutBuffers;
  // Divides the latency among the four buffers, then rounds up to a multiple of 16: 0.5 s at 22050
  // gives 2756 frames, rounded to 2768, or 11072 bytes in 16-bit stereo.
  const int frames = int(double(getMaxSwSoundLatency()) * rate / gOut.bufferCount);
  gOut.framesPerBuffer = (frames + 15) / 16 * 16;
  if (!allocateBuffers(gOut.buffers, gOut.bufferCount, gOut.bufferBytes())) {
    close();
    return 0;
  }
  gOut.handle = gWaveDriver->open(false, gOut.device, bits, channels, rate);
  if (!gOut.handle) {
    soundLog("waveOutOpen failed");
    close();
    return 0;
  }
  if (mixFrames) *mixFrames = gOut.framesPerBuffer;
  return 1;
}

// Mixes and queues every buffer before the thread starts, so playback begins with a full set and
// poll never meets an unsent header.
int WavOutDevice::start() {
  for (int i = 0; i < gOut.bufferCount; ++i) {
    SWaveBuffer& buffer = gOut.buffers[i];
    if (buffer.header) clearHeader(*buffer.header, buffer.data, i, gOut.bufferBytes());
    if (!sendWavOutBuffer(i)) {
      stop();
      return 0;
    }
  }
  // A third of one buffer's playing time, in seconds: 2768 frames at 22050 give about 0.042.
  if (!startSoundThread(float(double(gOut.framesPerBuffer) / gOut.rate / 3.0))) {
    stop();
    return 0;
  }
  return 1;
}

void WavOutDevice::poll() {
  for (int i = 0; i < gOut.bufferCount; ++i) {
    SWaveBuffer& buffer = gOut.buffers[i];
    if (!buffer.header || !buffer.data) {
      soundLog("WavOutDevice::poll - NULL pointer??");
      return;
    }
    // Sending a buffer again does not clear its done mark here, so the driver has to; otherwise
    // the next poll would mix over sound still queued.
    if ((buffer.header->flags.load() & plat::kWaveDone) && !sendWavOutBuffer(i)) {
      soundLog("WavOutDevice::poll - sendWavOutBuffer failed");
      return;
    }
  }
}

int WavOutDevice::stop() {
  // The thread goes first, so that no poll sends a buffer the reset has
  // just handed back.
  const int threadStopped = killSoundThread();
  int result = 1;
  // A failed reset lowers the result but does not end the method, so the headers are still
  // unprepared.
  if (gOut.handle && !gWaveDriver->reset(gOut.handle)) {
    soundLog("waveOutReset failed!");
    result = 0;
  }
  for (SWaveBuffer& buffer : gOut.buffers)
    if (buffer.header && gOut.handle) gWaveDriver->unprepare(gOut.handle, buffer.header);
  return result && threadStopped ? 1 : 0;
}

int WavOutDevice::close() {
  int result = stop();
  bool closed = true;
  if (gOut.handle) {
    if (!gWaveDriver->close(gOut.handle)) {
      soundLog("waveOutClose failed.");
      result = 0;
      closed = false;
    }
    // Dropped even when the driver's close failed, so a later setMode starts without a handle or
    // buffers.
    gOut.handle = nullptr;
  }
  releaseBuffers(gOut.buffers, kWavOutPlaces, closed);
  return result;
}

// ---------------------------------------------------------------- wave-in

struct SWavInState {
  int device = -1;
  plat::WaveHandle handle = nullptr;
  SWaveBuffer buffers[kWavInPlaces];
  int bits = 8, channels = 1, rate = 11025;
  int is8Bit = 1;
  int framesPerBuffer = 0;
  int bufferCount = 0;
  int requestedBits = 8, requestedChannels = 1, requestedRate = 11025, requestedSigned = 0;
  int current = 0;
  int readPosition = 0;
  int bufferBytes() const { return bits / 8 * framesPerBuffer * channels; }
} gIn;

class WavInDevice final : public RecordingDevice {
 public:
  int close() override;
  int start() override;
  int stop() override;
  int setMode(int bits, int channels, int rate, int signedSamples) override;
  int poll(void* output, int frames) override;
} gWavInDevice;

int queueWavInBuffer(int i) {
  SWaveBuffer& buffer = gIn.buffers[i];
  if (!buffer.data || !buffer.header) return 0;
  buffer.header->length = uint32_t(gIn.bufferBytes());
  if (!gWaveDriver->prepare(gIn.handle, buffer.header)) {
    soundLog("WavInDevice - preparing buffer %d failed", i);
    return 0;
  }
  if (!gWaveDriver->queue(gIn.handle, buffer.header)) {
    soundLog("WavInDevice - adding buffer %d failed", i);
    return 0;
  }
  return 1;
}

// How far a declared format is from the one asked for.
int formatScore(const WavInFormat& format, int bits, int channels, int rate) {
  // Falling short costs one point more than exceeding, and channels weigh more than bits or rate.
  // The size of a gap does not count: for 11025, both 22050 and 44100 cost 1.
  int score = 0;
  if (format.bits > bits) score += 1;
  if (format.bits < bits) score += 2;
  if (format.rate > rate) score += 1;
  if (format.rate < rate) score += 2;
  if (format.channels > channels) score += 2;
  if (format.channels < channels) score += 3;
  return score;
}

// Tries the nearest declared format first; if allocating or opening fails, it strikes that format
// off and searches again. Each failed pass removes one flag, so the loop ends after at most
// twelve.
int WavInDevice::setMode(int bits, int channels, int rate, int signedSamples) {
  if (!close()) return 0;
  std::string capabilities;
  if (!gWaveDriver->deviceName(true, gIn.device, capabilities)) return 0;
  uint32_t candidates = gWaveDriver->inputFormats(gIn.device);
  // The request is kept apart from the capture format, so that poll can convert between the two.
  gIn.requestedRate = rate;
  gIn.requestedSigned = signedSamples ? 1 : 0;
  gIn.requestedBits = bits;
  gIn.requestedChannels = channels;
  for (;;) {
    const WavInFormat* best = nullptr;
    int bestScore = 0;
    for (const WavInFormat& format : kWavInFormats) {
      if (!(format.flag & candidates)) continue;
      const int score = formatScore(format, bits, channels, rate);
      if (!best || score < bestScore) {
        best = &format;
        bestScore = score;
      }
    }
    if (!best) {
      soundLog("WavInDevice::setMode - Can't set any recording modes!");
      return 0;
    }
    gIn.bits = best->bits;
    gIn.channels = best->channels;
    gIn.rate = best->rate;
    gIn.is8Bit = best->bits == 8;
    // Integer division: 11025 / 20 gives 551 frames, and 22050 / 551 gives 40, cut to the 20
    // places, so together the buffers hold about one second.
    gIn.framesPerBuffer = gIn.rate / 20;
    gIn.bufferCount = std::min(2 * gIn.rate / gIn.framesPerBuffer, kWavInPlaces);
    if (allocateBuffers(gIn.buffers, gIn.bufferCount, gIn.bufferBytes())) {
      gIn.handle = gWaveDriver->open(true, gIn.device, gIn.bits, gIn.channels, gIn.rate);
      if (gIn.handle) return 1;
    }
    if (!close()) return 0;
    candidates &= ~best->flag;
  }
}

int WavInDevice::start() {
  for (int i = 0; i < gIn.bufferCount; ++i) {
    SWaveBuffer& buffer = gIn.buffers[i];
    if (buffer.header) clearHeader(*buffer.header, buffer.data, i, gIn.bufferBytes());
    if (!queueWavInBuffer(i)) {
      stop();
      return 0;
    }
  }
  // Marks the last buffer as fully read, so the first poll finds nothing left there and steps to
  // (19 + 1) % 20 = 0, the buffer queued first.
  gIn.current = gIn.bufferCount - 1;
  gIn.readPosition = gIn.framesPerBuffer;
  if (!gWaveDriver->start(gIn.handle)) {
    soundLog("waveInStart failed!");
    stop();
    return 0;
  }
  return 1;
}

int WavInDevice::stop() {
  int result = 1;
  if (gIn.handle) {
    if (!gWaveDriver->reset(gIn.handle)) {
      soundLog("waveInReset failed!");
      result = 0;
    }
    for (SWaveBuffer& buffer : gIn.buffers)
      if (buffer.header) gWaveDriver->unprepare(gIn.handle, buffer.header);
  }
  return result;
}

int WavInDevice::close() {
  int result = stop();
  bool closed = true;
  if (gIn.handle) {
    if (!gWaveDriver->close(gIn.handle)) {
      soundLog("waveInClose failed.");
      result = 0;
      closed = false;
    }
    gIn.handle = nullptr;
  }
  releaseBuffers(gIn.buffers, kWavInPlaces, closed);
  return result;
}

// Never waits: it returns the frames delivered so far, possibly 0, when the next buffer is not
// done, and -1 when buffers are absent or one cannot be queued again.
int WavInDevice::poll(void* output, int frames) {
  int delivered = 0;
  uint8_t* out = static_cast<uint8_t*>(output);
  const int captureFrameBytes = gIn.bits / 8 * gIn.channels;
  const int requestedFrameBytes = gIn.requestedBits / 8 * gIn.requestedChannels;
  if (gIn.bufferCount <= 0) return -1;
  for (;;) {
    const SWaveBuffer& buffer = gIn.buffers[gIn.current];
    if (!buffer.data) return -1;
    // Counted in requested frames, rounded down. For 44100 captured and 11025 requested, 2205
    // frames give 551; reading them advances readPosition by 2204, and the frame left over is
    // passed over at the next buffer.
    const int available = (gIn.framesPerBuffer - gIn.readPosition) * gIn.requestedRate / gIn.rate;
    const int n = std::min(available, frames);
    if (n > 0) {
      // Wave samples are unsigned in 8 bits and signed in 16, so the bit count decides the
      // source's signedness.
      convertRecordedAudio(gIn.bits, gIn.channels, gIn.rate, gIn.bits == 16,
                           buffer.data + gIn.readPosition * captureFrameBytes, gIn.requestedBits,
                           gIn.requestedChannels, gIn.requestedRate, gIn.requestedSigned, out, n);
      out += n * requestedFrameBytes;
      gIn.readPosition += n * gIn.rate / gIn.requestedRate;
      frames -= n;
      delivered += n;
    }
    if (frames <= 0) return delivered;
    const int next = (gIn.current + 1) % gIn.bufferCount;
    const plat::WaveHeader* header = gIn.buffers[next].header;
    if (!header) return -1;
    if (!(header->flags.load() & plat::kWaveDone)) return delivered;
    // The buffer is queued again before its samples are read, so they must be taken before the
    // driver comes round to fill it again.
    if (!queueWavInBuffer(next)) {
      soundLog("WavInDevice::poll - queueWavInBuffer failed");
      return -1;
    }
    gIn.current = next;
    gIn.readPosition = 0;
  }
}

}  // namespace

// Switch only while both devices are closed: an open handle would otherwise be reset and closed
// through a driver that did not open it.
void setWaveDriver(const SWaveDriver* driver) { gWaveDriver = driver ? driver : &kPlatformWaveDriver; }
const SWaveDriver& waveDriver() { return *gWaveDriver; }

int getWavOutDeviceInfo(int index, SoundDeviceInfo* out) {
  std::string name;
  if (index < 0 || !gWaveDriver->deviceName(false, index, name)) return 0;
  if (out) {
    formatText(out->name, sizeof out->name, "%s%s", translateMessage("WavOutWrite: "), name.c_str());
    out->kind = 0;
    out->index = index;
    out->hwLevel = 0;
    out->reserved = 0;
  }
  return 1;
}

// Returns the static object, which the caller must not delete. Any earlier use is closed first, so
// a failed name lookup leaves the old index selected but nothing open.
SoundDevice* createWavOutDevice(int index) {
  if (!gWavOutDevice.close()) return nullptr;
  std::string name;
  if (!gWaveDriver->deviceName(false, index, name)) return nullptr;
  gOut.device = index;
  return &gWavOutDevice;
}

int getWavInDeviceInfo(int index, RecordingDeviceInfo* out) {
  std::string name;
  if (index < 0 || !gWaveDriver->deviceName(true, index, name)) return 0;
  if (out) {
    formatText(out->name, sizeof out->name, "%s%s", translateMessage("WavIn: "), name.c_str());
    out->kind = 0;
    out->index = index;
  }
  return 1;
}

RecordingDevice* createWavInDevice(int index) {
  if (!gWavInDevice.close()) return nullptr;
  std::string name;
  if (!gWaveDriver->deviceName(true, index, name)) return nullptr;
  gIn.device = index;
  return &gWavInDevice;
}

int getWavOutBufferBytes() { return gOut.bufferBytes(); }
int getWavInBufferBytes() { return gIn.bufferBytes(); }
int getWavOutFramesPerBuffer() { return gOut.framesPerBuffer; }

// Each pointer may be null. Before the first setMode this gives the initial values, with 0 frames
// and 0 buffers; close leaves the last ones.
void getWavInCaptureFormat(int* bits, int* channels, int* rate, int* framesPerBuffer, int* bufferCount) {
  if (bits) *bits = gIn.bits;
  if (channels) *channels = gIn.channels;
  if (rate) *rate = gIn.rate;
  if (framesPerBuffer) *framesPerBuffer = gIn.framesPerBuffer;
  if (bufferCount) *bufferCount = gIn.bufferCount;
}
