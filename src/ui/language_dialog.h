// The language dialog of the setup screen.
#pragma once

#include <cstddef>

// Offers the languages whose archives (".\CODEtxt.pod") are on disk, the
// current one (English for an unknown or empty code) highlighted. Choosing
// another one tells the player to start the program again, copies its code
// into language (a buffer of size bytes) and gives true; otherwise false.
bool selectLanguage(char* language, size_t size);
