// Texture lists of the terrain.
#include "render/texture_list.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/config/settings.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/source_modules.h"

CTextureList gTextureList;

namespace {

constexpr int kLineSize = 81;  // lines of at most 80 characters
constexpr int kIndexMask = 0xFFF;
constexpr int kNameLimit = static_cast<int>(sizeof(SCompactTextureRef::name)) - 1;
constexpr uint16_t kShadowMarkerA = 0x8000;
constexpr uint16_t kShadowMarkerB = 0x4000;

// The reason a list was refused, formatted into the caller's buffer; always false.
struct SListError {
  char* text;
  size_t size;
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    formatTextV(text, size, format, args);
    va_end(args);
    return false;
  }
};

// The next line; a file that ends early is refused.
bool readLine(CInStream* input, char* line, SListError& error) {
  if (streamReadLine(input, line, kLineSize) < 0) return error.fail("CTextureList::load - Unexpected end of file");
  return true;
}

// "%d,%d" of the counts line, read as the scan reads it: a count the line
// does not give stays 0.
bool parseCounts(const char* line, int* textures, int* shadows, SListError& error) {
  *textures = *shadows = 0;
  std::sscanf(line, "%d,%d", textures, shadows);
  if (*textures < 0 || *shadows < 0 || *textures > kTextureListCapacity || *shadows > kTextureListCapacity)
    return error.fail("CTextureList::load - Bad counts : %d,%d", *textures, *shadows);
  return true;
}

bool setEntryName(SCompactTextureRef& entry, const char* name, SListError& error) {
  if (static_cast<int>(std::strlen(name)) > kNameLimit)
    return error.fail("CTextureList::load - Texture name too long : %s", name);
  entry.kind = kTextureRefKind;
  entry.handle = 0;
  copyText(entry.name, sizeof entry.name, name);
  return true;
}

// The masked index, fatal when it is not below count.
int checkedIndex(int index, int count, const char* operation) {
  const int masked = index & kIndexMask;
  if (masked >= count)
    FATAL_ERROR_IN(kTextureListModule, "CTextureList::%s - invalid index %d, count = %d", operation, masked, count);
  return masked;
}

}  // namespace

void CTextureList::load(const char* fileName) {
  count = 0;
  CInStreamFile input;
  if (!fileName || !input.openInDir("data", fileName, false))
    FATAL_ERROR_IN(kTextureListModule, "CTextureList::load - Bad filename : %s", fileName ? fileName : "");
  read(&input);
  input.close();
}

void CTextureList::read(CInStream* input) {
  char error[256];
  if (!read(input, error, sizeof error)) FATAL_ERROR_IN(kTextureListModule, "%s", error);
}

bool CTextureList::read(CInStream* input, char* errorText, size_t errorSize) {
  count = 0;
  std::memset(surfaceTypes, 0, sizeof surfaceTypes);
  std::memset(scrubTypes, 0, sizeof scrubTypes);
  SListError error{errorText, errorSize};

  char line[kLineSize];
  if (!readLine(input, line, error)) return false;
  int version = 0;
  int textures = 0, shadows = 0;
  if (line[0] == 'V') {
    if (!readLine(input, line, error)) return false;
    std::sscanf(line, "%d", &version);  // a line without a number leaves the version 0
    if (version != 1) return error.fail("CTextureList::load - Bad version : %d", version);
    if (!readLine(input, line, error) || !readLine(input, line, error)) return false;  // the label line, the counts
  }
  if (!parseCounts(line, &textures, &shadows, error)) return false;
  const int total = groundShadowFlag ? textures + shadows : textures;
  if (total > kTextureListCapacity)
    return error.fail("CTextureList::load - Too many textures : %d, at most %d", total, kTextureListCapacity);

  for (int i = 0; i < total; ++i) {
    if (!readLine(input, line, error)) return false;
    SCompactTextureRef& entry = entries[i];
    if (version == 1) {
      // "%d,%d,%s" as the scan reads it: what the line does not give stays
      // 0, and an entry without a name has none (no texture).
      int surface = 0, scrub = 0, used = 0;
      char name[kLineSize] = "";
      if (std::sscanf(line, "%d,%d,%n", &surface, &scrub, &used) == 2 && used > 0)
        std::sscanf(line + used, "%80s", name);
      if (!setEntryName(entry, name, error)) return false;
      surfaceTypes[i] = surface;
      scrubTypes[i] = static_cast<uint8_t>(scrub & 0xFF);  // the terrain judges the level when it draws
    } else {
      for (char* c = line; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
      char* comma = std::strchr(line, ',');
      int surface = 0;
      if (comma) {
        *comma = '\0';
        surface = std::atoi(comma + 1);
      }
      if (!setEntryName(entry, line, error)) return false;
      surfaceTypes[i] = surface;
    }
    count = i + 1;
  }
  return true;
}

void CTextureList::save(const char* fileName, std::span<const uint16_t> secondTextures) {
  COutStreamFile output;
  if (!fileName || !output.openInDir("data", fileName, "w"))
    FATAL_ERROR_IN(kTextureListModule, "CTextureList::save - Bad filename!");
  write(&output, secondTextures);
  output.close();
}

void CTextureList::write(COutStream* output, std::span<const uint16_t> secondTextures) {
  // The shadow textures are the entries that some cell names as its second
  // (shadow-layer) texture; they follow the ordinary ones in the list.
  bool isShadow[kTextureListCapacity] = {};
  int shadows = 0;
  for (uint16_t second : secondTextures) {
    if (second == kShadowMarkerA || second == kShadowMarkerB || second >= count) continue;
    if (!isShadow[second]) {
      isShadow[second] = true;
      ++shadows;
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
