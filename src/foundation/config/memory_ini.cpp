#include "foundation/config/memory_ini.h"

#include <cstring>
#include <new>
#include <string_view>

#include "foundation/system/fatal_error.h"
#include "foundation/config/ini_file_internal.h"
#include "foundation/system/text_format.h"

namespace {

constexpr size_t kMaxLine = 511;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// One raw line of the text: [start, next) including its line feed, and its
// content as the reader sees it: trimmed, inner white space made blanks, at
// most 511 characters.
struct MemoryLine {
  size_t start = 0;
  size_t next = 0;
  std::string content;
};

bool readLine(std::string_view text, size_t pos, MemoryLine& line) {
  if (pos >= text.size()) return false;
  size_t lf = text.find('\n', pos);
  line.start = pos;
  line.next = lf == std::string_view::npos ? text.size() : lf + 1;
  size_t b = pos;
  size_t e = lf == std::string_view::npos ? text.size() : lf;
  while (b < e && isSpace(text[b])) ++b;
  while (e > b && isSpace(text[e - 1])) --e;
  if (e - b > kMaxLine) e = b + kMaxLine;
  line.content.assign(text.data() + b, e - b);
  for (char& c : line.content)
    if (isSpace(c)) c = ' ';
  return true;
}

// A glance at the line at pos, enough to pass over one that cannot be a
// header or hold the key looked for without reading it: where its text
// begins (after white space), where it ends, and where the next line starts.
struct Glance {
  size_t begin = 0;
  size_t end = 0;
  size_t next = 0;
  char first(std::string_view text) const { return begin < end ? text[begin] : 0; }
};

Glance glance(std::string_view text, size_t pos) {
  Glance g;
  const size_t lf = text.find('\n', pos);
  g.end = lf == std::string_view::npos ? text.size() : lf;
  g.next = lf == std::string_view::npos ? text.size() : lf + 1;
  while (pos < g.end && isSpace(text[pos])) ++pos;
  g.begin = pos;
  return g;
}

// Whether the line may be "key = value" for this key (ignoring case): it
// begins with the key, followed by white space or "=".
bool mayHoldKey(std::string_view text, const Glance& g, std::string_view key) {
  if (key.empty() || g.end - g.begin <= key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (lowerAscii(text[g.begin + i]) != lowerAscii(key[i])) return false;
  const char after = text[g.begin + key.size()];
  return after == '=' || isSpace(after);
}

bool isHeaderOf(const std::string& content, std::string_view section) {
  return content.size() == section.size() + 2 && content.front() == '[' && content.back() == ']' &&
         sameTextNoCase(std::string_view(content).substr(1, section.size()), section);
}


// Splits "key = value"; false when the line holds no such pair.
bool splitValueLine(const std::string& content, std::string_view& key, std::string_view& value) {
  std::string_view s(content);
  size_t k = s.find_first_of(" =");
  if (k == std::string_view::npos || k == 0) return false;
  key = s.substr(0, k);
  size_t p = k;
  while (p < s.size() && s[p] == ' ') ++p;
  if (p >= s.size() || s[p] != '=') return false;
  ++p;
  while (p < s.size() && s[p] == ' ') ++p;
  value = s.substr(p);
  return true;
}

// The start of the first line after the section's header; npos when the
// section is not there.
size_t findSectionBody(std::string_view text, std::string_view section) {
  MemoryLine line;
  for (size_t pos = 0; pos < text.size();) {
    const Glance g = glance(text, pos);
    if (g.first(text) == '[' && readLine(text, pos, line) && isHeaderOf(line.content, section)) return line.next;
    pos = g.next;
  }
  return std::string_view::npos;
}

}  // namespace

CMemoryIni::CMemoryIni() = default;

CMemoryIni::~CMemoryIni() = default;

size_t CMemoryIni::sectionBody() {
  if (!mBodyKnown || mBodySection != mSection) {
    mBodySection = mSection;
    mBody = findSectionBody(mText, mSection);
    mBodyKnown = true;
  }
  return mBody;
}

void CMemoryIni::setText(const char* text) {
  mBodyKnown = false;
  try {
    mText.assign(text ? text : "");
  } catch (const std::bad_alloc&) {
    FATAL_ERROR("CMemoryIni::setText - out of memory!");
  }
}

const char* CMemoryIni::getText() const { return mText.empty() ? nullptr : mText.c_str(); }

bool CMemoryIni::hasSection(const char* name) const {
  return name && findSectionBody(mText, name) != std::string_view::npos;
}

void CMemoryIni::getString(const char* key, char* buffer, int size) {
  if (!key || !buffer || size <= 0) return;
  size_t pos = sectionBody();
  if (pos == std::string_view::npos) return;
  MemoryLine line;
  for (; pos < mText.size(); pos = line.next) {
    const Glance g = glance(mText, pos);
    line.next = g.next;
    if (g.first(mText) == '[') return;
    if (!mayHoldKey(mText, g, key) || !readLine(mText, pos, line)) continue;
    std::string_view k, v;
    if (splitValueLine(line.content, k, v) && sameTextNoCase(k, key)) {
      copyText(buffer, static_cast<size_t>(size), std::string(v).c_str());
      return;
    }
  }
}

int CMemoryIni::setString(const char* key, const char* value) {
  if (!ini_detail::isWritableName(mSection) || !ini_detail::isWritableKey(key)) return 0;
  try {
    const std::string newLine = std::string(key) + "=" + ini_detail::lineSafeValue(value) + "\n";
    auto appendAtEnd = [this](const std::string& lines) {
      if (!mText.empty() && mText.back() != '\n') mText += '\n';
      mText += lines;
    };

    // Every change below lies inside the section's body or after it, so the
    // body's start stays where it is; a new section at the end moves it.
    size_t pos = sectionBody();
    if (pos == std::string_view::npos) {
      appendAtEnd("[" + std::string(mSection) + "]\n" + newLine);
      mBodyKnown = false;
      return 1;
    }
    MemoryLine line;
    for (; pos < mText.size(); pos = line.next) {
      const Glance g = glance(mText, pos);
      line.next = g.next;
      if (g.first(mText) == '[') {
        mText.insert(pos, newLine);
        return 1;
      }
      if (!mayHoldKey(mText, g, key) || !readLine(mText, pos, line)) continue;
      std::string_view k, v;
      if (splitValueLine(line.content, k, v) && sameTextNoCase(k, key)) {
        // Replace the key's line and the blank lines after it.
        size_t stretchEnd = line.next;
        MemoryLine after;
        while (readLine(mText, stretchEnd, after) && after.content.empty()) stretchEnd = after.next;
        mText.replace(line.start, stretchEnd - line.start, newLine);
        return 1;
      }
    }
    appendAtEnd(newLine);
    return 1;
  } catch (const std::bad_alloc&) {
    FATAL_ERROR("CMemoryIni::setString - out of memory!");
  }
}
