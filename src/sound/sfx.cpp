#include "sound/sfx.h"

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"

namespace {

constexpr int kOptionDepth = 8;

SSfxOptions gNext;
SSfxOptions gSaved[kOptionDepth];
int gSavedCount = 0;
SStartedSfx gLast{};
int gNextHandle = 1;
SPlayingSfx gPlaying[kMaxLoopingSfx] = {};
int gLoadedSamples = 0;
char gLastSample[64] = {};
constexpr int kSfxChannels = 32;
float gChannelVolume[kSfxChannels] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

SPlayingSfx* playing(int handle) {
  if (handle == 0) return nullptr;
  for (SPlayingSfx& p : gPlaying)
    if (p.handle == handle) return &p;
  return nullptr;
}

}  // namespace

int startSfx(const char* fileName) {
  copyText(gLast.name, sizeof gLast.name, fileName ? fileName : "");
  gLast.options = gNext;
  gLast.handle = gNextHandle++;
  if (gNextHandle <= 0) gNextHandle = 1;
  gNext = SSfxOptions();
  if (gLast.options.flags & 2) {
    // A looping sound takes the first free entry; a full table drops it.
    SPlayingSfx* slot = nullptr;
    for (SPlayingSfx& p : gPlaying)
      if (!slot && p.handle == 0) slot = &p;
    if (slot) {
      slot->handle = gLast.handle;
      copyText(slot->name, sizeof slot->name, gLast.name);
      slot->volume = gLast.options.volume;
      slot->pitch = gLast.options.pitch;
    }
  }
  return gLast.handle;
}

void setSfxPitch(int handle, float factor) {
  if (SPlayingSfx* p = playing(handle)) p->pitch = factor;
}

int isSfxPlaying(int handle) { return playing(handle) ? 1 : 0; }

void killSfx(int handle) {
  if (SPlayingSfx* p = playing(handle)) *p = SPlayingSfx{};
}

const SPlayingSfx* findPlayingSfx(int handle) { return playing(handle); }

void killAllSfx() {
  for (SPlayingSfx& p : gPlaying) p = SPlayingSfx{};
}

float getSfxChannelVol(int channel) {
  if (channel < 0 || channel >= kSfxChannels) FATAL_ERROR("getSfxChannelVol - invalid channel index: %d", channel);
  return gChannelVolume[channel];
}

void setSfxChannelVol(int channel, float volume) {
  if (channel < 0 || channel >= kSfxChannels) FATAL_ERROR("setSfxChannelVol - invalid channel index: %d", channel);
  gChannelVolume[channel] = volume;
}

void loadSample(const char* fileName) {
  ++gLoadedSamples;
  copyText(gLastSample, sizeof gLastSample, fileName ? fileName : "");
}

int loadedSampleCount() { return gLoadedSamples; }
const char* lastLoadedSample() { return gLastSample; }

void pushSfxOptions() {
  if (gSavedCount >= kOptionDepth) FATAL_ERROR("pushSfxOptions - too many saved options");
  gSaved[gSavedCount++] = gNext;
}

void popSfxOptions() {
  if (gSavedCount <= 0) FATAL_ERROR("popSfxOptions - nothing saved");
  gNext = gSaved[--gSavedCount];
}

void setNextSfxVol(float volume) { gNext.volume = volume; }
void setNextSfxPitch(float factor) { gNext.pitch = factor; }
void setNextSfxFlag(int flags) { gNext.flags = flags; }

const SStartedSfx& lastStartedSfx() { return gLast; }
