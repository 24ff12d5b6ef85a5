// Stream codecs: byte-stream transformers that read one stream and write
// another, and can be resumed when the output fills. The LZW codecs are in
// lzw.h; this header has the codec base, the text armour, the program's
// cipher and the running CRC (CCrc). CInStreamPipe (streams.h) reads a stream
// through any of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/io/streams.h"

// The codec base. process and finish return kCodecError (0), kCodecDone (1)
// or kCodecOutputFull (2: call again once the output has room; nothing is lost).
class CCodec {
 public:
  enum : int { kCodecError = 0, kCodecDone = 1, kCodecOutputFull = 2 };

  virtual ~CCodec();
  // Prepares for a new run.
  virtual void reset();
  // Transforms until the input ends (1), the output is full (2) or fails (0).
  // The base copies bytes unchanged.
  virtual int process(CInStream& in, COutStream& out);
  // Writes what is still pending: 1 done, 2 output full, 0 error.
  virtual int finish(COutStream& out);
  // process into a fixed buffer; size comes back reduced by the bytes
  // written. With finishFlag, finish follows a complete process. 1 when the
  // input was used up (and finished), else 0.
  virtual int processToMemory(CInStream& in, void* buffer, int32_t& size, bool finishFlag);
  // process from a memory buffer; size comes back reduced by the bytes
  // consumed. True when the input was used up.
  virtual bool processFromMemory(const void* buffer, int32_t& size, COutStream& out);
  // Memory to memory through processToMemory; both sizes come back reduced.
  virtual int processMemory(const void* input, int32_t& inputSize, void* output, int32_t& outputSize,
                            bool finishFlag);
  // A whole disk file through reset, process and finish into a new file. 1 on success.
  virtual int processFile(const char* inputPath, const char* outputPath);
  // finish into a fixed buffer; size comes back reduced by the bytes written.
  virtual int finishToMemory(void* buffer, int32_t& size);
};

// Bytes to printable text, 6 bits per character (least significant first).
class CAsciiArmor : public CCodec {
 public:
  void reset() override;
  int process(CInStream& in, COutStream& out) override;
  int finish(COutStream& out) override;  // one more character for the last 1 to 5 bits

 private:
  uint32_t mBits = 0;
  int mBitCount = 0;
};

// Printable text back to bytes. Characters outside the alphabet (line
// breaks, spaces) are skipped; "O", "o" read as "0" and "I", "l" as "1".
class CAsciiUnarmor : public CCodec {
 public:
  void reset() override;
  int process(CInStream& in, COutStream& out) override;
  int finish(COutStream& out) override;  // drops the leftover bits

 private:
  uint32_t mBits = 0;
  int mBitCount = 0;
};

// Number of armour characters for n bytes: (8n + 5) / 6.
int32_t asciiArmorSize(int32_t n);

// The program's own small cipher: a substitution table keyed by a running
// linear congruential state. Mode 0 encodes, mode 1 decodes; any other mode
// is fatal.
class CCheesyCipher : public CCodec {
 public:
  enum : int { kEncode = 0, kDecode = 1 };
  CCheesyCipher(int mode, uint32_t key);
  void reset() override;  // back to the state seeded from the key
  int process(CInStream& in, COutStream& out) override;

 private:
  uint32_t step();

  int mMode;
  uint32_t mKey;
  uint32_t mState = 0;
  int mPending = -1;  // coded byte the output refused
};

// The running CRC-32 of files, strings and values (the archive polynomial,
// most significant bit first, starting from 0, no final inversion).
class CCrc {
 public:
  uint32_t value = 0;  // the CRC so far

  void addByte(uint8_t byte);
  void addBuffer(const void* data, size_t length);
  // The text and its terminating zero byte.
  void addString(const char* text);
  // As addString, with the letters a to z upper-cased first.
  void addStringNoCase(const char* text);
  // The value's 4 bytes, lowest first.
  void addInt(int32_t value);
  // The value's 8 bytes (IEEE 754), lowest first.
  void addDouble(double value);
  // Up to count bytes (-1: all); true when the count was reached or the stream read to its end.
  bool addStream(CInStream& stream, int32_t count = -1);
  // The same over a C stream.
  bool addCFile(FILE* file, int32_t count = -1);
  // The whole file found through the lookup hooks; false when it cannot be opened.
  bool addNamedFile(const char* folder, const char* name);
};
