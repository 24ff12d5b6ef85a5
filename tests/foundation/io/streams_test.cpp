/*
 * Exercises the input and output streams over files, archive entries, memory and the debug trace,
 * then the line, scanf and printf functions built on them. File tests write their data into a
 * temporary folder, read it through a stream and compare content, position and end codes. Memory
 * streams supply the text for most of the formatting tests, so those need no files. The file
 * streams share a cache of open archive handles, which the fixture empties around each test so
 * that counts start from zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Every character of a stream until its end (or error), as text; the end
// code itself is appended as '$' (-1) or '!' (-2).
std::string drain(CInStream& in) {
  std::string s;
  for (;;) {
    int c = in.getChar();
    if (c == kStreamEnd) return s + '$';
    if (c == kStreamError) return s + '!';
    s += static_cast<char>(c);
  }
}

// Gives each file test its own temporary folder as the current one, so that names can be relative.
// mTemp must be declared before mFolder, which is built from its path. The handle cache outlives a
// single test, so it is emptied on entry and again in the destructor body, which runs before the
// members go and the folder with them.
class StreamFiles : public ::testing::Test {
 protected:
  StreamFiles() : mFolder(mTemp.path()) { closeCachedFileHandles(); }
  ~StreamFiles() override { closeCachedFileHandles(); }

  TempDir mTemp;
  ScopedCurrentFolder mFolder;
};

// ---------------------------------------------------------------- file input

TEST_F(StreamFiles, TextModeReadsCrAndCrLfAsOneLineFeed) {
  mTemp.write("t.txt", std::string("a\r\nb\rc\n", 7));
  CInStreamFile in;
  ASSERT_EQ(in.open("t.txt", false), 1);
  EXPECT_EQ(drain(in), "a\nb\nc\n$");
  // The position counts bytes of the file, not characters delivered: 7 bytes gave 6 characters,
  // because the CR LF pair came out as one.
  EXPECT_EQ(in.tell(), 7);
  EXPECT_EQ(in.isEof(), 1);

  // The same object is opened again without a close in between.
  ASSERT_EQ(in.open("t.txt", true), 1);
  EXPECT_EQ(drain(in), "a\r\nb\rc\n$") << "binary mode keeps every byte";
}

TEST_F(StreamFiles, UngetOfALineFeedStepsBackOverTheWholeCrLf) {
  mTemp.write("t.txt", "x\r\ny");
  CInStreamFile in;
  ASSERT_EQ(in.open("t.txt", false), 1);
  EXPECT_EQ(in.getChar(), 'x');
  EXPECT_EQ(in.peekChar(), '\n') << "peek shows the CR as a line feed";
  EXPECT_EQ(in.getChar(), '\n');
  // One byte for 'x' and two for the CR LF make 3. Putting the line feed back must return to 1; a
  // step of a single byte would stop at 2, between the CR and the LF.
  EXPECT_EQ(in.tell(), 3);
  EXPECT_EQ(in.ungetChar('\n'), 1);
  EXPECT_EQ(in.tell(), 1);
  EXPECT_EQ(in.getChar(), '\n');
  EXPECT_EQ(in.getChar(), 'y');

  // Only byte values can be put back, so the end code -1 and 256 are both refused.
  EXPECT_EQ(in.ungetChar(-1), 0);
  EXPECT_EQ(in.ungetChar(256), 0);
  ASSERT_TRUE(in.seek(0, kSeekSet));
  EXPECT_EQ(in.ungetChar('x'), 0) << "nothing before the start";
}

TEST_F(StreamFiles, WindowsAndUnixTextReadTheSame) {
  const std::string lines[] = {"first line", "", "  3 4.5 word", "last"};
  std::string lf, crlf;
  for (const std::string& l : lines) {
    lf += l + "\n";
    crlf += l + "\r\n";
  }
  mTemp.write("lf.txt", lf);
  mTemp.write("crlf.txt", crlf);
  for (const char* name : {"lf.txt", "crlf.txt"}) {
    SCOPED_TRACE(name);
    CInStreamFile in;
    ASSERT_EQ(in.open(name, false), 1);
    char buffer[64];
    // The result is the length without the line end. An empty line therefore gives 0, which stays
    // distinct from kStreamEnd after the last line.
    EXPECT_EQ(streamReadLine(&in, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "first line");
    EXPECT_EQ(streamReadLine(&in, buffer, sizeof buffer), 0);
    int a = 0;
    float b = 0;
    char word[8];
    // The line feed in the format consumes the line end after "word". Without it the next
    // streamReadLine would return the empty rest of this line instead of "last".
    EXPECT_EQ(streamScanf(&in, "%d %f %7s\n", &a, &b, word), 3);
    EXPECT_EQ(a, 3);
    EXPECT_FLOAT_EQ(b, 4.5f);
    EXPECT_STREQ(word, "word");
    EXPECT_EQ(streamReadLine(&in, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "last");
    EXPECT_EQ(streamReadLine(&in, buffer, sizeof buffer), kStreamEnd);
  }
}

TEST_F(StreamFiles, ReadsAcrossBlocksFromAnyPosition) {
  std::string bytes(10000, '\0');
  // i * 7 alone repeats every 256 bytes, so data from a wrong 4096-byte block would look right.
  // Adding i / 251 shifts the pattern from block to block and exposes such a mix-up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  mTemp.write("big.bin", bytes);
  CInStreamFile in;
  ASSERT_EQ(in.open("big.bin", true), 1);
  EXPECT_EQ(in.size(), 10000);
  // The starts lie on and next to multiples of 4096, and some reads run into the end: from 5000
  // only 5000 of the 6000 bytes are left, from 9990 only 10.
  for (int32_t start : {0, 4095, 4096, 5000, 8191, 9990}) {
    SCOPED_TRACE(start);
    ASSERT_TRUE(in.seek(start, kSeekSet));
    std::vector<char> got(6000);
    int32_t n = in.read(got.data(), 6000);
    int32_t expected = std::min<int32_t>(6000, 10000 - start);
    ASSERT_EQ(n, expected);
    EXPECT_EQ(std::string(got.data(), n), bytes.substr(start, n));
    EXPECT_EQ(in.tell(), start + n);
  }
  // The last pass left the stream at its end, yet a request for no bytes gives 0 and not
  // kStreamEnd, and the null buffer is accepted.
  EXPECT_EQ(in.read(nullptr, 0), 0);
  ASSERT_TRUE(in.seek(-1, kSeekEnd));
  EXPECT_EQ(in.getChar(), static_cast<unsigned char>(bytes[9999]));
  EXPECT_EQ(in.getChar(), kStreamEnd);
  char one;
  EXPECT_EQ(in.read(&one, 1), kStreamEnd);
  // A seek may land anywhere from 0 to the size. One past the end and one before the start are
  // refused, while -10000 from the end is exactly position 0, from which the relative seek reaches
  // 10.
  EXPECT_FALSE(in.seek(1, kSeekEnd));
  EXPECT_FALSE(in.seek(-10001, kSeekEnd));
  EXPECT_TRUE(in.seek(-10000, kSeekEnd));
  EXPECT_TRUE(in.seek(10, kSeekCur));
  EXPECT_EQ(in.tell(), 10);
  EXPECT_FALSE(in.seek(0, 7)) << "unknown origin";
}

TEST_F(StreamFiles, AnArchivedFileIsAWindowOfItsArchive) {
  // The entry starts at an odd offset and straddles block boundaries.
  std::string archive(20000, 'z');
  std::string entry;
  for (int i = 0; i < 6000; ++i) entry += static_cast<char>('a' + i % 26);
  // The entry fills archive bytes 4001 to 10000, so the multiples 4096 and 8192 both fall inside
  // it.
  archive.replace(4001, entry.size(), entry);
  mTemp.write("pack.pod", archive);

  SFileInfo info;
  std::snprintf(info.name, sizeof info.name, "inside.txt");
  // physicalPath names the file that is really opened; offset and size cut the entry out of it.
  // Positions on the stream count from the start of the entry.
  std::snprintf(info.physicalPath, sizeof info.physicalPath, "pack.pod");
  info.offset = 4001;
  info.size = 6000;
  info.inArchive = 1;
  CInStreamFile in;
  ASSERT_EQ(in.openEntry(&info, true), 1);
  EXPECT_EQ(in.size(), 6000);
  EXPECT_EQ(in.getChar(), 'a');
  ASSERT_TRUE(in.seek(5999, kSeekSet));
  // Character 5999 is 't' (5999 % 26 is 19). The archive byte after it is a filler 'z', which must
  // not come through.
  EXPECT_EQ(in.getChar(), entry[5999]);
  EXPECT_EQ(in.getChar(), kStreamEnd) << "the archive goes on, the entry does not";
  ASSERT_TRUE(in.seek(0, kSeekSet));
  std::string all(7000, '\0');
  EXPECT_EQ(in.read(all.data(), 7000), 6000);
  EXPECT_EQ(all.substr(0, 6000), entry);
}

TEST_F(StreamFiles, AnEntryPastTheEndOfItsArchiveReadsAsAnError) {
  mTemp.write("short.pod", std::string(100, 'x'));
  SFileInfo info;
  std::snprintf(info.physicalPath, sizeof info.physicalPath, "short.pod");
  info.offset = 50;
  info.size = 9000;  // claims far more than the archive holds
  CInStreamFile in;
  // Opening does not compare the entry with the real length of the archive. The shortage shows
  // only when reading: bytes 50 to 99 arrive as a short count, and the next read fails.
  ASSERT_EQ(in.openEntry(&info, true), 1);
  std::vector<char> buffer(9000);
  EXPECT_EQ(in.read(buffer.data(), 9000), 50) << "what exists is delivered";
  EXPECT_EQ(in.read(buffer.data(), 10), kStreamError);
  EXPECT_EQ(in.getChar(), kStreamEnd);

  // Negative offsets and sizes, in contrast, are refused when the entry is opened.
  info.offset = -1;
  EXPECT_EQ(in.openEntry(&info, true), 0);
  info.offset = 0;
  info.size = -5;
  EXPECT_EQ(in.openEntry(&info, true), 0);
}

TEST_F(StreamFiles, ClosedStreamsReportErrors) {
  CInStreamFile in;
  char buffer[4];
  EXPECT_EQ(in.getChar(), kStreamError);
  EXPECT_EQ(in.peekChar(), kStreamError);
  EXPECT_EQ(in.read(buffer, 4), kStreamError);
  // tell and isEof answer -1 on a closed stream, so isEof has three results and must not be used
  // as a plain truth value.
  EXPECT_EQ(in.tell(), -1);
  EXPECT_EQ(in.isEof(), -1);
  EXPECT_FALSE(in.isOpen());
  EXPECT_FALSE(in.seek(0, kSeekSet));
  EXPECT_EQ(in.open("missing.txt", true), 0);
  EXPECT_EQ(in.openInDir("nowhere", "missing.txt", true), 0);
  EXPECT_EQ(streamReadLine(&in, buffer, sizeof buffer), kStreamError);
  // The buffer is terminated even when the read fails, so it holds an empty string and not
  // leftover bytes.
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(streamSkipLines(&in, 1), kStreamError);
}

TEST_F(StreamFiles, ArchiveHandlesStayCachedUntilAnOutputFileOpens) {
  CInStreamFile streams[6];
  for (int i = 0; i < 6; ++i) {
    std::string name = "pod" + std::to_string(i) + ".pod";
    mTemp.write(name, "header" + std::to_string(i) + "data");
    SFileInfo info;
    std::snprintf(info.physicalPath, sizeof info.physicalPath, "%s", name.c_str());
    // Each header, such as "header0", is 7 characters long, so the entry is the 4 bytes of "data".
    info.offset = 7;
    info.size = 4;
    ASSERT_EQ(streams[i].openEntry(&info, true), 1);
  }
  // An open stream keeps its handle to itself; the handle enters the cache only when the stream
  // closes.
  EXPECT_EQ(cachedFileHandleCount(), 0);
  for (CInStreamFile& s : streams) s.close();
  EXPECT_EQ(cachedFileHandleCount(), 5) << "six archives closed, one evicted";

  // Reopening takes a cached handle out of the cache and reads correctly.
  int before = cachedFileHandleCount();
  SFileInfo info;
  // The name differs in case from the pod5.pod written above, and it must still find that file.
  std::snprintf(info.physicalPath, sizeof info.physicalPath, "POD5.POD");
  info.offset = 7;
  info.size = 4;
  CInStreamFile again;
  ASSERT_EQ(again.openEntry(&info, true), 1);
  EXPECT_LE(cachedFileHandleCount(), before);
  EXPECT_EQ(drain(again), "data$");
  again.close();

  // A loose file's handle is closed, never cached.
  closeCachedFileHandles();
  mTemp.write("loose.txt", "abc");
  CInStreamFile loose;
  ASSERT_EQ(loose.open("loose.txt", true), 1);
  loose.close();
  EXPECT_EQ(cachedFileHandleCount(), 0);

  // All three streams open the same entry at the same time. Each needs a handle of its own, which
  // is why closing them leaves three in the cache although there is only one archive.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(streams[i].openEntry(&info, true), 1);
  }
  for (int i = 0; i < 3; ++i) streams[i].close();
  EXPECT_EQ(cachedFileHandleCount(), 3);
  COutStreamFile out;
  ASSERT_TRUE(out.open("written.txt", "wb"));
  EXPECT_EQ(cachedFileHandleCount(), 0) << "opening an output file empties the cache";
}

// ---------------------------------------------------------------- memory input

TEST(StreamMemory, InputFromMemory) {
  CInStreamMemory in;
  EXPECT_EQ(in.getChar(), kStreamError) << "no data attached";
  EXPECT_EQ(in.tell(), -1);
  EXPECT_EQ(in.isEof(), -1);
  const char text[] = "hello";
  in.open(text, 5);
  EXPECT_EQ(in.getChar(), 'h');
  EXPECT_EQ(in.ungetChar('h'), 1);
  // The first call returned to position 0, so there is nothing left to step back over.
  EXPECT_EQ(in.ungetChar('h'), 0);
  char buffer[8] = {};
  // A request for more than is left gives the available count, 5 of 8. Only a read that starts at
  // the end returns kStreamEnd.
  EXPECT_EQ(in.read(buffer, 8), 5);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(in.isEof(), 1);
  EXPECT_EQ(in.read(buffer, 1), kStreamEnd);
  EXPECT_EQ(in.getChar(), kStreamEnd);
  EXPECT_TRUE(in.seek(-2, kSeekEnd));
  EXPECT_EQ(in.peekChar(), 'l');
  // The size 5 is the furthest position, so 6 is refused. The failed seek leaves the position at
  // 3, where the seek from the end had put it.
  EXPECT_FALSE(in.seek(6, kSeekSet));
  EXPECT_EQ(in.tell(), 3);

  char* owned = static_cast<char*>(std::malloc(3));
  std::memcpy(owned, "abc", 3);
  in.openOwned(owned, 3);  // freed by the stream (the leak checker watches)
  EXPECT_EQ(drain(in), "abc$");
}

// ---------------------------------------------------------------- memory output

TEST(StreamMemory, GrowableOutputKeepsEverything) {
  // A stream that was never opened on a buffer starts out growable.
  COutStreamMemory out;
  EXPECT_TRUE(out.isGrowable());
  std::string big(40000, 'g');
  EXPECT_EQ(out.write(big.data(), static_cast<int32_t>(big.size())), 40000);
  // putChar returns 0 for success, not the character and not a count, while write returns the
  // number of bytes taken.
  EXPECT_EQ(out.putChar('!'), 0);
  EXPECT_EQ(out.size(), 40001);
  EXPECT_GE(out.capacity(), 40001);
  EXPECT_TRUE(out.seek(50000, kSeekSet)) << "a growable stream seeks anywhere ahead";
  EXPECT_EQ(out.putChar('x'), 0);
  // One character at position 50000 brings the size to 50001: the 9999 bytes skipped since 40001
  // count as content.
  EXPECT_EQ(out.size(), 50001);
  EXPECT_EQ(out.data()[45000], 0) << "skipped bytes read as zeros";
  EXPECT_FALSE(out.seek(-1, kSeekSet));

  int32_t size = 0;
  // detach hands the block to the caller, who must release it with free, and leaves the stream
  // empty with no data pointer.
  void* data = out.detach(&size);
  EXPECT_EQ(size, 50001);
  EXPECT_EQ(out.size(), 0);
  EXPECT_EQ(out.data(), nullptr);
  std::free(data);
}

// A growable stream that runs out of room grows to the position plus 16,384
// bytes (a write: the position plus its length plus 16,384), however large
// it already is; a seek from the end counts from there.
TEST(StreamMemory, GrowableOutputGrowsSixteenKilobytesPastWhatIsWritten) {
  struct Case {
    const char* what;
    int32_t first;   // bytes of the first write into the new stream
    int32_t second;  // then at the end of the room it made: 0 one character, else a write of that many bytes
    int32_t capacity;
  } const cases[] = {
      {"one byte", 1, -1, 1 + 16384},
      {"a character past 56,384 bytes", 40000, 0, 40000 + 16384 + 16384},
      {"a write past 116,384 bytes", 100000, 20000, 100000 + 16384 + 20000 + 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COutStreamMemory out;
    const std::string first(size_t(c.first), 'a');
    ASSERT_EQ(out.write(first.data(), c.first), c.first);
    EXPECT_EQ(out.capacity(), c.first + 16384);
    // A negative second means that the first write is the whole case. Otherwise the seek goes
    // exactly to the capacity, so that the next byte has no room. In the second case that is
    // 56384, and one character there makes the capacity 56384 + 16384 = 72768.
    if (c.second >= 0) {
      ASSERT_TRUE(out.seek(out.capacity(), kSeekSet));
      if (c.second == 0) {
        ASSERT_EQ(out.putChar('!'), 0);
      } else {
        const std::string second(size_t(c.second), 'b');
        ASSERT_EQ(out.write(second.data(), c.second), c.second);
      }
    }
    EXPECT_EQ(out.capacity(), c.capacity);
    // For a growable stream the end is the capacity, not the last byte written: after a single
    // byte this seek arrives at 16385.
    ASSERT_TRUE(out.seek(0, kSeekEnd));
    EXPECT_EQ(out.tell(), c.capacity);
  }
}

TEST(StreamMemory, FixedOutputTakesWhatFitsThenRefuses) {
  char buffer[4];
  COutStreamMemory out;
  out.open(buffer, 4);
  EXPECT_FALSE(out.isGrowable());
  // A write that fits in part stores that part and returns its count. The end code comes only once
  // no byte fits.
  EXPECT_EQ(out.write("abcdef", 6), 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(out.write("x", 1), kStreamEnd);
  EXPECT_EQ(out.putChar('x'), kStreamEnd);
  // Position 4 is just behind the last byte and is allowed, although nothing can be written there;
  // 5 is refused.
  EXPECT_TRUE(out.seek(4, kSeekSet));
  EXPECT_FALSE(out.seek(5, kSeekSet));
  EXPECT_TRUE(out.seek(-4, kSeekEnd));
  EXPECT_EQ(out.putChar('Z'), 0);
  EXPECT_EQ(std::string(buffer, 4), "Zbcd");
  EXPECT_EQ(out.size(), 4);
}

TEST(StreamMemory, TransferHandsTheBytesToAnInputStream) {
  COutStreamMemory out;
  CInStreamMemory in;
  // The result is passed on whole and the output is left empty, so both streams can be used again
  // below.
  streamPrintf(&out, "line %d\n", 1);
  transferMemoryStream(&out, &in);
  EXPECT_EQ(out.size(), 0);
  EXPECT_EQ(drain(in), "line 1\n$");

  // From a fixed buffer the input borrows: the caller's buffer is not freed.
  char buffer[16];
  out.open(buffer, sizeof buffer);
  out.write("fixed", 5);
  // Only the 5 bytes written are passed on, not the 16 of the buffer. The buffer must outlive the
  // input's use of it, hence the close afterwards.
  transferMemoryStream(&out, &in);
  EXPECT_EQ(drain(in), "fixed$");
  in.close();

  COutStreamMemory empty;
  // An output that never received a byte closes the input, which still held the previous transfer,
  // instead of opening it on zero bytes.
  transferMemoryStream(&empty, &in);
  EXPECT_FALSE(in.isOpen());
}

// ---------------------------------------------------------------- file output

TEST_F(StreamFiles, OutputFileInAFolderThatDoesNotExistYet) {
  COutStreamFile out;
  // openInDir makes the missing folders, both levels here, and accepts backslashes between them.
  // Plain open further down does not make folders and fails.
  ASSERT_TRUE(out.openInDir("saves\\garage", "truck.stp", "wt"));
  EXPECT_TRUE(out.isOpen());
  EXPECT_EQ(streamPrintf(&out, "%s=%d\n", "gear", 3), 7);
  EXPECT_EQ(out.tell(), 7);
  EXPECT_TRUE(out.close());
  EXPECT_FALSE(out.isOpen());
  // The line feed is stored as a single byte even in "wt" mode, which agrees with the count of 7
  // from streamPrintf.
  EXPECT_EQ(mTemp.read("saves/garage/truck.stp"), "gear=3\n");
  EXPECT_FALSE(out.open("no\\such\\folder\\x.txt", "wb"));
  EXPECT_EQ(out.putChar('x'), kStreamError);
  EXPECT_EQ(out.write("x", 1), kStreamError);
}

TEST_F(StreamFiles, ARewrittenFileKeepsItsOldContentUntilTheNewOneIsComplete) {
  mTemp.write("system/stone.ini", "old settings");
  COutStreamFile out;
  // The name is given with a backslash and in another case, and must lead to the existing
  // system/stone.ini.
  ASSERT_TRUE(out.open("SYSTEM\\Stone.ini", "wb"));
  streamPrintf(&out, "new settings");
  EXPECT_EQ(mTemp.read("system/stone.ini"), "old settings");
  ASSERT_TRUE(out.close());
  EXPECT_EQ(mTemp.read("system/stone.ini"), "new settings");
  std::vector<std::string> names;
  // Listing the folder shows more than reading the file back would: a second file spelled
  // Stone.ini or a forgotten temporary would appear here as an extra name.
  for (const auto& e : fs::directory_iterator(mTemp.file("system"))) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"stone.ini"}) << "no second file, no temporary left";
  plat::FileStat st;

  // A read-only file is not replaced.
  mTemp.write("locked.txt", "keep me");
  fs::permissions(mTemp.file("locked.txt"), fs::perms::owner_read);
  ASSERT_TRUE(plat::statFile("locked.txt", st));
  if (st.readOnly) {  // (an administrator may write anything)
    EXPECT_FALSE(out.open("locked.txt", "wb"));
    EXPECT_EQ(mTemp.read("locked.txt"), "keep me");
  }

  // Appending writes in place.
  ASSERT_TRUE(out.open("system\\stone.ini", "ab"));
  out.write("!", 1);
  ASSERT_TRUE(out.close());
  EXPECT_EQ(mTemp.read("system/stone.ini"), "new settings!");
}

TEST_F(StreamFiles, ADiscardedFileLeavesTheEarlierOneAndNoTemporary) {
  mTemp.write("tracks/dune.lte", "earlier");
  COutStreamFile out;
  ASSERT_TRUE(out.openInDir("tracks", "dune.lte", "wb"));
  out.write("half", 4);
  out.discard();
  EXPECT_FALSE(out.isOpen());
  // close reports success only for a stream that was open, so after a discard it returns false.
  EXPECT_FALSE(out.close()) << "nothing is left to close";
  EXPECT_EQ(mTemp.read("tracks/dune.lte"), "earlier");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(mTemp.file("tracks"))) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"dune.lte"});
  // Without an earlier file nothing is made.
  ASSERT_TRUE(out.openInDir("tracks", "new.lte", "wb"));
  out.write("x", 1);
  out.discard();
  EXPECT_FALSE(fs::exists(mTemp.file("tracks/new.lte")));
}

TEST_F(StreamFiles, OutputSeekAndTell) {
  COutStreamFile out;
  ASSERT_TRUE(out.open("s.bin", "wb"));
  out.write("abcdef", 6);
  // Going back overwrites in place and cuts nothing off: 'X' replaces the 'c' and moves the
  // position to 3, while the end stays at 6.
  EXPECT_TRUE(out.seek(2, kSeekSet));
  EXPECT_EQ(out.putChar('X'), 0);
  EXPECT_EQ(out.tell(), 3);
  EXPECT_TRUE(out.seek(0, kSeekEnd));
  EXPECT_EQ(out.tell(), 6);
  EXPECT_TRUE(out.close());
  EXPECT_EQ(mTemp.read("s.bin"), "abXdef");
}

// ---------------------------------------------------------------- debug output

TEST(StreamDebugDeathTest, SeekAndTellAreFatal) {
  // The threadsafe style runs the test program anew for each death test instead of continuing in a
  // bare fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(gDebugStream.seek(0, kSeekSet), ::testing::ExitedWithCode(1),
              "COutStreamDebug::seek - invalid operation");
  EXPECT_EXIT(gDebugStream.tell(), ::testing::ExitedWithCode(1),
              "COutStreamDebug::tell - invalid operation");
}

TEST(StreamDebug, WritesEveryByteToTheTrace) {
  // The 600-byte block must appear in the trace whole and in order between the two short pieces.
  std::string block(600, 'd');
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(gDebugStream.putChar('<'), 0);
  EXPECT_EQ(gDebugStream.write(block.data(), 600), 600);
  EXPECT_EQ(streamPrintf(&gDebugStream, ">%d", 5), 2);
  std::string trace = ::testing::internal::GetCapturedStderr();
  // The exact comparison holds only without this environment variable; when it is set, just the
  // return values above are checked.
  if (!std::getenv("DUNECREST_DEBUG_LOG")) {
    EXPECT_EQ(trace, "<" + block + ">5");
  }
}

// ---------------------------------------------------------------- line functions

TEST(StreamLines, ReadLineCutsLongLinesAndSkipsTheirRest) {
  CInStreamMemory in;
  const char text[] = "abcdefgh\nxy\r\n\nlast";
  // The terminating zero of the literal is left out of the size, otherwise it would be read as
  // part of the last line.
  in.open(text, sizeof text - 1);
  char buffer[5];
  // A buffer of 5 holds 4 characters and the terminator. "efgh" is dropped, so the next call
  // starts at "xy" and does not deliver the rest of this line.
  EXPECT_EQ(streamReadLine(&in, buffer, 5), 4);
  EXPECT_STREQ(buffer, "abcd");
  // The CR before the line feed is not counted and not stored, in a memory stream too.
  EXPECT_EQ(streamReadLine(&in, buffer, 5), 2);
  EXPECT_STREQ(buffer, "xy");
  EXPECT_EQ(streamReadLine(&in, buffer, 5), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(streamReadLine(&in, buffer, 5), 4);
  EXPECT_STREQ(buffer, "last");
  EXPECT_EQ(streamReadLine(&in, buffer, 5), kStreamEnd);
  // With size 0 there is no room even for the terminator, which is an error and not the end of the
  // stream.
  EXPECT_EQ(streamReadLine(&in, buffer, 0), kStreamError);
}

TEST(StreamLines, SkipLines) {
  CInStreamMemory in;
  const char text[] = "1\n2\n3\n4";
  in.open(text, sizeof text - 1);
  EXPECT_EQ(streamSkipLines(&in, 2), 2);
  EXPECT_EQ(in.getChar(), '3');
  EXPECT_EQ(streamSkipLines(&in, 0), 0);
  // Fewer than 5 lines are left, so the result is the end code and not the number of lines passed.
  EXPECT_EQ(streamSkipLines(&in, 5), kStreamEnd);
}

// ---------------------------------------------------------------- scanf

class StreamScanf : public ::testing::Test {
 protected:
  // Puts the stream at the start of a new text. The text is copied to mText first because callers
  // pass temporaries, and the stream reads from that memory after this call returns. The pointer
  // is the same each time, so a later call replaces the text behind an earlier one.
  CInStream* over(const std::string& text) {
    mText = text;
    mIn.open(mText.data(), static_cast<int32_t>(mText.size()));
    return &mIn;
  }
  std::string mText;
  CInStreamMemory mIn;
};

TEST_F(StreamScanf, NumbersInEveryBase) {
  int d = 0, i1 = 0, i2 = 0, i3 = 0;
  unsigned u = 0, x = 0, o = 0;
  // %i chooses the base by the prefix: 0x1F is 31, 017 is 15 and 9 is decimal. %x and %o have
  // their base fixed and need no prefix.
  EXPECT_EQ(streamScanf(over("-12 0x1F 017 9 42 ff 17"), "%d %i %i %i %u %x %o", &d, &i1, &i2, &i3,
                        &u, &x, &o),
            7);
  EXPECT_EQ(d, -12);
  EXPECT_EQ(i1, 31);
  EXPECT_EQ(i2, 15);
  EXPECT_EQ(i3, 9);
  EXPECT_EQ(u, 42u);
  EXPECT_EQ(x, 255u);
  EXPECT_EQ(o, 15u);

  short h = 0;
  long l = 0;
  long long ll = 0;
  unsigned char hh = 0;
  // 300 does not fit an unsigned char and is stored modulo 256, as 44. The value for %ld needs a
  // long of 64 bits.
  EXPECT_EQ(streamScanf(over("-7 1234567890123 -9000000000 300"), "%hd %ld %lld %hhu", &h, &l, &ll,
                        &hh),
            4);
  EXPECT_EQ(h, -7);
  EXPECT_EQ(l, 1234567890123L);
  EXPECT_EQ(ll, -9000000000LL);
  EXPECT_EQ(hh, 44);

  float f = 0;
  double g = 0;
  EXPECT_EQ(streamScanf(over(" 2.5e2 -.125"), "%f %lf", &f, &g), 2);
  EXPECT_FLOAT_EQ(f, 250.0f);
  EXPECT_DOUBLE_EQ(g, -0.125);

  int a = 0, b = 0;
  EXPECT_EQ(streamScanf(over("12345"), "%2d%3d", &a, &b), 2) << "widths split digits";
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 345);
}

// The floating-point conversions read what the C scan reads: decimal and
// hexadecimal numbers and the words "inf", "infinity" and "nan" in any case,
// each after an optional sign; a word written in part, or "0x" without a
// digit, is no number.
TEST_F(StreamScanf, FloatsAreReadAsTheCScanReadsThem) {
  constexpr double kInf = HUGE_VAL;
  struct Case {
    const char* text;
    int result;
    double value;  // NAN: not a number
    int consumed;
  } cases[] = {
      {"2.5e2", 1, 250.0, 5},       {"-.125x", 1, -0.125, 5},  {"1e5x", 1, 1e5, 3},
      {"1e", 1, 1.0, 2},            {"1e+", 1, 1.0, 3},         {"00x1p4", 1, 0.0, 2},
      {"inf", 1, kInf, 3},          {"INF", 1, kInf, 3},        {"-inf", 1, -kInf, 4},
      {"+Infinity,2", 1, kInf, 9},  {"infx", 1, kInf, 3},       {"nan", 1, NAN, 3},
      {"-NaN", 1, NAN, 4},          {"nan(123)", 1, NAN, 3},    {"0x1p4", 1, 16.0, 5},
      {"0X1P-2,", 1, 0.25, 6},      {"0x.8", 1, 0.5, 4},        {"0x1.8p1", 1, 3.0, 7},
      {"0x1e3", 1, 483.0, 5},       {"0x1p", 1, 1.0, 4},        {"infin", 0, 0.0, -1},
      {"in", 0, 0.0, -1},           {"nax", 0, 0.0, -1},        {"0x", 0, 0.0, -1},
      {"0xg", 0, 0.0, -1},          {".", 0, 0.0, -1},          {"-", 0, 0.0, -1},
  };
  // Each text goes through streamScanf as float and as double and through the C library's sscanf,
  // so the table itself is checked as well. Where the conversion fails, %n is never reached and n
  // keeps its -1. "0x1e3" gives 483 because the e is a hexadecimal digit there, 256 + 224 + 3, and
  // "1e" consumes the e although no exponent follows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // -7 is the value of no case, so it shows whether a failed conversion stored anything.
    float f = -7.0f, cf = -7.0f;
    double d = -7.0;
    int n = -1, cn = -1;
    EXPECT_EQ(streamScanf(over(c.text), "%f%n", &f, &n), c.result);
    EXPECT_EQ(n, c.consumed);
    EXPECT_EQ(streamScanf(over(c.text), "%lf", &d), c.result);
    // The C library's own scan of the same text.
    EXPECT_EQ(std::sscanf(c.text, "%f%n", &cf, &cn), c.result);
    EXPECT_EQ(cn, c.consumed);
    if (c.result != 1) {
      EXPECT_EQ(f, -7.0f) << "nothing stored";
    } else if (std::isnan(c.value)) {
      // NaN compares unequal even to itself, so it has to be tested with isnan.
      EXPECT_TRUE(std::isnan(f) && std::isnan(d) && std::isnan(cf));
    } else {
      EXPECT_EQ(f, float(c.value));
      EXPECT_EQ(d, c.value);
      EXPECT_EQ(cf, float(c.value));
    }
  }
  float f = 0.0f;
  EXPECT_EQ(streamScanf(over("infinity"), "%3f", &f), 1) << "the width ends the word";
  EXPECT_EQ(f, HUGE_VALF);
  EXPECT_EQ(streamScanf(over("infinity"), "%4f", &f), 0) << "a word cut by the width is none";
}

TEST_F(StreamScanf, LiteralsSuppressionAndCounts) {
  int a = 0, b = 0, n = 0;
  // The one space in the format matches all three in the text, and %% matches the percent sign. %n
  // stores 13, the characters read so far (5 + 3 + 4 + 1), and does not count in the result.
  EXPECT_EQ(streamScanf(over("x=10,   y=20%"), "x=%d, y=%d%%%n", &a, &b, &n), 2);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(n, 13);

  // A suppressed conversion reads its number but is not counted.
  EXPECT_EQ(streamScanf(over("1 2 3"), "%*d %d", &a), 1);
  EXPECT_EQ(a, 2);

  // A literal that does not match stops the scan and leaves the character.
  CInStream* in = over("5;6");
  EXPECT_EQ(streamScanf(in, "%d,%d", &a, &b), 1);
  EXPECT_EQ(in->getChar(), ';');

  // A conversion that does not match leaves the stream at the offending character.
  in = over("abc");
  EXPECT_EQ(streamScanf(in, "%d", &a), 0);
  EXPECT_EQ(in->getChar(), 'a');
}

TEST_F(StreamScanf, EndOfInputBeforeAnyConversionIsMinusOne) {
  int a = 0;
  char s[4];
  EXPECT_EQ(streamScanf(over(""), "%d", &a), -1);
  EXPECT_EQ(streamScanf(over("   \n "), "%d", &a), -1);
  EXPECT_EQ(streamScanf(over(""), "%3s", s), -1);
  // The end comes after one successful conversion, so the result is the count 1 and not -1.
  EXPECT_EQ(streamScanf(over("7"), "%d %d", &a, &a), 1);
  CInStreamMemory closed;
  // A stream without data gives -1 here as well, so a caller cannot tell it from empty input.
  EXPECT_EQ(streamScanf(&closed, "%d", &a), -1);
}

TEST_F(StreamScanf, StringsAndSetsStopAtTheirWidth) {
  // Canary bytes after each destination show that nothing is written past it.
  struct Guarded {
    char text[6];
    char canary[4];
  } g;
  std::memset(&g, '#', sizeof g);
  CInStream* in = over("averyverylongword next");
  // A width of 5 counts characters without the terminator, so the destination needs 6 bytes, the
  // exact size of text.
  EXPECT_EQ(streamScanf(in, "%5s", g.text), 1);
  EXPECT_STREQ(g.text, "avery");
  EXPECT_EQ(std::string(g.canary, 4), "####");
  EXPECT_EQ(in->getChar(), 'v') << "the rest of the word stays in the stream";

  std::memset(&g, '#', sizeof g);
  in = over("\"MS Gothic Regular\"\n");
  // The first quote in the format is a literal that must match. The set then takes anything but a
  // quote, spaces included, until the width ends it.
  EXPECT_EQ(streamScanf(in, "\"%5[^\"]", g.text), 1);
  EXPECT_STREQ(g.text, "MS Go");
  EXPECT_EQ(std::string(g.canary, 4), "####");

  char word[16];
  EXPECT_EQ(streamScanf(over("abc123-x"), "%15[a-c1-3]", word), 1);
  EXPECT_STREQ(word, "abc123");
  // A bracket directly after the opening one belongs to the set, and the second one closes it.
  EXPECT_EQ(streamScanf(over("]]x"), "%15[]]", word), 1);
  EXPECT_STREQ(word, "]]");
  EXPECT_EQ(streamScanf(over("xyz"), "%15[a-c]", word), 0);

  char c3[3];
  // %c adds no terminator, so c3 needs only 3 bytes and must be compared with an explicit length.
  EXPECT_EQ(streamScanf(over(" ab"), "%3c", c3), 1);
  EXPECT_EQ(std::string(c3, 3), " ab") << "%c does not skip white space";
  char c = 0;
  EXPECT_EQ(streamScanf(over("  q"), " %c", &c), 1);
  EXPECT_EQ(c, 'q');

  EXPECT_EQ(streamScanf(over("skip these words"), "%*s %*s %15s", word), 1);
  EXPECT_STREQ(word, "words");
}

using StreamScanfDeathTest = StreamScanf;

// A missing width ends the program, although this destination would be large enough for the text:
// the scan has no way to know its size. GoogleTest runs suites whose names end in DeathTest before
// the others, and the alias above gives the fixture such a name.
TEST_F(StreamScanfDeathTest, AStringWithoutAWidthIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  char word[64];
  EXPECT_EXIT(streamScanf(over("text"), "%s", word), ::testing::ExitedWithCode(1),
              "streamScanf - %s without a width");
  EXPECT_EXIT(streamScanf(over("text"), "%[^\n]", word), ::testing::ExitedWithCode(1),
              "streamScanf - %\\[ without a width");
}

TEST_F(StreamScanf, CrLfFileThroughScanf) {
  // Text files with CR LF: "%d\n" skips the line end whole.
  TempDir temp;
  temp.write("n.txt", "12\r\n34\r\n");
  CInStreamFile in;
  // This fixture does not change the current folder, so the file is opened by its full path, in
  // text mode.
  ASSERT_EQ(in.open(temp.file("n.txt").c_str(), false), 1);
  int a = 0, b = 0;
  EXPECT_EQ(streamScanf(&in, "%d\n", &a), 1);
  EXPECT_EQ(streamScanf(&in, "%d\n", &b), 1);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  // The second scan has already consumed the last line end, so the stream is at its end without a
  // further read.
  EXPECT_EQ(in.isEof(), 1);
}

// ---------------------------------------------------------------- printf

TEST(StreamPrintf, FormatsEachConversion) {
  COutStreamMemory out;
  int n = -1;
  long long big = -1234567890123LL;
  // A star takes its number from the arguments: width 4 and value 7 give "   7", precision 2 cuts
  // "xyz" to "xy". %05.1f pads to five characters with zeros, "003.1". %n writes nothing and
  // stores the count before the closing bracket, hence one less than the total.
  int32_t written = streamPrintf(&out, "[%5d|%-4s|%05.1f|%x|%c|%%|%lld|%*d|%.*s|%n]", 42, "ab", 3.14159,
                                 255u, 'z', big, 4, 7, 2, "xyz", &n);
  std::string expected = "[   42|ab  |003.1|ff|z|%|-1234567890123|   7|xy|]";
  EXPECT_EQ(written, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.size()), expected);
  EXPECT_EQ(n, static_cast<int>(expected.size()) - 1);
}

TEST(StreamPrintf, LongConversionsAreWrittenWhole) {
  COutStreamMemory out;
  std::string longText(5000, 'L');
  // 5000 characters and the two angle brackets make 5002; the long string is neither cut nor
  // refused.
  EXPECT_EQ(streamPrintf(&out, "<%s>", longText.c_str()), 5002);
  EXPECT_EQ(out.size(), 5002);
}

TEST(StreamPrintf, StopsAtTheFirstFailureOfTheStream) {
  char buffer[4];
  COutStreamMemory out;
  out.open(buffer, sizeof buffer);
  // Four characters were stored, yet the result is the failure code and not 4, so the caller does
  // not learn from it how much was written.
  EXPECT_EQ(streamPrintf(&out, "abcdef"), kStreamEnd);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  COutStreamFile closed;
  EXPECT_EQ(streamPrintf(&closed, "%d", 1), kStreamError);
}

}  // namespace
