// Fuzz target for the archive list "pod.ini" and the dependency ordering.
// The input's first 67 bytes describe six POD3 archives "a0.pod" to
// "a5.pod", written into the working folder with the archive writer; the
// rest is the text of "pod.ini". The game's archive start reads the list
// through its entry that reports instead of stopping, then the mounted
// archives are ordered by their dependency records.
//
// Description: one byte (the number of archives used, 1 + byte % 6), then
// per archive 11 bytes: its order value (signed), its number of dependency
// records (byte % 4) and three records of 3 bytes each: which archive the
// record names and how (low nibble: the archive, n meaning one that does
// not exist; high nibble: the form of its name), whether it is required
// (bit 0) and the ordering rule (signed).
//
// Besides not crashing: every archive is mounted once, a file is found in
// the first archive that holds it, and a successful ordering keeps every
// required archive and obeys every rule.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/files/pod_file.h"
#include "foundation/files/pod_manager.h"
#include "foundation/files/pod_writer.h"
#include "fuzz_folder.h"

namespace {

constexpr int kArchives = 6;
constexpr int kRecords = 3;
constexpr size_t kArchiveBytes = 2 + 3 * kRecords;
constexpr size_t kDescriptionBytes = 1 + kArchives * kArchiveBytes;

const std::filesystem::path& fuzzFolder() {
  static const CFuzzFolder folder("pod_list_fuzz");
  return folder.path();
}

// The working folder for one input ("pod.ini" is read from it).
class CInFuzzFolder {
 public:
  CInFuzzFolder() : mSaved(std::filesystem::current_path()) { std::filesystem::current_path(fuzzFolder()); }
  ~CInFuzzFolder() { std::filesystem::current_path(mSaved); }

 private:
  std::filesystem::path mSaved;
};

// The description bytes of each archive last written, so that an archive is
// written again only when its description changed.
std::string gWritten[kArchives];

uint8_t byteAt(const uint8_t* data, size_t size, size_t at) { return at < size ? data[at] : 0; }

std::string archiveName(int index) { return "a" + std::to_string(index) + ".pod"; }

// The name a dependency record gives archive k (k == count: none of them).
std::string recordName(int k, int count, int form) {
  if (k >= count) return "absent.pod";
  switch (form) {
    case 0: return archiveName(k);
    case 1: return "C:\\elsewhere\\A" + std::to_string(k) + ".POD";
    case 2: return "a" + std::to_string(k);
    default: return "sub\\a" + std::to_string(k) + ".txt";
  }
}

void writeArchives(const uint8_t* data, size_t size) {
  const int count = 1 + byteAt(data, size, 0) % kArchives;
  for (int i = 0; i < kArchives; ++i) {
    const size_t base = 1 + size_t(i) * kArchiveBytes;
    std::string description(1, char(count));
    for (size_t b = 0; b < kArchiveBytes; ++b) description += char(byteAt(data, size, base + b));
    if (description == gWritten[i]) continue;
    gWritten[i] = description;

    SPodWriteOptions options;
    options.secondOrder = int8_t(byteAt(data, size, base));
    const int records = byteAt(data, size, base + 1) % (kRecords + 1);
    for (int r = 0; r < records; ++r) {
      const size_t at = base + 2 + size_t(r) * 3;
      const uint8_t which = byteAt(data, size, at);
      SPodDependency dependency;
      dependency.name = recordName(which % 16 % (count + 1), count, which / 16 % 4);
      dependency.required = byteAt(data, size, at + 1) & 1;
      dependency.order = int8_t(byteAt(data, size, at + 2));
      options.dependencies.push_back(dependency);
    }
    SPodSourceFile own;
    own.name = "A" + std::to_string(i) + ".TXT";
    own.data = {uint8_t('0' + i)};
    SPodSourceFile common;
    common.name = "COMMON.TXT";
    common.data = {uint8_t('0' + i)};
    std::string error;
    if (!writePodFile(archiveName(i).c_str(), options, {own, common}, error)) std::abort();
  }
}

std::string baseName(const char* path) {
  std::string name;
  splitPath(path, nullptr, nullptr, &name, nullptr);
  return name;
}

int positionOf(const CPod& pods, const char* name) {
  const std::string wanted = baseName(name);
  for (int i = 0; i < pods.count(); ++i)
    if (comparePodNames(baseName(pods.archive(i)->path()).c_str(), wanted.c_str()) == 0) return i;
  return -1;
}

// Every archive is listed once, and a name is found in the first that holds it.
void checkList(CPod& pods) {
  if (pods.count() < 0 || pods.count() > kMaxMountedPods) std::abort();
  for (int i = 0; i < pods.count(); ++i) {
    if (!pods.archive(i)) std::abort();
    for (int j = 0; j < i; ++j)
      if (pods.archive(i) == pods.archive(j) || comparePodNames(pods.archive(i)->path(), pods.archive(j)->path()) == 0)
        std::abort();
  }
  SFileInfo info;
  std::snprintf(info.name, sizeof info.name, "common.txt");
  const int found = pods.find(&info);
  int first = -1;
  for (int i = 0; i < pods.count() && first < 0; ++i)
    if (pods.archive(i)->lookup("COMMON.TXT") >= 0) first = i;
  if ((found == 1) != (first >= 0)) std::abort();
  if (first >= 0 && std::string(info.physicalPath) != pods.archive(first)->path()) std::abort();
}

// After an ordering: every required archive is there and every rule holds.
void checkOrder(CPod& pods) {
  for (int i = 0; i < pods.count(); ++i) {
    CPodFile* archive = pods.archive(i);
    for (int d = 0; d < archive->dependencyCount(); ++d) {
      SPodDependencyRecord record;
      archive->getDependencyRecord(d, &record);
      const int other = positionOf(pods, record.name);
      if (record.required && other < 0) std::abort();
      if (other < 0 || other == i || record.order == 0) continue;
      if (record.order < 0 ? other > i : other < i) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Mount traces would flood the fuzzer's output.
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CInFuzzFolder here;
  writeArchives(data, size);
  {
    FILE* list = std::fopen("pod.ini", "wb");
    if (!list) std::abort();
    if (size > kDescriptionBytes) {
      const size_t length = size - kDescriptionBytes;
      if (std::fwrite(data + kDescriptionBytes, 1, length, list) != length) std::abort();
    }
    std::fclose(list);
  }

  CTruckPod pods;
  std::string error;
  if (!pods.mountAll(error) && error.empty()) std::abort();
  checkList(pods);

  const int before = pods.count();
  if (pods.tryOrderByDependencies(error)) {
    checkOrder(pods);
  } else if (error.empty()) {
    std::abort();
  }
  if (pods.count() > before) std::abort();
  checkList(pods);
  return 0;
}
