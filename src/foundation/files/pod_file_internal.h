// Layout constants of the POD archive formats, shared by the reader
// (pod_file.cpp) and the writer (pod_writer.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char kPod3Magic[4] = {'P', 'O', 'D', '3'};
inline constexpr char kPod2Magic[4] = {'P', 'O', 'D', '2'};

constexpr int32_t kPodMaxEntries = 9999999;     // largest entry count of every layout
constexpr size_t kPodCommentSize = 80;          // comment, author and copyright of POD3/POD2
constexpr size_t kPodMaxNameLength = 256;       // POD3/POD2 names: at most 255 characters
constexpr size_t kPodEntrySize = 20;            // POD3/POD2 file entry
constexpr size_t kPodMaxNameBytesPerEntry = 256;
constexpr size_t kPodDependencyNameSize = 256;
constexpr size_t kPodDependencySize = 264;      // name, required rule, order rule
constexpr size_t kPodAuditSize = 312;

constexpr size_t kPod3HeaderSize = 288;
constexpr size_t kPod3ChecksumStart = 8;        // header checksum covers bytes 8 to 287
constexpr size_t kPod2HeaderSize = 96;
constexpr size_t kPod2ChecksumStart = 8;        // archive checksum covers offset 8 to the end

constexpr size_t kPod1HeaderSize = 84;
constexpr size_t kPod1EntrySize = 40;
constexpr size_t kPod1NameSize = 32;
constexpr size_t kPod1ChecksumOffset = 80;      // last 4 bytes of the comment field
constexpr int32_t kPod1MaxFileSize = 999999999;

constexpr size_t kEpdHeaderSize = 272;
constexpr size_t kEpdCommentOffset = 4;
constexpr size_t kEpdCommentSize = 256;
constexpr size_t kEpdCountOffset = 260;
constexpr size_t kEpdEntrySize = 80;
constexpr size_t kEpdNameSize = 64;
