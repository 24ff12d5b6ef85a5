#include "foundation/config/ini_file.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/system/fatal_error.h"
#include "foundation/config/ini_document.h"
#include "foundation/config/ini_file_internal.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"

cIni gIni;

namespace {

// Reads the whole file; false when it cannot be opened or read.
bool loadFile(const char* fileName, std::string& text) {
  text.clear();
  FILE* f = plat::openFile(fileName, "rb");
  if (!f) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// How a file was found when it was read.
enum class EFileRead { kRead, kMissing, kUnreadable };

EFileRead readFileText(const char* fileName, std::string& text) {
  if (loadFile(fileName, text)) return EFileRead::kRead;
  text.clear();
  plat::FileStat stat;
  return plat::statFile(fileName, stat) ? EFileRead::kUnreadable : EFileRead::kMissing;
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

// Writes the new contents into the temporary file, flushes it and renames it
// over the file, so that the file is always either the old or the new
// version. A file that was not there and cannot be created gives 0.
int replaceFile(const char* fileName, const std::string& contents, bool existed) {
  std::string temp = temporaryName(fileName);
  FILE* f = plat::openFile(temp.c_str(), "wb");
  if (!f) {
    if (!existed) return 0;
    FATAL_ERROR("cIni::writeProfileString: Unable to open output");
  }
  replaceStepDone(EReplaceStep::kOpened);
  bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  replaceStepDone(EReplaceStep::kWritten);
  ok = std::fflush(f) == 0 && ok;
  ok = !std::ferror(f) && ok;
  ok = std::fclose(f) == 0 && ok;
  replaceStepDone(EReplaceStep::kClosed);
  if (ok && plat::renameFile(temp.c_str(), fileName)) {
    replaceStepDone(EReplaceStep::kReplaced);
    return 1;
  }
  plat::removeFile(temp.c_str());
  return 0;
}

// One write into the text; false when the section or key could break the
// file's lines (a control character, or a key read as a header).
bool writeInto(CIniDocument& document, const char* section, const char* key, const char* value) {
  if (!ini_detail::isWritableName(section) || !ini_detail::isWritableKey(key)) return false;
  if (!value) {
    document.set(section, key, nullptr);
  } else {
    const std::string safeValue = ini_detail::lineSafeValue(value);
    document.set(section, key, &safeValue);
  }
  return true;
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
    CIniDocument document(std::move(text));
    std::string_view value;
    if (document.find(section, key, value)) result.assign(value);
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
  CIniDocument document(std::move(text));
  std::string_view stored;
  if (!document.find(section, key, stored)) return false;
  differs = stored != std::string_view(value ? value : "");
  return true;
}

std::string iniStoredValue(const char* value) { return ini_detail::lineSafeValue(value); }

int cIni::writeProfileString(const char* section, const char* key, const char* value,
                             const char* fileName) {
  if (!fileName || !*fileName) return 0;
  if (!ini_detail::isWritableName(section) || !ini_detail::isWritableKey(key)) return 0;
  std::string text;
  const EFileRead read = readFileText(fileName, text);
  // No value: the key's line goes (a file or key that is not there is left alone).
  if (read != EFileRead::kRead && !value) return 1;
  if (read == EFileRead::kUnreadable) return 0;  // there, but cannot be read
  CIniDocument document(std::move(text));
  writeInto(document, section, key, value);
  if (!document.changed()) return 1;
  return replaceFile(fileName, document.text(), read == EFileRead::kRead);
}

// ---------------------------------------------------------------- CIniFile

CIniFile::CIniFile(const char* fileName, const char* section) {
  mFileName[0] = 0;
  mSection[0] = 0;
  setFilename(fileName);
  setSection(section);
}

CIniFile::~CIniFile() = default;

// The file's text while an update is open.
struct CIniFile::SUpdate {
  CIniDocument document;
  EFileRead read = EFileRead::kMissing;
  bool refused = false;  // a write was refused: the update reports 0
};

void CIniFile::beginUpdate() {
  if (mUpdateDepth++ > 0) return;
  mUpdate = std::make_unique<SUpdate>();
  if (!mFileName[0]) return;
  std::string text;
  mUpdate->read = readFileText(mFileName, text);
  mUpdate->document.setText(std::move(text));
}

int CIniFile::endUpdate() {
  if (mUpdateDepth <= 0) return 1;
  if (--mUpdateDepth > 0) return 1;
  std::unique_ptr<SUpdate> update = std::move(mUpdate);
  if (!update->document.changed()) return update->refused ? 0 : 1;
  if (!mWritable || update->read == EFileRead::kUnreadable) return 0;
  const int written = replaceFile(mFileName, update->document.text(), update->read == EFileRead::kRead);
  return written && !update->refused ? 1 : 0;
}

bool CIniFile::holdsSections() {
  std::string text;
  if (!mFileName[0]) return true;
  switch (readFileText(mFileName, text)) {
    case EFileRead::kMissing: return true;
    case EFileRead::kUnreadable: return false;
    case EFileRead::kRead: break;
  }
  return text.empty() || CIniDocument(std::move(text)).headerCount() > 0;
}

void CIniFile::setFilename(const char* name) { copyText(mFileName, sizeof mFileName, name); }

void CIniFile::setSection(const char* name) { copyText(mSection, sizeof mSection, name); }

void CIniFile::getString(const char* key, char* buffer, int size) {
  if (!mFileName[0]) FATAL_ERROR("CIniFile::getString - filename not set!");
  if (!mSection[0]) FATAL_ERROR("CIniFile::getString - section not set!");
  if (!mUpdate) {
    gIni.getProfileString(mSection, key, buffer, buffer, size, mFileName);
    return;
  }
  std::string_view value;
  if (key && buffer && size > 0 && mUpdate->document.find(mSection, key, value))
    copyText(buffer, static_cast<size_t>(size), std::string(value).c_str());
}

int CIniFile::setString(const char* key, const char* value) {
  if (!mFileName[0]) FATAL_ERROR("CIniFile::setString - filename not set!");
  if (!mSection[0]) FATAL_ERROR("CIniFile::setString - section not set!");
  if (!mUpdate) return mWritable ? gIni.writeProfileString(mSection, key, value, mFileName) : 0;
  if (!mWritable || mUpdate->read == EFileRead::kUnreadable ||
      !writeInto(mUpdate->document, mSection, key, value)) {
    mUpdate->refused = true;
    return 0;
  }
  return 1;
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
