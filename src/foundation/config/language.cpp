/*
 * Maps language codes to table indexes and back, and turns a code into a display name or an
 * archive file name. Code lookups share one linear search; languageIndex turns a miss into
 * English, while isKnownLanguage reports it and languageArchiveName accepts it. The table is
 * constant, so only pickLanguageFromMarker touches the disk.
 */
#include "foundation/config/language.h"

#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/files/pod_file.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"

namespace {

struct SLanguage {
  const char* code;
  const char* name;
};

// Order matters: "ENG" must stay at index 7 to match kEnglishLanguage, the fallback for bad
// indexes and unknown codes.
constexpr SLanguage kLanguages[kLanguageCount] = {
    {"BAS", "Basque"},     {"CAT", "Catalan"},   {"CHI", "Chinese"},    {"CRO", "Croatian"},
    {"CZE", "Czech"},      {"DAN", "Danish"},    {"DUT", "Dutch"},      {"ENG", "English"},
    {"FIN", "Finnish"},    {"FRE", "French"},    {"GER", "German"},     {"GRE", "Greek"},
    {"HUN", "Hungarian"},  {"IND", "Indonesian"}, {"ITA", "Italian"},   {"JPN", "Japanese"},
    {"KOR", "Korean"},     {"NOR", "Norwegian"}, {"POL", "Polish"},     {"POR", "Portuguese"},
    {"RUS", "Russian"},    {"SLO", "Slovak"},    {"SLV", "Slovenian"},  {"SPA", "Spanish"},
    {"SWE", "Swedish"},    {"THA", "Thai"},      {"TUR", "Turkish"},
};

// Index of a code in the table, or -1.
int findLanguage(const char* code) {
  if (!code || !*code) return -1;
  for (int i = 0; i < kLanguageCount; ++i)
    if (comparePodNames(code, kLanguages[i].code) == 0) return i;
  return -1;
}

}  // namespace

const char* languageName(int index) {
  if (index < 0 || index >= kLanguageCount) index = kEnglishLanguage;
  // The English name is the lookup key, so it comes back unchanged without a translation; a
  // translated pointer lasts only until freeMessageFile.
  return translateMessage(kLanguages[index].name);
}

const char* languageCode(int index) {
  if (index < 0 || index >= kLanguageCount) index = kEnglishLanguage;
  return kLanguages[index].code;
}

int languageIndex(const char* code) {
  int index = findLanguage(code);
  return index < 0 ? kEnglishLanguage : index;
}

bool isKnownLanguage(const char* code) { return findLanguage(code) >= 0; }

void pickLanguageFromMarker(char* language, size_t size) {
  if (!language || size == 0 || language[0]) return;
  for (const SLanguage& l : kLanguages) {
    char marker[16];
    formatText(marker, sizeof marker, ".\\%s.LAN", l.code);
    plat::FileStat stat;
    if (!plat::statFile(marker, stat) || stat.isFolder) continue;
    copyText(language, size, l.code);
    // A failed delete is only logged: the language stays chosen. Markers later in the table are
    // left on disk.
    if (!deleteFile(marker)) debugPrintf("Can't delete the language marker %s\n", marker);
    return;
  }
}

bool languageArchiveName(const char* code, char* out, size_t size) {
  if (out && size) out[0] = 0;
  if (!out || size == 0 || !code) return false;
  const size_t length = std::strlen(code);
  if (length == 0 || length > kLanguageCodeMaxLength) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = code[i];
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!plain) return false;
  }
  const int index = findLanguage(code);
  // Six code characters, the seven of "txt.pod" and the terminator make 14, exactly this size.
  char name[kLanguageCodeMaxLength + 8];
  formatText(name, sizeof name, "%stxt.pod", index >= 0 ? kLanguages[index].code : code);
  // Refuses rather than cuts the name: "GERtxt.pod" needs a size of at least 11.
  if (std::strlen(name) >= size) return false;
  copyText(out, size, name);
  return true;
}
