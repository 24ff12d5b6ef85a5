// Plays one sound of a game folder's "sound" folder through the output
// device its settings file configures ([Sound] of system\stone.ini), as the
// game would: at a place in the world (--pos, feet from the listener, who
// stands at the origin with +x to the right, +y up and +z ahead) with a
// velocity (--vel, feet per second), or, without --pos, the same on every
// channel. It ends when the sound has played, or after --seconds.
//
//   play_sound <game folder> <sample> [--seconds S] [--pos x,y,z] [--vel x,y,z] [--volume V]
//
// Under SDL's disk driver the output goes to a file instead of a sound card:
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw play_sound build/game noise.wav --pos 10,0,0
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/system/entry_point.h"
#include "platform/platform.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound_output.h"
#include "tool_options.h"

namespace {

const char kUsage[] =
    "usage: play_sound [--seconds S] [--pos x,y,z] [--vel x,y,z] [--volume V] <game folder> <sample>\n"
    "Plays a sound of the folder's \"sound\" folder through the configured sound device.\n"
    "  --seconds S    stop after S seconds (default: when the sound ends)\n"
    "  --pos x,y,z    where the sound is, in feet (default: not placed, equal on every channel)\n"
    "  --vel x,y,z    its velocity, feet per second\n"
    "  --volume V     its volume (default 1)\n";

int fail(const std::string& what) {
  std::fprintf(stderr, "play_sound: %s\n", what.c_str());
  return 1;
}

bool readNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == 0 && std::isfinite(out);
}

bool readVector(const char* text, double out[3]) {
  std::string rest = text;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = rest.find(',');
    if ((comma == std::string::npos) != (i == 2)) return false;
    if (!readNumber(rest.substr(0, comma).c_str(), out[i])) return false;
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char *secondsText = nullptr, *posText = nullptr, *velText = nullptr, *volumeText = nullptr;
  std::vector<const char*> arguments;
  const int refused = readToolArguments(
      argc, argv, "play_sound", kUsage,
      {{"--seconds", &secondsText}, {"--pos", &posText}, {"--vel", &velText}, {"--volume", &volumeText}}, arguments, 2,
      2);
  if (refused >= 0) return refused;
  double seconds = -1, volume = 1, position[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
  if (secondsText && (!readNumber(secondsText, seconds) || seconds <= 0)) return fail("--seconds needs a time above 0");
  if (volumeText && (!readNumber(volumeText, volume) || volume < 0)) return fail("--volume needs a number of 0 or more");
  if (posText && !readVector(posText, position)) return fail("--pos needs three numbers: x,y,z");
  if (velText && !readVector(velText, velocity)) return fail("--vel needs three numbers: x,y,z");
  // SDL's disk driver opens its files when the device opens, after the tool
  // has entered the game folder: a relative name is taken from where the
  // tool was started.
  for (const char* variable : {"SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN"}) {
    const char* file = std::getenv(variable);
    std::error_code error;
    const std::filesystem::path absolute = file && *file ? std::filesystem::absolute(file, error) : "";
    if (!absolute.empty() && !error) setenv(variable, absolute.c_str(), 1);
  }
  if (!plat::setCurrentFolder(arguments[0])) return fail(std::string("cannot enter ") + arguments[0]);

  gSound.loadSettings(".\\system\\stone.ini", "Sound");
  if (isSoundMuted()) return fail("sound is muted in the settings (Mute=1)");
  if (!openSoundDevice()) return fail("no sound device could be opened");
  SoundDeviceInfo device;
  getSoundDeviceInfo(getSelectedSoundDevice(), &device);
  if (!startSound()) {
    shutdownSound();
    return fail(std::string("the sound device would not start: ") + device.name);
  }

  pushSfxOptions();
  if (posText) {
    clearNextSfxFlag(kSfxNonPositional);
    setNextSfxPos(position[0], position[1], position[2]);
  } else {
    setNextSfxFlag(kSfxNonPositional);
  }
  setNextSfxVel(float(velocity[0]), float(velocity[1]), float(velocity[2]));
  setNextSfxVol(float(volume));
  const SfxHandle handle = startSfx(arguments[1]);
  popSfxOptions();
  if (!handle) {
    shutdownSound();
    const std::string name = arguments[1];
    if (getFileSize("sound", name.c_str()) < 0) return fail("cannot play " + name + " (is it in the \"sound\" folder?)");
    if (*lastWavRefusal()) return fail("cannot play " + name + ": the file is damaged (" + lastWavRefusal() + ")");
    return fail("cannot play " + name + ": the sound log above says why");
  }
  SampleInfo info;
  getSfxSampleInfo(handle, &info);
  std::printf("play_sound: %s (%d Hz, %d-bit, %d channel%s) on %s\n", arguments[1], info.rate, info.bitsPerSample,
              info.channels, info.channels == 1 ? "" : "s", device.name);

  const double step = 0.01;
  for (double t = 0; isSfxPlaying(handle) && (seconds < 0 || t < seconds); t += step) sleepSeconds(step);
  killSfx(handle);
  // What is already mixed reaches the device before it closes.
  sleepSeconds(getMaxSwSoundLatency() + 0.1);
  shutdownSound();
  return 0;
}
