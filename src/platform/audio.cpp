// The audio part of the platform layer: wave-out and wave-in devices over SDL
// audio playback and capture. SDL's audio thread calls back into this file
// only: the callbacks move bytes between the device and the queued buffers
// and raise the buffers' done flags, which the caller polls.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace plat {

namespace {

constexpr uint32_t kAllWaveInFormats = 0xFFF;

std::mutex gAudioLock;  // the service's state below
bool gAudioStarted = false;
// Counts devices from both openWave and openAudioOutput; stopAudioService leaves SDL audio running
// while it is above 0.
int gOpenWaves = 0;
// Zero means nothing has been declared, and waveInFormats then reports the full set.
uint32_t gDeclaredWaveInFormats = 0;

struct Wave {
  SDL_AudioDeviceID id = 0;
  bool capture = false;
  uint8_t silence = 0;
  std::deque<WaveHeader*> queue;  // guarded by SDL's lock of the device
  // Goes back to 0 whenever the head leaves the queue, so it never carries over into the next
  // buffer.
  uint32_t offset = 0;            // bytes of the first queued buffer played or filled
};

// Starts the audio service; the caller holds gAudioLock.
bool startAudio() {
  if (gAudioStarted) return true;
  // A failure leaves gAudioStarted false, so the next call that needs audio tries again.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  gAudioStarted = true;
  return true;
}

// The buffer at the head of the queue is finished: it leaves the queue, then
// shows done (a caller that sees it done finds it out of the queue).
void finishHead(Wave* wave) {
  WaveHeader* header = wave->queue.front();
  wave->queue.pop_front();
  wave->offset = 0;
  // Queued is cleared before done is set, so a caller polling for done can at once unprepare the
  // header or queue it again; both calls refuse a header still marked queued.
  header->flags.fetch_and(~uint32_t(kWaveQueued));
  header->flags.fetch_or(kWaveDone);
}

// One call may span several buffers, and one buffer several calls. With two 600-byte buffers
// queued and length 1024, the first is finished after 600 bytes, the second gives 424 and stays at
// the head with offset 424; the next call starts with its last 176.
void playCallback(void* user, Uint8* stream, int length) {
  Wave* wave = static_cast<Wave*>(user);
  uint32_t left = uint32_t(length);
  while (left > 0) {
    if (wave->queue.empty()) {
      // The whole stream has to be filled, so an empty queue plays as silence and the device keeps
      // running until more is queued.
      std::memset(stream, wave->silence, left);
      return;
    }
    WaveHeader* header = wave->queue.front();
    // The inner min keeps the unsigned subtraction from wrapping if offset is past length. A
    // header of length 0 gives n = 0 and is finished below, so the loop still moves on.
    const uint32_t n = std::min(left, header->length - std::min(wave->offset, header->length));
    if (n > 0) std::memcpy(stream, header->data + wave->offset, n);
    stream += n;
    left -= n;
    wave->offset += n;
    if (wave->offset >= header->length) finishHead(wave);
  }
}

// The mirror of playCallback: bytes that arrive while no buffer is queued are dropped.
void captureCallback(void* user, Uint8* stream, int length) {
  Wave* wave = static_cast<Wave*>(user);
  uint32_t left = uint32_t(length);
  while (left > 0 && !wave->queue.empty()) {
    WaveHeader* header = wave->queue.front();
    const uint32_t n = std::min(left, header->length - std::min(wave->offset, header->length));
    if (n > 0) std::memcpy(header->data + wave->offset, stream, n);
    stream += n;
    left -= n;
    wave->offset += n;
    // Updated with each piece, so a buffer that resetWave finishes early still tells how much of
    // it was filled.
    header->bytesRecorded = wave->offset;
    if (wave->offset >= header->length) finishHead(wave);
  }
}

// Callback frames per call: about a fortieth of a second, a power of two.
Uint16 callbackFrames(int rate) {
  // For example, 22050 / 40 is 551 and gives 512 frames; 44100 / 40 is 1102 and gives 1024. Low
  // rates stay at 64 and high ones stop at 4096, which fits Uint16.
  int frames = 64;
  while (frames * 2 <= rate / 40 && frames < 4096) frames *= 2;
  return Uint16(frames);
}

// SDL's name of a device, null for the default; false when none is listed.
bool deviceNameFor(bool capture, int index, const char*& name) {
  name = nullptr;
  if (index < 0) return true;
  const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
  if (count < 0) return index == 0;  // no list: device 0 is the default
  if (index >= count) return false;
  // SDL owns this string and later SDL audio calls may invalidate it, so callers use or copy it
  // while they still hold gAudioLock.
  name = SDL_GetAudioDeviceName(index, capture ? 1 : 0);
  return name != nullptr;
}

}  // namespace

int audioDeviceCount(bool capture) {
  std::lock_guard<std::mutex> guard(gAudioLock);
  if (!startAudio()) return 0;
  const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
  // A negative count means SDL cannot list the devices; one is reported, matching deviceNameFor,
  // which takes index 0 as the default then.
  return count < 0 ? 1 : count;
}

bool audioDeviceName(bool capture, int index, std::string& out) {
  std::lock_guard<std::mutex> guard(gAudioLock);
  if (!startAudio()) return false;
  const char* name = nullptr;
  if (!deviceNameFor(capture, index, name)) return false;
  out = name ? name : (capture ? "Default capture device" : "Default output device");
  return true;
}

uint32_t waveInFormats(int device) {
  std::lock_guard<std::mutex> guard(gAudioLock);
  if (!startAudio()) return 0;
  const char* name = nullptr;
  if (!deviceNameFor(true, device, name)) return 0;
  return gDeclaredWaveInFormats ? gDeclaredWaveInFormats : kAllWaveInFormats;
}

void declareWaveInFormats(uint32_t flags) {
  std::lock_guard<std::mutex> guard(gAudioLock);
  // Bits outside the mask are dropped; a value with none inside it stores 0, which brings back the
  // full set.
  gDeclaredWaveInFormats = flags & kAllWaveInFormats;
}

WaveHandle openWave(bool capture, int device, int bits, int channels, int rate) {
  if ((bits != 8 && bits != 16) || channels < 1 || channels > 8 || rate <= 0) return nullptr;
  std::lock_guard<std::mutex> guard(gAudioLock);
  if (!startAudio()) return nullptr;
  const char* name = nullptr;
  if (!deviceNameFor(capture, device, name)) return nullptr;

  // Made before the device is opened because SDL takes the pointer as the callback's userdata.
  Wave* wave = new Wave;
  wave->capture = capture;
  // Unsigned 8-bit samples rest at 0x80, signed 16-bit ones at 0.
  wave->silence = bits == 8 ? 0x80 : 0;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = Uint8(channels);
  want.samples = callbackFrames(rate);
  want.callback = capture ? captureCallback : playCallback;
  want.userdata = wave;
  SDL_AudioSpec have{};
  // No change allowed: SDL converts to whatever the hardware takes.
  wave->id = SDL_OpenAudioDevice(name, capture ? 1 : 0, &want, &have, 0);
  if (wave->id == 0) {
    delete wave;
    return nullptr;
  }
  ++gOpenWaves;
  // SDL opens devices paused. Playback runs from here on, silent until something is queued;
  // capture waits for startWave.
  if (!capture) SDL_PauseAudioDevice(wave->id, 0);
  return wave;
}

bool prepareWave(WaveHandle handle, WaveHeader* header) {
  if (!handle || !header || !header->data) return false;
  header->flags.fetch_or(kWavePrepared);
  return true;
}

bool unprepareWave(WaveHandle handle, WaveHeader* header) {
  if (!handle || !header) return false;
  if (header->flags.load() & kWaveQueued) return false;
  header->flags.fetch_and(~uint32_t(kWavePrepared));
  return true;
}

bool queueWave(WaveHandle handle, WaveHeader* header) {
  Wave* wave = static_cast<Wave*>(handle);
  if (!wave || !header || !header->data) return false;
  const uint32_t flags = header->flags.load();
  if (!(flags & kWavePrepared) || (flags & kWaveQueued)) return false;
  // The lock keeps the callback out until the flags and the queue agree. Otherwise it could finish
  // the header first, and clearing done afterwards would lose that completion.
  SDL_LockAudioDevice(wave->id);
  header->bytesRecorded = 0;
  header->flags.fetch_and(~uint32_t(kWaveDone));
  header->flags.fetch_or(kWaveQueued);
  wave->queue.push_back(header);
  SDL_UnlockAudioDevice(wave->id);
  return true;
}

bool startWave(WaveHandle handle) {
  Wave* wave = static_cast<Wave*>(handle);
  if (!wave) return false;
  SDL_PauseAudioDevice(wave->id, 0);
  return true;
}

bool resetWave(WaveHandle handle) {
  Wave* wave = static_cast<Wave*>(handle);
  if (!wave) return false;
  // Capture stays paused after a reset until startWave is called again; playback goes on with
  // silence.
  if (wave->capture) SDL_PauseAudioDevice(wave->id, 1);
  SDL_LockAudioDevice(wave->id);
  while (!wave->queue.empty()) finishHead(wave);
  SDL_UnlockAudioDevice(wave->id);
  return true;
}

bool closeWave(WaveHandle handle) {
  Wave* wave = static_cast<Wave*>(handle);
  if (!wave) return false;
  SDL_LockAudioDevice(wave->id);
  const bool busy = !wave->queue.empty();
  SDL_UnlockAudioDevice(wave->id);
  // A wave with buffers still queued is not closed and its handle stays valid; resetWave empties
  // the queue first.
  if (busy) return false;
  // SDL lets a running callback end before this returns, so the Wave can be deleted only after it.
  SDL_CloseAudioDevice(wave->id);
  delete wave;
  std::lock_guard<std::mutex> guard(gAudioLock);
  --gOpenWaves;
  return true;
}

// There is no Wave or queue here: SDL's audio thread calls fill directly with user. The result is
// SDL's device id for closeAudioOutput, not a WaveHandle; 0 means failure.
uint32_t openAudioOutput(int device, int bits, int channels, int rate, AudioFill fill, void* user) {
  if ((bits != 8 && bits != 16) || channels < 1 || channels > 8 || rate <= 0 || !fill) return 0;
  std::lock_guard<std::mutex> guard(gAudioLock);
  if (!startAudio()) return 0;
  const char* name = nullptr;
  if (!deviceNameFor(false, device, name)) return 0;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = Uint8(channels);
  want.samples = callbackFrames(rate);
  want.callback = fill;
  want.userdata = user;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (id == 0) return 0;
  ++gOpenWaves;
  SDL_PauseAudioDevice(id, 0);
  return id;
}

void closeAudioOutput(uint32_t id) {
  if (id == 0) return;
  SDL_CloseAudioDevice(id);
  std::lock_guard<std::mutex> guard(gAudioLock);
  --gOpenWaves;
}

void stopAudioService() {
  std::lock_guard<std::mutex> guard(gAudioLock);
  // After a stop, the next call that goes through startAudio starts the service again.
  if (!gAudioStarted || gOpenWaves > 0) return;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  gAudioStarted = false;
}

// ---------------------------------------------------------------- CD audio
// No CD drive exists on this platform.

uint32_t mciOpenCdAudio(uint32_t* device) {
  if (device) *device = 0;
  return kMciNoDevice;
}
// Succeeds because nothing can be open, while the calls that name a device fail.
uint32_t mciCloseAll() { return kMciOk; }
uint32_t mciClose(uint32_t) { return kMciInvalidDevice; }
uint32_t mciSetTimeFormat(uint32_t, int) { return kMciInvalidDevice; }
uint32_t mciStatus(uint32_t, int, int, uint32_t* value) {
  if (value) *value = 0;
  return kMciInvalidDevice;
}
uint32_t mciPlay(uint32_t, const uint32_t*, const uint32_t*, bool, void*) { return kMciInvalidDevice; }
uint32_t mciPause(uint32_t) { return kMciInvalidDevice; }
uint32_t mciStop(uint32_t) { return kMciInvalidDevice; }

void mciErrorText(uint32_t error, char* out, size_t size) {
  if (!out || size == 0) return;
  const char* text = error == kMciNoDevice        ? "no CD audio device"
                     : error == kMciInvalidDevice ? "the device is not open"
                     : error == kMciOk            ? "no error"
                                                  : "the command failed";
  // Text that does not fit is cut and still terminated: size 3 turns "no error" into "no".
  std::snprintf(out, size, "%s", text);
}

int setCdLineVolume(uint32_t) { return 2; }

}  // namespace plat
