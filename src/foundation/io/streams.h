// Input and output streams: every data file is read through CInStream and
// written through COutStream.
//
// Results: a character is 0 to 255; kStreamEnd (-1) is the end of the
// stream; kStreamError (-2) an error (not open, read failure). Positions and
// sizes are signed 32-bit. Seek origins: 0 start, 1 current position, 2 end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct SFileInfo;
class CCodec;

constexpr int kStreamEnd = -1;
constexpr int kStreamError = -2;
constexpr int kSeekSet = 0;
constexpr int kSeekCur = 1;
constexpr int kSeekEnd = 2;

// The steps of replacing a file through a temporary one (COutStreamFile's
// replacing modes, the INI files): the temporary file opened, a block written
// to it, the temporary file flushed and closed, the file replaced by it. A
// test may stop the program after any of them; nothing else sets the hook.
enum class EReplaceStep { kOpened, kWritten, kClosed, kReplaced };
void setReplaceStepHook(void (*hook)(EReplaceStep step));
void replaceStepDone(EReplaceStep step);

// ---------------------------------------------------------------- input

// The abstract input stream.
class CInStream {
 public:
  virtual ~CInStream();
  // Next character and advance; -1 at the end, -2 on error.
  virtual int getChar() = 0;
  // Steps back over the character last read; 1 when it could, 0 otherwise.
  virtual int ungetChar(int c);
  // Next character without advancing.
  virtual int peekChar() = 0;
  // Up to length bytes; the count read, -1 at the end, -2 on error.
  virtual int32_t read(void* buffer, int32_t length) = 0;
  // Moves the position; true when the new position lies within 0 to the size.
  virtual bool seek(int32_t offset, int origin);
  // The position, -1 when unknown.
  virtual int32_t tell();
  virtual bool isOpen() = 0;
  // 1 at the end, 0 before it, -1 when not open.
  virtual int isEof() = 0;
};

// Buffered input from a disk file or from a file inside an archive (a window
// of the archive file). Text mode reads CR and CR LF as one LF.
class CInStreamFile : public CInStream {
 public:
  static constexpr int32_t kBlockSize = 4096;

  CInStreamFile();
  ~CInStreamFile() override;
  CInStreamFile(const CInStreamFile&) = delete;
  CInStreamFile& operator=(const CInStreamFile&) = delete;

  int getChar() override;
  int ungetChar(int c) override;
  int peekChar() override;
  int32_t read(void* buffer, int32_t length) override;
  bool seek(int32_t offset, int origin) override;
  int32_t tell() override;
  bool isOpen() override;
  int isEof() override;

  // Closes; an archive file's handle goes into the handle cache.
  virtual void close();
  // Opens a disk path as it stands (no lookup hooks); 1 on success, 0 otherwise.
  virtual int open(const char* path, bool binary);
  // Opens folder\name found through the lookup hooks; 1 on success, 0 otherwise.
  virtual int openInDir(const char* folder, const char* name, bool binary);
  // Opens the file a lookup record points at; 1 on success, 0 otherwise.
  virtual int openEntry(const SFileInfo* info, bool binary);

  int32_t size() const { return mSize; }  // bytes of the stream
  const char* path() const { return mPath; }

 private:
  int openPhysical(const char* physicalPath, int32_t size, int32_t baseOffset, bool binary,
                   bool sizeFromFile);
  bool loadBlock(int32_t position);  // makes the byte at position buffered
  int byteAt(int32_t position);      // raw byte, -1 past the end, -2 on error

  FILE* mHandle = nullptr;
  char mPath[256] = {};
  int32_t mSize = 0;
  int32_t mBaseOffset = 0;  // data start inside the physical file
  int32_t mPosition = 0;
  uint8_t* mBuffer = nullptr;  // kBlockSize bytes, 32-byte aligned
  int32_t mBufferStart = 0;    // stream position of mBuffer[0]
  int32_t mBufferCount = 0;    // valid bytes in mBuffer
  bool mBinary = true;
};

// Closes every cached archive handle (done before any output file opens).
void closeCachedFileHandles();
// Forgets the cached handles without closing them.
void clearFileHandleCache();
// Number of handles currently cached.
int cachedFileHandleCount();

// Input from a block of memory, borrowed or owned (owned data comes from
// malloc and is freed with free at close).
class CInStreamMemory : public CInStream {
 public:
  CInStreamMemory();
  ~CInStreamMemory() override;
  CInStreamMemory(const CInStreamMemory&) = delete;
  CInStreamMemory& operator=(const CInStreamMemory&) = delete;

  int getChar() override;
  int ungetChar(int c) override;
  int peekChar() override;
  int32_t read(void* buffer, int32_t length) override;
  bool seek(int32_t offset, int origin) override;
  int32_t tell() override;
  bool isOpen() override;
  int isEof() override;

  // Detaches the data, freeing it when owned.
  virtual void close();
  // Reads borrowed data; the caller keeps it alive while the stream is open.
  virtual void open(const void* data, int32_t size);
  // Reads malloc'ed data that the stream frees at close.
  virtual void openOwned(void* data, int32_t size);

  const uint8_t* data() const { return mData; }
  int32_t size() const { return mSize; }

 private:
  uint8_t* mData = nullptr;
  int32_t mSize = 0;
  int32_t mPosition = 0;
  bool mOwns = false;
};

// Input read through a codec from another stream.
class CInStreamPipe : public CInStream {
 public:
  CInStreamPipe();
  // Opens at once (see open).
  CInStreamPipe(CCodec* codec, CInStream* source, bool owns, int32_t bufferSize);
  ~CInStreamPipe() override;
  CInStreamPipe(const CInStreamPipe&) = delete;
  CInStreamPipe& operator=(const CInStreamPipe&) = delete;

  // Reads source through codec with a buffer of bufferSize bytes; with owns
  // the codec and the source are deleted at close.
  void open(CCodec* codec, CInStream* source, bool owns, int32_t bufferSize);
  void close();

  int getChar() override;
  int ungetChar(int c) override;
  int peekChar() override;
  int32_t read(void* buffer, int32_t length) override;
  bool seek(int32_t offset, int origin) override;  // fatal: not allowed
  int32_t tell() override;                          // fatal: not allowed
  bool isOpen() override;
  int isEof() override;

 private:
  int refill();  // 1 bytes buffered, -1 end, -2 error

  CCodec* mCodec = nullptr;
  CInStream* mSource = nullptr;
  bool mOwns = false;
  uint8_t* mBuffer = nullptr;
  int32_t mBufferSize = 0;
  int32_t mCount = 0;     // valid bytes in mBuffer
  int32_t mPosition = 0;  // next byte in mBuffer
  bool mFinished = false;
};

// Reads another stream (not owned) and counts the line ends passed, so that
// a reader can name the line of a text file in its messages. Seeking is
// refused: the count would no longer be known.
class CInStreamLines : public CInStream {
 public:
  explicit CInStreamLines(CInStream* source) : mSource(source) {}

  int getChar() override;
  int ungetChar(int c) override;
  int peekChar() override;
  int32_t read(void* buffer, int32_t length) override;
  bool seek(int32_t offset, int origin) override;  // false
  int32_t tell() override;
  bool isOpen() override;
  int isEof() override;

  // The number of the line being read, from 1.
  int32_t line() const { return mLineEnds + 1; }
  // The number of the line that holds the last character read.
  int32_t lastLine() const { return mAfterLineEnd && mLineEnds > 0 ? mLineEnds : mLineEnds + 1; }

 private:
  CInStream* mSource;
  int32_t mLineEnds = 0;
  bool mAfterLineEnd = false;  // the last character read ended a line
};

// ---------------------------------------------------------------- output

// The abstract output stream.
class COutStream {
 public:
  virtual ~COutStream();
  // Writes one character; 0 on success, negative on failure.
  virtual int putChar(int c) = 0;
  // Writes a block; the count written or a negative error.
  virtual int32_t write(const void* data, int32_t length) = 0;
  // Moves the position; true on success.
  virtual bool seek(int32_t offset, int origin) = 0;
  // The position, -1 when unknown.
  virtual int32_t tell() = 0;
};

// Output to a disk file (a C stream). A file opened with a "w" mode is written
// beside its final name and takes that name at close, so a failed write or a
// crash leaves the earlier file as it was.
class COutStreamFile : public COutStream {
 public:
  COutStreamFile();
  ~COutStreamFile() override;
  COutStreamFile(const COutStreamFile&) = delete;
  COutStreamFile& operator=(const COutStreamFile&) = delete;

  int putChar(int c) override;
  int32_t write(const void* data, int32_t length) override;
  bool seek(int32_t offset, int origin) override;
  int32_t tell() override;

  // True while a file is attached and has reported no error.
  virtual bool isOpen();
  // Closes the file; true when everything was written.
  virtual bool close();
  // Closes the file and drops what was written: a file opened with a "w"
  // mode leaves the earlier file under its name as it was.
  virtual void discard();
  // Opens a disk path with a C mode ("wb", "wt", "ab"...); true on success.
  virtual bool open(const char* path, const char* mode);
  // Opens folder\name on disk through openFile (write modes create the folders).
  virtual bool openInDir(const char* folder, const char* name, const char* mode);

 private:
  bool openReplacing(const std::string& path, const char* mode);

  FILE* mFile = nullptr;
  std::string mTargetPath;  // final name of a replaced file, empty otherwise
  std::string mTempPath;    // where it is written until close
};

// Output into memory: growable (owned, malloc'ed) or a fixed caller buffer.
class COutStreamMemory : public COutStream {
 public:
  static constexpr int32_t kGrowStep = 16384;

  COutStreamMemory();
  ~COutStreamMemory() override;
  COutStreamMemory(const COutStreamMemory&) = delete;
  COutStreamMemory& operator=(const COutStreamMemory&) = delete;

  int putChar(int c) override;
  int32_t write(const void* data, int32_t length) override;
  bool seek(int32_t offset, int origin) override;
  int32_t tell() override;

  // Frees owned data; the stream is growable and empty again.
  virtual void close();
  // Writes into a fixed caller buffer of capacity bytes (not freed).
  virtual void open(void* buffer, int32_t capacity);
  // Hands the data (malloc'ed when growable) and its size to the caller, then closes.
  void* detach(int32_t* size);

  const uint8_t* data() const { return mData; }
  int32_t size() const { return mSize; }  // highest position written
  int32_t capacity() const { return mCapacity; }
  bool isGrowable() const { return mGrowable; }

 private:
  bool grow(int64_t needed);

  uint8_t* mData = nullptr;
  int32_t mCapacity = 0;
  int32_t mPosition = 0;
  int32_t mSize = 0;
  bool mGrowable = true;
};

// Output to the debugger's trace (the platform's debug output).
class COutStreamDebug : public COutStream {
 public:
  int putChar(int c) override;
  int32_t write(const void* data, int32_t length) override;
  bool seek(int32_t offset, int origin) override;  // fatal: invalid operation
  int32_t tell() override;                          // fatal: invalid operation
};

extern COutStreamDebug gDebugStream;  // the one debug output stream

// Detaches the output stream's data and opens the input stream on it as owned
// data (or closes the input stream when there was none).
void transferMemoryStream(COutStreamMemory* output, CInStreamMemory* input);

// ---------------------------------------------------------------- text functions

// scanf over a stream. Every %s and %[ conversion that stores must carry a
// width (the destination size minus one, as in "%255s"); one without is a
// fatal error. Returns the number of values assigned, -1 when the input ended
// or failed before the first conversion.
int streamScanf(CInStream* stream, const char* format, ...)
    __attribute__((format(scanf, 2, 3)));
// Reads one line without its LF (CRs dropped), at most size - 1 characters
// (the rest of the line is skipped). The count stored; -1 at the end when
// nothing was stored; -2 on error (buffer emptied).
int32_t streamReadLine(CInStream* stream, char* buffer, int32_t size);
// Skips count lines; the count skipped, -1 at the end, -2 on error.
int32_t streamSkipLines(CInStream* stream, int32_t count);
// printf onto a stream; the characters written or the stream's first negative result.
int32_t streamPrintf(COutStream* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
