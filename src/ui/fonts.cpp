/*
 * Picks the on-screen font for the current screen height, loads it and shares it under several
 * global names. screenFontChoice is the single source of each font's file, size and spacing, read
 * both by initFonts and by the font maker. initFonts needs gScreenHeight and the message-file
 * settings in place beforehand.
 */
#include "ui/fonts.h"

#include <new>

#include "foundation/config/message_table.h"
#include "foundation/system/fatal_error.h"
#include "render/screen.h"
#include "ui/bit_font.h"
#include "ui/queued_font.h"

// The one bitmap font object; gOSFont to gOSFont4 and gEdFont are further pointers to it, so a
// change through one shows in the others.
CBitFont* gSmallLCDFont = nullptr;
CBitFont* gOSFont = nullptr;
CBitFont* gOSFont2 = nullptr;
CBitFont* gOSFont3 = nullptr;
CBitFont* gOSFont4 = nullptr;
CBitFont* gEdFont = nullptr;
CWinFont* gMediumOSFont = nullptr;

namespace {

constexpr SScreenFontChoice kSmallFont = {"fnto_200.RAW", 132, 220, 255, false, 4, 1, 1, 3, false};
// Loads the same file as kSmallFont, but initFonts leaves the space width, shadow and character
// offset untouched.
constexpr SScreenFontChoice kSmallFontDefaults = {"fnto_200.RAW", 132, 220, 255, true, 8, 2, 1, 0, false};
constexpr SScreenFontChoice kMediumFont = {"fnto_400.RAW", 132, 432, 255, false, 4, 1, 1, 6, true};
constexpr SScreenFontChoice kLargeFont = {"dunecrestfont.raw", 256, 256, 0, false, 6, 2, 1, 3, true};

// The screen heights with a font of their own, in rising order.
struct SHeightChoice {
  int height;
  const SScreenFontChoice* choice;
};
constexpr SHeightChoice kChoices[] = {
    {200, &kSmallFont},  {240, &kSmallFont},  {300, &kSmallFontDefaults}, {384, &kLargeFont},
    {400, &kMediumFont}, {480, &kLargeFont},  {600, &kLargeFont},         {768, &kLargeFont},
    {864, &kLargeFont},  {960, &kLargeFont},  {1200, &kLargeFont},        {1440, &kLargeFont},
};

}  // namespace

// Matches heights exactly, without rounding to a neighbour: 720 sets found to false and returns
// the entry for 200. found may be null.
SScreenFontChoice screenFontChoice(int screenHeight, bool* found) {
  for (const SHeightChoice& c : kChoices)
    if (screenHeight == c.height) {
      if (found) *found = true;
      return *c.choice;
    }
  if (found) *found = false;
  return *kChoices[0].choice;
}

void initFonts() {
  gSmallLCDFont = new (std::nothrow) CBitFont;
  if (!gSmallLCDFont) FATAL_ERROR("Small LCD font object not allocated!");
  bool found = false;
  const SScreenFontChoice choice = screenFontChoice(gScreenHeight, &found);
  if (!found) FATAL_ERROR("Invalid screen resolution! (PIXY = %d)", int(gScreenHeight));
  gSmallLCDFont->load(choice.file, choice.width, choice.height, choice.background);
  if (!choice.keepDefaults) {
    gSmallLCDFont->charWidth[int(' ')] = choice.spaceWidth;
    gSmallLCDFont->shadowDx = choice.shadowDx;
    gSmallLCDFont->shadowDy = choice.shadowDy;
    // The font maker raises these same characters by the same rows, so they land on the common
    // baseline.
    gSmallLCDFont->setCharYOffset(choice.yOffset, 32, 126);
  }
  if (choice.opacityMapped) gSmallLCDFont->setOpacityMapped();
  gOSFont = gOSFont2 = gOSFont3 = gOSFont4 = gEdFont = gSmallLCDFont;

  // For double-byte message files a CWinFont is attached as the delegate and switched on.
  if (gMessageFileDoubleByte) {
    gMediumOSFont = new (std::nothrow) CWinFont(gMessageFontName, 18, 0, 0);
    if (!gMediumOSFont) FATAL_ERROR("initFonts - Can't allocate gMediumOSFont");
    gSmallLCDFont->setDelegate(gMediumOSFont);
    gSmallLCDFont->useDelegate = 1;
  }
}

void freeFonts() {
  // Deleted through one pointer only, then the aliases are cleared so none dangles. A second call
  // deletes null, which does nothing.
  delete gSmallLCDFont;
  gSmallLCDFont = gOSFont = gOSFont2 = gOSFont3 = gOSFont4 = gEdFont = nullptr;
  gMediumOSFont = nullptr;
}
