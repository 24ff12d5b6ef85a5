// The box that tells the player the settings' language cannot be used is
// drawn with the screen font and does not wrap its lines: each line of it
// must fit the smallest screen the game draws its menus on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/config/language.h"
#include "foundation/files/pod_manager.h"
#include "foundation/system/text_format.h"
#include "render/soft_frame_fixture.h"
#include "support/temp_dir.h"
#include "ui/bit_font.h"
#include "ui/font_writer.h"
#include "ui/fonts.h"

namespace {

std::vector<std::string>& collectedNotices() {
  static std::vector<std::string> texts;
  return texts;
}

// The notices the archive manager gives for a language it cannot use.
std::vector<std::string> noticesFor(const char* language) {
  char saved[sizeof gLanguage];
  copyText(saved, sizeof saved, gLanguage);
  copyText(gLanguage, sizeof gLanguage, language);
  collectedNotices().clear();
  setLanguageNoticeHook([](const char* text) { collectedNotices().push_back(text); });
  CTruckPod pods;
  pods.mountLanguageArchive();
  setLanguageNoticeHook(nullptr);
  copyText(gLanguage, sizeof gLanguage, saved);
  return collectedNotices();
}

TEST(LanguageNoticeBox, EveryLineFitsA640By480Screen) {
  TempDir dir;
  dir.write("art/.keep", "");
  std::string error;
  ASSERT_TRUE(writeScreenFonts(dir.file("art"), "DejaVu Sans", error)) << error;
  SoftFrame frame(640, 480, 16);
  ScopedCurrentFolder in(dir.path());
  initFonts();
  ASSERT_NE(gEdFont, nullptr);
  // The message window: the widest line plus two character cells each side.
  const int margins = 4 * gEdFont->maxWidth;

  // An unknown code, and a known one whose archive is not there.
  for (const char* language : {"XYZ", "ITA"}) {
    SCOPED_TRACE(language);
    const std::vector<std::string> notices = noticesFor(language);
    ASSERT_EQ(notices.size(), 1u);
    std::istringstream lines(notices[0]);
    for (std::string line; std::getline(lines, line);) {
      SCOPED_TRACE(line);
      EXPECT_LE(gEdFont->getTextWidth(line.c_str()) + margins, 640);
    }
  }
  freeFonts();
}

}  // namespace
