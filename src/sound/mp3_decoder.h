// The MP3 decoder: turns an MPEG audio file of the "sound" folder into 16-bit
// PCM for the sample cache, piece by piece, with seeking. MPEG-1 and MPEG-2
// (lower sampling frequencies) Layer III streams are decoded; Layer I frames
// play as silence; Layer II, the reserved layer, the reserved sampling
// frequency and the free-format and forbidden bitrates stop the program,
// except after the last whole frame, where such a header (the bytes of a tag
// that look like one) ends the stream. An ID3v2 tag before the audio and an
// ID3v1 tag after it are skipped.
//
// The output is signed 16-bit PCM at the stream's rate, channels interleaved
// (left first). Opening failures and decoding faults are fatal errors that
// name the file; the end of the data is not a fault.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int kMP3NameSize = 256;
constexpr int kMP3OutputSamples = 2304;    // one frame: 1152 frames x 2 channels
constexpr int kMP3ReservoirSize = 4096;    // bytes of Layer III main data kept
constexpr int kMP3ReadBufferSize = 4096;   // bytes of the input read at once
constexpr int kMP3ScaleFactorArea = 54;    // MPEG-2 scale factors of one channel

// Subband samples of this magnitude or less are left out of the synthesis
// matrixing: they change the output by less than a step of the 16-bit output
// and leaving them out saves most of the work in quiet passages.
constexpr float kMP3SynthesisThreshold = 0.00035f;

// The Layer III main-data reservoir: a ring of the frames' main-data bytes,
// read bit by bit, most significant first.
struct SMP3Reservoir {
  int32_t writeCount = 0;    // bytes appended (moved back with the read counters)
  int32_t readBitCount = 0;  // bits read
  // The ring, plus a copy of its first bytes after its end so that a read
  // near the end finds the bytes that follow in one piece.
  uint8_t data[kMP3ReservoirSize + 8] = {};
};

// The input: a C stream read through a buffer, within the sound's byte budget.
struct SMP3BitStream {
  FILE* file = nullptr;
  uint8_t* buffer = nullptr;  // kMP3ReadBufferSize bytes, allocated by prepare
  int32_t bufferSize = 0;
  int64_t bitsRead = 0;       // bits read since the data start
  int32_t bytePosition = 0;   // read position in the buffer
  int32_t bitPosition = 0;    // bits of that byte already read (0-7)
  int32_t bufferEnd = 0;      // bytes in the buffer
  int32_t endMarked = 0;      // 1 when the budget is spent: bufferEnd is the data's end
  int32_t endOfStream = 0;    // 1 once a read went past the end
  long dataStart = 0;         // stream position of the sound's first byte
  int32_t dataLength = 0;     // the sound's length in bytes
  int32_t bytesLeft = 0;      // bytes of the budget not yet read into the buffer
  int32_t framesRead = 0;     // frames read since the data start
};

class CMP3Decoder {
 public:
  CMP3Decoder();
  ~CMP3Decoder();
  CMP3Decoder(const CMP3Decoder&) = delete;
  CMP3Decoder& operator=(const CMP3Decoder&) = delete;

  // Opens a file of the "sound" folder (archives included); every failure is fatal.
  void open(const char* fileName);
  // Takes an open stream positioned at the sound's first byte and its length
  // in bytes, reads the first frame header (rate and channels) and seeks to
  // frame 0. 1 on success, 0 when no frame was found. The decoder closes the
  // stream.
  int prepare(FILE* stream, int length);
  // Forgets the stream: closes it and frees the read buffer.
  void close();
  // Decodes up to frames frames into output; returns the frames written,
  // fewer at the end of the stream.
  int read(int16_t* output, int frames);
  // Positions the decoder so that the next read starts at that frame; 0 when
  // the stream ends first.
  int seek(int frame);
  // The number of frames of the whole sound (leaves the decoder at its end).
  int countFrames();
  // Decodes the next MPEG frame into output (null: parses it only) and
  // returns its number of frames, 0 at the end.
  int decodeFrame(int16_t* output);

  char name[kMP3NameSize] = {};  // the file name given to open; empty when closed
  int32_t rate = 0;              // hertz, from the first frame header
  int32_t channels = 0;          // 1 or 2
  int32_t pendingFrames = 0;     // decoded frames waiting in outputBuffer
  int16_t* pendingPointer = nullptr;
  int16_t outputBuffer[kMP3OutputSamples] = {};
  SMP3Reservoir reservoir;
  SMP3BitStream bitStream;
  int32_t frameStart = 0;  // reservoir byte count at the start of this frame's main data
  alignas(16) float history[2][1024] = {};  // polyphase synthesis history per channel
  int32_t ringOffset[2] = {64, 64};
  int32_t scaleFactorArea[kMP3ScaleFactorArea] = {};
  float overlap[2][32][18] = {};  // IMDCT overlap of the previous granule
  int32_t overlapSubbands[2] = {};  // subbands of overlap that may be non-zero

 private:
  void resetDecoding();
};

// The module's current file name, named by every decoder error message; set
// from the decoder's name by open, read, seek and countFrames.
extern char gMP3FileName[kMP3NameSize];

// The synthesis threshold in use (kMP3SynthesisThreshold); tests and the
// full-accuracy decode set it to 0.
void setMP3SynthesisThreshold(float threshold);
float mp3SynthesisThreshold();

// Where a decoding fault goes: a hook installed here receives the complete
// message instead of fatalError and must not return (a fuzz target throws).
// Null restores fatalError.
using MP3FaultHook = void (*)(const char* message);
void setMP3FaultHook(MP3FaultHook hook);
