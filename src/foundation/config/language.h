// The game's languages: the table of language codes and names, the marker
// files an installer leaves to preset the language, and the language archive
// ("GERtxt.pod") each code names. The chosen code is gLanguage (settings.h).
#pragma once

#include <cstddef>

constexpr int kLanguageCount = 27;
constexpr int kEnglishLanguage = 7;  // index of "ENG"
constexpr size_t kLanguageCodeMaxLength = 6;  // the longest code the settings hold

// The translated name of the language at index; "English" outside the table.
const char* languageName(int index);
// The code of the language at index ("GER"); "ENG" outside the table.
const char* languageCode(int index);
// The index of a code, compared without regard to case; 7 (English) for an unknown code.
int languageIndex(const char* code);
// True when code is one of the table's codes (compared without regard to case).
bool isKnownLanguage(const char* code);

// When language (a buffer of size bytes) is empty, the first code in table
// order whose marker file ".\CODE.LAN" is on disk (asked of the disk, not the
// archives) becomes the language and that marker file is deleted. Nothing
// happens when a language is set.
void pickLanguageFromMarker(char* language, size_t size);

// The language archive a code names ("%stxt.pod") into out: a code of the
// table in the table's capitals ("ger" gives "GERtxt.pod"), any other code of
// one to six ASCII letters and digits as it stands. A code holding anything
// else would make the name a path: false and an empty out.
bool languageArchiveName(const char* code, char* out, size_t size);
