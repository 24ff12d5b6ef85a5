// The label-and-value text of the world's data files: each value line
// follows a label line that names its fields, and readers skip the labels
// (the first character of some labels announces an optional part). Values
// are read a line at a time, so a malformed line never shifts the lines
// after it.
#pragma once

#include <cstdarg>
#include <cstddef>

class CInStream;

constexpr int kLabelledLineSize = 256;  // longer lines are cut (the rest is skipped)

class CLabelledText {
 public:
  explicit CLabelledText(CInStream* stream) : mStream(stream) {}

  // Skips lines; false when the text ends first.
  bool skip(int lines = 1);
  // The next line without its line end; false at the end of the text.
  bool line(char* out, size_t size);
  // Skips a label, reads the value line and scans it: true when exactly
  // `expected` values converted.
  bool value(int expected, const char* format, ...) __attribute__((format(scanf, 3, 4)));
  // Reads the value line alone and scans it, as value.
  bool scan(int expected, const char* format, ...) __attribute__((format(scanf, 3, 4)));
  // Skips a label and reads the value line as a scan reads it: the values
  // the line gives are stored, the others keep what they hold, and text
  // after the last value is ignored. The number of values stored; -1 when
  // the text ended.
  int values(const char* format, ...) __attribute__((format(scanf, 2, 3)));
  // The same for a value line that has no label before it.
  int lineValues(const char* format, ...) __attribute__((format(scanf, 2, 3)));
  // values (labelled) or lineValues with the values' addresses in a list.
  int valuesFrom(bool labelled, const char* format, va_list args);
  // The next character without consuming it (negative at the end).
  int peek();
  // Whether the next line starts with c; consumes nothing.
  bool next(char c) { return peek() == c; }

  CInStream* stream() const { return mStream; }
  // The last line read.
  const char* lastLine() const { return mLine; }
  // Whether a read (skip, line, value or scan) found the text ended: a file
  // cut short. peek and next never set it.
  bool ended() const { return mEnded; }

 private:
  CInStream* mStream;
  char mLine[kLabelledLineSize] = {};
  bool mEnded = false;
};

// A section title as the writers put it: the text, a blank, then dashes up
// to width characters in all (out holds at least width + 1 bytes).
void formatTitle(char* out, size_t size, int width, const char* text);
