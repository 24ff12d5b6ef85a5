// The platform foundation's texts that the player sees come from the message
// table: an archive's mount failures, the language names, the hat's
// direction buttons, the controller element and device placeholders and the
// controller settings file's default name.
#include <gtest/gtest.h>

#include <string>

#include "foundation/config/language.h"
#include "foundation/config/message_table.h"
#include "foundation/files/pod_file.h"
#include "foundation/input/controller_manager.h"
#include "foundation/input/joystick.h"
#include "support/scoped_message_table.h"
#include "support/temp_dir.h"

namespace {

class TranslatedFoundationTexts : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedCurrentFolder here{dir.path()};
  ScopedMessageTable table{{{"File not found", "Datei nicht gefunden"},
                            {"German", "Deutsch"},
                            {"Up", "Oben"},
                            {"Down Left", "Unten links"},
                            {"undefined", "unbestimmt"},
                            {"unknown", "unbekannt"},
                            {"control.txt", "steuer.txt"}}};
};

TEST_F(TranslatedFoundationTexts, ArchiveFailuresLanguagesAndControllerNames) {
  CPodFile pod;
  std::string reason;
  EXPECT_EQ(pod.mount("missing.pod", &reason), 0);
  EXPECT_EQ(reason, "Datei nicht gefunden");

  EXPECT_STREQ(languageName(languageIndex("GER")), "Deutsch");

  Joystick::SDevice device{"Stick"};
  Joystick::SHat* hat = new Joystick::SHat("Hut");
  device.addHat(hat);
  device.open();
  EXPECT_STREQ(hat->povButtons[0]->getName(), "Hut Oben");
  EXPECT_STREQ(hat->povButtons[5]->getName(), "Hut Unten links");

  // An element without a name (and without a device).
  Joystick::SButton nameless("");
  char name[256];
  gControllerManager.getElementName(&nameless, name, sizeof name);
  EXPECT_STREQ(name, "unbestimmt");

  Joystick::CManager fresh;
  char fileName[1024];
  fresh.getFileName(fileName, sizeof fileName);
  EXPECT_STREQ(fileName, "steuer.txt");
}

}  // namespace
