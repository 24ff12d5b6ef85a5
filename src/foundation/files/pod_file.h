// One mounted POD archive: a single file holding many files under relative
// path names, with a directory kept in memory sorted by name.
//
// Four layouts are read: "POD3", "POD2", the untagged version 1 and ".epd"
// (chosen by the file extension). The archive file is not kept open; a
// lookup answers with a file-information record that points into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SFileInfo;

// One file of the archive as held in memory.
struct SPodEntry {
  const char* name = nullptr;  // points into the archive's name block
  int32_t size = 0;            // bytes of data
  int32_t offset = 0;          // data start from the beginning of the archive
  int32_t time = 0;            // seconds since 1970
  uint32_t crc = 0;            // CRC-32 of the data (0 for version 1)
};

// A POD3 dependency record.
struct SPodDependencyRecord {
  char name[256] = {};   // archive name, compared by file name without folder and extension
  int32_t required = 0;  // non-zero: the named archive must be mounted
  int32_t order = 0;     // < 0: the named archive comes before this one; > 0: after it
};

class CPodFile {
 public:
  enum : int { kVersionPod3 = 300, kVersionPod2 = 200, kVersion1 = 1, kVersionEpd = 0 };
  static constexpr int kAuditRecordSize = 312;

  // An empty, unmounted archive.
  CPodFile();
  ~CPodFile();
  CPodFile(const CPodFile&) = delete;
  CPodFile& operator=(const CPodFile&) = delete;

  // Reads and checks the archive's header and directory. 1 on success; 0 with
  // the reason in error (when given) and the archive left empty.
  int mount(const char* path, std::string* error = nullptr);
  // Releases the tables (unmounted again).
  void release();

  // Index of the entry whose name equals name without regard to case, or -1.
  int lookup(const char* name) const;
  // Fills a file-information record for entry index (the record's name is kept).
  void fillInfo(int index, SFileInfo* info) const;

  // Reads one dependency / audit record from the archive file (fatal on a bad
  // index or a read failure).
  void getDependencyRecord(int index, SPodDependencyRecord* out) const;
  void getAuditRecord(int index, uint8_t out[kAuditRecordSize]) const;

  // CRC-32 of one file's data, from the archive file.
  uint32_t computeOneFileCRC(int index) const;

  // Verifies every checksum the layout holds; false with the failures in
  // report (when given). ".epd" archives always fail.
  bool check(std::string* report = nullptr) const;
  // Recomputes the archive checksum of a POD2 or version-1 archive on disk and
  // stores it in the file; false when the file cannot be written.
  static bool writeChecksum(const char* path);

  // The mounted archive.
  int version() const { return mVersion; }  // 300, 200, 1, or 0 (".epd" or unmounted)
  bool isMounted() const { return mMounted; }
  const char* path() const { return mPath; }  // full disk path of the archive file
  int32_t archiveTime() const { return mArchiveTime; }
  const char* comment() const { return mComment; }
  const char* author() const { return mAuthor; }
  const char* copyright() const { return mCopyright; }
  int32_t firstOrder() const { return mFirstOrder; }
  int32_t secondOrder() const { return mSecondOrder; }
  int entryCount() const { return int(mEntries.size()); }
  const SPodEntry& entry(int index) const { return mEntries[size_t(index)]; }  // sorted by name
  int32_t dependencyCount() const { return mDependencyCount; }
  int32_t auditCount() const { return mAuditCount; }

 private:
  struct SMountState;
  bool readPod3(SMountState& m);
  bool readPod2(SMountState& m);
  bool readVersion1(SMountState& m);
  bool readEpd(SMountState& m);
  bool linkNames(SMountState& m);

  int mVersion = 0;
  bool mMounted = false;
  char mPath[256] = {};
  int32_t mArchiveTime = 0;
  char mComment[256] = {};
  char mAuthor[256] = {};
  char mCopyright[256] = {};
  int32_t mFirstOrder = 1000;
  int32_t mSecondOrder = 1000;
  std::vector<SPodEntry> mEntries;
  std::vector<char> mNameBlock;
  int32_t mAuditCount = 0;
  int32_t mAuditOffset = 0;
  int32_t mDependencyCount = 0;
  int32_t mDependencyOffset = 0;
  // POD3 directory and stored checksums (for check()).
  int32_t mDirectoryOffset = 0;
  uint32_t mHeaderChecksum = 0;
  uint32_t mDirectoryChecksum = 0;
  uint32_t mDependencyChecksum = 0;
  uint32_t mAuditChecksum = 0;
};

// Compares two archive names without regard to case (ASCII letters folded
// to lower case, then byte order): < 0, 0 or > 0.
int comparePodNames(const char* a, const char* b);
