// The adapters the layer offers (this machine's displays, or simulated ones
// described by a text) and the recording of calls.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3d8/d3d8_internal.h"

namespace plat::d3d8 {

// ---------------------------------------------------------------- recording

namespace {

// Keeps the call recording and builds the adapter sets a device is made from. The recording is one
// append-mode file held in two shared variables, which the formatted writer reaches through the
// line writer. A set comes either from SDL's displays, which needs SDL video started first, or
// from a text of key=value words. Both kinds start from the same OpenGL capabilities, and the text
// can then take features away. The text can also plant failures, which the set counts down as
// device methods ask about them.
FILE* gRecordFile = nullptr;
std::string gRecordPath;

}  // namespace

// A null or empty path turns recording off. The path already open is left alone, so repeating the
// call neither closes nor reopens the file.
void useRecording(const char* path) {
  if (!path || !*path) {
    if (gRecordFile) std::fclose(gRecordFile);
    gRecordFile = nullptr;
    gRecordPath.clear();
    return;
  }
  if (gRecordFile && gRecordPath == path) return;
  if (gRecordFile) std::fclose(gRecordFile);
  // Append mode keeps the lines of earlier runs. If the open fails, the path is left empty too, so
  // a later call with the same path tries again.
  gRecordFile = std::fopen(path, "a");
  gRecordPath = gRecordFile ? path : "";
}

bool recordingOn() { return gRecordFile != nullptr; }

void recordLine(const char* text) {
  if (!gRecordFile) return;
  std::fputs(text, gRecordFile);
  std::fputc('\n', gRecordFile);
  std::fflush(gRecordFile);  // a fatal report ends the process without closing the file
}

void recordFormatted(const char* format, va_list args) {
  if (!recordingOn()) return;
  // A longer line is cut at 1023 characters, since vsnprintf keeps the last byte for the
  // terminator.
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  recordLine(line);
}

// ---------------------------------------------------------------- planted failures

bool AdapterSet::fail(const char* method, Result& code) {
  // Counts calls per method name. With skip 2 and remaining 1, the first two calls pass, the third
  // fails with the planted code, and later calls pass again because remaining has reached 0.
  auto it = failures.find(method);
  if (it == failures.end() || it->second.remaining == 0) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  // Only a positive count runs down. A negative one stays as it is, so the method fails on each
  // call once the skips are used up.
  if (it->second.remaining > 0) --it->second.remaining;
  code = it->second.code;
  return true;
}

// ---------------------------------------------------------------- capabilities

DeviceCaps openGLCaps(uint32_t adapter) {
  DeviceCaps c;
  c.deviceType = kDeviceHardware;
  c.adapterOrdinal = adapter;
  c.devCaps = kDevCapsHardwareTransformAndLight;
  // The loop after this gives operation number n the bit n - 1, so operation 4 sets 1 << 3, which
  // is 8.
  c.textureCaps = kTextureCapsPow2 | kTextureCapsAlpha | kTextureCapsCubeMap | kTextureCapsProjected;
  // Every operation of the stage combiner but the bump-map and premodulate ones.
  for (uint32_t op = kTopDisable; op <= kTopLerp; ++op)
    if (op != kTopBumpEnvMap && op != kTopBumpEnvMapLuminance && op != kTopPremodulate) c.textureOpCaps |= 1u << (op - 1);
  c.maxTextureWidth = c.maxTextureHeight = 2048;
  c.maxTextureBlendStages = kStages;
  c.maxSimultaneousTextures = kStages;
  // Matches Device::setLight and Device::lightEnable, which refuse an index other than 0. Raising
  // this number alone would promise lights the device does not take.
  c.maxActiveLights = 1;
  c.maxStreams = kMaxStreams;
  // Device::prepareDraw refuses a draw of more primitives than this, 1048575.
  c.maxPrimitiveCount = 0xFFFFF;
  c.maxVertexIndex = 0xFFFFFF;
  // Shader programs in the layer's language.
  c.vertexShaderVersion = vertexShaderVersion(1, 1);
  c.maxVertexShaderConst = kVertexShaderConstants;
  c.pixelShaderVersion = pixelShaderVersion(1, 1);
  return c;
}

namespace {

constexpr uint32_t kDefaultTextureMemory = 256u << 20;
constexpr uint32_t kSimulatedTextureMemory = 64u << 20;

// The sizes every adapter offers besides its display's own: the window (or
// the scaled full-screen frame) takes any size.
constexpr uint32_t kUsualSizes[][2] = {{640, 480},  {800, 600},   {1024, 768},  {1152, 864},
                                       {1280, 720}, {1280, 960},  {1280, 1024}, {1600, 1200}, {1920, 1080}};

// Lists a size once in each of two formats. A size already present is dropped whatever its refresh
// rate, so the first caller to add a size decides its rate. A zero side is ignored.
void addSize(std::vector<DisplayMode>& modes, uint32_t w, uint32_t h, uint32_t refresh) {
  if (!w || !h) return;
  for (const DisplayMode& m : modes)
    if (m.width == w && m.height == h) return;
  modes.push_back(DisplayMode{w, h, refresh, kFormatR5G6B5});
  modes.push_back(DisplayMode{w, h, refresh, kFormatX8R8G8B8});
}

// An insertion sort by width, then height, then format number: 800x600 comes before 1024x768, and
// the two formats of one size end up side by side. Equal entries keep their order.
void sortModes(std::vector<DisplayMode>& modes) {
  for (size_t i = 1; i < modes.size(); ++i)
    for (size_t j = i; j > 0; --j) {
      const DisplayMode& a = modes[j - 1];
      const DisplayMode& b = modes[j];
      const bool after = a.width > b.width || (a.width == b.width && a.height > b.height) ||
                         (a.width == b.width && a.height == b.height && a.format > b.format);
      if (!after) break;
      std::swap(modes[j - 1], modes[j]);
    }
}

// Cuts a name at 511 characters and terminates it in either case.
void copyName(char (&to)[512], const char* from) { std::snprintf(to, sizeof to, "%s", from); }

}  // namespace

std::shared_ptr<AdapterSet> machineAdapters() {
  // SDL can list displays only once its video part is running, so a call before that gets null, as
  // does a machine with no display.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  const int displays = SDL_GetNumVideoDisplays();
  if (displays < 1) return nullptr;
  auto set = std::make_shared<AdapterSet>();
  for (int d = 0; d < displays && uint32_t(d) < kMaxAdapters; ++d) {
    AdapterInfo a;
    const char* name = SDL_GetDisplayName(d);
    copyName(a.identifier.driver, "OpenGL");
    char description[512];
    std::snprintf(description, sizeof description, "OpenGL on display %d (%s)", d, name ? name : "unnamed");
    copyName(a.identifier.description, description);
    // The display number in the identifier tells adapters of the same machine apart.
    a.identifier.deviceIdentifier[0] = uint8_t(d);
    a.identifier.deviceIdentifier[15] = 0xD3;

    SDL_DisplayMode desktop{};
    // A display whose desktop mode can't be read still becomes an adapter, with a 1024x768 desktop
    // of 32 bits and refresh rate 0.
    if (SDL_GetDesktopDisplayMode(d, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) {
      desktop.w = 1024;
      desktop.h = 768;
      desktop.refresh_rate = 0;
      desktop.format = SDL_PIXELFORMAT_RGB888;
    }
    a.desktop = DisplayMode{uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(desktop.refresh_rate > 0 ? desktop.refresh_rate : 0),
                            SDL_BITSPERPIXEL(desktop.format) == 16 ? kFormatR5G6B5 : kFormatX8R8G8B8};
    // The usual sizes go in first and so carry the desktop's refresh rate. If SDL then reports
    // 1920x1080 at another rate, addSize drops it as a duplicate.
    for (const auto& s : kUsualSizes) addSize(a.modes, s[0], s[1], a.desktop.refreshRate);
    // SDL gives a negative count on failure; the loop then does not run and the usual sizes
    // remain.
    const int count = SDL_GetNumDisplayModes(d);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode m{};
      if (SDL_GetDisplayMode(d, i, &m) == 0 && m.w > 0 && m.h > 0)
        addSize(a.modes, uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate > 0 ? m.refresh_rate : 0));
    }
    // Makes sure the desktop's own size is listed even if SDL left it out, because Device::reset
    // accepts only listed modes for full screen.
    addSize(a.modes, a.desktop.width, a.desktop.height, a.desktop.refreshRate);
    sortModes(a.modes);
    a.depthFormats = {kFormatD16, kFormatD24S8, kFormatD24X8};
    a.caps = openGLCaps(uint32_t(d));
    // A starting figure: Device::open prefers the amount its backend measures, if that is not
    // zero.
    a.textureMemory = kDefaultTextureMemory;
    set->adapters.push_back(a);
  }
  return set;
}

// ---------------------------------------------------------------- simulated adapters

namespace {

// Takes the whole text or nothing: leftover characters are refused, and so is a value above 32
// bits. A number too long for strtoull comes back as its maximum and fails the same test. The
// output is untouched on failure.
bool parseUnsigned(const std::string& text, uint32_t& out, int base = 10) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, base);
  if (*end || v > 0xFFFFFFFFull) return false;
  out = uint32_t(v);
  return true;
}

// Keeps empty parts: "a,,b" gives three, and an empty text gives one empty part. The list parsers
// refuse such a part, while the word loop skips it.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Reads width, height and bits, so "800x600x16" becomes 800 by 600 at 60 Hz in R5G6B5. The output
// may already be written when the bits are refused, so callers must use it only on true.
bool parseMode(const std::string& text, DisplayMode& out) {
  const std::vector<std::string> p = split(text, 'x');
  uint32_t w = 0, h = 0, bits = 0;
  if (p.size() != 3 || !parseUnsigned(p[0], w) || !parseUnsigned(p[1], h) || !parseUnsigned(p[2], bits) || !w || !h)
    return false;
  out = DisplayMode{w, h, 60, bits == 16 ? kFormatR5G6B5 : bits == 24 ? kFormatR8G8B8 : kFormatX8R8G8B8};
  return bits == 16 || bits == 24 || bits == 32;
}

bool parseDepth(const std::string& text, Format& out) {
  static const struct {
    const char* name;
    Format format;
  } kDepths[] = {{"D16", kFormatD16}, {"D24S8", kFormatD24S8}, {"D24X8", kFormatD24X8}, {"D32", kFormatD32}};
  for (const auto& d : kDepths)
    if (text == d.name) {
      out = d.format;
      return true;
    }
  return false;
}

}  // namespace

std::shared_ptr<AdapterSet> simulatedAdapters(const char* text) {
  // Null means no simulation, while a text of separators alone gives one adapter with the defaults
  // below. An unknown key, a word without "=" or a malformed number, mode or depth name drops the
  // whole text and returns null.
  if (!text) return nullptr;
  uint32_t adapterCount = 1;
  std::vector<uint32_t> bogus;
  std::vector<DisplayMode> modes;
  for (uint32_t bits : {16u, 32u})
    for (const auto& s : {std::pair{640u, 480u}, std::pair{800u, 600u}, std::pair{1024u, 768u}})
      modes.push_back(DisplayMode{s.first, s.second, 60, bits == 16 ? kFormatR5G6B5 : kFormatX8R8G8B8});
  DisplayMode desktop{1024, 768, 60, kFormatX8R8G8B8};
  std::vector<Format> depths = {kFormatD16, kFormatD24S8, kFormatD24X8, kFormatD32};
  bool dot3 = true, cube = true, shaders = true, transformAndLight = true;
  uint32_t textureMemory = kSimulatedTextureMemory;
  std::map<std::string, PlantedFailure> failures;

  std::string words = text;
  for (char& c : words)
    if (c == ';' || c == '\t' || c == '\n' || c == '\r') c = ' ';
  for (const std::string& word : split(words, ' ')) {
    if (word.empty()) continue;
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return nullptr;
    const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    if (key == "adapters") {
      if (!parseUnsigned(value, adapterCount) || adapterCount < 1 || adapterCount > kMaxAdapters) return nullptr;
    } else if (key == "bogus") {
      // Adapter numbers add up over repeated words, unlike modes and depths, which start afresh
      // each time. A number beyond the adapter count matches nothing.
      for (const std::string& v : split(value, ',')) {
        uint32_t i = 0;
        if (!parseUnsigned(v, i)) return nullptr;
        bogus.push_back(i);
      }
    } else if (key == "modes") {
      modes.clear();
      for (const std::string& v : split(value, ',')) {
        DisplayMode m;
        if (!parseMode(v, m)) return nullptr;
        modes.push_back(m);
      }
    } else if (key == "desktop") {
      if (!parseMode(value, desktop)) return nullptr;
    } else if (key == "depth") {
      depths.clear();
      for (const std::string& v : split(value, ',')) {
        Format f;
        if (!parseDepth(v, f)) return nullptr;
        depths.push_back(f);
      }
    } else if (key == "dot3") {
      // Any value but "0" leaves the feature on; the three switches after it work alike.
      dot3 = value != "0";
    } else if (key == "cube") {
      cube = value != "0";
    } else if (key == "shaders") {
      shaders = value != "0";
    } else if (key == "tnl") {
      transformAndLight = value != "0";
    } else if (key == "texmem") {
      if (!parseUnsigned(value, textureMemory)) return nullptr;
    } else if (key == "fail") {
      // The form is method+skip:count@code, with the code in hexadecimal. "present+2:3@80004005"
      // lets two calls of present pass and fails the next three with that code.
      PlantedFailure f;
      std::string method = value;
      // The parts are peeled off from the right end, "@", then ":", then "+". Each tail must be a
      // whole number, so another order such as "present:3+2" is refused.
      const size_t at = method.find('@');
      if (at != std::string::npos) {
        if (!parseUnsigned(method.substr(at + 1), f.code, 16)) return nullptr;
        method.resize(at);
      }
      const size_t colon = method.find(':');
      if (colon != std::string::npos) {
        uint32_t n = 0;
        // The limit keeps the count well inside an int. A count of 0 disarms the entry, since
        // AdapterSet::fail then lets the call pass.
        if (!parseUnsigned(method.substr(colon + 1), n) || n > 1000000) return nullptr;
        f.remaining = int(n);
        method.resize(colon);
      }
      const size_t plus = method.find('+');
      if (plus != std::string::npos) {
        uint32_t n = 0;
        if (!parseUnsigned(method.substr(plus + 1), n) || n > 1000000) return nullptr;
        f.skip = int(n);
        method.resize(plus);
      }
      if (method.empty()) return nullptr;
      // A second entry for the same method replaces the first.
      failures[method] = f;
    } else {
      return nullptr;
    }
  }

  auto set = std::make_shared<AdapterSet>();
  set->simulated = true;
  set->failures = failures;
  for (uint32_t i = 0; i < adapterCount; ++i) {
    AdapterInfo a;
    char text[512];
    std::snprintf(text, sizeof text, "simulated%u.drv", i);
    copyName(a.identifier.driver, text);
    std::snprintf(text, sizeof text, "Simulated adapter %u", i);
    copyName(a.identifier.description, text);
    a.identifier.vendorId = 0x1000 + i;
    a.identifier.deviceId = 0x2000 + i;
    a.identifier.deviceIdentifier[0] = uint8_t(i + 1);
    for (uint32_t b : bogus) a.identifierFails = a.identifierFails || b == i;
    a.modes = modes;
    a.desktop = desktop;
    a.depthFormats = depths;
    a.caps = openGLCaps(i);
    if (!dot3) a.caps.textureOpCaps &= ~kTexOpCapsDotProduct3;
    if (!cube) a.caps.textureCaps &= ~kTextureCapsCubeMap;
    if (!shaders) {
      // Major version 0 is what makes the device's shader creation answer that it is not
      // available.
      a.caps.vertexShaderVersion = a.caps.pixelShaderVersion = 0;
      a.caps.maxVertexShaderConst = 0;
    }
    if (!transformAndLight) a.caps.devCaps &= ~kDevCapsHardwareTransformAndLight;
    a.textureMemory = textureMemory;
    set->adapters.push_back(a);
  }
  return set;
}

}  // namespace plat::d3d8
