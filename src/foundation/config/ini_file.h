// INI files: key-value settings in "[section]" blocks, on disk and in memory.
//
// cIni reads and writes single values of a file on disk; every changed value
// rewrites the file through a temporary file that replaces it at once, so a
// crash never leaves a half-written or missing file. CIniFile binds a file
// name and a current section and offers typed reads in which the caller's
// value is the default: a missing key leaves the variable as it was. Between
// CIniFile::beginUpdate and endUpdate its file is read once and held in
// memory, and the writes in between replace the file once, all of them
// together: a save of many keys leaves either the old file or the new one.
//
// Disk format: a header line is exactly "[section]", a value line is
// "key=value"; names compare exactly (letter case counts). CR LF and LF line
// ends read the same. A key is looked for only inside its own section.
#pragma once

#include <memory>
#include <string>

// Single reads and writes of a file on disk (one global instance).
class cIni {
 public:
  // The key's value (cut to size - 1 characters), else the default; when the
  // default itself does not fit, the buffer is left alone. Returns the length
  // stored, 0 when nothing was stored.
  int getProfileString(const char* section, const char* key, const char* defaultValue,
                       char* buffer, int size, const char* fileName);
  // The key's value as an integer; a value that does not convert is fatal.
  int getProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);
  // True when the key exists in the section; differs tells whether its value
  // is other than the given one.
  bool isProfileString(bool& differs, const char* section, const char* key, const char* fileName,
                       const char* value);
  // Stores the value (control characters stripped); 1 when stored or already
  // equal, 0 when the file cannot be read, created or replaced, or the
  // section or key holds control characters (or the key begins with "[",
  // which would read as a section's header). A null value removes the key.
  int writeProfileString(const char* section, const char* key, const char* value,
                         const char* fileName);
};

extern cIni gIni;

// The value as a write stores it and a later read gives it back: without its
// control characters, which could end the line.
std::string iniStoredValue(const char* value);

// Typed access to one section of an INI file.
class CIniFile {
 public:
  explicit CIniFile(const char* fileName = nullptr, const char* section = nullptr);
  virtual ~CIniFile();
  CIniFile(const CIniFile&) = delete;
  CIniFile& operator=(const CIniFile&) = delete;

  // The value of the key; the buffer's current text is the default.
  virtual void getString(const char* key, char* buffer, int size);
  // Writes the value (null removes the key); 1 when stored, 0 when the file could not be written.
  virtual int setString(const char* key, const char* value);

  void setFilename(const char* name);  // null empties the file name
  void setSection(const char* name);   // null empties the section
  const char* getFilename() const { return mFileName; }
  const char* getSection() const { return mSection; }

  // One save (or one read of many keys): the outermost beginUpdate reads the
  // file into memory, reads and writes until the matching endUpdate use that
  // copy, and the outermost endUpdate replaces the file once when anything
  // changed. endUpdate gives 1 when the file holds every write (or nothing
  // changed), 0 when it could not be read or replaced: then it is as it was.
  void beginUpdate();
  int endUpdate();
  // A file that must not be written this run (it is kept for the player):
  // writes and updates leave it alone and report 0.
  void setWritable(bool writable) { mWritable = writable; }
  // False when the file is there, not empty, and has no section at all (or
  // cannot be read): it is not an INI file.
  bool holdsSections();

  // Typed reads keep the variable when the key is missing or does not convert.
  void getInt(const char* key, int& value);
  int setInt(const char* key, int value);          // "%d"
  void getFloat(const char* key, float& value);
  int setFloat(const char* key, float value);      // "%g"
  void getDouble(const char* key, double& value);
  int setDouble(const char* key, double value);    // "%g"

 protected:
  char mFileName[256];
  char mSection[256];

 private:
  struct SUpdate;
  std::unique_ptr<SUpdate> mUpdate;  // the file's text while an update is open
  int mUpdateDepth = 0;
  bool mWritable = true;
};
