// Help pages: a help file from the "help" folder laid out into coloured text
// runs from a small mark-up language, and drawn clipped to a panel.
//
// Mark-up: words are wrapped at the page width (two spaces after a sentence
// end); "//" starts a comment to the end of the line; tags in angle brackets:
// platform=<list> (text for other platforms than "pc" or "all" is skipped),
// font=normal|big, color=r,g,b, br, title=<text>, ok, back, cancel, help,
// cycle (key names), head, subhead, normal (styles), indent <n> (n x 5
// pixels from the next line on), tutorial. Faults in a file (an unterminated
// tag, a stray '>', an unknown tag, a word wider than the page) become error
// lines on the page, starting with '!', naming file and line. A font other
// than normal or big stops the program while a help file is read; in text
// that comes from outside (a chat server's message of the day, laid out line
// by line) it becomes an error line too.
#pragma once

#include <cstdint>

class CBitFont;

constexpr int kHelpTextSize = 64;    // a run holds at most 63 characters
constexpr int kHelpLineSize = 1024;  // longest source line read
constexpr int kHelpTagSize = 128;    // longest tag (127 characters)

struct SHelpItem {
  uint32_t colour;  // 0xAARRGGBB
  CBitFont* font;
  int32_t x, y;     // page pixels
  char text[kHelpTextSize];
};

class CHelpPage {
 public:
  CHelpPage();
  ~CHelpPage();
  CHelpPage(const CHelpPage&) = delete;
  CHelpPage& operator=(const CHelpPage&) = delete;

  // Fonts from gBaseUI (normal: the main font, big: the small font), white,
  // at the top left, for a page of the given width.
  void reset(int width);
  // Lays out help\<fileName>; a missing file gives a "No Help Available" page.
  void open(const char* fileName, int width);
  // Frees the runs and empties the file name, title and tutorial flag.
  void clear();
  // Lays out one source line (already cut at "//" and trimmed).
  void parseLine(const char* line);
  // Ends the current run.
  void flushPendingText();
  // Draws the runs scrolled up by scroll pixels into the panel.
  void draw(int scroll, int left, int top, int right, int bottom);

  // Sets both fonts (the tests' and the tools' own fonts).
  void setFonts(CBitFont* normal, CBitFont* big);
  // Height of the laid-out text: the last run's y + 30, 0 without runs.
  int contentHeight() const;

  char fileName[256] = {};
  int32_t lineNumber = 0;
  int32_t itemCount = 0;
  SHelpItem* items = nullptr;
  char title[256] = {};
  int32_t tutorial = 0;
  char pending[kHelpTextSize] = {};
  uint32_t colour = 0xFFFFFFFF;
  CBitFont* currentFont = nullptr;
  int32_t x = 0, y = 0;
  int32_t indent = 0;
  int32_t width = 0;
  int32_t skipping = 0;
  int32_t readingHelpFile = 0;  // set while open reads a file of the help folder
  CBitFont* normalFont = nullptr;
  CBitFont* bigFont = nullptr;

 private:
  void parseText(const char* line, int depth);
  void parseError(int depth, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Returns false when the rest of the line is to be dropped.
  bool placeWord(const char* word, int depth);
  bool handleTag(char* tag, int depth);  // the same answer
  void lineBreak();
  int textWidth(const char* text) const;

  [[maybe_unused]] int32_t mErrorDepth = 0;
};
