// The tool mp3_to_wav: a WAV file of the decoder's output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/io/byte_order.h"
#include "mp3_fixtures.h"
#include "sound/mp3_decoder.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

struct SWav {
  int channels = 0;
  int rate = 0;
  std::vector<int16_t> samples;
};

// Accepts one layout: a 44-byte header with the format chunk at 12 and the data chunk at 36,
// nothing between them. The checks are non-fatal, so a wrong header still returns what the fields
// hold.
SWav readWav(const std::string& path) {
  SWav wav;
  const std::vector<uint8_t> bytes = mp3test::readFile(path);
  if (bytes.size() < 44) {
    ADD_FAILURE() << "no WAV file at " << path;
    return wav;
  }
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(readLE16(&bytes[20]), 1);   // PCM
  EXPECT_EQ(readLE16(&bytes[34]), 16);  // bits
  wav.channels = readLE16(&bytes[22]);
  wav.rate = int(readLE32(&bytes[24]));
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  const uint32_t dataBytes = readLE32(&bytes[40]);
  // The RIFF size counts all but the first 8 bytes, so with 44 bytes of header it is 36 more than
  // the data. The next check catches missing or extra bytes at the end.
  EXPECT_EQ(readLE32(&bytes[4]), 36 + dataBytes);
  EXPECT_EQ(bytes.size(), 44 + size_t(dataBytes));
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) wav.samples.push_back(int16_t(readLE16(&bytes[i])));
  return wav;
}

TEST(MP3ToWav, WritesTheDecodedSoundCountsAndSeeks) {
  const std::string mp3 = mp3test::fixturePath("music_22js.mp3");
  const mp3test::SReference decoded = mp3test::decodeAll(mp3);
  TempDir dir;
  const std::string wavPath = dir.file("out.wav");

  SRun run = runTool("mp3_to_wav", quoted(mp3) + " " + quoted(wavPath));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  SWav wav = readWav(wavPath);
  EXPECT_EQ(wav.rate, 22050);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.samples, decoded.samples);

  run = runTool("mp3_to_wav", "--count " + quoted(mp3));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // samples holds both channels, so half its size is the frame count that the tool prints.
  EXPECT_EQ(run.output, std::to_string(decoded.samples.size() / 2) + "\n");

  run = runTool("mp3_to_wav", "--seek 1000 " + quoted(mp3) + " " + quoted(wavPath));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  wav = readWav(wavPath);
  // The seek is counted in frames: 1000 frames of stereo are 2000 samples to leave out.
  EXPECT_EQ(wav.samples, std::vector<int16_t>(decoded.samples.begin() + 2000, decoded.samples.end()));

  run = runTool("mp3_to_wav", "--full-synthesis " + quoted(mp3) + " " + quoted(wavPath));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The threshold is shared by the whole program, so it is put back before any other decode. The
  // last check shows that the option changes the output, without which the comparison before it
  // would prove little.
  const float saved = mp3SynthesisThreshold();
  setMP3SynthesisThreshold(0.0f);
  const mp3test::SReference full = mp3test::decodeAll(mp3);
  setMP3SynthesisThreshold(saved);
  EXPECT_EQ(readWav(wavPath).samples, full.samples);
  EXPECT_NE(full.samples, decoded.samples);
}

TEST(MP3ToWav, RefusesWhatItCannotDo) {
  TempDir dir;
  dir.write("text.mp3", "no audio here");
  struct SCase {
    std::string arguments;
    int exitCode;
    const char* output;
  };
  // Exit code 1 stands for an input file that cannot be used, 2 for wrong arguments.
  for (const SCase& c : {SCase{quoted(dir.file("missing.mp3")) + " " + quoted(dir.file("o.wav")), 1, "can't open"},
                         SCase{quoted(dir.file("text.mp3")) + " " + quoted(dir.file("o.wav")), 1, "no MPEG audio frame"},
                         SCase{quoted(dir.file("text.mp3")), 2, "no output file named"},
                         SCase{"--seek -3 " + quoted(dir.file("text.mp3")) + " x.wav", 2, "bad frame"}}) {
    SCOPED_TRACE(c.arguments);
    const SRun run = runTool("mp3_to_wav", c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
  }
  // Nothing is left behind by a failed run.
  EXPECT_EQ(mp3test::readFile(dir.file("o.wav")).size(), 0u);
}

}  // namespace
