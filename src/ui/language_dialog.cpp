#include "ui/language_dialog.h"

#include <vector>

#include "foundation/config/language.h"
#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"
#include "ui/editor_tools.h"
#include "ui/pick_list.h"

bool selectLanguage(char* language, size_t size) {
  if (!language || size == 0) return false;
  CPickList names;
  std::vector<int> indices;
  for (int i = 0; i < kLanguageCount; ++i) {
    char archive[32];
    languageArchiveName(languageCode(i), archive, sizeof archive);
    char path[40];
    formatText(path, sizeof path, ".\\%s", archive);
    plat::FileStat stat;
    if (!plat::statFile(path, stat) || stat.isFolder) continue;
    names.add(languageName(i));
    indices.push_back(i);
  }
  const char* currentName = languageName(languageIndex(language));
  int preselect = names.find(currentName);
  if (preselect < 0) preselect = 0;
  const int chosen = names.pick(translateMessage("Select language"), preselect, 0);
  if (chosen < 0 || chosen == preselect) return false;
  CEditorTools::messageBox(
      "%s", translateMessage("The program will be terminated and you will need to \nre-start the program to apply the new language."));
  copyText(language, size, languageCode(indices[size_t(chosen)]));
  return true;
}
