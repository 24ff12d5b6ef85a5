// A temporary install with an "art" folder that the test runs in, for the
// picture readers' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

class ArtFolder {
 public:
  ArtFolder() : inDir(dir.path()) {}
  void write(const std::string& name, const std::string& bytes) const { dir.write("art/" + name, bytes); }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    dir.write("art/" + name, std::string(bytes.begin(), bytes.end()));
  }
  std::string read(const std::string& name) const { return dir.read("art/" + name); }
  std::string path(const std::string& name) const { return dir.file("art/" + name); }

  TempDir dir;
  ScopedCurrentFolder inDir;
};

// Little-endian words as bytes.
inline void appendWords(std::vector<uint8_t>& out, std::initializer_list<int64_t> words) {
  for (int64_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint64_t(w) >> (8 * i)));
}
