#include "world/stadium.h"

#include <cstdio>
#include <cstring>

#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "sound/sound.h"
#include "world/ground.h"
#include "world/weather.h"

int32_t CStadium::stadiumFlag = 0;
int32_t CStadium::x = 64;
int32_t CStadium::z = 64;
int32_t CStadium::sx = 8;
int32_t CStadium::sz = 10;
char CStadium::stadiumModelName[kStadiumNameSize] = "none";
int64_t CStadium::centreX = 0;
int64_t CStadium::centreZ = 0;
int32_t CStadium::baseHeight = 0;
int64_t CStadium::sizeX = 0;
int64_t CStadium::sizeZ = 0;

namespace {

constexpr int64_t kUnit = 8192;  // 32 feet in 1/256 ft; also one tile's size
constexpr const char* kLabel = "!stadiumFlag,x,z,sx,sz,stadiumModelName";

void clear() {
  CStadium::stadiumFlag = 0;
  copyText(CStadium::stadiumModelName, sizeof CStadium::stadiumModelName, "none");
}

}  // namespace

void CStadium::init() { clear(); }
void CStadium::kill() { clear(); }

bool CStadium::load(CInStream* stream, char* error, size_t errorSize) {
  clear();
  if (!stream) return true;
  // The two lines are read as their scans read them: a value the line does
  // not give keeps its default (the stadium off at 64, 64, 8 by 10 tiles,
  // named "none"), text after the name is ignored.
  char line[256] = "";
  const bool placed = streamReadLine(stream, line, sizeof line) >= 0 && line[0] == '!';
  char values[256] = "";
  if (streamReadLine(stream, values, sizeof values) < 0) values[0] = 0;
  int flag = 0, px = 64, pz = 64, wx = 8, wz = 10, used = 0;
  const int wanted = placed ? 5 : 1;
  const int converted = placed ? std::sscanf(values, "%d,%d,%d,%d,%d,%n", &flag, &px, &pz, &wx, &wz, &used)
                               : std::sscanf(values, "%d,%n", &flag, &used);
  // The name is the next word, as "%s" reads it, when every number before it was read.
  char* name = values + used;
  if (converted == wanted && used > 0) {
    while (*name == ' ' || *name == '\t') ++name;
    name[std::strcspn(name, " \t")] = 0;
  } else {
    name = nullptr;
  }
  if (name && std::strlen(name) >= sizeof stadiumModelName) {
    formatText(error, errorSize, "Stadium model name longer than %d characters: %s", kStadiumNameSize - 1, name);
    return false;
  }
  stadiumFlag = flag;
  x = px;
  z = pz;
  sx = wx;
  sz = wz;
  if (name && name[0]) copyText(stadiumModelName, sizeof stadiumModelName, name);

  centreX = int64_t(x) * kUnit;
  centreZ = int64_t(z) * kUnit;
  const int64_t cornerZ = centreZ - int64_t(sz) * int64_t(gGround->tileSize) * 128;
  const int64_t cornerX = centreX - int64_t(sx) * int64_t(gGround->tileSize) * 128;
  baseHeight = gGround->groundHeightFixed(uint32_t(cornerZ), uint32_t(cornerX));
  sizeX = int64_t(sx) * kUnit;
  sizeZ = int64_t(sz) * kUnit;
  if (stadiumFlag) {
    const float centre[3] = {float(centreX) / 256.0f, float(baseHeight) / 256.0f, float(centreZ) / 256.0f};
    gSound.addContinuousSoundAt("crowd.wav", centre, 1.0f, 1.0f, 20.0f, 1);
    gWeather.setWeather(0);
  }
  return true;
}

bool CStadium::save(COutStream* stream) {
  return streamPrintf(stream, "%s\n%d,%d,%d,%d,%d,%s\n", kLabel, stadiumFlag, x, z, sx, sz, stadiumModelName) >= 0;
}
