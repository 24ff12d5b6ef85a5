/*
 * Implements byte-stream transformers that can stop when the output is full and go on later,
 * together with a running CRC and an input stream that reads through a codec. A full run is reset,
 * then process until it reports done, then finish; the memory, file and pipe helpers wrap these
 * calls. To be resumable, a codec keeps what the output refused: the copying base puts the byte
 * back into the input, the armour codecs hold it in their bit buffer and the cipher in mPending.
 */
#include "foundation/io/codecs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/io/crc32.h"
#include "foundation/system/fatal_error.h"
#include "platform/platform.h"

// ---------------------------------------------------------------- codec base

CCodec::~CCodec() = default;

void CCodec::reset() {}

int CCodec::process(CInStream& in, COutStream& out) {
  for (;;) {
    int c = in.getChar();
    if (c == kStreamEnd) return kCodecDone;
    if (c < 0) return kCodecError;
    int r = out.putChar(c);
    if (r < 0) {
      in.ungetChar(c);
      return r == kStreamEnd ? kCodecOutputFull : kCodecError;
    }
  }
}

int CCodec::finish(COutStream&) { return kCodecDone; }

// There is no reset here, so a run can continue over several buffers. With room for 100 bytes and
// 30 written, size comes back as 70. A full buffer gives 0, just as an error does.
int CCodec::processToMemory(CInStream& in, void* buffer, int32_t& size, bool finishFlag) {
  COutStreamMemory out;
  out.open(buffer, size);
  int r = process(in, out);
  if (r == kCodecDone && finishFlag) r = finish(out);
  size -= out.tell();
  return r == kCodecDone ? 1 : 0;
}

// finish is not called, so bits a codec still holds stay pending until the caller finishes the
// run.
bool CCodec::processFromMemory(const void* buffer, int32_t& size, COutStream& out) {
  CInStreamMemory in;
  in.open(buffer, size);
  int r = process(in, out);
  size -= in.tell();
  return r == kCodecDone;
}

int CCodec::processMemory(const void* input, int32_t& inputSize, void* output, int32_t& outputSize,
                          bool finishFlag) {
  CInStreamMemory in;
  in.open(input, inputSize);
  int r = processToMemory(in, output, outputSize, finishFlag);
  inputSize -= in.tell();
  return r;
}

int CCodec::processFile(const char* inputPath, const char* outputPath) {
  CInStreamFile in;
  if (!inputPath || !outputPath || !in.open(inputPath, true)) return 0;
  // The result goes to a temporary file that replaces the output only when complete.
  std::string temporary = std::string(outputPath) + ".tmp";
  COutStreamFile out;
  if (!out.open(temporary.c_str(), "wb")) return 0;
  reset();
  bool ok = process(in, out) == kCodecDone && finish(out) == kCodecDone;
  // close comes first in the expression so that it runs even after a failure; its own failure also
  // counts, since buffered data may be written only then.
  ok = out.close() && ok;
  in.close();
  if (ok) ok = plat::renameFile(temporary.c_str(), outputPath);
  if (!ok) plat::removeFile(temporary.c_str());
  return ok ? 1 : 0;
}

// Unlike processToMemory, this returns the codec's own code, so a full buffer (2) can be told from
// an error (0).
int CCodec::finishToMemory(void* buffer, int32_t& size) {
  COutStreamMemory out;
  out.open(buffer, size);
  int r = finish(out);
  size -= out.tell();
  return r;
}

// ---------------------------------------------------------------- text armour

namespace {

// 64 printable characters, sorted so that the reader can search them. The
// letters that pass for digits ("O", "o", "I", "l") are left out.
constexpr char kArmorAlphabet[] = "!$*+-0123456789@ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz";
static_assert(sizeof kArmorAlphabet == 65, "the armour alphabet has 64 characters");

// Strictly rising order is what the binary search in armorIndex needs, and it also rules out
// duplicates.
constexpr bool alphabetSorted() {
  for (int i = 1; i < 64; ++i)
    if (kArmorAlphabet[i - 1] >= kArmorAlphabet[i]) return false;
  return true;
}
static_assert(alphabetSorted(), "the armour alphabet must be sorted");

// Index of c in the alphabet by binary search, -1 when absent.
int armorIndex(int c) {
  // The look-alike letters are not in the alphabet, so they are folded before the search: "O"
  // becomes "0" and yields index 5.
  if (c == 'O' || c == 'o') c = '0';
  if (c == 'I' || c == 'l') c = '1';
  int lo = 0, hi = 63;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int m = static_cast<unsigned char>(kArmorAlphabet[mid]);
    if (m == c) return mid;
    if (m < c)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

}  // namespace

// Rounds 8n / 6 up: 1 byte needs 13 / 6 = 2 characters, 3 bytes need 29 / 6 = 4. The product must
// fit 32 bits, so n may be at most 268435455.
int32_t asciiArmorSize(int32_t n) { return (8 * n + 5) / 6; }

void CAsciiArmor::reset() {
  mBits = 0;
  mBitCount = 0;
}

// Bits leave the buffer only after the output took their character, so a full output loses
// nothing. Draining before each read leaves at most 5 bits, and 13 after the next byte. The byte
// 65 gives index 1 ("$") and leaves two bits of value 1, which finish writes as another "$".
int CAsciiArmor::process(CInStream& in, COutStream& out) {
  for (;;) {
    while (mBitCount >= 6) {
      int r = out.putChar(kArmorAlphabet[mBits & 63]);
      if (r == kStreamEnd) return kCodecOutputFull;
      if (r < 0) return kCodecError;
      mBits >>= 6;
      mBitCount -= 6;
    }
    int c = in.getChar();
    if (c == kStreamEnd) return kCodecDone;
    if (c < 0) return kCodecError;
    mBits |= uint32_t(c) << mBitCount;
    mBitCount += 8;
  }
}

int CAsciiArmor::finish(COutStream& out) {
  while (mBitCount > 0) {
    int r = out.putChar(kArmorAlphabet[mBits & 63]);
    if (r == kStreamEnd) return kCodecOutputFull;
    if (r < 0) return kCodecError;
    mBits >>= 6;
    // The last character may carry fewer than 6 real bits, the rest being zero, so the count is
    // held at 0 instead of going negative.
    mBitCount = mBitCount > 6 ? mBitCount - 6 : 0;
  }
  return kCodecDone;
}

void CAsciiUnarmor::reset() {
  mBits = 0;
  mBitCount = 0;
}

// The mirror of the armour: "$$" puts 1 and 1 << 6 together to 65, and the 4 zero bits left over
// are padding that finish drops.
int CAsciiUnarmor::process(CInStream& in, COutStream& out) {
  for (;;) {
    while (mBitCount >= 8) {
      int r = out.putChar(int(mBits & 0xFF));
      if (r == kStreamEnd) return kCodecOutputFull;
      if (r < 0) return kCodecError;
      mBits >>= 8;
      mBitCount -= 8;
    }
    int c = in.getChar();
    if (c == kStreamEnd) return kCodecDone;
    if (c < 0) return kCodecError;
    int index = armorIndex(c);
    if (index < 0) continue;
    mBits |= uint32_t(index) << mBitCount;
    mBitCount += 6;
  }
}

int CAsciiUnarmor::finish(COutStream& out) {
  while (mBitCount >= 8) {
    int r = out.putChar(int(mBits & 0xFF));
    if (r == kStreamEnd) return kCodecOutputFull;
    if (r < 0) return kCodecError;
    mBits >>= 8;
    mBitCount -= 8;
  }
  mBits = 0;
  mBitCount = 0;
  return kCodecDone;
}

// ---------------------------------------------------------------- cipher

namespace {

constexpr uint32_t kCipherMultiplier = 1103515245u;
constexpr uint32_t kCipherIncrement = 12345u;
constexpr uint32_t kCipherMask = 0x7FFFFFFFu;

struct SCipherTables {
  std::array<uint8_t, 256> forward{};
  std::array<uint8_t, 256> inverse{};
};

// A fixed shuffle of 0..255 (Fisher-Yates driven by its own generator) and its inverse.
constexpr SCipherTables makeCipherTables() {
  SCipherTables t{};
  for (int i = 0; i < 256; ++i) t.forward[size_t(i)] = uint8_t(i);
  uint32_t s = 0x2F6B1D37u;
  for (int i = 255; i > 0; --i) {
    s = s * 1664525u + 1013904223u;
    int j = int((s >> 8) % uint32_t(i + 1));
    uint8_t tmp = t.forward[size_t(i)];
    t.forward[size_t(i)] = t.forward[size_t(j)];
    t.forward[size_t(j)] = tmp;
  }
  for (int i = 0; i < 256; ++i) t.inverse[t.forward[size_t(i)]] = uint8_t(i);
  return t;
}

constexpr SCipherTables kCipherTables = makeCipherTables();

}  // namespace

CCheesyCipher::CCheesyCipher(int mode, uint32_t key) : mMode(mode), mKey(key) {
  if (mode != kEncode && mode != kDecode) FATAL_ERROR("Invalid mode.");
  reset();
}

uint32_t CCheesyCipher::step() {
  mState = (mState * kCipherMultiplier + kCipherIncrement) & kCipherMask;
  return mState;
}

// Two states are discarded, so the first byte uses the third. Encoder and decoder must both begin
// here, as each byte depends on its position.
void CCheesyCipher::reset() {
  mState = mKey & kCipherMask;
  step();
  step();
  mPending = -1;
}

int CCheesyCipher::process(CInStream& in, COutStream& out) {
  for (;;) {
    // The state has already advanced for this byte, so it is kept and retried, not computed again.
    // It goes out before the next read, so nothing is pending once process reports done.
    if (mPending >= 0) {
      int r = out.putChar(mPending);
      if (r == kStreamEnd) return kCodecOutputFull;
      if (r < 0) return kCodecError;
      mPending = -1;
    }
    int c = in.getChar();
    if (c == kStreamEnd) return kCodecDone;
    if (c < 0) return kCodecError;
    uint32_t s = step();
    // With c = 200 and a low state byte of 100, encoding looks up (300 & 0xFF) = 44. Decoding gets
    // 44 back from the inverse table, and 44 - 100 wraps to 200.
    if (mMode == kEncode)
      mPending = kCipherTables.forward[(uint32_t(c) + s) & 0xFF];
    else
      mPending = int((kCipherTables.inverse[size_t(c)] - s) & 0xFF);
  }
}

// ---------------------------------------------------------------- running CRC

void CCrc::addByte(uint8_t byte) { value = crc32AddByte(value, byte); }

void CCrc::addBuffer(const void* data, size_t length) { value = crc32Update(value, data, length); }

void CCrc::addString(const char* text) {
  if (!text) text = "";
  // Counting the terminating zero separates the strings, so "ab" then "c" differs from "a" then
  // "bc".
  addBuffer(text, std::strlen(text) + 1);
}

void CCrc::addStringNoCase(const char* text) {
  if (!text) text = "";
  for (const char* p = text;; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    addByte(uint8_t(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c));
    if (!c) break;
  }
}

// Shifting the bytes out makes the result independent of the machine's byte order.
void CCrc::addInt(int32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(uint32_t(v) >> (8 * i));
  addBuffer(b, 4);
}

void CCrc::addDouble(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(bits >> (8 * i));
  addBuffer(b, 8);
}

// A count of 5000 is read as 4096 and then 904 bytes. On failure, value already includes the
// blocks read before it.
bool CCrc::addStream(CInStream& stream, int32_t count) {
  uint8_t block[4096];
  int32_t left = count;
  while (count < 0 || left > 0) {
    int32_t want = (count < 0 || left > int32_t(sizeof block)) ? int32_t(sizeof block) : left;
    int32_t got = stream.read(block, want);
    if (got == kStreamEnd) return true;
    if (got < 0) return false;
    addBuffer(block, size_t(got));
    if (count >= 0) left -= got;
    // A read that yields nothing without reporting the end would loop forever, so it counts as a
    // failure.
    if (got == 0) return false;
  }
  return true;
}

bool CCrc::addCFile(FILE* file, int32_t count) {
  if (!file) return false;
  uint8_t block[4096];
  int32_t left = count;
  while (count < 0 || left > 0) {
    size_t want = (count < 0 || left > int32_t(sizeof block)) ? sizeof block : size_t(left);
    size_t got = std::fread(block, 1, want, file);
    addBuffer(block, got);
    if (count >= 0) left -= int32_t(got);
    // A short read is accepted at the end of the file, even before count is reached, but not after
    // a read error.
    if (got < want) return !std::ferror(file) && std::feof(file);
  }
  return true;
}

bool CCrc::addNamedFile(const char* folder, const char* name) {
  CInStreamFile stream;
  if (!stream.openInDir(folder, name, true)) return false;
  return addStream(stream, -1);
}

// ---------------------------------------------------------------- pipe

CInStreamPipe::CInStreamPipe() = default;

CInStreamPipe::CInStreamPipe(CCodec* codec, CInStream* source, bool owns, int32_t bufferSize) {
  open(codec, source, owns, bufferSize);
}

CInStreamPipe::~CInStreamPipe() { close(); }

// With owns set, the codec and the source must come from new and belong to nobody else, because
// close deletes them. Opening again closes the previous pair first. A buffer size of 0 or less is
// fatal.
void CInStreamPipe::open(CCodec* codec, CInStream* source, bool owns, int32_t bufferSize) {
  close();
  mCodec = codec;
  mSource = source;
  mOwns = owns;
  mBuffer = bufferSize > 0 ? static_cast<uint8_t*>(std::malloc(size_t(bufferSize))) : nullptr;
  if (!mBuffer) FATAL_ERROR("CInStreamPipe::open - out of memory for %d byte buffer", bufferSize);
  mBufferSize = bufferSize;
  mCount = 0;
  mPosition = 0;
  mFinished = false;
  if (mCodec) mCodec->reset();
}

void CInStreamPipe::close() {
  if (mOwns) {
    delete mCodec;
    delete mSource;
  }
  mCodec = nullptr;
  mSource = nullptr;
  mOwns = false;
  std::free(mBuffer);
  mBuffer = nullptr;
  mBufferSize = 0;
  mCount = 0;
  mPosition = 0;
  mFinished = false;
}

// If finish fills the buffer, mFinished stays false; the next refill runs process again, meets the
// end of the source once more and goes on with finish.
int CInStreamPipe::refill() {
  if (!mCodec || !mSource || !mBuffer) return kStreamError;
  if (mFinished) return kStreamEnd;
  COutStreamMemory out;
  out.open(mBuffer, mBufferSize);
  int r = mCodec->process(*mSource, out);
  if (r == CCodec::kCodecError) return kStreamError;
  if (r == CCodec::kCodecDone) {
    int f = mCodec->finish(out);
    if (f == CCodec::kCodecError) return kStreamError;
    if (f == CCodec::kCodecDone) mFinished = true;
  }
  mCount = out.tell();
  mPosition = 0;
  return mCount > 0 ? 1 : kStreamEnd;
}

int CInStreamPipe::getChar() {
  if (mPosition >= mCount) {
    int r = refill();
    if (r != 1) return r;
  }
  return mBuffer[mPosition++];
}

// The argument is ignored: the position only steps back over the byte still in the buffer. Right
// after a refill there is nothing to step back to, and the result is 0.
int CInStreamPipe::ungetChar(int) {
  if (!mBuffer || mPosition <= 0) return 0;
  --mPosition;
  return 1;
}

int CInStreamPipe::peekChar() {
  if (mPosition >= mCount) {
    int r = refill();
    if (r != 1) return r;
  }
  return mBuffer[mPosition];
}

// An error after some bytes were copied returns their count; the error code is returned only when
// nothing was copied. A length of 0 gives 0, not the end code.
int32_t CInStreamPipe::read(void* buffer, int32_t length) {
  if (!mBuffer) return kStreamError;
  uint8_t* to = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < length) {
    if (mPosition >= mCount) {
      int r = refill();
      if (r == kStreamError && done == 0) return kStreamError;
      if (r != 1) break;
    }
    int32_t n = std::min(length - done, mCount - mPosition);
    std::memcpy(to + done, mBuffer + mPosition, size_t(n));
    mPosition += n;
    done += n;
  }
  if (done == 0 && length > 0) return kStreamEnd;
  return done;
}

bool CInStreamPipe::seek(int32_t, int) { FATAL_ERROR("CInStreamPipe::seek - not allowed"); }

int32_t CInStreamPipe::tell() { FATAL_ERROR("CInStreamPipe::tell - not allowed"); }

bool CInStreamPipe::isOpen() { return mSource && mSource->isOpen(); }

// A result of 0 does not promise another byte: before the first refill it is 0 even for an empty
// source.
int CInStreamPipe::isEof() {
  if (!isOpen()) return -1;
  if (mPosition < mCount) return 0;
  return mFinished ? 1 : 0;
}
