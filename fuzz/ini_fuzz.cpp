// Fuzz target for the INI readers and writers: the input is the text of an
// INI file, read and rewritten on disk through cIni and CIniFile and in
// memory through CMemoryIni. Besides not crashing, a value just written must
// read back as written (without its control characters).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/config/ini_file.h"
#include "foundation/config/memory_ini.h"
#include "fuzz_folder.h"

namespace {

const std::string& fuzzFile() {
  static const CFuzzFolder folder("ini_fuzz");
  static const std::string file = folder.file("fuzz.ini");
  return file;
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
  checkMemory(text, section, key);
  namesFromInput(text, section, key);
  checkDisk(text, section, key);
  checkMemory(text, section, key);
  return 0;
}
