// The menus' messages that fill in a value, shown in the loaded language: a
// translation that asks for the same values in the same order is filled in;
// one that asks for others is never used as a format (it would read values
// that are not there), and the English message is shown instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "frontend/frontend_support.h"
#include "frontend/memory_locations.h"
#include "frontend/profile_screens.h"
#include "support/scoped_message_table.h"

namespace {

class TranslatedFormats : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    gResumeState = kStateMainMenu;
    openMenus();
  }
  void TearDown() override {
    gSaveFileName[0] = 0;
    gMemoryUnitFileName[0] = 0;
    FrontEndBench::TearDown();
  }
};

TEST_F(TranslatedFormats, AMessageTakesItsTranslationOnlyWhenItAsksForTheSameValues) {
  struct Case {
    int from, state;
    void (*prepare)(CSinglePlayerUI&);
    const char* english;        // the message's format
    const char* translation;    // asking for the same values
    const char* otherValues;    // asking for others
    const char* shownEnglish;   // with otherValues loaded
    const char* shownTranslated;
  };
  const Case cases[] = {
      {32, 198, [](CSinglePlayerUI&) { copyText(gSaveFileName, sizeof gSaveFileName, "a.stp"); },
       "File aready exists, are you sure you want to overwrite %s?", "Remplacer %s ?", "Remplacer %d ?",
       "File aready exists, are you sure you want to overwrite a.stp?", "Remplacer a.stp ?"},
      {41, 46, [](CSinglePlayerUI&) { copyText(gSaveFileName, sizeof gSaveFileName, "b.rpl"); },
       "The file %s already exists, would you like to overwrite it?", "Le fichier %s existe deja.",
       "Le fichier %d existe deja.", "The file b.rpl already exists, would you like to overwrite it?",
       "Le fichier b.rpl existe deja."},
      {143, 144, [](CSinglePlayerUI&) { copyText(gMemoryUnitFileName, sizeof gMemoryUnitFileName, "c.sav"); },
       "%s was deleted.", "%s supprime.", "%d supprime.", "c.sav was deleted.", "c.sav supprime."},
      {148, 151, [](CSinglePlayerUI&) {},
       "You have reached the maximum number of profiles of %d! To add a new profile, delete one of the existing "
       "profiles.",
       "Pas plus de %d profils.", "Pas plus de profils.",
       "You have reached the maximum number of profiles of 20! To add a new profile, delete one of the existing "
       "profiles.",
       "Pas plus de 20 profils."},
      {77, 83, [](CSinglePlayerUI& ui) { ui.selectedPartCategory = 3; },
       "There are no %s parts available.", "Aucune piece %s.", "Aucune piece %d.",
       "There are no Brakes parts available.", "Aucune piece Brakes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    for (const bool same : {true, false}) {
      SCOPED_TRACE(same ? "the same values" : "other values");
      const ScopedMessageTable table(std::vector<SMessagePair>{{c.english, same ? c.translation : c.otherValues}});
      c.prepare(ui());
      buildFrom(c.from, c.state);
      EXPECT_EQ(std::string(ui().list.headerText), same ? c.shownTranslated : c.shownEnglish);
    }
  }
}

// A long translation of a save screen's message is shown whole, up to the
// list header's 511 characters.
TEST_F(TranslatedFormats, ALongTranslationOfASaveMessageIsShownWhole) {
  const std::string tail(300, 'x');
  const struct {
    int state;
    const char* english;
    std::string translation, shown;
  } cases[] = {
      {45, "You just saved %s.%s", "Saved %s.%s " + tail, "Saved b.rpl " + tail},
      {46, "The file %s already exists, would you like to overwrite it?", "Overwrite %s? " + tail,
       "Overwrite b.rpl? " + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const ScopedMessageTable table(std::vector<SMessagePair>{{c.english, c.translation}});
    copyText(gSaveFileName, sizeof gSaveFileName, "b.rpl");
    buildFrom(41, c.state);
    EXPECT_EQ(std::string(ui().list.headerText), c.shown);
  }
}

// A filled message is looked up once, as its format: its filled text is
// shown as it is, even where the table happens to hold that very sentence.
TEST_F(TranslatedFormats, AFilledMessageIsNotLookedUpAgain) {
  struct Case {
    int from, state;
    void (*prepare)(CSinglePlayerUI&);
    const char* english;          // the message's format
    const char* translation;      // its translation
    const char* filledEnglish;    // the format filled
    const char* filledTranslated; // the translation filled
  };
  const Case cases[] = {
      {41, 46, [](CSinglePlayerUI&) { copyText(gSaveFileName, sizeof gSaveFileName, "b.rpl"); },
       "The file %s already exists, would you like to overwrite it?", "Le fichier %s existe deja.",
       "The file b.rpl already exists, would you like to overwrite it?", "Le fichier b.rpl existe deja."},
      {32, 198, [](CSinglePlayerUI&) { copyText(gSaveFileName, sizeof gSaveFileName, "a.stp"); },
       "File aready exists, are you sure you want to overwrite %s?", "Remplacer %s ?",
       "File aready exists, are you sure you want to overwrite a.stp?", "Remplacer a.stp ?"},
      {143, 144, [](CSinglePlayerUI&) { copyText(gMemoryUnitFileName, sizeof gMemoryUnitFileName, "c.sav"); },
       "%s was deleted.", "%s supprime.", "c.sav was deleted.", "c.sav supprime."},
      {148, 151, [](CSinglePlayerUI&) {},
       "You have reached the maximum number of profiles of %d! To add a new profile, delete one of the existing "
       "profiles.",
       "Pas plus de %d profils.",
       "You have reached the maximum number of profiles of 20! To add a new profile, delete one of the existing "
       "profiles.",
       "Pas plus de 20 profils."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    {
      SCOPED_TRACE("translated");
      const ScopedMessageTable table(
          std::vector<SMessagePair>{{c.english, c.translation}, {c.filledTranslated, "XX"}});
      c.prepare(ui());
      buildFrom(c.from, c.state);
      EXPECT_EQ(std::string(ui().list.headerText), c.filledTranslated);
    }
    {
      SCOPED_TRACE("English");
      const ScopedMessageTable table(std::vector<SMessagePair>{{c.filledEnglish, "XX"}});
      c.prepare(ui());
      buildFrom(c.from, c.state);
      EXPECT_EQ(std::string(ui().list.headerText), c.filledEnglish);
    }
  }
}

}  // namespace
