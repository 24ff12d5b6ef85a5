/*
 * Appends printf-style lines to netlog.txt while enableLog is set, opening and closing the file
 * for each one.
 */
#include <cstdarg>
#include <cstdio>

#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "platform/platform.h"

namespace {
bool gLogStarted = false;  // the first line of a run starts the file again
}

int netLog(const char* format, ...) {
  if (!enableLog || !format) return 0;
  va_list args;
  va_start(args, format);
  const std::string line = formatStringV(format, args);
  va_end(args);
  FILE* file = plat::openFile("netlog.txt", gLogStarted ? "ab" : "wb");
  if (!file) return 0;
  // Set only once an open succeeds, so a failed first try still leaves the next one to start the
  // file again.
  gLogStarted = true;
  std::fputs(line.c_str(), file);
  std::fputc('\n', file);
  std::fclose(file);
  return 1;
}
