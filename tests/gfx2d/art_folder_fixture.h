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

// A PBG file: the tag, the image count (the number of images unless given)
// and the PBM images back to back.
inline std::vector<uint8_t> pbg(const std::vector<std::vector<uint8_t>>& images, int64_t count = -1) {
  std::vector<uint8_t> out = {'P', 'B', 'G', 0x1A};
  appendWords(out, {count < 0 ? int64_t(images.size()) : count});
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

// A PBM of a width x height picture of one palette index: one span a row,
// the pixels padded to a multiple of 4.
inline std::vector<uint8_t> solidPBM(int width, int height, uint8_t index) {
  const int rowBytes = 4 + ((width + 3) & ~3);
  std::vector<uint8_t> out = {'P', 'B', 'M', 0x1A};
  appendWords(out, {width, height, 0, 0, width - 1, height - 1});
  for (int r = 0; r <= height; ++r) appendWords(out, {int64_t(r) * rowBytes});
  for (int r = 0; r < height; ++r) {
    out.insert(out.end(), {0, 0, uint8_t(width), uint8_t(width >> 8)});
    for (int i = 0; i < rowBytes - 4; ++i) out.push_back(i < width ? index : 0);
  }
  return out;
}
