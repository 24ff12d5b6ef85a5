// Fuzz target for the drivers' reader of "render.ini": the input is the
// file (an unnamed temporary file, gone when closed), asked for the keys the
// drivers read and for a section and key named by the input's first line.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "drivers/common/render_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  FILE* file = std::tmpfile();
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  // A section and a key from the first line: "section key".
  const char* text = reinterpret_cast<const char*>(data);
  const size_t lineEnd = std::find(text, text + size, '\n') - text;
  const std::string first(text, lineEnd);
  const size_t space = first.find(' ');
  const std::string section = first.substr(0, space), key = space == std::string::npos ? "" : first.substr(space + 1);
  const char* const asks[][2] = {{"Graphics", "windowMode"}, {"Textures", "mipLevelCount"}, {"graphics", "WINDOWMODE"},
                                 {section.c_str(), key.c_str()}};
  uint32_t sum = 0;
  for (const auto& ask : asks) {
    std::rewind(file);
    int32_t value = 12345;
    const int found = findRenderSetting(file, ask[0], ask[1], &value);
    if (!found && value != 12345) __builtin_trap();
    sum += uint32_t(value);
  }
  std::fclose(file);
  volatile uint32_t keep = sum;
  (void)keep;
  return 0;
}
