// Small archive fixtures for the archive tests, made with the library's writer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/io/byte_order.h"
#include "foundation/files/pod_writer.h"
#include "support/temp_dir.h"

namespace podtest {

inline SPodSourceFile file(const std::string& name, const std::string& text, int32_t time = 1000000000) {
  SPodSourceFile f;
  f.name = name;
  f.data.assign(text.begin(), text.end());
  f.time = time;
  return f;
}

// Three files stored out of name order, in capitals.
inline std::vector<SPodSourceFile> sampleFiles() {
  return {file("DATA\\ZEBRA.TXT", "stripes", 1000000001), file("DATA\\ALPHA.INI", "[Alpha]\nkey=1\n", 1000000002),
          file("README.TXT", "hello archive", 1000000003)};
}

inline std::vector<uint8_t> image(int version, const std::vector<SPodSourceFile>& files,
                                  const SPodWriteOptions& base = SPodWriteOptions()) {
  SPodWriteOptions options = base;
  options.version = version;
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(buildPodImage(options, files, out, error)) << error;
  return out;
}

inline std::string asString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Writes the archive into dir and returns its path.
inline std::string writeArchive(const TempDir& dir, const std::string& name, int version,
                                const std::vector<SPodSourceFile>& files,
                                const SPodWriteOptions& base = SPodWriteOptions()) {
  dir.write(name, asString(image(version, files, base)));
  return dir.file(name);
}

// The file name an archive of this layout needs (".epd" selects that layout).
inline const char* archiveName(int version) { return version == 0 ? "archive.epd" : "archive.pod"; }

}  // namespace podtest
