#include "ui/help_page.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "foundation/config/message_table.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "render/mini3d.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"

namespace {

constexpr int kWordSize = 128;  // a word with its separator
constexpr uint32_t kHeadColour = 0x001EC8C8;    // (30, 200, 200)
constexpr uint32_t kNormalColour = 0x00C8C8C8;  // (200, 200, 200)

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* skipSpace(const char* p) {
  while (isSpace(*p)) ++p;
  return p;
}

// The separator before a word that follows text: two spaces after a sentence end.
const char* separatorAfter(const char* text) {
  const size_t n = std::strlen(text);
  if (n == 0) return "";
  char last = text[n - 1];
  if (last == '"' && n >= 2) last = text[n - 2];
  return last == '.' || last == '?' || last == '!' ? "  " : " ";
}

// A small scanf: a blank in the pattern matches any white space (or none),
// letters match exactly, %s takes a run of non-blanks (up to size - 1), %d a
// decimal number (held to the int range), %n the characters matched so far.
// Returns the number of %s and %d conversions, or -1 when the pattern failed
// before the first.
int matchPattern(const char* text, const char* pattern, char* word, size_t wordSize, int* numbers, int* consumed) {
  const char* t = text;
  int conversions = 0, numberIndex = 0;
  for (const char* p = pattern; *p; ++p) {
    if (*p == ' ') {
      t = skipSpace(t);
    } else if (*p == '%' && p[1] == 's') {
      ++p;
      t = skipSpace(t);
      if (!*t) return conversions ? conversions : -1;
      size_t n = 0;
      while (*t && !isSpace(*t)) {
        if (n + 1 < wordSize) word[n++] = *t;
        ++t;
      }
      word[n] = 0;
      ++conversions;
    } else if (*p == '%' && p[1] == 'd') {
      ++p;
      t = skipSpace(t);
      const char* start = t;
      bool negative = false;
      if (*t == '+' || *t == '-') negative = *t++ == '-';
      if (!std::isdigit(uint8_t(*t))) return conversions ? conversions : (start == t ? -1 : -1);
      long long value = 0;
      while (std::isdigit(uint8_t(*t))) {
        if (value < INT_MAX) value = value * 10 + (*t - '0');
        ++t;
      }
      if (value > INT_MAX) value = INT_MAX;
      numbers[numberIndex++] = int(negative ? -value : value);
      ++conversions;
    } else if (*p == '%' && p[1] == 'n') {
      ++p;
      if (consumed) *consumed = int(t - text);
    } else {
      if (*t != *p) return conversions ? conversions : -1;
      ++t;
    }
  }
  return conversions;
}

}  // namespace

CHelpPage::CHelpPage() {}

CHelpPage::~CHelpPage() { clear(); }

void CHelpPage::setFonts(CBitFont* normal, CBitFont* big) {
  normalFont = normal;
  bigFont = big;
  currentFont = normal;
}

void CHelpPage::reset(int pageWidth) {
  normalFont = gBaseUI ? gBaseUI->mainFont : normalFont;
  bigFont = gBaseUI ? gBaseUI->smallFont : bigFont;
  currentFont = normalFont;
  colour = 0xFFFFFFFF;
  x = y = indent = 0;
  pending[0] = 0;
  skipping = 0;
  title[0] = 0;
  width = pageWidth;
}

void CHelpPage::clear() {
  std::free(items);
  items = nullptr;
  itemCount = 0;
  fileName[0] = 0;
  title[0] = 0;
  tutorial = 0;
}

int CHelpPage::textWidth(const char* text) const {
  if (!currentFont || !text || !*text) return 0;
  return currentFont->getTextWidth(text);
}

int CHelpPage::contentHeight() const { return itemCount ? items[itemCount - 1].y + 30 : 0; }

void CHelpPage::open(const char* name, int pageWidth) {
  clear();
  copyText(fileName, sizeof fileName, name ? name : "");
  lineNumber = 0;
  reset(pageWidth);
  CInStreamFile file;
  if (file.openInDir("help", fileName, false)) {
    readingHelpFile = 1;
    copyText(title, sizeof title, translateMessage("Help"));
    char line[kHelpLineSize + 1];
    while (streamReadLine(&file, line, sizeof line) >= 0) {
      ++lineNumber;
      if (char* comment = std::strstr(line, "//")) *comment = 0;
      trimWhitespace(line);
      parseLine(line);
    }
    readingHelpFile = 0;
    file.close();
  } else {
    char line[512];
    formatText(line, sizeof line, "<title=No Help Available><color=130,50,50>Can't open help file %s", fileName);
    parseLine(line);
  }
  flushPendingText();
}

void CHelpPage::lineBreak() {
  y += currentFont ? currentFont->getHeight() : 0;
  x = indent;
}

void CHelpPage::flushPendingText() {
  if (!pending[0]) return;
  SHelpItem* grown = static_cast<SHelpItem*>(std::realloc(items, sizeof(SHelpItem) * size_t(itemCount + 1)));
  if (!grown) FATAL_ERROR("CHelpPage::flushPendingText - out of memory for %s", fileName);
  items = grown;
  SHelpItem& item = items[itemCount++];
  item.colour = colour;
  item.font = currentFont;
  item.x = x;
  item.y = y;
  copyText(item.text, sizeof item.text, pending);
  x += textWidth(pending) + textWidth(separatorAfter(pending));
  pending[0] = 0;
}

void CHelpPage::parseLine(const char* line) { parseText(line ? line : "", 0); }

void CHelpPage::parseError(int depth, const char* format, ...) {
  // An error line is mark-up like any other, and a fault inside it is shown
  // too. A fault inside that one can come only from the file name (or a page
  // too narrow for its words), which would report itself without end: it is
  // dropped.
  if (depth > 1) return;
  char text[kHelpLineSize];
  va_list args;
  va_start(args, format);
  formatTextV(text, sizeof text, format, args);
  va_end(args);
  parseText(text, depth + 1);
}

bool CHelpPage::placeWord(const char* word, int depth) {
  if (skipping) return true;
  for (;;) {
    char joined[kWordSize];
    formatText(joined, sizeof joined, "%s%s", separatorAfter(pending), word);
    if (textWidth(pending) + x + textWidth(joined) < width && std::strlen(pending) + std::strlen(joined) <= 63) {
      appendText(pending, sizeof pending, joined);
      return true;
    }
    if (pending[0] || x > indent) {
      flushPendingText();
      lineBreak();
      continue;
    }
    parseError(depth, "!Unwrappable malicous text found at %s line %d", fileName, lineNumber);
    return false;
  }
}

bool CHelpPage::handleTag(char* tag, int depth) {
  char value[kHelpTagSize];
  int numbers[3] = {0, 0, 0};
  if (matchPattern(tag, "platform = %s", value, sizeof value, numbers, nullptr) == 1) {
    skipping = 1;
    for (char* entry = std::strtok(value, ","); entry; entry = std::strtok(nullptr, ",")) {
      trimWhitespace(entry);
      if (!strcasecmp(entry, "all") || !strcasecmp(entry, "pc")) skipping = 0;
    }
    return true;
  }
  if (skipping) return true;
  if (matchPattern(tag, "font = %s", value, sizeof value, numbers, nullptr) == 1) {
    if (!strcasecmp(value, "normal"))
      currentFont = normalFont;
    else if (!strcasecmp(value, "big"))
      currentFont = bigFont;
    else if (readingHelpFile)
      FATAL_ERROR("Invalid font %s in %s line %d", value, fileName, lineNumber);
    else
      // Text from outside the install may not end the program.
      parseError(depth, "!Invalid font %s in %s line %d", value, fileName, lineNumber);
    return true;
  }
  // A colour tag gives all three components; one that stops short of them
  // is no colour tag.
  if (matchPattern(tag, "color = %d, %d, %d", value, sizeof value, numbers, nullptr) == 3) {
    const auto level = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    colour = (colour & 0xFF000000u) | level(numbers[0]) << 16 | level(numbers[1]) << 8 | level(numbers[2]);
    return true;
  }
  if (!strcasecmp(tag, "br")) {
    lineBreak();
    return true;
  }
  int consumed = -1;
  matchPattern(tag, "title =%n", value, sizeof value, numbers, &consumed);
  if (consumed >= 0) {
    char rest[kHelpTagSize];
    copyText(rest, sizeof rest, tag + consumed);
    trimWhitespace(rest);
    copyText(title, sizeof title, rest);
    return true;
  }
  const char* word = nullptr;
  if (!strcasecmp(tag, "ok")) word = CBaseUI::getEnterKeyName();
  else if (!strcasecmp(tag, "back") || !strcasecmp(tag, "cancel")) word = CBaseUI::getEscKeyName();
  else if (!strcasecmp(tag, "help")) word = CBaseUI::getHelpKeyName();
  else if (!strcasecmp(tag, "cycle")) word = "CTRL+TAB";
  // A key name that cannot be placed ends the line as an unplaceable word does.
  if (word) return placeWord(word, depth);
  if (!strcasecmp(tag, "head")) {
    currentFont = bigFont;
    colour = (colour & 0xFF000000u) | kHeadColour;
    return true;
  }
  if (!strcasecmp(tag, "subhead")) {
    currentFont = normalFont;
    colour = (colour & 0xFF000000u) | kHeadColour;
    return true;
  }
  if (!strcasecmp(tag, "normal")) {
    currentFont = normalFont;
    colour = (colour & 0xFF000000u) | kNormalColour;
    return true;
  }
  if (matchPattern(tag, "indent %d", value, sizeof value, numbers, nullptr) == 1) {
    // Five pixels a step. Only a value far off any page is held, so that the
    // sums of positions and widths stay inside an int.
    constexpr long long kFarOff = 1 << 24;
    const long long pixels = (long long)numbers[0] * 5;
    indent = int(pixels > kFarOff ? kFarOff : pixels < -kFarOff ? -kFarOff : pixels);
    return true;
  }
  if (!strcasecmp(tag, "tutorial")) {
    tutorial = 1;
    return true;
  }
  parseError(depth, "!Invalid tag '%s'! in %s line %d", tag, fileName, lineNumber);
  return true;
}

void CHelpPage::parseText(const char* line, int depth) {
  const char* p = line;
  while (*p) {
    if (isSpace(*p)) {
      ++p;
      continue;
    }
    if (*p == '<') {
      flushPendingText();
      const char* end = std::strchr(p + 1, '>');
      // A tag longer than the tag buffer is treated as one that never ends.
      if (!end || end - (p + 1) >= kHelpTagSize) {
        parseError(depth, "!Markup tag spans multiple lines at %s line %d", fileName, lineNumber);
        return;
      }
      char tag[kHelpTagSize];
      std::memcpy(tag, p + 1, size_t(end - (p + 1)));
      tag[end - (p + 1)] = 0;
      trimWhitespace(tag);
      if (!handleTag(tag, depth)) return;
      p = end + 1;
      continue;
    }
    if (*p == '>') {
      parseError(depth, "!Mismatched end-of-tag marker in %s line %d", fileName, lineNumber);
      return;
    }
    char word[kWordSize];
    size_t n = 0;
    while (*p && !isSpace(*p) && *p != '<' && *p != '>' && n < kWordSize - 3) word[n++] = *p++;
    word[n] = 0;
    if (!placeWord(word, depth)) return;
  }
}

void CHelpPage::draw(int scroll, int left, int top, int right, int bottom) {
  const int saved[4] = {gClipLeft, gClipTop, gClipRight, gClipBottom};
  setViewport(left, top, right, bottom);
  for (int i = 0; i < itemCount; ++i) {
    const SHelpItem& item = items[i];
    const int h = item.font ? item.font->getHeight() : 0;
    if (item.y - scroll < 0) continue;
    if (item.y + h - scroll > bottom - top) break;
    if (!item.font) continue;
    item.font->setScale(CMini3D::next2DDepth());
    CBitFont::setTrueColorRGB(item.colour & 0xFFFFFF);
    item.font->drawString(item.text, left + item.x, top + item.y - scroll, kFontTrueColor, kFontNoShadow);
    item.font->flush();
  }
  setViewport(saved[0], saved[1], saved[2], saved[3]);
}
