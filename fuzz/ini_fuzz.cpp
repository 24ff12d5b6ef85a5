// Fuzz target for the INI readers and writers: the input is the text of an
// INI file, read and rewritten on disk through cIni and CIniFile and in
// memory through CMemoryIni. Besides not crashing, a value just written must
// read back as written (without its control characters), and writes made
// together in one update must give the bytes of the same writes one by one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/config/ini_file.h"
#include "foundation/config/memory_ini.h"
#include "fuzz_folder.h"

namespace {

const CFuzzFolder& fuzzFolder() {
  static const CFuzzFolder folder("ini_fuzz");
  return folder;
}

const std::string& fuzzFile() {
  static const std::string file = fuzzFolder().file("fuzz.ini");
  return file;
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeWhole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The first "[name]" of the input and the first key before an "=", so that
// the readers meet sections and keys the input really holds.
void namesFromInput(const std::string& text, std::string& section, std::string& key) {
  size_t open = text.find('[');
  size_t close = open == std::string::npos ? open : text.find(']', open);
  if (close != std::string::npos && close - open <= 65) section = text.substr(open + 1, close - open - 1);
  size_t eq = text.find('=');
  if (eq != std::string::npos) {
    size_t start = text.rfind('\n', eq);
    start = start == std::string::npos ? 0 : start + 1;
    if (eq - start <= 64) key = text.substr(start, eq - start);
  }
}

bool isPlainName(const std::string& s) {
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return !s.empty();
}

void checkDisk(const std::string& text, const std::string& section, const std::string& key) {
  const std::string& path = fuzzFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  char buf[300];
  gIni.getProfileString(section.c_str(), key.c_str(), "d", buf, sizeof buf, path.c_str());
  gIni.getProfileString(section.c_str(), key.c_str(), buf, buf, 8, path.c_str());
  // A CIniFile needs a section; an empty one is a fatal error by design.
  CIniFile ini(path.c_str(), section.c_str()[0] ? section.c_str() : "S");
  int i = 1;
  float f = 1.0f;
  double d = 1.0;
  ini.getInt(key.c_str(), i);
  ini.getFloat(key.c_str(), f);
  ini.getDouble(key.c_str(), d);

  if (gIni.writeProfileString(section.c_str(), key.c_str(), "v\n1", path.c_str()) == 1 &&
      (key.empty() || key[0] != '[')) {
    gIni.getProfileString(section.c_str(), key.c_str(), "absent", buf, sizeof buf, path.c_str());
    if (std::strcmp(buf, "v1") != 0) std::abort();
  }
}

// The same writes (a new value, a second key, the first removed, the value
// again) in one update of one file and one by one in another.
void checkUpdate(const std::string& text, const std::string& sectionName, const std::string& key) {
  // A CIniFile needs a section (the name up to a NUL the input may hold).
  const char* section = sectionName.c_str()[0] ? sectionName.c_str() : "S";
  static const std::string together = fuzzFolder().file("together.ini");
  static const std::string single = fuzzFolder().file("single.ini");
  writeWhole(together, text);
  writeWhole(single, text);
  struct SWrite {
    const std::string& key;
    const char* value;
  };
  const std::string other = "k2";
  const SWrite writes[] = {{key, "v1"}, {other, "x"}, {key, nullptr}, {key, "v\r2"}, {other, "x"}};
  CIniFile ini(together.c_str(), section);
  ini.beginUpdate();
  for (const SWrite& w : writes) {
    const int a = ini.setString(w.key.c_str(), w.value);
    const int b = gIni.writeProfileString(section, w.key.c_str(), w.value, single.c_str());
    if (a != b) std::abort();
  }
  ini.endUpdate();
  if (readWhole(together) != readWhole(single)) std::abort();
}

void checkMemory(const std::string& text, const std::string& section, const std::string& key) {
  CMemoryIni ini;
  ini.setText(text.c_str());
  ini.setSection(section.c_str());
  char buf[300] = "d";
  ini.getString(key.c_str(), buf, sizeof buf);
  ini.getString(key.c_str(), buf, 4);
  ini.hasSection(section.c_str());
  int i = 1;
  ini.getInt(key.c_str(), i);
  if (ini.setString(key.c_str(), "v\n1") == 1 && isPlainName(key) && isPlainName(section)) {
    std::strcpy(buf, "absent");
    ini.getString(key.c_str(), buf, sizeof buf);
    if (std::strcmp(buf, "v1") != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string section = "Graphics";
  std::string key = "gamePIXX";
  checkDisk(text, section, key);
  checkUpdate(text, section, key);
  checkMemory(text, section, key);
  namesFromInput(text, section, key);
  checkDisk(text, section, key);
  checkUpdate(text, section, key);
  checkMemory(text, section, key);
  return 0;
}
