/*
 * Tests reading, checking and writing of archives in four layouts, told apart by version numbers
 * 300, 200, 1 and 0. Archives are built in memory with image() or on disk with writeArchive(),
 * some are then altered at fixed byte offsets, and CPodFile::mount() must either accept them or
 * give a reason. Mounting validates structure but not checksums, so damaged file data still mounts
 * and is found only by check(). The parameterized tests run once per layout, while the others pin
 * down offsets, limits and messages that belong to particular layouts. Calls that end the process
 * are run as death tests.
 */
#include "foundation/files/pod_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "foundation/io/crc32.h"
#include "foundation/files/file_layer.h"
#include "foundation/files/pod_file_internal.h"
#include "pod_test_support.h"
#include "support/temp_dir.h"

using podtest::archiveName;
using podtest::asString;
using podtest::file;
using podtest::image;
using podtest::sampleFiles;
using podtest::writeArchive;

namespace {

// The two reasons separate content from reading: this one is expected where a stored value breaks
// a rule, the next where a count or offset sends a read past the end of the file.
const char* const kCorrupt = "File is corrupt";
const char* const kIoError = "I/O Error accessing file, or file is corrupt";

// Computes the CRC one bit at a time, highest bit first, starting from all ones and with no final
// inversion. It shares no code with crc32Update(), so an error there cannot hide by appearing on
// both sides of a comparison.
uint32_t bitwiseCrc(const uint8_t* data, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= uint32_t(data[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
  }
  return crc;
}

struct SLayout {
  int version;
  const char* label;
};
// Version 0 has to be stored under an ".epd" name, because the extension selects that layout;
// archiveName() supplies a fitting name for each version.
const SLayout kLayouts[] = {{300, "POD3"}, {200, "POD2"}, {1, "version 1"}, {0, "epd"}};

// GoogleTest finds this overload through the argument's type and prints the label; without it,
// failure messages would show the raw bytes of the struct.
void PrintTo(const SLayout& layout, std::ostream* os) { *os << layout.label; }

// GoogleTest builds a new fixture for each test and parameter, so archives written by one layout's
// run are not seen by another.
class PodFileLayouts : public ::testing::TestWithParam<SLayout> {
 protected:
  TempDir dir;
};

// GoogleTest accepts only letters, digits and underscores in parameter names, so the label
// "version 1" with its space cannot serve here. The names must also differ from each other.
std::string layoutName(const ::testing::TestParamInfo<SLayout>& info) {
  switch (info.param.version) {
    case 300: return "Pod3";
    case 200: return "Pod2";
    case 1: return "Version1";
    default: return "Epd";
  }
}

// Mounts bytes written to a file of the given name; returns the result and the reason.
int mountBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) {
  dir.write(name, asString(bytes));
  CPodFile pod;
  // Clears text left by an earlier call; otherwise a successful mount would fail the check below
  // that success leaves the reason empty.
  error.clear();
  int r = pod.mount(dir.file(name).c_str(), &error);
  if (r) {
    EXPECT_TRUE(error.empty());
  }
  return r;
}

}  // namespace

TEST_P(PodFileLayouts, MountsAndFindsEveryFileWithoutRegardToCase) {
  const int version = GetParam().version;
  const auto files = sampleFiles();
  SPodWriteOptions options;
  options.comment = "test archive";
  const std::string path = writeArchive(dir, archiveName(version), version, files, options);
  // Keeps the raw archive so that the offsets reported by fillInfo() can be compared with the
  // bytes really on disk.
  const std::string bytes = dir.read(archiveName(version));

  CPodFile pod;
  std::string error;
  // The assertion stops the test on a failed mount, since the checks that follow index into the
  // directory.
  ASSERT_EQ(pod.mount(path.c_str(), &error), 1) << error;
  EXPECT_EQ(pod.version(), version);
  EXPECT_EQ(pod.entryCount(), 3);
  EXPECT_STREQ(pod.comment(), "test archive");

  // Sorted by name at mount, whatever the stored order.
  EXPECT_STREQ(pod.entry(0).name, "DATA\\ALPHA.INI");
  EXPECT_STREQ(pod.entry(1).name, "DATA\\ZEBRA.TXT");
  EXPECT_STREQ(pod.entry(2).name, "README.TXT");

  for (const SPodSourceFile& f : files) {
    std::string mixed = f.name;
    // Lowers the letters at even positions only, so "README.TXT" becomes "rEaDmE.TxT". The cast to
    // unsigned char is needed because tolower() is undefined for negative values other than EOF.
    for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = char(std::tolower(static_cast<unsigned char>(mixed[i])));
    int index = pod.lookup(mixed.c_str());
    ASSERT_GE(index, 0) << mixed;
    EXPECT_EQ(pod.lookup(f.name.c_str()), index);

    SFileInfo info;
    // fillInfo() must leave the name alone, so a marker is put there first and checked afterwards.
    std::strcpy(info.name, "kept as the caller set it");
    pod.fillInfo(index, &info);
    EXPECT_STREQ(info.name, "kept as the caller set it");
    EXPECT_STREQ(info.physicalPath, pod.path());
    EXPECT_EQ(info.inArchive, 1);
    EXPECT_EQ(info.size, int32_t(f.data.size()));
    // Cuts the entry out of the archive by its reported offset and size, which proves that both
    // point at the stored data and not merely that they look plausible.
    EXPECT_EQ(bytes.substr(size_t(info.offset), size_t(info.size)), asString(f.data));
    EXPECT_EQ(info.secondTime, pod.archiveTime());
    // Version 1 and ".epd" entries carry the archive's time; version 1 has no CRCs.
    bool ownTimes = version == 300 || version == 200;
    EXPECT_EQ(info.time, ownTimes ? f.time : pod.archiveTime());
    uint32_t crc = crc32Update(kCrc32Start, f.data.data(), f.data.size());
    // entry().crc is the value from the directory and is 0 for version 1, while
    // computeOneFileCRC() works from the data and so gives the real CRC in all four layouts.
    EXPECT_EQ(pod.entry(index).crc, version == 1 ? 0u : crc);
    EXPECT_EQ(pod.computeOneFileCRC(index), crc);
  }
  // A lookup needs the whole name: neither a missing extension nor one extra character may match
  // "DATA\\ALPHA.INI", and an empty name finds nothing.
  EXPECT_EQ(pod.lookup("DATA\\ALPHA"), -1);
  EXPECT_EQ(pod.lookup("DATA\\ALPHA.INI2"), -1);
  EXPECT_EQ(pod.lookup(""), -1);
}

// A count of zero is valid, not corrupt; lookup must cope with an empty directory and return -1.
TEST_P(PodFileLayouts, ArchiveWithoutFilesMountsAndFindsNothing) {
  const int version = GetParam().version;
  const std::string path = writeArchive(dir, archiveName(version), version, {});
  CPodFile pod;
  ASSERT_EQ(pod.mount(path.c_str()), 1);
  EXPECT_EQ(pod.entryCount(), 0);
  EXPECT_EQ(pod.lookup("README.TXT"), -1);
}

TEST_P(PodFileLayouts, EveryTruncationFailsWithAReason) {
  const int version = GetParam().version;
  const std::vector<uint8_t> whole = image(version, sampleFiles());
  // Tries all the shorter lengths from 0 to one byte less than the whole, so the cut falls inside
  // the header, the directory, the names and the data in turn.
  for (size_t length = 0; length < whole.size(); ++length) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(length));
    std::string error;
    ASSERT_EQ(mountBytes(dir, archiveName(version), cut, error), 0) << "length " << length;
    // Either reason is allowed because the cut decides which comes first: a read that runs short,
    // or a check of an entry against the shortened file.
    EXPECT_TRUE(error == kCorrupt || error == kIoError) << "length " << length << ": " << error;
  }
}

TEST_P(PodFileLayouts, BinaryGarbageNeverCrashes) {
  const int version = GetParam().version;
  const std::vector<uint8_t> valid = image(version, sampleFiles());
  // The seed is fixed for each layout, for example 317 for POD3, and the standard defines the
  // generator's output, so a failing round can be repeated.
  std::mt19937 rng(uint32_t(version) + 17);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = valid;
    int flips = 1 + int(rng() % 8);
    // Replaces one to eight bytes at random positions. A position may repeat or receive its old
    // value, so a round can leave the archive valid; that is why the test accepts both outcomes of
    // the mount.
    for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = uint8_t(rng());
    std::string error;
    CPodFile pod;
    dir.write(archiveName(version), asString(bytes));
    if (pod.mount(dir.file(archiveName(version)).c_str(), &error)) {
      // Whatever mounted must be consistent: every name found, every entry inside the file.
      for (int i = 0; i < pod.entryCount(); ++i) {
        // Compares names, not indices: damage can make two names equal, and lookup may then return
        // the other entry.
        ASSERT_EQ(comparePodNames(pod.entry(pod.lookup(pod.entry(i).name)).name, pod.entry(i).name), 0);
        // The sum is formed in 64 bits, since a 32-bit offset plus size could overflow and pass as
        // a small number.
        ASSERT_LE(int64_t(pod.entry(i).offset) + pod.entry(i).size, int64_t(bytes.size()));
      }
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST_P(PodFileLayouts, ANewMountReplacesTheOldContent) {
  const int version = GetParam().version;
  const std::string first = writeArchive(dir, archiveName(version), version, sampleFiles());
  CPodFile pod;
  ASSERT_EQ(pod.mount(first.c_str()), 1);
  // The second archive holds one file under another path, so anything found from the first would
  // be left over from the earlier mount. Version 0 again needs the ".epd" extension.
  const std::string second =
      writeArchive(dir, version == 0 ? "other.epd" : "other.pod", version, {file("ONLY.TXT", "x")});
  ASSERT_EQ(pod.mount(second.c_str()), 1);
  EXPECT_EQ(pod.entryCount(), 1);
  EXPECT_EQ(pod.lookup("README.TXT"), -1);
  EXPECT_GE(pod.lookup("only.txt"), 0);

  // A failed mount leaves the archive empty.
  std::string error;
  EXPECT_EQ(pod.mount(dir.file("missing.pod").c_str(), &error), 0);
  EXPECT_EQ(error, "File not found");
  EXPECT_FALSE(pod.isMounted());
  EXPECT_EQ(pod.entryCount(), 0);
  EXPECT_EQ(pod.lookup("only.txt"), -1);
}

TEST_P(PodFileLayouts, PackerArchivesPassTheCheck) {
  const int version = GetParam().version;
  const std::string path = writeArchive(dir, archiveName(version), version, sampleFiles());
  CPodFile pod;
  ASSERT_EQ(pod.mount(path.c_str()), 1);
  std::string report;
  // ".epd" archives hold no archive checksum and always fail.
  EXPECT_EQ(pod.check(&report), version != 0) << report;
}

// Runs the suite once per row of kLayouts, giving test names that end in Pod3, Pod2, Version1 or
// Epd.
INSTANTIATE_TEST_SUITE_P(AllLayouts, PodFileLayouts, ::testing::ValuesIn(kLayouts), layoutName);

TEST(PodFile, FindsEntryStoredInCapitals) {
  TempDir dir;
  const std::string path = writeArchive(dir, "caps.pod", 300, {file("TRUCKS\\BIGFOOT.TRK", "wheels")});
  CPodFile pod;
  ASSERT_EQ(pod.mount(path.c_str()), 1);
  // Index 0 is exact here because the archive holds a single entry.
  EXPECT_EQ(pod.lookup("Trucks\\BigFoot.trk"), 0);
  EXPECT_EQ(pod.lookup("trucks\\bigfoot.trk"), 0);
}

TEST(PodFile, NamesSortWithLettersFoldedToLowerCase) {
  // "_" (0x5F) lies between the capitals and the small letters: folded to lower
  // case, letters sort after it.
  EXPECT_LT(comparePodNames("A_", "AB"), 0);
  EXPECT_GT(comparePodNames("AB", "a_"), 0);
  EXPECT_EQ(comparePodNames("Data\\File", "DATA\\FILE"), 0);
  // With equal leading letters the shorter name comes first, whatever the case of either.
  EXPECT_LT(comparePodNames("ABC", "abcd"), 0);

  TempDir dir;
  const std::string path = writeArchive(dir, "sort.pod", 200, {file("AB", "1"), file("A_", "2"), file("a[", "3")});
  CPodFile pod;
  ASSERT_EQ(pod.mount(path.c_str()), 1);
  // The stored order AB, A_, a[ must turn into a[, A_, AB, as the second characters compare as
  // 0x5B, 0x5F and 0x62. Lookup has to use the same ordering as the sort, which the loop below
  // tries with the case changed.
  EXPECT_STREQ(pod.entry(0).name, "a[");
  EXPECT_STREQ(pod.entry(1).name, "A_");
  EXPECT_STREQ(pod.entry(2).name, "AB");
  for (const char* name : {"ab", "a_", "A["}) EXPECT_GE(pod.lookup(name), 0) << name;
}

TEST(PodFile, UpperCaseEpdExtensionSelectsThatLayoutEvenWithPod3Magic) {
  TempDir dir;
  std::vector<uint8_t> bytes = image(0, sampleFiles());
  std::memcpy(bytes.data(), "POD3", 4);  // bytes 0-3 of the ".epd" header are not read
  // The bytes now carry the POD3 mark while the name ends in capital ".EPD"; the extension must
  // win, and its case must not matter.
  dir.write("LEVEL.EPD", asString(bytes));
  CPodFile pod;
  std::string error;
  ASSERT_EQ(pod.mount(dir.file("LEVEL.EPD").c_str(), &error), 1) << error;
  EXPECT_EQ(pod.version(), CPodFile::kVersionEpd);
  EXPECT_EQ(pod.entryCount(), 3);
}

TEST(PodFile, Pod3HeaderFieldsAndRecords) {
  TempDir dir;
  SPodWriteOptions options;
  options.comment = "levels";
  options.author = "the level team";
  options.copyright = "(c) nobody";
  options.firstOrder = 5;
  options.secondOrder = 7;
  options.dependencies = {{"base.pod", 1, -1}, {"c:\\game\\extra.pod", 0, 1}};
  PodAuditRecord audit{};
  // Fills the record with 0, 7, 14 and so on, wrapping at 256 (index 37 gives 259, stored as 3),
  // so a record read from a shifted position would not match.
  for (size_t i = 0; i < audit.size(); ++i) audit[i] = uint8_t(i * 7);
  // The second record is all zeros and so differs from the first; reading index 0 must return the
  // patterned one.
  options.audits = {audit, PodAuditRecord{}};
  const std::string path = writeArchive(dir, "records.pod", 300, sampleFiles(), options);

  CPodFile pod;
  ASSERT_EQ(pod.mount(path.c_str()), 1);
  EXPECT_STREQ(pod.author(), "the level team");
  EXPECT_STREQ(pod.copyright(), "(c) nobody");
  EXPECT_EQ(pod.firstOrder(), 5);
  EXPECT_EQ(pod.secondOrder(), 7);
  ASSERT_EQ(pod.dependencyCount(), 2);
  ASSERT_EQ(pod.auditCount(), 2);

  SPodDependencyRecord record;
  // Record 1 is read before record 0 to show that the position comes from the index and not from
  // the previous read.
  pod.getDependencyRecord(1, &record);
  EXPECT_STREQ(record.name, "c:\\game\\extra.pod");
  EXPECT_EQ(record.required, 0);
  EXPECT_EQ(record.order, 1);
  pod.getDependencyRecord(0, &record);
  EXPECT_STREQ(record.name, "base.pod");
  EXPECT_EQ(record.required, 1);
  EXPECT_EQ(record.order, -1);

  uint8_t read[CPodFile::kAuditRecordSize];
  pod.getAuditRecord(0, read);
  EXPECT_EQ(0, std::memcmp(read, audit.data(), audit.size()));
  EXPECT_TRUE(pod.check());

  // Other layouts keep the order values at 1000.
  const std::string pod2 = writeArchive(dir, "records2.pod", 200, sampleFiles(), options);
  // Reuses the mounted object, so the values 5 and 7 from the POD3 archive must be replaced by
  // 1000 and its two dependencies must be gone. Audit records, in contrast, exist in this layout
  // too.
  ASSERT_EQ(pod.mount(pod2.c_str()), 1);
  EXPECT_EQ(pod.firstOrder(), 1000);
  EXPECT_EQ(pod.secondOrder(), 1000);
  EXPECT_EQ(pod.dependencyCount(), 0);
  ASSERT_EQ(pod.auditCount(), 2);
  pod.getAuditRecord(0, read);
  EXPECT_EQ(0, std::memcmp(read, audit.data(), audit.size()));
}

// EXPECT_EXIT runs its statement in a child process, so the exit does not end the test and pod
// stays mounted for the next case.
TEST(PodFileDeathTest, RecordReadersRejectBadIndices) {
  TempDir dir;
  const std::string path = writeArchive(dir, "plain.pod", 300, sampleFiles());
  CPodFile pod;
  ASSERT_EQ(pod.mount(path.c_str()), 1);
  SPodDependencyRecord record;
  uint8_t audit[CPodFile::kAuditRecordSize];
  // The archive was written without dependencies, so even index 0 is out of range. In the pattern
  // the question mark is escaped because it would otherwise be an operator.
  EXPECT_EXIT(pod.getDependencyRecord(0, &record), ::testing::ExitedWithCode(1),
              "CPodFile::getDependencyRecord - invalid index.  Pod not mounted\\?");
  EXPECT_EXIT(pod.getAuditRecord(-1, audit), ::testing::ExitedWithCode(1),
              "CPodFile::getAuditRecord - invalid index.  Pod not mounted\\?");
  // Three entries make 0 to 2 valid, so 3 is the first index past the end.
  EXPECT_EXIT(pod.computeOneFileCRC(3), ::testing::ExitedWithCode(1), "CPodFile::computeOneFileCRC - invalid index");
  CPodFile empty;
  EXPECT_EXIT(empty.getDependencyRecord(0, &record), ::testing::ExitedWithCode(1), "Pod not mounted");
}

// ---------------------------------------------------------------- malformed archives

namespace {

// One deliberate fault in a packer-made archive and the reason it must give.
struct SFault {
  const char* label;
  int version;
  // Changes the image in place. The lambdas in the table capture nothing, which is what lets them
  // convert to a plain function pointer.
  void (*apply)(std::vector<uint8_t>& bytes);
  const char* reason;
};

void setLE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { writeLE32(bytes.data() + at, value); }
uint32_t getLE32(const std::vector<uint8_t>& bytes, size_t at) { return readLE32(bytes.data() + at); }
// The directory's position is read from the header at byte 264. Its records are 20 bytes long,
// with the name offset at +0, the data size at +4 and the data offset at +8.
size_t pod3Directory(const std::vector<uint8_t>& b) { return getLE32(b, 264); }

// The limits follow from the three sample files: a POD3 name block needs at least 3 bytes and at
// most 3 * 256 = 768, so 2 and 769 fall just outside. In the huge-count case the name block size
// is raised along with the count to keep that ratio valid, so the failure comes from reading.
// Entries start at 96 in POD2, 84 in version 1 and 272 in ".epd", with 20, 40 and 80 bytes each.
const SFault kFaults[] = {
    {"POD3 count above the limit", 300, [](auto& b) { setLE32(b, 88, 10000000); }, kCorrupt},
    {"POD3 negative count", 300, [](auto& b) { setLE32(b, 88, uint32_t(-1)); }, kCorrupt},
    {"POD3 huge count in a small file", 300, [](auto& b) { setLE32(b, 88, 9999999); setLE32(b, 272, 9999999); },
     kIoError},
    {"POD3 name block smaller than one byte per entry", 300, [](auto& b) { setLE32(b, 272, 2); }, kCorrupt},
    {"POD3 name block above 256 bytes per entry", 300, [](auto& b) { setLE32(b, 272, 769); }, kCorrupt},
    {"POD3 directory past the end", 300, [](auto& b) { setLE32(b, 264, uint32_t(b.size())); }, kIoError},
    {"POD3 negative directory offset", 300, [](auto& b) { setLE32(b, 264, 0x80000000u); }, kCorrupt},
    {"POD3 name offset outside the name block", 300,
     [](auto& b) { setLE32(b, pod3Directory(b) + 20, 5000); }, kCorrupt},
    {"POD3 negative name offset", 300, [](auto& b) { setLE32(b, pod3Directory(b), uint32_t(-3)); }, kCorrupt},
    {"POD3 last name without terminator", 300,
     [](auto& b) {
       // The names follow the three 20-byte records, hence 60.
       size_t names = pod3Directory(b) + 60;
       size_t size = getLE32(b, 272);
       // Overwrites the last byte of the name block, which is the terminator of the last name;
       // reading that name would otherwise run out of the block.
       b[names + size - 1] = 'X';
     },
     kCorrupt},
    {"POD3 data past the end of the archive", 300,
     [](auto& b) { setLE32(b, pod3Directory(b) + 4, uint32_t(b.size())); }, kCorrupt},
    {"POD3 negative data offset", 300, [](auto& b) { setLE32(b, pod3Directory(b) + 8, uint32_t(-100)); },
     kCorrupt},
    {"POD3 offset and size overflowing 32 bits", 300,
     [](auto& b) {
       // Both values are valid positive 32-bit numbers, but their sum, 0xFFFFFFE0, is -32 as a
       // signed 32-bit value and would slip under the file size. The check has to add them in a
       // wider type.
       setLE32(b, pod3Directory(b) + 4, 0x7FFFFFF0u);
       setLE32(b, pod3Directory(b) + 8, 0x7FFFFFF0u);
     },
     kCorrupt},
    {"POD3 dependency records beyond 32-bit offsets", 300, [](auto& b) { setLE32(b, 276, 0x7FFFFFFFu); },
     kCorrupt},
    {"POD3 negative dependency count", 300, [](auto& b) { setLE32(b, 276, uint32_t(-1)); }, kCorrupt},
    {"POD3 negative audit count", 300, [](auto& b) { setLE32(b, 92, uint32_t(-1)); }, kCorrupt},
    {"POD2 count above the limit", 200, [](auto& b) { setLE32(b, 88, 10000001); }, kCorrupt},
    {"POD2 huge count in a small file", 200, [](auto& b) { setLE32(b, 88, 9999999); }, kIoError},
    {"POD2 first data offset inside the entries", 200, [](auto& b) { setLE32(b, 96 + 8, 100); }, kCorrupt},
    {"POD2 data past the end of the archive", 200,
     [](auto& b) { setLE32(b, 96 + 40 + 4, uint32_t(b.size())); }, kCorrupt},
    {"POD2 name offset outside the name block", 200, [](auto& b) { setLE32(b, 96 + 20, 0x10000); }, kCorrupt},
    {"version 1 negative count", 1, [](auto& b) { setLE32(b, 0, uint32_t(-5)); }, kCorrupt},
    {"version 1 huge count in a small file", 1, [](auto& b) { setLE32(b, 0, 9999999); }, kIoError},
    {"version 1 name without terminator", 1, [](auto& b) { std::memset(b.data() + 84, 'N', 32); }, kCorrupt},
    {"version 1 data ending past the archive", 1,
     [](auto& b) { setLE32(b, 84 + 36, uint32_t(b.size()) - 2); }, kCorrupt},
    {"version 1 data inside the header", 1, [](auto& b) { setLE32(b, 84 + 36, 83); }, kCorrupt},
    {"version 1 size above the limit", 1, [](auto& b) { setLE32(b, 84 + 32, 1000000000); }, kCorrupt},
    {"epd huge count", 0, [](auto& b) { setLE32(b, 260, 0x7FFFFFFF); }, kCorrupt},
    {"epd name without terminator", 0, [](auto& b) { std::memset(b.data() + 272 + 80, 'E', 64); }, kCorrupt},
    {"epd data past the end", 0, [](auto& b) { setLE32(b, 272 + 68, uint32_t(b.size())); }, kCorrupt},
};

}  // namespace

TEST(PodFile, MalformedArchivesFailWithTheirReason) {
  TempDir dir;
  for (const SFault& fault : kFaults) {
    // Builds a new image for each row so that faults do not add up. The stored checksums are left
    // as they were, since mounting does not look at them.
    std::vector<uint8_t> bytes = image(fault.version, sampleFiles());
    fault.apply(bytes);
    std::string error;
    EXPECT_EQ(mountBytes(dir, archiveName(fault.version), bytes, error), 0) << fault.label;
    EXPECT_EQ(error, fault.reason) << fault.label;
  }
}

// The dependency and audit records are read only when asked for; counts that
// run past the end of the archive leave its files readable, and the record
// reader stops on the short read.
TEST(PodFileDeathTest, RecordsPastTheEndLeaveTheFilesReadable) {
  TempDir dir;
  // The cases set a record count for an archive that was built without such records. Counts as
  // large as 1000 still mount, unlike the 0x7FFFFFFF in the fault table, whose record positions no
  // longer fit in 32 bits.
  struct SCase {
    const char* label;
    int version;
    size_t countAt;
    uint32_t count;
    bool dependency;  // else an audit record is read
  };
  const SCase cases[] = {
      {"POD3 dependency count 3", 300, 276, 3, true},
      {"POD3 dependency count 1000", 300, 276, 1000, true},
      {"POD3 audit count 5", 300, 92, 5, false},
      {"POD2 audit count 2", 200, 92, 2, false},
  };
  const auto files = sampleFiles();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> bytes = image(c.version, files);
    setLE32(bytes, c.countAt, c.count);
    const std::string name = archiveName(c.version);
    dir.write(name, asString(bytes));
    CPodFile pod;
    std::string error;
    ASSERT_EQ(pod.mount(dir.file(name).c_str(), &error), 1) << error;
    EXPECT_EQ(pod.entryCount(), 3);
    for (const SPodSourceFile& f : files) {
      const int index = pod.lookup(f.name.c_str());
      ASSERT_GE(index, 0) << f.name;
      // The file data must still be readable and correct, not just listed in the directory.
      EXPECT_EQ(pod.computeOneFileCRC(index), crc32Update(kCrc32Start, f.data.data(), f.data.size()));
    }
    if (c.dependency) {
      // The count is reported as stored, so a caller cannot take it as proof that the records
      // exist.
      EXPECT_EQ(pod.dependencyCount(), int(c.count));
      SPodDependencyRecord record;
      // Index 0 is within the stored count, so the reader passes its index check and stops at the
      // read itself, with a different message from that for a bad index.
      EXPECT_EXIT(pod.getDependencyRecord(0, &record), ::testing::ExitedWithCode(1),
                  "CPodFile::getDependencyRecord - error reading .*" + name);
    } else {
      EXPECT_EQ(pod.auditCount(), int(c.count));
      uint8_t audit[CPodFile::kAuditRecordSize];
      EXPECT_EXIT(pod.getAuditRecord(0, audit), ::testing::ExitedWithCode(1),
                  "CPodFile::getAuditRecord - error reading .*" + name);
    }
  }
}

TEST(PodFile, Version1EntriesHoldAtMost999999999Bytes) {
  // A sparse archive large enough for the biggest entry: only the header
  // and the directory are read at mount.
  TempDir dir;
  struct Case {
    int32_t size;
    bool mounts;
  };
  for (const Case& c : {Case{999999999, true}, Case{1000000000, false}}) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> bytes = image(1, {file("BIG.DAT", "x")});
    // In version 1 the first entry starts at byte 84, with its size at +32 and its data offset at
    // +36.
    const int32_t offset = int32_t(getLE32(bytes, 84 + 36));
    setLE32(bytes, 84 + 32, uint32_t(c.size));
    dir.write("big.pod", asString(bytes));
    // Extends the file to exactly offset plus size. Without this both sizes would fail for running
    // past the end, and the test would not show that 1000000000 is refused by the size limit
    // itself.
    std::filesystem::resize_file(dir.file("big.pod"), uintmax_t(offset) + uintmax_t(c.size));
    CPodFile pod;
    std::string error;
    EXPECT_EQ(pod.mount(dir.file("big.pod").c_str(), &error), c.mounts ? 1 : 0);
    if (c.mounts) {
      ASSERT_EQ(pod.entryCount(), 1);
      EXPECT_EQ(pod.entry(0).size, 999999999);
    } else {
      EXPECT_EQ(error, kCorrupt);
    }
  }
}

TEST(PodFile, MissingAndUnreadableFiles) {
  TempDir dir;
  CPodFile pod;
  std::string error;
  EXPECT_EQ(pod.mount(dir.file("nothing.pod").c_str(), &error), 0);
  EXPECT_EQ(error, "File not found");
  EXPECT_EQ(pod.mount("", &error), 0);
  EXPECT_EQ(error, "File not found");
  // Both pointers may be null: a missing path is an ordinary failure, and the reason is simply not
  // delivered.
  EXPECT_EQ(pod.mount(nullptr, nullptr), 0);
  // A folder is no archive.
  EXPECT_EQ(pod.mount(dir.path().c_str(), &error), 0);
  // Only the presence of a reason is required here, not its wording.
  EXPECT_FALSE(error.empty());
}

// ---------------------------------------------------------------- checksums

TEST(PodFile, StoredChecksumsAreCrc32Mpeg2OfTheCoveredBytes) {
  const std::vector<uint8_t> pod3 = image(300, sampleFiles());
  // The POD3 header checksum at byte 4 covers bytes 8 to 287, so it leaves out itself and the mark
  // before it.
  EXPECT_EQ(readLE32(pod3.data() + 4), bitwiseCrc(pod3.data() + 8, 280));
  const size_t directory = readLE32(pod3.data() + 264);
  const size_t nameBytes = readLE32(pod3.data() + 272);
  // The directory checksum covers the three 20-byte records together with the name block behind
  // them, but no file data.
  EXPECT_EQ(readLE32(pod3.data() + 268), bitwiseCrc(pod3.data() + directory, 3 * 20 + nameBytes));

  const std::vector<uint8_t> pod2 = image(200, sampleFiles());
  // In POD2 a single checksum covers everything after it up to the end of the file, so a change in
  // any later byte shows.
  EXPECT_EQ(readLE32(pod2.data() + 4), bitwiseCrc(pod2.data() + 8, pod2.size() - 8));

  const std::vector<uint8_t> v1 = image(1, sampleFiles());
  // Version 1 keeps its checksum at byte 80, after the count and comment; neither of these is
  // covered, because the sum starts at byte 84.
  EXPECT_EQ(readLE32(v1.data() + 80), bitwiseCrc(v1.data() + 84, v1.size() - 84));

  // Each entry's CRC is that of its data.
  const uint8_t* entry = pod2.data() + 96;
  // A POD2 entry holds the size at +4, the data offset at +8 and the CRC at +16; the first stored
  // entry is taken as the sample.
  EXPECT_EQ(readLE32(entry + 16), bitwiseCrc(pod2.data() + readLE32(entry + 8), readLE32(entry + 4)));
}

TEST(PodFile, CheckFindsDamage) {
  TempDir dir;
  struct SDamage {
    const char* label;
    int version;
    // Picks the byte to damage from the finished image, since some positions depend on its length
    // or on the directory offset.
    size_t (*where)(const std::vector<uint8_t>& b);
    const char* reportText;
  };
  // The expected text shows which check must notice the damage. POD3 file data lies outside the
  // header and directory checksums, so only the entry's own CRC can reveal it and the file is
  // named. With two files the POD3 names start 40 bytes into the directory, and one more byte
  // reaches the second letter of the first name.
  const SDamage damages[] = {
      {"POD3 file data", 300, [](const auto&) { return size_t(kPod3HeaderSize + 1); }, "README.TXT"},
      {"POD3 comment", 300, [](const auto&) { return size_t(20); }, "Header checksum"},
      {"POD3 name block", 300, [](const auto& b) { return size_t(readLE32(b.data() + 264) + 40 + 1); },
       "Directory checksum"},
      {"POD2 file data", 200, [](const auto& b) { return b.size() - 1; }, "!!!CRC CHECK FAILED!! on these files:"},
      {"POD2 comment", 200, [](const auto&) { return size_t(9); }, "Archive CRC check failed"},
      {"version 1 file data", 1, [](const auto& b) { return b.size() - 3; }, "Archive CRC check failed"},
  };
  for (const SDamage& d : damages) {
    // Data of the first stored file (README.TXT sorts last but is written first).
    std::vector<SPodSourceFile> files = {file("README.TXT", "hello archive"), file("DATA\\A.TXT", "abc")};
    std::vector<uint8_t> bytes = image(d.version, files);
    // XOR with a value other than zero changes the byte whatever it held, so the damage is
    // certain.
    bytes[d.where(bytes)] ^= 0x5A;
    dir.write("damaged.pod", asString(bytes));
    CPodFile pod;
    // The mount must succeed in spite of the damage; finding it is the task of check().
    ASSERT_EQ(pod.mount(dir.file("damaged.pod").c_str()), 1) << d.label;
    std::string report;
    EXPECT_FALSE(pod.check(&report)) << d.label;
    EXPECT_NE(report.find(d.reportText), std::string::npos) << d.label << ": " << report;
  }
}

TEST(PodFile, AuditMismatchIsExcusedOnlyForOldArchives) {
  TempDir dir;
  SPodWriteOptions options;
  options.audits = {PodAuditRecord{}};
  std::vector<uint8_t> bytes = image(300, sampleFiles(), options);
  // Flips one bit in the last byte of the archive, where the audit record ends.
  bytes[bytes.size() - 1] ^= 1;  // inside the audit record
  dir.write("audit.pod", asString(bytes));
  const std::string path = dir.file("audit.pod");

  CPodFile pod;
  ASSERT_EQ(pod.mount(path.c_str()), 1);
  std::string report;
  EXPECT_FALSE(pod.check(&report));
  EXPECT_NE(report.find("Audit"), std::string::npos) << report;

  // The file's time decides: at 983055021 the audit mismatch is still excused, at 983055022 it is
  // not. The archive is mounted again after each change so that the new time applies.
  ASSERT_TRUE(setFileTime(path.c_str(), 983055021));
  ASSERT_EQ(pod.mount(path.c_str()), 1);
  EXPECT_TRUE(pod.check(&report)) << report;
  ASSERT_TRUE(setFileTime(path.c_str(), 983055022));
  ASSERT_EQ(pod.mount(path.c_str()), 1);
  EXPECT_FALSE(pod.check(&report));
}

TEST(PodFile, ChecksumWriterRepairsPod2AndVersion1) {
  TempDir dir;
  for (int version : {200, 1}) {
    std::vector<uint8_t> bytes = image(version, sampleFiles());
    const size_t storedAt = version == 200 ? 4 : 80;
    const uint32_t good = readLE32(bytes.data() + storedAt);
    // XOR with 0xFFFF always gives a different value, so the first check is bound to fail. The
    // correct sum is kept in good for comparison after the repair.
    writeLE32(bytes.data() + storedAt, good ^ 0xFFFF);
    dir.write("sum.pod", asString(bytes));
    const std::string path = dir.file("sum.pod");

    CPodFile pod;
    ASSERT_EQ(pod.mount(path.c_str()), 1);
    EXPECT_FALSE(pod.check());
    // The writer is a static call that works on the file, not on pod, so the result is read back
    // from disk and the archive is mounted again before the second check.
    ASSERT_TRUE(CPodFile::writeChecksum(path.c_str()));
    const std::string repaired = dir.read("sum.pod");
    EXPECT_EQ(readLE32(reinterpret_cast<const uint8_t*>(repaired.data()) + storedAt), good) << version;
    ASSERT_EQ(pod.mount(path.c_str()), 1);
    EXPECT_TRUE(pod.check()) << version;
  }
}

TEST(PodFileDeathTest, ChecksumWriterRefusesOtherLayouts) {
  TempDir dir;
  const std::string pod3 = writeArchive(dir, "three.pod", 300, sampleFiles());
  // This archive is valid and mounts, so it is the layout alone that is refused. The second call
  // fails earlier, as there is no file whose version could be read.
  EXPECT_EXIT(CPodFile::writeChecksum(pod3.c_str()), ::testing::ExitedWithCode(1), "Invalid pod version for .*: 300");
  EXPECT_EXIT(CPodFile::writeChecksum(dir.file("none.pod").c_str()), ::testing::ExitedWithCode(1),
              "Can't mount .*none.pod to check version");
}

// ---------------------------------------------------------------- writer limits

TEST(PodWriter, RejectsWhatTheLayoutCannotHold) {
  struct SCase {
    const char* label;
    int version;
    std::string name;
    std::string comment;
  };
  // The name cases are one character too long once the terminator is counted: 32 characters need
  // 33 bytes in a 32-byte field. The version-1 comment ends where the checksum at byte 80 begins,
  // so 76 characters leave no room for its terminator.
  const SCase cases[] = {
      {"version-1 name of 32 characters", 1, std::string(32, 'N'), ""},
      {"epd name of 64 characters", 0, std::string(64, 'N'), ""},
      {"POD3 name of 256 characters", 300, std::string(256, 'N'), ""},
      {"POD2 comment of 80 characters", 200, "A", std::string(80, 'c')},
      {"version-1 comment over the checksum", 1, "A", std::string(76, 'c')},
      {"unknown layout", 7, "A", ""},
  };
  for (const SCase& c : cases) {
    SPodWriteOptions options;
    options.version = c.version;
    options.comment = c.comment;
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(buildPodImage(options, {file(c.name, "x")}, out, error)) << c.label;
    EXPECT_FALSE(error.empty()) << c.label;
  }
  // The longest names that fit are accepted and read back.
  TempDir dir;
  // Each length is one less than the rejected one above, so together they fix the limit exactly.
  // POD2 names are not tried here.
  for (auto [version, length] : {std::pair{1, 31}, std::pair{0, 63}, std::pair{300, 255}}) {
    const std::string name(size_t(length), 'L');
    const std::string path = writeArchive(dir, archiveName(version), version, {file(name, "x")});
    CPodFile pod;
    ASSERT_EQ(pod.mount(path.c_str()), 1) << version;
    EXPECT_EQ(pod.lookup(name.c_str()), 0) << version;
  }
}

TEST(PodWriter, CollectsAFolderTree) {
  TempDir dir;
  dir.write("src/b.txt", "bee");
  dir.write("src/a/deep/c.dat", "sea");
  dir.write("src/a/d.ini", "dee");
  std::vector<SPodSourceFile> files;
  std::string error;
  ASSERT_TRUE(collectPodFolder(dir.file("src").c_str(), files, error)) << error;
  ASSERT_EQ(files.size(), 3u);
  // Names are relative to the given folder, use backslashes and come in order of the full name:
  // "a\\d.ini" precedes "a\\deep\\c.dat" because "." sorts before "e".
  EXPECT_EQ(files[0].name, "a\\d.ini");
  EXPECT_EQ(files[1].name, "a\\deep\\c.dat");
  EXPECT_EQ(files[2].name, "b.txt");
  EXPECT_EQ(asString(files[1].data), "sea");
  EXPECT_GT(files[0].time, 0);
  std::vector<SPodSourceFile> none;
  EXPECT_FALSE(collectPodFolder(dir.file("nope").c_str(), none, error));

  SPodWriteOptions options;
  ASSERT_TRUE(writePodFile(dir.file("tree.pod").c_str(), options, files, error)) << error;
  CPodFile pod;
  ASSERT_EQ(pod.mount(dir.file("tree.pod").c_str()), 1);
  // The entry keeps index 1 because the collected order is already the order that mounting sorts
  // into.
  EXPECT_EQ(pod.lookup("A\\DEEP\\C.DAT"), 1);
  // The writer does not create missing folders; it reports failure instead.
  EXPECT_FALSE(writePodFile(dir.file("no/such/folder/x.pod").c_str(), options, files, error));
}
