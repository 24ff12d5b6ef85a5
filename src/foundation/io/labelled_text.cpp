/*
 * Reads text a line at a time: the reading methods pull one line from the stream into mLine, and
 * the scans convert values from that copy, not from the stream. Running out of text sets mEnded,
 * which nothing here clears, so a caller can make several reads and test it once afterwards.
 */
#include "foundation/io/labelled_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"

bool CLabelledText::skip(int lines) {
  // A count of zero or less succeeds without touching the stream.
  if (lines <= 0 || streamSkipLines(mStream, lines) == lines) return true;
  mEnded = true;
  return false;
}

bool CLabelledText::line(char* out, size_t size) {
  if (streamReadLine(mStream, mLine, sizeof mLine) < 0) {
    mEnded = true;
    // Emptied so that lastLine does not pass off the previous line as a new one.
    mLine[0] = 0;
    if (out && size) out[0] = 0;
    return false;
  }
  if (out) copyText(out, size, mLine);
  return true;
}

namespace {

bool scanLine(const char* line, int expected, const char* format, va_list args) {
  return std::vsscanf(line, format, args) == expected;
}

}  // namespace

bool CLabelledText::value(int expected, const char* format, ...) {
  if (!skip(1) || !line(nullptr, 0)) return false;
  va_list args;
  va_start(args, format);
  const bool ok = scanLine(mLine, expected, format, args);
  va_end(args);
  return ok;
}

bool CLabelledText::scan(int expected, const char* format, ...) {
  if (!line(nullptr, 0)) return false;
  va_list args;
  va_start(args, format);
  const bool ok = scanLine(mLine, expected, format, args);
  va_end(args);
  return ok;
}

namespace {

// What a scan of the line stores: 0 for a line that gives nothing.
int scanStored(const char* line, const char* format, va_list args) {
  const int stored = std::vsscanf(line, format, args);
  // An empty line makes vsscanf return a negative number; as 0 it stays distinct from the -1
  // valuesFrom gives at the end of the text.
  return stored > 0 ? stored : 0;
}

}  // namespace

int CLabelledText::valuesFrom(bool labelled, const char* format, va_list args) {
  if ((labelled && !skip(1)) || !line(nullptr, 0)) return -1;
  return scanStored(mLine, format, args);
}

int CLabelledText::values(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int stored = valuesFrom(true, format, args);
  va_end(args);
  return stored;
}

int CLabelledText::lineValues(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int stored = valuesFrom(false, format, args);
  va_end(args);
  return stored;
}

int CLabelledText::peek() { return mStream->peekChar(); }

void formatTitle(char* out, size_t size, int width, const char* text) {
  formatText(out, size, "%s ", text);
  size_t n = std::strlen(out);
  while (n < size_t(width) && n + 1 < size) out[n++] = '-';
  // The first dash overwrites the terminator, so it is written again: "Roads" with width 10 gives
  // "Roads " and four dashes.
  if (size) out[n < size ? n : size - 1] = 0;
}
