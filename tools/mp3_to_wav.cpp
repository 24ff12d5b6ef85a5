// Decodes an MP3 file into a 16-bit PCM WAV file with the game's decoder.
//
//   mp3_to_wav [--full-synthesis] [--seek FRAME] [--count] <in.mp3> [<out.wav>]
//
// --full-synthesis leaves no subband sample out of the synthesis (the
// decoder's quiet-sample threshold set to 0); --seek starts the output at
// that frame; --count prints the number of frames of the whole sound. The
// output file is written only when it is named (it must be, without --count).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/io/byte_order.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"
#include "sound/mp3_decoder.h"
#include "sound/wav_header.h"
#include "tool_options.h"

namespace {

const char kUsage[] =
    "usage: mp3_to_wav [--full-synthesis] [--seek FRAME] [--count] <in.mp3> [<out.wav>]\n"
    "Decodes an MP3 file (MPEG-1 or MPEG-2 Layer III) into a 16-bit PCM WAV file.\n"
    "  --full-synthesis  no subband sample is left out of the synthesis\n"
    "  --seek FRAME      the output starts at that frame of the sound\n"
    "  --count           prints the number of frames of the sound\n";

// Accepts the text only if strtol consumes all of it, so "12x" is refused because end stops at the
// x, and an empty text is refused by its first character. The upper bound keeps the cast to int
// exact. On refusal, frame keeps its old value.
bool parseFrame(const char* text, int& frame) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!*text || *end || value < 0 || value > 0x7fffffffL) return false;
  frame = int(value);
  return true;
}

}  // namespace

// Returns 2 for a bad command line and 1 when reading, decoding or writing fails.
int main(int argc, char** argv) {
  bool fullSynthesis = false;
  bool count = false;
  const char* seekText = nullptr;
  std::vector<const char*> arguments;
  // A negative result means carry on; anything else is the exit code to return at once.
  const int refused = readToolArguments(
      argc, argv, "mp3_to_wav", kUsage,
      {{"--full-synthesis", nullptr, &fullSynthesis}, {"--seek", &seekText, nullptr}, {"--count", nullptr, &count}},
      arguments, 1, 2);
  if (refused >= 0) return refused;
  if (arguments.size() < 2 && !count) {
    std::fprintf(stderr, "mp3_to_wav: no output file named\n%s", kUsage);
    return 2;
  }
  int startFrame = 0;
  if (seekText && !parseFrame(seekText, startFrame)) {
    std::fprintf(stderr, "mp3_to_wav: bad frame '%s'\n%s", seekText, kUsage);
    return 2;
  }
  const char* input = arguments[0];
  if (fullSynthesis) setMP3SynthesisThreshold(0.0f);

  const int32_t size = getFileSize(nullptr, input);
  // An empty file is not opened and ends in the same message as one that can't be opened.
  FILE* stream = size > 0 ? openFile(nullptr, input, "rb") : nullptr;
  if (!stream) {
    std::fprintf(stderr, "mp3_to_wav: can't open %s\n", input);
    return 1;
  }
  CMP3Decoder decoder;
  copyText(gMP3FileName, sizeof gMP3FileName, input);
  if (!decoder.prepare(stream, size)) {
    std::fprintf(stderr, "mp3_to_wav: no MPEG audio frame in %s\n", input);
    return 1;
  }
  copyText(decoder.name, sizeof decoder.name, input);

  if (count) std::printf("%d\n", decoder.countFrames());
  if (arguments.size() < 2) return 0;
  const char* output = arguments[1];

  // This runs even without --seek, with frame 0.
  if (!decoder.seek(startFrame)) {
    std::fprintf(stderr, "mp3_to_wav: %s ends before frame %d\n", input, startFrame);
    return 1;
  }
  // The sound is built under a temporary name, so a run that fails partway leaves an earlier
  // output file as it was.
  const std::string temporary = std::string(output) + ".part";
  FILE* out = plat::openFile(temporary.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "mp3_to_wav: can't create %s\n", output);
    return 1;
  }
  // The data length is not known yet, so a header with length 0 holds the place until the real one
  // overwrites it.
  std::vector<uint8_t> header = wavHeader(16, decoder.channels, decoder.rate, 0);
  bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
  // Room for 4608 samples per channel: with two channels, 9216 samples and 18432 bytes.
  std::vector<int16_t> samples(size_t(4608) * size_t(decoder.channels));
  std::vector<uint8_t> bytes(samples.size() * 2);
  uint64_t dataBytes = 0;
  for (;;) {
    const int frames = decoder.read(samples.data(), 4608);
    if (frames <= 0) break;
    const size_t n = size_t(frames) * size_t(decoder.channels);
    for (size_t i = 0; i < n; ++i) writeLE16(bytes.data() + 2 * i, uint16_t(samples[i]));
    // After a failed write, ok stays false and nothing more is written, though decoding runs on to
    // the end.
    ok = ok && std::fwrite(bytes.data(), 1, 2 * n, out) == 2 * n;
    dataBytes += 2 * n;
  }
  // The RIFF size field is 32 bits and counts 36 header bytes besides the data, so at most
  // 4294967259 data bytes fit.
  if (dataBytes > 0xFFFFFFFFull - 36) ok = false;
  header = wavHeader(16, decoder.channels, decoder.rate, uint32_t(dataBytes));
  ok = ok && std::fseek(out, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), out) == header.size();
  // fclose stands first so that it runs even after a failure; it also reports errors from flushing
  // buffered data.
  ok = (std::fclose(out) == 0) && ok;
  if (!ok || !plat::renameFile(temporary.c_str(), output)) {
    plat::removeFile(temporary.c_str());
    std::fprintf(stderr, "mp3_to_wav: can't write %s\n", output);
    return 1;
  }
  return 0;
}
