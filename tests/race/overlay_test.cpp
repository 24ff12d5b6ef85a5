/*
 * Checks the overlay's time texts and fade curve against tables of exact results, then how its
 * text widths depend on the global font pointer. The time writers fill a buffer the caller owns,
 * so their tests look at its bounds as well as at the text. These helpers are called without an
 * overlay object. Only the last test works on gOverlay, and it leaves gOSFont null when it ends.
 */
#include "race/overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ui/bit_font.h"
#include "ui/fonts.h"

namespace {

// Every time format of the overlay, with the digit writer they rest on.
TEST(OverlayTimes, TimeFormats) {
  using Format = void (*)(float, char*, int);
  // A non-zero signedTime asks for a leading sign; the digits show the magnitude either way.
  // Fractions are cut, not rounded: 12.3456 gives 12.345. printSeconds keeps a blank where the
  // sign would stand, and its longer times become whole seconds held at 999, so 2000 gives " 999
  // seconds".
  struct Case {
    const char* name;
    Format format;
    float seconds;
    int signedTime;
    const char* expected;
  } cases[] = {
      {"printTime", COverlay::printTime, 83.5f, 0, "01:23.500"},
      {"printTime", COverlay::printTime, 83.5f, 1, "+01:23.500"},
      {"printTime", COverlay::printTime, -83.5f, 1, "-01:23.500"},
      {"printTime", COverlay::printTime, -83.5f, 0, "01:23.500"},  // the magnitude without the flag
      {"printTime", COverlay::printTime, 0.0f, 1, "00:00.000"},    // zero has no sign
      {"printTime", COverlay::printTime, 0.0f, 0, "00:00.000"},
      {"printTime", COverlay::printTime, 6000.0f, 0, "100:00.000"},
      {"printTimeFast", COverlay::printTimeFast, 83.5f, 0, "01:23.500"},
      {"printTimeFast", COverlay::printTimeFast, -1.25f, 0, "00:01.250"},
      {"printTimeFast", COverlay::printTimeFast, -1.25f, 1, "-00:01.250"},
      {"printTimeFast", COverlay::printTimeFast, 1.25f, 1, "+00:01.250"},
      {"printTimeFast", COverlay::printTimeFast, 0.0f, 1, "00:00.000"},
      {"printTimeFast", COverlay::printTimeFast, 6000.0f, 0, "!!:00.000"},  // 100 minutes do not fit
      {"printTimeFast", COverlay::printTimeFast, 5999.999f, 0, "99:59.999"},
      {"printSeconds", COverlay::printSeconds, 12.3456f, 0, " 12.345"},
      {"printSeconds", COverlay::printSeconds, 12.3456f, 1, "+12.345"},
      {"printSeconds", COverlay::printSeconds, -12.3456f, 1, "-12.345"},
      {"printSeconds", COverlay::printSeconds, 0.0f, 1, " 0.000"},
      {"printSeconds", COverlay::printSeconds, 59.5f, 0, " 59.500"},
      {"printSeconds", COverlay::printSeconds, 75.0f, 0, " 75 seconds"},
      {"printSeconds", COverlay::printSeconds, 2000.0f, 0, " 999 seconds"},
      {"printSeconds", COverlay::printSeconds, -2000.0f, 1, "-999 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.seconds << " signed " << c.signedTime);
    // Eight guard bytes follow the size the writers may use. They must still hold '#' after the
    // call, which catches an overrun that the string comparison alone would miss.
    char buffer[kTimeTextSize + 8];
    std::memset(buffer, '#', sizeof buffer);
    c.format(c.seconds, buffer, c.signedTime);
    EXPECT_STREQ(buffer, c.expected);
    for (size_t i = kTimeTextSize; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "written past 16 at " << i;
  }
}

// Only the length is checked here, since huge values and NaN have no meaningful text. The strings
// must still end inside kTimeTextSize bytes.
TEST(OverlayTimes, TimesBeyondAnyRaceStayInTheirFields) {
  char buffer[kTimeTextSize];
  for (float t : {1e30f, -1e30f, __builtin_nanf("")}) {
    SCOPED_TRACE(t);
    COverlay::printTimeFast(t, buffer, 1);
    EXPECT_LT(std::strlen(buffer), size_t(kTimeTextSize));
    COverlay::printTime(t, buffer, 1);
    EXPECT_LT(std::strlen(buffer), size_t(kTimeTextSize));
    COverlay::printSeconds(t, buffer, 1);
    EXPECT_LT(std::strlen(buffer), size_t(kTimeTextSize));
  }
}

// A value too wide for its field fills the whole field with '!' instead of spilling over or losing
// digits: 123 in 2 gives "!!". Width 0 gives an empty string.
TEST(OverlayTimes, FormatDigits) {
  struct Case {
    int value, width;
    char fill;
    const char* expected;
  } cases[] = {
      {7, 2, '0', "07"},      {123, 2, '0', "!!"},     {0, 1, '0', "0"},      {0, 3, ' ', "  0"},
      {99999, 5, '0', "99999"}, {10000, 4, '0', "!!!!"}, {42, 5, '*', "***42"}, {9, 0, '0', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in " << c.width);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    formatDigits(buffer, c.value, c.width, c.fill);
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(OverlayTimes, FadeAlpha) {
  struct Case {
    float t, p, f, alpha;
  } cases[] = {
      {0.25f, 3.5f, 0.5f, 0.5f},  // fading in
      {2.0f, 3.5f, 0.5f, 1.0f},   // shown
      {3.25f, 3.5f, 0.5f, 0.5f},  // fading out
      {0.0f, 3.5f, 0.5f, 0.0f},   {3.5f, 3.5f, 0.5f, 0.0f},
      {5.0f, 3.5f, 0.5f, 0.0f},   // after the period: held at 0
      {-1.0f, 3.5f, 0.5f, 0.0f},  // before it
      {1.0f, 2.0f, 0.0f, 1.0f},   // no fade
      {3.0f, 2.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " of " << c.p << " fade " << c.f);
    EXPECT_FLOAT_EQ(COverlay::fadeAlpha(c.t, c.p, c.f), c.alpha);
  }
}

}  // namespace

// The end of loading frees the on-screen fonts and makes them again after
// the in-race display was reset: its text follows the font of the moment.
TEST(OverlayText, FollowsTheOnScreenFontWhenItIsMadeAgain) {
  auto first = std::make_unique<CBitFont>();
  for (int32_t& w : first->charWidth) w = 5;
  gOSFont = first.get();
  // The reset happens while the first font is current. A pointer kept from here would dangle once
  // that font is freed below.
  gOverlay.reset();
  gOSFont = nullptr;
  first.reset();
  CBitFont second;
  // Width 7 instead of 5 makes a measurement left over from the first font show up as a mismatch.
  for (int32_t& w : second.charWidth) w = 7;
  gOSFont = &second;
  EXPECT_EQ(gOverlay.getTextWidth("abc"), second.getTextWidth("abc"));
  gOSFont = nullptr;
  EXPECT_EQ(gOverlay.getTextWidth("abc"), 0);
}
