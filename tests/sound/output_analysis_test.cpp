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
  // Bin 40 of 1024 frames at 22050 Hz (861.3 Hz). The band's bins are its
  // hertz x bins / rate with bins = 1024 / 2 + 1 = 513: 1700..1800 Hz reads
  // bins 39 and 40 (trunc 39.55 and 41.88, count 2).
  writeSine(0, 0.5, 40.0 * 22050.0 / 1024.0);
  const float inBand = getSfxChannelSpectrum(0, 1700.0f, 1800.0f);
  // |X_40| = 0.5 x 1024 / 2 = 256, bin 39 holds nothing: sqrt(256 / 2 / 513) x 2.
  EXPECT_NEAR(inBand, std::sqrt(256.0 / 2.0 / 513.0) * 2.0, 1e-3);
  // 1720..1730 Hz: first = last = 40, a count of 0 becomes 1.
  EXPECT_NEAR(getSfxChannelSpectrum(0, 1720.0f, 1730.0f), std::sqrt(256.0 / 1.0 / 513.0) * 2.0, 1e-3);
  // 800..900 Hz reads bins 18 and 19, far from the tone.
  EXPECT_LT(getSfxChannelSpectrum(0, 800.0f, 900.0f), inBand / 100.0f);
  EXPECT_LT(getSfxChannelSpectrum(0, 3400.0f, 3600.0f), inBand / 100.0f);
  struct Case {
    float lo, hi;
  };
  // First at or beyond the 513 bins (22050 Hz and up), or last at or below 0.
  const Case outside[] = {{22050.0f, 30000.0f}, {-100.0f, 0.0f}, {30000.0f, 40000.0f}, {-200.0f, 40.0f}};
  for (const Case& c : outside) {
    SCOPED_TRACE(c.lo);
    EXPECT_EQ(getSfxChannelSpectrum(0, c.lo, c.hi), 0.0f);
  }
  EXPECT_EQ(getSfxChannelSpectrum(6, 1700.0f, 1800.0f), 0.0f) << "a channel without buffers";
  EXPECT_EQ(getSfxChannelSpectrum(0, NAN, 1800.0f), 0.0f);
}

TEST_F(OutputAnalysis, ASpectrumIsWorkedOutOncePerBlock) {
  writeSine(0, 0.5, 40.0 * 22050.0 / 1024.0);
  const float first = getSfxChannelSpectrum(0, 1700.0f, 1800.0f);
  EXPECT_GT(first, 0.5f);
  for (int i = 0; i < 1024; ++i) gMix.delayLine[0][i] = 0.0f;
  EXPECT_EQ(getSfxChannelSpectrum(0, 1700.0f, 1800.0f), first) << "the same block";
  ++gMix.blockCounter;
  EXPECT_EQ(getSfxChannelSpectrum(0, 1700.0f, 1800.0f), 0.0f) << "a new block";
}

TEST(FastFourierTransform, AgreesWithADirectTransform) {
  for (int count : {1, 2, 8, 64}) {
    SCOPED_TRACE(count);
    const size_t size = static_cast<size_t>(count);
    // The imaginary parts are whole numbers.
    std::vector<float> re(size);
    std::vector<int> im(size);
    for (int i = 0; i < count; ++i) {
      re[size_t(i)] = float(std::sin(i * 0.7) + 0.25 * i);
      im[size_t(i)] = (i * 7) % 5 - 2;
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
}

// A count that is not a power of two is rounded up to one: the spectrum of
// the input padded with zeros to that size, its first count values.
TEST(FastFourierTransform, ACountThatIsNoPowerOfTwoIsRoundedUpToOne) {
  struct Case {
    int count, size;
  };
  for (const Case c : {Case{6, 8}, Case{5, 8}, Case{3, 4}, Case{100, 128}}) {
    SCOPED_TRACE(c.count);
    const size_t n = size_t(c.count);
    std::vector<float> re(n);
    std::vector<int> im(n);
    for (int i = 0; i < c.count; ++i) {
      re[size_t(i)] = float(1.0 + 0.5 * std::sin(i * 0.9));
      im[size_t(i)] = i % 3 - 1;
    }
    const double tolerance = 1e-4 * c.size;
    std::vector<float> outRe(n, 9.0f), outIm(n, 9.0f), realRe(n, 9.0f), realIm(n, 9.0f);
    fftComplex(re.data(), im.data(), outRe.data(), outIm.data(), c.count);
    fftReal(re.data(), c.count, realRe.data(), realIm.data());
    for (int k = 0; k < c.count; ++k) {
      std::complex<double> direct = 0, directReal = 0;
      for (int i = 0; i < c.count; ++i) {  // the padding adds nothing
        const std::complex<double> w = std::polar(1.0, -2.0 * kAnalysisPi * k * i / c.size);
        direct += std::complex<double>(re[size_t(i)], im[size_t(i)]) * w;
        directReal += double(re[size_t(i)]) * w;
      }
      EXPECT_NEAR(outRe[size_t(k)], direct.real(), tolerance) << "bin " << k;
      EXPECT_NEAR(outIm[size_t(k)], direct.imag(), tolerance) << "bin " << k;
      EXPECT_NEAR(realRe[size_t(k)], directReal.real(), tolerance) << "bin " << k;
      EXPECT_NEAR(realIm[size_t(k)], directReal.imag(), tolerance) << "bin " << k;
    }
  }
}


}  // namespace
