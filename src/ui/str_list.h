// CStrList: the program's growable list of owned texts, used wherever menus,
// editors and loaders collect names. An item may hold several columns
// separated by tab characters. Texts are compared without regard to case
// (A-Z folded to a-z, then byte order). Misuse (a bad index or range) and
// running out of memory are fatal errors naming the operation.
#pragma once

#include <cstddef>
#include <cstdint>

class CStrList {
 public:
  CStrList();
  // A copy of every item of other.
  CStrList(const CStrList& other);
  CStrList& operator=(const CStrList& other);
  // Frees every text.
  virtual ~CStrList();

  // ---- the operations a derived list sees (all adding goes through insert)
  // Removes items first..last (fatal for a bad range).
  virtual void remove(int first, int last);
  // Sorts items first..last ascending (nothing when first >= last; fatal for a bad range).
  virtual void sort(int first, int last);
  // Inserts a copy of text (null: empty) before index 0..count (fatal otherwise).
  virtual void insert(int index, const char* text);
  // Exchanges two items (fatal for a bad index).
  virtual void swap(int i, int j);
  // Frees every text and the item array.
  virtual void clear();

  // Clears this list and copies every item of other.
  void assign(const CStrList& other);
  void add(const char* text);
  // Adds a formatted text of at most 1023 characters (fatal when longer).
  void addf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Makes room for n items (fatal when n <= 0 or below the count).
  void allocate(int n);
  void addList(const CStrList& other);
  void insertList(int index, const CStrList& other);
  void removeAt(int index);
  void sortAll();

  // The text of item i (no range check) and the number of items.
  const char* get(int i) const { return mItems[i]; }
  int getCount() const { return mCount; }
  // Replaces the text of item i (null: empty; fatal for a bad index).
  void set(int i, const char* text);
  // The column-th tab-separated field of item i (0: up to the first tab)
  // into out; empty when the item has fewer fields.
  void getColumn(int i, char* out, size_t outSize, int column) const;
  // The first item equal to text / whose first field equals text's first field; -1 when none.
  int find(const char* text) const;
  int findFirstColumn(const char* text) const;
  // Puts every item, each followed by a line feed, on the clipboard.
  void copyToClipboard() const;

  // ---- directory listings (archives first, then the disk)
  // The file names matching folder\pattern (the pattern alone without a
  // folder), each once: archived names, then disk files not already listed.
  void addFileNames(const char* folder, const char* pattern);
  // The same matches as entries "NAME\tEXT\tSIZE\tDATE TIME\tSOURCE"
  // (upper-cased; the source is the archive's file name, empty for the
  // disk), inserted in file-name order, each name once: an archived file
  // wins over a disk file of the same name.
  void addFileEntries(const char* folder, const char* pattern);
  // Every file below base matching pattern, as paths relative to base.
  void addFilesRecursive(const char* base, const char* pattern);
  // The full paths of the disk files in path's folder matching pattern's name and extension.
  void addMatchingPaths(const char* path, const char* pattern);

 protected:
  int32_t mCount = 0;
  int32_t mCapacity = 0;
  char** mItems = nullptr;

 private:
  void addFilesBelow(const char* base, const char* relative, const char* pattern, int depth);
  void addFileEntry(const char* fileName, int32_t size, int32_t time, const char* source);
};
