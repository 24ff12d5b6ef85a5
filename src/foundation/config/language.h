// The game's languages: the table of language codes and names, the marker
// files an installer leaves to preset the language, and the language archive
// ("GERtxt.pod") each code names. The chosen code is gLanguage (settings.h).
#pragma once

#include <cstddef>

constexpr int kLanguageCount = 27;
constexpr int kEnglishLanguage = 7;  // index of "ENG"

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

// The archive of a known language ("GERtxt.pod") into out; false and an empty
// out for a code the table does not know, so that only the table's codes form
// file names.
bool languageArchiveName(const char* code, char* out, size_t size);

// What the player is told when the chosen language cannot be used and the
// game goes on in English. The game registers where the text goes (it is
// shown once the screen can show it); without a hook it goes to the debug output.
using LanguageNoticeHook = void (*)(const char* text);
void setLanguageNoticeHook(LanguageNoticeHook hook);
void reportLanguageNotice(const char* text);
