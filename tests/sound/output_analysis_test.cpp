// Level and spectrum of the software mixer's current block, and the two
// transforms beside them.
#include "sound/output_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "sound/mixer.h"
#include "sound/sound_internal.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace {

constexpr double kAnalysisPi = 3.14159265358979323846;

// Mix buffers of 1024 frames at 22050 Hz whose current block the test writes.
class OutputAnalysis : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    allocMixBuffers(1024, kMixBlocks);
    ASSERT_EQ(gMix.mixFrames, 1024);
  }
  void TearDown() override {
    freeMixBuffers();
    SoundTest::TearDown();
  }
  // Writes a sine of the amplitude at the frequency into block 0 of channel c
  // and starts a new block, so the spectrum is worked out again.
  void writeSine(int c, double amplitude, double hertz) {
    for (int i = 0; i < 1024; ++i)
      gMix.delayLine[c][i] = float(amplitude * std::sin(2.0 * kAnalysisPi * hertz * i / 22050.0));
    ++gMix.blockCounter;
  }
};

TEST_F(OutputAnalysis, LevelIsPeakAndMeanOfAbsoluteValues) {
  // A whole number of periods: 16 in 1024 frames.
  writeSine(0, 0.5, 16.0 * 22050.0 / 1024.0);
  float peak = 0, average = 0;
  getSfxChannelLevel(0, &peak, &average);
  EXPECT_NEAR(peak, 0.5, 1e-4);
  EXPECT_NEAR(average, 0.5 * 2.0 / kAnalysisPi, 1e-3);  // 0.318
  getSfxChannelLevel(0, nullptr, &average);
  writeSine(1, 3.0, 1000.0);
  getSfxChannelLevel(1, &peak, &average);
  EXPECT_EQ(peak, 1.0f) << "held to 1";
  EXPECT_EQ(average, 1.0f);
  getSfxChannelLevel(5, &peak, &average);
  EXPECT_EQ(peak, 0.0f) << "a channel without buffers";
  EXPECT_EQ(average, 0.0f);
}

TEST_F(OutputAnalysis, ABandShowsTheToneInIt) {
  // Bin 40 of 1024 frames at 22050 Hz is 861.3 Hz.
  writeSine(0, 0.5, 40.0 * 22050.0 / 1024.0);
  const float inBand = getSfxChannelSpectrum(0, 800.0f, 900.0f);
  const float octaveUp = getSfxChannelSpectrum(0, 1600.0f, 1800.0f);
  const float below = getSfxChannelSpectrum(0, 400.0f, 450.0f);
  EXPECT_GT(inBand, 0.1f);
  EXPECT_LT(octaveUp, inBand / 100.0f);
  EXPECT_LT(below, inBand / 100.0f);
  // A band of one bin: |X_40| = 0.5 x 1024 / 2 = 256, over 4 bins from 37,
  // sqrt(256 / 4 / 513) x 2.
  EXPECT_NEAR(inBand, std::sqrt(256.0 / 4.0 / 513.0) * 2.0, 1e-3);
  struct Case {
    float lo, hi;
  };
  const Case outside[] = {{20000.0f, 30000.0f}, {-100.0f, 0.0f}, {11100.0f, 11200.0f}};
  for (const Case& c : outside) {
    SCOPED_TRACE(c.lo);
    EXPECT_EQ(getSfxChannelSpectrum(0, c.lo, c.hi), 0.0f);
  }
  EXPECT_EQ(getSfxChannelSpectrum(6, 800.0f, 900.0f), 0.0f) << "a channel without buffers";
  EXPECT_EQ(getSfxChannelSpectrum(0, NAN, 900.0f), 0.0f);
}

TEST_F(OutputAnalysis, ASpectrumIsWorkedOutOncePerBlock) {
  writeSine(0, 0.5, 40.0 * 22050.0 / 1024.0);
  const float first = getSfxChannelSpectrum(0, 800.0f, 900.0f);
  for (int i = 0; i < 1024; ++i) gMix.delayLine[0][i] = 0.0f;
  EXPECT_EQ(getSfxChannelSpectrum(0, 800.0f, 900.0f), first) << "the same block";
  ++gMix.blockCounter;
  EXPECT_EQ(getSfxChannelSpectrum(0, 800.0f, 900.0f), 0.0f) << "a new block";
}

TEST(FastFourierTransform, AgreesWithADirectTransform) {
  for (int count : {1, 2, 8, 64}) {
    SCOPED_TRACE(count);
    const size_t size = static_cast<size_t>(count);
    std::vector<float> re(size), im(size);
    for (int i = 0; i < count; ++i) {
      re[size_t(i)] = float(std::sin(i * 0.7) + 0.25 * i);
      im[size_t(i)] = float(std::cos(i * 1.3));
    }
    std::vector<float> outRe(size), outIm(size), realRe(size), realIm(size);
    fftComplex(re.data(), im.data(), outRe.data(), outIm.data(), count);
    fftReal(re.data(), count, realRe.data(), realIm.data());
    for (int k = 0; k < count; ++k) {
      std::complex<double> direct = 0, directReal = 0;
      for (int n = 0; n < count; ++n) {
        const std::complex<double> w = std::polar(1.0, -2.0 * kAnalysisPi * k * n / count);
        direct += std::complex<double>(re[size_t(n)], im[size_t(n)]) * w;
        directReal += double(re[size_t(n)]) * w;
      }
      EXPECT_NEAR(outRe[size_t(k)], direct.real(), 1e-3) << "bin " << k;
      EXPECT_NEAR(outIm[size_t(k)], direct.imag(), 1e-3) << "bin " << k;
      EXPECT_NEAR(realRe[size_t(k)], directReal.real(), 1e-3) << "bin " << k;
      EXPECT_NEAR(realIm[size_t(k)], directReal.imag(), 1e-3) << "bin " << k;
    }
  }
  std::vector<float> in(6, 1.0f), outRe(6, 9.0f), outIm(6, 9.0f);
  fftReal(in.data(), 6, outRe.data(), outIm.data());
  for (int k = 0; k < 6; ++k) EXPECT_EQ(outRe[size_t(k)], 0.0f) << "a count that is no power of two gives zeros";
}

}  // namespace
