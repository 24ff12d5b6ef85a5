// Mounts arbitrary bytes as a POD archive. The first byte picks the file
// name's extension (odd: ".epd", which selects that layout; even: ".pod");
// the rest is the archive file. A mount must fail cleanly or give a
// directory whose every entry lies inside the file and is found by name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/files/pod_file.h"
#include "fuzz_folder.h"

namespace {

const CFuzzFolder& fuzzFolder() {
  static const CFuzzFolder folder("pod_mount_fuzz");
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Mount traces would flood the fuzzer's output.
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string path = fuzzFolder().file((data[0] & 1) ? "archive.epd" : "archive.pod");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1) std::abort();
  std::fclose(f);

  CPodFile pod;
  std::string error;
  if (!pod.mount(path.c_str(), &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const int64_t fileSize = int64_t(size - 1);
  for (int i = 0; i < pod.entryCount(); ++i) {
    const SPodEntry& e = pod.entry(i);
    if (e.offset < 0 || e.size < 0 || int64_t(e.offset) + e.size > fileSize) std::abort();
    int found = pod.lookup(e.name);
    if (found < 0 || comparePodNames(pod.entry(found).name, e.name) != 0) std::abort();
  }
  return 0;
}
