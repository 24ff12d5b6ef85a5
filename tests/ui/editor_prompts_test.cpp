// The text field and the prompts built on it, answered by scripted input.
#include "ui/input_string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "support/scoped_message_table.h"
#include "ui/editor_tools.h"

namespace {

using Prompts = EditorBench;

// One frame of the field's editing keys with `key` held (and `modifier`,
// when not 0), every key reachable.
void holdFieldKey(CInputString& field, int key, int modifier = 0) {
  clearKeyTables();
  gScanCodeMask = 511;
  if (modifier) gKeyDown[modifier] = 1;
  gKeyDown[key] = 1;
  field.processKeys();
  gScanCodeMask = 0x7F;
  clearKeyTables();
}

TEST_F(Prompts, TheFieldHoldsOneCharacterLessThanItsLimit) {
  CInputString field;
  field.init("", 5, 0);
  for (char c : std::string("abcdef")) field.insertChar(c, 1);
  EXPECT_STREQ(field.text, "abcd");
  // In the middle of a full field the last character falls off.
  field.cursor = 1;
  field.insertChar('X', 1);
  EXPECT_STREQ(field.text, "aXbc");
  EXPECT_EQ(field.cursor, 2);
  // The initial text is cut to the limit and selected whole.
  field.init("0123456789", 5, 0);
  EXPECT_STREQ(field.text, "01234");
  EXPECT_EQ(field.anchor, 0);
  EXPECT_EQ(field.cursor, 5);
  field.init(nullptr, 400, 0);
  EXPECT_EQ(field.maxLength, 299);
}

TEST_F(Prompts, DeletingBackspaceAndPaste) {
  CInputString field;
  field.init("hello world", 40, 0);
  field.collapseSelection();
  field.cursor = field.anchor = 5;
  field.backspace();
  EXPECT_STREQ(field.text, "hell world");
  field.deleteRange(-3, 2);
  EXPECT_STREQ(field.text, "ll world");
  EXPECT_EQ(field.cursor, 4) << "still within the text";
  field.deleteRange(6, 50);
  EXPECT_STREQ(field.text, "ll wor");
  field.anchor = 5;
  field.cursor = 3;
  field.deleteSelection();  // "wo", whichever end the cursor is at
  EXPECT_STREQ(field.text, "ll r");
  EXPECT_EQ(field.cursor, 3);
  EXPECT_EQ(field.anchor, 3);
  CEditorTools::setClipboardText("a\tb\x01" "c\xe9!");
  field.paste();
  EXPECT_STREQ(field.text, "ll abc!r") << "only the printable characters 32 to 126";
  EXPECT_EQ(field.cursor, 7);
  // A hidden field never gives its text to the clipboard.
  field.init("secret", 40, 1);
  CEditorTools::setClipboardText("before");
  field.copySelection();
  EXPECT_STREQ(CEditorTools::getClipboardText(), "before");
}

TEST_F(Prompts, EditingKeysCutCopyPasteAndDelete) {
  struct SCase {
    const char* what;
    int modifier;  // 0: none
    int key;
    const char* text;
    int cursor;
    const char* clipboard;
  };
  // The field starts as "abcdef" with "cd" selected, the cursor after it.
  const SCase cases[] = {
      {"Delete removes the selection", 0, kGreyDelete, "abef", 2, "clip"},
      {"Shift+Delete cuts", kScanShift, kGreyDelete, "abef", 2, "cd"},
      {"Ctrl+X cuts", kScanCtrl, kScanX, "abef", 2, "cd"},
      {"Ctrl+C copies", kScanCtrl, kScanC, "abcdef", 4, "cd"},
      {"Ctrl+Insert copies", kScanCtrl, kGreyInsert, "abcdef", 4, "cd"},
      {"Ctrl+V replaces the selection", kScanCtrl, kScanV, "abclipef", 6, "clip"},
      {"Shift+Insert replaces the selection", kScanShift, kGreyInsert, "abclipef", 6, "clip"},
      {"Left collapses and moves", 0, kGreyLeft, "abcdef", 3, "clip"},
      {"Shift+Left extends the selection", kScanShift, kGreyLeft, "abcdef", 3, "clip"},
      {"End", 0, kGreyEnd, "abcdef", 6, "clip"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CEditorTools::setClipboardText("clip");
    CInputString field;
    field.init("abcdef", 20, 0);
    field.anchor = 2;
    field.cursor = 4;
    holdFieldKey(field, c.key, c.modifier);
    EXPECT_STREQ(field.text, c.text);
    EXPECT_EQ(field.cursor, c.cursor);
    EXPECT_STREQ(CEditorTools::getClipboardText(), c.clipboard);
  }
  // Delete without a selection removes the character under the cursor.
  CInputString field;
  field.init("abc", 20, 0);
  field.cursor = field.anchor = 1;
  gKeyDown[256 + kScanDelete] = 1;
  field.processKeys();
  EXPECT_STREQ(field.text, "ac");

  // Only a key that moves the cursor collapses the selection: End and Right
  // at the end of a whole selected text keep it, Left does not.
  struct SKeep {
    const char* what;
    int key;
    int cursor;
    int anchor;
  };
  const SKeep keeps[] = {
      {"End at the end", kGreyEnd, 3, 0},
      {"Right at the end", kGreyRight, 3, 0},
      {"Left from the end", kGreyLeft, 2, 2},
  };
  for (const SKeep& k : keeps) {
    SCOPED_TRACE(k.what);
    field.init("abc", 20, 0);
    holdFieldKey(field, k.key);
    EXPECT_EQ(field.cursor, k.cursor);
    EXPECT_EQ(field.anchor, k.anchor);
  }
}

TEST_F(Prompts, AStringPromptShowsTheOldTextSelectedSoTypingReplacesIt) {
  char name[16] = "Driver";
  type("Max\r");
  EXPECT_EQ(CEditorTools::promptString("Your name", name, sizeof name, 1), 1);
  EXPECT_STREQ(name, "Max");
  EXPECT_TRUE(wasDrawn("Your name"));
  EXPECT_TRUE(wasDrawn("Driver")) << "the first frame shows the old text";

  // Without flags bit 0 the field starts empty; Escape cancels and keeps the buffer.
  type("abc");
  type("\x1b");
  EXPECT_EQ(CEditorTools::promptString("Your name", name, sizeof name, 0), 0);
  EXPECT_STREQ(name, "Max");

  // Tab moves the focus to Cancel, where Enter cancels; Backspace erases.
  press(kScanTab);
  type("\r");
  EXPECT_EQ(CEditorTools::promptString("Your name", name, sizeof name, 1), 0);
  type("Joe\b\b");
  type("o\r");
  EXPECT_EQ(CEditorTools::promptString("Your name", name, sizeof name, 0), 1);
  EXPECT_STREQ(name, "Jo");

  // Only the printable characters 32 to 126 are typed into the field.
  type("a\xe9\x7f" "b\r");
  EXPECT_EQ(CEditorTools::promptString("Your name", name, sizeof name, 0), 1);
  EXPECT_STREQ(name, "ab");

  // End on the whole selected old text keeps it selected: typing replaces it.
  press(kGreyEnd);
  type("Al\r");
  EXPECT_EQ(CEditorTools::promptString("Your name", name, sizeof name, 1), 1);
  EXPECT_STREQ(name, "Al");

  // Hidden text is drawn as stars.
  char password[8] = "";
  type("pw");
  type("\r");
  EXPECT_EQ(CEditorTools::promptHidden("Password", password, sizeof password, 0), 1);
  EXPECT_STREQ(password, "pw");
  EXPECT_TRUE(wasDrawn("**"));
  EXPECT_FALSE(wasDrawn("pw"));
}

TEST_F(Prompts, NumbersAreAskedAgainUntilValidAndInRange) {
  int value = 42;
  // The old value is selected: one digit replaces it. 0 and 11 lie outside
  // 1..10, "abc" is no number; each error box is dismissed with a key.
  type("0\r");
  type(" ");
  type("11\r");
  type(" ");
  type("abc\r");
  type(" ");
  type("10\r");
  EXPECT_EQ(CEditorTools::promptInt("Laps", &value, 1, 1, 10, 1), 1);
  EXPECT_EQ(value, 10);
  EXPECT_TRUE(wasDrawn("42"));
  EXPECT_TRUE(wasDrawn("Please enter a valid integer between 1 and 10."));
  EXPECT_TRUE(wasDrawn("Please enter a valid integer."));
  type("1\r");
  EXPECT_EQ(CEditorTools::promptInt("Laps", &value, 1, 1, 10, 0), 1);
  EXPECT_EQ(value, 1);

  float f = 0.5f;
  type("2.5\r");
  type(" ");
  type("0.75\r");
  EXPECT_EQ(CEditorTools::promptFloat("Grip", &f, 1, 0.0f, 1.0f, 1), 1);
  EXPECT_FLOAT_EQ(f, 0.75f);
  EXPECT_TRUE(wasDrawn("0.5"));
  EXPECT_TRUE(wasDrawn("Please enter a valid number between 0 and 1."));

  double d = 0.0;
  refuseAndCancel("x\r");
  EXPECT_EQ(CEditorTools::promptDouble("Scale", &d, 0, 0, 0, 0), 0) << "cancelled";
  EXPECT_TRUE(wasDrawn("Please enter a valid number."));
}

// The messages for a value that is no number or vector, and the prompt's
// buttons, are shown as they are, whatever the message table holds.
TEST_F(Prompts, ParseMessagesAndButtonsAreShownAsTheyAre) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"Please enter a valid integer.", "Ganzzahl bitte."},
                                                           {"Please enter a valid number.", "Zahl bitte."},
                                                           {"Please enter a valid vector.", "Vektor bitte."},
                                                           {"OK", "Gut"},
                                                           {"Cancel", "Abbruch"}});
  struct SCase {
    const char* what;
    std::function<int()> prompt;
    const char* typed;
    const char* message;
    const char* translation;
  };
  int i = 0;
  float f = 0.0f;
  double d = 0.0;
  CVector v;
  const SCase cases[] = {
      {"integer", [&] { return CEditorTools::promptInt("I", &i, 0, 0, 0, 0); }, "x\r",
       "Please enter a valid integer.", "Ganzzahl bitte."},
      {"float", [&] { return CEditorTools::promptFloat("F", &f, 0, 0, 0, 0); }, "x\r",
       "Please enter a valid number.", "Zahl bitte."},
      {"double", [&] { return CEditorTools::promptDouble("D", &d, 0, 0, 0, 0); }, "x\r",
       "Please enter a valid number.", "Zahl bitte."},
      {"vector", [&] { return CEditorTools::promptVector("V", &v, 0); }, "1 2\r", "Please enter a valid vector.",
       "Vektor bitte."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    queue->drawn.clear();
    refuseAndCancel(c.typed);
    EXPECT_EQ(c.prompt(), 0) << "cancelled when asked again";
    EXPECT_TRUE(wasDrawn(c.message));
    EXPECT_FALSE(wasDrawn(c.translation));
    EXPECT_TRUE(wasDrawn("OK"));
    EXPECT_TRUE(wasDrawn("Cancel"));
    EXPECT_FALSE(wasDrawn("Gut"));
    EXPECT_FALSE(wasDrawn("Abbruch"));
  }
}

// A typed number is read as its scan reads it: text after the number is
// ignored. A ranged prompt stores only a value inside its range, so "nan",
// which the scan reads, is asked again with the range message.
TEST_F(Prompts, NumbersAreReadAsTheirScansReadThemAndOnlyValuesInTheRangeStay) {
  int laps = 3;
  type("12 laps\r");
  EXPECT_EQ(CEditorTools::promptInt("Laps", &laps, 0, 0, 0, 0), 1);
  EXPECT_EQ(laps, 12);

  // Each refused value is followed by a key that dismisses the error box and
  // Escape, which cancels the prompt asked again.
  struct Case {
    const char* typed;
    bool refused;
    float stored;
  } cases[] = {{"0.25 of it\r", false, 0.25f}, {"nan\r", true, 0.5f}, {"-nan\r", true, 0.5f}, {"inf\r", true, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    float grip = 0.5f;
    if (c.refused)
      refuseAndCancel(c.typed);
    else
      type(c.typed);
    EXPECT_EQ(CEditorTools::promptFloat("Grip", &grip, 1, 0.0f, 1.0f, 0), c.refused ? 0 : 1);
    EXPECT_EQ(grip, c.stored);
  }
  EXPECT_TRUE(wasDrawn("Please enter a valid number between 0 and 1."));
  double scale = 2.0;
  refuseAndCancel("nan\r");
  EXPECT_EQ(CEditorTools::promptDouble("Scale", &scale, 1, 0.0, 10.0, 0), 0) << "asked again, then cancelled";
  EXPECT_EQ(scale, 2.0);

  CVector v(9, 9, 9);
  type("1,2,3,4\r");
  EXPECT_EQ(CEditorTools::promptVector("Position", &v, 0), 1);
  EXPECT_EQ(v, CVector(1, 2, 3));
}

TEST_F(Prompts, VectorsTakeSpacesCommasOrBoth) {
  struct SCase {
    const char* typed;
    bool valid;
  };
  const SCase cases[] = {{"1 2 3", true}, {"1,2,3", true}, {"1, 2, 3", true}, {"1;2;3", false}, {"1 2", false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.typed);
    CVector v(9, 9, 9);
    const std::string typed = std::string(c.typed) + "\r";
    if (c.valid)
      type(typed.c_str());
    else
      refuseAndCancel(typed.c_str());
    EXPECT_EQ(CEditorTools::promptVector("Position", &v, 0), c.valid ? 1 : 0);
    if (c.valid) {
      EXPECT_EQ(v, CVector(1, 2, 3));
    } else {
      EXPECT_EQ(v, CVector(9, 9, 9));
      EXPECT_TRUE(wasDrawn("Please enter a valid vector."));
    }
  }
  CVector v(1.5f, -2, 0.25f);
  type("\r");
  EXPECT_EQ(CEditorTools::promptVector("Position", &v, 1), 1);
  EXPECT_TRUE(wasDrawn("1.5,-2,0.25"));
}

TEST_F(Prompts, FileNamesAreUpperCasedGetTheirExtensionAndStayInTheirFolder) {
  struct SCase {
    const char* what;
    std::vector<const char*> typed;  // one frame each
    const char* extension;
    int result;
    const char* path;
  };
  const SCase cases[] = {
      {"extension added", {"notes\r"}, "txt", 1, "NOTES.TXT"},
      {"a dotted default", {"notes\r"}, ".rpl", 1, "NOTES.RPL"},
      {"a name with a dot keeps it", {"a.b\r"}, "txt", 1, "A.B"},
      {"separators, drives and spaces are not typed", {"c:\\x/y z\r"}, "txt", 1, "CXYZ.TXT"},
      {"nor characters beyond 126", {"n\xe9w\x7f\r"}, "txt", 1, "NW.TXT"},
      {"a parent reference is refused", {"..\r", "\b\bok\r"}, "txt", 1, "OK.TXT"},
      {"two dots inside a name stay in the folder", {"a..b\r"}, "txt", 1, "A..B"},
      {"and so do three at its end", {"notes...\r"}, "txt", 1, "NOTES..."},
      // (typed over two frames: the ring of typed characters holds 19)
      {"at most 19 characters", {"abcdefghijklm", "nopqrstuvwxyz\r"}, "txt", 1, "ABCDEFGHIJKLMNOPQRS.TXT"},
      {"an empty default extension still gets its dot", {"notes\r"}, "", 1, "NOTES."},
      {"Escape", {"abc", "\x1b"}, "txt", 0, ""},
      {"Enter on nothing does nothing", {"\r", "\x1b"}, "txt", 0, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* t : c.typed) type(t);
    char path[64] = "previous";
    EXPECT_EQ(CEditorTools::promptFileName("Save replay", "replay", c.extension, path, sizeof path, 0), c.result);
    EXPECT_STREQ(path, c.path);
  }
  EXPECT_TRUE(wasDrawn("Directory: ") || wasDrawn("Directory:"));
  EXPECT_TRUE(wasDrawn("replay"));

  // With flags bit 0 the old name is the (selected) start.
  char path[64] = "race1";
  type("\r");
  EXPECT_EQ(CEditorTools::promptFileName("Save replay", "", "rpl", path, sizeof path, 1), 1);
  EXPECT_STREQ(path, "RACE1.RPL");

  // A preset (or pasted) name that leaves the folder is not accepted either.
  for (const char* outside : {"sub\\x", "sub/x", "c:x", "..", "."}) {
    SCOPED_TRACE(outside);
    char preset[64];
    std::snprintf(preset, sizeof preset, "%s", outside);
    type("\r");
    type("\x1b");
    EXPECT_EQ(CEditorTools::promptFileName("Save replay", "", "rpl", preset, sizeof preset, 1), 0);
    EXPECT_STREQ(preset, "");
  }
}

// Enter moves only the cursor to the end: in the confirming frame (the last
// one drawn) the added extension shows selected, from where the typing ended.
TEST_F(Prompts, TheConfirmingFrameShowsTheAddedExtensionSelected) {
  constexpr uint32_t kSelection = 0x000080;
  bool checked = false;
  type("notes\r");
  then([&] {
    const std::pair<int, int> at = placeOf("NOTES.TXT");
    ASSERT_NE(at.first, -1);
    ASSERT_TRUE(wasDrawn("Filename: "));
    // calcX(5) = 50 and calcX(9) = 90 with characters 10 pixels wide.
    EXPECT_TRUE(pixelIs(at.first + 55, at.second + 9, kSelection)) << "the band starts after NOTES";
    EXPECT_TRUE(pixelIs(at.first + 85, at.second + 9, kSelection)) << "and covers .TXT";
    EXPECT_FALSE(pixelIs(at.first + 45, at.second + 9, kSelection)) << "the typed name is not selected";
    checked = true;
  });
  char path[64] = "";
  EXPECT_EQ(CEditorTools::promptFileName("Save replay", "replay", "txt", path, sizeof path, 0), 1);
  EXPECT_STREQ(path, "NOTES.TXT");
  EXPECT_TRUE(checked);
}

// The prompt does not clear the keyboard when it opens: characters typed
// before it (already in the ring of typed characters) are its first input.
TEST_F(Prompts, AFileNameTypedBeforeThePromptOpensIsTaken) {
  typeText("ab\r");
  pumpMessages();  // through the window's own message handling into the ring
  char path[64] = "previous";
  EXPECT_EQ(CEditorTools::promptFileName("Save replay", "replay", ".rpl", path, sizeof path, 0), 1);
  EXPECT_STREQ(path, "AB.RPL");
}

TEST_F(Prompts, OKAndCancelAnswerTheMouse) {
  std::pair<int, int> at;
  auto clickOn = [&](const char* label) {
    then([&, label] {
      for (const RecordingQueue::Drawn& d : queue->drawn)
        if (d.text == label) at = {d.x + 2, d.y + 2};
      mouseMove(at.first, at.second);
      mouseDown(at.first, at.second);
    });
    then([&] { mouseUp(at.first, at.second); });
  };
  char text[16] = "keep";
  clickOn("Cancel");
  EXPECT_EQ(CEditorTools::promptString("Title", text, sizeof text, 1), 0);
  type("new");
  clickOn("OK");
  EXPECT_EQ(CEditorTools::promptString("Title", text, sizeof text, 1), 1);
  EXPECT_STREQ(text, "new");
}

}  // namespace
