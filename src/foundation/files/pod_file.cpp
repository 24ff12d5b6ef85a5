/*
 * Loads the directory of a POD archive into memory and then serves name lookups, record reads and
 * checksum tests from it. mount() picks one of four readers by extension or tag; the reader checks
 * the header and fills the entries, the name block and the name offsets. linkNames() then turns
 * the offsets into pointers, and a sort by comparePodNames() gives the order on which the binary
 * search in lookup() rests. The stream is closed when mounting ends, so later reads open the file
 * again through mPath at the offsets kept from the header.
 */
#include "foundation/files/pod_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "foundation/io/byte_order.h"
#include "foundation/io/crc32.h"
#include "foundation/system/fatal_error.h"
#include "foundation/files/file_layer.h"
#include "foundation/config/message_table.h"
#include "foundation/files/pod_file_internal.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"

namespace {

const char* const kUnknownError = "(Unknown error)";
const char* const kFileNotFound = "File not found";
const char* const kUnableToOpen = "Unable to open file '%s'";
const char* const kIoError = "I/O Error accessing file, or file is corrupt";
const char* const kCorrupt = "File is corrupt";
const char* const kOutOfMemory = "Out of memory";

// Archives older than this (24 February 2001, 22:50:21 UTC) were made before
// audit checksums were kept correctly; their audit mismatch is excused.
constexpr int32_t kLastTimeOfUncheckedAudits = 983055021;

// The translated text of a message; a "%s" in it is replaced by arg. The
// translation is never used as a format string.
std::string messageText(const char* text, const char* arg = nullptr) {
  std::string out = translateMessage(text);
  if (arg) {
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, arg);
  }
  return out;
}

// Copies a fixed-width text field (not necessarily terminated) into out.
void copyField(char* out, size_t outSize, const uint8_t* field, size_t width) {
  // A field with no zero byte is text over its whole width: 80 filled bytes give 80 characters and
  // a terminator. Longer text is cut to outSize - 1, so outSize must be at least 1.
  const void* end = std::memchr(field, 0, width);
  size_t n = end ? size_t(static_cast<const uint8_t*>(end) - field) : width;
  if (n >= outSize) n = outSize - 1;
  std::memcpy(out, field, n);
  out[n] = 0;
}

// Reads a header's text field of kPodCommentSize bytes at the reader's
// position into out, and moves past it; out is empty when the header ends first.
void readCommentField(CByteReader& r, char* out, size_t outSize) {
  uint8_t field[kPodCommentSize];
  if (r.bytes(field, sizeof field)) copyField(out, outSize, field, sizeof field);
  else if (outSize) out[0] = 0;
}

// True when the stretch offset..offset+size lies inside a file of fileSize bytes.
bool insideFile(int64_t offset, int64_t size, int64_t fileSize) {
  // The sum is taken in 64 bits, so two large 32-bit values from a damaged directory cannot wrap
  // round to a small one. An empty stretch starting exactly at the end of the file passes.
  return offset >= 0 && size >= 0 && offset + size <= fileSize;
}

// ASCII letters folded to lower case; every other byte unchanged.
constexpr std::array<unsigned char, 256> makeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[size_t(c)] = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
  return t;
}
constexpr std::array<unsigned char, 256> kFold = makeFoldTable();

void trace(const std::string& text) { gDebugStream.write(text.data(), int32_t(text.size())); }

}  // namespace

int comparePodNames(const char* a, const char* b) {
  const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
  for (;; ++pa, ++pb) {
    // Sorting and searching both rest on this order. Bytes compare as unsigned, and folding to
    // lower case puts '_' (95) before 'a' (97), so "A_B" comes before "AAB". A name that is the
    // start of another comes first, as its zero byte is the smallest.
    unsigned char ca = kFold[*pa];
    unsigned char cb = kFold[*pb];
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

// Everything a mount needs while it reads.
struct CPodFile::SMountState {
  CInStreamFile stream;
  int64_t fileSize = 0;
  std::vector<int32_t> nameOffsets;  // per entry, into mNameBlock
  const char* failure = kIoError;    // reason when a read step returns false

  bool read(void* buffer, size_t length) {
    // Nothing to read counts as success, so an archive without entries passes even though its
    // empty vectors may hand over a null buffer.
    if (length == 0) return true;
    if (length > size_t(INT32_MAX)) return false;
    return stream.read(buffer, int32_t(length)) == int32_t(length);
  }
  bool readBytes(std::vector<uint8_t>& out, size_t length) {
    // The readers test the length against the file size before they call this, so a damaged count
    // cannot ask for more memory than the archive has bytes.
    out.resize(length);
    return read(out.data(), length);
  }
  // Sets the reason and returns false, so a reader can leave with a single return statement;
  // mount() translates the reason later.
  bool corrupt() {
    failure = kCorrupt;
    return false;
  }
  bool ioError() {
    failure = kIoError;
    return false;
  }
};

CPodFile::CPodFile() = default;

CPodFile::~CPodFile() { release(); }

void CPodFile::release() {
  // Swapping with an empty vector gives the memory back, which clear() need not do. Entry and name
  // pointers handed out earlier are invalid from here on.
  std::vector<SPodEntry>().swap(mEntries);
  std::vector<char>().swap(mNameBlock);
  // Zero is also the version of ".epd" archives, so mMounted is what tells an unmounted archive
  // apart.
  mVersion = 0;
  mMounted = false;
  mPath[0] = 0;
  mArchiveTime = 0;
  mComment[0] = mAuthor[0] = mCopyright[0] = 0;
  // Only the POD3 reader sets the order values; archives of the other layouts keep 1000.
  mFirstOrder = mSecondOrder = 1000;
  mAuditCount = mAuditOffset = mDependencyCount = mDependencyOffset = 0;
  mDirectoryOffset = 0;
  mHeaderChecksum = mDirectoryChecksum = mDependencyChecksum = mAuditChecksum = 0;
}

int CPodFile::mount(const char* path, std::string* error) {
  // This clears mPath too, so path must not be this object's own path(); a caller that mounts
  // again needs a copy.
  release();
  if (!path) path = "";
  trace(formatString("Mounting POD %s...", path));

  std::string reason = messageText(kUnknownError);
  bool ok = false;
  try {
    SFileInfo info;
    copyText(info.name, sizeof info.name, path);
    if (!getDiskFileInfo(&info)) {
      reason = messageText(kFileNotFound);
    } else {
      copyText(mPath, sizeof mPath, info.physicalPath);
      // Also becomes the time of the files in version 1 and ".epd" archives, and decides in
      // check() whether an audit mismatch is excused.
      mArchiveTime = info.time;
      SMountState m;
      if (!m.stream.open(mPath, true)) {
        reason = messageText(kUnableToOpen, path);
      } else {
        m.fileSize = m.stream.size();
        std::string extension;
        splitPath(path, nullptr, nullptr, nullptr, &extension);
        bool read;
        // The extension is tested before the tag, so a file named .epd is read in that layout
        // whatever its first bytes are.
        if (compareExtensions(extension.c_str(), "epd") == 0) {
          read = readEpd(m);
        } else {
          uint8_t magic[4] = {};
          // The readers expect the header from its first byte, so the stream goes back to the
          // start. A file shorter than four bytes counts as untagged and fails in readVersion1()
          // on the header read.
          bool tagged = m.read(magic, 4) && m.stream.seek(0, kSeekSet);
          if (tagged && std::memcmp(magic, kPod3Magic, 4) == 0)
            read = readPod3(m);
          else if (tagged && std::memcmp(magic, kPod2Magic, 4) == 0)
            read = readPod2(m);
          else if (m.stream.seek(0, kSeekSet))
            read = readVersion1(m);
          else
            read = m.ioError();
        }
        if (read && !m.stream.isOpen()) read = m.ioError();
        m.stream.close();
        // Has to wait for the reader, because the name block may move while it grows. It works on
        // memory alone, so the stream can be closed by now.
        if (read) read = linkNames(m);
        if (read) {
          ok = true;
        } else {
          reason = messageText(m.failure);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    reason = messageText(kOutOfMemory);
  }

  // A reader may have filled part of the tables before it failed; releasing them leaves no
  // half-read archive behind.
  if (!ok) {
    release();
    trace(formatString("FAILED: %s\n", reason.c_str()));
    if (error) *error = reason;
    return 0;
  }
  // Must follow linkNames(), since the comparison reads the names. Entries with equal names stay
  // in directory order, and lookup() returns the first of them. From here on an index no longer
  // tells the position in the file's directory.
  std::stable_sort(mEntries.begin(), mEntries.end(), [](const SPodEntry& a, const SPodEntry& b) {
    return comparePodNames(a.name, b.name) < 0;
  });
  mMounted = true;
  trace(formatString(" '%s' mounted OK, %d files\n", path, entryCount()));
  return 1;
}

// POD3 and POD2 share the 20-byte entry; the names live in a separate block.
static bool parseTaggedEntries(const std::vector<uint8_t>& raw, size_t count, int64_t fileSize,
                               std::vector<SPodEntry>& entries, std::vector<int32_t>& nameOffsets) {
  CByteReader r(raw.data(), raw.size());
  entries.resize(count);
  nameOffsets.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // The order of these reads is the layout of the entry, four bytes per field. The data offset
    // therefore sits at byte 8, which readPod2() relies on.
    nameOffsets[i] = r.s32();
    entries[i].size = r.s32();
    entries[i].offset = r.s32();
    entries[i].time = r.s32();
    entries[i].crc = r.u32();
    if (!insideFile(entries[i].offset, entries[i].size, fileSize)) return false;
  }
  return r.ok();
}

bool CPodFile::readPod3(SMountState& m) {
  uint8_t header[kPod3HeaderSize];
  if (!m.read(header, sizeof header)) return m.ioError();
  CByteReader r(header, sizeof header);
  r.skip(4);
  mHeaderChecksum = r.u32();
  readCommentField(r, mComment, sizeof mComment);
  int32_t count = r.s32();
  mAuditCount = r.s32();
  mFirstOrder = r.s32();
  mSecondOrder = r.s32();
  readCommentField(r, mAuthor, sizeof mAuthor);
  readCommentField(r, mCopyright, sizeof mCopyright);
  mDirectoryOffset = r.s32();
  mDirectoryChecksum = r.u32();
  int32_t nameBlockSize = r.s32();
  mDependencyCount = r.s32();
  mDependencyChecksum = r.u32();
  mAuditChecksum = r.u32();
  mVersion = kVersionPod3;

  if (count < 0 || count > kPodMaxEntries) return m.corrupt();
  // The limits are 1 to 256 bytes per entry, the least being a lone zero byte: 2 entries allow a
  // block of 2 to 512 bytes, and no entries allow only an empty one.
  if (nameBlockSize < count || int64_t(nameBlockSize) > int64_t(count) * int64_t(kPodMaxNameBytesPerEntry))
    return m.corrupt();
  if (mDirectoryOffset < 0) return m.corrupt();
  const int64_t directoryBytes = int64_t(count) * int64_t(kPodEntrySize);
  // The names follow the entries directly, so both are tested as one stretch and the two reads
  // below need no seek between them.
  if (!insideFile(mDirectoryOffset, directoryBytes + nameBlockSize, m.fileSize)) return m.ioError();
  if (!m.stream.seek(mDirectoryOffset, kSeekSet)) return m.ioError();

  std::vector<uint8_t> raw;
  if (!m.readBytes(raw, size_t(directoryBytes))) return m.ioError();
  mNameBlock.resize(size_t(nameBlockSize));
  if (!m.read(mNameBlock.data(), mNameBlock.size())) return m.ioError();
  if (!parseTaggedEntries(raw, size_t(count), m.fileSize, mEntries, m.nameOffsets)) return m.corrupt();

  // The records are read only when asked for (a short read stops there), so
  // they may lie past the end; their counts and offsets must still be numbers
  // the 32-bit fields can hold.
  const int64_t dependencies = int64_t(mDirectoryOffset) + directoryBytes + nameBlockSize;
  // With the directory at 1000, 2 entries and 30 bytes of names, the dependency records start at
  // 1000 + 40 + 30 = 1070, and 3 of them put the audit records at 1070 + 792 = 1862. With a count
  // that is not negative the audit offset is never the smaller one, so testing it against
  // INT32_MAX covers both.
  const int64_t audits = dependencies + int64_t(mDependencyCount) * int64_t(kPodDependencySize);
  if (mDependencyCount < 0 || mAuditCount < 0 || audits > INT32_MAX) return m.corrupt();
  mDependencyOffset = int32_t(dependencies);
  mAuditOffset = int32_t(audits);
  return true;
}

bool CPodFile::readPod2(SMountState& m) {
  uint8_t header[kPod2HeaderSize];
  if (!m.read(header, sizeof header)) return m.ioError();
  CByteReader r(header, sizeof header);
  // Passes over the tag and the stored checksum at byte 4, which check() reads from the file
  // itself.
  r.skip(8);
  readCommentField(r, mComment, sizeof mComment);
  int32_t count = r.s32();
  mAuditCount = r.s32();
  mVersion = kVersionPod2;

  if (count < 0 || count > kPodMaxEntries) return m.corrupt();
  const int64_t directoryBytes = int64_t(count) * int64_t(kPodEntrySize);
  if (!insideFile(kPod2HeaderSize, directoryBytes, m.fileSize)) return m.ioError();
  std::vector<uint8_t> raw;
  if (!m.readBytes(raw, size_t(directoryBytes))) return m.ioError();

  // The name block fills the gap between the entries and the first file's data.
  int64_t nameBlockSize = 0;
  // The name block's size is worked out from the data offset of the first entry, at byte 8. With 2
  // entries and a first offset of 166 it is 166 - 96 - 40 = 30 bytes. Without entries there is no
  // offset to read, and the size stays 0.
  if (count > 0) nameBlockSize = int64_t(int32_t(readLE32(raw.data() + 8))) - int64_t(kPod2HeaderSize) - directoryBytes;
  if (nameBlockSize < count || nameBlockSize > int64_t(count) * int64_t(kPodMaxNameBytesPerEntry))
    return m.corrupt();
  if (!insideFile(int64_t(kPod2HeaderSize) + directoryBytes, nameBlockSize, m.fileSize)) return m.ioError();
  mNameBlock.resize(size_t(nameBlockSize));
  if (!m.read(mNameBlock.data(), mNameBlock.size())) return m.ioError();
  if (!parseTaggedEntries(raw, size_t(count), m.fileSize, mEntries, m.nameOffsets)) return m.corrupt();

  // The audit records follow the last file's data; like POD3's they are read
  // only when asked for.
  int64_t audits = int64_t(kPod2HeaderSize);
  // The entries are still in directory order, so back() is the last one listed; mount() sorts them
  // later. A last file of 200 bytes at 5000 puts the audit records at 5200; without entries they
  // follow the header at 96.
  if (count > 0) audits = int64_t(mEntries.back().offset) + mEntries.back().size;
  if (mAuditCount < 0 || audits > INT32_MAX) return m.corrupt();
  mAuditOffset = int32_t(audits);
  return true;
}

bool CPodFile::readVersion1(SMountState& m) {
  // A file with no known tag ends up here, so the limits below also decide whether it is taken for
  // an archive at all.
  uint8_t header[kPod1HeaderSize];
  if (!m.read(header, sizeof header)) return m.ioError();
  int32_t count = int32_t(readLE32(header));
  copyField(mComment, sizeof mComment, header + 4, kPodCommentSize);
  mVersion = kVersion1;

  if (count < 0 || count > kPodMaxEntries) return m.corrupt();
  const int64_t directoryBytes = int64_t(count) * int64_t(kPod1EntrySize);
  if (!insideFile(kPod1HeaderSize, directoryBytes, m.fileSize)) return m.ioError();
  std::vector<uint8_t> raw;
  if (!m.readBytes(raw, size_t(directoryBytes))) return m.ioError();

  mEntries.resize(size_t(count));
  m.nameOffsets.resize(size_t(count));
  for (size_t i = 0; i < size_t(count); ++i) {
    const uint8_t* e = raw.data() + i * kPod1EntrySize;
    // A name must end inside its 32 bytes; a field filled without a zero byte makes the archive
    // corrupt.
    const void* end = std::memchr(e, 0, kPod1NameSize);
    if (!end) return m.corrupt();
    SPodEntry& entry = mEntries[i];
    entry.size = int32_t(readLE32(e + kPod1NameSize));
    entry.offset = int32_t(readLE32(e + kPod1NameSize + 4));
    entry.time = mArchiveTime;
    entry.crc = 0;
    if (entry.size < 0 || entry.size > kPod1MaxFileSize || entry.offset < int32_t(kPod1HeaderSize) ||
        !insideFile(entry.offset, entry.size, m.fileSize))
      return m.corrupt();
    // The block's length before the name is added is the name's offset: "A.TXT" gets 0 and the
    // next name 6. A pointer taken now could be left dangling, as insert() may move the block.
    m.nameOffsets[i] = int32_t(mNameBlock.size());
    mNameBlock.insert(mNameBlock.end(), e, static_cast<const uint8_t*>(end) + 1);
  }
  mNameBlock.shrink_to_fit();
  return true;
}

bool CPodFile::readEpd(SMountState& m) {
  uint8_t header[kEpdHeaderSize];
  if (!m.read(header, sizeof header)) return m.ioError();
  // The comment fills bytes 4 to 259 and the count follows at 260; the other bytes of the 272-byte
  // header are not used.
  copyField(mComment, sizeof mComment, header + kEpdCommentOffset, kEpdCommentSize);
  int32_t count = int32_t(readLE32(header + kEpdCountOffset));
  mVersion = kVersionEpd;

  if (count < 0 || count > kPodMaxEntries) return m.corrupt();
  const int64_t directoryBytes = int64_t(count) * int64_t(kEpdEntrySize);
  if (!insideFile(kEpdHeaderSize, directoryBytes, m.fileSize)) return m.ioError();
  std::vector<uint8_t> raw;
  if (!m.readBytes(raw, size_t(directoryBytes))) return m.ioError();

  mEntries.resize(size_t(count));
  m.nameOffsets.resize(size_t(count));
  for (size_t i = 0; i < size_t(count); ++i) {
    const uint8_t* e = raw.data() + i * kEpdEntrySize;
    const void* end = std::memchr(e, 0, kEpdNameSize);
    if (!end) return m.corrupt();
    SPodEntry& entry = mEntries[i];
    entry.size = int32_t(readLE32(e + kEpdNameSize));
    entry.offset = int32_t(readLE32(e + kEpdNameSize + 4));
    entry.time = mArchiveTime;
    // The size is at 64 and the offset at 68; the four bytes at 72 are passed over, and the CRC at
    // 76 ends the 80-byte entry.
    entry.crc = readLE32(e + kEpdNameSize + 12);
    if (!insideFile(entry.offset, entry.size, m.fileSize)) return m.corrupt();
    m.nameOffsets[i] = int32_t(mNameBlock.size());
    mNameBlock.insert(mNameBlock.end(), e, static_cast<const uint8_t*>(end) + 1);
  }
  mNameBlock.shrink_to_fit();
  return true;
}

// Turns the name offsets into pointers; each name must start and end inside the block.
bool CPodFile::linkNames(SMountState& m) {
  const char* block = mNameBlock.data();
  const size_t blockSize = mNameBlock.size();
  for (size_t i = 0; i < mEntries.size(); ++i) {
    int32_t offset = m.nameOffsets[i];
    // For POD3 and POD2 the offset comes straight from the file. This test leaves the search below
    // at least one byte, and a zero found there keeps later string reads inside the block. The
    // pointers hold until release() or another mount.
    if (offset < 0 || size_t(offset) >= blockSize) return m.corrupt();
    if (!std::memchr(block + offset, 0, blockSize - size_t(offset))) return m.corrupt();
    mEntries[i].name = block + offset;
  }
  return true;
}

int CPodFile::lookup(const char* name) const {
  if (!name) return -1;
  // Finds the first entry not below name, which may be a greater one or the end, hence the
  // equality test after it.
  auto it = std::lower_bound(mEntries.begin(), mEntries.end(), name, [](const SPodEntry& e, const char* n) {
    return comparePodNames(e.name, n) < 0;
  });
  if (it == mEntries.end() || comparePodNames(it->name, name) != 0) return -1;
  return int(it - mEntries.begin());
}

void CPodFile::fillInfo(int index, SFileInfo* info) const {
  // A bad index leaves the record untouched. Otherwise it gets the archive's own path, with offset
  // telling where the file's data starts in it.
  if (!info || index < 0 || index >= entryCount()) return;
  const SPodEntry& e = mEntries[size_t(index)];
  copyText(info->physicalPath, sizeof info->physicalPath, mPath);
  info->offset = e.offset;
  info->size = e.size;
  info->time = e.time;
  info->secondTime = mArchiveTime;
  info->inArchive = 1;
}

void CPodFile::getDependencyRecord(int index, SPodDependencyRecord* out) const {
  // Only readPod3() sets a dependency count; for the other layouts it stays 0 and any index is
  // refused.
  if (index < 0 || index >= mDependencyCount)
    FATAL_ERROR("CPodFile::getDependencyRecord - invalid index.  Pod not mounted?");
  FILE* f = plat::openFile(mPath, "rb");
  if (!f) FATAL_ERROR("CPodFile::getDependencyRecord - can't open %s", mPath);
  uint8_t raw[kPodDependencySize];
  // With the records at 1070, index 2 starts at 1070 + 2 * 264 = 1598.
  bool ok = std::fseek(f, long(mDependencyOffset) + long(index) * long(kPodDependencySize), SEEK_SET) == 0 &&
            std::fread(raw, 1, sizeof raw, f) == sizeof raw;
  std::fclose(f);
  if (!ok) FATAL_ERROR("CPodFile::getDependencyRecord - error reading %s", mPath);
  if (out) {
    copyField(out->name, sizeof out->name, raw, kPodDependencyNameSize);
    out->required = int32_t(readLE32(raw + kPodDependencyNameSize));
    out->order = int32_t(readLE32(raw + kPodDependencyNameSize + 4));
  }
}

void CPodFile::getAuditRecord(int index, uint8_t out[kAuditRecordSize]) const {
  if (index < 0 || index >= mAuditCount) FATAL_ERROR("CPodFile::getAuditRecord - invalid index.  Pod not mounted?");
  FILE* f = plat::openFile(mPath, "rb");
  if (!f) FATAL_ERROR("CPodFile::getAuditRecord - can't open %s", mPath);
  // Callers size their buffer by kAuditRecordSize and this one uses kPodAuditSize; both are 312
  // and must stay equal, since the copy below takes this size.
  uint8_t raw[kPodAuditSize];
  bool ok = std::fseek(f, long(mAuditOffset) + long(index) * long(kPodAuditSize), SEEK_SET) == 0 &&
            std::fread(raw, 1, sizeof raw, f) == sizeof raw;
  std::fclose(f);
  if (!ok) FATAL_ERROR("CPodFile::getAuditRecord - error reading %s", mPath);
  if (out) std::memcpy(out, raw, sizeof raw);
}

uint32_t CPodFile::computeOneFileCRC(int index) const {
  // The index counts in name order, as in entry(), not in the order of the file's directory.
  if (index < 0 || index >= entryCount()) FATAL_ERROR("CPodFile::computeOneFileCRC - invalid index");
  FILE* f = plat::openFile(mPath, "rb");
  if (!f) FATAL_ERROR("CPodFile::computeOneFileCRC - can't open %s", mPath);
  const SPodEntry& e = mEntries[size_t(index)];
  uint32_t crc = kCrc32Start;
  crc32CFileRange(f, e.offset, e.size, crc);
  std::fclose(f);
  return crc;
}

namespace {

// Checksum of a stretch of the archive file, starting from kCrc32Start; false
// when it cannot be read.
bool crcOfStretch(const char* path, int64_t offset, int64_t size, uint32_t& crc) {
  crc = kCrc32Start;
  FILE* f = plat::openFile(path, "rb");
  if (!f) return false;
  bool ok = crc32CFileRange(f, offset, size, crc);
  std::fclose(f);
  return ok;
}

bool checkWholeArchive(const char* path, size_t storedAt, size_t from, std::string& report) {
  trace(formatString("Verifying CRC for %s...\n", path));
  uint8_t stored[4];
  FILE* f = plat::openFile(path, "rb");
  bool ok = f && std::fseek(f, long(storedAt), SEEK_SET) == 0 && std::fread(stored, 1, 4, f) == 4;
  if (f) std::fclose(f);
  uint32_t crc = 0;
  // The checksum starts behind the stored value, so it does not cover itself: POD2 stores it at 4
  // and starts at 8, version 1 stores it at 80 and starts at 84.
  if (!ok || !crc32NamedFile(path, int64_t(from), crc) || crc != readLE32(stored)) {
    report += formatString("Archive CRC check failed for %s\n", path);
    return false;
  }
  return true;
}

}  // namespace

bool CPodFile::check(std::string* report) const {
  std::string text;
  bool ok = true;
  switch (mVersion) {
    case kVersionPod3:
    case kVersionPod2: {
      trace("Checking individual file CRCs\n");
      std::string failed;
      for (int i = 0; i < entryCount(); ++i)
        if (computeOneFileCRC(i) != mEntries[size_t(i)].crc) failed += formatString("%s\n", mEntries[size_t(i)].name);
      // Damaged files end the check here; the checksums over the archive's tables or the whole
      // file are then not tested.
      if (!failed.empty()) {
        text = "!!!CRC CHECK FAILED!! on these files:\n" + failed;
        ok = false;
        break;
      }
      if (mVersion == kVersionPod2) {
        ok = checkWholeArchive(mPath, 4, kPod2ChecksumStart, text);
        break;
      }
      uint32_t crc = 0;
      auto compare = [&](int64_t offset, int64_t size, uint32_t stored, const char* what, bool excused) {
        if (!crcOfStretch(mPath, offset, size, crc) || crc != stored) {
          // Passes over a failed read as well as a mismatch.
          if (excused) return;
          text += formatString("%s checksum mismatch in %s\n", what, mPath);
          ok = false;
        }
      };
      compare(kPod3ChecksumStart, kPod3HeaderSize - kPod3ChecksumStart, mHeaderChecksum, "Header", false);
      // Runs up to the dependency records and so covers the entries together with the name block:
      // from 1000 to 1070 it is 70 bytes.
      compare(mDirectoryOffset, int64_t(mDependencyOffset) - mDirectoryOffset, mDirectoryChecksum, "Directory",
              false);
      compare(mDependencyOffset, int64_t(mDependencyCount) * int64_t(kPodDependencySize), mDependencyChecksum,
              "Dependency", false);
      compare(mAuditOffset, int64_t(mAuditCount) * int64_t(kPodAuditSize), mAuditChecksum, "Audit",
              mArchiveTime <= kLastTimeOfUncheckedAudits);
      break;
    }
    case kVersion1:
      ok = checkWholeArchive(mPath, kPod1ChecksumOffset, kPod1HeaderSize, text);
      break;
    case kVersionEpd:
    case 100:
      // An unmounted archive also has version 0 and gets this answer too.
      text = formatString("No checksum to verify in %s\n", mPath);
      ok = false;
      break;
    default:
      FATAL_ERROR("Invalid pod version for %s: %d", mPath, mVersion);
  }
  if (!text.empty()) trace(text);
  if (report) *report = text;
  return ok;
}

bool CPodFile::writeChecksum(const char* path) {
  trace(formatString("Computing CRC over entire pod: %s...\n", path ? path : ""));
  CPodFile pod;
  // Mounting supplies the layout and the full disk path, and tests the header and directory before
  // anything is written.
  if (!pod.mount(path)) FATAL_ERROR("Can't mount %s to check version", path ? path : "");
  size_t storedAt = 0;
  size_t from = 0;
  switch (pod.version()) {
    case kVersionPod2:
      storedAt = 4;
      from = kPod2ChecksumStart;
      break;
    case kVersion1:
      storedAt = kPod1ChecksumOffset;
      from = kPod1HeaderSize;
      break;
    case 100:
      return true;
    default:
      // This method stores one checksum over the archive, so POD3, with its four separate ones,
      // and ".epd" end here.
      FATAL_ERROR("Invalid pod version for %s: %d", path, pod.version());
  }
  uint32_t crc = 0;
  if (!crc32NamedFile(pod.path(), int64_t(from), crc)) return false;
  closeCachedFileHandles();
  uint8_t bytes[4];
  writeLE32(bytes, crc);
  // Mode "r+b" changes four bytes in place; "wb" would empty the archive.
  FILE* f = plat::openFile(pod.path(), "r+b");
  if (!f) return false;
  bool ok = std::fseek(f, long(storedAt), SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, f) == 4;
  // Buffered bytes may reach the disk only on closing, so the result of fclose counts too. It
  // stands first so that the file is closed even after a failed write.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}
