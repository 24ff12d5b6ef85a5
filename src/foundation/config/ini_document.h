// The text of an INI file held in memory for a run of reads and writes.
//
// It reads and changes the text exactly as cIni does on disk, one value at a
// time: a section is the first block whose header line is "[section]" and
// ends at the next line that begins with "["; a key is the first line of its
// section whose text before the first "=" is the key; a changed value
// replaces its line, a new key goes right after its section's header, a new
// section is appended at the end. So a series of writes gives the same bytes
// as the same writes made one by one to the file. The sections are indexed
// when the text is taken, the keys of a section when it is first used, so
// that each read or write costs about the same however large the text is.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CIniDocument {
 public:
  CIniDocument() = default;
  explicit CIniDocument(std::string text) { setText(std::move(text)); }
  CIniDocument(const CIniDocument&) = delete;
  CIniDocument& operator=(const CIniDocument&) = delete;

  void setText(std::string text);  // takes the text; nothing is changed yet
  std::string text() const;        // the text with every change made so far
  bool changed() const { return mChanged; }

  // The key's value (the rest of its line after the first "="); false when
  // the section or the key is not there. The view lasts as long as the
  // document, whatever is changed later.
  bool find(std::string_view section, std::string_view key, std::string_view& value);
  // Stores "key=value" (the value already made safe for one line); a null
  // value removes the key's line. True when the text changed.
  bool set(std::string_view section, std::string_view key, const std::string* value);

  // Lines that open a section ("[" name "]"), the same name counted again.
  size_t headerCount() const { return mHeaderCount; }

 private:
  struct Line {
    std::string_view raw;  // with its line end; the file's last line may have none
    bool removed = false;
  };
  // Where a key's line is: in added (new keys) or in lines (the text's own).
  struct LineRef {
    bool added = false;
    size_t index = 0;
  };
  // A header line and the lines up to the next line that begins with "[";
  // the first block holds the lines before any header and has none.
  struct Block {
    bool hasHeader = false;
    Line header;
    size_t bodyBegin = 0;  // the block's own lines in mText, until split
    size_t bodyEnd = 0;
    bool split = false;
    std::vector<Line> lines;  // the block's own lines, once split
    std::vector<Line> added;  // keys added since: the last added is the first after the header
    bool indexed = false;
    std::unordered_map<std::string_view, LineRef> keys;  // the first line of each key
  };

  std::string_view keep(std::string text);  // stored for the document's life
  void splitBlock(Block& block);
  void indexBlock(Block& block);
  Line& lineAt(Block& block, const LineRef& ref) { return ref.added ? block.added[ref.index] : block.lines[ref.index]; }
  bool findFirstLine(Block& block, std::string_view key, LineRef& ref);  // in the order of the text
  void endLastLine();  // the text's last line gets its line end

  std::string mText;
  std::deque<std::string> mStore;
  std::vector<Block> mBlocks;
  std::unordered_map<std::string_view, size_t> mSections;  // name -> the first block with that header
  size_t mHeaderCount = 0;
  bool mChanged = false;
};
