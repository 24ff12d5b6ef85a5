// The language dialog of the setup screen: it offers the languages whose
// archives are on disk, highlights the current one and tells the player to
// start again when another one is chosen.
#include "ui/language_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "foundation/system/text_format.h"

namespace {

class LanguageDialog : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    // Archives of English, French and German; a folder named like an archive is none.
    for (const char* archive : {"GERtxt.pod", "ENGtxt.pod", "FREtxt.pod"}) dir.write(archive, "archive");
    dir.write("ITAtxt.pod/inside", "");
  }

  // Whether a text was drawn whose lines include line.
  bool drawnLine(const std::string& line) {
    const std::vector<std::string> texts = drawnTexts();
    return std::find(texts.begin(), texts.end(), line) != texts.end();
  }
};

TEST_F(LanguageDialog, OffersTheArchivesOnDiskInTableOrderAndStoresTheChoice) {
  char language[7] = "GER";
  // German is highlighted (third); one up is French.
  press(kGreyUp);
  type("\r");
  idle(2);    // the pick list answers two frames after Enter
  type("x");  // ends the message box
  EXPECT_TRUE(selectLanguage(language, sizeof language));
  EXPECT_STREQ(language, "FRE");
  const std::vector<std::string> texts = drawnTexts();
  for (const char* name : {"English", "French", "German"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Italian"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Select language"), texts.end());
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.find("re-start the program") != std::string::npos; }));
}

TEST_F(LanguageDialog, KeepingTheLanguageOrCancellingChangesNothing) {
  struct SCase {
    const char* what;
    const char* language;
    std::vector<int> keys;  // grey keys before the answer
    const char* answer;
  };
  const SCase cases[] = {
      {"the current language chosen again", "GER", {}, "\r"},
      {"an unknown code highlights English", "XYZ", {}, "\r"},
      {"no language highlights English", "", {}, "\r"},
      {"a lower-case code is known", "fre", {}, "\r"},
      {"Escape after moving", "GER", {kGreyUp, kScanEsc}, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    char language[7];
    copyText(language, sizeof language, c.language);
    for (int key : c.keys) press(key);
    if (*c.answer) type(c.answer);
    EXPECT_FALSE(selectLanguage(language, sizeof language));
    EXPECT_STREQ(language, c.language);
    EXPECT_FALSE(drawnLine("re-start the program to apply the new language.")) << "no message is shown";
  }
}

TEST_F(LanguageDialog, AnUnknownCodeMovesFromEnglish) {
  // English is highlighted for an unknown code, so one down chooses French.
  char language[7] = "XYZ";
  press(kGreyDown);
  type("\r");
  idle(2);
  type("x");
  EXPECT_TRUE(selectLanguage(language, sizeof language));
  EXPECT_STREQ(language, "FRE");
}

TEST_F(LanguageDialog, WithoutAnyArchiveNothingIsOffered) {
  for (const char* archive : {"GERtxt.pod", "ENGtxt.pod", "FREtxt.pod"}) std::remove(dir.file(archive).c_str());
  char language[7] = "GER";
  EXPECT_FALSE(selectLanguage(language, sizeof language));
  EXPECT_STREQ(language, "GER");
}

}  // namespace
