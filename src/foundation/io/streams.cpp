/*
 * Implements byte streams that read from files, archive entries and memory and write to files,
 * memory and the debug output, with line, scanf and printf functions on top that need just the
 * base stream interfaces. File input runs through one block buffer per stream, and handles of
 * archive entries pass through a small shared cache keyed by path. A file opened for truncation is
 * written under a temporary name and renamed over its target when it closes without error. Memory
 * output can hand its buffer to memory input without a copy. Calls report the end and errors as
 * negative codes, so callers test for values below zero before they use a byte or a count.
 */
#include "foundation/io/streams.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "foundation/system/fatal_error.h"
#include "foundation/files/file_layer.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"

// ================================================================ base classes

CInStream::~CInStream() = default;
// The defaults suit a source that cannot move: 0 means the character was not put back, false that
// the position is unchanged, and -1 that no position is known.
int CInStream::ungetChar(int) { return 0; }
bool CInStream::seek(int32_t, int) { return false; }
int32_t CInStream::tell() { return -1; }

COutStream::~COutStream() = default;

namespace {

// A single hook, shared by every output file; null means that no one is told.
void (*gReplaceStepHook)(EReplaceStep step) = nullptr;

}  // namespace

void setReplaceStepHook(void (*hook)(EReplaceStep step)) { gReplaceStepHook = hook; }

// A replacing file passes through kOpened, kWritten after a successful write call, kClosed, and
// kReplaced if the rename worked. The hook runs synchronously inside the stream's own call.
void replaceStepDone(EReplaceStep step) {
  if (gReplaceStepHook) gReplaceStepHook(step);
}

namespace {

// New position for a seek, or -1 when the origin is unknown or the result
// does not fit.
int64_t seekTarget(int32_t offset, int origin, int64_t position, int64_t end) {
  int64_t base;
  switch (origin) {
    case kSeekSet: base = 0; break;
    case kSeekCur: base = position; break;
    case kSeekEnd: base = end; break;
    default: return -1;
  }
  // The sum is made in 64 bits, so position 2147483647 plus offset 1 becomes 2147483648 and is
  // refused instead of wrapping to a negative number.
  int64_t target = base + offset;
  return target < 0 || target > INT32_MAX ? -1 : target;
}

// ---------------------------------------------------------------- handle cache

// Archive files are reopened for every file they hold; the handles of
// recently closed archive streams stay open here.
constexpr int kCacheSlots = 5;

// A null handle marks a free slot. A filled slot owns its handle until a stream takes it out or
// the slot is evicted or closed.
struct SCachedHandle {
  FILE* handle = nullptr;
  char path[260] = {};
};

SCachedHandle gHandleCache[kCacheSlots];

// The fixed seed makes the sequence of evicted slots the same in every run.
std::minstd_rand& cacheRandom() {
  static std::minstd_rand random(12345);
  return random;
}

// Moves a handle out of the cache, so two open streams never share one file position through it.
// The path is compared without regard to case, and the taker becomes responsible for closing the
// handle.
FILE* takeCachedHandle(const char* path) {
  for (SCachedHandle& slot : gHandleCache) {
    if (slot.handle && sameTextNoCase(slot.path, path)) {
      FILE* f = slot.handle;
      slot.handle = nullptr;
      slot.path[0] = 0;
      return f;
    }
  }
  return nullptr;
}

// Takes ownership of the handle. The same path may fill several slots, when several streams on one
// archive were open together.
void cacheHandle(FILE* handle, const char* path) {
  SCachedHandle* target = nullptr;
  for (SCachedHandle& slot : gHandleCache) {
    if (!slot.handle) {
      target = &slot;
      break;
    }
  }
  // With every slot in use, a random one is closed and reused.
  if (!target) {
    target = &gHandleCache[cacheRandom()() % kCacheSlots];
    std::fclose(target->handle);
  }
  target->handle = handle;
  copyText(target->path, sizeof target->path, path);
}

}  // namespace

// Closes what the cache holds; streams that are open now keep their handles, since those were
// taken out of it.
void closeCachedFileHandles() {
  for (SCachedHandle& slot : gHandleCache) {
    if (slot.handle) std::fclose(slot.handle);
    slot.handle = nullptr;
    slot.path[0] = 0;
  }
}

// Empties the slots without calling fclose, unlike closeCachedFileHandles, so the handles are no
// longer reachable from here.
void clearFileHandleCache() {
  for (SCachedHandle& slot : gHandleCache) {
    slot.handle = nullptr;
    slot.path[0] = 0;
  }
}

int cachedFileHandleCount() {
  int n = 0;
  for (const SCachedHandle& slot : gHandleCache) n += slot.handle ? 1 : 0;
  return n;
}

// ================================================================ CInStreamFile

CInStreamFile::CInStreamFile() = default;

CInStreamFile::~CInStreamFile() { close(); }

// Works on a closed stream too, which lets the open calls and the destructor run it
// unconditionally. A nonzero base offset is what marks an archive entry here: such a handle goes
// to the cache, while one with offset 0 is closed.
void CInStreamFile::close() {
  if (mHandle) {
    if (mBaseOffset != 0) {
      // A short block read at the end of the archive leaves the end flag set on the handle; it is
      // cleared before another stream gets it.
      std::clearerr(mHandle);
      cacheHandle(mHandle, mPath);
    } else {
      std::fclose(mHandle);
    }
  }
  mHandle = nullptr;
  mSize = 0;
  mPosition = 0;
  mBaseOffset = 0;
  mPath[0] = 0;
  std::free(mBuffer);
  mBuffer = nullptr;
  mBufferStart = 0;
  mBufferCount = 0;
}

// Opens a whole file from the file system, its size measured from the handle. The stream is closed
// first, so a failed open leaves it closed and not on the old file.
int CInStreamFile::open(const char* path, bool binary) {
  close();
  if (!path || !*path) return 0;
  return openPhysical(path, 0, 0, binary, true);
}

int CInStreamFile::openInDir(const char* folder, const char* name, bool binary) {
  close();
  SFileInfo info;
  if (!joinPathFits(info.name, folder, name) || !getFileInfo(&info)) return 0;
  return openEntry(&info, binary);
}

// Opens a stretch of a physical file: positions run from 0 to info->size and are shifted by
// info->offset when a block is loaded. The stretch is not compared with the real file length here;
// a read beyond that fails in loadBlock.
int CInStreamFile::openEntry(const SFileInfo* info, bool binary) {
  close();
  if (!info || !info->physicalPath[0] || info->size < 0 || info->offset < 0) return 0;
  return openPhysical(info->physicalPath, info->size, info->offset, binary, false);
}

// The callers have closed the stream already; otherwise the old handle and buffer would be lost
// when the members are overwritten below.
int CInStreamFile::openPhysical(const char* physicalPath, int32_t size, int32_t baseOffset,
                                bool binary, bool sizeFromFile) {
  FILE* f = takeCachedHandle(physicalPath);
  if (!f) {
    f = plat::openFile(physicalPath, "rb");
    if (!f) return 0;
    // Reads are whole aligned blocks into our own buffer.
    std::setvbuf(f, nullptr, _IONBF, 0);
  }
  if (sizeFromFile) {
    long end = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    // Positions and sizes are int32_t, so a file of 2 GB or more is refused. The handle is left at
    // the file's end, which does no harm because loadBlock seeks before it reads.
    if (end < 0 || end > INT32_MAX) {
      std::fclose(f);
      return 0;
    }
    size = static_cast<int32_t>(end);
  }
  mBuffer = static_cast<uint8_t*>(std::aligned_alloc(32, kBlockSize));
  if (!mBuffer) FATAL_ERROR("Out of memory");
  mHandle = f;
  copyText(mPath, sizeof mPath, physicalPath);
  mSize = size;
  mBaseOffset = baseOffset;
  mPosition = 0;
  mBufferStart = 0;
  mBufferCount = 0;
  mBinary = binary;
  return 1;
}

// Loads the block that holds a position of the stream. Blocks are aligned to the physical file,
// not to the entry: if blocks were 4096 bytes and the entry began at 5000, position 0 would load
// the block at 4096 and mBufferStart would be -904.
bool CInStreamFile::loadBlock(int32_t position) {
  int64_t physical = int64_t(position) + mBaseOffset;
  int64_t start = physical / kBlockSize * kBlockSize;
  // The buffer counts as empty until the read succeeds, so a failure cannot leave old bytes being
  // taken for the new block.
  mBufferCount = 0;
  if (std::fseek(mHandle, static_cast<long>(start), SEEK_SET) != 0) return false;
  size_t got = std::fread(mBuffer, 1, kBlockSize, mHandle);
  if (got == 0) return false;
  mBufferStart = static_cast<int32_t>(start - mBaseOffset);
  mBufferCount = static_cast<int32_t>(got);
  // A short read may stop before the wanted byte, so getting some bytes is not enough. The block
  // may also reach past the entry's end; the callers' checks against mSize keep those bytes out.
  return position >= mBufferStart && position < mBufferStart + mBufferCount;
}

// Returns the raw byte at a position as 0 to 255, or a negative code, and leaves mPosition alone.
// It may replace the buffered block, so look-ahead costs nothing but a possible reload.
int CInStreamFile::byteAt(int32_t position) {
  if (!mHandle) return kStreamError;
  if (position < 0 || position >= mSize) return kStreamEnd;
  if (position < mBufferStart || position >= mBufferStart + mBufferCount) {
    if (!loadBlock(position)) return kStreamError;
  }
  return mBuffer[position - mBufferStart];
}

// In text mode both "\r\n" and a lone '\r' come back as one '\n'. From "a\r\nb" the calls return
// 'a', '\n' and 'b', with mPosition at 1, 3 and 4.
int CInStreamFile::getChar() {
  if (!mHandle) return kStreamError;
  int c = byteAt(mPosition);
  if (c < 0) return kStreamEnd;  // a block that cannot be read ends the text
  ++mPosition;
  if (!mBinary && c == '\r') {
    if (byteAt(mPosition) == '\n') ++mPosition;
    c = '\n';
  }
  return c;
}

// Steps the position back; the character is not stored, so c must be the one last read. Its value
// matters in text mode, where a '\n' may stand for two bytes.
int CInStreamFile::ungetChar(int c) {
  if (c < 0 || c > 255 || !mHandle || mPosition <= 0) return 0;
  --mPosition;
  // Undoes the folding in getChar: after "a\r\n" the position is 3, the first step gives 2, where
  // '\n' stands after '\r', and the second gives 1. A lone '\r' needs just the first step.
  if (!mBinary && c == '\n' && mPosition > 0 && byteAt(mPosition) == '\n' &&
      byteAt(mPosition - 1) == '\r') {
    --mPosition;
  }
  return 1;
}

int CInStreamFile::peekChar() {
  if (!mHandle) return kStreamError;
  int c = byteAt(mPosition);
  if (c < 0) return kStreamEnd;
  return !mBinary && c == '\r' ? '\n' : c;
}

// Copies raw bytes block by block, without folding line ends even in text mode. Asking for nothing
// gives 0, also at the end, where a positive length gives kStreamEnd.
int32_t CInStreamFile::read(void* buffer, int32_t length) {
  if (!mHandle) return kStreamError;
  if (length <= 0) return 0;
  if (mPosition >= mSize) return kStreamEnd;
  if (!buffer) return kStreamError;
  // Limits the request to the rest of the entry, as the file behind it may go on with other data.
  int32_t want = mSize - mPosition < length ? mSize - mPosition : length;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < want) {
    if (mPosition < mBufferStart || mPosition >= mBufferStart + mBufferCount) {
      // Bytes copied before a failed load are still delivered as a short count; the error shows on
      // the next call, which then starts with nothing done.
      if (!loadBlock(mPosition)) return done > 0 ? done : kStreamError;
    }
    int32_t available = mBufferStart + mBufferCount - mPosition;
    int32_t n = want - done < available ? want - done : available;
    std::memcpy(out + done, mBuffer + (mPosition - mBufferStart), static_cast<size_t>(n));
    done += n;
    mPosition += n;
  }
  return done;
}

// Accepts the position just past the last byte, where reads report the end. The buffer is kept, so
// moving within the loaded block causes no file access.
bool CInStreamFile::seek(int32_t offset, int origin) {
  if (!mHandle) return false;
  int64_t target = seekTarget(offset, origin, mPosition, mSize);
  if (target < 0 || target > mSize) return false;
  mPosition = static_cast<int32_t>(target);
  return true;
}

int32_t CInStreamFile::tell() { return mHandle ? mPosition : -1; }

bool CInStreamFile::isOpen() { return mHandle != nullptr; }

// Compares positions, so it answers 1 as soon as the last byte has been taken, before a read has
// failed; -1 means the stream is closed.
int CInStreamFile::isEof() {
  if (!mHandle) return -1;
  return mPosition >= mSize ? 1 : 0;
}

// ================================================================ CInStreamMemory

CInStreamMemory::CInStreamMemory() = default;

CInStreamMemory::~CInStreamMemory() { close(); }

void CInStreamMemory::close() {
  // Memory from openOwned is released with free, so it must come from malloc or realloc. Memory
  // given to open stays with the caller.
  if (mOwns) std::free(mData);
  mData = nullptr;
  mSize = 0;
  mPosition = 0;
  mOwns = false;
}

// The data is not copied and must outlive its use here. The cast drops const just so that one
// member serves both open calls; the reading methods do not write through it. Null data leaves the
// stream closed, while a size of zero or less opens it empty.
void CInStreamMemory::open(const void* data, int32_t size) {
  close();
  mData = static_cast<uint8_t*>(const_cast<void*>(data));
  mSize = data && size > 0 ? size : 0;
}

void CInStreamMemory::openOwned(void* data, int32_t size) {
  open(data, size);
  // Set after open, because open runs close, which clears the flag.
  mOwns = data != nullptr;
}

int CInStreamMemory::getChar() {
  if (!mData) return kStreamError;
  if (mPosition >= mSize) return kStreamEnd;
  return mData[mPosition++];
}

// The argument is ignored: the data is still in memory, so stepping back brings the same byte
// again.
int CInStreamMemory::ungetChar(int) {
  if (!mData || mPosition <= 0) return 0;
  --mPosition;
  return 1;
}

int CInStreamMemory::peekChar() {
  if (!mData) return kStreamError;
  if (mPosition >= mSize) return kStreamEnd;
  return mData[mPosition];
}

// Answers in the same order of checks as the file stream: closed, nothing asked, at the end, null
// buffer. The count is short when less than length remains.
int32_t CInStreamMemory::read(void* buffer, int32_t length) {
  if (!mData) return kStreamError;
  if (length <= 0) return 0;
  if (mPosition >= mSize) return kStreamEnd;
  if (!buffer) return kStreamError;
  int32_t n = mSize - mPosition < length ? mSize - mPosition : length;
  std::memcpy(buffer, mData + mPosition, static_cast<size_t>(n));
  mPosition += n;
  return n;
}

bool CInStreamMemory::seek(int32_t offset, int origin) {
  if (!mData) return false;
  int64_t target = seekTarget(offset, origin, mPosition, mSize);
  if (target < 0 || target > mSize) return false;
  mPosition = static_cast<int32_t>(target);
  return true;
}

int32_t CInStreamMemory::tell() { return mData ? mPosition : -1; }

bool CInStreamMemory::isOpen() { return mData != nullptr; }

int CInStreamMemory::isEof() {
  if (!mData) return -1;
  return mPosition >= mSize ? 1 : 0;
}

// ================================================================ CInStreamLines

int CInStreamLines::getChar() {
  const int c = mSource->getChar();
  // The end and errors leave the flag as it was, so after the input has ended it still tells
  // whether the last character read was a line end.
  if (c >= 0) mAfterLineEnd = c == '\n';
  if (c == '\n') ++mLineEnds;
  return c;
}

// Changes the count only when the source took the character back, so the two stay in step. The
// flag becomes false without looking at what stands before the returned character.
int CInStreamLines::ungetChar(int c) {
  if (!mSource->ungetChar(c)) return 0;
  if (c == '\n') --mLineEnds;
  mAfterLineEnd = false;
  return 1;
}

int CInStreamLines::peekChar() { return mSource->peekChar(); }

int32_t CInStreamLines::read(void* buffer, int32_t length) {
  const int32_t n = mSource->read(buffer, length);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // A negative result skips both the loop and the flag, so the buffer is not looked at after an
  // error or at the end.
  for (int32_t i = 0; i < n; ++i)
    if (bytes[i] == '\n') ++mLineEnds;
  if (n > 0) mAfterLineEnd = bytes[n - 1] == '\n';
  return n;
}

// Refused because a jump would pass over line ends without counting them.
bool CInStreamLines::seek(int32_t, int) { return false; }
int32_t CInStreamLines::tell() { return mSource->tell(); }
bool CInStreamLines::isOpen() { return mSource->isOpen(); }
int CInStreamLines::isEof() { return mSource->isEof(); }

// ================================================================ COutStreamFile

COutStreamFile::COutStreamFile() = default;

// Destroying an open stream completes it: a replacing file is renamed over its target. To abandon
// the output, call discard before that.
COutStreamFile::~COutStreamFile() { close(); }

namespace {

// Modes that truncate: the new file replaces the old one only when complete.
bool isReplacingMode(const char* mode) { return mode && (mode[0] == 'w' || mode[0] == 'W'); }

// Added to the full path, so "a.txt" is written as "a.txt.tmp~" in the same folder and the rename
// need not cross volumes.
const char kTempSuffix[] = ".tmp~";

}  // namespace

bool COutStreamFile::openReplacing(const std::string& path, const char* mode) {
  // A file that may not be written stays as it is.
  plat::FileStat existing;
  // The check is on the target itself, since opening the temporary file could succeed beside a
  // read-only one.
  if (plat::statFile(path.c_str(), existing) && (existing.readOnly || existing.isFolder)) {
    return false;
  }
  std::string temp = path + kTempSuffix;
  mFile = plat::openFile(temp.c_str(), mode);
  if (!mFile) return false;
  // A non-empty mTempPath tells close, discard and write that this is a replacing file. Both paths
  // are set only after the open worked, so a failure leaves nothing to rename or remove.
  mTargetPath = path;
  mTempPath = temp;
  replaceStepDone(EReplaceStep::kOpened);
  return true;
}

bool COutStreamFile::open(const char* path, const char* mode) {
  close();
  // Cached handles are found by path, so one kept across a replacement could go on reading the old
  // file's contents. They are closed before any file is opened for writing.
  closeCachedFileHandles();
  if (!path || !*path || !mode) return false;
  if (isReplacingMode(mode)) return openReplacing(path, mode);
  mFile = plat::openFile(path, mode);
  return mFile != nullptr;
}

bool COutStreamFile::openInDir(const char* folder, const char* name, const char* mode) {
  close();
  closeCachedFileHandles();
  if (!mode) return false;
  // A replacing open builds the path itself, as close needs it for the rename, and creates the
  // folder first so that the temporary file has a place to go.
  if (isReplacingMode(mode)) {
    char path[kMaxPathLength];
    if (!joinPathFits(path, folder, name) || !path[0]) return false;
    if (folder && *folder) createFolders(folder);
    return openReplacing(path, mode);
  }
  mFile = openFile(folder, name, mode);
  return mFile != nullptr;
}

// Returns true only if the data reached the file and, for a replacing file, the rename worked. On
// a failure the temporary file is removed and the old target stays. A stream that is not open also
// gives false, so a second close does not repeat the first result.
bool COutStreamFile::close() {
  if (!mFile) return false;
  // The error flag must be read before fclose, which ends the handle; fclose itself can fail too,
  // when it writes out the last buffered bytes.
  bool ok = std::ferror(mFile) == 0;
  if (std::fclose(mFile) != 0) ok = false;
  mFile = nullptr;
  if (!mTempPath.empty()) {
    replaceStepDone(EReplaceStep::kClosed);
    if (ok) ok = plat::renameFile(mTempPath.c_str(), mTargetPath.c_str());
    if (ok) replaceStepDone(EReplaceStep::kReplaced);
    if (!ok) plat::removeFile(mTempPath.c_str());
  }
  mTempPath.clear();
  mTargetPath.clear();
  return ok;
}

// Closes without the rename, so a replacing file leaves its old target untouched. In the other
// modes, which write in place, what has been written remains.
void COutStreamFile::discard() {
  if (!mFile) return;
  std::fclose(mFile);
  mFile = nullptr;
  if (!mTempPath.empty()) plat::removeFile(mTempPath.c_str());
  mTempPath.clear();
  mTargetPath.clear();
}

// Turns false after a write error as well, though the handle is still held and close is still
// needed.
bool COutStreamFile::isOpen() { return mFile && std::ferror(mFile) == 0; }

// Gives 0 on success, not the character, and reports no kWritten step, unlike write.
int COutStreamFile::putChar(int c) {
  if (!mFile) return kStreamError;
  return std::fputc(c & 0xFF, mFile) == EOF ? kStreamError : 0;
}

int32_t COutStreamFile::write(const void* data, int32_t length) {
  if (!mFile) return kStreamError;
  if (length <= 0) return 0;
  if (!data) return kStreamError;
  size_t n = std::fwrite(data, 1, static_cast<size_t>(length), mFile);
  if (n < static_cast<size_t>(length) && std::ferror(mFile)) return kStreamError;
  if (!mTempPath.empty()) replaceStepDone(EReplaceStep::kWritten);
  return static_cast<int32_t>(n);
}

bool COutStreamFile::seek(int32_t offset, int origin) {
  if (!mFile) return false;
  int whence = origin == kSeekSet ? SEEK_SET : origin == kSeekCur ? SEEK_CUR : SEEK_END;
  // An origin outside the range is rejected here, before the SEEK_END that the line above chose
  // for it can be used. The test relies on kSeekCur lying between the other two values.
  if (origin < kSeekSet || origin > kSeekEnd) return false;
  return std::fseek(mFile, offset, whence) == 0;
}

int32_t COutStreamFile::tell() {
  if (!mFile) return -1;
  long p = std::ftell(mFile);
  return p < 0 || p > INT32_MAX ? -1 : static_cast<int32_t>(p);
}

// ================================================================ COutStreamMemory

COutStreamMemory::COutStreamMemory() = default;

COutStreamMemory::~COutStreamMemory() { close(); }

// mGrowable also tells who owns the memory: a growable buffer was allocated here and is freed, a
// fixed one belongs to the caller. The stream is growable again afterwards, so it can be written
// to without an open call.
void COutStreamMemory::close() {
  if (mGrowable) std::free(mData);
  mData = nullptr;
  mCapacity = 0;
  mPosition = 0;
  mSize = 0;
  mGrowable = true;
}

// Uses the caller's buffer at its fixed capacity; writes never reallocate it.
void COutStreamMemory::open(void* buffer, int32_t capacity) {
  close();
  mData = static_cast<uint8_t*>(buffer);
  mCapacity = buffer && capacity > 0 ? capacity : 0;
  mGrowable = false;
}

// Hands over the buffer with the number of bytes written, not the capacity. A growable buffer must
// then be freed by the receiver. The size is read first because close sets it to zero.
void* COutStreamMemory::detach(int32_t* size) {
  void* data = mData;
  if (size) *size = mSize;
  mData = nullptr;  // handed over: close must not free it
  close();
  return data;
}

// Grows to exactly the size asked for; the callers add kGrowStep so that small writes do not
// reallocate each time. When realloc fails the old block is still valid, and mData keeps it.
bool COutStreamMemory::grow(int64_t needed) {
  if (needed > INT32_MAX) return false;
  if (needed <= mCapacity) return true;
  auto* bigger = static_cast<uint8_t*>(std::realloc(mData, static_cast<size_t>(needed)));
  if (!bigger) return false;
  // Positions skipped by a seek read back as zeros.
  std::memset(bigger + mCapacity, 0, static_cast<size_t>(needed - mCapacity));
  mData = bigger;
  mCapacity = static_cast<int32_t>(needed);
  return true;
}

int COutStreamMemory::putChar(int c) {
  if (mPosition >= mCapacity) {
    // A full fixed buffer reports the end, while a growable one that cannot grow reports an error.
    if (!mGrowable) return kStreamEnd;
    if (!grow(int64_t(mPosition) + kGrowStep)) return kStreamError;
  }
  mData[mPosition++] = static_cast<uint8_t>(c);
  // mSize is the furthest position written, so overwriting earlier bytes after a seek does not
  // shorten the data.
  if (mPosition > mSize) mSize = mPosition;
  return 0;
}

int32_t COutStreamMemory::write(const void* data, int32_t length) {
  if (length <= 0) return 0;
  if (!data) return kStreamError;
  int64_t n = length;
  if (int64_t(mPosition) + n > mCapacity) {
    if (mGrowable) {
      if (!grow(int64_t(mPosition) + n + kGrowStep)) return kStreamError;
    } else {
      // A fixed buffer takes what fits: with capacity 10 and position 8, a write of 5 stores 2
      // bytes and returns 2, and the next write returns kStreamEnd.
      n = int64_t(mCapacity) - mPosition;
      if (n <= 0) return kStreamEnd;
    }
  }
  std::memcpy(mData + mPosition, data, static_cast<size_t>(n));
  mPosition += static_cast<int32_t>(n);
  if (mPosition > mSize) mSize = mPosition;
  return static_cast<int32_t>(n);
}

// kSeekEnd counts from the capacity, not from mSize. A growable stream may be placed beyond its
// capacity; the next write allocates up to there and the gap holds zeros.
bool COutStreamMemory::seek(int32_t offset, int origin) {
  int64_t target = seekTarget(offset, origin, mPosition, mCapacity);
  if (target < 0) return false;
  if (!mGrowable && target > mCapacity) return false;
  mPosition = static_cast<int32_t>(target);
  return true;
}

int32_t COutStreamMemory::tell() { return mPosition; }

void transferMemoryStream(COutStreamMemory* output, CInStreamMemory* input) {
  if (!input) return;
  if (!output) {
    input->close();
    return;
  }
  // Asked before detach, because detach closes the stream and that makes it growable whatever it
  // was before.
  bool owned = output->isGrowable();
  int32_t size = 0;
  void* data = output->detach(&size);
  // There is no buffer when a growable stream was never written to; the input is then left closed,
  // not open and empty.
  if (!data) {
    input->close();
  } else if (owned) {
    input->openOwned(data, size);
  } else {
    // A fixed buffer still belongs to whoever supplied it.
    input->open(data, size);
  }
}

// ================================================================ COutStreamDebug

COutStreamDebug gDebugStream;

int COutStreamDebug::putChar(int c) {
  char text[2] = {static_cast<char>(c), 0};
  plat::debugOutput(text);
  return 0;
}

int32_t COutStreamDebug::write(const void* data, int32_t length) {
  if (length <= 0 || !data) return 0;
  const char* p = static_cast<const char*>(data);
  char piece[257];
  for (int32_t done = 0; done < length;) {
    // Leaves the last place of the piece for the terminator: 600 bytes go out as 256, 256 and 88.
    int32_t n = length - done < 256 ? length - done : 256;
    std::memcpy(piece, p + done, static_cast<size_t>(n));
    piece[n] = 0;
    plat::debugOutput(piece);
    done += n;
  }
  return length;
}

// The debug output has no position, so a seek or tell on it is treated as a fatal error.
bool COutStreamDebug::seek(int32_t, int) { FATAL_ERROR("COutStreamDebug::seek - invalid operation"); }

int32_t COutStreamDebug::tell() { FATAL_ERROR("COutStreamDebug::tell - invalid operation"); }

// ================================================================ text functions

int32_t streamReadLine(CInStream* stream, char* buffer, int32_t size) {
  // Reads one line without its end and returns its length, so an empty line gives 0 and is
  // distinct from kStreamEnd. A last line without a line end is still returned if it holds any
  // text.
  if (!stream || !buffer || size <= 0) return kStreamError;
  int32_t n = 0;
  for (;;) {
    int c = stream->getChar();
    if (c == kStreamError) {
      buffer[0] = 0;
      return kStreamError;
    }
    if (c < 0) {
      buffer[n] = 0;
      return n > 0 ? n : kStreamEnd;
    }
    // Dropped wherever it stands, so "\r\n" ends a line in a binary stream too.
    if (c == '\r') continue;
    if (c == '\n') break;
    // Characters that do not fit are consumed but not stored: with size 4, "abcdef\n" gives "abc"
    // and 3, and the next call starts on the following line.
    if (n < size - 1) buffer[n++] = static_cast<char>(c);
  }
  buffer[n] = 0;
  return n;
}

int32_t streamSkipLines(CInStream* stream, int32_t count) {
  if (!stream) return kStreamError;
  int32_t skipped = 0;
  while (skipped < count) {
    int c = stream->getChar();
    if (c == kStreamError) return kStreamError;
    // Running out of input before the last '\n' gives kStreamEnd, even if some lines were skipped.
    if (c < 0) return kStreamEnd;
    if (c == '\n') ++skipped;
  }
  return skipped;
}

namespace {

// ---------------------------------------------------------------- scanf engine

enum class ESize { kNone, kChar, kShort, kLong, kLongLong, kLongDouble, kMax, kSize, kPtrDiff };

// Reads characters from the stream, counting what was consumed.
class CScanInput {
 public:
  explicit CScanInput(CInStream* stream) : mStream(stream) {}
  int get() {
    int c = mStream->getChar();
    // Counts characters as the stream delivers them, so "\r\n" folded by a text stream adds 1 to
    // what %n stores.
    if (c >= 0) ++mConsumed;
    else if (c == kStreamError) mError = true;
    return c;
  }
  void unget(int c) {
    // The end and errors are ignored here, so a scan can hand back whatever stopped it without
    // testing it first.
    if (c >= 0 && mStream->ungetChar(c)) --mConsumed;
  }
  // Skips white space; false when the input ended.
  bool skipSpace() {
    int c;
    do {
      c = get();
    } while (c >= 0 && std::isspace(c));
    if (c < 0) return false;
    unget(c);
    return true;
  }
  int consumed() const { return mConsumed; }
  bool error() const { return mError; }

 private:
  CInStream* mStream;
  int mConsumed = 0;
  bool mError = false;
};

// Any base above 10 is treated as hexadecimal.
bool isDigitOfBase(int c, int base) {
  if (c < 0) return false;
  if (base <= 10) return c >= '0' && c < '0' + base;
  return std::isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Collects the text of an integer in the given base (0: decided by its
// prefix) into text; returns the base used, 0 when no number was read.
int scanIntegerText(CScanInput& in, int width, int base, std::string& text) {
  // One character is always read ahead in c and goes back at the end. The width counts the sign
  // and the prefix too: "12345" with width 3 gives "123" and returns the '4'.
  int c = in.get();
  auto room = [&] { return static_cast<int>(text.size()) < width; };
  if ((c == '+' || c == '-') && room()) {
    text += static_cast<char>(c);
    c = in.get();
  }
  // The prefix settles base 0: "0x1F" becomes 16, "017" becomes 8, and a number that does not
  // start with 0 becomes 10.
  if ((base == 0 || base == 16) && c == '0' && room()) {
    text += '0';
    c = in.get();
    if ((c == 'x' || c == 'X') && room()) {
      text += static_cast<char>(c);
      base = 16;
      c = in.get();
    } else if (base == 0) {
      base = 8;
    }
  }
  if (base == 0) base = 10;
  while (room() && isDigitOfBase(c, base)) {
    text += static_cast<char>(c);
    c = in.get();
  }
  in.unget(c);
  // A sign alone is no number. The 0 of a prefix does count as a digit, so "0x" with nothing after
  // it is accepted and converts to 0.
  bool anyDigit = false;
  for (char ch : text) anyDigit |= isDigitOfBase(static_cast<unsigned char>(ch), base);
  return anyDigit ? base : 0;
}

// Collects the text of a floating-point number as the C scan reads it: a
// decimal number with an optional exponent, a hexadecimal one ("0x1.8p3"),
// or "inf", "infinity" or "nan" in any case, each after an optional sign.
// False when no number stands there (a partly written "infinity" is none).
bool scanFloatText(CScanInput& in, int width, std::string& text) {
  int c = in.get();
  auto room = [&] { return static_cast<int>(text.size()) < width; };
  auto lower = [](int ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch; };
  if ((c == '+' || c == '-') && room()) {
    text += static_cast<char>(c);
    c = in.get();
  }
  if (room() && (lower(c) == 'i' || lower(c) == 'n')) {
    const char* word = lower(c) == 'i' ? "infinity" : "nan";
    size_t matched = 0;
    while (word[matched] && room() && lower(c) == word[matched]) {
      text += static_cast<char>(c);
      ++matched;
      c = in.get();
    }
    in.unget(c);
    // Only "inf", "nan" or the whole "infinity" count; "infi" has matched 4 letters and fails,
    // with those letters already consumed.
    return matched == 3 || matched == std::strlen(word);
  }
  int base = 10;
  bool digits = false;
  if (room() && c == '0') {
    text += '0';
    digits = true;
    c = in.get();
    if (room() && (c == 'x' || c == 'X')) {
      text += static_cast<char>(c);
      base = 16;
      // The 0 now belongs to the prefix, so a digit must follow "0x" here, before or after the
      // point.
      digits = false;
      c = in.get();
    }
  }
  while (room() && isDigitOfBase(c, base)) {
    text += static_cast<char>(c);
    digits = true;
    c = in.get();
  }
  if (room() && c == '.') {
    text += '.';
    c = in.get();
    while (room() && isDigitOfBase(c, base)) {
      text += static_cast<char>(c);
      digits = true;
      c = in.get();
    }
  }
  // 'e' is itself a hexadecimal digit, so that form marks its exponent with 'p'. The exponent's
  // digits are decimal in both: "0x1.8p3" is 1.5 times 8, or 12.
  const int exponent = base == 16 ? 'p' : 'e';
  if (digits && room() && lower(c) == exponent) {
    text += static_cast<char>(c);
    c = in.get();
    if (room() && (c == '+' || c == '-')) {
      text += static_cast<char>(c);
      c = in.get();
    }
    while (room() && c >= 0 && std::isdigit(c)) {
      text += static_cast<char>(c);
      c = in.get();
    }
  }
  in.unget(c);
  return digits;
}

// The size letters decide what type the next pointer argument must have; the value is narrowed to
// it. The list is taken by reference so that the caller continues after the argument used here.
void storeSigned(va_list& args, ESize size, long long v) {
  switch (size) {
    case ESize::kChar: *va_arg(args, signed char*) = static_cast<signed char>(v); break;
    case ESize::kShort: *va_arg(args, short*) = static_cast<short>(v); break;
    case ESize::kLong: *va_arg(args, long*) = static_cast<long>(v); break;
    case ESize::kLongLong:
    case ESize::kLongDouble: *va_arg(args, long long*) = v; break;
    case ESize::kMax: *va_arg(args, intmax_t*) = v; break;
    case ESize::kSize: *va_arg(args, ptrdiff_t*) = static_cast<ptrdiff_t>(v); break;
    case ESize::kPtrDiff: *va_arg(args, ptrdiff_t*) = static_cast<ptrdiff_t>(v); break;
    default: *va_arg(args, int*) = static_cast<int>(v); break;
  }
}

void storeUnsigned(va_list& args, ESize size, unsigned long long v) {
  switch (size) {
    case ESize::kChar: *va_arg(args, unsigned char*) = static_cast<unsigned char>(v); break;
    case ESize::kShort: *va_arg(args, unsigned short*) = static_cast<unsigned short>(v); break;
    case ESize::kLong: *va_arg(args, unsigned long*) = static_cast<unsigned long>(v); break;
    case ESize::kLongLong:
    case ESize::kLongDouble: *va_arg(args, unsigned long long*) = v; break;
    case ESize::kMax: *va_arg(args, uintmax_t*) = v; break;
    case ESize::kSize: *va_arg(args, size_t*) = static_cast<size_t>(v); break;
    case ESize::kPtrDiff: *va_arg(args, ptrdiff_t*) = static_cast<ptrdiff_t>(v); break;
    default: *va_arg(args, unsigned*) = static_cast<unsigned>(v); break;
  }
}

// Parses a scan set after "%[", returning the position after its "]" (null
// when the set is not closed) and filling the 256-entry membership table.
const char* parseScanSet(const char* f, bool member[256]) {
  // Ranges and single characters are gathered first and negated at the end: "a-z_]" accepts
  // lower-case letters and '_', "^,]" accepts everything but a comma.
  bool negate = false;
  if (*f == '^') {
    negate = true;
    ++f;
  }
  bool in[256] = {};
  const char* start = f;  // a "]" here is a member, not the end
  while (*f && (*f != ']' || f == start)) {
    unsigned char lo = static_cast<unsigned char>(*f);
    // A '-' right before the closing "]" is an ordinary member, as it has no upper end. A range
    // with its ends reversed adds nothing.
    if (f[1] == '-' && f[2] && f[2] != ']') {
      unsigned char hi = static_cast<unsigned char>(f[2]);
      for (int ch = lo; ch <= hi; ++ch) in[ch] = true;
      f += 3;
    } else {
      in[lo] = true;
      ++f;
    }
  }
  if (*f != ']') return nullptr;
  for (int ch = 0; ch < 256; ++ch) member[ch] = in[ch] != negate;
  return f + 1;
}

int streamScanfV(CInStream* stream, const char* format, va_list& args) {
  if (!stream || !format) return -1;
  CScanInput in(stream);
  int assigned = 0;
  // Kept apart from assigned because a suppressed conversion counts as success: "%*d %d" on "5"
  // returns 0, not -1.
  bool converted = false;  // a conversion succeeded (assigned or not)
  bool inputEnded = false;

  const char* f = format;
  while (*f) {
    unsigned char fc = static_cast<unsigned char>(*f);
    if (std::isspace(fc)) {
      while (std::isspace(static_cast<unsigned char>(*f))) ++f;
      // White space in the format matches any amount, even none, so the input ending here is no
      // failure and a following %n still works.
      if (!in.skipSpace()) {
        if (in.error()) break;
      }
      continue;
    }
    if (fc != '%' || f[1] == '%') {
      int c = in.get();
      // Ordinary characters must match exactly, with no white space skipped before them. The one
      // that differs goes back to the stream.
      if (c != fc) {
        if (c < 0) inputEnded = true;
        in.unget(c);
        break;
      }
      f += fc == '%' ? 2 : 1;
      continue;
    }

    // A conversion: %[*][width][size]letter
    ++f;
    bool suppress = false;
    if (*f == '*') {
      suppress = true;
      ++f;
    }
    int width = 0;
    bool hasWidth = false;
    while (*f >= '0' && *f <= '9') {
      hasWidth = true;
      width = width * 10 + (*f - '0');
      // The limit keeps the next multiplication by 10 within int, however many digits the format
      // has.
      if (width > 1000000) width = 1000000;
      ++f;
    }
    ESize size = ESize::kNone;
    for (bool more = true; more;) {
      switch (*f) {
        case 'h': size = size == ESize::kShort ? ESize::kChar : ESize::kShort; ++f; break;
        case 'l': size = size == ESize::kLong ? ESize::kLongLong : ESize::kLong; ++f; break;
        case 'L':
        case 'q': size = ESize::kLongDouble; ++f; break;
        case 'j': size = ESize::kMax; ++f; break;
        case 'z': size = ESize::kSize; ++f; break;
        case 't': size = ESize::kPtrDiff; ++f; break;
        case 'N':
        case 'F': ++f; break;  // near and far pointers are all alike here
        default: more = false; break;
      }
    }
    char conversion = *f;
    if (!conversion) break;
    ++f;

    // Takes no input and is not counted as an assignment.
    if (conversion == 'n') {
      if (!suppress) storeSigned(args, size, in.consumed());
      continue;
    }
    // %c and %[ take white space as data, so it is skipped only for the others.
    if (conversion != 'c' && conversion != '[') {
      if (!in.skipSpace()) {
        inputEnded = true;
        break;
      }
    }

    bool ok = false;
    switch (conversion) {
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
      case 'p': {
        int base = conversion == 'd' || conversion == 'u' ? 10
                   : conversion == 'o'                    ? 8
                   : conversion == 'i'                    ? 0
                                                          : 16;
        std::string text;
        // Without a width, or with width 0, at most 512 characters are collected.
        int used = scanIntegerText(in, hasWidth && width > 0 ? width : 512, base, text);
        if (!used) break;
        ok = true;
        if (suppress) break;
        if (conversion == 'p') {
          *va_arg(args, void**) =
              reinterpret_cast<void*>(static_cast<uintptr_t>(std::strtoull(text.c_str(), nullptr, 16)));
        } else if (conversion == 'd' || conversion == 'i') {
          storeSigned(args, size, std::strtoll(text.c_str(), nullptr, used));
        } else {
          storeUnsigned(args, size, std::strtoull(text.c_str(), nullptr, used));
        }
        ++assigned;
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        std::string text;
        if (!scanFloatText(in, hasWidth && width > 0 ? width : 512, text)) break;
        ok = true;
        if (suppress) break;
        if (size == ESize::kLong) *va_arg(args, double*) = std::strtod(text.c_str(), nullptr);
        else if (size == ESize::kLongDouble)
          *va_arg(args, long double*) = std::strtold(text.c_str(), nullptr);
        else *va_arg(args, float*) = std::strtof(text.c_str(), nullptr);
        ++assigned;
        break;
      }
      // Stores exactly count characters and no terminator. If the input ends early the conversion
      // fails, though the characters read so far are already in the buffer.
      case 'c': {
        int count = hasWidth && width > 0 ? width : 1;
        char* out = suppress ? nullptr : va_arg(args, char*);
        int got = 0;
        while (got < count) {
          int c = in.get();
          if (c < 0) break;
          if (out) out[got] = static_cast<char>(c);
          ++got;
        }
        if (got == 0) inputEnded = true;
        ok = got == count;
        if (ok && !suppress) ++assigned;
        break;
      }
      case 's':
      case '[': {
        bool member[256];
        if (conversion == '[') {
          f = parseScanSet(f, member);
          if (!f) FATAL_ERROR("streamScanf - unclosed scan set in \"%s\"", format);
        } else {
          // %s is handled as a scan set of everything that is not white space.
          for (int ch = 0; ch < 256; ++ch) member[ch] = !std::isspace(ch);
        }
        // A stored string must have a width, since nothing else bounds the write. The buffer needs
        // width + 1 bytes because of the terminator: "%15s" needs 16.
        if (!suppress && (!hasWidth || width <= 0)) {
          FATAL_ERROR("streamScanf - %%%c without a width in \"%s\"", conversion, format);
        }
        int limit = hasWidth && width > 0 ? width : INT_MAX;
        char* out = suppress ? nullptr : va_arg(args, char*);
        int got = 0;
        int c = 0;
        while (got < limit) {
          c = in.get();
          if (c < 0 || !member[c]) break;
          if (out) out[got] = static_cast<char>(c);
          ++got;
        }
        // When the limit stopped the loop, c has already been stored and must not go back.
        if (got < limit) in.unget(c);
        if (got == 0) {
          if (c < 0) inputEnded = true;
          break;
        }
        if (out) out[got] = 0;
        ok = true;
        if (!suppress) ++assigned;
        break;
      }
      default:
        break;  // an unknown conversion ends the scan
    }
    if (!ok) break;
    converted = true;
  }
  // A read error hides earlier assignments. Otherwise -1 means that the input ended before any
  // conversion: "%d" gives -1 on empty input but 0 on "x", and "%d %d" on "5 x" gives 1.
  if (in.error()) return -1;
  if (inputEnded && !converted) return -1;
  return assigned;
}

// ---------------------------------------------------------------- printf engine

// Writes one conversion's text; returns the stream's result.
int32_t writeText(COutStream* stream, const std::string& text) {
  if (text.empty()) return 0;
  return stream->write(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

int streamScanf(CInStream* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = streamScanfV(stream, format, args);
  va_end(args);
  return result;
}

int32_t streamPrintf(COutStream* stream, const char* format, ...) {
  // Each conversion is rebuilt as a directive of its own, formatted to a string and written to the
  // stream. The result is the number of bytes the stream took, or its negative code at the first
  // failure, with earlier output already written.
  if (!stream || !format) return kStreamError;
  va_list args;
  va_start(args, format);
  int32_t written = 0;
  const char* f = format;
  while (*f) {
    if (*f != '%') {
      int r = stream->putChar(static_cast<unsigned char>(*f));
      if (r < 0) {
        va_end(args);
        return r;
      }
      ++written;
      ++f;
      continue;
    }
    // One conversion, printed alone: %[flags][width][.precision][size]letter.
    const char* start = f++;
    std::string directive = "%";
    while (*f && std::strchr("-+ #0'", *f)) directive += *f++;
    if (*f == '*') {
      int w = va_arg(args, int);
      // A negative width argument means left alignment: -8 becomes "-8" in the directive.
      if (w < 0) {
        directive += '-';
        w = -w;
      }
      directive += std::to_string(w);
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') directive += *f++;
    }
    if (*f == '.') {
      ++f;
      if (*f == '*') {
        int p = va_arg(args, int);
        // A negative precision argument counts as none, so no point is added; a point without
        // digits in the format stays and means precision 0.
        if (p >= 0) {
          directive += '.';
          directive += std::to_string(p);
        }
        ++f;
      } else {
        directive += '.';
        while (*f >= '0' && *f <= '9') directive += *f++;
      }
    }
    // The size letters stay out of the directive; they select the argument's type below, and the
    // value is then printed at one common size.
    ESize size = ESize::kNone;
    for (bool more = true; more;) {
      switch (*f) {
        case 'h': size = size == ESize::kShort ? ESize::kChar : ESize::kShort; break;
        case 'l': size = size == ESize::kLong ? ESize::kLongLong : ESize::kLong; break;
        case 'L':
        case 'q': size = ESize::kLongDouble; break;
        case 'j': size = ESize::kMax; break;
        case 'z': size = ESize::kSize; break;
        case 't': size = ESize::kPtrDiff; break;
        // The continue goes to the loop's test and skips the step below, so f stays on the
        // conversion letter.
        default: more = false; continue;
      }
      ++f;
    }
    char conversion = *f;
    // A format that ends inside a conversion must not be stepped past its terminator; the default
    // case then writes that text unchanged.
    if (conversion) ++f;
    std::string text;
    switch (conversion) {
      case 'd':
      case 'i': {
        long long v;
        switch (size) {
          case ESize::kLong: v = va_arg(args, long); break;
          case ESize::kLongLong:
          case ESize::kLongDouble: v = va_arg(args, long long); break;
          case ESize::kMax: v = va_arg(args, intmax_t); break;
          case ESize::kSize:
          case ESize::kPtrDiff: v = va_arg(args, ptrdiff_t); break;
          // Types smaller than int arrive as int and are cut back here: 300 printed with %hhd
          // gives 44.
          case ESize::kChar: v = static_cast<signed char>(va_arg(args, int)); break;
          case ESize::kShort: v = static_cast<short>(va_arg(args, int)); break;
          default: v = va_arg(args, int); break;
        }
        // The value is now a long long whatever was passed, so "%-5ld" is printed as "%-5lld".
        text = formatString((directive + "ll" + conversion).c_str(), v);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        unsigned long long v;
        switch (size) {
          case ESize::kLong: v = va_arg(args, unsigned long); break;
          case ESize::kLongLong:
          case ESize::kLongDouble: v = va_arg(args, unsigned long long); break;
          case ESize::kMax: v = va_arg(args, uintmax_t); break;
          case ESize::kSize:
          case ESize::kPtrDiff: v = va_arg(args, size_t); break;
          case ESize::kChar: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
          case ESize::kShort: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
          default: v = va_arg(args, unsigned); break;
        }
        text = formatString((directive + "ll" + conversion).c_str(), v);
        break;
      }
      case 'c':
        text = formatString((directive + 'c').c_str(), va_arg(args, int));
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        text = formatString((directive + 's').c_str(), s ? s : "(null)");
        break;
      }
      case 'p':
        text = formatString((directive + 'p').c_str(), va_arg(args, void*));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (size == ESize::kLongDouble) {
          text = formatString((directive + 'L' + conversion).c_str(), va_arg(args, long double));
        } else {
          // A float argument arrives as double, so one case serves both, with or without 'l'.
          text = formatString((directive + conversion).c_str(), va_arg(args, double));
        }
        break;
      case 'n':
        storeSigned(args, size, written);
        // Continues the outer loop, as there is no text to write.
        continue;
      case '%':
        text = "%";
        break;
      default:
        text.assign(start, f);  // not a conversion: written as it stands
        break;
    }
    int32_t r = writeText(stream, text);
    // A stream that is partly full may return a short count; that is added as it is and the
    // printing goes on.
    if (r < 0) {
      va_end(args);
      return r;
    }
    written += r;
  }
  va_end(args);
  return written;
}
