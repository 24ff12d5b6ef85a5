// The MP3 decoder object: its input stream and buffering, and the read, seek
// and count operations over the frame decoder (mp3_frame.cpp).
#include "sound/mp3_decoder.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "sound/mp3_decoder_internal.h"

// Turns a byte range of a C stream into bits, and serves decoded PCM in whatever amounts the
// caller asks for. prepare narrows the range past the tags, reads one header for rate and channels
// and seeks to 0; from then on read, seek and countFrames move forward through decodeFrame. They
// share the bit stream, the reservoir and the filter history, so a seek goes back to the data
// start and decodes up to its target. Frames decoded beyond a request wait in outputBuffer. Fault
// messages take their file name from one global, so read and seek set it before they decode.
char gMP3FileName[kMP3NameSize] = {};

namespace {

MP3FaultHook gFaultHook = nullptr;

// The source file that the decoder's fatal errors name.
const char kErrorFile[] = "..\\sound\\mp3";

// An ID3v2 tag: "ID3", two version bytes, flags, four 7-bit size bytes; the
// size counts the bytes after the ten-byte header (and a footer of ten more
// when flag 0x10 is set). Returns the bytes the tag takes, 0 when there is none.
int32_t id3TagSize(const uint8_t header[10]) {
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
  if (header[3] == 0xFF || header[4] == 0xFF) return 0;
  for (int i = 6; i < 10; ++i)
    if (header[i] & 0x80) return 0;
  // Each byte gives seven bits: size bytes 0, 0, 2, 1 make 2 x 128 + 1 = 257, so the tag takes 267
  // bytes, or 277 with a footer.
  const int32_t size = (int32_t(header[6]) << 21) | (int32_t(header[7]) << 14) | (int32_t(header[8]) << 7) |
                       int32_t(header[9]);
  return 10 + size + ((header[5] & 0x10) ? 10 : 0);
}

constexpr int32_t kID3v1TagSize = 128;

}  // namespace

void setMP3FaultHook(MP3FaultHook hook) { gFaultHook = hook; }

namespace mp3 {

void faultText(const char* text) {
  if (gFaultHook) gFaultHook(text);
  FATAL_ERROR_IN(kErrorFile, "%s", text);
}

void fault(const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  formatTextV(message, sizeof message, format, args);
  va_end(args);
  char text[1024];
  // The file name is joined on after the caller's format has been expanded, and passed as an
  // argument, so a percent sign in it is not read as a conversion.
  formatText(text, sizeof text, "%s  File: %s", message, gMP3FileName);
  faultText(text);
}

// ---------------------------------------------------------------- input stream

void clearReadState(SMP3BitStream& s) {
  s.bitsRead = 0;
  s.bytePosition = 0;
  s.bitPosition = 0;
  s.bufferEnd = 0;
  s.endMarked = 0;
  s.endOfStream = 0;
  // The budget counts from dataStart, so the file must already stand there, as prepare and seek
  // see to.
  s.bytesLeft = s.dataLength;
  s.framesRead = 0;
}

// Moves the unread tail of at most 3 bytes to the buffer's start and reads behind it. With 4 or
// more bytes unread, or the budget spent, it changes nothing.
void refill(SMP3BitStream& s) {
  if (s.endMarked) return;
  const int32_t unread = s.bufferEnd - s.bytePosition;
  if (unread >= 4) return;
  if (unread > 0) std::memmove(s.buffer, s.buffer + s.bytePosition, size_t(unread));
  s.bytePosition = 0;
  s.bufferEnd = unread;
  const int32_t room = s.bufferSize - unread;
  // Reading is limited to the budget so that bytes after the sound's range, such as a trailing
  // tag, do not reach the decoder.
  const int32_t wanted = room < s.bytesLeft ? room : s.bytesLeft;
  const size_t got = wanted > 0 && s.file ? std::fread(s.buffer + unread, 1, size_t(wanted), s.file) : 0;
  s.bufferEnd += int32_t(got);
  s.bytesLeft -= int32_t(got);
  // A file shorter than its budget ends where it ends.
  if (int32_t(got) < wanted) s.bytesLeft = 0;
  if (s.bytesLeft <= 0) s.endMarked = 1;
}

uint32_t getBits(SMP3BitStream& s, int count) {
  if (count > 32) fault("Cannot read or write more than %d bits at a time.", 32);
  uint64_t value = 0;
  int need = count;
  while (need > 0) {
    if (s.bufferEnd - s.bytePosition < 4) refill(s);
    if (s.bytePosition >= s.bufferEnd) {
      // Past the end of the data: the bits read are 0.
      s.endOfStream = 1;
      // The bits already taken move up as if zeros followed: 101 with five bits missing becomes
      // 10100000. The 64-bit value allows a shift by the full 32.
      value <<= need;
      s.bitsRead += need;
      break;
    }
    const int available = 8 - s.bitPosition;
    const int take = need < available ? need : available;
    // With 3 bits of the byte used and 4 wanted, available is 5: shifting right by 1 and masking
    // with 15 drops the one bit left for the next call.
    const uint32_t bits = (uint32_t(s.buffer[s.bytePosition]) >> (available - take)) & ((1u << take) - 1u);
    value = (value << take) | bits;
    s.bitPosition += take;
    s.bitsRead += take;
    need -= take;
    if (s.bitPosition == 8) {
      s.bitPosition = 0;
      ++s.bytePosition;
    }
  }
  return uint32_t(value);
}

void skipBits(SMP3BitStream& s, int64_t count) {
  // A zero or negative count skips nothing, and the end of the data stops the loop early.
  while (count > 0 && !s.endOfStream) {
    const int n = count > 32 ? 32 : int(count);
    getBits(s, n);
    count -= n;
  }
}

void readBytes(SMP3BitStream& s, uint8_t* out, int32_t count) {
  // Off a byte boundary each output byte straddles two buffer bytes, so getBits puts it together;
  // on a boundary whole runs are copied.
  if (s.bitPosition != 0) {
    for (int32_t i = 0; i < count; ++i) out[i] = uint8_t(getBits(s, 8));
    return;
  }
  while (count > 0) {
    if (s.bufferEnd - s.bytePosition < 4) refill(s);
    const int32_t available = s.bufferEnd - s.bytePosition;
    if (available <= 0) {
      s.endOfStream = 1;
      std::memset(out, 0, size_t(count));
      s.bitsRead += int64_t(count) * 8;
      return;
    }
    const int32_t n = count < available ? count : available;
    std::memcpy(out, s.buffer + s.bytePosition, size_t(n));
    s.bytePosition += n;
    s.bitsRead += int64_t(n) * 8;
    out += n;
    count -= n;
  }
}

}  // namespace mp3

// ---------------------------------------------------------------- the decoder

CMP3Decoder::CMP3Decoder() = default;

CMP3Decoder::~CMP3Decoder() { close(); }

void CMP3Decoder::open(const char* fileName) {
  copyText(gMP3FileName, sizeof gMP3FileName, fileName ? fileName : "");
  const int32_t size = getFileSize("sound", fileName);
  if (size <= 0) FATAL_ERROR_IN(kErrorFile, "Can't open %s", fileName ? fileName : "");
  FILE* stream = openFile("sound", fileName, "rb");
  if (!stream) FATAL_ERROR_IN(kErrorFile, "Can't open %s", fileName);
  if (!prepare(stream, size)) FATAL_ERROR_IN(kErrorFile, "Error preparing to decode %s", fileName);
  // prepare calls close, which empties name, so the name can be stored only afterwards.
  copyText(name, sizeof name, fileName);
}

int CMP3Decoder::prepare(FILE* stream, int length) {
  close();
  SMP3BitStream& s = bitStream;
  // The decoder owns the stream from here on, even when a later step returns 0; close or the
  // destructor releases it.
  s.file = stream;
  if (!stream) return 0;
  s.dataStart = std::ftell(stream);
  s.dataLength = length > 0 ? length : 0;
  s.buffer = static_cast<uint8_t*>(std::malloc(kMP3ReadBufferSize));
  if (!s.buffer) mp3::fault("Out of memory.");
  s.bufferSize = kMP3ReadBufferSize;
  if (s.dataStart < 0) return 0;

  // An ID3v2 tag before the first frame is no audio: its pictures and texts
  // may hold bytes that look like a frame header.
  uint8_t header[10];
  if (s.dataLength >= 10 && std::fread(header, 1, sizeof header, stream) == sizeof header) {
    const int32_t tag = id3TagSize(header);
    if (tag > 0) {
      const int32_t skipped = tag < s.dataLength ? tag : s.dataLength;
      s.dataStart += skipped;
      s.dataLength -= skipped;
    }
  }
  // An ID3v1 tag, the last 128 bytes beginning "TAG", is no audio either.
  char trailer[3];
  if (s.dataLength >= kID3v1TagSize && std::fseek(stream, s.dataStart + s.dataLength - kID3v1TagSize, SEEK_SET) == 0 &&
      std::fread(trailer, 1, sizeof trailer, stream) == sizeof trailer && std::memcmp(trailer, "TAG", 3) == 0)
    s.dataLength -= kID3v1TagSize;
  if (std::fseek(stream, s.dataStart, SEEK_SET) != 0) return 0;
  mp3::clearReadState(s);

  // This header only supplies rate and channels; the seek goes back so that decodeFrame meets the
  // same frame again.
  mp3::SFrameHeader first;
  if (!mp3::readFrameHeader(*this, first)) return 0;
  rate = first.frequency;
  channels = first.channels;
  return seek(0);
}

void CMP3Decoder::close() {
  pendingFrames = 0;
  pendingPointer = nullptr;
  if (bitStream.file) std::fclose(bitStream.file);
  bitStream.file = nullptr;
  std::free(bitStream.buffer);
  bitStream.buffer = nullptr;
  bitStream.bufferSize = 0;
  name[0] = '\0';
}

// Clears what one frame hands to the next. Left in place, the old reservoir counts and filter
// tails would mix into the sound at the new position.
void CMP3Decoder::resetDecoding() {
  frameStart = 0;
  reservoir.writeCount = 0;
  reservoir.readBitCount = 0;
  ringOffset[0] = ringOffset[1] = 64;
  std::memset(history, 0, sizeof history);
  std::memset(overlap, 0, sizeof overlap);
  overlapSubbands[0] = overlapSubbands[1] = 0;
}

int CMP3Decoder::read(int16_t* output, int frames) {
  copyText(gMP3FileName, sizeof gMP3FileName, name);
  int written = 0;
  if (!bitStream.buffer || !output || frames <= 0) return 0;
  const int perFrame = channels;
  for (;;) {
    if (pendingFrames > 0) {
      const int n = pendingFrames < frames ? pendingFrames : frames;
      std::memcpy(output, pendingPointer, size_t(n) * size_t(perFrame) * sizeof(int16_t));
      pendingFrames -= n;
      pendingPointer += n * perFrame;
      output += n * perFrame;
      frames -= n;
      written += n;
    }
    // A frame yields at most 1152 frames, so it fits straight into the output here. A request for
    // 2000 with 300 pending copies 300, decodes 1152 in place and takes 548 from outputBuffer,
    // leaving 604 pending.
    while (frames >= 1152) {
      const int got = decodeFrame(output);
      if (got < 1) return written;
      output += got * perFrame;
      frames -= got;
      written += got;
    }
    if (frames <= 0) return written;
    const int got = decodeFrame(outputBuffer);
    if (got < 1) {
      pendingFrames = 0;
      return written;
    }
    pendingFrames = got;
    pendingPointer = outputBuffer;
  }
}

int CMP3Decoder::seek(int frame) {
  if (name[0]) copyText(gMP3FileName, sizeof gMP3FileName, name);
  pendingFrames = 0;
  pendingPointer = nullptr;
  if (!bitStream.buffer || !bitStream.file) return 0;
  if (std::fseek(bitStream.file, bitStream.dataStart, SEEK_SET) != 0) return 0;
  mp3::clearReadState(bitStream);
  resetDecoding();

  int remaining = frame > 0 ? frame : 0;
  // Distant frames are only parsed. At least 1152 remain for the full decoding below, which
  // rebuilds the overlap and synthesis history before the target: seeking 5000 parses three frames
  // of 1152 and leaves 1544.
  while (remaining >= 2304) {
    const int got = decodeFrame(nullptr);
    if (got <= 0) return 0;
    remaining -= got;
  }
  while (remaining > 0) {
    const int got = decodeFrame(outputBuffer);
    if (got <= 0) return 0;
    if (got > remaining) {
      pendingFrames = got - remaining;
      pendingPointer = outputBuffer + remaining * channels;
      break;
    }
    remaining -= got;
  }
  return 1;
}

int CMP3Decoder::countFrames() {
  if (!seek(0)) return 0;
  int total = 0;
  for (;;) {
    const int got = decodeFrame(nullptr);
    if (got <= 0) return total;
    total += got;
  }
}
