// The toolkit's texts that the player reads go through the message table:
// with a table that translates them, the translations are what the clock and
// date texts, key names, units, help page and window, on-screen keyboard,
// pick list and editor prompts show.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "font_fixture.h"
#include "foundation/config/message_table.h"
#include "support/scoped_message_table.h"
#include "support/temp_dir.h"
#include "ui/help_page.h"
#include "ui/pick_list.h"
#include "ui/popup.h"
#include "ui/virtual_keyboard.h"
#include "ui/widgets_3d.h"
#include "ui_fixture.h"

namespace {

// The translations: every English text with a German one.
const std::vector<SMessagePair> kGermanTexts = {
    {"AM", "vorm."},      {"PM", "nachm."},       {"Jan", "Jan."},      {"Mar", "M\xE4r"},
    {"Dec", "Dez."},      {"ENTER", "EINGABE"},   {"ESC", "ABBR"},      {"F1", "HILFE"},
    {"kmph", "km/h"},     {"mph", "Meilen/h"},    {"m", "Meter"},       {"ft", "Fu\xDF"},
    {"Help", "Hilfe"},    {"OK", "Gut"},          {"Cancel", "Abbruch"}, {"Space", "Leer"},
    {"BackSpc", "R\xFC" "ck"}, {"SHIFT", "UMSCH"}, {"CAPS", "FEST"},
    {"Don't show any more tutorials", "Keine Einf\xFChrungen mehr"},
    {"Directory: ", "Ordner: "}, {"Filename: ", "Dateiname: "}, {"No files found", "Keine Dateien gefunden"},
};

// Read by the conversionUnits callback at the time of each call: 0 selects miles and feet, 1
// kilometres and metres. TearDown puts it back to 0 for the next test.
int gUnitsOfPlayer = 0;

class TranslatedTexts : public UiBench {
 protected:
  void SetUp() override {
    // Has to run first, as it creates the base UI that the lines below give a font.
    UiBench::SetUp();
    writeWhiteTexture(dir);
    ui->smallFont = new CBitFont;  // owned by the base UI
    makeFixedFont(*ui->smallFont, 7, 20);
    queue = new RecordingQueue;  // owned by the font
    mainFont.setDelegate(queue);
    mainFont.useDelegate = 1;
    SUiServices services;
    services.conversionUnits = [](int) { return gUnitsOfPlayer; };
    setUiServices(services);
    // The tags stand for keys, so the page must show the names of Enter, Esc and the help key,
    // which pass through the message table themselves.
    dir.write("help/keys.txt", "Press <ok><back><help>\n");
    german = std::make_unique<ScopedMessageTable>(kGermanTexts);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the translations go before the UI. The base class then
    // resets the UI services, which drops the units callback.
    german.reset();
    gUnitsOfPlayer = 0;
    UiBench::TearDown();
  }
  std::vector<std::string> drawnTexts() const {
    std::vector<std::string> out;
    for (const RecordingQueue::Drawn& d : queue->drawn) out.push_back(d.text);
    return out;
  }

  TempDir dir;
  // Declared after dir because its initialiser reads dir's path, and members are initialised in
  // the order of declaration.
  ScopedCurrentFolder in{dir.path()};
  std::unique_ptr<ScopedMessageTable> german;
  RecordingQueue* queue = nullptr;
};

TEST_F(TranslatedTexts, TheBaseUiTheHelpTheKeyboardAndThePickListShowTheTranslations) {
  char text[64];
  struct Case {
    const char* what;
    // Strings, not pointers: the cases are compared at the end, after the text buffer has been
    // reused and the help window removed.
    std::string got, expected;
  };
  std::vector<Case> cases;
  // Hour 0 must read as 12 in the morning, with minutes and seconds padded to two digits.
  CBaseUI::formatClockTime(text, sizeof text, 0, 5, 9);
  cases.push_back({"a morning time", text, "12:05:09 vorm."});
  CBaseUI::formatClockTime(text, sizeof text, 13, 0, 0);
  cases.push_back({"an afternoon time", text, "1:00:00 nachm."});
  CBaseUI::formatCalendarDate(text, sizeof text, 2004, 3, 7);
  // The two spaces are expected: a one-digit day is padded to a width of two.
  cases.push_back({"a date in March", text, "M\xE4r  7 2004"});
  cases.push_back({"the Enter key", CBaseUI::getEnterKeyName(), "EINGABE"});
  cases.push_back({"the Esc key", CBaseUI::getEscKeyName(), "ABBR"});
  cases.push_back({"the help key", CBaseUI::getHelpKeyName(), "HILFE"});
  cases.push_back({"miles an hour", CBaseUI::getSpeedUnit(), "Meilen/h"});
  cases.push_back({"feet", CBaseUI::getDistanceUnit(), "Fu\xDF"});
  // Changes the units between two calls of the same getters, so the remaining cases must see the
  // new value without any other set-up.
  gUnitsOfPlayer = 1;
  cases.push_back({"kilometres an hour", CBaseUI::getSpeedUnit(), "km/h"});
  cases.push_back({"metres", CBaseUI::getDistanceUnit(), "Meter"});

  CPopupHelpWindow help;
  ui->add(&help);
  help.open("keys.txt");
  cases.push_back({"the help page's title", help.page.title, "Hilfe"});
  std::string words;
  // Joining the items with a separator checks their number and order along with their words.
  for (int i = 0; i < help.page.itemCount; ++i) words += std::string(help.page.items[i].text) + "|";
  cases.push_back({"the key words of the page", words, "Press|EINGABE|ABBR|HILFE|"});
  cases.push_back({"the help window's OK", help.okButton.label, "Gut"});
  cases.push_back({"the tutorial button", help.tutorialButton.label, "Keine Einf\xFChrungen mehr"});
  help.hide();
  // The window is a local object, so it has to leave the UI before the function ends.
  ui->remove(&help);

  CPickList list;
  cases.push_back({"the pick list's OK", list.okText, "Gut"});
  cases.push_back({"the pick list's Cancel", list.cancelText, "Abbruch"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.expected);
  }

  // The keyboard's labels, as it draws them.
  CVirtualKeyboard keyboard;
  ui->add(&keyboard);
  CTextField3D field;
  field.setBounds(10, 10, 200, 20);
  ui->add(&field);
  keyboard.attach(&field);
  queue->drawn.clear();
  // Drawn directly instead of through a UI frame, because in a frame the keyboard detaches itself
  // from its field when a real keyboard is present.
  keyboard.draw();
  mainFont.flush();
  const std::vector<std::string> labels = drawnTexts();
  // "R\xFC" and "ck" are separate literals because 'c' is a hex digit and would otherwise be read
  // as part of the escape.
  for (const char* label : {"Leer", "Abbruch", "R\xFC" "ck", "Gut", "UMSCH", "FEST"}) {
    SCOPED_TRACE(label);
    EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end());
  }
  // The field is declared after the keyboard and so is destroyed first. Detaching keeps the
  // keyboard from pointing at a dead field.
  keyboard.attach(nullptr);
  ui->remove(&field);
  ui->remove(&keyboard);
}

class TranslatedEditorTexts : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    // Installed once the bench is up and removed before it is torn down, so the bench's own set-up
    // and clean-up run without the translations.
    german = std::make_unique<ScopedMessageTable>(kGermanTexts);
  }
  void TearDown() override {
    german.reset();
    EditorBench::TearDown();
  }
  std::unique_ptr<ScopedMessageTable> german;
};

TEST_F(TranslatedEditorTexts, TheFileNamePromptAndTheFilePickerShowTheTranslations) {
  char path[64] = "";
  // The reply is scripted before the call, because promptFileName returns with the finished result
  // and leaves no chance to type in between. "\r" confirms the name.
  answer("notes\r");
  EXPECT_EQ(CEditorTools::promptFileName("Save", "replay", "txt", path, sizeof path, 0), 1);
  EXPECT_TRUE(wasDrawn("Ordner: "));
  EXPECT_TRUE(wasDrawn("Dateiname: "));
  // The English prompt must be gone, not merely joined by the German one.
  EXPECT_FALSE(wasDrawn("Filename: "));

  char name[64] = "";
  type(" ");  // dismisses the error box
  // No file matches the pattern, so the picker reports the translated error and returns 0, where
  // the accepted prompt above returned 1.
  EXPECT_EQ(CEditorTools::pickFile("Load", "nothing", "*.rpl", name, sizeof name, 0), 0);
  EXPECT_TRUE(wasDrawn("Keine Dateien gefunden"));
}

}  // namespace
