// The file pickers and the progress window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../foundation/files/pod_test_support.h"
#include "editor_fixture.h"
#include "foundation/files/pod_manager.h"
#include "platform/platform.h"
#include "support/scoped_message_table.h"
#include "ui/editor_tools.h"

namespace {

class FilePickers : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    saved = gPod;
    gPod = &pods;
  }
  void TearDown() override {
    pods.close();
    gPod = saved;
    EditorBench::TearDown();
  }
  // The first fields of the pick-list items drawn in the last frame, in drawing order.
  std::vector<std::string> firstFieldsOfLastFrame(const std::vector<std::string>& candidates) {
    std::vector<std::string> out;
    for (const RecordingQueue::Drawn& d : queue->drawn)
      for (const std::string& c : candidates)
        if (d.text == c) out.push_back(c);
    return out;
  }

  CPod pods;
  CPod* saved = nullptr;
};

TEST_F(FilePickers, AGameFileComesFromArchivesAndDisk) {
  podtest::writeArchive(dir, "game.pod", 300,
                        {podtest::file("REPLAY\\FIRST.RPL", "archived"), podtest::file("REPLAY\\THIRD.RPL", "archived")});
  ASSERT_EQ(pods.mount("game.pod"), 1);
  dir.write("replay/second.rpl", "disk");
  dir.write("replay/notes.txt", "not a replay");

  // Sorted: FIRST, SECOND, THIRD; Down twice from the first.
  char name[32] = "";
  press(kGreyDown);
  press(kGreyDown);
  type("\r");
  EXPECT_EQ(CEditorTools::pickFile("Load replay", "replay", "*.rpl", name, sizeof name, 0), 1);
  EXPECT_STREQ(name, "THIRD.RPL");
  EXPECT_TRUE(wasDrawn("GAME.POD")) << "the archive is the source column";

  // The old name is preselected with flags bit 0.
  copyText(name, sizeof name, "second.RPL");
  type("\r");
  EXPECT_EQ(CEditorTools::pickFile("Load replay", "replay", "*.rpl", name, sizeof name, 1), 1);
  EXPECT_STREQ(name, "SECOND.RPL");

  press(kScanEsc);
  EXPECT_EQ(CEditorTools::pickFile("Load replay", "replay", "*.rpl", name, sizeof name, 0), 0);

  type("x");
  EXPECT_EQ(CEditorTools::pickFile("Load", "replay", "*.hot", name, sizeof name, 0), 0);
  EXPECT_TRUE(wasDrawn("No files found"));
}

TEST_F(FilePickers, TheBrowserListsFilesThenFoldersAndNeverMovesTheWorkingFolder) {
  dir.write("browse/b.txt", "bb");
  dir.write("browse/a.txt", "a");
  dir.write("browse/skip.doc", "not matched");
  dir.write("browse/zfolder/inner.txt", "inner");
  dir.write("browse/afolder/deep/x.txt", "x");
  const std::string start = plat::currentFolder();
  std::string browse;
  ASSERT_TRUE(plat::absolutePath(dir.file("browse").c_str(), browse));

  // Start inside "browse" (the path's folder): files first, then folders, then
  // "(Change Path)"; Home and Enter choose the first file.
  char path[512];
  copyText(path, sizeof path, (browse + "/b.txt").c_str());
  std::vector<std::string> order;
  then([&] {
    order = firstFieldsOfLastFrame({"A", "B", "SKIP", "..", "AFOLDER", "ZFOLDER", "(Change Path)"});
    keyPress(kGreyHome);
  });
  type("\r");
  EXPECT_EQ(CEditorTools::browseFile("Open", "*.txt", path, sizeof path, 1), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "..", "AFOLDER", "ZFOLDER", "(Change Path)"}));
  EXPECT_EQ(std::string(path), browse + "/a.txt") << "the real name of the file chosen";
  EXPECT_EQ(plat::currentFolder(), start);
  EXPECT_TRUE(wasDrawn(browse)) << "the title's second line is the folder shown";

  // The preselection is the remembered file ("b.txt": "B", the second).
  copyText(path, sizeof path, (browse + "/b.txt").c_str());
  type("\r");  // B, preselected
  EXPECT_EQ(CEditorTools::browseFile("Open", "*.txt", path, sizeof path, 1), 1);
  EXPECT_EQ(std::string(path), browse + "/b.txt");

  // ".." shows the parent.
  copyText(path, sizeof path, (browse + "/b.txt").c_str());
  press(kGreyDown);  // "..", after A and B
  type("\r");
  idle(2);           // the list's last frames; the next list clears the keyboard
  press(kScanEsc);
  EXPECT_EQ(CEditorTools::browseFile("Open", "*.txt", path, sizeof path, 1), 0);
  EXPECT_TRUE(wasDrawn(browse.substr(0, browse.rfind('/')))) << "the parent folder was shown";
  EXPECT_EQ(plat::currentFolder(), start);

  // A folder that cannot be entered asks again; cancelling keeps the folder.
  copyText(path, sizeof path, (browse + "/").c_str());
  press(kGreyEnd);
  type("\r");                 // "(Change Path)"
  idle(2);
  type("nowhere\r");          // no such folder
  type(" ");                  // dismisses "Can't change to nowhere"
  type("\x1b");               // the prompt again: cancelled
  press(kGreyDown);           // back in the list of "browse": A, B, ...
  type("\r");
  EXPECT_EQ(CEditorTools::browseFile("Open", nullptr, path, sizeof path, 1), 1);
  EXPECT_TRUE(wasDrawn("Can't change to nowhere"));
  EXPECT_EQ(std::string(path), browse + "/b.txt") << "\"*.*\" lists every file";
}

// The browser's own texts are shown as they are, whatever the message table
// holds for them.
TEST_F(FilePickers, TheBrowsersOwnTextsAreNotTranslated) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"(Change Path)", "(Chemin)"},
                                                           {"Enter new path", "Nouveau chemin"},
                                                           {"Error getting current directory.", "Dossier illisible"}});
  dir.write("browse/a.txt", "a");
  std::string browse;
  ASSERT_TRUE(plat::absolutePath(dir.file("browse").c_str(), browse));
  char path[512];
  copyText(path, sizeof path, (browse + "/").c_str());
  press(kGreyEnd);
  type("\r");     // "(Change Path)"
  idle(2);
  type("\x1b");   // the prompt: cancelled
  press(kScanEsc);  // the list: cancelled
  EXPECT_EQ(CEditorTools::browseFile("Open", "*.txt", path, sizeof path, 1), 0);
  EXPECT_TRUE(wasDrawn("(Change Path)"));
  EXPECT_TRUE(wasDrawn("Enter new path"));
  EXPECT_FALSE(wasDrawn("(Chemin)"));
  EXPECT_FALSE(wasDrawn("Nouveau chemin"));

  // A working folder that is gone cannot be read.
  const std::string gone = dir.file("gone");
  dir.write("gone/x", "x");
  std::remove((gone + "/x").c_str());
  int result = -1;
  {
    // The working folder comes back whatever happens here.
    struct SBack {
      std::string folder = plat::currentFolder();
      ~SBack() { EXPECT_EQ(::chdir(folder.c_str()), 0); }
    } back;
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    type(" ");  // dismisses the error box
    result = CEditorTools::browseFile("Open", "*.txt", path, sizeof path, 0);
  }
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(wasDrawn("Error getting current directory."));
  EXPECT_FALSE(wasDrawn("Dossier illisible"));
}

TEST_F(FilePickers, SizesAreShownInBytesKilobytesMegabytesAndGigabytes) {
  struct SCase {
    double value;
    const char* text;
  };
  const SCase cases[] = {{0.5, "0"},           {0, "0"},          {512, "512b"},         {1023, "1023b"},
                         {1536, "1.5KB"},      {1048576, "1.0MB"}, {1073741824.0 * 2.5, "2.5GB"}};
  for (const SCase& c : cases) {
    char text[32];
    CEditorTools::formatSize(c.value, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

TEST_F(FilePickers, TheProgressWindowShowsPercentBarAmountsAndTime) {
  CEditorTools::openPercentageWindow("Copying", kEdProgressTextLine | kEdProgressAmounts);
  EXPECT_EQ(frames, 1) << "drawn once when opened";
  EXPECT_TRUE(wasDrawn("0% complete"));
  drawnTexts();

  // Total 0 shows 0 %; done above the total shows 100 % and a blue bar.
  CEditorTools::updatePercentageWindow(5, 0, "nothing to do");
  EXPECT_EQ(frames, 1) << "the same percent within 4 s is not drawn again";
  CEditorTools::updatePercentageWindow(2048, 1024, "overdone");
  EXPECT_EQ(frames, 2);
  EXPECT_TRUE(wasDrawn("100% complete"));
  EXPECT_TRUE(wasDrawn("overdone"));
  EXPECT_TRUE(wasDrawn("2.0KB of 1.0KB")) << "the amounts show done as given, only the fraction is capped";
  int left, top, right, bottom;
  CEditorTools::getContentArea(&left, &top, &right, &bottom);
  const int barRow = top + 18 * 3 + 18;  // the bar starts 3 lines down (with the text line), 2 lines high
  EXPECT_TRUE(pixelIs(left + 5, barRow, 0x0000FF));
  EXPECT_TRUE(pixelIs(right - 5, barRow, 0x0000FF));
  drawnTexts();

  // Half-way after 10 s: red and blue mixed, a rate and 10 s remaining.
  advance(10.0);
  CEditorTools::updatePercentageWindow(512 * 1024, 1024 * 1024, "half");
  EXPECT_TRUE(wasDrawn("50% complete"));
  EXPECT_TRUE(wasDrawn("512.0KB of 1.0MB, 51.2KB/s"));
  EXPECT_TRUE(wasDrawn("0:10 elapsed, approximately 0:10 remaining"));
  const int f = int(50 * 0.01 * 255);
  EXPECT_TRUE(pixelIs(left + 5, barRow, uint32_t((255 - f) << 16 | f)));
  EXPECT_TRUE(pixelIs(right - 5, barRow, 0x000000)) << "the rest of the bar is its background";
  drawnTexts();

  // The same percent again: drawn only once 4 s have passed.
  advance(1.0);
  CEditorTools::updatePercentageWindow(512 * 1024 + 1, 1024 * 1024, "half");
  EXPECT_TRUE(drawnTexts().empty());
  advance(3.5);
  CEditorTools::updatePercentageWindow(512 * 1024 + 2, 1024 * 1024, "half");
  EXPECT_TRUE(wasDrawn("50% complete"));
  CEditorTools::closeWindow();
  EXPECT_EQ(CEditorTools::windowCount(), 0);
}

TEST_F(FilePickers, TheRemainingTimeNeedsFiveSecondsAndSomeProgress) {
  CEditorTools::openPercentageWindow("Loading", kEdProgressAmounts);
  advance(4.0);
  CEditorTools::updatePercentageWindow(10, 100, nullptr);
  EXPECT_TRUE(wasDrawn("10b of 100b, 2b/s"));
  for (const std::string& t : drawnTexts()) EXPECT_EQ(t.find("remaining"), std::string::npos) << t;
  advance(2.0);
  CEditorTools::updatePercentageWindow(0, 100, nullptr);
  for (const std::string& t : drawnTexts()) EXPECT_EQ(t.find("remaining"), std::string::npos) << t;
  CEditorTools::updatePercentageWindow(30, 100, nullptr);
  EXPECT_TRUE(wasDrawn("0:06 elapsed, approximately 0:14 remaining"));
  CEditorTools::closeWindow();
}

}  // namespace
