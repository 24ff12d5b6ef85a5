// Bitmap fonts: word wrap and fitting a text to a width.
#include <cctype>
#include <cstring>
#include <string>

#include "foundation/system/text_format.h"
#include "ui/bit_font.h"

namespace {

// White space, line ends included: the skip flags pass over all of it, so a
// blank line between two lines of text takes no line of its own.
bool isWhite(char c) { return std::isspace(uint8_t(c)) != 0; }

}  // namespace

int CBitFont::wrapLine(const char* text, char* out, int outSize, int maxWidth, int flags, int* consumed) const {
  if (consumed) *consumed = 0;
  if (!out || outSize <= 0) return kWrapFull;
  out[outSize - 1] = 0;
  if (!(flags & kWrapAppend)) out[0] = 0;
  if (!text) text = "";
  const int lineStart = int(std::strlen(out));
  int length = lineStart;
  int pos = 0;
  if (flags & kWrapSkipLeading)
    while (text[pos] && isWhite(text[pos])) ++pos;
  int breakLength = length, breakPos = pos;  // the first break point is the start of the line
  int result = kWrapEnd;
  for (;;) {
    const char c = text[pos];
    if (c == 0) {
      result = kWrapEnd;
      break;
    }
    if (c == '\r') {
      ++pos;
      breakLength = length, breakPos = pos;
      continue;
    }
    if (c == '\n') {
      ++pos;
      if (flags & kWrapStopAtNewline) {
        result = kWrapNewline;
        break;
      }
      breakLength = length, breakPos = pos;
      continue;
    }
    if (length >= outSize - 1) {
      result = kWrapFull;
      break;
    }
    out[length] = c;
    out[length + 1] = 0;
    if (getTextWidth(out) > maxWidth) {
      out[length] = 0;
      result = kWrapWidth;
      break;
    }
    ++length;
    ++pos;
    if (isWhite(c)) breakLength = length, breakPos = pos;
  }
  if ((result == kWrapFull || result == kWrapWidth) && !isWhite(text[pos]) && !(flags & kWrapCutAnywhere) &&
      (!(flags & kWrapKeepLongWord) || breakLength > lineStart)) {
    length = breakLength;
    pos = breakPos;
    out[length] = 0;
  }
  if (flags & kWrapTrimTrailing)
    while (length > lineStart && isWhite(out[length - 1])) out[--length] = 0;
  if (flags & kWrapSkipAfter)
    while (text[pos] && isWhite(text[pos])) ++pos;
  if (consumed) *consumed = pos;
  return result;
}

int CBitFont::wrapText(const char* text, char* lines, int maxLines, int lineSize, int maxWidth) const {
  return wrapIndented(text, lines, maxLines, lineSize, maxWidth, 0, 0);
}

int CBitFont::wrapIndented(const char* text, char* lines, int maxLines, int lineSize, int maxWidth, int indent,
                           int indentFirst) const {
  if (!lines || maxLines <= 0 || lineSize <= 0) return 0;
  std::memset(lines, 0, size_t(maxLines) * size_t(lineSize));
  if (!text) return 0;
  constexpr int kFlags = kWrapSkipLeading | kWrapTrimTrailing | kWrapSkipAfter | kWrapStopAtNewline | kWrapKeepLongWord;
  int count = 0;
  int result = kWrapEnd;
  const char* rest = text;
  while (count < maxLines) {
    char* line = lines + size_t(count) * size_t(lineSize);
    const bool indented = indent > 0 && (count > 0 || indentFirst);
    for (int i = 0; indented && i < indent && i < lineSize - 1; ++i) line[i] = ' ';
    int used = 0;
    result = wrapLine(rest, line, lineSize, maxWidth, kFlags | (indented ? kWrapAppend : 0), &used);
    // A width narrower than the next character leaves its line empty and the
    // text where it was: the lines are still bounded by maxLines.
    rest += used;
    ++count;
    if (result == kWrapEnd) break;
  }
  // An empty last line at the end of the text is not counted.
  if (count > 0 && result == kWrapEnd) {
    const char* last = lines + size_t(count - 1) * size_t(lineSize);
    bool empty = true;
    for (const char* p = last; *p && empty; ++p) empty = *p == ' ';
    if (empty) --count;
  }
  return count;
}

int fitTextToWidth(const char* text, char* out, size_t outSize, int width, const CBitFont* font) {
  if (!out || outSize == 0) return 0;
  if (!text) text = "";
  copyText(out, outSize, text);
  if (!font) return 0;
  const bool cut = std::strlen(text) >= outSize;
  int w = font->getTextWidth(out);
  if (w <= width && !cut) return w;
  size_t length = std::strlen(out);
  // The last three characters become "..."; then, while still too wide, the
  // text loses its last character and the new last three become "...".
  const auto dots = [&] {
    for (size_t i = length >= 3 ? length - 3 : 0; i < length; ++i) out[i] = '.';
  };
  dots();
  while ((w = font->getTextWidth(out)) > width && length > 0) {
    out[--length] = 0;
    dots();
  }
  return w;
}
