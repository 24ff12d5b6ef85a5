// Lists the contents of a POD archive, and optionally verifies its checksums.
//
//   podlist [--check] <archive>
//
// Prints the layout, the comment and one line per file (size, data offset,
// time stamp, CRC, name) in the archive's sorted order.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files/pod_file.h"
#include "tool_options.h"

namespace {

const char* layoutName(int version) {
  switch (version) {
    case CPodFile::kVersionPod3: return "POD3";
    case CPodFile::kVersionPod2: return "POD2";
    case CPodFile::kVersion1: return "version 1";
    default: return "EPD";
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  std::vector<const char*> arguments;
  const int refused = readToolArguments(argc, argv, "podlist",
                                        "usage: podlist [--check] <archive>\n"
                                        "Lists a POD archive's files; --check also verifies their checksums.\n",
                                        {{"--check", nullptr, &check}}, arguments, 1, 1);
  if (refused >= 0) return refused;
  const char* path = arguments[0];

  CPodFile pod;
  std::string error;
  if (!pod.mount(path, &error)) {
    std::fprintf(stderr, "podlist: %s: %s\n", path, error.c_str());
    return 1;
  }
  std::printf("%s archive, %d files\ncomment: %s\n", layoutName(pod.version()), pod.entryCount(), pod.comment());
  if (pod.version() == CPodFile::kVersionPod3)
    std::printf("author: %s\ncopyright: %s\ndependencies: %d\naudit records: %d\n", pod.author(), pod.copyright(),
                pod.dependencyCount(), pod.auditCount());
  for (int i = 0; i < pod.entryCount(); ++i) {
    const SPodEntry& e = pod.entry(i);
    std::printf("%10d %10d %10d %08X %s\n", e.size, e.offset, e.time, e.crc, e.name);
  }
  if (check) {
    std::string report;
    bool ok = pod.check(&report);
    std::printf("check: %s\n%s", ok ? "OK" : "FAILED", report.c_str());
    if (!ok) return 1;
  }
  return 0;
}
