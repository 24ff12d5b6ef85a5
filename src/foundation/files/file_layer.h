// The file layer: every data file is found through it.
//
// A reader names a folder and a file; the joined path is handed to the
// registered file-information hooks in registration order, and the first
// hook that knows the name says where the bytes physically are (a loose file
// on disk, or a stretch of an archive file). Writers always go to the disk.
// All paths are program paths (".\system\stone.ini"); the platform layer
// resolves them on disk without regard to case.
//
// Output buffers take their size; the array overloads pass it for callers
// that hand in a fixed char array. Results are always terminated and cut to
// fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

constexpr int kMaxPathLength = 256;  // size of every path field and path buffer
constexpr int kMaxFileInfoHooks = 5;

// Where a named file's bytes are. The caller owns it and fills `name`.
struct SFileInfo {
  char name[kMaxPathLength] = {};          // the path asked for (folder and name joined)
  char physicalPath[kMaxPathLength] = {};  // file to open: the disk file or the archive
  int32_t offset = 0;                      // start of the data inside physicalPath
  int32_t size = 0;                        // bytes of data
  int32_t inArchive = 0;                   // 0 loose file, 1 inside an archive
  int32_t time = 0;                        // modification time, seconds since 1970
  int32_t secondTime = 0;                  // second copy of the time
};

// A lookup hook: fills the record (name already set) and returns 1, or 0
// when it does not know the name.
using GetFileInfoHook = int (*)(SFileInfo* info);

// The path-join routine: writes folder and name joined into out (size bytes).
using PathJoinRoutine = void (*)(char* out, size_t size, const char* folder, const char* name);

// ---------------------------------------------------------------- lookup

// Joins folder and name ("%s\%s", or the name alone without a folder).
void joinPath(char* out, size_t size, const char* folder, const char* name);
template <size_t N>
inline void joinPath(char (&out)[N], const char* folder, const char* name) {
  joinPath(out, N, folder, name);
}
// joinPath that refuses to cut: false and an empty out when the path does not fit.
bool joinPathFits(char* out, size_t size, const char* folder, const char* name);
template <size_t N>
inline bool joinPathFits(char (&out)[N], const char* folder, const char* name) {
  return joinPathFits(out, N, folder, name);
}
// Replaces the join routine; null restores the default.
void setPathJoinHook(PathJoinRoutine routine);

// Appends a lookup hook (a sixth is fatal).
void addGetFileInfoHook(GetFileInfoHook hook);
// Removes the first registration of hook; an unknown hook changes nothing.
void removeGetFileInfoHook(GetFileInfoHook hook);
// Asks the hooks in order (the disk alone when none is registered); 1 when found.
int getFileInfo(SFileInfo* info);
// The plain-disk hook: 1 and the record filled when the file is on disk.
int getDiskFileInfo(SFileInfo* info);
// Size of a file found through the hooks, -1 when unknown.
int32_t getFileSize(const char* folder, const char* name);
// Modification time of a file found through the hooks, 0 when unknown.
int32_t getFileTime(const char* folder, const char* name);
// Opens a file: "w" modes create the folder's folders and go to the disk;
// other modes go through the hooks and are positioned at the data (an
// archived file is never opened for appending or updating). Null on failure.
FILE* openFile(const char* folder, const char* name, const char* mode);
// Reads a whole file found through the hooks into out; false when unknown or unreadable.
bool readWholeFile(const char* folder, const char* name, std::vector<uint8_t>& out);
// Whether the lookup can reach a file of this name in folder: the joined
// name fits, and a hook finds it or its disk path from the current folder
// fits. A name that fails cannot be opened, present or not.
bool fileNameReachable(const char* folder, const char* name);

// ---------------------------------------------------------------- files and folders

// Sets the modification time (the access time is kept); true on success.
bool setFileTime(const char* path, int32_t time);
// Creates every folder along path, then path itself; true when the last creation succeeded.
bool createFolders(const char* path);
// Deletes a file; true on success.
bool deleteFile(const char* path);

// ---------------------------------------------------------------- path text

// Splits a path into drive ("c:"), folder (with its trailing separator), name
// and extension (with its dot). Each output is optional.
void splitPath(const char* path, std::string* drive, std::string* folder, std::string* name,
               std::string* extension);
// Makes a path from its parts (each may be null or empty).
void makePath(char* out, size_t size, const char* drive, const char* folder, const char* name,
              const char* extension);
template <size_t N>
inline void makePath(char (&out)[N], const char* drive, const char* folder, const char* name,
                     const char* extension) {
  makePath(out, N, drive, folder, name, extension);
}
// Drive and folder of a path; the folder ends in a backslash unless empty.
void getFolderOfPath(const char* path, std::string* drive, std::string* folder);
// Replaces the extension of path in place (size bytes); a null extension removes it.
void changeExtension(char* path, size_t size, const char* extension);
template <size_t N>
inline void changeExtension(char (&path)[N], const char* extension) {
  changeExtension(path, N, extension);
}
// Cuts the extension off in place.
void removeExtension(char* path);
// True for a name that stays in the folder it is looked up in: no folder
// separators, no drive, not "." or "..", not empty.
bool isPlainFileName(const char* name);
// Compares two extensions without regard to case, ignoring one leading "."; 0 when equal.
int compareExtensions(const char* a, const char* b);
// The absolute path; when it cannot be made, path copied unchanged and false.
bool makeFullPath(char* out, size_t size, const char* path);
template <size_t N>
inline bool makeFullPath(char (&out)[N], const char* path) {
  return makeFullPath(out, N, path);
}
// Resolves path against the drive and folder of base (paths with a drive or
// network paths are kept).
void resolvePath(const char* base, const char* path, char* out, size_t size);
template <size_t N>
inline void resolvePath(const char* base, const char* path, char (&out)[N]) {
  resolvePath(base, path, out, N);
}

// '*' (any run, also empty) and '?' (any one character) matching of a whole
// name; letters are compared exactly only when caseSensitive is non-zero. 1 or 0.
int wildcardMatch(const char* pattern, const char* name, int caseSensitive);

// ---------------------------------------------------------------- path lists

// Path lists: items separated by ";" (starts a group with its own base
// folder) or "," (resolved against the group's base folder).

// Copies the next trimmed item into out and its ending separator (0 at the
// end) into separator; returns the position after it, or null at the end.
const char* nextPathListItem(const char* position, char* out, size_t size, char* separator);
// Number of non-empty items.
int countPathListItems(const char* list);
// The index-th non-empty item resolved within its group; false and empty past the end.
bool getPathListItem(const char* list, int index, char* out, size_t size);
template <size_t N>
inline bool getPathListItem(const char* list, int index, char (&out)[N]) {
  return getPathListItem(list, index, out, N);
}

// ---------------------------------------------------------------- folder search

// Folder search over a path list of patterns ("replay\*.rpl;hotlap\*.hot").
class CFileFinder {
 public:
  enum : int32_t { kArchive = 1, kHidden = 2, kFolder = 4, kReadOnly = 8 };

  CFileFinder();
  ~CFileFinder();
  CFileFinder(const CFileFinder&) = delete;
  CFileFinder& operator=(const CFileFinder&) = delete;

  // Starts a search over the list; true when a first match was found.
  bool find(const char* patternList);
  // Moves to the next match; false when the list is exhausted.
  bool open();
  // Ends the search.
  void close();

  // The current match.
  char name[kMaxPathLength] = {};  // file name without folder
  int32_t attributes = 0;          // kArchive | kHidden | kFolder | kReadOnly
  int32_t size = 0;
  int32_t time = 0;  // last write, seconds since 1970

  char patternList[1040] = {};
  char currentItem[260] = {};
  int32_t itemIndex = -1;  // -1 when no search is open

 private:
  bool startItem();
  bool takeMatch();

  std::vector<plat::FolderEntry> mEntries;  // the system search in progress
  size_t mNextEntry = 0;
  bool mSearchOpen = false;
};

// ---------------------------------------------------------------- copying

// Copies the file the record names (the record's size of it) to destination
// (binary, keeps the time).
// 1 on success; -1 open, -2 create, -3 read, -4 write, -5 time failures with
// the reason in errorText (optional).
int copyFile(const SFileInfo* source, const char* destination, std::string* errorText);
// copyFile when source is on disk; -1 "%s does not exist" otherwise.
int copyFileIfExists(const char* source, const char* destination, std::string* errorText);
// As copyFileIfExists, but 2 without copying when destination is already up to date.
int updateFile(const char* source, const char* destination, std::string* errorText);
