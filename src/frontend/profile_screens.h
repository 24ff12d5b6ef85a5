// The profile screens (states 144 to 175): creating, loading, saving,
// deleting and renaming player profiles, with their questions and messages,
// and the storage-device screens of the same flows; the garage set-up files
// of the vehicle settings (states 192 to 199); and the drawing of the
// file-like screens, states 142 to 199 (profiles, file locations, hot laps,
// garage set-ups).
#pragma once

#include <cstdint>

class CSinglePlayerUI;

// ---- shared by the profile screens
extern char gPendingProfileName[64];  // the name of the profile chosen for deletion
extern int32_t gPendingProfileIndex;  // its place in the profile list, -1 for none

// The backdrop of the profile screens: 1 at program start, the showroom in
// the career, else the picture.
int profileBackdrop();

// ---- the profile menu's rows (state 136 chooses and preselects with these)
// The state a row of the profile menu opens ("New Profile" .. "Change Name",
// as catalogue items): the profile limit and a fresh install's lone
// generated profile lead to their messages; -1 for another item.
int profileMenuNextState(int item);
// The row (0 "New Profile" .. 4 "Change Name") the profile menu selects
// when it comes back from a state; -1 when the state is none of its flows.
int profileMenuRowAfter(int state);

// ---- 144 to 175 (profile_screens.cpp)
void buildMemoryFileDeleted(CSinglePlayerUI& ui);  // 144
void chooseMemoryFileMessage(CSinglePlayerUI& ui);  // 144, 146
void buildMemoryFileQuestion(CSinglePlayerUI& ui);  // 145
void chooseMemoryFileQuestion(CSinglePlayerUI& ui);
void buildMemoryFileError(CSinglePlayerUI& ui);    // 146
void buildNoMemoryFiles(CSinglePlayerUI& ui);      // 147
void buildProfileName(CSinglePlayerUI& ui);        // 148
void chooseProfileName(CSinglePlayerUI& ui);
void buildNewProfileQuestion(CSinglePlayerUI& ui);  // 149
void chooseNewProfileQuestion(CSinglePlayerUI& ui);
void buildProfileCreated(CSinglePlayerUI& ui);     // 150
void chooseProfileCreated(CSinglePlayerUI& ui);    // 150, 151
void buildTooManyProfiles(CSinglePlayerUI& ui);    // 151
void buildProfileLocations(CSinglePlayerUI& ui);   // 152, 167
void chooseProfileLocation(CSinglePlayerUI& ui);
void buildOverwriteProfileFile(CSinglePlayerUI& ui);  // 156, 169
void buildLoadProfileList(CSinglePlayerUI& ui);    // 157
void chooseLoadProfileList(CSinglePlayerUI& ui);
void chooseProfileLoaded(CSinglePlayerUI& ui);     // 158, 159
void buildProfileLoaded(CSinglePlayerUI& ui);      // 159
void buildProfileNotLoaded(CSinglePlayerUI& ui);   // 160, 162
void buildNoProfilesToLoad(CSinglePlayerUI& ui);   // 161
void buildSaveProfileQuestion(CSinglePlayerUI& ui);  // 163
void chooseSaveProfileQuestion(CSinglePlayerUI& ui);
void buildProfileSaved(CSinglePlayerUI& ui);       // 164
void chooseProfileSaved(CSinglePlayerUI& ui);
void buildProfileNotSaved(CSinglePlayerUI& ui);    // 165
void chooseProfileNotSaved(CSinglePlayerUI& ui);
void buildDeleteProfileList(CSinglePlayerUI& ui);  // 170
void chooseDeleteProfileList(CSinglePlayerUI& ui);
void buildNoProfilesToDelete(CSinglePlayerUI& ui);  // 171
void buildDeleteProfileQuestion(CSinglePlayerUI& ui);  // 172
void chooseDeleteProfileQuestion(CSinglePlayerUI& ui);
void buildProfileDeleted(CSinglePlayerUI& ui);     // 173
void chooseProfileDeleted(CSinglePlayerUI& ui);
void buildRenameProfile(CSinglePlayerUI& ui);      // 174
void chooseRenameProfile(CSinglePlayerUI& ui);
void buildProfileRenamed(CSinglePlayerUI& ui);     // 175
void chooseProfileRenamed(CSinglePlayerUI& ui);

// ---- 192 to 199 (garage_setup_files.cpp)
// The served player's tyre cut, gearbox and five tuning fractions into
// "garage\<fileName>"; 1 when written whole, 0 otherwise.
int saveGarageSettings(CSinglePlayerUI& ui, const char* fileName);
// Reads "garage\<fileName>": the tyre cut and gearbox into the profile, the
// five fractions into the vehicle-settings sliders; 1 on success, 0 when the
// file cannot be read (nothing changes then).
int loadGarageSettings(CSinglePlayerUI& ui, const char* fileName);
void buildGarageFileList(CSinglePlayerUI& ui);     // 192
void chooseGarageFileList(CSinglePlayerUI& ui);
void buildGarageLoaded(CSinglePlayerUI& ui);       // 193
void buildNoGarageFiles(CSinglePlayerUI& ui);      // 194
void buildGarageLoadError(CSinglePlayerUI& ui);    // 195
void buildGarageFileName(CSinglePlayerUI& ui);     // 196
void chooseGarageFileName(CSinglePlayerUI& ui);
void buildGarageSave(CSinglePlayerUI& ui);         // 197
void buildGarageOverwrite(CSinglePlayerUI& ui);    // 198
void chooseGarageOverwrite(CSinglePlayerUI& ui);
void buildGarageSaveError(CSinglePlayerUI& ui);    // 199

// ---- drawing of 142 to 199 (profile_screens_draw.cpp)
void drawFileScreen(CSinglePlayerUI& ui);
