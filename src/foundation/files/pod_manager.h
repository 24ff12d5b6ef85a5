// The archive manager: the list of mounted POD archives, asked in mount order
// for every file the program reads. The game's manager (CTruckPod, reached
// through gPod) mounts the language archive and the archives named in
// "pod.ini" at start-up; getArchiveFileInfo is its file-layer lookup hook.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/files/file_layer.h"
#include "foundation/files/pod_file.h"

constexpr int kMaxMountedPods = 100;

// State of a wildcard search over the mounted archives.
struct SPodSearch {
  SFileInfo info;                // the current match (name = the entry's name)
  char patternList[256] = {};    // the path list of patterns the search was started with
  int archiveIndex = 0;          // archive being searched
  int entryIndex = 0;            // next entry to test in it
  int patternIndex = 0;          // index of the current pattern in the list
  char pattern[256] = {};        // the current pattern
};

class CPod {
 public:
  CPod();
  virtual ~CPod();
  CPod(const CPod&) = delete;
  CPod& operator=(const CPod&) = delete;

  // Starts a manager: runs its init when nothing is mounted yet (a null manager is fatal).
  static void init(CPod* pod);
  // The manager's own start (nothing in CPod).
  virtual void init();
  // Fills the record from the first archive that holds its name; 1 when found.
  virtual int find(SFileInfo* info);
  // Mounts one archive at the end of the list; 1, or 0 with the reason in error.
  virtual int mount(const char* path, std::string* error = nullptr);
  // Dismounts every archive mounted from the same disk file as path.
  virtual void dismount(const char* path);
  // Mounts every archive again in place (fatal when one fails).
  virtual void remount();

  // Deletes the archive at index, keeping the order of the others (fatal for a bad index).
  void dismountPod(int index);
  // Deletes every archive.
  void close();

  // Wildcard search of the archived names over a path list of patterns; false at the end.
  bool findFirst(const char* patternList, SPodSearch* search);
  bool findNext(SPodSearch* search);
  // Moves the search to the next pattern of its list; false when there is none.
  bool nextPattern(SPodSearch* search);

  // The first archive holding folder\name and the entry's index in it, or null.
  CPodFile* findArchive(const char* folder, const char* name, int* index);
  // Fills table (rows of width characters) with the archived names ending in
  // suffix (upper-cased), each name once; returns the number found.
  int listFilesWithSuffix(const char* suffix, char* table, int tableSize, int width);
  // Reorders the archives by their dependency records (fatal on a cycle).
  void orderByDependencies();
  // orderByDependencies without the stop: false with the report's text, the
  // archives then still each mounted once, in their order by order value.
  bool tryOrderByDependencies(std::string& error);

  int count() const { return mCount; }
  CPodFile* archive(int index) const { return index >= 0 && index < mCount ? mArchives[index] : nullptr; }

 protected:
  int mCount = 0;
  CPodFile* mArchives[kMaxMountedPods] = {};
};

// The game's archive manager.
class CTruckPod : public CPod {
 public:
  ~CTruckPod() override;
  // Mounts the language archive, then every archive listed in "pod.ini" in
  // the working folder; a failure of the list is fatal.
  void init() override;
  // init without the stop: false with the report's text when a step fails
  // (the archives mounted before it stay mounted).
  bool mountAll(std::string& error);
  // The language step: a marker file settles an empty language
  // (pickLanguageFromMarker), then the archive the language names
  // ("%stxt.pod", languageArchiveName) is mounted. Without a language nothing
  // is mounted. False with the report's text ("Error mounting %s: %s") when
  // the archive cannot be mounted or the setting names no archive.
  bool mountLanguageArchive(std::string& error);
};

extern CTruckPod gTruckPod;  // the one game archive manager
extern CPod* gPod;           // points at gTruckPod

// The file-layer lookup hook of the archives: 0 when gPod is null, else gPod->find.
int getArchiveFileInfo(SFileInfo* info);
