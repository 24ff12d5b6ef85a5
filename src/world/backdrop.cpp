#include "world/backdrop.h"

#include <cstdio>
#include <cstring>

#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"

int32_t backdropType = 0;
int32_t backdropCount = 0;
char backdropModelName[kMaxBackdropNames][kBackdropNameSize] = {};

bool readBackdrop(CInStream* stream, char* error, size_t errorSize) {
  backdropType = 0;
  backdropCount = 0;
  if (!stream) return true;
  // Each line is read as its scan reads it: a count the line does not give
  // is 0, a name line that is missing or empty gives an empty name.
  char line[256] = "";
  int type = 0, count = 0;
  if (streamSkipLines(stream, 1) == 1 && streamReadLine(stream, line, sizeof line) >= 0)
    std::sscanf(line, "%d,%d", &type, &count);
  if (count > kMaxBackdropNames) {
    formatText(error, errorSize, "Too many backdrop model names: %d (at most %d)", count, kMaxBackdropNames);
    return false;
  }
  streamSkipLines(stream, 1);
  for (int i = 0; i < count; ++i) {
    char name[256] = "";
    if (streamReadLine(stream, line, sizeof line) >= 0) std::sscanf(line, "%255s", name);
    if (std::strlen(name) >= size_t(kBackdropNameSize)) {
      formatText(error, errorSize, "Backdrop model name longer than %d characters: %s", kBackdropNameSize - 1, name);
      return false;
    }
    copyText(backdropModelName[i], kBackdropNameSize, name);
  }
  // The count is kept as the file gives it (one below zero names nothing).
  backdropCount = count;
  return true;
}

void resetSky() {}
void skyLevelReset() {}
void skyAfterScene() {}

bool writeBackdrop(COutStream* stream) {
  // The count is written as held; the names that follow are those it counts.
  const int count = backdropCount > kMaxBackdropNames ? kMaxBackdropNames : backdropCount;
  if (streamPrintf(stream, "backdropType,backdropCount\n%d,%d\nbackdropModelName\n", backdropType, backdropCount) < 0)
    return false;
  for (int i = 0; i < count; ++i)
    if (streamPrintf(stream, "%s\n", backdropModelName[i]) < 0) return false;
  return true;
}
