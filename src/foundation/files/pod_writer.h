// Writing POD archives: the packer's side of pod_file. Builds archives in the
// POD3, POD2, version-1 and ".epd" layouts, with every checksum filled in,
// from files held in memory or collected from a disk folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One file to store: its relative name as the archive keeps it
// ("DATA\TRUCK.INI"), its bytes and its time stamp.
struct SPodSourceFile {
  std::string name;
  std::vector<uint8_t> data;
  int32_t time = 0;  // seconds since 1 January 1970
};

// A POD3 dependency record: the named archive is required when required is
// non-zero; order < 0 puts it before this archive, order > 0 after it.
struct SPodDependency {
  std::string name;
  int32_t required = 0;
  int32_t order = 0;
};

constexpr int kPodAuditRecordSize = 312;
using PodAuditRecord = std::array<uint8_t, kPodAuditRecordSize>;

// What to write besides the files.
struct SPodWriteOptions {
  int version = 300;  // 300 POD3, 200 POD2, 1 version 1, 0 ".epd"
  std::string comment;
  std::string author;     // POD3 only
  std::string copyright;  // POD3 only
  int32_t firstOrder = 1000;   // POD3 only
  int32_t secondOrder = 1000;  // POD3 only
  std::vector<SPodDependency> dependencies;  // POD3 only
  std::vector<PodAuditRecord> audits;        // POD3 and POD2
};

// Builds the archive image in memory. Files keep the given order. False with
// the reason when a name or field does not fit its layout.
bool buildPodImage(const SPodWriteOptions& options, const std::vector<SPodSourceFile>& files,
                   std::vector<uint8_t>& image, std::string& error);

// Builds the archive and writes it to a disk path (through a temporary file
// renamed into place, so a failed write never leaves half an archive).
bool writePodFile(const char* path, const SPodWriteOptions& options,
                  const std::vector<SPodSourceFile>& files, std::string& error);

// Collects every file below a disk folder, sorted by name; names are relative
// to the folder with "\" between folder names.
bool collectPodFolder(const char* folder, std::vector<SPodSourceFile>& files, std::string& error);
