// The fixed texts of the single-player menus, for the makers of message
// tables: the catalogue's titles and help texts and the other texts the
// menus show (each English text once or more; the table writer takes each
// as it comes).
#pragma once

#include <string>
#include <vector>

// Appends every English text of the menus.
void listFrontEndTexts(std::vector<std::string>& out);
