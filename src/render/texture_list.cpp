// Texture lists of the terrain.
#include "render/texture_list.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/system/fatal_error.h"
#include "foundation/config/settings.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "world/ground.h"

CTextureList gTextureList;

namespace {

constexpr int kLineSize = 81;  // lines of at most 80 characters
constexpr int kIndexMask = 0xFFF;
constexpr int kNameLimit = static_cast<int>(sizeof(SCompactTextureRef::name)) - 1;
constexpr uint16_t kShadowMarkerA = 0x8000;
constexpr uint16_t kShadowMarkerB = 0x4000;

// The next line; a file that ends early is fatal.
void readLine(CInStream* input, char* line) {
  if (streamReadLine(input, line, kLineSize) < 0) FATAL_ERROR("CTextureList::load - Unexpected end of file");
}

// "%d,%d" of the counts line.
void parseCounts(const char* line, int* textures, int* shadows) {
  if (std::sscanf(line, "%d,%d", textures, shadows) != 2) FATAL_ERROR("CTextureList::load - Bad counts : %s", line);
  if (*textures < 0 || *shadows < 0 || *textures > kTextureListCapacity || *shadows > kTextureListCapacity)
    FATAL_ERROR("CTextureList::load - Bad counts : %d,%d", *textures, *shadows);
}

void setEntryName(SCompactTextureRef& entry, const char* name) {
  if (static_cast<int>(std::strlen(name)) > kNameLimit)
    FATAL_ERROR("CTextureList::load - Texture name too long : %s", name);
  entry.kind = kTextureRefKind;
  entry.handle = 0;
  copyText(entry.name, sizeof entry.name, name);
}

// The masked index, fatal when it is not below count.
int checkedIndex(int index, int count, const char* operation) {
  const int masked = index & kIndexMask;
  if (masked >= count) FATAL_ERROR("CTextureList::%s - invalid index %d, count = %d", operation, masked, count);
  return masked;
}

}  // namespace

void CTextureList::load(const char* fileName) {
  count = 0;
  CInStreamFile input;
  if (!fileName || !input.openInDir("data", fileName, false))
    FATAL_ERROR("CTextureList::load - Bad filename : %s", fileName ? fileName : "");
  read(&input);
  input.close();
}

void CTextureList::read(CInStream* input) {
  count = 0;
  std::memset(surfaceTypes, 0, sizeof surfaceTypes);
  std::memset(scrubTypes, 0, sizeof scrubTypes);

  char line[kLineSize];
  readLine(input, line);
  int version = 0;
  int textures = 0, shadows = 0;
  if (line[0] == 'V') {
    readLine(input, line);
    if (std::sscanf(line, "%d", &version) != 1) FATAL_ERROR("CTextureList::load - Bad version : %s", line);
    if (version != 1) FATAL_ERROR("CTextureList::load - Bad version : %d", version);
    readLine(input, line);  // the label line
    readLine(input, line);
  }
  parseCounts(line, &textures, &shadows);
  const int total = groundShadowFlag ? textures + shadows : textures;
  if (total > kTextureListCapacity)
    FATAL_ERROR("CTextureList::load - Too many textures : %d, at most %d", total, kTextureListCapacity);

  for (int i = 0; i < total; ++i) {
    readLine(input, line);
    SCompactTextureRef& entry = entries[i];
    if (version == 1) {
      int surface = 0, scrub = 0, used = 0;
      if (std::sscanf(line, "%d,%d,%n", &surface, &scrub, &used) < 2 || used == 0)
        FATAL_ERROR("CTextureList::load - Bad entry : %s", line);
      char name[kLineSize];
      if (std::sscanf(line + used, "%80s", name) != 1) FATAL_ERROR("CTextureList::load - Bad entry : %s", line);
      setEntryName(entry, name);
      surfaceTypes[i] = surface;
      scrubTypes[i] = static_cast<uint8_t>(scrub & 0xFF);
    } else {
      for (char* c = line; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
      char* comma = std::strchr(line, ',');
      int surface = 0;
      if (comma) {
        *comma = '\0';
        surface = std::atoi(comma + 1);
      }
      setEntryName(entry, line);
      surfaceTypes[i] = surface;
    }
    count = i + 1;
  }
}

void CTextureList::save(const char* fileName) {
  COutStreamFile output;
  if (!fileName || !output.openInDir("data", fileName, "w")) FATAL_ERROR("CTextureList::save - Bad filename!");
  write(&output);
  output.close();
}

void CTextureList::write(COutStream* output) {
  // The shadow textures are the entries that some cell names as its second
  // (shadow-layer) texture; they follow the ordinary ones in the list.
  bool isShadow[kTextureListCapacity] = {};
  int shadows = 0;
  if (gGround && gGround->tiles) {
    for (int i = 0; i < gGround->width * gGround->depth; ++i) {
      const uint16_t second = gGround->tiles[i].shadowTexture;
      if (second == kShadowMarkerA || second == kShadowMarkerB || second >= count) continue;
      if (!isShadow[second]) {
        isShadow[second] = true;
        ++shadows;
      }
    }
  }
  streamPrintf(output, "Version\n1\ntextureCount,shadowTextureCount\n%d,%d\n", count - shadows, shadows);
  for (int i = 0; i < count; ++i) streamPrintf(output, "%d,%d,%s\n", surfaceTypes[i], scrubTypes[i], entries[i].name);
}

void CTextureList::selectAll() {
  for (int i = 0; i < count; ++i) CMini3D::selectTexture(entries[i], 0);
}

void CTextureList::select(int index) { CMini3D::selectTexture(entries[checkedIndex(index, count, "select")], 0); }

void CTextureList::modify(int index) {
  SCompactTextureRef& entry = entries[checkedIndex(index, count, "modify")];
  STextureRef ref{};
  ref.kind = kTextureRefKind;
  ref.handle = entry.handle;
  copyText(ref.name, sizeof ref.name, entry.name);
  CMini3D::reloadTexture(ref);
  entry.handle = ref.handle;
}
