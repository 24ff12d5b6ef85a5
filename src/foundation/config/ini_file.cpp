#include "foundation/config/ini_file.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/system/fatal_error.h"
#include "foundation/config/ini_file_internal.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"

cIni gIni;

namespace {

// Reads the whole file; false when it cannot be opened or read.
bool loadFile(const char* fileName, std::string& text) {
  text.clear();
  FILE* f = plat::openFile(fileName, "rb");
  if (!f) return false;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// One line of the text: [start, end) without its line end (LF, or CR LF);
// next is where the following line starts.
struct Line {
  size_t start = 0;
  size_t end = 0;
  size_t next = 0;
};

bool nextLine(std::string_view text, size_t pos, Line& line) {
  if (pos >= text.size()) return false;
  size_t lf = text.find('\n', pos);
  line.start = pos;
  if (lf == std::string_view::npos) {
    line.end = text.size();
    line.next = text.size();
  } else {
    line.end = lf;
    line.next = lf + 1;
  }
  if (line.end > line.start && text[line.end - 1] == '\r') --line.end;
  return true;
}

// Where a key of a section lies in the text.
struct KeyLocation {
  bool sectionFound = false;
  size_t headerNext = 0;  // start of the line after the section's header
  bool keyFound = false;
  size_t keyStart = 0;    // the key's line, including its line end
  size_t keyNext = 0;
  size_t valueStart = 0;  // the value, without the line end
  size_t valueEnd = 0;
};

// The first "[section]" line opens the section; the next line that begins
// with "[" closes it. Only lines inside it are searched for "key=".
KeyLocation findKey(std::string_view text, std::string_view section, std::string_view key) {
  KeyLocation loc;
  Line line;
  for (size_t pos = 0; nextLine(text, pos, line); pos = line.next) {
    std::string_view content = text.substr(line.start, line.end - line.start);
    if (!loc.sectionFound) {
      if (content.size() == section.size() + 2 && content.front() == '[' && content.back() == ']' &&
          content.substr(1, section.size()) == section) {
        loc.sectionFound = true;
        loc.headerNext = line.next;
      }
      continue;
    }
    if (!content.empty() && content.front() == '[') break;
    size_t eq = content.find('=');
    if (eq == std::string_view::npos || content.substr(0, eq) != key) continue;
    loc.keyFound = true;
    loc.keyStart = line.start;
    loc.keyNext = line.next;
    loc.valueStart = line.start + eq + 1;
    loc.valueEnd = line.end;
    break;
  }
  return loc;
}

// The temporary file beside the INI file: its name with the last character
// replaced by 'x' ("stone.ini" -> "stone.inx"), or with an 'x' added when
// that would give the file's own name.
std::string temporaryName(const char* fileName) {
  std::string temp(fileName);
  char& last = temp.back();
  if (std::tolower(static_cast<unsigned char>(last)) == 'x')
    temp.push_back('x');
  else
    last = 'x';
  return temp;
}

// Writes the new contents into the temporary file and renames it over the
// file, so that the file is always either the old or the new version.
int replaceFile(const char* fileName, const std::string& contents) {
  std::string temp = temporaryName(fileName);
  FILE* f = plat::openFile(temp.c_str(), "wb");
  if (!f) FATAL_ERROR("cIni::writeProfileString: Unable to open output");
  bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  ok = std::fflush(f) == 0 && ok;
  ok = !std::ferror(f) && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok && plat::renameFile(temp.c_str(), fileName)) return 1;
  plat::removeFile(temp.c_str());
  return 0;
}

// The C integer conversion of a value; false when it holds no number.
bool parseInt(const char* text, int& value) {
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (end == text) return false;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  value = static_cast<int>(v);
  return true;
}

constexpr int kTypedTextSize = 100;

}  // namespace

// ---------------------------------------------------------------- cIni

int cIni::getProfileString(const char* section, const char* key, const char* defaultValue,
                           char* buffer, int size, const char* fileName) {
  if (!buffer || size <= 0) return 0;
  if (!defaultValue) defaultValue = "";
  size_t defaultLength = strnlen(defaultValue, static_cast<size_t>(size));
  if (defaultLength >= static_cast<size_t>(size)) return 0;
  // Copied first: the default may be the buffer itself.
  std::string result(defaultValue, defaultLength);
  std::string text;
  if (section && key && fileName && loadFile(fileName, text)) {
    KeyLocation loc = findKey(text, section, key);
    if (loc.keyFound) result.assign(text, loc.valueStart, loc.valueEnd - loc.valueStart);
  }
  return static_cast<int>(copyText(buffer, static_cast<size_t>(size), result.c_str()));
}

int cIni::getProfileInt(const char* section, const char* key, int defaultValue,
                        const char* fileName) {
  char defaultText[32];
  formatText(defaultText, sizeof defaultText, "%d", defaultValue);
  char text[256];
  getProfileString(section, key, defaultText, text, sizeof text, fileName);
  int value = defaultValue;
  if (!parseInt(text, value)) FATAL_ERROR("Bad ini read!");
  return value;
}

bool cIni::isProfileString(bool& differs, const char* section, const char* key,
                           const char* fileName, const char* value) {
  differs = true;
  std::string text;
  if (!section || !key || !fileName || !loadFile(fileName, text)) return false;
  KeyLocation loc = findKey(text, section, key);
  if (!loc.keyFound) return false;
  differs = std::string_view(text).substr(loc.valueStart, loc.valueEnd - loc.valueStart) !=
            std::string_view(value ? value : "");
  return true;
}

int cIni::writeProfileString(const char* section, const char* key, const char* value,
                             const char* fileName) {
  if (!fileName || !*fileName) return 0;
  if (!ini_detail::isWritableName(section) || !ini_detail::isWritableName(key)) return 0;
  if (!value) {
    // No value: the key's line goes (a file or key that is not there is left alone).
    std::string text;
    if (!loadFile(fileName, text)) return 1;
    const KeyLocation loc = findKey(text, section, key);
    if (!loc.keyFound) return 1;
    std::string out(text, 0, loc.keyStart);
    out.append(text, loc.keyNext, std::string::npos);
    return replaceFile(fileName, out);
  }
  const std::string safeValue = ini_detail::lineSafeValue(value);

  std::string text;
  if (!loadFile(fileName, text)) {
    plat::FileStat stat;
    if (plat::statFile(fileName, stat)) return 0;  // there, but cannot be read
    FILE* created = plat::openFile(fileName, "wb");
    if (!created) return 0;
    std::fclose(created);
    text.clear();
  }

  KeyLocation loc = findKey(text, section, key);
  if (loc.keyFound &&
      std::string_view(text).substr(loc.valueStart, loc.valueEnd - loc.valueStart) == safeValue)
    return 1;

  std::string newLine = std::string(key) + "=" + safeValue + "\n";
  std::string out;
  out.reserve(text.size() + newLine.size() + std::strlen(section) + 4);
  if (loc.keyFound) {
    out.append(text, 0, loc.keyStart);
    out += newLine;
    out.append(text, loc.keyNext, std::string::npos);
  } else if (loc.sectionFound) {
    out.append(text, 0, loc.headerNext);
    if (out.back() != '\n') out += '\n';  // the header was the last line
    out += newLine;
    out.append(text, loc.headerNext, std::string::npos);
  } else {
    out = text;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += "[";
    out += section;
    out += "]\n";
    out += newLine;
  }
  return replaceFile(fileName, out);
}

// ---------------------------------------------------------------- CIniFile

CIniFile::CIniFile(const char* fileName, const char* section) {
  mFileName[0] = 0;
  mSection[0] = 0;
  setFilename(fileName);
  setSection(section);
}

CIniFile::~CIniFile() = default;

void CIniFile::setFilename(const char* name) { copyText(mFileName, sizeof mFileName, name); }

void CIniFile::setSection(const char* name) { copyText(mSection, sizeof mSection, name); }

void CIniFile::getString(const char* key, char* buffer, int size) {
  if (!mFileName[0]) FATAL_ERROR("CIniFile::getString - filename not set!");
  if (!mSection[0]) FATAL_ERROR("CIniFile::getString - section not set!");
  gIni.getProfileString(mSection, key, buffer, buffer, size, mFileName);
}

int CIniFile::setString(const char* key, const char* value) {
  if (!mFileName[0]) FATAL_ERROR("CIniFile::setString - filename not set!");
  if (!mSection[0]) FATAL_ERROR("CIniFile::setString - section not set!");
  return gIni.writeProfileString(mSection, key, value, mFileName);
}

void CIniFile::getInt(const char* key, int& value) {
  char text[kTypedTextSize];
  formatText(text, sizeof text, "%d", value);
  getString(key, text, sizeof text);
  parseInt(text, value);
}

int CIniFile::setInt(const char* key, int value) {
  char text[kTypedTextSize];
  formatText(text, sizeof text, "%d", value);
  return setString(key, text);
}

void CIniFile::getFloat(const char* key, float& value) {
  char text[kTypedTextSize];
  // The default is printed exactly, so that a missing key keeps the value.
  formatText(text, sizeof text, "%.9g", static_cast<double>(value));
  getString(key, text, sizeof text);
  char* end = nullptr;
  float v = std::strtof(text, &end);
  if (end != text) value = v;
}

int CIniFile::setFloat(const char* key, float value) {
  char text[kTypedTextSize];
  formatText(text, sizeof text, "%g", static_cast<double>(value));
  return setString(key, text);
}

void CIniFile::getDouble(const char* key, double& value) {
  char text[kTypedTextSize];
  formatText(text, sizeof text, "%.17g", value);
  getString(key, text, sizeof text);
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end != text) value = v;
}

int CIniFile::setDouble(const char* key, double value) {
  char text[kTypedTextSize];
  formatText(text, sizeof text, "%g", value);
  return setString(key, text);
}
