/*
 * Lays out an archive as one block of bytes in memory and, on request, saves that block to disk.
 * collectPodFolder walks a folder into a sorted list of files, buildPodImage checks the limits and
 * hands a list to the builder for the chosen version, and writePodFile stores the result. The POD
 * builders share one pattern: zeros go out where a value is not known yet, and checksums are
 * patched in once the bytes they cover are final. The public functions return false with the
 * reason in error.
 */
#include "foundation/files/pod_writer.h"

#include <algorithm>
#include <cstdio>

#include "foundation/io/byte_order.h"
#include "foundation/io/crc32.h"
#include "foundation/files/pod_file_internal.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"

namespace {

// Appends text zero-padded to width bytes; false when it does not fit with
// its terminator.
bool putText(CByteWriter& w, const std::string& text, size_t width) {
  // One byte of the field is kept for the terminator: with a width of 80, 79 characters pass and
  // get one zero, 80 are refused. A zero inside the text is refused too, since a reader would stop
  // there. Nothing has been written when this returns false.
  if (text.size() >= width || text.find('\0') != std::string::npos) return false;
  w.bytes(text.data(), text.size());
  for (size_t i = text.size(); i < width; ++i) w.u8(0);
  return true;
}

bool fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// Runs before a builder writes anything, so the later name writes need no check of their own.
bool checkNames(const std::vector<SPodSourceFile>& files, size_t width, std::string& error) {
  for (const SPodSourceFile& f : files)
    if (f.name.size() >= width || f.name.find('\0') != std::string::npos)
      return fail(error, formatString("name too long for this layout (at most %zu characters): %s",
                                      width - 1, f.name.c_str()));
  return true;
}

uint32_t crcOf(const std::vector<uint8_t>& data, size_t from, size_t length) {
  return crc32Update(kCrc32Start, data.data() + from, length);
}

// POD3 puts the file data right after the header and the directory behind it, followed by names,
// dependencies and audit records. Each section's start is noted as it is reached, and the lengths
// for the checksums are the differences between those starts.
bool buildPod3(const SPodWriteOptions& o, const std::vector<SPodSourceFile>& files,
               CByteWriter& w, std::string& error) {
  if (!checkNames(files, kPodMaxNameLength, error)) return false;
  w.bytes(kPod3Magic, 4);
  w.u32(0);  // header checksum, filled last
  if (!putText(w, o.comment, kPodCommentSize)) return fail(error, "comment too long (at most 79 characters)");
  w.s32(int32_t(files.size()));
  w.s32(int32_t(o.audits.size()));
  w.s32(o.firstOrder);
  w.s32(o.secondOrder);
  if (!putText(w, o.author, kPodCommentSize)) return fail(error, "author too long (at most 79 characters)");
  if (!putText(w, o.copyright, kPodCommentSize))
    return fail(error, "copyright too long (at most 79 characters)");
  const size_t directoryField = w.data().size();
  for (int i = 0; i < 6; ++i) w.u32(0);  // directory offset .. audit checksum, filled below

  std::vector<uint32_t> offsets;
  offsets.reserve(files.size());
  for (const SPodSourceFile& f : files) {
    offsets.push_back(uint32_t(w.data().size()));
    w.bytes(f.data.data(), f.data.size());
  }

  const size_t directory = w.data().size();
  // Offsets count from the start of the name block and include each terminator: after "A.TXT" at 0
  // the next name starts at 6.
  uint32_t nameOffset = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const SPodSourceFile& f = files[i];
    w.u32(nameOffset);
    w.u32(uint32_t(f.data.size()));
    w.u32(offsets[i]);
    w.s32(f.time);
    w.u32(crc32Update(kCrc32Start, f.data.data(), f.data.size()));
    nameOffset += uint32_t(f.name.size() + 1);
  }
  for (const SPodSourceFile& f : files) w.bytes(f.name.c_str(), f.name.size() + 1);
  const size_t dependencies = w.data().size();
  for (const SPodDependency& d : o.dependencies) {
    if (!putText(w, d.name, kPodDependencyNameSize))
      return fail(error, "dependency name too long (at most 255 characters): " + d.name);
    w.s32(d.required);
    w.s32(d.order);
  }
  const size_t audits = w.data().size();
  for (const PodAuditRecord& a : o.audits) w.bytes(a.data(), a.size());
  const size_t end = w.data().size();

  w.patchU32(directoryField, uint32_t(directory));
  w.patchU32(directoryField + 4, crcOf(w.data(), directory, dependencies - directory));
  w.patchU32(directoryField + 8, nameOffset);
  w.patchU32(directoryField + 12, uint32_t(o.dependencies.size()));
  w.patchU32(directoryField + 16, crcOf(w.data(), dependencies, audits - dependencies));
  w.patchU32(directoryField + 20, crcOf(w.data(), audits, end - audits));
  // Has to come last: it covers the header from byte 8 on, including the six fields just patched.
  // Bytes 0 to 7, the magic and this checksum itself, stay out.
  w.patchU32(4, crcOf(w.data(), 8, kPod3HeaderSize - 8));
  return true;
}

// POD2 has its directory and names ahead of the data, so data offsets are worked out before any
// data is written.
bool buildPod2(const SPodWriteOptions& o, const std::vector<SPodSourceFile>& files,
               CByteWriter& w, std::string& error) {
  if (!checkNames(files, kPodMaxNameLength, error)) return false;
  w.bytes(kPod2Magic, 4);
  w.u32(0);  // archive checksum, filled last
  if (!putText(w, o.comment, kPodCommentSize)) return fail(error, "comment too long (at most 79 characters)");
  w.s32(int32_t(files.size()));
  w.s32(int32_t(o.audits.size()));

  size_t nameBytes = 0;
  for (const SPodSourceFile& f : files) nameBytes += f.name.size() + 1;
  // Names of 1 and 2 characters take 2 + 3 = 5 bytes, so the first file starts 5 bytes after the
  // last directory entry, and if it holds 10 bytes the second starts 10 further on.
  size_t dataOffset = kPod2HeaderSize + kPodEntrySize * files.size() + nameBytes;
  uint32_t nameOffset = 0;
  for (const SPodSourceFile& f : files) {
    w.u32(nameOffset);
    w.u32(uint32_t(f.data.size()));
    w.u32(uint32_t(dataOffset));
    w.s32(f.time);
    w.u32(crc32Update(kCrc32Start, f.data.data(), f.data.size()));
    nameOffset += uint32_t(f.name.size() + 1);
    dataOffset += f.data.size();
  }
  for (const SPodSourceFile& f : files) w.bytes(f.name.c_str(), f.name.size() + 1);
  for (const SPodSourceFile& f : files) w.bytes(f.data.data(), f.data.size());
  for (const PodAuditRecord& a : o.audits) w.bytes(a.data(), a.size());
  w.patchU32(4, crcOf(w.data(), 8, w.data().size() - 8));
  return true;
}

bool buildPod1(const SPodWriteOptions& o, const std::vector<SPodSourceFile>& files,
               CByteWriter& w, std::string& error) {
  if (!checkNames(files, kPod1NameSize, error)) return false;
  w.s32(int32_t(files.size()));
  // The comment field's last 4 bytes hold the archive checksum.
  if (!putText(w, o.comment, kPodCommentSize - 4)) return fail(error, "comment too long (at most 75 characters)");
  w.u32(0);
  size_t dataOffset = kPod1HeaderSize + kPod1EntrySize * files.size();
  for (const SPodSourceFile& f : files) {
    putText(w, f.name, kPod1NameSize);
    w.u32(uint32_t(f.data.size()));
    w.u32(uint32_t(dataOffset));
    dataOffset += f.data.size();
  }
  for (const SPodSourceFile& f : files) w.bytes(f.data.data(), f.data.size());
  // Only the bytes behind the header are summed; the file count and the comment are not covered.
  w.patchU32(kPod1ChecksumOffset, crcOf(w.data(), kPod1HeaderSize, w.data().size() - kPod1HeaderSize));
  return true;
}

// Like version 1 in layout, with the time and a checksum added to each entry, but with no checksum
// over the whole archive.
bool buildEpd(const SPodWriteOptions& o, const std::vector<SPodSourceFile>& files,
              CByteWriter& w, std::string& error) {
  if (!checkNames(files, kEpdNameSize, error)) return false;
  w.u32(0);
  if (!putText(w, o.comment, kEpdCommentSize)) return fail(error, "comment too long (at most 255 characters)");
  w.s32(int32_t(files.size()));
  w.u32(0);
  w.u32(0);
  size_t dataOffset = kEpdHeaderSize + kEpdEntrySize * files.size();
  for (const SPodSourceFile& f : files) {
    putText(w, f.name, kEpdNameSize);
    w.u32(uint32_t(f.data.size()));
    w.u32(uint32_t(dataOffset));
    w.s32(f.time);
    w.u32(crc32Update(kCrc32Start, f.data.data(), f.data.size()));
    dataOffset += f.data.size();
  }
  for (const SPodSourceFile& f : files) w.bytes(f.data.data(), f.data.size());
  return true;
}

bool readDiskFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = plat::openFile(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) out.insert(out.end(), block, block + got);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Calls itself for each subfolder and carries two paths, one for the disk and one for the archive.
// Below the folder "mods", a file read from "mods/DATA/TRUCK.INI" is stored as "DATA\TRUCK.INI".
// The first failure ends the whole walk.
bool collectInto(const std::string& folder, const std::string& prefix,
                 std::vector<SPodSourceFile>& files, std::string& error, int depth) {
  // The top folder is depth 0, so 64 levels of subfolders below it are accepted and the next one
  // is an error.
  if (depth > 64) return fail(error, "folders nested too deeply: " + folder);
  std::vector<plat::FolderEntry> entries;
  if (!plat::listFolder((folder + "/*").c_str(), entries))
    return fail(error, "cannot list folder " + folder);
  for (const plat::FolderEntry& e : entries) {
    std::string path = folder + "/" + e.name;
    std::string name = prefix.empty() ? e.name : prefix + "\\" + e.name;
    if (e.stat.isFolder) {
      if (!collectInto(path, name, files, error, depth + 1)) return false;
      continue;
    }
    SPodSourceFile f;
    f.name = name;
    f.time = int32_t(e.stat.mtime);
    if (!readDiskFile(path, f.data)) return fail(error, "cannot read " + path);
    files.push_back(std::move(f));
  }
  return true;
}

}  // namespace

bool buildPodImage(const SPodWriteOptions& options, const std::vector<SPodSourceFile>& files,
                   std::vector<uint8_t>& image, std::string& error) {
  // Cleared first, so the caller gets an empty image on failure.
  image.clear();
  if (files.size() > size_t(kPodMaxEntries))
    return fail(error, formatString("too many files (at most %d)", kPodMaxEntries));
  // The sum is kept in 64 bits and tested before the builders narrow sizes and offsets to 32 bits.
  uint64_t total = 0;
  for (const SPodSourceFile& f : files) total += f.data.size() + f.name.size() + kEpdEntrySize;
  for (const PodAuditRecord& a : options.audits) total += a.size();
  total += options.dependencies.size() * kPodDependencySize + kPod3HeaderSize;
  if (total > uint64_t(INT32_MAX)) return fail(error, "archive would exceed 2 GB");

  CByteWriter w;
  bool ok = false;
  switch (options.version) {
    case 300: ok = buildPod3(options, files, w, error); break;
    case 200: ok = buildPod2(options, files, w, error); break;
    case 1: ok = buildPod1(options, files, w, error); break;
    case 0: ok = buildEpd(options, files, w, error); break;
    default: return fail(error, formatString("unknown archive version %d", options.version));
  }
  if (!ok) return false;
  image = std::move(w.data());
  return true;
}

bool writePodFile(const char* path, const SPodWriteOptions& options,
                  const std::vector<SPodSourceFile>& files, std::string& error) {
  std::vector<uint8_t> image;
  if (!buildPodImage(options, files, image, error)) return false;
  std::string temporary = std::string(path) + ".tmp";
  FILE* f = plat::openFile(temporary.c_str(), "wb");
  if (!f) return fail(error, formatString("cannot create %s", temporary.c_str()));
  bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  // fclose comes first in the expression so that the file is closed even after a short write. Its
  // result counts, as buffered bytes may be written out only then.
  written = (std::fclose(f) == 0) && written;
  if (!written || !plat::renameFile(temporary.c_str(), path)) {
    plat::removeFile(temporary.c_str());
    return fail(error, formatString("cannot write %s", path));
  }
  return true;
}

bool collectPodFolder(const char* folder, std::vector<SPodSourceFile>& files, std::string& error) {
  files.clear();
  plat::FileStat st;
  if (!folder || !plat::statFile(folder, st) || !st.isFolder)
    return fail(error, formatString("no such folder: %s", folder ? folder : ""));
  if (!collectInto(folder, "", files, error, 0)) return false;
  // Byte order, so capitals sort before small letters, and the archive does not depend on the
  // order in which the folder was listed.
  std::sort(files.begin(), files.end(),
            [](const SPodSourceFile& a, const SPodSourceFile& b) { return a.name < b.name; });
  return true;
}
